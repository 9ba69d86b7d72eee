// Hatch boundaries as point outlines.
#include "datamining/HatchOutline.h"

#include <string>

#include "common/NameRoutines.h"
#include "kit/ge/GeCurve2d.h"
#include "log/Messages.h"

namespace {

// Used for circular and elliptical arcs alike, whatever their size or sweep; splines are sampled
// by tolerance instead, so their point count varies with their shape.
constexpr int kArcSamples = 48;
constexpr double kSplineTolerance = 0.01;

void AppendPoint(OdGePoint2dArray& points, OdGeDoubleArray& bulges, OdGePoint2d point, bool mirrored) {
  // The point is a copy, so the caller's value keeps its sign. Point and bulge are pushed together
  // to keep the two arrays equally long.
  if (mirrored) point.x = -point.x;
  points.push_back(point);
  bulges.push_back(0.0);
}

void AppendPolylineLoop(const OdDbHatch* hatch, int loop, OdGePoint2dArray& points, OdGeDoubleArray& bulges) {
  OdGePoint2dArray vertices;
  OdGeDoubleArray loopBulges;
  hatch->getLoopAt(loop, vertices, loopBulges);
  // The bulges are used only when there is one for each vertex. Otherwise all vertices of the loop
  // get 0, which keeps the index in range and the output arrays parallel.
  const bool bulgePerVertex = loopBulges.size() == vertices.size();
  for (unsigned i = 0; i < vertices.size(); ++i) {
    points.push_back(vertices[i]);
    bulges.push_back(bulgePerVertex ? loopBulges[i] : 0.0);
  }
}

void AppendEdgeLoop(const OdDbHatch* hatch, int loop, bool mirrored, OdGePoint2dArray& points,
                    OdGeDoubleArray& bulges) {
  const bool debug = IsDebugLevel(0);
  if (debug) PrintMessage("Edge Pointers");
  OdDbHatch::EdgeArray edges;
  hatch->getLoopAt(loop, edges);
  if (debug) {
    WriteStdoutLine("    Number of EdgePtrs: " + std::to_string(edges.size()));
    PrintMessage("PolylineContourType", (hatch->loopTypeAt(loop) & OdDbHatch::kExternal) ? 1 : 2);
  }
  for (unsigned i = 0; i < edges.size(); ++i) {
    const OdGeCurve2d* edge = edges[i];
    if (!edge) continue;
    const int kind = static_cast<int>(edge->type());
    if (debug) {
      WriteStdoutLine("");
      WriteStdoutLine("Edge Counter: " + std::to_string(i));
      WriteStdoutLine("Edge Type: " + std::to_string(kind));
    }
    OdGePoint2dArray samples;
    switch (edge->type()) {
      case OdGe::kLineSeg2d:
        if (debug) PrintMessage("      Line Segment");
        // A line normally starts where the edge before it ended, so only its end is added. A first
        // loop of four lines gives five points: one start and four ends, the last equal to the
        // first.
        if (points.isEmpty()) AppendPoint(points, bulges, edge->startPoint(), mirrored);
        AppendPoint(points, bulges, edge->endPoint(), mirrored);
        // This continue goes on to the next edge and so passes over the sample loop below, which
        // serves the curved kinds only.
        continue;
      case OdGe::kCircArc2d:
        if (debug) PrintMessage("      Circular Arc");
        edge->getSamplePoints(kArcSamples, samples);
        break;
      case OdGe::kEllipArc2d:
        if (debug) PrintMessage("      Elliptical Arc");
        edge->getSamplePoints(kArcSamples, samples);
        break;
      case OdGe::kNurbCurve2d: {
        if (debug) PrintMessage("      Nurb Curve2d");
        OdGeInterval interval;
        // The tolerance form of getSamplePoints needs the parameter range of the curve. It also
        // returns the parameters of the samples, which are not used here.
        edge->getInterval(interval);
        OdGeDoubleArray parameters;
        edge->getSamplePoints(interval.lowerBound(), interval.upperBound(), kSplineTolerance, samples, parameters);
        break;
      }
      default:
        if (debug) PrintMessage("*** Other Edge Type ***", kind);
        continue;
    }
    for (const OdGePoint2d& p : samples) AppendPoint(points, bulges, p, mirrored);
  }
}

}  // namespace

bool EvaluateHatch(const OdDbHatch* hatch, OdGePoint2dArray& points, OdGeDoubleArray& bulges) {
  TraceScope trace("EvaluateHatch");
  if (!hatch) return false;
  // With the normal (0, 0, -1) the hatch's own x axis points along world -x while y stays the
  // same, so negating x brings edge points back to world coordinates.
  const bool mirrored = hatch->normal().z < 0;
  for (int loop = 0; loop < hatch->numLoops(); ++loop) {
    // The loop type is a set of bits, so the polyline flag is masked out and not compared for
    // equality.
    if (hatch->loopTypeAt(loop) & OdDbHatch::kPolyline)
      AppendPolylineLoop(hatch, loop, points, bulges);
    else
      AppendEdgeLoop(hatch, loop, mirrored, points, bulges);
  }
  return !points.isEmpty();
}

RoomOutline HatchRoomOutline(const OdDbHatch* hatch, const OdString& layer) {
  OdGePoint2dArray points;
  OdGeDoubleArray bulges;
  EvaluateHatch(hatch, points, bulges);
  RoomOutline outline;
  for (const OdGePoint2d& p : points) outline.Points.push_back(OdGePoint3d(p.x, p.y, 0.0));
  // The return value of EvaluateHatch is not needed, as this test covers it. It also covers a null
  // hatch, which gives no points and so returns before hatch is dereferenced below.
  if (outline.Points.isEmpty()) return outline;
  outline.Handle = OdStringToUtf8(hatch->getDbHandle().ascii());
  outline.Layer = layer;
  outline.ComputeExtents();
  return outline;
}

int GetDaysInMonth(int month, int year) {
  switch (month) {
    case 2: {
      // 2024 is a leap year by the first part and 2000 by the last; 1900 divides by 100 but not by
      // 400 and has 28 days in February.
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      return leap ? 29 : 28;
    }
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}
