// The engine's settings, its name routines and the guards of its arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/foundation/TestSupport.h"
#include "app/KitSession.h"
#include "common/NameRoutines.h"
#include "engine/EngineNames.h"
#include "engine/Kv2017.h"
#include "kit/gs/GsRecordingDevice.h"
#include "services/HostServices.h"

namespace {

// Drives the conversion engine class directly and checks what it gives back: settings read from a
// fresh engine or one built from options, the arithmetic of extents and page size, the helpers for
// file and view names, and the negative results of conversions that cannot run. Tests on this
// fixture run between StartKit and StopKit because they build engines and databases; the tests of
// plain routines do without it. Console text is taken with CaptureOut and searched for the
// messages. Engines are locals of the test bodies, so they are gone before TearDown stops the kit.
class EngineSettings : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    StartKit();
  }
  // Undoes SetUp in reverse: the kit stops while the base fixture is still set up.
  void TearDown() override {
    StopKit();
    kvtest::PrinterTest::TearDown();
  }
};

using Names = std::vector<std::string>;

TEST_F(EngineSettings, FreshEngineHasItsDefaults) {
  CKv2017 engine;
  EXPECT_EQ(engine.GetDefaultFont(), "ARIAL");
  EXPECT_EQ(engine.GetDefaultItalicFont(), "ARIALI");
  EXPECT_EQ(engine.GetMargin(), 18);
  EXPECT_DOUBLE_EQ(engine.GetSvgTolerance(), 0.1);
  // The tolerance reads 0.1 although none was given; this flag is what tells a default from a
  // value that was set.
  EXPECT_FALSE(engine.HasSvgTolerance());
  EXPECT_DOUBLE_EQ(engine.GetThumbnailLineWeightMinimum(), 0.02);
  EXPECT_EQ(engine.GetBackground(), 255);
  EXPECT_DOUBLE_EQ(engine.GetLineWeightMinimum(), 0.3);
  EXPECT_DOUBLE_EQ(engine.GetLineWidthScale(), 1.0);
  EXPECT_FALSE(engine.Ready);
}

TEST_F(EngineSettings, LayerListsCollectEveryCallInTheirEscapedForm) {
  CKv2017 engine;
  engine.SetOffLayers(OdString(L"A;B$1"));
  EXPECT_EQ(engine.GetOffLayers(), OdString(L"A;B$1"));
  // A name with a dollar sign is listed twice, as it stands and with the sign replaced by an
  // underscore, so two names give three entries.
  EXPECT_EQ(engine.GetOffLayerNames(), (Names{"A", "B$1", "B_1"}));
  engine.SetOffLayers(OdString(L"C"));
  EXPECT_EQ(engine.GetOffLayers(), OdString(L"A;B$1;C"));
  // The second call joins C to the text and adds the names of the whole joined text to the list:
  // three entries from the first call, then four from A;B$1;C, seven in all. Duplicates are kept.
  EXPECT_EQ(engine.GetOffLayerNames(), (Names{"A", "B$1", "B_1", "A", "B$1", "B_1", "C"}));
  engine.SetOnLayers(OdString(L"Caf\u00E9"));
  // The list holds plain ASCII: the accented letter becomes a backslash, u and four hex digits.
  EXPECT_EQ(engine.GetOnLayerNames(), (Names{"Caf\\u00E9"}));
}

TEST_F(EngineSettings, BlockNamesOfTheOptionsFillTheEnginesList) {
  RunOptions options;
  options.BlockName = OdString(L"A;;B");
  CKv2017 engine(options);
  // Taken by reference, so the name appended further down shows up here without asking the engine
  // again.
  const OdStringArray& names = engine.GetBlockNameList();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], OdString(L"A"));
  // The gap between two semicolons stays in the list as an empty name, so positions match the
  // text.
  EXPECT_TRUE(names[1].isEmpty());
  EXPECT_EQ(names[2], OdString(L"B"));
  EXPECT_EQ(engine.GetBlockNameText(), OdString(L"A;;B"));
  // A block found by the preprocessing joins the filter and the list.
  engine.AppendBlockNameFilter(OdString(L"C"));
  EXPECT_EQ(engine.GetBlockNameText(), OdString(L"A;;B;C"));
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[3], OdString(L"C"));
  // Without block names the list is empty.
  CKv2017 plain;
  EXPECT_TRUE(plain.GetBlockNameList().isEmpty());
}

