// Linking room outlines to room numbers, and the side files parsed back as JSON.
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

#include "tests/translate/TestWriter.h"

namespace {

rapidjson::Document ParseFile(const std::string& path) {
  rapidjson::Document d;
  // Parse copies the strings it keeps, so the temporary text may go away after this statement.
  d.Parse(ReadFile(path).c_str());
  // A fatal assertion cannot be used in a function that returns a value, so the caller still gets
  // the document after a parse error.
  EXPECT_FALSE(d.HasParseError()) << path;
  return d;
}

PointList Square(double x, double y, double size) {
  // The first corner is repeated at the end to close the outline. Square(20, 0, 10) covers x from
  // 20 to 30, so a text at (25, 5) is at its centre.
  return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
}

// Four rooms; numbers on two text layers, one number outside every room.
void DrawFloor(TestWriter& w) {
  w.SetListArea(true);
  w.Begin("ModelSpace", "Rooms", 1);
  w.SetCurrentEntityHandle("2A");
  // The area is filed under the handle as a number, while the entity's handle is set as text; 0x2A
  // and "2A" have to agree for the area to reach the report. The last two rooms get no area.
  w.SetEntityArea(0x2A, 1234.56);
  w.Polyline(Square(0, 0, 10));
  w.SetCurrentEntityHandle("2B");
  w.SetEntityArea(0x2B, 99.5);
  w.Polyline(Square(20, 0, 10));
  w.SetCurrentEntityHandle("2C");
  w.Polyline(Square(40, 0, 10));
  w.SetCurrentEntityHandle("2D");
  w.Polyline(Square(60, 0, 10));
  w.Layer("Numbers", 2);
  w.Text("101", 5, 5);
  w.Text("102", 25, 5);
  w.Text("B\xC3\xBCro", 45, 5);
  w.Text("R\xF0\x9F\x98\x80", 65, 5);
  w.Text("999", 100, 100);
  // This text lies inside the second room, but the last argument keeps it out of the linking: the
  // report lists it neither as linked nor as unlinked.
  w.Text("no candidate", 25, 6, 2.5, "arial", false);
  w.Layer("Labels", 3);
  // A second "101" in the first room, on another text layer, brings about the duplicate name
  // checked below.
  w.Text("101", 5, 6);
  w.StandardizeLayerNames();
}

}  // namespace

TEST_F(ModelTest, RoomLinkingAndItsReport) {
  TestWriter w;
  w.SetInputFile(OdCharMapper::utf8ToWide(std::string("in/pl\xC3\xA4n.dxf")));
  w.SetOutputFile(OdString((Folder + "/plan.svg").c_str()));
  // The layer names differ in case from those drawn ("rooms" for "Rooms", "LABELS" for "Labels").
  // They match all the same, and the report repeats them as given here.
  w.SetRLayer(OdString("rooms"));
  w.SetTLayer(OdString("Numbers;LABELS"));
  DrawFloor(w);
  w.ProcessRLTL();

  auto& rooms = w.FindLayer("Rooms")->ColorGroups.front().Polylines;
  // The first room is linked twice: "101" from Numbers, then "101" from Labels, which becomes
  // "101_Dupe_1" because the name is taken.
  EXPECT_EQ(rooms[0].LinkId, "101_Dupe_1");  // the id stored last stays
  EXPECT_TRUE(rooms[0].IsLinked);
  EXPECT_EQ(rooms[1].LinkId, "102");
  EXPECT_TRUE(w.FindLayer("Rooms")->LinkMark);
  EXPECT_TRUE(w.IsTextLayer(OdString("labels")));
  EXPECT_FALSE(w.IsTextLayer(OdString("Rooms")));
  // This replaces the list of text layers. The report is already on disk, so the checks below
  // still find LABELS in it.
  w.SetTLayer(OdString(L"Caf\u00e9"));
  EXPECT_TRUE(w.IsTextLayer(OdString(L"Caf\u00e9")));

  rapidjson::Document d = ParseFile(Folder + "/plan.rl.json");
  ASSERT_TRUE(d.IsObject());
  EXPECT_STREQ(d["details"]["Input File"].GetString(), "in/pl\xC3\xA4n.dxf");
  EXPECT_STREQ(d["details"]["Room Layer"].GetString(), "rooms");
  // Several text layers are written as an array; a single one is written as a plain string, as the
  // next test shows.
  ASSERT_TRUE(d["details"]["Text Layer"].IsArray());
  EXPECT_STREQ(d["details"]["Text Layer"][1].GetString(), "LABELS");

  const rapidjson::Value& linked = d["Linked"];
  // Four rooms give five entries, since the first room has one for each of its two texts.
  ASSERT_EQ(linked.Size(), 5u);
  EXPECT_STREQ(linked[0]["Name"].GetString(), "101");
  EXPECT_STREQ(linked[0]["Handle"].GetString(), "2A");
  // 1234.56 is written as a whole number, while 99.5 is written with two decimals. The raw text is
  // searched for "99.50" because the final zero is lost once the number is parsed.
  EXPECT_EQ(linked[0]["Area"].GetDouble(), 1235);
  EXPECT_STREQ(linked[1]["Name"].GetString(), "101_Dupe_1");
  EXPECT_STREQ(linked[2]["Name"].GetString(), "102");
  EXPECT_DOUBLE_EQ(linked[2]["Area"].GetDouble(), 99.5);
  EXPECT_NE(ReadFile(Folder + "/plan.rl.json").find("99.50"), std::string::npos);
  EXPECT_STREQ(linked[3]["Name"].GetString(), "B\xC3\xBCro");
  EXPECT_STREQ(linked[3]["Real Name"].GetString(), "B\xC3\xBCro");
  EXPECT_STREQ(linked[4]["Name"].GetString(), "R\xF0\x9F\x98\x80");  // beyond U+FFFF, intact

  const rapidjson::Value& unlinked = d["Unlinked"];
  ASSERT_TRUE(unlinked.IsArray());
  ASSERT_EQ(unlinked.Size(), 1u);
  EXPECT_STREQ(unlinked[0].GetString(), "999");
  EXPECT_FALSE(std::filesystem::exists(Folder + "/plan.json"));  // no lease plan without sample data
}

