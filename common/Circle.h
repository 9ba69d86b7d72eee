// The circle through three points; a radius of -1 when the points give none.
#pragma once

#include "kit/ge/GePoint.h"

class Circle {
 public:
  Circle();
  Circle(const OdGePoint2d& p1, const OdGePoint2d& p2, const OdGePoint2d& p3);
  virtual ~Circle() = default;

  double GetRadius() const { return m_radius; }
  const OdGePoint2d* GetCenter() const { return &m_center; }
  // Directions from the first and the last point of the chosen order towards the centre.
  double GetStartAngle() const { return m_startAngle; }
  double GetEndAngle() const { return m_endAngle; }

 private:
  static bool IsSuitable(const OdGePoint2d& a, const OdGePoint2d& b, const OdGePoint2d& c);
  void Compute(const OdGePoint2d& a, const OdGePoint2d& b, const OdGePoint2d& c);

  double m_radius = -1;
  double m_startAngle = 0;
  double m_endAngle = 0;
  OdGePoint2d m_center;
};
