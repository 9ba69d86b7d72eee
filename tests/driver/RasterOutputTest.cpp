// The raster outputs, as runs of the program: each file is read back by ImageMagick's identify
// (format, size, depth), never by the program's own reader; the sizing rules are checked on their
// own as well.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <regex>
#include <set>

#include "tests/driver/PlotStyleTables.h"
#include "tests/driver/ProgramRunner.h"
#include "writers/RasterInput.h"
#include "writers/RasterWriter.h"

using kvtest::ProgramRun;
using kvtest::ProgramSandbox;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A DXF drawing of the given lines (x1 y1 x2 y2), on layer 0 in white/black.
std::string LinesDxf(const std::vector<std::array<double, 4>>& lines) {
  std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n";
  s += "  0\nSECTION\n  2\nENTITIES\n";
  for (const auto& l : lines) {
    s += "  0\nLINE\n  8\n0\n 62\n7\n 10\n" + std::to_string(l[0]) + "\n 20\n" + std::to_string(l[1]) +
         "\n 30\n0\n 11\n" + std::to_string(l[2]) + "\n 21\n" + std::to_string(l[3]) + "\n 31\n0\n";
  }
  s += "  0\nENDSEC\n  0\nEOF\n";
  return s;
}

// A 100 x 50 rectangle with its diagonal.
std::string BoxDxf() { return LinesDxf({{0, 0, 100, 0}, {100, 0, 100, 50}, {100, 50, 0, 50}, {0, 50, 0, 0}, {0, 0, 100, 50}}); }

// Runs a tool with an argument vector; its standard output, and whether it exited with 0.
bool Tool(const std::vector<std::string>& arguments, std::string& output) {
  char pattern[] = "/tmp/kvraster-tool-XXXXXX";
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

struct ImageFacts {
  std::string format;
  long width = 0, height = 0;
  int depth = 0;
  std::string compression;
};

// What ImageMagick reads in the file: format, size, bits per channel and compression.
ImageFacts Identify(const std::string& path) {
  ImageFacts facts;
  std::string out;
  EXPECT_TRUE(Tool({"identify", "-format", "%m %w %h %z %C\n", path}, out)) << path << ": " << out;
  std::istringstream in(out);
  in >> facts.format >> facts.width >> facts.height >> facts.depth >> facts.compression;
  return facts;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// No temporary file is left beside the outputs.
bool NoLeftovers(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (Has(entry.path().filename().string(), ".kvpart-")) return false;
  return true;
}

class RasterOutput : public testing::Test {
 protected:
  void SetUp() override { box_.Write("plan.dxf", BoxDxf()); }
  ProgramSandbox box_;
};

struct SizeCase {
  const char* title;
  std::vector<std::string> options;
  const char* output;
  const char* format;  // as identify names it
  long width, height;
};

void PrintTo(const SizeCase& row, std::ostream* os) { *os << row.title; }

class RasterSize : public RasterOutput, public testing::WithParamInterface<SizeCase> {};

// Extents mode on a black background: the rendered picture is all content, so the crop keeps it
// whole and the file has exactly the size the sizing rules give. By DPI the 100 x 50 box is
// 0.5 + DPI x units; by pixel size the larger setting is the longer side.
TEST_P(RasterSize, FileHasTheSizeTheRulesGive) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("identify"), "imagemagick");
  const SizeCase& row = GetParam();
  std::vector<std::string> args{"plan.dxf", row.output};
  args.insert(args.end(), row.options.begin(), row.options.end());
  const ProgramRun run = box_.Run(args);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(Has(run.out, "Output Device is NULL")) << run.out;
  const ImageFacts facts = Identify(box_.InWork(row.output));
  EXPECT_EQ(facts.format, row.format);
  EXPECT_EQ(facts.width, row.width) << run.out;
  EXPECT_EQ(facts.height, row.height) << run.out;
  EXPECT_TRUE(NoLeftovers(box_.work()));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RasterSize,
    testing::Values(SizeCase{"png_by_dpi", {"-F=PNG", "-MODEL", "-BACKGROUND=BLACK", "-DPI=2"}, "plan.png", "PNG", 200, 100},
                    SizeCase{"png_by_size", {"-F=PNG", "-MODEL", "-BACKGROUND=BLACK", "-RSZ=600"}, "plan.png", "PNG", 600, 300},
                    SizeCase{"jpeg_by_dpi", {"-F=JPG", "-MODEL", "-BACKGROUND=BLACK", "-DPI=3"}, "plan.jpg", "JPEG", 300, 150},
                    SizeCase{"tiff_by_size", {"-F=TIFF", "-MODEL", "-BACKGROUND=BLACK", "-RSZ=400"}, "plan.tif", "TIFF", 400, 200},
                    // GIF is reduced to a palette and never cropped: the whole picture.
                    SizeCase{"gif_white", {"-F=GIF", "-MODEL", "-DPI=2"}, "plan.gif", "GIF", 200, 100},
                    // Group 4 (both names) is a 1-bit CCITT TIFF with the margin of the layout mode.
                    SizeCase{"ccitt_by_dpi", {"-F=CCITT", "-MODEL", "-DPI=2"}, "plan.tif", "TIFF", 200, 100},
                    SizeCase{"g4_by_dpi", {"-F=G4", "-MODEL", "-DPI=2"}, "plan.tif", "TIFF", 200, 100}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.title); });

