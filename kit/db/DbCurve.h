// Curves: the curve protocol and the simple curves (line, circle, arc, ellipse, xline, ray).
#pragma once

#include "kit/db/DbEntity.h"
#include "kit/ge/GeMatrix.h"

// What a parameter means is up to each class: distance on a line, radians on circles and arcs,
// eccentric angle on an ellipse, multiples of the direction on an xline or ray. Take the range
// from getStartParam and getEndParam rather than assuming it starts at 0.
class OdDbCurve : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbCurve)
  virtual bool isClosed() const { return false; }
  virtual bool isPeriodic() const { return false; }
  // The defaults report eNotImplemented and leave the output untouched, so callers must check the
  // result before reading it. A class overrides just what its geometry supports; an xline, for
  // one, has no start or end.
  virtual OdResult getStartParam(double& param) const { return eNotImplemented; }
  virtual OdResult getEndParam(double& param) const { return eNotImplemented; }
  // Goes through getStartParam and getPointAtParam, so it works for a class that overrides those
  // two and passes on the error of one that does not.
  virtual OdResult getStartPoint(OdGePoint3d& point) const;
  virtual OdResult getEndPoint(OdGePoint3d& point) const;
  virtual OdResult getPointAtParam(double param, OdGePoint3d& point) const { return eNotImplemented; }
  virtual OdResult getParamAtPoint(const OdGePoint3d& point, double& param) const { return eNotImplemented; }
  virtual OdResult getDistAtParam(double param, double& dist) const { return eNotImplemented; }
  virtual OdResult getParamAtDist(double dist, double& param) const { return eNotImplemented; }
  virtual OdResult getFirstDeriv(double param, OdGeVector3d& deriv) const { return eNotImplemented; }
  // The area the curve encloses (its closed form for an open curve), in its plane.
  virtual OdResult getArea(double& area) const { return eNotImplemented; }
  // Points along the curve, at most maxDeviation away from it.
  virtual OdResult getSamplePoints(double maxDeviation, OdGePoint3dArray& points) const;

  OdResult intersectWith(const OdDbEntity* other, OdDb::Intersect intType, OdGePoint3dArray& points,
                         OdGsMarker thisGsMarker = 0, OdGsMarker otherGsMarker = 0) const override;
};
using OdDbCurvePtr = OdSmartPtr<OdDbCurve>;

// Parameters equal distances from the start point, so getDistAtParam and getParamAtDist simply
// copy their input.
class OdDbLine : public OdDbCurve {
 public:
  ODDB_DECLARE_MEMBERS(OdDbLine)
  OdGePoint3d startPoint() const { return m_start; }
  OdGePoint3d endPoint() const { return m_end; }
  // Setters call assertWriteEnabled before changing a field; a new setter has to keep that order.
  void setStartPoint(const OdGePoint3d& p) { assertWriteEnabled(); m_start = p; }
  void setEndPoint(const OdGePoint3d& p) { assertWriteEnabled(); m_end = p; }
  double thickness() const { return rareThickness(); }
  void setThickness(double t) { assertWriteEnabled(); setRareThickness(t); }
  OdGeVector3d normal() const { return rareNormal(); }
  void setNormal(const OdGeVector3d& n) { assertWriteEnabled(); setRareNormal(n); }

  OdResult getStartParam(double& param) const override { param = 0; return eOk; }
  // Computed from the points each time, so it follows when either end is moved.
  OdResult getEndParam(double& param) const override { param = m_start.distanceTo(m_end); return eOk; }
  // Returns the stored point directly and so avoids the rounding of a trip through the parameter.
  OdResult getStartPoint(OdGePoint3d& p) const override { p = m_start; return eOk; }
  OdResult getEndPoint(OdGePoint3d& p) const override { p = m_end; return eOk; }
  OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
  OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
  OdResult getDistAtParam(double param, double& dist) const override { dist = param; return eOk; }
  OdResult getParamAtDist(double dist, double& param) const override { param = dist; return eOk; }
  OdResult getFirstDeriv(double param, OdGeVector3d& d) const override;
  // A straight line and its chord coincide, so the enclosed area is 0 and the call succeeds.
  OdResult getArea(double& area) const override { area = 0; return eOk; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  OdResult getGripPoints(OdGePoint3dArray& points) const override;

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  OdGePoint3d m_start, m_end;  // thickness and normal: OdDbEntity's rare part
};
using OdDbLinePtr = OdSmartPtr<OdDbLine>;

// A circle in the plane of its normal (centre in world coordinates).
class OdDbCircle : public OdDbCurve {
 public:
  ODDB_DECLARE_MEMBERS(OdDbCircle)
  OdGePoint3d center() const { return m_center; }
  void setCenter(const OdGePoint3d& p) { assertWriteEnabled(); m_center = p; }
  double radius() const { return m_radius; }
  void setRadius(double r);
  double thickness() const { return rareThickness(); }
  void setThickness(double t) { assertWriteEnabled(); setRareThickness(t); }
  OdGeVector3d normal() const { return rareNormal(); }
  // The normal also fixes the x axis from which angles are measured, so changing it can move the
  // point that belongs to a given parameter, on arcs too.
  void setNormal(const OdGeVector3d& n) { assertWriteEnabled(); setRareNormal(n); }
  double diameter() const { return 2 * m_radius; }
  double circumference() const { return Oda2PI * m_radius; }

