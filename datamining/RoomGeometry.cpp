// Room outline geometry.
#include "datamining/RoomGeometry.h"

#include <cmath>
#include <string>

#include "common/PolygonGeometry.h"
#include "log/Messages.h"

namespace {

// Replaces the arcs of room outlines by short straight steps, tests points against outlines and
// finds the curve and block reference that belong to a room. The functions work on the RoomOutline
// itself: evaluating rewrites its points, 2D outline and bulges and clears the bulge flag, and
// that flag decides which vertices the point tests use. A test can therefore change the outline it
// is given. Vertices no farther apart than the tolerance below count as one.
constexpr double kPointTolerance = 0.001;

double Distance2d(const OdGePoint2d& a, const OdGePoint2d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The points an arc segment of the given bulge from p0 to p1 contributes: steps of at most 5
// degrees (the count truncated from 0.99 + degrees / 5), the last one p1. None for an arc of
// under about 0.05 degrees.
void AppendArcPoints(const OdGePoint2d& p0, const OdGePoint2d& p1, double bulge, OdGePoint2dArray& candidates) {
  // A bulge is the tangent of a quarter of the arc's angle: bulge 1 gives 4 * atan(1), a half
  // circle.
  const double sweep = 4.0 * std::atan(std::fabs(bulge));
  // A half circle gives 0.99 + 36, cut to 36 steps of 5 degrees; an arc of 12 degrees gives 0.99 +
  // 2.4, cut to 3 steps of 4 degrees.
  const int steps = static_cast<int>(0.99 + 57.29578 * sweep / 5.0);
  if (steps <= 0) return;
  const double chord = Distance2d(p0, p1);
  // Coinciding ends have no direction, and the divisions by the chord below would fail.
  if (chord <= 0.0) return;
  // The centre lies on the chord's perpendicular through its midpoint.
  const double h = chord / 2.0 * (1.0 - bulge * bulge) / (2.0 * bulge);
  const OdGePoint2d mid((p0.x + p1.x) / 2.0, (p0.y + p1.y) / 2.0);
  // h is signed and measured to the left of the direction p0 to p1. At bulge 1 it is 0 and the
  // centre is the chord's midpoint; beyond a half circle it changes sign and the centre moves to
  // the other side.
  const OdGePoint2d centre(mid.x - h * (p1.y - p0.y) / chord, mid.y + h * (p1.x - p0.x) / chord);
  const double radius = Distance2d(centre, p0);
  const double start = std::atan2(p0.y - centre.y, p0.x - centre.x);
  // A positive bulge runs counterclockwise from p0 to p1, a negative one clockwise.
  const double direction = bulge > 0 ? 1.0 : -1.0;
  for (int k = 1; k < steps; ++k) {
    const double angle = start + direction * sweep * k / steps;
    candidates.push_back(OdGePoint2d(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)));
  }
  // The end vertex is added as given, not computed, so rounding in the sine and cosine cannot
  // shift it.
  candidates.push_back(p1);
}

}  // namespace

bool EvaluateOutline(RoomOutline& outline) {
  TraceScope trace("evaluateOutline()");
  if (outline.Bulges.isEmpty()) outline.bHasBulges = false;
  if (IsDebugLevel(0)) {
    WriteStdoutLine("     3D Outline: " + std::to_string(outline.Points.size()));
    WriteStdoutLine("     2D Outline: " + std::to_string(outline.Outline2d.size()));
    WriteStdoutLine("     Bulges:     " + std::to_string(outline.Bulges.size()));
    WriteStdoutLine(std::string("     bHasBulges: ") + (outline.bHasBulges ? "true" : "false"));
  }
  // A second call on such an outline no longer enters here and returns false, so false does not
  // mean that the outline is unusable.
  if (!outline.Points.isEmpty() && outline.Outline2d.isEmpty() && !outline.bHasBulges) {
    for (const OdGePoint3d& p : outline.Points) outline.Outline2d.push_back(OdGePoint2d(p.x, p.y));
    return true;
  }
  if (outline.Points.size() < 2 || outline.Bulges.size() != outline.Points.size()) {
    if (IsDebugLevel(0)) WriteStdoutLine("    Outline size: " + std::to_string(outline.Points.size()));
    return false;
  }
  if (!outline.bHasBulges) {
    if (IsDebugLevel(0)) WriteStdoutLine("    No Bulges");
    return false;
  }

  const unsigned n = outline.Points.size();
  OdGePoint2dArray candidates;
  // An open outline has no segment ending at its first vertex: it starts there.
  if (!outline.Closed) candidates.push_back(OdGePoint2d(outline.Points[0].x, outline.Points[0].y));
  // A closed outline has a last segment back to vertex 0, so vertices A, B, C come out as B, C, A.
  // An open one of three vertices has two segments, and the bulge at its last vertex is not read.
  const unsigned segments = outline.Closed ? n : n - 1;
  for (unsigned i = 0; i < segments; ++i) {
    const OdGePoint3d& a = outline.Points[i];
    const OdGePoint3d& b = outline.Points[(i + 1) % n];
    const OdGePoint2d p0(a.x, a.y), p1(b.x, b.y);
    // A straight segment must add its end vertex here, since AppendArcPoints adds nothing for a
    // bulge of 0.
    if (outline.Bulges[i] == 0.0)
      candidates.push_back(p1);
    else
      AppendArcPoints(p0, p1, outline.Bulges[i], candidates);
  }
  OdGePoint2dArray evaluated;
  for (const OdGePoint2d& p : candidates)
    if (evaluated.isEmpty() || Distance2d(p, evaluated.last()) > kPointTolerance) evaluated.push_back(p);
  // Points and bulges are still unchanged here; the rewriting starts below.
  if (evaluated.isEmpty()) return false;

  outline.Outline2d = evaluated;
  // The bulges belong to the old vertices by position and would no longer match the new, longer
  // point list.
  outline.Bulges.clear();
  outline.bHasBulges = false;
  outline.Points.clear();
  for (const OdGePoint2d& p : evaluated)
    if (outline.Points.isEmpty() ||
        Distance2d(p, OdGePoint2d(outline.Points.last().x, outline.Points.last().y)) > kPointTolerance)
      outline.Points.push_back(OdGePoint3d(p.x, p.y, 0.0));
  return true;
}

