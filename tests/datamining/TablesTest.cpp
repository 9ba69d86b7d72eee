// The text and document readers of the data-mining base: the colour table, the label wrapping,
// the data sections and "Parameters" of a parameter document, the whole-text numbers and the
// JSON report helpers.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>

#include "tests/foundation/TestSupport.h"
#include "app/KitSession.h"
#include "common/NameRoutines.h"
#include "common/ParseCommandLine.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/DataSections.h"
#include "datamining/HatchOutline.h"
#include "datamining/JsonDataSections.h"
#include "datamining/JsonReport.h"
#include "datamining/LayerColorTable.h"
#include "datamining/NumberText.h"
#include "datamining/TextWrapping.h"

namespace {

using kvtest::CaptureOut;

// Parses from a string, so no file is needed. Anything ReadLayerColorText might return is dropped
// here; bad lines show only in the printed output and as entries lacking in the table.
LayerColorTable Table(const std::string& text) {
  LayerColorTable table;
  ReadLayerColorText(text, "LayerColors.csv", table);
  return table;
}

// Builds a lookup key and leaves Legend unset. The search below still finds the entry with the
// legend "Shared" by such a key, so the legend takes no part in the match.
ColorItem Pattern(int r, int g, int b, int angle, double spacing) {
  ColorItem item;
  item.Red = r;
  item.Green = g;
  item.Blue = b;
  item.Angle = angle;
  item.Spacing = spacing;
  return item;
}

class ColourTableTest : public kvtest::PrinterTest {};

TEST_F(ColourTableTest, EntriesPerLayerInFileOrder) {
  // "Office" and "office" name one layer, " A.B-1_x " loses its blanks and its dot but keeps
  // hyphen and underscore, and the two blank lines give nothing. That leaves three layers. The
  // seventh field runs to the line end, commas included.
  const LayerColorTable table = Table(
      "Office,255,0,0,SOLID,,Rented\n"
      "office,255,0,0,solid,5,Vacant\n"
      "Office,0,0,255,45,2.5,Shared\n"
      " A.B-1_x ,1,2,3,SOLID,,Legend, with commas\r\n"
      "\n"
      "   \n"
      "Lager,10,20,30,90,1,last line without line end");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].Layer, "Office");
  // The spacing 5 does not set the second line apart from the first, and its legend "Vacant" is
  // lost: the first entry of equal ones stays.
  ASSERT_EQ(table[0].Colors.size(), 2u);  // the second line equals the first (solid, same colour)
  EXPECT_EQ(table[0].Colors[0].Legend, "Rented");
  // A SOLID pattern is stored as the angle -1, which tells it from a hatch angle such as 45.
  EXPECT_EQ(table[0].Colors[0].Angle, -1);
  EXPECT_EQ(table[1].Layer, "AB-1_x");
  // Lines are split at the newline alone, so the carriage return of a CRLF line stays in the last
  // field.
  EXPECT_EQ(table[1].Colors[0].Legend, "Legend, with commas\r");
  EXPECT_EQ(table[2].Colors[0].Legend, "last line without line end");

  // Positions count from 1 within the layer and follow the stored entries, not the file lines: red
  // is 1 and blue is 2, although blue stood on the third line. The answer -1 means that the layer
  // or the colour is unknown.
  EXPECT_EQ(FindColorPosition(table, "OFFICE", Pattern(0, 0, 255, 45, 2.5)), 2);
  // A spacing that is off by 0.00001 is already another pattern.
  EXPECT_EQ(FindColorPosition(table, "Office", Pattern(0, 0, 255, 45, 2.50001)), -1);
  EXPECT_EQ(FindColorPosition(table, "Nowhere", Pattern(0, 0, 255, 45, 2.5)), -1);
  ColorItem item;
  // Office holds two entries, so only positions 1 and 2 are valid; 0, -1 and 3 lie just outside
  // and are refused.
  EXPECT_FALSE(GetColorItem(table, "Office", 0, item));
  EXPECT_FALSE(GetColorItem(table, "Office", -1, item));
  EXPECT_FALSE(GetColorItem(table, "Office", 3, item));
  EXPECT_TRUE(GetColorItem(table, "office", 2, item));
  EXPECT_EQ(item.Legend, "Shared");
  // Lager has one entry, so position 2 fails, and a failed lookup must leave the caller's text as
  // it was.
  std::string legend = "kept";
  EXPECT_FALSE(GetColorLayerLegend(table, "Lager", 2, legend));
  EXPECT_EQ(legend, "kept");
  EXPECT_EQ(GetColorLayerSize(table, "OFFICE"), 2);
  EXPECT_EQ(GetColorLayerSize(table, "x"), 0);
}

