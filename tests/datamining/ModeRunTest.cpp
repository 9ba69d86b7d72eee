// The data-mining modes run as the program on small floor plans that make_floor_plan.py writes
// with ezdxf; the reports are parsed as JSON and the updated drawing is read back with ezdxf.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/driver/ProgramRunner.h"
#include "tests/support/TestEnvironment.h"

// Each test runs the whole program in a sandbox of its own and judges it from outside, by exit
// status, printed messages, statistics and the files it leaves. The fixture generates the floor
// plans once per suite, and its per-test setup copies them into that test's sandbox, so a test may
// rename, delete or overwrite its inputs freely. Reports come back through ParseJson, while an
// updated drawing is first turned into JSON by a Python script and then compared. Array sizes are
// asserted before elements are read, because the JSON library does not tolerate an index out of
// range. Negative program results appear as their low eight bits.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;

const std::string kScripts = std::string(KV_TEST_SOURCE_DIR);
// Holds UTF-8 letters, double quotes and a backslash, so a report that fails to escape them either
// does not parse or gives back a different string.
const std::string kTenant = "M\xC3\xBCller \"Bau\" \\ S\xC3\xB6hne";
// The label of room 102 after the update: its new text wrapped at 20 characters.
const std::string kNextTenantWrapped = "N\xC3\xA4" "chster \"Mieter\" \\\\PGmbH";

using kvtest::RunCommand;

// A parse error is recorded with EXPECT because the ASSERT macros only work in functions returning
// void. The caller therefore still receives a document after a failure and must check its type or
// size before going deeper. The document cannot be copied, so it is moved out to the caller.
rapidjson::Document ParseJson(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str());
  EXPECT_FALSE(document.HasParseError()) << "offset " << document.GetErrorOffset() << "\n" << text;
  return document;
}

// Builds from pointer and length, so a NUL inside a JSON string would not cut it short. The value
// must already be a string.
std::string String(const rapidjson::Value& value) { return std::string(value.GetString(), value.GetStringLength()); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The floor plans are made once for all tests and copied into each test's sandbox.
class ModeRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the six X characters in this buffer itself, so the pattern has to be a
    // writable string rather than a literal.
    std::string pattern = std::string(KV_BINARY_DIR) + "/kvplans-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) plans_ = made;
    // Starts as a failure, so made_ becomes true only when the command reports zero.
    int status = -1;
    // The script's output is kept, not printed, so that SetUp can show it in each test that finds
    // the plans missing.
    generated_ = RunCommand({"/usr/bin/python3", kScripts + "/make_floor_plan.py", plans_}, &status);
    made_ = status == 0;
  }
  static void TearDownTestSuite() {
    // The overload with an error code does not throw on file system errors, so a failed removal
    // does not disturb the test results.
    std::error_code ec;
    if (!plans_.empty()) fs::remove_all(plans_, ec);
  }
  void SetUp() override {
    // The floor plans need ezdxf; asked only when they could not be made.
    if (!made_) KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
    // A fatal failure here keeps the test body from running, so no test works on an empty sandbox.
    ASSERT_TRUE(made_) << generated_;
    for (const auto& entry : fs::directory_iterator(plans_)) fs::copy(entry.path(), box_.InWork(entry.path().filename()));
  }
  ProgramRun Run(const std::vector<std::string>& args) { return box_.Run(args); }
  std::string Read(const std::string& name) const { return kvtest::Slurp(box_.InWork(name)); }
  bool Exists(const std::string& name) const { return fs::exists(box_.InWork(name)); }
  // A new fixture object is made for each test, so every test starts with a fresh sandbox. Several
  // runs inside one test share it and see each other's files.
  ProgramSandbox box_;
  // These three are static because SetUpTestSuite runs before any fixture object exists, and their
  // values must outlast the single tests.
  static std::string plans_;
  static std::string generated_;
  static bool made_;
};

std::string ModeRun::plans_;
std::string ModeRun::generated_;
bool ModeRun::made_ = false;