bool Evaluate2dOutline(RoomOutline& outline, const OdGePoint2dArray& points, const OdGeDoubleArray& bulges) {
  TraceScope trace("evaluate2dOutline w/Params");
  // Both checks come before the first assignment, so a refused call leaves the outline as it was.
  if (points.size() < 2 || bulges.size() != points.size()) return false;
  outline.Outline2d = points;
  outline.Bulges = bulges;
  TraceScope inner("evaluate2dOutline w/o Params");
  outline.Bulges.clear();
  outline.bHasBulges = false;
  outline.Outline2d.push_back(outline.Outline2d.first());
  outline.Points.clear();
  outline.Points.push_back(OdGePoint3d(points.first().x, points.first().y, 0.0));
  return true;
}

bool PointIsInPolygon(RoomOutline& outline, double x, double y) {
  TraceScope trace("PointIsInPolygon 2D");
  if (outline.bHasBulges) {
    // A successful evaluation clears the bulge flag, so later calls for this outline take the
    // vertex test at the end.
    if (outline.Outline2d.isEmpty()) EvaluateOutline(outline);
    if (outline.Outline2d.isEmpty()) return false;
    return PointInPolygon(outline.Outline2d, x, y);
  }
  return PointInOrNearPolygon(outline.Points, OdGePoint3d(x, y, 0.0));
}

bool PointIsInPolygon(RoomOutline& outline, const OdGePoint3d& point) {
  TraceScope trace("PointIsInPolygon 3D");
  if (outline.bHasBulges) {
    if (outline.Outline2d.isEmpty()) EvaluateOutline(outline);
    if (outline.Outline2d.isEmpty()) return false;
    // Height plays no part for an evaluated outline; just x and y are tested.
    return PointInPolygon(outline.Outline2d, point.x, point.y);
  }
  return PointInOrNearPolygon(outline.Points, point);
}

void Dump2d(RoomOutline& outline) {
  TraceScope trace("dump2d");
  if (outline.Outline2d.isEmpty()) EvaluateOutline(outline);
}

bool GetCurve(RoomOutline& outline, OdDbDatabase* database, OdDbCurvePtr& curve) {
  // Once opened, the curve is returned without looking at the database or the handle again. A
  // failed attempt stores nothing, so the next call tries anew.
  if (outline.Curve.isNull()) {
    if (!database || outline.Handle.empty()) return false;
    const OdDbObjectId id = database->getOdDbObjectId(OdDbHandle(outline.Handle.c_str()), false);
    if (!id.isValid()) return false;
    // The cast gives a null pointer when the handle belongs to an object that is not a curve.
    OdDbCurvePtr opened = OdDbCurve::cast(id.openObject(OdDb::kForRead).get());
    if (opened.isNull()) return false;
    outline.Curve = opened;
  }
  curve = outline.Curve;
  return true;
}

bool GetClusterBlock(const RoomCluster& cluster, const OdArray<BlockInstance>& blocks, std::string& polylineHandle,
                     std::string& blockHandle) {
  // polylineHandle is input and output: the messages show the text the caller passed in, and it is
  // replaced by the cluster's handle on success.
  if (cluster.Blocks.size() > 1) {
    PrintMessage("Polyline has more than one block reference", polylineHandle);
    return false;
  }
  // The cluster holds positions, not blocks, so a position beyond the given list is treated like a
  // room without a block.
  if (cluster.Blocks.empty() || cluster.Blocks.front() >= blocks.size()) {
    PrintMessage("Polyline has no block references", polylineHandle);
    return false;
  }
  polylineHandle = cluster.Handle;
  blockHandle = blocks[cluster.Blocks.front()].Handle;
  return true;
}
