// The parameter store: defaults after Reset, Reset after a parse, copies, token splitting,
// value conversions, folder clean-up, the block attribute override list and workspace variables.
#include <clocale>

#include "tests/params/ParamsTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Every getter that the other subsystems read, with the value it has after Reset.
void ExpectDefaults(const CParseCommandLine& s) {
  // Flags.
  for (bool flag : {s.GetMySQLMode(), s.GetAutoTrim(), s.GetProcessGroups(), s.GetRasterPdf(),
                    s.GetRasterSvg(), s.GetRasterSvgz(), s.GetProcessSubdirectories(),
                    s.GetHighResolution(), s.GetHandleAllLayers(), s.GetHandleBased(), s.GetListArea(),
                    s.GetStrokeText(), s.GetStrokeAllShx(), s.GetKeepDgnText(), s.GetListViews(),
                    s.GetBreakByLayer(), s.GetZoomExtents(), s.GetShortMode(), s.GetJSUnicode(),
                    s.GetPostfix(), s.GetSaveDwg(), s.GetSaveDxf(), s.GetRepositoryMode(),
                    s.GetCSVOutput(), s.GetOutputList(), s.GetInvisibleAttributes(), s.GetSlOption(),
                    s.GetTooltips(), s.GetCheckClosed(), s.GetTextOnly(), s.GetIncludeAllLayers(),
                    s.GetLogging(), s.GetSplitX(), s.GetRedline(), s.GetUnified(), s.GetNetwork(),
                    s.GetViewResetFlag(), s.GetIgnorePoints(), s.HasTolerance(), s.HasDPI(),
                    s.HasBrightness(), s.HasTooltips(), s.HasbList(), s.HasBlockAttributes()})
    EXPECT_FALSE(flag);
  // These five start switched on, so they stand apart from the loop above, which expects false.
  EXPECT_TRUE(s.GetBlocksOn());
  EXPECT_TRUE(s.GetProcessUninitializedLayouts());
  EXPECT_TRUE(s.GetDefaultSize());
  EXPECT_TRUE(s.GetNonStrictUrls());
  EXPECT_TRUE(s.GetTextScaling());

  // Integers.
  EXPECT_EQ(s.GetOutputFormat(), FileFormat::Svg);
  EXPECT_EQ(s.GetBackground(), 255);
  EXPECT_EQ(s.GetOrientation(), -1);
  EXPECT_EQ(s.GetPrecision(), 2);
  EXPECT_EQ(s.GetWidth(), 2500);
  EXPECT_EQ(s.GetHeight(), 2500);
  EXPECT_EQ(s.GetQuantization(), 3);
  EXPECT_EQ(s.GetWatermarkColor(), 7);
  EXPECT_EQ(s.GetStampX(), 50);
  EXPECT_EQ(s.GetStampY(), 50);
  EXPECT_EQ(s.GetRorOption(), 300);
  EXPECT_EQ(s.GetJpegQuality(), 25);
  EXPECT_EQ(s.GetFaxCompression(), 2);
  EXPECT_EQ(s.GetCcittCompression(), 2);
  for (int value : {s.GetPageNumber(), s.GetSheetTemplate(), s.GetColorMode(), s.GetVersion(),
                    s.GetMargin(), s.GetUnits(), s.GetQuiet(), s.GetRotation(), s.GetPaperMode(),
                    s.GetPaperSize(), s.GetSpaceMode(), s.GetOverwriteMode(), s.GetDPI(),
                    s.GetPointsAsCircles(), s.GetLanguage()})
    EXPECT_EQ(value, 0);
  EXPECT_EQ(s.GetRasterFormat(), FileFormat::None);
  EXPECT_EQ(s.GetTreatAs(), FileFormat::None);

  // Numbers.
  EXPECT_EQ(s.GetLineWidthScale(), 1.0);
  EXPECT_EQ(s.GetLineTypeScale(), 1.0);
  EXPECT_EQ(s.GetPenWidthScale(), 1.0);
  EXPECT_EQ(s.GetStampSize(), 1.0);
  EXPECT_EQ(s.GetLineSpacing(), 1.0);
  EXPECT_EQ(s.GetLineWeightMinimum(), 0.5);
  EXPECT_EQ(s.GetThumbnailLineWeightMinimum(), 0.02);
  EXPECT_EQ(s.GetLineTypeDivisor(), 0.125);
  EXPECT_EQ(s.GetMaximumDashSize(), -1.0);
  EXPECT_EQ(s.GetMaximumGapSize(), -1.0);
  EXPECT_EQ(s.GetHatchScale(), 1.0);
  for (double value : {s.GetFontSizeMinimum(), s.GetTolerance(), s.GetBrightness(),
                       s.GetWatermarkSize(), s.GetWatermarkAngle()})
    EXPECT_EQ(value, 0.0);

  // Texts.
  EXPECT_EQ(s.GetDefaultFont(), OdString(L"ARIAL"));
  EXPECT_EQ(s.GetDefaultItalicFont(), OdString(L"ARIALI"));
  // A braced list in a range-for needs one element type, so the kit's wide strings, its narrow
  // strings and the std::string values each have a loop of their own. A failure here prints the
  // text found, not the getter it came from.
  for (const OdString& text :
       {s.GetCSVFileName(), s.GetViewName(), s.GetBuildingName(), s.GetFloorName(), s.GetFontPath(),
        s.GetInputFile(), s.GetServerPath(), s.WorkspaceFile(), s.GetCTBFileName(),
        s.GetInputDirectory(), s.GetOutputDirectory(), s.GetDatabaseName(), s.GetColorWidthTable(),
        s.GetLayerTable(), s.GetStampName(), s.GetWatermark(), s.GetFormatExt(), s.GetLayoutName(),
        s.GetbList(), s.GetRLayers(), s.GetSolidHatch(), s.GetBlockName(), s.GetAttributeKey(),
        s.GetAttributeName(), s.GetHLayers(), s.GetTLayers(), s.GetBLayers(), s.GetALayers(),
        s.GetroomAtt(), s.GetBlankAttributes(), s.GetRasterPath(), s.GetNodeMap(), s.GetBlocksOff(),
        s.GetOnLayers(), s.GetOffLayers(), s.GetPartOnLayers(), s.GetPartOffLayers(),
        s.GetHandleLayers(), s.GetWatermarkContents(), s.GetXrefPath(), s.GetLogFileName(),
        s.GetRedlineName(), s.GetOutputFile(), s.GetBlockNameLayer(), s.GetCompareFile()})
    EXPECT_TRUE(text.isEmpty()) << OdCharMapper::wideToUtf8(text);
  for (const OdAnsiString& text : {s.GetDefaultHatch(), s.GetAuthor(), s.GetKeywords(), s.GetSubject(),
                                   s.GetTitle(), s.GetCodePage(), s.GetUserPassword(), s.GetMasterPassword()})
    EXPECT_TRUE(text.isEmpty());
  for (const std::string& text : {s.GetRegex(), s.GetWatermarkX(), s.GetWatermarkY(),
                                  s.GetWatermarkTextStyle(), s.GetWatermarkAnchor(),
                                  s.GetWatermarkLayout(), s.GetWatermarkRGB(), s.GetJsonParameters()})
    EXPECT_TRUE(text.empty());
  for (bool empty : {s.IsBlankAttributesEmpty(), s.IsSolidHatchEmpty(), s.IsBlocksOffEmpty(),
                     s.IsOffLayersEmpty(), s.IsHandleLayersEmpty(), s.IsOnLayersEmpty(),
                     s.IsPartOffLayersEmpty(), s.IsPartOnLayersEmpty(), s.IsCSVFileNameEmpty(),
                     s.IsViewNameEmpty(), s.IsDefaultHatchEmpty(), s.IsBuildingNameEmpty(),
                     s.IsFloorNameEmpty(), s.IsUserPasswordEmpty(), s.IsMasterPasswordEmpty(),
                     s.IsAuthorEmpty(), s.IsKeywordsEmpty(), s.IsSubjectEmpty(), s.IsTitleEmpty(),
                     s.IsXrefPathEmpty(), s.IsFontPathEmpty(), s.IsInputFileEmpty(),
                     s.IsOutputFileEmpty(), s.IsServerPathEmpty(), s.IsWorkspaceFileEmpty(),
                     s.IsCTBFileNameEmpty(), s.IsInputDirectoryEmpty(), s.IsOutputDirectoryEmpty(),
                     s.IsDatabaseNameEmpty(), s.IsColorWidthTableEmpty(), s.IsLayerTableEmpty(),
                     s.IsStampNameEmpty(), s.IsWatermarkEmpty(), s.IsWatermarkContentsEmpty(),
                     s.IsFormatExtEmpty(), s.IsLayoutNameEmpty(), s.IsbListEmpty(), s.IsRLayersEmpty(),
                     s.IsBlockNameEmpty(), s.IsBlockNameLayerEmpty(), s.IsAttributeKeyEmpty(),
                     s.IsAttributeNameEmpty(), s.IsTLayersEmpty(), s.IsBLayersEmpty(),
                     s.IsALayersEmpty(), s.IsHLayersEmpty(), s.IsroomAttEmpty(), s.IsRegexEmpty()})
    EXPECT_TRUE(empty);
  // The two fonts are never blank after Reset, as they hold ARIAL and ARIALI, so their questions
  // must answer false, unlike those in the list above.
  EXPECT_FALSE(s.IsDefaultFontEmpty());
  EXPECT_FALSE(s.IsDefaultItalicFontEmpty());
  EXPECT_EQ(s.GetBlockAttributeList().Count(), 0);
  BoundingBox box = s.GetBoundingBox();
  EXPECT_EQ(box.MinX, 0.0);
  EXPECT_EQ(box.MaxY, 0.0);
  EXPECT_EQ(box.PointCount, 0);
}

