// Writing DWG files: every sample drawing (DWG and DXF) written as AC1024, AC1027 and AC1032 and read
// back by the DWG reader holds the same database; a new drawing written and read back keeps its
// tables and entities; files are written whole or not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "tests/kit_dwg/DwgCompare.h"
#include "kit/dwg/DwgObjectWriter.h"
#include "kit/dwg/DwgPrograms.h"
#include "kit/dwg/DwgReader.h"
#include "kit/dwg/DwgWriter.h"
#include "kit/dxf/DxfReader.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdStreamBuf.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace dwgcompare;

OdDbDatabasePtr ReadSample(ExHostAppServices& services, const std::string& path) {
  OdDbDatabasePtr db = services.createDatabase(false);
  std::vector<char> bytes = bytesOf(path);
  if (fs::path(path).extension() == ".dwg")
    OdDwgReader::read(db.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  else
    OdDxfReader::read(db.get(), bytes.data(), bytes.size());
  return db;
}

std::vector<char> WriteDwg(OdDbDatabase* db, OdDb::DwgVersion version, OdDwgWriteStats* stats = nullptr) {
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  OdDwgWriter::write(db, out.get(), version, false, stats);
  return out->data();
}

OdDbDatabasePtr ReadDwg(ExHostAppServices& services, const std::vector<char>& bytes, OdDwgReadStats* stats = nullptr) {
  OdDbDatabasePtr db = services.createDatabase(false);
  OdDwgReader::read(db.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, stats);
  return db;
}

// The items of extended data as DWG keeps them: a point's y and z (1020..1035) only with its x
// (some R12 files give them alone, which no DWG item holds).
size_t XDataItems(const OdDbDxfGroupArray& groups) {
  size_t n = 0;
  int head = 0, next = 0;  // the point's x code, and the code of what may follow it (y, then z)
  for (const OdDbDxfGroup& g : groups) {
    if (g.code >= 1020 && g.code <= 1035) {
      if (head && (g.code == head + 10 || g.code == head + 20) && g.code >= next) {
        ++n;
        next = g.code + 10;
        if (g.code == head + 20) head = 0;
      }
      continue;
    }
    head = g.code >= 1010 && g.code <= 1015 ? g.code : 0;
    next = head + 10;
    ++n;
  }
  return n;
}

void ExpectSameDatabase(OdDbDatabase* a, OdDbDatabase* b, const std::string& what) {
  EXPECT_EQ(recordNames(a->getLayerTableId()), recordNames(b->getLayerTableId())) << what;
  EXPECT_EQ(recordNames(a->getBlockTableId()), recordNames(b->getBlockTableId())) << what;
  EXPECT_EQ(recordNames(a->getTextStyleTableId()), recordNames(b->getTextStyleTableId())) << what;
  EXPECT_EQ(recordNames(a->getLinetypeTableId()), recordNames(b->getLinetypeTableId())) << what;
  EXPECT_EQ(recordNames(a->getDimStyleTableId()), recordNames(b->getDimStyleTableId())) << what;
  EXPECT_EQ(recordNames(a->getRegAppTableId()), recordNames(b->getRegAppTableId())) << what;
  EXPECT_EQ(layoutNames(a), layoutNames(b)) << what;
  EXPECT_EQ(countsOf(a), countsOf(b)) << what;
  // Header variables a drawing is drawn and edited by.
  for (const char* name : {"$LTSCALE", "$CELTSCALE", "$INSUNITS", "$MEASUREMENT", "$LUNITS", "$LUPREC", "$AUNITS",
                           "$ANGBASE", "$ANGDIR", "$PDMODE", "$PDSIZE", "$TEXTSIZE", "$DIMSCALE", "$DIMTXT", "$DIMASZ",
                           "$CLAYER", "$TEXTSTYLE", "$CELTYPE", "$DIMSTYLE", "$CECOLOR", "$EXTMIN", "$EXTMAX",
                           "$LIMMIN", "$LIMMAX", "$INSBASE", "$TILEMODE", "$PSLTSCALE", "$FILLMODE", "$MIRRTEXT",
                           "$CELWEIGHT", "$LWDISPLAY", "$TDCREATE"}) {
    const OdDbHeaderVars::Var* va = a->headerVars().find(name);
    if (!va) continue;
    const OdDbHeaderVars::Var* vb = b->headerVars().find(name);
    ASSERT_NE(vb, nullptr) << what << " " << name;
    if (va->groups.size() > 1) {
      // A point (2D in some files, 3D in DWG).
      const OdGePoint3d pa = a->headerVars().getPoint(name, OdGePoint3d()), pb = b->headerVars().getPoint(name, OdGePoint3d());
      EXPECT_TRUE(pa.isEqualTo(pb, OdGeTol(1e-6 * (1 + pa.asVector().length())))) << what << " " << name;
      continue;
    }
    // A record a file names without having it cannot be named by handle.
    const std::string record = va->groups.empty() ? std::string() : va->groups[0].text;
    const std::pair<const char*, OdDbObjectId> tables[] = {{"$CLAYER", a->getLayerTableId()},
                                                           {"$TEXTSTYLE", a->getTextStyleTableId()},
                                                           {"$CELTYPE", a->getLinetypeTableId()},
                                                           {"$DIMSTYLE", a->getDimStyleTableId()}};
    bool missing = false;
    for (const auto& t : tables)
      if (std::string(name) == t.first) {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(t.second.openObject().get());
        missing = table.isNull() || table->getAt(OdCharMapper::utf8ToWide(record)).isNull();
      }
    if (missing) continue;
    ASSERT_EQ(va->groups.size(), vb->groups.size()) << what << " " << name;
    for (size_t i = 0; i < va->groups.size(); ++i) {
      const OdDbDxfGroup &ga = va->groups[i], &gb = vb->groups[i];
      switch (ga.storage()) {
        case OdDxfCode::kDouble: EXPECT_NEAR(ga.d, gb.d, 1e-6 * (1 + std::fabs(ga.d))) << what << " " << name; break;
        case OdDxfCode::kText: EXPECT_EQ(upper(ga.text), upper(gb.text)) << what << " " << name; break;
        default: EXPECT_EQ(ga.i, gb.i) << what << " " << name; break;
      }
    }
  }
  // XRecords keep their items, every object its extended data, and entities the colour-book
  // colours they name.
  size_t xrecords = 0;
  for (const OdDbStub& s : a->records()) {
    if (auto* ea = dynamic_cast<const OdDbEntity*>(s.object))
      if (!(s.flags & OdDbStub::kErased) && !ea->color().colorName().isEmpty()) {
        OdDbObjectId idb = b->getOdDbObjectId(s.handle);
        auto* eb = idb.isNull() ? nullptr : dynamic_cast<const OdDbEntity*>(idb.stub()->object);
        if (eb) {
          EXPECT_EQ(OdCharMapper::wideToUtf8(ea->color().colorName()), OdCharMapper::wideToUtf8(eb->color().colorName()))
              << what << ": colour of " << std::hex << s.handle.value();
          EXPECT_EQ(OdCharMapper::wideToUtf8(ea->color().bookName()), OdCharMapper::wideToUtf8(eb->color().bookName()))
              << what << ": colour book of " << std::hex << s.handle.value();
        }
      }
    if (s.object && !(s.flags & OdDbStub::kErased) && s.object->xDataGroups() && !s.object->xDataGroups()->empty()) {
      OdDbObjectId idb = b->getOdDbObjectId(s.handle);
      const OdDbObject* ob = idb.isNull() ? nullptr : idb.stub()->object;
      if (ob && !s.object->isKindOf(OdDbProxyObject::desc()) && !s.object->isKindOf(OdDbProxyEntity::desc()))
        EXPECT_EQ(XDataItems(*s.object->xDataGroups()), ob->xDataGroups() ? XDataItems(*ob->xDataGroups()) : 0u)
            << what << ": extended data of " << std::hex << s.handle.value();
    }
    auto* xa = dynamic_cast<const OdDbXrecord*>(s.object);
    if (!xa || (s.flags & OdDbStub::kErased)) continue;
    OdDbObjectId idb = b->getOdDbObjectId(s.handle);
    auto* xb = idb.isNull() ? nullptr : dynamic_cast<const OdDbXrecord*>(idb.stub()->object);
    if (!xb) {
      ADD_FAILURE() << what << ": XRecord " << s.handle.value() << " lost";
      continue;
    }
    ++xrecords;
    EXPECT_EQ(xa->data().size(), xb->data().size()) << what << ": XRecord " << std::hex << s.handle.value();
  }
  std::map<std::string, std::string> x = entityFacts(a), y = entityFacts(b);
  EXPECT_EQ(x.size(), y.size()) << what;
  for (auto& e : x) {
    auto it = y.find(e.first);
    if (it == y.end()) {
      ADD_FAILURE() << what << ": entity " << e.first << " lost (" << e.second << ")";
      continue;
    }
    EXPECT_EQ(e.second, it->second) << what << " entity " << e.first;
  }
}

// Whether the DWG reader has a program for objects of a DXF name.
bool ReaderDecodes(const std::string& dxfName) {
  if (dwgClassType(dxfName)) return true;
  for (int type = 0; type < 500; ++type)
    if (const DwgTypeInfo* info = dwgFixedType(type))
      if (dxfName == info->dxfName) return true;
  return false;
}

struct Release {
  OdDb::DwgVersion version;
  const char* name;
};
const Release kReleases[] = {{OdDb::vAC24, "AC1024"}, {OdDb::vAC27, "AC1027"}, {OdDb::vAC32, "AC1032"}};

TEST(DwgWrite, NewDrawingReadsBack) {
  ExHostAppServices services;
  OdDbDatabasePtr db = services.createDatabase(true);
  for (const Release& r : kReleases) {
    OdDwgWriteStats written;
    std::vector<char> bytes = WriteDwg(db.get(), r.version, &written);
    EXPECT_TRUE(written.leftOut.empty()) << r.name << ": " << written.leftOut.begin()->first;
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.data(), 6), r.name);
    OdDwgReadStats stats;
    OdDbDatabasePtr back = ReadDwg(services, bytes, &stats);
    EXPECT_EQ(stats.crcMismatches, 0u) << r.name;
    EXPECT_EQ(stats.dataMisfits, 0u) << r.name;
    ExpectSameDatabase(db.get(), back.get(), r.name);
  }
}