TEST_F(EngineSettings, WorkingValuesStartFromTheOptions) {
  RunOptions options;
  options.Height = 500;
  options.Units = 5;
  options.UnitsPerInch = 25.4;
  options.DpiGiven = true;
  options.Dpi = 300;
  options.AttributeLayers = OdString(L"A");
  std::string out;
  {
    // The engine lives and dies inside the capture, so the text holds whatever it reports from its
    // constructor on.
    const std::string shown = kvtest::CaptureOut([&] {
      CKv2017 engine(options);
      EXPECT_EQ(engine.GetRequestedHeight(), 500);
      EXPECT_EQ(engine.GetDrawingHeight(), 500);
      EXPECT_EQ(engine.GetDPI(), 300);
      // The units are the drawing's when the options name none; the table follows the code.
      struct Row {
        int code;
        double perInch;
      };
      for (Row row : {Row{7, 0.0254}, Row{8, 0.254}, Row{4, 1.0}, Row{5, 25.4}, Row{2, 1.0 / 12}}) {
        engine.SetUnits(row.code);
        EXPECT_EQ(engine.GetUnits(), row.code);
        EXPECT_DOUBLE_EQ(engine.GetUnitsPerInch(), row.perInch) << row.code;
      }
      // Code 9 has no entry in the table: the code is taken over, but the factor stays that of the
      // row before, code 2 with 1/12. The order of the rows above therefore matters.
      engine.SetUnits(9);
      EXPECT_EQ(engine.GetUnits(), 9);
      EXPECT_DOUBLE_EQ(engine.GetUnitsPerInch(), 1.0 / 12);
      // The working values change; the options do not.
      engine.SetDrawingHeight(20);
      EXPECT_EQ(engine.GetRequestedHeight(), 500);
    });
    out = shown;
  }
  // The engine works on its own values: after six SetUnits calls the caller's options still say 5.
  EXPECT_EQ(options.Units, 5);
  EXPECT_NE(out.find("DPI: 300"), std::string::npos);
  EXPECT_NE(out.find("ALayer: A"), std::string::npos);
}

TEST_F(EngineSettings, ExtentsAreWidenedByTheContentThatSticksOut) {
  CKv2017 engine;
  OdGeExtents3d target(OdGePoint3d(0, 0, 5), OdGePoint3d(100, 100, 5));
  const OdGeExtents3d reference(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 10, 0));
  // The overhang is scaled from the reference to the target. The reference is 10 wide and the
  // target 100; content sticking out 1 on the left moves the minimum by 1/10 of 100, to -10, and 2
  // at the top moves the maximum to 120. The z values drop from 5 to 0.
  EXPECT_TRUE(engine.RecalculateDWGExtents(target, reference, OdGeExtents3d(OdGePoint3d(-1, 0, 0), OdGePoint3d(10, 12, 0))));
  EXPECT_TRUE(target.minPoint().isEqualTo(OdGePoint3d(-10, 0, 0)));
  EXPECT_TRUE(target.maxPoint().isEqualTo(OdGePoint3d(100, 120, 0)));

  // Content inside the reference widens nothing, yet the call succeeds and still flattens z to 0.
  OdGeExtents3d inside(OdGePoint3d(0, 0, 5), OdGePoint3d(100, 100, 5));
  EXPECT_TRUE(engine.RecalculateDWGExtents(inside, reference, OdGeExtents3d(OdGePoint3d(1, 1, 0), OdGePoint3d(9, 9, 0))));
  EXPECT_TRUE(inside.maxPoint().isEqualTo(OdGePoint3d(100, 100, 0)));

  // A reference box without width gives no proportion: the target stays, nothing divides by 0.
  OdGeExtents3d kept(OdGePoint3d(0, 0, 0), OdGePoint3d(100, 100, 0));
  const OdGeExtents3d flat(OdGePoint3d(5, 0, 0), OdGePoint3d(5, 10, 0));
  EXPECT_FALSE(engine.RecalculateDWGExtents(kept, flat, OdGeExtents3d(OdGePoint3d(-1, -1, 0), OdGePoint3d(20, 20, 0))));
  EXPECT_TRUE(kept.maxPoint().isEqualTo(OdGePoint3d(100, 100, 0)));
  // A default-built box is not valid extents, so it is refused as a reference like the flat one.
  EXPECT_FALSE(engine.RecalculateDWGExtents(kept, OdGeExtents3d(), reference));
}