// The start values of the store's drawing, data-mining and document values, and of the
// process-wide diagnostics switches.
void ExpectValueDefaults(const CParseCommandLine& store) {
  EXPECT_EQ(store.HatchScale, 1.0);
  EXPECT_EQ(store.Opacity, 0.5);
  EXPECT_EQ(store.MaxOutputSize, 20000);
  EXPECT_TRUE(store.CleanMode);
  // DebugFlag and FlowTrace belong to the process, not to the store passed in. A value left on by
  // other code fails this check even for a newly built store, which is why the fixture puts the
  // switches back before each test.
  for (bool flag : {DebugFlag, FlowTrace, store.IgnorePoints, store.UnicodeFileName, store.SaveImportedPdfAsDwg,
                    store.MinerMode, store.SmelterMode, store.ScraperMode, store.DX3Mode, store.BA1Mode,
                    store.DX4Mode, store.DX4sMode, store.DX5Mode, store.DXListMode, store.DU1Mode,
                    store.JsonParametersGiven})
    EXPECT_FALSE(flag);
  EXPECT_TRUE(store.DataMiningValue.isEmpty());
  EXPECT_TRUE(store.AltTextLayers.isEmpty());
  EXPECT_TRUE(store.ExtraAreaLayers.isEmpty());
  EXPECT_EQ(store.TextLayerPostfix, "_Dupe_%DCNT");
  EXPECT_TRUE(store.JsonParameters.empty());
}

