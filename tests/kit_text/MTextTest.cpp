// Multi-line text: the inline codes, the plain text, and the layout (wrapping, spacing, stacking,
// columns, attachment), checked on synthetic texts and on the MTEXT samples against ezdxf.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "kit/db/DbMText.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/text/OdMTextLayout.h"
#include "tests/kit_text/TextTestSupport.h"

namespace {

std::vector<OdString> split(const OdString& s, const OdChar* sep) {
  std::vector<OdString> parts;
  std::wstring str = s.str(), d = sep;
  size_t start = 0;
  for (size_t pos; (pos = str.find(d, start)) != std::wstring::npos; start = pos + d.size())
    parts.push_back(OdString(str.substr(start, pos - start)));
  parts.push_back(OdString(str.substr(start)));
  return parts;
}

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

TEST(MTextParser, TokensCarryTheirFormat) {
  OdMTextParser p(L"{\\C1;\\fArial|b1|i0;\\H2x;AB}\\PC\\~D\\S1/2;^Ie\\Fromans;f", 2.5);
  const auto& t = p.tokens();
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[0].type, OdMTextToken::kWord);
  EXPECT_EQ(t[0].text, OdString(L"AB"));
  EXPECT_EQ(t[0].format.colorIndex, 1);
  EXPECT_EQ(t[0].format.font, OdString(L"Arial"));
  EXPECT_TRUE(t[0].format.fontIsTrueType);
  EXPECT_TRUE(t[0].format.bold);
  EXPECT_FALSE(t[0].format.italic);
  EXPECT_DOUBLE_EQ(t[0].format.height, 5.0);
  EXPECT_EQ(t[1].type, OdMTextToken::kParagraph);
  EXPECT_EQ(t[2].text, OdString(L"C"));
  EXPECT_EQ(t[2].format.colorIndex, -1);  // the group ended
  EXPECT_TRUE(t[2].format.font.isEmpty());
  EXPECT_DOUBLE_EQ(t[2].format.height, 2.5);
  EXPECT_EQ(t[3].type, OdMTextToken::kNonBreakingSpace);
  EXPECT_EQ(t[5].type, OdMTextToken::kStack);
  EXPECT_EQ(t[5].upper, OdString(L"1"));
  EXPECT_EQ(t[5].lower, OdString(L"2"));
  EXPECT_EQ(t[5].stackType, L'/');
  EXPECT_EQ(t[6].type, OdMTextToken::kTab);
  EXPECT_EQ(t[8].format.font, OdString(L"romans"));
  EXPECT_FALSE(t[8].format.fontIsTrueType);  // "\F" names a shape font
}

TEST(MTextParser, FormatCodes) {
  OdMTextParser p(L"\\H3;\\W0.8x;\\Q15;\\T1.5;\\A1;\\c255;\\L\\O\\Ka\\l\\o\\kb\\C256;\\H0.5x;c\\pi-1,l2,r0.5,qr,t3,c6,r9;d", 2);
  const auto& t = p.tokens();
  ASSERT_EQ(t.size(), 4u);
  const OdMTextFormat& a = t[0].format;
  EXPECT_DOUBLE_EQ(a.height, 3);
  EXPECT_DOUBLE_EQ(a.widthFactor, 0.8);
  EXPECT_NEAR(a.oblique, 15 * OdaPI / 180, 1e-12);
  EXPECT_DOUBLE_EQ(a.tracking, 1.5);
  EXPECT_EQ(a.align, 1);
  EXPECT_TRUE(a.hasRgb);
  EXPECT_EQ(a.rgb, 0xFF0000u);  // stored blue-green-red: 255 is red
  EXPECT_TRUE(a.underline && a.overline && a.strike);
  EXPECT_FALSE(t[1].format.underline || t[1].format.overline || t[1].format.strike);
  EXPECT_EQ(t[2].format.colorIndex, 256);
  EXPECT_FALSE(t[2].format.hasRgb);
  EXPECT_DOUBLE_EQ(t[2].format.height, 1.5);
  const OdMTextParagraphFormat& para = t[3].paragraph;
  EXPECT_DOUBLE_EQ(para.indentFirst, -1);
  EXPECT_DOUBLE_EQ(para.indentLeft, 2);
  EXPECT_DOUBLE_EQ(para.indentRight, 0.5);
  EXPECT_EQ(para.alignment, 3);
  ASSERT_EQ(para.tabs.size(), 3u);
  EXPECT_EQ(para.tabs[1].kind, L'c');
  EXPECT_DOUBLE_EQ(para.tabs[2].position, 9);
}

