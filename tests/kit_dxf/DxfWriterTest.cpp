// Writing drawings: the file is replaced only when complete, errors are OdErrors, and DWG
// writing says it is not there yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "DbBlockTableRecord.h"
#include "DbCurve.h"
#include "DxfReader.h"
#include "ExHostAppServices.h"
#include "OdCharMapper.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

fs::path freshFolder(const char* name) {
  fs::path dir = fs::path(KV_BINARY_DIR) / "kit_dxf_writer" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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

TEST(DxfWriter, DwgSaveTypeSaysDwgWritingIsNotAvailableAndWritesNothing) {
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = drawingWithALine(services);
  fs::path dir = freshFolder("dwg");
  try {
    db->writeFile(OdString((dir / "out.dwg").string().c_str()), OdDb::kDwg, OdDb::vAC24, false, 16);
    FAIL() << "no error";
  } catch (const OdError& e) {
    EXPECT_NE(utf8(e.description()).find("DWG writing is not available yet"), std::string::npos) << utf8(e.description());
  }
  OdSmartPtr<OdMemoryStream> mem = OdMemoryStream::createObject({});
  EXPECT_THROW(db->writeFile(mem.get(), OdDb::kDwg, OdDb::vAC32), OdError);
  EXPECT_TRUE(namesIn(dir).empty());
}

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
  EXPECT_THROW(db->writeFile(OdString((dir / "target.dxf").string().c_str()), OdDb::kDxf, OdDb::vAC32), OdError);
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"target.dxf"});
  EXPECT_TRUE(fs::is_directory(dir / "target.dxf"));
  // A release that cannot be written: the drawing already there stays as it was.
  fs::path existing = dir / "existing.dxf";
  { std::ofstream(existing) << "old contents"; }
  EXPECT_THROW(db->writeFile(OdString(existing.string().c_str()), OdDb::kDxf, OdDb::kDHL_Unknown), OdError);
  EXPECT_EQ(contents(existing), "old contents");
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"existing.dxf", "target.dxf"}));
  // A good write replaces it.
  db->writeFile(OdString(existing.string().c_str()), OdDb::kDxf, OdDb::vAC32);
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"existing.dxf", "target.dxf"}));
  OdDbDatabasePtr again = services.readFile(OdString(existing.string().c_str()));
  EXPECT_EQ(again->originalFileVersion(), OdDb::vAC32);
}

TEST(DxfWriter, StreamsTakeEveryReleaseInAsciiAndBinary) {
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = drawingWithALine(services);
  const OdDb::DwgVersion versions[] = {OdDb::vAC12, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21,
                                       OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};
  for (OdDb::DwgVersion v : versions)
    for (OdDb::SaveType type : {OdDb::kDxf, OdDb::kDxb}) {
      SCOPED_TRACE(utf8(OdDbDatabase::versionText(v)) + (type == OdDb::kDxb ? " binary" : " ASCII"));
      OdSmartPtr<OdMemoryStream> mem = OdMemoryStream::createObject({});
      db->writeFile(mem.get(), type, v, false, 16);
      const std::vector<char>& bytes = mem->data();
      ASSERT_FALSE(bytes.empty());
      EXPECT_EQ(OdDxfReader::isBinaryDxf(bytes.data(), bytes.size()), type == OdDb::kDxb);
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