class StoreTest : public ParamsTest {};

TEST_F(StoreTest, FreshStoreHoldsItsDefaults) {
  // This object comes straight from the constructor, whereas the fixture's store has already been
  // through Reset. Using the same two helpers here and in the Reset test below holds both ways of
  // starting to one set of values, so a new field's default has to agree in both.
  CParseCommandLine fresh;
  ExpectDefaults(fresh);
  ExpectValueDefaults(fresh);
  // The constructor takes this from the numeric locale in force at that moment, so it is false
  // only while the process reads a decimal point. It is left out of the shared helpers.
  EXPECT_FALSE(fresh.DecimalComma);
  // The values the run's options carry start as the readers expect.
  EXPECT_EQ(fresh.SvgTolerance, 0.005);
  // The flags are joined into one condition, so a failure here tells that one of them is off but
  // not which.
  EXPECT_TRUE(fresh.EmbedImages && fresh.HyperlinksOn && fresh.WatermarkOnTop && fresh.ColorsAsClasses);
  EXPECT_TRUE(fresh.SvgPlaceholders && fresh.RasterSvgPlaceholders && fresh.DetailedBlockExtents);
  EXPECT_EQ(fresh.DefaultShxFont, OdString(L"isocp.shx"));
  EXPECT_EQ(fresh.BlockingLines, OdString(L"Lumisift_Blocking"));
  EXPECT_EQ(fresh.CorridorLines, OdString(L"Lumisift_Corridor"));
  EXPECT_EQ(fresh.ThresholdDistance, 1e10);
  EXPECT_EQ(fresh.MaxStringLength, 20);
  EXPECT_EQ(fresh.DwfTextScale, 1.0);
  EXPECT_FALSE(fresh.CropBox.Given);
}

