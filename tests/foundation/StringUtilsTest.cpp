/*
 * Checks the string helpers for narrow, wide and kit strings: case, trimming, cutting, replacing,
 * splitting, lookup and wildcards. Several functions change their argument as well as returning
 * it, so the tests look at the variable after the call. The splitters add to the caller's
 * container instead of replacing its content. The lookups differ in how they treat case, in
 * whether they count from 0 or 1, and in what they leave in the output variable on a miss.
 */
#include <gtest/gtest.h>

#include "common/StringUtils.h"

namespace {

TEST(StringCase, EqualsNoCaseAndCaseChanges) {
  EXPECT_TRUE(EqualsNoCase(std::string("Plan.DWG"), std::string("plan.dwg")));
  EXPECT_FALSE(EqualsNoCase(std::string("plan"), std::string("plan ")));
  // Case is ignored beyond ASCII too: É equals é.
  EXPECT_TRUE(EqualsNoCase(OdString(L"\u00C9LAN"), OdString(L"\u00E9lan")));
  EXPECT_FALSE(EqualsNoCase(std::wstring(L"ab"), std::wstring(L"abc")));
  std::string s = "MiXeD";
  EXPECT_EQ(ToLower(s), "mixed");
  EXPECT_EQ(s, "mixed");
  MakeUpper(s);
  EXPECT_EQ(s, "MIXED");
  char buffer[] = "abc";
  UpperCase(buffer);
  EXPECT_STREQ(buffer, "ABC");
  EXPECT_TRUE(IsLetter('q'));
  EXPECT_FALSE(IsLetter('1'));
  EXPECT_TRUE(IsUpper('Q'));
  EXPECT_TRUE(IsLower('q'));
}

TEST(StringTrim, BlanksOnlyAndInPlace) {
  std::string blanks = "   ";
  EXPECT_EQ(Trim(blanks), "");
  EXPECT_EQ(blanks, "");
  std::string tabbed = "\t a b \t";
  EXPECT_EQ(Trim(tabbed), "\t a b \t");  // a tab is not trimmed
  std::string padded = "  x y  ";
  Trim(padded);
  EXPECT_EQ(padded, "x y");
  std::string left = "  x ";
  EXPECT_EQ(TrimLeft(left), "x ");
  std::string right = "  x ";
  EXPECT_EQ(TrimRight(right), "  x");
  // Unlike the narrow form above, the wide form also trims tabs and line breaks.
  std::wstring wide = L"\t x \n";
  EXPECT_EQ(Trim(wide), L"x");
  EXPECT_EQ(TrimString(OdString(L" \tx ")), OdString(L"x"));
  // A run of blanks and tabs becomes one blank.
  std::string spaced = "a  \t b c";
  CollapseSpaces(spaced);
  EXPECT_EQ(spaced, "a b c");
}

TEST(StringCut, LeftRightReplace) {
  EXPECT_EQ(RightString("plan.dwg", 4), ".dwg");
  // A length beyond the end gives the whole text.
  EXPECT_EQ(RightString("dwg", 10), "dwg");
  EXPECT_EQ(LeftString("plan.dwg", 4), "plan");
  EXPECT_EQ(LeftString("ab", 3), "ab");
  // Inserted text is not searched again. Each of the three letters becomes two, which makes six; a
  // search over its own output would never end.
  std::string a = "aaa";
  EXPECT_EQ(ReplaceString(a, "a", "aa"), "aaaaaa");
  std::string unchanged = "abc";
  // An empty search text matches nothing and leaves the string unchanged.
  EXPECT_EQ(ReplaceString(unchanged, "", "x"), "abc");
  std::string path = "a\\b\\c";
  EXPECT_EQ(ReplaceChar(path, '\\', '/'), "a/b/c");
  EXPECT_EQ(path, "a/b/c");
  EXPECT_EQ(ReplaceAll(std::wstring(L"xyx"), L"x", L"xx"), L"xxyxx");
}

TEST(StringNumbers, TextsOfNumbersAndEnvironment) {
  EXPECT_EQ(ToString(-12), "-12");
  // The sum is not exactly 0.3 as a double, so the text must be rounded to fewer digits than the
  // type holds.
  EXPECT_EQ(ToString(0.1 + 0.2), "0.3");
  EXPECT_EQ(IntToString(42), "42");
  // Each byte gives two digits, so 01 keeps its zero. Bytes from 0x80 up must be treated as
  // unsigned, or AB would be widened with leading F digits.
  EXPECT_EQ(ToHex(std::string("\x01\xAB", 2)), "01AB");
  char buffer[8];
  // The array is not initialised, so the function must write the end mark itself: 3 characters
  // take 4 bytes.
  FillString(buffer, 3, '=');
  EXPECT_STREQ(buffer, "===");
  std::string value = "untouched";
  // On a miss the variable keeps its old value.
  EXPECT_FALSE(GetEnvVar("KV_SURELY_UNSET_VARIABLE", value));
  EXPECT_EQ(value, "untouched");
  setenv("KV_TEST_VARIABLE", "v1", 1);
  EXPECT_TRUE(GetEnvVar("KV_TEST_VARIABLE", value));
  EXPECT_EQ(value, "v1");
  EXPECT_EQ(GetEnv("KV_SURELY_UNSET_VARIABLE"), "");
  EXPECT_EQ(TimestampString().size(), 17u);
}

TEST(StringSplit, ByCharAnyOfListAndQuoted) {
  std::vector<std::string> p;
  // An empty text gives one empty part, and so does a separator at the end, as in "a,b," below.
  SplitByChar("", p, ',');
  EXPECT_EQ(p, (std::vector<std::string>{""}));
  p = {"kept"};
  SplitByChar("a,b,", p, ',');
  EXPECT_EQ(p, (std::vector<std::string>{"kept", "a", "b", ""}));
  p.clear();
  SplitByChar("a,b", p, ',');
  EXPECT_EQ(p, (std::vector<std::string>{"a", "b"}));

  p.clear();
  // A part with a $ is followed by a copy with _ in its place. The result counts the parts of the
  // text, 4, not the 5 entries added.
  EXPECT_EQ(SplitAnyOf(p, "a;;b$1,c", ";,", true), 4);
  EXPECT_EQ(p, (std::vector<std::string>{"a", "", "b$1", "b_1", "c"}));
  p.clear();
  EXPECT_EQ(SplitAnyOf(p, "", ";"), 1);
  EXPECT_EQ(p, (std::vector<std::string>{""}));

  OdStringArray list;
  // Here an empty text gives no entries, unlike SplitAnyOf, which gives one.
  EXPECT_EQ(SplitList(list, OdString(), L";"), 0);
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(SplitList(list, L"A$B;c;", L";", true), 3);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], OdString(L"A$B"));
  EXPECT_EQ(list[1], OdString(L"A_B"));
  EXPECT_EQ(list[2], OdString(L"c"));
  EXPECT_EQ(list[3], OdString());

  p = {"old"};
  // Repeated separators count as one, and quoted text stays whole with its quotes. The result
  // matches the size of the container, including the old entry, not the 3 parts added.
  EXPECT_EQ(SplitQuoted(p, "one  \"two three\" four", " "), 4);
  EXPECT_EQ(p, (std::vector<std::string>{"old", "one", "\"two three\"", "four"}));
  p.clear();
  EXPECT_EQ(SplitQuoted(p, "(Layer 5 '')", " "), 3);
  EXPECT_EQ(p[2], "'')");
}

