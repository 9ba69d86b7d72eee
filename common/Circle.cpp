#include "common/Circle.h"

#include <cmath>

namespace {

constexpr double kHorizontalTol = 1e-7;
constexpr double kVerticalTol = 1e-9;

bool Within(double d, double t) { return std::fabs(d) <= t; }

}  // namespace

Circle::Circle() = default;

Circle::Circle(const OdGePoint2d& p1, const OdGePoint2d& p2, const OdGePoint2d& p3) {
  const OdGePoint2d* orders[6][3] = {{&p1, &p2, &p3}, {&p1, &p3, &p2}, {&p2, &p1, &p3},
                                     {&p2, &p3, &p1}, {&p3, &p2, &p1}, {&p3, &p1, &p2}};
  for (const auto& o : orders) {
    if (IsSuitable(*o[0], *o[1], *o[2])) {
      Compute(*o[0], *o[1], *o[2]);
      return;
    }
  }
}

// An order is usable unless one of its chords is horizontal or vertical; a vertical chord
// followed by a horizontal one is usable on its own (the centre is then immediate).
bool Circle::IsSuitable(const OdGePoint2d& a, const OdGePoint2d& b, const OdGePoint2d& c) {
  const double dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - b.x, dy2 = c.y - b.y;
  if (Within(dx1, kVerticalTol) && Within(dy2, kVerticalTol)) return true;
  if (Within(dy1, kHorizontalTol) || Within(dy2, kHorizontalTol)) return false;
  if (Within(dx1, kVerticalTol) || Within(dx2, kVerticalTol)) return false;
  return true;
}

void Circle::Compute(const OdGePoint2d& a, const OdGePoint2d& b, const OdGePoint2d& c) {
  const double dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - b.x, dy2 = c.y - b.y;
  double cx, cy;
  if (Within(dx1, kVerticalTol) && Within(dy2, kVerticalTol)) {
    cx = (b.x + c.x) / 2;
    cy = (a.y + b.y) / 2;
  } else {
    const double ma = dy1 / dx1, mb = dy2 / dx2;
    if (Within(ma - mb, kVerticalTol)) return;  // parallel chords: the points lie on a line
    cx = (ma * mb * (a.y - c.y) + mb * (a.x + b.x) - ma * (b.x + c.x)) / (2 * (mb - ma));
    cy = -(cx - (a.x + b.x) / 2) / ma + (a.y + b.y) / 2;
  }
  m_center = OdGePoint2d(cx, cy);
  m_radius = std::hypot(cx - a.x, cy - a.y);
  m_startAngle = std::atan2(cy - a.y, cx - a.x);
  m_endAngle = std::atan2(cy - c.y, cx - c.x);
}