TEST_F(StoreTest, ResetAfterParseRestoresEveryDefault) {
  // The file lies in the test's own folder, which TearDown removes. Its entry gives the attribute
  // NO the value 1 for the block Door, so Reset also has a filled override list to clear.
  std::string json = Write("p.json", R"({"Blocks":{"b":{"Blockname":"Door","Attributes":{"NO":"1"}}}})");
  Parse({"in.dwg", "out.pdf", "-F=PDF", "-WIDTH=800", "-B=0", "-LAYERS_ON=A;B", "-HL=X", "-ALL",
         "-LOG=run.log", "-CSV=x.csv", "-UP=secret", "-AUTHOR=me", "-WM_CONTENTS=Draft", "-WM_X=5",
         "-DX3=v", "-MINER", "-TLPOSTFIX=_x", "-HATCHSCALE=3", "-OPACITY=0.1", "-SIZE=10", "-IP",
         "-UFN", "-EFR", "-FLOW", "-DEBUG", "-CLEAN", "-EA=ea", "-AT=at", "-TOOLTIPS", "-TOL=2",
         "-JSON=" + json, "-DENY=Ed", "-STAMP=logo.dwg", "-BK=b", "-MD=2"});
  FlowTrace = false;  // keep the test's own output quiet
  // The parse must really have moved values away from their defaults, or the checks after Reset
  // would pass with nothing to restore. These lines sample a format, the override list and several
  // flags.
  EXPECT_EQ(store.GetOutputFormat(), FileFormat::Pdf);
  EXPECT_TRUE(store.HasBlockAttributes());
  EXPECT_TRUE(store.DX3Mode && store.MinerMode && store.IgnorePoints && store.UnicodeFileName && store.SaveImportedPdfAsDwg);

  store.Reset();
  ExpectDefaults(store);
  ExpectValueDefaults(store);
  // PreventEdit is in neither helper, so it is checked by itself.
  EXPECT_FALSE(store.PreventEdit);
}

// The copy is made first and the original changed afterwards, so any storage shared between them
// would show as a changed value in the copy. The override list matters most: the second
// AddAttribute overwrites NO in the original's existing record, from 1 to 2, and the copy must
// still hold 1.
TEST_F(StoreTest, CopiesAreIndependent) {
  Parse({"in.dwg", "-LAYERS_OFF=A", "-REGEX=x.*", "-WM_X=5"});
  store.BlockAttributes.AddAttribute("door", "", "NO", "1");
  CParseCommandLine copy(store);
  store.OffLayers = L"B";
  store.Regex = "y";
  store.BlockAttributes.AddAttribute("door", "", "NO", "2");
  EXPECT_EQ(copy.GetOffLayers(), OdString(L"A"));
  EXPECT_EQ(copy.GetRegex(), "x.*");
  EXPECT_EQ(copy.BlockAttributes.Overrides.front().Attributes.at("NO"), "1");
  // The other direction: writing to the copy must leave the original's 5 in place.
  copy.WatermarkX = "9";
  EXPECT_EQ(store.GetWatermarkX(), "5");
}

TEST_F(StoreTest, DecimalCommaFollowsTheNumericLocale) {
  EXPECT_FALSE(CParseCommandLine::IsDecimalComma());
  // The locale goes back to C before the tool check, in case that check ends the test at once.
  if (!kvtest::SetLocale(LC_NUMERIC, "de_DE.UTF-8")) {
    std::setlocale(LC_NUMERIC, "C");
    KV_REQUIRE_TOOL(false, "locales (the locale de_DE.UTF-8, or its sources to compile it)");
  }
  // A new object is needed, because the fixture's store was built under the C locale and the
  // decimal sign is determined at construction.
  CParseCommandLine comma;
  EXPECT_TRUE(comma.DecimalComma);
  std::string text = "2.5";
  // The text is passed by reference and rewritten before it is read: "2.5" becomes "2,5", which is
  // the form the C library understands in this locale.
  EXPECT_EQ(comma.ParseDoubleText(text), 2.5);
  EXPECT_EQ(text, "2,5");
  // The locale is shared by the whole process, so leaving it changed would alter how later tests
  // read numbers. The checks above use EXPECT rather than ASSERT, so a failure there still reaches
  // this line.
  std::setlocale(LC_NUMERIC, "C");
}

