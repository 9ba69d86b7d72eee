#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/foundation/TestSupport.h"
#include "common/NameRoutines.h"
#include "common/TextConversions.h"

namespace {

using kvtest::CaptureOut;

struct AsciiCase {
  std::wstring text;
  const wchar_t* prefix;
  const wchar_t* suffix;
  std::string expected;
};

TEST(ToAsciiString, EscapesEveryCharacterOutsidePrintableAscii) {
  const AsciiCase cases[] = {
      {L"Plan A-1.dwg", L"\\u", L"", "Plan A-1.dwg"},
      {L"a\tb", L"\\u", L"", "a\\u0009b"},
      {L"x\x7Fy", L"\\u", L"", "x\x7Fy"},  // 127 is copied
      {L"\x1F", L"\\u", L"", "\\u001F"},
      {L"\u20AC.svg", L"_u", L"", "_u20AC.svg"},
      {L"caf\u00E9", L"\\u", L"", "caf\\u00E9"},
      {L"\u00E9", L"&#x", L";", "&#x00E9;"},
      {L"A\\U00e9", L"&#x", L";", "A&#x00e9;"},             // an escape already in the text
      {L"B\\u00e9C", L"&#X", L";", "B&#X00e9;C"},            // prefix compared without case
      {L"tail\\U1", L"&#x", L";", "tail\\U1"},               // too short: the pass ends
      {L"\\uzzzz\\u00e9", L"&#x", L";", "\\uzzzz&#x00e9;"},  // only the proper escape changes
      {L"keep\\u00e9", L"\\u", L"", "keep\\u00e9"},          // other prefixes leave escapes alone
      {L"\U0001F600", L"\\u", L"", "\\uD83D\\uDE00"},        // above U+FFFF: a surrogate pair
      {L"", L"\\u", L"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToAsciiString(OdString(c.text), c.prefix, c.suffix, false), c.expected)
        << OdStringToUtf8(OdString(c.text));
}

TEST(ToAsciiString, ExtendedKeepsLatin1Bytes) {
  EXPECT_EQ(ToAsciiString(OdString(L"\u00E9\u0100"), L"\\u", L"", true), "\xE9\\u0100");
  EXPECT_EQ(ToStdString(OdString(L"\u00E9")), "\\u00E9");
}

TEST(DecodeUnicodeEscapes, ResolvesBothEscapeForms) {
  EXPECT_EQ(DecodeUnicodeEscapes(std::string("caf\\u00E9.dwg")), OdString(L"caf\u00E9.dwg"));
  EXPECT_EQ(DecodeUnicodeEscapes(std::string("caf\\U+00E9.dwg")), OdString(L"caf\u00E9.dwg"));
  EXPECT_EQ(DecodeUnicodeEscapes(std::string("\\u00e9\\u20ac")), OdString(L"\u00E9\u20AC"));
  EXPECT_EQ(DecodeUnicodeEscapes(std::string("bad\\uzzzz")), OdString(L"bad\\uzzzz"));
  EXPECT_EQ(DecodeUnicodeEscapes(std::string("short\\u12")), OdString(L"short\\u12"));
  EXPECT_EQ(DecodeUnicodeEscapes(std::string("\\uD83D\\uDE00")), OdString(L"\U0001F600"));
  // A decoded backslash does not start a new escape.
  EXPECT_EQ(DecodeUnicodeEscapes(std::string("\\u005Cu0041")), OdString(L"\\u0041"));
  EXPECT_TRUE(DecodeUnicodeEscapes(std::string()).isEmpty());
  EXPECT_EQ(DecodeUnicodeEscapes(OdString(L"x\\U+00E9")), OdString(L"x\u00E9"));
}

TEST(DecodeUnicodeEscapes, WithoutEscapesDecodesUtf8AndKeepsEverythingElse) {
  EXPECT_EQ(DecodeUnicodeEscapes(std::string("caf\xC3\xA9")), OdString(L"caf\u00E9"));
  // Wide text that carries the bytes of UTF-8 becomes the proper text.
  EXPECT_EQ(DecodeUnicodeEscapes(OdString("caf\xC3\xA9")), OdString(L"caf\u00E9"));
  // Text that is already Unicode, or Latin-1 bytes that are not UTF-8, is kept as it is.
  EXPECT_EQ(DecodeUnicodeEscapes(OdString(L"\u03A9-\u5E73\u9762")), OdString(L"\u03A9-\u5E73\u9762"));
  EXPECT_EQ(DecodeUnicodeEscapes(std::string("caf\xE9")), OdString(L"caf\u00E9"));
}

TEST(DecodeToUtf8, GivesTheNameBackWhateverFormItCameIn) {
  const std::wstring names[] = {
      L"plan.dwg", L"caf\u00E9.dxf", L"\u5E73\u9762\u56F3.dwg", L"\u0394-\u20AC \U0001F600.svg",
      L"dir/sub dir/x.y.dwg",
  };
  for (const auto& n : names) {
    OdString name(n);
    std::string utf8 = WideToUtf8(n);
    EXPECT_EQ(DecodeToUtf8(name), utf8);
    // The escaped form decodes to the same bytes.
    OdString escaped(ToAsciiString(name, L"\\u", OdString()));
    EXPECT_EQ(DecodeToUtf8(escaped), utf8);
    // So does the byte-preserving form that a command-line argument takes, and its escape.
    OdString bytes(utf8);
    EXPECT_EQ(DecodeToUtf8(bytes), utf8);
    EXPECT_EQ(DecodeToUtf8(OdString(ToAsciiString(bytes, L"\\u", OdString()))), utf8);
  }
  EXPECT_EQ(DecodeToUtf8(OdString(L"\u00E9")), "\xC3\xA9");
}

TEST(DecodeToUtf8, EscapedNameReachesTheRealFile) {
  kvtest::ScratchDir dir;
  std::string real = dir / "pl\xC3\xA4n \xE2\x82\xAC.dxf";
  kvtest::WriteFile(real, "x");
  // The way a command-line name travels: bytes widened, escaped for messages, decoded at the
  // file system.
  OdString escaped(ToAsciiString(OdString(real), L"\\u", OdString()));
  EXPECT_EQ(escaped.find(L'\xE4'), -1);
  std::string decoded = DecodeToUtf8(escaped);
  struct stat st;
  EXPECT_EQ(::stat(decoded.c_str(), &st), 0) << decoded;
  OdString inPlace = escaped;
  DecodeInPlace(inPlace);
  EXPECT_EQ(inPlace, OdString(real));
}

TEST(WideToUtf8, EncodesOneToFourBytes) {
  EXPECT_EQ(WideToUtf8(std::wstring(L"a\u00E9\u20AC\U0001F600")), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  std::wstring bad(1, static_cast<wchar_t>(0x110000));
  EXPECT_EQ(WideToUtf8(bad), "?");
  std::string out = "stale";
  WideToUtf8(out, L"");
  EXPECT_EQ(out, "");
  // ASCII is its own UTF-8, up to and with 0x7F (a NUL inside too); 0x80 on takes two bytes, and a
  // negative value is no character.
  WideToUtf8(out, std::wstring(L"Layer\0_\x7F", 8));
  EXPECT_EQ(out, std::string("Layer\0_\x7F", 8));
  EXPECT_EQ(WideToUtf8(std::wstring(L"A\x80")), "A\xC2\x80");
  EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(-1))), "?");
}

TEST(Latin1, Utf8ToLatin1AndNormalizeHighBytes) {
  EXPECT_EQ(Utf8ToLatin1("\xC3\xA9t\xC2\xB0"), "\xE9t\xB0");
  EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC"), "");
  EXPECT_EQ(Utf8ToLatin1("a\xC3"), "a");
  std::string out;
  EXPECT_EQ(CaptureOut([&] { out = NormalizeHighBytes("plain\\u00E9"); }), "");
  EXPECT_EQ(out, "plain\\u00E9");
  std::string printed = CaptureOut([&] { out = NormalizeHighBytes("\xE9" "A"); });
  EXPECT_EQ(out, "\xC3" "A");
  EXPECT_EQ(printed, "c3: A ==> 1\n");
}

TEST(RemoveAccents, ReplacesAccentedLettersByPlainOnes) {
  OdString text(std::string("\xC3\x86r\xC3\xB8"));  // U+00C6, r, U+00F8 as bytes-as-characters
  EXPECT_TRUE(RemoveAccents(text));
  EXPECT_EQ(text, OdString(L"AEro"));
  OdString plain(L"plain");
  EXPECT_FALSE(RemoveAccents(plain));
  OdString keep(std::string("\xC3\x97x\xC3"));  // the multiplication sign and a lone lead stay
  EXPECT_FALSE(RemoveAccents(keep));
  OdString sharp(std::string("Stra\xC3\x9F" "e"));
  EXPECT_TRUE(RemoveAccents(sharp));
  EXPECT_EQ(sharp, OdString(L"Strasse"));
  std::string latin1 = "\xC6\xF7\xFF\xD7";
  EXPECT_TRUE(RemoveAccents(latin1));
  EXPECT_EQ(latin1, "AE\xF7y\xD7");
}

TEST(SmallConversions, ScriptsUrlsAndHex) {
  OdString text(L"Room 12<script>x</script>");
  EXPECT_TRUE(stripScript(text));
  EXPECT_EQ(text, OdString(L"Room 12"));
  OdString clean(L"Room 12");
  EXPECT_FALSE(stripScript(clean));
  OdString empty;
  EXPECT_FALSE(stripScript(empty));
  EXPECT_EQ(UrlEncode("a b/c~d\xC3\xA9"), "a%20b%2Fc~d%C3%A9");
  EXPECT_EQ(EscapeUtf8Bytes(OdString(L"\u00E9a"), L"%"), "%c3%a9a");
  EXPECT_EQ(ToUtf16Hex("Az"), "0041007A");
  EXPECT_EQ(WideToAnsi(L"a\u00E9\u20AC"), "a\xE9?");
  EXPECT_EQ(Utf8ToOdString(std::string("\xC3\xA9x\0y", 5)), OdString(L"\u00E9x"));
  EXPECT_FALSE(HasWideChars(OdString(L"\u00FF")));
  EXPECT_TRUE(HasWideChars(OdString(L"\u0100")));
}

}  // namespace
