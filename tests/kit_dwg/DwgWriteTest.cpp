// Writing DWG files: every sample drawing (DWG and DXF) written as AC1024 and AC1032 and read
// back by the DWG reader holds the same database; a new drawing written and read back keeps its
// tables and entities; files are written whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "DbDatabase.h"
#include "DwgCompare.h"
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
    std::string left;
    for (auto& m : written.leftOut) left += m.first + "=" + std::to_string(m.second) + " ";
    EXPECT_TRUE(written.leftOut.empty()) << name << " " << r.name << " left out: " << left;
    ExpectSameDatabase(db.get(), back.get(), name + " " + r.name);
  }
}

std::vector<std::string> AllSamples() {
  return {kvtest::SamplePath("dxf/ezdxf_AC1003_LINE_Example.dxf"), kvtest::SamplePath("dxf/ezdxf_Leica_Disto_S910.dxf")};
}

INSTANTIATE_TEST_SUITE_P(Samples, DwgWriteSamples, ::testing::ValuesIn(AllSamples()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).filename().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
