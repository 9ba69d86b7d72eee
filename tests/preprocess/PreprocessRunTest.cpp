// The built program on small drawings, one step of the drawing's pre-processing at a time, each
// checked in the SVG it writes or in its listing; and the listings on the sample drawings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/driver/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;

std::string Fixture(const std::string& name) { return std::string(KV_TEST_DATA_DIR) + "/engine/" + name; }
std::string SamplesFolder() { return kvtest::SampleDxfFolder(); }

// ---- Reading the SVG ---------------------------------------------------------------------------

struct Svg {
  pugi::xml_document doc;
  std::string text;
  bool ok = false;

  pugi::xml_node Drawing() const { return doc.child("svg").find_child_by_attribute("g", "id", "pw_main_drawing"); }
  // Layer name -> its pwjs:status.
  std::map<std::string, std::string> Layers() const {
    std::map<std::string, std::string> layers;
    for (pugi::xml_node g : Drawing().children("g")) layers[g.attribute("pwjs:layerName").value()] = g.attribute("pwjs:status").value();
    return layers;
  }
  pugi::xml_node Layer(const std::string& name) const {
    return Drawing().find_child_by_attribute("g", "pwjs:layerName", name.c_str());
  }
  // The block groups in document order, by their block's name ("pw_Block_DOOR_1" -> "DOOR").
  std::vector<std::string> Blocks() const {
    std::vector<std::string> names;
    for (pugi::xpath_node n : Drawing().select_nodes(".//g[starts-with(@id, 'pw_Block_')]")) {
      std::string id = n.node().attribute("id").value();
      id = id.substr(9);
      names.push_back(id.substr(0, id.rfind('_')));
    }
    return names;
  }
  // The texts of the drawing (not of its metadata), in document order.
  std::vector<std::string> Texts(const std::string& layer = std::string()) const {
    std::vector<std::string> texts;
    pugi::xml_node root = layer.empty() ? Drawing() : Layer(layer);
    for (pugi::xpath_node n : root.select_nodes(".//text")) texts.push_back(n.node().child_value());
    return texts;
  }
  // The class of the colour group around the first path of a layer.
  std::string PathGroupClass(const std::string& layer) const {
    pugi::xpath_node path = Layer(layer).select_node(".//path");
    return path ? path.node().parent().attribute("class").value() : std::string();
  }
  size_t Paths(const std::string& layer) const { return Layer(layer).select_nodes(".//path").size(); }
};

void Load(Svg& svg, const std::string& path) {
  svg.text = kvtest::Slurp(path);
  svg.ok = svg.doc.load_buffer(svg.text.data(), svg.text.size()) && svg.doc.child("svg");
}

// The numbers of a "translate(x y)" attribute.
std::pair<double, double> Translation(const pugi::xml_node& node) {
  std::pair<double, double> xy{NAN, NAN};
  std::sscanf(node.attribute("transform").value(), "translate(%lf %lf", &xy.first, &xy.second);
  return xy;
}

// ---- CSV -------------------------------------------------------------------------------------------

// Rows of a CSV text as CSV defines it (quoted fields with doubled quotes). False when a quote is
// left open or stray text follows a closing quote.
bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
        wasQuoted = true;
      } else {
        field += c;
      }
    } else if (c == '"') {
      if (!field.empty() || wasQuoted) return false;
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      wasQuoted = false;
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      wasQuoted = false;
    } else {
      if (wasQuoted) return false;
      field += c;
    }
  }
  return !quoted && field.empty() && row.empty();
}

// ---- Running ---------------------------------------------------------------------------------------

