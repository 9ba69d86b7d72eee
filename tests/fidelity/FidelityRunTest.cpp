// The built program on small drawings made with ezdxf (make_drawings.py), one group of cases per
// fault of drawing fidelity: the classes the SVG carries, the compressed output of every view,
// messages, watermarks, extents, plot styles and what viewport clipping leaves of each entity.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/driver/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;
using kvtest::Slurp;

const std::string kScripts = KV_TEST_SOURCE_DIR;

using kvtest::RunCommand;

std::string Gunzip(const std::string& path) {
  std::string text;
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) return text;
  char buffer[65536];
  int n;
  while ((n = gzread(in, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
  gzclose(in);
  return text;
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The elements of a document whose class list holds the class.
std::vector<pugi::xml_node> WithClass(const pugi::xml_document& doc, const std::string& cls) {
  std::vector<pugi::xml_node> found;
  for (const pugi::xpath_node& n : doc.select_nodes("//*[@class]")) {
    const std::string classes = " " + std::string(n.node().attribute("class").value()) + " ";
    if (Has(classes, " " + cls + " ")) found.push_back(n.node());
  }
  return found;
}

// The drawings are made once for all tests, in a folder of their own beside the sandboxes.
class FidelityRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = std::string(KV_BINARY_DIR) + "/kvfidelity-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) drawings_ = made;
    int status = -1;
    generated_ = RunCommand({"/usr/bin/python3", kScripts + "/make_drawings.py", drawings_}, &status);
    made_ = status == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!drawings_.empty()) fs::remove_all(drawings_, ec);
  }
  void SetUp() override {
    if (!made_) {
      KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
      FAIL() << "the drawings could not be made:\n" << generated_;
    }
  }
  static std::string Drawing(const std::string& name) { return drawings_ + "/" + name; }
  // Runs the program on a drawing with the options; the output is "out.svg" unless named.
  ProgramRun Convert(const std::string& drawing, std::vector<std::string> options,
                     const std::string& output = "out.svg") {
    std::vector<std::string> args = {Drawing(drawing), output};
    args.insert(args.end(), options.begin(), options.end());
    return box_.Run(args);
  }
  std::string Written(const std::string& name) const { return Slurp(box_.InWork(name)); }
  static bool Load(pugi::xml_document& doc, const std::string& text) {
    return static_cast<bool>(doc.load_buffer(text.data(), text.size()));
  }

  ProgramSandbox box_;
  static inline std::string drawings_;
  static inline std::string generated_;
  static inline bool made_ = false;
};

// ---- Entity classes ---------------------------------------------------------------------------

TEST_F(FidelityRun, EntitiesCarryTheDrawingsClassNames) {
  const ProgramRun run = Convert("classes.dxf", {"-F=SVG", "-ALL", "-HLALL"});
  ASSERT_EQ(run.status, 0) << run.out;

  pugi::xml_document model;
  ASSERT_TRUE(Load(model, Written("out__ModelSpace.svg"))) << run.out;
  // A wipeout hides what lies below it.
  const auto wipeouts = WithClass(model, "AcDbWipeout");
  ASSERT_EQ(wipeouts.size(), 1u);
  EXPECT_STREQ(wipeouts[0].attribute("opacity").value(), "1.");
  EXPECT_EQ(WithClass(model, "AcDbLine").size(), 1u);
  // The attribute's text is marked as one.
  const auto attributes = WithClass(model, "pwjs_attribute");
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_STREQ(attributes[0].child_value(), "R101");
  EXPECT_TRUE(Has(attributes[0].attribute("class").value(), "AcDbAttribute"));
  // The handle table names classes without their prefix.
  const std::string handles = Written("out_handles.csv");
  EXPECT_TRUE(Has(handles, ",Wipeout,")) << handles;
  EXPECT_TRUE(Has(handles, ",Attribute,")) << handles;

  // The layout's viewport outline is written and counted.
  const std::string sheet = Written("out_Layout_Layout1.svg");
  pugi::xml_document layout;
  ASSERT_TRUE(Load(layout, sheet)) << run.out;
  EXPECT_EQ(WithClass(layout, "AcDbViewport").size(), 1u);
  EXPECT_TRUE(Has(sheet, "--fdsNumberOfSVGViewports: 1;")) << sheet.substr(0, 4000);
  EXPECT_TRUE(Has(Written("out__ModelSpace.svg"), "--fdsNumberOfSVGViewports: 0;"));
}

