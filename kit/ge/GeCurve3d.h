// Curves in space: line segments, circular and elliptical arcs and NURBS curves, with
// evaluation and sampling. These are the shapes the geometry conveyor hands on.
#pragma once

#include <memory>

#include "kit/ge/GeEntity.h"
#include "kit/ge/GeExtents.h"

class OdGeCurve3d {
 public:
  virtual ~OdGeCurve3d() = default;
  virtual OdGe::EntityId type() const = 0;
  bool isKindOf(OdGe::EntityId id) const { return id == type() || id == OdGe::kCurve3d || id == OdGe::kEntity3d; }
  virtual OdGeCurve3d* copy() const = 0;

  virtual void getInterval(OdGeInterval& interval) const = 0;
  virtual OdGePoint3d evalPoint(double param) const = 0;
  virtual bool isClosed(const OdGeTol& tol = OdGeContext::gTol) const;
  virtual OdGeCurve3d& transformBy(const OdGeMatrix3d& xfm) = 0;
  virtual OdGeCurve3d& reverseParam() = 0;

  OdGePoint3d startPoint() const;
  OdGePoint3d endPoint() const;
  bool hasStartPoint(OdGePoint3d& p) const { p = startPoint(); return true; }
  bool hasEndPoint(OdGePoint3d& p) const { p = endPoint(); return true; }

  virtual void getSamplePoints(int numSample, OdGePoint3dArray& points) const;
  virtual void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint3dArray& points,
                               OdGeDoubleArray& params) const;
  void appendSamplePoints(double approxEps, OdGePoint3dArray& points) const;
  // The box of points sampled within approxEps (of the whole curve).
  OdGeExtents3d boundingBox(double approxEps = 1e-6) const;
  double length(double approxEps = 1e-6) const;
};
using OdGeCurve3dPtr = std::unique_ptr<OdGeCurve3d>;

class OdGeLineSeg3d : public OdGeCurve3d {
 public:
  OdGeLineSeg3d() = default;
  OdGeLineSeg3d(const OdGePoint3d& p1, const OdGePoint3d& p2) : m_p1(p1), m_p2(p2) {}
  OdGeLineSeg3d& set(const OdGePoint3d& p1, const OdGePoint3d& p2) { m_p1 = p1; m_p2 = p2; return *this; }
  OdGe::EntityId type() const override { return OdGe::kLineSeg3d; }
  OdGeCurve3d* copy() const override { return new OdGeLineSeg3d(*this); }
  void getInterval(OdGeInterval& i) const override { i.set(0, 1); }
  OdGePoint3d evalPoint(double t) const override { return m_p1 + (m_p2 - m_p1) * t; }
  OdGeCurve3d& transformBy(const OdGeMatrix3d& m) override;
  OdGeCurve3d& reverseParam() override { std::swap(m_p1, m_p2); return *this; }
  void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint3dArray& points,
                       OdGeDoubleArray& params) const override;

 private:
  OdGePoint3d m_p1, m_p2;
};

// A circular arc in the plane through center with the given normal; angles are measured
// counter-clockwise about the normal from the reference vector. The parameter is the angle.
class OdGeCircArc3d : public OdGeCurve3d {
 public:
  OdGeCircArc3d() = default;
  OdGeCircArc3d(const OdGePoint3d& center, const OdGeVector3d& normal, double radius) { set(center, normal, radius); }
  OdGeCircArc3d(const OdGePoint3d& center, const OdGeVector3d& normal, const OdGeVector3d& refVec, double radius,
                double startAng, double endAng) {
    set(center, normal, refVec, radius, startAng, endAng);
  }
  OdGeCircArc3d(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) { set(p1, p2, p3); }

  // A full circle; the reference vector is the arbitrary-axis X of the normal.
  OdGeCircArc3d& set(const OdGePoint3d& center, const OdGeVector3d& normal, double radius);
  OdGeCircArc3d& set(const OdGePoint3d& center, const OdGeVector3d& normal, const OdGeVector3d& refVec,
                     double radius, double startAng, double endAng);
  // The arc from p1 through p2 to p3, its normal (p2 - p1) x (p3 - p1), starting at p1. Raises
  // OdError(eDegenerateGeometry) for coincident or collinear points.
  OdGeCircArc3d& set(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3);

  OdGe::EntityId type() const override { return OdGe::kCircArc3d; }
  OdGeCurve3d* copy() const override { return new OdGeCircArc3d(*this); }
  void getInterval(OdGeInterval& i) const override { i.set(m_startAng, m_endAng); }
  OdGePoint3d evalPoint(double angle) const override;
  bool isClosed(const OdGeTol& tol = OdGeContext::gTol) const override;
  // A transform that keeps circles (uniform scale with rotation or mirroring); a mirroring one
  // turns the normal over.
  OdGeCurve3d& transformBy(const OdGeMatrix3d& m) override;
  OdGeCurve3d& reverseParam() override;
  void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint3dArray& points,
                       OdGeDoubleArray& params) const override;

  OdGePoint3d center() const { return m_center; }
  OdGeVector3d normal() const { return m_normal; }
  OdGeVector3d refVec() const { return m_refVec; }
  double radius() const { return m_radius; }
  double startAng() const { return m_startAng; }
  double endAng() const { return m_endAng; }
  OdGeCircArc3d& setAngles(double startAng, double endAng) { m_startAng = startAng; m_endAng = endAng; return *this; }

 private:
  OdGePoint3d m_center;
  OdGeVector3d m_normal = OdGeVector3d::kZAxis, m_refVec = OdGeVector3d::kXAxis;
  double m_radius = 1, m_startAng = 0, m_endAng = Oda2PI;
};