// A text longer than the 16-bit length DWG gives texts is cut to that length: the file still
// reads, with the first 65535 characters.
TEST(DwgWrite, TextLongerThanTheFormatHoldsIsCut) {
  ExHostAppServices services;
  OdDbDatabasePtr db = services.createDatabase(true);
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  OdDbMTextPtr mtext = OdDbMText::createObject();
  std::wstring longText(70000, L'x');
  longText[65534] = L'y';
  mtext->setContents(OdString(longText.c_str()));
  ms->appendOdDbEntity(mtext);
  OdDbTextPtr text = OdDbText::createObject();
  text->setTextString(L"short");
  ms->appendOdDbEntity(text);
  for (const Release& r : kReleases) {
    OdDbDatabasePtr back = ReadDwg(services, WriteDwg(db.get(), r.version));
    OdDbBlockTableRecordPtr space = back->getModelSpaceId().safeOpenObject();
    size_t mtexts = 0, texts = 0;
    for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
      if (OdDbMTextPtr m = OdDbMText::cast(it->entity().get())) {
        ++mtexts;
        const OdString got = m->contents();
        EXPECT_EQ(got.getLength(), 65535) << r.name;
        if (got.getLength() == 65535) EXPECT_EQ(got[65534], L'y');
      }
      if (OdDbTextPtr t = OdDbText::cast(it->entity().get())) {
        ++texts;
        EXPECT_EQ(t->textString(), OdString(L"short"));
      }
    }
    EXPECT_EQ(mtexts, 1u) << r.name;
    EXPECT_EQ(texts, 1u) << r.name;
  }
}

