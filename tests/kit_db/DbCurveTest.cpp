// Curve geometry: parameters, areas, segment kinds, explosion and intersections.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "kit/db/DbCurve.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbPolyline.h"

namespace {

// Checks curve results against values worked out by hand from small shapes with round coordinates.
// The helpers build polylines and lines outside any database; the tests then query, explode,
// intersect or edit them and compare points, areas and segment kinds, mostly within tight
// tolerances. Each test makes its own curves, so none depends on another. Each vertex pair holds a
// point and the bulge of the side that starts there.
OdDbPolylinePtr polyline(std::initializer_list<std::pair<OdGePoint2d, double>> vertices, bool closed) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  unsigned i = 0;
  for (const auto& v : vertices) pl->addVertexAt(i++, v.first, v.second);
  pl->setClosed(closed);
  return pl;
}

OdDbLinePtr line(double x1, double y1, double x2, double y2) {
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(OdGePoint3d(x1, y1, 0));
  l->setEndPoint(OdGePoint3d(x2, y2, 0));
  return l;
}

// Searches the whole array, so tests need not assume the order in which intersections are
// reported.
bool hasPoint(const OdGePoint3dArray& pts, const OdGePoint3d& p) {
  for (const OdGePoint3d& q : pts)
    if (q.distanceTo(p) < 1e-9) return true;
  return false;
}

}  // namespace

TEST(DbCurve, ArcPointsAndArea) {
  OdDbArcPtr arc = OdDbArc::createObject();
  arc->setCenter(OdGePoint3d(1, 1, 0));
  arc->setRadius(2);
  arc->setStartAngle(0);
  arc->setEndAngle(OdaPI2);
  OdGePoint3d s, e;
  ASSERT_EQ(arc->getStartPoint(s), eOk);
  ASSERT_EQ(arc->getEndPoint(e), eOk);
  EXPECT_TRUE(s.isEqualTo(OdGePoint3d(3, 1, 0)));
  // Needs a tolerance because the cosine of a quarter turn is not exactly 0 in floating point.
  EXPECT_TRUE(e.isEqualTo(OdGePoint3d(1, 3, 0), OdGeTol(1e-12)));
  // An arc crossing angle 0 sweeps the short way round.
  arc->setStartAngle(OdaToRadian(350));
  arc->setEndAngle(OdaToRadian(10));
  // The end angle is below the start: 10 - 350 = -340, and a full turn added gives 20 degrees.
  EXPECT_NEAR(arc->sweepAngle(), OdaToRadian(20), 1e-12);
  OdGeExtents3d ext;
  ASSERT_EQ(arc->getGeomExtents(ext), eOk);
  // The end points reach only x = 1 + 2 cos 10° = 2.97, so 3 appears only if the extents include
  // the arc's extreme point between them.
  EXPECT_NEAR(ext.maxPoint().x, 3, 1e-12);  // passes angle 0
  double area;
  arc->setStartAngle(0);
  arc->setEndAngle(OdaPI);
  arc->getArea(area);
  EXPECT_NEAR(area, OdaPI * 2, 1e-12);  // half disc
}

TEST(DbPolyline, SegmentsAreaAndParameters) {
  // A unit square whose bottom side bulges outwards into a half circle.
  OdDbPolylinePtr pl = polyline({{{0, 0}, 1}, {{2, 0}, 0}, {{2, 2}, 0}, {{0, 2}, 0}}, true);
  // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees.
  EXPECT_EQ(pl->segType(0), OdDbPolyline::kArc);
  EXPECT_EQ(pl->segType(1), OdDbPolyline::kLine);
  EXPECT_EQ(pl->segType(3), OdDbPolyline::kLine);  // the closing side
  EXPECT_TRUE(pl->hasBulges());
  double area;
  ASSERT_EQ(pl->getArea(area), eOk);
  // The sides are 2 long, giving 4; the half disc of radius 1 adds pi / 2 because a positive bulge
  // on this counterclockwise outline points outwards.
  EXPECT_NEAR(area, 4 + OdaPI / 2, 1e-12);
  OdGePoint3d mid;
  ASSERT_EQ(pl->getPointAtParam(0.5, mid), eOk);
  // Parameter 0.5 is the middle of side 0. Its arc has centre (1,0) and radius 1 and runs
  // counterclockwise, through the bottom.
  EXPECT_TRUE(mid.isEqualTo(OdGePoint3d(1, -1, 0), OdGeTol(1e-12)));
  double end;
  pl->getEndParam(end);
  // Parameters advance by 1 per side, and closing the outline adds the fourth.
  EXPECT_DOUBLE_EQ(end, 4);
  // Open: the last vertex starts no segment; an index past the end raises.
  pl->setClosed(false);
  EXPECT_EQ(pl->segType(3), OdDbPolyline::kPoint);
  // Unlike getBulgeAt, segType answers a bad index with a value instead of raising.
  EXPECT_EQ(pl->segType(9), OdDbPolyline::kEmpty);
  EXPECT_THROW(pl->getBulgeAt(9), OdError);
  OdDbPolylinePtr dup = polyline({{{0, 0}, 0}, {{0, 0}, 0}, {{1, 0}, 0}}, false);
  EXPECT_EQ(dup->segType(0), OdDbPolyline::kCoincident);
}

