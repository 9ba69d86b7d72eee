// The built program on drawings made to exhaust it: blocks nested to explode the drawing, arrays
// of arrays, outputs beyond the run's limits, and bad option values. A run past its limits ends
// quickly with a message and a non-zero exit, and leaves no output behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/driver/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// DXF text from group code and value pairs.
class DxfText {
 public:
  DxfText& operator()(int code, const std::string& value) {
    text_ += std::to_string(code) + "\n" + value + "\n";
    return *this;
  }
  DxfText& operator()(int code, double value) { return (*this)(code, Number(value)); }
  const std::string& str() const { return text_; }

  void BeginBlock(const std::string& name) {
    (*this)(0, "BLOCK")(8, "0")(2, name)(70, "0")(10, 0.0)(20, 0.0)(30, 0.0)(3, name);
  }
  void EndBlock() { (*this)(0, "ENDBLK")(8, "0"); }
  void Line(double x0, double y0, double x1, double y1) {
    (*this)(0, "LINE")(8, "0")(10, x0)(20, y0)(30, 0.0)(11, x1)(21, y1)(31, 0.0);
  }
  // A reference; with columns and rows above 1 a multiple insert.
  void Insert(const std::string& block, double x, double y, int columns = 1, int rows = 1, double spacing = 0) {
    (*this)(0, "INSERT")(8, "0")(2, block)(10, x)(20, y)(30, 0.0);
    if (columns > 1 || rows > 1) (*this)(70, std::to_string(columns))(71, std::to_string(rows))(44, spacing)(45, spacing);
  }

 private:
  static std::string Number(double value) {
    std::string text = std::to_string(value);
    return text;
  }
  std::string text_;
};

// Blocks nested `depth` deep: the innermost holds `leafLines` lines, every other inserts the
// one below ten times, and the drawing inserts the outermost once. 10^(depth-1) * leafLines
// lines to draw from a file of a few kilobytes.
std::string NestedBlockBomb(int depth, int leafLines) {
  DxfText dxf;
  dxf(0, "SECTION")(2, "BLOCKS");
  for (int level = 0; level < depth; ++level) {
    dxf.BeginBlock("B" + std::to_string(level));
    if (level == 0) {
      for (int i = 0; i < leafLines; ++i) dxf.Line(i, 0, i, 1);
    } else {
      for (int i = 0; i < 10; ++i) dxf.Insert("B" + std::to_string(level - 1), i * 200.0, 0);
    }
    dxf.EndBlock();
  }
  dxf(0, "ENDSEC")(0, "SECTION")(2, "ENTITIES");
  dxf.Insert("B" + std::to_string(depth - 1), 0, 0);
  dxf(0, "ENDSEC")(0, "EOF");
  return dxf.str();
}

// A 300 x 300 array of a block that is itself a 300 x 300 array of one line: each array stays
// below the cap on the cells of one array, together they make 8.1 billion lines.
std::string NestedArrayBomb() {
  DxfText dxf;
  dxf(0, "SECTION")(2, "BLOCKS");
  dxf.BeginBlock("L");
  dxf.Line(0, 0, 1, 1);
  dxf.EndBlock();
  dxf.BeginBlock("A");
  dxf.Insert("L", 0, 0, 300, 300, 2);
  dxf.EndBlock();
  dxf(0, "ENDSEC")(0, "SECTION")(2, "ENTITIES");
  dxf.Insert("A", 0, 0, 300, 300, 700);
  dxf(0, "ENDSEC")(0, "EOF");
  return dxf.str();
}

// The files of the work folder other than the input and the logs.
std::vector<std::string> Outputs(const ProgramSandbox& box, const std::string& input) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(box.work())) {
    const std::string name = entry.path().filename().string();
    if (name != input && name != "critical_errors.log") names.push_back(name);
  }
  return names;
}

