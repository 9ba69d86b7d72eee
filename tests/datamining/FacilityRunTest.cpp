// The facility modes run as the program on the small facility drawings that
// make_facility_plan.py writes with ezdxf; written drawings are read back with ezdxf
// (facility_facts.py) and the JSON reports parsed.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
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

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string String(const rapidjson::Value& value) { return std::string(value.GetString(), value.GetStringLength()); }

// The exit status the shell sees for a negative result.
int Status(int result) { return result & 0xFF; }

class FacilityRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = std::string(KV_BINARY_DIR) + "/kvfacility-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) plans_ = made;
    int status = -1;
    generated_ = RunCommand({"/usr/bin/python3", kScripts + "/make_facility_plan.py", plans_}, &status);
    made_ = status == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!plans_.empty()) fs::remove_all(plans_, ec);
  }
  void SetUp() override {
    if (!made_) KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
    ASSERT_TRUE(made_) << generated_;
    fs::copy(plans_, box_.work(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    handles_.Parse(Read("handles.json").c_str());
    ASSERT_TRUE(handles_.IsObject());
  }

  ProgramRun Run(const std::vector<std::string>& args) { return box_.Run(args); }
  std::string Read(const std::string& name) const { return kvtest::Slurp(box_.InWork(name)); }
  bool Exists(const std::string& name) const { return fs::exists(box_.InWork(name)); }
  std::string Handle(const char* name) const { return String(handles_[name]); }

  // What ezdxf reads of a written drawing.
  rapidjson::Document Facts(const std::string& name) {
    int status = -1;
    const std::string text = RunCommand({"/usr/bin/python3", kScripts + "/facility_facts.py", box_.InWork(name)},
                                        &status);
    EXPECT_EQ(status, 0) << text;
    rapidjson::Document facts;
    facts.Parse(text.c_str());
    EXPECT_TRUE(facts.IsObject()) << text;
    return facts;
  }
  // The paths of what differs between two drawings as ezdxf reads them.
  std::vector<std::string> Changes(const std::string& before, const std::string& after) {
    int status = -1;
    const std::string text = RunCommand(
        {"/usr/bin/python3", kScripts + "/facility_facts.py", "diff", box_.InWork(before), box_.InWork(after)},
        &status);
    EXPECT_EQ(status, 0) << text;
    rapidjson::Document list;
    list.Parse(text.c_str());
    std::vector<std::string> paths;
    if (list.IsArray())
      for (const rapidjson::Value& path : list.GetArray()) paths.push_back(String(path));
    return paths;
  }

  ProgramSandbox box_;
  rapidjson::Document handles_;
  static std::string plans_;
  static std::string generated_;
  static bool made_;
};

std::string FacilityRun::plans_;
std::string FacilityRun::generated_;
bool FacilityRun::made_ = false;

const rapidjson::Value* FindInsert(const rapidjson::Document& facts, const std::string& handle) {
  for (const rapidjson::Value& insert : facts["inserts"].GetArray())
    if (String(insert["handle"]) == handle) return &insert;
  return nullptr;
}

const rapidjson::Value* FindPolyline(const rapidjson::Document& facts, const std::string& handle) {
  for (const rapidjson::Value& polyline : facts["polylines"].GetArray())
    if (String(polyline["handle"]) == handle) return &polyline;
  return nullptr;
}

std::string Attribute(const rapidjson::Value& insert, const char* tag) {
  for (const rapidjson::Value& attribute : insert["attribs"].GetArray())
    if (String(attribute["tag"]) == tag) return String(attribute["text"]);
  return "<none>";
}

// The SysCode a polyline's "QUORVA_RMT" data hold (its first 1000 item).
std::string SysCodeOf(const rapidjson::Document& facts, const std::string& handle) {
  const rapidjson::Value* polyline = FindPolyline(facts, handle);
  if (!polyline || !(*polyline)["xdata"].HasMember("QUORVA_RMT")) return "<none>";
  for (const rapidjson::Value& item : (*polyline)["xdata"]["QUORVA_RMT"].GetArray())
    if (item[0].GetInt() == 1000) return String(item[1]);
  return "<none>";
}

const rapidjson::Value& SpaceRecords(const rapidjson::Document& facts) {
  return facts["rootdict"]["QUORVADATA"]["Spaces"]["DataRecords"];
}

// Every changed path lies under one of the expected ones, and each expected one changed.
void ExpectChanges(const std::vector<std::string>& changed, const std::vector<std::string>& expected) {
  for (const std::string& path : changed) {
    bool known = false;
    for (const std::string& prefix : expected) known = known || path.rfind(prefix, 0) == 0;
    EXPECT_TRUE(known) << "unexpected change: " << path;
  }
  for (const std::string& prefix : expected) {
    bool seen = false;
    for (const std::string& path : changed) seen = seen || path.rfind(prefix, 0) == 0;
    EXPECT_TRUE(seen) << "expected change missing: " << prefix;
  }
}

// ---- DX4s ----------------------------------------------------------------------------------------

TEST_F(FacilityRun, DX4sPreparesTheRoomsOfAFacilityDrawing) {
  const ProgramRun run = Run({"facility.dxf", "prepared.dxf", "-DX4s=params/facility.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",DX4s,"));
  EXPECT_TRUE(Has(run.out, "Malformed row in QuorvadataAcadEx.map.CFG, line: 7\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "No or Empty XRecord for Room Polygon, Creating Dummy XRecord\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "Error: No Room Stamp Found for Room Outline: " + Handle("r104") + "\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "Room Stamp does not have a Room Number: " + Handle("r105") + "\n")) << run.out;

  const rapidjson::Document facts = Facts("prepared.dxf");
  // Room 101 keeps 501 (its stamp's number maps to it), room 102 gets the first default SysCode,
  // room 103 takes its stamp's 777 over its own 502.
  EXPECT_EQ(SysCodeOf(facts, Handle("r101")), "501");
  EXPECT_EQ(SysCodeOf(facts, Handle("r102")), "99999");
  EXPECT_EQ(SysCodeOf(facts, Handle("r103")), "777");
  EXPECT_EQ(SysCodeOf(facts, Handle("r104")), "<none>");
  EXPECT_EQ(Attribute(*FindInsert(facts, Handle("s101")), "RAUM_NUMMER_PLATZHALTER"), "101");

  // Room 103's record is the one it had, under its new SysCode, with the SysCode inside.
  const rapidjson::Value& records = SpaceRecords(facts);
  ASSERT_TRUE(records.HasMember("777"));
  EXPECT_FALSE(records.HasMember("502"));
  EXPECT_EQ(String(records["777"]["handle"]), Handle("d502"));
  EXPECT_EQ(records["777"]["xrecord"][1][1].GetInt(), 777);
  // Room 102's new record: the defaults with its SysCode, number, long name, type and department.
  const rapidjson::Value& r102 = records["99999"]["xrecord"];
  ASSERT_EQ(r102.Size(), 26u);
  EXPECT_EQ(r102[1][1].GetInt(), 99999);
  EXPECT_EQ(String(r102[3][1]), "102");
  EXPECT_EQ(String(r102[9][1]), "Lagerraum");
  EXPECT_EQ(r102[19][1].GetInt(), 13);
  EXPECT_EQ(r102[25][1].GetInt(), 8);
  // The empty record got the defaults.
  EXPECT_EQ(records["503"]["xrecord"].Size(), 26u);
  // The department and space type the drawing lacked.
  const rapidjson::Value& references = facts["rootdict"]["QUORVADATA"]["References"];
  EXPECT_EQ(String(references["Department"]["DataRecords"]["8"]["xrecord"][3][1]), "OE2, Technik");
  EXPECT_EQ(String(references["SpaceType"]["DataRecords"]["13"]["xrecord"][3][1]), "Lager");

  // Fire stamps: room 101's from the map file, room 103's type is not in it; room 102 gets a new
  // one copied from the dynamic fire stamp, its number 55 units above the room stamp.
  EXPECT_EQ(Attribute(*FindInsert(facts, Handle("f101")), "RAUM_BEZEICHNUNG"), "B\xC3\x9CRO-FS");
  EXPECT_EQ(Attribute(*FindInsert(facts, Handle("f101")), "RAUM_NUMMER"), "101");
  EXPECT_EQ(Attribute(*FindInsert(facts, Handle("f103")), "RAUM_BEZEICHNUNG"), "K\xC3\xBC" "che");
  const rapidjson::Value* created = nullptr;
  for (const rapidjson::Value& insert : facts["inserts"].GetArray())
    if (String(insert["name"]) == "RNB-BSP" && insert["insert"][0].GetDouble() == 120.0) created = &insert;
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(Attribute(*created, "RAUM_BEZEICHNUNG"), "LAGER-FS");
  EXPECT_EQ(Attribute(*created, "BRANDABSCHNITT"), "BA-1");
  for (const rapidjson::Value& attribute : (*created)["attribs"].GetArray()) {
    if (String(attribute["tag"]) != "RAUM_NUMMER") continue;
    EXPECT_EQ(String(attribute["text"]), "102");
    EXPECT_DOUBLE_EQ(attribute["insert"][1].GetDouble(), 75.0);
  }

  // Nothing else changed; the new fire stamps are those of rooms 102 and 105 (a stamp without
  // a number still gets one).
  std::vector<std::string> expected = {
      "counts/INSERT", "inserts/" + Handle("s101") + "/attribs/RAUM_NUMMER_PLATZHALTER/text",
      "inserts/" + Handle("f101") + "/attribs/", "inserts/" + Handle("f103") + "/attribs/",
      "polylines/" + Handle("r102") + "/xdata/QUORVA_RMT", "polylines/" + Handle("r103") + "/xdata/QUORVA_RMT",
      "rootdict/QUORVADATA/References/Department/DataRecords/8",
      "rootdict/QUORVADATA/References/SpaceType/DataRecords/0",
      "rootdict/QUORVADATA/References/SpaceType/DataRecords/13", "rootdict/QUORVADATA/Spaces/DataRecords/502",
      "rootdict/QUORVADATA/Spaces/DataRecords/503/xrecord", "rootdict/QUORVADATA/Spaces/DataRecords/777",
      "rootdict/QUORVADATA/Spaces/DataRecords/99999"};
  const rapidjson::Document before = Facts("facility.dxf");
  int added = 0;
  for (const rapidjson::Value& insert : facts["inserts"].GetArray()) {
    if (FindInsert(before, String(insert["handle"]))) continue;
    ++added;
    expected.push_back("inserts/" + String(insert["handle"]));
  }
  EXPECT_EQ(added, 2);
  ExpectChanges(Changes("facility.dxf", "prepared.dxf"), expected);
}

TEST_F(FacilityRun, DX4sGivesADrawingWithoutFacilityDataTheLandscape) {
  const ProgramRun run = Run({"bare.dxf", "landscape.DXF", "-normalize=params/facility.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "CreateQuorvaLandscape\n")) << run.out;
  const rapidjson::Document facts = Facts("landscape.DXF");
  const rapidjson::Value& quorva = facts["rootdict"]["QUORVADATA"];
  std::vector<std::string> names;
  for (const auto& member : quorva.GetObject()) {
    names.push_back(String(member.name));
    EXPECT_TRUE(member.value.IsObject() && member.value.ObjectEmpty()) << String(member.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Inventories", "LettableUnits", "References", "RenatableUnits",
                                             "Settings", "Spaces", "Version"}));
  EXPECT_EQ(std::count(facts["appids"].Begin(), facts["appids"].End(), rapidjson::Value("QUORVA_RMT")), 1);
  // Only the rooms were collected: no room got data.
  ExpectChanges(Changes("bare.dxf", "landscape.DXF"), {"rootdict/QUORVADATA"});
}

TEST_F(FacilityRun, DX4sWritesNothingWithoutItsMapFileOrWhenListing) {
  // The map file is looked for beside the parameter file: a copy elsewhere has none.
  fs::create_directories(box_.InWork("elsewhere"));
  fs::copy(box_.InWork("params/facility.json"), box_.InWork("elsewhere/facility.json"));
  ProgramRun run = Run({"facility.dxf", "prepared.dxf", "-DX4s=elsewhere/facility.json", "-QUIET"});
  EXPECT_EQ(run.status, Status(-2000)) << run.out;
  EXPECT_TRUE(Has(run.out, "Unable to open QuorvadataAcadEx.map.CFG\n")) << run.out;
  EXPECT_FALSE(Exists("prepared.dxf"));

  run = Run({"facility.dxf", "prepared.dxf", "-DX4s=params/facility.json", "-LIST", "-QUIET"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Input file: facility.dxf\n")) << run.out;
  EXPECT_FALSE(Exists("prepared.dxf"));

  // A DWG output is written as DWG.
  run = Run({"facility.dxf", "prepared.dwg", "-DX4s=params/facility.json", "-QUIET"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Read("prepared.dwg").substr(0, 4), "AC10");
}

// ---- DX4 update ----------------------------------------------------------------------------------

TEST_F(FacilityRun, DX4AppliesItsUpdateRowsAfterThePreparation) {
  const ProgramRun run = Run({"facility.dxf", "updated.dxf", "-DX4=params/facility.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",DX4,"));
  const rapidjson::Document facts = Facts("updated.dxf");
  // Row 1 names room 101 and, besides, room 102's stamp: only room 101's stamp is updated. Its
  // values: escapes resolved, "Â²" turned into "²" (a lone "Â" stays), tags in any case applied in
  // tag order (the last one stays).
  const rapidjson::Value& stamp = *FindInsert(facts, Handle("s101"));
  EXPECT_EQ(Attribute(stamp, "RAUM_BEZEICHNUNG"), "Besprechung \xC3\xBC");
  EXPECT_EQ(Attribute(stamp, "RAUM_NUMMER_OE"), "OE\xC2\xB2 \xC3\x82");
  EXPECT_EQ(Attribute(stamp, "RAUM_NUMMER_PLATZHALTER"), "P2");
  // Its SysCode 888 replaces 501 in the polyline's data and as the name of its record.
  EXPECT_EQ(SysCodeOf(facts, Handle("r101")), "888");
  EXPECT_TRUE(SpaceRecords(facts).HasMember("888"));
  EXPECT_FALSE(SpaceRecords(facts).HasMember("501"));
  // Row 2 changes room 102's stamp only (SysCode 0).
  EXPECT_EQ(Attribute(*FindInsert(facts, Handle("s102")), "RAUM_NUMMER_OE"), "OE9");
  EXPECT_EQ(Attribute(*FindInsert(facts, Handle("s102")), "RAUM_BEZEICHNUNG"), "Lager");
  EXPECT_EQ(SysCodeOf(facts, Handle("r102")), "99999");
  // Row 3: room 105 had no facility data: it gets its space record, linked to a new record 555.
  const rapidjson::Value* r105 = FindPolyline(facts, Handle("r105"));
  ASSERT_TRUE(r105 && r105->HasMember("xdict")) << run.out;
  const rapidjson::Value& space = (*r105)["xdict"]["DataRecords"]["Quorva_Space"]["xrecord"];
  ASSERT_EQ(space.Size(), 6u);
  EXPECT_EQ(String(space[1][1]), "Space");
  EXPECT_EQ(String(space[3][1]), "NET");
  EXPECT_EQ(space[5][0].GetInt(), 1005);
  ASSERT_TRUE(SpaceRecords(facts).HasMember("555"));
  EXPECT_EQ(String(space[5][1]), String(SpaceRecords(facts)["555"]["handle"]));
  EXPECT_EQ(Attribute(*FindInsert(facts, Handle("s105")), "RAUM_BEZEICHNUNG"), "Gang");

  // Besides the preparation nothing else changed.
  ASSERT_EQ(Run({"facility.dxf", "prepared.dxf", "-DX4s=params/facility.json", "-QUIET"}).status, 0);
  ExpectChanges(Changes("prepared.dxf", "updated.dxf"),
                {"inserts/" + Handle("s101") + "/attribs/", "inserts/" + Handle("s102") + "/attribs/RAUM_NUMMER_OE",
                 "inserts/" + Handle("s105") + "/attribs/RAUM_BEZEICHNUNG", "polylines/" + Handle("r101") + "/xdata",
                 "polylines/" + Handle("r105") + "/xdict", "rootdict/QUORVADATA/Spaces/DataRecords/501",
                 "rootdict/QUORVADATA/Spaces/DataRecords/888", "rootdict/QUORVADATA/Spaces/DataRecords/555"});
}

TEST_F(FacilityRun, DX4WithoutUpdateRowsSavesThePreparation) {
  box_.Write("params/none.json", R"({"Parameters": {"RL": "RAUM"}})");
  const ProgramRun run = Run({"facility.dxf", "updated.dxf", "-DX4=params/none.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "No DX4_UPDATE rows read, only the DX4s preparation is saved\n")) << run.out;
  EXPECT_TRUE(Exists("updated.dxf"));
}

// ---- DU1 and DU4 ---------------------------------------------------------------------------------

TEST_F(FacilityRun, DU1WritesTheBlocksRowsIntoTheRoomStamps) {
  const ProgramRun run = Run({"facility.dxf", "stamped.dxf", "-DU1=params/facility.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "Creating new DWG file: stamped.dxf\n")) << run.out;
  // A ".dxf" name is written as DXF.
  EXPECT_EQ(Read("stamped.dxf").substr(0, 3), "  0");
  const rapidjson::Document facts = Facts("stamped.dxf");
  const rapidjson::Value& stamp = *FindInsert(facts, Handle("s101"));
  EXPECT_EQ(Attribute(stamp, "BELEGUNG_AUS_MOEBLIERUNG"), "4");
  EXPECT_EQ(Attribute(stamp, "Occupancy"), "4");
  EXPECT_EQ(Attribute(stamp, "RAUM_BEZEICHNUNG"), "Besprechung");
  EXPECT_EQ(Attribute(stamp, "BODENBELAG_AUS_PLAN"), "Parkett");
  EXPECT_EQ(Attribute(stamp, "RAUM_NUMMER"), "101");
  ExpectChanges(Changes("facility.dxf", "stamped.dxf"),
                {"inserts/" + Handle("s101") + "/attribs/", "inserts/62/attribs/RAUM_NUMMER_OE/text"});
}

TEST_F(FacilityRun, DataUpdateOutputNamesAreChecked) {
  struct Case {
    std::vector<std::string> args;
    int result;
    const char* message;
  } cases[] = {
      {{"facility.dxf", "FACILITY.DXF", "-DU1=params/facility.json"}, -901,
       "Data Update requires the Input and Output File Names be different\n"},
      {{"facility.dxf", "FACILITY.DXF", "-DU4=params/facility.json"}, -901,
       "Data Update requires the Input and Output File Names be different\n"},
      {{"facility.dxf", "out.txt", "-DU4=params/facility.json"}, -902,
       "Data Update requires the Output File be a DXF or DWG file: out.txt\n"},
      {{"facility.dxf", "out.json", "-CDE"}, -902,
       "Data Update requires the Output File be a DXF or DWG file: out.json\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.status, Status(c.result)) << c.args[1] << "\n" << run.out;
    EXPECT_TRUE(Has(run.out, c.message)) << run.out;
    EXPECT_EQ(box_.Statistics(), "");
  }
  EXPECT_FALSE(Exists("out.txt"));
}

TEST_F(FacilityRun, DU4UpdatesRoomRecordsAndCreatesTheOthers) {
  const ProgramRun run = Run({"facility.dxf", "records.dxf", "-DU4=params/facility.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",DU4,"));
  const rapidjson::Document facts = Facts("records.dxf");
  // Room 101's record: item 10 takes the new text; item 14 is a text, the update's integer does
  // not fit it.
  const rapidjson::Value& record = SpaceRecords(facts)["501"]["xrecord"];
  EXPECT_EQ(String(record[9][1]), "Gro\xC3\x9Fraum \"A\"");
  EXPECT_EQ(String(record[13][1]), "Teppich");
  // Rooms 104 and 105 get the rows' items as their extended data, in index order, after the
  // application's name.
  const rapidjson::Value& r104 = (*FindPolyline(facts, Handle("r104")))["xdata"]["QUORVA_RMT"];
  ASSERT_EQ(r104.Size(), 2u);
  EXPECT_EQ(String(r104[0][1]), "R-999");
  EXPECT_EQ(r104[1][1].GetInt(), 5);
  const rapidjson::Value& r105 = (*FindPolyline(facts, Handle("r105")))["xdata"]["QUORVA_RMT"];
  ASSERT_EQ(r105.Size(), 2u);
  EXPECT_EQ(r105[0][1].GetInt(), 6);
  EXPECT_EQ(String(r105[1][1]), "R-998");
  ASSERT_TRUE(facts["rootdict"].HasMember("TEIGHA_OBJECTS"));
  EXPECT_TRUE(facts["rootdict"]["TEIGHA_OBJECTS"].HasMember("QUORVA_RMT"));
  ExpectChanges(Changes("facility.dxf", "records.dxf"),
                {"polylines/" + Handle("r104") + "/xdata/QUORVA_RMT",
                 "polylines/" + Handle("r105") + "/xdata/QUORVA_RMT",
                 "rootdict/QUORVADATA/Spaces/DataRecords/501/xrecord", "rootdict/TEIGHA_OBJECTS"});
}

// A ".dwg" output of the data updates is a DWG file holding the update: read back (through the
// program's own DWG-to-DXF conversion), it has the stamped attributes, the record items and the
// extended data.
TEST_F(FacilityRun, DataUpdatesSavedAsDwgHoldTheUpdate) {
  ProgramRun run = Run({"facility.dxf", "stamped.dwg", "-DU1=params/facility.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Read("stamped.dwg").substr(0, 4), "AC10");
  run = Run({"stamped.dwg", "stamped_back.dxf", "-F=DXF", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  rapidjson::Document facts = Facts("stamped_back.dxf");
  ASSERT_NE(FindInsert(facts, Handle("s101")), nullptr) << Read("stamped_back.dxf").size();
  const rapidjson::Value& stamp = *FindInsert(facts, Handle("s101"));
  EXPECT_EQ(Attribute(stamp, "BELEGUNG_AUS_MOEBLIERUNG"), "4");
  EXPECT_EQ(Attribute(stamp, "RAUM_BEZEICHNUNG"), "Besprechung");
  EXPECT_EQ(Attribute(stamp, "RAUM_NUMMER"), "101");

  run = Run({"facility.dxf", "records.dwg", "-DU4=params/facility.json", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  run = Run({"records.dwg", "records_back.dxf", "-F=DXF", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  facts = Facts("records_back.dxf");
  ASSERT_NE(FindPolyline(facts, Handle("r104")), nullptr);
  const rapidjson::Value& record = SpaceRecords(facts)["501"]["xrecord"];
  ASSERT_GE(record.Size(), 14u);
  EXPECT_EQ(String(record[9][1]), "Gro\xC3\x9Fraum \"A\"");
  EXPECT_EQ(String(record[13][1]), "Teppich");
  const rapidjson::Value& r104 = (*FindPolyline(facts, Handle("r104")))["xdata"]["QUORVA_RMT"];
  ASSERT_EQ(r104.Size(), 2u);
  EXPECT_EQ(String(r104[0][1]), "R-999");
  EXPECT_EQ(r104[1][1].GetInt(), 5);
}

// ---- BOA -----------------------------------------------------------------------------------------

TEST_F(FacilityRun, BOAListsTheEntitiesWithExtendedData) {
  fs::rename(box_.InWork("facility.dxf"), box_.InWork("FACILITY.DXF"));
  const ProgramRun run = Run({"FACILITY.DXF", "ignored.svg", "-BOA", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",BOA,"));
  const std::string text = Read("FACILITY_xdata.json");
  rapidjson::Document report;
  report.Parse(text.c_str());
  ASSERT_TRUE(report.IsObject()) << text;
  const rapidjson::Value& areas = report["XData_Areas"];
  std::vector<std::string> listed;
  for (const rapidjson::Value& entity : areas.GetArray()) listed.push_back(String(entity["Handle"]));
  const std::string inventory = String(handles_["inventory"][0]);
  // Rooms 101 and 103, the floor, the inventory blocks and the "ave_" block; not the dimension
  // nor the "AVE_" block.
  EXPECT_EQ(listed, (std::vector<std::string>{Handle("r101"), Handle("r103"), Handle("floor"), inventory,
                                              String(handles_["inventory"][1]), Handle("ave_mark2")}));
  EXPECT_EQ(String(areas[0]["Entity_Type"]), "LWPOLYLINE");
  EXPECT_FALSE(areas[0].HasMember("Block_Name"));
  EXPECT_EQ(String(areas[3]["Block_Name"]), "INVENTAR");
  EXPECT_EQ(String(areas[3]["xData"][2]["Value"]), "Stuhl-1");
  // Only the first inventory block has a named-objects entry of its handle.
  ASSERT_TRUE(areas[3].HasMember("Extension_Dictionary"));
  EXPECT_EQ(String(areas[3]["Extension_Dictionary"][0]["Value"]), "Inventar \"Nr\" 1");
  EXPECT_EQ(String(areas[3]["Extension_Dictionary"][1]["Value"]), "42");
  EXPECT_FALSE(areas[4].HasMember("Extension_Dictionary"));
  const rapidjson::Value& marker = areas[5]["xData"];
  EXPECT_EQ(marker[2]["Code"].GetInt(), 1070);
  EXPECT_EQ(String(marker[2]["Value"]), "7");
  EXPECT_EQ(String(marker[3]["Value"]), "0.0");
  EXPECT_EQ(String(marker[4]["Value"]), "2.5000E+06");
  // The layout: the first entity object as the format gives it.
  EXPECT_EQ(text.rfind("{\n\t\"XData_Areas\" : \n\t[\n\t\t{\n\t\t\"Entity_Type\": \"LWPOLYLINE\",\n"
                      "\t\t\"Layer\": \"RAUM\",\n"
                      "\t\t\"Handle\": \"" + Handle("r101") + "\",\n\t\t\"xData\": \n\t\t\t[\n\t\t\t\t{\n",
                      0),
            0u)
      << text;
  EXPECT_TRUE(Has(text, "\t\t\t\t}\n\t\t\t]\n\t\t},\n\t\t{\n")) << text;
}

TEST_F(FacilityRun, BOAWithoutExtendedDataAndUnwritableReport) {
  // A drawing without extended data: the frame with an empty line inside.
  box_.Write("empty.dxf", Read("bare.dxf"));
  ProgramRun run = Run({"plain.dxf", "x", "-BOA", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Read("plain_xdata.json"), "{\n\t\"XData_Areas\" : \n\t[\n\n\t]\n}\n");

  fs::create_directories(box_.InWork("empty_xdata.json"));
  run = Run({"empty.dxf", "x", "-BOA", "-QUIET"});
  EXPECT_EQ(run.status, Status(-2004)) << run.out;
  EXPECT_TRUE(Has(run.out, "Unable to write report")) << run.out;
}

// ---- DX3 -----------------------------------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A line of the report that begins with the text.
std::string LineStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines)
    if (line.rfind(start, 0) == 0) return line;
  return "<none>";
}

TEST_F(FacilityRun, DX3ComparesTheRoomsWithAnEarlierDrawing) {
  fs::rename(box_.InWork("facility.dxf"), box_.InWork("plan_EG.dxf"));
  const ProgramRun run = Run({"plan_EG.dxf", "unused.svg", "-DX3", "-COMPARE=compare.dxf", "-RL=RAUM", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(box_.Statistics(), ",DX3,"));
  EXPECT_FALSE(Exists("unused.svg"));
  // The fields on standard output, each followed by its position.
  EXPECT_TRUE(Has(run.out, "Undefined: B\xC3\xBCroraum    Changed To: Undefined: B\xC3\xBCroraum alt\n9\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "Undefined: 80.5\n5\n")) << run.out;
  EXPECT_FALSE(Has(run.out, "No Changes Found"));

  const std::vector<std::string> report = Lines(Read("plan_EG.txt"));
  ASSERT_GT(report.size(), 20u);
  EXPECT_EQ(report[0], "[ALLGEMEIN]");
  EXPECT_EQ(report[1], "Zeichnungsdatei: plan_EG.dxf");
  EXPECT_EQ(report[2].rfind("Tats\xC3\xA4" "chliches Datum des Imports : ", 0), 0u) << report[2];
  EXPECT_EQ(report[2].substr(report[2].size() - 5), " MESZ");
  EXPECT_EQ(report[3], "Stockwerk : EG, Erdgeschoss");
  EXPECT_TRUE(HasLine(report, "Anzahl der aktualisierten Stockwerke : 1."));
  EXPECT_EQ(report[11], "Datum/Zeit        Code         Handle-ID         Aktivit\xC3\xA4t");
  EXPECT_EQ(report[12], std::string(59, '-'));
  // The floor line: the drawing's time, the floor code and the floor polyline's handle.
  const std::string& floor = report[13];
  const std::string floorEnd =
      "    EG" + std::string(20 - Handle("floor").size(), ' ') + Handle("floor") + "         Aktualisiert";
  ASSERT_GT(floor.size(), floorEnd.size());
  EXPECT_EQ(floor.substr(floor.size() - floorEnd.size()), floorEnd) << floor;
  const std::string when = floor.substr(0, floor.size() - floorEnd.size());
  // Rooms 101 and 103; room 103's outline moved.
  EXPECT_TRUE(HasLine(report, "Anzahl der aktualisierten R\xC3\xA4ume : 1."));
  EXPECT_TRUE(HasLine(report, "Anzahl der unver\xC3\xA4nderten R\xC3\xA4ume : 2."));
  auto roomLine = [&](const std::string& handle, const char* activity) {
    return when + std::string(26 - handle.size(), ' ') + handle + "         " + activity;
  };
  EXPECT_TRUE(HasLine(report, roomLine(Handle("r101"), "Unver\xC3\xA4ndert")));
  EXPECT_TRUE(HasLine(report, roomLine(Handle("r103"), "Aktualisiert")));
  // The field table: a change line for the covering, none for the designation (position 9).
  const std::string room101 = "R\xC3\xA4ume                       101,B\xC3\xBCroraum" + std::string(28, ' ');
  EXPECT_TRUE(HasLine(report, room101 + "Bodenbelag          Linoleum" + std::string(19, ' ') + "Teppich"));
  EXPECT_TRUE(HasLine(report, room101 + "Raum Syscode        501"));
  EXPECT_TRUE(HasLine(report, room101 + "Undefined (6)       80.5"));
  EXPECT_EQ(LineStarting(report, room101 + "Bezeichnung"), "<none>");
  // The inventory blocks: the first one's value differs.
  EXPECT_TRUE(HasLine(report, roomLine(String(handles_["inventory"][0]), "Aktualisiert")));
  EXPECT_TRUE(HasLine(report, roomLine(String(handles_["inventory"][1]), "Unver\xC3\xA4ndert")));
  EXPECT_TRUE(HasLine(report, "RAU-BGF                                 =              1"));
  EXPECT_EQ(report.back(), "Zwischensumme                           =" + std::string(13, ' ') + "61");

  // The XData file: the definitions the first room made, with the values of both rooms.
  rapidjson::Document xdata;
  xdata.Parse(Read("plan_EG_xdata.json").c_str());
  ASSERT_TRUE(xdata.IsObject()) << Read("plan_EG_xdata.json");
  EXPECT_EQ(String(xdata["Parameters"]["DrawingName"]), "plan_EG");
  EXPECT_EQ(String(xdata["Parameters"]["rl"]), "RAUM");
  const rapidjson::Value& fields = xdata["XData"];
  // 26 fields, the real one (position 5) without values.
  ASSERT_EQ(fields.Size(), 25u);
  EXPECT_EQ(fields[1]["Ordinal"].GetInt(), 2);
  ASSERT_TRUE(fields[1]["Values"].IsArray());
  EXPECT_EQ(fields[1]["Values"][0]["Value"].GetInt(), 501);
  EXPECT_EQ(fields[1]["Values"][1]["Value"].GetInt(), 502);
  EXPECT_TRUE(fields[0]["Values"].IsObject());  // one value: no brackets
  EXPECT_EQ(String(fields[3]["Values"][1]["Value"]), "103");
}

TEST_F(FacilityRun, DX3WithoutACompareDrawing) {
  const ProgramRun run = Run({"facility.dxf", "x", "-DX3", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "No Changes Found: facility.dxf\n")) << run.out;
  EXPECT_FALSE(Has(run.out, "Changed To"));
  const std::vector<std::string> report = Lines(Read("facility.txt"));
  EXPECT_EQ(report[3], "");  // no floor line for "ty"
  EXPECT_TRUE(HasLine(report, "Anzahl der aktualisierten Stockwerke : 0."));
  EXPECT_TRUE(HasLine(report, "Anzahl der aktualisierten R\xC3\xA4ume : 0."));
  EXPECT_TRUE(HasLine(report, "Anzahl der unver\xC3\xA4nderten R\xC3\xA4ume : 2."));
  int noCompare = 0;
  for (const std::string& line : report) noCompare += line.size() > 10 && line.substr(line.size() - 10) == "No Compare";
  EXPECT_EQ(noCompare, 2);

  const ProgramRun broken = Run({"facility.dxf", "x", "-DX3", "-COMPARE=missing.dxf", "-QUIET"});
  EXPECT_EQ(broken.status, Status(-2000)) << broken.out;
  EXPECT_TRUE(Has(broken.out, "Unable to read Compare file: missing.dxf\n")) << broken.out;

  // A report that cannot be written is a failure.
  fs::remove(box_.InWork("facility.txt"));
  fs::create_directories(box_.InWork("facility.txt"));
  const ProgramRun unwritable = Run({"facility.dxf", "x", "-DX3", "-QUIET"});
  EXPECT_EQ(unwritable.status, Status(-2004)) << unwritable.out;
  EXPECT_TRUE(Has(unwritable.out, "Unable to write report")) << unwritable.out;
}

// ---- The conversion --------------------------------------------------------------------------------

TEST_F(FacilityRun, AnSvgOfAFacilityDrawingCarriesTheRoomIds) {
  const ProgramRun run = Run({"facility.dxf", "facility.svg", "-RL=RAUM", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string svg = Read("facility.svg");
  // Rooms 101 and 103 carry their facility records' room ids; the other rooms have none.
  EXPECT_TRUE(Has(svg, "pwjs:roomName='101' pwjs:roomId='101'")) << svg.substr(0, 2000);
  EXPECT_TRUE(Has(svg, "pwjs:roomName='103' pwjs:roomId='103'"));
  EXPECT_FALSE(Has(svg, "pwjs:roomId='102'"));
  // The room layer may also come from the JSON parameter document.
  box_.Write("run.json", R"({"Parameters": {"RL": "RAUM"}})");
  const ProgramRun second = Run({"facility.dxf", "second.svg", "-JSON=run.json", "-QUIET"});
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_TRUE(Has(Read("second.svg"), "pwjs:roomId='101'"));
}

}  // namespace