  bool isClosed() const override { return true; }
  bool isPeriodic() const override { return true; }
  OdResult getStartParam(double& param) const override { param = 0; return eOk; }
  // A full turn, so the start and end parameters give the same point, up to rounding.
  OdResult getEndParam(double& param) const override { param = Oda2PI; return eOk; }
  OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
  OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
  // Angle times radius: at radius 2, param pi/2 is a distance of pi. The result is signed and is
  // not cut to one turn.
  OdResult getDistAtParam(double param, double& dist) const override { dist = param * m_radius; return eOk; }
  OdResult getParamAtDist(double dist, double& param) const override;
  OdResult getFirstDeriv(double param, OdGeVector3d& d) const override;
  OdResult getArea(double& area) const override { area = OdaPI * m_radius * m_radius; return eOk; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  OdResult getGripPoints(OdGePoint3dArray& points) const override;

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  // Shared with the arc's reader. Returns false for an item it did not use, which the caller must
  // then pass on.
  bool dxfInCircle(OdDbDxfFiler& filer, const OdDbDxfItem& item);
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;
  // Protected rather than private because the arc's methods use it directly. It holds plane
  // coordinates only while the fields are being read.
  OdGePoint3d m_center;  // world coordinates
  // 0 until set or read, so code that divides by it has to test first.
  double m_radius = 0;  // thickness and normal: OdDbEntity's rare part
};
using OdDbCirclePtr = OdSmartPtr<OdDbCircle>;

// An arc: counter-clockwise about the normal from the start angle to the end angle, angles
// measured in the plane of the normal from its x axis (the arbitrary-axis algorithm).
class OdDbArc : public OdDbCircle {
 public:
  // The centre, radius, thickness and normal come from the circle; an arc adds two angles in
  // radians. Methods that depend on the range or its start are overridden, while getPointAtParam
  // and getFirstDeriv are inherited unchanged.
  ODDB_DECLARE_MEMBERS(OdDbArc)
  double startAngle() const { return m_startAngle; }
  double endAngle() const { return m_endAngle; }
  // Angles are stored as given, without normalising; sweepAngle sorts out any order or extra turns
  // when it is called.
  void setStartAngle(double a) { assertWriteEnabled(); m_startAngle = a; }
  void setEndAngle(double a) { assertWriteEnabled(); m_endAngle = a; }
  // The sweep (end minus start, brought into (0, 2pi]; 0 for equal angles).
  double sweepAngle() const;
  double length() const { return sweepAngle() * m_radius; }

