// Single-line text: control codes, measuring, the alignments of TEXT entities, their bounding
// points, and drawing as the conveyor receives texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kit/kernel/OdCharMapper.h"
#include "kit/text/OdFontServices.h"
#include "kit/text/OdShxFont.h"
#include "kit/text/OdTextLayout.h"
#include "kit/text/OdTrueTypeFont.h"
#include "tests/kit_text/TextTestSupport.h"

namespace {

void expectPoint(const OdGePoint3d& p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

OdString decode(const wchar_t* text, bool raw = false) {
  std::vector<OdTextChar> chars;
  odDecodeTextCodes(text, -1, raw, chars);
  std::wstring s;
  for (const OdTextChar& c : chars) s += c.ch;
  return OdString(s);
}

TEST(TextCodes, SpecialCharacters) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"%%c25", L"\u00D825"},     {L"%%C25", L"\u00D825"},   {L"%%P0.5", L"\u00B10.5"},
      {L"45%%d", L"45\u00B0"},     {L"100%%%", L"100%"},      {L"%%065BC", L"ABC"},
      {L"%%000X", L"%%000X"},      {L"50%", L"50%"},          {L"%%", L"%%"},
      {L"a%%12", L"a%%12"},        {L"%%x", L"%%x"},          {L"\\U+00D8x", L"\u00D8x"},
      {L"\\U+00G8", L"\\U+00G8"},  {L"\\M+182A0", L"\u3042"}, {L"%%uab%%u", L"ab"},
      {L"%%o%%k", L""},            {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.in), OdString(c.out)) << OdCharMapper::wideToUtf8(c.in);
  EXPECT_EQ(decode(L"%%d\\U+00D8", true), OdString(L"%%d\\U+00D8"));  // raw text is taken as it is
  EXPECT_EQ(odTextPlainText(L"%%UØ%%c %%u50%%%"), OdString(L"ØØ 50%"));
}

TEST(TextCodes, DecorationSwitches) {
  std::vector<OdTextChar> chars;
  odDecodeTextCodes(L"a%%ub%%oc%%ud%%ke", -1, false, chars);
  ASSERT_EQ(chars.size(), 5u);
  bool u[] = {false, true, true, false, false}, o[] = {false, false, true, true, true},
       k[] = {false, false, false, false, true};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(chars[i].underline, u[i]) << i;
    EXPECT_EQ(chars[i].overline, o[i]) << i;
    EXPECT_EQ(chars[i].strike, k[i]) << i;
  }
  odDecodeTextCodes(L"abc", 2, false, chars);  // a length stops early
  EXPECT_EQ(chars.size(), 2u);
}

TEST(TextLine, MeasuresWithFontWidthFactorAndTracking) {
  OdGiTextStyle style = boxStyle();
  OdTextLine line;
  line.layout(L"AgA", -1, false, style);
  EXPECT_DOUBLE_EQ(line.width(), 3.0);  // three cells of 6 units, capitals 6 high
  EXPECT_DOUBLE_EQ(line.descent(), 2.0 / 6);
  EXPECT_DOUBLE_EQ(line.ascent(), 1.0);
  ASSERT_EQ(line.glyphs().size(), 3u);
  EXPECT_DOUBLE_EQ(line.glyphs()[1].x, 1.0);
  EXPECT_NEAR(line.inkExtents().minPoint().y, -2.0 / 6, 1e-12);
  EXPECT_NEAR(line.box().minPoint().y, -2.0 / 6, 1e-12);
  EXPECT_NEAR(line.box().maxPoint().y, 1.0, 1e-12);
  line.layout(L"AA", -1, false, style, 2.0);
  EXPECT_DOUBLE_EQ(line.width(), 4.0);
  style.setTrackingPercent(1.5);
  line.layout(L"AA", -1, false, style);
  EXPECT_DOUBLE_EQ(line.width(), 3.0);
  line.layout(L"", -1, false, style);
  EXPECT_EQ(line.width(), 0);
  EXPECT_FALSE(line.inkExtents().isValidExtents());
}