// A header row gets no special treatment: it is reported as a bad line because "Red" is no number.
// A bad line costs only itself, so the sixth line still makes its entry.
TEST_F(ColourTableTest, LinesThatAreNoEntryAreReportedWithTheirNumberAndSkipped) {
  std::string out = CaptureOut([] {
    const LayerColorTable table = Table(
        "Layer,Red,Green,Blue,Pattern,Spacing,Legend\n"
        "Office,red,0,0,SOLID,,Rented\n"
        "Office,255,0,0,45,wide,Shared\n"
        "Office,0,0,255\n"
        "Office,12x,0,0,SOLID,,x\n"
        "Office,0,0,255,45,2.5,Shared\n");
    // A failing ASSERT returns from the enclosing function, here just the lambda, so the checks of
    // the captured output still run afterwards.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].Colors.size(), 1u);
    EXPECT_EQ(table[0].Colors[0].Legend, "Shared");
  });
  // Line numbers count from 1 and include the header. Only these fragments are searched for, so
  // the rest of the message may change without breaking the test.
  for (const char* line : {"line 1: the red value \"Red\"", "line 2: the red value \"red\"",
                           "line 3: the spacing \"wide\"", "line 4: fewer than seven fields", "line 5: the red value \"12x\""})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(ColourTableTest, ReadingAnotherFileReplacesTheTable) {
  kvtest::ScratchDir dir;
  kvtest::WriteFile(dir / "a.csv", "A,1,2,3,SOLID,,x\n");
  kvtest::WriteFile(dir / "b.csv", "B,1,2,3,SOLID,,x\n");
  LayerColorTable table;
  EXPECT_EQ(OpenLayerColorTable(dir / "a.csv", table), 0);
  EXPECT_EQ(OpenLayerColorTable(dir / "b.csv", table), 0);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Layer, "B");
  // A missing file also answers 0 and empties the table, so a caller has to look at the table
  // itself to learn that nothing was read.
  EXPECT_EQ(OpenLayerColorTable(dir / "missing.csv", table), 0);
  EXPECT_TRUE(table.empty());
}

TEST(NumberTextTest, TheWholeTextIsTheNumber) {
  // Both variables start at 5, a value none of the accepted texts has, so a parser that answers
  // true without storing its result is noticed.
  int i = 5;
  double d = 5;
  EXPECT_TRUE(ParseWholeInt(" -12 ", i));
  EXPECT_EQ(i, -12);
  EXPECT_TRUE(ParseWholeInt("+3\r", i));
  EXPECT_EQ(i, 3);
  // One sign is allowed but not two, and 99999999999 exceeds the range of a 32-bit int, so it is
  // refused rather than cut down.
  for (const char* bad : {"", "red", "12x", "1.5", "99999999999", "+-1", "++1"}) EXPECT_FALSE(ParseWholeInt(bad, i)) << bad;
  EXPECT_TRUE(ParseWholeDouble("2.5", d));
  EXPECT_EQ(d, 2.5);
  EXPECT_TRUE(ParseWholeDouble("1e3", d));
  // The C library's strtod would accept "nan" and "inf" and would stop quietly at the "mm"; here
  // all three are refused.
  for (const char* bad : {"", "wide", "2.5mm", "nan", "inf"}) EXPECT_FALSE(ParseWholeDouble(bad, d)) << bad;
}

// ---- Label wrapping ----------------------------------------------------------------------------

