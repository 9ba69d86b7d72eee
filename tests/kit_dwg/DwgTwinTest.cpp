// A DWG file and a DXF file of the same drawing give the same database: entity counts per
// layout and type, layers, blocks, layouts, text styles, and each entity's kind, layer, colour,
// geometry and texts, matched by handle.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "DwgCompare.h"
#include "DwgReader.h"
#include "DxfReader.h"
#include "ExHostAppServices.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace dwgcompare;

struct Twin {
  const char* dwg;
  const char* dxf;
  bool sameHandles;  // saved from the same drawing: the same handles and the same entities
};

class DwgTwins : public ::testing::TestWithParam<Twin> {};

TEST_P(DwgTwins, GiveTheSameDatabase) {
  const Twin& t = GetParam();
  const std::string dwgPath = kvtest::SamplePath(std::string("dwg/") + t.dwg);
  const std::string dxfPath = kvtest::SamplePath(std::string("dxf/") + t.dxf);
  KV_REQUIRE_FILE(dwgPath);
  KV_REQUIRE_FILE(dxfPath);
  ExHostAppServices services;
  OdDbDatabasePtr dwg = services.createDatabase(false);
  std::vector<char> a = bytesOf(dwgPath);
  OdDwgReader::read(dwg.get(), reinterpret_cast<const uint8_t*>(a.data()), a.size());
  OdDbDatabasePtr dxf = services.createDatabase(false);
  std::vector<char> b = bytesOf(dxfPath);
  OdDxfReader::read(dxf.get(), b.data(), b.size());

  EXPECT_EQ(recordNames(dwg->getLayerTableId()), recordNames(dxf->getLayerTableId()));
  EXPECT_EQ(recordNames(dwg->getBlockTableId()), recordNames(dxf->getBlockTableId()));
  EXPECT_EQ(recordNames(dwg->getTextStyleTableId()), recordNames(dxf->getTextStyleTableId()));
  EXPECT_EQ(recordNames(dwg->getLinetypeTableId()), recordNames(dxf->getLinetypeTableId()));
  EXPECT_EQ(recordNames(dwg->getDimStyleTableId()), recordNames(dxf->getDimStyleTableId()));
  EXPECT_EQ(layoutNames(dwg.get()), layoutNames(dxf.get()));
  EXPECT_EQ(countsOf(dwg.get()), countsOf(dxf.get()));
  if (!t.sameHandles) return;
  std::map<std::string, std::string> x = entityFacts(dwg.get()), y = entityFacts(dxf.get());
  EXPECT_EQ(x.size(), y.size());
  for (auto& e : y) {
    auto it = x.find(e.first);
    if (it == x.end()) {
      ADD_FAILURE() << t.dwg << ": no entity " << e.first << " (" << e.second << ")";
      continue;
    }
    EXPECT_EQ(it->second, e.second) << t.dwg << " entity " << e.first;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, DwgTwins,
                         ::testing::Values(Twin{"acadsharp_sample_AC1015.dwg", "acadsharp_sample_AC1015_ascii.dxf", true},
                                           Twin{"acadsharp_sample_AC1014.dwg", "acadsharp_sample_AC1015_ascii.dxf", true},
                                           Twin{"acadsharp_sample_AC1018.dwg", "acadsharp_sample_AC1018_ascii.dxf", true},
                                           Twin{"acadsharp_sample_AC1021.dwg", "acadsharp_sample_AC1018_ascii.dxf", true},
                                           Twin{"acadsharp_sample_AC1024.dwg", "acadsharp_sample_AC1024_ascii.dxf", true},
                                           Twin{"acadsharp_sample_AC1032.dwg", "acadsharp_sample_AC1032_ascii.dxf", true}),
                         [](const ::testing::TestParamInfo<Twin>& info) {
                           std::string name = info.param.dwg;
                           return name.substr(name.rfind('_') + 1, 6);
                         });

}  // namespace
