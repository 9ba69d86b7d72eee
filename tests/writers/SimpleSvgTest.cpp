// The simple SVG writer on drawing models built in code: file names and running ids, the head,
// width classes, layer identifiers and visibility, and the text of every kind of element.
#include <functional>

#include "writers/DRAWSIMPLESVG.h"
#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "tests/svg/SvgTestSupport.h"

namespace {

namespace fs = std::filesystem;
using svgtest::CountOf;
using svgtest::ReadFile;

// Gives each test a fresh writer and a temporary folder. The helpers put records straight into the
// writer's model, so no drawing file is read; a test then calls OutputDrawing and looks for exact
// pieces of text in the files written. TearDown adds a check of its own on each SVG file left in
// the folder.
class SimpleSvg : public ::testing::Test {
 public:
  void SetUp() override {
    svgtest::ResetProcessState();
    std::string pattern = (fs::temp_directory_path() / "kvssvg-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    dir = made;
    writer = std::make_unique<DRAWSIMPLESVG>();
    SetOutput("plan.svg");
  }
  void TearDown() override {
    // The writer is destroyed before the process state is reset and before its files are read back
    // and deleted.
    writer.reset();
    svgtest::ResetProcessState();
    std::error_code ec;
    // Subfolders are searched too, since some tests write into folder.d. A test therefore also
    // fails when its own expectations hold but a file is not well-formed XML.
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
      if (entry.is_regular_file() && entry.path().extension() == ".svg")
        EXPECT_WELL_FORMED(ReadFile(entry.path().string())) << entry.path();
    fs::remove_all(dir, ec);
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // FixOutputName works on the string in place and supplies a missing .svg, so SetOutputFile has
  // to come after it.
  void SetOutput(const std::string& name) {
    OdString fixed(Utf8ToOdString(Path(name)));
    writer->FixOutputName(fixed);
    writer->SetOutputFile(fixed);
  }
  // A view whose drawing and output boxes are (0,0)-(w,h).
  ViewRecord& AddView(double w = 100, double h = 100, const char* name = "ModelSpace", int type = 1) {
    ViewRecord& view = writer->EditModel().AddView(OdString(name), type, 0);
    // Equal boxes mean a scale of 1, so coordinates appear in the file unchanged except that y is
    // turned over: y becomes h - y. In a view 100 high, the point (0, 0) is written as 0,100.
    view.DrawingBox.Set(0, 0, w, h);
    view.OutputBox.Set(0, 0, w, h);
    return view;
  }
  // Looks for the layer by name and creates it only when the view has none, so the frozen flag
  // counts on the first call for a layer alone. Each call adds a new colour group, even for a
  // colour the layer already has. Fill the returned group before calling again, because it lives
  // in the layer's own list.
  ColorGroupRecord& AddGroup(ViewRecord& view, const char* layer = "0", bool frozen = false, int color = 7) {
    LayerRecord* found = nullptr;
    for (LayerRecord& l : view.Layers)
      if (l.Name == OdString(layer)) found = &l;
    if (!found) {
      view.Layers.emplace_back();
      found = &view.Layers.back();
      found->Name = OdString(layer);
      // The record in the view holds the content; the frozen state is given to the writer
      // separately, and the visibility lists are weighed against it.
      writer->DefineLayer(OdString(layer), false, frozen, false, true);
    }
    found->ColorGroups.emplace_back(color, found->Name);
    return found->ColorGroups.back();
  }
  static PolylineRecord Polyline(const PointList& points, double width = 0) {
    PolylineRecord p;
    p.Points = points;
    // The count is held beside the points and has to agree with them; a test that changes Points
    // afterwards must change it as well.
    p.PointCount = static_cast<int>(points.size());
    p.LineWidth = width;
    p.IsContinuous = true;
    p.LinetypeName = OdString(L"CONTINUOUS");
    return p;
  }
  static LineRecord Line(double x1, double y1, double x2, double y2, double width = 0) {
    LineRecord l;
    l.Start.set(x1, y1);
    l.End.set(x2, y2);
    l.LineWidth = width;
    l.IsContinuous = true;
    l.LinetypeName = OdString(L"CONTINUOUS");
    return l;
  }
  // Angles are in degrees, counterclockwise, on a circle of radius 10 about (50, 50). In a view
  // 100 high, an end angle of 60 is written as x = 50 + 5 = 55 and y = 100 - 58.66 = 41.34.
  static ArcRecord Arc(double a0, double a1) {
    ArcRecord a;
    a.Center.set(50, 50);
    a.Radius = 10;
    a.StartAngle = a0;
    a.EndAngle = a1;
    a.IsContinuous = true;
    return a;
  }
  // Sets RadiusX only. Tests that need an ellipse set Type to 5 and RadiusY themselves.
  static EllipseRecord Circle(double r, double width = 0) {
    EllipseRecord c;
    c.Center.set(50, 50);
    c.RadiusX = r;
    c.LineWidth = width;
    c.IsContinuous = true;
    return c;
  }
  static TextRecord Text(const OdString& text, double x, double y) {
    TextRecord t;
    t.Text = text;
    t.Position.set(x, y);
    // 0.9 is the width factor that needs no scaling in the file. A text with 1.0 is stretched by 1
    // / 0.9 = 1.11111 instead.
    t.WidthFactor = 0.9;
    return t;
  }
  // The body of the only file: from the main group to the end.
  std::string WriteBody(const std::string& name = "plan.svg") {
    EXPECT_EQ(writer->OutputDrawing(true), 0);
    const std::string text = ReadFile(Path(name));
    // Cutting off the head keeps its style rules and metadata from matching a search meant for
    // drawn elements. Without the main group the whole text is returned, so a failing test still
    // prints what was written.
    const std::size_t at = text.find("<g id=\"pw_main_drawing\">");
    return at == std::string::npos ? text : text.substr(at);
  }

  std::string dir;
  std::unique_ptr<DRAWSIMPLESVG> writer;
};

// ---- File names and running ids ------------------------------------------------------------------

TEST_F(SimpleSvg, LayoutsOfSeveralCallsAreNumberedAndIdsContinue) {
  // Only the first call passes true. Each call writes one group and one path, which take two ids,
  // so the files start at 1, 3 and 5 and no id occurs in two of them.
  for (int call = 0; call < 3; ++call) {
    ViewRecord& view = call == 0 ? AddView() : AddView(100, 100, call == 1 ? "Layout1" : "Layout2", 3);
    AddGroup(view).Lines.push_back(Line(0, 0, 50, 50));
    ASSERT_EQ(writer->OutputDrawing(call == 0), 0);
  }
  const std::string first = ReadFile(Path("plan.svg"));
  const std::string second = ReadFile(Path("plan__Layout01.svg"));
  const std::string third = ReadFile(Path("plan__Layout02.svg"));
  EXPECT_NE(first.find("<g id=\"pwclr_1\""), std::string::npos);
  EXPECT_NE(second.find("<g id=\"pwclr_3\""), std::string::npos) << second;
  EXPECT_NE(third.find("<g id=\"pwclr_5\""), std::string::npos) << third;
  EXPECT_EQ(CountOf(second, "id=\"pwclr_1\""), 0);
}

TEST_F(SimpleSvg, NamesComeFromTheFinalExtensionOnly) {
  struct Case {
    const char* output;
    std::vector<std::string> files;
  };
  // Only a dot in the last part of the path, and not at its start, begins an extension: ".hidden"
  // and "folder.d/plan" have none and get .svg added, while "plan.rev.svg" keeps its inner dot.
  const std::vector<Case> cases = {
      {"plan.rev.svg", {"plan.rev.svg", "plan.rev__ModelSpace.svg"}},
      {".hidden", {".hidden.svg", ".hidden__ModelSpace.svg"}},
      {"folder.d/plan", {"folder.d/plan.svg", "folder.d/plan__ModelSpace.svg"}},
      {"pl\xC3\xA4n.svg", {"pl\xC3\xA4n.svg", "pl\xC3\xA4n__ModelSpace.svg"}},
  };
  fs::create_directories(Path("folder.d"));
  for (const Case& c : cases) {
    writer = std::make_unique<DRAWSIMPLESVG>();
    SetOutput(c.output);
    // Both views are called ModelSpace. The first takes the plain name, so the second has to fall
    // back to the name with __ModelSpace.
    for (int i = 0; i < 2; ++i) AddGroup(AddView()).Lines.push_back(Line(0, 0, 50, 50));
    ASSERT_EQ(writer->OutputDrawing(true), 0) << c.output;
    for (const std::string& file : c.files) EXPECT_TRUE(fs::exists(Path(file))) << c.output << " -> " << file;
  }
}

TEST_F(SimpleSvg, EmptyViewsWriteNothingAndLaterViewsNeverReplaceAFile) {
  ViewRecord& empty = AddView();
  // With both boxes cleared the view has no extent and takes no file name, which leaves plan.svg
  // to the saved view after it.
  empty.DrawingBox.Clear();
  empty.OutputBox.Clear();
  AddGroup(AddView(100, 100, "Last Saved View", 0)).Lines.push_back(Line(0, 0, 50, 50));
  ASSERT_EQ(writer->OutputDrawing(true), 0);
  // A second call whose first view is model space: the plain name is taken already.
  AddGroup(AddView()).Lines.push_back(Line(0, 0, 10, 10));
  ASSERT_EQ(writer->OutputDrawing(false), 0);
  // The line from (0, 0) to (50, 50) belongs to the first call: it starts at 100 - 0 = 100 and
  // goes up, hence the negative relative y. Finding it shows that the second call did not write
  // over plan.svg.
  EXPECT_NE(ReadFile(Path("plan.svg")).find("d=\"M0,100l50,-50\""), std::string::npos);
  EXPECT_TRUE(fs::exists(Path("plan__ModelSpace.svg")));
}

// The page list names this writer's files, whatever names the engine listed (the SVG writer's).
TEST_F(SimpleSvg, PageListNamesTheFilesThisWriterWrites) {
  struct Case {
    const char* output;
    std::vector<std::pair<const char*, const char*>> listed;  // view name, file name as listed
    std::vector<std::string> expected;
  };
  // The listed names serve only to tell which page has the plain name. Layouts without it are
  // numbered 01, 02 in list order, and a model space without it becomes __ModelSpace. An empty
  // list stays empty.
  const std::vector<Case> cases = {
      {"plan.svg",
       {{"ModelSpace", "plan.svg"}, {"Layout1", "plan_Layout_Layout1.svg"}, {"Layout2", "plan_Layout_Layout2.svg"}},
       {"plan.svg", "plan__Layout01.svg", "plan__Layout02.svg"}},
      // Model space not converted: the first layout takes the plain name and uses no number.
      {"plan.svg",
       {{"ModelSpace", "plan__ModelSpace.svg"}, {"A", "plan.svg"}, {"B", "plan_Layout_B.svg"}},
       {"plan__ModelSpace.svg", "plan.svg", "plan__Layout01.svg"}},
      // The list holds file names only, never the folder.
      {"folder.d/plan", {{"ModelSpace", "plan.svg"}, {"L", "plan_Layout_L.svg"}}, {"plan.svg", "plan__Layout01.svg"}},
      // The engine lists an escaped plain name; the file on disk keeps its own letters.
      {"pl\xC3\xA4n.svg", {{"ModelSpace", "pl_u00E4n.svg"}, {"L", "pl_u00E4n_Layout_L.svg"}},
       {"pl\xC3\xA4n.svg", "pl\xC3\xA4n__Layout01.svg"}},
      {"plan.svg", {}, {}},
  };
  for (const Case& c : cases) {
    writer = std::make_unique<DRAWSIMPLESVG>();
    SetOutput(c.output);
    // The list has to be filled in page order, since the layout numbers are counted from it.
    for (const auto& [view, file] : c.listed) writer->AddViewToList(OdString(view), OdString(file));
    std::vector<std::string> names;
    for (const OdString& name : writer->PageFileNames()) names.push_back(OdStringToUtf8(name));
    EXPECT_EQ(names, c.expected) << c.output;
  }
}

// A written file's page list and current page use the writer's own names.
TEST_F(SimpleSvg, HeadPageListPointsAtTheFileItself) {
  writer->AddViewToList(OdString(L"ModelSpace"), OdString(L"plan.svg"));
  writer->AddViewToList(OdString(L"Sheet"), OdString(L"plan_Layout_Sheet.svg"));
  AddGroup(AddView()).Lines.push_back(Line(0, 0, 50, 50));
  ASSERT_EQ(writer->OutputDrawing(true), 0);
  AddGroup(AddView(100, 100, "Other name", 3)).Lines.push_back(Line(0, 0, 50, 50));
  ASSERT_EQ(writer->OutputDrawing(false), 0);
  const std::string first = ReadFile(Path("plan.svg"));
  const std::string second = ReadFile(Path("plan__Layout01.svg"));
  for (const std::string* text : {&first, &second}) {
    // The entry for the first page ends with a comma and the one for the last page without, as a
    // JSON array requires.
    EXPECT_NE(text->find("{ \"fileName\":\"plan.svg\", \"pageName\":\"ModelSpace\"},\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("{ \"fileName\":\"plan__Layout01.svg\", \"pageName\":\"Sheet\"}\n"), std::string::npos);
  }
  EXPECT_NE(first.find("\"currentPage\":1,"), std::string::npos);
  // Found by its file name: the view's own name is not in the list.
  EXPECT_NE(second.find("\"currentPage\":2,"), std::string::npos) << second;
}

// ---- Head ----------------------------------------------------------------------------------------

TEST_F(SimpleSvg, HeadLinesAndWidthClasses) {
  ViewRecord& view = AddView(1000, 400);
  // The drawing is 100 units wide and the output 1000, so the head must give svgToWorldUnits as
  // 1000 / 100 = 10.
  view.SavedExtents.Set(0, 0, 100, 40);
  view.SavedExtentsValid = true;
  writer->SetUnitsText("mm");
  // Widths that all come out as 0.3: the minimum line width.
  writer->LineWidthList.push_back({0.01, 0, false});
  writer->LineWidthList.push_back({0.02, 0, false});
  AddGroup(view).Lines.push_back(Line(0, 0, 50, 50));
  ASSERT_EQ(writer->OutputDrawing(true), 0);
  const std::string text = ReadFile(Path("plan.svg"));
  const std::vector<std::string> lines = {
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?>",
      "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.0//EN' ",
      "'http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd'>",
      "width=\"1000\" height=\"400\" viewBox=\"0 0 1000 400\" ",
      "\t    svg{ background-color: white; opacity: 1.}",
      "\t\t    --fdsMinLineWidth: 0.3;",
      "         --fdsMinFixedLineWidth: 0.2;",
      "\t\t    --fdsbPostFix: 0;",
      "\t\t.sLW_0_2{\n\t\t    stroke-width: var(--fdsMinFixedLineWidth);\n\t\t}",
      "\t\t.sLW_0_3{\n\t\t    stroke-width: calc(var(--fdsMinFixedLineWidth)*1.5);\n\t\t}",
      "<text id=\"planwright_worldUnits\">\n{ \"globalOrigin\": { \"x\": 0, \"y\" : 0}, \n"
      "\t\t\t\t\t\t\"units\": \"mm\",\n\t\t\t\t\t\t\"svgToWorldUnits\": 10\n}\n</text>",
      "    { \"lowerLeft\": { \"x\": 0, \"y\" : 400}, \n      \"upperRight\": { \"x\": 1000, \"y\" : 0} ",
      "<text id=\"planwright_lmsfBuilding\"></text>\n<text id=\"planwright_lmsfFloor\"></text>",
      "{ \"multiPages\": 0, \n                   \"currentPage\":1,",
      "</metadata>\n<g id=\"pw_main_drawing\">",
  };
  for (const std::string& line : lines) EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
  // The first svg tag has to stand at the start of a line and to have contentScriptType as its
  // first attribute; both searches then end at the same position.
  EXPECT_EQ(text.find("<svg contentScriptType"), text.find("\n<svg ") + 1);
  // Two width rules only.
  EXPECT_EQ(CountOf(text, ".sLW_"), 2) << text;
  // The line-type scale is reduced for a drawing under 2500 units, and only once.
  EXPECT_DOUBLE_EQ(writer->GetLinetypeScale(), 0.4);
  // The larger side gives 1000 / 2500 = 0.4. A second view of the same size would bring the scale
  // to 0.4 x 0.4 = 0.16 if it were reduced again.
  AddGroup(AddView(1000, 400)).Lines.push_back(Line(0, 0, 50, 50));
  ASSERT_EQ(writer->OutputDrawing(false), 0);
  EXPECT_DOUBLE_EQ(writer->GetLinetypeScale(), 0.4);
}

TEST_F(SimpleSvg, PostfixMarksStyleSheetMetadataAndIds) {
  writer->SetPostfix(true);
  ViewRecord& view = AddView();
  view.SavedExtents.Set(0, 0, 100, 100);
  view.SavedExtentsValid = true;
  AddGroup(view).Lines.push_back(Line(0, 0, 50, 50));
  ASSERT_EQ(writer->OutputDrawing(true), 0);
  const std::string text = ReadFile(Path("plan.svg"));
  // The stored text has four characters, but the style sheet, the metadata ids and the element ids
  // use the first three. The running number follows after an underscore, and groups and paths
  // still share one count.
  const std::string postfix = writer->PostfixText.substr(0, 3);
  ASSERT_EQ(writer->PostfixText.size(), 4u);
  EXPECT_NE(text.find("\t\t    --fdsbPostFix: 1;\n\t\t    --fdsPostFix: \"" + postfix + "\";\n"), std::string::npos);
  EXPECT_NE(text.find("planwright_worldUnits_" + postfix + "\""), std::string::npos);
  EXPECT_NE(text.find("planwright_multiPages_" + postfix + "\""), std::string::npos);
  EXPECT_NE(text.find("id=\"pwclr_" + postfix + "_1\""), std::string::npos);
  EXPECT_NE(text.find("id=\"pw_" + postfix + "_2\""), std::string::npos);
}

TEST_F(SimpleSvg, WidthClassNames) {
  // The decimal point becomes an underscore, as a point would end a class name in a style sheet.
  // Whole widths keep one decimal, so 2 gives 2_0. Asking twice for 2 checks that a width already
  // known gets the same name.
  EXPECT_EQ(writer->GetLineWidthClass(0.35), "sLW_0_35");
  EXPECT_EQ(writer->GetLineWidthClass(2), "sLW_2_0");
  EXPECT_EQ(writer->GetLineWidthClass(2), "sLW_2_0");
  EXPECT_EQ(writer->GetLineWidthClass(12.5), "sLW_12_5");
  EXPECT_EQ(writer->GetLineWidthClass(0), "sLW_0_0");
}

TEST_F(SimpleSvg, DashArrayOfALineType) {
  writer->EditFacts().LineTypeDefinitions.push_back({OdString(L"DASHDOT"), {0.5, -0.25, 0}, false, false});
  std::string dashes;
  // The name is found although its case differs. Gaps are negative in the definition and lose
  // their sign, so 0.5 and -0.25 keep their ratio as 3.6 and 1.8. A dot has length 0, which would
  // draw nothing, and gets 0.4 instead.
  ASSERT_TRUE(writer->GetDashArray(OdString(L"dashdot"), 4.5, dashes));
  EXPECT_EQ(dashes, "3.600000 1.800000 0.400000");
  EXPECT_FALSE(writer->GetDashArray(OdString(L"NONE"), 1, dashes));
  // The style sheet applies the head's factor 4.5 itself.
  ViewRecord& view = AddView(3000, 3000);
  // At 3000 units the view is not under the 2500 below which the line-type scale is reduced, so
  // the style sheet shows the same lengths as the direct call above.
  AddGroup(view).Lines.push_back(Line(0, 0, 50, 50));
  ASSERT_EQ(writer->OutputDrawing(true), 0);
  EXPECT_NE(ReadFile(Path("plan.svg")).find("\t\t.sLt_DASHDOT {\n\t\t    stroke-dasharray: 3.600000 1.800000 0.400000;\n"),
            std::string::npos);
}

// ---- Layer identifiers and visibility --------------------------------------------------------------

TEST_F(SimpleSvg, LayerIdentifiers) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"Wall (new).1", L"Wall_20__28_new_29__2E_1"},
      {L"A#B", L"A_B"},
      {L"A&B", L"A&amp;B"},
      {L"Stra\u00DFe", L"StraSSe"},
      {L"\u00C4rger", L"Arger"},
      {L"x\\U+00E9y", L"x_u00E9y"},
      {L"Doors & Windows", L"Doors_20_&amp;_20_Windows"},
      {L"\u00A7\u00FF\u0416", L"_y\u0416"},
  };
  // Most ASCII signs become their hexadecimal code between underscores: a space gives _20_ and a
  // point _2E_. "#" becomes a plain underscore, "&" an XML entity, and Latin letters with marks
  // their base letter, while the Cyrillic letter stays as it is.
  for (const auto& [in, out] : cases) {
    OdString name(in);
    DRAWSIMPLESVG::EncodeLayerName(name);
    EXPECT_EQ(name.str(), out) << OdStringToUtf8(OdString(in));
  }
  ViewRecord& view = AddView();
  view.Groups.emplace_back();
  view.Groups.back().Name = OdString(L"Doors & Windows");
  view.Layers.emplace_back();
  view.Layers.back().Name = OdString(L" A ");
  // Unlike EncodeLayerName alone, this writes "&" in a group name as "and", so the stored name
  // holds no XML entity. The layer's NarrowName is only trimmed.
  writer->StandardizeLayerNames();
  EXPECT_EQ(view.Groups.back().Name.str(), L"Doors_20_and_20_Windows");
  EXPECT_EQ(view.Layers.back().NarrowName, "A");
}

TEST_F(SimpleSvg, LayerVisibilityFollowsTheListsWithWholeNames) {
  struct Case {
    const char* name;
    std::function<void(DRAWSIMPLESVG&)> options;
    std::vector<std::string> shown;
  };
  // The on list and the off list replace the drawing's states: the first shows just the layers it
  // names, the second all but those, frozen or not. The two part lists start from the drawing's
  // states and change only the layers they name. Names match whole and without regard to case.
  const std::vector<Case> cases = {
      {"drawing states", [](DRAWSIMPLESVG&) {}, {"wall", "WALLS", "OTHER"}},
      {"on list shows a frozen layer", [](DRAWSIMPLESVG& w) { w.SetOnLayers(OdString(L"FROZEN;wall")); },
       {"FROZEN", "wall"}},
      {"off list shows a frozen layer it does not name", [](DRAWSIMPLESVG& w) { w.SetOffLayers(OdString(L"OTHER")); },
       {"FROZEN", "wall", "WALLS"}},
      {"part off WALL hides wall, not WALLS", [](DRAWSIMPLESVG& w) { w.SetPartOffLayers(OdString(L"WALL")); },
       {"WALLS", "OTHER"}},
      {"part on shows a frozen layer", [](DRAWSIMPLESVG& w) { w.SetPartOnLayers(OdString(L"frozen")); },
       {"FROZEN", "wall", "WALLS", "OTHER"}},
  };
  for (const Case& c : cases) {
    writer = std::make_unique<DRAWSIMPLESVG>();
    SetOutput("plan.svg");
    ViewRecord& view = AddView();
    // Each layer gets a line at its own height, so the path text alone tells which layer was
    // written: y = 20 becomes 100 - 20, and "M0,80h5" stands for wall.
    const std::vector<std::pair<const char*, double>> layers = {{"FROZEN", 10}, {"wall", 20}, {"WALLS", 30}, {"OTHER", 40}};
    for (const auto& [layer, y] : layers)
      AddGroup(view, layer, std::string(layer) == "FROZEN").Lines.push_back(Line(0, y, 5, y));
    c.options(*writer);
    const std::string body = WriteBody();
    for (const auto& [layer, y] : layers) {
      const bool expected = std::find(c.shown.begin(), c.shown.end(), layer) != c.shown.end();
      const std::string data = "d=\"M0," + std::to_string(static_cast<int>(100 - y)) + "h5\"";
      EXPECT_EQ(body.find(data) != std::string::npos, expected) << c.name << ": " << layer << "\n" << body;
    }
  }
}

// ---- Geometry elements --------------------------------------------------------------------------------

TEST_F(SimpleSvg, PathDataOfTheElements) {
  struct Case {
    const char* name;
    double w, h;
    std::function<void(ColorGroupRecord&)> fill;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"square polyline", 10, 10,
       [](ColorGroupRecord& g) { g.Polylines.push_back(Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})); },
       {"d=\"M0,10h10v-10h-10v10\""}, {}},
      {"triangle fill", 20, 5, [](ColorGroupRecord& g) { g.Fills.push_back(Polyline({{0, 0}, {10, 5}, {20, 0}})); },
       {"d=\"M0,5l10,-5l10,5 Z \"/>", "stroke=\"none\" fill=\"#FFF\" opacity=\"1.\""}, {}},
      {"collinear fill skipped, same path written", 20, 5,
       [](ColorGroupRecord& g) {
         // Four points on one line enclose no area. Fills end in " Z " and strokes do not, so its
         // absence shows that the fill was skipped while the polyline with the same points was
         // written.
         g.Fills.push_back(Polyline({{0, 0}, {5, 0}, {10, 0}, {15, 0}}));
         g.Polylines.push_back(Polyline({{0, 0}, {5, 0}, {10, 0}, {15, 0}}));
       },
       {"d=\"M0,5h5h5h5\""}, {" Z "}},
      {"long steps absolute", 300, 10,
       [](ColorGroupRecord& g) { g.Polylines.push_back(Polyline({{0, 0}, {150, 0}, {249.99, 0}})); },
       {"d=\"M0,10H150h99.99\""}, {}},
      {"joined lines", 5, 5,
       [](ColorGroupRecord& g) {
         // The second line starts where the first one ends, so it continues the path and needs no
         // M of its own.
         g.Lines.push_back(Line(0, 0, 5, 0));
         g.Lines.push_back(Line(5, 0, 5, 5));
       },
       {"d=\"M0,5h5v-5\""}, {}},
      {"short first line opens nothing", 5, 5,
       [](ColorGroupRecord& g) {
         // The first line is too short to draw and must not use up an id either: the group has id
         // 1 and the second line gets pw_2.
         g.Lines.push_back(Line(0, 0, 0.0001, 0));
         g.Lines.push_back(Line(0, 0, 5, 0));
       },
       {"fill=\"none\">\n<path id=\"pw_2\" class=\"ZW\" d=\"M0,5h5\" />"}, {}},
      {"hatch loops share one element", 100, 100,
       [](ColorGroupRecord& g) {
         // Mode 1 opens an element and mode 2 adds a loop to it, so all loops share one path and
         // inner loops can cut holes. The last polyline has no mode set and has to start a path of
         // its own.
         PolylineRecord outer = Polyline({{0, 0}, {50, 0}, {50, 50}});
         outer.OutlineMode = 1;
         PolylineRecord inner = Polyline({{10, 10}, {20, 10}, {20, 20}});
         inner.OutlineMode = 2;
         g.Polylines = {outer, inner, inner, Polyline({{60, 60}, {70, 70}})};
       },
       {"d=\"M0,100h50v-50M10,90h10v-10M10,90h10v-10\" />", "d=\"M60,40l10,-10\""}, {}},
      {"points", 10, 10, [](ColorGroupRecord& g) { g.Points.push_back({5, 5}); }, {"d=\"M4.85,5h0.3\""}, {}},
      {"arc sweeps", 100, 100,
       [](ColorGroupRecord& g) { g.Arcs = {Arc(0, 270), Arc(0, 180), Arc(90, 0), Arc(300, 60)}; },
       {"A 10 10 0 1 0 50 60", "A 10 10 0 0 0 40 50", "M50,40A 10 10 0 1 0 60 50", "A 10 10 0 0 0 55 41.34"}, {}},
      {"circles by width", 100, 100,
       [](ColorGroupRecord& g) {
         // Type 5 with equal radii is written as a circle. Of the two smallest, radius 0.25 is
         // dropped and 0.26 kept. The circle with a width goes to a different class, so those of
         // radius 5 and 7 follow each other with ids 2 and 3.
         EllipseRecord ellipse = Circle(3);
         ellipse.Type = 5;
         ellipse.RadiusY = 3;
         g.Ellipses = {Circle(5, 0), Circle(6, 0.5), Circle(7, 0), Circle(0.25), Circle(0.26), ellipse};
       },
       {"<circle id=\"pw_2\" class=\"ZW\" cx=\"50\" cy=\"50\" r=\"5\" />\n<circle id=\"pw_3\" class=\"ZW\" cx=\"50\" cy=\"50\" r=\"7\" />",
        "r=\"0.26\"", "r=\"3\"", "class=\"nZW sLW_0_3\" cx=\"50\" cy=\"50\" r=\"6\""},
       {"r=\"0.25\"", "<ellipse"}},
      {"rotated ellipse turns about its centre", 100, 100,
       [](ColorGroupRecord& g) {
         // Because y is turned over, a counterclockwise angle of 30 becomes 360 - 30 = 330, and
         // the centre moves to 100 - 20 = 80. The rotation names that centre; without it the
         // ellipse would swing about the origin.
         EllipseRecord e = Circle(10);
         e.Type = 5;
         e.RadiusY = 4;
         e.Center.set(30, 20);
         e.Rotation = 30;
         g.Ellipses = {e};
       },
       {"cx=\"30\" cy=\"80\" rx=\"10\" ry=\"4\" transform=\"rotate(330 30 80)\" />"}, {}},
  };
  for (const Case& c : cases) {
    writer = std::make_unique<DRAWSIMPLESVG>();
    SetOutput("plan.svg");
    c.fill(AddGroup(AddView(c.w, c.h)));
    const std::string body = WriteBody();
    for (const std::string& part : c.present) EXPECT_NE(body.find(part), std::string::npos) << c.name << "\n" << body;
    for (const std::string& part : c.absent) EXPECT_EQ(body.find(part), std::string::npos) << c.name << "\n" << body;
  }
}