TEST(MTextParser, PlainText) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"a\\Pb", L"a\nb"},
      {L"\\\\\\{x\\}", L"\\{x}"},
      {L"{\\H2;big} small", L"big small"},
      {L"%%d%%c%%p%%%", L"\u00B0\u00D8\u00B1%"},
      {L"a^Ib^Jc^ d", L"a\tb\nc^d"},
      {L"\\U+0041\\M+182A0", L"A\u3042"},
      {L"x\\S1#2;y\\S+0.1^ -0.2;", L"x1#2y+0.1^-0.2"},
      {L"\\SA\\/B/C;", L"A/B/C"},
      {L"unknown \\Zcode", L"unknown \\Zcode"},
      {L"trailing\\P", L"trailing"},
      {L"two\\P\\Pgaps\\Nnext", L"two\n\ngaps\nnext"},
      {L"\\pxqc;centred", L"centred"},
      {L"\\A1;\\Q15;\\W0.8;\\T1.1;ok", L"ok"},
      {L"{{{deep}}}}}", L"deep"},
      {L"a\\~b", L"a b"},
      {L"\\fArial|b1|i0|c0|p34;x\\Ftxt.shx;y", L"xy"},
      {L"%%u stays", L"%%u stays"},
      {L"", L""},
      {L"\\", L"\\"},
      {L"\\H", L""},
      {L"\\S", L"^"},
  };
  for (const Case& c : cases) EXPECT_EQ(odMTextPlainText(c.in), OdString(c.out)) << utf8(c.in);
  EXPECT_EQ(odMTextPlainText(L"a\\Pb", L"\r\n"), OdString(L"a\r\nb"));
}

OdMTextData boxText(const wchar_t* contents, double width = 0) {
  OdMTextData m;
  m.contents = contents;
  m.textHeight = 1;
  m.referenceWidth = width;
  return m;
}

