// TrueType fonts against FreeType's own figures, and the font services' look-ups and fallbacks.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H

#include "kit/db/DbDatabase.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/text/OdFontServices.h"
#include "kit/text/OdKnownFonts.h"
#include "kit/text/OdShxFont.h"
#include "kit/text/OdTextLayout.h"
#include "kit/text/OdTrueTypeFont.h"
#include "tests/kit_text/TextTestSupport.h"

namespace {

struct FreeTypeFace {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit FreeTypeFace(const std::string& path) {
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, path.c_str(), 0, &face);
  }
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
  double advance(FT_ULong ch) {
    FT_Load_Char(face, ch, FT_LOAD_NO_SCALE);
    return static_cast<double>(face->glyph->advance.x);
  }
  FT_BBox bbox(FT_ULong ch) {
    FT_Load_Char(face, ch, FT_LOAD_NO_SCALE);
    FT_BBox box;
    FT_Outline_Get_BBox(&face->glyph->outline, &box);
    return box;
  }
};

class TrueTypeMetrics : public ::testing::TestWithParam<const char*> {};

TEST_P(TrueTypeMetrics, AgreeWithFreeType) {
  std::string path = dejaVuFont(GetParam());
  KV_REQUIRE_TOOL(!path.empty(), "fonts-dejavu-core");
  OdTrueTypeFontPtr font = OdTrueTypeFont::load(OdString(path.c_str()));
  FreeTypeFace ft(path);
  ASSERT_NE(ft.face, nullptr);
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft.face, FT_SFNT_OS2));
  ASSERT_NE(os2, nullptr);

  EXPECT_EQ(font->unitsPerEm(), ft.face->units_per_EM);
  EXPECT_EQ(font->getAbove(), os2->usWinAscent);
  EXPECT_EQ(font->getBelow(), os2->usWinDescent);
  EXPECT_EQ(font->getHeight(), os2->usWinAscent + os2->usWinDescent);
  EXPECT_EQ(font->getInternalLeading(), os2->usWinAscent + os2->usWinDescent - ft.face->units_per_EM);
  // The cap height from the OS/2 table of version 2 and later, else the top of "H".
  if (os2->version >= 2 && os2->sCapHeight > 0) EXPECT_EQ(font->getCapHeight(), os2->sCapHeight);
  else EXPECT_EQ(font->getCapHeight(), ft.bbox('H').yMax);
  EXPECT_EQ(font->getFamilyName(), OdString(ft.face->family_name));
  EXPECT_TRUE(font->isTrueType());
  EXPECT_FALSE(font->isShx());

  for (OdChar ch : {L'A', L'W', L'i', L' ', L'g', L'0', L'\u00e9'}) {
    SCOPED_TRACE(static_cast<int>(ch));
    const OdTextGlyph& g = font->glyph(ch);
    EXPECT_FALSE(g.missing);
    EXPECT_EQ(g.advance, ft.advance(ch));
    if (ch == L' ') {
      EXPECT_TRUE(g.contours.empty());
      EXPECT_EQ(font->getSpaceWidth(), g.advance);
      continue;
    }
    // The flattened outline lies on the exact outline box (curves to a 1/2000 em tolerance).
    FT_BBox box = ft.bbox(ch);
    double tol = font->unitsPerEm() / 1000.0;
    ASSERT_TRUE(g.bounds.isValidExtents());
    EXPECT_NEAR(g.bounds.minPoint().x, box.xMin, tol);
    EXPECT_NEAR(g.bounds.minPoint().y, box.yMin, tol);
    EXPECT_NEAR(g.bounds.maxPoint().x, box.xMax, tol);
    EXPECT_NEAR(g.bounds.maxPoint().y, box.yMax, tol);
    EXPECT_TRUE(g.filled);
    for (const OdGePoint2dArray& c : g.contours) {
      ASSERT_GE(c.size(), 4u);
      EXPECT_TRUE(c.first().isEqualTo(c.last()));  // closed
    }
  }
  // 'o' has an inner contour (its hole).
  EXPECT_EQ(font->glyph(L'o').contours.size(), 2u);

  // Kerning as the font's kerning table gives it, asked for the first time and again (pairs of
  // ASCII characters and others are remembered apart), the pair's order counting.
  const std::pair<OdChar, OdChar> pairs[] = {{L'A', L'V'}, {L'V', L'A'}, {L'T', L'o'}, {L'A', L'A'},
                                             {L'L', L'T'}, {L'\u00c4', L'V'}, {L'A', L'\u0178'}, {127, L'A'},
                                             {L'A', 0x10FFFD}, {L'y', L'.'}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& [left, right] : pairs) {
      SCOPED_TRACE(std::to_string(left) + " " + std::to_string(right));
      FT_Vector delta{0, 0};
      if (FT_HAS_KERNING(ft.face)) {
        const FT_UInt a = FT_Get_Char_Index(ft.face, left), b = FT_Get_Char_Index(ft.face, right);
        if (a && b) FT_Get_Kerning(ft.face, a, b, FT_KERNING_UNSCALED, &delta);
      }
      EXPECT_EQ(font->kerning(left, right), static_cast<double>(delta.x));
    }
  }
  // Glyphs asked for again are the same glyphs.
  for (OdChar ch : {L'A', L'\u00e9', OdChar(127), OdChar(0)}) EXPECT_EQ(&font->glyph(ch), &font->glyph(ch));

  // A character the font lacks gives the font's replacement glyph, marked missing.
  EXPECT_FALSE(font->hasCharacter(0x10FFFD));
  EXPECT_TRUE(font->glyph(0x10FFFD).missing);
}