  // Must undo the circle's true. It is fixed, so it stays false even when the sweep is a full
  // turn.
  bool isClosed() const override { return false; }
  bool isPeriodic() const override { return false; }
  OdResult getStartParam(double& param) const override { param = m_startAngle; return eOk; }
  // Start plus sweep, not the stored end angle, so the range never runs backwards: 350 to 10
  // degrees reports 370.
  OdResult getEndParam(double& param) const override { param = m_startAngle + sweepAngle(); return eOk; }
  OdResult getStartPoint(OdGePoint3d& p) const override { return getPointAtParam(m_startAngle, p); }
  OdResult getEndPoint(OdGePoint3d& p) const override { return getPointAtParam(m_startAngle + sweepAngle(), p); }
  OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
  // Counts from the start of the arc, unlike the circle's version, which counts from angle 0.
  OdResult getDistAtParam(double param, double& dist) const override { dist = (param - m_startAngle) * m_radius; return eOk; }
  OdResult getParamAtDist(double dist, double& param) const override;
  // The area between the arc and its chord.
  OdResult getArea(double& area) const override;
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  OdResult getGripPoints(OdGePoint3dArray& points) const override;

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  double m_startAngle = 0, m_endAngle = 0;
};
using OdDbArcPtr = OdSmartPtr<OdDbArc>;

// An ellipse or elliptical arc. Parameters are the eccentric angles from the major axis.
class OdDbEllipse : public OdDbCurve {
 public:
  // The minor axis is not stored but derived from normal, major axis and ratio, so these three
  // must fit together: the major axis has to be perpendicular to the normal for the minor length
  // to equal minorRadius.
  ODDB_DECLARE_MEMBERS(OdDbEllipse)
  OdGePoint3d center() const { return m_center; }
  OdGeVector3d normal() const { return m_normal; }
  OdGeVector3d majorAxis() const { return m_major; }
  OdGeVector3d minorAxis() const;
  double radiusRatio() const { return m_ratio; }
  double majorRadius() const { return m_major.length(); }
  double minorRadius() const { return m_major.length() * m_ratio; }
  double startParam() const { return m_startParam; }
  // The stored value, which may be smaller than the start; getEndParam gives the one to use for a
  // range.
  double endParam() const { return m_endParam; }
  // The angles of the start and end points (measured from the major axis), and the parameters.
  double startAngle() const { return paramToAngle(m_startParam); }
  // Falls within -pi to pi, so for a whole ellipse from 0 to 2pi it is about 0, the same as
  // startAngle.
  double endAngle() const { return paramToAngle(m_endParam); }
  double paramAtAngle(double angle) const;
  double angleAtParam(double param) const { return paramToAngle(param); }
  // Takes true angles and converts them to parameters, whereas setStartParam and setEndParam take
  // parameters. Throws unless the ratio lies in (0, 1]; the defaults give the whole ellipse.
  void set(const OdGePoint3d& center, const OdGeVector3d& normal, const OdGeVector3d& majorAxis,
           double radiusRatio, double startAngle = 0, double endAngle = Oda2PI);
  void setCenter(const OdGePoint3d& p) { assertWriteEnabled(); m_center = p; }
  void setStartParam(double p) { assertWriteEnabled(); m_startParam = p; }
  void setEndParam(double p) { assertWriteEnabled(); m_endParam = p; }
  // Marks the state in which a radius is zero or the ratio negative, where getParamAtPoint reports
  // eDegenerateGeometry.
  bool isNull() const { return m_major.isZeroLength() || m_ratio <= 0; }

  bool isClosed() const override;
  // Follows isClosed, because only a whole ellipse repeats; an elliptical arc does not.
  bool isPeriodic() const override { return isClosed(); }
  OdResult getStartParam(double& param) const override { param = m_startParam; return eOk; }
  OdResult getEndParam(double& param) const override;
  OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
  OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
  OdResult getFirstDeriv(double param, OdGeVector3d& d) const override;
  OdResult getDistAtParam(double param, double& dist) const override;
  OdResult getArea(double& area) const override;
  OdResult transformBy(const OdGeMatrix3d& xform) override;

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  double paramToAngle(double param) const;
  OdGePoint3d m_center;
  OdGeVector3d m_normal{0, 0, 1}, m_major{1, 0, 0};
  // With the default axes this is a whole unit circle in the XY plane, so a new object is valid
  // before set is called.
  double m_ratio = 1, m_startParam = 0, m_endParam = Oda2PI;
};
using OdDbEllipsePtr = OdSmartPtr<OdDbEllipse>;

// An infinite line through a point, and a ray starting at it.
class OdDbXline : public OdDbCurve {
 public:
  ODDB_DECLARE_MEMBERS(OdDbXline)
  OdGePoint3d basePoint() const { return m_base; }
  OdGeVector3d unitDir() const { return m_dir; }
  void setBasePoint(const OdGePoint3d& p) { assertWriteEnabled(); m_base = p; }
  // Stored without normalising, so the caller passes a unit vector; otherwise parameters are no
  // longer distances from the base point.
  void setUnitDir(const OdGeVector3d& v) { assertWriteEnabled(); m_dir = v; }
  OdGePoint3d secondPoint() const { return m_base + m_dir; }
  // Defined for any param, negative ones included, since the line has no ends.
  OdResult getPointAtParam(double param, OdGePoint3d& p) const override { p = m_base + m_dir * param; return eOk; }
  OdResult getFirstDeriv(double, OdGeVector3d& d) const override { d = m_dir; return eOk; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  bool dxfInXline(OdDbDxfFiler& filer, const OdDbDxfItem& item, OdDbDxfSub section);
  OdGePoint3d m_base;
  // Starts as a unit vector, so a new object has a usable direction.
  OdGeVector3d m_dir{1, 0, 0};
};
using OdDbXlinePtr = OdSmartPtr<OdDbXline>;

// Adds a start at parameter 0 to the xline but no end, so getEndPoint still returns
// eNotImplemented. Points and transforms are inherited, and only the DXF section differs.
class OdDbRay : public OdDbXline {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRay)
  OdResult getStartParam(double& param) const override { param = 0; return eOk; }
  OdResult getStartPoint(OdGePoint3d& p) const override { p = m_base; return eOk; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
};
using OdDbRayPtr = OdSmartPtr<OdDbRay>;