TEST(TextWrappingTest, Examples) {
  // A break is the two characters backslash and P. It replaces the blanks it falls on but is put
  // behind a slash, which stays: with limit 10, "Sales/Marketing" becomes "Sales/", the break and
  // "Marketing".
  struct Case {
    const wchar_t* text;
    // The limit is not a hard maximum. With 5, "abcdef ghi" is still broken after its six-letter
    // word, while "abcdefg hij" stays in one piece. A limit of 0 turns wrapping off.
    int limit;
    const wchar_t* wrapped;
    // True does not mean that the text changed: "abcdefg hij" with limit 5 answers true and stays
    // the same. In these cases it is true when the limit is above 0 and the text is longer than
    // it; 20 characters at limit 20 give false.
    bool result;
  } cases[] = {
      {L"Tenant Name Limited Company", 20, L"Tenant Name Limited\\PCompany", true},
      {L"Reception and Waiting Area", 20, L"Reception and Waiting\\PArea", true},
      {L"Sales/Marketing", 10, L"Sales/\\PMarketing", true},
      {L"abcdef ghi", 5, L"abcdef\\Pghi", true},
      {L"abcdefg hij", 5, L"abcdefg hij", true},
      {L"exactly twenty chars", 20, L"exactly twenty chars", false},
      {L"anything at all", 0, L"anything at all", false},
      {L"abc/defgh", 5, L"abc/\\Pdefgh", true},
      {L"a  b", 1, L"a\\Pb", true},
      // Each further line is measured from its "\\P": "five six" no longer fits.
      {L"one two three four five six seven", 8, L"one two\\Pthree\\Pfour\\Pfive\\Psix\\Pseven", true},
      {L"Müller Söhne Aktiengesellschaft", 12, L"Müller Söhne\\PAktiengesellschaft", true},
      {L"ends in blanks                 ", 5, L"ends\\Pin\\Pblanks", true},
  };
  for (const Case& c : cases) {
    // LimitStringLength rewrites its argument, so each case works on a copy and the failure
    // message below builds the original text anew.
    OdString text(c.text);
    EXPECT_EQ(LimitStringLength(text, c.limit), c.result) << OdStringToUtf8(OdString(c.text));
    EXPECT_EQ(text, OdString(c.wrapped)) << OdStringToUtf8(text);
  }
}

// ---- Data sections -----------------------------------------------------------------------------

rapidjson::Document Parse(const char* text) {
  rapidjson::Document document;
  document.Parse(text);
  // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
  // function that returns one.
  EXPECT_FALSE(document.HasParseError()) << text;
  // A rapidjson document cannot be copied, only moved, which returning the local by value does.
  return document;
}

// Order and repeated or empty names are kept, so comparing with such a list also checks the order
// and the empty entries.
OdStringArray Layers(std::initializer_list<const wchar_t*> names) {
  OdStringArray list;
  for (const wchar_t* name : names) list.push_back(OdString(name));
  return list;
}

class SectionsTest : public kvtest::PrinterTest {};

TEST_F(SectionsTest, AreasPairLayersWithCodes) {
  // Member names match in any case ("roomid", "layer"), and a pair may name its code before its
  // layer. "Areas" may be an array of pairs or a single object.
  const rapidjson::Document doc = Parse(R"([
    {"RoomId": "101", "Handle": "2F", "Areas": [{"LAYER": "A", "COLORCODE": 3},
                                                 {"COLORCODE": "erase", "LAYER": "b"},
                                                 {"LAYER": "A", "COLORCODE": "3"}]},
    {"roomid": "102", "LAYER": "A", "Text": [{"Content": "x"}, {"layer": "T"}, {"Value": "Tenant", "LAYER": "T"},
                                             {"Contents": "GmbH", "LAYER": "t"}], "COLORCODE": [9],
     "Areas": {"COLORCODE": [1, "2"]}},
    {"RoomId": "103", "Areas": {"LAYER": "Missing", "COLORCODE": 1}},
    {"Nothing": true}
  ])");
  std::vector<AreaRecord> areas;
  const std::string out = CaptureOut([&] { ReadAreas(doc, Layers({L"A", L"B"}), areas); });
  // The third area counts although its layer is unknown; the fourth object has nothing an area is
  // made of and gives no record.
  ASSERT_EQ(areas.size(), 3u);
  // ColorCodes holds one list per hatch layer, in the order of the list passed in: A, then B. The
  // text "3" equals the number 3 already stored for A and is not added again; "erase" becomes -1.
  EXPECT_EQ(areas[0].ColorCodes, (std::vector<std::vector<int>>{{3}, {-1}}));
  EXPECT_EQ(areas[0].Handle, "2F");
  EXPECT_EQ(areas[1].RoomId, "102");
  EXPECT_EQ(areas[1].ColorCodes, (std::vector<std::vector<int>>{{2}, {}}));  // the last code of the array
  // Texts on the same layer, whatever its case, are joined with a blank: "Tenant" on T and "GmbH"
  // on t make one text. The entry without a layer and the one without content add nothing.
  ASSERT_EQ(areas[1].Texts.size(), 1u);
  EXPECT_EQ(areas[1].Texts[0].Text, OdString(L"Tenant GmbH"));
  EXPECT_NE(out.find("Hatch Layer Not Found: Missing"), std::string::npos) << out;

  // Without hatch layers the pairs are refused; the area still counts by its room id.
  std::vector<AreaRecord> none;
  const std::string refused = CaptureOut([&] { ReadAreas(doc, OdStringArray(), none); });
  EXPECT_EQ(none.size(), 3u);
  EXPECT_NE(refused.find("Hatch Layers must be defined before individual hatches"), std::string::npos);

  // The object form: the records of every array-valued member.
  const rapidjson::Document object = Parse(R"({"first": [{"RoomId": "1"}], "second": [{"RoomId": "2"}], "x": 4})");
  std::vector<AreaRecord> fromObject;
  ReadAreas(object, OdStringArray(), fromObject);
  EXPECT_EQ(fromObject.size(), 2u);
}