// ---- Compressed output of every view ---------------------------------------------------------

TEST_F(FidelityRun, CompressedRunOfAllViewsLeavesOnlyCompressedFiles) {
  const ProgramRun plain = Convert("classes.dxf", {"-F=SVG", "-ALL"});
  ASSERT_EQ(plain.status, 0) << plain.out;
  std::set<std::string> expected;
  for (const std::string& name : FilesIn(box_.work())) {
    if (fs::path(name).extension() == ".svg") expected.insert(name + "z");
    fs::remove(box_.InWork(name));
  }
  ASSERT_EQ(expected.count("out.svgz"), 1u) << plain.out;

  const ProgramRun packed = Convert("classes.dxf", {"-F=SVGZ", "-ALL"}, "out.svgz");
  ASSERT_EQ(packed.status, 0) << packed.out;
  EXPECT_EQ(FilesIn(box_.work()), expected) << packed.out;
  for (const std::string& name : expected) {
    pugi::xml_document doc;
    EXPECT_TRUE(Load(doc, Gunzip(box_.InWork(name)))) << name;
    EXPECT_TRUE(doc.child("svg")) << name;
  }
}

std::pair<double, double> ViewBoxSize(const pugi::xml_document& doc);
// A text of a document and the translation of its group.
struct PlacedText {
  double x = 0, y = 0;
};
std::vector<PlacedText> TextsReading(const pugi::xml_document& doc, const std::string& text);

// ---- Wide polylines ---------------------------------------------------------------------------

// The fills of a document: elements that carry an opacity (the writer's filled areas).
std::vector<std::string> FillOutlines(const pugi::xml_document& doc) {
  std::vector<std::string> found;
  for (const pugi::xpath_node& n : doc.select_nodes("//path[@opacity]")) found.push_back(n.node().attribute("d").value());
  return found;
}

TEST_F(FidelityRun, TaperedSegmentsAreFilledBandsAlsoWhereAViewCutsThem) {
  for (const char* option : {"-MODEL", "-LAYOUT=Layout1"}) {
    SCOPED_TRACE(option);
    const ProgramRun run = Convert("wide.dxf", {"-F=SVG", option, "-QUIET"});
    ASSERT_EQ(run.status, 0) << run.out;
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, Written("out.svg")));
    std::string outlines;
    for (const std::string& d : FillOutlines(doc)) outlines += d;
    // Two bands, each a closed area of its own.
    size_t moves = 0;
    for (char c : outlines) moves += c == 'M';
    EXPECT_EQ(moves, 2u) << Written("out.svg");
    if (std::string(option) != "-MODEL") {
      // The band that crosses the viewport's right edge ends on it.
      const std::string right = std::to_string(static_cast<int>(ViewBoxSize(doc).first));
      EXPECT_TRUE(Has(outlines, "L" + right + ",")) << outlines;
    }
  }
}

// ---- Arcs at a view edge ----------------------------------------------------------------------

