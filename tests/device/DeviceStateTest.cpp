// The device's colour, fill and line-type setters.
#include "tests/device/DeviceTestSupport.h"
#include "device/ExGsSimpleDevice.h"
#include "device/ExSimpleView.h"

namespace {

// Counts how often the writer's colour was set, through the colour the model holds.
class ColourTest : public DeviceTest {
 protected:
  // The device is made after the base SetUp, so the writer it is given already has a view and a
  // current colour.
  void SetUp() override {
    DeviceTest::SetUp();
    Device = CreateSimpleDevice(1, &Writer);
  }
  // The cast is valid because Device comes from CreateSimpleDevice.
  PrimitiveTraits& Traits() { return static_cast<ExGsSimpleDevice*>(Device.get())->traits(); }
  OdGsDevicePtr Device;
};

}  // namespace

// The traits compare an index with the one they applied last, not with the colour the writer
// holds. After 3 is applied and the writer is moved to 5 directly, asking for 3 again changes
// nothing and 5 stays. Code that sets the writer's colour behind the device therefore has to raise
// ColorRefreshPending.
TEST_F(ColourTest, SameIndexIsAppliedOnceUntilSomethingElseWasApplied) {
  Traits().SetColorIndex(&Writer, 3);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 3);
  Writer.SetColor(5);  // the model moved on without the device knowing
  Traits().SetColorIndex(&Writer, 3);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 5);  // repeat skipped
  Traits().SetTrueColor(&Writer, 0x0000ff);     // red as a true colour
  Traits().SetColorIndex(&Writer, 3);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 3);  // after a true colour the index applies again
  Writer.SetColor(5);
  // Forces the next setter through although the index is the same as before, so the writer goes
  // from 5 back to 3.
  Traits().ColorRefreshPending = true;
  Traits().SetColorIndex(&Writer, 3);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 3);
}

// Begin left colour 7 current, so a lock that did not hold would show as 4.
TEST_F(ColourTest, LockedColourIsNotApplied) {
  Traits().ColorLocked = true;
  Traits().SetColorIndex(&Writer, 4);
  EXPECT_NE(Writer.GetCurrentColorIndex(), 4);
}

// True colours follow the same rule as indices: a repeat is skipped until a refresh is pending.
TEST_F(ColourTest, TrueColourRepeatsApplyOnlyWhenRefreshed) {
  Traits().SetTrueColor(&Writer, 0x00ff00);  // green, 0x00BBGGRR
  // The writer reports a true colour as an index into its own colour table. The test keeps that
  // index to recognise the colour later, and reads the table entry to confirm that it is green.
  const int green = Writer.GetCurrentColorIndex();
  EXPECT_EQ(Writer.Colors().Entry(green).Green, 255);
  Writer.SetColor(1);
  Traits().SetTrueColor(&Writer, 0x00ff00);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 1);
  Traits().ColorRefreshPending = true;
  Traits().SetTrueColor(&Writer, 0x00ff00);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), green);
}

// Mode 1 turns filling on and mode 2 turns it off, unless one of two flags intervenes.
// FillSuppressOnce swallows a single request and clears itself, so the second call with 1 takes
// effect. FillForced keeps filling on even for mode 2.
TEST_F(DeviceTest, FillModeFollowsForcingAndSuppression) {
  PrimitiveTraits traits;
  traits.FillSuppressOnce = true;
  traits.SetFillMode(1);
  EXPECT_FALSE(traits.FillOn);
  EXPECT_FALSE(traits.FillSuppressOnce);
  traits.SetFillMode(1);
  EXPECT_TRUE(traits.FillOn);
  traits.SetFillMode(2);
  EXPECT_FALSE(traits.FillOn);
  traits.FillForced = true;
  traits.SetFillMode(2);
  EXPECT_TRUE(traits.FillOn);
}

