// Helpers of the SVG writer tests: a scratch folder, a strict XML check through libxml2, a DOM
// through pugixml, and a fixture that builds a drawing model in output units and writes it.
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <FreeImage.h>
#include <zlib.h>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "svg/DRAWSVG.h"
#include "translate/DrawnEntity.h"
#include "common/ProgramState.h"
#include "log/Messages.h"
#include "svg/SvgShared.h"
#include "tests/foundation/TestSupport.h"

namespace svgtest {

using kvtest::ReadFile;

// Gives the SVG tests their scaffolding, from file helpers and XML checks to a fixture with one
// writer and one scratch folder for each test. SetUp resets the process-wide values, makes the
// folder and points the writer at plan.svg. A test then adds views, layers and colour groups to
// the writer's model and calls Write, which returns the text of plan.svg for checking as raw text
// or as a DOM. TearDown destroys the writer before it scans the folder for documents that are not
// well-formed.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every error and warning libxml2 reports for a document (namespaces checked, nothing fetched).
inline std::vector<std::string> XmlProblems(const std::string& text) {
  std::vector<std::string> problems;
  // libxml2 hands the context pointer back on each report, which is how the captureless lambda
  // reaches the local list.
  xmlSetStructuredErrorFunc(&problems, [](void* context, xmlError* error) {
    auto* list = static_cast<std::vector<std::string>*>(context);
    std::string message = error && error->message ? error->message : "unknown";
    while (!message.empty() && message.back() == '\n') message.pop_back();
    list->push_back("line " + std::to_string(error ? error->line : 0) + ": " + message);
  });
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "document.svg", nullptr, XML_PARSE_NONET);
  // A parse that fails without reporting an error must still count as a problem, or an unusable
  // document would pass with an empty list.
  if (!doc) problems.push_back("not parsed");
  else xmlFreeDoc(doc);
  // The handler outlives this call and holds the address of the local vector, so it has to be
  // removed before returning.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return problems;
}

// The two parameters, the expression's source text and its value, are the form that
// EXPECT_PRED_FORMAT1 requires. At most five problems are printed, since one broken tag can set
// off a long chain of errors.
inline ::testing::AssertionResult AssertWellFormed(const char* expression, const std::string& text) {
  const auto problems = XmlProblems(text);
  if (problems.empty()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << expression << " is not well-formed XML:";
  for (std::size_t i = 0; i < problems.size() && i < 5; ++i) failure << "\n  " << problems[i];
  return failure;
}
#define EXPECT_WELL_FORMED(text) EXPECT_PRED_FORMAT1(svgtest::AssertWellFormed, text)

// Parses a document with pugixml; the document must parse.
inline std::unique_ptr<pugi::xml_document> Dom(const std::string& text) {
  // The document lives on the heap because pugixml documents cannot be copied. Nodes taken from it
  // are valid only while it exists, so a caller must keep the returned pointer as long as it uses
  // them.
  auto doc = std::make_unique<pugi::xml_document>();
  // pugixml drops comments by default; the extra flag keeps them in the tree.
  const pugi::xml_parse_result result = doc->load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments);
  EXPECT_TRUE(result) << result.description() << " at " << result.offset;
  return doc;
}

// The first element with the given id anywhere below the node.
inline pugi::xml_node ById(const pugi::xml_node& root, const std::string& id) {
  // The search runs depth first and gives a null node when nothing matches. A missing id reads as
  // an empty string, so asking for an empty id would match the first node without one.
  return root.find_node([&](pugi::xml_node n) { return std::string(n.attribute("id").value()) == id; });
}

inline int CountElements(const pugi::xml_node& root, const std::string& name) {
  int count = 0;
  // The leading ".//" ties the query to the given node: its descendants are counted, not the node
  // itself or the rest of the document.
  for (const pugi::xpath_node& n : root.select_nodes((".//" + name).c_str())) {
    (void)n;
    ++count;
  }
  return count;
}

inline int CountOf(const std::string& text, const std::string& pattern) {
  int count = 0;
  // The search resumes one character after the last hit, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (std::size_t p = text.find(pattern); p != std::string::npos; p = text.find(pattern, p + 1)) ++count;
  return count;
}