// ---- Area update ---------------------------------------------------------------------------------

TEST_F(ModeRun, AreaUpdateRecoloursRelabelsAndSaves) {
  // The order is input, output, then the mode and its options. The colour and tenant changes come
  // from areas.json.
  const ProgramRun run = Run({"plan.dxf", "updated.dxf", "-DU2=areas.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "CRLF Added to Text for Space 101 On Layer FM-TEXT-TENANT\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "Second Text Entity in Space: 102     On Layer: FM-TEXT-TENANT   Duplicate")) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",DU2,"));

  int status = -1;
  // The drawing is read by a separate library, so the check does not depend on the program's own
  // reader agreeing with its writer.
  const std::string facts =
      RunCommand({"/usr/bin/python3", kScripts + "/drawing_facts.py", box_.InWork("updated.dxf")}, &status);
  ASSERT_EQ(status, 0) << facts;
  const rapidjson::Document drawing = ParseJson(facts);
  ASSERT_TRUE(drawing.IsObject());

  // Room 101 green (code 3) over its rectangle, room 102 blue lines (code 2), Ü-3's hatch erased.
  const rapidjson::Value& hatches = drawing["hatches"];
  ASSERT_EQ(hatches.Size(), 2u) << facts;
  const rapidjson::Value& green = hatches[0];
  EXPECT_EQ(String(green["layer"]), "COMMON-AREA");
  EXPECT_TRUE(green["solid"].GetBool());
  EXPECT_EQ(green["rgb"][0].GetInt(), 0);
  EXPECT_EQ(green["rgb"][1].GetInt(), 160);
  EXPECT_EQ(green["rgb"][2].GetInt(), 0);
  ASSERT_EQ(green["points"].Size(), 4u);
  // The third corner is the far one of the 100 by 80 rectangle, which fixes both the extent of the
  // hatch and the order of its points.
  EXPECT_EQ(green["points"][2][0].GetDouble(), 100.0);
  EXPECT_EQ(green["points"][2][1].GetDouble(), 80.0);
  const rapidjson::Value& lines = hatches[1];
  EXPECT_FALSE(lines["solid"].GetBool());
  EXPECT_EQ(String(lines["pattern"]), "U");
  EXPECT_EQ(lines["rgb"][2].GetInt(), 255);
  // Angle and spacing are compared with a tolerance of a few rounding steps, unlike the corner
  // coordinates above, which must match exactly.
  EXPECT_DOUBLE_EQ(lines["angle"].GetDouble(), 45.0);
  EXPECT_DOUBLE_EQ(lines["spacing"].GetDouble(), 2.5);
  // The arc of room 102 is followed along its chords.
  EXPECT_GT(lines["points"].Size(), 10u);

  // The labels: wrapped with "\P", attached top-centre; the duplicate label is gone.
  const rapidjson::Value& mtexts = drawing["mtexts"];
  ASSERT_EQ(mtexts.Size(), 4u) << facts;
  // The doubled backslash is one backslash in the drawing: the paragraph break inside the text,
  // not a real newline. It is the break announced by the "CRLF Added" message for room 101.
  EXPECT_EQ(String(mtexts[0]["text"]), "Tenant Name Limited\\PCompany");
  EXPECT_EQ(mtexts[0]["attachment"].GetInt(), 2);
  EXPECT_EQ(String(mtexts[1]["text"]), kNextTenantWrapped);
  // Room Ü-3 has no label inside: the nearest label at a leader line's end within twice the
  // tenant label height (4) is rewritten; a label 9 units away is not.
  EXPECT_EQ(String(mtexts[2]["text"]), "Leader Label");
  EXPECT_EQ(String(mtexts[3]["text"]), "Far label");
  EXPECT_TRUE(Has(run.out, "No PlaceHolder for Text in Room: \xC3\x9C-3 On Layer: FM-TEXT-OTHER\n")) << run.out;

  // The new hatches are drawn first.
  const rapidjson::Value& order = drawing["order"];
  // Handles tie the drawing order to the hatches checked above, so the green hatch must come first
  // and the blue lines second.
  EXPECT_EQ(String(order[0]), String(green["handle"]));
  EXPECT_EQ(String(order[1]), String(lines["handle"]));
}

