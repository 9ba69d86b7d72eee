// The sink's text output: control codes, font faces, metrics, placement and room labels.
#include <cmath>

#include "tests/device/DeviceTestSupport.h"
#include "device/ExGsSimpleDevice.h"
#include "device/GeometryDumper.h"

namespace {

// A font with fixed metrics, as the text kit would report them.
class FakeFont : public OdFont {
 public:
  // The metrics are handed in by the caller, so the tests can work out the expected heights by
  // hand.
  FakeFont(const char* file, bool trueType, double above, double below, double leading)
      : m_trueType(trueType), m_above(above), m_below(below), m_leading(leading) {
    setFileName(OdString(file));
  }
  OdUInt32 getFlags() const override { return m_trueType ? kTrueType : kShx; }
  double getAbove() const override { return m_above; }
  double getBelow() const override { return m_below; }
  double getInternalLeading() const override { return m_leading; }
  double getCapHeight() const override { return m_above; }
  double getSpaceWidth() const override { return 1; }
  // Every character counts as present and shares one default glyph, so no text can fail for want
  // of a character.
  bool hasCharacter(OdChar) const override { return true; }
  const OdTextGlyph& glyph(OdChar, bool) const override { return m_glyph; }

 private:
  bool m_trueType;
  double m_above, m_below, m_leading;
  OdTextGlyph m_glyph;
};

OdGiTextStyle TrueTypeStyle(const char* styleName = "Labels") {
  OdGiTextStyle style;
  style.setStyleName(OdString(styleName));
  style.setFont(OdString("Verdana"), false, false, 0, 0);
  style.setShxFont(false);
  style.setFontFilePath(OdString("/fonts/verdana.ttf"));
  style.setFont(new FakeFont("verdana", true, 0.9, 0.2, 0.1));
  return style;
}

OdGiTextStyle ShxStyle() {
  OdGiTextStyle style;
  style.setStyleName(OdString("Standard"));
  style.setFileName(OdString("romans.shx"));
  style.setShxFont(true);
  style.setFontFilePath(OdString("/fonts/RomanS.shx"));
  // 21 above and 7 below the baseline make a full height of 28, the numbers behind the ratio 28/21
  // that the SHX test expects.
  style.setFont(new FakeFont("romans", false, 21, 7, 0));
  return style;
}

class TextOutputTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Device = CreateSimpleDevice(1, &Writer);
    Sink = static_cast<ExGsSimpleDevice*>(Device.get())->geometrySink();
  }
  // A text of height 2 along a direction given in degrees, width factor 1.
  void Text(const wchar_t* text, const OdGiTextStyle& style, double degrees = 0, OdGePoint3d at = OdGePoint3d(),
            double obliqueDegrees = 90) {
    // The up vector is turned by obliqueDegrees from the direction: 90 gives an upright text, 80
    // leans it 10 degrees forward. Both vectors have length 2, which sets the height and keeps the
    // width factor at 1.
    const double a = degrees * OdaPI / 180, b = (degrees + obliqueDegrees) * OdaPI / 180;
    const OdGeVector3d dir(2 * std::cos(a), 2 * std::sin(a), 0), up(2 * std::cos(b), 2 * std::sin(b), 0);
    // A length of -1 means that the text runs to its terminating zero.
    Sink->textProc(at, dir, up, text, -1, false, &style);
  }
  // Reads the writer afresh and returns all texts filed so far, so a test draws first and calls
  // this afterwards.
  std::vector<FiledText> Texts() { return Filed(Writer).texts; }
  OdGsDevicePtr Device;
  OdGiConveyorGeometryDumper* Sink = nullptr;
};

// FixText changes the string in place and reports underlining through its second argument. The
// wrapper works on a copy and returns UTF-8, so that results compare with plain literals.
std::string Fixed(const wchar_t* in, bool* underline = nullptr) {
  OdString text(in);
  bool u = false;
  FixText(text, u);
  if (underline) *underline = u;
  return OdCharMapper::wideToUtf8(text);
}

}  // namespace