TEST_F(SectionsTest, ColourCodeTextThatIsNoNumberIsReported) {
  const rapidjson::Document doc = Parse(R"([{"RoomId": "1", "LAYER": "A", "COLORCODE": "red"},
                                            {"RoomId": "2", "LAYER": "A", "COLORCODE": " 4 "}])");
  std::vector<AreaRecord> areas;
  const std::string out = CaptureOut([&] { ReadAreas(doc, Layers({L"A"}), areas); });
  ASSERT_EQ(areas.size(), 2u);
  // The unusable code leaves an empty list for the layer but does not cost the area itself. In the
  // second record the blanks around " 4 " do no harm.
  EXPECT_TRUE(areas[0].ColorCodes[0].empty());
  EXPECT_EQ(areas[1].ColorCodes[0], std::vector<int>{4});
  EXPECT_NE(out.find("Not a number: \"COLORCODE\": red"), std::string::npos) << out;
}

TEST_F(SectionsTest, CodeTablesTakeExactTriples) {
  // An entry must be exactly number, text, number. The pair, the plain string and the triple whose
  // code is the text "1000" are passed over, leaving one of four.
  const rapidjson::Document codes = Parse(R"([[1, "Area", 1040], [2, "x"], "plain", [3, "Name", "1000"]])");
  OdArray<CodeEntry> entries;
  ReadDataCodes(codes, entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Index, 1);
  EXPECT_EQ(entries[0].Code, 1040);
  EXPECT_EQ(entries[0].Name, OdString(L"Area"));

  const rapidjson::Document types = Parse(R"({"a": [[5, "K\\u00fcche", "Raum \\U+00DC"]], "b": [[6, "x", 1]]})");
  OdArray<TypeCodeEntry> typeEntries;
  ReadTypeCodes(types, typeEntries);
  ASSERT_EQ(typeEntries.size(), 1u);
  EXPECT_EQ(typeEntries[0].Name, OdString(L"Küche"));
  EXPECT_EQ(typeEntries[0].Text, OdString(L"Raum Ü"));

  // "Area" comes twice with different codes; the index keeps what the first one gave, so the map
  // ends with two names.
  const rapidjson::Document twice = Parse(R"([[1, "Area", 1040], [2, "Area", 1000], [3, "Name", 1000]])");
  OdArray<CodeEntry> xdataCodes;
  std::map<OdString, int> index;
  ReadXDataCodes(twice, xdataCodes, index);
  EXPECT_EQ(index.at(OdString(L"Area")), 1);
  EXPECT_EQ(index.size(), 2u);
}