INSTANTIATE_TEST_SUITE_P(DejaVu, TrueTypeMetrics,
                         ::testing::Values("DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"));

TEST(TrueTypeFont, UnreadableFilesRaiseErrors) {
  EXPECT_THROW(OdTrueTypeFont::load(L"/nonexistent/font.ttf"), OdError);
  std::string junk = writeTempFile("junk.ttf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  EXPECT_THROW(OdTrueTypeFont::load(OdString(junk.c_str())), OdError);
}

class FontServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.setFindFileHook(nullptr);
    services.setFontFolders(OdStringArray());
  }
  OdStaticRxObject<OdDbFontServices> services;
};

TEST_F(FontServicesTest, FindsFontsInFoldersWithoutRegardToCase) {
  std::string dir = samplesDir();
  KV_REQUIRE_FILE(dir + "/fonts/ezdxf_iso3098.shx");
  services.addFontFolder(OdString((dir + "/fonts").c_str()));
  OdString expected = OdString((dir + "/fonts/ezdxf_iso3098.shx").c_str());
  EXPECT_EQ(services.getFontFilePath(L"ezdxf_iso3098.shx"), expected);
  EXPECT_EQ(services.getFontFilePath(L"EZDXF_ISO3098.SHX"), expected);
  EXPECT_EQ(services.getFontFilePath(L"EZDXF_ISO3098"), expected);  // no extension: ".shx"
  EXPECT_EQ(services.getFontFilePath(L"C:\\Fonts\\ezdxf_iso3098.shx"), expected);  // folder of another system
  EXPECT_EQ(services.getFontFilePath(L"missing.shx"), OdString());
  EXPECT_EQ(services.getFontFilePath(L""), OdString());
}

TEST_F(FontServicesTest, FindsInstalledTrueTypeFiles) {
  KV_REQUIRE_TOOL(!dejaVuFont("DejaVuSans.ttf").empty(), "fonts-dejavu-core");
  OdString path = services.getFontFilePath(L"dejavusans.TTF");
  EXPECT_EQ(odFontFileStem(path), OdString(L"DejaVuSans"));
  EXPECT_EQ(services.getFontFilePath(L"DejaVuSans"), path);  // tried as ".shx", then ".ttf"
}

