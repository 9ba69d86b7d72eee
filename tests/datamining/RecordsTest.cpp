// The data-mining records and the extended-data items and lists, with the behaviour their
// callers rely on (case-insensitive names, first-wins lookups, outputs untouched on failure).
#include <gtest/gtest.h>

#include "datamining/MiningRecords.h"
#include "datamining/XDataRecords.h"

namespace {

// Builds records and extended-data lists in memory and checks their results call by call, with no
// drawing involved. The calls within a test build on each other: an earlier add decides whether a
// later one is refused, joined or numbered differently. Outputs are often preset to a marker
// value, so a failed lookup can be shown to leave them alone. In the extended data, code 1000
// holds text, 1040 a real number and 1071 an integer.
TextItem Text(const wchar_t* layer, const wchar_t* text) {
  return MakeTextItem("A1", OdString(text), OdString(layer), OdGePoint3d(1, 2, 0));
}

TEST(AreaRecordTest, TextsOfOneLayerAreJoinedAndFoundAgain) {
  AreaRecord area;
  // The result tells whether the text was joined to an existing one, not whether it was accepted:
  // false for the first text of a layer, true for the second.
  EXPECT_FALSE(area.AddText(Text(L"Rooms", L"A")));
  EXPECT_TRUE(area.AddText(Text(L"ROOMS", L"b")));
  ASSERT_EQ(area.Texts.size(), 1u);
  // The texts are joined by one space, "A" and "b" giving "A b", and the layer keeps the spelling
  // it was first added with.
  EXPECT_EQ(area.Texts[0].Text, OdString(L"A b"));
  EXPECT_EQ(area.Texts[0].Layer, OdString(L"Rooms"));

  // Found twice, marked used; a layer without text leaves the output as it was.
  OdString found = L"unchanged";
  EXPECT_FALSE(area.FindTextByLayer(OdString(L"Other"), found));
  EXPECT_EQ(found, OdString(L"unchanged"));
  EXPECT_TRUE(area.FindTextByLayer(OdString(L"rooms"), found));
  EXPECT_TRUE(area.Texts[0].Used);
  // The used mark only records a hit; it does not hide the text from later searches.
  EXPECT_TRUE(area.FindTextByLayer(OdString(L"rooms"), found));
  EXPECT_EQ(found, OdString(L"A b"));

  // Clear keeps texts, codes and position.
  area.RoomId = "101";
  area.Handle = "2F";
  area.Area = 12;
  area.ColorCodes = {{1, 2}};
  area.Clear();
  EXPECT_EQ(area.RoomId, "");
  EXPECT_EQ(area.Handle, "");
  EXPECT_EQ(area.Area, 0.0);
  EXPECT_EQ(area.Texts.size(), 1u);
  EXPECT_EQ(area.ColorCodes, (std::vector<std::vector<int>>{{1, 2}}));
}

TEST(BlockInstanceTest, AttributesAreKeptOncePerTag) {
  BlockInstance block("3A", OdString(L"Doors"), OdString(L"DOOR"), OdGePoint3d(5, 6, 0));
  // The room reference starts out as the block's name.
  EXPECT_EQ(block.RoomReference, OdString(L"DOOR"));
  EXPECT_TRUE(block.AddAttribute(OdString(L"Name"), OdString(L"first"), true));
  // The tag is taken already in another case, so both the new value and its visibility are
  // dropped.
  EXPECT_FALSE(block.AddAttribute(OdString(L"NAME"), OdString(L"second"), false));
  ASSERT_EQ(block.GetAttributeCount(), 1);
  OdString tag, value = L"x";
  bool visible = false;
  EXPECT_TRUE(block.GetAttribute(0, tag, value, visible));
  EXPECT_EQ(value, OdString(L"first"));
  EXPECT_TRUE(visible);
  value = L"x";
  // With one attribute, index 1 is just past the end. Negative indexes are refused as well, and
  // neither call touches the value.
  EXPECT_FALSE(block.GetAttribute(1, tag, value, visible));
  EXPECT_FALSE(block.GetAttribute(-1, tag, value, visible));
  EXPECT_EQ(value, OdString(L"x"));

  // Reusing a record through Set also drops the attributes of the block it described before.
  block.Set("4B", OdString(L"L"), OdString(L"WINDOW"), OdGePoint3d(0, 0, 0));
  EXPECT_EQ(block.GetAttributeCount(), 0);
  EXPECT_EQ(block.Handle, "4B");
}

TEST(RoomClusterTest, BlocksAreListPositionsSoTheListMayGrow) {
  OdArray<BlockInstance> blocks;
  blocks.push_back(BlockInstance("1", OdString(), OdString(L"Door"), OdGePoint3d()));
  blocks.push_back(BlockInstance("2", OdString(), OdString(L"Door"), OdGePoint3d()));
  RoomCluster cluster;
  // The argument is a position in the block list, not a block, so repeating 1 is refused while 0
  // is accepted.
  EXPECT_TRUE(cluster.AddBlock(1));
  EXPECT_FALSE(cluster.AddBlock(1));
  EXPECT_TRUE(cluster.AddBlock(0));  // equal content, another block
  // The list reallocates; the cluster still finds its blocks.
  for (int i = 0; i < 100; ++i) blocks.push_back(BlockInstance("9", OdString(), OdString(L"Chair"), OdGePoint3d()));
  BlockInstance found;
  EXPECT_TRUE(cluster.FindBlock(blocks, OdString(L"DOOR"), found));
  // Both positions hold a door. Position 1 was added first and wins, which gives handle "2"; a
  // search in list order would have given "1".
  EXPECT_EQ(found.Handle, "2");
  // The chairs are in the list, but their positions were never added to the cluster.
  EXPECT_FALSE(cluster.FindBlock(blocks, OdString(L"Chair"), found));
  // The area was never set, so a new cluster starts at 1 and not at 0.
  EXPECT_DOUBLE_EQ(cluster.Area, 1.0);
}

TEST(SmallRecordsTest, LookupsAndFlags) {
  BlockData data;
  std::string text = "x";
  EXPECT_FALSE(data.GetOccupancy(text));
  // Unlike the other lookups here, a failed one empties the output.
  EXPECT_EQ(text, "");
  data.SetOccupancy("");
  // An occupancy set to empty text still counts as set, so callers must use the result and not
  // test the text for emptiness.
  EXPECT_TRUE(data.GetOccupancy(text));
  EXPECT_EQ(text, "");

  PolylineContour contour;
  contour.Points.push_back(OdGePoint3d(1, 1, 0));
  OdGePoint3d point(9, 9, 9);
  // A single point is not enough for a contour: first and last point are given only from two
  // points on.
  EXPECT_FALSE(contour.GetFirstPoint(point));
  EXPECT_FALSE(contour.GetLastPoint(point));
  EXPECT_EQ(point, OdGePoint3d(9, 9, 9));
  contour.Points.push_back(OdGePoint3d(2, 3, 0));
  EXPECT_TRUE(contour.GetLastPoint(point));
  EXPECT_EQ(point, OdGePoint3d(2, 3, 0));

  const CodeEntry code(4, 1040, "Fläche");
  int value = -7;
  EXPECT_TRUE(code.MatchName(OdString(L"FLÄCHE"), value));
  // A match returns the code, 1040, and not the index, 4.
  EXPECT_EQ(value, 1040);
  // An entry without a name matches nothing here.
  EXPECT_FALSE(CodeEntry().MatchName(OdString(L"x"), value));

  // The escape of U+00FC and its "\U+" form become the character.
  const TypeCodeEntry type(3, "K\\u00fcche", "Gr\\U+00FCn");
  EXPECT_EQ(type.Name, OdString(L"K\u00fcche"));
  EXPECT_EQ(type.Text, OdString(L"Gr\u00fcn"));
  OdString typeText;
  // Upper and lower case are matched for umlauts too, not just for ASCII letters.
  EXPECT_TRUE(type.GetText(OdString(L"KÜCHE"), typeText));
  EXPECT_EQ(typeText, OdString(L"Grün"));

  DX4Update update;
  update.PolylineHandle = "1";
  update.SysCode = 4;
  update.Values["a"] = "b";
  update.Clear();
  EXPECT_TRUE(update.PolylineHandle.empty() && update.Values.empty());
  EXPECT_EQ(update.SysCode, 0);
}

// ---- Extended data ----------------------------------------------------------------------------

TEST(XDataItemTest, ValuesFromText) {
  // The code decides which field the text is parsed into, and shown is what GetText makes of it.
  // Integers take the leading digits, so "  17xyz" gives 17 and "abc" gives 0, while reals are
  // shown with six decimals. Code 1070 keeps its text only as a string, so GetText shows the
  // integer 0, and code 1003 keeps its text but shows nothing.
  struct Case {
    int code;
    const wchar_t* text;
    int intValue;
    double realValue;
    const wchar_t* stringValue;
    std::string shown;
  } cases[] = {
      {1071, L"42", 42, 0, L"", "42"},
      {1071, L"abc", 0, 0, L"", "0"},
      {1071, L"  17xyz", 17, 0, L"", "17"},
      {1040, L"12.5", 0, 12.5, L"", "12.500000"},
      {1040, L"-0.25", 0, -0.25, L"", "-0.250000"},
      {1070, L"7", 0, 0, L"7", "0"},
      {1000, L"Raum \"1\"", 0, 0, L"Raum \"1\"", "Raum \"1\""},
      {1003, L"Layer", 0, 0, L"Layer", ""},
  };
  for (const Case& c : cases) {
    const XDataItem item(c.code, OdString(L"n"), OdString(c.text));
    // An item has no index until a list numbers it.
    EXPECT_EQ(item.Index, -1);
    EXPECT_EQ(item.IntValue, c.intValue) << c.code;
    EXPECT_DOUBLE_EQ(item.RealValue, c.realValue) << c.code;
    EXPECT_EQ(item.StringValue, OdString(c.stringValue)) << c.code;
    EXPECT_EQ(item.GetText(), c.shown) << c.code;
  }
  // A default item starts at -1, while one built from a code and text holds 0 where no integer was
  // parsed.
  EXPECT_EQ(XDataItem().IntValue, -1);
  EXPECT_EQ(XDataItem(OdString(L"s")).Code, 1000);
  // The argument's type picks the code, so 5 makes an integer item and 2.0 a real one.
  EXPECT_EQ(XDataItem(5).Code, 1071);
  EXPECT_EQ(XDataItem(2.0).Code, 1040);
}

TEST(XDataListTest, IndexesAndSearches) {
  XDataRecord record;
  EXPECT_TRUE(record.AddStringItem(OdString(L"Room"), OdString(L"A")));
  // Name and value are both compared without case, so this is a repeat. The next call differs in
  // its value and is accepted.
  EXPECT_FALSE(record.AddStringItem(OdString(L"ROOM"), OdString(L"a")));
  EXPECT_TRUE(record.AddStringItem(OdString(L"ROOM"), OdString(L"b")));
  EXPECT_EQ(record.Items[1].Index, 2);
  // A string item has the integer 0, which the integer search finds.
  EXPECT_FALSE(record.AddIntItem(OdString(L"room"), 0));
  OdString name;
  // Both string items carry the integer 0, and the first one added is returned.
  EXPECT_TRUE(record.FindNameByInt(0, name));
  EXPECT_EQ(name, OdString(L"Room"));

  // An entry's own index is kept; later items count on from the number of items.
  XDataUpdate update;
  EXPECT_TRUE(update.AddCodeItem(CodeEntry(7, 1071, "42")));
  EXPECT_TRUE(update.AddRealItem(3.5));
  // The entry's own index 7 stays, although it is the first item. The real number after it gets
  // the count plus one, 1 + 1 = 2.
  EXPECT_EQ(update.Items[0].Index, 7);
  EXPECT_EQ(update.Items[0].IntValue, 42);
  EXPECT_EQ(update.Items[1].Index, 2);
  // The index 2 is taken already; the entry is still added, so indexes need not be unique.
  EXPECT_TRUE(update.AddCodeItem(CodeEntry(2, 1000, "second")));
  XDataItem item;
  EXPECT_TRUE(update.GetItem(2, item));
  EXPECT_EQ(item.Code, 1040);  // the first item of a repeated index
  OdString text;
  // The integer item is turned back into text for this lookup.
  EXPECT_TRUE(update.GetItemText(7, text));
  EXPECT_EQ(text, OdString(L"42"));
  // There are three items, but their indexes are 7, 2 and 2. The search goes by index and not by
  // position.
  EXPECT_FALSE(update.GetItem(3, item));

  // AddItem numbers the caller's item too.
  XDataItem mine(OdString(L"v"));
  record.AddItem(mine);
  // The refused adds left two items in the record, so this one becomes number 3. The item is
  // passed by reference, and the caller sees the number.
  EXPECT_EQ(mine.Index, 3);

  update.SecondHandle = OdDbHandle(0x2A);
  update.SysCode = 9;
  update.Clear();
  EXPECT_EQ(update.GetItemCount(), 0);
  EXPECT_EQ(update.SysCode, 0);
  // Clear drops the items and the code but keeps the second handle, so a reused update still
  // carries the old one until it is set again.
  EXPECT_EQ(update.SecondHandle, OdDbHandle(0x2A));
}

}  // namespace
