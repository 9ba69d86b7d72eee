// The space-distance and lease-plan modes run as the program on floor plans that
// make_corridor_plan.py and make_lease_plan.py write with ezdxf: the distance file is parsed as JSON
// and its distances compared with the walking distances worked out by hand for the plan; the lease
// plan is read back with ezdxf (lease_facts.py) and held against its side files.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/driver/ProgramRunner.h"
#include "tests/support/TestEnvironment.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;

const std::string kScripts = std::string(KV_TEST_SOURCE_DIR);

using kvtest::RunCommand;

rapidjson::Document ParseJson(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str());
  EXPECT_FALSE(document.HasParseError()) << "offset " << document.GetErrorOffset() << "\n" << text;
  return document;
}

std::string String(const rapidjson::Value& value) { return std::string(value.GetString(), value.GetStringLength()); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The distances of a distance file by (space, other space), and the neighbours of each space.
struct Distances {
  std::map<std::pair<std::string, std::string>, double> between;
  std::map<std::string, std::vector<std::string>> adjacent;
  std::vector<std::string> order;
};

Distances ReadDistances(const std::string& text) {
  Distances result;
  const rapidjson::Document document = ParseJson(text);
  if (!document.IsObject()) return result;
  for (const rapidjson::Value& space : document["data"]["spaces"].GetArray()) {
    const std::string number = String(space["spaceNumber"]);
    result.order.push_back(number);
    for (const rapidjson::Value& entry : space["distances"].GetArray())
      result.between[{number, String(entry["spaceNumber"])}] = entry["Distance"].GetDouble();
    std::vector<std::string>& neighbours = result.adjacent[number];
    for (const rapidjson::Value& entry : space["adjacent"].GetArray()) neighbours.push_back(String(entry["spaceNumber"]));
  }
  return result;
}

// What lease_facts.py reads from a drawing.
rapidjson::Document Facts(const std::string& path) {
  int status = -1;
  const std::string facts = RunCommand({"/usr/bin/python3", kScripts + "/lease_facts.py", path}, &status);
  EXPECT_EQ(status, 0) << facts;
  return ParseJson(facts);
}

class LeasePlanRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = std::string(KV_BINARY_DIR) + "/kvlease-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) plans_ = made;
    int status = -1;
    generated_ = RunCommand({"/usr/bin/python3", kScripts + "/make_corridor_plan.py", plans_}, &status);
    made_ = status == 0;
    generated_ += RunCommand({"/usr/bin/python3", kScripts + "/make_lease_plan.py", plans_}, &status);
    made_ = made_ && status == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!plans_.empty()) fs::remove_all(plans_, ec);
  }
  void SetUp() override {
    if (!made_) KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
    ASSERT_TRUE(made_) << generated_;
    for (const auto& entry : fs::directory_iterator(plans_)) fs::copy(entry.path(), box_.InWork(entry.path().filename()));
  }
  ProgramRun Run(const std::vector<std::string>& args) { return box_.Run(args); }
  std::string Read(const std::string& name) const { return kvtest::Slurp(box_.InWork(name)); }
  bool Exists(const std::string& name) const { return fs::exists(box_.InWork(name)); }
  ProgramSandbox box_;
  static std::string plans_;
  static std::string generated_;
  static bool made_;
};

std::string LeasePlanRun::plans_;
std::string LeasePlanRun::generated_;
bool LeasePlanRun::made_ = false;

// ---- Space distances -----------------------------------------------------------------------------

