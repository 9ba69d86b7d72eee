// The layer loop: which layers are written, in which groups and with which status, for the
// options and drawing states that decide it.
#include <functional>

#include "tests/svg/SvgTestSupport.h"

namespace {

struct LoopCase {
  const char* name;
  // Runs after the Walls layer has been added and before the drawing is written, so it can change
  // the view, the writer and the options.
  std::function<void(svgtest::SvgFixture&, DRAWSVG&, ViewRecord&)> setup;
  // These pieces are looked for in the whole output, including what comes before the main drawing
  // group, such as style rules; the absent ones are looked for from that group onwards.
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoopCase; without it a failing case would be shown as raw bytes.
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds just the parameter, since the test base class already comes with
// SvgFixture.
class LayerLoop : public svgtest::SvgFixture, public ::testing::WithParamInterface<LoopCase> {};

// A block reference "Chair" (handle 5A) with a line on the given layer.
void AddChair(ViewRecord& view, const wchar_t* layer) {
  view.Groups.emplace_back();
  GroupRecord& chair = view.Groups.back();
  chair.Name = OdString(L"Chair");
  chair.Handle = "5A";
  chair.Layers.emplace_back();
  chair.Layers.back().Name = OdString(layer);
  chair.Layers.back().ColorGroups.emplace_back(5, OdString(layer));
  chair.Layers.back().ColorGroups.back().Lines.push_back(svgtest::SvgFixture::Line(10, 10, 60, 60));
}

FontGroupRecord Font(const TextRecord& text) {
  FontGroupRecord font;
  font.FontName = "arial";
  font.Height = 10;
  font.Texts = {text};
  return font;
}

TEST_P(LayerLoop, WritesTheRightGroups) {
  const LoopCase& c = GetParam();
  ViewRecord& view = AddView();
  // Gives each case a first layer with content, which setups reach as v.Layers.front() unless they
  // put another one ahead of it.
  AddGroup(AddLayer(view, OdString(L"Walls"))).Lines.push_back(Line(0, 0, 100, 100));
  c.setup(*this, *writer, view);
  const std::string text = Write();
  EXPECT_EQ(result, 0);
  for (const std::string& piece : c.present) EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
  // The text before this group may name layers and classes that the body must not contain. If the
  // group is missing, find returns npos and substr throws, which fails the test too.
  const std::string body = text.substr(text.find("<g id=\"pw_main_drawing\">"));
  for (const std::string& piece : c.absent) EXPECT_EQ(body.find(piece), std::string::npos) << piece << "\n" << body;
}

// The lambda at the end makes the case name part of the test name, so names must be unique and
// consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerLoop,
    ::testing::Values(
        LoopCase{"ExtraLayerNeverWritten",
                 [](auto& f, DRAWSVG&, ViewRecord& v) {
                   // The layer is on and has a line, so its name alone keeps it out.
                   f.AddGroup(f.AddLayer(v, OdString(L"fdsExtraLayerDoNotConvert"))).Lines.push_back(f.Line(0, 0, 9, 9));
                 },
                 {"id=\"layer_Walls\""},
                 {"fdsExtraLayerDoNotConvert"}},
        LoopCase{"OffLayerLeftOutWithItsBlockContent",
                 [](auto& f, DRAWSVG& w, ViewRecord& v) {
                   LayerRecord& off = f.AddLayer(v, OdString(L"Furniture"));
                   f.AddGroup(off).Lines.push_back(f.Line(0, 0, 9, 9));
                   // AddLayer has just appended this layer's definition, so back() is the right
                   // one as long as no other layer is added in between.
                   w.LayerDefinitionList.back().IsOff = true;
                   AddChair(v, L"Furniture");
                 },
                 {"id=\"layer_Walls\""},
                 {"Furniture", "Chair"}},
        LoopCase{"BlockContentInItsLayerGroup",
                 [](auto&, DRAWSVG&, ViewRecord& v) { AddChair(v, L"Walls"); },
                 {"<g class=\"Chair\" id=\"pw_Block_Chair_1\">", "class=\"noFill sRGB_5\""},
                 {"_block"}},
        LoopCase{"BlockOnlyLayer",
                 [](auto& f, DRAWSVG& w, ViewRecord& v) {
                   // Defines the layer without adding it to the view, so its group can come only
                   // from the block. The last argument is the plottable state: true gives YES.
                   w.DefineLayer(OdString(L"Chairs"), false, false, false, true);
                   AddChair(v, L"Chairs");
                 },
                 {"id=\"layer_Chairs\" class=\"layer_Chairs bRGB_7\" pwjs:layerName=\"Chairs\" pwjs:plottable=\"YES\" "
                  "pwjs:status=\"ON\">"},
                 {}},
        // A layer the drawing does not define, written through the partial list, takes the
        // plottable state of the layer looked at last: the last block layer.
        LoopCase{"UndefinedLayerTakesThePlottableStateOfTheLastBlockLayer",
                 [](auto& f, DRAWSVG& w, ViewRecord& v) {
                   // The layer is put into the view by hand because AddLayer would also define it.
                   v.Layers.emplace_front();
                   LayerRecord& ghost = v.Layers.front();
                   ghost.Name = OdString(L"Ghost");
                   f.AddGroup(ghost).Lines.push_back(f.Line(0, 0, 9, 9));
                   w.SetPartOnLayers(OdString(L"Ghost"));
                   w.DefineLayer(OdString(L"Chairs"), false, false, false, false);
                   // The order of the two blocks matters: Chairs, defined as not plottable, must
                   // come last for Ghost to get NO.
                   AddChair(v, L"Walls");
                   AddChair(v, L"Chairs");
                 },
                 {"pwjs:layerName=\"Ghost\" pwjs:plottable=\"NO\""},
                 {}},
        LoopCase{"LayerWithoutColourGroupsWrittenFromItsBlocks",
                 [](auto& f, DRAWSVG&, ViewRecord& v) {
                   // No colour group is added, so the layer has nothing of its own to write.
                   f.AddLayer(v, OdString(L"Chairs"));
                   AddChair(v, L"Chairs");
                 },
                 {"id=\"layer_Chairs\"", "pw_Block_Chair_1"},
                 {"layer_Chairs_block"}},
        LoopCase{"ForcedOnOffRoomLayerKeepsItsOffStatus",
                 [](auto& f, DRAWSVG& w, ViewRecord& v) {
                   f.AddGroup(f.AddLayer(v, OdString(L"Rooms"))).Lines.push_back(f.Line(0, 0, 9, 9));
                   w.LayerDefinitionList.back().IsOff = true;
                   // Rooms is forced on here and also set as the room layer below, yet the
                   // expected group keeps OFF and stays hidden.
                   w.SetOnLayers(OdString(L"Walls;Rooms"));
                   w.SetRLayer(OdString(L"Rooms"));
                 },
                 {"pwjs:layerName=\"Rooms\" pwjs:plottable=\"YES\" pwjs:status=\"OFF\" visibility=\"hidden\">"},
                 {}},
        LoopCase{"ShowAllLayersWritesForcedOnHiddenLayersOn",
                 [](auto& f, DRAWSVG& w, ViewRecord& v) {
                   w.SetOnLayers(OdString(L"Walls;Hidden"));
                   f.AddGroup(f.AddLayer(v, OdString(L"Hidden"))).Lines.push_back(f.Line(0, 0, 9, 9));
                   w.LayerDefinitionList.back().IsHidden = true;
                   f.Options.ShowAllLayers = true;
                   f.Options.IncludeAllLayersOption = true;
                   // Walls is not flagged off in its definition; being listed here is what gives
                   // it the OFF status, while the hidden but forced-on layer gets ON.
                   w.EditFacts().IncludedOffLayers = {OdString(L"Walls")};
                 },
                 {"pwjs:layerName=\"Hidden\" pwjs:plottable=\"YES\" pwjs:status=\"ON\">",
                  "pwjs:layerName=\"Walls\" pwjs:plottable=\"YES\" pwjs:status=\"OFF\" visibility=\"hidden\">"},
                 {}},
        LoopCase{"CorridorLayerUnstyled",
                 [](auto& f, DRAWSVG& w, ViewRecord& v) {
                   // The line from (0,0) to (9,9) becomes M0,500l9,-9: y is flipped against a
                   // height of 500 and the end point is relative. Its class is empty, so the line
                   // takes no colour class of its own.
                   f.AddGroup(f.AddLayer(v, OdString(L"Lumisift_Corridor"))).Lines.push_back(f.Line(0, 0, 9, 9));
                   w.EditFacts().HasCorridorLayer = true;
                 },
                 {"class=\"layer_Lumisift_Corridor onlyDefaultColor corridorLayer\" pwjs:layerName", ".corridorLayer {",
                  "<path id=\"pw_3\" class=\"\" d=\"M0,500l9,-9\" />"},
                 {}},
        LoopCase{"IgnorePointsKeepsBlockPoints",
                 [](auto& f, DRAWSVG&, ViewRecord& v) {
                   // A point is written as a dash 0.3 wide centred on it: the block's (7,7) starts
                   // at 7 - 0.15 = 6.85 with y 500 - 7 = 493. The layer's own (5,5) would start at
                   // M4.85,495, which must be missing.
                   v.Layers.front().ColorGroups.front().Points = {{5, 5}};
                   AddChair(v, L"Walls");
                   v.Groups.back().Layers.back().ColorGroups.back().Points = {{7, 7}};
                   f.Options.IgnorePoints = true;
                 },
                 {"class=\"fdsPoints\" d=\"M6.85,493h0.3\""},
                 {"M4.85,495"}},
        LoopCase{"BlockToBlack",
                 [](auto& f, DRAWSVG&, ViewRecord& v) {
                   AddChair(v, L"Walls");
                   f.Options.BlockToBlackList = {OdString(L"Chair")};
                   // Writes colours as attributes, so that the black shows up directly as #000.
                   f.Options.ColorsAsClasses = false;
                 },
                 {"stroke=\"#000\" fill=\"none\">"},
                 {"sRGB_5"}},
        LoopCase{"WatermarkOnTopAndBelow",
                 [](auto& f, DRAWSVG& w, ViewRecord& v) {
                   ColorGroupRecord& g = f.AddGroup(f.AddLayer(v, OdString(L"fdsWatermarks")));
                   g.FontGroups.push_back(Font(f.Text(OdString(L"DRAFT"), 10, 10)));
                   // Although the layer is listed as off, it is still expected as a visible group
                   // with status ON, under the display name Watermarks and after the closing tag
                   // of another group.
                   w.SetPartOffLayers(OdString(L"fdsWatermarks"));
                 },
                 {"</g>\n<g id=\"layer_fdsWatermarks\" class=\"layer_fdsWatermarks\" pwjs:layerName=\"Watermarks\" "
                  "pwjs:status=\"ON\" visibility=\"visible\"><g id=\"pwfont_"},
                 {"pwjs:layerName=\"fdsWatermarks\""}},
        LoopCase{"PdfFillsAheadOfTheLayers",
                 [](auto& f, DRAWSVG& w, ViewRecord& v) {
                   // The fill is expected in two groups: pwclr_1 directly behind the opening tag
                   // of the main drawing, and another one with id pwclr_3.
                   v.Layers.front().ColorGroups.front().Fills.push_back(f.Polyline({{0, 0}, {50, 0}, {50, 50}}));
                   w.EditFacts().PdfImported = true;
                 },
                 {"<g id=\"pw_main_drawing\">\n<g id=\"pwclr_1\" class=\"noStroke fRGB_7\" >", "id=\"pwclr_3\" class=\"noStroke"},
                 {}},
        LoopCase{"ColoursAsAttributes",
                 [](auto& f, DRAWSVG& w, ViewRecord& v) {
                   f.Options.ColorsAsClasses = false;
                   // Fixes colour 7, which the Walls layer uses, as black, so the expected #000
                   // does not depend on the default colour table.
                   w.SetColorTableEntry(7, 0, 0, 0);
                 },
                 {"class=\"layer_Walls onlyDefaultColor\" stroke=\"#000\" fill=\"#000\" pwjs:layerName",
                  "stroke=\"#000\" fill=\"none\">"},
                 {"sRGB_", ".noStroke {"}}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

}  // namespace