TEST(FixTextTest, ControlCodes) {
  struct Case {
    const wchar_t* in;
    const char* out;
  };
  // A code of three digits gives the character of that number: %%065 is A and %%067 is C, while
  // %%000 stays as it is. A leading comma, digits and semicolon are dropped, repeatedly if need
  // be, so ",12;,3;X" leaves X, but ",1a;" stays because of its letter. Three percent signs make
  // one, which is how "%%%%%c" becomes a percent sign followed by the diameter sign. Parentheses
  // gain a backslash.
  const Case cases[] = {
      {L"%%c25", "\u00D825"},     {L"%%P0.5", "\u00B10.5"},     {L"45%%d", "45\u00B0"},
      {L"100%%%", "100%"},        {L"%%065BC", "ABC"},           {L"%%000X", "%%000X"},
      {L",123;Room", "Room"},     {L",1a;Room", ",1a;Room"},     {L",12;,3;X", "X"},
      {L"a (b)", "a \\(b\\)"},    {L"\\U+2205 5", "\u00D8 5"},   {L"%%oover", "over"},
      {L"|a|e", "|>|>"},          {L"((x))", "\\(\\(x\\)\\)"},  {L"%%%%%%", "%%"},
      {L"%%%%%c", "%\u00D8"},      {L"%%%%067", "C"},            {L"%%u%%U%%o", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Fixed(c.in), c.out) << OdCharMapper::wideToUtf8(OdString(c.in));
  // A code cut short at the end stops the fixes: the leading comma code stays.
  EXPECT_EQ(Fixed(L",1;Room %%12"), ",1;Room %%12");
  // A zero character ends the text.
  OdString zero(std::wstring(L"(a)\0(b)", 7));
  // The string holds 7 characters, including the zero in the middle. The explicit length carries
  // "(b)" into it, and FixText then drops the zero and what follows.
  bool cut = false;
  FixText(zero, cut);
  EXPECT_EQ(OdCharMapper::wideToUtf8(zero), "\\(a\\)");
  bool underline = false;
  EXPECT_EQ(Fixed(L"%%uTitle", &underline), "Title");
  EXPECT_TRUE(underline);
}

// The output takes a style for an SHX one unless its file's extension (after the last dot of the
// file name, not of a folder) is ttf, ttc or otf in any case.
TEST(TextStyleKind, ShxUnlessTheFileIsTrueType) {
  // The file is a wstring rather than a pointer because the last row holds a zero character, which
  // a pointer would cut off.
  struct Case {
    std::wstring file;
    bool shx;
  };
  // The near misses matter most: "a.ttfx" and "x.tt" are not TrueType, a bare ".ttf" is, and a dot
  // in a folder name does not count with either kind of slash. The last row has a zero between
  // "tt" and "f" and must not be read as "ttf".
  const Case cases[] = {
      {L"romans.shx", true},         {L"arial.ttf", false},          {L"ARIAL.TTF", false},
      {L"msgothic.TTC", false},      {L"Font.OtF", false},           {L"noextension", true},
      {L"fonts.ttf/romans", true},   {L"fonts.ttf\\romans", true},  {L"dir/x.ttf", false},
      {L"a.ttfx", true},             {L".ttf", false},               {L"x.tt", true},
      {L"", true},                   {std::wstring(L"x.tt\0f", 6), true},
  };
  for (const Case& c : cases) {
    OdGiTextStyle style;
    style.setFileName(OdString(c.file));
    // setShxFont is not called here, so the answer comes from the file name alone.
    EXPECT_EQ(style.isShxFont(), c.shx) << OdCharMapper::wideToUtf8(OdString(c.file));
  }
}

TEST_F(TextOutputTest, EmptyAndBlankTextsDrawNothing) {
  const OdGiTextStyle style = TrueTypeStyle();
  // The length of 0 decides, even though the pointer leads to three characters.
  Sink->textProc(OdGePoint3d(), OdGeVector3d(2, 0, 0), OdGeVector3d(0, 2, 0), L"abc", 0, false, &style);
  Text(L"    ", style);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(TextOutputTest, TrueTypeMetricsForEveryTextOfTheStyle) {
  const OdGiTextStyle style = TrueTypeStyle();
  Text(L"First", style);
  // A second text of the same style must get the same metrics as the first, whatever the sink
  // keeps about the style in between.
  Text(L"Second", style);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  for (const FiledText& t : texts) {
    EXPECT_NEAR(t.height, 1.4 * 2, 1e-9);
    EXPECT_NEAR(t.record.WidthFactor, 0.95, 1e-9);
    EXPECT_EQ(t.font, "verdana");
    EXPECT_EQ(t.record.Rotation, 0);
    EXPECT_NEAR(t.record.ObliqueAngle, 0, 1e-9);
  }
}

TEST_F(TextOutputTest, ShxMetricsAndFontName) {
  const OdGiTextStyle style = ShxStyle();
  Text(L"Plan", style);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  // 28/21 times the text height of 2 is about 2.667.
  EXPECT_NEAR(texts[0].height, (28.0 / 21.0) * 2, 1e-9);  // full height over height above the baseline
  EXPECT_NEAR(texts[0].record.WidthFactor, 1.15, 1e-9);   // romans is wider
  // Lower case as in the style's file name, although the font path spells it RomanS.shx.
  EXPECT_EQ(texts[0].font, "romans.shx");
}

TEST_F(TextOutputTest, RotationAndObliqueAngle) {
  const OdGiTextStyle style = TrueTypeStyle();
  // Half a degree on either side of horizontal is filed as exactly 0, hence the exact comparisons
  // for the first two texts. At 90 degrees the rotation is kept.
  Text(L"a0", style, 0.5);
  Text(L"a1", style, 359.5);
  Text(L"a2", style, 90);
  // The up vector stands 80 degrees from the direction, so the oblique angle is 90 - 80 = 10.
  Text(L"a3", style, 0, OdGePoint3d(), 80);  // skewed pair
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].record.Rotation, 0);
  EXPECT_EQ(texts[1].record.Rotation, 0);
  EXPECT_NEAR(texts[2].record.Rotation, 90, 1e-6);
  EXPECT_NEAR(texts[3].record.ObliqueAngle, 10, 1e-6);
}

