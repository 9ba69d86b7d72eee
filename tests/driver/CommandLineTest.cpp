// The built program run from the command line: exit statuses, messages, the run log, the
// statistics file and the call trace.
#include <gtest/gtest.h>

#include <regex>

#include "tests/driver/ProgramRunner.h"

namespace {

using kvtest::ProgramRun;
using kvtest::ProgramSandbox;

const std::string kUsage = "usage: kv2025 <input file> <output file> <format> <parameters>\n\n";
const std::string kRule(75, '=');

// A file that the release probe takes for a DWG drawing of release 2018.
const std::string kDwgHead = "AC1032" + std::string(64, '\0');
// A DXF header with its release.
const std::string kDxf2000 = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n  0\nEOF\n";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts line ends, so a last line without one is not included.
int CountLines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class CommandLine : public testing::Test {
 protected:
  // The framework builds a new fixture for each test, so every test starts with its own sandbox
  // and shares no files or statistics with the others.
  ProgramSandbox box_;
};

TEST_F(CommandLine, NoArgumentPrintsTheUsageLine) {
  ProgramRun run = box_.Run({});
  // Without arguments the program stops right after the usage text and leaves no statistics line.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kUsage);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(box_.Statistics(), "");
}

// One row per run: the arguments, the files that exist beforehand, the status the shell sees,
// texts that must and must not be on standard output, and the run name of the statistics line
// (empty: no statistics line).
struct Row {
  // Also becomes part of the test's name, so it must be unique and consist of letters and digits.
  const char* title;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files;
  // A POSIX shell sees just the low eight bits of an exit status, so a value of -1 would appear
  // here as 255.
  int status;
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
  std::string runName;
};

// The test framework finds this function through the type's namespace and prints the title in its
// messages; without it, a row would be shown as raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.title; }

class CommandLineTable : public CommandLine, public testing::WithParamInterface<Row> {};

TEST_P(CommandLineTable, StatusMessagesAndStatistics) {
  const Row& row = GetParam();
  // The input files must exist before the program starts. Names used in a row but not listed in
  // its files are missing on purpose.
  for (const auto& [name, bytes] : row.files) box_.Write(name, bytes);
  ProgramRun run = box_.Run(row.args);
  EXPECT_EQ(run.status, row.status) << run.out << run.err;
  for (const std::string& text : row.shown) EXPECT_TRUE(Has(run.out, text)) << "missing: " << text << "\n" << run.out;
  for (const std::string& text : row.notShown) EXPECT_FALSE(Has(run.out, text)) << "unexpected: " << text << "\n" << run.out;
  std::string statistics = box_.Statistics();
  if (row.runName.empty()) {
    EXPECT_EQ(statistics, "");
  } else {
    // A run that got far enough to have a name leaves exactly one line, even when it ends with an
    // error.
    EXPECT_EQ(CountLines(statistics), 1) << statistics;
    // The commas on both sides make the name match a whole field, so that DX2 is not found inside
    // something longer.
    EXPECT_TRUE(Has(statistics, "," + row.runName + ",")) << statistics;
  }
  // Holds for the failing rows too: the program's error messages go to standard output.
  EXPECT_EQ(run.err, "");
}

// Two inputs carry most rows. kDwgHead has enough of a header to pass the release probe but cannot
// be read as a drawing, so a mode that gets as far as loading it ends with 48. kDxf2000 is a
// complete drawing without entities and converts with status 0. An empty run name marks a run that
// stopped before its statistics were written, such as a failed probe; ScraperNeedsJson also fails,
// but late enough to be recorded as DX2. With two modes given, the row's run name shows which one
// took effect.
const Row kRows[] = {
    // The input.
    {"MissingInput", {"missing.dgn", "out.svg"}, {}, 102,
     {"Input File Does Not Exist: missing.dgn\n", "Directory Permissions: ", "Current User: "}, {kRule}, ""},
    {"OptionsOnly", {"-QUIET"}, {}, 102, {"Input File Does Not Exist: \n"}, {}, ""},
    {"QuotedNameIsCleaned", {"\"a//plan.dgn\"", "out.svg"}, {}, 102, {"Input File Does Not Exist: a/plan.dgn\n"}, {}, ""},
    {"QuotedDwgIsNotProbed", {"\"gone.dwg\"", "out.svg"}, {}, 102, {"Input File Does Not Exist: gone.dwg\n"}, {}, ""},
    // The release probe.
    {"ProbeCannotOpen", {"gone.dwg", "out.svg"}, {}, 246, {}, {"Input File Does Not Exist", "Directory Permissions"}, ""},
    {"ProbeUnknownRelease", {"old.dwg", "out.svg"}, {{"old.dwg", "AC1099xxxx"}}, 25,
     {"Unsupported AutoCAD Version: : AC1099\n"}, {"Directory Permissions"}, ""},
    {"ProbeNotADrawing", {"note.DXF", "out.svg"}, {{"note.DXF", "hello\n"}}, 25,
     {"Input File is not a DWG File: note.DXF\n"}, {}, ""},
    {"ProbeUpperCaseName", {"PLAN.DWG", "out.svg", "-VERBOSE"}, {{"PLAN.DWG", "AC1032xx"}}, 1,
     {"AutoCAD 2018/2019/2020/2021/2022/2023\n", "Error reading input file. The file exists but could not be read"}, {},
     "Conversion to SVG"},
    {"ProbeDxfRelease", {"plan.dxf", "out.svg", "-VERBOSE"}, {{"plan.dxf", kDxf2000}}, 0,
     {"AutoCAD 2000/2000i/2002\n"}, {}, "Conversion to SVG"},
    // Mode preconditions.
    {"DataUpdateWithoutOutput", {"-DU1", "-JSON={\"General\":{\"InputFile\":\"in.dwg\"}}"}, {{"in.dwg", kDwgHead}}, 124,
     {"Data Update requires the Output File Name be defined\n"}, {"DU1 is not available"}, ""},
    {"DataUpdateSameName", {"in.dwg", "IN.DWG", "-DU1"}, {{"in.dwg", kDwgHead}}, 123,
     {"InputName: in.dwg\n", "OutputName: IN.DWG\n", "Data Update requires the Input and Output File Names be different\n"},
     {}, ""},
    {"DataUpdateSameFileOtherName", {"in.dwg", "./in.dwg", "-SMELTER"}, {{"in.dwg", kDwgHead}}, 123,
     {"Data Update requires the Input and Output File Names be different\n"}, {}, ""},
    {"DataUpdateWrongExtension", {"in.dwg", "out.svg", "-DU2"}, {{"in.dwg", kDwgHead}}, 122,
     {"Data Update requires the Output File be a DXF or DWG file: out.svg\n"}, {}, ""},
    {"ExportWithoutLayers", {"in.dwg", "out.json", "-EXPORT", "-RL=ROOMS"}, {{"in.dwg", kDwgHead}}, 112,
     {"ExportData (-export) requires RL/TL processing. Define RoomLayer and TextLayer and try again\n"}, {}, ""},
    {"ScraperNeedsJson", {"in.dwg", "out.json.txt", "-DX2"}, {{"in.dwg", kDwgHead}}, 102,
     {"DX2 requires a JSON file for output\n"}, {"DX2 is not available"}, "DX2"},
    {"ScraperJsonInAnyCase", {"in.dwg", "plan.JSON", "-DX2"}, {{"in.dwg", kDwgHead}}, 48,
     {"Input File:  in.dwg\nOutput File: plan.JSON\n", "Unable to read dwg file: in.dwg\n"}, {}, "DX2"},
    {"TwoModesTheFirstDecides", {"in.dwg", "out.dwg", "-DU1", "-DX4"}, {{"in.dwg", kDwgHead}}, 48,
     {"Multiple Data Mining Modes are mutually exclusive. Only the first (DX/DU) is used\n",
      "Unable to read dwg file: in.dwg\n"},
     {"Unable to open QuorvadataAcadEx.map.CFG"}, "DU1"},
    {"MinerAfterDataUpdateChecks", {"in.dwg", "out.dwg", "-MINER", "-DU1"}, {{"in.dwg", kDwgHead}}, 48,
     {"Unable to read dwg file: in.dwg\n"}, {"DU1 is not available"}, "Miner"},
    {"ModeNeedsADrawing", {"in.pdf", "out.json", "-DX2"}, {{"in.pdf", "%PDF-1.4\n"}}, 23,
     {"DX2 requires a DWG or DXF input\n"}, {"DX2 is not available"}, "DX2"},
    {"BlockModeNeedsADrawing", {"in.dgn", "out.json", "-DX5"}, {{"in.dgn", "x"}}, 23,
     {"DX5\n", "DX5 requires a DWG or DXF input\n"}, {}, "DX5"},
    {"DistancesOfAnEmptyPlan", {"in.dxf", "out.json", "-ODJ"}, {{"in.dxf", kDxf2000}}, 0,
     {"Input File: in.dxf\n"}, {"not available"}, "CreateDistanceJSON"},
    {"ExportRunsOnAnyInput", {"in.dgn", "out.json", "-EXPORT", "-RL=R", "-TL=T"}, {{"in.dgn", "x"}}, 48,
     {"Unable to read dwg file: in.dgn\n"}, {}, "ExportData"},
    {"BA1WithoutDrawingConverts", {"in.dwf", "out.svg", "-BA1"}, {{"in.dwf", "x"}}, 255,
     {"not a DWF file\n", "File Not Successfully Imported: in.dwf\n"}, {"BA1 is not available"}, "Conversion to SVG"},
    {"BA1FailureEndsTheRun", {"in.dwg", "out.svg", "-BA1"}, {{"in.dwg", kDwgHead}}, 48,
     {"Unable to read dwg file: in.dwg\n"}, {"Output File Name"}, ""},
    {"BA1ReportThenConversion", {"in.dxf", "out.svg", "-BA1"}, {{"in.dxf", kDxf2000}}, 0, {"Output File: out.svg\n"},
     {"Unable to read"}, "Conversion to SVG"},
    // A drawing without entities converts; conversions that fail never exit 0.
    {"EmptyDrawingConverts", {"in.dxf", "out.svg"}, {{"in.dxf", kDxf2000}}, 0,
     {kRule, "Kestrelvane 2025  V25.11.152r\n", "Elapsed Time: "}, {}, "Conversion to SVG"},
    // A drawing input with PDF output is printed by the PDF printer path.
    {"PdfPrintOfAnEmptyDrawing", {"in.dxf", "out.pdf", "-F=PDF"}, {{"in.dxf", kDxf2000}}, 0,
     {"Opening DWG File: in.dxf\n", "Drawing Width/Height: 881.944 x 881.944\n"}, {"not available"},
     "Output To PDF"},
    {"PdfPrintOfAnUnreadableDrawingStops", {"in.dxf", "out.pdf", "-F=PDF"}, {{"in.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nx\n"}}, 255,
     {"Error reading DWG file: in.dxf\n"}, {"Elapsed Time"}, ""},
    // The drawing is written as DXF.
    {"DxfOutputRunName", {"in.dxf", "out.dxf", "-F=DXF"}, {{"in.dxf", kDxf2000}}, 0, {},
     {"not available"}, "Output To DXF"},
    // Quiet: no banner, no timing line; the diagnostics stay.
    {"Quiet", {"in.dxf", "out.svg", "-QUIET"}, {{"in.dxf", kDxf2000}}, 0,
     {"Directory Permissions: ", "Current User: "}, {kRule, "Elapsed Time"}, "Conversion to SVG"},
    {"QuietModeEchoesNoNames", {"in.dwg", "o.json", "-DX2", "-QUIET"}, {{"in.dwg", kDwgHead}}, 48, {},
     {"Input File:  ", "Elapsed Time"}, "DX2"},
};

// Uses the title as the last part of the test's name, so that a failing row can be found and run
// by name.
INSTANTIATE_TEST_SUITE_P(Runs, CommandLineTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.title); });