// There are two kinds of conversion. The plain ones return 0 for text that is not a number, so a
// caller can't tell "abc" from "0"; the checked ones return false and leave the caller's variable
// alone.
TEST_F(StoreTest, ValueConversions) {
  std::string text = "2.5";
  EXPECT_EQ(store.ParseDoubleText(text), 2.5);
  text = "abc";
  EXPECT_EQ(store.ParseDoubleText(text), 0.0);
  EXPECT_EQ(store.ParseDouble(L"1.25"), 1.25);
  // Where the C library reads a decimal comma, points are turned into commas first.
  CParseCommandLine comma;
  // Only the flag is set here, the locale itself stays C. So the test looks at the rewritten text
  // and ignores the returned number.
  comma.DecimalComma = true;
  text = "2.5";
  comma.ParseDoubleText(text);
  EXPECT_EQ(text, "2,5");

  double d = 7;
  EXPECT_TRUE(store.ParseDoubleChecked("-3.5e2", d));
  EXPECT_EQ(d, -350.0);
  // The whole text must be one finite number. Trailing characters, a lone blank, an overflow such
  // as 1e999 and the words nan and inf are refused, although the C library would accept those two
  // words. The 7 set before each call shows that a refusal writes nothing.
  for (const char* bad : {"", "abc", "1.5x", "1e999", "nan", "inf", " "}) {
    d = 7;
    EXPECT_FALSE(store.ParseDoubleChecked(bad, d)) << bad;
    EXPECT_EQ(d, 7);
  }
  int n = 7;
  EXPECT_TRUE(CParseCommandLine::ParseIntChecked("40000", n));
  EXPECT_EQ(n, 40000);
  // The smallest 32-bit value is accepted, while 2147483648, one above the largest, is refused
  // below instead of wrapping round to a negative number.
  EXPECT_TRUE(CParseCommandLine::ParseIntChecked("-2147483648", n));
  EXPECT_EQ(n, -2147483648);
  for (const char* bad : {"", "2147483648", "99999999999999999999", "1.5", "1-2", "-", "12ab"}) {
    n = 7;
    EXPECT_FALSE(CParseCommandLine::ParseIntChecked(bad, n)) << bad;
    EXPECT_EQ(n, 7);
  }

  // The number counts only when the text is empty, and then only 1 means on, so 2 gives false.
  // With a text, the text alone decides, in either case of letters: "yes" is false even though the
  // number is 1.
  EXPECT_FALSE(CParseCommandLine::IsOnOrTrue(L"", 2));
  EXPECT_TRUE(CParseCommandLine::IsOnOrTrue(L"", 1));
  EXPECT_TRUE(CParseCommandLine::IsOnOrTrue(L"true", 0));
  EXPECT_TRUE(CParseCommandLine::IsOnOrTrue(L"On", 0));
  EXPECT_FALSE(CParseCommandLine::IsOnOrTrue(L"yes", 1));

  // The arguments are a corner followed by a width and a height, not two corners: 10 + 5 gives
  // MaxX 15 and 20 + 5 gives MaxY 25.
  store.SetBoundingBoxFromSize(10, 20, 5, 5);
  BoundingBox box = store.GetBoundingBox();
  EXPECT_EQ(box.MinX, 10);
  EXPECT_EQ(box.MinY, 20);
  EXPECT_EQ(box.MaxX, 15);
  EXPECT_EQ(box.MaxY, 25);
}