TEST_F(FontServicesTest, AskTheHostFirstWithTheHintOfTheFontKind) {
  std::vector<std::pair<OdString, int>> asked;
  services.setFindFileHook([&](const OdString& name, OdRxObject*, int hint) {
    asked.emplace_back(name, hint);
    return OdString();
  });
  OdGiTextStyle shx;
  shx.setFileName(L"romans.shx");
  shx.setBigFontFileName(L"bigfont.shx");
  services.loadStyleRec(shx);
  OdGiTextStyle ttf;
  ttf.setFileName(L"arial.ttf");
  services.loadStyleRec(ttf);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], std::make_pair(OdString(L"romans.shx"), 2));
  EXPECT_EQ(asked[1], std::make_pair(OdString(L"bigfont.shx"), 2));
  EXPECT_EQ(asked[2], std::make_pair(OdString(L"arial.ttf"), 3));
}

// The host is asked once per font name (in any case), hint and drawing file; a drawing of
// another file, another hint or an asker that is no drawing asks again.
TEST_F(FontServicesTest, AsksTheHostOncePerNameHintAndDrawingFile) {
  int asked = 0;
  services.setFindFileHook([&](const OdString& name, OdRxObject*, int) {
    ++asked;
    return OdString(L"/fonts/") + name;
  });
  OdDbDatabasePtr plan = OdDbDatabase::createObject();
  plan->setFilename(L"/drawings/plan.dxf");
  OdDbDatabasePtr other = OdDbDatabase::createObject();
  other->setFilename(L"/elsewhere/plan.dxf");
  OdDbDatabasePtr sameFile = OdDbDatabase::createObject();
  sameFile->setFilename(L"/drawings/plan.dxf");
  OdStaticRxObject<OdRxObject> notADrawing;
  struct Ask {
    const wchar_t* name;
    OdRxObject* asker;
    int hint;
    int askedAfter;
  };
  const Ask asks[] = {
      {L"romans.shx", plan.get(), 2, 1},      {L"ROMANS.SHX", plan.get(), 2, 1},
      {L"romans.shx", sameFile.get(), 2, 1},  {L"romans.shx", other.get(), 2, 2},
      {L"romans.shx", plan.get(), 3, 3},      {L"romans.shx", nullptr, 2, 4},
      {L"romans.shx", nullptr, 2, 4},         {L"romans.shx", &notADrawing, 2, 5},
      {L"romans.shx", &notADrawing, 2, 6},
  };
  for (const Ask& ask : asks) {
    EXPECT_EQ(services.findFontFile(ask.name, ask.asker, ask.hint), OdString(L"/fonts/romans.shx")) << ask.name;
    EXPECT_EQ(asked, ask.askedAfter) << ask.name << " " << ask.hint;
  }
}

TEST_F(FontServicesTest, UsesTheFileTheHostFinds) {
  std::string dir = samplesDir();
  KV_REQUIRE_FILE(dir + "/fonts/ezdxf_iso3098.shx");
  OdString file = OdString((dir + "/fonts/ezdxf_iso3098.shx").c_str());
  services.setFindFileHook([&](const OdString& name, OdRxObject*, int) {
    return name.iCompare(L"isocp.shx") == 0 ? file : OdString();
  });
  OdGiTextStyle style;
  style.setFileName(L"isocp.shx");
  services.loadStyleRec(style);
  EXPECT_EQ(style.fontFilePath(), file);
  OdString fontPath, bigFontPath;
  services.getFontFilePaths(style, nullptr, fontPath, bigFontPath);
  EXPECT_EQ(fontPath, file);
  EXPECT_TRUE(bigFontPath.isEmpty());
  EXPECT_TRUE(style.getFont()->isShx());
  EXPECT_EQ(style.getFont()->getAbove(), 32);
  EXPECT_TRUE(style.isShxFont());
  EXPECT_TRUE(style.isPreLoaded());
}

