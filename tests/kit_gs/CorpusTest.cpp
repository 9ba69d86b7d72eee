// The sample drawings through the graphics system: model space and every paper layout of each
// DXF sample vectorize without error, and the extents computed from drawing model space agree
// with the extents the drawing stores, where it stores usable ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gs/GsDbLayout.h"
#include "kit/gs/GsRecordingDevice.h"
#include "kit/text/OdFontServices.h"
#include "kit/text/OdKnownFonts.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The DXF samples (one path that does not exist, a failing case, when they are absent).
std::vector<std::string> dxfSamples() { return kvtest::SampleFiles("dxf", ".dxf"); }

ExHostAppServices& hostServices() {
  static OdStaticRxObject<ExHostAppServices> services;
  return services;
}

// Stored extents are usable when they are a box (not the "nothing drawn" values 1e20 / -1e20,
// not inverted) and not the box of -100..100 or 0..100 that some writers store without computing.
bool usableStoredExtents(const OdGeExtents3d& e) {
  if (!e.isValidExtents()) return false;
  for (double v : {e.minPoint().x, e.minPoint().y, e.maxPoint().x, e.maxPoint().y})
    if (!std::isfinite(v) || std::fabs(v) >= 1e19) return false;
  auto isDefault = [&](double lo, double hi) {
    return (e.minPoint().x == lo && e.minPoint().y == lo && e.maxPoint().x == hi && e.maxPoint().y == hi);
  };
  return !isDefault(-100, 100) && !isDefault(0, 100);
}

// How far two boxes differ in x and y, as a share of the larger box's size.
double relativeDifference(const OdGeExtents3d& a, const OdGeExtents3d& b) {
  double size = std::max({a.maxPoint().x - a.minPoint().x, a.maxPoint().y - a.minPoint().y,
                          b.maxPoint().x - b.minPoint().x, b.maxPoint().y - b.minPoint().y});
  if (!(size > 0)) return 0;
  double d = std::max({std::fabs(a.minPoint().x - b.minPoint().x), std::fabs(a.minPoint().y - b.minPoint().y),
                       std::fabs(a.maxPoint().x - b.maxPoint().x), std::fabs(a.maxPoint().y - b.maxPoint().y)});
  return d / size;
}

// Samples whose stored extents are known not to be what the drawing shows, and why.
struct KnownExtents {
  const char* sample;
  const char* reason;
};
const KnownExtents kStoredExtentsNotComparable[] = {
    // Edited after the CAD program last saved them: entities were removed (ezdxf's own box of the
    // model space is the one computed here).
    {"ezdxf_colors", "stored extents predate later edits"},
    {"ezdxf_hatches_1", "stored extents predate later edits"},
    // The stored extents reach 0.48 above the dimension text's box computed here (a text 2.5
    // high in Arial, laid out with Arial's metrics), more than 1% of this small drawing.
    {"ezdxf_dimension_in_block", "stored box of the dimension text is taller"},
};

const char* storedExtentsNotComparable(const std::string& path) {
  std::string stem = std::filesystem::path(path).stem().string();
  for (const KnownExtents& k : kStoredExtentsNotComparable)
    if (stem == k.sample) return k.reason;
  return nullptr;
}

// Whether Arial and Times New Roman, the fonts of the samples' texts, or fonts with their metrics
// are installed (the stored extents are those of texts laid out in them).
bool haveTheSamplesFonts() {
  for (const wchar_t* family : {L"Arial", L"Times New Roman"}) {
    OdFontPtr font = odFontServices()->matchTrueTypeFont(family);
    if (font.isNull() || (font->getFamilyName().iCompare(family) != 0 &&
                          odStandInCapHeight(family, false, false, font->getFamilyName()) == 0))
      return false;
  }
  return true;
}

class DxfSamples : public ::testing::TestWithParam<std::string> {};

TEST_P(DxfSamples, VectorizeEveryLayoutAndAgreeWithStoredExtents) {
  KV_REQUIRE_FILE(GetParam());
  KV_REQUIRE_TOOL(haveTheSamplesFonts(), "fonts-liberation2");
  odgsInitialize();
  OdDbDatabasePtr db;
  try {
    db = hostServices().readFile(OdString(GetParam().c_str()));
  } catch (const OdError& e) {
    FAIL() << "the reader rejects it: " << e.description().c_str();
  }
  ASSERT_FALSE(db.isNull());
  auto ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(db.get());

  // Model space and each paper layout, through a recording device.
  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  int drawn = 0;
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdDbObjectPtr obj = it->objectId().openObject();
    auto* layout = dynamic_cast<OdDbLayout*>(obj.get());
    if (!layout) continue;
    auto dev = OdGsRecordingDevice::createObject();
    OdGsLayoutHelperPtr helper;
    ASSERT_NO_THROW(helper = OdDbGsManager::setupLayoutViews(layout->objectId(), dev.get(), ctx.get()))
        << layout->getLayoutName().c_str();
    if (helper.isNull()) continue;
    helper->onSize(OdGsDCRect(0, 1000, 0, 700));
    ASSERT_NO_THROW(helper->update()) << layout->getLayoutName().c_str();
    ++drawn;
  }
  EXPECT_GT(drawn, 0);

  // Model-space extents from drawing it, against the stored ones.
  OdGeExtents3d computed;
  OdDbObjectPtr ms = db->getModelSpaceId().openObject();
  OdResult res = odgsGeomExtents(ms.get(), computed);
  OdGeExtents3d stored(db->getEXTMIN(), db->getEXTMAX());
  if (!usableStoredExtents(stored) || !db->getTILEMODE()) {
    // Without usable stored model extents (or with paper space current, whose extents the
    // drawing stores instead), only that drawing worked.
    SUCCEED();
    return;
  }
  ASSERT_EQ(res, eOk);
  if (const char* reason = storedExtentsNotComparable(GetParam())) {
    std::cout << "stored extents not compared: " << reason << "\n";
    return;
  }
  double diff = relativeDifference(computed, stored);
  EXPECT_LE(diff, 0.01) << "computed " << computed.minPoint().x << "," << computed.minPoint().y << " .. "
                        << computed.maxPoint().x << "," << computed.maxPoint().y << "  stored "
                        << stored.minPoint().x << "," << stored.minPoint().y << " .. " << stored.maxPoint().x
                        << "," << stored.maxPoint().y;
}

std::string sampleName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = info.param.empty() ? "none" : std::filesystem::path(info.param).stem().string();
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Samples, DxfSamples, ::testing::ValuesIn(dxfSamples()), sampleName);

}  // namespace