TEST_F(EngineSettings, PageSizeFollowsTheDrawingAndNeverDividesByZero) {
  CKv2017 engine;
  engine.Kit().Database = AppServices.createDatabase(true);
  struct Row {
    OdInt64 width, height;
    int dpi, units;
    double dx, dy;
    OdInt64 wantWidth, wantHeight;
  };
  // Worked rows: a 1000 square page for a 200 x 100 drawing keeps its width and halves its height.
  // At 300 DPI, 100 mm is 100 / 25.4 * 300 = 1181.1, cut to 1181, and 50 mm is 590.55, cut to 590.
  // 150 x 100 inches would be 45000 x 30000; the longer side is held at 30000 and the other
  // shrinks in proportion to 20000.
  const Row rows[] = {
      {1000, 1000, 0, 0, 200, 100, 1000, 500},     // a square page is fitted to the drawing
      {1200, 800, 0, 0, 200, 100, 1200, 800},      // any other page stays
      {1000, 1000, 0, 0, 0, 0, 1000, 1000},        // an empty view keeps its page
      {1000, 1000, 0, 0, 100, 0, 1000, 1000},      // a view without height too
      {0, 0, 300, 5, 100, 50, 1181, 590},          // 300 DPI in millimetres
      {0, 0, 300, 1, 150, 100, 30000, 20000},      // too large: held at 30000
      {0, 0, 300, 5, 100, 0, 1181, 0},             // 300 DPI, no height
  };
  // One engine serves all rows and SetPageSize overwrites the width and height, so each row sets
  // all its inputs again before the call.
  for (const Row& row : rows) {
    engine.SetDrawingWidth(row.width);
    engine.SetDrawingHeight(row.height);
    engine.SetDPI(row.dpi);
    engine.SetUnits(row.units);
    engine.SetPageSize(row.dx, row.dy);
    EXPECT_EQ(engine.GetDrawingWidth(), row.wantWidth) << row.dx << " x " << row.dy;
    EXPECT_EQ(engine.GetDrawingHeight(), row.wantHeight) << row.dx << " x " << row.dy;
    EXPECT_TRUE(engine.IsPageSizeSet());
  }
}

TEST_F(EngineSettings, StripExtCutsOnlyTheFileNamesExtension) {
  CKv2017 engine;
  struct Row {
    const wchar_t* name;
    const wchar_t* extension;
    const wchar_t* want;
  };
  // The extension may come with or without its dot, but the name must have the dot: plansvg ends
  // in svg and stays. A name that is nothing but the extension stays too, as cutting it would
  // leave nothing.
  const Row rows[] = {
      {L"plan.svg", L"svg", L"plan"},
      {L"plan.svg", L".png", L"plan.svg"},
      {L"out/plan.v2.svg", L".svg", L"out/plan.v2"},
      {L"dir.v2/plansvg", L"svg", L"dir.v2/plansvg"},
      {L".svg", L".svg", L".svg"},
  };
  for (const Row& row : rows) {
    // StripExt changes the string in place, so each row works on a copy.
    OdString name(row.name);
    engine.StripExt(name, OdString(row.extension));
    EXPECT_EQ(name, OdString(row.want)) << OdStringToUtf8(OdString(row.name));
  }
}

TEST(EngineWarnings, GeometryWarningShowsTheKitsDescription) {
  const std::string out = kvtest::CaptureOut([] { GeWarningHandler(eInvalidInput); });
  // Searching backwards from position 0 can match only at the start, so this tests the prefix; the
  // description between the quotes is left to the kit.
  EXPECT_EQ(out.rfind("\n!!! Ge Warning: \"", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.size() - 2), "\"\n");
}

TEST(EngineNames, ExtensionsBelongToTheLastPathComponent) {
  // Only the last dot counts, and only after the last slash or backslash. A dot that opens the
  // component starts a hidden name, not an extension.
  EXPECT_EQ(CutExtension(OdString(L"/plans/floor.v2.dwg")), OdString(L"/plans/floor.v2"));
  EXPECT_EQ(CutExtension(OdString(L"/plans.old/floor")), OdString(L"/plans.old/floor"));
  EXPECT_EQ(CutExtension(OdString(L"C:\\a.b\\c")), OdString(L"C:\\a.b\\c"));
  EXPECT_EQ(CutExtension(OdString(L".hidden")), OdString(L".hidden"));
  EXPECT_EQ(CutExtension(OdString(L"dir/.hidden")), OdString(L"dir/.hidden"));
  EXPECT_EQ(ExtensionOf(OdString(L"plans.old/readme")), OdString());
  EXPECT_EQ(ExtensionOf(OdString(L"plan.DXF")), OdString(L".DXF"));
}

TEST(EngineNames, LayoutNamesBecomeSafeFileNameParts) {
  EXPECT_EQ(EscapeFileNamePart(OdString(L"Sheet 1")), OdString(L"Sheet 1"));
  EXPECT_EQ(EscapeFileNamePart(OdString(L"A/B")), OdString(L"A_u002FB"));
  // Of the two dots only the leading one is escaped, so the part can be neither a parent folder
  // nor a hidden file; separators, colons, control and non-ASCII characters become _u and four hex
  // digits.
  EXPECT_EQ(EscapeFileNamePart(OdString(L"..\\x")), OdString(L"_u002E._u005Cx"));
  EXPECT_EQ(EscapeFileNamePart(OdString(L"C:D")), OdString(L"C_u003AD"));
  EXPECT_EQ(EscapeFileNamePart(OdString(L"\u00C4\t")), OdString(L"_u00C4_u0009"));
  EXPECT_EQ(ViewNameEscape(OdString(L"\u00C4")), OdString(L"\\u00C4"));
}