TEST_F(FontServicesTest, AMissingFontFallsBackToAnInstalledTrueTypeFont) {
  KV_REQUIRE_TOOL(!dejaVuFont("DejaVuSans.ttf").empty(), "fonts-dejavu-core");
  OdGiTextStyle style;
  style.setFileName(L"no_such_font.shx");
  style.setBigFontFileName(L"no_such_bigfont.shx");
  services.loadStyleRec(style);
  OdFont* font = style.getFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->getFileName(), OdString(L"no_such_font"));  // devices name the font asked for
  EXPECT_TRUE(style.fontFilePath().isEmpty());
  EXPECT_EQ(style.getBigFont(), nullptr);
  EXPECT_TRUE(style.isShxFont());
  EXPECT_TRUE(font->isTrueType());
  EXPECT_GT(font->getCapHeight(), 0);
  EXPECT_GT(font->glyph(L'A').advance, 0);

  // A style with no font at all draws with "txt", which is not installed either.
  OdGiTextStyle empty;
  services.loadStyleRec(empty);
  EXPECT_EQ(empty.getFont()->getFileName(), OdString(L"txt"));
}

// Styles whose font is stood in for share one stand-in per font, name asked for and capital
// height: the stand-in reports the name its styles ask for, and one text laid out in one style
// is known in the other.
TEST_F(FontServicesTest, StylesShareTheirStandIn) {
  KV_REQUIRE_TOOL(!dejaVuFont("DejaVuSans.ttf").empty(), "fonts-dejavu-core");
  struct Case {
    const wchar_t* file;
    const wchar_t* reported;
  };
  const Case cases[] = {{L"no_such_font.shx", L"no_such_font"}, {L"NO_SUCH_FONT.shx", L"NO_SUCH_FONT"},
                        {L"other_font.shx", L"other_font"}, {L"", L"txt"}, {L"arial.ttf", L"arial"},
                        {L"nosuch.ttf", L"nosuch"}};
  std::vector<const OdFont*> fonts;
  for (const Case& c : cases) {
    SCOPED_TRACE(OdCharMapper::wideToUtf8(c.file));
    OdGiTextStyle first, second;
    first.setFileName(c.file);
    second.setFileName(c.file);
    services.loadStyleRec(first);
    services.loadStyleRec(second);
    ASSERT_NE(first.getFont(), nullptr);
    EXPECT_EQ(first.getFont(), second.getFont());
    EXPECT_EQ(first.getFont()->getFileName(), OdString(c.reported));
    for (const OdFont* f : fonts) EXPECT_NE(f, first.getFont());
    fonts.push_back(first.getFont());
  }
  // Forgotten with the fonts read: a style loaded afterwards gets a stand-in of its own.
  OdGiTextStyle before, after;
  before.setFileName(L"no_such_font.shx");
  services.loadStyleRec(before);
  services.clearCache();
  after.setFileName(L"no_such_font.shx");
  services.loadStyleRec(after);
  EXPECT_NE(before.getFont(), after.getFont());
  EXPECT_EQ(after.getFont()->getFileName(), OdString(L"no_such_font"));
}

TEST_F(FontServicesTest, TrueTypeStylesMatchTheirTypeface) {
  KV_REQUIRE_TOOL(!dejaVuFont("DejaVuSans-Bold.ttf").empty(), "fonts-dejavu-core");
  OdGiTextStyle style;
  style.setFont(L"DejaVu Sans", true, false, 0, 34);
  EXPECT_TRUE(style.isTtfFont());
  services.loadStyleRec(style);
  OdFont* font = style.getFont();
  EXPECT_EQ(font->getFamilyName(), OdString(L"DejaVu Sans"));
  EXPECT_EQ(odFontFileStem(style.fontFilePath()), OdString(L"DejaVuSans-Bold"));
  OdTrueTypeFont* ttf = OdTrueTypeFont::cast(font).get();
  ASSERT_NE(ttf, nullptr);
  EXPECT_TRUE(ttf->isBold());

  // A typeface the system lacks is stood in for, under its own name.
  OdGiTextStyle arial;
  arial.setFont(L"No Such Typeface", false, false, 0, 34);
  arial.setFileName(L"nosuch.ttf");
  services.loadStyleRec(arial);
  EXPECT_EQ(arial.getFont()->getFileName(), OdString(L"nosuch"));
  EXPECT_TRUE(arial.fontFilePath().isEmpty());
  EXPECT_TRUE(arial.getFont()->isTrueType());
}