class PreprocessRun : public testing::Test {
 protected:
  // Copies the drawing into the work folder (the listings are written beside it) and converts it.
  ProgramRun Run(const std::string& fixture, const std::vector<std::string>& options,
                 const std::string& output = "out.svg") {
    sandbox_.Write(fixture, kvtest::Slurp(Fixture(fixture)));
    std::vector<std::string> args = {fixture, output, "-F=SVG", "-QUIET"};
    args.insert(args.end(), options.begin(), options.end());
    fs::remove(sandbox_.InWork(output));
    return sandbox_.Run(args);
  }
  // Converts and reads the SVG back.
  ProgramRun Convert(const std::string& fixture, const std::vector<std::string>& options, Svg& svg) {
    ProgramRun run = Run(fixture, options);
    Load(svg, sandbox_.InWork("out.svg"));
    return run;
  }
  ProgramSandbox sandbox_;
};

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// ---- Layer visibility ------------------------------------------------------------------------------

TEST_F(PreprocessRun, LayerVisibility) {
  struct Row {
    std::vector<std::string> options;
    std::map<std::string, std::string> layers;  // layer -> status
  };
  const Row rows[] = {
      {{}, {{"Shown", "ON"}, {"Lumisift_Corridor", "ON"}}},
      {{"-SHOWALL"}, {{"Shown", "ON"}, {"Switched_Off", "ON"}, {"Frozen", "ON"}, {"Lumisift_Corridor", "ON"}}},
      {{"-IAL"}, {{"Shown", "ON"}, {"Switched_Off", "OFF"}, {"Frozen", "OFF"}, {"Lumisift_Corridor", "ON"}}},
  };
  for (const Row& row : rows) {
    Svg svg;
    const ProgramRun run = Convert("layers.dxf", row.options, svg);
    ASSERT_TRUE(svg.ok) << Joined(row.options) << run.out;
    EXPECT_EQ(svg.Layers(), row.layers) << Joined(row.options);
    // The corridor layer gets its own style.
    EXPECT_NE(svg.text.find(".corridorLayer"), std::string::npos);
  }
}

// ---- Block substitution and marker blocks --------------------------------------------------------------

TEST_F(PreprocessRun, BlockSubstitution) {
  struct Row {
    const char* option;
    std::vector<std::string> blocks;
  };
  const Row rows[] = {
      {nullptr, {"DOOR", "DOOR", "DESK"}},
      {"-MB=DOOR>*DELETE*", {"DESK"}},
      {"-MB=.*>*CROSS*", {"FDS_CROSS", "FDS_CROSS", "FDS_CROSS"}},
      {"-MB=DOOR>*SQUARE*", {"FDS_SQUARE", "FDS_SQUARE", "DESK"}},
      {"-MB=DESK>*EXTENTS*", {"DOOR", "DOOR", "FDS_SQUARE"}},
      {"-MB=DOOR>BOX", {"BOX", "BOX", "DESK"}},
      {"-MB=DOOR>NOSUCH", {"DOOR", "DOOR", "DESK"}},
      // Not a regular expression: compared by equality, and the run goes on.
      {"-MB=[>*DELETE*", {"DOOR", "DOOR", "DESK"}},
      {"-MB=D.*>*DELETE*", {}},
      // The first matching key in key order erases; the second finds nothing left to redirect.
      {"-MB=DO.*>*DELETE*;DOOR>BOX", {"DESK"}},
  };
  for (const Row& row : rows) {
    Svg svg;
    const ProgramRun run = Convert("blocks.dxf", row.option ? std::vector<std::string>{row.option}
                                                            : std::vector<std::string>{}, svg);
    const std::string label = row.option ? row.option : "no map";
    ASSERT_EQ(run.status, 0) << label;
    ASSERT_TRUE(svg.ok) << label << run.out;
    EXPECT_EQ(svg.Blocks(), row.blocks) << label;
    EXPECT_EQ(run.out.find("Teigha Error"), std::string::npos) << label << run.out;
  }
}

