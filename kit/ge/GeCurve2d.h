// Curves in the plane: line segments, circular and elliptical arcs and NURBS curves (the edge
// kinds of hatch boundaries), with evaluation and sampling.
#pragma once

#include <memory>

#include "kit/ge/GeEntity.h"
#include "kit/ge/GeMatrix.h"

class OdGeCurve2d {
 public:
  virtual ~OdGeCurve2d() = default;
  virtual OdGe::EntityId type() const = 0;
  bool isKindOf(OdGe::EntityId id) const { return id == type() || id == OdGe::kCurve2d || id == OdGe::kEntity2d; }
  virtual OdGeCurve2d* copy() const = 0;

  virtual void getInterval(OdGeInterval& interval) const = 0;
  virtual OdGePoint2d evalPoint(double param) const = 0;
  virtual bool isClosed(const OdGeTol& tol = OdGeContext::gTol) const;
  virtual OdGeCurve2d& transformBy(const OdGeMatrix2d& xfm) = 0;
  // Reverses the direction of the curve; the set of points stays the same.
  virtual OdGeCurve2d& reverseParam() = 0;

  OdGePoint2d startPoint() const;
  OdGePoint2d endPoint() const;
  bool hasStartPoint(OdGePoint2d& p) const { p = startPoint(); return true; }
  bool hasEndPoint(OdGePoint2d& p) const { p = endPoint(); return true; }

  // numSample points at equal parameter steps, both ends included (at least two).
  virtual void getSamplePoints(int numSample, OdGePoint2dArray& points) const;
  // Points from fromParam to toParam whose chords stay within approxEps of the curve, with
  // their parameters; both ends included.
  virtual void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint2dArray& points,
                               OdGeDoubleArray& params) const;
  // The whole curve sampled within approxEps.
  void appendSamplePoints(double approxEps, OdGePoint2dArray& points) const;
  double length(double approxEps = 1e-6) const;
};
using OdGeCurve2dPtr = std::unique_ptr<OdGeCurve2d>;

class OdGeLineSeg2d : public OdGeCurve2d {
 public:
  OdGeLineSeg2d() = default;
  OdGeLineSeg2d(const OdGePoint2d& p1, const OdGePoint2d& p2) : m_p1(p1), m_p2(p2) {}
  OdGeLineSeg2d& set(const OdGePoint2d& p1, const OdGePoint2d& p2) { m_p1 = p1; m_p2 = p2; return *this; }
  OdGe::EntityId type() const override { return OdGe::kLineSeg2d; }
  OdGeCurve2d* copy() const override { return new OdGeLineSeg2d(*this); }
  void getInterval(OdGeInterval& i) const override { i.set(0, 1); }
  OdGePoint2d evalPoint(double t) const override { return m_p1 + (m_p2 - m_p1) * t; }
  OdGeCurve2d& transformBy(const OdGeMatrix2d& m) override;
  OdGeCurve2d& reverseParam() override { std::swap(m_p1, m_p2); return *this; }
  void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint2dArray& points,
                       OdGeDoubleArray& params) const override;
  OdGePoint2d midPoint() const { return evalPoint(0.5); }

 private:
  OdGePoint2d m_p1, m_p2;
};

// A circular arc from startAng to endAng (radians, measured from the reference vector; counter-
// clockwise unless the arc is clockwise, in which case angles are measured clockwise). The
// parameter is the angle.
class OdGeCircArc2d : public OdGeCurve2d {
 public:
  OdGeCircArc2d() = default;
  OdGeCircArc2d(const OdGePoint2d& center, double radius, double startAng = 0, double endAng = Oda2PI,
                const OdGeVector2d& refVec = OdGeVector2d::kXAxis, bool isClockWise = false) {
    set(center, radius, startAng, endAng, refVec, isClockWise);
  }
  OdGeCircArc2d& set(const OdGePoint2d& center, double radius, double startAng = 0, double endAng = Oda2PI,
                     const OdGeVector2d& refVec = OdGeVector2d::kXAxis, bool isClockWise = false);
  // The arc from p1 through p2 to p3; raises OdError(eDegenerateGeometry) for collinear points.
  OdGeCircArc2d& set(const OdGePoint2d& p1, const OdGePoint2d& p2, const OdGePoint2d& p3);

  OdGe::EntityId type() const override { return OdGe::kCircArc2d; }
  OdGeCurve2d* copy() const override { return new OdGeCircArc2d(*this); }
  void getInterval(OdGeInterval& i) const override { i.set(m_startAng, m_endAng); }
  OdGePoint2d evalPoint(double angle) const override;
  bool isClosed(const OdGeTol& tol = OdGeContext::gTol) const override;
  OdGeCurve2d& transformBy(const OdGeMatrix2d& m) override;
  OdGeCurve2d& reverseParam() override;
  void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint2dArray& points,
                       OdGeDoubleArray& params) const override;

  OdGePoint2d center() const { return m_center; }
  double radius() const { return m_radius; }
  double startAng() const { return m_startAng; }
  double endAng() const { return m_endAng; }
  OdGeVector2d refVec() const { return m_refVec; }
  bool isClockWise() const { return m_clockWise; }

 private:
  OdGePoint2d m_center;
  double m_radius = 1, m_startAng = 0, m_endAng = Oda2PI;
  OdGeVector2d m_refVec = OdGeVector2d::kXAxis;
  bool m_clockWise = false;
};

