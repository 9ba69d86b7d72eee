// The point-list output: repeats, points, rectangles, image frames, circle recognition and the
// reduction of tessellated outlines.
#include <cmath>

#include "tests/device/DeviceTestSupport.h"
#include "device/ExGsSimpleDevice.h"

namespace {

OdGePoint3dArray Pts(std::initializer_list<std::pair<double, double>> xy) {
  OdGePoint3dArray a;
  for (auto& p : xy) a.append(OdGePoint3d(p.first, p.second, 0));
  return a;
}

OdGePoint3dArray CirclePoints(double cx, double cy, double r, int n) {
  OdGePoint3dArray a;
  for (int i = 0; i <= n; ++i) {
    const double t = 2 * OdaPI * i / n;
    a.append(OdGePoint3d(cx + r * std::cos(t), cy + r * std::sin(t), 0));
  }
  return a;
}

class PointListTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Traits.ResetLineType();
  }
  void Out(const OdGePoint3dArray& p) {
    Dumper->outputPoints(static_cast<OdInt32>(p.size()), p.getPtr(), Closed, Traits, Pending);
  }
  OdGiDumperPtr Dumper = OdGiDumperImpl::createObject(&Writer);
  PointListMeaning Pending;  // what the view said the next lists stand for
  PrimitiveTraits Traits;    // what the lists are drawn with
  bool Closed = false;       // the lists outline an area
};

}  // namespace

TEST_F(PointListTest, RepeatedOutlinesOfOneClassAreDrawnOnce) {
  const OdGePoint3dArray square = Pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  Writer.Drawn.EntityType = "LWPOLYLINE";
  Out(square);
  Out(square);
  EXPECT_EQ(Filed(Writer).polylines.size(), 1u);

  // Moved by more than the tolerance: drawn.
  Out(Pts({{0, 0}, {10, 0}, {10, 10.01}, {0, 10}, {0, 0}}));
  EXPECT_EQ(Filed(Writer).polylines.size(), 2u);

  // Hatch outlines are never compared.
  Writer.Drawn.EntityType = "HATCH";
  const OdGePoint3dArray other = Pts({{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}});
  Out(other);
  Out(other);
  EXPECT_EQ(Filed(Writer).polylines.size(), 4u);
}

TEST_F(PointListTest, TwoPointListsWithIgnoredPoints) {
  // A marker point gives the open group its insertion point even when points are ignored.
  Writer.BeginGroup(OdString("DOOR"), false);
  Options.IgnorePoints = true;
  Out(Pts({{1, 1}, {1, 1}}));  // a point goes when points are ignored
  EXPECT_EQ(Filed(Writer).paths(), 0u);
  Out(Pts({{1, 1}, {5, 5}}));  // a line stays
  EXPECT_EQ(Filed(Writer).paths(), 1u);
  EXPECT_FALSE(Writer.Model().CurrentGroup()->HasInsertionPoint);
  Pending.MarkerPoint = true;
  Out(Pts({{2, 3}, {2, 3}}));
  OdGePoint3d p;
  ASSERT_TRUE(Writer.Model().CurrentGroup()->GetInsertionPoint(p));
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 3);
}

TEST_F(PointListTest, ZeroLengthLineLeavesNothing) {
  Writer.BeginGroup(OdString("DOOR"), false);
  Writer.Drawn.EntityType = "LINE";
  Out(Pts({{4, 4}, {4, 4}}));
  EXPECT_EQ(Filed(Writer).paths(), 0u);
  EXPECT_FALSE(Writer.Model().CurrentGroup()->HasInsertionPoint);
}

TEST_F(PointListTest, TwoPointListBecomesALineWithTheCurrentLineType) {
  Traits.CurrentLineType = OdString("DASHED");
  Traits.LineTypeContinuous = false;
  Traits.LineTypeScale = 2;
  Traits.CurrentLineWidth = 0.7;
  Out(Pts({{0, 0}, {10, 5}}));
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), 1u);
  EXPECT_EQ(Narrow(m.lines[0].record.LinetypeName), "DASHED");
  EXPECT_EQ(m.lines[0].record.LinetypeScale, 2);
  EXPECT_NEAR(m.lines[0].record.LineWidth, 0.7, 1e-12);
  EXPECT_EQ(m.lines[0].record.End.x, 10);
}