// An elliptical arc; the parameter is the parametric angle from the major axis towards the minor
// axis. normal() is majorAxis x minorAxis.
class OdGeEllipArc3d : public OdGeCurve3d {
 public:
  OdGeEllipArc3d() = default;
  OdGeEllipArc3d(const OdGePoint3d& center, const OdGeVector3d& majorAxis, const OdGeVector3d& minorAxis,
                 double majorRadius, double minorRadius, double startAng = 0, double endAng = Oda2PI) {
    set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAng, endAng);
  }
  OdGeEllipArc3d& set(const OdGePoint3d& center, const OdGeVector3d& majorAxis, const OdGeVector3d& minorAxis,
                      double majorRadius, double minorRadius, double startAng = 0, double endAng = Oda2PI);
  // The ellipse of a circular arc.
  OdGeEllipArc3d& set(const OdGeCircArc3d& arc);

  OdGe::EntityId type() const override { return OdGe::kEllipArc3d; }
  OdGeCurve3d* copy() const override { return new OdGeEllipArc3d(*this); }
  void getInterval(OdGeInterval& i) const override { i.set(m_startAng, m_endAng); }
  OdGePoint3d evalPoint(double angle) const override;
  bool isClosed(const OdGeTol& tol = OdGeContext::gTol) const override;
  // Any affine transform: the image of an ellipse is an ellipse; its axes are recomputed.
  OdGeCurve3d& transformBy(const OdGeMatrix3d& m) override;
  OdGeCurve3d& reverseParam() override;
  void getSamplePoints(double fromParam, double toParam, double approxEps, OdGePoint3dArray& points,
                       OdGeDoubleArray& params) const override;

  OdGePoint3d center() const { return m_center; }
  OdGeVector3d majorAxis() const { return m_major; }
  OdGeVector3d minorAxis() const { return m_minor; }
  double majorRadius() const { return m_majorRadius; }
  double minorRadius() const { return m_minorRadius; }
  double startAng() const { return m_startAng; }
  double endAng() const { return m_endAng; }
  OdGeVector3d normal() const { return m_major.crossProduct(m_minor).normal(); }
  bool isCircular(const OdGeTol& tol = OdGeContext::gTol) const;
  OdGeEllipArc3d& setAngles(double startAng, double endAng) { m_startAng = startAng; m_endAng = endAng; return *this; }

 private:
  OdGePoint3d m_center;
  OdGeVector3d m_major = OdGeVector3d::kXAxis, m_minor = OdGeVector3d::kYAxis;
  double m_majorRadius = 1, m_minorRadius = 1, m_startAng = 0, m_endAng = Oda2PI;
};

class OdGeNurbCurve3d : public OdGeCurve3d {
 public:
  OdGeNurbCurve3d() = default;
  OdGeNurbCurve3d(int degree, const OdGeKnotVector& knots, const OdGePoint3dArray& controlPoints,
                  const OdGeDoubleArray& weights = OdGeDoubleArray(), bool isPeriodic = false) {
    set(degree, knots, controlPoints, weights, isPeriodic);
  }
  OdGeNurbCurve3d& set(int degree, const OdGeKnotVector& knots, const OdGePoint3dArray& controlPoints,
                       const OdGeDoubleArray& weights = OdGeDoubleArray(), bool isPeriodic = false);
  // Interpolates a cubic through the fit points (chord-length parameters), with optional end
  // tangents (zero vectors leave the ends free).
  OdGeNurbCurve3d& setFitData(const OdGePoint3dArray& fitPoints, const OdGeVector3d& startTangent = OdGeVector3d(),
                              const OdGeVector3d& endTangent = OdGeVector3d());

  OdGe::EntityId type() const override { return OdGe::kNurbCurve3d; }
  OdGeCurve3d* copy() const override { return new OdGeNurbCurve3d(*this); }
  void getInterval(OdGeInterval& i) const override;
  OdGePoint3d evalPoint(double param) const override;
  OdGeCurve3d& transformBy(const OdGeMatrix3d& m) override;
  OdGeCurve3d& reverseParam() override;

  int degree() const { return m_degree; }
  int order() const { return m_degree + 1; }
  bool isRational() const { return !m_weights.isEmpty(); }
  bool isPeriodic() const { return m_periodic; }
  int numControlPoints() const { return static_cast<int>(m_ctrl.size()); }
  OdGePoint3d controlPointAt(int i) const { return m_ctrl[static_cast<unsigned>(i)]; }
  double weightAt(int i) const { return m_weights.isEmpty() ? 1.0 : m_weights[static_cast<unsigned>(i)]; }
  int numKnots() const { return m_knots.length(); }
  double knotAt(int i) const { return m_knots[i]; }
  const OdGeKnotVector& knots() const { return m_knots; }
  const OdGePoint3dArray& controlPoints() const { return m_ctrl; }
  const OdGeDoubleArray& weights() const { return m_weights; }
  bool isValid() const;

 private:
  int m_degree = 0;
  OdGeKnotVector m_knots;
  OdGePoint3dArray m_ctrl;
  OdGeDoubleArray m_weights;
  bool m_periodic = false;
};