TEST_F(ModeRun, AreaUpdateFailuresSaveNothing) {
  // A colour the kit refuses (no hatch spacing): a message, a negative result and no drawing.
  ProgramRun run = Run({"plan.dxf", "updated.dxf", "-DU2=broken_areas.json", "-QUIET"});
  // The system keeps only the low eight bits of an exit status: -2003 + 8 * 256 = 45. The other
  // negative results in these tests convert the same way.
  EXPECT_EQ(run.status, 45) << run.out;  // -2003
  EXPECT_TRUE(Has(run.out, "Problem processing Space Changes")) << run.out;
  EXPECT_FALSE(Exists("updated.dxf"));

  // A ".dwg" output is written as DWG.
  run = Run({"plan.dxf", "updated.dwg", "-DU2=areas.json", "-QUIET"});
  EXPECT_EQ(run.status, 0) << run.out;
  // DWG files begin with a version tag such as AC1015. Comparing four characters proves the format
  // without fixing the version.
  EXPECT_EQ(Read("updated.dwg").substr(0, 4), "AC10");
}

// ---- Export data ---------------------------------------------------------------------------------

TEST_F(ModeRun, ExportDataListsRoomsWithTheirOutlines) {
  // The upper-case name shows that the extension is recognised in either case. The report below is
  // named after this input, PLAN, and not after the output argument x.svg.
  fs::rename(box_.InWork("plan.dxf"), box_.InWork("PLAN.DXF"));
  const ProgramRun run = Run({"PLAN.DXF", "x.svg", "-EXPORT", "-RL=RM$", "-TL=RM-ID", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",ExportData,"));
  const rapidjson::Document report = ParseJson(Read("PLAN_export_data.json"));
  ASSERT_TRUE(report.HasMember("Areas"));
  const rapidjson::Value& areas = report["Areas"];
  ASSERT_EQ(areas.Size(), 4u);
  const rapidjson::Value& first = areas[0];
  EXPECT_EQ(String(first["Id"]), "101");
  EXPECT_EQ(String(first["Outline_Layer"]), "RM$");
  // Width and height are written as JSON strings, while the point coordinates further down are
  // numbers, so the two need different accessors.
  EXPECT_EQ(String(first["Width"]), "100");
  EXPECT_EQ(String(first["Height"]), "80");
  // A closed rectangle gives five points, the last the first.
  ASSERT_EQ(first["Points"].Size(), 5u);
  EXPECT_EQ(first["Points"][4]["x"].GetDouble(), first["Points"][0]["x"].GetDouble());
  EXPECT_EQ(first["Points"][4]["y"].GetDouble(), first["Points"][0]["y"].GetDouble());
  EXPECT_EQ(String(areas[2]["Id"]), "\xC3\x9C-3");
  // Room R3 is a block turned by 90 degrees at (300, 0): its corner (50, 0) lies at (300, 50).
  EXPECT_EQ(String(areas[3]["Id"]), "R3");
  // Turning (50, 0) by 90 degrees gives (0, 50), and adding the insertion point (300, 0) gives
  // (300, 50). The cosine of 90 degrees is not exactly zero in floating point, hence the tolerant
  // comparison.
  EXPECT_DOUBLE_EQ(areas[3]["Points"][1]["x"].GetDouble(), 300.0);
  EXPECT_DOUBLE_EQ(areas[3]["Points"][1]["y"].GetDouble(), 50.0);
}

