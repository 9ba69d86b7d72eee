// The raster outputs, as runs of the program: each file is read back by ImageMagick's identify
// (format, size, depth), never by the program's own reader; the sizing rules are checked on their
// own as well.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <regex>

#include "ProgramRunner.h"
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

// An output that cannot be written fails the run and leaves no file.
TEST_F(RasterOutput, UnwritableOutputFailsAndLeavesNothing) {
  std::filesystem::create_directories(box_.InWork("locked"));
  ::chmod(box_.InWork("locked").c_str(), 0555);
  const ProgramRun run = box_.Run({"plan.dxf", "locked/plan.png", "-F=PNG", "-MODEL", "-DPI=2"});
  ::chmod(box_.InWork("locked").c_str(), 0755);
  if (::geteuid() != 0) {
    EXPECT_NE(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "Error saving bitmap")) << run.out;
    EXPECT_FALSE(Exists(box_.InWork("locked/plan.png")));
  }
  EXPECT_TRUE(NoLeftovers(box_.InWork("locked")));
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