TEST_F(CommandLine, BannerLinesAreCentred) {
  box_.Write("in.dxf", kDxf2000);
  ProgramRun run = box_.Run({"in.dxf", "out.svg"});
  const std::string product = "Kestrelvane 2025  V25.11.152r";
  // The rule must follow an empty line, and the 29-character product line has (75 - 29) / 2 = 23
  // blanks in front.
  EXPECT_TRUE(Has(run.out, "\n\n" + kRule + "\n" + std::string(23, ' ') + product + "\n")) << run.out;
  // Every line between the rules is centred on the rule.
  size_t start = run.out.find(kRule + "\n") + kRule.size() + 1;
  // The search starts behind the first rule, so start and end enclose just the lines between the
  // two.
  size_t end = run.out.find(kRule + "\n", start);
  ASSERT_NE(end, std::string::npos);
  std::istringstream lines(run.out.substr(start, end - start));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // The index of the first non-blank character is also the number of leading blanks. Taking it
    // from the line's size gives the text's length, from which the expected padding is worked out
    // again.
    size_t blanks = line.find_first_not_of(' ');
    EXPECT_EQ(blanks, (75 - (line.size() - blanks)) / 2) << line;
  }
  // Keeps the loop from passing on too little: the product line and at least two more must have
  // been checked.
  EXPECT_GE(count, 3);
}

