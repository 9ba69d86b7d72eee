// OdDbSpline: a NURBS curve, given by control points (and weights) or by fit points; and the
// helix, a spline that keeps its winding parameters.
#pragma once

#include "kit/db/DbCurve.h"
#include "kit/ge/GeEntity.h"

class OdGeNurbCurve3d;

class OdDbSpline : public OdDbCurve {
 public:
  ODDB_DECLARE_MEMBERS(OdDbSpline)
  // Spline flags (70): 1 closed, 2 periodic, 4 rational, 8 planar, 16 linear.
  OdInt16 splineFlags() const { return m_flags; }
  int degree() const { return m_degree; }
  bool isRational() const { return (m_flags & 4) != 0 || !m_weights.empty(); }
  bool isClosed() const override { return (m_flags & 1) != 0; }
  bool isPeriodic() const override { return (m_flags & 2) != 0; }
  bool isPlanar() const { return (m_flags & 8) != 0; }
  bool isLinear() const { return (m_flags & 16) != 0; }
  OdGeVector3d normal() const { return m_normal; }

  int numControlPoints() const { return static_cast<int>(m_ctrl.size()); }
  OdResult getControlPointAt(int index, OdGePoint3d& point) const;
  double weightAt(int index) const;
  int numKnots() const { return static_cast<int>(m_knots.size()); }
  int numFitPoints() const { return static_cast<int>(m_fit.size()); }
  OdResult getFitPointAt(int index, OdGePoint3d& point) const;
  bool hasFitData() const { return !m_fit.empty(); }
  double fitTolerance() const { return m_fitTol; }

  // The NURBS description. Weights are empty for a non-rational spline.
  void getNurbsData(int& degree, bool& rational, bool& closed, bool& periodic, OdGePoint3dArray& controlPoints,
                    OdGeDoubleArray& knots, OdGeDoubleArray& weights, double& controlPtTol, double& knotTol) const;
  void setNurbsData(int degree, bool rational, bool closed, bool periodic, const OdGePoint3dArray& controlPoints,
                    const OdGeDoubleArray& knots, const OdGeDoubleArray& weights, double controlPtTol = 1e-10,
                    double knotTol = 1e-10);
  // The fit description: points, tolerance and end tangents (zero when not given).
  OdResult getFitData(OdGePoint3dArray& fitPoints, int& degree, double& fitTolerance, bool& tangentsExist,
                      OdGeVector3d& startTangent, OdGeVector3d& endTangent) const;
  // The curve as the geometry library evaluates it (control points, or fit points
  // interpolated when the spline has only those); false when it gives no curve.
  bool getGeCurve(OdGeNurbCurve3d& curve) const;

  OdResult getStartParam(double& param) const override;
  OdResult getEndParam(double& param) const override;
  OdResult getPointAtParam(double param, OdGePoint3d& point) const override;
  OdResult getSamplePoints(double maxDeviation, OdGePoint3dArray& points) const override;
  OdResult getArea(double& area) const override;
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;
  // Reads the spline groups; false when the group is not one of them.
  bool dxfInSpline(OdDbDxfFiler& filer, const OdDbDxfItem& item);
  void dxfOutSpline(OdDbDxfOutFiler& filer) const;

 private:
  OdGeVector3d m_normal{0, 0, 1}, m_startTangent, m_endTangent;
  std::vector<OdGePoint3d> m_ctrl, m_fit;
  std::vector<double> m_knots, m_weights;
  double m_knotTol = 1e-10, m_ctrlTol = 1e-10, m_fitTol = 1e-10;
  OdInt16 m_flags = 0, m_degree = 3;
  bool m_hasStartTangent = false, m_hasEndTangent = false;
};
using OdDbSplinePtr = OdSmartPtr<OdDbSpline>;

class OdDbHelix : public OdDbSpline {
 public:
  ODDB_DECLARE_MEMBERS(OdDbHelix)
  OdGePoint3d axisPoint() const { return m_axisPoint; }
  OdGeVector3d axisVector() const { return m_axisVector; }
  OdGePoint3d startPoint() const { return m_start; }
  double baseRadius() const { return m_radius; }
  double turns() const { return m_turns; }
  double turnHeight() const { return m_turnHeight; }
  bool twist() const { return m_ccw; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdGePoint3d m_axisPoint, m_start;
  OdGeVector3d m_axisVector{0, 0, 1};
  double m_radius = 0, m_turns = 0, m_turnHeight = 0;
  bool m_ccw = true;
};
using OdDbHelixPtr = OdSmartPtr<OdDbHelix>;
