/*
 * Decides whether a point lies in a polygon and where two segments cross, in plain double
 * arithmetic. The PointInPolygon overloads all pass their points to one template, and the near
 * test tries the vertices before falling back on it. Nothing is stored between calls.
 */
#include "common/PolygonGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

template <class Points>
bool Inside(const Points& polygon, double x, double y) {
  const size_t n = polygon.size();
  // Without this return, polygon[0] would not exist and n - 1 would wrap around.
  if (n == 0) return false;
  double minX = polygon[0].x, maxX = polygon[0].x, minY = polygon[0].y, maxY = polygon[0].y;
  for (size_t i = 1; i < n; ++i) {
    minX = std::min(minX, polygon[i].x);
    maxX = std::max(maxX, polygon[i].x);
    minY = std::min(minY, polygon[i].y);
    maxY = std::max(maxY, polygon[i].y);
  }
  if (x < minX || x > maxX || y < minY || y > maxY) return false;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = polygon[i].x, yi = polygon[i].y, xj = polygon[j].x, yj = polygon[j].y;
    // The first test picks edges with exactly one end above y, so yi and yj differ and the
    // division is never by zero. In the square (0,0), (4,0), (4,4), (0,4), the point (1,2) passes
    // only the edge at x = 4, one flip, so it is inside.
    if ((yi > y) != (yj > y) && x < xi + ((y - yi) * (xj - xi)) / (yj - yi)) inside = !inside;
  }
  return inside;
}

}  // namespace

bool PointInPolygon(const std::vector<OdGePoint2d>& polygon, double x, double y) { return Inside(polygon, x, y); }

bool PointInPolygon(const OdArray<OdGePoint2d>& polygon, double x, double y) {
  return Inside(polygon.vector(), x, y);
}

bool PointInPolygon(const OdArray<OdGePoint3d>& polygon, double x, double y) {
  return Inside(polygon.vector(), x, y);
}

bool PointInOrNearPolygon(const OdArray<OdGePoint3d>& polygon, const OdGePoint3d& point) {
  for (const auto& v : polygon) {
    const double dx = point.x - v.x, dy = point.y - v.y, dz = point.z - v.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.01) return true;
  }
  return PointInPolygon(polygon, point.x, point.y);
}

// Sets x and y only when it returns true.
bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       double& x, double& y) {
  // Bounding boxes apart: no crossing.
  if (std::max(x1, x2) < std::min(x3, x4) || std::max(x3, x4) < std::min(x1, x2) ||
      std::max(y1, y2) < std::min(y3, y4) || std::max(y3, y4) < std::min(y1, y2))
    return false;
  // For (0,0)-(4,4) and (0,4)-(4,0) this is -32 and both numerators are -16, so t is 0.5 and the
  // crossing is (2,2).
  const double denominator = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
  if (denominator == 0) return false;  // parallel or collinear
  const double ua = (x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3);
  const double ub = (x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3);
  // Both parameters within [0, 1], compared through their numerators.
  auto within = [denominator](double numerator) {
    // A negative denominator turns the inequalities round, since the numerator must then lie
    // between it and zero.
    return denominator > 0 ? numerator >= 0 && numerator <= denominator : numerator <= 0 && numerator >= denominator;
  };
  if (!within(ua) || !within(ub)) return false;
  const double t = ua / denominator;
  x = x1 + t * (x2 - x1);
  y = y1 + t * (y2 - y1);
  return true;
}
