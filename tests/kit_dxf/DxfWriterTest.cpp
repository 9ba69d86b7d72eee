// Writing drawings: the file is replaced only when complete, errors are OdErrors naming the file,
// for DXF and DWG alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbTables.h"
#include "tests/kit_dxf/DxfFacts.h"
#include "kit/dxf/DxfReader.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

// Wipes what an earlier run left, so the later directory listings show just what the current test
// wrote. Each test must pass its own name, since the same name would delete another test's files.
fs::path freshFolder(const char* name) {
  fs::path dir = fs::path(KV_BINARY_DIR) / "kit_dxf_writer" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Lists one level deep and includes subfolders as well as files, so a folder created by mistake
// shows up too. The set makes comparisons independent of the directory's listing order.
std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Binary mode keeps line endings untouched, so two results compare byte for byte. A file that
// cannot be opened gives an empty string rather than an error.
std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tests that use this read back the first entity in model space and expect this line with
// these end points, so nothing may be appended ahead of it.
OdDbDatabasePtr drawingWithALine(OdDbHostAppServices& services) {
  OdDbDatabasePtr db = services.createDatabase();
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  OdDbLinePtr line = OdDbLine::createObject();
  line->setStartPoint(OdGePoint3d(1, 2, 0));
  line->setEndPoint(OdGePoint3d(3, 4, 0));
  ms->appendOdDbEntity(line);
  return db;
}

}  // namespace

// The steps build on each other: the out.dwg written first is the file that the failing writes
// further down must leave alone.
TEST(DxfWriter, DwgSaveTypeWritesADwgFileThatReadsBack) {
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = drawingWithALine(services);
  fs::path dir = freshFolder("dwg");
  const fs::path target = dir / "out.dwg";
  db->writeFile(OdString(target.string().c_str()), OdDb::kDwg, OdDb::vAC24, false, 16);
  // Comparing the whole set catches a leftover temporary file as well as a missing result.
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"out.dwg"});
  // A DWG file starts with a six-character release code, so this checks the format and release
  // actually written, not the extension: vAC24 gives AC1024.
  EXPECT_EQ(contents(target).substr(0, 6), "AC1024");
  OdDbDatabasePtr back = services.readFile(OdString(target.string().c_str()));
  OdDbBlockTableRecordPtr ms = back->getModelSpaceId().safeOpenObject();
  OdDbObjectIteratorPtr it = ms->newIterator();
  ASSERT_FALSE(it->done());
  // The cast gives null for an entity of another class, and the assertion below stops the test
  // before the pointer is used.
  OdDbLinePtr line = OdDbLine::cast(it->entity().get());
  ASSERT_FALSE(line.isNull());
  EXPECT_EQ(line->startPoint(), OdGePoint3d(1, 2, 0));
  EXPECT_EQ(line->endPoint(), OdGePoint3d(3, 4, 0));

  OdSmartPtr<OdMemoryStream> mem = OdMemoryStream::createObject({});
  db->writeFile(mem.get(), OdDb::kDwg, OdDb::vAC32);
  EXPECT_EQ(std::string(mem->data().data(), 6), "AC1032");

  // A folder that does not exist: OdError names the file, and nothing is left behind.
  const fs::path missing = dir / "no-such-folder" / "out.dwg";
  // FAIL() ends the test if the write returns normally. An exception of a type other than OdError
  // is not caught here, and the test fails with it.
  try {
    db->writeFile(OdString(missing.string().c_str()), OdDb::kDwg, OdDb::vAC32);
    FAIL() << "no error";
  } catch (const OdError& e) {
    EXPECT_NE(utf8(e.description()).find(missing.string()), std::string::npos) << utf8(e.description());
  }
  // Folders are listed too, so this also shows that the writer did not create no-such-folder to
  // make the path valid.
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"out.dwg"});

  // A drawing the writer cannot write (no tables): OdError names the file, the file written
  // before is untouched and no temporary file is left.
  const std::string before = contents(target);
  // Constructed directly instead of through services.createDatabase(), which is how it comes to
  // lack the tables a write needs.
  OdDbDatabasePtr broken(new OdDbDatabase);
  try {
    broken->writeFile(OdString(target.string().c_str()), OdDb::kDwg, OdDb::vAC24);
    FAIL() << "no error";
  } catch (const OdError& e) {
    EXPECT_NE(utf8(e.description()).find(target.string()), std::string::npos) << utf8(e.description());
  }
  EXPECT_EQ(contents(target), before);
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"out.dwg"});
}

