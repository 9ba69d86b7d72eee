/*
 * Checks circular arcs, elliptical arcs and NURBS curves against geometry that can be worked out
 * by hand. A test builds a curve, sometimes transforms or samples it, then compares points, radii,
 * normals or chord deviation with the exact answer within a tolerance. Sampled curves are judged
 * through the polyline joining consecutive samples. The tests share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/ge/GeCurve2d.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/ge/GeFitData.h"

TEST(GeCurve, ThreePointArcRunsThroughTheMiddlePoint) {
  // Through (1,0), (0,1), (0,-1): counter-clockwise about +Z, so the sweep is 270 degrees.
  OdGeCircArc3d a(OdGePoint3d(1, 0, 0), OdGePoint3d(0, 1, 0), OdGePoint3d(0, -1, 0));
  EXPECT_TRUE(a.center().isEqualTo(OdGePoint3d::kOrigin, OdGeTol(1e-12)));
  EXPECT_NEAR(a.radius(), 1.0, 1e-12);
  EXPECT_TRUE(a.normal().isEqualTo(OdGeVector3d::kZAxis));
  EXPECT_NEAR(a.endAng() - a.startAng(), 1.5 * OdaPI, 1e-12);
  EXPECT_TRUE(a.endPoint().isEqualTo(OdGePoint3d(0, -1, 0), OdGeTol(1e-12)));
  // The same points the other way round turn about -Z.
  OdGeCircArc3d b(OdGePoint3d(0, -1, 0), OdGePoint3d(0, 1, 0), OdGePoint3d(1, 0, 0));
  EXPECT_TRUE(b.normal().isEqualTo(-OdGeVector3d::kZAxis));
  // Three points on one line have no circle through them, so the constructor has to throw.
  EXPECT_THROW(OdGeCircArc3d(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0), OdGePoint3d(2, 2, 0)), OdError);

  OdGeCircArc2d c;
  c.set(OdGePoint2d(0, -1), OdGePoint2d(0, 1), OdGePoint2d(1, 0));
  EXPECT_TRUE(c.isClockWise());
  // Clockwise from (0,-1) through (0,1) to (1,0) is a sweep of 270 degrees, so one third of it is
  // 90 degrees and lands on (-1,0). An arc taking the short way round would miss that point.
  EXPECT_TRUE(c.evalPoint(c.startAng() + (c.endAng() - c.startAng()) / 3).isEqualTo(OdGePoint2d(-1, 0), OdGeTol(1e-9)));
}

TEST(GeCurve, EllipseKeepsItsPointsUnderAnyAffineTransform) {
  OdGeEllipArc3d e(OdGePoint3d(1, 2, 0), OdGeVector3d(1, 1, 0), OdGeVector3d(-1, 1, 0), 4, 1, 0.3, 2.5);
  // The product applies right to left: mirror, rotate, then scale. Scaling unequally after a
  // rotation leaves the images of the two axes no longer perpendicular, so scaling the old radii
  // would not be enough and new principal axes are needed.
  OdGeMatrix3d m = OdGeMatrix3d::scaling(OdGeScale3d(3, 0.5, 1)) *
                   OdGeMatrix3d::rotation(0.7, OdGeVector3d::kZAxis) *
                   OdGeMatrix3d::mirroring(OdGePoint3d(0, 0, 0), OdGeVector3d(1, 0, 0));
  OdGeEllipArc3d t = e;
  t.transformBy(m);
  EXPECT_GE(t.majorRadius(), t.minorRadius());
  EXPECT_NEAR(t.majorAxis().dotProduct(t.minorAxis()), 0.0, 1e-9);
  for (int k = 0; k <= 10; ++k) {
    double a = e.startAng() + (e.endAng() - e.startAng()) * k / 10;
    double b = t.startAng() + (t.endAng() - t.startAng()) * k / 10;
    // An affine map shifts the ellipse parameter by a constant, so equal fractions of the two
    // ranges must still name matching points, even though the start angles may differ.
    EXPECT_TRUE(t.evalPoint(b).isEqualTo(m * e.evalPoint(a), OdGeTol(1e-9))) << k;
  }
}

TEST(GeCurve, MirroredCircleTurnsItsNormalOver) {
  OdGeCircArc3d a(OdGePoint3d(2, 0, 0), OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2, 0, OdaPI2);
  // Scaling takes the centre from (2,0,0) to (4,0,0), and the mirror negates x to give (-4,0,0).
  // The start point goes from (4,0,0) through (8,0,0) to (-8,0,0).
  a.transformBy(OdGeMatrix3d::mirroring(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis) * OdGeMatrix3d::scaling(2));
  EXPECT_TRUE(a.normal().isEqualTo(-OdGeVector3d::kZAxis));
  EXPECT_NEAR(a.radius(), 4, 1e-12);
  EXPECT_TRUE(a.startPoint().isEqualTo(OdGePoint3d(-8, 0, 0), OdGeTol(1e-9)));
  EXPECT_TRUE(a.endPoint().isEqualTo(OdGePoint3d(-4, 4, 0), OdGeTol(1e-9)));
}

TEST(GeCurve, RationalQuadraticIsAQuarterCircle) {
  OdGeDoubleArray knots{0, 0, 0, 1, 1, 1};
  OdGePoint3dArray ctrl{OdGePoint3d(1, 0, 0), OdGePoint3d(1, 1, 0), OdGePoint3d(0, 1, 0)};
  // A middle weight of cos 45 degrees makes this quadratic an exact circular arc. With equal
  // weights it would be a parabola that leaves the unit circle between its ends.
  OdGeNurbCurve3d n(2, OdGeKnotVector(knots), ctrl, OdGeDoubleArray{1, std::sqrt(0.5), 1});
  ASSERT_TRUE(n.isValid());
  for (int k = 0; k <= 8; ++k) EXPECT_NEAR(n.evalPoint(k / 8.0).asVector().length(), 1.0, 1e-12);
  OdGePoint3dArray pts;
  OdGeDoubleArray params;
  n.getSamplePoints(0, 1, 1e-4, pts, params);
  ASSERT_GE(pts.size(), 5u);
  EXPECT_TRUE(pts.first().isEqualTo(OdGePoint3d(1, 0, 0)));
  EXPECT_TRUE(pts.last().isEqualTo(OdGePoint3d(0, 1, 0)));
  for (unsigned k = 1; k < pts.size(); ++k) {
    OdGePoint3d mid = pts[k - 1] + (pts[k] - pts[k - 1]) * 0.5;
    // On a unit circle, one minus the distance of the chord's midpoint from the origin is the
    // chord's deviation. A limit of 1e-4 needs at least 56 chords over the quarter, so this loop
    // is far stricter than the count of 5 above.
    EXPECT_LT(1.0 - mid.asVector().length(), 1e-4 + 1e-12);
  }
  // Invalid data evaluates to nothing rather than reading stray memory.
  OdGeNurbCurve3d bad(3, OdGeKnotVector(knots), ctrl);
  // Three control points of degree 3 would need seven knots, and only six are given. Evaluation
  // then falls back to the first control point.
  EXPECT_FALSE(bad.isValid());
  EXPECT_EQ(bad.evalPoint(0.5), OdGePoint3d(1, 0, 0));
}

TEST(GeCurve, FitPointsAreInterpolated) {
  OdGePoint3dArray fit{OdGePoint3d(0, 0, 0), OdGePoint3d(1, 2, 0), OdGePoint3d(3, 3, 0), OdGePoint3d(6, 1, 0),
                       OdGePoint3d(7, -2, 0)};
  for (int withTangents = 0; withTangents < 2; ++withTangents) {
    OdGeNurbCurve3d n;
    if (withTangents) n.setFitData(fit, OdGeVector3d(0, 1, 0), OdGeVector3d(0, -1, 0));
    else n.setFitData(fit);
    ASSERT_TRUE(n.isValid());
    OdGePoint3dArray pts;
    n.appendSamplePoints(1e-6, pts);
    for (const auto& f : fit) {
      double best = 1e9;
      for (unsigned k = 1; k < pts.size(); ++k) {
        OdGeVector3d d = pts[k] - pts[k - 1];
        // Projects the fit point onto the segment and clamps to its ends. The curve parameter of a
        // fit point is not known here, so distance to the polyline is measured instead.
        double u = std::clamp((f - pts[k - 1]).dotProduct(d) / d.lengthSqrd(), 0.0, 1.0);
        best = std::min(best, f.distanceTo(pts[k - 1] + d * u));
      }
      EXPECT_LT(best, 1e-5) << withTangents;
    }
    EXPECT_TRUE(n.startPoint().isEqualTo(fit.first(), OdGeTol(1e-9)));
    EXPECT_TRUE(n.endPoint().isEqualTo(fit.last(), OdGeTol(1e-9)));
  }
}

TEST(GeCurve, ArcSamplingKeepsTheChordDeviation) {
  OdGeCircArc3d a(OdGePoint3d::kOrigin, OdGeVector3d::kZAxis, 100.0);
  for (double eps : {10.0, 1.0, 0.01}) {
    OdGePoint3dArray pts;
    OdGeDoubleArray params;
    a.getSamplePoints(0, Oda2PI, eps, pts, params);
    double worst = 0;
    for (unsigned k = 1; k < pts.size(); ++k) {
      OdGePoint3d mid = pts[k - 1] + (pts[k] - pts[k - 1]) * 0.5;
      worst = std::max(worst, 100 - mid.asVector().length());
    }
    // For a tolerance of 10 the deviation alone would allow 7 chords, so the limit of eighth
    // circles decides, with a deviation of about 7.6. With fewer than two samples worst stays 0
    // and this passes; the count below catches that.
    EXPECT_LE(worst, eps + 1e-9);
    EXPECT_GE(pts.size(), 9u);  // never coarser than eighth circles
  }
}

// The cubic through fit points that a reader computes for a file that stores only them: it
// passes through every fit point (first and last at the ends of its range 0..1), and given end
// tangents are its derivatives there, length included; what gives no curve is refused.
TEST(GeCurve, FitCubicPassesThroughItsPointsWithTheGivenDerivatives) {
  struct Case {
    const char* name;
    std::vector<OdGePoint3d> fit;
    OdGeVector3d start, end;
    bool curve;
  };
  // A zero vector stands for an end without a given tangent.
  const OdGeVector3d none;
  const Case cases[] = {
      {"two points with tangents", {{0, 0, 0}, {10, 0, 0}}, {0, 30, 0}, {0, -30, 0}, true},
      {"five points with tangents", {{0, 0, 0}, {3, 4, 0}, {7, 4, 1}, {9, 0, 2}, {12, -3, 2}}, {5, 5, 0}, {40, 0, 0}, true},
      {"five points, free ends", {{0, 0, 0}, {3, 4, 0}, {7, 4, 1}, {9, 0, 2}, {12, -3, 2}}, none, none, true},
      {"repeated points are passed over", {{0, 0, 0}, {0, 0, 0}, {5, 5, 0}, {10, 0, 0}}, {1, 1, 0}, {1, -1, 0}, true},
      {"one distinct point", {{2, 2, 2}, {2, 2, 2}}, {1, 0, 0}, {1, 0, 0}, false},
      {"no points", {}, none, none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdGePoint3dArray fit;
    for (const OdGePoint3d& p : c.fit) fit.push_back(p);
    OdGeNurbCurve3d curve;
    ASSERT_EQ(odGeFitCubic(fit, c.start, c.end, curve), c.curve);
    if (!c.curve) continue;
    EXPECT_EQ(curve.degree(), 3);
    OdGeInterval range;
    curve.getInterval(range);
    EXPECT_NEAR(range.lowerBound(), 0.0, 1e-12);
    EXPECT_NEAR(range.upperBound(), 1.0, 1e-12);
    EXPECT_TRUE(curve.evalPoint(0).isEqualTo(c.fit.front(), OdGeTol(1e-9)));
    EXPECT_TRUE(curve.evalPoint(1).isEqualTo(c.fit.back(), OdGeTol(1e-9)));
    for (const OdGePoint3d& p : c.fit) {
      double best = 1e300;
      // The step is fine enough for the 1e-2 limit: at a derivative of length 40, neighbouring
      // samples are about 0.01 apart, so the nearest one is within about 0.005.
      for (int i = 0; i <= 4000; ++i) best = std::min(best, curve.evalPoint(i / 4000.0).distanceTo(p));
      EXPECT_LT(best, 1e-2) << p.x << "," << p.y;
    }
    // Testing the start alone is enough because the cases give either both tangents or neither.
    if (!c.start.isZeroLength()) {
      // Derivatives at the ends from the end control points of the clamped cubic.
      const int n = curve.numControlPoints();
      // The end derivative is the degree times the first control leg over its knot span. For the
      // two-point case the span is 1, so a tangent of (0,30,0) puts the second control point at
      // (0,10,0).
      OdGeVector3d d0 = (curve.controlPointAt(1) - curve.controlPointAt(0)) * (3 / (curve.knotAt(4) - curve.knotAt(0)));
      OdGeVector3d d1 = (curve.controlPointAt(n - 1) - curve.controlPointAt(n - 2)) *
                        (3 / (curve.knotAt(n + 3) - curve.knotAt(n - 1)));
      EXPECT_TRUE(d0.isEqualTo(c.start, OdGeTol(1e-9))) << d0.x << "," << d0.y << "," << d0.z;
      EXPECT_TRUE(d1.isEqualTo(c.end, OdGeTol(1e-9))) << d1.x << "," << d1.y << "," << d1.z;
    }
  }
  // More fit points than the bound: refused before anything is sized by their number.
  OdGePoint3dArray many;
  // The inclusive bound makes exactly one point too many. As x grows each time, no points repeat,
  // so dropping duplicates cannot bring the number back under the limit.
  for (unsigned i = 0; i <= kOdGeMaxFitPoints; ++i) many.push_back(OdGePoint3d(i, (i % 7) * 0.5, 0));
  OdGeNurbCurve3d curve;
  EXPECT_FALSE(odGeFitCubic(many, OdGeVector3d(), OdGeVector3d(), curve));
}