TEST_F(SectionsTest, UpdateRows) {
  // The 4 differs from the item's own position 1, so the check below can tell a mapped index from
  // a counted one.
  std::map<OdString, int> index{{OdString(L"Area"), 4}};
  // The root may be a single object instead of an array of rows, and a value may be a triple of
  // code, value and name or an object with named members.
  const rapidjson::Document one = Parse(R"({"RoomId": "R1", "Handle": " 1a2B", "SysCode": "12",
      "Values": [[1040, "12.5", "Area"], [1000, "x", "area"], {"Code": "1071", "Index": 2, "Name": "7"}]})");
  OdArray<XDataUpdate> rows;
  // Two rows are put in beforehand: the reader has to replace what the array holds, so just the
  // one row of the document remains.
  rows.push_back(XDataUpdate());
  rows.push_back(XDataUpdate());
  const std::string out = CaptureOut([&] { ReadXDataUpdates(rows, one, index); });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Handle, OdDbHandle(0x1A2B));
  EXPECT_EQ(rows[0].SysCode, 12);
  ASSERT_EQ(rows[0].Items.size(), 3u);
  EXPECT_EQ(rows[0].Items[0].Index, 4);
  // The code decides which field is filled: the text "12.5" under 1040 becomes a real number, and
  // under 1071 the "7", taken from "Name", becomes an integer.
  EXPECT_DOUBLE_EQ(rows[0].Items[0].RealValue, 12.5);
  EXPECT_EQ(rows[0].Items[1].Index, 2);  // "area" is not "Area": the next position
  EXPECT_EQ(rows[0].Items[2].IntValue, 7);
  EXPECT_NE(out.find("Unable to map XData Name to index: area"), std::string::npos) << out;

  // Blanks are skipped before the digits but not after them, and a 0x prefix is refused. The last
  // text has 17 hexadecimal digits, one more than 64 bits can hold. All failures answer with the
  // null handle.
  for (const char* handle : {"1a2B ", "0x1A2B", "", "zz", "11112222333344445"})
    EXPECT_EQ(ParseHandleText(handle), OdDbHandle()) << handle;
  EXPECT_EQ(ParseHandleText("\t ff"), OdDbHandle(0xFF));

  const rapidjson::Document dx4 = Parse(R"([{"Polyline_Handle": "2A", "SysCode": "12",
      "Values": [["Name", "first"], ["Name", "second"], ["Other", 3], "x"]}, {"SysCode": 5}, {"Nothing": 1}])");
  OdArray<DX4Update> dx4Rows;
  ReadDX4Updates(dx4Rows, dx4);
  // A SysCode alone is enough for a row, while the object with neither handle, code nor values
  // gives none.
  ASSERT_EQ(dx4Rows.size(), 2u);
  EXPECT_EQ(dx4Rows[0].SysCode, 0);  // a text SysCode does not count here
  // For a repeated name the first value stays. A value that is no text keeps its name but is
  // stored as an empty string, as "Other" shows.
  EXPECT_EQ(dx4Rows[0].Values.at("Name"), "first");
  EXPECT_EQ(dx4Rows[0].Values.at("Other"), "");
  EXPECT_EQ(dx4Rows[1].SysCode, 5);
}

TEST_F(SectionsTest, XDataAndBlocks) {
  const rapidjson::Document xdata = Parse(R"([{"Code": "1000", "Name": "ROOM", "Value": 3,
      "Values": [{"Name": "a", "Value": "text"}, {"Value": 5}, {"ignored": 1}]}])");
  OdArray<XDataRecord> records;
  ReadXDataSection(xdata, records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Code, 1000);
  // The object with only an unknown member still takes a place, so the indexes, counted from 1,
  // stay in step with the document: the third item has Index 3.
  ASSERT_EQ(records[0].Items.size(), 3u);
  EXPECT_EQ(records[0].Items[0].StringValue, OdString(L"text"));
  // An item with a text value carries -1 as its integer.
  EXPECT_EQ(records[0].Items[0].IntValue, -1);
  EXPECT_EQ(records[0].Items[1].IntValue, 5);
  EXPECT_EQ(records[0].Items[2].Index, 3);

  // The attributes are found inside "Attributes" and one level deeper in "Location". "Block_Type"
  // serves as the block name here, and "RAUM_NUMMER" as the room id.
  const rapidjson::Document blocks = Parse(R"([{"Block_Type": "X", "designation": 3,
      "Attributes": {"RAUM_NUMMER": "1.01", "occupancy": 4, "Location": {"organization": "OE \"1\""}}}])");
  std::vector<BlockData> rows;
  ReadBlocksSection(blocks, rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetBlockName(), "X");
  EXPECT_EQ(rows[0].GetRoomId(), "1.01");
  std::string text;
  // The number 4 is handed out as text, whereas the number under "designation" counts as no
  // designation at all.
  EXPECT_TRUE(rows[0].GetOccupancy(text));
  EXPECT_EQ(text, "4");
  EXPECT_FALSE(rows[0].GetDesignation(text));
  EXPECT_TRUE(rows[0].GetOrganization(text));
  EXPECT_EQ(text, "OE \"1\"");
}

// ---- "Parameters" ------------------------------------------------------------------------------