TEST_F(ModeRun, TheParametersOfTheJsonDocumentServeTheModes) {
  // The two layer options are given here instead of on the command line; the four areas found
  // below match the run that passes them as arguments.
  box_.Write("run.json", R"({"Parameters": {"RL": "RM$", "TL": "RM-ID"}})");
  const ProgramRun run = Run({"plan.dxf", "x.svg", "-EXPORT", "-JSON=run.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  // The parsed document is a temporary that lives until the end of this statement. Keeping a
  // reference to "Areas" beyond it would dangle.
  EXPECT_EQ(ParseJson(Read("plan_export_data.json"))["Areas"].Size(), 4u);
}

TEST_F(ModeRun, ExportDataThatCannotBeWrittenFails) {
  // A directory already holds the report's name, so opening it as a file fails. This works for a
  // privileged user too, where removing write permission might not.
  fs::create_directories(box_.InWork("plan_export_data.json"));
  const ProgramRun run = Run({"plan.dxf", "x.svg", "-EXPORT", "-RL=RM$", "-TL=RM-ID", "-QUIET"});
  // -2004 + 2048 = 44.
  EXPECT_EQ(run.status, 44) << run.out;  // -2004
  EXPECT_TRUE(Has(run.out, "Unable to write report")) << run.out;
  EXPECT_TRUE(Has(run.out, "Problem processing Export Data")) << run.out;
}

// ---- Block types ---------------------------------------------------------------------------------

TEST_F(ModeRun, BlockTypesThenTheConversion) {
  // The block name is given in lower case, yet the report lists DOOR, so the name is matched
  // without regard to case.
  const ProgramRun run = Run({"plan.dxf", "plan.svg", "-BA1", "-BN=door", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  // The block report is an addition to the normal run: the SVG is still produced, and the
  // statistics record a conversion.
  EXPECT_TRUE(Exists("plan.svg"));
  EXPECT_TRUE(Has(box_.Statistics(), ",Conversion to SVG,"));
  const rapidjson::Document report = ParseJson(Read("plan.json"));
  const rapidjson::Value& blocks = report["ByBlockType"];
  ASSERT_EQ(blocks.Size(), 2u);
  EXPECT_EQ(String(blocks[0]["Name"]), "DOOR");
  EXPECT_EQ(String(blocks[0]["Location"]["x"]), "20");
  const rapidjson::Value& attributes = blocks[0]["Attributes"];
  ASSERT_EQ(attributes.Size(), 3u);
  EXPECT_EQ(String(attributes[1]["Tag"]), "NAME");
  EXPECT_EQ(String(attributes[1]["Value"]), kTenant);
  // The flag is a JSON string, not a boolean, and so is the location above. The key must be
  // spelled exactly as the report writes it.
  EXPECT_EQ(String(attributes[2]["Visibile"]), "false");
}

TEST_F(ModeRun, BlockTypesNeverReplaceTheOutput) {
  // The report for plan.dxf would be plan.json, which is also the requested output. The run is
  // refused and leaves neither of them behind.
  const ProgramRun run = Run({"plan.dxf", "plan.json", "-BA1", "-QUIET"});
  EXPECT_EQ(run.status, 44) << run.out;
  EXPECT_TRUE(Has(run.out, "The block report would replace the input or the output file")) << run.out;
  EXPECT_FALSE(Exists("plan.json"));
}

// ---- Scraper -------------------------------------------------------------------------------------

TEST_F(ModeRun, ScraperReportsRoomsTextsAndColourCodes) {
  const ProgramRun run = Run({"plan.dxf", "rooms.JSON", "-DX2", "-RL=RM$", "-TL=RM-ID", "-HT=COMMON-AREA",
                              "-AT=FM-TEXT-TENANT", "-OCC", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  // R3 has an ID but no outline found in this mode, so it is announced here and only three areas
  // follow. The export data mode does list it as a fourth.
  EXPECT_TRUE(Has(run.out, "Room ID without Matching Outlines: R3\n")) << run.out;
  const rapidjson::Document report = ParseJson(Read("rooms.JSON"));
  const rapidjson::Value& colours = report["ColorCodes"];
  ASSERT_EQ(colours.Size(), 1u);
  EXPECT_EQ(colours[0]["Colors"].Size(), 4u);
  EXPECT_EQ(String(colours[0]["Colors"][1]["Angle"]), "45");
  const rapidjson::Value& areas = report["Areas"];
  ASSERT_EQ(areas.Size(), 3u);
  EXPECT_EQ(String(areas[0]["RoomId"]), "101");
  // 100 * 80 for the rectangle of room 101.
  EXPECT_EQ(areas[0]["Area"].GetDouble(), 8000.0);
  EXPECT_EQ(String(areas[0]["Text"][0]["Contents"]), "Old Tenant");
  EXPECT_EQ(String(areas[0]["Areas"][0]["ColorCode"]), "1");
  // Two labels of one layer in room 102 are joined; the quotes and backslash survive.
  EXPECT_EQ(String(areas[1]["Text"][0]["Contents"]), kTenant + " Duplicate");
  // The key is left out altogether instead of holding an empty array, so a reader must test for it
  // before indexing.
  EXPECT_FALSE(areas[1].HasMember("Areas"));
  EXPECT_EQ(String(areas[2]["RoomId"]), "\xC3\x9C-3");
  EXPECT_EQ(String(areas[2]["Areas"][0]["ColorCode"]), "2");
}

TEST_F(ModeRun, ScraperWithoutRoomIds) {
  const ProgramRun run = Run({"dx5.dxf", "rooms.json", "-DX2", "-RL=RM$", "-TL=RM-ID", "-QUIET"});
  // -2005 + 2048 = 43.
  EXPECT_EQ(run.status, 43) << run.out;  // -2005
  EXPECT_TRUE(Has(run.out, "No Room IDs Found")) << run.out;
  EXPECT_FALSE(Exists("rooms.json"));
}

// ---- Block list ----------------------------------------------------------------------------------

TEST_F(ModeRun, BlockListAsJsonAndAsText) {
  box_.Write("run.json", "{\"General\": {}}");
  // With a JSON document the list goes to blocks.json although the output is called blocks.svg.
  // The second run, without one and with a .txt output, writes plain text to the name given.
  ProgramRun run = Run({"plan.dxf", "blocks.svg", "-DXList", "-JSON=run.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Block Name: DOOR\n")) << run.out;
  const rapidjson::Document list = ParseJson(Read("blocks.json"));
  const rapidjson::Value& blocks = list["Blocks"];
  // Two is the number of block types here; the references of one type are in its Count and
  // Instances.
  ASSERT_EQ(blocks.Size(), 2u);
  EXPECT_EQ(String(blocks[0]["Name"]), "DOOR");
  EXPECT_EQ(blocks[0]["Count"].GetInt(), 2);
  EXPECT_EQ(blocks[0]["Instances"][1]["Location"]["x"].GetDouble(), 120.0);
  EXPECT_EQ(String(blocks[0]["Instances"][0]["Attributes"][1]["value"]), kTenant);
  EXPECT_FALSE(blocks[1]["Instances"][0].HasMember("Attributes"));

  run = Run({"plan.dxf", "blocks.txt", "-DXList", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  // The whole file is compared, so spacing, the order of the types and the blank line after each
  // entry are all part of the expectation.
  EXPECT_EQ(Read("blocks.txt"), "DOOR    Count: 2\n\nROOMBLOCK    Count: 1\n\n");
}

TEST_F(ModeRun, BlockListNeverReplacesTheInput) {
  // Read before the run, so the comparison at the end shows that not a single byte of the input
  // changed.
  const std::string before = Read("plan.dxf");
  const ProgramRun run = Run({"plan.dxf", "plan.dxf", "-DXList", "-QUIET"});
  EXPECT_EQ(run.status, 44) << run.out;
  EXPECT_EQ(Read("plan.dxf"), before);
}

// ---- Miner and DX5 -------------------------------------------------------------------------------

TEST_F(ModeRun, MinerReportsTheColoursUnderTheRoomTexts) {
  // This mode's report goes to the printed output and needs -DEBUG, which is why the checks read
  // run.out and no file.
  ProgramRun run = Run({"plan.dxf", "x.svg", "-MINER", "-RL=RM$", "-TL=RM-ID", "-HT=COMMON-AREA", "-DEBUG", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  // The text stops before the handle, since its value depends on how the drawing was generated.
  EXPECT_TRUE(Has(run.out, "Text Item: 101   Text Handle: ")) << run.out;
  EXPECT_TRUE(Has(run.out, "   Hatch Layer: COMMON-AREA   Hatch Handle: ")) << run.out;
  EXPECT_TRUE(Has(run.out, "   Red: 255   Green: 0   Blue: 0  Position in Color Table: 1\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "   Red: 0   Green: 0   Blue: 255  Position in Color Table: 2\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "\nHatch Layers\n------------\nCOMMON-AREA\n")) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",Miner,"));

  // Without debug output nothing of the report; without a colour table -1999.
  run = Run({"plan.dxf", "x.svg", "-MINER", "-RL=RM$", "-TL=RM-ID", "-QUIET"});
  EXPECT_FALSE(Has(run.out, "Text Item")) << run.out;
  // Only the sandbox copy is removed; the shared plans keep theirs for the other tests.
  fs::remove(box_.InWork("LayerColors.csv"));
  run = Run({"plan.dxf", "x.svg", "-MINER", "-RL=RM$", "-TL=RM-ID", "-QUIET"});
  // -1999 + 2048 = 49.
  EXPECT_EQ(run.status, 49) << run.out;
  EXPECT_TRUE(Has(run.out, "LayerColor.csv missing")) << run.out;
}

TEST_F(ModeRun, DX5ReportsRoomsWithTheirBlocks) {
  const ProgramRun run = Run({"dx5.dxf", "x.svg", "-DX5", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Block Name: SEAT\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "Hatch Layer: FLOOR\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "Rooms: 2  Block references: 2  Rooms with block references: 2\n")) << run.out;
  // Quotes appear as they are, because this is plain text and not JSON.
  EXPECT_TRUE(Has(run.out, "      Attribute: CODE = S-1 \"A\"\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "   Block: SEAT  Handle: ")) << run.out;
  EXPECT_TRUE(Has(run.out, "      Hatch: ")) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",DX5,"));
}

// ---- Unreadable drawings -------------------------------------------------------------------------

TEST_F(ModeRun, UnreadableDrawingsEndEveryMode) {
  // Group code 10 must be followed by a coordinate, so the reader has to give up in the middle of
  // the line entity.
  box_.Write("bad.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n");
  const std::vector<std::vector<std::string>> runs = {
      {"bad.dxf", "out.dxf", "-DU2"},
      {"bad.dxf", "x.svg", "-EXPORT", "-RL=R", "-TL=T"},
      {"bad.dxf", "x.svg", "-BA1"},
      {"bad.dxf", "out.json", "-DX2"},
      {"bad.dxf", "x.svg", "-MINER"},
      {"bad.dxf", "x.svg", "-DXList"},
      {"bad.dxf", "x.svg", "-DX5"},
  };
  // Copied by value because -QUIET is appended. The mode has to stay third in each list, as
  // args[2] labels the failures.
  for (std::vector<std::string> args : runs) {
    args.push_back("-QUIET");
    const ProgramRun run = Run(args);
    // -2000 + 2048 = 48.
    EXPECT_EQ(run.status, 48) << args[2] << "\n" << run.out;  // -2000
    EXPECT_TRUE(Has(run.out, "Unable to read dwg file: bad.dxf\n")) << args[2] << "\n" << run.out;
  }
  // Five of the runs name x.svg as output and share this sandbox, so one check after the loop
  // covers them all.
  EXPECT_FALSE(Exists("x.svg"));
}

}  // namespace