TEST_F(ModelTest, LeasePlanFileAndEveryRoomLinked) {
  // The options must be set before they are handed to the writer. With sample data asked for, the
  // lease plan is written beside the report.
  Options.SampleData = OdString("yes");
  TestWriter w;
  w.UseRunOptions(Options);
  w.SetOutputFile(OdString((Folder + "/plan").c_str()));  // no extension: the whole name is the base
  w.SetRLayer(OdString("Rooms"));
  w.SetTLayer(OdString("Labels"));
  DrawFloor(w);
  w.ProcessRLTL();
  rapidjson::Document lease = ParseFile(Folder + "/plan.json");
  EXPECT_STREQ(lease["data"]["propertyName"].GetString(), "Lease Plan");
  // The number is the whole base name, folder included.
  EXPECT_EQ(lease["data"]["propertyNumber"].GetString(), Folder + "/plan");
  rapidjson::Document d = ParseFile(Folder + "/plan.rl.json");
  EXPECT_STREQ(d["details"]["Text Layer"].GetString(), "Labels");
  // With nothing left over the value is a string and not an array. Labels holds one text, which is
  // linked; "999" is on Numbers, which is not a text layer in this run.
  ASSERT_TRUE(d["Unlinked"].IsString());
  EXPECT_STREQ(d["Unlinked"].GetString(), "");
  EXPECT_EQ(d["Linked"].Size(), 1u);
}

TEST_F(ModelTest, NoReportWithoutTextLayers) {
  TestWriter w;
  w.SetOutputFile(OdString((Folder + "/plan.svg").c_str()));
  w.SetRLayer(OdString("Rooms"));
  DrawFloor(w);
  w.ProcessRLTL();
  EXPECT_FALSE(std::filesystem::exists(Folder + "/plan.rl.json"));
  // The handle-based way needs no text layer: it marks the outlines on the room layer as rooms.
  w.SetHandleBased(true);
  w.ProcessRLHB();
  for (const PolylineRecord& room : w.FindLayer("Rooms")->ColorGroups.front().Polylines) EXPECT_TRUE(room.IsRoom);
}

TEST_F(ModelTest, RoomNames) {
  struct Case {
    const char* id;
    const char* name;
    const char* realName;
  };
  // The two results replace different characters: the dot survives in the name but not in the real
  // name, a space or an exclamation mark the other way round, and a tab in neither. In the name,
  // the four-digit character code loses just its "#", while the five-digit one shrinks to "_;".
  const Case cases[] = {{"1.01", "1.01", "1_01"},
                        {"Room 5!", "Room_5_", "Room 5!"},
                        {"A&#x1F600;B", "A_;B", "A&#x1F600;B"},
                        {"A&#x00e9;B", "A&_x00e9;B", "A&#x00e9;B"},
                        {"tab\there", "tab_here", "tab_here"}};
  TestWriter w;
  for (const Case& c : cases) {
    std::string name, realName;
    w.FixRoomId(c.id, name, realName, false);
    EXPECT_EQ(name, c.name) << c.id;
    EXPECT_EQ(realName, c.realName) << c.id;
  }
  std::string name, realName;
  // With true as the last argument, names already given out are avoided by adding "_0" until one
  // is free. The third call finds "101" and "101_0" taken and ends at "101_0_0".
  for (const char* expected : {"101", "101_0", "101_0_0"}) {
    w.FixRoomId("101", name, realName, true);
    EXPECT_EQ(name, expected);
  }
}