// Every alignment of "AA" (6 wide at height 3, descent 1) placed at the alignment point (10, 20).
TEST(TextEntity, EveryAlignment) {
  OdGiTextStyle style = boxStyle();
  struct Case {
    int h, v;
    double x, y;  // start of the baseline
  } cases[] = {
      {0, 0, 1, 2},     {1, 0, 7, 20},    {2, 0, 4, 20},    {4, 0, 7, 19},
      {0, 1, 10, 21},   {1, 1, 7, 21},    {2, 1, 4, 21},
      {0, 2, 10, 18.5}, {1, 2, 7, 18.5},  {2, 2, 4, 18.5},
      {0, 3, 10, 17},   {1, 3, 7, 17},    {2, 3, 4, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("horizontal " + std::to_string(c.h) + " vertical " + std::to_string(c.v));
    OdTextData t;
    t.text = L"AA";
    t.height = 3;
    t.position = OdGePoint3d(1, 2, 0);
    t.alignmentPoint = OdGePoint3d(10, 20, 0);
    t.horizontalMode = c.h;
    t.verticalMode = c.v;
    OdTextPlacement p = odLayoutText(t, style);
    expectPoint(p.position, c.x, c.y);
    EXPECT_NEAR(p.direction.length(), 3, 1e-12);
    EXPECT_NEAR(p.upVector.length(), 3, 1e-12);
    expectPoint(p.boundingPoints[0], c.x, c.y + 3);
    expectPoint(p.boundingPoints[1], c.x + 6, c.y + 3);
    expectPoint(p.boundingPoints[2], c.x, c.y);
    expectPoint(p.boundingPoints[3], c.x + 6, c.y);
    expectPoint(p.extents.minPoint(), c.x, c.y);
    expectPoint(p.extents.maxPoint(), c.x + 6, c.y + 3);
  }
}

// The placement alone gives the text call the arguments of the whole layout, to the bit, for
// every alignment, turned, mirrored, obliqued, in a tilted plane and with codes in the text.
TEST(TextEntity, PlacementAloneGivesTheTextCallOfTheWholeLayout) {
  OdGiTextStyle style = boxStyle();
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (int h : {0, 1, 2, 3, 4, 5})
    for (int v : {0, 1, 2, 3}) {
      SCOPED_TRACE("horizontal " + std::to_string(h) + " vertical " + std::to_string(v));
      OdTextData t;
      t.text = L"A%%dA";
      t.height = 2.5;
      t.widthFactor = 0.8;
      t.rotation = 0.7;
      t.oblique = 0.2;
      t.backward = v == 1;
      t.upsideDown = h == 2;
      t.normal = OdGeVector3d(0.2, -0.1, 0.97).normal();
      t.position = OdGePoint3d(1.5, -2, 0.25);
      t.alignmentPoint = OdGePoint3d(10, 20, 0.25);
      t.horizontalMode = h;
      t.verticalMode = v;
      const OdTextPlacement whole = odLayoutText(t, style), placed = odLayoutText(t, style, true);
      EXPECT_TRUE(same(whole.position, placed.position));
      EXPECT_TRUE(same(whole.direction, placed.direction));
      EXPECT_TRUE(same(whole.upVector, placed.upVector));
      EXPECT_TRUE(same(whole.normal, placed.normal));
      EXPECT_TRUE(same(whole.height, placed.height));
      EXPECT_TRUE(same(whole.widthFactor, placed.widthFactor));
      EXPECT_TRUE(same(whole.rotation, placed.rotation));
      EXPECT_TRUE(same(whole.style.textSize(), placed.style.textSize()));
      EXPECT_TRUE(same(whole.style.xScale(), placed.style.xScale()));
      EXPECT_TRUE(same(whole.style.obliquingAngle(), placed.style.obliquingAngle()));
      EXPECT_EQ(whole.style.isBackward(), placed.style.isBackward());
      EXPECT_EQ(whole.style.isUpsideDown(), placed.style.isUpsideDown());
      EXPECT_EQ(whole.style.getFont(), placed.style.getFont());
      // Texts placed by their width are measured all the same.
      EXPECT_EQ(placed.extents.isValidExtents(), h != 0 || v != 0);
    }
}

TEST(TextEntity, AlignedAndFitFillTheBaseline) {
  OdGiTextStyle style = boxStyle();
  OdTextData t;
  t.text = L"AA";
  t.height = 3;
  t.position = OdGePoint3d(1, 2, 0);
  t.alignmentPoint = OdGePoint3d(13, 2, 0);
  t.rotation = 1.0;  // ignored: the two points give the direction

  t.horizontalMode = 3;  // aligned: twice as long, so twice as high
  OdTextPlacement aligned = odLayoutText(t, style);
  expectPoint(aligned.position, 1, 2);
  EXPECT_NEAR(aligned.height, 6, 1e-12);
  EXPECT_NEAR(aligned.widthFactor, 1, 1e-12);
  EXPECT_NEAR(aligned.rotation, 0, 1e-12);
  expectPoint(aligned.boundingPoints[1], 13, 8);

  t.horizontalMode = 5;  // fit: the same height, twice as wide
  OdTextPlacement fit = odLayoutText(t, style);
  EXPECT_NEAR(fit.height, 3, 1e-12);
  EXPECT_NEAR(fit.widthFactor, 2, 1e-12);
  EXPECT_NEAR(fit.direction.length(), 6, 1e-12);
  expectPoint(fit.boundingPoints[1], 13, 5);

  t.alignmentPoint = OdGePoint3d(1, 14, 0);  // a vertical baseline turns the text
  fit = odLayoutText(t, style);
  EXPECT_NEAR(fit.rotation, OdaPI2, 1e-12);
  expectPoint(fit.boundingPoints[1], -2, 14);

  t.alignmentPoint = t.position;  // no baseline: drawn as a left-aligned text
  fit = odLayoutText(t, style);
  expectPoint(fit.position, 1, 2);
  EXPECT_NEAR(fit.widthFactor, 1, 1e-12);
}

TEST(TextEntity, RotationMirroringObliquingAndDescenders) {
  OdGiTextStyle style = boxStyle();
  OdTextData t;
  t.text = L"AA";
  t.height = 3;

  t.rotation = OdaPI2;
  OdTextPlacement p = odLayoutText(t, style);
  expectPoint(p.boundingPoints[1], -3, 6);
  expectPoint(p.boundingPoints[3], 0, 6);
  EXPECT_NEAR(p.rotation, OdaPI2, 1e-12);

  t.rotation = 0;
  t.backward = true;  // mirrored in x about the insertion point
  p = odLayoutText(t, style);
  expectPoint(p.boundingPoints[0], 0, 3);
  expectPoint(p.boundingPoints[1], -6, 3);
  EXPECT_TRUE(p.style.isBackward());

  t.horizontalMode = 2;  // right-aligned backward text lies on the far side of its alignment point
  t.alignmentPoint = OdGePoint3d(10, 20, 0);
  p = odLayoutText(t, style);
  expectPoint(p.position, 16, 20);
  expectPoint(p.extents.minPoint(), 10, 20);
  expectPoint(p.extents.maxPoint(), 16, 23);

  t.horizontalMode = 0;
  t.backward = false;
  t.upsideDown = true;
  p = odLayoutText(t, style);
  expectPoint(p.boundingPoints[0], 0, -3);
  expectPoint(p.boundingPoints[3], 6, 0);

  t.upsideDown = false;
  t.oblique = OdaPI / 4;
  p = odLayoutText(t, style);
  expectPoint(p.boundingPoints[0], 3, 3);
  expectPoint(p.boundingPoints[1], 9, 3);
  expectPoint(p.boundingPoints[2], 0, 0);

  t.oblique = 0;
  t.text = L"Ag";
  p = odLayoutText(t, style);
  expectPoint(p.boundingPoints[2], 0, -1);  // the descender of "g" reaches one unit below

  t.text = L"AA";
  t.widthFactor = 0.5;
  p = odLayoutText(t, style);
  expectPoint(p.boundingPoints[1], 3, 3);
  t.widthFactor = -2;  // not positive: 1
  t.height = 0;        // not positive: the style's size, else 1
  p = odLayoutText(t, style);
  expectPoint(p.boundingPoints[1], 2, 1);

  t.height = 3;
  t.widthFactor = 1;
  t.normal = OdGeVector3d(0, 0, -1);  // seen from below: x runs the other way
  t.position = OdGePoint3d(1, 0, 5);
  p = odLayoutText(t, style);
  EXPECT_NEAR(p.position.x, -1, 1e-12);
  EXPECT_NEAR(p.position.z, -5, 1e-12);
  EXPECT_NEAR(p.direction.x, -3, 1e-12);
}

struct RecordingSink : OdTextGeometrySink {
  std::vector<OdGePoint3dArray> strokes;
  std::vector<std::vector<OdGePoint3dArray>> outlines;
  void strokeOut(const OdGePoint3d* points, int count) override {
    strokes.emplace_back(std::vector<OdGePoint3d>(points, points + count));
  }
  void outlineOut(const std::vector<OdGePoint3dArray>& contours) override { outlines.push_back(contours); }
};

TEST(TextDrawing, ShapeFontStrokesAndDecorations) {
  OdGiTextStyle style = boxStyle();
  RecordingSink sink;
  // Height 3, width factor 2: direction 6 long.
  odDrawText(OdGePoint3d(1, 1, 0), OdGeVector3d(6, 0, 0), OdGeVector3d(0, 3, 0), L"%%uA", -1, false, style, sink);
  ASSERT_EQ(sink.strokes.size(), 2u);
  const OdGePoint3dArray& box = sink.strokes[0];
  ASSERT_EQ(box.size(), 5u);
  expectPoint(box[0], 1, 1);
  expectPoint(box[1], 5, 1);
  expectPoint(box[2], 5, 4);
  expectPoint(box[3], 1, 4);
  // The underline runs under the whole cell, a fifth of the height below the baseline.
  expectPoint(sink.strokes[1][0], 1, 0.4);
  expectPoint(sink.strokes[1][1], 7, 0.4);
  EXPECT_TRUE(sink.outlines.empty());

  // The same text as raw text draws the code as characters ("%" is not in the font: "?").
  RecordingSink raw;
  odDrawText(OdGePoint3d(), OdGeVector3d(3, 0, 0), OdGeVector3d(0, 3, 0), L"%%uA", -1, true, style, raw);
  EXPECT_EQ(raw.strokes.size(), 1u);

  // Style decorations underline everything; obliquing leans the glyphs.
  OdGiTextStyle leaning = boxStyle();
  leaning.setObliquingAngle(OdaPI / 4);
  leaning.setOverlined(true);
  RecordingSink lean;
  odDrawText(OdGePoint3d(), OdGeVector3d(3, 0, 0), OdGeVector3d(0, 3, 0), L"A", -1, false, leaning, lean);
  ASSERT_EQ(lean.strokes.size(), 2u);
  expectPoint(lean.strokes[0][2], 5, 3);
  expectPoint(lean.strokes[1][0], 3.6, 3.6);

  OdGePoint3d pts[4];
  odTextBoundingPoints(OdGePoint3d(), OdGeVector3d(3, 0, 0), OdGeVector3d(0, 3, 0), L"AA", -1, false, style, pts);
  expectPoint(pts[1], 6, 3);
  OdGeExtents3d ink = odTextInkExtents(OdGePoint3d(), OdGeVector3d(3, 0, 0), OdGeVector3d(0, 3, 0), L"AA", -1, false, style);
  expectPoint(ink.maxPoint(), 5, 3);  // the ink of the second "A" ends 1 before its cell
}

TEST(TextDrawing, TrueTypeGlyphsAreFilledOutlines) {
  std::string path = dejaVuFont("DejaVuSans.ttf");
  KV_REQUIRE_TOOL(!path.empty(), "fonts-dejavu-core");
  OdFontPtr font = odFontServices()->loadFont(OdString(path.c_str()));
  ASSERT_FALSE(font.isNull());
  OdGiTextStyle style;
  style.setFont(L"DejaVu Sans", false, false, 0, 34);
  style.setLoadedFont(font);
  style.setPreLoaded(true);
  RecordingSink sink;
  odDrawText(OdGePoint3d(), OdGeVector3d(10, 0, 0), OdGeVector3d(0, 10, 0), L"o i", -1, false, style, sink);
  ASSERT_EQ(sink.outlines.size(), 2u);   // the blank has no outline
  EXPECT_EQ(sink.outlines[0].size(), 2u);  // outer contour and hole
  EXPECT_EQ(sink.outlines[1].size(), 2u);  // stem and dot
  // Capitals are as high as the text height.
  OdGeExtents3d ink = odTextInkExtents(OdGePoint3d(), OdGeVector3d(10, 0, 0), OdGeVector3d(0, 10, 0), L"H", -1, false, style);
  EXPECT_NEAR(ink.maxPoint().y, 10, 0.01);
  EXPECT_NEAR(ink.minPoint().y, 0, 0.01);
}

// The box of every placed contour point, and the same box taken bit for bit (a zero's sign too).
OdGeExtents3d everyPointBox(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, const wchar_t* text,
                            const OdGiTextStyle& style) {
  OdTextLine line;
  line.layout(text, -1, false, style, 1.0);
  OdTextFrame frame(pos, dir, up, style);
  OdGeExtents3d box;
  for (const OdPlacedGlyph& g : line.glyphs())
    for (const OdGePoint2dArray& c : g.glyph->contours)
      for (const OdGePoint2d& p : c) box.addPoint(frame.point(g.x + p.x * g.sx, g.y + p.y * g.sy));
  for (const OdTextDecorationLine& d : line.decorations()) {
    box.addPoint(frame.point(d.x0, d.y));
    box.addPoint(frame.point(d.x1, d.y));
  }
  return box;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(TextDrawing, InkBoxIsTheBoxOfEveryOutlinePoint) {
  std::string path = dejaVuFont("DejaVuSans.ttf");
  KV_REQUIRE_TOOL(!path.empty(), "fonts-dejavu-core");
  OdFontPtr font = odFontServices()->loadFont(OdString(path.c_str()));
  ASSERT_FALSE(font.isNull());
  OdGiTextStyle plain;
  plain.setFont(L"DejaVu Sans", false, false, 0, 34);
  plain.setLoadedFont(font);
  plain.setPreLoaded(true);
  OdGiTextStyle mirrored = plain;
  mirrored.setBackward(true);
  mirrored.setUpsideDown(true);
  OdGiTextStyle leaning = plain;
  leaning.setObliquingAngle(0.3);
  OdGiTextStyle underlined = plain;
  underlined.setUnderlined(true);
  struct Case {
    const char* name;
    OdGePoint3d pos;
    OdGeVector3d dir, up;
    const OdGiTextStyle* style;
  } cases[] = {
      {"upright", OdGePoint3d(12.5, -3.25, 0), OdGeVector3d(2.5, 0, 0), OdGeVector3d(0, 2.5, 0), &plain},
      {"at the origin", OdGePoint3d(0, 0, 0), OdGeVector3d(1, 0, 0), OdGeVector3d(0, 1, 0), &plain},
      {"negative zero origin", OdGePoint3d(-0.0, -0.0, -0.0), OdGeVector3d(1, 0, 0), OdGeVector3d(0, 1, 0), &plain},
      {"mirrored", OdGePoint3d(-7, 4, 1.5), OdGeVector3d(3, 0, 0), OdGeVector3d(0, 2, 0), &mirrored},
      {"flipped axes", OdGePoint3d(5, 5, 0), OdGeVector3d(-2, 0, 0), OdGeVector3d(0, -2, 0), &plain},
      {"rotated", OdGePoint3d(1, 2, 0), OdGeVector3d(0.6, 0.8, 0), OdGeVector3d(-0.8, 0.6, 0), &plain},
      {"obliqued", OdGePoint3d(1, 2, 0), OdGeVector3d(2, 0, 0), OdGeVector3d(0, 2, 0), &leaning},
      {"underlined", OdGePoint3d(3, 1e6, 0), OdGeVector3d(1e-3, 0, 0), OdGeVector3d(0, 1e-3, 0), &underlined},
  };
  int inkUnmeasured = 0, inkMeasured = 0;
  for (const Case& c : cases)
    for (const wchar_t* text : {L"Wall 12 (north)", L"o i", L"%%u-0.5%%d", L"jaf"}) {
      const OdGeExtents3d expected = everyPointBox(c.pos, c.dir, c.up, text, *c.style);
      const OdGeExtents3d ink = odTextInkExtents(c.pos, c.dir, c.up, text, -1, false, *c.style);
      ASSERT_TRUE(ink.isValidExtents()) << c.name;
      const double got[6] = {ink.minPoint().x, ink.minPoint().y, ink.minPoint().z,
                             ink.maxPoint().x, ink.maxPoint().y, ink.maxPoint().z};
      const double want[6] = {expected.minPoint().x, expected.minPoint().y, expected.minPoint().z,
                              expected.maxPoint().x, expected.maxPoint().y, expected.maxPoint().z};
      for (int k = 0; k < 6; ++k) EXPECT_TRUE(sameBits(got[k], want[k])) << c.name << " " << k << ": " << got[k] << " " << want[k];

      // The bounding points with the ink the measure of both gives (none when the ink lies
      // inside them) span the box of the bounding points and the whole ink.
      OdGePoint3d corners[4];
      const OdGeExtents3d told = odTextBoundsAndInk(c.pos, c.dir, c.up, text, -1, false, *c.style, corners);
      OdGeExtents3d withTold, withWhole;
      for (const OdGePoint3d& p : corners) {
        withTold.addPoint(p);
        withWhole.addPoint(p);
      }
      if (told.isValidExtents()) {
        withTold.addPoint(told.minPoint());
        withTold.addPoint(told.maxPoint());
        ++inkMeasured;
      } else {
        ++inkUnmeasured;
      }
      withWhole.addPoint(ink.minPoint());
      withWhole.addPoint(ink.maxPoint());
      const double span[6] = {withTold.minPoint().x, withTold.minPoint().y, withTold.minPoint().z,
                              withTold.maxPoint().x, withTold.maxPoint().y, withTold.maxPoint().z};
      const double whole[6] = {withWhole.minPoint().x, withWhole.minPoint().y, withWhole.minPoint().z,
                               withWhole.maxPoint().x, withWhole.maxPoint().y, withWhole.maxPoint().z};
      for (int k = 0; k < 6; ++k) EXPECT_TRUE(sameBits(span[k], whole[k])) << c.name << " span " << k;
    }
  // Both ways are taken among the cases.
  EXPECT_GT(inkUnmeasured, 0);
  EXPECT_GT(inkMeasured, 0);
}

// Laying out the same characters again with another style, width factor or text gives that
// layout, not the one before.
TEST(TextLine, EachLayoutFollowsItsOwnStyle) {
  OdGiTextStyle style = boxStyle();
  OdGiTextStyle underlined = style;  // the same font
  underlined.setUnderlined(true);
  OdGiTextStyle spaced = style;
  spaced.setTrackingPercent(2);
  OdTextLine line;
  line.layout(L"AA", -1, false, style, 1.0);
  EXPECT_DOUBLE_EQ(line.width(), 2);
  EXPECT_TRUE(line.decorations().empty());
  line.layout(L"AA", -1, false, underlined, 1.0);
  EXPECT_EQ(line.decorations().size(), 1u);
  line.layout(L"AA", -1, false, spaced, 1.0);
  EXPECT_DOUBLE_EQ(line.width(), 4);
  line.layout(L"AA", -1, false, style, 2.0);
  EXPECT_DOUBLE_EQ(line.width(), 4);
  line.layout(L"AAA", 2, false, style, 1.0);  // a length stops early
  EXPECT_DOUBLE_EQ(line.width(), 2);
  line.layout(L"A%%uA", -1, true, style, 1.0);  // raw: the code is five characters
  EXPECT_EQ(line.glyphs().size(), 5u);
  line.layout(L"A%%uA", -1, false, style, 1.0);
  EXPECT_EQ(line.glyphs().size(), 2u);
  line.layout(L"AA", -1, false, style, 1.0);
  EXPECT_DOUBLE_EQ(line.width(), 2);
  EXPECT_TRUE(line.decorations().empty());
}

// A box measured once is found again only for the same characters laid out the same way, and the
// bounding points taken from it are those of a fresh layout.
TEST(TextLine, RememberedBoxesAnswerOnlyTheirOwnLayout) {
  OdGiTextStyle style = boxStyle();
  OdGiTextStyle spaced = style;
  spaced.setTrackingPercent(2);
  OdGiTextStyle vertical = style;
  vertical.setVertical(true);
  OdTextBoxMemo memo;
  const OdGePoint3d at(1, 2, 0);
  const OdGeVector3d dir(3, 0, 0), up(0, 3, 0);
  OdGePoint3d measured[4];
  odTextBoundsAndInk(at, dir, up, L"AA%%uA", -1, false, style, measured, &memo);
  odTextBoundsAndInk(at, dir, up, L"AA%%uA", -1, false, style, measured, &memo);  // kept once
  EXPECT_EQ(memo.size(), 1u);

  OdTextLine line;
  line.layout(L"AA%%uA", -1, false, style, 1.0);
  const OdGeExtents2d* box = memo.find(L"AA%%uA", -1, false, style, 1.0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->minPoint(), line.box().minPoint());
  EXPECT_EQ(box->maxPoint(), line.box().maxPoint());
  // The characters up to the length or the first zero are the key.
  EXPECT_NE(memo.find(L"AA%%uAxyz", 6, false, style, 1.0), nullptr);
  EXPECT_NE(memo.find(L"AA%%uA\0B", -1, false, style, 1.0), nullptr);
  struct Miss {
    const wchar_t* text;
    int length;
    bool raw;
    const OdGiTextStyle* style;
    double widthFactor;
  };
  const Miss misses[] = {{L"AA%%uA", 5, false, &style, 1.0}, {L"AA%%uB", -1, false, &style, 1.0},
                         {L"AA%%uA", -1, true, &style, 1.0}, {L"AA%%uA", -1, false, &spaced, 1.0},
                         {L"AA%%uA", -1, false, &vertical, 1.0}, {L"AA%%uA", -1, false, &style, 2.0},
                         {nullptr, -1, false, &style, 1.0}};
  for (const Miss& m : misses)
    EXPECT_EQ(memo.find(m.text, m.length, m.raw, *m.style, m.widthFactor), nullptr) << (m.text ? m.text : L"null");

  // Bounding points from the memo and from a layout are the same to the bit.
  OdGePoint3d fromMemo[4], fresh[4];
  odTextBoundingPoints(at, dir, up, L"AA%%uA", -1, false, style, fromMemo, &memo);
  odTextBoundingPoints(at, dir, up, L"AA%%uA", -1, false, style, fresh);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::memcmp(&fromMemo[i], &fresh[i], sizeof fresh[i]), 0) << i;
    EXPECT_EQ(std::memcmp(&fromMemo[i], &measured[i], sizeof fresh[i]), 0) << i;
  }
  memo.clear();
  EXPECT_EQ(memo.size(), 0u);
  EXPECT_EQ(memo.find(L"AA%%uA", -1, false, style, 1.0), nullptr);
}