TEST_F(PointListTest, ClosedRectangleReducesToItsCorners) {
  Closed = true;
  Out(Pts({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}}));
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.polylines.size(), 1u);
  const PointList& p = m.polylines[0].record.Points;
  // Collinear interior points go; the list is closed with its first point again.
  ASSERT_GE(p.size(), 5u);
  EXPECT_EQ(p[0], OdGePoint2d(0, 0));
  EXPECT_EQ(p[1], OdGePoint2d(10, 0));
  EXPECT_EQ(p[2], OdGePoint2d(10, 10));
  EXPECT_EQ(p[3], OdGePoint2d(0, 10));
  EXPECT_EQ(p.back(), OdGePoint2d(0, 0));
}

TEST_F(PointListTest, ExplicitWidthKeepsTwoPointListsAsPolylines) {
  Traits.ExplicitWidth = 1;
  Traits.CurrentLineWidth = 2;
  Out(Pts({{0, 0}, {10, 0}}));
  const FiledModel m = Filed(Writer);
  EXPECT_TRUE(m.lines.empty());
  ASSERT_EQ(m.polylines.size(), 1u);
}

TEST_F(PointListTest, SkipNextRectangleSwallowsExactlyOneFramingList) {
  Pending.SkipFrame = true;
  const OdGePoint3dArray frame = Pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  Out(frame);
  EXPECT_FALSE(Pending.SkipFrame);
  EXPECT_EQ(Filed(Writer).paths(), 0u);
  Writer.Drawn.EntityType = "OTHER";  // not a repeat of the swallowed list's class
  Out(frame);
  EXPECT_EQ(Filed(Writer).polylines.size(), 1u);
}

TEST_F(PointListTest, PendingImageTakesTheNextFrame) {
  Pending.ImageFile = "logo.png";
  Pending.ImageWidth = 640;
  Pending.ImageHeight = 480;
  Pending.ImageRotation = 0.5;
  Writer.Drawn.EntityType = "OLE2FRAME";
  Out(Pts({{1, 2}, {11, 2}, {11, 9}, {1, 9}, {1, 2}}));
  EXPECT_TRUE(Pending.ImageFile.empty());
  FiledModel m = Filed(Writer);
  ASSERT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.images[0].record.FileName, "logo.png");
  EXPECT_EQ(m.images[0].record.PixelWidth, 640u);
  EXPECT_EQ(m.images[0].record.PixelHeight, 480u);
  EXPECT_EQ(m.images[0].record.LowerLeft, OdGePoint2d(1, 2));
  EXPECT_EQ(m.images[0].record.UpperRight, OdGePoint2d(11, 9));
  EXPECT_DOUBLE_EQ(m.images[0].record.Rotation, 0.5);
  EXPECT_TRUE(m.polylines.empty());
  // The next frame is an ordinary outline.
  Out(Pts({{20, 2}, {30, 2}, {30, 9}, {20, 9}, {20, 2}}));
  m = Filed(Writer);
  EXPECT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.polylines.size(), 1u);
}

TEST_F(PointListTest, TessellatedCircleIsRecognised) {
  // Radius 5, line width 0.5 (0.375 in SVG): an unfilled circle of radius 5 - 0.1875.
  Pending.Circle = true;
  Pending.CircleRadius = 5;
  Traits.CurrentLineWidth = 0.5;
  Out(CirclePoints(20, 20, 5, 24));
  EXPECT_FALSE(Pending.Circle);
  FiledModel m = Filed(Writer);
  ASSERT_EQ(m.ellipses.size(), 1u);
  EXPECT_NEAR(m.ellipses[0].record.RadiusX, 5 - 0.1875, 1e-6);
  EXPECT_NEAR(m.ellipses[0].record.LineWidth, 0.375, 1e-9);
  EXPECT_FALSE(m.ellipses[0].record.IsFilled);
  EXPECT_NEAR(m.ellipses[0].record.Center.x, 20, 1e-6);

  // Filled: a filled circle of the full radius, no width.
  Pending.Circle = true;
  Traits.FillOn = true;
  Out(CirclePoints(40, 20, 5, 24));
  m = Filed(Writer);
  ASSERT_EQ(m.ellipses.size(), 2u);
  EXPECT_TRUE(m.ellipses[1].record.IsFilled);
  EXPECT_NEAR(m.ellipses[1].record.RadiusX, 5, 1e-6);
  EXPECT_EQ(m.ellipses[1].record.LineWidth, 0);
}

