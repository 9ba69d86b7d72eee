/*
 * Turns polyline segments with a bulge into points and compares them with the circle they should
 * lie on. A bulge is the tangent of a quarter of the included angle, so 1 is a half circle and the
 * sign gives the direction. AddBulgePoints appends to the array it is given, which lets successive
 * segments share a vertex, while BulgeToArc supplies the centre, radius and angles. One test
 * switches on the global debug flag to read the trace, and the last one covers the polar and
 * colour helpers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/foundation/TestSupport.h"
#include "common/BulgeGeometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(BulgeGeometry, HalfCircleCounterClockwise) {
  OdGePoint2dArray points;
  AddBulgePoints(points, OdGePoint2d(1, 0), OdGePoint2d(-1, 0), 1.0);
  // A half circle in steps of 5 degrees has 36 steps and therefore 37 points, both ends included.
  // Point 18 is the middle, at 90 degrees.
  ASSERT_EQ(points.size(), 37u);
  EXPECT_DOUBLE_EQ(points.first().x, 1.0);
  EXPECT_DOUBLE_EQ(points.last().x, -1.0);
  for (unsigned i = 0; i < points.size(); ++i) {
    EXPECT_GE(points[i].y, -1e-9) << i;
    EXPECT_NEAR(std::hypot(points[i].x, points[i].y), 1.0, 1e-5) << i;
  }
  // Every 180/36 degrees, counter-clockwise from the start.
  EXPECT_NEAR(std::atan2(points[1].y, points[1].x), kPi / 36, 1e-5);
  EXPECT_NEAR(points[18].x, 0.0, 1e-5);
  EXPECT_NEAR(points[18].y, 1.0, 1e-5);
}

TEST(BulgeGeometry, NegativeBulgeIsTheMirrorImage) {
  OdGePoint2dArray up, down;
  AddBulgePoints(up, OdGePoint2d(1, 0), OdGePoint2d(-1, 0), 1.0);
  AddBulgePoints(down, OdGePoint2d(1, 0), OdGePoint2d(-1, 0), -1.0);
  ASSERT_EQ(up.size(), down.size());
  for (unsigned i = 0; i < up.size(); ++i) {
    // The chord lies on the x axis, so mirroring keeps x and changes the sign of y.
    EXPECT_NEAR(up[i].x, down[i].x, 1e-9);
    EXPECT_NEAR(up[i].y, -down[i].y, 1e-9);
  }
}

TEST(BulgeGeometry, StraightShortAndJoinedSegments) {
  OdGePoint2dArray points;
  AddBulgePoints(points, OdGePoint2d(0, 0), OdGePoint2d(5, 0), 0.0);
  ASSERT_EQ(points.size(), 2u);
  // The shared vertex is not repeated; a segment of almost no length adds nothing.
  AddBulgePoints(points, OdGePoint2d(5, 0), OdGePoint2d(5, 5), 0.0);
  // Two points from the first segment plus one new end: (5, 0) is already the last point and is
  // not added again.
  EXPECT_EQ(points.size(), 3u);
  // The segment is 0.00005 long and is skipped despite its bulge.
  AddBulgePoints(points, OdGePoint2d(5, 5), OdGePoint2d(5, 5.00005), 0.5);
  EXPECT_EQ(points.size(), 3u);
  OdGePoint2dArray arcs;
  AddBulgePoints(arcs, OdGePoint2d(0, 0), OdGePoint2d(2, 0), 0.3);
  AddBulgePoints(arcs, OdGePoint2d(2, 0), OdGePoint2d(4, 0), -0.3);
  for (unsigned i = 1; i < arcs.size(); ++i) EXPECT_FALSE(arcs[i].isEqualTo(arcs[i - 1])) << i;
}

TEST(BulgeGeometry, LargeBulgeGoesTheLongWay) {
  OdGePoint2dArray points;
  const double bulge = 2.5;
  AddBulgePoints(points, OdGePoint2d(0, 0), OdGePoint2d(4, 0), bulge);
  double cx, cy, r, a0, a1;
  BulgeToArc(OdGePoint2d(0, 0), OdGePoint2d(4, 0), bulge, cx, cy, r, a0, a1);
  EXPECT_NEAR(cx, 2.0, 1e-5);
  EXPECT_LT(cy, 0.0);  // counter-clockwise below the chord; past a half circle the centre is there too
  const double included = 4 * std::atan(bulge);
  // The included angle is about 4.761, or 54.56 steps of 0.087265. Adding 0.99 before cutting off
  // the fraction rounds this up to 55 steps, hence 56 points.
  EXPECT_EQ(points.size(), static_cast<unsigned>(0.99 + included / 0.087265) + 1);
  double previous = -1;
  for (unsigned i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(std::hypot(points[i].x - cx, points[i].y - cy), r, 1e-4) << i;
    // Counter-clockwise from the start angle: the unwrapped angle grows monotonically.
    double a = std::atan2(points[i].y - cy, points[i].x - cx) - a0;
    while (a < -1e-9) a += 2 * kPi;
    // The last point takes the full sweep as its angle instead of a measured one, so it closes the
    // rising sequence.
    if (i == points.size() - 1) a = included;
    EXPECT_GT(a, previous) << i;
    previous = a;
  }
}

TEST(BulgeGeometry, FlatArcsStayNearTheChord) {
  // Angles that round to the same value must not turn a flat arc into a full circle.
  for (double bulge : {1e-9, 1e-15, 1e-17, -1e-17, 5e-324}) {
    // A bulge of 1e-17 means an included angle of about 4e-17, which vanishes when added to a
    // start angle of ordinary size; 5e-324 is the smallest positive double.
    OdGePoint2dArray points;
    AddBulgePoints(points, OdGePoint2d(0, 0), OdGePoint2d(10, 0), bulge);
    for (const OdGePoint2d& p : points) {
      EXPECT_GE(p.x, -1e-6) << bulge;
      EXPECT_LE(p.x, 10 + 1e-6) << bulge;
      EXPECT_NEAR(p.y, 0.0, 1e-6) << bulge;
    }
    EXPECT_TRUE(points.last().isEqualTo(OdGePoint2d(10, 0)));
  }
  OdGePoint2dArray nan;
  AddBulgePoints(nan, OdGePoint2d(0, 0), OdGePoint2d(1, 0), std::nan(""));
  // A bulge that is not a number is drawn like a straight segment: just its two ends.
  EXPECT_EQ(nan.size(), 2u);
}

TEST(BulgeGeometry, BulgeToArcAngles) {
  double cx, cy, r, a0, a1;
  BulgeToArc(OdGePoint2d(1, 0), OdGePoint2d(-1, 0), -1.0, cx, cy, r, a0, a1);
  EXPECT_NEAR(cx, 0, 1e-5);
  EXPECT_NEAR(cy, 0, 1e-5);
  EXPECT_DOUBLE_EQ(r, 1.0);
  // The angles belong to the segment's start and end in that order, even for a clockwise arc; they
  // are not swapped to run counter-clockwise.
  EXPECT_NEAR(a0, 0.0, 1e-5);
  EXPECT_NEAR(a1, kPi, 1e-5);
  // A quarter arc whose angles both lie below the x axis come out in [0, 2pi).
  BulgeToArc(OdGePoint2d(0, -1), OdGePoint2d(1, 0), std::tan(kPi / 8), cx, cy, r, a0, a1);
  EXPECT_NEAR(a0, 3 * kPi / 2, 1e-5);
  // The end lies on the x axis, where rounding may give 0 or a value just under 2pi. The cosine
  // accepts both, and the range is checked separately.
  EXPECT_NEAR(std::cos(a1), 1.0, 1e-9);
  EXPECT_GE(a1, 0.0);
  EXPECT_LT(a1, 2 * kPi);
}

class BulgeDebug : public kvtest::PrinterTest {};

TEST_F(BulgeDebug, DebugLevelZeroReportsTheArc) {
  // The trace depends on these globals. The flag is switched off again below, after which the same
  // kind of call must print nothing.
  DebugFlag = true;
  DebugLevel = 0;
  OdGePoint2dArray points;
  std::string out = kvtest::CaptureOut([&] { AddBulgePoints(points, OdGePoint2d(1, 0), OdGePoint2d(-1, 0), 1.0); });
  EXPECT_NE(out.find("Bulge: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Start Point : 1,0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("End Point : -1,0\n"), std::string::npos);
  EXPECT_NE(out.find("Radius: 1\n"), std::string::npos);
  EXPECT_NE(out.find("Difference: 180"), std::string::npos);
  EXPECT_NE(out.find("   vertex #2: "), std::string::npos);
  EXPECT_NE(out.find("   vertex #36: "), std::string::npos);
  DebugFlag = false;
  EXPECT_EQ(kvtest::CaptureOut([&] { AddBulgePoints(points, OdGePoint2d(-1, 0), OdGePoint2d(1, 0), 1.0); }), "");
}

TEST(PolarAndColour, PolarPointUsesTheShortFactor) {
  double x, y;
  PolarPoint(1, 2, 10, 90, x, y);
  // The factor 0.017453 makes 90 degrees slightly less than a right angle, so x comes out near
  // 1.00026 and a comparison with exactly 1 would fail.
  EXPECT_DOUBLE_EQ(x, 1 + 10 * std::cos(90 * 0.017453));
  EXPECT_DOUBLE_EQ(y, 2 + 10 * std::sin(90 * 0.017453));
  double c, m, yy, k;
  // For black, 1 - k is 0 and cannot serve as a divisor; the three colours are expected to be 0.
  EXPECT_TRUE(RgbToCmyk(0, 0, 0, c, m, yy, k));
  EXPECT_EQ(k, 1.0);
  EXPECT_EQ(c + m + yy, 0.0);
  RgbToCmyk(255, 0, 0, c, m, yy, k);
  EXPECT_DOUBLE_EQ(c, 0.0);
  EXPECT_DOUBLE_EQ(m, 1.0);
  EXPECT_DOUBLE_EQ(yy, 1.0);
  EXPECT_DOUBLE_EQ(k, 0.0);
  RgbToCmyk(128, 128, 64, c, m, yy, k);
  EXPECT_NEAR(k, 1 - 128 / 255.0, 1e-12);
  // With 128, 128, 64, black is about 0.498 and yellow (0.749 - 0.498) / 0.502 = 0.5.
  EXPECT_NEAR(yy, ((1 - 64 / 255.0) - k) / (1 - k), 1e-12);
}

}  // namespace
