// A light-weight polyline as the conveyor sees it: 2D vertices in the plane of its normal at an
// elevation, with bulges (arc segments) and start and end widths.
#pragma once

#include "kit/ge/GeCurve2d.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/gi/GiCommon.h"

class OdGiPolyline {
 public:
  enum SegType { kLine = 0, kArc, kCoincident, kPoint, kEmpty };
  virtual ~OdGiPolyline() = default;

  virtual unsigned int numVerts() const = 0;
  virtual bool isClosed() const = 0;
  virtual OdGeVector3d normal() const = 0;
  virtual double thickness() const = 0;
  virtual double elevation() const = 0;
  virtual double getConstantWidth() const = 0;
  virtual bool hasWidth() const = 0;
  virtual void getPointAt(unsigned int index, OdGePoint2d& point) const = 0;
  virtual void getBulgeAt(unsigned int index, double& bulge) const = 0;
  virtual void getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const = 0;
  // Whether the drawing model should mark the polyline as carrying a plinegen line type.
  virtual bool hasPlinegen() const { return false; }

  bool hasBulges() const;
  bool isOnlyLines() const { return !hasBulges(); }
  // Number of segments (closed polylines have one more).
  unsigned int numSegments() const;
  SegType segType(unsigned int index) const;
  // The 2D segment in the polyline's plane; index is the segment's first vertex.
  void getLineSegAt(unsigned int index, OdGeLineSeg2d& seg) const;
  void getArcSegAt(unsigned int index, OdGeCircArc2d& arc) const;
  // The 3D point of vertex index in world coordinates.
  OdGePoint3d getPoint3dAt(unsigned int index) const;
  // From the polyline's plane (OCS with elevation) to world coordinates.
  OdGeMatrix3d planeToWorld() const;
};

// A polyline held in arrays, for drawables that build one.
class OdGiPolylineData : public OdGiPolyline {
 public:
  void addVertex(const OdGePoint2d& p, double bulge = 0, double startWidth = -1, double endWidth = -1) {
    m_points.append(p);
    m_bulges.append(bulge);
    m_startWidths.append(startWidth);
    m_endWidths.append(endWidth);
  }
  void clear() { m_points.clear(); m_bulges.clear(); m_startWidths.clear(); m_endWidths.clear(); }
  void setClosed(bool c) { m_closed = c; }
  void setNormal(const OdGeVector3d& n) { m_normal = n; }
  void setElevation(double e) { m_elevation = e; }
  void setThickness(double t) { m_thickness = t; }
  void setConstantWidth(double w) { m_constantWidth = w; }
  void setPlinegen(bool v) { m_plinegen = v; }

  unsigned int numVerts() const override { return m_points.size(); }
  bool isClosed() const override { return m_closed; }
  OdGeVector3d normal() const override { return m_normal; }
  double thickness() const override { return m_thickness; }
  double elevation() const override { return m_elevation; }
  double getConstantWidth() const override { return m_constantWidth; }
  bool hasWidth() const override;
  void getPointAt(unsigned int i, OdGePoint2d& p) const override { p = m_points[i]; }
  void getBulgeAt(unsigned int i, double& b) const override { b = m_bulges[i]; }
  void getWidthsAt(unsigned int i, double& s, double& e) const override;
  bool hasPlinegen() const override { return m_plinegen; }

 private:
  OdGePoint2dArray m_points;
  OdArray<double> m_bulges, m_startWidths, m_endWidths;
  bool m_closed = false, m_plinegen = false;
  OdGeVector3d m_normal = OdGeVector3d::kZAxis;
  double m_elevation = 0, m_thickness = 0, m_constantWidth = 0;
};
