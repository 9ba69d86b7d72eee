// Geometry helpers of the database classes: object coordinate systems, angles, bulges.
#pragma once

#include <cmath>

#include "kit/ge/GeMatrix.h"

namespace OdDbGeomUtil {

inline bool isWorldZ(const OdGeVector3d& n) { return n.x == 0 && n.y == 0 && n.z > 0; }

// The x and y axes of the plane of a normal (the arbitrary-axis algorithm of the drawing formats).
inline void planeAxes(const OdGeVector3d& normal, OdGeVector3d& x, OdGeVector3d& y) {
  if (isWorldZ(normal)) {
    x.set(1, 0, 0);
    y.set(0, 1, 0);
    return;
  }
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  x = n.perpVector();
  y = n.crossProduct(x).normal();
}

// Object (plane) coordinates to world coordinates and back.
inline OdGePoint3d ocsToWcs(const OdGeVector3d& normal, const OdGePoint3d& p) {
  if (isWorldZ(normal)) return p;
  OdGeVector3d x, y;
  planeAxes(normal, x, y);
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  return OdGePoint3d::kOrigin + x * p.x + y * p.y + n * p.z;
}

inline OdGePoint3d wcsToOcs(const OdGeVector3d& normal, const OdGePoint3d& p) {
  if (isWorldZ(normal)) return p;
  OdGeVector3d x, y;
  planeAxes(normal, x, y);
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  OdGeVector3d v = p.asVector();
  return OdGePoint3d(v.dotProduct(x), v.dotProduct(y), v.dotProduct(n));
}

// An angle brought into [0, 2pi).
inline double normalizeAngle(double a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, Oda2PI);
  if (a < 0) a += Oda2PI;
  if (a >= Oda2PI) a = 0;
  return a;
}

// The arc of a bulge between two points (bulge = tan(sweep / 4), positive counter-clockwise):
// centre, radius, start and end angle (counter-clockwise from start to end for a positive
// bulge). False for a straight segment.
inline bool bulgeArc(const OdGePoint2d& p1, const OdGePoint2d& p2, double bulge, OdGePoint2d& center, double& radius,
                     double& startAngle, double& endAngle) {
  if (bulge == 0 || !std::isfinite(bulge)) return false;
  OdGeVector2d chord = p2 - p1;
  double c = chord.length();
  if (c == 0) return false;
  double sweep = 4 * std::atan(bulge);
  radius = c / (2 * std::sin(std::fabs(sweep) / 2));
  // The centre lies on the chord's perpendicular bisector.
  double sagitta = bulge * c / 2;
  double toCenter = radius - std::fabs(sagitta);
  OdGePoint2d mid(p1.x + chord.x / 2, p1.y + chord.y / 2);
  OdGeVector2d perp(-chord.y / c, chord.x / c);  // left of the chord
  double side = bulge > 0 ? 1 : -1;
  center = mid + perp * (side * toCenter);
  startAngle = std::atan2(p1.y - center.y, p1.x - center.x);
  endAngle = std::atan2(p2.y - center.y, p2.x - center.x);
  return true;
}

// The area between a bulged segment's chord and its arc (signed like the bulge).
inline double bulgeSegmentArea(double chordLength, double bulge) {
  if (bulge == 0) return 0;
  double sweep = 4 * std::atan(bulge);
  double r = chordLength / (2 * std::sin(std::fabs(sweep) / 2));
  double a = std::fabs(sweep);
  double area = 0.5 * r * r * (a - std::sin(a));
  return bulge > 0 ? area : -area;
}

// The area of a closed polygon in space, measured in its best-fit plane (Newell's method).
template <class Points>
double planarArea(const Points& pts) {
  OdGeVector3d n;
  for (size_t i = 0; i < pts.size(); ++i) {
    const OdGePoint3d& a = pts[i];
    const OdGePoint3d& b = pts[(i + 1) % pts.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n.length() / 2;
}

}  // namespace OdDbGeomUtil