TEST_F(CommandLine, MissingInputWritesTheLogLine) {
  // A log that cannot be created does not change the outcome: the status is still the one for the
  // missing input.
  ProgramRun run = box_.Run({"missing.dgn", "out/plan.svg", "-LOG"});
  EXPECT_EQ(run.status, 102);
  EXPECT_EQ(kvtest::Slurp(box_.InWork("out/plan.log")), "");  // the folder does not exist
  // With the folder in place, the same command can write its log.
  std::filesystem::create_directories(box_.InWork("out"));
  run = box_.Run({"missing.dgn", "out/plan.svg", "-LOG", "-VERBOSE"});
  EXPECT_EQ(run.status, 102);
  // The whole file is compared, so the log of a run that stops this early holds these two lines
  // and nothing else.
  EXPECT_EQ(kvtest::Slurp(box_.InWork("out/plan.log")),
            "ERROR: Input File Does Not Exist, stopping conversion: missing.dgn\nVersion: V25.11.152r\n");
  // With -VERBOSE the error line also appears on standard output, along with a note about the log
  // file.
  EXPECT_TRUE(Has(run.out, "ERROR: Input File Does Not Exist, stopping conversion: missing.dgn\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "Making log file: ")) << run.out;
}

TEST_F(CommandLine, RunLogLiesBesideTheOutput) {
  box_.Write("in.dxf", kDxf2000);
  struct Case {
    // The output's extension is replaced by .log wherever it occurs in the path, folder names
    // included: v.svg.files/plan.svg gives v.log.files/plan.log. A name without an extension gets
    // .log appended, and the dot in the folder v1.2 is not taken for one. An output that already
    // ends in .log gets a second one, which keeps the log from overwriting it.
    std::string output, log;
  } cases[] = {{"out/plan.svg", "out/plan.log"},
               {"v.svg.files/plan.svg", "v.log.files/plan.log"},
               {"out/plan", "out/plan.log"},
               {"v1.2/plan", "v1.2/plan.log"},
               {"out/report.log", "out/report.log.log"}};
  for (const Case& c : cases) {
    // The log's folder can differ from the output's, as with v.log.files and v.svg.files, so both
    // are created before the run.
    std::filesystem::create_directories(std::filesystem::path(box_.InWork(c.log)).parent_path());
    // The output's folder too: a conversion into a missing folder ends before it starts.
    std::filesystem::create_directories(std::filesystem::path(box_.InWork(c.output)).parent_path());
    ProgramRun run = box_.Run({"in.dxf", c.output, "-LOG", "-VERBOSE"});
    std::string log = kvtest::Slurp(box_.InWork(c.log));
    EXPECT_TRUE(Has(log, "Version: V25.11.152r\n")) << c.output << "\n" << run.out;
    // The echo of the parameters may land in the log or on standard output; either is accepted.
    EXPECT_TRUE(Has(log, "Parameter #1: in.dxf\n") || Has(run.out, "Parameter #1: in.dxf\n")) << log;
    // Written when the library is closed, so finding it shows that the log was still open at that
    // late point of the run.
    EXPECT_TRUE(Has(log, "Close TG Library")) << c.output;
  }
  // A log name given with the option wins.
  ProgramRun run = box_.Run({"in.dxf", "out/plan.svg", "-LOG=named.txt"});
  // The given name is taken relative to the working folder, not to the output's folder.
  EXPECT_TRUE(Has(kvtest::Slurp(box_.InWork("named.txt")), "Output File Name: out/plan.svg")) << run.out;
}

TEST_F(CommandLine, StatisticsLinesAreAppended) {
  box_.Write("in.dxf", kDxf2000);
  // Both runs share one sandbox, so the second must add to the statistics file of the first. Its
  // -QUIET silences the console but not this file.
  box_.Run({"in.dxf", "first.svg"});
  box_.Run({"in.dxf", "second.dxf", "-F=DXF", "-QUIET"});
  std::string statistics = box_.Statistics();
  // regex_match has to cover the entire text, so the file must hold exactly these two lines in
  // this order. The elapsed time and the size vary from run to run and are matched by form.
  std::regex lines(
      "\"in\\.dxf\",\"first\\.svg\",Conversion to SVG,[0-9.e+-]+,[0-9]+ Kb\n"
      "\"in\\.dxf\",\"second\\.dxf\",Output To DXF,[0-9.e+-]+,[0-9]+ Kb\n");
  EXPECT_TRUE(std::regex_match(statistics, lines)) << statistics;
}

TEST_F(CommandLine, BareCommandNameUsesTheProgramsOwnFolder) {
  box_.Write("in.dxf", kDxf2000);
  // Started by its bare name, the program has no folder in its own command and is found through
  // PATH.
  ProgramRun run = box_.Run({"in.dxf", "out.svg", "-QUIET"}, "kv2025", {{"PATH", box_.root() + "/bin"}});
  EXPECT_EQ(run.status, 0) << run.out;
  // The statistics line must turn up beside the program, and the check below makes sure that no
  // such file was left in the working folder instead.
  EXPECT_EQ(CountLines(box_.Statistics()), 1);
  EXPECT_FALSE(std::filesystem::exists(box_.InWork("memorydata.csv")));
}

TEST_F(CommandLine, FlowTracePairsEveryEntryWithItsExit) {
  box_.Write("in.dxf", kDxf2000);
  ProgramRun run = box_.Run({"in.dxf", "out.svg", "-FLOW", "-RL=ROOMS", "-LOFF=A;B"});
  std::istringstream lines(run.out);
  // Holds the names of the functions entered and not yet left, innermost last. Its size is the
  // nesting depth.
  std::vector<std::string> stack;
  int pairs = 0;
  // An exit line names the function and, in parentheses, its caller. If A calls B, the trace reads
  // "--> A", "  --> B", "  <-- B(A)", "<-- A()", with two blanks for each level.
  std::regex enter("^( *)--> (.+)$"), leave("^( *)<-- (.+)\\((.*)\\)$");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, enter)) {
      // Compared before the push: an entry is indented by the number of functions already open.
      EXPECT_EQ(m[1].length(), static_cast<long>(2 * stack.size())) << line;
      stack.push_back(m[2]);
    } else if (std::regex_match(line, m, leave)) {
      // Must stop the test here, since reading the back of an empty vector is undefined.
      ASSERT_FALSE(stack.empty()) << line;
      EXPECT_EQ(m[2].str(), stack.back());
      stack.pop_back();
      // After the pop the top of the stack is the caller, which the line has to name; for an
      // outermost function the parentheses are empty. The exit's indent then equals that of its
      // entry.
      EXPECT_EQ(m[3].str(), stack.empty() ? "" : stack.back());
      EXPECT_EQ(m[1].length(), static_cast<long>(2 * stack.size())) << line;
      ++pairs;
    }
  }
  // A name left over would be a function that was entered but reported no exit.
  EXPECT_TRUE(stack.empty());
  // Without a minimum, output with no trace lines at all would pass.
  EXPECT_GE(pairs, 5);
  // The message sits directly between entry and exit, so the constructor makes no other traced
  // call in this run.
  EXPECT_TRUE(Has(run.out, "--> CKv2017\nadinit.dat is NOT found, Non-ANSI Fonts may be shown incorrectly\n<-- CKv2017()\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "--> CloseInputFile\n<-- CloseInputFile()\n")) << run.out;
  // The engine's destruction also destroys its writer, whose steps are traced inside it.
  EXPECT_TRUE(Has(run.out, "--> ~CKv2017\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "<-- ~CKv2017()\n")) << run.out;
}

// The self test runs whatever the input; it writes "testfile.dwg" (AC1032) in the working folder.
TEST_F(CommandLine, SelfTestWhateverTheInput) {
  box_.Write("in.pdf", "%PDF-1.4\n");
  // The table's ModeNeedsADrawing row refuses a PDF input for plain -DX2 with status 23. The value
  // TestText has to bypass that check.
  ProgramRun run = box_.Run({"in.pdf", "out.svg", "-DX2=TestText"});
  EXPECT_FALSE(Has(run.out, "requires a DWG or DXF input")) << run.out;
  EXPECT_EQ(run.status, 0) << run.out;
  // Ends the test if the file is missing, as reading its first bytes would then say nothing
  // useful.
  ASSERT_TRUE(std::filesystem::exists(box_.InWork("testfile.dwg"))) << run.out;
  EXPECT_EQ(kvtest::Slurp(box_.InWork("testfile.dwg")).substr(0, 6), "AC1032");
  // The self test is recorded under the name of the mode that started it.
  EXPECT_TRUE(Has(box_.Statistics(), ",DX2,"));
}

TEST_F(CommandLine, VerboseEchoMasksPasswords) {
  box_.Write("in.dxf", kDxf2000);
  ProgramRun run = box_.Run({"in.dxf", "out.svg", "-VERBOSE", "-UP=secret"});
  EXPECT_TRUE(Has(run.out, "Parameter #1: in.dxf\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "Parameter #2: out.svg\n"));
  // Looks for the value in all of standard output, not just in the parameter echo, so no other
  // message may reveal it either.
  EXPECT_FALSE(Has(run.out, "secret"));
}

TEST_F(CommandLine, BrokenParameterDocumentFailsTheRun) {
  box_.Write("in.dxf", kDxf2000);
  // The document breaks off after the colon and cannot be parsed. The test asks for a failure
  // without fixing its status, and for no statistics line, so the run must end before it is
  // recorded.
  ProgramRun run = box_.Run({"in.dxf", "out.svg", "-JSON={\"General\":"});
  EXPECT_NE(run.status, 0) << run.out;
  EXPECT_EQ(box_.Statistics(), "");
}

}  // namespace
