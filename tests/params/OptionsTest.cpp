// The option dispatcher: formats, the option families and the two-letter names.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/params/ParamsTestSupport.h"

namespace {

// Fixture that turns option lists into checks on store. Each test passes command line strings to
// Apply, then reads fields and getters of store and, where an option reports something, the
// returned text. Options influence each other only within one list, since Apply resets first.
// Tests that need earlier state to carry over call ParseOutput directly, and a few fields are set
// back by hand between cases.
class OptionsTest : public ParamsTest {
 protected:
  // Applies the options to a fresh store and returns what they printed.
  std::string Apply(const std::vector<std::string>& options) {
    // Must come before parsing, or a value from the previous list could satisfy the next check. It
    // is not a full wipe: DataMiningModes shows the mode number surviving it.
    store.Reset();
    return ParseOutput(options);
  }
};

TEST_F(OptionsTest, OutputFormats) {
  struct Case {
    std::vector<std::string> options;
    FileFormat format;
    // Checked apart from the format because the two can differ: "-F=1017" selects Svgz while the
    // extension reads dwf.
    const OdChar* extension;
  };
  // The rows cover the ways a format can be named: any letter case, a leading dot that is dropped
  // (".png" gives png), a number, or the format as the option itself. An unknown name such as XYZ
  // yields None but is still kept as the extension, and "Tif" keeps the case it was typed in.
  const Case cases[] = {
      {{"-f=svg"}, FileFormat::Svg, L"svg"},      {{"-F=SVGZ"}, FileFormat::Svgz, L"svgz"},   {{"-F=1017"}, FileFormat::Svgz, L"dwf"},
      {{"-F=-1"}, FileFormat::ListShown, L"dwf"},         {{"-F=.png"}, FileFormat::Png, L"png"},     {{"-F=Jpeg"}, FileFormat::Jpeg, L"jpg"},
      {{"-F=Tif"}, FileFormat::Tiff, L"Tif"},      {{"-F=SVGZSVG"}, FileFormat::Svg, L"dwf"}, {{"-F=XYZ"}, FileFormat::None, L"XYZ"},
      {{"-F"}, FileFormat::None, L""},                {{"-F=DXFB"}, FileFormat::BinaryDxf, L"dxf"},     {{"-F=CCITT"}, FileFormat::Ccitt, L"tiff"},
      {{"-F=WINFAX"}, FileFormat::WinFax, L"wfx"},   {{"-PDF"}, FileFormat::Pdf, L"pdf"},        {{"-RPDF"}, FileFormat::RasterPdf, L"pdf"},
      {{"-CAL"}, FileFormat::Cals, L"cal"},        {{"-G4"}, FileFormat::G4, L"g4"},          {{"-JS"}, FileFormat::JavaScript, L"js"},
      {{"-SSVG"}, FileFormat::SimpleSvg, L"svg"},       {{"-DXF"}, FileFormat::Dxf, L"dxf"},        {{"-jpg0"}, FileFormat::Jpeg, L"jpg"},
  };
  for (const Case& c : cases) {
    Apply(c.options);
    EXPECT_EQ(store.GetOutputFormat(), c.format) << c.options[0];
    EXPECT_EQ(store.FormatExt, OdString(c.extension)) << c.options[0];
  }
  // The long and short spellings are not interchangeable: "-F=SVG" leaves a line weight minimum of
  // 0.6, "-SVG" one of 0.5.
  Apply({"-F=SVG"});
  EXPECT_EQ(store.GetLineWeightMinimum(), 0.6);
  Apply({"-SVG"});
  EXPECT_EQ(store.GetLineWeightMinimum(), 0.5);
  Apply({"-RPDF"});
  EXPECT_EQ(store.GetColorMode(), 1);
  // Here the raster variant is stored as Pdf plus a raster flag and a Png raster format, whereas
  // the "-RPDF" row above expects the separate RasterPdf value.
  Apply({"-F=RPDF"});
  EXPECT_EQ(store.GetOutputFormat(), FileFormat::Pdf);
  EXPECT_TRUE(store.GetRasterPdf());
  EXPECT_EQ(store.GetRasterFormat(), FileFormat::Png);
  // The trailing digit selects a quality rather than being one: 0 ends up as 2.
  Apply({"-F=JPG0"});
  EXPECT_EQ(store.GetJpegQuality(), 2);

  std::string list = Apply({"-F=?"});
  EXPECT_EQ(store.GetOutputFormat(), FileFormat::ListShown);
  // Together the two searches tie the header to the first entry and the last entry to the footer,
  // so adding a format at either end of the list breaks them, while one in the middle does not.
  EXPECT_NE(list.find("<<< Output Format List >>>\npdf - Acrobat PDF\n"), std::string::npos);
  EXPECT_NE(list.find("cals - CALS Raster Type 1\n<<< End of Output Format List >>>\n\n"), std::string::npos);
}

TEST_F(OptionsTest, RasterRequests) {
  Apply({"-RASTER"});
  EXPECT_TRUE(store.GetRasterSvg());
  EXPECT_EQ(store.GetRasterFormat(), FileFormat::Png);
  // Order matters. With PDF already chosen, "-RASTER" is refused with a message and the flag stays
  // off; given first and followed by SVGZ, as in the next case, it is accepted and the SVGZ raster
  // flag is set too.
  std::string out = Apply({"-F=PDF", "-RASTER"});
  EXPECT_NE(out.find("Cannot mix -raster with non-SVG/SVGZ formats"), std::string::npos);
  EXPECT_FALSE(store.GetRasterSvg());
  Apply({"-RASTER", "-F=SVGZ"});
  EXPECT_TRUE(store.GetRasterSvg());
  EXPECT_TRUE(store.GetRasterSvgz());
  // A raster format requested before "-RSVG" survives it, so the Png seen with a plain "-RASTER"
  // is only a default.
  Apply({"-RFMT=gif", "-RSVG"});
  EXPECT_EQ(store.GetRasterFormat(), FileFormat::Gif);
  // The closing "-JSR" leaves Png in place even though gif was requested just before it.
  Apply({"-F=RSVG", "-RFMT=gif", "-JSR"});
  EXPECT_EQ(store.GetRasterFormat(), FileFormat::Png);
  // A MIME style prefix is accepted, and of the list "gif;png" the result is Png. An unsupported
  // name gives None instead of falling back to Png.
  for (const auto& c : std::vector<std::pair<std::string, FileFormat>>{
           {"-RFMT=image/png", FileFormat::Png}, {"-RFORMAT=JPEG", FileFormat::Jpeg}, {"-RASTERFORMAT=gif;png", FileFormat::Png}, {"-RFMT=bmp", FileFormat::None}}) {
    Apply({c.first});
    EXPECT_EQ(store.GetRasterFormat(), c.second) << c.first;
  }
}

TEST_F(OptionsTest, ViewsLayoutsAndSpaces) {
  Apply({"-ALL", "-MODEL"});
  EXPECT_EQ(store.GetViewName(), OdString(L"*ALL*"));
  EXPECT_EQ(store.GetSpaceMode(), 1);
  // The " (Uninitialized)" suffix is cut off, so the stored name is the bare "Layout1". Naming a
  // layout also moves the space mode to 12.
  Apply({"-LAYOUT=Layout1 (Uninitialized)"});
  EXPECT_EQ(store.GetLayoutName(), OdString(L"Layout1"));
  EXPECT_EQ(store.GetSpaceMode(), 12);
  // The word "off" is taken as a layout name here, not as a switch, and the quotes in the next
  // case are stored as part of the name.
  Apply({"-LAYOUT=off"});
  EXPECT_EQ(store.GetLayoutName(), OdString(L"off"));
  Apply({"-lay=\"Sheet 1\""});
  EXPECT_EQ(store.GetLayoutName(), OdString(L"\"Sheet 1\""));
  // A refused value prints a message and leaves -1, so -1 has to stay distinct from the valid
  // orientations.
  std::string out = Apply({"-ORNT=2"});
  EXPECT_NE(out.find("Invalid parameter for Originatation: 2"), std::string::npos);
  EXPECT_EQ(store.GetOrientation(), -1);
  Apply({"-R=1"});
  EXPECT_EQ(store.GetOrientation(), 1);
  // 45 is not taken over and the rotation reads 0, while 270 is stored as given.
  Apply({"-ROT=45"});
  EXPECT_EQ(store.GetRotation(), 0);
  Apply({"-ROT=270"});
  EXPECT_EQ(store.GetRotation(), 270);
  Apply({"-LIST"});
  EXPECT_TRUE(store.GetListViews());
  // A value narrows the request to one table: "la" picks the layer table and turns on neither the
  // view list nor the block tree.
  Apply({"-LIST=la"});
  EXPECT_FALSE(store.GetListViews());
  EXPECT_TRUE(store.ListLayerTable);
  EXPECT_FALSE(store.ListBlockTree);
  Apply({"-VIEW=Front"});
  EXPECT_EQ(store.GetViewName(), OdString(L"Front"));
  EXPECT_EQ(store.GetSpaceMode(), 13);
  // Without a value the view name becomes the text "0", not an empty string, so an empty check
  // would not detect this case.
  Apply({"-VIEW"});
  EXPECT_EQ(store.GetViewName(), OdString(L"0"));
  Apply({"-PAGENUMBERS=2"});
  EXPECT_EQ(store.GetPageNumber(), 2);
  Apply({"-NUI"});
  EXPECT_FALSE(store.GetProcessUninitializedLayouts());
  Apply({"-UNIFIED"});
  EXPECT_TRUE(store.GetUnified());
  EXPECT_EQ(store.GetSpaceMode(), 9);
}

TEST_F(OptionsTest, PaperUnitsAndSize) {
  struct Case {
    std::vector<std::string> options;
    int paperSize;
    int paperMode;
  };
  // Size and mode are set independently: "-A=4" and "-A4" both give size 10, but only the second
  // sets mode 1, and "-DIN" or "-PTS" change the mode without choosing a size. Numbers outside the
  // known range, such as "-DIN7", leave size 0. The letter after "-US=" is case sensitive: B gives
  // 2, b gives 0.
  const Case paper[] = {{{"-A=4"}, 10, 0}, {{"-A4"}, 10, 1}, {{"-DIN3"}, 9, 0}, {{"-DIN"}, 0, 1},
                        {{"-DIN7"}, 0, 0}, {{"-USB"}, 2, 0}, {{"-USX"}, 0, 0}, {{"-LEDGERS"}, 2, 0},
                        {{"-ARCH_C"}, 14, 0}, {{"-ARCHC"}, 14, 0}, {{"-ARCH"}, 0, 0},
                        {{"-DRAWSZ=3"}, 0, 0}, {{"-PTS"}, 0, 2}, {{"-UC"}, 3, 0}, {{"-US=B"}, 2, 0},
                        {{"-US=b"}, 0, 0}, {{"-LEGAL"}, 18, 0}, {{"-ZEFRA"}, 17, 0}};
  for (const Case& c : paper) {
    Apply(c.options);
    EXPECT_EQ(store.GetPaperSize(), c.paperSize) << c.options[0];
    EXPECT_EQ(store.GetPaperMode(), c.paperMode) << c.options[0];
  }
  // Units may be given by name or by number, and an unknown name gives 0. The short "-UN" is
  // stricter than "-UNIT": both take MM, but lower case dm gives 7 with "-UNIT" and 0 with "-UN".
  const std::pair<const char*, int> units[] = {
      {"-UNIT=MM", 5}, {"-UNIT=dm", 7}, {"-UNIT=5", 5}, {"-UNIT=furlong", 0}, {"-UNIT", 0},
      {"-METRES", 8},  {"-M", 8},       {"-UN=MM", 5},  {"-UN=7", 7},         {"-UN=dm", 0},
      {"-MILES", 4},   {"-CM", 6}};
  for (const auto& c : units) {
    Apply({c.first});
    EXPECT_EQ(store.GetUnits(), c.second) << c.first;
  }
  // One number fills width, height and the output limit, and marks the size as no longer the
  // default. "-*RWD" below sets the width but leaves the default mark standing.
  std::string out = Apply({"-SIZE=800"});
  EXPECT_EQ(store.GetWidth(), 800);
  EXPECT_EQ(store.GetHeight(), 800);
  EXPECT_EQ(store.MaxOutputSize, 800);
  EXPECT_FALSE(store.GetDefaultSize());
  EXPECT_NE(out.find("Set RasterSize: 800"), std::string::npos);
  Apply({"-*RWD=800"});
  EXPECT_EQ(store.GetWidth(), 800);
  EXPECT_TRUE(store.GetDefaultSize());
  // Words and numbers share one scale: HI is 2 and med is 1, while 7 is stored directly. 16 does
  // not pass through and ends as 2.
  const std::pair<const char*, int> precision[] = {{"-PREC=HI", 2}, {"-PREC=med", 1}, {"-PREC=7", 7},
                                                   {"-PREC=0", 0},  {"-PREC=16", 2},  {"-LOW", 0},
                                                   {"-HP", 0}};
  for (const auto& c : precision) {
    Apply({c.first});
    EXPECT_EQ(store.GetPrecision(), c.second) << c.first;
  }
  Apply({"-CROPTOP=5"});
  EXPECT_EQ(store.CropBox.Top, 5);
  EXPECT_TRUE(store.CropBox.Given);
  // The margins are put back by hand so that the next case starts with Given false; otherwise the
  // earlier "-CROPTOP" could make its result look right.
  store.CropBox = CropMargins();
  Apply({"-CROP=2.5"});
  EXPECT_EQ(store.CropBox.Left, 2.5);
  EXPECT_EQ(store.CropBox.Right, 2.5);
  store.CropBox = CropMargins();
  // A negative margin is ignored altogether. This check only means something because CropBox was
  // cleared on the line before.
  Apply({"-CROP=-1"});
  EXPECT_FALSE(store.CropBox.Given);
  // Giving the option without a value still counts as setting it, so HasTolerance is what
  // separates an explicit 0.0 from no tolerance.
  Apply({"-TOL"});
  EXPECT_TRUE(store.HasTolerance());
  EXPECT_EQ(store.GetTolerance(), 0.0);
}

TEST_F(OptionsTest, LayersBlocksAndAttributes) {
  // Between Layers On and Layers Off the first one given wins and the second is dropped with a
  // message.
  std::string out = Apply({"-LAYERS_ON=A", "-LAYERS_OFF=B"});
  EXPECT_EQ(store.GetOnLayers(), OdString(L"A"));
  EXPECT_TRUE(store.GetOffLayers().isEmpty());
  EXPECT_NE(out.find("Layers Off and Layers On are mutually exclusive, ignoring second defined: Layers Off"),
            std::string::npos);
  // Against Part On the order does not decide: Layers Off comes second here, yet it wins and the
  // part list is emptied.
  out = Apply({"-PART_ON=W", "-LAYERS_OFF=B"});
  EXPECT_EQ(store.GetOffLayers(), OdString(L"B"));
  EXPECT_TRUE(store.GetPartOnLayers().isEmpty());
  EXPECT_NE(out.find("Layers Off and Part On/Off are mutually exclusive, ignoring Part On/Off"), std::string::npos);
  // A lone asterisk switches on all layers and is not stored as a name. "**" below is an ordinary
  // name, which is why ShowAllLayers is cleared by hand in between.
  Apply({"-LAYERS_ON=*"});
  EXPECT_TRUE(store.ShowAllLayers);
  EXPECT_TRUE(store.GetIncludeAllLayers());
  EXPECT_TRUE(store.GetOnLayers().isEmpty());
  store.ShowAllLayers = false;
  Apply({"-LAYERS_ON=**"});
  EXPECT_EQ(store.GetOnLayers(), OdString(L"**"));
  Apply({"-hlayers=*all*"});
  EXPECT_TRUE(store.GetHandleAllLayers());
  Apply({"-HANDLELAYERS=Rooms;Doors"});
  EXPECT_FALSE(store.GetHandleAllLayers());
  EXPECT_EQ(store.GetHandleLayers(), OdString(L"Rooms;Doors"));
  const std::pair<const char*, bool> blocks[] = {{"-BLOCKS=NO", false}, {"-BLOCKS=ignore", false},
                                                 {"-BLOCKS=YES", true}, {"-BLOCKS=ON", true},
                                                 {"-BLOCKS", false},    {"-NOBLOCKS=ON", false}};
  for (const auto& c : blocks) {
    Apply({c.first});
    EXPECT_EQ(store.GetBlocksOn(), c.second) << c.first;
  }
  // An unrecognised word leaves blocks on, unlike the bare option in the table above, which turns
  // them off.
  Apply({"-BLOCKS=maybe"});
  EXPECT_TRUE(store.GetBlocksOn());

  // Names split at semicolons and add up over repeated options, giving three entries. Characters
  // such as space and hyphen become their hex code between underscores: space is 0x20, so "Door A"
  // turns into "Door_20_A", and "-" is 0x2D.
  Apply({"-B2B=Door A;Win-1", "-B2B=X"});
  // ASSERT rather than EXPECT, because the next lines index up to element 2 and must not run on a
  // shorter list.
  ASSERT_EQ(store.BlockToBlackList.size(), 3u);
  EXPECT_EQ(store.BlockToBlackList[0], OdString(L"Door_20_A"));
  EXPECT_EQ(store.BlockToBlackList[1], OdString(L"Win_2D_1"));
  EXPECT_EQ(store.BlockToBlackList[2], OdString(L"X"));

  // Keys are upper-cased and the first mapping for a key stays: A and C come from the first
  // option, "a>z" is dropped, E is added, and "g" has no ">" and is skipped, which makes 3. The
  // searches below also require that the dropped pair is not reported and that "-MB" adds its pair
  // without printing it.
  out = Apply({"-MAPBLOCK=a>b;c>d", "-MAPBLOCKS=a>z", "-MB=e>f;g"});
  EXPECT_EQ(store.BlockNameMap.size(), 3u);
  EXPECT_EQ(store.BlockNameMap[L"A"], OdString(L"b"));
  EXPECT_EQ(store.BlockNameMap[L"E"], OdString(L"f"));
  EXPECT_NE(out.find("Add Block Substitution: A -> b\nAdd Block Substitution: C -> d\n"), std::string::npos);
  EXPECT_EQ(out.find("-> z"), std::string::npos);
  EXPECT_EQ(out.find("E -> f"), std::string::npos);

  // The long name without a value stores a marker text, while the short "-BA" leaves the string
  // empty, so the two are not synonyms.
  Apply({"-BLANKATTRIBUTES"});
  EXPECT_EQ(store.GetBlankAttributes(), OdString(L"**EMPTY**"));
  Apply({"-BA"});
  EXPECT_TRUE(store.GetBlankAttributes().isEmpty());
  // A bare "-BLOCKNAME" or "-TAG" keeps the value set earlier in the list. A bare "-TLTAG",
  // checked next, clears it.
  Apply({"-TLTAG=ROOM", "-BLOCKNAME=X", "-BLOCKNAME", "-TAG"});
  EXPECT_EQ(store.GetAttributeName(), OdString(L"ROOM"));
  EXPECT_EQ(store.GetBlockName(), OdString(L"X"));
  Apply({"-TLTAG=ROOM", "-TLTAG"});
  EXPECT_TRUE(store.GetAttributeName().isEmpty());
}

TEST_F(OptionsTest, TextFontsAndLanguage) {
  std::string out = Apply({"-LANG"});
  EXPECT_NE(out.find("Unrecognized Default Unicode Language"), std::string::npos);
  // Codes, names and the short options lead to the same numbers, for example 8 for SPANISH, "-SP"
  // and "-ES". Unknown codes give 0, and the value in "-SP=1" has no influence.
  const std::pair<const char*, int> languages[] = {
      {"-LANG=XX", 0}, {"-LANG=kr", 4}, {"-LANGUAGE=SPANISH", 8}, {"-SPANISH", 8}, {"-DEUTCH", 6},
      {"-DEUTSCH", 0}, {"-LAN=ENU", 1}, {"-LANGUAGE=Deutsch", 6}, {"-DE", 6}, {"-KO", 4},
      {"-SP=1", 8},    {"-ES", 8}};
  for (const auto& c : languages) {
    Apply({c.first});
    EXPECT_EQ(store.GetLanguage(), c.second) << c.first;
  }
  // The name starts with the same letters as "-LAN" and "-LANG", so this guards against prefix
  // matching that would treat it as a language option.
  Apply({"-LANDSCAPE"});
  EXPECT_EQ(store.GetOrientation(), 1);
  EXPECT_EQ(store.GetLanguage(), 0);
  Apply({"-FONT"});
  EXPECT_TRUE(store.GetDefaultFont().isEmpty());
  Apply({"-DEFAULTSHX=txt.shx"});
  EXPECT_EQ(store.DefaultShxFont, OdString(L"txt.shx"));
  Apply({"-TLPOSTFIX=_copy"});
  EXPECT_EQ(store.TextLayerPostfix, "_copy");
  Apply({"-TLPOSTFIX=_\xC3\xA9"});
  EXPECT_EQ(store.TextLayerPostfix, "_\\u00E9");
  Apply({"-fsmin=4"});
  EXPECT_EQ(store.GetFontSizeMinimum(), 4);
  // When two numbers are separated by a comma the second is used, here 8. "-lwmin=1,2" and
  // "-MD=2,5" in the next test behave the same way.
  Apply({"-fsmin=1,8"});
  EXPECT_EQ(store.GetFontSizeMinimum(), 8);
  // A known value is planted and ParseOutput is called without a reset, so the check can show that
  // the failed option leaves the old minimum alone.
  store.FontSizeMinimum = 3;
  out = ParseOutput({"-fsmin"});
  EXPECT_NE(out.find("ERROR: No Value given for FS parameter"), std::string::npos);
  EXPECT_EQ(store.GetFontSizeMinimum(), 3);
  // An explicit tolerance is not altered by "-STROKEALL".
  Apply({"-SVGTOL=0.01", "-STROKEALL"});
  EXPECT_EQ(store.SvgTolerance, 0.01);
  store.SvgTolerance = 0.005;
  // Starting from 0.005 the option halves the tolerance once. Repeating it must not halve again,
  // which would give 0.00125.
  Apply({"-SA", "-SA"});
  EXPECT_EQ(store.SvgTolerance, 0.0025);
  store.SvgTolerance = 0.005;
  // A missing trailing slash is added, so callers can append a file name directly.
  Apply({"-FONTPATH=/usr/share/fonts"});
  EXPECT_EQ(store.GetFontPath(), OdString(L"/usr/share/fonts/"));
  Apply({"-NOTS"});
  EXPECT_FALSE(store.GetTextScaling());
}

TEST_F(OptionsTest, ColourLinesAndHatches) {
  // Values from 0 to 254 are stored as given. Anything outside, like 300 or -1, and unknown colour
  // names end up as 255, while the bare option means 0.
  const std::pair<const char*, int> backgrounds[] = {
      {"-B=0", 0},        {"-B=7", 7},       {"-B=254", 254},        {"-B=300", 255},
      {"-B=-1", 255},     {"-B", 0},         {"-B=ON", 1},           {"-BACKGROUND=yellow", 2},
      {"-BGD=Grey", 254}, {"-B=purple", 255}, {"-BGDCOLOR=5", 5},    {"-BLACK", 0}};
  for (const auto& c : backgrounds) {
    Apply({c.first});
    EXPECT_EQ(store.GetBackground(), c.second) << c.first;
  }
  // As an option of its own, grey is a colour mode with background 255; as a background value, in
  // the table above, it is 254.
  Apply({"-GREY"});
  EXPECT_EQ(store.GetColorMode(), 2);
  EXPECT_EQ(store.GetBackground(), 255);
  // Only the words switch this on; the number 1 does not.
  const std::pair<const char*, bool> clean[] = {{"-CLEAN=ON", true}, {"-CLEAN=true", true},
                                                {"-CLEAN", false},   {"-CLEAN=1", false},
                                                {"-CLEAN=OFF", false}};
  for (const auto& c : clean) {
    Apply({c.first});
    EXPECT_EQ(store.CleanMode, c.second) << c.first;
  }
  Apply({"-BRIGHTNESS=0.4"});
  EXPECT_EQ(store.GetBrightness(), 0.4);
  Apply({"-BRIGHT"});
  EXPECT_TRUE(store.HasBrightness());
  Apply({"-LWS=2.5"});
  EXPECT_EQ(store.GetLineWidthScale(), 2.5);
  // Bare scale options do not share a default: the line width scale becomes 1.0, the line type
  // scale 0.0.
  Apply({"-LWS"});
  EXPECT_EQ(store.GetLineWidthScale(), 1.0);
  Apply({"-LTS"});
  EXPECT_EQ(store.GetLineTypeScale(), 0.0);
  Apply({"-lwmin=1,2"});
  EXPECT_EQ(store.GetLineWeightMinimum(), 2);
  std::string out = Apply({"-lwmin"});
  EXPECT_NE(out.find("ERROR: No Value given for LWMIN parameter"), std::string::npos);
  Apply({"-HATCHSCALE=ON"});
  EXPECT_EQ(store.HatchScale, 1);
  Apply({"-HATCHSCALE=0.5"});
  EXPECT_EQ(store.HatchScale, 0.5);
  Apply({"-OPACITY"});
  EXPECT_EQ(store.Opacity, 0);
  Apply({"-COLORASRGB"});
  EXPECT_FALSE(store.ColorsAsClasses);
  Apply({"-COLORASCLASS"});
  EXPECT_TRUE(store.ColorsAsClasses);
  Apply({"-MD=2,5", "-MG=2.5"});
  EXPECT_EQ(store.GetMaximumDashSize(), 5);
  EXPECT_EQ(store.GetMaximumGapSize(), 2.5);
  // With no value the error is printed and the size reads -1.0, not the 5 from the previous list.
  out = Apply({"-MD"});
  EXPECT_NE(out.find("ERROR: No Value given for MD parameter"), std::string::npos);
  EXPECT_EQ(store.GetMaximumDashSize(), -1.0);
  // The value is a percentage: 150 / 100 = 1.5. A small number such as 1.5 is not converted to
  // 0.015 but leaves the scale at 1.0.
  Apply({"-PW=150"});
  EXPECT_EQ(store.GetPenWidthScale(), 1.5);
  Apply({"-PW=1.5"});
  EXPECT_EQ(store.GetPenWidthScale(), 1.0);
}

TEST_F(OptionsTest, RasterPdfAndWatermark) {
  Apply({"-DPI=300"});
  EXPECT_EQ(store.GetDPI(), 300);
  EXPECT_TRUE(store.HasDPI());
  // The fraction is cut off, not rounded: 150.7 becomes 150. Text that is no number gives 0 yet
  // still counts as a DPI having been given, so test HasDPI and the value separately.
  Apply({"-DPI=150.7"});
  EXPECT_EQ(store.GetDPI(), 150);
  Apply({"-DPI=?"});
  EXPECT_EQ(store.GetDPI(), 0);
  EXPECT_TRUE(store.HasDPI());
  Apply({"-*RDPI=96"});
  EXPECT_EQ(store.GetDPI(), 96);
  Apply({"-ROR=600", "-RQL=80", "-RCC=1", "-*RFC=0"});
  EXPECT_EQ(store.GetRorOption(), 600);
  EXPECT_EQ(store.GetJpegQuality(), 80);
  EXPECT_EQ(store.GetCcittCompression(), 1);
  EXPECT_EQ(store.GetFaxCompression(), 0);
  // Rights add up over repeated options and comma lists, and "print(high)" blocks both normal and
  // high resolution printing. Rights that were not named stay allowed.
  Apply({"-DENY=print(high)", "-DENY=Edit,Copy"});
  EXPECT_TRUE(store.PreventPrint && store.PreventHiResPrint && store.PreventEdit && store.PreventCopy);
  EXPECT_FALSE(store.PreventAssembly);
  Apply({"-NOEMBEDIMAGES"});
  EXPECT_FALSE(store.EmbedImages);
  Apply({"-EMBEDIMAGES"});
  EXPECT_TRUE(store.EmbedImages);
  Apply({"-AUTHOR=me", "-AUTHOR"});
  EXPECT_TRUE(store.GetAuthor().isEmpty());

  Apply({"-WM_CON=CONFIDENTIAL", "-WM_XPOS=10", "-WM_HEIGHT=2.5", "-WM_FONT=Bold"});
  EXPECT_EQ(store.GetWatermarkContents(), OdString(L"CONFIDENTIAL"));
  EXPECT_EQ(store.GetWatermarkX(), "10");
  EXPECT_EQ(store.GetWatermarkSize(), 2.5);
  EXPECT_EQ(store.GetWatermarkTextStyle(), "Bold");
  // A trailing D or d marks degrees, converted with the factor 0.017453: 90 * 0.017453 = 1.57077
  // and 45 * 0.017453 = 0.785385. The tolerance of 1e-9 ties the test to that factor; an exact pi
  // / 2 differs by about 0.00003 and would fail.
  Apply({"-WM_ANGLE=90D"});
  EXPECT_NEAR(store.GetWatermarkAngle(), 1.57077, 1e-9);
  Apply({"-WM_ANGLE=45d"});
  EXPECT_NEAR(store.GetWatermarkAngle(), 0.785385, 1e-9);
  std::string out = Apply({"-WM_ANGLE"});
  EXPECT_NE(out.find("ERROR: No Value given for WM_ANGLE parameter"), std::string::npos);
  Apply({"-WM_RGB=255,0,0"});
  EXPECT_EQ(store.GetWatermarkRGB(), "255,0,0");
  // ParseOutput keeps the RGB text from the previous call, which creates the conflict. The colour
  // index wins and clears it; the next case shows the same winner with the order reversed.
  out = ParseOutput({"-WM_COLOR=1"});
  EXPECT_TRUE(store.GetWatermarkRGB().empty());
  EXPECT_NE(out.find("wm_color and wm_rgb are mutually exclusive, wm_color is used"), std::string::npos);
  Apply({"-WM_COLOR=1", "-WM_RGB=255,0,0"});
  EXPECT_TRUE(store.GetWatermarkRGB().empty());
  EXPECT_EQ(store.GetWatermarkColor(), 1);
  // The unknown "-WM_FOO" must not stop the options after it from being applied.
  Apply({"-WM_FOO=1", "-WATERMARKONBOTTOMLAYER", "-STSZ", "-STX=40"});
  EXPECT_FALSE(store.WatermarkOnTop);
  EXPECT_EQ(store.GetStampSize(), 0.0);
  EXPECT_EQ(store.GetStampX(), 40);
}

TEST_F(OptionsTest, DataMiningModes) {
  // The first mode claims the number, so "-DU4" is refused with a message and neither its flag nor
  // its value is stored.
  std::string out = Apply({"-DX1=params.json", "-DU4=x"});
  EXPECT_EQ(store.DataMiningModeNumber, 1);
  EXPECT_TRUE(store.BA1Mode);
  EXPECT_FALSE(store.DU4Mode);
  EXPECT_EQ(store.DataMiningValue, OdString(L"params.json"));
  EXPECT_NE(out.find("Multiple Data Mining Modes are mutually exclusive. Only the first (DX/DU) is used"),
            std::string::npos);
  // Needed before each new mode: the number outlives the reset, and a nonzero one would cause the
  // next mode option to be refused.
  store.DataMiningModeNumber = 0;
  out = Apply({"-DX3", "-DXList"});
  EXPECT_EQ(store.DataMiningModeNumber, 3);
  EXPECT_NE(out.find("DXList\n"), std::string::npos);
  EXPECT_FALSE(store.DXListMode);
  store.DataMiningModeNumber = 0;
  Apply({"-CDE-Basic"});
  EXPECT_EQ(store.DataMiningModeNumber, 99);
  EXPECT_TRUE(store.CreateDummyEntitiesBasic);
  store.DataMiningModeNumber = 0;
  Apply({"-cde"});
  EXPECT_FALSE(store.CreateDummyEntitiesBasic);
  store.DataMiningModeNumber = 0;
  // "-MINER" and "-BOA" set their flags without claiming the mode number, so "-DX3" is still
  // accepted and its value y is the one kept.
  Apply({"-MINER", "-BOA=x", "-DX3=y"});
  EXPECT_TRUE(store.MinerMode);
  EXPECT_TRUE(store.BOAMode);
  EXPECT_EQ(store.DataMiningModeNumber, 3);
  EXPECT_EQ(store.DataMiningValue, OdString(L"y"));
  // The reset keeps the chosen mode number.
  store.Reset();
  EXPECT_EQ(store.DataMiningModeNumber, 3);
  store.DataMiningModeNumber = 0;
  Apply({"-Threshold"});
  EXPECT_EQ(store.ThresholdDistance, 0);
  Apply({"-ThresholdDistance=25.5", "-MSLEN=40", "-OCC"});
  EXPECT_EQ(store.ThresholdDistance, 25.5);
  EXPECT_EQ(store.MaxStringLength, 40);
  EXPECT_TRUE(store.OutputColorCodes);
}

TEST_F(OptionsTest, DiagnosticsFilesAndViewerOptions) {
  Apply({"-LOG"});
  EXPECT_TRUE(store.GetLogging());
  EXPECT_TRUE(store.GetLogFileName().isEmpty());
  Apply({"-QUIET=OFF"});
  EXPECT_EQ(store.GetQuiet(), 1);
  // Comparing also turns on handles for all layers, a side effect that is easy to lose when
  // changing this option.
  Apply({"-COMPARE=old.dwg"});
  EXPECT_EQ(store.GetCompareFile(), OdString(L"old.dwg"));
  EXPECT_TRUE(store.GetHandleAllLayers());
  // Shares its beginning with "-COMPARE", so it must set its own flag and leave the compare file
  // empty.
  Apply({"-COMPAREATTRIBUTES"});
  EXPECT_TRUE(store.CompareAttributes);
  EXPECT_TRUE(store.GetCompareFile().isEmpty());
  Apply({"-csv"});
  EXPECT_TRUE(store.GetCSVOutput());
  Apply({"-CSV=out.csv"});
  EXPECT_EQ(store.GetCSVFileName(), OdString(L"out.csv"));
  // The two directories get a trailing slash; the workspace is a file name and stays as typed.
  Apply({"-XREFPATH=/data/xrefs", "-WORKSPACE=ws.txt", "-SPATH=/srv"});
  EXPECT_EQ(store.GetXrefPath(), OdString(L"/data/xrefs/"));
  EXPECT_EQ(store.WorkspaceFile(), OdString(L"ws.txt"));
  EXPECT_EQ(store.GetServerPath(), OdString(L"/srv/"));
  Apply({"-XP=/x"});
  EXPECT_EQ(store.GetXrefPath(), OdString(L"/x/"));
  Apply({"-XP"});
  EXPECT_TRUE(store.GetXrefPath().isEmpty());
  Apply({"-DEBUGLEVEL=3"});
  EXPECT_EQ(DebugLevel, 3);
  // DebugLevel lives outside the store, so resetting the store would not put it back for later
  // tests.
  DebugLevel = 0;
  std::string history = Apply({"-HISTORY"});
  // Counts the printed lines, so adding or removing a line of the history means updating this
  // number.
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 205);
  // rfind with start position 0 can only match at the very beginning, which makes this a prefix
  // test.
  EXPECT_EQ(history.rfind(std::string(25, ' ') + "Program History\n", 0), 0u);