TEST(MTextLayout, WrapsAtTheReferenceWidth) {
  OdGiTextStyle style = boxStyle();  // every character 1 wide at height 1, blanks too
  struct Case {
    double width;
    std::vector<const wchar_t*> lines;
  } cases[] = {
      {0, {L"AA AA AA AA"}},
      {11, {L"AA AA AA AA"}},
      {10.9, {L"AA AA AA", L"AA"}},
      {5.5, {L"AA AA", L"AA AA"}},
      {4.9, {L"AA", L"AA", L"AA", L"AA"}},
      {1, {L"AA", L"AA", L"AA", L"AA"}},  // a word wider than the text stays whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    OdMTextLayoutResult r = odLayoutMText(boxText(L"AA AA AA AA", c.width), style);
    ASSERT_EQ(r.lineTexts.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(r.lineTexts[i], OdString(c.lines[i]));
    EXPECT_EQ(r.lineCount, static_cast<int>(c.lines.size()));
  }
  // Paragraphs, non-breaking blanks and words of two formats.
  OdMTextLayoutResult r = odLayoutMText(boxText(L"AA\\~AA AA{\\C1;AA}\\PA", 6), style);
  ASSERT_EQ(r.lineTexts.size(), 3u);
  EXPECT_EQ(r.lineTexts[0], OdString(L"AA AA"));
  EXPECT_EQ(r.lineTexts[1], OdString(L"AAAA"));
  EXPECT_EQ(r.lineTexts[2], OdString(L"A"));
  EXPECT_DOUBLE_EQ(r.actualWidth, 5);
}

// Words are measured once per look of them: the same word in another width factor or tracking
// (or plain again) has its own width, whatever was measured before.
TEST(MTextLayout, RepeatedWordsKeepTheWidthOfTheirFormat) {
  OdGiTextStyle style = boxStyle();
  struct Case {
    const wchar_t* contents;
    double width;
  } cases[] = {
      {L"AA AA", 5},          {L"{\\W2;AA} AA", 7},   {L"AA {\\W0.5;AA}", 4},
      {L"{\\T2;AA} AA", 7}, {L"AA AA", 5},           {L"{\\W2;AA} {\\W2;AA}", 9},
  };
  for (const Case& c : cases) {
    OdMTextLayoutResult r = odLayoutMText(boxText(c.contents), style);
    EXPECT_DOUBLE_EQ(r.actualWidth, c.width) << utf8(c.contents);
  }
}

TEST(MTextLayout, LineSpacing) {
  OdGiTextStyle style = boxStyle();
  auto baselines = [&](const OdMTextData& m) {
    std::vector<double> ys;
    OdMTextLayoutResult r = odLayoutMText(m, style);
    for (const OdMTextFragment& f : r.fragments) ys.push_back(f.position.y);
    return ys;
  };
  OdMTextData m = boxText(L"A\\PA\\PA");
  std::vector<double> ys = baselines(m);
  ASSERT_EQ(ys.size(), 3u);
  EXPECT_NEAR(ys[0], -1, 1e-12);  // top left at the location: the first baseline a height below
  EXPECT_NEAR(ys[1], -1 - 5.0 / 3, 1e-12);
  EXPECT_NEAR(ys[2], -1 - 10.0 / 3, 1e-12);
  m.lineSpacingFactor = 2;
  ys = baselines(m);
  EXPECT_NEAR(ys[2], -1 - 20.0 / 3, 1e-12);

  // At least: a taller line moves away from its neighbours; exactly: it does not.
  m = boxText(L"A\\P{\\H2x;A}\\PA");
  ys = baselines(m);
  EXPECT_NEAR(ys[1], -1 - 10.0 / 3, 1e-12);
  EXPECT_NEAR(ys[2], -1 - 20.0 / 3, 1e-12);
  m.lineSpacingStyle = 2;
  ys = baselines(m);
  EXPECT_NEAR(ys[1], -1 - 5.0 / 3, 1e-12);
  EXPECT_NEAR(ys[2], -1 - 10.0 / 3, 1e-12);

  // An empty paragraph is a line of its own.
  m = boxText(L"A\\P\\PA");
  ys = baselines(m);
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_NEAR(ys[1], -1 - 10.0 / 3, 1e-12);
}

TEST(MTextLayout, AttachmentPoints) {
  OdGiTextStyle style = boxStyle();
  // Two lines in a box 10 wide: the box is 10 x (1 + 5/3), plus the descender of "g".
  const double h = 1 + 5.0 / 3 + 2.0 / 6;
  for (int a = 1; a <= 9; ++a) {
    SCOPED_TRACE("attachment " + std::to_string(a));
    OdMTextData m = boxText(L"AA\\PAg", 10);
    m.location = OdGePoint3d(100, 50, 0);
    m.attachment = a;
    OdMTextLayoutResult r = odLayoutMText(m, style);
    double left = 100 - ((a - 1) % 3) * 5.0;
    double top = 50 + ((a - 1) / 3) * h / 2;
    EXPECT_NEAR(r.width, 10, 1e-12);
    EXPECT_NEAR(r.height, h, 1e-12);
    EXPECT_NEAR(r.boundingPoints[0].x, left, 1e-9);
    EXPECT_NEAR(r.boundingPoints[0].y, top, 1e-9);
    EXPECT_NEAR(r.boundingPoints[3].x, left + 10, 1e-9);
    EXPECT_NEAR(r.boundingPoints[3].y, top - h, 1e-9);
    // Lines take the alignment of the attachment's column.
    ASSERT_EQ(r.fragments.size(), 2u);
    double lineLeft = left + ((a - 1) % 3) * (10 - 2) / 2.0;
    EXPECT_NEAR(r.fragments[0].position.x, lineLeft, 1e-9);
    EXPECT_NEAR(r.fragments[0].position.y, top - 1, 1e-9);
    EXPECT_TRUE(r.extents.contains(r.fragments[1].position));
  }
}

TEST(MTextLayout, FragmentsAreRunsOfOneFormat) {
  OdGiTextStyle style = boxStyle();
  OdMTextData m = boxText(L"AA{\\C1;\\L AA} A{\\H2x;A}^IA\\W2;A");
  m.location = OdGePoint3d(1, 2, 0);
  OdMTextLayoutResult r = odLayoutMText(m, style);
  ASSERT_EQ(r.fragments.size(), 6u);
  EXPECT_EQ(r.fragments[0].text, OdString(L"AA"));
  EXPECT_EQ(r.fragments[1].text, OdString(L" AA"));
  EXPECT_EQ(r.fragments[1].format.colorIndex, 1);
  EXPECT_TRUE(r.fragments[1].style.isUnderlined());
  EXPECT_EQ(r.fragments[2].text, OdString(L" A"));
  EXPECT_EQ(r.fragments[3].text, OdString(L"A"));
  EXPECT_NEAR(r.fragments[3].upVector.length(), 2, 1e-12);
  // The line is as high as its tallest word; the others sit on the same baseline.
  EXPECT_NEAR(r.fragments[0].position.y, 2 - 2, 1e-12);
  EXPECT_NEAR(r.fragments[3].position.y, 2 - 2, 1e-12);
  EXPECT_NEAR(r.fragments[2].position.x, 1 + 5, 1e-12);
  // The tab goes to the next stop, 4 heights apart.
  EXPECT_NEAR(r.fragments[4].position.x, 1 + 12, 1e-12);
  EXPECT_NEAR(r.fragments[5].position.x, 1 + 13, 1e-12);
  EXPECT_NEAR(r.fragments[5].direction.length(), 2, 1e-12);  // width factor 2
  EXPECT_EQ(r.lineTexts[0], OdString(L"AA AA AA\tAA"));
  // Every fragment is laid out as raw text in its style.
  for (const OdMTextFragment& f : r.fragments) EXPECT_EQ(f.text.find(L'\\'), -1);
}

TEST(MTextLayout, InlineAlignmentInTheLine) {
  OdGiTextStyle style = boxStyle();
  OdMTextLayoutResult r = odLayoutMText(boxText(L"{\\H2x;A}{\\A1;A}{\\A2;A}A"), style);
  ASSERT_EQ(r.fragments.size(), 4u);
  double base = r.fragments[0].position.y;
  EXPECT_NEAR(r.fragments[1].position.y, base + 0.5, 1e-12);  // centred on the line
  EXPECT_NEAR(r.fragments[2].position.y, base + 1, 1e-12);    // top of the line
  EXPECT_NEAR(r.fragments[3].position.y, base, 1e-12);
}

TEST(MTextLayout, Stacks) {
  OdGiTextStyle style = boxStyle();
  OdMTextLayoutResult r = odLayoutMText(boxText(L"A\\SAA/A;A\\SA^A;\\SA#A;"), style);
  // The fraction: its parts centred over and under a bar at half the line height.
  std::vector<const OdMTextFragment*> stacked;
  for (const OdMTextFragment& f : r.fragments) if (f.stacked) stacked.push_back(&f);
  ASSERT_EQ(stacked.size(), 6u);
  ASSERT_EQ(r.segments.size(), 2u);  // the bar of "/" and the slash of "#"
  const OdMTextSegment& bar = r.segments[0];
  EXPECT_NEAR(bar.start.y, -0.5, 1e-12);
  EXPECT_NEAR(bar.start.x, 1, 1e-12);
  EXPECT_NEAR(bar.end.x, 1 + 2.2, 1e-12);  // the wider part and a little room on each side
  EXPECT_NEAR(stacked[0]->position.y, -0.5 + 0.2, 1e-12);
  EXPECT_NEAR(stacked[1]->position.y, -0.5 - 0.2 - 1, 1e-12);
  EXPECT_NEAR(stacked[0]->position.x, 1.1, 1e-12);
  EXPECT_NEAR(stacked[1]->position.x, 1.6, 1e-12);  // the narrower part is centred
  // The tolerance stack: both parts start at the left, no bar.
  EXPECT_NEAR(stacked[2]->position.x, stacked[3]->position.x, 1e-12);
  EXPECT_EQ(r.lineTexts[0], OdString(L"AAA/AAA^AA#A"));
  EXPECT_EQ(odMTextPlainText(L"A\\SAA/A;"), OdString(L"AAA/A"));
}

TEST(MTextLayout, ParagraphAlignmentAndIndents) {
  OdGiTextStyle style = boxStyle();
  OdMTextLayoutResult r = odLayoutMText(boxText(L"\\pxqc;AA\\P\\pxqr;AA\\P\\pxql,i1,l2;AA AA AA", 10), style);
  ASSERT_GE(r.fragments.size(), 4u);
  EXPECT_NEAR(r.fragments[0].position.x, 4, 1e-12);
  EXPECT_NEAR(r.fragments[1].position.x, 8, 1e-12);
  EXPECT_NEAR(r.fragments[2].position.x, 3, 1e-12);  // first line: left indent 2 plus 1
  ASSERT_EQ(r.lineTexts.size(), 4u);                 // 10 - 3 leaves room for two words only
  EXPECT_EQ(r.lineTexts[2], OdString(L"AA AA"));
  EXPECT_NEAR(r.fragments.back().position.x, 2, 1e-12);

  // Justified: the words of every line but the last spread to both edges.
  r = odLayoutMText(boxText(L"\\pxqj;AA AA AA AA", 10.5), style);
  ASSERT_EQ(r.lineTexts.size(), 2u);
  ASSERT_EQ(r.fragments.size(), 4u);
  EXPECT_NEAR(r.fragments[1].position.x, 4.25, 1e-12);
  EXPECT_NEAR(r.fragments[2].position.x, 10.5 - 2, 1e-12);
  EXPECT_NEAR(r.fragments[3].position.x, 0, 1e-12);
}

TEST(MTextLayout, Columns) {
  OdGiTextStyle style = boxStyle();
  OdMTextData m = boxText(L"A\\PA\\PA\\PA\\PA");
  m.columnType = 1;
  m.columnCount = 2;
  m.columnWidth = 5;
  m.columnGutter = 1;
  m.columnHeight = 4;  // room for two lines: 1 + 5/3
  OdMTextLayoutResult r = odLayoutMText(m, style);
  ASSERT_EQ(r.fragments.size(), 5u);
  EXPECT_EQ(r.columnCount, 2);
  EXPECT_EQ(r.fragments[1].column, 0);
  EXPECT_EQ(r.fragments[2].column, 1);
  EXPECT_NEAR(r.fragments[2].position.x, 6, 1e-12);
  EXPECT_NEAR(r.fragments[2].position.y, -1, 1e-12);
  EXPECT_EQ(r.fragments[4].column, 1);  // a static text's last column takes the rest
  EXPECT_NEAR(r.width, 11, 1e-12);

  m.columnType = 2;  // dynamic columns are added as the text needs them
  r = odLayoutMText(m, style);
  EXPECT_EQ(r.columnCount, 3);
  EXPECT_NEAR(r.fragments[4].position.x, 12, 1e-12);

  m.columnHeights = {10, 1};  // manual heights
  r = odLayoutMText(m, style);
  EXPECT_EQ(r.fragments[4].column, 0);

  m = boxText(L"A\\NA");  // a column break
  m.columnType = 2;
  m.columnCount = 2;
  m.columnWidth = 5;
  m.columnGutter = 1;
  m.columnHeight = 40;
  r = odLayoutMText(m, style);
  ASSERT_EQ(r.fragments.size(), 2u);
  EXPECT_EQ(r.fragments[1].column, 1);
  EXPECT_NEAR(r.fragments[1].position.y, -1, 1e-12);
}

TEST(MTextLayout, DirectionAndNormal) {
  OdGiTextStyle style = boxStyle();
  OdMTextData m = boxText(L"AA");
  m.direction = OdGeVector3d(0, 2, 0);  // the text runs up
  m.location = OdGePoint3d(10, 0, 0);
  OdMTextLayoutResult r = odLayoutMText(m, style);
  ASSERT_EQ(r.fragments.size(), 1u);
  EXPECT_NEAR(r.fragments[0].position.x, 11, 1e-12);  // a height to the right of the top left
  EXPECT_NEAR(r.fragments[0].position.y, 0, 1e-12);
  EXPECT_NEAR(r.fragments[0].direction.y, 1, 1e-12);
  EXPECT_NEAR(r.fragments[0].upVector.x, -1, 1e-12);

  m.direction = OdGeVector3d();
  m.rotation = OdaPI;
  r = odLayoutMText(m, style);
  EXPECT_NEAR(r.fragments[0].direction.x, -1, 1e-12);
  EXPECT_NEAR(r.boundingPoints[1].x, 8, 1e-12);

  m.rotation = 0;
  m.normal = OdGeVector3d(0, 0, -1);
  r = odLayoutMText(m, style);
  EXPECT_NEAR(r.fragments[0].direction.x, -1, 1e-12);  // seen from below
}

TEST(MTextLayout, OddInputDoesNotBreakTheLayout) {
  OdGiTextStyle style = boxStyle();
  for (const wchar_t* text : {L"", L"\\P", L"\\P\\P\\P", L"{{{{", L"}}}}", L"\\S;", L"\\S/;", L"^", L"\\", L"\\pt;",
                              L"\\H0;\\W-1;\\T0;\\Q1e308;A", L"\\H1e300x;A", L"\\C999;A", L"\\fnosuchfont;A"}) {
    SCOPED_TRACE(utf8(text));
    OdMTextData m = boxText(text, 3);
    m.textHeight = 0;        // not positive: 1
    m.lineSpacingFactor = -1;
    OdMTextLayoutResult r = odLayoutMText(m, style);
    EXPECT_GE(r.lineCount, 1);
    for (const OdMTextFragment& f : r.fragments) {
      EXPECT_TRUE(std::isfinite(f.position.x) && std::isfinite(f.position.y));
      EXPECT_NE(f.style.getFont(), nullptr);
    }
  }
}

// Random contents made of code characters: parsing, the plain text and the layout always end,
// without a crash and with finite positions.
TEST(MTextLayout, RandomCodesNeverBreakIt) {
  OdGiTextStyle style = boxStyle();
  const std::wstring alphabet = L"\\\\{}^%;|/#PNSHWCcfFLlOoKkAQTUM+-0123456789.xX AIJ\u3042";
  std::mt19937 rng(7);
  for (int round = 0; round < 1500; ++round) {
    std::wstring text;
    int length = static_cast<int>(rng() % 60);
    for (int i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
    OdMTextData m = boxText(text.c_str(), (rng() % 3) * 4.0);
    m.columnType = static_cast<int>(rng() % 3);
    m.columnCount = static_cast<int>(rng() % 3);
    m.columnWidth = 5;
    m.columnHeight = (rng() % 2) * 3.0;
    odMTextPlainText(OdString(text));
    OdMTextLayoutResult r = odLayoutMText(m, style);
    for (const OdMTextFragment& f : r.fragments)
      ASSERT_TRUE(std::isfinite(f.position.x) && std::isfinite(f.position.y)) << utf8(OdString(text));
    std::vector<OdTextChar> chars;
    odDecodeTextCodes(text.c_str(), -1, false, chars);
  }
}

// The MTEXT entities of the samples as ezdxf reads them: contents, properties, plain text and the
// height the CAD program stored.
struct SampleMText {
  std::string file;
  OdString contents;
  OdMTextData data;
  std::vector<OdString> plain;
  double storedHeight = 0;
  int flowDirection = 1;
  OdString styleFont;
};

OdString fromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return OdCharMapper::utf8ToWide(bytes);
}

const std::vector<SampleMText>& sampleMTexts() {
  static std::vector<SampleMText> out;
  static bool read = false;
  if (read) return out;
  read = true;
  if (!haveEzdxf()) return out;
  const char* script = R"(import sys, ezdxf
from ezdxf.tools.text import plain_mtext
def h(s): return s.encode('utf-8').hex() or '-'
for name in sys.argv[1:]:
    doc = ezdxf.readfile(name)
    for e in doc.entitydb.values():
        if e.dxftype() != 'MTEXT' or e.is_virtual is False and False: continue
        style = doc.styles.get(e.dxf.style)
        font = style.dxf.font if style is not None else ''
        c = e.columns if e.has_columns else None
        height = c.total_height if c and c.total_height else 0.0
        d = e.dxf
        print(name, h(e.text), h(font), d.char_height, d.get('width', 0.0), d.attachment_point,
              d.get('line_spacing_style', 1), d.get('line_spacing_factor', 1.0), height,
              d.get('flow_direction', 1), int(c.column_type) if c else 0, c.count if c else 0,
              c.width if c else 0.0, c.gutter_width if c else 0.0, c.defined_height if c else 0.0,
              ','.join(str(x) for x in c.heights) if c and c.heights else '-',
              ' '.join(h(p) for p in plain_mtext(e.text, split=True, tabsize=1)) or '-')
)";
  std::vector<std::string> files;
  for (const char* f : {"ezdxf_mtext_columns_R2018.dxf", "ezdxf_mtext_complex_inline_codes.dxf",
                        "acadsharp_sample_AC1032_ascii.dxf", "ezdxf_colors.dxf"})
    files.push_back(samplesDir() + "/dxf/" + f);
  std::istringstream lines(runPython(script, files));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream ls(line);
    SampleMText s;
    std::string contents, font;
    ls >> s.file >> contents >> font >> s.data.textHeight >> s.data.referenceWidth >> s.data.attachment >>
        s.data.lineSpacingStyle >> s.data.lineSpacingFactor >> s.storedHeight >> s.flowDirection >>
        s.data.columnType >> s.data.columnCount >> s.data.columnWidth >> s.data.columnGutter >> s.data.columnHeight;
    std::string heights;
    ls >> heights;
    if (heights != "-") {
      std::istringstream hs(heights);
      for (std::string v; std::getline(hs, v, ',');) s.data.columnHeights.push_back(std::stod(v));
    }
    s.contents = contents == "-" ? OdString() : fromHex(contents);
    s.data.contents = s.contents;
    s.styleFont = font == "-" ? OdString() : fromHex(font);
    std::string part;
    while (ls >> part) s.plain.push_back(part == "-" ? OdString() : fromHex(part));
    out.push_back(std::move(s));
  }
  return out;
}