TEST(DbPolyline, ExplodeGivesLinesAndArcs) {
  OdDbPolylinePtr pl = polyline({{{0, 0}, -1}, {{2, 0}, 0}, {{2, 2}, 0}}, false);
  pl->setElevation(3);
  OdRxObjectPtrArray parts;
  ASSERT_EQ(pl->explode(parts), eOk);
  ASSERT_EQ(parts.size(), 2u);
  OdDbArcPtr arc = OdDbArc::cast(parts[0]);
  ASSERT_FALSE(arc.isNull());
  // This centre would be the same for a bulge of +1, so the middle point is checked as well to
  // tell the upper half from the lower.
  EXPECT_TRUE(arc->center().isEqualTo(OdGePoint3d(1, 0, 3)));
  // A clockwise bulge from (0,0) to (2,0) passes (1,1).
  OdGePoint3d top;
  arc->getPointAtParam(arc->startAngle() + arc->sweepAngle() / 2, top);
  EXPECT_TRUE(top.isEqualTo(OdGePoint3d(1, 1, 3), OdGeTol(1e-12)));
  OdDbLinePtr l = OdDbLine::cast(parts[1]);
  ASSERT_FALSE(l.isNull());
  EXPECT_TRUE(l->endPoint().isEqualTo(OdGePoint3d(2, 2, 3)));
}

TEST(DbCurve, IntersectWithExtendingBothWays) {
  // Two short lines that only meet when extended.
  OdDbLinePtr a = line(0, 0, 1, 1), b = line(3, 0, 2, 1);
  OdGePoint3dArray pts;
  // Finding no crossing still returns eOk; only the empty array tells.
  ASSERT_EQ(a->intersectWith(b, OdDb::kOnBothOperands, pts), eOk);
  EXPECT_TRUE(pts.isEmpty());
  ASSERT_EQ(a->intersectWith(b, OdDb::kExtendBoth, pts), eOk);
  ASSERT_EQ(pts.size(), 1u);
  // The lines are y = x and x + y = 3, which meet at 1.5, beyond the end of both.
  EXPECT_TRUE(pts[0].isEqualTo(OdGePoint3d(1.5, 1.5, 0), OdGeTol(1e-9)));
  // A line through a polyline with an arc side.
  OdDbPolylinePtr pl = polyline({{{0, 0}, 1}, {{2, 0}, 0}, {{2, 2}, 0}, {{0, 2}, 0}}, true);
  OdDbLinePtr v = line(1, -5, 1, -4);
  // Emptied so that the count below reflects this call alone.
  pts.clear();
  ASSERT_EQ(v->intersectWith(pl, OdDb::kExtendThis, pts), eOk);
  // Extended, x = 1 crosses the arc and the top side. The chord at y = 0 is not a side, so there
  // is no third point.
  EXPECT_EQ(pts.size(), 2u);
  EXPECT_TRUE(hasPoint(pts, OdGePoint3d(1, -1, 0)));
  EXPECT_TRUE(hasPoint(pts, OdGePoint3d(1, 2, 0)));
  // Circle and arc.
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(OdGePoint3d(0, 0, 0));
  c->setRadius(1);
  pts.clear();
  ASSERT_EQ(c->intersectWith(line(-2, 0, 2, 0), OdDb::kOnBothOperands, pts), eOk);
  EXPECT_EQ(pts.size(), 2u);
  OdDbArcPtr arc = OdDbArc::createObject();
  arc->setCenter(OdGePoint3d(1, 0, 0));
  arc->setRadius(1);
  arc->setStartAngle(0);
  arc->setEndAngle(OdaPI / 2);  // the quarter that misses the circle
  pts.clear();
  c->intersectWith(arc, OdDb::kOnBothOperands, pts);
  EXPECT_TRUE(pts.isEmpty());
  // Extending the arc completes its circle, which meets the other at x = 0.5, y = ±sqrt(0.75).
  c->intersectWith(arc, OdDb::kExtendArg, pts);
  EXPECT_EQ(pts.size(), 2u);
  EXPECT_TRUE(hasPoint(pts, OdGePoint3d(0.5, std::sqrt(0.75), 0)));
}