TEST_F(FontServicesTest, FontsAreReadOnce) {
  std::string dir = samplesDir();
  KV_REQUIRE_FILE(dir + "/fonts/ezdxf_ltypeshp.shx");
  OdString file = OdString((dir + "/fonts/ezdxf_ltypeshp.shx").c_str());
  OdFontPtr a = services.loadFont(file);
  OdFontPtr b = services.loadFont(file);
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(a.get(), b.get());
  EXPECT_TRUE(a->isShapeFile());
  EXPECT_TRUE(services.loadFont(L"/nonexistent.shx").isNull());
  std::string junk = writeTempFile("junk.shx", {'A', 'u', 't', 'o', 'C', 'A', 'D', '-', '8', '6'});
  EXPECT_TRUE(services.loadFont(OdString(junk.c_str())).isNull());
}

TEST_F(FontServicesTest, ShapeStylesLoadTheirShapeFile) {
  std::string dir = samplesDir();
  KV_REQUIRE_FILE(dir + "/fonts/ezdxf_ltypeshp.shx");
  services.addFontFolder(OdString((dir + "/fonts").c_str()));
  OdGiTextStyle style;
  style.setIsShape(true);
  style.setFileName(L"D:\\Documents\\ezdxf_ltypeshp.shx");
  EXPECT_FALSE(style.isShxFont());
  services.loadStyleRec(style);
  EXPECT_TRUE(style.isShapeLoaded());
  OdShxFont* shapes = OdShxFont::cast(style.getFont()).get();
  ASSERT_NE(shapes, nullptr);
  EXPECT_EQ(shapes->shapeNumber(L"track1"), 130u);

  OdGiTextStyle missing;
  missing.setIsShape(true);
  missing.setFileName(L"nosuchshapes.shx");
  services.loadStyleRec(missing);
  EXPECT_FALSE(missing.isShapeLoaded());
  EXPECT_NE(missing.getFont(), nullptr);
}

