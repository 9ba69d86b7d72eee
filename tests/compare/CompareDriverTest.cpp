// The compare of whole drawings in the program's libraries: the compare layers and what goes on
// each, the copies of added and changed entities, the records of changed entities, drawings
// compared with themselves, pairing by handle whatever the order, the optional compare of the
// common properties, drawings that are not versions of one another, and the engine's entry.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/compare/CompareDrawings.h"
#include "tests/compare/CompareFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/foundation/TestSupport.h"
#include "app/KitSession.h"
#include "engine/Kv2017.h"
#include "engine/compare/DrawingCompare.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbTables.h"
#include "kit/kernel/OdCharMapper.h"
#include "services/HostServices.h"
#include "svg/SvgShared.h"
#include "translate/TransDatabase.h"

namespace {

using cmptest::Fixture;
using cmptest::FixtureHandles;
using cmptest::Groups;

std::string Utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

OdDbDatabasePtr Read(const std::string& path) { return AppServices.readFile(OdString(path.c_str())); }

OdDbEntityPtr EntityByHandle(OdDbDatabase* db, const std::string& handle) {
  const OdDbObjectId id = db->getOdDbObjectId(OdDbHandle(handle.c_str()));
  return id.isNull() ? OdDbEntityPtr() : OdDbEntityPtr(OdDbEntity::cast(id.openObject().get()));
}

std::string LayerOf(OdDbDatabase* db, const std::string& handle) {
  OdDbEntityPtr e = EntityByHandle(db, handle);
  return e.isNull() ? "<missing>" : Utf8(e->layer());
}

// The entities of a block: handle text -> layer name.
std::map<std::string, std::string> Layers(const OdDbBlockTableRecord* block) {
  std::map<std::string, std::string> layers;
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    OdDbEntityPtr e = OdDbEntity::cast(it->entity().get());
    layers[Utf8(e->objectId().getHandle().ascii())] = Utf8(e->layer());
  }
  return layers;
}
std::map<std::string, std::string> ModelSpaceLayers(OdDbDatabase* db) {
  OdDbBlockTableRecordPtr space = db->getModelSpaceId().safeOpenObject();
  return Layers(space.get());
}

std::string Describe(const CompareResult& r) {
  std::string text;
  const std::pair<bool, const char*> flags[] = {{r.Layer, "layer"}, {r.Color, "color"}, {r.LineWeight, "lineWeight"},
                                                {r.LineStyle, "lineType"}, {r.Coordinates, "coordinate"}, {r.Size, "size"},
                                                {r.Style, "style"}, {r.Text, "text"}, {r.Angle, "angle"},
                                                {r.Parameter, "parameter"}};
  for (const auto& [set, name] : flags)
    if (set) text += std::string(text.empty() ? "" : " ") + name;
  return text;
}

class CompareDriver : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    StartKit();
    StartGraphicsSystem();
  }
  void TearDown() override {
    StopGraphicsSystem();
    StopKit();
    kvtest::PrinterTest::TearDown();
  }
  // Compares the revision with the base (marked in the base), quietly.
  int Compare(const OdDbDatabasePtr& revision, const OdDbDatabasePtr& base, bool attributes = false) {
    DrawingCompare compare(attributes, results_);
    int result = 0;
    output_ = kvtest::CaptureOut([&] { result = compare.CreateCompare(revision, base); });
    tally_ = compare.Tally();
    layers_ = compare.Layers();
    return result;
  }
  std::map<std::string, CompareResult> results_;
  CompareTally tally_;
  CompareLayers layers_;
  std::string output_;
};

