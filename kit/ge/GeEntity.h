// Common pieces of the curve classes: entity kinds, parameter intervals and knot vectors.
#pragma once

#include "kit/ge/GePoint.h"

using OdGeDoubleArray = OdArray<double>;

namespace OdGe {
// Kinds of geometric entities. The numbers are those the drawing formats and their tools print
// for curves (a 2D line segment is 22, a 2D circular arc 10, a 2D elliptical arc 16, a 2D NURBS
// curve 36).
enum EntityId {
  kEntity2d = 0,
  kEntity3d,
  kPointEnt2d,
  kPointEnt3d,
  kPosition2d,
  kPosition3d,
  kPointOnCurve2d,
  kPointOnCurve3d,
  kPointOnSurface,
  kBoundedPlane,
  kCircArc2d = 10,
  kCircArc3d = 11,
  kConic2d,
  kConic3d,
  kCurve2d = 14,
  kCurve3d = 15,
  kEllipArc2d = 16,
  kEllipArc3d = 17,
  kLine2d,
  kLine3d,
  kLinearEnt2d,
  kLinearEnt3d,
  kLineSeg2d = 22,
  kLineSeg3d = 23,
  kPlanarEnt,
  kPlane,
  kRay2d,
  kRay3d,
  kSurface,
  kSphere,
  kCylinder,
  kTorus,
  kCone,
  kSplineEnt2d = 33,
  kPolyline2d = 34,
  kAugPolyline2d = 35,
  kNurbCurve2d = 36,
  kSplineEnt3d = 37,
  kPolyline3d = 38,
  kAugPolyline3d = 39,
  kNurbCurve3d = 40,
  kCompositeCrv2d = 41,
  kCompositeCrv3d = 42,
};
}  // namespace OdGe

// A closed interval of curve parameters.
class OdGeInterval {
 public:
  OdGeInterval() = default;
  OdGeInterval(double lower, double upper) : m_lower(lower), m_upper(upper) {}
  double lowerBound() const { return m_lower; }
  double upperBound() const { return m_upper; }
  double length() const { return m_upper - m_lower; }
  void set(double lower, double upper) { m_lower = lower; m_upper = upper; }
  bool contains(double v, double tol = 1e-10) const { return v >= m_lower - tol && v <= m_upper + tol; }

 private:
  double m_lower = 0, m_upper = 0;
};

// Knots of a B-spline, non-decreasing.
class OdGeKnotVector {
 public:
  OdGeKnotVector() = default;
  explicit OdGeKnotVector(const OdGeDoubleArray& knots) : m_knots(knots) {}
  int length() const { return static_cast<int>(m_knots.size()); }
  bool isEmpty() const { return m_knots.isEmpty(); }
  double operator[](int i) const { return m_knots[static_cast<unsigned>(i)]; }
  double& operator[](int i) { return m_knots[static_cast<unsigned>(i)]; }
  double startParam() const { return m_knots.isEmpty() ? 0.0 : m_knots.first(); }
  double endParam() const { return m_knots.isEmpty() ? 0.0 : m_knots.last(); }
  OdGeKnotVector& append(double k) { m_knots.append(k); return *this; }
  const OdGeDoubleArray& getArray() const { return m_knots; }
  OdGeKnotVector& set(const OdGeDoubleArray& knots) { m_knots = knots; return *this; }

 private:
  OdGeDoubleArray m_knots;
};