TEST_F(ModelTest, HandleTable) {
  TestWriter w;
  w.SetOutputFile(OdString((Folder + "/plan.svg").c_str()));
  w.DumpHandleCSV(1, "2A", "", "AcDbPolyline");  // handles not written for all layers: nothing
  EXPECT_FALSE(std::filesystem::exists(Folder + "/plan_handles.csv"));
  w.SetAllHandleLayers();
  w.DumpHandleCSV(5, "2A", "", "AcDbPolyline");
  // The block group set here shows up in the next row as "DOOR_3", its name and counter joined.
  w.BlockGroupName = OdString("DOOR");
  w.BlockGroupCounter = 3;
  w.DumpHandleCSV(6, "2B", "1F", "Line");
  // The table is closed before it is read, so that rows still buffered reach the file.
  w.CloseHandleCSV();
  // The class loses its "AcDb" prefix; "Line", which has none, is written unchanged.
  EXPECT_EQ(ReadFile(Folder + "/plan_handles.csv"), "pw_5,2A,,Polyline,\"\"\npw_6,2B,1F,Line,\"DOOR_3\"\n");
  EXPECT_FALSE(std::filesystem::exists(Folder + "/plan.csv"));

  TestWriter bad;
  bad.SetOutputFile(OdString("/nonexistent-folder/plan.svg"));
  bad.SetAllHandleLayers();
  bad.DumpHandleCSV(1, "2A", "", "AcDbLine");
  // A table that cannot be opened sets a flag and throws nothing.
  EXPECT_TRUE(bad.HandleCsvFailed);
}

// The linker on its own: layer lists and their pairing, and the nearest text node with and without
// a view.
TEST_F(ModelTest, RoomLinkerLayersAndNearestText) {
  RoomLinker linker;
  linker.SetTLayer(OdString("Numbers;Labels"));
  // Text layers were set first, so the pairs can be formed when the room layers arrive; the order
  // of the two calls does not matter for the result below.
  EXPECT_EQ(linker.GetTextLayer("rooms"), "");  // no room layers yet: no pairs
  linker.SetRLayer(OdString("Rooms"));
  struct Case {
    const char* Name;
    bool Room;
    bool Text;
    const char* Paired;
  };
  const Case cases[] = {{"ROOMS", true, false, "NUMBERS"},  // a room layer keeps its first text layer
                        {"labels", false, true, ""},
                        {"Numbers", false, true, ""},
                        {"Other", false, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(linker.IsRoomLayer(c.Name), c.Room);
    EXPECT_EQ(linker.IsTextLayer(OdString(c.Name)), c.Text);
    EXPECT_EQ(linker.GetTextLayer(c.Name), c.Paired);
  }

  ViewRecord view;
  view.Serial = 4;
  std::list<TextNode> nodes;
  nodes.emplace_back(OdString("near, other view"), 5, 5);
  // The serial ties a node to its view. This node lies at the room's centre but belongs to view 3,
  // so the search for view 4 must pass it over and take the one at (50, 50), although that lies
  // outside the room.
  nodes.back().ViewSerial = 3;
  nodes.emplace_back(OdString("far, this view"), 50, 50);
  nodes.back().ViewSerial = 4;
  PolylineRecord room;
  for (const OdGePoint2d& p : PointList{{0, 0}, {10, 0}, {10, 10}, {0, 10}}) room.AddPoint(p.x, p.y);
  std::string id;
  ASSERT_TRUE(linker.ProcessNearestTL(&view, nodes, room, id));
  EXPECT_EQ(id, "far, this view");
  // A match uses up its node. The far one is gone after the first call, this call takes the near
  // one, and nothing is left for the third.
  ASSERT_TRUE(linker.ProcessNearestTL(nullptr, nodes, room, id));  // any view: the nearest unused
  EXPECT_EQ(id, "near, other view");
  EXPECT_FALSE(linker.ProcessNearestTL(&view, nodes, room, id));  // both used now
}