// Boxes are found whatever order they are asked for in: the order they were remembered (repeats
// included), another order, texts asked for twice or never, and the same characters in two sets
// of settings; each answer is the box of its own text.
TEST(TextLine, RememberedBoxesFoundInAnyOrder) {
  OdGiTextStyle style = boxStyle();
  OdGiTextStyle spaced = style;
  spaced.setTrackingPercent(2);
  const OdGePoint3d at(0, 0, 0);
  const OdGeVector3d dir(1, 0, 0), up(0, 1, 0);
  struct Text {
    std::wstring chars;
    const OdGiTextStyle* style;
  };
  std::vector<Text> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back({std::wstring(1 + i % 7, L'A') + std::to_wstring(i), &style});
  texts.push_back({L"AA", &style});
  texts.push_back({L"AA", &spaced});
  texts.push_back({L"AA", &style});  // a repeat
  texts.push_back({L"", &style});
  OdTextBoxMemo memo;
  OdGePoint3d points[4];
  for (const Text& t : texts) odTextBoundsAndInk(at, dir, up, t.chars.c_str(), -1, false, *t.style, points, &memo);
  EXPECT_EQ(memo.size(), texts.size() - 1);

  auto expectBox = [&](const Text& t) {
    OdTextLine line;
    line.layout(t.chars.c_str(), -1, false, *t.style, 1.0);
    const OdGeExtents2d* box = memo.find(t.chars.c_str(), -1, false, *t.style, 1.0);
    ASSERT_NE(box, nullptr) << t.chars;
    EXPECT_EQ(box->minPoint(), line.box().minPoint()) << t.chars;
    EXPECT_EQ(box->maxPoint(), line.box().maxPoint()) << t.chars;
  };
  std::vector<size_t> orders[3];
  for (size_t i = 0; i < texts.size(); ++i) orders[0].push_back(i);                     // as remembered
  for (size_t i = texts.size(); i-- > 0;) orders[1].push_back(i);                        // backwards
  for (size_t i = 0; i < texts.size(); i += 2) orders[2].insert(orders[2].end(), {i, i, (i * 7) % texts.size()});
  for (const auto& order : orders) {
    for (size_t i : order) expectBox(texts[i]);
    EXPECT_EQ(memo.find(L"AB", -1, false, style, 1.0), nullptr);  // never remembered
  }
}