TEST_F(CompareDriver, MarksEachKindOfDifferenceOnItsLayer) {
  const auto handles = FixtureHandles();
  OdDbDatabasePtr base = Read(Fixture("base.dxf")), revised = Read(Fixture("revised.dxf"));
  const auto before = ModelSpaceLayers(base.get());
  ASSERT_EQ(Compare(revised, base), 0) << output_;
  OdDbDatabase* db = base.get();

  // The compare layers, their colours, and DefPoints frozen.
  const std::pair<const wchar_t*, int> colours[] = {{L"Unchanged", 8}, {L"Unchanged Layer Off", 2}, {L"Deleted", 1},
                                                    {L"Added", 3}, {L"Changed", 4}, {L"Changed Original Layer", 5},
                                                    {L"Unsupported Entity Type", 9}};
  OdDbLayerTablePtr table = db->getLayerTableId().safeOpenObject();
  for (const auto& [name, colour] : colours) {
    ASSERT_TRUE(table->has(name)) << Utf8(name);
    OdDbLayerTableRecordPtr layer = table->getAt(name).safeOpenObject();
    EXPECT_EQ(layer->colorIndex(), colour) << Utf8(name);
  }
  OdDbLayerTableRecordPtr defPoints = layers_.defPoints.safeOpenObject();
  EXPECT_TRUE(defPoints->isFrozen());

  EXPECT_EQ(LayerOf(db, handles.at("kept_line")), "Unchanged");
  EXPECT_EQ(LayerOf(db, handles.at("kept_circle")), "Unchanged");
  EXPECT_EQ(LayerOf(db, handles.at("kept_text")), "Unchanged");
  EXPECT_EQ(LayerOf(db, handles.at("kept_polyline")), "Unchanged");
  EXPECT_EQ(LayerOf(db, handles.at("kept_dimension")), "Unchanged");
  EXPECT_EQ(LayerOf(db, handles.at("hidden_line")), "Unchanged Layer Off");
  EXPECT_EQ(LayerOf(db, handles.at("erased_circle")), "Deleted");
  EXPECT_EQ(LayerOf(db, handles.at("moved_line")), "Changed Original Layer");
  EXPECT_EQ(LayerOf(db, handles.at("changed_text")), "Changed Original Layer");
  EXPECT_EQ(LayerOf(db, handles.at("restyled_dimension")), "Changed Original Layer");
  // Aligned and angular dimensions refer to blocks and a style of their own drawing; compared by
  // name they are unchanged.
  EXPECT_EQ(LayerOf(db, handles.at("aligned_dimension")), "Unchanged");
  EXPECT_EQ(LayerOf(db, handles.at("angular_dimension")), "Unchanged");
  // An unchanged block reference goes to layer 0, its attributes to "Unchanged".
  OdDbBlockReferencePtr door = OdDbBlockReference::cast(EntityByHandle(db, handles.at("kept_door")).get());
  ASSERT_FALSE(door.isNull());
  EXPECT_EQ(Utf8(door->layer()), "0");
  for (OdDbObjectIteratorPtr it = door->attributeIterator(); !it->done(); it->step())
    EXPECT_EQ(Utf8(OdDbEntity::cast(it->entity().get())->layer()), "Unchanged");
  // Everything the compare touched is coloured by its layer (the line had colour 1).
  for (const char* name : {"kept_line", "moved_line", "erased_circle", "kept_door"})
    EXPECT_EQ(EntityByHandle(db, handles.at(name))->colorIndex(), 256) << name;

  // The records of the changed entities, under their handles.
  std::map<std::string, std::string> described;
  for (const auto& [handle, flags] : results_) described[handle] = Describe(flags);
  EXPECT_EQ(described, (std::map<std::string, std::string>{{handles.at("moved_line"), "coordinate"},
                                                          {handles.at("changed_text"), "text"},
                                                          {handles.at("restyled_dimension"), "parameter"}}));

  // The copies: the added circle on "Added", the revised versions of the three changed entities
  // on "Changed", all new to the base drawing.
  std::map<std::string, int> copies;
  for (const auto& [handle, layer] : ModelSpaceLayers(db))
    if (!before.count(handle)) {
      ++copies[layer];
      EXPECT_EQ(EntityByHandle(db, handle)->colorIndex(), 256);
    }
  EXPECT_EQ(copies, (std::map<std::string, int>{{"Added", 1}, {"Changed", 3}}));
  OdDbLinePtr movedCopy;
  for (const auto& [handle, layer] : ModelSpaceLayers(db))
    if (!before.count(handle) && layer == "Changed")
      if (OdDbLinePtr line = OdDbLine::cast(EntityByHandle(db, handle).get()); !line.isNull()) movedCopy = line;
  ASSERT_FALSE(movedCopy.isNull());
  EXPECT_DOUBLE_EQ(movedCopy->startPoint().y, 15.0);

  EXPECT_EQ(tally_.deleted, 1u);
  EXPECT_EQ(tally_.added, 1u);
  EXPECT_EQ(tally_.changed, 3u);
  EXPECT_EQ(tally_.unchangedLayerOff, 1u);
  EXPECT_EQ(tally_.unsupported, 0u);
  EXPECT_EQ(tally_.abandoned, 0u);
}