// An elliptical arc; the parameter is the ellipse's parametric angle.
class OdGeEllipArc2d : public OdGeCurve2d {
 public:
  OdGeEllipArc2d() = default;
  OdGeEllipArc2d(const OdGePoint2d& center, const OdGeVector2d& majorAxis, const OdGeVector2d& minorAxis,
                 double majorRadius, double minorRadius, double startAng = 0, double endAng = Oda2PI) {
    set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAng, endAng);
  }
  OdGeEllipArc2d& set(const OdGePoint2d& center, const OdGeVector2d& majorAxis, const OdGeVector2d& minorAxis,
                      double majorRadius, double minorRadius, double startAng = 0, double endAng = Oda2PI);
  OdGe::EntityId type() const override { return OdGe::kEllipArc2d; }
  OdGeCurve2d* copy() const override { return new OdGeEllipArc2d(*this); }
  void getInterval(OdGeInterval& i) const override { i.set(m_startAng, m_endAng); }
  OdGePoint2d evalPoint(double angle) const override;
  bool isClosed(const OdGeTol& tol = OdGeContext::gTol) const override;
  OdGeCurve2d& transformBy(const OdGeMatrix2d& m) override;
  OdGeCurve2d& reverseParam() override;
  void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint2dArray& points,
                       OdGeDoubleArray& params) const override;

  OdGePoint2d center() const { return m_center; }
  OdGeVector2d majorAxis() const { return m_major; }
  OdGeVector2d minorAxis() const { return m_minor; }
  double majorRadius() const { return m_majorRadius; }
  double minorRadius() const { return m_minorRadius; }
  double startAng() const { return m_startAng; }
  double endAng() const { return m_endAng; }
  // True when the minor axis lies clockwise of the major axis.
  bool isClockWise() const { return m_major.crossProduct(m_minor) < 0; }

 private:
  OdGePoint2d m_center;
  OdGeVector2d m_major = OdGeVector2d::kXAxis, m_minor = OdGeVector2d::kYAxis;
  double m_majorRadius = 1, m_minorRadius = 1, m_startAng = 0, m_endAng = Oda2PI;
};

// A (rational) B-spline curve with its knots, control points and optional weights. A curve
// given only by fit points is interpolated through them (a cubic through the points).
class OdGeNurbCurve2d : public OdGeCurve2d {
 public:
  OdGeNurbCurve2d() = default;
  OdGeNurbCurve2d(int degree, const OdGeKnotVector& knots, const OdGePoint2dArray& controlPoints,
                  const OdGeDoubleArray& weights = OdGeDoubleArray(), bool isPeriodic = false) {
    set(degree, knots, controlPoints, weights, isPeriodic);
  }
  OdGeNurbCurve2d& set(int degree, const OdGeKnotVector& knots, const OdGePoint2dArray& controlPoints,
                       const OdGeDoubleArray& weights = OdGeDoubleArray(), bool isPeriodic = false);
  // Interpolates a cubic through the fit points (chord-length parameters).
  OdGeNurbCurve2d& setFitData(const OdGePoint2dArray& fitPoints);

  OdGe::EntityId type() const override { return OdGe::kNurbCurve2d; }
  OdGeCurve2d* copy() const override { return new OdGeNurbCurve2d(*this); }
  void getInterval(OdGeInterval& i) const override;
  OdGePoint2d evalPoint(double param) const override;
  OdGeCurve2d& transformBy(const OdGeMatrix2d& m) override;
  OdGeCurve2d& reverseParam() override;

  int degree() const { return m_degree; }
  int order() const { return m_degree + 1; }
  bool isRational() const { return !m_weights.isEmpty(); }
  bool isPeriodic() const { return m_periodic; }
  int numControlPoints() const { return static_cast<int>(m_ctrl.size()); }
  OdGePoint2d controlPointAt(int i) const { return m_ctrl[static_cast<unsigned>(i)]; }
  double weightAt(int i) const { return m_weights.isEmpty() ? 1.0 : m_weights[static_cast<unsigned>(i)]; }
  int numKnots() const { return m_knots.length(); }
  double knotAt(int i) const { return m_knots[i]; }
  const OdGeKnotVector& knots() const { return m_knots; }
  const OdGePoint2dArray& controlPoints() const { return m_ctrl; }
  const OdGeDoubleArray& weights() const { return m_weights; }
  // False when the degree, knots and control points do not form a curve (nothing to evaluate).
  bool isValid() const;

 private:
  int m_degree = 0;
  OdGeKnotVector m_knots;
  OdGePoint2dArray m_ctrl;
  OdGeDoubleArray m_weights;
  bool m_periodic = false;
};