// Font files named as drawings name them stand for a family, a weight and a slant.
TEST(KnownFonts, FileNamesStandForTheirFamily) {
  struct Case {
    const wchar_t* file;
    const wchar_t* family;  // null: not a known file
    bool bold, italic;
  };
  const Case cases[] = {{L"arial.ttf", L"Arial", false, false},
                        {L"C:\\WINDOWS\\Fonts\\ARIALBD.TTF", L"Arial", true, false},
                        {L"timesbi.ttf", L"Times New Roman", true, true},
                        {L"cour.ttf", L"Courier New", false, false},
                        {L"couri", L"Courier New", false, true},
                        {L"consola.ttf", L"Consolas", false, false},
                        {L"arial.shx", nullptr, false, false},
                        {L"romans.shx", nullptr, false, false},
                        {L"myarial.ttf", nullptr, false, false},
                        {L"", nullptr, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(OdCharMapper::wideToUtf8(c.file));
    const OdKnownFontFile* known = odKnownFontFile(c.file);
    if (!c.family) {
      EXPECT_EQ(known, nullptr);
      continue;
    }
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(OdString(known->family), OdString(c.family));
    EXPECT_EQ(known->bold, c.bold);
    EXPECT_EQ(known->italic, c.italic);
  }
  // The capitals of the originals, for their metric-compatible stand-ins only.
  EXPECT_DOUBLE_EQ(odStandInCapHeight(L"Arial", false, false, L"Liberation Sans"), 1467.0 / 2048);
  EXPECT_DOUBLE_EQ(odStandInCapHeight(L"arial", false, false, L"Arimo"), 1467.0 / 2048);
  EXPECT_DOUBLE_EQ(odStandInCapHeight(L"Courier New", true, false, L"Liberation Mono"), 1212.0 / 2048);
  EXPECT_DOUBLE_EQ(odStandInCapHeight(L"Times New Roman", false, true, L"Tinos"), 1356.0 / 2048);
  EXPECT_EQ(odStandInCapHeight(L"Arial", false, false, L"DejaVu Sans"), 0);
  EXPECT_EQ(odStandInCapHeight(L"Arial", false, false, L"Liberation Serif"), 0);
  EXPECT_EQ(odStandInCapHeight(L"Verdana", false, false, L"Liberation Sans"), 0);
}

// A stand-in given the original's capitals keeps its own capitals at the text height and takes
// the original's proportions everywhere else.
TEST(KnownFonts, AStandInTakesTheProportionsOfTheOriginal) {
  std::string path = dejaVuFont("DejaVuSans.ttf");
  KV_REQUIRE_TOOL(!path.empty(), "fonts-dejavu-core");
  OdTrueTypeFontPtr own = OdTrueTypeFont::load(OdString(path.c_str()));
  const double share = 0.75;  // capitals of the original, of its em
  const double scale = own->getCapHeight() / (share * own->unitsPerEm());
  OdFontPtr alias = OdFontAlias::create(own.get(), L"original", share);
  EXPECT_EQ(alias->getFileName(), OdString(L"original"));
  EXPECT_EQ(alias->getCapHeight(), own->getCapHeight());
  EXPECT_DOUBLE_EQ(alias->getAbove(), own->getAbove() * scale);
  EXPECT_DOUBLE_EQ(alias->getBelow(), own->getBelow() * scale);
  EXPECT_DOUBLE_EQ(alias->getSpaceWidth(), own->getSpaceWidth() * scale);
  EXPECT_DOUBLE_EQ(alias->kerning(L'A', L'V'), own->kerning(L'A', L'V') * scale);
  const OdTextGlyph& g = alias->glyph(L'O');
  const OdTextGlyph& o = own->glyph(L'O');
  EXPECT_DOUBLE_EQ(g.advance, o.advance * scale);
  EXPECT_DOUBLE_EQ(g.bounds.minPoint().y, o.bounds.minPoint().y);
  EXPECT_DOUBLE_EQ(g.bounds.maxPoint().y, o.bounds.maxPoint().y);
  EXPECT_DOUBLE_EQ(g.bounds.maxPoint().x, o.bounds.maxPoint().x * scale);
  ASSERT_EQ(g.contours.size(), o.contours.size());
  EXPECT_EQ(g.contours[0].size(), o.contours[0].size());
  EXPECT_EQ(&alias->glyph(L'O'), &g);  // narrowed once
  // Without the original's capitals an alias is the font it wraps.
  OdFontPtr plain = OdFontAlias::create(own.get(), L"other");
  EXPECT_EQ(plain->glyph(L'O').advance, o.advance);
  EXPECT_EQ(plain->getAbove(), own->getAbove());
}

// A style that names a font file that is not installed gets the family the file holds; where a
// metric-compatible font stands in, texts have the widths of the original and capitals of the
// text height. (With the original installed, the same holds of the original itself.)
TEST_F(FontServicesTest, MissingWindowsFontsKeepTheirWidths) {
  OdFontPtr sans = services.matchTrueTypeFont(L"Arial");
  auto standsIn = [](const OdFontPtr& f, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* n : names)
      if (!f.isNull() && f->getFamilyName().iCompare(n) == 0) return true;
    return false;
  };
  KV_REQUIRE_TOOL(standsIn(sans, {L"Arial", L"Liberation Sans", L"Arimo"}), "fonts-liberation2");
  struct Case {
    const wchar_t* file;
    std::initializer_list<const wchar_t*> families;  // the original and its stand-ins
    bool bold;
    // Advances of "b", "l", "a" and the capitals of the original, in its units (em 2048).
    double b, l, a, cap;
  };
  const Case cases[] = {
      {L"arial.ttf", {L"Arial", L"Liberation Sans", L"Arimo"}, false, 1139, 455, 1139, 1467},
      {L"ARIALBD.TTF", {L"Arial", L"Liberation Sans", L"Arimo"}, true, 1251, 569, 1139, 1466},
      {L"times.ttf", {L"Times New Roman", L"Liberation Serif", L"Tinos"}, false, 1024, 569, 909, 1356},
      {L"cour.ttf", {L"Courier New", L"Liberation Mono", L"Cousine"}, false, 1229, 1229, 1229, 1170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OdCharMapper::wideToUtf8(c.file));
    OdGiTextStyle style;
    style.setFileName(c.file);
    services.loadStyleRec(style);
    OdFont* font = style.getFont();
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(standsIn(OdFontPtr(font), c.families)) << OdCharMapper::wideToUtf8(font->getFamilyName());
    EXPECT_EQ(font->getFileName(), odFontFileStem(c.file));  // devices name the file asked for
    const OdTrueTypeFont* ttf = OdTrueTypeFont::cast(
        OdFontAlias::cast(font).isNull() ? font : OdFontAlias::cast(font)->target()).get();
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->isBold(), c.bold);
    OdTextLine line;
    line.layout(L"bla H", 5, true, style, 1.0);
    // A text of height 1: the original's advances over its capitals; the capitals of height 1.
    double space = font->getSpaceWidth() / font->getCapHeight();
    EXPECT_NEAR(line.width() - space - font->glyph(L'H').advance / font->getCapHeight(), (c.b + c.l + c.a) / c.cap, 1e-3);
    EXPECT_NEAR(font->glyph(L'H').bounds.maxPoint().y / font->getCapHeight(), 1.0, 2e-3);
  }
}

