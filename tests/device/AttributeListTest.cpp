// The list of block attribute sets the device fills for the writer's block groups.
#include "device/BlockAttributes.h"
#include "tests/device/DeviceTestSupport.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

TEST(BlockAttributeListTest, ValuesAreTrimmedAndEmptyOnesRefused) {
  BlockAttributeList list;
  EXPECT_EQ(list.AddAttribute("1A", "pw_Attrib_1", OdString("  TAG"), OdString("   "), "pw_Attrib_1_1", 1), 1);
  EXPECT_EQ(list.AddAttribute("1A", "pw_Attrib_1", OdString("TAG"), OdString("."), "pw_Attrib_1_1", 1), 1);
  EXPECT_EQ(list.AddAttribute("1A", "pw_Attrib_1", OdString("TAG"), OdString(" ."), "pw_Attrib_1_1", 1), 1);
  EXPECT_TRUE(list.Sets().empty());
  EXPECT_EQ(list.AddAttribute("1A", "pw_Attrib_1", OdString(" TAG"), OdString(" v"), "pw_Attrib_1_1", 1), 0);
  ASSERT_EQ(list.Sets().size(), 1u);
  EXPECT_EQ(Narrow(list.Sets()[0].Attributes[0].Tag), "TAG");
  EXPECT_EQ(Narrow(list.Sets()[0].Attributes[0].Value), "v");
}

TEST(BlockAttributeListTest, SetsAreKeyedByReferenceIgnoringCase) {
  BlockAttributeList list;
  list.AddAttribute("1a", "pw_Attrib_1", OdString("A"), OdString("1"), "pw_Attrib_1_1", 1);
  list.AddAttribute("2B", "pw_Attrib_2", OdString("A"), OdString("2"), "pw_Attrib_2_1", 1);
  list.AddAttribute("1A", "pw_Attrib_9", OdString("B"), OdString("3"), "pw_Attrib_1_2", 0);
  ASSERT_EQ(list.Sets().size(), 2u);
  ASSERT_EQ(list.Sets()[0].Attributes.size(), 2u);
  EXPECT_EQ(list.Sets()[0].SetId, "pw_Attrib_1");  // a set keeps the id of its first attribute
  EXPECT_EQ(Narrow(list.Sets()[0].Attributes[1].Value), "3");
  const BlockAttributeSet* found = FindBlockAttributeSet(list, "2b");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->SetId, "pw_Attrib_2");
  list.Clear();
  EXPECT_TRUE(list.Sets().empty());
  EXPECT_EQ(FindBlockAttributeSet(list, "2B"), nullptr);  // the index goes with the sets
  list.AddAttribute("3C", "pw_Attrib_3", OdString("A"), OdString("x"), "pw_Attrib_3_1", 1);
  EXPECT_EQ(list.Sets().size(), 1u);
}

// Many references, each reached again after others: one set per handle whatever its case, the
// sets in the order of their first attribute, each found with all its attributes.
TEST(BlockAttributeListTest, ManySetsKeepTheirOrderAndAreFoundByHandle) {
  BlockAttributeList list;
  const int kSets = 500;
  auto handle = [](int n, bool upper) {
    char text[16];
    std::snprintf(text, sizeof text, upper ? "%X" : "%x", 0xA00 + n);
    return std::string(text);
  };
  for (int round = 0; round < 3; ++round)
    for (int n = 0; n < kSets; ++n)
      EXPECT_EQ(list.AddAttribute(handle(n, round % 2 == 1), "pw_Attrib_" + std::to_string(n + 1) + "r" +
                                                                 std::to_string(round),
                                  OdString("T"), OdString(std::to_string(round).c_str()), "id", 1),
                0);
  ASSERT_EQ(list.Sets().size(), static_cast<std::size_t>(kSets));
  for (int n = 0; n < kSets; ++n) {
    const BlockAttributeSet& set = list.Sets()[static_cast<std::size_t>(n)];
    EXPECT_EQ(set.Handle, handle(n, false));
    EXPECT_EQ(set.SetId, "pw_Attrib_" + std::to_string(n + 1) + "r0");
    ASSERT_EQ(set.Attributes.size(), 3u);
    EXPECT_EQ(Narrow(set.Attributes[2].Value), "2");
    for (bool upper : {false, true}) EXPECT_EQ(FindBlockAttributeSet(list, handle(n, upper)), &set);
  }
  EXPECT_EQ(FindBlockAttributeSet(list, handle(kSets, false)), nullptr);
  EXPECT_EQ(FindBlockAttributeSet(list, ""), nullptr);
}

