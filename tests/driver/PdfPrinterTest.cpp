// The PDF printer path, as runs of the program: the PDF is checked with poppler's pdfinfo and
// qpdf's JSON view of its objects, never with the program's own reader.
#include <gtest/gtest.h>
#include <spawn.h>

#include <regex>

#include "tests/driver/PlotStyleTables.h"
#include "tests/driver/ProgramRunner.h"

using kvtest::ProgramRun;
using kvtest::ProgramSandbox;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A DXF drawing of four lines 100 units square: WALLS (red), DOORS (green), HIDDEN (off) and
// _MARKUP (off and frozen).
std::string LayeredDxf() {
  auto layer = [](const std::string& name, int color, int flags) {
    return "  0\nLAYER\n  2\n" + name + "\n 70\n" + std::to_string(flags) + "\n 62\n" + std::to_string(color) +
           "\n  6\nCONTINUOUS\n";
  };
  auto line = [](const std::string& layer, int x1, int y1, int x2, int y2) {
    return "  0\nLINE\n  8\n" + layer + "\n 10\n" + std::to_string(x1) + "\n 20\n" + std::to_string(y1) +
           "\n 30\n0\n 11\n" + std::to_string(x2) + "\n 21\n" + std::to_string(y2) + "\n 31\n0\n";
  };
  std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n";
  s += "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n5\n";
  s += layer("0", 7, 0) + layer("WALLS", 1, 0) + layer("DOORS", 3, 0) + layer("HIDDEN", -5, 0) +
       layer("_MARKUP", -2, 1);
  s += "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  s += line("WALLS", 0, 0, 100, 0) + line("DOORS", 0, 0, 0, 100) + line("HIDDEN", 0, 0, 100, 100) +
       line("_MARKUP", 100, 0, 0, 100);
  s += "  0\nENDSEC\n  0\nEOF\n";
  return s;
}

// Runs a tool with an argument vector; its standard output, and whether it exited with 0.
bool Tool(const std::vector<std::string>& arguments, std::string& output) {
  char pattern[] = "/tmp/kvpdf-tool-XXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd < 0) return false;
  ::close(fd);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, pattern, O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool ran = spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  output = kvtest::Slurp(pattern);
  std::remove(pattern);
  return ran;
}

struct PdfFacts {
  int pages = 0;
  std::vector<std::string> sizes;  // "595 x 842", one per page
};

PdfFacts Info(const std::string& pdf) {
  PdfFacts facts;
  std::string out;
  EXPECT_TRUE(Tool({"pdfinfo", "-f", "1", "-l", "999", pdf}, out)) << out;
  std::smatch m;
  if (std::regex_search(out, m, std::regex("Pages: +([0-9]+)"))) facts.pages = std::stoi(m[1]);
  const std::regex size("Page +[0-9]+ size: +([0-9.]+ x [0-9.]+) pts");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), size); it != std::sregex_iterator(); ++it)
    facts.sizes.push_back((*it)[1]);
  return facts;
}

// The names of the PDF's optional content groups, from qpdf's JSON view of its objects.
std::vector<std::string> LayerGroups(const std::string& pdf) {
  std::string json;
  EXPECT_TRUE(Tool({"qpdf", "--json=2", "--json-key=qpdf", pdf}, json));
  std::vector<std::string> names;
  const std::regex group("\"/Name\":\\s*\"u:([^\"]*)\",\\s*\"/Type\":\\s*\"/OCG\"");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), group); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  std::sort(names.begin(), names.end());
  return names;
}

bool PdfTools() { return kvtest::HaveProgram("pdfinfo") && kvtest::HaveProgram("qpdf"); }

class PdfPrinter : public testing::Test {
 protected:
  void SetUp() override { box_.Write("plan.dxf", LayeredDxf()); }
  ProgramSandbox box_;
};

struct PaperCase {
  const char* title;
  std::vector<std::string> options;
  const char* size;
};

void PrintTo(const PaperCase& row, std::ostream* os) { *os << row.title; }

class PdfPrinterPaper : public PdfPrinter, public testing::WithParamInterface<PaperCase> {};

// Paper sizes are whole points; without a paper size the output size (2500 square by default)
// takes the drawing's shape.
TEST_P(PdfPrinterPaper, PageSize) {
  KV_REQUIRE_TOOL(PdfTools(), "poppler-utils, qpdf");
  std::vector<std::string> args{"plan.dxf", "plan.pdf", "-F=PDF"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const ProgramRun run = box_.Run(args);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "Opening DWG File: plan.dxf\n")) << run.out;
  const PdfFacts facts = Info(box_.InWork("plan.pdf"));
  EXPECT_EQ(facts.pages, 1);
  ASSERT_EQ(facts.sizes.size(), 1u);
  EXPECT_EQ(facts.sizes[0], GetParam().size);
}

