// The hand-over of the parameters to the engine, checked against an engine that records every
// call with its value.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/EngineSetup.h"
#include "common/NameRoutines.h"
#include "engine/Kv2017.h"

namespace {

// Hands a parameter store to a recording engine that notes each setter call as text, such as
// "SetWidth(800)", so that one comparison of lists checks values, order and omissions. The Text
// overloads format the values, two macros generate the recording setters, and the fixture's Copy
// runs the hand-over on a fresh recorder. The store is passed by reference and can be rewritten on
// the way, so loops set again the fields they depend on. Some settings travel through program-wide
// variables instead of the store or the engine; the fixture gives several of them a known value
// before each test.
std::string Text(const OdString& s) { return OdStringToUtf8(s); }
std::string Text(const std::string& s) { return s; }
// Without its own overload a bool would be promoted to int and print as 1. The difference shows in
// the expected lists: "SetSplitX(true)" has a bool parameter, "SetUnified(1)" an int one.
std::string Text(bool b) { return b ? "true" : "false"; }
std::string Text(int v) { return std::to_string(v); }
// Needed beside the int version: an OdInt64 converts equally well to bool, int and double, so the
// call would be ambiguous.
std::string Text(OdInt64 v) { return std::to_string(v); }
// A stream drops trailing zeros, giving "2" and "0.25" where std::to_string would give "2.000000"
// and "0.250000".
std::string Text(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
// Only the number of records is noted, so the tests do not see what the records hold.
std::string Text(const BlockAttributeOverrideList& l) { return std::to_string(l.Count()) + " records"; }

class RecordingEngine {
 public:
  std::vector<std::string> calls;
// The argument is converted to Type before it is noted, as in a real setter: a true from the store
// that goes to an int setter is recorded as 1. The name comes from the macro argument, so text and
// method cannot drift apart.
#define RECORD1(Name, Type) \
  int Name(Type value) {    \
    calls.push_back(std::string(#Name) + "(" + Text(value) + ")"); \
    return 0;               \
  }
// For setters that carry no value; the empty brackets look the same as a string setter called with
// an empty text.
#define RECORD0(Name)                                \
  int Name() {                                       \
    calls.push_back(std::string(#Name) + "()");      \
    return 0;                                        \
  }
  // The hand-over compiles against this class as well as the real engine, so a setter it calls has
  // to be listed here with a matching parameter, or the test no longer builds.
  RECORD1(SetCTBName, const OdString&)
  RECORD1(SetTreatAs, int)
  RECORD1(SetOutputName, const OdString&)
  RECORD1(SetOutputFormat, int)
  RECORD1(SetRasterSvgz, int)
  RECORD1(SetRasterSvg, int)
  RECORD1(SetOrientation, int)
  RECORD1(SetWidth, OdInt64)
  RECORD1(SetHeight, OdInt64)
  RECORD1(SetLineWeightMinimum, double)
  RECORD1(SetLineWidthScale, double)
  RECORD1(SetLineTypeScale, double)
  RECORD1(SetThumbnailLineWeightMinimum, double)
  RECORD1(SetPaperSize, int)
  RECORD1(SetPaperMode, int)
  RECORD1(SetBackground, int)
  RECORD1(SetBlackWhite, int)
  RECORD1(SetGreyscale, int)
  RECORD1(SetLayoutName, const OdString&)
  RECORD1(SetViewName, const OdString&)
  RECORD1(SetSpaceMode, int)
  RECORD1(SetUnits, int)
  RECORD1(SetAutoTrim, bool)
  RECORD1(SetTextScaling, bool)
  RECORD1(SetFontSizeMinimum, double)
  RECORD1(SetHandleBased, bool)
  RECORD1(SetListArea, bool)
  RECORD1(SetMargin, int)
  RECORD1(SetCompareFile, const OdString&)
  RECORD0(SetCSVOutput)
  RECORD1(SetCSVName, const OdString&)
  RECORD0(SetIncludeAllLayers)
  RECORD1(SetVersion, int)
  RECORD1(SetPrecision, int)
  RECORD0(SetPostfix)
  RECORD0(SetRepositoryMode)
  RECORD1(SetBreakByLayer, int)
  RECORD0(SetJSUnicode)
  RECORD1(SetXrefPath, const OdString&)
  RECORD1(SetFontPath, const OdString&)
  RECORD1(SetDPI, int)
  RECORD0(SetNoBlocks)
  RECORD0(SetZoomExtents)
  RECORD1(SetRoomLayers, const OdString&)
  RECORD1(SetBlocksOff, const OdString&)
  RECORD1(SetOffLayers, const OdString&)
  RECORD1(SetOnLayers, const OdString&)
  RECORD1(SetPartOffLayers, const OdString&)
  RECORD1(SetPartOnLayers, const OdString&)
  RECORD1(SetBlockName, const OdString&)
  RECORD1(SetBlockNameLayer, const OdString&)
  RECORD1(SetAttributeName, const OdString&)
  RECORD1(SetAttributeKey, const OdString&)
  RECORD1(SetTextLayers, const OdString&)
  RECORD1(SetBlockLayers, const OdString&)
  RECORD1(SetAttributeLayers, const OdString&)
  RECORD1(SetHandleLayers, const OdString&)
  RECORD1(SetRegex, const std::string&)
  RECORD1(SetBlankAttributes, const OdString&)
  RECORD1(SetSolidHatch, const OdString&)
  RECORD1(SetInvisibleAttributes, int)
  RECORD1(SetProcessUninitializedLayouts, bool)
  RECORD0(SetListViews)
  RECORD1(SetSvgTolerance, double)
  RECORD0(SetNetwork)
  RECORD1(SetDefaultFont, const OdString&)
  RECORD1(SetDefaultItalicFont, const OdString&)
  RECORD0(SetStrokeText)
  RECORD1(SetBrightness, double)
  RECORD1(SetSaveDxf, int)
  RECORD1(SetSaveDwg, int)
  RECORD1(SetUnified, int)
  RECORD1(SetPageNumber, int)
  RECORD1(SetSheetTemplate, int)
  RECORD0(SetHandleAllLayers)
  RECORD1(SetBlockAttributeList, const BlockAttributeOverrideList&)
  RECORD1(SetJsonParameters, const std::string&)
  RECORD0(SetTooltips)
  RECORD0(SetCheckClosed)
  RECORD0(SetTextOnly)
  RECORD1(SetPointsAsCircles, int)
  RECORD1(SetSplitX, bool)
  RECORD1(SetWatermarkContents, const OdString&)
  RECORD1(SetWatermarkSize, double)
  RECORD1(SetWatermarkX, const std::string&)
  RECORD1(SetWatermarkY, const std::string&)
  RECORD1(SetWatermarkAngle, double)
  RECORD1(SetWatermarkTextStyle, const std::string&)
  RECORD1(SetWatermarkAnchor, const std::string&)
  RECORD1(SetWatermarkLayout, const std::string&)
  RECORD1(SetWatermarkColor, int)
  RECORD1(SetWatermarkRGB, const std::string&)
#undef RECORD0
#undef RECORD1
};

class EngineSetup : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    store_.Reset();
    // The format code is read from this global, not from the store. The two globals after it start
    // at values that differ from what the tests expect, so a hand-over that failed to write them
    // would be noticed.
    OutputFormatCode = 1016;
    ColorQuantization = 0;
    StrokeAllShxFlag = false;
  }
  void TearDown() override {
    OutputFormatCode = 0;
    kvtest::PrinterTest::TearDown();
  }
  // A new recorder for each call keeps the calls of earlier runs out of the list. Changes the
  // hand-over makes to store_ do remain.
  std::vector<std::string> Copy() {
    RecordingEngine engine;
    CopySettingsToEngine(store_, engine);
    return engine.calls;
  }
  CParseCommandLine store_;
};

// With the defaults only the rows that always run reach the engine, in the table's order.
TEST_F(EngineSetup, DefaultsGiveTheUnconditionalRows) {
  store_.OutputFile = L"out/plan.svg";
  // Most text settings are skipped while empty, but the compare file and the JSON parameters are
  // handed over even then, hence their empty brackets. SetTextScaling(true) is the reverse of the
  // store's NoTextScaling, which is false by default.
  std::vector<std::string> expected = {
      "SetTreatAs(0)", "SetOutputName(out/plan.svg)", "SetOutputFormat(1016)", "SetOrientation(-1)",
      "SetWidth(2500)", "SetHeight(2500)", "SetLineWeightMinimum(0.5)", "SetLineWidthScale(1)",
      "SetLineTypeScale(1)", "SetThumbnailLineWeightMinimum(0.02)", "SetPaperSize(0)", "SetPaperMode(0)",
      "SetBackground(255)", "SetSpaceMode(0)", "SetUnits(0)", "SetAutoTrim(false)", "SetTextScaling(true)",
      "SetFontSizeMinimum(0)", "SetHandleBased(false)", "SetListArea(false)", "SetMargin(0)",
      "SetCompareFile()", "SetPrecision(2)", "SetBreakByLayer(0)", "SetInvisibleAttributes(0)",
      "SetProcessUninitializedLayouts(true)", "SetDefaultFont(ARIAL)", "SetDefaultItalicFont(ARIALI)",
      "SetPageNumber(0)", "SetSheetTemplate(0)", "SetJsonParameters()", "SetPointsAsCircles(0)",
      "SetSplitX(false)"};
  EXPECT_EQ(Copy(), expected);
  // The quantization goes to a global, not to a setter, so the list above cannot show it.
  EXPECT_EQ(ColorQuantization, 3);
  EXPECT_FALSE(StrokeAllShxFlag);
}

// Every row set: every conditional setter runs once, in the table's order, then the watermark.
TEST_F(EngineSetup, EveryRowReachesTheEngineInOrder) {
  CParseCommandLine& s = store_;
  s.CTBFileName = L"mono.ctb";
  s.TreatAs = 5;
  s.OutputFile = L"o.svg";
  s.RasterSvgz = true;
  s.RasterSvg = true;
  s.Orientation = 1;
  s.Width = 800;
  s.Height = 600;
  s.LineWeightMinimum = 0.25;
  s.LineWidthScale = 2;
  s.LineTypeScale = 3;
  s.ThumbnailLineWeightMinimum = 0.5;
  s.Quantization = 7;
  // Together with paper mode 0 in the next line, units 5 make the hand-over change the mode to 1;
  // the list therefore has "SetPaperMode(1)".
  s.Units = 5;
  s.PaperMode = 0;
  s.PaperSize = 4;
  s.Background = 7;
  s.ColorMode = 1;
  s.LayoutName = L"Layout1";
  s.ViewName = L"North";
  s.SpaceMode = 2;
  s.AutoTrim = true;
  s.NoTextScaling = true;
  s.FontSizeMinimum = 1.5;
  s.HandleBased = true;
  s.ListArea = true;
  s.Margin = 9;
  s.CompareFile = L"old.dwg";
  s.CSVOutput = true;
  s.CSVFileName = L"list.csv";
  s.Version = 24;
  s.Precision = 4;
  s.Postfix = true;
  s.RepositoryMode = true;
  s.BreakByLayer = true;
  s.JSUnicode = true;
  s.XrefPath = L"/x";
  s.FontPath = L"/f";
  s.DPI = 300;
  // DPI, Tolerance and Brightness each come with a flag saying that the value was given; in the
  // run with defaults none of their setters is called.
  s.DPIGiven = true;
  s.BlocksOn = false;
  // Room and text layers together cause "SetZoomExtents()" although ZoomExtents is not set here.
  // The rooms are also appended to the handle layers, giving "H1;H2;ROOMS".
  s.RLayers = L"ROOMS";
  s.TLayers = L"TEXT";
  s.BlocksOff = L"B1";
  s.OffLayers = L"OFF1";
  s.OnLayers = L"ON1";
  s.PartOffLayers = L"POFF";
  s.PartOnLayers = L"PON";
  s.BlockName = L"DOOR";
  s.BlockNameLayer = L"BNL";
  s.AttributeName = L"AN";
  s.AttributeKey = L"AK";
  s.BLayers = L"BL";
  s.ALayers = L"AL";
  s.HandleLayers = L"H1;H2";
  s.Regex = "^A";
  s.BlankAttributes = L"BA";
  s.SolidHatch = L"SOLIDS";
  s.InvisibleAttributes = true;
  s.ProcessUninitializedLayouts = false;
  s.ListViews = true;
  s.Tolerance = 0.2;
  s.ToleranceGiven = true;
  s.Network = true;
  s.DefaultFont = L"ROMANS";
  s.DefaultItalicFont = L"ITAL";
  s.StrokeText = true;
  s.StrokeAllShx = true;
  s.Brightness = 0.7;
  s.BrightnessGiven = true;
  s.SaveDxf = true;
  s.SaveDwg = true;
  s.Unified = true;
  s.PageNumber = 3;
  s.SheetTemplate = 2;
  s.HandleAllLayers = true;
  // The language adds a second SetDefaultFont, "SimSun", well after the one for ROMANS. Since the
  // later call counts, the language overrides the font given above.
  s.Language = 2;
  s.BlockAttributes.AddAttribute("Door", "", "TAG", "1");
  // A global like the format code, so it outlives store_; it is cleared at the end of the test to
  // keep it out of the next one. The checks before that do not stop the test when they fail, so
  // the clearing is still reached.
  JsonParameters = "{\"General\":{}}";
  s.Tooltips = true;
  s.CheckClosed = true;
  s.TextOnly = true;
  s.PointsAsCircles = 2;
  s.SplitX = true;
  s.WatermarkContents = L"DRAFT";
  s.WatermarkSize = 12;
  s.WatermarkX = "10";
  s.WatermarkY = "20";
  s.WatermarkAngle = 0.5;
  s.WatermarkTextStyle = "Standard";
  s.WatermarkAnchor = "1A";
  s.WatermarkLayout = "Model";
  s.WatermarkColor = 3;
  s.WatermarkRGB = "255,0,0";
  OutputFormatCode = 1017;
  std::vector<std::string> expected = {
      "SetCTBName(mono.ctb)", "SetTreatAs(5)", "SetOutputName(o.svg)", "SetOutputFormat(1017)",
      "SetRasterSvgz(1)", "SetRasterSvg(1)", "SetOrientation(1)", "SetWidth(800)", "SetHeight(600)",
      "SetLineWeightMinimum(0.25)", "SetLineWidthScale(2)", "SetLineTypeScale(3)",
      "SetThumbnailLineWeightMinimum(0.5)", "SetPaperSize(4)", "SetPaperMode(1)", "SetBackground(7)",
      "SetBlackWhite(1)", "SetLayoutName(Layout1)", "SetViewName(North)", "SetSpaceMode(2)", "SetUnits(5)",
      "SetAutoTrim(true)", "SetTextScaling(false)", "SetFontSizeMinimum(1.5)", "SetHandleBased(true)",
      "SetListArea(true)", "SetMargin(9)", "SetCompareFile(old.dwg)", "SetCSVOutput()", "SetCSVName(list.csv)",
      "SetIncludeAllLayers()", "SetVersion(24)", "SetPrecision(4)", "SetPostfix()", "SetRepositoryMode()",
      "SetBreakByLayer(1)", "SetJSUnicode()", "SetXrefPath(/x)", "SetFontPath(/f)", "SetDPI(300)",
      "SetNoBlocks()", "SetZoomExtents()", "SetRoomLayers(ROOMS)", "SetBlocksOff(B1)", "SetOffLayers(OFF1)",
      "SetOnLayers(ON1)", "SetPartOffLayers(POFF)", "SetPartOnLayers(PON)", "SetBlockName(DOOR)",
      "SetBlockNameLayer(BNL)", "SetAttributeName(AN)", "SetAttributeKey(AK)", "SetTextLayers(TEXT)",
      "SetBlockLayers(BL)", "SetAttributeLayers(AL)", "SetHandleLayers(H1;H2;ROOMS)", "SetRegex(^A)",
      "SetBlankAttributes(BA)", "SetSolidHatch(SOLIDS)", "SetInvisibleAttributes(1)",
      "SetProcessUninitializedLayouts(false)", "SetListViews()", "SetSvgTolerance(0.2)", "SetNetwork()",
      "SetDefaultFont(ROMANS)", "SetDefaultItalicFont(ITAL)", "SetStrokeText()", "SetBrightness(0.7)",
      "SetSaveDxf(1)", "SetSaveDwg(1)", "SetUnified(1)", "SetPageNumber(3)", "SetSheetTemplate(2)",
      "SetHandleAllLayers()", "SetDefaultFont(SimSun)", "SetBlockAttributeList(1 records)",
      "SetJsonParameters({\"General\":{}})", "SetTooltips()", "SetCheckClosed()", "SetTextOnly()",
      "SetPointsAsCircles(2)", "SetSplitX(true)", "SetWatermarkContents(DRAFT)", "SetWatermarkSize(12)",
      "SetWatermarkX(10)", "SetWatermarkY(20)", "SetWatermarkAngle(0.5)", "SetWatermarkTextStyle(Standard)",
      "SetWatermarkAnchor(1A)", "SetWatermarkLayout(Model)", "SetWatermarkColor(3)",
      "SetWatermarkRGB(255,0,0)"};
  EXPECT_EQ(Copy(), expected);
  EXPECT_EQ(ColorQuantization, 7);
  EXPECT_TRUE(StrokeAllShxFlag);
  EXPECT_EQ(s.PaperMode, 1);  // the store itself is rewritten
  JsonParameters.clear();
}

// With a start position of 0, rfind can match only at the beginning, which makes this a prefix
// test. A prefix with the opening bracket selects one setter; without it, "SetWatermark" selects
// the whole family.
std::vector<std::string> Matching(const std::vector<std::string>& calls, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

TEST_F(EngineSetup, PaperModeFollowsTheUnits) {
  struct Case {
    // Mode 0 becomes 1 for units 5, 6 and 8, and mode 1 becomes 0 for units 1 to 4. Units 7 and 0
    // leave either mode as it is, and mode 2 is not touched.
    int paperMode, units, expected;
  } cases[] = {{0, 5, 1}, {0, 6, 1}, {0, 8, 1}, {0, 7, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0},
               {1, 3, 0}, {1, 4, 0}, {1, 7, 1}, {1, 5, 1}, {1, 0, 1}, {2, 5, 2}, {2, 1, 2}};
  for (const Case& c : cases) {
    // Has to be set in each pass, because the hand-over writes the adjusted mode back: after the
    // first case the store holds 1, not 0.
    store_.PaperMode = c.paperMode;
    store_.Units = c.units;
    EXPECT_EQ(Matching(Copy(), "SetPaperMode("), std::vector<std::string>{"SetPaperMode(" + std::to_string(c.expected) + ")"})
        << c.paperMode << " " << c.units;
  }
}

TEST_F(EngineSetup, LanguageFontReplacesTheGivenFont) {
  struct Case {
    // 0 leaves the given font alone. Other values add a second call, and those without a font of
    // their own, such as -7, get "Arial Unicode".
    int language;
    std::vector<std::string> fonts;
  } cases[] = {{0, {"SetDefaultFont(ARIAL)"}},
               {2, {"SetDefaultFont(ARIAL)", "SetDefaultFont(SimSun)"}},
               {3, {"SetDefaultFont(ARIAL)", "SetDefaultFont(Yu Gothic)"}},
               {4, {"SetDefaultFont(ARIAL)", "SetDefaultFont(HYGothic)"}},
               {5, {"SetDefaultFont(ARIAL)", "SetDefaultFont(david)"}},
               {1, {"SetDefaultFont(ARIAL)", "SetDefaultFont(Arial Unicode)"}},
               {-7, {"SetDefaultFont(ARIAL)", "SetDefaultFont(Arial Unicode)"}}};
  for (const Case& c : cases) {
    store_.Language = c.language;
    EXPECT_EQ(Matching(Copy(), "SetDefaultFont("), c.fonts) << c.language;
  }
  // The real engine keeps the language's font.
  store_.Language = 3;
  // Both calls set the same value in the real engine, so the order the recorder shows is what lets
  // the language win.
  CKv2017 engine;
  CopySettingsToEngine(store_, engine);
  EXPECT_EQ(std::string(engine.GetDefaultFont().c_str()), "Yu Gothic");
}

TEST_F(EngineSetup, HandleLayersAndLayerConditions) {
  struct Case {
    const wchar_t* handle;
    const wchar_t* rooms;
    const wchar_t* text;
    std::vector<std::string> handleCalls;
    // Rooms or text layers alone are enough to include all layers; the zoom needs both. In the
    // handle list the separator follows the handle layers even when no rooms come after it, giving
    // "H1;", while rooms alone stand without one.
    bool includeAll, zoom;
  } cases[] = {
      {L"H1;H2", L"ROOMS", L"", {"SetHandleLayers(H1;H2;ROOMS)"}, true, false},
      {L"H1", L"", L"", {"SetHandleLayers(H1;)"}, false, false},
      {L"", L"ROOMS", L"", {"SetHandleLayers(ROOMS)"}, true, false},
      {L"", L"", L"TEXT", {}, true, false},
      {L"", L"ROOMS", L"TEXT", {"SetHandleLayers(ROOMS)"}, true, true},
      {L"", L"", L"", {}, false, false},
  };
  for (const Case& c : cases) {
    store_.HandleLayers = c.handle;
    store_.RLayers = c.rooms;
    store_.TLayers = c.text;
    auto calls = Copy();
    EXPECT_EQ(Matching(calls, "SetHandleLayers("), c.handleCalls);
    EXPECT_EQ(Matching(calls, "SetIncludeAllLayers").size(), c.includeAll ? 1u : 0u);
    EXPECT_EQ(Matching(calls, "SetZoomExtents").size(), c.zoom ? 1u : 0u);
  }
  store_.HandleLayers.empty();
  store_.RLayers.empty();
  store_.TLayers.empty();
  // With all three layer lists empty, the call can come only from this flag.
  store_.ZoomExtents = true;
  EXPECT_EQ(Matching(Copy(), "SetZoomExtents").size(), 1u);
}

TEST_F(EngineSetup, SkippedRows) {
  // Version 0 or below keeps the engine's own; watermark settings without contents never reach
  // the engine; a CSV name without CSV output is not handed over; colour mode 2 is greyscale.
  store_.Version = -3;
  store_.WatermarkSize = 4;
  store_.WatermarkX = "1";
  store_.CSVFileName = L"a.csv";
  store_.ColorMode = 2;
  auto calls = Copy();
  EXPECT_TRUE(Matching(calls, "SetVersion").empty());
  // The prefix covers every watermark setter, so size and x position are held back together while
  // the contents are empty.
  EXPECT_TRUE(Matching(calls, "SetWatermark").empty());
  EXPECT_TRUE(Matching(calls, "SetCSV").empty());
  EXPECT_TRUE(Matching(calls, "SetBlackWhite").empty());
  // Mode 2 arrives as 1: the setter gets a switch value, not the mode number.
  EXPECT_EQ(Matching(calls, "SetGreyscale"), std::vector<std::string>{"SetGreyscale(1)"});
}

}  // namespace