TEST_F(SimpleSvg, GroupsAndIdsShareOneCounter) {
  ViewRecord& view = AddView();
  ColorGroupRecord& red = AddGroup(view, "0", false, 1);
  red.Fills = {Polyline({{0, 0}, {10, 0}, {10, 10}}), Polyline({{20, 0}, {30, 0}, {30, 10}}),
               Polyline({{40, 0}, {50, 0}, {50, 10}})};
  red.Lines.push_back(Line(0, 0, 50, 50));
  // This fill belongs to a later colour group but is written before the red line. Fills of the
  // whole layer come first, so that they do not cover strokes, which is why the stroke group gets
  // id 7 and not 5.
  AddGroup(view, "0", false, 5).Fills.push_back(Polyline({{0, 0}, {10, 0}, {10, 10}}));
  FontGroupRecord font;
  font.FontName = "arial";
  font.Height = 10;
  font.Texts = {Text(OdString(L"t"), 1, 1)};
  AddGroup(view, "0", false, 3).FontGroups.push_back(font);
  const std::string body = WriteBody();
  // Fill group 1 with fills 2..4, the next fill group 5, then the stroke group 7.
  for (const char* part : {"<g id=\"pwclr_1\" stroke=\"none\"", "<path id=\"pw_4\"", "<g id=\"pwclr_5\" stroke=\"none\"",
                           "<g id=\"pwclr_7\" stroke=\"#", "<text id=\"pw_9\""})
    EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
  // A colour group of texts only has no group element of its own.
  EXPECT_EQ(CountOf(body, "<g id=\"pwclr_"), 3) << body;
}