TEST_F(PreprocessRun, ExtentsMarkerCoversTheReference) {
  Svg svg;
  Convert("blocks.dxf", {"-MB=DESK>*EXTENTS*"}, svg);
  ASSERT_TRUE(svg.ok);
  // The desk's polyline is 10 by 0.5 and its chair reaches 2.75 above it: 10 by 3.25 in all.
  pugi::xpath_node square = svg.Drawing().select_node(".//g[starts-with(@id, 'pw_Block_FDS_SQUARE')]//path");
  ASSERT_TRUE(square);
  std::vector<double> numbers;
  const std::string d = square.node().attribute("d").value();
  const std::regex number(R"(-?\d+(\.\d+)?)");
  for (auto it = std::sregex_iterator(d.begin(), d.end(), number); it != std::sregex_iterator(); ++it)
    numbers.push_back(std::stod(it->str()));
  ASSERT_GE(numbers.size(), 4u) << d;
  // "M x0,y0 H x1 v -h ...": width over height.
  const double width = std::fabs(numbers[2] - numbers[0]), height = std::fabs(numbers[3]);
  EXPECT_NEAR(width / height, 10.0 / 3.25, 0.01) << d;
  // The door circles keep their size: radius 3 against the square's width 10.
  pugi::xpath_node circle = svg.Drawing().select_node(".//circle");
  ASSERT_TRUE(circle);
  EXPECT_NEAR(width / circle.node().attribute("r").as_double(), 10.0 / 3.0, 0.01);
}

TEST_F(PreprocessRun, InsertionPointMarkers) {
  Svg plain, marked;
  Convert("blocks.dxf", {}, plain);
  Convert("blocks.dxf", {"-SIP"}, marked);
  ASSERT_TRUE(plain.ok && marked.ok);
  EXPECT_EQ(plain.Layers().count("fdsInsertionPoint"), 0u);
  ASSERT_EQ(marked.Layers().count("fdsInsertionPoint"), 1u);
  // Model space's own base point (0, 0) is marked on the layer.
  EXPECT_GE(marked.Paths("fdsInsertionPoint"), 1u);
}

// ---- Colours, hatches, attributes ---------------------------------------------------------------------

TEST_F(PreprocessRun, PureBlackAndWhiteBecomeColourIndices) {
  Svg svg;
  Convert("colours.dxf", {}, svg);
  ASSERT_TRUE(svg.ok);
  struct Row {
    const char* layer;
    bool index7;  // drawn with the colour of index 7 (black on white paper)
  };
  for (const Row& row : {Row{"Black", true}, Row{"White", true}, Row{"Index7", true}, Row{"NearBlack", false}}) {
    const std::string classes = svg.PathGroupClass(row.layer);
    EXPECT_EQ(classes.find("sRGB_7") != std::string::npos, row.index7) << row.layer << ": " << classes;
  }
}

TEST_F(PreprocessRun, SolidHatchPatterns) {
  struct Row {
    const char* option;
    bool solid;
  };
  for (const Row& row : {Row{nullptr, false}, Row{"-SH=ANSI31", true}, Row{"-SH=ansi31", true}, Row{"-SH=ANSI3", false},
                         Row{"-SH=SOLID;ANSI31", true}}) {
    Svg svg;
    Convert("hatches.dxf", row.option ? std::vector<std::string>{row.option} : std::vector<std::string>{}, svg);
    ASSERT_TRUE(svg.ok);
    const std::string classes = svg.PathGroupClass("Hatched");
    EXPECT_EQ(classes.find("noStroke") != std::string::npos, row.solid) << (row.option ? row.option : "") << classes;
  }
}

TEST_F(PreprocessRun, BlockAttributeOverrides) {
  struct Row {
    const char* json;
    std::vector<std::string> texts;
  };
  const Row rows[] = {
      {nullptr, {"101", "102"}},
      {R"({"Blocks":{"a":{"Blockname":"ROOMTAG","Attributes":{"ROOM":"Z9"}}}})", {"Z9", "Z9"}},
      {R"({"Blocks":{"a":{"Blockname":"roomtag","Handle":"38","Attributes":{"room":"Z9"}}}})", {"101", "Z9"}},
      {R"({"Blocks":{"a":{"Blockname":"OTHER","Attributes":{"ROOM":"Z9"}}}})", {"101", "102"}},
      {R"({"Blocks":{"a":{"Blockname":"ROOMTAG","Attributes":{"NOTAG":"Z9"}}}})", {"101", "102"}},
  };
  for (const Row& row : rows) {
    Svg svg;
    std::vector<std::string> options;
    if (row.json) options.push_back(std::string("-JSON=") + row.json);
    const ProgramRun run = Convert("attributes.dxf", options, svg);
    ASSERT_TRUE(svg.ok) << run.out;
    EXPECT_EQ(svg.Texts("Tags"), row.texts) << (row.json ? row.json : "none");
  }
}