  const std::pair<const char*, int> templates[] = {{"-TORVALEN=24x36color", 2}, {"-TVLN=po_24x36nostamp", 4},
                                                   {"-TORVALEN=3", 3}, {"-TORVALEN", 0}, {"-TORVALEN=ON", 1}};
  for (const auto& c : templates) {
    Apply({c.first});
    EXPECT_EQ(store.GetSheetTemplate(), c.second) << c.first;
  }
  std::string out = Apply({"-TORVALEN=7"});
  EXPECT_NE(out.find("Unrecognized Torvalen Parameter, using \"None\""), std::string::npos);
  // The second, empty "-building" keeps the name from the first.
  Apply({"-TOOLTIP", "-CHECKC", "-building=Main", "-building", "-NO_HYPERLINKS"});
  EXPECT_TRUE(store.GetTooltips() && store.HasTooltips() && store.GetCheckClosed());
  EXPECT_EQ(store.GetBuildingName(), OdString(L"Main"));
  EXPECT_FALSE(store.HyperlinksOn);
  Apply({"-NOPLACEHOLDER"});
  EXPECT_FALSE(store.SvgPlaceholders);
  EXPECT_FALSE(store.RasterSvgPlaceholders);
  // Both flags are switched on again by hand, because the next case has to show that "-NPH" clears
  // only the first of them.
  store.SvgPlaceholders = store.RasterSvgPlaceholders = true;
  Apply({"-NPH"});
  EXPECT_FALSE(store.SvgPlaceholders);
  EXPECT_TRUE(store.RasterSvgPlaceholders);
  Apply({"-STRICT", "-EFR", "-SAMESIZE", "-TREATRGB"});
  EXPECT_FALSE(store.GetNonStrictUrls());
  EXPECT_TRUE(store.SaveImportedPdfAsDwg && store.SaveImportedPdfAsDwg && store.KeepSameSize && store.TreatRGB);
  // The unsupported PDF leaves None, even after a DWG request.
  Apply({"-TA=DWG", "-TA=PDF"});
  EXPECT_EQ(store.GetTreatAs(), FileFormat::None);
  Apply({"-TREATAS=pcf"});
  EXPECT_EQ(store.GetTreatAs(), FileFormat::Dgn);
}

