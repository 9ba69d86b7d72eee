#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "common/NameRoutines.h"

namespace {

// An extension has at most four characters, so "jpeg2" gives nothing, and a closing quote is
// dropped. Without a dot a short name is returned whole: "abc" gives "abc", while "abcde" is too
// long.
TEST(NameRoutines, GetExtension) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"plan.dwg", L"dwg"},  {L"plan.dwg\"", L"dwg"}, {L"photo.tiff", L"tiff"}, {L"photo.jpeg2", L""},
      {L"abc", L"abc"},       {L"abcde", L""},         {L"plan.", L""},          {L"A.DXF", L"DXF"},
      {L"", L""},
  };
  for (const auto& [name, ext] : cases) EXPECT_EQ(GetExtension(name), OdString(ext)) << OdStringToUtf8(name);
}

// Without a usable extension the result is empty, as for "/data/plan" and "x.longext". A separator
// at the very start is not cut off, so "/plan.dwg" gives "/plan".
TEST(NameRoutines, GetBaseName) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"/data/plan.dwg", L"plan"}, {L"C:\\data\\plan.dwg", L"plan"}, {L"/data/plan", L""},
      {L"/plan.dwg", L"/plan"},     {L"plan.dwg", L"plan"},            {L"/data/x.longext", L""},
      {L"/d/caf\\u00E9.dwg", L"caf\\u00E9"},
  };
  for (const auto& [name, base] : cases) EXPECT_EQ(GetBaseName(name), OdString(base)) << OdStringToUtf8(name);
}

TEST(NameRoutines, SeparatorsIgnoreEscapes) {
  EXPECT_EQ(FindLastSeparator(OdString(L"a/b\\U+00E9c")), 1);
  EXPECT_EQ(FindLastSeparator(OdString(L"a/b\\u00E9c")), 1);
  EXPECT_EQ(FindLastSeparator(OdString(L"a/b\\users")), 3);  // not an escape
  EXPECT_EQ(FindLastSeparator(std::string("a/b\\U+00E9c")), 1);
  EXPECT_EQ(FindLastSeparator(OdString(L"plain")), -1);
  const char* path = "x/y\\z";
  // The overload for a C string returns a pointer to the separator instead of an index.
  EXPECT_EQ(FindLastSeparator(path), path + 3);
  char sep = 0;
  // The last separator decides, not the first or the more frequent one. Without any, the result is
  // false and sep is still set, to a slash.
  EXPECT_TRUE(DetectSeparator(OdString(L"C:\\x/y"), sep));
  EXPECT_EQ(sep, '/');
  EXPECT_TRUE(DetectSeparator(OdString(L"/x\\y"), sep));
  EXPECT_EQ(sep, '\\');
  EXPECT_FALSE(DetectSeparator(OdString(L"abc"), sep));
  EXPECT_EQ(sep, '/');
}

TEST(NameRoutines, NumberText) {
  EXPECT_TRUE(IsNumber("-1.5"));
  // Only the characters are checked, not their order, so ".." passes; an exponent does not.
  EXPECT_TRUE(IsNumber(".."));
  EXPECT_FALSE(IsNumber(""));
  EXPECT_FALSE(IsNumber("1e5"));
  EXPECT_TRUE(IsDigits("0042"));
  EXPECT_FALSE(IsDigits("-5"));
  // Text that is not all digits gives 0, a minus sign included, and values too large for an int
  // stop at 2147483647.
  const std::pair<const char*, int> ints[] = {
      {"0042", 42}, {"99999999999", 2147483647}, {"-5", 0}, {"4 2", 0}, {"", 0}, {"2147483647", 2147483647},
  };
  for (const auto& [text, value] : ints) EXPECT_EQ(ToInt(text), value) << text;
  EXPECT_EQ(FormatInt(7, 3, '0'), "007");
  // Padding goes in front of the whole text, sign included. The width is a minimum and never cuts
  // digits.
  EXPECT_EQ(FormatInt(-7, 3, '0'), "0-7");
  EXPECT_EQ(FormatInt(12345, 3, '0'), "12345");
  EXPECT_EQ(FormatInt(-3, 0, '0'), "-3");
  EXPECT_EQ(ToHex4(0xAB), "00ab");
  // A negative value shows its 32-bit pattern, so four digits are a minimum too.
  EXPECT_EQ(ToHex4(-1), "ffffffff");
}

TEST(NameRoutines, ReplaceAllAndLists) {
  std::string text = "aaa";
  // The new text contains the old one, so the search has to go on behind each replacement;
  // otherwise it would never end.
  ReplaceAll(text, "a", "aa");
  EXPECT_EQ(text, "aaaaaa");
  std::string quotes = "it's 'x'";
  ReplaceAll(quotes, "'", "");
  EXPECT_EQ(quotes, "its x");

  // Pieces come out last to first. An empty piece is kept in the middle and at the end, but not at
  // the start: "a;" gives two pieces, ";a" only one.
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"a;b;c", {L"c", L"b", L"a"}}, {L"a;;b", {L"b", L"", L"a"}}, {L";a", {L"a"}},
      {L"a;", {L"", L"a"}},           {L"", {}},                     {L"solo", {L"solo"}},
  };
  for (const auto& c : cases) {
    OdStringArray pieces;
    EXPECT_EQ(SplitListReverse(c.text, pieces, false), 0);
    ASSERT_EQ(pieces.size(), c.pieces.size()) << OdStringToUtf8(c.text);
    for (unsigned i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i], OdString(c.pieces[i]));
  }
  OdStringArray upper;
  SplitListReverse(L"ab;Cd", upper, true);
  EXPECT_EQ(upper[0], OdString(L"CD"));

  EXPECT_TRUE(ListContains(std::list<int>{1, 2}, 2));
  EXPECT_TRUE(ListContains(std::list<double>{0.5}, 0.5));
  EXPECT_FALSE(ListContains(std::list<std::string>{"a"}, "b"));
  std::string spaced = " a\tb c ";
  EXPECT_EQ(RemoveWhitespace(spaced), "abc");
  // The overload for a character buffer works in place, removes blanks but keeps the tab, and
  // returns the new length, here 4.
  char buffer[] = " a\tb c ";
  EXPECT_EQ(RemoveWhitespace(buffer), 4);
  EXPECT_STREQ(buffer, "a\tbc");
}

TEST(NameRoutines, RandomCharacters) {
  // The fixed seed makes the run repeatable. With 5000 draws it is all but certain that each of
  // the 36 characters turns up.
  std::srand(12345);
  std::set<char> alnum;
  for (int i = 0; i < 5000; ++i) {
    char letter = RandomLetter();
    EXPECT_TRUE(letter >= 'a' && letter <= 'z');
    alnum.insert(RandomAlnum());
  }
  EXPECT_EQ(alnum.size(), 36u);
  EXPECT_EQ(RandomString(8, false).size(), 8u);
  EXPECT_EQ(OdStringToUtf8(OdString(L"\u00E9")), "\xC3\xA9");
}

}  // namespace