TEST_F(PointListTest, RecognisedCircleWithoutAnnouncedRadiusKeepsItsWidth) {
  // The pieces of a proxy announce no radius: a wide line keeps its width.
  Pending.Circle = true;
  Pending.CircleRadius = 0;
  Traits.CurrentLineWidth = 80;
  Writer.Format = FileFormat::Dxf;  // no SVG scaling of the width
  Out(CirclePoints(0, 0, 100, 36));
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.ellipses.size(), 1u);
  EXPECT_TRUE(std::isfinite(m.ellipses[0].record.RadiusX));
  EXPECT_NEAR(m.ellipses[0].record.RadiusX, 60, 1e-6);
  EXPECT_NEAR(m.ellipses[0].record.LineWidth, 80, 1e-9);
}

TEST_F(PointListTest, ShortOrUnevenListsAreNoCircles) {
  Pending.Circle = true;
  Out(CirclePoints(0, 0, 5, 12));  // 13 points: too few
  EXPECT_FALSE(Pending.Circle);
  EXPECT_TRUE(Filed(Writer).ellipses.empty());
  EXPECT_EQ(Filed(Writer).polylines.size(), 1u);
}

TEST_F(PointListTest, FilledHatchBoundaryTakesTheContrastColour) {
  // A filled closed outline of a hatch boundary takes white (or black) and the colour returns.
  OdGsDevicePtr device = CreateSimpleDevice(1, &Writer);  // the device palette in the colour table
  Writer.SetBackground(0);
  Writer.SetColor(3);
  Pending.HatchBoundary = true;
  Traits.FillOn = true;
  Closed = true;
  Writer.Drawn.EntityType = "HATCH";
  // The fourth point lies off the first one in both directions.
  Out(Pts({{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 0}}));
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.polylines.size(), 1u);
  EXPECT_TRUE(m.polylines[0].fill);
  // The fill takes the contrast colour of the background, not the colour current before it.
  const ColorTableEntry& c = Writer.Colors().Entry(m.polylines[0].color);
  EXPECT_TRUE(c.Red == c.Green && c.Green == c.Blue && (c.Red == 0 || c.Red == 255));
  // The colour asked for before the fill is current again: the next outline of the hatch takes it.
  EXPECT_EQ(Writer.GetStoredColorIndex(), 3);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 3);
  Traits.FillOn = false;
  Out(Pts({{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}}));
  const FiledModel after = Filed(Writer);
  ASSERT_EQ(after.polylines.size(), 2u);
  for (const FiledPolyline& p : after.polylines)
    if (!p.fill) EXPECT_EQ(p.color, 3);
}

TEST_F(PointListTest, TextAfterAFilledRectangleKeepsItsColour) {
  // A filled rectangle of a text drawn as geometry takes the contrast colour; the rest of the
  // text is in the text's colour again, and a contrast request made before it still holds.
  OdGsDevicePtr device = CreateSimpleDevice(1, &Writer);
  Writer.SetBackground(255);
  Writer.Drawn.TextMode = true;
  Traits.FillOn = true;
  Closed = true;
  Writer.Drawn.EntityType = "TEXT";
  Writer.SetColor(1);
  // A turned rectangle: its fourth corner lies off the first in both directions.
  Out(Pts({{0, 0}, {2, 1}, {1, 3}, {-1, 2}}));
  ASSERT_EQ(Filed(Writer).polylines.size(), 1u);
  EXPECT_NE(Filed(Writer).polylines[0].color, 1);
  EXPECT_EQ(Writer.GetCurrentColorIndex(), 1);
  EXPECT_FALSE(Writer.Drawn.FillOverridden);

  Writer.Drawn.FillOverridden = true;  // a white island of a hatch asks for the contrast colour
  Writer.SetColor(7);
  const int contrast = Writer.GetCurrentColorIndex();
  Out(Pts({{10, 0}, {12, 1}, {11, 3}, {9, 2}}));
  EXPECT_EQ(Writer.GetCurrentColorIndex(), contrast);
  EXPECT_TRUE(Writer.Drawn.FillOverridden);
  Writer.Drawn.FillOverridden = false;
}