// On a white background the crop keeps the drawn content and drops the blank border; content
// that touches the picture's first row does not make the save fail.
TEST_F(RasterOutput, CropKeepsTheContentOnWhite) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("identify"), "imagemagick");
  const ProgramRun run = box_.Run({"plan.dxf", "plan.png", "-F=PNG", "-MODEL", "-DPI=2", "-MARGIN=0"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const ImageFacts facts = Identify(box_.InWork("plan.png"));
  // One pixel of margin on each side of 200 x 100 pixels is cropped away again.
  EXPECT_GE(facts.width, 196);
  EXPECT_LE(facts.width, 200);
  EXPECT_GE(facts.height, 96);
  EXPECT_LE(facts.height, 100);
}

// A drawing with nothing to draw still gives the whole blank picture.
TEST_F(RasterOutput, BlankPictureIsKeptWhole) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("identify"), "imagemagick");
  box_.Write("empty.dxf", LinesDxf({}));
  const ProgramRun run = box_.Run({"empty.dxf", "empty.png", "-F=PNG", "-RSZ=300"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const ImageFacts facts = Identify(box_.InWork("empty.png"));
  EXPECT_EQ(facts.format, "PNG");
  EXPECT_GT(facts.width, 0);
  EXPECT_GT(facts.height, 0);
}

// A drawing 1e5 units wide at 300 DPI asks for 3e7 pixels: the picture is capped at the largest
// side the run allows (30000 pixels), and a box without height is one pixel high, not a division by zero.
TEST_F(RasterOutput, HugeExtentsAreCappedAndFlatBoxesWork) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("identify"), "imagemagick");
  box_.Write("wide.dxf", LinesDxf({{0, 0, 100000, 0}}));
  const ProgramRun run = box_.Run({"wide.dxf", "wide.png", "-F=PNG", "-MODEL", "-BACKGROUND=BLACK", "-DPI=300"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // ImageMagick's policy refuses pictures over 16000 pixels a side: the PNG's own header is read.
  const std::string png = kvtest::Slurp(box_.InWork("wide.png"));
  ASSERT_GE(png.size(), 24u);
  ASSERT_EQ(png.substr(1, 3), "PNG");
  ASSERT_EQ(png.substr(12, 4), "IHDR");
  auto be32 = [&](size_t at) {
    return (long(uint8_t(png[at])) << 24) | (long(uint8_t(png[at + 1])) << 16) | (long(uint8_t(png[at + 2])) << 8) |
           long(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 30000);
  EXPECT_EQ(be32(20), 1);
}

// An output that cannot be written (its name is taken by a folder) fails the run with a message
// and a non-zero exit, and leaves no temporary file.
TEST_F(RasterOutput, UnwritableOutputFailsAndLeavesNothing) {
  std::filesystem::create_directories(box_.InWork("taken.png"));
  const ProgramRun run = box_.Run({"plan.dxf", "taken.png", "-F=PNG", "-MODEL", "-DPI=2"});
  EXPECT_NE(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "Error saving bitmap")) << run.out;
  EXPECT_TRUE(std::filesystem::is_directory(box_.InWork("taken.png")));
  EXPECT_TRUE(NoLeftovers(box_.work()));
}

// Black and white gives two colours; greyscale an 8-bit grey picture that keeps its full size.
TEST_F(RasterOutput, BlackWhiteAndGreyscale) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("identify"), "imagemagick");
  const std::string sample = kvtest::SamplePath("dxf/ezdxf_colors.dxf");
  KV_REQUIRE_FILE(sample);
  box_.Write("colors.dxf", kvtest::Slurp(sample));
  for (const char* mode : {"-MONO", "-GREY"}) {
    const ProgramRun run = box_.Run({"colors.dxf", "colors.png", "-F=PNG", mode, "-RSZ=500", "-MARGIN=7"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string out;
    ASSERT_TRUE(Tool({"identify", "-format", "%k %[type] %w", box_.InWork("colors.png")}, out)) << out;
    if (std::string(mode) == "-MONO") {
      EXPECT_EQ(out.substr(0, 2), "2 ") << out;
    } else {
      EXPECT_TRUE(Has(out, "Grayscale")) << out;
      // Not cropped: the 1.02 x 500 picture and the margin on both sides.
      EXPECT_TRUE(Has(out, " 524")) << out;
    }
  }
}

// The CALS file: GDAL's CALS driver reads its header (size, density), the header records are
// those of a type 1 file, and the group 4 data decodes (GDAL) to exactly the picture of the
// CCITT TIFF of the same drawing, also when runs are longer than 2560 pixels.
TEST_F(RasterOutput, CalsFileReadsBackLikeTheCcittTiff) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("gdalinfo") && kvtest::HaveProgram("gdal_translate") &&
                      kvtest::HaveProgram("compare") && kvtest::HaveProgram("convert"),
                  "gdal-bin, imagemagick");
  const std::string sample = kvtest::SamplePath("dxf/ezdxf_text_mirror_shx_font.dxf");
  KV_REQUIRE_FILE(sample);
  box_.Write("text.dxf", kvtest::Slurp(sample));
  struct Row {
    const char* drawing;
    const char* size;
    long width;
  };
  for (const Row& row : {Row{"text.dxf", "-RSZ=1600", 1600}, Row{"plan.dxf", "-RSZ=6000", 6000}}) {
    SCOPED_TRACE(row.drawing);
    ProgramRun run = box_.Run({row.drawing, "out.cal", "-F=CALS", "-MODEL", row.size, "-DPI=0"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    run = box_.Run({row.drawing, "out.tif", "-F=CCITT", "-MODEL", row.size, "-BACKGROUND=BLACK"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string info;
    ASSERT_TRUE(Tool({"gdalinfo", box_.InWork("out.cal")}, info)) << info;
    EXPECT_TRUE(Has(info, "Driver: CALS/CALS")) << info;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Size is ([0-9]+), ([0-9]+)"))) << info;
    EXPECT_EQ(std::stol(m[1]), row.width);
    const std::string file = kvtest::Slurp(box_.InWork("out.cal"));
    ASSERT_GT(file.size(), 2048u);
    char pelcount[40];
    std::snprintf(pelcount, sizeof pelcount, "rpelcnt: %06ld,%06ld", std::stol(m[1]), std::stol(m[2]));
    EXPECT_EQ(file.substr(1024, 128).substr(0, 22), pelcount);
    EXPECT_EQ(file.substr(896, 16), "rorient: 000,270");
    EXPECT_EQ(file.substr(1152, 13), "rdensty: 0300");
    EXPECT_EQ(file.substr(1408, 640), std::string(640, ' '));
    std::string out;
    ASSERT_TRUE(Tool({"gdal_translate", "-q", "-of", "PNG", box_.InWork("out.cal"), box_.InWork("cal.png")}, out));
    ASSERT_TRUE(Tool({"convert", box_.InWork("out.tif"), box_.InWork("tif.png")}, out));
    // compare prints the count of differing pixels on standard error and exits 1 when any differ.
    EXPECT_TRUE(Tool({"compare", "-metric", "AE", box_.InWork("cal.png"), box_.InWork("tif.png"), "null:"}, out))
        << "the CALS picture differs from the CCITT TIFF's";
  }
}

// -F=G4 writes the CCITT group 4 TIFF, never a silent success without a file.
TEST_F(RasterOutput, G4WritesTheGroup4Tiff) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("identify"), "imagemagick");
  const ProgramRun run = box_.Run({"plan.dxf", "plan.tif", "-F=G4", "-MODEL", "-DPI=2"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const ImageFacts facts = Identify(box_.InWork("plan.tif"));
  EXPECT_EQ(facts.format, "TIFF");
  EXPECT_EQ(facts.depth, 1);
  EXPECT_EQ(facts.compression, "Group4");
}

// The sizing rules on their own.
struct ExtentsCase {
  const char* title;
  double dx, dy;
  int dpi;
  long width, height;
  bool cals;
  long maxSide;
  long expectWidth, expectHeight;
};

TEST(CalsHeader, Records) {
  const std::string header = CalsHeader(2500, 1800, 0, "December 16, 2026 at 08:23:17");
  ASSERT_EQ(header.size(), 2048u);
  auto record = [&](int n) {
    std::string r = header.substr(size_t(n - 1) * 128, 128);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(record(1), "srcdocid: NONE");
  EXPECT_EQ(record(7), "rtype: 1");
  EXPECT_EQ(record(9), "rpelcnt: 002500,001800");
  EXPECT_EQ(record(10), "rdensty: 0300");
  EXPECT_EQ(record(11).substr(0, 35), "notes: Created by KV2023, version V");
  EXPECT_TRUE(Has(record(11), ", on December 16, 2026 at 08:23:17"));
  for (int n = 12; n <= 16; ++n) EXPECT_EQ(record(n), "");
  EXPECT_EQ(header.find('\0'), std::string::npos);
  EXPECT_EQ(CalsHeader(1, 1, 400, "").substr(1152, 13), "rdensty: 0400");
}

TEST(RasterSizing, Rules) {
  const ExtentsCase cases[] = {
      {"dpi", 100, 50, 2, 0, 0, false, 30000, 200, 100},
      {"cals multiple of 8", 4.01, 1, 200, 0, 0, true, 30000, 808, 200},
      {"settings wide", 200, 100, 0, 1000, 500, false, 30000, 1000, 500},
      {"settings tall", 100, 200, 0, 1000, 500, false, 30000, 500, 1000},
      {"flat box by dpi", 100, 0, 2, 0, 0, false, 30000, 200, 1},
      {"flat box by size", 100, 0, 0, 800, 800, false, 30000, 800, 1},
      {"point", 0, 0, 0, 800, 800, false, 30000, 800, 800},
      {"huge capped", 1e5, 1e5, 300, 0, 0, false, 30000, 16384, 16384},
      {"huge wide capped", 1e5, 1, 300, 0, 0, false, 30000, 30000, 1},
      {"not finite", std::numeric_limits<double>::infinity(), 1, 300, 0, 0, false, 30000, 1, 300},
  };
  for (const ExtentsCase& c : cases) {
    RasterLimits limits;
    limits.maxSide = c.maxSide;
    const RasterPixels size = RasterSizeForExtents(c.dx, c.dy, c.dpi, c.width, c.height, c.cals, limits);
    EXPECT_EQ(size.width, c.expectWidth) << c.title;
    EXPECT_EQ(size.height, c.expectHeight) << c.title;
    EXPECT_LE(static_cast<double>(size.width) * static_cast<double>(size.height), limits.maxPixels) << c.title;
  }
}

}  // namespace

namespace {

// The raster SVG: well-formed, the PNG embedded in Base64 lines of 72 characters that decode to
// a PNG of the declared size, the page list valid JSON also for a name with quotes, ampersands
// and angle brackets (the page's file is the document's own file), and no temporary PNG left behind; SVGZ is the same document gzipped.
TEST_F(RasterOutput, RasterSvgEmbedsThePicture) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("xmllint") && kvtest::HaveProgram("identify") && kvtest::HaveProgram("python3"),
                  "libxml2-utils, imagemagick, python3");
  box_.Write("a\"b&<c>.dxf", BoxDxf());
  for (const char* format : {"-F=SVG", "-F=SVGZ"}) {
    SCOPED_TRACE(format);
    const bool compressed = std::string(format) == "-F=SVGZ";
    const std::string name = compressed ? "a\"b&<c>.svgz" : "a\"b&<c>.svg";
    const ProgramRun run = box_.Run({"a\"b&<c>.dxf", name, format, "-RASTER", "-RSZ=400"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "Create SVG from Bitmap: ") && Has(run.out, name + "\n")) << run.out;
    std::string svgPath = box_.InWork(name);
    if (compressed) {
      std::string out;
      ASSERT_TRUE(Tool({"python3", "-c",
                        "import gzip,sys; open(sys.argv[2],'wb').write(gzip.open(sys.argv[1]).read())", svgPath,
                        box_.InWork("unpacked.svg")},
                       out))
          << out;
      svgPath = box_.InWork("unpacked.svg");
    }
    std::string out;
    ASSERT_TRUE(Tool({"xmllint", "--noout", svgPath}, out)) << out;
    // The page list parses as JSON and names the document.
    ASSERT_TRUE(Tool({"python3", "-c",
                      "import json,sys,xml.dom.minidom as m\n"
                      "d=m.parse(sys.argv[1])\n"
                      "t=[e for e in d.getElementsByTagName('text') if e.getAttribute('id')=='planwright_multiPages'][0]\n"
                      "p=json.loads(''.join(n.data for n in t.childNodes))\n"
                      "print(p['pages'][0]['fileName'])\n"
                      "print(p['pages'][0]['pageName'])",
                      svgPath},
                     out))
        << out;
    EXPECT_EQ(out, name + "\na\"b&<c>\n");
    // Base64 lines of 72 characters that decode to the embedded PNG.
    const std::string svg = kvtest::Slurp(svgPath);
    const size_t start = svg.find("base64,\n");
    ASSERT_NE(start, std::string::npos);
    const size_t end = svg.find('"', start);
    std::istringstream lines(svg.substr(start + 8, end - start - 8));
    std::string line, base64;
    size_t count = 0, shortLines = 0;
    while (std::getline(lines, line)) {
      if (line.empty()) continue;
      ++count;
      if (line.size() != 72) ++shortLines;
      EXPECT_LE(line.size(), 72u);
      base64 += line;
    }
    EXPECT_GT(count, 1u);
    EXPECT_LE(shortLines, 1u);
    const std::string b64 = box_.InWork("embedded.b64");
    box_.Write("embedded.b64", base64);
    ASSERT_TRUE(Tool({"python3", "-c",
                      "import base64,sys; open(sys.argv[2],'wb').write(base64.b64decode(open(sys.argv[1]).read()))",
                      b64, box_.InWork("embedded.png")},
                     out));
    const ImageFacts facts = Identify(box_.InWork("embedded.png"));
    EXPECT_EQ(facts.format, "PNG");
    // The picture is a little larger than the pixel size (its border); the document declares it
    // with its longer side at the pixel size, in its proportions.
    ASSERT_GT(facts.width, 400);
    EXPECT_TRUE(Has(svg, "width = \"400\" height = \"" +
                             std::to_string(static_cast<long>(0.99 + 400.0 * facts.height / facts.width)) + "\""))
        << facts.width << " x " << facts.height;
    // Only the document (and the drawing) are left.
    for (const auto& entry : std::filesystem::directory_iterator(box_.work())) {
      const std::string file = entry.path().filename().string();
      EXPECT_FALSE(Has(file, ".kvpng-") || Has(file, ".kvpart-")) << file;
    }
    std::filesystem::remove(box_.InWork("unpacked.svg"));
  }
}

}  // namespace

namespace {

// Raster inputs: a TIFF, a JPEG and a PNG become SVG, SVGZ and PDF. The PDF opens in poppler with
// the picture and 10 units around it as its page; the SVG embeds a PNG of the picture's size. The
// user's own 'scan.png' beside the output is neither overwritten nor deleted, a PNG input stays,
// and no temporary file is left.
TEST_F(RasterOutput, RasterInputBecomesSvgSvgzAndPdf) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("convert") && kvtest::HaveProgram("pdfinfo") && kvtest::HaveProgram("xmllint") &&
                      kvtest::HaveProgram("python3"),
                  "imagemagick, poppler-utils, libxml2-utils, python3");
  std::string out;
  ASSERT_TRUE(Tool({"convert", "-size", "100x50", "xc:white", "-fill", "black", "-draw", "line 0,0 99,49",
                    box_.InWork("scan.tif")},
                   out));
  ASSERT_TRUE(Tool({"convert", box_.InWork("scan.tif"), box_.InWork("photo.jpg")}, out));
  ASSERT_TRUE(Tool({"convert", box_.InWork("scan.tif"), box_.InWork("picture.png")}, out));
  box_.Write("scan.png", "the user's own file");
  for (const char* input : {"scan.tif", "photo.jpg", "picture.png"}) {
    for (const char* format : {"SVG", "SVGZ", "PDF"}) {
      SCOPED_TRACE(std::string(input) + " to " + format);
      std::string output = std::string("out.") + format;
      for (char& c : output) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const ProgramRun run = box_.Run({input, output, std::string("-F=") + format});
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      const std::string path = box_.InWork(output);
      if (std::string(format) == "PDF") {
        ASSERT_TRUE(Tool({"pdfinfo", path}, out)) << out;
        EXPECT_TRUE(Has(out, "Pages:           1")) << out;
        EXPECT_TRUE(Has(out, "Page size:       120 x 70 pts")) << out;
      } else {
        std::string svg = path;
        if (std::string(format) == "SVGZ") {
          ASSERT_TRUE(Tool({"python3", "-c",
                            "import gzip,sys; open(sys.argv[2],'wb').write(gzip.open(sys.argv[1]).read())", path,
                            box_.InWork("unpacked.svg")},
                           out));
          svg = box_.InWork("unpacked.svg");
        }
        ASSERT_TRUE(Tool({"xmllint", "--noout", svg}, out)) << out;
        EXPECT_TRUE(Has(kvtest::Slurp(svg), "width = \"100\" height = \"50\""));
        std::filesystem::remove(box_.InWork("unpacked.svg"));
      }
      std::filesystem::remove(path);
      EXPECT_EQ(kvtest::Slurp(box_.InWork("scan.png")), "the user's own file");
      EXPECT_TRUE(Exists(box_.InWork("picture.png")));
      for (const auto& entry : std::filesystem::directory_iterator(box_.work())) {
        const std::string file = entry.path().filename().string();
        EXPECT_FALSE(Has(file, ".kvpng-") || Has(file, ".kvpart-")) << file;
      }
    }
  }
  // Raster outputs of a raster input are refused with a message and a failing exit.
  const ProgramRun refused = box_.Run({"scan.tif", "again.png", "-F=PNG"});
  EXPECT_NE(refused.status, 0);
  EXPECT_TRUE(Has(refused.out, "Output Format Not Supported for Direct Raster Conversion")) << refused.out;
  EXPECT_FALSE(Exists(box_.InWork("again.png")));
}