TEST(StringLookup, ListsArraysAndMaps) {
  int values[] = {3, 5, 7};
  EXPECT_TRUE(IsInArray(5, values, 3));
  // The count limits the search: 7 is the third value, so it is not found among the first 2.
  EXPECT_FALSE(IsInArray(7, values, 2));
  std::vector<std::string> names = {"Walls", "Doors"};
  EXPECT_TRUE(ContainsString(names, "Walls"));
  EXPECT_FALSE(ContainsString(names, "walls"));
  EXPECT_TRUE(ContainsNoCase(names, "doors"));
  EXPECT_EQ(IndexOfNoCase(names, "DOORS"), 1);
  EXPECT_EQ(IndexOfNoCase(names, "roof"), -1);
  size_t at = 9;
  EXPECT_TRUE(FindString(names, "Doors", at));
  EXPECT_EQ(at, 1u);
  EXPECT_TRUE(ContainsInt({1, 2}, 2));

  OdStringArray layers;
  layers.append(L"A-WALL");
  layers.append(L"Rooms");
  int index = 7;
  EXPECT_TRUE(FindInList(layers, L"rooms", index));
  EXPECT_EQ(index, 1);
  // A miss overwrites the index with -1, so an earlier hit does not survive it.
  EXPECT_FALSE(FindInList(layers, L"none", index));
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(IsInList(layers, L"a-wall"));
  // Positions count from 1 and 0 means absent, while FindInList counts from 0.
  EXPECT_EQ(ListPosition(layers, L"a-wall"), 1);
  EXPECT_EQ(ListPosition(layers, L"rooms"), 0);  // upper-cased, then compared exactly

  std::map<OdString, OdString> map = {{L"Alpha", L"1"}, {L"beta", L"2"}};
  OdString value(L"stale");
  // Returns 2 for the second key in map order and 0 on a miss, which also empties the value.
  EXPECT_EQ(MapLookupNoCase(map, L"BETA", value), 2);
  EXPECT_EQ(value, OdString(L"2"));
  EXPECT_EQ(MapLookupNoCase(map, L"gamma", value), 0);
  EXPECT_TRUE(value.isEmpty());
}

TEST(StringWildcard, BothMatchersAgree) {
  // The case *ab against aab needs a step back: the star first takes nothing, b then fails on the
  // second a, and the star has to take one letter.
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"A*", "Apple", true},   {"A*", "apple", false}, {"?", "x", true},       {"?", "", false},
      {"?", "xy", false},      {"*", "", true},        {"*.dwg", "a.dwg", true}, {"*.dwg", "a.dxf", false},
      {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false}, {"a**", "a", true}, {"*ab", "aab", true},
      {"", "", true},          {"", "a", false},       {"a?c", "abc", true},   {"a?c", "ac", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
    // The two matchers take their arguments in opposite order: pattern first above, text first
    // here.
    EXPECT_EQ(WildcardMatchMemo(c.text, c.pattern), c.match) << c.pattern << " / " << c.text;
  }
}

}  // namespace
