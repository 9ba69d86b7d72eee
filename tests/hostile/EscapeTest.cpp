// Names from drawings placed into the SVG's style declarations: a font name can never end the
// font-family declaration or add one of its own.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/NameRoutines.h"
#include "svg/SvgEscape.h"

namespace {

TEST(CssFontFamilies, PlainNamesStayAndOthersAreQuotedAndEscaped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Arial, helvetica, sans-serif", "Arial, helvetica, sans-serif"},
      {"Arial Unicode MS,  times ,serif", "Arial Unicode MS, times, serif"},
      {", arial, helvetica", "arial, helvetica"},
      {"x;fill:red", "'x;fill:red'"},
      {"a'b", "'a\\27 b'"},
      {"a\\b", "'a\\5C b'"},
      {"line\nbreak", "'line\\A break'"},
      {"3D Font", "'3D Font'"},
      {"x}<style>", "'x}<style>'"},
  };
  for (const auto& [list, expected] : cases) EXPECT_EQ(CssFontFamilies(list), expected) << list;
}

// The quoted name is one CSS string: no quote inside it ends it early; in the attribute it is
// XML-escaped as well, so no double quote ends the attribute.
TEST(CssFontFamilies, AnInjectedDeclarationStaysInsideItsQuotes) {
  const std::string value = CssFontFamilies("Evil\"; fill: url(javascript:x); x: \\'");
  ASSERT_GE(value.size(), 2u);
  EXPECT_EQ(value.front(), '\'');
  EXPECT_EQ(value.find('\'', 1), value.size() - 1) << value;
  EXPECT_EQ(XmlAttr(value).find('"'), std::string::npos) << XmlAttr(value);
}

// Layout and view names become parts of file names: different names give different parts, and
// every part is short enough for a file name.
TEST(FileNameParts, AreDistinctAndBounded) {
  auto part = [](const std::wstring& name) { return EscapeFileNamePart(OdString(name.c_str())).str(); };
  EXPECT_NE(part(L"a/b"), part(L"a_u002Fb"));
  EXPECT_EQ(part(L"a_u002Fb"), L"a_u005Fu002Fb");
  EXPECT_EQ(part(L"Sheet_1"), L"Sheet_1");  // a "_" before anything but "u" stays
  EXPECT_EQ(part(L"x_"), L"x_");
  EXPECT_EQ(part(L"Sheet<2"), L"Sheet_u003C2");  // markup characters are escaped, not cut
  EXPECT_EQ(part(L"a>b"), L"a_u003Eb");
  const std::wstring longName(250, L'L');
  const std::wstring a = part(longName + L"a"), b = part(longName + L"b");
  EXPECT_LE(a.size(), 120u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.substr(0, 100), longName.substr(0, 100));
}

}  // namespace