// Returns every process-wide value the writer reads to its start.
inline void ResetProcessState() {
  DRAWSVG::FailureHook = nullptr;
  VerboseFlag = false;
}

inline std::string Gunzip(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty string, which then fails the well-formedness check
  // as a document without a root. A read error ends the loop below in the same way as the end of
  // the file, leaving the text cut short.
  if (!in) return std::string();
  std::string out;
  char buffer[4096];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  gzclose(in);
  return out;
}

// Writes a small PNG (4 x 3, red and blue) and returns its bytes.
inline std::string WriteTinyPng(const std::string& path) {
  FIBITMAP* bitmap = FreeImage_Allocate(4, 3, 24);
  for (unsigned y = 0; y < 3; ++y)
    for (unsigned x = 0; x < 4; ++x) {
      RGBQUAD colour{};
      // The two left columns are red and the two right ones blue. The rows are all alike, so
      // FreeImage's bottom-up row order makes no difference.
      colour.rgbRed = x < 2 ? 255 : 0;
      colour.rgbBlue = x < 2 ? 0 : 255;
      FreeImage_SetPixelColor(bitmap, x, y, &colour);
    }
  FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
  FreeImage_Unload(bitmap);
  return ReadFile(path);
}

// A new SVG writer of its own conversion facts, drawing model space (as the tests expect unless
// they say otherwise).
inline std::unique_ptr<DRAWSVG> NewSvgWriter() {
  auto writer = std::make_unique<DRAWSVG>();
  writer->EditFacts().ModelSpacePass = true;
  return writer;
}