TEST(RasterPdfPage, LongSidesAreLimited) {
  struct Row {
    long w, h;
    double pageWidth, pageHeight;
  };
  for (const Row& row : {Row{100, 50, 120, 70}, Row{20000, 10000, 14400, 7210}, Row{10000, 20000, 7210, 14400},
                         Row{14380, 14380, 14400, 14400}}) {
    double pw = 0, ph = 0, iw = 0, ih = 0;
    RasterPdfPage(row.w, row.h, pw, ph, iw, ih);
    EXPECT_EQ(pw, row.pageWidth) << row.w << "x" << row.h;
    EXPECT_EQ(ph, row.pageHeight) << row.w << "x" << row.h;
  }
}

}  // namespace

namespace {

// Hotspots of a raster SVG: one box per text on the text layers, grouped by layer. Injection
// attempts in the texts stay text: the document is well-formed, the script in onclick is one
// string literal (quotes and markup as escapes), and names read back exactly.
TEST_F(RasterOutput, RasterSvgHotspotsKeepHostileTextsAsText) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("xmllint") && kvtest::HaveProgram("python3"), "libxml2-utils, python3");
  auto text = [](const std::string& layer, int x, int y, const std::string& t) {
    return "  0\nTEXT\n  8\n" + layer + "\n 10\n" + std::to_string(x) + "\n 20\n" + std::to_string(y) +
           "\n 30\n0\n 40\n5\n  1\n" + t + "\n";
  };
  std::string dxf = BoxDxf();
  const std::string hostile = "x')\"<script>alert(1)</script>&y";
  dxf.insert(dxf.find("  0\nENDSEC\n  0\nEOF"),
             text("ROOMS", 10, 10, "Room 1.2/a") + text("ROOMS", 50, 30, hostile) + text("R&D", 10, 30, "Lab"));
  box_.Write("rooms.dxf", dxf);
  const ProgramRun run = box_.Run({"rooms.dxf", "rooms.svg", "-F=SVG", "-RASTER", "-RSZ=400", "-TEXTLAYER=ROOMS;R&D"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::string out;
  ASSERT_TRUE(Tool({"xmllint", "--noout", box_.InWork("rooms.svg")}, out)) << out;
  ASSERT_TRUE(Tool({"python3", "-c",
                    "import sys,re,xml.dom.minidom as m\n"
                    "d=m.parse(sys.argv[1])\n"
                    "for g in d.getElementsByTagName('g'):\n"
                    "  if g.getAttribute('pwjs:layerName'): print('layer', g.getAttribute('id'), g.getAttribute('pwjs:layerName'))\n"
                    "  c=g.getAttribute('onclick')\n"
                    "  if c:\n"
                    "    ok=re.fullmatch(r\"alert\\('[^'\\\"<>&]*'\\)\", c) is not None\n"
                    "    print('click', ok)\n"
                    "for p in d.getElementsByTagName('path'):\n"
                    "  print('room', p.getAttribute('pwjs:roomName'))\n",
                    box_.InWork("rooms.svg")},
                   out))
      << out;
  EXPECT_EQ(out,
            "layer layer_0 rooms\nlayer layer_ROOMS ROOMS\nclick True\nclick True\nlayer layer_R_D R&D\nclick True\n"
            "room Room 1.2/a\nroom " + hostile + "\nroom Lab\n");
}

}  // namespace