// Every room is 10 from its wall to the corridor. A1 (x 20) and B2 (x 60) share the first
// corridor line: 10 + 40 + 10. C3 (x 170) is on the second line: 10 + (100 - 20) + 70 + 10 from
// A1. D4 stands beside the third line, 30 up from the junction: 10 + 80 + 30 + 10 from A1.
TEST_F(LeasePlanRun, DistancesAreTheWalksWorkedOutByHand) {
  const ProgramRun run = Run({"corridor.dxf", "out.dxf", "-ODJ", "-RL=RM", "-TL=RM-ID", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",CreateDistanceJSON,"));
  ASSERT_TRUE(Exists("out_distance.json")) << run.out;
  EXPECT_FALSE(Exists("out.dxf"));
  const Distances d = ReadDistances(Read("out_distance.json"));
  EXPECT_EQ(d.order, (std::vector<std::string>{"A1", "B2", "C3", "D4"}));
  const std::map<std::pair<std::string, std::string>, double> expected = {
      {{"A1", "B2"}, 60},  {{"A1", "C3"}, 170}, {{"A1", "D4"}, 130}, {{"B2", "C3"}, 130},
      {{"B2", "D4"}, 90},  {{"C3", "D4"}, 120}};
  for (const auto& [pair, value] : expected) {
    EXPECT_EQ(d.between.at(pair), value) << pair.first << " to " << pair.second;
    EXPECT_EQ(d.between.at({pair.second, pair.first}), value) << pair.second << " to " << pair.first;
  }
  EXPECT_EQ(d.between.size(), 12u);
  // A1 and B2 share a wall; the others stand apart.
  EXPECT_EQ(d.adjacent.at("A1"), std::vector<std::string>{"B2"});
  EXPECT_EQ(d.adjacent.at("B2"), std::vector<std::string>{"A1"});
  EXPECT_TRUE(d.adjacent.at("C3").empty());
  EXPECT_TRUE(d.adjacent.at("D4").empty());
}

TEST_F(LeasePlanRun, DistanceFileHeadAndLayout) {
  ASSERT_EQ(Run({"corridor.dxf", "out.svg", "-ODJ", "-RL=RM", "-TL=RM-ID", "-QUIET"}).status, 0);
  const std::string text = Read("out_distance.json");
  // The title block's values, the mall name's quotes escaped.
  const std::string head =
      "{\n\t\"data\" : {\n\t\t\"planType\" : \"Lease Plan\",\n\t\t\"propertyNumber\" : \"Mall \\\"West\\\"\",\n"
      "\t\t\"projectNumber\" : \"P-7\",\n\t\t\"planName\" : \"Level 1\",\n\t\t\"spaces\" : [\n\t\t\t{\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_TRUE(Has(text, "\t\t\t\"spaceNumber\": \"A1\", \n\t\t\t\"distances\": [\n\t\t\t\t{\n\t\t\t\t\"spaceNumber\": "
                        "\"B2\",\n\t\t\t\t\"Distance\": 60\n\t\t\t\t},\n\t\t\t\t{\n"))
      << text;
  // An empty neighbour list shows its two lines only; the file ends with its closing lines.
  EXPECT_TRUE(Has(text, "\t\t\t\"adjacent\": [\n\t\t\t]\n\t\t\t}")) << text;
  const std::string tail = "\t\t\t}\n\t\t]\n\t}\n}\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(LeasePlanRun, BlockingLineBetweenRoomsEndsTheirNeighbourhood) {
  ASSERT_EQ(Run({"blocked.dxf", "out.dwg", "-ODJ", "-RL=RM", "-TL=RM-ID", "-QUIET"}).status, 0);
  const Distances d = ReadDistances(Read("out_distance.json"));
  for (const std::string& space : {"A1", "B2", "C3", "D4"}) EXPECT_TRUE(d.adjacent.at(space).empty()) << space;
  // The walks do not change.
  EXPECT_EQ(d.between.at({"A1", "B2"}), 60);
}