TEST_F(FidelityRun, ArcsCutByAViewportStayArcs) {
  const ProgramRun run = Convert("arcs.dxf", {"-F=SVG", "-LAYOUT=Layout1", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  pugi::xml_document doc;
  ASSERT_TRUE(Load(doc, Written("out.svg")));
  size_t arcs = 0, longest = 0;
  for (const pugi::xpath_node& n : doc.select_nodes("//path")) {
    const std::string d = n.node().attribute("d").value();
    size_t lines = 0;
    for (char c : d) {
      arcs += c == 'A';
      lines += c == 'l' || c == 'L';
    }
    longest = std::max(longest, lines);
  }
  // The door swing's visible half and the circle's visible half, each one arc.
  EXPECT_EQ(arcs, 2u) << Written("out.svg");
  EXPECT_LT(longest, 5u) << "a cut arc written as a chain of short lines";
}

// ---- Texts at a viewport's edge -------------------------------------------------------------

TEST_F(FidelityRun, TextsShowOnlyWhatTheViewportShows) {
  const ProgramRun run = Convert("texts.dxf", {"-F=SVG", "-LAYOUT=Layout1", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string svg = Written("out.svg");
  pugi::xml_document doc;
  ASSERT_TRUE(Load(doc, svg));
  EXPECT_EQ(TextsReading(doc, "INSIDE").size(), 1u) << svg;
  EXPECT_TRUE(TextsReading(doc, "OUTSIDE").empty()) << svg;
  // The text across the edge is drawn as the visible part of its glyphs: filled areas that end
  // on the edge.
  EXPECT_TRUE(TextsReading(doc, "CROSSING").empty()) << svg;
  const double right = ViewBoxSize(doc).first;
  size_t glyphs = 0;
  for (const std::string& d : FillOutlines(doc)) {
    ++glyphs;
    for (const std::string& number : {std::string("M") + std::to_string(static_cast<int>(right) + 1),
                                      std::string("L") + std::to_string(static_cast<int>(right) + 1)})
      EXPECT_FALSE(Has(d, number)) << "glyph ink beyond the viewport's edge";
  }
  EXPECT_GT(glyphs, 0u) << svg;
}

// ---- Plot styles ------------------------------------------------------------------------------

// A plot style table named by the option or by the environment colours the SVG as it plots.
TEST_F(FidelityRun, ColourTableMakesTheDrawingGreen) {
  const std::string table = Drawing("green.ctb");
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::map<std::string, std::string> env;
  } cases[] = {{"option", {"-CTB=" + table}, {}}, {"environment", {}, {{"CTBFILE", table}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {Drawing("classes.dxf"), "out.svg", "-F=SVG", "-MODEL", "-QUIET"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = box_.Run(args, std::string(), c.env);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_FALSE(Has(run.out, "CTB File Ignored")) << run.out;
    const std::string svg = Written("out.svg");
    // Every stroke and fill colour of the drawing's colour classes is green (white is the
    // background's).
    const std::regex colour("(stroke|fill): (#[0-9A-Fa-f]{3,6});");
    size_t green = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), colour); it != std::sregex_iterator(); ++it) {
      const std::string value = (*it)[2];
      if (value == "#0F0") ++green;
      else EXPECT_TRUE(value == "#FFF") << value;
    }
    EXPECT_GT(green, 0u);
  }
}

// ---- Watermarks -----------------------------------------------------------------------------

// The texts of a document that read `text`, with the translation of their group.
std::vector<PlacedText> TextsReading(const pugi::xml_document& doc, const std::string& text) {
  std::vector<PlacedText> found;
  for (const pugi::xpath_node& n : doc.select_nodes("//text")) {
    if (text != n.node().child_value()) continue;
    PlacedText placed;
    const std::string transform = n.node().parent().attribute("transform").value();
    std::sscanf(transform.c_str(), "translate(%lf %lf", &placed.x, &placed.y);
    found.push_back(placed);
  }
  return found;
}

// The width and height of a document's view box.
std::pair<double, double> ViewBoxSize(const pugi::xml_document& doc) {
  double x = 0, y = 0, w = 0, h = 0;
  std::sscanf(doc.child("svg").attribute("viewBox").value(), "%lf %lf %lf %lf", &x, &y, &w, &h);
  return {w, h};
}

TEST_F(FidelityRun, WatermarkOnceInEveryModelView) {
  const ProgramRun run = Convert("classes.dxf", {"-F=SVG", "-ALL", "-WM_CON=CONFIDENTIAL", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  const struct {
    const char* file;
    size_t count;
  } views[] = {{"out.svg", 1}, {"out__ModelSpace.svg", 1}, {"out_Layout_Layout1.svg", 0}};
  for (const auto& view : views) {
    pugi::xml_document doc;
    ASSERT_TRUE(Load(doc, Written(view.file))) << view.file;
    EXPECT_EQ(TextsReading(doc, "CONFIDENTIAL").size(), view.count) << view.file;
  }
}

TEST_F(FidelityRun, WatermarkAtPercentOfTheModelExtents) {
  const ProgramRun run = Convert("far.dxf", {"-F=SVG", "-WM_CON=CONFIDENTIAL", "-WM_X=50%", "-WM_Y=50%", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  pugi::xml_document doc;
  ASSERT_TRUE(Load(doc, Written("out.svg")));
  const auto placed = TextsReading(doc, "CONFIDENTIAL");
  ASSERT_EQ(placed.size(), 1u) << Written("out.svg");
  // The room is 100 by 60 units and the text, inside it, adds nothing to its height; the text
  // grows it to the right. The text starts in the middle, its bottom on the middle line.
  const double height = ViewBoxSize(doc).second, unit = height / 60;
  EXPECT_NEAR(placed[0].x / unit, 50, 1);
  const double baseline = (height - placed[0].y) / unit;
  EXPECT_GT(baseline, 30);
  EXPECT_LT(baseline, 36);
}

TEST_F(FidelityRun, WatermarkAtTheOriginIsInTheView) {
  // The drawing lies far from the origin; the view grows to hold the watermark.
  const ProgramRun run = Convert("far.dxf", {"-F=SVG", "-WM_CON=CONFIDENTIAL", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  pugi::xml_document doc;
  ASSERT_TRUE(Load(doc, Written("out.svg")));
  const auto placed = TextsReading(doc, "CONFIDENTIAL");
  ASSERT_EQ(placed.size(), 1u) << Written("out.svg");
  EXPECT_GE(placed[0].x, 0);
  EXPECT_LE(placed[0].y, ViewBoxSize(doc).second);
}

// ---- Messages -------------------------------------------------------------------------------

struct MessageCase {
  const char* name;
  const char* input;   // a made drawing, or a file the case writes into the work folder
  std::vector<std::string> options;
  std::vector<std::string> said;     // texts the run prints
  std::vector<std::string> unsaid;   // texts it must not print
  int status;                        // the exit status
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageRun : public FidelityRun, public testing::WithParamInterface<MessageCase> {};

TEST_P(MessageRun, SaysWhatHappened) {
  const MessageCase& c = GetParam();
  std::string input = c.input;
  if (input == "truncated.dwg") {
    const std::string sample = kvtest::SamplePath("dwg/acadsharp_sample_AC1018.dwg");
    KV_REQUIRE_FILE(sample);
    box_.Write(input, Slurp(sample).substr(0, 3000));
  } else if (input == "plan.old.txt" || input == "plan") {
    box_.Write(input, Slurp(Drawing("classes.dxf")));
  } else if (input == "picture.png") {
    const std::string sample = kvtest::SamplePath("dxf/image2.png");
    KV_REQUIRE_FILE(sample);
    box_.Write(input, Slurp(sample));
  } else {
    input = Drawing(input);
  }
  std::vector<std::string> args = {input, "out.svg", "-QUIET"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ProgramRun run = box_.Run(args);
  EXPECT_EQ(run.status, c.status) << run.out;
  for (const std::string& text : c.said) EXPECT_TRUE(Has(run.out, text)) << text << "\n" << run.out;
  for (const std::string& text : c.unsaid) EXPECT_FALSE(Has(run.out, text)) << text << "\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageRun,
    testing::Values(
        MessageCase{"UnreadableDrawingThatExists", "truncated.dwg", {},
                    {"Error reading input file. The file exists but could not be read: truncated.dwg"},
                    {"Check that it exists"}, 1},
        MessageCase{"UnknownExtension", "plan.old.txt", {}, {"Input File Type Not Supported: plan.old.txt"}, {}, 23},
        MessageCase{"NoExtension", "plan", {}, {"Input File Type Not Supported: plan"}, {}, 23},
        MessageCase{"RasterInputToSvg", "picture.png", {"-F=SVG"}, {},
                    {"Output Format Not Supported for Direct Raster Conversion", "Not Available"}, 0},
        MessageCase{"RasterInputToDwg", "picture.png", {"-F=DWG"},
                    {"Output Format Not Supported for Direct Raster Conversion"}, {}, 1},
        MessageCase{"ModelSpaceRunNamesNoLayoutFile", "classes.dxf", {"-F=SVG"}, {},
                    {"FileName:", "1e+20", "-1e+20"}, 0},
        MessageCase{"OneLayoutNamesItsOwnFile", "classes.dxf", {"-F=SVG", "-LAYOUT=Layout1"},
                    {"LayoutName: Layout1   FileName: out.svg"}, {"_Layout_"}, 0},
        MessageCase{"AllViewsNameEveryLayoutFile", "classes.dxf", {"-F=SVG", "-ALL"},
                    {"LayoutName: Layout1   FileName: out_Layout_Layout1.svg"}, {"1e+20"}, 0}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

}  // namespace