namespace {

// The pixel-size option is also the longest side a raster SVG declares: a picture rendered
// larger (by DPI), or a raster input larger than it, is declared at that size in its proportions
// while the embedded PNG keeps all its pixels.
TEST_F(RasterOutput, RasterSvgDeclaresAtMostThePixelSize) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("convert"), "imagemagick");
  std::string out;
  ASSERT_TRUE(Tool({"convert", "-size", "300x100", "xc:white", "-fill", "black", "-draw", "line 0,0 299,99",
                    box_.InWork("scan.tif")},
                   out));
  struct Case {
    const char* title;
    std::vector<std::string> args;
    const char* declared;
  };
  const Case cases[] = {
      {"drawing at 10 DPI, size 400", {"plan.dxf", "plan.svg", "-RASTER", "-MODEL", "-DPI=10", "-RSZ=400"},
       "width = \"400\" height = \"200\""},
      {"drawing at 10 DPI, no size", {"plan.dxf", "plan.svg", "-RASTER", "-MODEL", "-DPI=10"},
       "width = \"1000\" height = \"500\""},
      {"raster input, size 150", {"scan.tif", "scan.svg", "-F=SVG", "-RSZ=150"}, "width = \"150\" height = \"50\""},
      {"raster input, no size", {"scan.tif", "scan.svg", "-F=SVG"}, "width = \"300\" height = \"100\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const ProgramRun run = box_.Run(c.args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string svg = kvtest::Slurp(box_.InWork(c.args[1]));
    EXPECT_TRUE(Has(svg, c.declared)) << svg.substr(0, 1200);
    std::filesystem::remove(box_.InWork(c.args[1]));
  }
}

}  // namespace