// The folder's contents grow from step to step (nothing, then target.dxf, then existing.dxf as
// well), so the expected sets depend on this order.
TEST(DxfWriter, FailuresRaiseOdErrorAndLeaveNoHalfWrittenFile) {
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = drawingWithALine(services);
  fs::path dir = freshFolder("failures");
  // A folder that does not exist.
  fs::path missing = dir / "no-such-folder" / "out.dxf";
  try {
    db->writeFile(OdString(missing.string().c_str()), OdDb::kDxf, OdDb::vAC32);
    FAIL() << "no error";
  } catch (const OdError& e) {
    EXPECT_NE(utf8(e.description()).find("out.dxf"), std::string::npos) << utf8(e.description());
  }
  // A target that is a folder: the complete file cannot take its place.
  fs::create_directories(dir / "target.dxf");
  // The error must be an OdError; a bare filesystem exception from the replacing step would fail
  // here.
  EXPECT_THROW(db->writeFile(OdString((dir / "target.dxf").string().c_str()), OdDb::kDxf, OdDb::vAC32), OdError);
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"target.dxf"});
  EXPECT_TRUE(fs::is_directory(dir / "target.dxf"));
  // A release that cannot be written: the drawing already there stays as it was.
  fs::path existing = dir / "existing.dxf";
  { std::ofstream(existing) << "old contents"; }
  // The stream that wrote the old contents was a temporary, already flushed and closed, so the
  // text is on disk before this call.
  EXPECT_THROW(db->writeFile(OdString(existing.string().c_str()), OdDb::kDxf, OdDb::kDHL_Unknown), OdError);
  EXPECT_EQ(contents(existing), "old contents");
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"existing.dxf", "target.dxf"}));
  // A good write replaces it.
  db->writeFile(OdString(existing.string().c_str()), OdDb::kDxf, OdDb::vAC32);
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"existing.dxf", "target.dxf"}));
  // The old contents were not a drawing, so reading the file back with the new release shows that
  // it was really replaced.
  OdDbDatabasePtr again = services.readFile(OdString(existing.string().c_str()));
  EXPECT_EQ(again->originalFileVersion(), OdDb::vAC32);
}

// Seven releases in two formats make 14 round trips, each through its own memory streams.
TEST(DxfWriter, StreamsTakeEveryReleaseInAsciiAndBinary) {
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = drawingWithALine(services);
  const OdDb::DwgVersion versions[] = {OdDb::vAC12, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21,
                                       OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};
  for (OdDb::DwgVersion v : versions)
    for (OdDb::SaveType type : {OdDb::kDxf, OdDb::kDxb}) {
      // Adds the release and format to any failure message inside the loop. A failed ASSERT still
      // ends the whole test, so later combinations do not run.
      SCOPED_TRACE(utf8(OdDbDatabase::versionText(v)) + (type == OdDb::kDxb ? " binary" : " ASCII"));
      OdSmartPtr<OdMemoryStream> mem = OdMemoryStream::createObject({});
      db->writeFile(mem.get(), type, v, false, 16);
      const std::vector<char>& bytes = mem->data();
      ASSERT_FALSE(bytes.empty());
      // Checked in both directions: kDxb output must be recognised as binary, and kDxf output must
      // not be.
      EXPECT_EQ(OdDxfReader::isBinaryDxf(bytes.data(), bytes.size()), type == OdDb::kDxb);
      // bytes refers to the buffer inside mem, so mem must outlive its use here. Reading through a
      // second stream keeps the writer's position out of it.
      OdSmartPtr<OdMemoryStream> in = OdMemoryStream::createObject(bytes);
      OdDbDatabasePtr again = services.readFile(in.get());
      EXPECT_EQ(again->originalFileVersion(), v);
      OdDbBlockTableRecordPtr ms = again->getModelSpaceId().safeOpenObject();
      OdDbObjectIteratorPtr it = ms->newIterator();
      ASSERT_FALSE(it->done());
      OdDbLinePtr line = OdDbLine::cast(it->entity().get());
      ASSERT_FALSE(line.isNull());
      EXPECT_TRUE(line->startPoint().isEqualTo(OdGePoint3d(1, 2, 0)));
      EXPECT_TRUE(line->endPoint().isEqualTo(OdGePoint3d(3, 4, 0)));
    }
}