// The sets are found whatever the order of the questions: in their own order, backwards, each
// twice, in a shuffled order and with misses and handles of other forms in between.
TEST(BlockAttributeListTest, SetsAreFoundInAnyOrderOfAsking) {
  BlockAttributeList list;
  const std::vector<std::string> handles = {"1F", "20", "0020", "zz", "21", "ABCDEF0123456789", "22"};
  for (const std::string& h : handles) list.AddAttribute(h, "pw_" + h, OdString("T"), OdString("v"), "id", 1);
  ASSERT_EQ(list.Sets().size(), handles.size());
  auto expected = [&](std::size_t n) { return &list.Sets()[n]; };
  std::vector<std::size_t> order;
  for (std::size_t n = 0; n < handles.size(); ++n) order.insert(order.end(), {n, n});
  for (std::size_t n = handles.size(); n-- > 0;) order.push_back(n);
  for (std::size_t n : {4, 0, 6, 2, 3, 1, 5}) order.push_back(n);
  for (const std::size_t n : order) {
    EXPECT_EQ(FindBlockAttributeSet(list, handles[n]), expected(n)) << handles[n];
    std::string lower = handles[n];
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindBlockAttributeSet(list, lower), expected(n)) << lower;
    EXPECT_EQ(FindBlockAttributeSet(list, "0" + handles[n] + "0"), nullptr);
  }
  EXPECT_EQ(FindBlockAttributeSet(list, "020"), nullptr);  // leading zeros make another handle
}

// Pairs of handles: hexadecimal ones are indexed by number and others by text, and two handles
// share a set exactly when they are equal ignoring case (leading zeros count; long handles and
// texts that are not hexadecimal are compared as text).
TEST(BlockAttributeListTest, HandlesShareASetWhenEqualIgnoringCase) {
  struct Case {
    const char* first;
    const char* second;
    bool same;
  };
  const Case cases[] = {
      {"1f", "1F", true},           {"a", "0A", false},         {"0", "00", false},
      {"abcdef012345678", "ABCDEF012345678", true},               {"FFFFFFFFFFFFFFFF", "ffffffffffffffff", true},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFF", false},             {"g1", "G1", true},
      {"1g", "1G", true},           {"12", "1 2", false},       {"Room-1", "ROOM-1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    BlockAttributeList list;
    list.AddAttribute(c.first, "pw_Attrib_1", OdString("A"), OdString("1"), "id1", 1);
    list.AddAttribute("other", "pw_Attrib_2", OdString("A"), OdString("2"), "id2", 1);  // not the last set
    list.AddAttribute(c.second, "pw_Attrib_3", OdString("A"), OdString("3"), "id3", 1);
    EXPECT_EQ(list.Sets().size(), c.same ? 2u : 3u);
    const BlockAttributeSet* first = FindBlockAttributeSet(list, c.first);
    const BlockAttributeSet* second = FindBlockAttributeSet(list, c.second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first == second, c.same);
    EXPECT_EQ(first->Handle, c.first);
  }
}

TEST(BlockAttributeListTest, RecordsOfTheModel) {
  ColorRecord c;
  EXPECT_FALSE(c.SetRgb(256, 0, 0));
  EXPECT_FALSE(c.IsRgb);
  EXPECT_TRUE(c.SetRgb(1, 2, 3));
  EXPECT_TRUE(c.SetIndex(5));
  EXPECT_FALSE(c.IsRgb);
  EXPECT_FALSE(c.SetIndex(300));
  PolylineRecord p;
  EXPECT_TRUE(p.AddPoint(1, 2));
  EXPECT_FALSE(p.AddPoint(1, 2));
  EXPECT_TRUE(p.AddPoint(1, 3));
  EXPECT_EQ(p.PointCount, 2);
  AttributeValue v;
  EXPECT_TRUE(v.tag.isEmpty());
  EXPECT_FALSE(v.visible);
}