// The third corridor meets the others through a polyline only, which gives no walking step: D4
// has no way to the other spaces, and gets 0 towards them.
TEST_F(LeasePlanRun, CorridorJoinedByAPolylineOnlyStaysApart) {
  ASSERT_EQ(Run({"parted.dxf", "parted.dxf.svg", "-ODJ", "-RL=RM", "-TL=RM-ID", "-QUIET"}).status, 0);
  const Distances d = ReadDistances(Read("parted.dxf_distance.json"));
  EXPECT_EQ(d.between.at({"A1", "C3"}), 170);
  for (const std::string& other : {"A1", "B2", "C3"}) {
    EXPECT_EQ(d.between.at({"D4", other}), 0) << other;
    EXPECT_EQ(d.between.at({other, "D4"}), 0) << other;
  }
}

// The prefix keeps only the texts holding it, and cuts its length from the front.
TEST_F(LeasePlanRun, TextPrefixSelectsAndCutsSpaceNumbers) {
  ASSERT_EQ(Run({"corridor.dxf", "out.dxf", "-ODJ", "-RL=RM", "-TL=RM-ID", "-TLPRE=1", "-QUIET"}).status, 0);
  const Distances d = ReadDistances(Read("out_distance.json"));
  EXPECT_EQ(d.order, std::vector<std::string>{"1"});
  EXPECT_TRUE(d.between.empty());
}

struct NameCase {
  const char* title;
  const char* output;
  const char* written;
};

class DistanceFileNames : public LeasePlanRun, public testing::WithParamInterface<NameCase> {};

// Only a final drawing or SVG extension is replaced; any other name is the file itself. The input
// drawing is never replaced by the report.
TEST_P(DistanceFileNames, Written) {
  const NameCase& c = GetParam();
  fs::create_directories(fs::path(box_.InWork(c.written)).parent_path());
  const ProgramRun run = Run({"corridor.dxf", c.output, "-ODJ", "-RL=RM", "-TL=RM-ID", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_TRUE(Exists(c.written)) << run.out;
  EXPECT_EQ(ReadDistances(Read(c.written)).order.size(), 4u);
  EXPECT_TRUE(Has(Read("corridor.dxf"), "AcDbLine"));
}

const NameCase kNames[] = {
    {"Dxf", "plan.dxf", "plan_distance.json"},
    {"UpperCaseDwg", "PLAN.DWG", "PLAN_distance.json"},
    {"SameAsInput", "corridor.dxf", "corridor_distance.json"},
    {"DotsInFolder", "a.dwg.d/plan.svg", "a.dwg.d/plan_distance.json"},
    {"OtherName", "report.json", "report.json"},
};
INSTANTIATE_TEST_SUITE_P(Names, DistanceFileNames, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.title); });

TEST_F(LeasePlanRun, DistanceFailuresAreNegativeResults) {
  // An unreadable drawing.
  box_.Write("broken.dxf", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n  0\nSECTION\n"
                           "  2\nENTITIES\n  0\nLINE\n 10\nabc\n");
  ProgramRun run = Run({"broken.dxf", "out.dxf", "-ODJ", "-QUIET"});
  EXPECT_EQ(run.status, 48) << run.out;  // -2000
  EXPECT_TRUE(Has(run.out, "Unable to read dwg file: broken.dxf\n")) << run.out;
  EXPECT_FALSE(Exists("out_distance.json"));
  // A distance file that cannot be written: its folder does not exist.
  run = Run({"corridor.dxf", "missing/out.dxf", "-ODJ", "-RL=RM", "-TL=RM-ID", "-QUIET"});
  EXPECT_EQ(run.status, 256 - 2004 % 256) << run.out;
  EXPECT_TRUE(Has(run.out, "Unable to write report")) << run.out;
  // A report name that is the input drawing under another name.
  fs::create_hard_link(box_.InWork("corridor.dxf"), box_.InWork("same.json"));
  run = Run({"corridor.dxf", "same.json", "-ODJ", "-RL=RM", "-TL=RM-ID", "-QUIET"});
  EXPECT_EQ(run.status, 256 - 2004 % 256) << run.out;
  EXPECT_TRUE(Has(run.out, "the distance file would replace the input drawing")) << run.out;
  EXPECT_TRUE(Has(Read("corridor.dxf"), "AcDbLine"));
}

}  // namespace