// ---- Rooms and texts --------------------------------------------------------------------------------

TEST_F(PreprocessRun, RoomsFromBlockReferences) {
  Svg svg;
  const ProgramRun run = Convert("rooms.dxf", {"-TL=RoomText", "-BL=RoomBlocks"}, svg);
  ASSERT_TRUE(svg.ok) << run.out;
  // Two of the three rooms hold a text (one holds two): two outlines, one per room.
  ASSERT_EQ(svg.Layers().count("fdsRoomOutlineLayer"), 1u) << run.out;
  EXPECT_EQ(svg.Paths("fdsRoomOutlineLayer"), 2u);
  // The references on the block layer are counted on standard output, quiet as the run is.
  EXPECT_NE(run.out.find("ROOMBOX : 3"), std::string::npos) << run.out;

  Svg noText;
  Convert("rooms.dxf", {"-BL=RoomBlocks"}, noText);
  EXPECT_EQ(noText.Layers().count("fdsRoomOutlineLayer"), 0u);
}

// ---- Watermark ------------------------------------------------------------------------------------

std::string Today() {
  char buffer[81];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(buffer, sizeof buffer, "%d-%b-%Y", &local);
  return buffer;
}

TEST_F(PreprocessRun, WatermarkTexts) {
  struct Row {
    std::vector<std::string> options;
    std::vector<std::string> texts;  // on layer fdsWatermarks; "@today" stands for the date
    const char* colour;              // the class of the text's colour group
  };
  const Row rows[] = {
      {{"-WM_CON=DRAFT"}, {"DRAFT"}, "bRGB_7"},
      {{"-WM_CON=DRAFT %%%sysdate%%% $$$systime$$$"}, {"DRAFT @today $$$systime$$$"}, "bRGB_7"},
      {{"-WM_CON=On $$$sysdate$$$ and $$$sysdate$$$"}, {"On @today and @today"}, "bRGB_7"},
      {{"-WM_CON=Line one/PLine two"}, {"Line one", "Line two"}, "bRGB_7"},
      {{"-WM_CON=DRAFT", "-WM_COL=3"}, {"DRAFT"}, "bRGB_3"},
      {{"-WM_CON=DRAFT", "-WM_COL=256"}, {"DRAFT"}, "bRGB_7"},
      {{"-WM_CON=DRAFT", "-WM_RGB=(255,0,0)"}, {"DRAFT"}, "bRGB_1"},
      {{"-WM_CON=DRAFT", "-WM_RGB=255,0"}, {"DRAFT"}, "bRGB_7"},
      {{"-WM_CON=DRAFT", "-WM_RGB=300,0,0"}, {"DRAFT"}, "bRGB_7"},
      {{"-WM_CON=DRAFT", "-WM_LAY=Layout1"}, {}, nullptr},
      {{"-WM_CON=DRAFT", "-WM_ANC=FFFF"}, {}, nullptr},
  };
  for (const Row& row : rows) {
    Svg svg;
    const ProgramRun run = Convert("watermark.dxf", row.options, svg);
    const std::string label = Joined(row.options);
    ASSERT_TRUE(svg.ok) << label << run.out;
    std::vector<std::string> expected;
    for (std::string text : row.texts) {
      for (size_t at = text.find("@today"); at != std::string::npos; at = text.find("@today"))
        text.replace(at, 6, Today());
      expected.push_back(text);
    }
    EXPECT_EQ(svg.Texts("fdsWatermarks"), expected) << label;
    if (row.colour) {
      pugi::xpath_node text = svg.Layer("fdsWatermarks").select_node(".//text");
      ASSERT_TRUE(text) << label;
      std::string classes;
      for (pugi::xml_node n = text.node(); n && classes.empty(); n = n.parent())
        if (std::string(n.attribute("id").value()).rfind("pwclr_", 0) == 0) classes = n.attribute("class").value();
      EXPECT_EQ(classes, row.colour) << label;
    }
    EXPECT_EQ(run.out.find("Error in wm_rgb") != std::string::npos, label.find("300") != std::string::npos)
        << label << run.out;
  }
}

