// The V7 design-file reader: every sample and generated drawings of every element kind read
// as GDAL's DGN driver reads them (levels, counts, coordinates), and what the drawing database
// makes of them (layers, blocks for cells, texts, colours, line types, units); damaged files
// end in a report, never in a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "tests/kit_dgn/DgnFixtureWriter.h"
#include "kit/dgn/DgnFormat.h"
#include "tests/kit_dgn/DgnOracle.h"
#include "kit/dgn/DgnReader.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdError.h"

namespace fs = std::filesystem;
using dgnfixture::Bytes;
using dgnfixture::Pt;
using dgnfixture::Symb;
using dgnfixture::Writer;

namespace {

OdStaticRxObject<ExHostAppServices>& Services() {
  static OdStaticRxObject<ExHostAppServices> services;
  return services;
}

OdDbDatabasePtr Read(const Bytes& bytes, OdDgnReadReport* report = nullptr, OdDgnReadOptions options = {}) {
  OdDbDatabasePtr db = Services().createDatabase(true, OdDb::kEnglish);
  OdDgnReadReport r = OdDgnReader::read(db, bytes.data(), bytes.size(), options);
  if (report) *report = r;
  return db;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

fs::path TempFile(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("kv_dgn_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir / name;
}

std::vector<dgnoracle::Feature> KitFeatures(OdDbDatabase* db) {
  std::vector<dgnoracle::Feature> features;
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
  dgnoracle::KitFeatures(ms, OdGeMatrix3d::kIdentity, features);
  return features;
}

template <class T>
std::vector<OdSmartPtr<T>> Entities(OdDbDatabase* db, OdDbObjectId block = OdDbObjectId()) {
  std::vector<OdSmartPtr<T>> out;
  OdDbBlockTableRecordPtr btr = (block.isNull() ? db->getModelSpaceId() : block).safeOpenObject();
  for (OdDbObjectIteratorPtr it = btr->newIterator(); !it->done(); it->step())
    if (OdSmartPtr<T> e = T::cast(it->entity().get()); !e.isNull()) out.push_back(e);
  return out;
}

// Every kind of element the reader converts, on several levels, in one drawing. GDAL draws
// the arcs of 3D files unturned (it leaves their quaternion aside): for the comparison with it,
// turned arcs are left out of 3D drawings.
void AddAllKinds(Writer& w) {
  const double turn = w.is3d() ? 0.0 : 1.0;
  const Symb red{3, 2, 0}, dashed{7, 4, 2};
  w.add(w.line(1, {1, 2, 0.5}, {11.25, 7.5, 0.5}, red));
  w.add(w.line(1, {3, 3, 0}, {3, 3, 0}));  // a point
  w.add(w.vertices(4, 2, {{0, 0, 0}, {5, 0, 0}, {5, 5, 1}, {9, 6, 2}}, dashed));
  w.add(w.vertices(6, 2, {{20, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 10, 0}, {20, 0, 0}}, {5, 0, 0},
                   Writer::fillLinkage(12)));
  w.add(w.arc(3, {40, 40, 0}, 5, 5, 0, 30, 120));             // circular arc
  w.add(w.arc(3, {60, 40, 0}, 8, 3, 25 * turn, -45, -200));          // elliptical arc, clockwise
  w.add(w.arc(3, {80, 40, 0}, 6, 6, 0, 0, 360, {}, true));    // circle
  w.add(w.arc(3, {100, 40, 0}, 3, 9, 70 * turn, 0, 360, {}, true));  // ellipse, secondary axis the longer
  w.add(w.vertices(11, 4, {{0, 50, 0}, {2, 52, 0}, {4, 55, 0}, {7, 54, 0}, {10, 58, 0}, {12, 57, 0}, {15, 60, 0},
                           {17, 61, 0}}));
  w.add(w.text(5, {10, 80, 0}, "Room 101", 2.5, 2.0, 0));
  w.add(w.text(5, {30, 80, 0}, "Rotated", 1.5, 1.5, 30, 1, 7));
  // A complex chain: a line string, an arc and a line; and a complex shape, filled.
  w.add(w.complexChain(false, 6,
                       {w.vertices(4, 6, {{0, 100, 0}, {10, 100, 0}, {10, 105, 0}}),
                        w.arc(6, {15, 105, 0}, 5, 5, 0, 180, -90), w.line(6, {15, 100, 0}, {25, 100, 0})},
                       {2, 1, 0}));
  w.add(w.complexChain(true, 7,
                       {w.vertices(4, 7, {{40, 100, 0}, {50, 100, 0}, {50, 110, 0}}),
                        w.arc(7, {45, 110, 0}, 5, 5, 0, 0, 180), w.line(7, {40, 110, 0}, {40, 100, 0})},
                       {4, 0, 0}, Writer::fillLinkage(4)));
  // B-splines: uniform, with knots and weights, closed.
  w.add(w.bspline(8, 4, {{0, 120, 0}, {5, 130, 0}, {10, 118, 0}, {15, 128, 0}, {20, 121, 0}}, {}, {}, false));
  w.add(w.bspline(8, 3, {{30, 120, 0}, {35, 130, 0}, {40, 118, 0}, {45, 128, 0}}, {0.3, 0.7}, {1, 0.5, 0.5, 1},
                  false));
  w.add(w.bspline(8, 3, {{60, 120, 0}, {70, 120, 0}, {70, 130, 0}, {60, 130, 0}}, {}, {}, true));
  // A text node of two lines, a cell placed twice (once turned and scaled), a nested cell.
  w.add(w.textNode(9, {10, 150, 0}, 0, 1.0, 2.0, 0,
                   {w.text(9, {10, 148, 0}, "First line", 2.0, 2.0, 0), w.text(9, {10, 145, 0}, "Second", 2.0, 2.0, 0)}));
  auto door = [&](Pt at, double rotation, double scale) {
    auto p = [&](double x, double y) {
      const double r = rotation * M_PI / 180;
      return Pt{at.x + scale * (x * std::cos(r) - y * std::sin(r)), at.y + scale * (x * std::sin(r) + y * std::cos(r)), at.z};
    };
    return w.cell(10, "DOOR", at, rotation, scale,
                  {w.line(11, p(0, 0), p(0, 9)), w.arc(11, p(0, 0), 9 * scale, 9 * scale, rotation, 0, 90),
                   w.text(12, p(1, 1), "D", 1.0 * scale, 1.0 * scale, rotation)});
  };
  w.add(door({100, 100, 0}, 0, 1));
  w.add(door({130, 100, 0}, 90 * turn, 2));
  w.add(door({160, 100, 0}, 0, 1));
  std::vector<Bytes> inner = w.cell(13, "BOLT", {200, 110, 0}, 0, 1, {w.line(13, {199, 110, 0}, {201, 110, 0})});
  std::vector<Bytes> outerParts = {w.vertices(4, 13, {{195, 105, 0}, {205, 105, 0}, {205, 115, 0}})};
  outerParts.insert(outerParts.end(), inner.begin(), inner.end());
  w.add(w.cell(13, "PLATE", {195, 105, 0}, 0, 1, outerParts));
  // Deleted elements are not drawn.
  w.add(Writer::deleted(w.line(1, {0, 0, 0}, {1000, 1000, 0})));
}

// The drawing of every kind, saved; GDAL reads the file, the kit reads it too.
void CompareWithGdal(const Writer& w, const std::string& name) {
  KV_REQUIRE_TOOL(dgnoracle::HaveOgr2ogr(), "ogr2ogr (gdal-bin)");
  const Bytes bytes = w.file();
  const fs::path path = TempFile(name);
  Writer::save(path.string(), bytes);
  OdDgnReadOptions options;
  options.explodeTextNodes = true;  // GDAL reports each line of a text node
  OdDgnReadReport report;
  OdDbDatabasePtr db = Read(bytes, &report, options);
  EXPECT_EQ(report.damaged, 0u) << report.summary();
  EXPECT_TRUE(report.unsupported.empty()) << report.summary();
  const auto gdal = dgnoracle::GdalFeatures(path.string());
  const auto kit = KitFeatures(db);
  ASSERT_FALSE(gdal.empty());
  dgnoracle::ExpectSameFeatures(gdal, kit, 1e-6, name);
  // The per-level counts agree (they follow from the one-by-one comparison; shown here whole).
  std::map<int, int> gdalLevels, kitLevels;
  for (const auto& f : gdal) ++gdalLevels[f.level];
  for (const auto& f : kit) ++kitLevels[f.level];
  EXPECT_EQ(gdalLevels, kitLevels);
}

}  // namespace

TEST(DgnFormat, NumberFormsReadAsWritten) {
  Bytes b(64, 0);
  const double values[] = {0.0, 1.0, -1.0, 0.5, 123456.789, -2.5e-7, 1e30, 3.141592653589793, 1e-30};
  for (double v : values) {
    Writer::vax(b, 8, v);
    OdDgnV7::ElementBytes e(b.data(), b.size());
    EXPECT_NEAR(e.vaxDouble(8), v, std::fabs(v) * 1e-15) << v;
  }
  for (int64_t v : {0LL, 1LL, -1LL, 2147483647LL, -2147483647LL - 1, 123456789LL, -98765LL}) {
    Writer::i32(b, 0, v);
    OdDgnV7::ElementBytes e(b.data(), b.size());
    EXPECT_EQ(e.i32(0), v);
  }
  EXPECT_EQ(OdDgnV7::Radix50(Writer::rad50("DOO")), "DOO");
  EXPECT_EQ(OdDgnV7::Radix50(Writer::rad50("R1 ")), "R1 ");
  // A read past the element's end gives 0 and marks it short.
  OdDgnV7::ElementBytes e(b.data(), 10);
  EXPECT_EQ(e.i32(8), 0);
  EXPECT_TRUE(e.isShort());
}

TEST(DgnReader, EverySampleReadsAsGdalReadsIt) {
  const std::vector<std::string> files = kvtest::SampleFiles("dgn", ".dgn");
  KV_REQUIRE_FILE(files.front());
  KV_REQUIRE_TOOL(dgnoracle::HaveOgr2ogr(), "ogr2ogr (gdal-bin)");
  int v7 = 0;
  for (const fs::path file : files) {
    SCOPED_TRACE(file.filename().string());
    const Bytes bytes = ReadFile(file);
    const auto kind = OdDgnReader::recognize(bytes.data(), bytes.size());
    if (kind == OdDgnReader::FileKind::kV8) {
      OdDbDatabasePtr db = Services().createDatabase(true);
      try {
        OdDgnReader::read(db, bytes.data(), bytes.size());
        ADD_FAILURE() << "a V8 file was read";
      } catch (const OdError& e) {
        EXPECT_EQ(OdCharMapper::wideToUtf8(e.description()), "DGN V8 files are not supported");
      }
      continue;
    }
    ASSERT_EQ(kind, OdDgnReader::FileKind::kV7);
    ++v7;
    OdDgnReadReport report;
    OdDbDatabasePtr db = Read(bytes, &report);
    dgnoracle::ExpectSameFeatures(dgnoracle::GdalFeatures(file.string()), KitFeatures(db), 1e-7,
                                  file.filename().string());
    if (file.filename() == "gdal_knot_oob.dgn") EXPECT_GT(report.damaged, 0u) << "the bad knot element is reported";
  }
  EXPECT_GE(v7, 1);
}

TEST(DgnReader, SmallTestSample) {
  const fs::path file = kvtest::SamplePath("dgn/gdal_smalltest.dgn");
  KV_REQUIRE_FILE(file.string());
  OdDgnReadReport report;
  OdDbDatabasePtr db = Read(ReadFile(file), &report);
  EXPECT_EQ(report.damaged, 0u);
  // A text, an ellipse, a filled shape and a line on levels 1 and 2; the shape's fill is 83.
  const auto texts = Entities<OdDbText>(db);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(OdCharMapper::wideToUtf8(texts[0]->textString()), "Demo Text");
  EXPECT_EQ(OdCharMapper::wideToUtf8(texts[0]->layer()), "Level 1");
  EXPECT_NEAR(texts[0]->height(), 1.0, 1e-6);
  const auto fills = Entities<OdDbHatch>(db);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->color().red(), 0xB4);
  EXPECT_EQ(fills[0]->color().green(), 0x00);
  EXPECT_EQ(Entities<OdDbEllipse>(db).size() + Entities<OdDbCircle>(db).size(), 1u);
}

TEST(DgnReader, EveryKindIn2DReadsAsGdalReadsIt) {
  Writer w(false, 10, 1000, {1000, -500, 0});
  AddAllKinds(w);
  CompareWithGdal(w, "all_kinds_2d.dgn");
}

TEST(DgnReader, EveryKindIn3DReadsAsGdalReadsIt) {
  Writer w(true, 100, 10, {0, 0, 25});
  AddAllKinds(w);
  CompareWithGdal(w, "all_kinds_3d.dgn");
}

TEST(DgnReader, UnitsOriginAndHeader) {
  struct Case {
    const char* master;
    int insunits;
    OdDb::MeasurementValue measurement;
  } cases[] = {{"m ", 6, OdDb::kMetric}, {"mm", 4, OdDb::kMetric}, {"ft", 2, OdDb::kEnglish},
               {"in", 1, OdDb::kEnglish}, {"mu", 0, OdDb::kEnglish}, {"km", 7, OdDb::kMetric}};
  for (const Case& c : cases) {
    Writer w(false, 12, 8000, {500, 250, 0}, c.master, "su");
    w.add(w.line(1, {1, 2, 0}, {3, 4, 0}));
    OdDbDatabasePtr db = Read(w.file());
    EXPECT_EQ(db->getINSUNITS(), c.insunits) << c.master;
    EXPECT_EQ(db->getMEASUREMENT(), c.measurement) << c.master;
    const auto lines = Entities<OdDbLine>(db);
    ASSERT_EQ(lines.size(), 1u);
    // Coordinates in master units, relative to the global origin.
    EXPECT_NEAR(lines[0]->startPoint().x, 1, 1e-9);
    EXPECT_NEAR(lines[0]->endPoint().y, 4, 1e-9);
    EXPECT_NEAR(db->getEXTMAX().x, 3, 1e-9);
    // Model space is seen whole.
    OdDbSymbolTablePtr viewports = db->getViewportTableId().safeOpenObject();
    OdDbViewportTableRecordPtr active = viewports->getAt(L"*Active").safeOpenObject();
    EXPECT_NEAR(active->centerPoint().x, 2, 1e-9);
    EXPECT_NEAR(active->centerPoint().y, 3, 1e-9);
    EXPECT_NEAR(active->height(), 2, 1e-9);
  }
}

TEST(DgnReader, CellsAreBlocksPlacedByReferences) {
  Writer w(false);
  AddAllKinds(w);
  OdDbDatabasePtr db = Read(w.file());
  OdDbBlockTablePtr blocks = db->getBlockTableId().safeOpenObject();
  // Three placements of DOOR (one turned and scaled) share one block; the nested cell has its own.
  EXPECT_TRUE(blocks->has(L"DOOR"));
  EXPECT_FALSE(blocks->has(L"DOOR_2"));
  EXPECT_TRUE(blocks->has(L"PLATE"));
  EXPECT_TRUE(blocks->has(L"BOLT"));
  std::vector<OdDbBlockReferencePtr> doors;
  for (const auto& ref : Entities<OdDbBlockReference>(db)) {
    OdDbBlockTableRecordPtr btr = ref->blockTableRecord().safeOpenObject();
    if (btr->getName() == L"DOOR") doors.push_back(ref);
  }
  ASSERT_EQ(doors.size(), 3u);
  EXPECT_EQ(OdCharMapper::wideToUtf8(doors[0]->layer()), "Level 10");
  EXPECT_NEAR(doors[0]->position().x, 100, 1e-9);
  EXPECT_NEAR(doors[1]->rotation(), M_PI / 2, 1e-6);
  EXPECT_NEAR(doors[1]->scaleFactors().sx, 2, 1e-5);
  // The block holds the components on their own levels, in the cell's own coordinates.
  const auto lines = Entities<OdDbLine>(db, blocks->getAt(L"DOOR"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(OdCharMapper::wideToUtf8(lines[0]->layer()), "Level 11");
  EXPECT_NEAR(lines[0]->startPoint().distanceTo(OdGePoint3d(0, 0, 0)), 0, 1e-6);
  EXPECT_NEAR(lines[0]->endPoint().distanceTo(OdGePoint3d(0, 9, 0)), 0, 1e-6);
  const auto nested = Entities<OdDbBlockReference>(db, blocks->getAt(L"PLATE"));
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_NEAR(nested[0]->position().distanceTo(OdGePoint3d(5, 5, 0)), 0, 1e-6);
}

TEST(DgnReader, MirroredCellKeepsItsGeometry) {
  Writer w(false);
  std::vector<Bytes> cell = w.cell(1, "FLIP", {10, 10, 0}, 0, 1, {w.line(1, {10, 10, 0}, {12, 11, 0})});
  // A mirrored placement (x scale -1) cannot be a turned reference: the block is drawn as placed.
  Writer::i32(cell[0], 68, -214748);
  w.add(cell);
  OdDbDatabasePtr db = Read(w.file());
  std::vector<dgnoracle::Feature> kit = KitFeatures(db);
  ASSERT_EQ(kit.size(), 1u);
  EXPECT_LE(dgnoracle::DistanceToCurve(kit[0], OdGePoint3d(12, 11, 0)), 1e-9);
  const auto refs = Entities<OdDbBlockReference>(db);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_NEAR(refs[0]->rotation(), 0, 1e-12);
}

TEST(DgnReader, TextNodesAreMultiLineTexts) {
  Writer w(false);
  w.add(w.textNode(4, {10, 20, 0}, 7, 1.0, 2.0, 0,
                   {w.text(4, {8, 19, 0}, "Upper", 2.0, 2.0, 0), w.text(4, {8, 16, 0}, "Lower {x}", 2.0, 2.0, 0)}));
  OdDbDatabasePtr db = Read(w.file());
  const auto mtexts = Entities<OdDbMText>(db);
  ASSERT_EQ(mtexts.size(), 1u);
  EXPECT_EQ(OdCharMapper::wideToUtf8(mtexts[0]->contents()), "Upper\\PLower \\{x\\}");
  EXPECT_EQ(mtexts[0]->attachment(), OdDbMText::kMiddleCenter);
  EXPECT_NEAR(mtexts[0]->location().x, 10, 1e-9);
  EXPECT_NEAR(mtexts[0]->textHeight(), 2.0, 1e-6);
  // Lines 2 apart, plus 1 of spacing: 3 in all, 3/(5/3 * 2) of the usual spacing.
  EXPECT_NEAR(mtexts[0]->lineSpacingFactor(), 0.9, 1e-6);
  OdDgnReadOptions explode;
  explode.explodeTextNodes = true;
  OdDbDatabasePtr exploded = Read(w.file(), nullptr, explode);
  EXPECT_EQ(Entities<OdDbText>(exploded).size(), 2u);
  EXPECT_TRUE(Entities<OdDbMText>(exploded).empty());
}

TEST(DgnReader, ColoursLineCodesWeightsAndLevels) {
  Writer w(false);
  w.add(w.line(2, {0, 0, 0}, {1, 0, 0}, {3, 5, 2}));
  w.add(w.line(5, {0, 1, 0}, {1, 1, 0}, {1, 0, 7}));
  uint8_t levels[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  levels[0] &= static_cast<uint8_t>(~(1 << 4));  // level 5 not shown in view 1
  {
    OdDbDatabasePtr db = Read(w.file(levels));
    const auto lines = Entities<OdDbLine>(db);
    ASSERT_EQ(lines.size(), 2u);
    // Without a colour table, colour 3 is red.
    EXPECT_EQ(lines[0]->color().red(), 255);
    EXPECT_EQ(lines[0]->color().green(), 0);
    EXPECT_EQ(lines[0]->lineWeight(), OdDb::kLnWt070);
    EXPECT_EQ(OdCharMapper::wideToUtf8(lines[0]->linetype()), "MEDD");
    EXPECT_EQ(OdCharMapper::wideToUtf8(lines[1]->linetype()), "LDSD");
    OdDbLayerTableRecordPtr level5 = lines[1]->layerId().safeOpenObject();
    OdDbLayerTableRecordPtr level2 = lines[0]->layerId().safeOpenObject();
    EXPECT_TRUE(level5->isOff());
    EXPECT_FALSE(level2->isOff());
    EXPECT_GT(db->getLTSCALE(), 0);
  }
  {
    // The file's colour table: its first entry is the background, colour 255.
    uint8_t table[256][3] = {};
    for (int i = 0; i < 256; ++i) table[i][0] = static_cast<uint8_t>(i), table[i][1] = 7, table[i][2] = 9;
    OdDbDatabasePtr db = Read(w.file(nullptr, table));
    const auto lines = Entities<OdDbLine>(db);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->color().red(), 3);
    EXPECT_EQ(lines[0]->color().blue(), 9);
  }
}

TEST(DgnReader, ChainsKeepTheirArcs) {
  Writer w(false);
  AddAllKinds(w);
  OdDbDatabasePtr db = Read(w.file());
  int bulged = 0, closedChains = 0;
  for (const auto& p : Entities<OdDbPolyline>(db)) {
    bool any = false;
    for (unsigned i = 0; i < p->numVerts(); ++i) any = any || p->getBulgeAt(i) != 0;
    if (any) ++bulged;
    if (any && p->isClosed()) ++closedChains;
  }
  EXPECT_EQ(bulged, 2);
  EXPECT_EQ(closedChains, 1);
  // The filled complex shape and the filled shape each have a fill.
  EXPECT_EQ(Entities<OdDbHatch>(db).size(), 2u);
  // Splines: three B-splines and the curve.
  const auto splines = Entities<OdDbSpline>(db);
  ASSERT_EQ(splines.size(), 4u);
  EXPECT_TRUE(splines[2]->isRational());
  EXPECT_TRUE(splines[3]->isClosed());
}

TEST(DgnReader, RefusesWhatIsNoV7DesignFile) {
  OdDbDatabasePtr db = Services().createDatabase(true);
  const Bytes garbage = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_THROW(OdDgnReader::read(db, garbage.data(), garbage.size()), OdError);
  Bytes ole = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0};
  try {
    OdDgnReader::read(db, ole.data(), ole.size());
    FAIL();
  } catch (const OdError& e) {
    EXPECT_EQ(OdCharMapper::wideToUtf8(e.description()), "DGN V8 files are not supported");
  }
}

TEST(DgnReader, DamagedFilesAreReportedNotFollowed) {
  Writer w(false);
  AddAllKinds(w);
  const Bytes good = w.file();
  // Cut anywhere: the reading stops at the cut and says so.
  for (size_t cut : {good.size() / 3, good.size() / 2, good.size() - 7}) {
    Bytes bytes(good.begin(), good.begin() + static_cast<long>(cut));
    OdDgnReadReport report;
    EXPECT_NO_THROW(Read(bytes, &report)) << cut;
  }
  // Vertex counts, text lengths and complex extents far beyond their elements.
  Writer small(false);
  Bytes lineString = small.vertices(4, 1, {{0, 0, 0}, {1, 1, 0}});
  Writer::i16(lineString, 36, 60000);
  Bytes text = small.text(1, {0, 0, 0}, "abc", 1, 1, 0);
  text[58] = 250;
  std::vector<Bytes> chain = small.complexChain(false, 1, {small.line(1, {0, 0, 0}, {1, 0, 0})});
  Writer::i16(chain[0], 36, 65000);
  small.add(lineString);
  small.add(text);
  small.add(chain);
  OdDgnReadReport report;
  OdDbDatabasePtr db = Read(small.file(), &report);
  EXPECT_GE(report.damaged, 3u) << report.summary();
  EXPECT_FALSE(report.summary().empty());
  // What could be read is there.
  EXPECT_EQ(Entities<OdDbPolyline>(db).size(), 2u);
  EXPECT_EQ(Entities<OdDbText>(db).size(), 1u);
}

TEST(DgnReader, DeepNestingIsBounded) {
  Writer w(false);
  std::vector<Bytes> cell = {w.line(1, {0, 0, 0}, {1, 1, 0})};
  for (int depth = 0; depth < 200; ++depth) cell = w.cell(1, "N" + std::to_string(depth % 10), {0, 0, 0}, 0, 1, cell);
  w.add(cell);
  OdDgnReadReport report;
  OdDbDatabasePtr db = Read(w.file(), &report);
  // Too deep to be blocks all the way down; the line is still drawn once.
  std::vector<dgnoracle::Feature> kit = KitFeatures(db);
  ASSERT_EQ(kit.size(), 1u);
  EXPECT_LE(dgnoracle::DistanceToCurve(kit[0], OdGePoint3d(1, 1, 0)), 1e-9);
}

TEST(DgnReader, UnconvertedKindsAreCounted) {
  Writer w(false);
  Bytes dimension = w.start(33, 1, 60);
  w.add(Writer::finish(dimension));
  w.add(w.line(1, {0, 0, 0}, {1, 0, 0}));
  OdDgnReadReport report;
  OdDbDatabasePtr db = Read(w.file(), &report);
  EXPECT_EQ(report.unsupportedCount(), 1u);
  EXPECT_NE(report.summary().find("type 33"), std::string::npos);
  EXPECT_EQ(Entities<OdDbLine>(db).size(), 1u);
}

TEST(DgnReader, QuaternionsOf3DElementsTurnThemAboutZ) {
  // GDAL leaves the quaternions of 3D arcs and texts aside, so its reading cannot show this: a
  // turn of +30 degrees about z is stored as (cos 15, 0, 0, -sin 15), as GDAL's writer stores it.
  Writer w(true);
  w.add(w.arc(1, {10, 10, 5}, 8, 3, 30, 0, 360, {}, true));
  w.add(w.text(1, {0, 0, 5}, "Turned", 1, 1, 30));
  OdDbDatabasePtr db = Read(w.file());
  const auto ellipses = Entities<OdDbEllipse>(db);
  ASSERT_EQ(ellipses.size(), 1u);
  const OdGeVector3d major = ellipses[0]->majorAxis();
  EXPECT_NEAR(major.x, 8 * std::cos(M_PI / 6), 1e-6);
  EXPECT_NEAR(major.y, 8 * std::sin(M_PI / 6), 1e-6);
  EXPECT_NEAR(ellipses[0]->center().z, 5, 1e-9);
  const auto texts = Entities<OdDbText>(db);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NEAR(texts[0]->rotation(), M_PI / 6, 1e-6);
  EXPECT_NEAR(texts[0]->position().z, 5, 1e-9);
}