// The calls share one PrimitiveTraits, so each also shows that the state of the previous line type
// is replaced. The result is 1 for the defined dashed type and 0 for the other names tried here.
TEST_F(DeviceTest, LineTypes) {
  ConversionFacts facts;
  facts.LineTypeDefinitions.push_back({OdString("DASHED"), {0.5, -0.25}, false, false});
  facts.LineTypeDefinitions.push_back({OdString("SOLIDISH"), {}, true, false});
  facts.DotLineTypes.append(OdString("DOTS"));
  PrimitiveTraits traits;

  // The shortened name is stored as CONTINUOUS, and the scale becomes 1 although 2 was passed.
  EXPECT_EQ(traits.SetLineType(OdString("Continu"), 2, facts), 0);
  EXPECT_EQ(Narrow(traits.CurrentLineType), "CONTINUOUS");
  EXPECT_EQ(traits.LineTypeScale, 1);
  EXPECT_TRUE(traits.LineTypeContinuous);

  // The definition is found without regard to case, but the name is kept as the caller spelled it.
  EXPECT_EQ(traits.SetLineType(OdString("dashed"), 2, facts), 1);
  EXPECT_EQ(Narrow(traits.CurrentLineType), "dashed");
  EXPECT_EQ(traits.LineTypeScale, 2);
  EXPECT_FALSE(traits.LineTypeContinuous);

  // This definition has its continuous flag set and no dashes, so a defined name can still end up
  // as continuous.
  EXPECT_EQ(traits.SetLineType(OdString("SOLIDISH"), 3, facts), 0);  // marked continuous: reset
  EXPECT_TRUE(traits.LineTypeContinuous);

  // The name is listed in DotLineTypes and has no definition, which is enough to set
  // LineTypeDotOnly.
  EXPECT_EQ(traits.SetLineType(OdString("DOTS"), 1, facts), 0);
  EXPECT_TRUE(traits.LineTypeDotOnly);

  // An undefined name returns 0 like a continuous one, so the return value alone does not tell the
  // two apart; LineTypeContinuous does.
  EXPECT_EQ(traits.SetLineType(OdString("UNKNOWN"), 4, facts), 0);  // stays current, not continuous
  EXPECT_EQ(Narrow(traits.CurrentLineType), "UNKNOWN");
  EXPECT_EQ(traits.LineTypeScale, 4);
  EXPECT_FALSE(traits.LineTypeContinuous);
}

// The names that refer to a layer, a block or a continuous line are left out, as is the blank one,
// and a repeated name is stored once. Of six calls one entry remains.
TEST_F(DeviceTest, UsedLineTypeNamesHoldEachNameOnce) {
  AddLineTypeName(Writer.Findings, OdString("ByLayer"));
  AddLineTypeName(Writer.Findings, OdString("byblock"));
  AddLineTypeName(Writer.Findings, OdString("Continuous"));
  AddLineTypeName(Writer.Findings, OdString(""));
  AddLineTypeName(Writer.Findings, OdString("DASHED"));
  AddLineTypeName(Writer.Findings, OdString("DASHED"));
  ASSERT_EQ(Writer.Findings.UsedLineTypeNames.size(), 1u);
  EXPECT_EQ(Narrow(Writer.Findings.UsedLineTypeNames[0]), "DASHED");
}