TEST_F(PreprocessRun, WatermarkPositions) {
  // The place of the watermark's text in the SVG for some options.
  auto placed = [&](const std::vector<std::string>& options) {
    Svg svg;
    std::vector<std::string> all = {"-WM_CON=DRAFT"};
    all.insert(all.end(), options.begin(), options.end());
    Convert("watermark.dxf", all, svg);
    pugi::xpath_node text = svg.Layer("fdsWatermarks").select_node(".//text");
    return text ? Translation(text.node().parent()) : std::pair<double, double>{NAN, NAN};
  };
  // The point of the drawing (handle 31) lies at (50, 20): offsets 1 and 2 from it.
  const auto anchored = placed({"-WM_ANC=31", "-WM_X=1", "-WM_Y=2"});
  const auto absolute = placed({"-WM_X=51", "-WM_Y=22"});
  EXPECT_NEAR(anchored.first, absolute.first, 0.01);
  EXPECT_NEAR(anchored.second, absolute.second, 0.01);
  // With an anchor a "%" is no percentage: only the number before it counts.
  const auto anchoredPercent = placed({"-WM_ANC=31", "-WM_X=1%", "-WM_Y=2%"});
  EXPECT_NEAR(anchoredPercent.first, absolute.first, 0.01);
  // A percentage position: the device takes the marker off the text before it is written.
  Svg svg;
  Convert("watermark.dxf", {"-WM_CON=DRAFT", "-WM_X=50%", "-WM_Y=10%"}, svg);
  EXPECT_EQ(svg.Texts("fdsWatermarks"), std::vector<std::string>{"DRAFT"});
}

// ---- Geo-location markers ------------------------------------------------------------------------

TEST_F(PreprocessRun, GeoMarkers) {
  struct Row {
    const char* fixture;
    std::map<std::string, double> values;
  };
  const Row rows[] = {
      {"geo.dxf",
       {{"North", 41}, {"East", 74}, {"South", 40}, {"West", 75}, {"Longitude Scale", 0.01}, {"Latitude Scale", 0.02}}},
      // Markers on one vertical line: no spread in x gives a longitude scale of 0, not a division by zero.
      {"geo_line.dxf",
       {{"North", 41}, {"East", 74}, {"South", 40}, {"West", 75}, {"Longitude Scale", 0}, {"Latitude Scale", 0.02}}},
  };
  for (const Row& row : rows) {
    Svg svg;
    Convert(row.fixture, {}, svg);
    ASSERT_TRUE(svg.ok) << row.fixture;
    pugi::xpath_node geo = svg.doc.select_node("//text[@id='planwright_geoLocation']");
    ASSERT_TRUE(geo) << row.fixture;
    rapidjson::Document json;
    json.Parse(geo.node().child_value());
    ASSERT_FALSE(json.HasParseError()) << geo.node().child_value();
    for (const auto& [key, value] : row.values) {
      ASSERT_TRUE(json.HasMember(key.c_str())) << key;
      EXPECT_NEAR(json[key.c_str()].GetDouble(), value, 1e-9) << row.fixture << " " << key;
    }
  }
  Svg none;
  Convert("blocks.dxf", {}, none);
  EXPECT_FALSE(none.doc.select_node("//text[@id='planwright_geoLocation']")) << "no markers, no geo data";
}

// ---- Listings -----------------------------------------------------------------------------------------