// The token is cut at its first equals sign and the name keeps its case. Quotes round the value go
// first, so "ON" in quotes still counts as the switch word. ON and TRUE give 1, OFF and FALSE give
// 0, and all four leave the text empty. A whole number fills both outputs, the text keeping its
// leading zeros: 007 gives 7 and "007".
TEST_F(StoreTest, SplitParameter) {
  struct Case {
    const OdChar* token;
    const OdChar* name;
    int number;
    const OdChar* text;
  };
  const Case cases[] = {
      {L"W", L"W", 0, L""},
      {L"W=", L"W", 0, L""},
      {L"=5", L"", 5, L"5"},
      {L"A=B=C", L"A", 0, L"B=C"},
      {L"X=on", L"X", 1, L""},
      {L"X=True", L"X", 1, L""},
      {L"X=off", L"X", 0, L""},
      {L"X=FALSE", L"X", 0, L""},
      {L"X=\"ON\"", L"X", 1, L""},
      {L"X=\"\"a b\"\"", L"X", 0, L"a b"},
      {L"X=\"", L"X", 0, L"\""},
      {L"X=007", L"X", 7, L"007"},
      {L"X=-3", L"X", -3, L"-3"},
      // Whole numbers are not cut to 16 bits.
      {L"X=40000", L"X", 40000, L"40000"},
      {L"X=1.5", L"X", 0, L"1.5"},
      {L"X=12ab", L"X", 0, L"12ab"},
      // Read whole: not a number, so the number stays as the caller set it.
      {L"X=1-2", L"X", 0, L"1-2"},
      {L"X=-", L"X", 0, L"-"},
      {L"X=123456789012345678901234567890", L"X", 0, L"123456789012345678901234567890"},
      {L"lower=Val", L"lower", 0, L"Val"},
  };
  for (const Case& c : cases) {
    OdString name, text;
    // The number has to be set before the call, because a value that is not a whole number, such
    // as 1.5, or one too long for an integer leaves it untouched.
    int number = 0;
    store.SplitParameter(c.token, name, number, text);
    EXPECT_EQ(name, OdString(c.name)) << OdCharMapper::wideToUtf8(c.token);
    EXPECT_EQ(number, c.number) << OdCharMapper::wideToUtf8(c.token);
    EXPECT_EQ(text, OdString(c.text)) << OdCharMapper::wideToUtf8(c.token);
  }
  OdString name, text;
  // This split interprets nothing: quotes, the word On and the second equals sign all stay in the
  // text. It suits values such as layout names, which may look like a switch word.
  store.SplitAtEquals(L"LAYOUT=\"On\"=x", name, text);
  EXPECT_EQ(name, OdString(L"LAYOUT"));
  EXPECT_EQ(text, OdString(L"\"On\"=x"));
}

// Trailing blanks and quotes are dropped, then one separator is added if none is there. It is a
// backslash only when the path holds backslashes and no slash, so a\b gets a backslash but a\b/c
// gets a slash. A blank folder stays empty; adding a slash there would turn it into the root
// folder.
TEST_F(StoreTest, NormalizeDirectory) {
  const std::pair<const OdChar*, const OdChar*> cases[] = {
      {L"out ", L"out/"},     {L"out/", L"out/"},   {L"C:/dir\"", L"C:/dir/"},
      {L"a\\b", L"a\\b\\"},   {L"   ", L""},         {L"", L""},
      {L"a\\b/c", L"a\\b/c/"}, {L"x'", L"x/"},       {L"a\\b'", L"a\\b\\"}};
  for (const auto& c : cases) {
    // The folder is edited in place and the return value is 0 in all these cases, so each round
    // works on its own copy.
    OdString folder = c.first;
    EXPECT_EQ(CParseCommandLine::NormalizeDirectory(folder), 0);
    EXPECT_EQ(folder, OdString(c.second)) << OdCharMapper::wideToUtf8(c.first);
  }
}

TEST_F(StoreTest, BlockAttributeOverrides) {
  BlockAttributeOverrideList list;
  EXPECT_EQ(list.Count(), 0);
  // The block name is trimmed and put in lower case, and the value is trimmed. Later calls can
  // therefore find the record however the name is typed.
  list.AddAttribute(" Door ", "", "NO", " 12 ");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Overrides.front().BlockName, "door");
  EXPECT_EQ(list.Overrides.front().Attributes.at("NO"), "12");
  EXPECT_EQ(list.BlockNames, std::list<std::string>{"door"});

  // The record without a handle takes the value for any handle.
  list.AddAttribute("DOOR", "1F3", "NO", "13");
  // The call with handle 1F3 made no second record. It went into the one without a handle and
  // replaced 12 by 13, so the last value given wins for every door.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Overrides.front().Attributes.at("NO"), "13");
  list.AddAttribute("door", "", "WIDTH", "90");
  EXPECT_EQ(list.Overrides.front().Attributes.size(), 2u);

  // A record for one handle only takes values for that handle.
  BlockAttributeOverrideList byHandle;
  // The handle, like the block name, is compared without regard to case: 1f3 here matches 1F3
  // below.
  byHandle.AddAttribute("door", "1f3", "NO", "1");
  EXPECT_TRUE(byHandle.Overrides.front().Matches("DOOR", "1F3"));
  EXPECT_FALSE(byHandle.Overrides.front().Matches("door", "2A0"));
  // A different handle needs a second record, but the block name is listed once however many
  // records it has.
  byHandle.AddAttribute("door", "2A0", "NO", "2");
  EXPECT_EQ(byHandle.Count(), 2);
  EXPECT_EQ(byHandle.BlockNames.size(), 1u);
  // This handle already has a record, so its value changes from 1 to 3 and the count stays at 2.
  byHandle.AddAttribute("door", "1F3", "NO", "3");
  EXPECT_EQ(byHandle.Count(), 2);
  EXPECT_EQ(byHandle.Overrides.front().Attributes.at("NO"), "3");

  // The question trims and ignores case as AddAttribute does, but compares the whole name, so
  // door2 is not taken for door.
  EXPECT_TRUE(list.ContainsBlock("  DOOR "));
  EXPECT_FALSE(list.ContainsBlock("door2"));

  // This is a copy, so the calls below don't change the list. SetAttribute returns whether the
  // record applies to the block and handle, and it trims the attribute's name as well as its
  // value.
  BlockAttributeOverride record = byHandle.Overrides.front();
  EXPECT_FALSE(record.SetAttribute("window", "1F3", "NO", "4"));
  EXPECT_TRUE(record.SetAttribute("door", "1f3", " NO ", " 4 "));
  EXPECT_EQ(record.Attributes.at("NO"), "4");
}

