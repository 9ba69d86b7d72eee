// Writing DWG files: every sample drawing (DWG and DXF) written as AC1024 and AC1032 and read
// back by the DWG reader holds the same database; a new drawing written and read back keeps its
// tables and entities; files are written whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "DbBlockTableRecord.h"
#include "DbDatabase.h"
#include "DbMText.h"
#include "DbText.h"
#include "DwgCompare.h"
#include "DwgPrograms.h"
#include "DwgReader.h"
#include "DwgWriter.h"
#include "DxfReader.h"
#include "ExHostAppServices.h"
#include "OdStreamBuf.h"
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

void ExpectSameDatabase(OdDbDatabase* a, OdDbDatabase* b, const std::string& what) {
  EXPECT_EQ(recordNames(a->getLayerTableId()), recordNames(b->getLayerTableId())) << what;
  EXPECT_EQ(recordNames(a->getBlockTableId()), recordNames(b->getBlockTableId())) << what;
  EXPECT_EQ(recordNames(a->getTextStyleTableId()), recordNames(b->getTextStyleTableId())) << what;
  EXPECT_EQ(recordNames(a->getLinetypeTableId()), recordNames(b->getLinetypeTableId())) << what;
  EXPECT_EQ(recordNames(a->getDimStyleTableId()), recordNames(b->getDimStyleTableId())) << what;
  EXPECT_EQ(recordNames(a->getRegAppTableId()), recordNames(b->getRegAppTableId())) << what;
  EXPECT_EQ(layoutNames(a), layoutNames(b)) << what;
  EXPECT_EQ(countsOf(a), countsOf(b)) << what;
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
const Release kReleases[] = {{OdDb::vAC24, "AC1024"}, {OdDb::vAC32, "AC1032"}};

TEST(DwgWrite, NewDrawingReadsBack) {
  ExHostAppServices services;
  OdDbDatabasePtr db = services.createDatabase(true);
  for (const Release& r : kReleases) {
    std::vector<char> bytes = WriteDwg(db.get(), r.version);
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
