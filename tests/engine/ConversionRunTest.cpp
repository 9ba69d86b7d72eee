// The built program converting drawings end to end: every sample DXF to SVG and compressed SVG,
// model space and layouts by the space options, the DXF output (into a file or through a pipe),
// the runs that must fail, and the stage times a run reports when asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <pugixml.hpp>
#include <map>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/driver/ProgramRunner.h"
#include "tests/engine/SvgFacts.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;
using kvtest::Inspect;
using kvtest::SvgFacts;

std::string SamplesFolder() { return kvtest::SampleDxfFolder(); }

// Returns an empty string when the file cannot be opened, and the text read so far when gzread
// stops on an error, so callers check for emptiness or inspect the result. zlib hands a file
// without a gzip header through unchanged, so text coming back does not by itself show that the
// file was compressed.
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

// The files a run left in the work folder, other than the run's own input.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  // Lists direct entries only: a subfolder appears under its own name and its contents do not.
  // Tests compare the whole set with the expected one, so a stray file fails them as surely as a
  // missing one.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Each sample name gives one test instance with its own sandbox. The sandbox is shared by the two
// runs inside that test, so files of the first run are still there for the second.
class SampleRun : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    KV_REQUIRE_FILE(SamplesFolder() + "/" + GetParam());
    input_ = SamplesFolder() + "/" + GetParam();
  }
  std::string input_;
  ProgramSandbox sandbox_;
};

