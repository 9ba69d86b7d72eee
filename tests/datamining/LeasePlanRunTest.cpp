// The space-distance mode run as the program on floor plans that make_corridor_plan.py writes
// with ezdxf: the distance file is parsed as JSON and its distances compared with the walking
// distances worked out by hand for the plan.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRunner.h"
#include "TestEnvironment.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;

const std::string kScripts = std::string(KV_TEST_SOURCE_DIR);

// Runs a command from its argument vector; its standard output (and error) and exit status.
std::string RunCommand(std::vector<std::string> args, int* status = nullptr) {
  int ends[2];
  if (::pipe(ends) != 0) return std::string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(ends[0], buffer, sizeof(buffer))) > 0) out.append(buffer, static_cast<size_t>(n));
  ::close(ends[0]);
  int code = -1;
  if (spawned == 0 && ::waitpid(pid, &code, 0) == pid && WIFEXITED(code)) code = WEXITSTATUS(code);
  if (status) *status = code;
  return out;
}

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

class LeasePlanRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = std::string(KV_BINARY_DIR) + "/kvlease-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) plans_ = made;
    int status = -1;
    generated_ = RunCommand({"/usr/bin/python3", kScripts + "/make_corridor_plan.py", plans_}, &status);
    made_ = status == 0;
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