namespace {

// ---- Lease plans ---------------------------------------------------------------------------------

const char* const kRoomTextLayers[] = {"Lumisift_Name", "Lumisift_Area", "Lumisift_Sales", "Lumisift_Costs",
                                       "Lumisift_ID"};

// The colours make_lease_plan.py gives each layer's entries.
struct Colour {
  int r, g, b;
  bool solid;
  double spacing;
};
Colour ColourOf(const std::string& layer, int code) {
  if (layer == "VIEW-EXPIRATIONS-LEASE-PLAN") return {40 * code, 0, 0, true, 0};
  if (layer == "VIEW-OCCUPANCY-COST-PLAN") return {0, 50 * code, 0, false, code + 0.5};
  if (layer == "VIEW-SALES-PRODUCTIVITY-PLAN") return {0, 0, 80 * code, true, 0};
  return {30 * code, 30 * code, 30 * code, true, 0};
}

std::string Unwrapped(std::string text) {
  for (size_t at; (at = text.find("\\P")) != std::string::npos;) text.replace(at, 2, " ");
  return text;
}

// The side files of a run, parsed.
struct SideFiles {
  rapidjson::Document spaces, simple, detailed;
  std::vector<std::string> ids;
};

class LeasePlanFiles : public LeasePlanRun {
 protected:
  SideFiles ReadSideFiles(const std::string& base) {
    SideFiles files;
    files.spaces = ParseJson(Read(base + "_spaces.json"));
    files.simple = ParseJson(Read(base + "_simple.json"));
    files.detailed = ParseJson(Read(base + "_detailed.json"));
    if (files.spaces.IsObject())
      for (const rapidjson::Value& space : files.spaces["spaces"].GetArray())
        files.ids.push_back(String(space["spaceNumber"]));
    return files;
  }
};

TEST_F(LeasePlanFiles, PlanWrittenAndReadBack) {
  const ProgramRun run = Run({"leaseplan.dxf", "out.dxf", "-CDE=params.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",CreateDummyEntities,"));
  EXPECT_TRUE(Has(run.out, "Creating new DWG file: out.dxf\n")) << run.out;
  const SideFiles files = ReadSideFiles("out");
  ASSERT_TRUE(files.simple.IsObject() && files.detailed.IsObject());
  // Rooms in outline order; the room without a number is left out.
  EXPECT_EQ(files.ids, (std::vector<std::string>{"101", "2529", "103", "1 0&4"}));
  const rapidjson::Document facts = Facts(box_.InWork("out.dxf"));
  ASSERT_TRUE(facts.IsObject());

  std::vector<std::string> layers;
  for (const rapidjson::Value& layer : facts["layers"].GetArray()) layers.push_back(String(layer));
  for (const char* layer : kRoomTextLayers)
    EXPECT_NE(std::find(layers.begin(), layers.end(), layer), layers.end()) << layer;

  // The five labels of every room, in room order, agreeing with the side files.
  std::map<std::string, std::vector<const rapidjson::Value*>> labels;
  for (const rapidjson::Value& text : facts["mtexts"].GetArray()) labels[String(text["layer"])].push_back(&text);
  for (const char* layer : kRoomTextLayers) ASSERT_EQ(labels[layer].size(), 4u) << layer;
  const rapidjson::Value& simpleAreas = files.simple["Areas"];
  for (unsigned i = 0; i < 4; ++i) {
    const rapidjson::Value& space = files.spaces["spaces"][i];
    const rapidjson::Value& texts = simpleAreas[i]["Text"];
    EXPECT_EQ(Unwrapped(String((*labels["Lumisift_Name"][i])["text"])), String(space["spaceHeader"]));
    EXPECT_EQ(String((*labels["Lumisift_ID"][i])["text"]), files.ids[i]);
    EXPECT_EQ(String((*labels["Lumisift_Area"][i])["text"]), String(texts[0]["Value"]));
    EXPECT_EQ(String((*labels["Lumisift_Costs"][i])["text"]), String(texts[2]["Value"]));
    EXPECT_EQ(String((*labels["Lumisift_Sales"][i])["text"]), String(texts[3]["Value"]));
    // The green number's height (3) sets the label height.
    EXPECT_EQ((*labels["Lumisift_Name"][i])["height"].GetDouble(), 3.75);
    EXPECT_EQ(String((*labels["Lumisift_Name"][i])["style"]), "Bold");
    EXPECT_EQ((*labels["Lumisift_Area"][i])["height"].GetDouble(), 3.0);
    EXPECT_EQ(String((*labels["Lumisift_Area"][i])["style"]), "Standard");
    EXPECT_EQ((*labels["Lumisift_Area"][i])["attachment"].GetInt(), 7);  // bottom left
    EXPECT_EQ((*labels["Lumisift_Area"][i])["color"].GetInt(), 7);
  }
  // Room 101's labels stack down from 2.5 heights above its number at (20, 15).
  const double expectedY[] = {22.5, 18.0, 13.5, 9.0, 4.5};
  const char* const stack[] = {"Lumisift_Name", "Lumisift_ID", "Lumisift_Area", "Lumisift_Sales", "Lumisift_Costs"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ((*labels[stack[k]][0])["at"][0].GetDouble(), 20.0) << stack[k];
    EXPECT_EQ((*labels[stack[k]][0])["at"][1].GetDouble(), expectedY[k]) << stack[k];
  }
  // The room with an "Areas" entry shows its texts.
  EXPECT_EQ(String(files.spaces["spaces"][2]["spaceHeader"]), "Found \"Tenant\" Ltd");
  EXPECT_EQ(String(simpleAreas[2]["Text"][2]["Value"]), "$200");
  EXPECT_EQ(String(simpleAreas[2]["Text"][3]["Value"]), "$1,000");
  ASSERT_EQ(simpleAreas[2]["Areas"].Size(), 1u);
  EXPECT_EQ(String(simpleAreas[2]["Areas"][0]["ColorCode"]), "2");

  // Room numbers are hidden; texts that are no room numbers stay.
  for (const rapidjson::Value& text : facts["texts"].GetArray())
    EXPECT_EQ(text["invisible"].GetBool(), String(text["text"]) != "999") << String(text["text"]);
  for (const rapidjson::Value& text : facts["mtexts"].GetArray())
    if (String(text["layer"]) == "RM-ID")
      EXPECT_EQ(text["invisible"].GetBool(), String(text["text"]) == "B-L03-M2529") << String(text["text"]);

  // One hatch per hatch entry, in the entry's colour, over its room, made in entry order.
  const double firstX[] = {0, 40, 60, 80};
  std::vector<std::string> hatchHandles;
  unsigned h = 0;
  const rapidjson::Value& hatches = facts["hatches"];
  for (unsigned i = 0; i < 4; ++i)
    for (const rapidjson::Value& entry : simpleAreas[i]["Areas"].GetArray()) {
      ASSERT_LT(h, hatches.Size());
      const rapidjson::Value& hatch = hatches[h++];
      const std::string layer = String(entry["Layer"]);
      const Colour colour = ColourOf(layer, std::stoi(String(entry["ColorCode"])));
      EXPECT_EQ(String(hatch["layer"]), layer);
      EXPECT_EQ(hatch["rgb"][0].GetInt(), colour.r) << layer;
      EXPECT_EQ(hatch["rgb"][1].GetInt(), colour.g) << layer;
      EXPECT_EQ(hatch["rgb"][2].GetInt(), colour.b) << layer;
      EXPECT_EQ(hatch["solid"].GetBool(), colour.solid) << layer;
      if (!colour.solid) {
        EXPECT_EQ(String(hatch["pattern"]), "U");
        EXPECT_DOUBLE_EQ(hatch["angle"].GetDouble(), 45.0);
        EXPECT_DOUBLE_EQ(hatch["spacing"].GetDouble(), colour.spacing);
      }
      EXPECT_EQ(hatch["points"][0][0].GetDouble(), firstX[i]) << layer;
      hatchHandles.push_back(String(hatch["handle"]));
    }
  EXPECT_EQ(h, hatches.Size());
  EXPECT_GE(h, 4u);
  // The new hatches lie at the bottom of the draw order.
  const rapidjson::Value& order = facts["draworder"];
  ASSERT_GE(order.Size(), hatchHandles.size());
  for (size_t k = 0; k < hatchHandles.size(); ++k) EXPECT_EQ(String(order[static_cast<unsigned>(k)]), hatchHandles[k]);

  // Each numbered room links to the demonstration page with its id encoded.
  const rapidjson::Value& polylines = facts["polylines"];
  ASSERT_EQ(polylines.Size(), 5u);
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(String(polylines[i]["description"]), "Room ID: " + files.ids[i]);
  EXPECT_EQ(String(polylines[0]["link"]), "https://demo.planwright.example/rltl?s=&id=101");
  EXPECT_EQ(String(polylines[3]["link"]), "https://demo.planwright.example/rltl?s=&id=1%200%264");
  EXPECT_EQ(String(polylines[4]["link"]), "");

  // The food-court room takes a food name unless its draw left it vacant.
  const rapidjson::Value& foodCourt = files.detailed["data"]["spaces"][1];
  if (String(foodCourt["spaceHeader"]) != "Vacant")
    EXPECT_EQ(String(foodCourt["detailTabs"][0]["detail"]["Merchandise Category"]), "350 - Food Court");
}

// The basic form: every room without an "Areas" entry is vacant and hatched on the five vacant
// plan views, whatever the hatch layers.
TEST_F(LeasePlanFiles, BasicFormLeavesRoomsVacant) {
  ProgramRun run = Run({"leaseplan.dxf", "out.dxf", "-CDE-Basic=params.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  SideFiles files = ReadSideFiles("out");
  ASSERT_EQ(files.ids.size(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    const std::string header = String(files.spaces["spaces"][i]["spaceHeader"]);
    EXPECT_EQ(header, i == 2 ? "Found \"Tenant\" Ltd" : "Vacant") << files.ids[i];
  }
  const rapidjson::Value& vacantHatches = files.simple["Areas"][0]["Areas"];
  ASSERT_EQ(vacantHatches.Size(), 5u);
  EXPECT_EQ(String(vacantHatches[0]["Layer"]), "VIEW-BUDGET-PLAN");
  EXPECT_EQ(String(vacantHatches[0]["ColorCode"]), "3");
  EXPECT_EQ(String(vacantHatches[4]["Layer"]), "VIEW-STATUS-PLAN");
  EXPECT_EQ(String(files.detailed["data"]["spaces"][0]["detailTabs"][0]["caption"]), "Tenant Information (Vacant)");

  // The value "*basic*" and layers from the command line: no "Areas", every room vacant.
  run = Run({"leaseplan.dxf", "basic.dxf", "-CDE=*basic*", "-RL=RM", "-TL=RM-ID", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  files = ReadSideFiles("basic");
  ASSERT_EQ(files.ids.size(), 4u);
  for (const rapidjson::Value& space : files.spaces["spaces"].GetArray())
    EXPECT_EQ(String(space["spaceHeader"]), "Vacant");
  const rapidjson::Document facts = Facts(box_.InWork("basic.dxf"));
  EXPECT_EQ(facts["hatches"].Size(), 20u);
}

// Without room numbers: the side files with empty lists, no drawing.
TEST_F(LeasePlanFiles, PlanWithoutRoomNumbers) {
  const ProgramRun run = Run({"corridor.dxf", "out.dxf", "-CDE", "-RL=RM", "-TL=RM-ID", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(Exists("out.dxf"));
  EXPECT_EQ(Read("out_spaces.json"), "{\n\t\t\"spaces\" : [\n\n\t]\n}");
  EXPECT_EQ(Read("out_simple.json"), "{\n\t\"Areas\": [\n\n\t]\n}\n");
  EXPECT_EQ(Read("out_detailed.json"),
            "{\n\t\"data\" : {\n\t\t\"planType\" : \"Lease Plan\",\n\t\t\"propertyNumber\" : \"Sample Property\",\n"
            "\t\t\"planName\" : \"Sample Floor\",\n\t\t\"spaces\" : [\n\t\t]\n\t}\n}\n");
}

// Without a green multi-line number the labels take the largest single-line number's height.
TEST_F(LeasePlanFiles, LabelHeightWithoutGreenNumbers) {
  const ProgramRun run = Run({"textonly.dxf", "out.dxf", "-CDE=*basic*", "-RL=RM", "-TL=RM-ID", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  const rapidjson::Document facts = Facts(box_.InWork("out.dxf"));
  int labels = 0;
  for (const rapidjson::Value& text : facts["mtexts"].GetArray()) {
    const std::string layer = String(text["layer"]);
    if (layer == "Lumisift_Name") EXPECT_EQ(text["height"].GetDouble(), 5.0);
    if (layer == "Lumisift_Area") EXPECT_EQ(text["height"].GetDouble(), 4.0);
    labels += layer.rfind("Lumisift_", 0) == 0;
  }
  EXPECT_EQ(labels, 10);
}

TEST_F(LeasePlanFiles, FailuresAreReported) {
  // An unreadable drawing.
  box_.Write("broken.dxf", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n  0\nSECTION\n"
                           "  2\nENTITIES\n  0\nLINE\n 10\nabc\n");
  ProgramRun run = Run({"broken.dxf", "out.dxf", "-CDE=params.json", "-QUIET"});
  EXPECT_EQ(run.status, 48) << run.out;  // -2000
  EXPECT_TRUE(Has(run.out, "Unable to read dwg file: broken.dxf\n")) << run.out;

  // A side file that cannot be written: the others and the drawing are still written.
  fs::create_directory(box_.InWork("out_simple.json"));
  run = Run({"leaseplan.dxf", "out.dxf", "-CDE=params.json", "-QUIET"});
  EXPECT_EQ(run.status, 256 - 2004 % 256) << run.out;
  EXPECT_TRUE(Has(run.out, "Unable to write report")) << run.out;
  EXPECT_TRUE(Exists("out.dxf"));
  EXPECT_FALSE(ParseJson(Read("out_spaces.json")).HasParseError());

  // No colour table.
  fs::remove(box_.InWork("LayerColors.csv"));
  run = Run({"leaseplan.dxf", "none.dxf", "-CDE=params.json", "-QUIET"});
  EXPECT_EQ(run.status, 256 - 2001 % 256) << run.out;
  EXPECT_TRUE(Has(run.out, "No Layer Color Table found: LayerColor.csv\n")) << run.out;
  EXPECT_FALSE(Exists("none.dxf"));
  EXPECT_FALSE(Exists("none_spaces.json"));
}

// A colour entry the kit refuses (a pattern without spacing) on the expiry view: every tenant
// room fails at its hatches, is reported and left out; the other rooms are completed and saved.
TEST_F(LeasePlanFiles, FailedRoomIsReportedAndTheRunGoesOn) {
  std::string table;
  for (int code = 1; code <= 5; ++code)
    table += "VIEW-EXPIRATIONS-LEASE-PLAN," + std::to_string(code) + ",0,0,45,0,Broken\n";
  table += "VIEW-EXPIRATIONS-LEASE-PLAN,10,10,10,SOLID,0,Vacant\n";
  table += "VIEW-OCCUPANCY-COST-PLAN,0,50,0,SOLID,0,Cost\nVIEW-SALES-PRODUCTIVITY-PLAN,0,0,80,SOLID,0,Sales\n";
  for (const char* layer : {"VIEW-BUDGET-PLAN", "VIEW-DEEP-DIVE-LEASE-PLAN", "VIEW-STANDARD-PLAN", "VIEW-STATUS-PLAN"})
    for (int code = 1; code <= 6; ++code) table += std::string(layer) + "," + std::to_string(code) + ",2,3,SOLID,0,Any\n";
  box_.Write("LayerColors.csv", table);
  const ProgramRun run = Run({"leaseplan.dxf", "out.dxf", "-CDE=params.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  const SideFiles files = ReadSideFiles("out");
  // Room 103 (its "Areas" entry: the hatch code's own failure is reported by the area colouring).
  EXPECT_TRUE(Has(run.out, "Error in SetAreaColor")) << run.out;
  EXPECT_NE(std::find(files.ids.begin(), files.ids.end(), "103"), files.ids.end());
  for (const std::string id : {"101", "2529", "1 0&4"}) {
    const bool listed = std::find(files.ids.begin(), files.ids.end(), id) != files.ids.end();
    // A listed room was left vacant by its draw; a tenant room failed and is named.
    EXPECT_NE(listed, Has(run.out, "Error in CreateDummyEntities: room " + id + " (")) << id << "\n" << run.out;
  }
  EXPECT_TRUE(Exists("out.dxf"));
}

// A colour table that names only the expiry view: the other hatch layers have no range to draw
// from and no colour entries. Entries without a colour make no hatch (they are still listed);
// the sales view, which takes the drawn position, gets neither.
TEST_F(LeasePlanFiles, ColourTableShorterThanTheHatchLayers) {
  std::string table;
  for (int code = 1; code <= 6; ++code)
    table += "VIEW-EXPIRATIONS-LEASE-PLAN," + std::to_string(40 * code) + ",0,0,SOLID,0,Expires\n";
  box_.Write("LayerColors.csv", table);
  const ProgramRun run = Run({"leaseplan.dxf", "out.dxf", "-CDE=params.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  const SideFiles files = ReadSideFiles("out");
  const rapidjson::Document facts = Facts(box_.InWork("out.dxf"));
  ASSERT_TRUE(facts.IsObject() && files.simple.IsObject());
  size_t coloured = 0;
  for (const rapidjson::Value& room : files.simple["Areas"].GetArray())
    for (const rapidjson::Value& entry : room["Areas"].GetArray()) {
      const std::string layer = String(entry["Layer"]);
      EXPECT_NE(layer, "VIEW-SALES-PRODUCTIVITY-PLAN");
      coloured += layer == "VIEW-EXPIRATIONS-LEASE-PLAN";
    }
  EXPECT_EQ(facts["hatches"].Size(), coloured);
  for (const rapidjson::Value& hatch : facts["hatches"].GetArray())
    EXPECT_EQ(String(hatch["layer"]), "VIEW-EXPIRATIONS-LEASE-PLAN");
}

// A ".dwg" output is written as DWG (release 2010); read back by the program, its room outlines
// keep their links.
TEST_F(LeasePlanFiles, DwgOutput) {
  ProgramRun run = Run({"leaseplan.dxf", "out.dwg", "-CDE=params.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Exists("out_spaces.json"));
  EXPECT_EQ(Read("out.dwg").substr(0, 6), "AC1024");
  run = Run({"out.dwg", "back.dxf", "-F=DXF", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  const rapidjson::Document facts = Facts(box_.InWork("back.dxf"));
  ASSERT_TRUE(facts.IsObject());
  ASSERT_EQ(facts["polylines"].Size(), 5u);
  EXPECT_EQ(String(facts["polylines"][3]["link"]), "https://demo.planwright.example/rltl?s=&id=1%200%264");
}

}  // namespace