TEST_F(SectionsTest, ParametersFillListsAndTexts) {
  const rapidjson::Document doc = Parse(R"({"roomlayer": ["Rooms", "Rooms", "Spaces"], "RL": "Ignored",
      "TL": "T1;T2", "ht": "H1", "EA": "E1", "AT": ["Alt1", "Alt2"], "OCC": "false", "BN": "Door;Window",
      "x": 5})");
  DataMiningState state;
  DataMiningOptions options;
  options.AltTextLayers = L"Alt0";
  OdString rooms, texts, hatches;
  EXPECT_EQ(ReadDMParameters(doc, state, options, rooms, texts, hatches), 0);
  // The repeated "Rooms" is taken once. An array goes straight into the state's list, while a text
  // value goes to the string argument.
  EXPECT_EQ(state.RoomLayerList, Layers({L"Rooms", L"Spaces"}));
  EXPECT_EQ(rooms, OdString(L"Ignored"));  // the array filled the list first
  // A text value is split at its semicolons into the list.
  EXPECT_EQ(state.TextLayerList, Layers({L"T1", L"T2"}));
  EXPECT_EQ(state.HatchLayerList, Layers({L"H1"}));
  EXPECT_EQ(state.ExtraAreaLayerList, Layers({L"E1"}));
  // Array entries are appended to what the option already holds, joined by semicolons, unlike a
  // text value, which gives way to it.
  EXPECT_EQ(options.AltTextLayers, OdString(L"Alt0;Alt1;Alt2"));
  EXPECT_TRUE(options.OutputColorCodes);
  EXPECT_EQ(state.BlockNameList, Layers({L"Door", L"Window"}));

  // A text value never replaces one already set; "OCC" as true (no string) does nothing.
  const rapidjson::Document again = Parse(R"({"AT": "Other", "OCC": true, "BN": ["A"]})");
  DataMiningOptions second;
  second.AltTextLayers = L"Kept";
  OdString r, t, h;
  DataMiningState empty;
  ReadDMParameters(again, empty, second, r, t, h);
  EXPECT_EQ(second.AltTextLayers, OdString(L"Kept"));
  EXPECT_FALSE(second.OutputColorCodes);
  // Block names are taken from a text such as "Door;Window"; an array in that place leaves the
  // list empty.
  EXPECT_TRUE(empty.BlockNameList.isEmpty());
}

// Runs whole parameter files. The documents and LayerColors.csv are named without a path, so the
// fixture makes its scratch directory the working directory. The state and options are new for
// each test but carry over between several calls of Run within one.
class ParameterFileTest : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    StartKit();
    // The old directory must be noted before the change, or TearDown could not go back.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    // The working directory belongs to the whole process; left unchanged, it would make later
    // tests look up relative names in this scratch directory.
    std::filesystem::current_path(previous_);
    StopKit();
    kvtest::PrinterTest::TearDown();
  }
  // Overwrites params.json, processes it by its relative name and returns what was printed; the
  // data read ends up in state_ and options_.
  std::string Run(const std::string& document, DataSectionChoice sections = DataSectionChoice()) {
    kvtest::WriteFile(dir_ / "params.json", document);
    return CaptureOut([&] { ProcessDMParameters(nullptr, state_, options_, OdString(L"params.json"), sections); });
  }
  kvtest::ScratchDir dir_;
  std::filesystem::path previous_;
  DataMiningState state_;
  DataMiningOptions options_;
};

TEST_F(ParameterFileTest, TheDocumentIsParsedAsWritten) {
  kvtest::WriteFile(dir_ / "LayerColors.csv", "H,1,2,3,SOLID,,x\n");
  DataSectionChoice areas;
  areas.Areas = true;
  // Escaped backslashes and quotes, blanks and a tab inside names are JSON's own.
  Run("{\"Parameters\": {\"HL\": \"H\"},\n \"Areas\": [{\"RoomId\": \"R \\\"1\\\" \\\\ 2\\t\",\n"
      "  \"Text\": {\"LAYER\": \"T x\", \"Content\": \"C:\\\\\\\\share\"}}]}",
      areas);
  ASSERT_EQ(state_.AreaRecords.size(), 1u);
  // Two layers of escaping come off: the C++ literal first, then JSON. For the path below, eight
  // backslashes in the source are four in the file and two in the value.
  EXPECT_EQ(state_.AreaRecords[0].RoomId, "R \"1\" \\ 2\t");
  EXPECT_EQ(state_.AreaRecords[0].Texts[0].Layer, OdString(L"T x"));
  EXPECT_EQ(state_.AreaRecords[0].Texts[0].Text, OdString(L"C:\\\\share"));
  EXPECT_EQ(state_.ColorTable.size(), 1u);
}