TEST_F(PreprocessRun, LayerTableListingIsJson) {
  const ProgramRun run = Run("listing.dxf", {"-LIST=LA"});
  ASSERT_EQ(run.status, 0);
  EXPECT_FALSE(fs::exists(sandbox_.InWork("out.svg"))) << "the listing replaces the conversion";
  const std::string text = kvtest::Slurp(sandbox_.InWork("listing_listinfo.json"));
  rapidjson::Document json;
  json.Parse(text.c_str());
  ASSERT_FALSE(json.HasParseError()) << text;
  ASSERT_TRUE(json.HasMember("LayerTable") && json["LayerTable"].IsArray()) << text;
  std::map<std::string, std::vector<bool>> layers;
  for (const auto& layer : json["LayerTable"].GetArray())
    layers[layer["Name"].GetString()] = {layer["Off"].GetBool(), layer["Frozen"].GetBool(), layer["Hidden"].GetBool(),
                                         layer["Plottable"].GetBool()};
  const std::map<std::string, std::vector<bool>> expected = {
      {"0", {false, false, false, true}},
      {"Defpoints", {false, false, false, false}},
      {"Say \"Hi\"", {false, false, false, true}},
      {"Back\\slash", {true, false, false, true}},
      {"Walls, outer", {false, true, false, true}},
  };
  EXPECT_EQ(layers, expected);
  EXPECT_EQ(run.out.find("Number of top level blocks"), std::string::npos) << "the tree was not asked for";
}

TEST_F(PreprocessRun, BlockTreeListing) {
  struct Row {
    const char* fixture;
    const char* option;
    std::string tree;
    std::string count;
  };
  const Row rows[] = {
      // DOOR inserted twice is listed once; DESK's CHAIR sits one level deeper; BOX is inserted nowhere.
      {"blocks.dxf", "-LIST=HI", "*Model_Space\n    DOOR\n    DESK\n        CHAIR\n*Paper_Space\n", "6"},
      // A block inserted again below itself ends its branch.
      {"self_insert.dxf", "-LIST=hierarchy", "*Model_Space\n    LOOP\n        RING\n*Paper_Space\n", "4"},
  };
  for (const Row& row : rows) {
    const ProgramRun run = Run(row.fixture, {row.option});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string name = fs::path(row.fixture).stem().string() + "_listinfo.json";
    EXPECT_EQ(kvtest::Slurp(sandbox_.InWork(name)), row.tree) << row.fixture;
    EXPECT_NE(run.out.find("Number of top level blocks: " + row.count), std::string::npos) << run.out;
  }
  // Both listings: the tree first, the layer table after it.
  Run("blocks.dxf", {"-LIST=HI;LA"});
  const std::string both = kvtest::Slurp(sandbox_.InWork("blocks_listinfo.json"));
  EXPECT_EQ(both.rfind("*Model_Space\n", 0), 0u) << both;
  const size_t table = both.find("{\n\"LayerTable\" :\n[\n");
  ASSERT_NE(table, std::string::npos) << both;
  rapidjson::Document json;
  json.Parse(both.substr(table).c_str());
  EXPECT_FALSE(json.HasParseError()) << both;
}