const PaperCase kPapers[] = {
    {"A4Portrait", {"-A4", "-PORTRAIT"}, "595 x 842"},
    {"A4Landscape", {"-A4", "-LANDSCAPE"}, "842 x 595"},
    {"Letter", {"-LETTER", "-PORTRAIT"}, "612 x 792"},
    {"NoPaperSize", {}, "2500 x 2500"},
    {"OutputSize", {"-WIDTH=600", "-HEIGHT=400"}, "600 x 400"},
    {"UnknownLayoutKeepsPaper", {"-A4", "-LAYOUT=Nope"}, "595 x 842"},
};
INSTANTIATE_TEST_SUITE_P(Runs, PdfPrinterPaper, testing::ValuesIn(kPapers),
                         [](const testing::TestParamInfo<PaperCase>& info) { return std::string(info.param.title); });

TEST_F(PdfPrinter, UnknownLayoutPrintsTheActiveLayout) {
  KV_REQUIRE_TOOL(PdfTools(), "poppler-utils, qpdf");
  const ProgramRun run = box_.Run({"plan.dxf", "plan.pdf", "-F=PDF", "-LAYOUT=Nope"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Layout listed does not exist, using Active Layout instead\n")) << run.out;
  EXPECT_EQ(Info(box_.InWork("plan.pdf")).pages, 1);
}

TEST_F(PdfPrinter, VerboseRunNamesThePath) {
  box_.Write("PLAN.DXF", LayeredDxf());
  const ProgramRun again = box_.Run({"PLAN.DXF", "plan.pdf", "-F=PDF", "-VERBOSE"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(Has(again.out, "Using PDFPrinter")) << again.out;
  EXPECT_TRUE(Has(again.out, "Opening DWG File: PLAN.DXF\n")) << again.out;
  EXPECT_TRUE(Has(again.out, "Finished")) << again.out;
  EXPECT_EQ(kvtest::Slurp(box_.InWork("plan.pdf")).rfind("%PDF-1.5", 0), 0u);
}

// Layers are optional content groups: layers that are off stay out, the markup layer is
// always shown.
TEST_F(PdfPrinter, LayersBecomeOptionalContentGroups) {
  KV_REQUIRE_TOOL(PdfTools(), "poppler-utils, qpdf");
  const ProgramRun run = box_.Run({"plan.dxf", "plan.pdf", "-F=PDF"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(LayerGroups(box_.InWork("plan.pdf")), (std::vector<std::string>{"DOORS", "WALLS", "_MARKUP"}));
  // The layer lists of the parameters switch layers before the print: the full layers-off
  // list switches the layers it names off and every other layer on.
  const ProgramRun off = box_.Run({"plan.dxf", "off.pdf", "-F=PDF", "-LOFF=DOORS"});
  ASSERT_EQ(off.status, 0) << off.out;
  EXPECT_EQ(LayerGroups(box_.InWork("off.pdf")), (std::vector<std::string>{"HIDDEN", "WALLS", "_MARKUP"}));
}

TEST_F(PdfPrinter, PdfInputIsCopiedByteForByte) {
  const std::string sample = kvtest::SamplePath("pdf/ezdxf_dimtad-dimjust.pdf");
  KV_REQUIRE_FILE(sample);
  box_.Write("in.pdf", kvtest::Slurp(sample));
  const ProgramRun run = box_.Run({"in.pdf", "out.pdf", "-F=PDF"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(kvtest::Slurp(box_.InWork("out.pdf")), kvtest::Slurp(sample));
}

TEST_F(PdfPrinter, SaveDwgWritesACopyBesideTheInput) {
  KV_REQUIRE_TOOL(PdfTools(), "poppler-utils, qpdf");
  const ProgramRun run = box_.Run({"plan.dxf", "plan.pdf", "-F=PDF", "-SAVEDWG"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Saving Output as DWG File: plan.dxf.dwg\n")) << run.out;
  EXPECT_EQ(kvtest::Slurp(box_.InWork("plan.dxf.dwg")).substr(0, 6), "AC1024");
  EXPECT_EQ(Info(box_.InWork("plan.pdf")).pages, 1);
  // The copy is read back with its markup layer shown.
  const ProgramRun back = box_.Run({"plan.dxf.dwg", "back.pdf", "-F=PDF"});
  ASSERT_EQ(back.status, 0) << back.out;
  EXPECT_EQ(LayerGroups(box_.InWork("back.pdf")), (std::vector<std::string>{"DOORS", "WALLS", "_MARKUP"}));
}

// A print that fails says why, ends with a non-zero exit value and leaves no PDF, or the old
// file as it was.
TEST_F(PdfPrinter, FailuresLeaveNoPdf) {
  box_.Write("broken.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\nabc\n");
  box_.Write("broken.pdf", "old");
  const ProgramRun unreadable = box_.Run({"broken.dxf", "broken.pdf", "-F=PDF"});
  EXPECT_NE(unreadable.status, 0);
  EXPECT_TRUE(Has(unreadable.out, "Error reading DWG file: broken.dxf\n")) << unreadable.out;
  EXPECT_EQ(kvtest::Slurp(box_.InWork("broken.pdf")), "old");

  std::filesystem::create_directories(box_.InWork("folder.pdf"));
  const ProgramRun unwritable = box_.Run({"plan.dxf", "folder.pdf", "-F=PDF"});
  EXPECT_NE(unwritable.status, 0);
  EXPECT_TRUE(Has(unwritable.out, "PDFPrinter error: cannot write folder.pdf")) << unwritable.out;
  EXPECT_TRUE(std::filesystem::is_directory(box_.InWork("folder.pdf")));

  const ProgramRun compare = box_.Run({"plan.dxf", "c.pdf", "-F=PDF", "-COMPARE=\"\"missing.dwg\"\""});
  EXPECT_NE(compare.status, 0) << compare.out;
  EXPECT_TRUE(Has(compare.out, "Running Compare")) << compare.out;
  EXPECT_FALSE(std::filesystem::exists(box_.InWork("c.pdf")));
  for (const auto& entry : std::filesystem::directory_iterator(box_.work()))
    EXPECT_EQ(entry.path().filename().string().find(".kvpart"), std::string::npos) << entry.path();
}

// A drawing with one polyline through three points on WALLS, closed or open.
std::string PolylineDxf(bool closed) {
  std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  s += "  0\nPOLYLINE\n  8\nWALLS\n 66\n1\n 10\n0\n 20\n0\n 30\n0\n 70\n" + std::string(closed ? "1" : "0") + "\n";
  for (const char* xy : {" 10\n10\n 20\n10\n", " 10\n90\n 20\n10\n", " 10\n90\n 20\n90\n"})
    s += std::string("  0\nVERTEX\n  8\nWALLS\n") + xy + " 30\n0\n";
  return s + "  0\nSEQEND\n  8\nWALLS\n  0\nENDSEC\n  0\nEOF\n";
}

// Closed polylines print half transparent (alpha 127 of 255), open ones opaque.
TEST_F(PdfPrinter, ClosedPolylinesPrintHalfTransparent) {
  KV_REQUIRE_TOOL(PdfTools(), "poppler-utils, qpdf");
  for (const bool closed : {false, true}) {
    box_.Write("poly.dxf", PolylineDxf(closed));
    const ProgramRun run = box_.Run({"poly.dxf", "poly.pdf", "-F=PDF"});
    ASSERT_EQ(run.status, 0) << run.out;
    std::string json;
    ASSERT_TRUE(Tool({"qpdf", "--json=2", "--json-key=qpdf", box_.InWork("poly.pdf")}, json));
    EXPECT_EQ(Has(json, "\"/ca\": 0.498039"), closed) << (closed ? "closed" : "open");
  }
}

// A drawing with a single-line text in a TrueType style.
std::string TrueTypeDxf() {
  std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n";
  s += "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nSTYLE\n 70\n1\n  0\nSTYLE\n  2\nSANS\n 70\n0\n 40\n0\n 41\n1\n"
       " 50\n0\n 71\n0\n 42\n2.5\n  3\nDejaVuSans.ttf\n  4\n\n  0\nENDTAB\n  0\nENDSEC\n";
  s += "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n0\n  7\nSANS\n 10\n0\n 20\n0\n 30\n0\n 40\n10\n  1\n"
       "Kestrel Room 101\n  0\nENDSEC\n  0\nEOF\n";
  return s;
}

// TrueType texts stay text, in an embedded subset of their font.
TEST_F(PdfPrinter, TrueTypeTextIsSelectableText) {
  KV_REQUIRE_TOOL(PdfTools() && kvtest::HaveProgram("pdftotext"), "poppler-utils, qpdf");
  box_.Write("text.dxf", TrueTypeDxf());
  const ProgramRun run = box_.Run({"text.dxf", "text.pdf", "-F=PDF"});
  ASSERT_EQ(run.status, 0) << run.out;
  std::string text, fonts;
  ASSERT_TRUE(Tool({"pdftotext", box_.InWork("text.pdf"), "-"}, text));
  EXPECT_TRUE(Has(text, "Kestrel Room 101")) << text;
  ASSERT_TRUE(Tool({"pdffonts", box_.InWork("text.pdf")}, fonts));
  EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+DejaVuSans +TrueType .* yes +yes"))) << fonts;
}

// A drawing compared with another before the print carries the compare's layers.
TEST_F(PdfPrinter, CompareMarksTheDrawingBeforeThePrint) {
  KV_REQUIRE_TOOL(PdfTools(), "poppler-utils, qpdf");
  box_.Write("before.dxf", LayeredDxf());
  const ProgramRun run = box_.Run({"plan.dxf", "plan.pdf", "-F=PDF", "-COMPARE=\"before.dxf\""});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Running Compare\n")) << run.out;
  const std::vector<std::string> groups = LayerGroups(box_.InWork("plan.pdf"));
  EXPECT_NE(std::find(groups.begin(), groups.end(), "Unchanged"), groups.end());
}

// DWF and DGN inputs come in through the kit's importers; a DWF's model space is only the
// importer's scratch space and is never printed.
TEST(PdfPrinterImports, DwfAndDgnInputsPrint) {
  KV_REQUIRE_TOOL(PdfTools(), "poppler-utils, qpdf");
  const std::string dwf = kvtest::SamplePath("dwf/ezdxf_underlay.dwf");
  const std::string dgn = kvtest::SamplePath("dgn/gdal_smalltest.dgn");
  KV_REQUIRE_FILE(dwf);
  KV_REQUIRE_FILE(dgn);
  ProgramSandbox box;
  box.Write("sheet.dwf", kvtest::Slurp(dwf));
  box.Write("design.dgn", kvtest::Slurp(dgn));
  const ProgramRun sheet = box.Run({"sheet.dwf", "sheet.pdf", "-F=PDF", "-A4", "-LANDSCAPE"});
  ASSERT_EQ(sheet.status, 0) << sheet.out;
  EXPECT_TRUE(Has(sheet.out, "Input DWF File: sheet.dwf\n")) << sheet.out;
  PdfFacts facts = Info(box.InWork("sheet.pdf"));
  EXPECT_EQ(facts.pages, 1);
  EXPECT_EQ(facts.sizes, std::vector<std::string>{"842 x 595"});
  const ProgramRun all = box.Run({"sheet.dwf", "all.pdf", "-F=PDF", "-ALL"});
  ASSERT_EQ(all.status, 0) << all.out;
  EXPECT_FALSE(Has(all.out, "Converting Model Space: Model\n")) << all.out;

  const ProgramRun design = box.Run({"design.dgn", "design.pdf", "-F=PDF"});
  ASSERT_EQ(design.status, 0) << design.out;
  EXPECT_TRUE(Has(design.out, "Input DGN File: design.dgn\n")) << design.out;
  EXPECT_EQ(Info(box.InWork("design.pdf")).pages, 1);
  // The compare belongs to drawing inputs: a DGN input is printed without it.
  const ProgramRun missing = box.Run({"design.dgn", "gone.pdf", "-F=PDF", "-COMPARE=x.dwg"});
  EXPECT_EQ(missing.status, 0) << missing.out;  // a compare name is not used for a DGN input
  EXPECT_FALSE(Has(missing.out, "Running Compare")) << missing.out;
}


// The inked pixels of the first page, rendered by poppler: how many are reddish, greenish, grey.
struct Colours {
  int red = 0, green = 0, grey = 0;
};

Colours PageColours(const std::string& pdf) {
  std::string ppm;
  EXPECT_TRUE(Tool({"pdftoppm", "-r", "10", "-f", "1", "-l", "1", pdf}, ppm));
  Colours c;
  // "P6\n<w> <h>\n255\n" then the pixels.
  std::istringstream head(ppm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  head >> magic >> w >> h >> max;
  const size_t start = static_cast<size_t>(head.tellg()) + 1;
  if (magic != "P6" || ppm.size() < start + size_t(w) * h * 3) return c;
  for (size_t i = start; i + 2 < ppm.size(); i += 3) {
    const int r = static_cast<unsigned char>(ppm[i]), g = static_cast<unsigned char>(ppm[i + 1]),
              b = static_cast<unsigned char>(ppm[i + 2]);
    if (r > 230 && g > 230 && b > 230) continue;  // paper
    if (std::abs(r - g) < 24 && std::abs(g - b) < 24) ++c.grey;
    else if (r > g + 60) ++c.red;
    else if (g > r + 60) ++c.green;
  }
  return c;
}

// The colour modes and the plot-style table: monochrome and greyscale leave no colour; the
// table plots red green and takes precedence over a colour mode.
TEST_F(PdfPrinter, ColourModesAndPlotStyleTable) {
  KV_REQUIRE_TOOL(PdfTools() && kvtest::HaveProgram("pdftoppm"), "poppler-utils, qpdf");
  box_.Write("green.ctb", kvtest::GreenForRedTable());
  const ProgramRun plain = box_.Run({"plan.dxf", "plain.pdf", "-F=PDF"});
  ASSERT_EQ(plain.status, 0) << plain.out;
  const Colours c = PageColours(box_.InWork("plain.pdf"));
  EXPECT_GT(c.red, 0);
  EXPECT_GT(c.green, 0);
  for (const char* mode : {"-BW", "-GS"}) {
    const ProgramRun run = box_.Run({"plan.dxf", "mode.pdf", "-F=PDF", mode});
    ASSERT_EQ(run.status, 0) << run.out;
    const Colours m = PageColours(box_.InWork("mode.pdf"));
    EXPECT_EQ(m.red + m.green, 0) << mode;
    EXPECT_GT(m.grey, 0) << mode;
  }
  const ProgramRun table = box_.Run({"plan.dxf", "table.pdf", "-F=PDF", "-CTB=green.ctb", "-BW"});
  ASSERT_EQ(table.status, 0) << table.out;
  EXPECT_TRUE(Has(table.out, "Using a CTB file and a color mode is mutually exclusive, ignoring color mode\n"))
      << table.out;
  EXPECT_TRUE(Has(table.out, "Using CTB File: green.ctb\n")) << table.out;
  EXPECT_TRUE(Has(table.out, "Adding CTB File \"green.ctb\" to Layout \"Model\"\n")) << table.out;
  const Colours t = PageColours(box_.InWork("table.pdf"));
  EXPECT_EQ(t.red, 0);
  EXPECT_GT(t.green, 0);
}

// A PLT input has no reader: it is refused with a message and a non-zero exit value.
TEST_F(PdfPrinter, PltInputIsRefused) {
  box_.Write("plot.plt", "IN;SP1;PU0,0;PD100,100;\n");
  const ProgramRun run = box_.Run({"plot.plt", "plot.pdf", "-F=PDF"});
  EXPECT_NE(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Error reading DWG file: plot.plt\n")) << run.out;
  EXPECT_FALSE(std::filesystem::exists(box_.InWork("plot.pdf")));
}

struct LayoutCase {
  const char* title;
  std::vector<std::string> options;
  int pages;
  const char* message;  // a line the run prints
};

void PrintTo(const LayoutCase& row, std::ostream* os) { *os << row.title; }

class PdfPrinterLayouts : public testing::TestWithParam<LayoutCase> {};

// The layout choice on a drawing with model space and three paper layouts (Layout1, Layout2 and
// MyLayout, each with entities): one page per chosen layout.
TEST_P(PdfPrinterLayouts, Pages) {
  KV_REQUIRE_TOOL(PdfTools(), "poppler-utils, qpdf");
  const std::string sample = kvtest::SamplePath("dxf/acadsharp_sample_AC1032_ascii.dxf");
  KV_REQUIRE_FILE(sample);
  ProgramSandbox box;
  box.Write("plan.dxf", kvtest::Slurp(sample));
  std::vector<std::string> args{"plan.dxf", "plan.pdf", "-F=PDF"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const ProgramRun run = box.Run(args);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, GetParam().message)) << run.out;
  EXPECT_EQ(Info(box.InWork("plan.pdf")).pages, GetParam().pages);
}

const LayoutCase kLayouts[] = {
    {"AllLayouts", {"-ALL"}, 4, "Converting Model Space: Model\n"},
    {"LayoutNameInOtherCase", {"-LAYOUT=mylayout"}, 1, "Convert Layout: mylayout\n"},
    {"ModelSpace", {"-MODEL"}, 1, "Converting Model Space: Model\n"},
    {"PaperSpace", {"-PAPER"}, 1, "Converting Model Space: MyLayout\n"},
    {"CurrentLayout", {}, 1, "Opening DWG File: plan.dxf\n"},
};
INSTANTIATE_TEST_SUITE_P(Runs, PdfPrinterLayouts, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.title); });

}  // namespace
