// The device's colour, fill and line-type setters.
#include "DeviceTestSupport.h"
#include "ExGsSimpleDevice.h"

namespace {

// Counts how often the writer's colour was set, through the colour the model holds.
class ColourTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Device = CreateSimpleDevice(1);
  }
  OdGsDevicePtr Device;
};

}  // namespace

TEST_F(ColourTest, SameIndexIsAppliedOnceUntilSomethingElseWasApplied) {
  SetColorIndex(nullptr, 3);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 3);
  Writer.SetColor(5);  // the model moved on without the device knowing
  SetColorIndex(nullptr, 3);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 5);  // repeat skipped
  SetTrueColor(nullptr, 0x0000ff);              // red as a true colour
  SetColorIndex(nullptr, 3);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 3);  // after a true colour the index applies again
  Writer.SetColor(5);
  ColorRefreshPending = true;
  SetColorIndex(nullptr, 3);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 3);
}

TEST_F(ColourTest, LockedColourIsNotApplied) {
  ColorLocked = true;
  SetColorIndex(nullptr, 4);
  EXPECT_NE(Writer.GetCurrentColorIndex(), 4);
}

TEST_F(ColourTest, TrueColourRepeatsApplyOnlyWhenRefreshed) {
  SetTrueColor(nullptr, 0x00ff00);  // green, 0x00BBGGRR
  const int green = Writer.GetCurrentColorIndex();
  EXPECT_EQ(Writer.Colors().Entry(green).Green, 255);
  Writer.SetColor(1);
  SetTrueColor(nullptr, 0x00ff00);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 1);
  ColorRefreshPending = true;
  SetTrueColor(nullptr, 0x00ff00);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), green);
}

TEST_F(DeviceTest, FillModeFollowsForcingAndSuppression) {
  FillSuppressOnce = true;
  SetFillMode(nullptr, 1);
  EXPECT_FALSE(FillOn);
  EXPECT_FALSE(FillSuppressOnce);
  SetFillMode(nullptr, 1);
  EXPECT_TRUE(FillOn);
  SetFillMode(nullptr, 2);
  EXPECT_FALSE(FillOn);
  FillForced = true;
  SetFillMode(nullptr, 2);
  EXPECT_TRUE(FillOn);
}

TEST_F(DeviceTest, LineTypes) {
  LineTypeDefinitions.push_back({OdString("DASHED"), {0.5, -0.25}, false, false});
  LineTypeDefinitions.push_back({OdString("SOLIDISH"), {}, true, false});
  DotLineTypes.append(OdString("DOTS"));

  EXPECT_EQ(SetLineType(OdString("Continu"), 2), 0);
  EXPECT_EQ(Narrow(CurrentLineType), "CONTINUOUS");
  EXPECT_EQ(LineTypeScale, 1);
  EXPECT_TRUE(LineTypeContinuous);

  EXPECT_EQ(SetLineType(OdString("dashed"), 2), 1);
  EXPECT_EQ(Narrow(CurrentLineType), "dashed");
  EXPECT_EQ(LineTypeScale, 2);
  EXPECT_FALSE(LineTypeContinuous);

  EXPECT_EQ(SetLineType(OdString("SOLIDISH"), 3), 0);  // marked continuous: reset
  EXPECT_TRUE(LineTypeContinuous);

  EXPECT_EQ(SetLineType(OdString("DOTS"), 1), 0);
  EXPECT_TRUE(LineTypeDotOnly);

  EXPECT_EQ(SetLineType(OdString("UNKNOWN"), 4), 0);  // stays current, not continuous
  EXPECT_EQ(Narrow(CurrentLineType), "UNKNOWN");
  EXPECT_EQ(LineTypeScale, 4);
  EXPECT_FALSE(LineTypeContinuous);
  DotLineTypes.clear();
}

TEST_F(DeviceTest, UsedLineTypeNamesHoldEachNameOnce) {
  AddLineTypeName(OdString("ByLayer"));
  AddLineTypeName(OdString("byblock"));
  AddLineTypeName(OdString("Continuous"));
  AddLineTypeName(OdString(""));
  AddLineTypeName(OdString("DASHED"));
  AddLineTypeName(OdString("DASHED"));
  ASSERT_EQ(UsedLineTypeNames.size(), 1u);
  EXPECT_EQ(Narrow(UsedLineTypeNames[0]), "DASHED");
}

TEST_F(DeviceTest, CreatingADeviceResetsTheConversionState) {
  FillOn = true;
  TextMode = true;
  LastViewportId = 4;
  RoomLabelText = OdString("x");
  FoundBlockAttributes.AddAttribute("1A", "pw_Attrib_1", OdString("T"), OdString("V"), "pw_Attrib_1_1", 1);
  OdGsDevicePtr device = CreateSimpleDevice(1);
  EXPECT_FALSE(FillOn);
  EXPECT_FALSE(TextMode);
  // The point-list meanings belong to the device: a new one starts without any.
  const PointListMeaning& meaning = static_cast<ExGsSimpleDevice*>(device.get())->pointListMeaning();
  EXPECT_FALSE(meaning.HatchBoundary);
  EXPECT_FALSE(meaning.SkipFrame);
  EXPECT_TRUE(meaning.ImageFile.empty());
  EXPECT_EQ(LastViewportId, -1);
  EXPECT_TRUE(RoomLabelText.isEmpty());
  EXPECT_TRUE(FoundBlockAttributes.Sets.empty());
  EXPECT_EQ(DefaultTrueColor, 0xffffff);
  EXPECT_EQ(static_cast<ExGsSimpleDevice*>(device.get())->mode(), 1);
}