TEST_F(PreprocessRun, CsvListingIsCsv) {
  const ProgramRun run = Run("listing.dxf", {"-CSV"}, "plan.svg");
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(ParseCsv(kvtest::Slurp(sandbox_.InWork("plan.csv")), rows)) << kvtest::Slurp(sandbox_.InWork("plan.csv"));
  std::vector<std::vector<std::string>> layers, polylines;
  for (auto& row : rows) {
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[4], "1");
    std::vector<std::string> kept = {row[2], row[3], row[5]};
    (row[0] == "L" ? layers : polylines).push_back(kept);
  }
  EXPECT_EQ(layers, (std::vector<std::vector<std::string>>{{"0", "0", "visible"},
                                                           {"Defpoints", "0", "visible"},
                                                           {"Say \"Hi\"", "0", "visible"},
                                                           {"Back\\slash", "0", "hidden"},
                                                           {"Walls, outer", "0", "hidden"}}));
  // A 5 by 2.5 polyline; the 1 by 3 one in a block inserted with scales 2 and 3, then mirrored.
  ASSERT_EQ(polylines.size(), 3u);
  EXPECT_EQ(polylines[0][1], "12.50");
  EXPECT_EQ(polylines[1][1], "18.00");
  EXPECT_EQ(polylines[2][1], "-3.00");
  EXPECT_EQ(polylines[1][2], "hidden");

  // Only the final ".svg" of the output name changes; a name given for the listing is taken as it is.
  struct NameRow {
    std::vector<std::string> options;
    std::string output, listing;
  };
  for (const NameRow& row : {NameRow{{"-CSV"}, "v.svg.plan.svg", "v.svg.plan.csv"},
                             NameRow{{"-CSV"}, "PLAN.SVG", "PLAN.csv"},
                             NameRow{{"-CSV=rooms.txt"}, "other.svg", "rooms.txt"}}) {
    const ProgramRun named = Run("listing.dxf", row.options, row.output);
    ASSERT_EQ(named.status, 0);
    EXPECT_TRUE(fs::exists(sandbox_.InWork(row.listing))) << row.output << named.out;
  }
  // A block that inserts itself is listed once per insertion on its path, not endlessly.
  const ProgramRun loop = Run("self_insert.dxf", {"-CSV"}, "loop.svg");
  ASSERT_EQ(loop.status, 0);
  std::vector<std::vector<std::string>> loopRows;
  ASSERT_TRUE(ParseCsv(kvtest::Slurp(sandbox_.InWork("loop.csv")), loopRows));
  EXPECT_EQ(std::count_if(loopRows.begin(), loopRows.end(), [](const auto& r) { return r[0] == "P"; }), 1);
}

// ---- External references and the post-bind copy -----------------------------------------------------

// Runs the Debian python on a script with one argument; what it printed, "" when the script
// failed.
std::string RunEzdxf(const std::string& script, const std::string& argument, const std::string& outFile) {
  auto run = [&](std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  if (!run({"/usr/bin/python3", "-c", script, argument})) return "";
  return kvtest::Slurp(outFile);
}

TEST_F(PreprocessRun, PostBindCopy) {
  // The referenced drawing lies in a folder of the external-reference search list.
  sandbox_.Write("refs/xref_target.dxf", kvtest::Slurp(Fixture("xref_target.dxf")));
  // No copy asked for: nothing beside the output.
  Run("xref_host.dxf", {"-XP=refs"}, "plan.svg");
  EXPECT_FALSE(fs::exists(sandbox_.InWork("plan.svgpostbind.dxf")));

  // A DWG copy is written beside the output (and then no DXF copy).
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-XP=refs", "-SAVEDWG"},
                                                  std::vector<std::string>{"-XP=refs", "-SAVEDWG", "-SAVEDXF"}}) {
    fs::remove(sandbox_.InWork("plan.svgpostbind.dwg"));
    const ProgramRun dwg = Run("xref_host.dxf", options, "plan.svg");
    ASSERT_EQ(dwg.status, 0);
    ASSERT_TRUE(fs::exists(sandbox_.InWork("plan.svgpostbind.dwg"))) << dwg.out;
    EXPECT_EQ(kvtest::Slurp(sandbox_.InWork("plan.svgpostbind.dwg")).substr(0, 4), "AC10");
    EXPECT_FALSE(fs::exists(sandbox_.InWork("plan.svgpostbind.dxf"))) << "only the DWG copy is written";
    EXPECT_TRUE(fs::exists(sandbox_.InWork("plan.svg")));
  }

  const ProgramRun dxf = Run("xref_host.dxf", {"-XP=refs", "-SAVEDXF"}, "plan.svg");
  ASSERT_EQ(dxf.status, 0);
  EXPECT_TRUE(fs::exists(sandbox_.InWork("plan.svg")));
  const std::string copy = sandbox_.InWork("plan.svgpostbind.dxf");
  ASSERT_TRUE(fs::exists(copy)) << dxf.out;
  // The copy is a 2010 drawing whose external reference names the file the services found.
  KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
  const std::string facts = RunEzdxf(
      "import sys, ezdxf\n"
      "d = ezdxf.readfile(sys.argv[1])\n"
      "print(d.dxfversion)\n"
      "for b in d.block_records:\n"
      "    if b.dxf.name in (\"TARGET\", \"MISSING\"):\n"
      "        print(b.dxf.name, d.blocks.get(b.dxf.name).block.dxf.xref_path)\n",
      copy, sandbox_.root() + "/ezdxf.txt");
  EXPECT_NE(facts.find("AC1024"), std::string::npos) << facts;
  EXPECT_NE(facts.find("TARGET refs/xref_target.dxf\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("MISSING no_such_drawing.dxf"), std::string::npos) << facts;
}

// ---- The listings on the sample drawings ----------------------------------------------------------

class SampleListing : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    KV_REQUIRE_FILE(SamplesFolder() + "/" + GetParam());
    sandbox_.Write("plan.dxf", kvtest::Slurp(SamplesFolder() + "/" + GetParam()));
  }
  ProgramSandbox sandbox_;
};