// Objects read from DXF of classes the DWG reader does not decode have no known DWG form: they
// are left out, counted, and noted in the audit information given.
TEST(DwgWrite, UnknownObjectsFromDxfAreLeftOutWithANote) {
  const std::string path = kvtest::SamplePath("dxf/ezdxf_colors.dxf");
  KV_REQUIRE_FILE(path);
  ExHostAppServices services;
  OdDbDatabasePtr db = ReadSample(services, path);
  struct Notes : OdDbAuditInfo {
    std::vector<std::string> lines;
    void printInfo(const OdString& info) override { lines.push_back(OdCharMapper::wideToUtf8(info)); }
  } notes;
  OdDwgWriteStats stats;
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  OdDwgWriter::write(db.get(), out.get(), OdDb::vAC24, false, &stats, &notes);
  ASSERT_TRUE(stats.leftOut.count("VISUALSTYLE"));
  EXPECT_EQ(notes.lines.size(), stats.leftOut.size());
  bool said = false;
  for (const std::string& line : notes.lines)
    said = said || line == std::to_string(stats.leftOut["VISUALSTYLE"]) + " objects VISUALSTYLE left out of the DWG file";
  EXPECT_TRUE(said);
  ReadDwg(services, out->data());  // and the file reads
}

// A count a drawing's groups give (hatch paths, edges, seeds ...) never makes the writer loop
// past the groups the object has, and a short count is written as the reader reads it.
TEST(DwgWrite, CountsAreBoundedByTheGroups) {
  struct Context : DwgWriteContext {
    uint64_t recordHandle(Table, const std::string&) const override { return 0; }
    bool written(uint64_t) const override { return true; }
    uint64_t modelSpace() const override { return 0; }
    uint64_t paperSpace() const override { return 0; }
  } context;
  const struct {
    int64_t given;
    int32_t bl, bs;
  } cases[] = {{3, 3, 3}, {-5, 0, 0}, {2000000000, 4, 4}, {int64_t(1) << 40, 4, 4}};
  for (const auto& c : cases) {
    std::vector<DwgOutGroup> groups(4);
    groups[0].code = 100;
    groups[0].text = "AcDbHatch";
    for (int code : {91, 78}) {
      DwgOutGroup g;
      g.code = int16_t(code);
      g.kind = DwgOutGroup::kInt;
      g.i = c.given;
      groups[code == 91 ? 1 : 2] = g;
    }
    groups[3].code = 10;
    groups[3].kind = DwgOutGroup::kReal;
    DwgObjectWriter w(DwgRelease::R2018, context);
    w.begin(78, 0x20, std::move(groups));
    EXPECT_EQ(w.countBL(91), c.bl) << c.given;
    EXPECT_EQ(w.countBS(78), c.bs) << c.given;
  }
}

