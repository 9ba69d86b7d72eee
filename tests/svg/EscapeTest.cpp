// Escaping of attribute values, element text, links, JSON, comments and per-layer file names, and
// the writing of numbers.
#include "svg/SvgEscape.h"

#include <limits>
#include <sstream>

#include "svg/SvgSupport.h"
#include "tests/svg/SvgTestSupport.h"

namespace {

// The input is a std::string rather than a character pointer so that a row can pass bytes with an
// explicit length.
struct EscapeCase {
  const char* name;
  std::string input;
  std::string attribute;
};

TEST(SvgEscape, AttributeValues) {
  // The control-character literal is split after \x01 because the b that follows would otherwise
  // be read as another hex digit; its 5 bytes are a, 0x01, b, tab and c. Bytes that form no
  // complete UTF-8 sequence are converted one by one as Latin-1: E2 82 without its third byte
  // gives C3 A2 and C2 82. Tab and line end become references because an XML parser turns the bare
  // characters into spaces inside an attribute.
  const EscapeCase cases[] = {
      {"ampersand", "a&b", "a&amp;b"},
      {"already escaped stays once", "a&amp;b", "a&amp;b"},
      {"all five", "<\"'>&", "&lt;&quot;&apos;&gt;&amp;"},
      {"numeric reference resolved", "x&#x41;y&#66;", "xAyB"},
      {"unknown entity escaped", "&nbsp;", "&amp;nbsp;"},
      {"reference to NUL", "&#0;", "_"},
      {"control characters", std::string("a\x01" "b\tc", 5), "a_b&#x9;c"},
      {"latin-1 byte becomes UTF-8", "caf\xE9", "caf\xC3\xA9"},
      {"valid UTF-8 kept", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"truncated UTF-8", "a\xE2\x82", "a\xC3\xA2\xC2\x82"},
      {"plain printable ASCII stays", "pw_Block_A-1 {x}~\x7F", "pw_Block_A-1 {x}~\x7F"},
      {"empty", "", ""},
      {"line end", "a\nb", "a&#xA;b"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(XmlAttr(c.input), c.attribute) << c.name;
  // Every result is accepted by a strict parser inside an attribute.
  for (const EscapeCase& c : cases) EXPECT_WELL_FORMED("<a v=\"" + XmlAttr(c.input) + "\" w='" + XmlAttr(c.input) + "'/>");
}

// Between tags, quotes and tabs need no escaping, so XmlText leaves them, while a control
// character that XML 1.0 forbids still becomes an underscore.
TEST(SvgEscape, TextKeepsQuotesAndReferencesStayOnce) {
  EXPECT_EQ(XmlText("a<b & \"c\""), "a&lt;b &amp; \"c\"");
  EXPECT_EQ(XmlText("A&amp;B"), "A&amp;B");
  EXPECT_EQ(XmlText("plain ASCII {x}"), "plain ASCII {x}");
  EXPECT_EQ(XmlText("tab\tkept, NUL\x01 not"), "tab\tkept, NUL_ not");
  // XmlEscapeText takes its input as literal text and escapes the ampersand of an existing
  // reference again, where XmlText resolves the reference first.
  EXPECT_EQ(XmlEscapeText("A&amp;B"), "A&amp;amp;B");
  // The complete reference passes through undecoded, but the ampersand before b starts no
  // reference and is escaped.
  EXPECT_EQ(XmlAttrKeepReferences("a&#x0416;&b<"), "a&#x0416;&amp;b&lt;");
}

struct LinkCase {
  const char* link;
  bool accepted;
};

TEST(SvgEscape, OnlyWebMailAndRelativeLinksAreAccepted) {
  // A colon that follows a slash or question mark ends no scheme, so folder/a:b and ?q=a:b count
  // as relative. The rows with leading spaces, mixed case, or a tab or line end inside the scheme
  // matter because browsers disregard these when they read a link.
  const LinkCase cases[] = {
      {"http://example.com/a?b=1&c=2", true},
      {"HTTPS://example.com", true},
      {"mailto:someone@example.com", true},
      {"rooms/101.html", true},
      {"../plans/level2.svg#room", true},
      {"//cdn.example.com/x.png", true},
      {"folder/a:b", true},
      {"?q=a:b", true},
      {"javascript:alert(1)", false},
      {"  JavaScript:alert(1)", false},
      {"java\tscript:alert(1)", false},
      {"java\nscript:alert(1)", false},
      {"vbscript:msgbox", false},
      {"data:text/html;base64,PHNjcmlwdD4=", false},
      {"file:///etc/passwd", false},
      {"ftp://example.com/a", false},
  };
  for (const LinkCase& c : cases) EXPECT_EQ(IsAcceptedLink(c.link), c.accepted) << c.link;
}

TEST(SvgEscape, LinkAttributeChecksTheDecodedLink) {
  // Starts as true so that the first EXPECT_FALSE proves LinkAttr wrote to it; the second call
  // must then set it back to true.
  bool accepted = true;
  // A scheme hidden behind a character reference is seen as the browser sees it.
  EXPECT_EQ(LinkAttr("&#x6A;avascript:alert(1)", accepted), "");
  EXPECT_FALSE(accepted);
  // References are decoded once. The result here begins with a literal ampersand and hash, which
  // is no scheme, so the link is accepted and escaped back to the same text.
  EXPECT_EQ(LinkAttr("&amp;#x6A;avascript:x", accepted), "&amp;#x6A;avascript:x");
  EXPECT_TRUE(accepted);
  EXPECT_EQ(LinkAttr("http://x/?a=1&b=\"q\"'", accepted), "http://x/?a=1&amp;b=&quot;q&quot;&apos;");
  EXPECT_TRUE(accepted);
  EXPECT_EQ(LinkAttr("a&amp;b", accepted), "a&amp;b");
}

TEST(SvgEscape, JsonCommentsAndMetadataNames) {
  EXPECT_EQ(JsonEscape("a\"b\\c\n"), "a\\\"b\\\\c\\u000A");
  EXPECT_EQ(CommentSafe("a-b"), "a-b");
  // XML forbids two hyphens in a row inside a comment and a hyphen right before its end. The first
  // hyphen of a run can stay, the following ones are replaced, and a final one is replaced even
  // when it stands alone, as in "end-".
  EXPECT_EQ(CommentSafe("a--b"), "a-&#x002D;b");
  EXPECT_EQ(CommentSafe("---"), "-&#x002D;&#x002D;");
  EXPECT_EQ(CommentSafe("end-"), "end&#x002D;");
  for (const char* text : {"--", "a--->", "x-", "<!-- -->", "-"})
    EXPECT_WELL_FORMED("<a><!--" + CommentSafe(text) + "--></a>") << text;

  EXPECT_EQ(MetadataJsonText(OdString(L"A&B")), "A&amp;B");
  EXPECT_EQ(MetadataJsonText(OdString(L"A&amp;B")), "A&amp;B");
  EXPECT_EQ(MetadataJsonText(OdString(L"Plan \u00E9")), "Plan \\u00E9");
  EXPECT_EQ(MetadataJsonText(OdString(L"Plan \\U+00E9")), "Plan \\u00E9");
  EXPECT_EQ(MetadataJsonText(OdString(L"say \"hi\" \\ <x>")), "say \\\"hi\\\" \\\\ &lt;x&gt;");
  // The surrogates D83D and DE00 combine to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, expected as
  // one wide character.
  EXPECT_EQ(ResolveUnicodeEscapes(OdString(L"a\\u0416b\\U+00E9\\uD83D\\uDE00")).str(),
            std::wstring(L"a\u0416b\u00E9") + wchar_t(0x1F600));
}

TEST(SvgEscape, LayerFileNamesStayInTheOutputFolder) {
  // Slashes, backslashes and leading dots become underscores, but dots further in stay:
  // "../../etc" starts with two replaced dots and a replaced slash, then keeps its second pair of
  // dots. An empty name still gives a usable one. The explicit length 8 keeps the part after the
  // NUL.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"Walls", L"Walls"},
      {L"../../etc/passwd", L"___.._etc_passwd"},
      {L"a/b\\c", L"a_b_c"},
      {L".hidden", L"_hidden"},
      {L"..", L"__"},
      {L"", L"_"},
      {std::wstring(L"nul\0byte", 8), L"nul_byte"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(SafeFileNamePart(OdString(input)).str(), expected);
}

}  // namespace

// PutNumber writes what the stream itself would write, in every number format the writer sets.
TEST(SvgNumbers, PutNumberWritesAsTheStream) {
  // The values cover signed zero, the smallest subnormal, numbers beyond the exact integer range
  // of a double, and magnitudes on both sides of the switch to an exponent: 100.0 at precision 2
  // is written as 1e+02.
  const double values[] = {0.0, -0.0, 0.9, -0.9, 0.353062162636071 / 0.9 * 0.9, 1.0 / 3.0, 2.5e-7, -1.25e21,
                           123456789012345678.0, 1e300, -1e-300, 5e-324, 0.05, 1.5, 100.0,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  struct Format {
    const char* name;
    // Replaces the stream's whole flag set; with no float flag the stream picks fixed or exponent
    // form by magnitude.
    std::ios_base::fmtflags flags;
    std::streamsize precision;
    std::streamsize width;
  };
  const Format formats[] = {
      {"default", std::ios_base::fmtflags(), 6, 0},
      {"precision 15", std::ios_base::fmtflags(), 15, 0},
      {"precision 2", std::ios_base::fmtflags(), 2, 0},
      {"precision 0", std::ios_base::fmtflags(), 0, 0},
      {"precision 19", std::ios_base::fmtflags(), 19, 0},
      {"negative precision", std::ios_base::fmtflags(), -3, 0},
      {"fixed", std::ios_base::fixed, 6, 0},
      {"fixed 15", std::ios_base::fixed, 15, 0},
      {"fixed 0", std::ios_base::fixed, 0, 0},
      {"scientific", std::ios_base::scientific, 6, 0},
      {"hexadecimal", std::ios_base::fixed | std::ios_base::scientific, 6, 0},
      {"showpoint", std::ios_base::showpoint, 6, 0},
      {"showpos", std::ios_base::showpos, 6, 0},
      {"uppercase", std::ios_base::uppercase | std::ios_base::scientific, 6, 0},
      {"width", std::ios_base::fmtflags(), 6, 12},
  };
  for (const Format& f : formats) {
    for (const double v : values) {
      std::ostringstream expected, written;
      for (std::ostringstream* os : {&expected, &written}) {
        os->flags(f.flags);
        os->precision(f.precision);
      }
      // The width is set right before the write because operator<< resets it to 0 afterwards,
      // which PutNumber has to do as well.
      expected.width(f.width);
      expected << v;
      written.width(f.width);
      PutNumber(written, v);
      EXPECT_EQ(written.str(), expected.str()) << f.name << " " << expected.str();
      // The stream's state is as the stream's own writing leaves it.
      EXPECT_EQ(written.width(), expected.width()) << f.name;
      // Gathered in a string, the number has the same text.
      std::ostringstream format;
      format.flags(f.flags);
      format.precision(f.precision);
      format.width(f.width);
      // The leading x shows that the number is appended and that padding goes between the old text
      // and the number: 1.5 at width 12 gives x, nine spaces, 1.5.
      std::string gathered = "x";
      AppendNumber(gathered, format, v);
      EXPECT_EQ(gathered, "x" + expected.str()) << f.name;
    }
  }
}

// Whole numbers gathered in a string have the text the stream writes for them.
TEST(SvgNumbers, AppendIntegerWritesAsTheStream) {
  // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  const int values[] = {0, 7, -7, 315, 359, -360, 2147483647, -2147483647 - 1};
  // Hex and octal print a negative int as its unsigned bit pattern, so -7 becomes fffffff9, and
  // showpos affects decimal output. The fixed flag and the precision set below must leave integers
  // unchanged.
  const std::ios_base::fmtflags formats[] = {std::ios_base::fmtflags(), std::ios_base::fixed, std::ios_base::dec,
                                             std::ios_base::hex, std::ios_base::showpos, std::ios_base::oct};
  for (const std::ios_base::fmtflags flags : formats) {
    // Width 6 pads short numbers but must not cut longer ones such as 2147483647.
    for (const std::streamsize width : {0, 6}) {
      for (const int v : values) {
        std::ostringstream expected, format;
        for (std::ostringstream* os : {&expected, &format}) {
          os->flags(flags);
          os->precision(15);
          os->width(width);
        }
        expected << v;
        std::string gathered = "x";
        AppendInteger(gathered, format, v);
        EXPECT_EQ(gathered, "x" + expected.str()) << flags << " " << width << " " << v;
      }
    }
  }
}