namespace {

// A DXF group: code and value lines.
std::string Group(int code, const std::string& value) {
  char head[8];
  std::snprintf(head, sizeof head, "%3d\n", code);
  return head + value + "\n";
}

// A drawing of references to the block DOOR (a 10 x 10 square with the attributes NO, FLOOR and
// NOTE) with the given attribute values (tag, value, invisible), on layer DOORS or on the layer
// HIDDEN, which is off.
std::string DoorsDxf() {
  struct Attribute {
    const char* tag;
    const char* value;
    bool invisible;
  };
  auto insert = [](const char* layer, int x, int y, const std::vector<Attribute>& attributes) {
    std::string s = Group(0, "INSERT") + Group(8, layer) + Group(66, "1") + Group(2, "DOOR") +
                    Group(10, std::to_string(x)) + Group(20, std::to_string(y)) + Group(30, "0");
    for (const Attribute& a : attributes)
      s += Group(0, "ATTRIB") + Group(8, "0") + Group(10, std::to_string(x)) + Group(20, std::to_string(y)) +
           Group(30, "0") + Group(40, "2") + Group(1, a.value) + Group(2, a.tag) + Group(70, a.invisible ? "1" : "0");
    return s + Group(0, "SEQEND") + Group(8, layer);
  };
  std::string s = Group(0, "SECTION") + Group(2, "HEADER") + Group(9, "$ACADVER") + Group(1, "AC1009") + Group(0, "ENDSEC");
  s += Group(0, "SECTION") + Group(2, "TABLES") + Group(0, "TABLE") + Group(2, "LAYER") + Group(70, "3");
  for (const auto& [name, color] : {std::pair<const char*, const char*>{"0", "7"}, {"DOORS", "7"}, {"HIDDEN", "-7"}})
    s += Group(0, "LAYER") + Group(2, name) + Group(70, "0") + Group(62, color) + Group(6, "CONTINUOUS");
  s += Group(0, "ENDTAB") + Group(0, "ENDSEC");
  s += Group(0, "SECTION") + Group(2, "BLOCKS") + Group(0, "BLOCK") + Group(8, "0") + Group(2, "DOOR") +
       Group(70, "2") + Group(10, "0") + Group(20, "0") + Group(30, "0");
  for (const auto& l : std::vector<std::array<int, 4>>{{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}})
    s += Group(0, "LINE") + Group(8, "0") + Group(10, std::to_string(l[0])) + Group(20, std::to_string(l[1])) +
         Group(30, "0") + Group(11, std::to_string(l[2])) + Group(21, std::to_string(l[3])) + Group(31, "0");
  for (const char* tag : {"NO", "FLOOR", "NOTE"})
    s += Group(0, "ATTDEF") + Group(8, "0") + Group(10, "0") + Group(20, "0") + Group(30, "0") + Group(40, "2") +
         Group(1, "") + Group(3, tag) + Group(2, tag) + Group(70, "0");
  s += Group(0, "ENDBLK") + Group(8, "0") + Group(0, "ENDSEC");
  s += Group(0, "SECTION") + Group(2, "ENTITIES");
  s += Group(0, "LINE") + Group(8, "0") + Group(10, "0") + Group(20, "0") + Group(30, "0") + Group(11, "100") +
       Group(21, "50") + Group(31, "0");
  s += insert("DOORS", 10, 10, {{"NO", "101", false}, {"FLOOR", "7", false}, {"NOTE", "x'/><script>&y", true}});
  s += insert("DOORS", 40, 10, {{"NO", " 102 ", false}, {"FLOOR", "-", false}});
  s += insert("DOORS", 70, 10, {{"NO", "-", false}, {"FLOOR", " ", false}});
  s += insert("HIDDEN", 70, 35, {{"NO", "103", false}});
  return s + Group(0, "ENDSEC") + Group(0, "EOF");
}

// Block references with key attributes become hotspots of the raster SVG: named by the key
// values joined with "-" ("-" and empty values left out, values trimmed), a reference without a
// key value or on a layer that is off has none; each carries its attributes with values as
// attribute elements (an invisible one hidden, a hostile value kept as text), none with
// -IGNOREATTRIBUTES.
TEST_F(RasterOutput, RasterSvgHotspotsOfBlockReferencesWithKeyAttributes) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("xmllint") && kvtest::HaveProgram("python3"), "libxml2-utils, python3");
  box_.Write("doors.dxf", DoorsDxf());
  const std::string listing =
      "import sys,xml.dom.minidom as m\n"
      "d=m.parse(sys.argv[1])\n"
      "for g in d.getElementsByTagName('g'):\n"
      "  if g.getAttribute('pwjs:layerName') == 'DOORS': print('layer', g.getAttribute('id'))\n"
      "for p in d.getElementsByTagName('path'):\n"
      "  print('door', p.getAttribute('pwjs:roomName'), p.getAttribute('pwjs:roomId'))\n"
      "for a in d.getElementsByTagName('attributes'):\n"
      "  print('attributes', a.getAttribute('id'), a.getAttribute('pwjs:roomId'))\n"
      "for a in d.getElementsByTagName('attribute'):\n"
      "  print(' ', a.getAttribute('id'), a.getAttribute('pwjs:tag'), a.getAttribute('pwjs:value'), a.getAttribute('visibility'))\n";
  struct Case {
    const char* title;
    std::vector<std::string> extra;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"with attributes", {},
       "layer layer_DOORS\ndoor 101-7 101-7\ndoor 102 102\nattributes pw_1_0 101-7\nattributes pw_2_0 102\n"
       "  pw_1_1 NO 101 \n  pw_1_2 FLOOR 7 \n  pw_1_3 NOTE x'/><script>&y hidden\n  pw_2_1 NO 102 \n"},
      {"ignoring attributes", {"-IGNOREATTRIBUTES"}, "layer layer_DOORS\ndoor 101-7 101-7\ndoor 102 102\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> args{"doors.dxf", "doors.svg", "-RASTER", "-RSZ=400", "-BN=DOOR", "-AK=NO;FLOOR"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramRun run = box_.Run(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string out;
    ASSERT_TRUE(Tool({"xmllint", "--noout", box_.InWork("doors.svg")}, out)) << out;
    ASSERT_TRUE(Tool({"python3", "-c", listing, box_.InWork("doors.svg")}, out)) << out;
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace

namespace {

// Three rooms (closed polylines on ROOMS, handles 1A0, 1B0, 1C0) of 40 x 30, 60 x 30 and 100 x 20;
// room names on NAMES (one hostile) in the first two; a text on ATTS in the first; a reference
// of the block TAG with the key attribute NO = 205 in the second.
std::string RoomsDxf() {
  auto room = [](const char* handle, int x0, int y0, int x1, int y1) {
    std::string s = Group(0, "LWPOLYLINE") + Group(5, handle) + Group(100, "AcDbEntity") + Group(8, "ROOMS") +
                    Group(100, "AcDbPolyline") + Group(90, "4") + Group(70, "1");
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
      s += Group(10, std::to_string(x)) + Group(20, std::to_string(y));
    return s;
  };
  auto text = [](const char* layer, int x, int y, const std::string& t) {
    return Group(0, "TEXT") + Group(8, layer) + Group(10, std::to_string(x)) + Group(20, std::to_string(y)) +
           Group(30, "0") + Group(40, "2") + Group(1, t);
  };
  std::string s = Group(0, "SECTION") + Group(2, "HEADER") + Group(9, "$ACADVER") + Group(1, "AC1015") + Group(0, "ENDSEC");
  s += Group(0, "SECTION") + Group(2, "BLOCKS") + Group(0, "BLOCK") + Group(8, "0") + Group(2, "TAG") + Group(70, "2") +
       Group(10, "0") + Group(20, "0") + Group(30, "0") + Group(0, "ATTDEF") + Group(8, "0") + Group(10, "0") +
       Group(20, "0") + Group(30, "0") + Group(40, "2") + Group(1, "") + Group(3, "NO") + Group(2, "NO") +
       Group(70, "0") + Group(0, "ENDBLK") + Group(8, "0") + Group(0, "ENDSEC");
  s += Group(0, "SECTION") + Group(2, "ENTITIES");
  s += room("1A0", 0, 0, 40, 30) + room("1B0", 40, 0, 100, 30) + room("1C0", 0, 30, 100, 50);
  s += text("NAMES", 10, 10, "Room 1.2/a") + text("NAMES", 60, 10, "x')\"<b>&y") + text("ATTS", 15, 20, "Area 12");
  s += Group(0, "INSERT") + Group(8, "0") + Group(66, "1") + Group(2, "TAG") + Group(10, "70") + Group(20, "20") +
       Group(30, "0") + Group(0, "ATTRIB") + Group(8, "0") + Group(10, "70") + Group(20, "20") + Group(30, "0") +
       Group(40, "2") + Group(1, "205") + Group(2, "NO") + Group(70, "0") + Group(0, "SEQEND") + Group(8, "0");
  return s + Group(0, "ENDSEC") + Group(0, "EOF");
}

// Rooms become outline hotspots of the raster SVG. With room and text layers each room holding
// a text is named by it (on the text's layer; a room without a text has none) and lists the
// texts of the attribute layers lying in it; with room layers only every room is a hotspot on
// the room layer, named by the key attribute of a block reference standing in it, else by its
// handle. The outline is an open path of offsets with two decimals; hostile names stay text.
TEST_F(RasterOutput, RasterSvgHotspotsOfRooms) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("xmllint") && kvtest::HaveProgram("python3"), "libxml2-utils, python3");
  box_.Write("rooms.dxf", RoomsDxf());
  const std::string listing =
      "import sys,re,xml.dom.minidom as m\n"
      "d=m.parse(sys.argv[1])\n"
      "for g in d.getElementsByTagName('g'):\n"
      "  if g.getAttribute('pwjs:layerName') in ('NAMES','ROOMS'): print('layer', g.getAttribute('pwjs:layerName'))\n"
      "  c=g.getAttribute('onclick')\n"
      "  if c: print('click', re.fullmatch(r\"alert\\('[^'\\\"<>&]*'\\)\", c) is not None)\n"
      "for p in d.getElementsByTagName('path'):\n"
      "  print('room', p.getAttribute('pwjs:roomName'), re.sub(r'[0-9.]+', '#', p.getAttribute('d')))\n"
      "for a in d.getElementsByTagName('attribute'):\n"
      "  print(' ', a.getAttribute('id'), a.getAttribute('tag'), a.getAttribute('pwjs:value'), a.getAttribute('pwjs:roomId'))\n";
  struct Case {
    const char* title;
    std::vector<std::string> extra;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"rooms named by texts", {"-RL=ROOMS", "-TL=NAMES", "-KL=ATTS"},
       "layer NAMES\nclick True\nclick True\nroom Room 1.2/a M#,#h#v-#h-#\nroom x')\"<b>&y M#,#h#v-#h-#\n"
       "  pw_1_1 ATTS Area 12 NODE_1\n"},
      {"rooms only", {"-RL=ROOMS", "-AK=NO"},
       "layer ROOMS\nclick True\nclick True\nclick True\nroom 1A0 M#,#h#v-#h-#\nroom 205 M#,#h#v-#h-#\n"
       "room 1C0 M#,#h#v-#h-#\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> args{"rooms.dxf", "rooms.svg", "-RASTER", "-RSZ=400"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramRun run = box_.Run(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string out;
    ASSERT_TRUE(Tool({"xmllint", "--noout", box_.InWork("rooms.svg")}, out)) << out;
    ASSERT_TRUE(Tool({"python3", "-c", listing, box_.InWork("rooms.svg")}, out)) << out;
    EXPECT_EQ(out, c.expected);
  }
  // The first room, 40 x 30 drawing units from the drawing's corner, in pixels of the picture.
  const std::string svg = kvtest::Slurp(box_.InWork("rooms.svg"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("pwjs:roomName='1A0' pwjs:roomId='1A0' d=\"M([0-9.]+),([0-9.]+)h([0-9.]+)v-([0-9.]+)h-([0-9.]+)\"")))
      << svg.substr(svg.find("cyan"));
  EXPECT_NEAR(std::stod(m[3]) / std::stod(m[4]), 40.0 / 30.0, 0.01);
  EXPECT_EQ(m[3], m[5]);
  EXPECT_NE(m[3].str().find('.'), std::string::npos);
  EXPECT_EQ(m[3].str().size() - m[3].str().find('.'), 3u);
}

}  // namespace