// The thumbnail goes into the file's preview when asked for, and only then.
std::string Thumbnail(OdDbDatabase* db) {
  std::string bmp;
  for (const OdDbDxfSection& s : db->otherSections())
    if (s.name == "THUMBNAILIMAGE")
      for (const OdDbDxfGroup& g : s.groups)
        if (g.code == 310) bmp += g.text;
  return bmp;
}

TEST(DwgWrite, PreviewImageOnOrOff) {
  const std::string path = kvtest::SamplePath("dxf/ezdxf_text_mirror_shx_font.dxf");
  KV_REQUIRE_FILE(path);
  ExHostAppServices services;
  OdDbDatabasePtr db = ReadSample(services, path);
  const std::string bmp = Thumbnail(db.get());
  ASSERT_GT(bmp.size(), 40u);
  for (bool on : {true, false}) {
    OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
    OdDwgWriter::write(db.get(), out.get(), OdDb::vAC32, on);
    OdDbDatabasePtr back = ReadDwg(services, out->data());
    EXPECT_EQ(Thumbnail(back.get()), on ? bmp : std::string()) << on;
  }
}

class DwgWriteSamples : public ::testing::TestWithParam<std::string> {};

TEST_P(DwgWriteSamples, RoundTripHoldsTheSameDatabase) {
  KV_REQUIRE_FILE(GetParam());
  ExHostAppServices services;
  OdDbDatabasePtr db = ReadSample(services, GetParam());
  const std::string name = fs::path(GetParam()).filename().string();
  for (const Release& r : kReleases) {
    OdDwgWriteStats written;
    std::vector<char> bytes = WriteDwg(db.get(), r.version, &written);
    OdDwgReadStats stats;
    OdDbDatabasePtr back = ReadDwg(services, bytes, &stats);
    EXPECT_EQ(stats.crcMismatches, 0u) << name << " " << r.name;
    std::string misfits;
    for (auto& m : stats.misfitKinds) misfits += m.first + " ";
    EXPECT_EQ(stats.dataMisfits, 0u) << name << " " << r.name << ": " << misfits;
    // Only what the DWG reader keeps as unknown may be left out: objects of classes it does not
    // decode read from a DXF file (their DWG form is not known), and the kept data of a release
    // whose form differs (said in the name).
    for (auto& m : written.leftOut)
      EXPECT_TRUE(m.first.find(" (") != std::string::npos || !ReaderDecodes(m.first))
          << name << " " << r.name << ": " << m.second << " " << m.first << " left out";
    ExpectSameDatabase(db.get(), back.get(), name + " " + r.name);
  }
}

std::vector<std::string> AllSamples() {
  std::vector<std::string> out = kvtest::SampleFiles("dwg", ".dwg");
  for (const std::string& f : kvtest::SampleFiles("dxf", ".dxf")) out.push_back(f);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Samples, DwgWriteSamples, ::testing::ValuesIn(AllSamples()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).filename().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