TEST_F(ParameterFileTest, FailuresAreReported) {
  // With the colour table present, the empty hatch list below can only come from the document and
  // not from a missing table.
  kvtest::WriteFile(dir_ / "LayerColors.csv", "H,1,2,3,SOLID,,x\n");
  std::string out = Run("{\"Parameters\": {\"HL\": \"H\",}}");
  EXPECT_NE(out.find("Error in JSON file for Data Mining operation"), std::string::npos) << out;
  // Counted from 0, the comma after "H" is character 25 and the closing brace, where a name was
  // due, is 26.
  EXPECT_NE(out.find("Missing a name for object member. Offset 26"), std::string::npos) << out;
  EXPECT_TRUE(state_.HatchLayerList.isEmpty());

  out = Run("");
  EXPECT_NE(out.find("Empty JSON Object"), std::string::npos) << out;
  // A root that is an array reads nothing and says nothing of it.
  out = Run("[{\"Parameters\": {\"HL\": \"H\"}}]");
  EXPECT_TRUE(state_.HatchLayerList.isEmpty());
  EXPECT_EQ(out.find("JSON"), std::string::npos) << out;

  out = CaptureOut([&] { ProcessDMParameters(nullptr, state_, options_, OdString(L"gone.json"), DataSectionChoice()); });
  EXPECT_NE(out.find("Unable to find JSON file for Data Mining operation: gone.json"), std::string::npos) << out;
}

TEST_F(ParameterFileTest, WithoutColourTableOnlyAreasOrBlocksGoOn) {
  // No LayerColors.csv is written in this test. With the default choice, processing stops before
  // "Parameters" is applied, so the hatch list stays empty.
  std::string out = Run("{\"Parameters\": {\"HL\": \"H\"}}");
  EXPECT_NE(out.find("LayerColors.csv missing"), std::string::npos);
  EXPECT_TRUE(state_.HatchLayerList.isEmpty());
  DataSectionChoice blocks;
  blocks.Blocks = true;
  // Once blocks are asked for, the missing table is no obstacle, and "Parameters" is applied along
  // with the blocks.
  Run("{\"Parameters\": {\"HL\": \"H\"}, \"Blocks\": [{\"Block_Name\": \"B\"}]}", blocks);
  EXPECT_EQ(state_.HatchLayerList, Layers({L"H"}));
  EXPECT_EQ(state_.BlockDataRows.size(), 1u);
}

TEST_F(ParameterFileTest, CommandLineFormKeepsFilledLists) {
  state_.RoomLayerList = Layers({L"FromDocument"});
  state_.TextHandles.push_back(OdString(L"1"));
  const std::string out = CaptureOut([&] {
    ProcessDMParameters(nullptr, state_, options_, OdString(L"A;B"), OdString(L"T;;"), OdString());
  });
  EXPECT_EQ(state_.RoomLayerList, Layers({L"FromDocument"}));
  // Splitting keeps empty pieces: the two semicolons of "T;;" give three entries, two of them
  // empty.
  EXPECT_EQ(state_.TextLayerList, Layers({L"T", L"", L""}));
  // The handle put in beforehand must be gone: text handles left from earlier work are dropped,
  // whereas a filled room list is kept.
  EXPECT_TRUE(state_.TextHandles.isEmpty());
}

// ---- The program's JSON parameter document -----------------------------------------------------

class ProgramDocumentTest : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    // The data-mining state is shared by the whole program, so it is cleared before as well as
    // after a test; otherwise leftovers would count as lists already filled.
    Clean();
    InstallJsonDataSectionReader();
  }
  void TearDown() override {
    // This hook is global too; whatever it holds would carry over to later tests that parse a
    // command line.
    DataSectionReader = nullptr;
    Clean();
    kvtest::PrinterTest::TearDown();
  }
  static void Clean() {
    ProgramDataMiningState() = DataMiningState();
  }
};