// Runs the program in the sandbox's work folder with its address space limited to `bytes`; the
// exit status (-1 when it did not exit) and what it printed.
ProgramRun RunWithMemoryLimit(const ProgramSandbox& box, const std::vector<std::string>& args, rlim_t bytes) {
  ProgramRun result;
  const std::string outPath = box.root() + "/limited.txt";
  std::vector<std::string> text = {box.program()};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string work = box.work();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const rlimit limit{bytes, bytes};
    if (out < 0 || ::chdir(work.c_str()) != 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::alarm(120);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = kvtest::Slurp(outPath);
  return result;
}

struct BombCase {
  const char* name;
  std::string drawing;
};

void PrintTo(const BombCase& bomb, std::ostream* os) { *os << bomb.name; }

class Bomb : public testing::TestWithParam<BombCase> {};

// Each bomb is refused before it is drawn: the run ends at once with the limit's message and a
// non-zero exit, and writes no output (the time and memory of these runs: bench/hostile).
TEST_P(Bomb, IsRefusedWithAMessageAndNoOutput) {
  ProgramSandbox box;
  box.Write("bomb.dxf", GetParam().drawing);
  ProgramRun run = box.Run({"bomb.dxf", "bomb.svg"});
  EXPECT_NE(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Drawing too complex: more than 10000000 primitives to draw")) << run.out;
  EXPECT_EQ(Outputs(box, "bomb.dxf"), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(NestedBlocks, Bomb,
                         testing::Values(BombCase{"Depth6", NestedBlockBomb(6, 100)},
                                         BombCase{"Depth7", NestedBlockBomb(7, 100)},
                                         BombCase{"Depth8", NestedBlockBomb(8, 100)},
                                         BombCase{"Depth10", NestedBlockBomb(10, 100)},
                                         BombCase{"ArrayOfArrays", NestedArrayBomb()}),
                         [](const testing::TestParamInfo<BombCase>& info) { return info.param.name; });

class RunLimit : public testing::Test {
 protected:
  void SetUp() override { box_.Write("nested.dxf", NestedBlockBomb(3, 100)); }  // 10,000 lines
  ProgramSandbox box_;
};

TEST_F(RunLimit, ADrawingWithinTheLimitsConverts) {
  ProgramRun run = box_.Run({"nested.dxf", "nested.svg"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(fs::exists(box_.InWork("nested.svg")));
}

TEST_F(RunLimit, TheLimitsAreSettings) {
  struct Case {
    const char* option;
    const char* message;
  } cases[] = {
      {"-MAXPRIMITIVES=5000", "Drawing too complex: more than 5000 primitives to draw (option MAXPRIMITIVES)"},
      {"-MAXOUTPUTSIZE=20000", "Output too large: more than 20000 bytes (option MAXOUTPUTSIZE)"},
  };
  for (const Case& c : cases) {
    ProgramRun run = box_.Run({"nested.dxf", "nested.svg", c.option});
    EXPECT_NE(run.status, 0) << c.option;
    EXPECT_TRUE(Has(run.out, c.message)) << run.out;
    EXPECT_EQ(Outputs(box_, "nested.dxf"), std::vector<std::string>()) << c.option;
  }
}

// Sizes and limits must be above 0: another value is reported and the default stays, so the
// conversion still writes its drawing.
TEST_F(RunLimit, BadValuesAreReportedAndTheDefaultsKept) {
  for (const char* option : {"-WIDTH=-5", "-HEIGHT=0", "-SIZE=0", "-MAXPRIMITIVES=0", "-MAXOUTPUTSIZE=-1",
                             "-MAXPRIMITIVES=many"}) {
    fs::remove(box_.InWork("nested.svg"));
    ProgramRun run = box_.Run({"nested.dxf", "nested.svg", option});
    const std::string name = std::string(option).substr(1, std::string(option).find('=') - 1);
    EXPECT_TRUE(Has(run.out, "Invalid value for option " + name)) << option << "\n" << run.out;
    EXPECT_FALSE(Has(run.out, "Empty View")) << option;
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_TRUE(fs::exists(box_.InWork("nested.svg"))) << option;
  }
}

// Inputs that are no regular files end the run at once with a message and a non-zero exit:
// a FIFO (which would wait for a writer), a link to an endless device, and a huge sparse file
// of which only the head is probed.
TEST(SpecialInput, IsRefusedWithoutWaitingOrReadingItWhole) {
  ProgramSandbox box;
  ASSERT_EQ(::mkfifo(box.InWork("pipe.dxf").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(box.InWork("pipe.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", box.InWork("zero.dxf"));
  fs::create_symlink("/dev/urandom", box.InWork("random.dwg"));
  for (const char* input : {"pipe.dxf", "pipe.png", "zero.dxf", "random.dwg"}) {
    ProgramRun run = box.Run({input, "out.svg"});
    EXPECT_NE(run.status, 0) << input;
    EXPECT_TRUE(Has(run.out, "Input File is not a regular file")) << input << "\n" << run.out;
    EXPECT_FALSE(fs::exists(box.InWork("out.svg"))) << input;
  }
  {
    std::ofstream(box.InWork("sparse.dxf"));
    fs::resize_file(box.InWork("sparse.dxf"), std::uintmax_t{2} << 30);
    ProgramRun run = box.Run({"sparse.dxf", "out.svg"});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(Has(run.out, "Input File is not a DWG File")) << run.out;
  }
}

// A subdivision mesh whose first face claims the smallest 32-bit count: the face list is
// damaged there and nothing of it is drawn; the conversion goes on (and UBSan finds no
// overflow).
TEST(DamagedMesh, FaceCountOfTheSmallestIntegerIsADamagedList) {
  ProgramSandbox box;
  DxfText dxf;
  dxf(0, "SECTION")(2, "ENTITIES");
  dxf.Line(0, 0, 10, 10);
  dxf(0, "MESH")(100, "AcDbEntity")(8, "0")(100, "AcDbSubDMesh")(71, "2")(72, "0")(91, "0")(92, "3");
  dxf(10, 0.0)(20, 0.0)(30, 0.0)(10, 5.0)(20, 0.0)(30, 0.0)(10, 0.0)(20, 5.0)(30, 0.0);
  dxf(93, "4")(90, std::to_string(INT_MIN))(90, "0")(90, "1")(90, "2");
  dxf(0, "ENDSEC")(0, "EOF");
  box.Write("mesh.dxf", dxf.str());
  ProgramRun run = box.Run({"mesh.dxf", "mesh.svg"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(box.InWork("mesh.svg")));
}

// A parameter document of 100,000 nested arrays is refused with a message (it does not exhaust
// the stack); one of 80,000 variables is read whole.
TEST(ParameterDocument, DeepNestingIsRefusedAndManyVariablesAreRead) {
  ProgramSandbox box;
  box.Write("nested.dxf", NestedBlockBomb(2, 10));
  box.Write("deep.json", "{\"Parameters\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
  ProgramRun deep = box.Run({"nested.dxf", "out.svg", "-JSON=deep.json"});
  EXPECT_NE(deep.status, 0);
  EXPECT_TRUE(Has(deep.out, "Error in JSON parameters (deep.json): nested more than 512 levels deep")) << deep.out;
  EXPECT_FALSE(fs::exists(box.InWork("out.svg")));

  std::string variables = "{\"Variables\":{";
  for (int i = 0; i < 80000; ++i) variables += std::string(i ? "," : "") + "\"v" + std::to_string(i) + "\":\"x\"";
  box.Write("many.json", variables + "}}");
  ProgramRun many = box.Run({"nested.dxf", "out.svg", "-JSON=many.json"});
  EXPECT_EQ(many.status, 0) << many.out;
  EXPECT_TRUE(fs::exists(box.InWork("out.svg")));
}

// An output folder that is missing (or a file) is found before the conversion.
TEST(OutputFolder, IsCheckedBeforeConverting) {
  ProgramSandbox box;
  box.Write("nested.dxf", NestedBlockBomb(2, 10));
  struct Case {
    const char* output;
    const char* message;
  } cases[] = {{"missing/out.svg", "Output Folder Does Not Exist: missing/out.svg"},
               {"nested.dxf/out.svg", "Output Folder Does Not Exist: nested.dxf/out.svg"}};
  for (const Case& c : cases) {
    ProgramRun run = box.Run({"nested.dxf", c.output});
    EXPECT_NE(run.status, 0) << c.output;
    EXPECT_TRUE(Has(run.out, c.message)) << run.out;
    EXPECT_FALSE(Has(run.out, "Output File Name")) << "the conversion did not start: " << c.output;
  }
}

// An output folder that takes no new files is refused before the conversion, and a folder that
// does is used. Root may write into any folder, so as root the runs take the unprivileged user
// "nobody" (65534), which the read-only folder refuses as it refuses any other user.
TEST(OutputFolder, ThatCannotBeWrittenIsRefusedBeforeConverting) {
  ProgramSandbox box;
  box.Write("nested.dxf", NestedBlockBomb(2, 10));
  const std::string locked = box.InWork("locked"), open = box.InWork("open");
  fs::create_directory(locked);
  fs::create_directory(open);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(open, fs::perms::all);
  if (::geteuid() == 0)
    box.RunAsUser(65534, 65534);
  else
    ASSERT_NE(::access(locked.c_str(), W_OK), 0) << "this user may write into a read-only folder";

  ProgramRun refused = box.Run({"nested.dxf", "locked/out.svg"});
  EXPECT_NE(refused.status, 0) << refused.out;
  EXPECT_NE(refused.status, 126) << "the run could not take the unprivileged user";
  EXPECT_TRUE(Has(refused.out, "Output Folder Is Not Writable")) << refused.out;
  EXPECT_FALSE(Has(refused.out, "Output File Name")) << "the conversion did not start";
  EXPECT_TRUE(fs::is_empty(locked));

  ProgramRun written = box.Run({"nested.dxf", "open/out.svg"});
  EXPECT_EQ(written.status, 0) << written.out << written.err;
  EXPECT_TRUE(fs::exists(open + "/out.svg"));
}

// Images a drawing names are taken only from the drawing's own folder and the folders named for
// look-up; others count as missing, and a file that is no image never reaches the image
// converter. make_image_drawing.py writes the drawing with four images: beside it, in the folder
// above, in a folder elsewhere (absolute name), and "/etc/hostname".
class ImagePaths : public testing::Test {
 protected:
  void SetUp() override {
    KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
    ASSERT_TRUE(kvtest::RunsCleanly(
        {"/usr/bin/python3", std::string(KV_TEST_SOURCE_DIR) + "/make_image_drawing.py", box_.work()}));
    fs::create_directory(box_.InWork("out"));
  }
  // The PNG files the run made of the drawing's images, and how many it embedded.
  std::vector<std::string> ImagesMade(const ProgramRun& run, int* embedded) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(box_.InWork("out")))
      if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::string svg = kvtest::Slurp(box_.InWork("out/plan.svg"));
    *embedded = 0;
    for (size_t at = svg.find("data:image/png;base64"); at != std::string::npos;
         at = svg.find("data:image/png;base64", at + 1))
      ++*embedded;
    return names;
  }
  ProgramSandbox box_;
};

TEST_F(ImagePaths, OnlyTheDrawingsFolderByDefault) {
  ProgramRun run = box_.Run({"drawing/plan.dxf", "out/plan.svg", "-VERBOSE"});
  EXPECT_EQ(run.status, 0) << run.out;
  int embedded = 0;
  EXPECT_EQ(ImagesMade(run, &embedded), std::vector<std::string>{"plan_inside__1.png"}) << run.out;
  EXPECT_EQ(embedded, 1);
  EXPECT_TRUE(Has(run.out, "Image outside the drawing's folder and the search folders: ../outside.png")) << run.out;
  EXPECT_FALSE(Has(run.out, "convert:")) << "a file that is no image reached the converter\n" << run.out;
  EXPECT_FALSE(Has(run.out, "hostname__")) << run.out;
}

TEST_F(ImagePaths, AndTheFoldersNamedForLookUp) {
  ProgramRun run = box_.Run({"drawing/plan.dxf", "out/plan.svg", "-XREFPATH=" + box_.InWork("elsewhere")});
  EXPECT_EQ(run.status, 0) << run.out;
  int embedded = 0;
  EXPECT_EQ(ImagesMade(run, &embedded), (std::vector<std::string>{"plan_far__2.png", "plan_inside__1.png"}))
      << run.out;
  EXPECT_EQ(embedded, 2);
}

// 500 references to one image: the image is converted once and its data embedded once.
TEST_F(ImagePaths, AnImageReferencedOftenIsConvertedAndEmbeddedOnce) {
  ProgramRun run = box_.Run({"drawing/repeated.dxf", "out/plan.svg"});
  EXPECT_EQ(run.status, 0) << run.out;
  int embedded = 0;
  EXPECT_EQ(ImagesMade(run, &embedded).size(), 1u) << run.out;
  EXPECT_EQ(embedded, 1);
  const std::string svg = kvtest::Slurp(box_.InWork("out/plan.svg"));
  size_t uses = 0;
  for (size_t at = svg.find("xlink:href=\"#pw_imgsym_1\""); at != std::string::npos;
       at = svg.find("xlink:href=\"#pw_imgsym_1\"", at + 1))
    ++uses;
  EXPECT_EQ(uses, 500u);
}

// An image of more pixels than any view shows is not converted (nor quantised).
TEST_F(ImagePaths, AnImageBeyondThePixelBoundIsNotConverted) {
  ProgramRun run = box_.Run({"drawing/huge.dxf", "out/plan.svg"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Image too large to convert")) << run.out;
  int embedded = 0;
  EXPECT_EQ(ImagesMade(run, &embedded), std::vector<std::string>()) << run.out;
  EXPECT_EQ(embedded, 0);
}

// Memory that runs out ends the run with a message and a non-zero exit, not with a report per
// primitive and an exit of 0; no output is left. The drawing (ten million lines, allowed by its
// limit option) needs far more than the 256 MB the run is given.
// A program built with AddressSanitizer cannot start inside a 256 MB address space (the sanitizer
// maps its shadow memory first), and it ends the process itself when memory runs out instead of
// throwing std::bad_alloc; so this case belongs to the normal build only, where CI runs it.
#if !defined(__SANITIZE_ADDRESS__)
TEST(OutOfMemory, EndsTheRunWithAMessageAndNoOutput) {
  ProgramSandbox box;
  box.Write("big.dxf", NestedBlockBomb(6, 100));
  ProgramRun run = RunWithMemoryLimit(box, {"big.dxf", "big.svg", "-MAXPRIMITIVES=1000000000"}, rlim_t{256} << 20);
  EXPECT_NE(run.status, 0) << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
  EXPECT_NE(run.status, -1) << "the program did not exit normally";
  EXPECT_TRUE(Has(run.out, "Out of memory")) << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
  EXPECT_FALSE(Has(run.out, "Problem in ")) << "a failure reported per primitive";
  EXPECT_EQ(Outputs(box, "big.dxf"), std::vector<std::string>());
}
#endif

// A conversion leaves its outputs under their own names and no temporary file.
TEST(WholeOutput, AConversionLeavesNoTemporaryFiles) {
  ProgramSandbox box;
  box.Write("nested.dxf", NestedBlockBomb(2, 10));
  for (const char* format : {"-F=SVG", "-F=SVGZ", "-F=DXF"}) {
    ProgramRun run = box.Run({"nested.dxf", "out", format});
    EXPECT_EQ(run.status, 0) << format << "\n" << run.out;
    for (const auto& entry : fs::directory_iterator(box.work()))
      EXPECT_EQ(entry.path().filename().string().find(".kvpart"), std::string::npos) << format << " " << entry.path();
  }
}

// Layouts become files named after them: names that differ only after a "<" give files of their
// own, a layout is found by its whole name, and the page lines name only files the run wrote.
class LayoutFiles : public testing::Test {
 protected:
  void SetUp() override {
    KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
    ASSERT_TRUE(kvtest::RunsCleanly(
        {"/usr/bin/python3", std::string(KV_TEST_SOURCE_DIR) + "/make_layout_drawing.py", box_.work()}));
    fs::create_directory(box_.InWork("out"));
  }
  // The files each "LayoutName: ... FileName: ..." line names; every one must exist in out/.
  std::vector<std::string> ListedFiles(const ProgramRun& run) const {
    std::vector<std::string> files;
    const std::string mark = "   FileName: ";
    for (size_t at = run.out.find(mark); at != std::string::npos; at = run.out.find(mark, at + 1)) {
      const size_t end = run.out.find('\n', at);
      files.push_back(run.out.substr(at + mark.size(), end - at - mark.size()));
      EXPECT_TRUE(fs::exists(box_.InWork("out/" + files.back()))) << files.back() << "\n" << run.out;
    }
    return files;
  }
  std::string Content(const std::string& file) const {
    const std::string svg = kvtest::Slurp(box_.InWork("out/" + file));
    return std::string(Has(svg, "FIRSTSHEET") ? "first" : "") + (Has(svg, "SECONDSHEET") ? "second" : "");
  }
  ProgramSandbox box_;
};

TEST_F(LayoutFiles, NamesThatDifferAfterAngleBracketGetTheirOwnFiles) {
  for (const std::string format : {"-F=SVG", "-F=SVGZ"}) {
    ProgramRun run = box_.Run({"layouts.dxf", "out/l.svg", "-ALLPAPER", format});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    if (format == "-F=SVG") {
      EXPECT_TRUE(Has(run.out, "LayoutName: Sheet   FileName: l_Layout_Sheet.svg\n")) << run.out;
      EXPECT_TRUE(Has(run.out, "LayoutName: Sheet<2   FileName: l_Layout_Sheet_u003C2.svg\n")) << run.out;
      EXPECT_EQ(Content("l_Layout_Sheet.svg"), "first");
      EXPECT_EQ(Content("l_Layout_Sheet_u003C2.svg"), "second");
    }
    EXPECT_EQ(ListedFiles(run).size(), 3u) << format << "\n" << run.out;
  }
}

TEST_F(LayoutFiles, ALayoutIsFoundByItsWholeName) {
  const struct {
    const char* layout;
    const char* content;
  } cases[] = {{"-LAYOUT=Sheet<2", "second"}, {"-LAYOUT=Sheet", "first"}};
  for (const auto& c : cases) {
    ProgramRun run = box_.Run({"layouts.dxf", "out/one.svg", c.layout});
    ASSERT_EQ(run.status, 0) << c.layout << run.out << run.err;
    EXPECT_FALSE(Has(run.out, "Layout Does Not Exist")) << c.layout << run.out;
    EXPECT_EQ(Content("one.svg"), c.content) << c.layout;
    EXPECT_EQ(ListedFiles(run), std::vector<std::string>{"one.svg"}) << c.layout;
  }
}

TEST_F(LayoutFiles, EmptyViewsAreNotListed) {
  for (const std::string option : {"-ALLPAPER", "-NUI"}) {
    std::vector<std::string> args = {"blank.dxf", "out/b.svg", "-ALLPAPER"};
    if (option != "-ALLPAPER") args.push_back(option);
    ProgramRun run = box_.Run(args);
    EXPECT_TRUE(Has(run.out, "Empty View")) << option << run.out;
    // Every listed file exists (ListedFiles checks), and the views found empty wrote none.
    ListedFiles(run);
    EXPECT_FALSE(fs::exists(box_.InWork("out/b_Layout_Sheet.svg"))) << option;
  }
}

}  // namespace
