// Placing spaces on the corridor lines and the walking distance between two placed spaces.
#include "datamining/SpaceDistances.h"

#include <algorithm>
#include <cmath>

#include "datamining/JsonReport.h"
#include "datamining/RoomGeometry.h"
#include "kit/db/DbCurve.h"
#include "kit/kernel/OdError.h"

SpacePlace PlaceOnCorridor(const OdGePoint3d& position, const std::vector<CorridorSegment>& lines,
                           const CorridorGraph& graph) {
  SpacePlace place;
  double nearest = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const OdGePoint3d& s = lines[i].Start;
    const OdGePoint3d& e = lines[i].End;
    const OdGeVector3d along = e - s;
    // A line without length has no direction to normalise.
    if (along.isZeroLength()) continue;
    const OdGeVector3d u = along.normal();
    // Projects the position onto the endless line. For a line from (0,0) to (10,0) and a position
    // (4,3), the dot product is 4, the foot (4,0) and the distance 3.
    const OdGePoint3d foot = s + u * ((position - s).dotProduct(u));
    // The foot already lies on the endless line, so comparing it with the ranges of x and y is
    // enough to tell whether it falls between the ends.
    if (foot.x < std::min(s.x, e.x) || foot.x > std::max(s.x, e.x)) continue;
    if (foot.y < std::min(s.y, e.y) || foot.y > std::max(s.y, e.y)) continue;
    const double away = position.distanceTo(foot);
    // Until a first line is accepted, nearest holds no real distance, so OnCorridor is tested
    // before it.
    if (place.OnCorridor && !(away < nearest)) continue;
    place.OnCorridor = true;
    place.Line = static_cast<int>(i);
    place.Projection = foot;
    nearest = away;
  }
  if (place.OnCorridor) {
    place.StartNode = graph.NodeIdAt(lines[static_cast<size_t>(place.Line)].Start);
    place.EndNode = graph.NodeIdAt(lines[static_cast<size_t>(place.Line)].End);
  }
  return place;
}

double OutlineLeg(OdDbDatabase* database, RoomOutline& outline, const OdGePoint3d& position,
                  const OdGePoint3d& projection) {
  OdDbCurvePtr curve;
  if (!GetCurve(outline, database, curve) || curve.isNull()) return 0.0;
  // Equal points give no direction to prolong.
  if (position.isEqualTo(projection)) return 0.0;
  OdDbLinePtr line = OdDbLine::createObject();
  line->setStartPoint(position);
  line->setEndPoint(projection);
  OdGePoint3dArray points;
  try {
    if (line->intersectWith(curve.get(), OdDb::kExtendBoth, points) != eOk) return 0.0;
  } catch (const OdError&) {
    return 0.0;
  }
  double leg = 0.0;
  bool set = false;
  for (const OdGePoint3d& p : points) {
    // Measured from the foot, not from the space, so the wall crossing closest to the corridor
    // wins.
    const double d = p.distanceTo(projection);
    if (!set || d < leg) leg = d;
    set = true;
  }
  return leg;
}

double GetSpaceDistance(CorridorGraph& graph, const SpacePlace& a, const SpacePlace& b) {
  if (!a.OnCorridor || !b.OnCorridor) return 0.0;
  const std::vector<DistanceNode>& nodes = graph.Nodes();
  auto leg = [&](int node, const OdGePoint3d& foot) {
    return nodes[static_cast<size_t>(node)].Position.distanceTo(foot);
  };
  double best = CorridorGraph::kNoWay;
  // The direct way along a shared line is the starting value; routes over the nodes replace it
  // only when shorter.
  if (a.Line == b.Line) best = a.Projection.distanceTo(b.Projection);
  if (graph.IsSymmetric()) {
    // One search from the first foot (over either end of its line) serves every other space.
    const std::vector<double>& from =
        graph.DistancesFrom(a.StartNode, a.StartNode < 0 ? 0.0 : leg(a.StartNode, a.Projection), a.EndNode,
                            a.EndNode < 0 ? 0.0 : leg(a.EndNode, a.Projection));
    // The search values already contain the first space's leg, so only the second one is added.
    for (int j : {b.StartNode, b.EndNode})
      if (j >= 0 && from[static_cast<size_t>(j)] != CorridorGraph::kNoWay)
        best = std::min(best, from[static_cast<size_t>(j)] + leg(j, b.Projection));
    return best == CorridorGraph::kNoWay ? 0.0 : best + a.OutlineLeg + b.OutlineLeg;
  }
  for (int i : {a.StartNode, a.EndNode}) {
    if (i < 0) continue;
    for (int j : {b.StartNode, b.EndNode}) {
      if (j < 0) continue;
      const double corridor = graph.NodeDistance(i, j);
      // The no-way marker is tested before adding, so it never enters a sum.
      if (corridor == CorridorGraph::kNoWay) continue;
      best = std::min(best, leg(i, a.Projection) + corridor + leg(j, b.Projection));
    }
  }
  if (best == CorridorGraph::kNoWay) return 0.0;
  return best + a.OutlineLeg + b.OutlineLeg;
}

// Works in tenths, then truncates: 37 inches give 30.83 tenths and so 3.0 feet, and 1234
// millimetres give 12.34 tenths and so 1.2 metres.
double CutDistance(double distance, int unitsCode) {
  double tenths;
  switch (unitsCode) {
    case 1: tenths = distance / 1.2; break;
    case 4: tenths = distance / 100.0; break;
    case 5: tenths = distance / 10.0; break;
    default: tenths = distance * 10.0; break;
  }
  // A sum of lengths that should be a whole number of tenths may come out a hair below it; such
  // a hair is not cut away.
  return std::trunc(tenths + 1e-9 * std::max(1.0, std::fabs(tenths))) / 10.0;
}

OdString DistanceFileName(const OdString& output) {
  // The extension is compared without its dot and without regard to case.
  const OdString extension = FinalExtension(output);
  if (extension.iCompare(L"dwg") == 0 || extension.iCompare(L"dxf") == 0 || extension.iCompare(L"svg") == 0)
    return ReplaceFinalExtension(output, OdString(L"_distance.json"));
  return output;
}