namespace {

// The older numbers of the raster formats (9 to 14) write byte for byte the file of the current
// number of the same format.
TEST_F(RasterOutput, OlderFormatNumbersWriteTheSameFiles) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("identify"), "imagemagick");
  struct Row {
    const char *older, *current, *extension, *format;
  };
  for (const Row& row : {Row{"9", "2000", "jpg", "JPEG"}, Row{"10", "2002", "gif", "GIF"}, Row{"11", "2001", "png", "PNG"},
                         Row{"12", "2003", "tif", "TIFF"}, Row{"13", "2103", "tif", "TIFF"},
                         Row{"14", "2103", "tif", "TIFF"}}) {
    SCOPED_TRACE(std::string("-F=") + row.older);
    const std::string older = std::string("older.") + row.extension, current = std::string("current.") + row.extension;
    ProgramRun run = box_.Run({"plan.dxf", older, std::string("-F=") + row.older, "-MODEL", "-DPI=2"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    run = box_.Run({"plan.dxf", current, std::string("-F=") + row.current, "-MODEL", "-DPI=2"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Identify(box_.InWork(older)).format, row.format);
    const std::string written = kvtest::Slurp(box_.InWork(older));
    EXPECT_FALSE(written.empty());
    EXPECT_TRUE(written == kvtest::Slurp(box_.InWork(current))) << "the files differ";
  }
}

// The raster SVG's metadata ends with the viewer's placeholder group and images unless
// -NOPLACEHOLDER is given; with -POSTFIX the drawing coordinates text's id carries "_" and three
// random letters or digits. Raster inputs made into SVG follow the same rules (they have no
// drawing coordinates).
TEST_F(RasterOutput, RasterSvgPlaceholdersAndIdPostfix) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("xmllint") && kvtest::HaveProgram("convert"), "libxml2-utils, imagemagick");
  std::string out;
  ASSERT_TRUE(Tool({"convert", "-size", "100x50", "xc:white", "-fill", "black", "-draw", "line 0,0 99,49",
                    box_.InWork("scan.tif")},
                   out));
  struct Row {
    const char* title;
    std::vector<std::string> args;
    bool placeholders, postfix, coordinates;
  };
  const Row rows[] = {
      {"drawing", {"plan.dxf", "out.svg", "-RASTER", "-MODEL", "-DPI=2"}, true, false, true},
      {"drawing without placeholders", {"plan.dxf", "out.svg", "-RASTER", "-MODEL", "-DPI=2", "-NOPLACEHOLDER"}, false, false, true},
      {"drawing with postfix", {"plan.dxf", "out.svg", "-RASTER", "-MODEL", "-DPI=2", "-POSTFIX"}, true, true, true},
      {"raster input", {"scan.tif", "out.svg", "-F=SVG"}, true, false, false},
      {"raster input without placeholders", {"scan.tif", "out.svg", "-F=SVG", "-NOPLACEHOLDER"}, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    const ProgramRun run = box_.Run(row.args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_TRUE(Tool({"xmllint", "--noout", box_.InWork("out.svg")}, out)) << out;
    const std::string svg = kvtest::Slurp(box_.InWork("out.svg"));
    std::smatch size;
    ASSERT_TRUE(std::regex_search(svg, size, std::regex("width = \"([0-9]+)\" height = \"([0-9]+)\"")));
    const std::string placeholders = "</text>\n<g id=\"pw_placeholder_g1\" />\n<image id=\"pw_placeholder_i1\" href=\" \" />\n"
                                     "</metadata>\n<image id=\"pw_imagedata_1\" x=\"0\" y=\"0\" width=\"" +
                                     size[1].str() + "\" height=\"" + size[2].str() + "\" />\n<g id=\"pw_main_drawing\">";
    if (row.placeholders) {
      EXPECT_TRUE(Has(svg, placeholders)) << svg.substr(0, 2500);
    } else {
      EXPECT_TRUE(Has(svg, "</text>\n</metadata>\n<g id=\"pw_main_drawing\">")) << svg.substr(0, 2500);
      EXPECT_FALSE(Has(svg, "pw_placeholder") || Has(svg, "pw_imagedata_1"));
    }
    const bool plain = Has(svg, "<text id=\"planwright_drawingCoordinates\">");
    const bool suffixed = std::regex_search(svg, std::regex("<text id=\"planwright_drawingCoordinates_[a-z0-9]{3}\">"));
    EXPECT_EQ(plain, row.coordinates && !row.postfix);
    EXPECT_EQ(suffixed, row.coordinates && row.postfix);
    std::filesystem::remove(box_.InWork("out.svg"));
  }
}

// The box of the dark pixels of a PDF's page rendered at 72 pixels per inch (one pixel per PDF
// unit, y downwards): "left top right bottom" (right and bottom exclusive), and the page's size.
std::string InkOfPdfPage(const std::string& pdf, const std::string& folder) {
  std::string out;
  EXPECT_TRUE(Tool({"pdftoppm", "-r", "72", "-gray", "-singlefile", pdf, folder + "/page"}, out)) << out;
  EXPECT_TRUE(Tool({"python3", "-c",
                    "import sys\n"
                    "d=open(sys.argv[1],'rb').read()\n"
                    "p=d.split(maxsplit=4)\n"
                    "w,h=int(p[1]),int(p[2]); px=p[4][-w*h:]\n"
                    "xs=[i%w for i in range(w*h) if px[i]<128]; ys=[i//w for i in range(w*h) if px[i]<128]\n"
                    "print(w,h,min(xs),min(ys),max(xs)+1,max(ys)+1)",
                    folder + "/page.pgm"},
                   out))
      << out;
  std::filesystem::remove(folder + "/page.pgm");
  return out;
}

// A raster input's PDF: on a paper size the picture sits in the lower left corner, scaled to fit
// the page in its proportions (a picture wider than tall turns the paper unless an orientation is
// given); crop margins cut the picture before it is placed, and the cut-off pixels are not in the
// file. The ink box is checked within a pixel.
TEST_F(RasterOutput, RasterPdfPaperAndCrop) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("convert") && kvtest::HaveProgram("pdfinfo") && kvtest::HaveProgram("pdftoppm") &&
                      kvtest::HaveProgram("pdfimages") && kvtest::HaveProgram("python3"),
                  "imagemagick, poppler-utils, python3");
  std::string out;
  // Black all over; and white with black just where the crop below keeps (columns 10 to 79, rows
  // 5 to 34), so that a crop of the wrong part shows white.
  ASSERT_TRUE(Tool({"convert", "-size", "100x50", "xc:black", box_.InWork("black.tif")}, out));
  ASSERT_TRUE(Tool({"convert", "-size", "100x50", "xc:white", "-fill", "black", "-draw", "rectangle 10,5 79,34",
                    box_.InWork("framed.png")},
                   out));
  struct Row {
    const char* title;
    const char* input;
    std::vector<std::string> options;
    const char* page;   // as pdfinfo gives it
    const char* image;  // the embedded picture's width and height, as pdfimages lists them
    int left, top, right, bottom;
  };
  const Row rows[] = {
      {"letter, turned for a wide picture", "black.tif", {"-LETTER"}, "792 x 612", "100 50", 0, 216, 792, 612},
      {"letter, portrait given", "black.tif", {"-LETTER", "-PORTRAIT"}, "612 x 792", "100 50", 0, 486, 612, 792},
      {"A4 landscape", "black.tif", {"-A=4", "-LANDSCAPE"}, "841.89 x 595.276", "100 50", 0, 174, 842, 595},
      {"no paper, cropped", "framed.png", {"-CROPL=10", "-CROPR=20", "-CROPT=5", "-CROPB=15"}, "90 x 50", "70 30", 10, 10,
       80, 40},
      {"letter, cropped", "framed.png", {"-CROPL=10", "-CROPR=20", "-CROPT=5", "-CROPB=15", "-LETTER"}, "792 x 612",
       "70 30", 0, 273, 792, 612},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    std::vector<std::string> args{row.input, "out.pdf", "-F=PDF"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ProgramRun run = box_.Run(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_TRUE(Tool({"pdfinfo", box_.InWork("out.pdf")}, out)) << out;
    EXPECT_TRUE(Has(out, std::string("Page size:       ") + row.page + " pts")) << out;
    ASSERT_TRUE(Tool({"pdfimages", "-list", box_.InWork("out.pdf")}, out)) << out;
    std::istringstream lines(out);
    std::string line, header, rule, first;
    std::getline(lines, header), std::getline(lines, rule), std::getline(lines, first);
    std::istringstream fields(first);
    std::string page, num, type, width, height;
    fields >> page >> num >> type >> width >> height;
    EXPECT_EQ(width + " " + height, row.image) << out;
    std::istringstream ink(InkOfPdfPage(box_.InWork("out.pdf"), box_.work()));
    int w = 0, h = 0, left = 0, top = 0, right = 0, bottom = 0;
    ink >> w >> h >> left >> top >> right >> bottom;
    EXPECT_NEAR(left, row.left, 1);
    EXPECT_NEAR(top, row.top, 1);
    EXPECT_NEAR(right, row.right, 1);
    EXPECT_NEAR(bottom, row.bottom, 1);
    std::filesystem::remove(box_.InWork("out.pdf"));
  }
  // The PNG input is never deleted, and nothing is left beside the output.
  EXPECT_TRUE(Exists(box_.InWork("framed.png")));
  for (const auto& entry : std::filesystem::directory_iterator(box_.work())) {
    const std::string file = entry.path().filename().string();
    EXPECT_FALSE(Has(file, ".kvpng-") || Has(file, ".kvpart-") || Has(file, "_temp")) << file;
  }
}

// Crop margins that do not fit the picture (or leave nothing of it, or are negative) are refused:
// the reason, a failing exit, no PDF.
TEST_F(RasterOutput, RasterPdfCropThatDoesNotFitIsRefused) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("convert"), "imagemagick");
  std::string out;
  ASSERT_TRUE(Tool({"convert", "-size", "100x50", "xc:black", box_.InWork("black.png")}, out));
  struct Row {
    std::vector<std::string> crop;
    const char* message;
  };
  const Row rows[] = {
      {{"-CROPT=30", "-CROPB=21"}, "Crop parameters exceed Raster Height\n   Raster Height: 50\n   Crop Top:      30\n"
                                   "   Crop Bottom:   21"},
      {{"-CROPL=60", "-CROPR=41"}, "Crop parameters exceed Raster Width\n   Raster Width: 100\n   Crop Left:    60\n"
                                   "   Crop Right:   41"},
      {{"-CROPL=60", "-CROPR=40"}, "Crop parameters leave no Raster"},
      {{"-CROPL=5", "-CROPT=-3"}, "Crop parameters must not be negative"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    std::vector<std::string> args{"black.png", "out.pdf", "-F=PDF"};
    args.insert(args.end(), row.crop.begin(), row.crop.end());
    const ProgramRun run = box_.Run(args);
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(Has(run.out, row.message)) << run.out;
    EXPECT_FALSE(Exists(box_.InWork("out.pdf")));
    EXPECT_TRUE(NoLeftovers(box_.work()));
  }
  EXPECT_TRUE(Exists(box_.InWork("black.png")));
}

}  // namespace