TEST(DxfWriter, ChangesMadeToADrawingAreWhatIsWritten) {
  fs::path src = fs::path(KV_SAMPLES_DIR) / "dxf" / "acadsharp_sample_AC1018_ascii.dxf";
  KV_REQUIRE_FILE(src.string());
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = services.readFile(OdString(src.string().c_str()));
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  // The first line moved and put on layer "0", the first text changed, the first reference with
  // attributes erased (its attributes go with it), a circle added.
  OdDbObjectId lineId, textId, refId;
  std::vector<OdDbStub*> attributes;
  // The loop runs to the end, and the isNull() tests keep the first match of each kind. Comparing
  // isA() with desc() takes the exact class, so an entity of a derived class is passed over.
  for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
    OdDbEntityPtr e = it->entity();
    if (lineId.isNull() && e->isA() == OdDbLine::desc()) lineId = e->objectId();
    if (textId.isNull() && e->isA() == OdDbText::desc()) textId = e->objectId();
    if (refId.isNull() && e->isA() == OdDbBlockReference::desc() && !OdDbBlockReference::cast(e)->attributeIds().empty()) {
      refId = e->objectId();
      attributes = OdDbBlockReference::cast(e)->attributeIds();
    }
  }
  ASSERT_FALSE(lineId.isNull() || textId.isNull() || refId.isNull());
  OdDbLinePtr line = lineId.safeOpenObject(OdDb::kForWrite);
  line->setStartPoint(OdGePoint3d(-1, -2, 0));
  line->setLayer(L"0");
  OdDbTextPtr text = textId.safeOpenObject(OdDb::kForWrite);
  text->setTextString(L"changed");
  OdDbEntityPtr ref = refId.safeOpenObject(OdDb::kForWrite);
  ref->erase();
  // Uses the ids saved during the search, so the reference need not be asked for them after it is
  // erased.
  for (OdDbStub* a : attributes) OdDbObjectId(a).safeOpenObject(OdDb::kForWrite)->erase();
  OdDbCirclePtr circle = OdDbCircle::createObject();
  circle->setDatabaseDefaults(db);
  circle->setRadius(7);
  OdDbObjectId circleId = ms->appendOdDbEntity(circle);
  // Taken after the circle is appended, so it already accounts for the circle's handle.
  OdDbHandle seed = db->handseed();
  EXPECT_GT(circleId.getHandle().value(), lineId.getHandle().value());

  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  db->writeFile(out.get(), OdDb::kDxf, db->originalFileVersion());
  OdDbDatabasePtr again = services.readFile(OdMemoryStream::createObject(out->data()).get());
  EXPECT_EQ(again->originalFileVersion(), OdDb::vAC18);
  // Objects are looked up by handle because handles are stored in the file, while object ids
  // belong to the database in memory.
  OdDbLinePtr line2 = again->getOdDbObjectId(lineId.getHandle()).safeOpenObject();
  EXPECT_TRUE(line2->startPoint().isEqualTo(OdGePoint3d(-1, -2, 0)));
  EXPECT_EQ(utf8(line2->layer()), "0");
  EXPECT_EQ(utf8(OdDbText::cast(again->getOdDbObjectId(textId.getHandle()).safeOpenObject())->textString()), "changed");
  EXPECT_TRUE(again->getOdDbObjectId(refId.getHandle()).isNull());
  for (OdDbStub* a : attributes) EXPECT_TRUE(again->getOdDbObjectId(a->handle).isNull());
  OdDbCirclePtr circle2 = OdDbCircle::cast(again->getOdDbObjectId(circleId.getHandle()).safeOpenObject());
  ASSERT_FALSE(circle2.isNull());
  EXPECT_EQ(circle2->radius(), 7);
  // The seed may rise while writing and reading but must not fall, or a new object could be given
  // a handle already in use.
  EXPECT_GE(again->handseed().value(), seed.value());
  // Everything else is as it was.
  OdDbDatabasePtr before = services.readFile(OdString(src.string().c_str()));
  auto a = dxffacts::allFacts(before), b = dxffacts::allFacts(again);
  // Facts are keyed by handle text. Erasing a key that is absent does nothing, so one loop serves
  // both sides: the erased reference is missing from b, the new circle from a.
  for (const OdDbObjectId& id : {lineId, textId, refId, circleId}) {
    a.erase(utf8(id.getHandle().ascii()));
    b.erase(utf8(id.getHandle().ascii()));
  }
  EXPECT_EQ(a, b);
}

TEST(DxfWriter, ApplicationsNamedInExtendedDataAreRegisteredWhenWritten) {
  // A drawing whose extended data names applications its APPID table lacks (thousands of them,
  // so that registering them makes the database grow while it is looked through).
  std::string dxf = "  0\nSECTION\n  2\nENTITIES\n";
  // Each pass adds a line whose group 1001 names its own application, APP0 to APP2999, followed by
  // one string value in group 1000. The text has no TABLES section, so it registers none of them.
  for (int i = 0; i < 3000; ++i)
    dxf += "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n1001\nAPP" + std::to_string(i) +
           "\n1000\nvalue\n";
  dxf += "  0\nENDSEC\n  0\nEOF\n";
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = services.readFile(OdMemoryStream::createObject(std::vector<char>(dxf.begin(), dxf.end())).get());
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  db->writeFile(out.get(), OdDb::kDxf, OdDb::vAC32);
  OdDbDatabasePtr again = services.readFile(OdMemoryStream::createObject(out->data()).get());
  OdDbRegAppTablePtr apps = again->getRegAppTableId().safeOpenObject();
  // The first and last names stand for the range, so a pass that stopped early as the database
  // grew would miss APP2999.
  EXPECT_TRUE(apps->has(L"APP0"));
  EXPECT_TRUE(apps->has(L"APP2999"));
}