TEST(MTextSamples, PlainTextAgreesWithEzdxf) {
  KV_REQUIRE_TOOL(haveEzdxf(), "python3-ezdxf");
  const std::vector<SampleMText>& samples = sampleMTexts();
  ASSERT_FALSE(samples.empty()) << "ezdxf read no MTEXT from the samples in " << samplesDir();
  EXPECT_GE(samples.size(), 30u);
  for (const SampleMText& s : samples) {
    SCOPED_TRACE(s.file + ": " + utf8(s.contents).substr(0, 60));
    // The text kit's plain text and the database's (OdDbMText::text) are one.
    for (OdString mine : {odMTextPlainText(s.contents), OdDbMText::plainText(s.contents)}) {
      mine.replace(L"\t", L" ");  // ezdxf writes a tab as blanks
      std::vector<OdString> parts = split(mine, L"\n");
      if (s.plain.empty()) {
        EXPECT_TRUE(mine.isEmpty());
        continue;
      }
      ASSERT_EQ(parts.size(), s.plain.size()) << utf8(mine);
      // ezdxf leaves "\U+XXXX" escapes in the text; they are characters.
      for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(utf8(parts[i]), utf8(odTextPlainText(s.plain[i])));
    }
  }
}

// The height of the text as the CAD program stored it (with its Arial) against ours (with the
// installed stand-in for Arial, whose widths match Arial's).
TEST(MTextSamples, HeightsAgreeWithTheStoredOnes) {
  KV_REQUIRE_TOOL(haveWindowsFontMetrics(), "fonts-liberation2");
  KV_REQUIRE_TOOL(haveEzdxf(), "python3-ezdxf");
  const std::vector<SampleMText>& samples = sampleMTexts();
  ASSERT_FALSE(samples.empty()) << "ezdxf read no MTEXT from the samples in " << samplesDir();
  int compared = 0;
  for (const SampleMText& s : samples) {
    // Texts in columns store the column height; vertical texts are left out.
    if (s.storedHeight <= 0 || s.data.columnCount > 1 || s.flowDirection == 3) continue;
    SCOPED_TRACE(s.file + ": " + utf8(s.contents).substr(0, 60));
    OdGiTextStyle style;
    style.setFileName(s.styleFont);
    OdMTextLayoutResult r = odLayoutMText(s.data, style);
    // Within a twentieth of a line.
    EXPECT_NEAR(r.height, s.storedHeight, 0.05 * s.data.textHeight * 5 / 3) << r.lineCount << " lines";
    ++compared;
  }
  EXPECT_GE(compared, 10);
}