namespace {

// Layout mode (no -MODEL): a sheet is sized by the box its overall viewport shows once zoomed to
// its extents, here the paper-space frame of 200 x 100 units around a model-space viewport
// (sheet_layout.dxf, made with ezdxf: a 100 x 50 box in model space, a layout "Sheet" with the
// frame and the viewport, TILEMODE 0). By DPI each side is 0.5 + DPI x units; by pixel size the
// height follows the width setting and the box's proportions while the width keeps 1.02 x the
// setting. Model space has no overall viewport: a drawing that saved no view is shown at its
// extents at the initial size, 1.02 x the setting on both sides. The black background keeps the
// whole rendered picture through the crop.
TEST_F(RasterOutput, LayoutModeIsSizedByTheOverallViewport) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("identify"), "imagemagick");
  const std::string sheet = std::string(KV_TEST_DATA_DIR) + "/drawings/sheet_layout.dxf";
  struct Row {
    const char* title;
    std::string drawing;
    std::vector<std::string> options;
    long width, height;
  };
  const Row rows[] = {
      {"sheet by DPI", sheet, {"-DPI=2"}, 400, 200},
      {"sheet by pixel size", sheet, {"-RSZ=600"}, 612, 300},
      // CALS records the bitmap's size: the picture and, in layout mode, the margin around it.
      {"CALS sheet by DPI", sheet, {"-F=CALS", "-DPI=3"}, 600, 300},
      {"CALS sheet by DPI with a margin", sheet, {"-F=CALS", "-DPI=3", "-MARGIN=10"}, 620, 320},
      {"model space without saved view", "plan.dxf", {"-RSZ=400"}, 408, 408},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    const bool cals = std::find(row.options.begin(), row.options.end(), "-F=CALS") != row.options.end();
    const std::string output = cals ? "out.cal" : "out.png";
    std::vector<std::string> args{row.drawing, output, "-F=PNG", "-BACKGROUND=BLACK"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ProgramRun run = box_.Run(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    if (cals) {
      const std::string header = kvtest::Slurp(box_.InWork(output));
      char expected[40];
      std::snprintf(expected, sizeof expected, "rpelcnt: %06ld,%06ld", row.width, row.height);
      EXPECT_EQ(header.substr(1024, 22), expected);
    } else {
      const ImageFacts facts = Identify(box_.InWork(output));
      EXPECT_EQ(facts.width, row.width) << run.out;
      EXPECT_EQ(facts.height, row.height) << run.out;
    }
    std::filesystem::remove(box_.InWork(output));
  }
}

// -SAMESIZE: what lies on the layer "fdsExtraLayerDoNotConvert" is not drawn into the picture.
// The box with a cross inside it on that layer (clear of the box's own lines), on a black
// background: without the option the cross's white lines are in the picture, with it they are
// not. The cross lies within the box, so both pictures have the box's size.
TEST_F(RasterOutput, KeepSameSizeLeavesTheDoNotConvertLayerOut) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("convert"), "imagemagick");
  std::string dxf = BoxDxf();
  std::string cross;
  for (const auto& l : std::vector<std::array<int, 4>>{{72, 8, 88, 18}, {72, 18, 88, 8}})
    cross += "  0\nLINE\n  8\nfdsExtraLayerDoNotConvert\n 62\n7\n 10\n" + std::to_string(l[0]) + "\n 20\n" +
             std::to_string(l[1]) + "\n 30\n0\n 11\n" + std::to_string(l[2]) + "\n 21\n" + std::to_string(l[3]) +
             "\n 31\n0\n";
  dxf.insert(dxf.find("  0\nENDSEC\n  0\nEOF"), cross);
  box_.Write("marked.dxf", dxf);
  for (const bool sameSize : {false, true}) {
    SCOPED_TRACE(sameSize ? "-SAMESIZE" : "without -SAMESIZE");
    std::vector<std::string> args{"marked.dxf", "out.png", "-F=PNG", "-MODEL", "-DPI=2", "-BACKGROUND=BLACK"};
    if (sameSize) args.push_back("-SAMESIZE");
    const ProgramRun run = box_.Run(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string out;
    ASSERT_TRUE(Tool({"convert", box_.InWork("out.png"), "-format", "%w %h", "info:"}, out)) << out;
    EXPECT_EQ(out, "200 100");
    // The cross covers columns 144 to 176 and rows 64 to 84 (y downwards).
    ASSERT_TRUE(
        Tool({"convert", box_.InWork("out.png"), "-crop", "40x28+140+60", "+repage", "-format", "%[max]", "info:"}, out))
        << out;
    EXPECT_EQ(std::stol(out) > 30000, !sameSize) << "brightest value where the cross lies: " << out;
    std::filesystem::remove(box_.InWork("out.png"));
  }
}

}  // namespace

