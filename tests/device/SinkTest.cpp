// The geometry sink: what goes straight to the writer and what is broken into point lists.
#include <cmath>

#include "tests/device/DeviceTestSupport.h"
#include "device/ExGsSimpleDevice.h"
#include "kit/ge/GeCurve3d.h"
#include "device/GeometryDumper.h"

namespace {

// Base fixture for the sink's tests. The base set-up runs first, then the device is built on
// Writer, so whatever a test sends to Sink ends up in that writer and can be read back with Filed.
class SinkTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Device = CreateSimpleDevice(1, &Writer);
    Sink = static_cast<ExGsSimpleDevice*>(Device.get())->geometrySink();
  }
  OdGsDevicePtr Device;
  // Borrowed from Device and not released here, so Device must stay alive for as long as a test
  // uses it.
  OdGiConveyorGeometryDumper* Sink = nullptr;
};

// Tilted leans 45 degrees away from the z axis and is not of unit length; its length is the square
// root of 2.
const OdGeVector3d Up(0, 0, 1), Down(0, 0, -1), Tilted(0, 1, 1);

// A point-list output that notes whether each list it is handed is closed.
class ListRecorder : public OdGiDumperImpl {
 public:
  // The points are ignored. Each list adds one entry to closed, in the order of the calls.
  int outputPoints(OdInt32, const OdGePoint3d*, bool isClosed, PrimitiveTraits&, PointListMeaning&) override {
    closed.push_back(isClosed);
    return 0;
  }
  // Lives on the test's stack.
  void addRef() override {}
  // Empty like addRef, so that a smart pointer letting go of the recorder cannot delete an object
  // it does not own.
  void release() override {}
  std::vector<bool> closed;
};

}  // namespace

TEST_F(SinkTest, CirclesFacingEitherWayAreCircles) {
  Sink->circleProc(OdGePoint3d(1, 2, 0), 3, Up);
  Sink->circleProc(OdGePoint3d(10, 2, 0), 3, Down);
  // Filed reports everything drawn so far. That is why the second reading below still expects two
  // ellipses: the tilted circle must leave that count alone and show up among the polylines
  // instead.
  FiledModel m = Filed(Writer);
  ASSERT_EQ(m.ellipses.size(), 2u);
  EXPECT_EQ(m.ellipses[0].record.RadiusX, 3);
  EXPECT_EQ(m.ellipses[1].record.Center.x, 10);
  // A tilted circle reaches the model as a point list.
  Sink->circleProc(OdGePoint3d(20, 2, 0), 3, Tilted);
  m = Filed(Writer);
  EXPECT_EQ(m.ellipses.size(), 2u);
  EXPECT_EQ(m.polylines.size(), 1u);
}

TEST_F(SinkTest, ForcedFillFillsOneCircle) {
  // The flag works once: the first circle uses it and clears it, so the second circle comes out
  // unfilled without the test resetting anything.
  Sink->traits().FillForced = true;
  Sink->circleProc(OdGePoint3d(0, 0, 0), 2, Up);
  EXPECT_FALSE(Sink->traits().FillForced);
  Sink->circleProc(OdGePoint3d(10, 0, 0), 2, Up);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.ellipses.size(), 2u);
  EXPECT_TRUE(m.ellipses[0].record.IsFilled);
  EXPECT_FALSE(m.ellipses[1].record.IsFilled);
}

TEST_F(SinkTest, ArcAnglesFollowTheNormal) {
  struct Case {
    OdGeVector3d normal;
    double sweep, start, end;
  };
  // Seen from above, a quarter sweep about Down runs clockwise, from 0 to -90 degrees. The record
  // keeps the smaller angle as its start, hence -90 to 0, while Up gives 0 to 90.
  const Case cases[] = {{Up, OdaPI / 2, 0, 90}, {Down, OdaPI / 2, -90, 0}};
  int i = 0;
  for (const Case& c : cases) {
    Sink->circularArcProc(OdGePoint3d(i * 20.0, 0, 0), 5, c.normal, OdGeVector3d(1, 0, 0), c.sweep);
    ++i;
  }
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.arcs.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(m.arcs[k].record.StartAngle, cases[k].start, 1e-3) << k;
    EXPECT_NEAR(m.arcs[k].record.EndAngle, cases[k].end, 1e-3) << k;
  }
}

TEST_F(SinkTest, NearlyFullSweepIsAnUnfilledCircle) {
  Sink->traits().FillForced = true;
  // A sweep of 6.28 falls about 0.003 short of a full turn and is still filed as a circle. Unlike
  // circleProc, this route leaves the shape unfilled although the fill is forced.
  Sink->circularArcProc(OdGePoint3d(0, 0, 0), 5, Up, OdGeVector3d(1, 0, 0), 6.28);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.ellipses.size(), 1u);
  EXPECT_TRUE(m.arcs.empty());
  EXPECT_FALSE(m.ellipses[0].record.IsFilled);
}

TEST_F(SinkTest, ThreePointArcSweepsCounterClockwise) {
  // The points lie on the unit circle about the origin at 0, 90 and 270 degrees. Passing through
  // the middle one means sweeping counter-clockwise from 0 to 270.
  Sink->circularArcProc(OdGePoint3d(1, 0, 0), OdGePoint3d(0, 1, 0), OdGePoint3d(0, -1, 0));
  FiledModel m = Filed(Writer);
  ASSERT_EQ(m.arcs.size(), 1u);
  EXPECT_NEAR(m.arcs[0].record.StartAngle, 0, 1e-3);
  EXPECT_NEAR(m.arcs[0].record.EndAngle, 270, 1e-3);
  // A point off z = 0: the simplifier's point list.
  Sink->circularArcProc(OdGePoint3d(11, 0, 0), OdGePoint3d(10, 1, 0.5), OdGePoint3d(10, -1, 0));
  m = Filed(Writer);
  EXPECT_EQ(m.arcs.size(), 1u);
  EXPECT_EQ(m.polylines.size(), 1u);
}