TEST_P(SampleListing, ListingsParseBack) {
  const ProgramRun layers = sandbox_.Run({"plan.dxf", "out.svg", "-QUIET", "-LIST=LA"});
  ASSERT_EQ(layers.status, 0) << layers.out;
  const std::string text = kvtest::Slurp(sandbox_.InWork("plan_listinfo.json"));
  rapidjson::Document json;
  json.Parse(text.c_str());
  ASSERT_FALSE(json.HasParseError()) << text.substr(0, 400);
  ASSERT_TRUE(json["LayerTable"].IsArray());
  EXPECT_GT(json["LayerTable"].Size(), 0u);
  for (const auto& layer : json["LayerTable"].GetArray()) {
    EXPECT_TRUE(layer["Name"].IsString());
    for (const char* state : {"Off", "Frozen", "Hidden", "Plottable"}) EXPECT_TRUE(layer[state].IsBool()) << state;
  }

  const ProgramRun tree = sandbox_.Run({"plan.dxf", "out.svg", "-QUIET", "-LIST=HI"});
  ASSERT_EQ(tree.status, 0) << tree.out;
  const std::string lines = kvtest::Slurp(sandbox_.InWork("plan_listinfo.json"));
  // Older releases write the spaces' names in capitals.
  std::string lower = lines;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(lower.rfind("*model_space\n", 0), 0u) << lines.substr(0, 200);
  EXPECT_NE(lower.find("\n*paper_space\n"), std::string::npos);
  EXPECT_NE(tree.out.find("Number of top level blocks: "), std::string::npos);
  // Every line is a name indented by a multiple of four blanks (at most 45).
  size_t start = 0;
  for (size_t end = lines.find('\n'); end != std::string::npos; start = end + 1, end = lines.find('\n', start)) {
    const std::string line = lines.substr(start, end - start);
    const size_t indent = line.find_first_not_of(' ');
    ASSERT_NE(indent, std::string::npos) << "empty line";
    EXPECT_TRUE(indent % 4 == 0 || indent == 45) << line;
  }

  const ProgramRun csv = sandbox_.Run({"plan.dxf", "plan.svg", "-F=SVG", "-QUIET", "-CSV"});
  ASSERT_EQ(csv.status, 0) << csv.out;
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(ParseCsv(kvtest::Slurp(sandbox_.InWork("plan.csv")), rows));
  ASSERT_EQ(rows.size() >= json["LayerTable"].Size(), true);
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 6u) << i;
    EXPECT_EQ(rows[i][0], i < json["LayerTable"].Size() ? "L" : "P") << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleListing, testing::ValuesIn(kvtest::SampleDxfNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.empty() ? "none" : info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