// ---- Texts and images -------------------------------------------------------------------------------

TEST_F(SimpleSvg, FontLists) {
  // The face name always leads the list here. The generic family at the end follows the file name:
  // "times new roman.ttf" ends in serif, the other two in sans-serif.
  EXPECT_EQ(DRAWSIMPLESVG::FontList("/fonts/romans.ttf", "romans", "arial"), "romans, arial, helvetica, sans-serif");
  EXPECT_EQ(DRAWSIMPLESVG::FontList("times new roman.ttf", "tnr", "arial"), "tnr, arial,times new roman, times, serif");
  EXPECT_EQ(DRAWSIMPLESVG::FontList("simplex.shx", "x", "arial"), "x, arial, arial, helvetica, sans-serif");
}

TEST_F(SimpleSvg, TextElements) {
  ViewRecord& view = AddView();
  FontGroupRecord small, large;
  // Both groups use the same font, so a single font-family element has to hold them. Inside it
  // each height has its own group, with a font size of 0.9 times the height: 2.25 and 4.5.
  small.FontName = large.FontName = "arial";
  small.Height = 2.5;
  large.Height = 5;
  TextRecord wide = Text(OdString(L"Room"), 10, 20);
  // The scaling must leave the text where it stands, so it is wrapped in two opposite shifts: x =
  // 10 gives (10 - 10) x 1.11111 + 10 = 10. The y shifts cancel because the y scale is 1.
  wide.WidthFactor = 1.0;
  // Markup characters become entities and the accented letter a character reference. U+FFFE is not
  // allowed in XML at all, so it is replaced by an underscore, as the tab is.
  TextRecord turned = Text(OdString(L"a<b & c\t\u00E9\uFFFE"), 10, 20);
  turned.Rotation = 30;
  TextRecord tagged = Text(OdString(L"v"), 0, 0);
  // The tag is written between single quotes, so an apostrophe left as it is would end the
  // attribute early.
  tagged.AttributeTag = OdString(L"A>B'");
  small.Texts = {wide, turned};
  large.Texts = {tagged};
  ColorGroupRecord& group = AddGroup(view);
  group.FontGroups = {small, large};
  writer->SetDoTooltips(true);
  const std::string body = WriteBody();
  EXPECT_EQ(CountOf(body, "<g style=\"font-family:"), 1) << body;
  EXPECT_NE(body.find("<g font-size=\"2.25\""), std::string::npos);
  EXPECT_NE(body.find("<g font-size=\"4.5\""), std::string::npos);
  EXPECT_NE(body.find("x=\"10\" y=\"80\" transform=\"translate(10 -80) scale(1.11111 1) translate(-10 80) \" >"
                      "Room<title>Room</title></text>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("transform=\"rotate(330 10 80) \" >a&lt;b &amp; c_&#x00E9;_<title>"), std::string::npos) << body;
  EXPECT_NE(body.find("pwjs:tag='A&gt;B&apos;'"), std::string::npos) << body;
}