TEST_F(OptionsTest, TwoLetterNames) {
  struct Case {
    const char* option;
    // Takes the store as const, so a row can combine several conditions but cannot change state
    // for the rows after it.
    std::function<bool(const CParseCommandLine&)> check;
  };
  // Short names can differ from the long ones: "-VN=Front" leaves the space mode at 0 where
  // "-VIEW=Front" sets 13. "-XL=OFF" still switches breaking by layer on, "-HS" means 1.0 but
  // "-HS=0" means 0.0, and the unknown "-XY" leaves the format at Svg.
  const Case cases[] = {
      {"-xl", [](const CParseCommandLine& s) { return s.GetBreakByLayer(); }},
      {"-XL=OFF", [](const CParseCommandLine& s) { return s.GetBreakByLayer(); }},
      {"-AU", [](const CParseCommandLine& s) { return s.GetAutoTrim(); }},
      {"-AL", [](const CParseCommandLine& s) { return s.GetIncludeAllLayers() && !s.IncludeAllLayersFlag; }},
      {"-IA", [](const CParseCommandLine& s) { return s.GetInvisibleAttributes(); }},
      {"-AA", [](const CParseCommandLine& s) { return s.GetInvisibleAttributes(); }},
      {"-IP", [](const CParseCommandLine& s) { return s.IgnorePoints; }},
      {"-HB", [](const CParseCommandLine& s) { return s.GetHandleBased(); }},
      {"-SH=3", [](const CParseCommandLine& s) { return s.GetSolidHatch() == OdString(L"3"); }},
      {"-RO=45", [](const CParseCommandLine& s) { return s.GetRotation() == 0; }},
      {"-HL=*all*", [](const CParseCommandLine& s) { return s.GetHandleAllLayers() && s.IsHandleLayersEmpty(); }},
      {"-HL=WALLS", [](const CParseCommandLine& s) { return !s.GetHandleAllLayers() && s.GetHandleLayers() == OdString(L"WALLS"); }},
      {"-OP", [](const CParseCommandLine& s) { return s.Opacity == 0.0; }},
      {"-BR", [](const CParseCommandLine& s) { return s.HasBrightness() && s.GetBrightness() == 0.0; }},
      {"-HS", [](const CParseCommandLine& s) { return s.HatchScale == 1.0; }},
      {"-HS=0", [](const CParseCommandLine& s) { return s.HatchScale == 0.0; }},
      {"-TD=3.5", [](const CParseCommandLine& s) { return s.ThresholdDistance == 3.5; }},
      {"-BK=x", [](const CParseCommandLine& s) { return s.HasbList() && s.GetbList() == OdString(L"x"); }},
      {"-VN=Front", [](const CParseCommandLine& s) { return s.GetViewName() == OdString(L"Front") && s.GetSpaceMode() == 0; }},
      {"-ID=in", [](const CParseCommandLine& s) { return s.GetInputDirectory() == OdString(L"in/"); }},
      {"-CQ=8", [](const CParseCommandLine& s) { return s.GetQuantization() == 8; }},
      {"-PG=3", [](const CParseCommandLine& s) { return s.GetPageNumber() == 3; }},
      {"-JS", [](const CParseCommandLine& s) { return s.GetWidth() == 3000 && s.GetLineWeightMinimum() == 0.6; }},
      {"-XY=G4", [](const CParseCommandLine& s) { return s.GetOutputFormat() == FileFormat::Svg; }},
      {"-MM", [](const CParseCommandLine& s) { return s.GetUnits() == 5; }},
  };
  for (const Case& c : cases) {
    // Called for each row ahead of Apply, so it cannot undo what the option under test has just
    // set.
    ResetProcessSwitches();
    Apply({c.option});
    EXPECT_TRUE(c.check(store)) << c.option;
  }
  store.Reset();
  // The result tells whether the name was claimed, not whether the value was usable: RO returns
  // true although 45 is not taken as a rotation. FOO is unknown and returns false, but RFOO
  // returns true, so a longer name starting with R can be claimed too. An empty name returns
  // false.
  EXPECT_TRUE(store.ProcessParameter(L"RO", 45, L"45"));
  EXPECT_FALSE(store.ProcessParameter(L"XY", 0, L""));
  EXPECT_FALSE(store.ProcessParameter(L"FOO", 1, L"1"));
  EXPECT_TRUE(store.ProcessParameter(L"RFOO", 1, L"1"));
  EXPECT_FALSE(store.ProcessParameter(L"", 0, L""));
}

}  // namespace