TEST(TextDrawing, BigFontCharacters) {
  auto bytes = makeBigFont(8, {{0x81, 0x9F}, {0xE0, 0xFC}}, {{0x82A0, {8, 2, 8, 2, 8, 2, -8}}});
  OdShxFontPtr big = OdShxFont::loadFromMemory(bytes.data(), bytes.size(), L"big.shx");
  OdGiTextStyle style = boxStyle();
  style.setLoadedBigFont(big);
  for (OdCodePageId cp : {CP_ANSI_932, CP_UNDEFINED}) {
    style.setCodePage(cp);
    OdTextLine line;
    line.layout(L"A\u3042A", -1, false, style);
    ASSERT_EQ(line.glyphs().size(), 3u);
    EXPECT_EQ(line.glyphs()[1].glyph, &big->shape(0x82A0));
    EXPECT_DOUBLE_EQ(line.glyphs()[1].sx, 1.0 / 8);
    EXPECT_DOUBLE_EQ(line.width(), 1 + 0.5 + 1);
    EXPECT_NEAR(line.inkExtents().maxPoint().y, 1, 1e-12);  // 8 units of the big font: the cap height
  }
}

}  // namespace

// The plane matrices of texts are those of OdGeMatrix3d to the bit, for a normal met again, in
// turns with others, and for normals that differ in the sign of a zero only.
TEST(TextEntity, PlaneMatricesAsTheGeometryKitMakesThem) {
  const OdGeVector3d normals[] = {OdGeVector3d::kZAxis, OdGeVector3d(0, 0, -1), OdGeVector3d(-0.0, 0, 1),
                                  OdGeVector3d(0, -0.0, 1), OdGeVector3d(0.6, 0, 0.8), OdGeVector3d(1e-300, 0, 1),
                                  OdGeVector3d(0, 0, 0), OdGeVector3d(0.01, 0.02, 0.99)};
  auto same = [](const OdGeMatrix3d& a, const OdGeMatrix3d& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (int round = 0; round < 2; ++round) {
    for (const OdGeVector3d& n : normals) {
      for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(std::to_string(n.x) + " " + std::to_string(n.y) + " " + std::to_string(n.z));
        EXPECT_TRUE(same(odTextPlaneToWorld(n), OdGeMatrix3d::planeToWorld(n)));
        EXPECT_TRUE(same(odTextWorldToPlane(n), OdGeMatrix3d::worldToPlane(n)));
      }
    }
  }
}
