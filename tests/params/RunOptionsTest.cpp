// The run options the parameter store hands to the engine and the writers: the values it derives
// from several parameters (paper mode for the units, the language's font, handle layers joined
// with room layers, the switches that room and text layers imply) and the values left at the
// defaults of a run without parameters.
#include "tests/params/ParamsTestSupport.h"
#include "common/RunOptions.h"

namespace {

// The fixture resets the store once before each test, not between the rows of a case table, so
// each loop below sets every field its result depends on.
class RunOptionsTest : public ParamsTest {};

TEST_F(RunOptionsTest, StoreWithoutParametersGivesTheDefaults) {
  const RunOptions options = store.GetRunOptions();
  // The expected values come from the same defaults that a run without a store uses. If the two
  // sets drift apart, this test fails; the fonts are also pinned by name.
  const RunOptions& defaults = DefaultRunOptions();
  EXPECT_EQ(options.OutputFormat, defaults.OutputFormat);
  EXPECT_EQ(std::string(options.DefaultFont.c_str()), "ARIAL");
  EXPECT_EQ(std::string(options.DefaultItalicFont.c_str()), "ARIALI");
  EXPECT_FALSE(options.DpiGiven);
  EXPECT_FALSE(options.BrightnessGiven);
  EXPECT_FALSE(options.SvgToleranceGiven);
  EXPECT_EQ(options.SvgTolerance, defaults.SvgTolerance);
  EXPECT_EQ(options.Version, 0);
  EXPECT_TRUE(options.OffLayerNames.empty());
  EXPECT_TRUE(options.HandleLayers.isEmpty());
  EXPECT_FALSE(options.IncludeAllLayers);
  EXPECT_FALSE(options.ZoomExtents);
}

// Paper mode 0 becomes 1 for units 5, 6 and 8, and mode 1 becomes 0 for units 1 to 4. Units 0 and
// 7 leave the mode as given, and mode 2 stays 2 with units 5 and 1 alike.
TEST_F(RunOptionsTest, PaperModeFollowsTheUnits) {
  struct Case {
    int paperMode, units, expected;
  } cases[] = {{0, 5, 1}, {0, 6, 1}, {0, 8, 1}, {0, 7, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0},
               {1, 3, 0}, {1, 4, 0}, {1, 7, 1}, {1, 5, 1}, {1, 0, 1}, {2, 5, 2}, {2, 1, 2}};
  for (const Case& c : cases) {
    store.PaperMode = c.paperMode;
    store.Units = c.units;
    EXPECT_EQ(store.GetRunOptions().PaperMode, c.expected) << c.paperMode << " " << c.units;
    // The store keeps what was given.
    EXPECT_EQ(store.GetPaperMode(), c.paperMode);
  }
}

// Codes without a factor of their own, such as 9 and -2, give 1.0 rather than an error.
// EXPECT_DOUBLE_EQ allows for a last-digit difference in quotients such as 1.0 / 12.
TEST_F(RunOptionsTest, UnitsCarryTheirUnitsPerInch) {
  const std::pair<int, double> cases[] = {{0, 1.0},  {1, 1.0},    {2, 1.0 / 12}, {3, 1.0 / 36}, {4, 1.0},
                                          {5, 25.4}, {6, 2.54},   {7, 0.0254},   {8, 0.254},    {9, 1.0},
                                          {-2, 1.0}};
  for (const auto& [units, perInch] : cases) {
    store.Units = units;
    EXPECT_DOUBLE_EQ(store.GetRunOptions().UnitsPerInch, perInch) << units;
  }
}

// Languages 2 to 5 have their own fonts. The other non-zero values tried, 1 and -7, share one
// fallback, so an unknown language still gets a font.
TEST_F(RunOptionsTest, LanguageFontReplacesTheGivenFont) {
  const std::pair<int, const char*> cases[] = {{0, "ARIAL"},         {2, "SimSun"}, {3, "Yu Gothic"},
                                               {4, "HYGothic"},      {5, "david"},  {1, "Arial Unicode"},
                                               {-7, "Arial Unicode"}};
  for (const auto& [language, font] : cases) {
    store.Language = language;
    EXPECT_EQ(std::string(store.GetRunOptions().DefaultFont.c_str()), font) << language;
  }
  // The loop ends with -7, which selects the fallback font. With language 0 the store's own font
  // comes through, so the -FONT value can be seen.
  store.Language = 0;
  ASSERT_EQ(Parse({"in.dwg", "out.svg", "-FONT=Verdana"}), 0);
  EXPECT_EQ(std::string(store.GetRunOptions().DefaultFont.c_str()), "Verdana");
}

// A non-empty handle list is followed by a semicolon and then the room layers, so "H1" without
// rooms becomes "H1;" with the separator left at the end. Rooms or text layers alone switch on all
// layers; zooming to the extents needs both.
TEST_F(RunOptionsTest, HandleLayersAndLayerConditions) {
  struct Case {
    const wchar_t* handle;
    const wchar_t* rooms;
    const wchar_t* text;
    const wchar_t* handleLayers;
    bool includeAll, zoom;
  } cases[] = {
      {L"H1;H2", L"ROOMS", L"", L"H1;H2;ROOMS", true, false},
      {L"H1", L"", L"", L"H1;", false, false},
      {L"", L"ROOMS", L"", L"ROOMS", true, false},
      {L"", L"", L"TEXT", L"", true, false},
      {L"", L"ROOMS", L"TEXT", L"ROOMS", true, true},
      {L"", L"", L"", L"", false, false},
  };
  for (const Case& c : cases) {
    store.HandleLayers = c.handle;
    store.RLayers = c.rooms;
    store.TLayers = c.text;
    const RunOptions options = store.GetRunOptions();
    EXPECT_EQ(options.HandleLayers, OdString(c.handleLayers)) << c.handle << " " << c.rooms;
    EXPECT_EQ(options.IncludeAllLayers, c.includeAll) << c.handle << " " << c.rooms << " " << c.text;
    EXPECT_EQ(options.ZoomExtents, c.zoom) << c.rooms << " " << c.text;
  }
  // On the kit's strings empty() clears the text, while isEmpty() asks about it. With both layer
  // lists blank, the zoom checked below can come from the store's own flag alone.
  store.HandleLayers.empty();
  store.RLayers.empty();
  store.TLayers.empty();
  store.ZoomExtents = true;
  EXPECT_TRUE(store.GetRunOptions().ZoomExtents);
}

TEST_F(RunOptionsTest, ValuesThatStayAtTheirDefaults) {
  // Version 0 or below keeps the drawing's own; watermark settings without contents are not
  // taken; a CSV name without CSV output is not taken; colour mode 2 is greyscale.
  store.Version = -3;
  store.WatermarkSize = 4;
  store.WatermarkX = "1";
  store.CSVFileName = L"a.csv";
  store.ColorMode = 2;
  // The options are a copy made at the call. A later change to the store shows up only after
  // GetRunOptions is called again, as is done below for colour mode 1.
  RunOptions options = store.GetRunOptions();
  EXPECT_EQ(options.Version, 0);
  EXPECT_EQ(options.WatermarkSize, 0.0);
  EXPECT_EQ(options.WatermarkX, "");
  EXPECT_FALSE(options.CsvOutput);
  EXPECT_TRUE(options.CsvName.isEmpty());
  EXPECT_FALSE(options.BlackWhite);
  EXPECT_TRUE(options.Greyscale);
  store.ColorMode = 1;
  options = store.GetRunOptions();
  EXPECT_TRUE(options.BlackWhite);
  EXPECT_FALSE(options.Greyscale);
}

// The semicolon list itself is kept as text beside the split names. "B$1" yields two names, itself
// and "B_1", while "A" yields one, so two layers give three entries. The hatch list is turned to
// upper case, but the layer names are left as typed.
TEST_F(RunOptionsTest, ListsAreSplitOnceInTheirEscapedForm) {
  ASSERT_EQ(Parse({"in.dwg", "out.svg", "-LOFF=A;B$1", "-SOLIDHATCH=wall;floor", "-F=RSVGZ"}), 0);
  const RunOptions options = store.GetRunOptions();
  EXPECT_EQ(options.OffLayers, OdString(L"A;B$1"));
  EXPECT_EQ(options.OffLayerNames, (std::vector<std::string>{"A", "B$1", "B_1"}));
  EXPECT_TRUE(options.OnLayerNames.empty());
  EXPECT_EQ(options.SolidHatch, OdString(L"WALL;FLOOR"));
  // ASSERT ends the test on a wrong size, so the index below can't read past the end of the list.
  ASSERT_EQ(options.SolidHatchList.size(), 2u);
  EXPECT_EQ(options.SolidHatchList[0], OdString(L"WALL"));
  // A raster compressed SVG is a raster SVG too.
  EXPECT_TRUE(options.RasterSvgz);
  EXPECT_TRUE(options.RasterSvg);
}

}  // namespace