// A drawing compared with itself (read twice): nothing is changed, added or deleted.
class SelfCompare : public CompareDriver, public testing::WithParamInterface<std::string> {};

TEST_P(SelfCompare, LeavesEveryEntityUnchanged) {
  KV_REQUIRE_FILE(GetParam());
  OdDbDatabasePtr base = Read(GetParam()), again = Read(GetParam());
  ASSERT_EQ(Compare(again, base), 0) << output_;
  EXPECT_TRUE(results_.empty()) << results_.begin()->first;
  EXPECT_EQ(tally_.changed, 0u);
  EXPECT_EQ(tally_.added, 0u);
  EXPECT_EQ(tally_.deleted, 0u);
  EXPECT_EQ(tally_.abandoned, 0u);
  EXPECT_GT(tally_.unchanged + tally_.unchangedLayerOff, 0u);
  for (const auto& [handle, layer] : ModelSpaceLayers(base.get()))
    EXPECT_TRUE(layer == "Unchanged" || layer == "Unchanged Layer Off" || layer == "0" ||
                layer == "Unsupported Entity Type")
        << handle << " on " << layer;
}

INSTANTIATE_TEST_SUITE_P(Drawings, SelfCompare,
                         testing::Values(Fixture("base.dxf"), kvtest::SamplePath("dxf/acadsharp_sample_AC1018_ascii.dxf"),
                                         kvtest::SamplePath("dxf/acadsharp_sample_AC1032_binary.dxf"),
                                         kvtest::SamplePath("dxf/ezdxf_multi_insert_with_attribs.dxf"),
                                         kvtest::SamplePath("dxf/ezdxf_hatches_1.dxf"),
                                         kvtest::SamplePath("dxf/ezdxf_dimension_in_block.dxf")),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(info.param.rfind('/') + 1);
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// One drawing saved by the CAD program as AutoCAD 2004 (AC1018) and as AutoCAD 2018 (AC1032)
// DXF: every entity keeps its handle, so nothing is added or deleted. What differs is what the
// older release cannot hold:
// - the dimension style "custom_dim_style" sets a text background fill (DIMTFILL 2, from
//   AutoCAD 2007 on), which the AC1018 file leaves out: its dimensions CA4 (rotated) and 9CE
//   (aligned) differ in dimtfill;
// - the style "custom_style_ltypes" gives the dimension line and extension lines line types
//   (DIMLTYPE, DIMLTEX1, DIMLTEX2, from AutoCAD 2007 on), absent from the AC1018 file: its
//   dimension C96 differs in them;
// - the block reference 79C holds a multi-line attribute (from AutoCAD 2008 on), which the
//   AC1018 file turns into a single-line one with another tag and position.
// Entities of classes the compare does not handle (leaders, tables, solids, images ...) are
// marked unsupported in both.
TEST_F(CompareDriver, OneDrawingInTwoReleasesDiffersOnlyInWhatTheOlderCannotHold) {
  const std::string older = kvtest::SamplePath("dxf/acadsharp_sample_AC1018_ascii.dxf");
  const std::string newer = kvtest::SamplePath("dxf/acadsharp_sample_AC1032_ascii.dxf");
  KV_REQUIRE_FILE(older);
  KV_REQUIRE_FILE(newer);
  OdDbDatabasePtr base = Read(older), revision = Read(newer);
  ASSERT_EQ(Compare(revision, base), 0) << output_;
  std::map<std::string, std::string> described;
  for (const auto& [handle, flags] : results_) described[handle] = Describe(flags);
  EXPECT_EQ(described, (std::map<std::string, std::string>{{"CA4", "parameter"}, {"C96", "parameter"},
                                                          {"9CE", "parameter"}}));
  EXPECT_EQ(LayerOf(base.get(), "79C"), "Changed Original Layer");
  EXPECT_EQ(tally_.changed, 4u);
  EXPECT_EQ(tally_.added, 0u);
  EXPECT_EQ(tally_.deleted, 0u);
  EXPECT_EQ(tally_.abandoned, 0u);
  EXPECT_GT(tally_.unsupported, 0u);
}

// ---- Small drawings written here --------------------------------------------------------------

Groups Line(const std::string& handle, const std::string& layer, const std::string& x) {
  return {{0, "LINE"}, {5, handle}, {100, "AcDbEntity"}, {8, layer}, {100, "AcDbLine"}, {10, x},
          {20, "0"},   {30, "0"},   {11, "10"},          {21, "10"}, {31, "0"}};
}
Groups Circle(const std::string& handle) {
  return {{0, "CIRCLE"}, {5, handle}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbCircle"},
          {10, "0"},     {20, "0"},   {30, "0"},           {40, "1"}};
}
Groups Join(const std::vector<Groups>& parts) {
  Groups all;
  for (const Groups& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
OdDbDatabasePtr Drawing(const std::vector<Groups>& entities) {
  return cmptest::ReadDrawing(cmptest::Drawing(Join(entities)));
}

TEST_F(CompareDriver, PairsByHandleWhateverTheOrder) {
  std::vector<Groups> lines;
  for (int i = 0; i < 3000; ++i) {
    char handle[16];
    std::snprintf(handle, sizeof(handle), "%X", 0x1000 + i);
    lines.push_back(Line(handle, "0", std::to_string(i)));
  }
  OdDbDatabasePtr base = Drawing(lines);
  std::vector<Groups> reversed(lines.rbegin(), lines.rend());
  reversed.erase(reversed.begin() + 10);  // the line of handle 0x1000 + 2989 erased
  reversed[20] = Line("1FA0", "0", "5");  // the line of handle 0x1000 + 2978 replaced by a new one
  OdDbDatabasePtr revision = Drawing(reversed);
  ASSERT_EQ(Compare(revision, base), 0) << output_;
  std::map<std::string, int> onLayer;
  for (const auto& [handle, layer] : ModelSpaceLayers(base.get())) ++onLayer[layer];
  EXPECT_EQ(onLayer, (std::map<std::string, int>{{"Unchanged", 2998}, {"Deleted", 2}, {"Added", 1}}));
  EXPECT_EQ(tally_.deleted, 2u);
  EXPECT_EQ(tally_.added, 1u);
  EXPECT_EQ(tally_.changed, 0u);
  EXPECT_EQ(LayerOf(base.get(), "1BAD"), "Deleted");
  EXPECT_EQ(LayerOf(base.get(), "1BA2"), "Deleted");
  EXPECT_EQ(LayerOf(base.get(), "1000"), "Unchanged");
}

TEST_F(CompareDriver, CommonPropertiesCountOnlyWhenAsked) {
  OdDbDatabasePtr base = Drawing({Line("100", "Walls", "0")});
  OdDbDatabasePtr revision = Drawing({Line("100", "Doors", "0")});
  ASSERT_EQ(Compare(revision, base, false), 0);
  EXPECT_EQ(LayerOf(base.get(), "100"), "Unchanged");
  EXPECT_TRUE(results_.empty());

  base = Drawing({Line("100", "Walls", "0")});
  ASSERT_EQ(Compare(revision, base, true), 0);
  EXPECT_EQ(tally_.changed, 1u);
  ASSERT_EQ(results_.count("100"), 1u);
  EXPECT_EQ(Describe(results_.at("100")), "layer");
  EXPECT_EQ(LayerOf(base.get(), "100"), "Changed Original Layer");
}

TEST_F(CompareDriver, DrawingsThatAreNotVersionsOfOneAnotherStopTheCompare) {
  OdDbDatabasePtr base = Read(Fixture("line.dxf")), revision = Read(Fixture("circle.dxf"));
  EXPECT_EQ(Compare(revision, base), -1);
  EXPECT_NE(output_.find("Files are not versions of one another. Aborting Compare."), std::string::npos) << output_;
  EXPECT_NE(output_.find("Base Entity Type: AcDbLine"), std::string::npos) << output_;
  EXPECT_NE(output_.find("New Entity Type: AcDbCircle"), std::string::npos) << output_;
  EXPECT_EQ(tally_.added, 0u);
  EXPECT_EQ(tally_.changed, 0u);
  EXPECT_TRUE(results_.empty());
}

TEST_F(CompareDriver, BlocksAreComparedByNameAndAnonymousOnesNot) {
  OdDbDatabasePtr base = Drawing({Line("100", "0", "0")}), revision = Drawing({Line("100", "0", "0")});
  ASSERT_EQ(Compare(revision, base), 0);
  OdDbBlockTablePtr blocks = base->getBlockTableId().safeOpenObject();
  OdDbBlockTableRecordPtr arrow = blocks->getAt(L"ARROW_A").safeOpenObject();
  for (const auto& [handle, layer] : Layers(arrow.get())) EXPECT_EQ(layer, "Unchanged") << handle;
  OdDbBlockTableRecordPtr dimension = blocks->getAt(L"*D1").safeOpenObject();
  for (const auto& [handle, layer] : Layers(dimension.get())) EXPECT_EQ(layer, "0") << handle;
}

TEST_F(CompareDriver, UnsupportedClassesAreMarkedAndNamed) {
  const Groups ray = {{0, "RAY"}, {5, "100"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbRay"}, {10, "0"}, {20, "0"},
                      {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}};
  OdDbDatabasePtr base = Drawing({ray}), revision = Drawing({ray});
  ASSERT_EQ(Compare(revision, base), 0);
  EXPECT_EQ(LayerOf(base.get(), "100"), "Unsupported Entity Type");
  EXPECT_EQ(tally_.unsupported, 1u);
  EXPECT_NE(output_.find("WARNING: Unsupported entity type in Compare: AcDbRay"), std::string::npos) << output_;
}

TEST_F(CompareDriver, ChangedBlockReferenceMovesItsAttributesAndIsCopied) {
  auto reference = [](const std::string& text) {
    return Groups{{0, "INSERT"}, {5, "200"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"}, {66, "1"},
                  {2, "DOOR"}, {10, "5"}, {20, "5"}, {30, "0"},
                  {0, "ATTRIB"}, {5, "201"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "5"}, {20, "3"},
                  {30, "0"}, {40, "1"}, {1, text}, {100, "AcDbAttribute"}, {2, "NUMBER"}, {70, "0"},
                  {0, "SEQEND"}, {5, "202"}, {100, "AcDbEntity"}, {8, "0"}};
  };
  OdDbDatabasePtr base = Drawing({reference("D1")}), revision = Drawing({reference("D2")});
  const auto before = ModelSpaceLayers(base.get());
  ASSERT_EQ(Compare(revision, base), 0);
  EXPECT_EQ(LayerOf(base.get(), "200"), "Changed Original Layer");
  EXPECT_EQ(LayerOf(base.get(), "201"), "Changed Original Layer");
  EXPECT_TRUE(results_.empty()) << "block references keep no record";
  int copies = 0;
  for (const auto& [handle, layer] : ModelSpaceLayers(base.get())) {
    if (before.count(handle)) continue;
    ++copies;
    EXPECT_EQ(layer, "Changed");
    OdDbBlockReferencePtr copy = OdDbBlockReference::cast(EntityByHandle(base.get(), handle).get());
    ASSERT_FALSE(copy.isNull());
    OdDbObjectIteratorPtr it = copy->attributeIterator();
    ASSERT_FALSE(it->done());
    EXPECT_EQ(Utf8(OdDbEntity::cast(it->entity().get())->layer()), "Changed");
  }
  EXPECT_EQ(copies, 1);
}

// The engine's entry: its drawing compared with one read from its file (quotes around the name removed),
// the records in the engine's map that the SVG writer reads.
TEST_F(CompareDriver, EngineComparesTheCurrentDrawingWithAFile) {
  CKv2017 engine;
  engine.Kit().Database = Read(Fixture("base.dxf"));
  int result = -1;
  output_ = kvtest::CaptureOut([&] { result = engine.CompareWithDrawing(OdString(("\"" + Fixture("revised.dxf") + "\"").c_str())); });
  EXPECT_EQ(result, 0) << output_;
  EXPECT_EQ(engine.Facts().CompareResults.size(), 3u);
  EXPECT_EQ(engine.CompareWithDrawing(OdString(Fixture("missing.dxf").c_str())), 1);
  // Doubled quotes go in pairs; a quote at the start alone stays part of the name.
  engine.Kit().Database = Read(Fixture("base.dxf"));
  output_ = kvtest::CaptureOut([&] { result = engine.CompareWithDrawing(OdString(("\"\"" + Fixture("revised.dxf") + "\"\"").c_str())); });
  EXPECT_EQ(result, 0) << output_;
  output_ = kvtest::CaptureOut([&] { result = engine.CompareWithDrawing(OdString(("\"" + Fixture("revised.dxf")).c_str())); });
  EXPECT_EQ(result, 1) << output_;

  engine.Kit().Database = Read(Fixture("line.dxf"));
  output_ = kvtest::CaptureOut([&] { result = engine.CompareWithDrawing(OdString(Fixture("circle.dxf").c_str())); });
  EXPECT_EQ(result, 1);
}

}  // namespace

// One drawing read from its DWG file and from the DXF file the CAD program saved of it, in the
// same release: the same entities under the same handles, so nothing is added or deleted and no
// class differs. What differs is only numbers: the compare has no tolerance, and the DXF file
// holds 16 significant digits where the DWG file holds the whole double (coordinates, radii,
// angles, bulges, dimension variables such as dimaltf and dimjogang differ in their last digits).
// The dimension style "custom_dim_style" has true colours for its dimension and extension
// lines, which the DWG file keeps and its DXF file gives only as colour numbers; the reader's
// nearest colour numbers are not the ones the CAD program wrote. The spline 434 of the 2018 file
// is read with its fit points alone, so its control points and knot tolerance differ from those
// of the DXF file. No layer, colour, line weight, line type, text or style of an entity differs.
TEST_F(CompareDriver, OneDrawingAsDwgAndAsDxfDiffersOnlyInNumbers) {
  for (const char* release : {"AC1018", "AC1032"}) {
    SCOPED_TRACE(release);
    const std::string dwg = kvtest::SamplePath(std::string("dwg/acadsharp_sample_") + release + ".dwg");
    const std::string dxf = kvtest::SamplePath(std::string("dxf/acadsharp_sample_") + release + "_ascii.dxf");
    KV_REQUIRE_FILE(dwg);
    KV_REQUIRE_FILE(dxf);
    OdDbDatabasePtr base = Read(dxf), revision = Read(dwg);
    ASSERT_EQ(Compare(revision, base), 0) << output_;
    EXPECT_EQ(tally_.added, 0u);
    EXPECT_EQ(tally_.deleted, 0u);
    EXPECT_EQ(tally_.abandoned, 0u);
    EXPECT_GT(tally_.unchanged, 0u);
    for (const auto& [handle, r] : results_) {
      EXPECT_FALSE(r.Layer || r.Color || r.LineWeight || r.LineStyle || r.Style || r.Text)
          << handle << ": " << Describe(r);
      EXPECT_TRUE(r.Coordinates || r.Size || r.Angle || r.Parameter) << handle;
    }
  }
}