// Base of the writer tests. The model belongs to the writer, so the references that AddView,
// AddLayer and AddGroup return must not be used once the writer is gone.
class SvgFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ResetProcessState();
    std::string pattern = (std::filesystem::temp_directory_path() / "kvsvg-XXXXXX").string();
    // mkdtemp replaces the six trailing X characters in place, so it needs the string's own
    // writable buffer, and the result points into that buffer.
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    dir = made;
    writer = NewSvgWriter();
    writer->UseRunOptions(Options);
    SetOutput("plan.svg");
  }
  void TearDown() override {
    // The writer goes first, so whatever its destructor does is finished before the folder is
    // scanned and deleted.
    writer.reset();
    ResetProcessState();
    // Every document a test leaves behind is well-formed, compressed ones included.
    std::error_code ec;
    // With an error code the iterator starts out empty instead of throwing when there is no
    // folder, as when SetUp stopped at its assertion and left dir empty.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file()) continue;
      if (extension == ".svg") EXPECT_WELL_FORMED(ReadFile(entry.path().string())) << entry.path();
      if (extension == ".svgz") EXPECT_WELL_FORMED(Gunzip(entry.path().string())) << entry.path();
    }
    std::filesystem::remove_all(dir, ec);
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void SetOutput(const std::string& name) {
    writer->OutputFileBase.empty();
    writer->SetOutputFile(OdString(Path(name).c_str()));
  }

  // A view whose drawing and output boxes are the page 0..1000 x 0..500.
  ViewRecord& AddView(const char* name = "ModelSpace", int type = 1) {
    // Serials count from 1 in the order of adding: the first view gets 1, the second 2.
    const int serial = static_cast<int>(writer->Model().Views().size()) + 1;
    ViewRecord& view = writer->EditModel().AddView(OdString(name), type, serial);
    view.DrawingBox.Set(0, 0, 1000, 500);
    view.OutputBox.Set(0, 0, 1000, 500);
    return view;
  }
  // A layer known to the model's layer table (on, plottable).
  LayerRecord& AddLayer(ViewRecord& view, const OdString& name, int color = 7) {
    view.Layers.emplace_back();
    LayerRecord& layer = view.Layers.back();
    layer.Name = name;
    layer.Color.SetColorIndex(color);
    // The record in the view and the entry in the layer table are separate, so a layer has to be
    // entered in both places.
    writer->DefineLayer(name, false, false, false, true);
    return layer;
  }
  ColorGroupRecord& AddGroup(LayerRecord& layer, int color = 7) {
    // The group takes the layer's name at this moment, so the name must be set before a group is
    // added.
    layer.ColorGroups.emplace_back(color, layer.Name);
    return layer.ColorGroups.back();
  }

  static PolylineRecord Polyline(const PointList& points, double width = 0) {
    PolylineRecord p;
    p.Points = points;
    // The count is stored beside the points and does not follow them; a test that edits Points
    // afterwards has to set it again.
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
    // The flag and the line-type name belong together. For a dashed line both have to change, as
    // BuildSampleDrawing does.
    l.IsContinuous = true;
    l.LinetypeName = OdString(L"CONTINUOUS");
    return l;
  }
  // Font and height are not part of the text record; they come from the FontGroupRecord that the
  // text is put into.
  static TextRecord Text(const OdString& text, double x, double y) {
    TextRecord t;
    t.Text = text;
    t.Position.set(x, y);
    t.WidthFactor = 0.9;
    return t;
  }

  // Writes the model's views as files (the first with the plain name); the text of plan.svg.
  std::string Write(bool keepPlainName = true) {
    result = writer->OutputDrawing(keepPlainName);
    // The file read is plan.svg whatever name SetOutput was given last, so a test with another
    // output name has to read its own file.
    return ReadFile(Path("plan.svg"));
  }

  // A drawing with every kind of element: layers with each primitive, a block reference with an
  // attribute set, a room outline, linked texts and lines, an embedded PNG and a hyperlink area.
  ViewRecord& BuildSampleDrawing() {
    // The PNG has to be on disk before an image record refers to it, and its bytes are kept for
    // comparison with the embedded data.
    pngBytes = WriteTinyPng(Path("photo.png"));
    ViewRecord& view = AddView();
    view.SavedExtents.Set(0, 0, 2000, 1000);
    view.SavedExtentsValid = true;
    writer->SetColorTableEntry(1, 255, 0, 0);
    writer->EditFacts().LineTypeDefinitions = {{OdString(L"DASHED"), {0.5, -0.25}}};
    writer->Findings.UsedLineTypeNames = {OdString(L"DASHED")};

    // Names, links and attribute values in this drawing carry ampersands, quotes and angle
    // brackets. One left raw where XML forbids it makes the well-formedness check in TearDown
    // fail.
    LayerRecord& walls = AddLayer(view, OdString(L"Walls & Doors"), 1);
    ColorGroupRecord& g = AddGroup(walls, 1);
    g.Polylines.push_back(Polyline({{100, 100}, {200, 100}, {200, 200}}, 0.5));
    g.Polylines.push_back(Polyline({{300, 100}, {400, 150}}));
    LineRecord dashed = Line(100, 300, 300, 300);
    dashed.IsContinuous = false;
    dashed.LinetypeName = OdString(L"DASHED");
    g.Lines.push_back(dashed);
    LineRecord linked = Line(100, 320, 300, 320);
    linked.Hyperlink = "http://example.com/rooms?id=1&name=\"Main\"";
    g.Lines.push_back(linked);
    ArcRecord arc;
    arc.Center.set(500, 250);
    arc.Radius = 40;
    arc.EndAngle = 270;
    arc.IsContinuous = true;
    g.Arcs.push_back(arc);
    g.Points = {{600, 100}, {610, 100}, {620, 100}};
    // The fill outline does not repeat its first point, whereas the room outline further down
    // closes itself with a fifth point equal to the first.
    PolylineRecord fill = Polyline({{700, 100}, {800, 100}, {800, 180}, {700, 180}});
    fill.FillOpacity = 1.0;
    g.Fills.push_back(fill);
    EllipseRecord circle, ellipse;
    circle.Type = 4;
    circle.Center.set(900, 100);
    // The circle sets only RadiusX; the ellipse needs both radii and also has a rotation.
    circle.RadiusX = 30;
    circle.IsContinuous = true;
    ellipse.Type = 5;
    ellipse.Center.set(900, 300);
    ellipse.RadiusX = 50;
    ellipse.RadiusY = 20;
    ellipse.Rotation = 15;
    ellipse.IsContinuous = true;
    g.Ellipses = {circle, ellipse};
    FontGroupRecord font;
    font.FontName = "arial";
    font.Height = 12;
    TextRecord label = Text(OdString(L"Room a<b & \"c\" \u00E9"), 100, 400);
    label.HyperlinkText = "http://example.com/?a=1&b='2'&c=\"3\"";
    TextRecord note = Text(OdString(L"Note"), 100, 450);
    note.WidthFactor = 1.0;
    note.Rotation = 30;
    // The lists take copies, so each text must be complete before it enters the font group, and
    // the font group before it enters the colour group.
    font.Texts = {label, note};
    g.FontGroups.push_back(font);

    LayerRecord& images = AddLayer(view, OdString(L"Images"), 7);
    ImageRecord image(Path("photo.png"), 4, 3, 0.0);
    image.LowerLeft.set(600, 300);
    image.UpperRight.set(680, 360);
    // The scale fits the box: 4 x 3 pixels at 20 units each make 80 x 60, the distance from (600,
    // 300) to (680, 360).
    image.Scale = 20;
    AddGroup(images, 7).Images.push_back(image);

    LayerRecord& rooms = AddLayer(view, OdString(L"Rooms"), 3);
    PolylineRecord room = Polyline({{50, 50}, {950, 50}, {950, 480}, {50, 480}, {50, 50}});
    room.LinkId = "R-101 & \"East\"";
    AddGroup(rooms, 3).Polylines.push_back(room);

    view.Groups.emplace_back();
    GroupRecord& door = view.Groups.back();
    door.Name = OdString(L"Door");
    // This handle ties the block to its attributes: the two AddAttribute calls below use the same
    // "2F1" and one set id, so ROOM and AREA land in a single set.
    door.Handle = "2F1";
    door.SetInsertionPoint(OdGePoint3d(150, 250, 0));
    door.Layers.emplace_back();
    LayerRecord& doorLayer = door.Layers.back();
    doorLayer.Name = OdString(L"Walls & Doors");
    ColorGroupRecord& doorGroup = AddGroup(doorLayer, 2);
    doorGroup.Lines.push_back(Line(140, 240, 160, 260));
    FontGroupRecord doorFont;
    doorFont.FontName = "arial";
    doorFont.Height = 8;
    TextRecord tag = Text(OdString(L"101"), 150, 250);
    tag.AttributeTag = OdString(L"ROOM");
    doorFont.Texts = {tag};
    doorGroup.FontGroups.push_back(doorFont);
    writer->EditFacts().AttributeKeyList = {OdString(L"ROOM")};
    writer->Findings.FoundBlockAttributes.AddAttribute("2F1", "pw_as_1", OdString(L"ROOM"), OdString(L"101 <East> & \"A\""), "pw_at_1", 1);
    writer->Findings.FoundBlockAttributes.AddAttribute("2F1", "pw_as_1", OdString(L"AREA"), OdString(L"1+1"), "pw_at_2", 1);

    HyperlinkArea area;
    area.Address = OdString(L"http://example.com/area?x=1&y=2");
    area.Id = OdString(L"area_1");
    area.Kind = 2;
    area.Outlines.push_back(Polyline({{820, 400}, {900, 400}, {900, 460}, {820, 460}}));
    writer->HyperlinkAreas.push_back(area);

    // These two layers exist only in the layer table; no view has a record or any geometry for
    // them.
    writer->DefineLayer(OdString(L"PDFX"), false, false, false, true);
    writer->DefineLayer(OdString(L"A&B \"q\""), true, false, false, false);
    writer->AddViewToList(OdString(L"ModelSpace"), OdString(L"plan"));
    writer->AddViewToList(OdString(L"Level \"2\" & <up>"), OdString(L"plan_Layout_2"));
    return view;
  }

  std::string dir;
  RunOptions Options;  // the run's options the writer reads
  std::unique_ptr<DRAWSVG> writer;
  // What OutputDrawing returned in the latest Write, kept here because Write itself returns the
  // file's text.
  int result = 0;
  std::string pngBytes;
};

}  // namespace svgtest