namespace {

// The steps of a raster run named in its verbose output, in order: the size worked out from the
// pixel size settings, the picture's rendering and the writer's steps for a full-colour, a
// palette and a 1-bit output; a raster input's PDF names its picture and its file.
TEST_F(RasterOutput, VerboseRunNamesItsSteps) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("convert"), "imagemagick");
  struct Row {
    const char* title;
    std::vector<std::string> args;
    std::vector<std::string> steps;
  };
  const std::vector<std::string> colour = {"Allocate Bitmap", "Process Background", "Fill Image Background",
                                           "Process Image", "Delete Temporary ScanLine Array"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Row rows[] = {
      {"PNG by pixel size",
       {"plan.dxf", "out.png", "-F=PNG", "-MODEL", "-RSZ=300", "-VERBOSE"},
       with({"ConvertToRaster", "DrawingWidth: 300", "DrawingHeight: 300", "Width: 300", "Height: 150",
             "Set Output Format: 2001"},
            with(colour, {"Free bitmap"}))},
      {"GIF", {"plan.dxf", "out.gif", "-F=GIF", "-MODEL", "-DPI=2", "-VERBOSE"},
       with(colour, {"Change Color Depth", "Free bitmap"})},
      {"CCITT", {"plan.dxf", "out.tif", "-F=CCITT", "-MODEL", "-DPI=2", "-VERBOSE"}, {"Create Monochrome Bitmap"}},
      {"raster input to PDF", {"plan.png", "out.pdf", "-F=PDF", "-VERBOSE"}, {"PDF Image: plan.png", "Create PDF File: out.pdf"}},
  };
  std::string out;
  ASSERT_TRUE(Tool({"convert", "-size", "40x20", "xc:white", box_.InWork("plan.png")}, out)) << out;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    const ProgramRun run = box_.Run(row.args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    size_t at = 0;
    for (const std::string& step : row.steps) {
      const size_t found = run.out.find(step + "\n", at);
      EXPECT_NE(found, std::string::npos) << step << " (in order) in:\n" << run.out;
      if (found != std::string::npos) at = found + step.size();
    }
    if (row.title == std::string("CCITT")) EXPECT_FALSE(Has(run.out, "Allocate Bitmap")) << run.out;
  }
}

}  // namespace

namespace {

// A raster SVG's names: only the final extension counts, in any case. The document is written
// under the output name itself ("a.svg.b.svgz" keeps its inner ".svg", "Plan.SVGZ" stays
// "Plan.SVGZ"), an SVGZ is gzip data, and nothing else is left in the folder.
TEST_F(RasterOutput, RasterSvgNamesChangeOnlyTheFinalExtension) {
  struct Row {
    const char* output;
    const char* format;
    bool compressed;
  };
  for (const Row& row : {Row{"a.svg.b.svgz", "-F=SVGZ", true}, Row{"Plan.SVGZ", "-F=SVGZ", true},
                         Row{"c.svgz.svg", "-F=SVG", false}, Row{"d.png.svg", "-F=SVG", false}}) {
    SCOPED_TRACE(row.output);
    const ProgramRun run = box_.Run({"plan.dxf", row.output, row.format, "-RASTER", "-RSZ=200"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string written = kvtest::Slurp(box_.InWork(row.output));
    ASSERT_GT(written.size(), 2u);
    if (row.compressed) {
      EXPECT_EQ(written.substr(0, 2), "\x1f\x8b");
    } else {
      EXPECT_EQ(written.substr(0, 5), "<?xml");
    }
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(box_.work()))
      files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"plan.dxf", row.output}));
    std::filesystem::remove(box_.InWork(row.output));
  }
}

}  // namespace

namespace {

// The colour of one pixel of a file as ImageMagick reads it: "#RRGGBB".
std::string PixelHex(const std::string& path, int x, int y) {
  std::string out;
  EXPECT_TRUE(Tool({"convert", path, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8",
                    "txt:-"},
                   out))
      << out;
  std::smatch m;
  return std::regex_search(out, m, std::regex("#[0-9A-F]{6}")) ? m.str() : out;
}

// The background code chooses the palette and the background of the rendering: white (255) and
// black (0) as named, grey A8A8A8 behind black lines for grey (254) and for any other code. The
// sample pixel lies in the box where nothing is drawn; the lines are the darkest pixels on a
// light background and the brightest on black.
TEST_F(RasterOutput, BackgroundCodesChooseBackgroundAndPalette) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("convert"), "imagemagick");
  struct Row {
    const char* code;
    const char* background;
    bool darkLines;
  };
  for (const Row& row : {Row{"255", "#FFFFFF", true}, Row{"0", "#000000", false}, Row{"254", "#A8A8A8", true},
                         Row{"7", "#A8A8A8", true}}) {
    SCOPED_TRACE(std::string("-B=") + row.code);
    const ProgramRun run = box_.Run({"plan.dxf", "out.png", "-F=PNG", "-MODEL", "-DPI=2", std::string("-B=") + row.code});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string size;
    ASSERT_TRUE(Tool({"convert", box_.InWork("out.png"), "-format", "%w %h %[min] %[max]", "info:"}, size)) << size;
    std::istringstream in(size);
    long w = 0, h = 0;
    double low = 0, high = 0;
    in >> w >> h >> low >> high;
    ASSERT_GT(w, 100) << size;
    // A quarter across and a quarter down: inside the box, above its diagonal.
    EXPECT_EQ(PixelHex(box_.InWork("out.png"), static_cast<int>(w / 4), static_cast<int>(h / 4)), row.background);
    if (row.darkLines) {
      EXPECT_LT(low, 65535 * 0.25) << size;
    } else {
      EXPECT_GT(high, 65535 * 0.75) << size;
    }
    std::filesystem::remove(box_.InWork("out.png"));
  }
}

}  // namespace

namespace {

// The plot style table of -CTB colours the raster picture: a red box is drawn green with the
// table (and the run log names it, "CTB File"); without a table, with one that is not found and
// with one that holds no table the run goes on in the drawing's own colours, the log naming no
// table for the missing one.
TEST_F(RasterOutput, PlotStyleTableColoursThePicture) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("convert"), "imagemagick");
  std::string dxf = LinesDxf({{0, 0, 100, 0}, {100, 0, 100, 50}, {100, 50, 0, 50}, {0, 50, 0, 0}});
  for (size_t at = dxf.find(" 62\n7\n"); at != std::string::npos; at = dxf.find(" 62\n7\n", at)) dxf.replace(at, 6, " 62\n1\n");
  box_.Write("red.dxf", dxf);
  box_.Write("green.ctb", kvtest::GreenForRedTable());
  box_.Write("junk.ctb", "no plot styles here");
  struct Row {
    const char* title;
    std::vector<std::string> options;
    bool green;
    bool logged;  // the log has the "CTB File" line
  };
  const Row rows[] = {
      {"no table", {}, false, false},
      {"green table", {"-CTB=green.ctb"}, true, true},
      {"missing table", {"-CTB=missing.ctb"}, false, false},
      {"not a table", {"-CTB=junk.ctb"}, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    std::vector<std::string> args{"red.dxf", "out.png", "-F=PNG", "-MODEL", "-DPI=2", "-LOG"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ProgramRun run = box_.Run(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string means;
    ASSERT_TRUE(Tool({"convert", box_.InWork("out.png"), "-format", "%[fx:mean.r] %[fx:mean.g]", "info:"}, means))
        << means;
    std::istringstream in(means);
    double red = 0, green = 0;
    in >> red >> green;
    // On white the red lines take from green, the green ones from red.
    EXPECT_EQ(red < green, row.green) << means;
    EXPECT_GT(std::fabs(red - green), 0.01) << means;
    const std::string log = kvtest::Slurp(box_.InWork("out.log"));
    EXPECT_EQ(Has(log, "\nCTB File: "), row.logged) << log;
    std::filesystem::remove(box_.InWork("out.png"));
    std::filesystem::remove(box_.InWork("out.log"));
  }
}

}  // namespace