TEST_P(SampleRun, ConvertsToSvgAndCompressedSvg) {
  const ProgramRun svg = sandbox_.Run({input_, "out.svg", "-F=SVG", "-QUIET"});
  ASSERT_EQ(svg.status, 0) << svg.out;
  const std::string svgPath = sandbox_.InWork("out.svg");
  ASSERT_TRUE(fs::exists(svgPath)) << svg.out;
  // Kept as the reference that the compressed output is compared with further down.
  const SvgFacts plain = Inspect(kvtest::Slurp(svgPath));
  EXPECT_EQ(plain.error, "") << svg.out;
  EXPECT_FALSE(plain.layers.empty());
  EXPECT_GT(plain.shapes, 0u);
  // The printed text is searched as well as the status, so an error message fails the test even
  // when the run exits with 0.
  EXPECT_EQ(svg.out.find("Teigha Error"), std::string::npos) << svg.out;
  EXPECT_EQ(svg.out.find("Unknown Error"), std::string::npos) << svg.out;
  // Both runs work in the same folder. Without this removal the check below that no out.svg exists
  // would find the file of the first run.
  fs::remove(svgPath);

  const ProgramRun svgz = sandbox_.Run({input_, "out.svgz", "-F=SVGZ", "-QUIET"});
  ASSERT_EQ(svgz.status, 0) << svgz.out;
  EXPECT_FALSE(fs::exists(svgPath)) << "the uncompressed file is a temporary one";
  const std::string unpacked = Gunzip(sandbox_.InWork("out.svgz"));
  ASSERT_FALSE(unpacked.empty()) << svgz.out;
  const SvgFacts packed = Inspect(unpacked);
  EXPECT_EQ(packed.error, "");
  // Layers and shape count are compared instead of the raw text, because each output carries a
  // document id that differs from run to run.
  EXPECT_EQ(packed.layers, plain.layers);
  EXPECT_EQ(packed.shapes, plain.shapes);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleRun, testing::ValuesIn(kvtest::SampleDxfNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           // Google Test accepts only letters, digits and underscores in these
                           // names, and they must be unique: "ezdxf_hatches_1.dxf" becomes
                           // "ezdxf_hatches_1_dxf". The cast to unsigned char is needed because
                           // isalnum is undefined for negative char values.
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// ---- Spaces and layouts -------------------------------------------------------------------------

struct SpaceCase {
  // Used as the test name suffix, so it may hold only letters, digits and underscores and must
  // differ between cases.
  const char* name;
  // Appended after the input, the output name and -QUIET; empty for a run with no space option.
  std::vector<std::string> options;
  std::set<std::string> files;  // the SVG files the run writes
};

class SpaceRun : public testing::TestWithParam<SpaceCase> {};

// A drawing with model space and three paper layouts (Layout1, Layout2, MyLayout).
const char* const kLayoutSample = "acadsharp_sample_AC1018_ascii.dxf";

TEST_P(SpaceRun, WritesOneWellFormedFilePerView) {
  const std::string input = SamplesFolder() + "/" + kLayoutSample;
  KV_REQUIRE_FILE(input);
  ProgramSandbox sandbox;
  std::vector<std::string> args = {input, "out.svg", "-QUIET"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const ProgramRun run = sandbox.Run(args);
  ASSERT_EQ(run.status, 0) << run.out;
  std::set<std::string> written;
  // Files with other extensions are left out of the comparison, so only the set of SVG files is
  // pinned.
  for (const std::string& name : FilesIn(sandbox.work()))
    if (fs::path(name).extension() == ".svg") written.insert(name);
  EXPECT_EQ(written, GetParam().files) << run.out;
  for (const std::string& name : written) {
    const SvgFacts facts = Inspect(kvtest::Slurp(sandbox.InWork(name)));
    EXPECT_EQ(facts.error, "") << name;
    EXPECT_FALSE(facts.layers.empty()) << name;
  }
}

// The expected names show how views share the output name: with -ALLPAPER the three layouts give
// three files, and Layout1 has no file of its own name because out.svg holds it. With -BASIC
// out.svg is there for model space, so all three layouts get a suffixed file.
INSTANTIATE_TEST_SUITE_P(
    Modes, SpaceRun,
    testing::Values(SpaceCase{"LastSavedView", {}, {"out.svg"}}, SpaceCase{"Model", {"-MODEL"}, {"out.svg"}},
                    SpaceCase{"Paper", {"-PAPER"}, {"out.svg"}},
                    SpaceCase{"NamedLayout", {"-LAYOUT=MyLayout"}, {"out.svg"}},
                    SpaceCase{"FirstLayout", {"-FIRST"}, {"out.svg"}},
                    SpaceCase{"AllPaper",
                              {"-ALLPAPER"},
                              {"out.svg", "out_Layout_Layout2.svg", "out_Layout_MyLayout.svg"}},
                    SpaceCase{"Everything",
                              {"-ALL"},
                              {"out.svg", "out__ModelSpace.svg", "out_Layout_Layout1.svg", "out_Layout_Layout2.svg",
                               "out_Layout_MyLayout.svg", "out_View_view_custom.svg"}},
                    SpaceCase{"ModelAndLayouts",
                              {"-BASIC"},
                              {"out.svg", "out_Layout_Layout1.svg", "out_Layout_Layout2.svg", "out_Layout_MyLayout.svg"}}),
    [](const testing::TestParamInfo<SpaceCase>& info) { return std::string(info.param.name); });

TEST(ConversionRun, CompressedRunCompressesEveryFile) {
  const std::string input = SamplesFolder() + "/" + kLayoutSample;
  KV_REQUIRE_FILE(input);
  ProgramSandbox sandbox;
  const ProgramRun run = sandbox.Run({input, "out.svgz", "-F=SVGZ", "-ALLPAPER", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  std::set<std::string> drawings;
  // Both extensions are collected so that an uncompressed file left beside its compressed one
  // makes the set differ from the expected three.
  for (const std::string& name : FilesIn(sandbox.work()))
    if (fs::path(name).extension() == ".svg" || fs::path(name).extension() == ".svgz") drawings.insert(name);
  EXPECT_EQ(drawings, (std::set<std::string>{"out.svgz", "out_Layout_Layout2.svgz", "out_Layout_MyLayout.svgz"}));
  for (const std::string& name : drawings) EXPECT_EQ(Inspect(Gunzip(sandbox.InWork(name))).error, "") << name;
}

TEST(ConversionRun, LayoutNamesCannotLeaveTheOutputFolder) {
  const std::string input = SamplesFolder() + "/" + kLayoutSample;
  KV_REQUIRE_FILE(input);
  // The layout "MyLayout" renamed to a name that reads as a path (and still sorts last).
  std::string drawing = kvtest::Slurp(input);
  // The search resumes at the place just replaced, which ends only because the new name does not
  // contain "MyLayout" itself. The 8 is the length of "MyLayout"; the new name is longer, which an
  // ASCII DXF tolerates since it is read as lines of codes and values, not by offsets.
  for (size_t at = drawing.find("MyLayout"); at != std::string::npos; at = drawing.find("MyLayout", at))
    drawing.replace(at, 8, "Q/../Bad:Name");
  ProgramSandbox sandbox;
  sandbox.Write("plan.dxf", drawing);
  const ProgramRun run = sandbox.Run({"plan.dxf", "out.svg", "-ALLPAPER", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  // Nothing beside the work folder but what the test runner keeps there itself.
  EXPECT_EQ(FilesIn(sandbox.root()), (std::set<std::string>{"bin", "stderr.txt", "stdout.txt", "work"}));
  // Characters with a meaning in paths are written as _u and four hex digits, and dots are kept.
  // So "Q/../Bad:Name" turns into "Q_u002F.._u002FBad_u003AName": 2F is the slash and 3A the
  // colon. With the slashes gone, the two dots no longer name a parent folder.
  const std::string escaped = "out_Layout_Q_u002F.._u002FBad_u003AName.svg";
  ASSERT_TRUE(fs::exists(sandbox.InWork(escaped))) << run.out;
  EXPECT_EQ(Inspect(kvtest::Slurp(sandbox.InWork(escaped))).error, "");
}

// ---- The project's own drawing ----------------------------------------------------------------

TEST(ConversionRun, ReadmeCommandConvertsTheProjectsDrawing) {
  ProgramSandbox sandbox;
  const ProgramRun run = sandbox.Run({std::string(KV_TEST_DATA_DIR) + "/drawings/sample.dxf", "sample.svg", "-F=SVG"});
  ASSERT_EQ(run.status, 0) << run.out;
  const SvgFacts facts = Inspect(kvtest::Slurp(sandbox.InWork("sample.svg")));
  EXPECT_EQ(facts.error, "");
  // The exact set is required, so a lost layer fails the test and so does an extra one.
  EXPECT_EQ(facts.layers, (std::set<std::string>{"0", "Doors", "Furniture", "Text", "Walls"}));
  EXPECT_NE(run.out.find("Output File Name: sample.svg"), std::string::npos) << run.out;
}

TEST(ConversionRun, OutputNameInAFolderWithADot) {
  ProgramSandbox sandbox;
  std::filesystem::create_directories(sandbox.InWork("v1.2"));
  // The output name has no extension, but its folder has a dot. Looking for the last dot in the
  // whole path would take ".2/plan" for the extension; the expected plan.svgz shows that only the
  // file name counts.
  const ProgramRun run =
      sandbox.Run({std::string(KV_TEST_DATA_DIR) + "/drawings/sample.dxf", "v1.2/plan", "-F=SVGZ", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(fs::exists(sandbox.InWork("v1.2/plan.svgz"))) << run.out;
  // The two folder listings together show that nothing else was written, neither beside the result
  // nor one level up.
  EXPECT_EQ(FilesIn(sandbox.InWork("v1.2")), (std::set<std::string>{"plan.svgz"}));
  EXPECT_EQ(FilesIn(sandbox.work()), (std::set<std::string>{"v1.2"}));
}

// A compressed SVG is compressed as it is written: no uncompressed file is made, so an SVG of the
// same name that was there before stays as it was, and the result is a whole gzip file (gzip's
// own test reads it). One that cannot be written fails the run.
TEST(ConversionRun, CompressedOutputIsWrittenDirectly) {
  KV_REQUIRE_TOOL(kvtest::HaveProgram("/usr/bin/gzip"), "gzip");
  ProgramSandbox sandbox;
  const std::string input = std::string(KV_TEST_DATA_DIR) + "/drawings/sample.dxf";
  // Planted under the name an uncompressed intermediate file would have, so that writing or
  // removing such a file would show in the comparison below.
  sandbox.Write("plan.svg", "an SVG of the user's");
  const ProgramRun run = sandbox.Run({input, "plan.svgz", "-F=SVGZ", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(kvtest::Slurp(sandbox.InWork("plan.svg")), "an SVG of the user's");
  EXPECT_NE(run.out.find("Read "), std::string::npos) << run.out;
  // gzip -t checks the stored checksum and length, which Gunzip does not report: it would return
  // the readable part of a truncated file without any sign of the failure.
  EXPECT_TRUE(kvtest::RunsCleanly({"/usr/bin/gzip", "-t", sandbox.InWork("plan.svgz")}));
  EXPECT_EQ(Inspect(Gunzip(sandbox.InWork("plan.svgz"))).error, "");

  // A folder that already has the output's name keeps a file from being written there. Unlike
  // removed write permission, this also holds when the tests run as root.
  fs::create_directory(sandbox.InWork("blocked.svgz"));
  const ProgramRun blocked = sandbox.Run({input, "blocked.svgz", "-F=SVGZ", "-QUIET"});
  EXPECT_NE(blocked.status, 0) << blocked.out;
  EXPECT_NE(blocked.out.find("Error writing"), std::string::npos) << blocked.out;
  EXPECT_FALSE(fs::exists(sandbox.InWork("blocked.svg")));
  // Done after both runs, so it covers the temporary names of the successful one and of the failed
  // one.
  for (const std::string& name : FilesIn(sandbox.work())) EXPECT_EQ(name.find(".kvpart"), std::string::npos) << name;
}

// A drawing of one point: its extents have neither width nor height.
TEST(ConversionRun, DrawingWithoutExtentKeepsFiniteNumbers) {
  ProgramSandbox sandbox;
  // The single point at (5, 5) makes the smallest and largest coordinates equal, so width and
  // height are both 0. Fitting such a drawing to a page by dividing by its size would give
  // infinity, or NaN for 0/0.
  sandbox.Write("point.dxf",
                "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
                "  0\nPOINT\n  8\n0\n 10\n5.0\n 20\n5.0\n 30\n0.0\n  0\nENDSEC\n  0\nEOF\n");
  for (const char* mode : {"-MODEL", "-EXTENTS"}) {
    const ProgramRun run = sandbox.Run({"point.dxf", "point.svg", mode, "-QUIET"});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string svg = kvtest::Slurp(sandbox.InWork("point.svg"));
    EXPECT_EQ(Inspect(svg).error, "") << mode;
    // The words are searched in the whole SVG text, not just in numbers, so names in the input
    // drawing must not contain them. The second mode writes over the file of the first, which is
    // why the text is read anew in each pass.
    for (const char* bad : {"nan", "inf", "NaN", "Infinity"}) EXPECT_EQ(svg.find(bad), std::string::npos) << mode << " " << bad;
  }
}

// ---- Runs that must fail ------------------------------------------------------------------------

// Content that stands for the project's own sample drawing.
const char* const kSampleContent = "@sample";

// One run that must end with an error. The input is created only when there is content for it, so
// an empty content means that the input file does not exist.
struct FailureCase {
  // More than a label: the test compares it with "UnwritableOutputFolder" and
  // "WrittenFileIsTheInput" to prepare those cases. Renaming either one here without changing the
  // test drops its preparation.
  const char* name;
  std::string input;                // written into the work folder when content is given
  std::string content;              // kSampleContent: the project's sample drawing
  std::vector<std::string> args;    // after the input name
  // Must occur somewhere in the program's standard output; it need not be the whole message.
  std::string message;
};

class FailingRun : public testing::TestWithParam<FailureCase> {};

// Starts as a proper DXF, so it gets past the recognition that rejects notes.dxf and fails during
// reading: the LINE has text where the number of group 10 belongs, and the file stops without
// ENDSEC and EOF.
const char* const kBrokenDxf = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
                               "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nnot-a-number\n";

TEST_P(FailingRun, ReportsAndLeavesNoFinishedOutput) {
  const FailureCase& c = GetParam();
  ProgramSandbox sandbox;
  // The left side is a std::string, so the marker is compared by its text and not by its address.
  // Any other content is written as given.
  const std::string content =
      c.content == kSampleContent ? kvtest::Slurp(std::string(KV_TEST_DATA_DIR) + "/drawings/sample.dxf") : c.content;
  if (!content.empty()) sandbox.Write(c.input, content);
  // With a plain file called blocker, the path blocker/out.svg cannot have a folder as its parent.
  if (std::string(c.name) == "UnwritableOutputFolder") sandbox.Write("blocker", "a file where a folder is expected");
  // The case passes the output name "out", which becomes out.svg, and that is a link to plan.dxf
  // in the same folder. The given names differ as text, so the clash shows only once the extension
  // is added and the link is followed.
  if (std::string(c.name) == "WrittenFileIsTheInput") fs::create_symlink("plan.dxf", sandbox.InWork("out.svg"));
  std::vector<std::string> args = {c.input};
  args.insert(args.end(), c.args.begin(), c.args.end());
  // Taken after the preparation, so the input, the blocker and the link count as already there and
  // only what the run adds or removes shows up.
  const std::set<std::string> before = FilesIn(sandbox.work());
  const ProgramRun run = sandbox.Run(args);
  EXPECT_NE(run.status, 0) << run.out;
  // A status of -1 stands for a program that did not exit normally. It also differs from 0, so
  // without this line a crash would count as a reported failure.
  EXPECT_NE(run.status, -1) << "the program did not exit normally: " << run.err;
  EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  std::set<std::string> after = FilesIn(sandbox.work());
  // A failing run may leave this log, which is not output. Erasing a name that is not in the set
  // does nothing, so the log is not required either.
  after.erase("critical_errors.log");
  EXPECT_EQ(after, before) << run.out;
  // The input must survive byte for byte, which matters most where input and output are the same
  // file. The missing input has no content and nothing to compare.
  if (!content.empty()) {
    EXPECT_EQ(kvtest::Slurp(sandbox.InWork(c.input)), content);
  }
}

// The clash of names is tried in three forms: the same file spelled differently ("./plan.dxf"
// against "plan.dxf") with DXF output, the identical name without a format option, and a link that
// leads back to the input.
INSTANTIATE_TEST_SUITE_P(
    Roads, FailingRun,
    testing::Values(
        FailureCase{"MissingInput", "absent.dxf", "", {"out.svg"}, "Unable to open file: absent.dxf"},
        FailureCase{"NotADrawing", "notes.dxf", "these are meeting notes, not a drawing\n", {"out.svg"}, "Input File is not a DWG File: notes.dxf"},
        FailureCase{"CorruptDxf", "broken.dxf", kBrokenDxf, {"out.svg"}, "Error reading input file"},
        FailureCase{"UnwritableOutputFolder", "plan.dxf", kSampleContent, {"blocker/out.svg"},
                    "Output Folder Does Not Exist: blocker/out.svg"},
        FailureCase{"InputEqualsOutput", "plan.dxf", kSampleContent, {"./plan.dxf", "-F=DXF"},
                    "Input and Output Names must differ"},
        FailureCase{"InputEqualsOutputAsSvg", "plan.dxf", kSampleContent, {"plan.dxf"},
                    "Input and Output Names must differ"},
        FailureCase{"WrittenFileIsTheInput", "plan.dxf", kSampleContent, {"out"}, "Input and Output Names must differ"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// ---- DXF output -----------------------------------------------------------------------------------

// Runs a command from its argument vector; its standard output and error together.
std::string RunCommand(std::vector<std::string> args) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and error go into the same pipe, so an error text of the command ends up in
  // the returned string.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which is taken by value and so stays alive and
  // writable until the spawn. No shell is involved, so paths with spaces need no quoting.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the first argument must be a full path to the program.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // The parent's write end is closed next, before reading. While it stays open the read loop would
  // never see the end of the data, even after the child has exited.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0) out.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  // The child is reaped after its output is drained, since waiting first could block forever once
  // the pipe is full. When the spawn failed there is no child to wait for, and the result is an
  // empty string.
  if (spawned == 0) ::waitpid(pid, nullptr, 0);
  return out;
}

// The model-space entities of a DXF file by type, as the independent reader sees them.
std::string EntityCensus(const std::string& path) {
  // Prints one sorted line of types and counts, such as "CIRCLE=2;LINE=5", so two files with the
  // same entities give equal text whatever their order in the file.
  const std::string script =
      "import sys, collections, ezdxf\n"
      "d = ezdxf.readfile(sys.argv[1])\n"
      "c = collections.Counter(e.dxftype() for e in d.modelspace())\n"
      "print(';'.join('%s=%d' % kv for kv in sorted(c.items())))\n";
  return RunCommand({"/usr/bin/python3", "-c", script, path});
}

class DxfRun : public testing::TestWithParam<std::string> {};

TEST_P(DxfRun, KeepsTheEntities) {
  KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
  const std::string input = SamplesFolder() + "/" + GetParam();
  KV_REQUIRE_FILE(input);
  ProgramSandbox sandbox;
  const ProgramRun run = sandbox.Run({input, "copy.dxf", "-F=DXF"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string census = EntityCensus(input);
  // Makes sure the input was really counted. Without it, a reader that failed the same way on both
  // files would give equal texts and the comparison would pass.
  ASSERT_NE(census.find('='), std::string::npos) << census;
  EXPECT_EQ(EntityCensus(sandbox.InWork("copy.dxf")), census);
  // Nothing but the output is left: no temporary file of the write.
  EXPECT_EQ(FilesIn(sandbox.work()), (std::set<std::string>{"copy.dxf"}));
}

INSTANTIATE_TEST_SUITE_P(Samples, DxfRun,
                         testing::Values("ezdxf_colors.dxf", "ezdxf_hatches_1.dxf", "ezdxf_multi_insert_with_attribs.dxf",
                                         "acadsharp_sample_AC1018_ascii.dxf"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A DXF output named by a pipe (as a device such as /dev/null would be) is written through it:
// the pipe stays a pipe and its reader gets the whole drawing. A temporary file renamed over the
// name would have taken the pipe's place.
TEST(DxfOutput, ThroughAPipe) {
  ProgramSandbox sandbox;
  const std::string pipe = sandbox.InWork("out.dxf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  // Opened before the program starts, so that its open for writing finds a reader. O_NONBLOCK lets
  // this open return at once; a blocking one would wait for a writer that is started only further
  // down.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::atomic<bool> ended{false};
  std::string got;
  // The pipe must be emptied while the program runs: it holds a limited amount, and the program
  // would block in its write once it is full.
  std::thread drain([&] {
    char buffer[1 << 16];
    for (;;) {
      // The flag is taken before the read on purpose. If the program ends between the two, this
      // pass still has the old value and another follows, so data written at the very end is not
      // lost. A read of 0 (no writer) or -1 (nothing there yet) just leads to a short wait and a
      // retry.
      const bool last = ended;  // read once more after the program has ended, then stop
      const ssize_t n = ::read(reader, buffer, sizeof(buffer));
      if (n > 0) {
        got.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (last) break;
      ::usleep(1000);
    }
  });
  const ProgramRun run = sandbox.Run({std::string(KV_TEST_DATA_DIR) + "/drawings/sample.dxf", "out.dxf", "-F=DXF", "-QUIET"});
  // Set only once the run has returned, when no more data can come. The join after it makes it
  // possible to read the collected text without a lock.
  ended = true;
  drain.join();
  ::close(reader);
  EXPECT_EQ(run.status, 0) << run.out;
  struct stat st {};
  // lstat does not follow links, so it describes what stands under the name itself.
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // A DXF begins with "  0", a line break and SECTION, so the first character that is not a blank,
  // a zero or a line break must be the S of the first SECTION: both sides are 4 with plain line
  // feeds. Empty output would make both sides npos, which the EOF check below catches.
  EXPECT_EQ(got.find("SECTION"), got.find_first_not_of(" 0\r\n")) << got.substr(0, 40);
  EXPECT_NE(got.find("EOF"), std::string::npos);
  EXPECT_EQ(FilesIn(sandbox.work()), (std::set<std::string>{"out.dxf"}));
}

// KV_STAGE_TIMES: a run that names a file appends its stage times there and writes the same
// output as a run without it; a file that cannot be written is reported and the run succeeds.
TEST(StageTimes, ReportedWhenAskedWithTheSameOutput) {
  struct Case {
    const char* sample;
    std::vector<std::string> options;
    const char* output;
    bool compressed;
  };
  const std::vector<Case> cases = {
      {"acadsharp_sample_AC1018_ascii.dxf", {"-F=SVG", "-MODEL"}, "out.svg", false},
      {"acadsharp_sample_AC1032_ascii.dxf", {"-F=SVGZ", "-ALLPAPER"}, "out.svgz", true},
      {"ezdxf_multi_insert_with_attribs.dxf", {"-F=SVG"}, "out.svg", false},
  };
  // The id in each SVG differs between runs. It is replaced by a fixed text so that the rest can
  // be compared exactly.
  const std::regex documentId("fdsSVG[0-9]+");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    KV_REQUIRE_FILE(SamplesFolder() + "/" + c.sample);
    std::vector<std::string> args = {SamplesFolder() + "/" + c.sample, c.output};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("-QUIET");
    auto content = [&](const ProgramSandbox& sandbox) {
      const std::string path = sandbox.InWork(c.output);
      return std::regex_replace(c.compressed ? Gunzip(path) : kvtest::Slurp(path), documentId, "fdsSVG#");
    };
    ProgramSandbox plain, timed;
    const ProgramRun plainRun = plain.Run(args);
    ASSERT_EQ(plainRun.status, 0) << plainRun.out;
    // Placed beside the work folder, so the report does not mix with the files the run writes.
    const std::string report = timed.root() + "/stages.txt";
    const ProgramRun timedRun = timed.Run(args, std::string(), {{"KV_STAGE_TIMES", report}});
    ASSERT_EQ(timedRun.status, 0) << timedRun.out;
    // The sizes vary with the random document id.
    const std::regex packedSize("Read [0-9]+ bytes, Wrote [0-9]+ bytes, Compression factor [0-9.]+%");
    EXPECT_EQ(std::regex_replace(timedRun.out, packedSize, "Wrote #"), std::regex_replace(plainRun.out, packedSize, "Wrote #"));
    const std::string expected = content(plain);
    // Two unreadable outputs would both be empty and compare as equal.
    ASSERT_FALSE(expected.empty());
    // Compared as a plain condition, so a failure prints the short message and not two whole
    // drawings.
    EXPECT_TRUE(content(timed) == expected) << "the output differs with stage times";
    EXPECT_FALSE(fs::exists(plain.root() + "/stages.txt"));

    std::istringstream lines(kvtest::Slurp(report));
    std::map<std::string, double> stages;
    std::string name;
    double seconds = 0;
    // Each entry is a stage name followed by its seconds. Reading stops at the first pair that
    // does not parse, which would leave the count below short.
    while (lines >> name >> seconds) {
      EXPECT_EQ(stages.count(name), 0u) << name << " twice";
      stages[name] = seconds;
    }
    // The four stages and the three below make seven. The count has to come before those loops,
    // because stages[stage] inserts a missing name with 0, which would satisfy the second loop.
    EXPECT_EQ(stages.size(), 7u);
    for (const char* stage : {"read", "vectorize", "write", "total"}) EXPECT_GT(stages[stage], 0) << stage;
    // These stages may take no measurable time or have nothing to do, so 0 is accepted, unlike for
    // the four above.
    for (const char* stage : {"preprocess", "model", "other"}) EXPECT_GE(stages[stage], 0) << stage;
  }
}

TEST(StageTimes, UnwritableReportLeavesTheRunAlone) {
  KV_REQUIRE_FILE(SamplesFolder() + "/acadsharp_sample_AC1018_ascii.dxf");
  ProgramSandbox sandbox;
  // The folder "missing" is never created, so the report file cannot be opened.
  const ProgramRun run = sandbox.Run({SamplesFolder() + "/acadsharp_sample_AC1018_ascii.dxf", "out.svg", "-QUIET"},
                                     std::string(), {{"KV_STAGE_TIMES", sandbox.root() + "/missing/stages.txt"}});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(fs::exists(sandbox.InWork("out.svg")));
  EXPECT_NE(run.out.find("Cannot write the stage times"), std::string::npos) << run.out;
}

}  // namespace