TEST_F(TextOutputTest, LeadingBlanksMoveTheInsertionPoint) {
  const OdGiTextStyle style = TrueTypeStyle();
  Text(L"   Door", style, 0, OdGePoint3d(10, 20, 0));
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  // This is 0.9 x 2.8 = 2.52 for each blank. Three blanks move x from 10 to 17.56; y stays because
  // the text runs horizontally. The blanks themselves are gone from the filed text.
  const double c = 0.9 * (1.4 * 2) * 2 / 2;  // SVG output: 0.9 x height x dir / up
  EXPECT_NEAR(texts[0].record.Position.x, 10 + 3 * c, 1e-9);
  EXPECT_NEAR(texts[0].record.Position.y, 20, 1e-9);
  EXPECT_EQ(Narrow(texts[0].record.Text), "Door");
}

TEST_F(TextOutputTest, TextFixesReachTheModel) {
  const OdGiTextStyle style = TrueTypeStyle();
  Text(L"-B-", style);
  Text(L"-b-", style);
  Text(L"d=\\U+00D8 20", style);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  // The three characters of "-B-" become four, with both hyphens replaced by character 150. The
  // same pattern with a small b is left alone.
  EXPECT_EQ(texts[0].record.Text.getLength(), 4);
  EXPECT_EQ(texts[0].record.Text[0], OdChar(150));
  EXPECT_EQ(texts[0].record.Text[1], L'B');
  EXPECT_EQ(texts[0].record.Text[3], OdChar(150));
  EXPECT_EQ(Narrow(texts[1].record.Text), "-b-");
  EXPECT_EQ(Narrow(texts[2].record.Text), "d=\u00D8 20");
}

TEST_F(TextOutputTest, RoomLabelsBecomeTextNodes) {
  const OdGiTextStyle style = TrueTypeStyle();
  // The label state belongs to the device and is set by hand before drawing. The next text then
  // becomes a node named after RoomLabelText, not after its own "114", and is not filed as a text.
  DeviceState& state = static_cast<ExGsSimpleDevice*>(Device.get())->state();
  state.RoomLabelFound = true;
  state.RoomLabelText = OdString("2_B_114");
  Text(L"114", style, 0, OdGePoint3d(5, 6, 0));
  EXPECT_TRUE(Texts().empty());
  ASSERT_EQ(Writer.TextNodeList.size(), 1u);
  EXPECT_EQ(Narrow(Writer.TextNodeList.front().Text), "2_B_114");
  EXPECT_EQ(Writer.TextNodeList.front().Corner1.x, 5);

  // empty() clears the string here rather than testing it. RoomLabelFound is not set again, so the
  // second text also relies on the first having left it on.
  state.RoomLabelText.empty();  // a label without a name: nothing at all
  Text(L"115", style);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Writer.TextNodeList.size(), 1u);
}

TEST_F(TextOutputTest, UnderlineDecorates) {
  const OdGiTextStyle style = TrueTypeStyle();
  Text(L"%%uTitle", style);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  // The underline code is taken out of the text and survives as the record's decoration.
  EXPECT_EQ(texts[0].record.Decoration, 1);
  EXPECT_EQ(Narrow(texts[0].record.Text), "Title");
}

TEST_F(TextOutputTest, FaceCacheLooksUpIgnoringCase) {
  FontFaceRecord r;
  r.FontName = OdString("Verdana");
  r.TrueType = true;
  // A reference to the sink's own cache: the face inserted here is the one the lookups below
  // search.
  FontFaceCacheType& faces = Sink->fontFaces();
  faces.Insert(OdString("Labels"), r);
  FontFaceRecord found;
  EXPECT_TRUE(CheckFontFace(faces, OdString("LABELS"), found));
  EXPECT_EQ(Narrow(found.FontName), "Verdana");
  EXPECT_FALSE(CheckFontFace(faces, OdString(""), found));
  EXPECT_FALSE(CheckFontFace(faces, OdString("Other"), found));
  // A second device's sink starts without the faces of the first.
  OdGsDevicePtr other = CreateSimpleDevice(1, &Writer);
  // The spelling matches the inserted name exactly, so a miss can only mean that the two sinks
  // keep separate caches.
  EXPECT_FALSE(CheckFontFace(static_cast<ExGsSimpleDevice*>(other.get())->geometrySink()->fontFaces(),
                             OdString("Labels"), found));
}