TEST_F(ProgramDocumentTest, ParametersAndCodeTablesReachTheDataMiningState) {
  CParseCommandLine store;
  store.Reset();
  // The adjacent raw strings form a single argument, which makes three with the program name.
  // "-TL" comes before "-JSON", so the document's "TL" meets a filled list and is ignored.
  const char* argv[] = {"kv2025", "-TL=FromOption",
                        R"(-JSON={"Parameters":{"RL":"Rooms;Spaces","TL":"Ignored","HL":["H1"],"AT":"Labels","OCC":"1"},)"
                        R"("XDATA_Codes":[[1,"Area",1040]],"Room_Type_Codes":[[5,"Office","Büro"]],)"
                        R"("XDATA_DEFAULTS":{"RoomId":"R1","Values":[[1040,"2.5","Area"]]}})"};
  ASSERT_EQ(store.Parse(3, argv), 0);
  const DataMiningState& state = ProgramDataMiningState();
  // Texts fill the store's lists where they are empty; the data-mining lists are split from them.
  EXPECT_EQ(store.GetRLayers(), OdString(L"Rooms;Spaces"));
  EXPECT_EQ(store.GetTLayers(), OdString(L"FromOption"));
  EXPECT_EQ(state.RoomLayerList, Layers({L"Rooms", L"Spaces"}));
  EXPECT_EQ(state.TextLayerList, Layers({L"FromOption"}));
  EXPECT_EQ(state.HatchLayerList, Layers({L"H1"}));
  EXPECT_EQ(store.AltTextLayers, OdString(L"Labels"));
  EXPECT_TRUE(store.OutputColorCodes);
  ASSERT_EQ(state.XDataCodes.size(), 1u);
  ASSERT_EQ(state.RoomTypeCodes.size(), 1u);
  EXPECT_EQ(state.RoomTypeCodes[0].Text, OdString(L"Büro"));
  ASSERT_EQ(state.XDataDefaults.size(), 1u);
  EXPECT_EQ(state.XDataDefaults[0].Items[0].Index, 1);  // "Area" mapped through "XDATA_Codes"
}

// ---- Report helpers ----------------------------------------------------------------------------

TEST(JsonReportTest, EscapingAndNames) {
  EXPECT_EQ(JsonString(std::string("a\"b\\c\nd\x01")), "\"a\\\"b\\\\c\\nd\\u0001\"");
  EXPECT_EQ(JsonString(OdString(L"Müller")), "\"M\xC3\xBCller\"");
  // A lone E9 byte is not valid UTF-8, so it is read as the character U+00E9 and written as C3 A9.
  // Unlike JsonString, this function adds no surrounding quotes.
  EXPECT_EQ(EscapeJsonText("caf\xE9"), "caf\xC3\xA9");  // a stray Latin-1 byte
  // Numbers are written with six significant digits, so larger values lose their decimals:
  // 123456.78 is rounded to 123457.
  EXPECT_EQ(JsonNumber(123456.78), "123457");
  EXPECT_EQ(JsonNumber(2.5), "2.5");

  // Only the last dot after the last slash starts an extension. The dots in the directory names
  // stay, and a name without an extension simply gets the new ending.
  EXPECT_EQ(ReplaceFinalExtension(OdString(L"a.dwg.d/plan.DWG"), OdString(L"_export_data.json")),
            OdString(L"a.dwg.d/plan_export_data.json"));
  EXPECT_EQ(ReplaceFinalExtension(OdString(L"dir.v2/plan"), OdString(L".json")), OdString(L"dir.v2/plan.json"));
  EXPECT_EQ(FinalExtension(OdString(L"x/PLAN.SvgZ")), OdString(L"SvgZ"));
}

TEST(JsonReportTest, ReportsAreWholeOrAbsent) {
  kvtest::ScratchDir dir;
  EXPECT_TRUE(WriteReportFile(OdString((dir / "r.json").c_str()), "{}\n"));
  EXPECT_EQ(kvtest::ReadFile(dir / "r.json"), "{}\n");
  // The folder "no" does not exist, so the file cannot be created; the failure is both returned
  // and printed.
  std::string out = CaptureOut([&] { EXPECT_FALSE(WriteReportFile(OdString((dir / "no/r.json").c_str()), "{}")); });
  EXPECT_NE(out.find("Unable to write report"), std::string::npos);
  // A default-constructed iterator marks the end, so the distance is the number of entries. It is
  // 1, r.json alone: the failed write left nothing behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(DaysInMonthTest, GregorianCalendar) {
  // 2024 is divisible by 4. Full centuries are leap years only when divisible by 400, which holds
  // for 2000 but not for 1900.
  EXPECT_EQ(GetDaysInMonth(2, 2024), 29);
  EXPECT_EQ(GetDaysInMonth(2, 2000), 29);
  EXPECT_EQ(GetDaysInMonth(2, 1900), 28);
  EXPECT_EQ(GetDaysInMonth(2, 2023), 28);
  EXPECT_EQ(GetDaysInMonth(11, 2023), 30);
  // A month outside 1 to 12 is no error and gives 31.
  EXPECT_EQ(GetDaysInMonth(13, 2023), 31);
  EXPECT_EQ(GetDaysInMonth(0, 2023), 31);
}

}  // namespace