TEST_F(StoreTest, WorkspaceVariables) {
  WorkspaceVariable date;
  date.name = "sysdate";
  date.value = "%d/n%m";
  date.prefix = "On/P";
  // The result tells whether a variable of that name was replaced. It is false for this first one,
  // and the table is known to be empty because the fixture clears it.
  EXPECT_FALSE(date.SetWorkspaceVariable());

  WorkspaceVariable found;
  ASSERT_TRUE(GetWorkspaceVariable("SYSDATE", found));
  // The line break marks /n and /P become \P only in the copy handed out. The table keeps the text
  // as it was given, which the check on the front entry shows.
  EXPECT_EQ(found.value, "%d\\P%m");
  EXPECT_EQ(found.prefix, "On\\P");
  EXPECT_EQ(WorkspaceVariables.front().value, "%d/n%m");

  WorkspaceVariable replacement;
  replacement.name = "SYSDATE";
  replacement.value = "today";
  replacement.number = 2;
  // Names are matched without regard to case, so SYSDATE replaces sysdate: the number is now 2,
  // there is still one entry, and it keeps its first spelling.
  EXPECT_TRUE(replacement.SetWorkspaceVariable());
  ASSERT_EQ(WorkspaceVariables.size(), 1u);
  EXPECT_EQ(WorkspaceVariables.front().name, "sysdate");
  EXPECT_EQ(WorkspaceVariables.front().number, 2);

  WorkspaceVariable untouched;
  untouched.value = "keep";
  // An unknown name returns false and leaves the caller's variable as it was, so a fallback may be
  // put there before the call.
  EXPECT_FALSE(GetWorkspaceVariable("username", untouched));
  EXPECT_EQ(untouched.value, "keep");
}

TEST_F(StoreTest, LoggingGettersWriteTheirNameOnlyInVerboseMode) {
  store.CSVFileName = L"plan.csv";
  store.UserPassword = "secret";
  // Each capture must be ended by GetCapturedStdout before the next one starts, as the test
  // library allows one at a time. The getter is called for its side effect, and its result is
  // dropped.
  testing::internal::CaptureStdout();
  store.GetCSVFileName();
  std::string quiet = testing::internal::GetCapturedStdout();
  EXPECT_EQ(quiet, "");

  VerboseFlag = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(store.GetCSVFileName(), OdString(L"plan.csv"));
  store.GetBLayers();
  // The password getters run inside the capture so that anything they print would be caught. The
  // user password is filled, which gives the search for "secret" below something to find if it
  // were written out.
  store.GetUserPassword();
  store.GetMasterPassword();
  std::string verbose = testing::internal::GetCapturedStdout();
  // The flag is process-wide, so it goes off before the checks.
  VerboseFlag = false;
  EXPECT_NE(verbose.find("GetCSVFileName: plan.csv"), std::string::npos) << verbose;
  EXPECT_NE(verbose.find("GetBLayers: "), std::string::npos) << verbose;
  EXPECT_EQ(verbose.find("secret"), std::string::npos) << verbose;
}

}  // namespace