TEST_F(SinkTest, ClosedEllipsesAreEllipsesOthersPointLists) {
  // The first axis points along (1, 1), which gives the rotation of 45 degrees. The angles span
  // 6.15 and leave a gap of about 0.13 to a full turn, which still counts as closed.
  OdGeEllipArc3d closed(OdGePoint3d(0, 0, 0), OdGeVector3d(1, 1, 0).normal(), OdGeVector3d(-1, 1, 0).normal(), 4, 2,
                        0.05, 6.2);
  Sink->ellipArcProc(closed);
  FiledModel m = Filed(Writer);
  ASSERT_EQ(m.ellipses.size(), 1u);
  EXPECT_EQ(m.ellipses[0].record.RadiusX, 4);
  EXPECT_EQ(m.ellipses[0].record.RadiusY, 2);
  EXPECT_NEAR(m.ellipses[0].record.Rotation, 45, 1e-6);

  // Here the span is 6.0 and the gap about 0.28, too wide for an ellipse.
  OdGeEllipArc3d open(OdGePoint3d(20, 0, 0), OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, 4, 2, 0.2, 6.2);
  Sink->ellipArcProc(open);
  m = Filed(Writer);
  EXPECT_EQ(m.ellipses.size(), 1u);
  EXPECT_EQ(m.polylines.size(), 1u);
}

TEST_F(SinkTest, PolylinesAreClosedWhenTheirEndsMeet) {
  ListRecorder recorder;
  PointListMeaning meaning;
  // The sink is built by hand, without a device, so that its point lists reach the recorder and
  // the closed flag can be seen.
  OdSmartPtr<OdGiConveyorGeometryDumper> sink = OdGiConveyorGeometryDumper::createObject(&recorder, &Writer, &meaning);
  const OdGePoint3d square[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  sink->polylineProc(5, square);
  const OdGePoint3d open[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  sink->polylineProc(3, open);
  // The same three points as the open polyline, but a polygon is closed even when its last point
  // differs from its first.
  sink->polygonProc(3, open);
  EXPECT_EQ(recorder.closed, (std::vector<bool>{true, false, true}));
}

TEST_F(SinkTest, ShellsTurnFillOn) {
  ListRecorder recorder;
  PointListMeaning meaning;
  PrimitiveTraits traits;
  OdSmartPtr<OdGiConveyorGeometryDumper> sink = OdGiConveyorGeometryDumper::createObject(&recorder, &Writer, &meaning, &traits);
  const OdGePoint3d v[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  // A face is a count followed by that many vertex indices: 3, then 0, 1, 2. The 4 passed below is
  // the length of this whole array.
  const OdInt32 faces[] = {3, 0, 1, 2};
  sink->shellProc(3, v, 4, faces);
  EXPECT_TRUE(traits.FillOn);
  // Without this check the loop below would pass on an empty record.
  ASSERT_FALSE(recorder.closed.empty());
  for (bool closed : recorder.closed) EXPECT_TRUE(closed);
}

TEST_F(SinkTest, ConstructionLinesRaysAndDotsDrawNothing) {
  Sink->xlineProc(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0));
  Sink->rayProc(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0));
  Sink->rowOfDotsProc(5, OdGePoint3d(0, 0, 0), OdGeVector3d(1, 0, 0));
  Sink->metafileProc(OdGePoint3d(0, 0, 0), OdGeVector3d(1, 0, 0), OdGeVector3d(0, 1, 0), nullptr);
  EXPECT_EQ(Filed(Writer).paths(), 0u);
}

TEST_F(SinkTest, DeviceFillsTheWritersColourTable) {
  // Nothing has been drawn yet: creating the device in SetUp is enough to fill the table.
  ASSERT_GE(Writer.Colors().Size(), 256);
  EXPECT_EQ(Writer.Colors().Entry(7).Red, 255);  // dark background: colour 7 is white
  EXPECT_EQ(Writer.Colors().Entry(1).Red, 255);
  EXPECT_EQ(Writer.Colors().Entry(1).Green, 0);

  DeviceWriter light;
  // Must come before the device is created, because that is when the colours are entered. With the
  // swap on, colour 7 turns black.
  light.SetSwapBlackWhite(true);
  OdGsDevicePtr device = CreateSimpleDevice(1, &light);
  EXPECT_EQ(light.Colors().Entry(7).Red, 0);
}

TEST_F(SinkTest, SinkTakesTheWritersDefaultFonts) {
  EXPECT_EQ(Narrow(Sink->defaultTrueTypeFace()), "Arial");
  EXPECT_EQ(Narrow(Sink->defaultItalicTrueTypeFace()), "Arial Italic");
  // Each sink holds its own writer's fonts.
  DeviceWriter other;
  other.SetDefaultFont(OdAnsiString("Verdana"));
  other.SetDefaultItalicFont(OdAnsiString("Verdana Italic"));
  OdGsDevicePtr device = CreateSimpleDevice(1, &other);
  const OdGiConveyorGeometryDumper* sink = static_cast<ExGsSimpleDevice*>(device.get())->geometrySink();
  EXPECT_EQ(Narrow(sink->defaultTrueTypeFace()), "Verdana");
  EXPECT_EQ(Narrow(sink->defaultItalicTrueTypeFace()), "Verdana Italic");
  // Read again after the second device exists, to show that its fonts did not replace those of the
  // first sink.
  EXPECT_EQ(Narrow(Sink->defaultTrueTypeFace()), "Arial");
}