// Two devices share one writer here. What is kept in the writer, such as TextMode and the found
// block attributes, has to be cleared when the second device is created. Traits and drawing state
// live in each device, so the second must start from defaults whatever the first was left with.
TEST_F(DeviceTest, CreatingADeviceResetsTheConversionState) {
  // A device used before: what its primitives were drawn with stays with it.
  OdGsDevicePtr before = CreateSimpleDevice(1, &Writer);
  PrimitiveTraits& used = static_cast<ExGsSimpleDevice*>(before.get())->traits();
  // Each value is set to something other than the default checked below, so a state shared between
  // the devices would be noticed.
  used.FillOn = used.FillForced = used.ColorLocked = true;
  used.ColorRefreshPending = false;
  used.CurrentLineWidth = 3;
  static_cast<ExGsSimpleDevice*>(before.get())->state().RoomLabelText = OdString("x");
  static_cast<ExGsSimpleDevice*>(before.get())->state().SeenViewports.push_back(2);
  static_cast<ExGsSimpleDevice*>(before.get())->state().LastViewportId = 4;
  Writer.Drawn.TextMode = true;
  Writer.Findings.FoundBlockAttributes.AddAttribute("1A", "pw_Attrib_1", OdString("T"), OdString("V"), "pw_Attrib_1_1", 1);
  OdGsDevicePtr device = CreateSimpleDevice(1, &Writer);
  EXPECT_FALSE(Writer.Drawn.TextMode);
  // The point-list meanings belong to the device: a new one starts without any.
  const PointListMeaning& meaning = static_cast<ExGsSimpleDevice*>(device.get())->pointListMeaning();
  EXPECT_FALSE(meaning.HatchBoundary);
  EXPECT_FALSE(meaning.SkipFrame);
  EXPECT_TRUE(meaning.ImageFile.empty());
  // The drawing state is the device's own.
  EXPECT_EQ(static_cast<ExGsSimpleDevice*>(device.get())->state().LastViewportId, -1);
  EXPECT_TRUE(static_cast<ExGsSimpleDevice*>(device.get())->state().RoomLabelText.isEmpty());
  EXPECT_TRUE(static_cast<ExGsSimpleDevice*>(device.get())->state().SeenViewports.empty());
  EXPECT_TRUE(Writer.Findings.FoundBlockAttributes.Sets().empty());
  // So are the traits the primitives are drawn with.
  const PrimitiveTraits& traits = static_cast<ExGsSimpleDevice*>(device.get())->traits();
  EXPECT_FALSE(traits.FillOn);
  EXPECT_FALSE(traits.FillForced);
  EXPECT_FALSE(traits.ColorLocked);
  EXPECT_TRUE(traits.ColorRefreshPending);
  EXPECT_EQ(traits.CurrentLineWidth, 0);
  EXPECT_EQ(traits.DefaultTrueColor, 0xffffff);
  EXPECT_EQ(static_cast<ExGsSimpleDevice*>(device.get())->mode(), 1);
}

// Settings and space extents are passed in by the caller. The extents are used through the pointer
// given, so the SpaceExtents object has to outlive the device.
TEST_F(DeviceTest, DeviceDrawsWithTheSettingsAndSpacesItIsGiven) {
  DeviceSettings settings;
  settings.MinimumLineWeight = 0.2;
  settings.BlocksOff.append(OdString("DOOR"));
  SpaceExtents spaces;
  OdGsDevicePtr device = CreateSimpleDevice(1, &Writer, settings, &spaces);
  auto* simple = static_cast<ExGsSimpleDevice*>(device.get());
  EXPECT_EQ(simple->writer(), &Writer);
  EXPECT_EQ(simple->settings().BlocksOff.size(), 1u);
  EXPECT_EQ(simple->state().MinimumLineWeight, 0.2);  // the copy a scaled viewport raises
  EXPECT_EQ(simple->state().Spaces, &spaces);
  // Its views share the device's state, and a new view forgets the viewports met before.
  simple->state().ViewportExtentsList.push_back(OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0)));
  OdGsViewPtr view = device->createView();
  auto* simpleView = static_cast<ExSimpleView*>(view.get());
  // The addresses are compared because the view must work on the device's state itself; a copy
  // would miss later changes.
  EXPECT_EQ(&simpleView->State(), &simple->state());
  EXPECT_EQ(simpleView->Writer(), &Writer);
  EXPECT_EQ(simple->state().CurrentView, simpleView);
  EXPECT_TRUE(simple->state().ViewportExtentsList.empty());
  // Without spaces of its own the device grows its own.
  OdGsDevicePtr alone = CreateSimpleDevice(1, nullptr);
  auto* aloneDevice = static_cast<ExGsSimpleDevice*>(alone.get());
  EXPECT_EQ(aloneDevice->state().Spaces, &aloneDevice->state().OwnSpaces);
  EXPECT_EQ(aloneDevice->writer(), nullptr);
}