TEST(EngineNames, FilesAreComparedByIdentity) {
  kvtest::ScratchDir dir;
  kvtest::WriteFile(dir / "plan.dxf", "x");
  EXPECT_TRUE(SameFile(dir / "plan.dxf", dir.path() + "/./plan.dxf"));
  // The folder sub is never created, so the path has to be resolved by its text for the two to
  // match.
  EXPECT_TRUE(SameFile(dir / "plan.dxf", dir.path() + "/sub/../plan.dxf"));
  EXPECT_FALSE(SameFile(dir / "plan.dxf", dir / "Plan.dxf"));
  std::filesystem::create_symlink(dir / "plan.dxf", dir / "link.dxf");
  EXPECT_TRUE(SameFile(dir / "plan.dxf", dir / "link.dxf"));
  // A file that does not exist yet is the same as another only by its resolved path.
  EXPECT_TRUE(SameFile(dir / "new.svg", dir.path() + "/./new.svg"));
  EXPECT_FALSE(SameFile(dir / "new.svg", dir / "other.svg"));
}

TEST_F(EngineSettings, ConvertRefusesWithoutReadinessOrDrawing) {
  RunOptions options;
  options.OutputFormat = FileFormat::Plt;
  CKv2017 engine(options);
  // Readiness is checked before the drawing: this engine has no drawing yet either, but the result
  // is -666 and not -667.
  EXPECT_EQ(engine.Convert(), -666);
  engine.Ready = true;
  engine.Kit().Database.release();
  const std::string out = kvtest::CaptureOut([&] { EXPECT_EQ(engine.Convert(), -667); });
  EXPECT_NE(out.find("No valid Input File"), std::string::npos);
  EXPECT_EQ(engine.ConvertMySQL(), -667);
  engine.Kit().Database = AppServices.createDatabase(true);
  const std::string unsupported = kvtest::CaptureOut([&] { EXPECT_EQ(engine.Convert(), -1000); });
  EXPECT_NE(unsupported.find("Unsupported Output Format: 1008"), std::string::npos);
  EXPECT_EQ(engine.ConvertMySQL(), 0);
}

TEST_F(EngineSettings, KitErrorOfAConversionIsReportedAndReleasesTheKitObjects) {
  CKv2017 engine;  // SVG output
  engine.Ready = true;
  // A drawing without its tables: the conversion's first look at the layer table fails.
  engine.Kit().Database = AppServices.createDatabase(false);
  engine.Kit().Context = OdGiContextForDbDatabase::createObject();
  int result = 0;
  const std::string out = kvtest::CaptureOut([&] { result = engine.Convert(); });
  // Only the sign is checked, since the number comes from the kit's error.
  EXPECT_LT(result, 0);
  EXPECT_NE(out.find("Teigha Error: "), std::string::npos) << out;
  // The clean-up happens before Convert returns, while the engine is still alive.
  EXPECT_TRUE(engine.Kit().Database.isNull());
  EXPECT_TRUE(engine.Kit().IsEmpty());
}

TEST_F(EngineSettings, FailedViewSetUpIsANegativeResult) {
  CKv2017 engine;
  engine.Kit().Database = AppServices.createDatabase(false);  // no line type table: the set-up fails
  engine.Kit().Device = OdGsRecordingDevice::createObject();
  int result = 0;
  const std::string out = kvtest::CaptureOut([&] { result = engine.ConvertToVectorByView(OdString(L"ModelSpace")); });
  EXPECT_EQ(result, -2002);
  EXPECT_NE(out.find(">>> ERROR creating LayoutHelper"), std::string::npos) << out;
  EXPECT_TRUE(engine.Kit().Layout.isNull());
}

TEST_F(EngineSettings, DestructorReleasesEveryKitObject) {
  OdDbDatabase* database = nullptr;
  {
    RunOptions options;
    options.OutputFormat = FileFormat::Dxf;
    CKv2017 engine(options);
    engine.Kit().Database = AppServices.createDatabase(true);
    database = engine.Kit().Database.get();
    // A reference held by hand keeps the drawing alive past the engine, so its count can be read
    // afterwards. A count of 1 then means that nobody else still holds it, and the release below
    // gives this last one back before the kit stops.
    database->addRef();
    engine.Kit().Context = OdGiContextForDbDatabase::createObject();
    engine.Kit().Context->setDatabase(database, true);
  }
  // The display context held the drawing too: both went with the engine.
  EXPECT_EQ(database->numRefs(), 1);
  database->release();
}

}  // namespace