// The texts in columns: every column but a static text's last keeps to the column height, and the
// text takes no more columns than it has.
TEST(MTextSamples, ColumnsKeepTheirHeight) {
  KV_REQUIRE_TOOL(haveEzdxf(), "python3-ezdxf");
  const std::vector<SampleMText>& samples = sampleMTexts();
  ASSERT_FALSE(samples.empty()) << "ezdxf read no MTEXT from the samples in " << samplesDir();
  int compared = 0;
  for (const SampleMText& s : samples) {
    if (s.data.columnCount < 2) continue;
    SCOPED_TRACE(s.file + ": columns " + std::to_string(s.data.columnType));
    OdGiTextStyle style;
    style.setFileName(s.styleFont);
    OdMTextLayoutResult r = odLayoutMText(s.data, style);
    EXPECT_LE(r.columnCount, s.data.columnCount);
    EXPECT_GE(r.columnCount, 2);
    for (const OdMTextFragment& f : r.fragments) {
      double limit = f.column < static_cast<int>(s.data.columnHeights.size()) && s.data.columnHeights[f.column] > 0
                         ? s.data.columnHeights[f.column]
                         : s.data.columnHeight;
      if (f.column + 1 < r.columnCount) {
        EXPECT_LE(-f.y, limit);
      }
      EXPECT_NEAR(f.x - f.column * (s.data.columnWidth + s.data.columnGutter), 0, s.data.columnWidth);
    }
    ++compared;
  }
  EXPECT_EQ(compared, 3);
}

}  // namespace