TEST(DbGeomUtil, PlanarAreaOfATiltedPolygon) {
  // A 2 x 3 rectangle in the plane x = z, so 2 x 3 in area whichever way it is walked.
  const double s = std::sqrt(0.5);
  // The slanted side is sqrt(2 + 2) = 2 long. An area taken from x and y alone would be about
  // 4.24, not 6.
  std::vector<OdGePoint3d> rect = {{0, 0, 0}, {2 * s, 0, 2 * s}, {2 * s, 3, 2 * s}, {0, 3, 0}};
  EXPECT_NEAR(OdDbGeomUtil::planarArea(rect), 6, 1e-12);
  OdGePoint3dArray backwards;
  for (auto it = rect.rbegin(); it != rect.rend(); ++it) backwards.append(*it);
  EXPECT_NEAR(OdDbGeomUtil::planarArea(backwards), 6, 1e-12);
  EXPECT_EQ(OdDbGeomUtil::planarArea(std::vector<OdGePoint3d>{}), 0);
}

TEST(DbPolyline, BulgesWidthsAndIdentifiersFollowTheirVertices) {
  // Per-vertex data held only once some vertex needs it; every edit keeps it beside its vertex.
  struct Case {
    const char* name;
    std::function<void(OdDbPolyline&)> edit;
    std::vector<double> bulges;  // expected, one per vertex
    std::vector<double> startWidths;
  };
  auto square = [] {
    return polyline({{{0, 0}, 0}, {{1, 0}, 0}, {{1, 1}, 0}, {{0, 1}, 0}}, true);
  };
  // Each edit starts from a fresh square. Inserting at 1 moves a bulge from vertex 3 to 4, while
  // reset(true, 2) keeps the bulge of vertex 1 and drops the widths of vertex 3. Mirroring
  // reverses the turn, so 0.5 becomes -0.5.
  const std::vector<Case> cases = {
      {"none", [](OdDbPolyline&) {}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"bulge set on a polyline without any", [](OdDbPolyline& p) { p.setBulgeAt(2, 0.5); }, {0, 0, 0.5, 0}, {0, 0, 0, 0}},
      {"bulge of 0 set", [](OdDbPolyline& p) { p.setBulgeAt(1, 0); }, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"vertex with a bulge inserted first", [](OdDbPolyline& p) { p.addVertexAt(0, OdGePoint2d(-1, 0), 0.25); },
       {0.25, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"vertex without bulge inserted after one with",
       [](OdDbPolyline& p) { p.setBulgeAt(3, -1); p.addVertexAt(1, OdGePoint2d(0.5, 0)); }, {0, 0, 0, 0, -1}, {0, 0, 0, 0, 0}},
      {"vertex removed before a bulge",
       [](OdDbPolyline& p) { p.setBulgeAt(3, -1); p.removeVertexAt(0); }, {0, 0, -1}, {0, 0, 0}},
      {"widths set, then a vertex inserted",
       [](OdDbPolyline& p) { p.setWidthsAt(1, 2, 3); p.addVertexAt(0, OdGePoint2d(-1, 0)); }, {0, 0, 0, 0, 0}, {0, 0, 2, 0, 0}},
      {"reset to two vertices", [](OdDbPolyline& p) { p.setBulgeAt(1, 1); p.setWidthsAt(3, 4, 4); p.reset(true, 2); },
       {0, 1}, {0, 0}},
      {"mirrored", [](OdDbPolyline& p) { p.setBulgeAt(0, 0.5); p.transformBy(OdGeMatrix3d::mirroring(OdGePoint3d::kOrigin, OdGeVector3d(1, 0, 0))); },
       {-0.5, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    OdDbPolylinePtr pl = square();
    c.edit(*pl);
    // Stops here on a mismatch, since the loops below index the expected lists by vertex.
    ASSERT_EQ(pl->numVerts(), c.bulges.size()) << c.name;
    for (unsigned i = 0; i < pl->numVerts(); ++i) {
      EXPECT_EQ(pl->getBulgeAt(i), c.bulges[i]) << c.name << " vertex " << i;
      double sw, ew;
      pl->getWidthsAt(i, sw, ew);
      EXPECT_EQ(sw, c.startWidths[i]) << c.name << " vertex " << i;
    }
    bool anyBulge = false;
    // Derived from the values, so setting a bulge of 0 must still leave hasBulges false.
    for (double b : c.bulges) anyBulge = anyBulge || b != 0;
    EXPECT_EQ(pl->hasBulges(), anyBulge) << c.name;
    // A copy holds the same.
    OdDbPolylinePtr copy = OdDbPolyline::cast(pl->clone());
    for (unsigned i = 0; i < pl->numVerts(); ++i) EXPECT_EQ(copy->getBulgeAt(i), c.bulges[i]) << c.name;
  }
}