TEST_F(SimpleSvg, ImageClipRectanglesCoverTheirCorners) {
  const std::string png = Path("tiny.png");
  svgtest::WriteTinyPng(png);
  ViewRecord& view = AddView();
  ColorGroupRecord& group = AddGroup(view);
  // The same two corners in both orders must give one rectangle: x from 10 to 30, and y from 100 -
  // 20 = 80 to 90. Widths and heights are taken after sorting, so none comes out negative.
  for (const PointList& corners : {PointList{{10, 10}, {30, 20}}, PointList{{30, 20}, {10, 10}}}) {
    ImageRecord image(png, 4, 3, 0);
    image.LowerLeft.set(10, 10);
    image.UpperRight.set(30, 20);
    image.SetClipBoundary(corners);
    group.Images.push_back(image);
  }
  // The angle is in radians, about -90 degrees. With y turned over this is a quarter turn
  // clockwise, written as the equal angle -270, about the lower left corner at (10, 100 - 10 =
  // 90). This image adds no third clipPath.
  ImageRecord turned(png, 4, 3, -1.5707963);
  turned.LowerLeft.set(10, 10);
  turned.UpperRight.set(30, 20);
  turned.SetClipBoundary({{10, 10}, {30, 20}});
  group.Images.push_back(turned);
  const std::string body = WriteBody();
  EXPECT_EQ(CountOf(body, "<path d=\"M10,80h20v10h-20v-10\" />"), 2) << body;
  EXPECT_NE(body.find("<clipPath id=\"Clip_1\">"), std::string::npos);
  EXPECT_NE(body.find("clip-path=\"url(#Clip_2)\""), std::string::npos);
  EXPECT_NE(body.find("transform=\"rotate(-270 10 90)\""), std::string::npos) << body;
  EXPECT_EQ(CountOf(body, "<clipPath"), 2);
  // The picture is embedded in the SVG as a data URI, so the file does not depend on tiny.png
  // staying beside it.
  EXPECT_NE(body.find("data:image/png;base64,iVBOR"), std::string::npos);
}

}  // namespace