TEST(FontServices, TheProcessHasOne) {
  EXPECT_EQ(odFontServices(), odFontServices());
  EXPECT_FALSE(odFontServices()->defaultFont().isNull());
}

}  // namespace

namespace {

TEST(TextStyle, LoadsThroughTheProcessServices) {
  odFontServices();
  ASSERT_NE(odGiTextStyleLoader(), nullptr);
  EXPECT_EQ(odGiTextDrawer(), &odDrawText);
  OdGiTextStyle style;
  style.setFileName(L"no_such_font.shx");
  EXPECT_FALSE(style.isPreLoaded());
  OdFont* font = style.getFont();
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(style.isPreLoaded());
  EXPECT_EQ(font->getFileName(), OdString(L"no_such_font"));
  // Changing the font file unloads the fonts.
  style.setFileName(L"other.shx");
  EXPECT_FALSE(style.isPreLoaded());
  EXPECT_EQ(style.getFont()->getFileName(), OdString(L"other"));
  // The kind of style by its names, or as set.
  OdGiTextStyle ttf;
  ttf.setFileName(L"ARIAL.TTF");
  EXPECT_TRUE(ttf.isTtfFont());
  EXPECT_EQ(ttf.ttfDescriptor().fileName(), OdString(L"ARIAL.TTF"));
  ttf.setShxFont(true);
  EXPECT_TRUE(ttf.isShxFont());
}

TEST(TextStyle, CharacterOutlinesForATextOfHeightOne) {
  OdShxFontPtr font = boxFont();
  OdArray<OdGePoint2dArray> contours;
  bool filled = true;
  double advance = 0;
  EXPECT_TRUE(font->getCharOutline(L'A', 0.01, contours, filled, advance));
  EXPECT_FALSE(filled);
  EXPECT_DOUBLE_EQ(advance, 1.0);
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_EQ(contours[0][2], OdGePoint2d(4.0 / 6, 1));
  EXPECT_FALSE(font->getCharOutline(L'Z', 0.01, contours, filled, advance));  // drawn as "?"
  EXPECT_DOUBLE_EQ(advance, 1.0);
}

}  // namespace
