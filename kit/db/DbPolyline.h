// OdDbPolyline: the light-weight polyline (LWPOLYLINE): 2D vertices in the plane of its normal
// at an elevation, with bulges (arc segments) and widths.
#pragma once

#include "kit/db/DbCurve.h"
#include "kit/ge/GeExtents.h"

class OdDbPolyline : public OdDbCurve {
 public:
  ODDB_DECLARE_MEMBERS(OdDbPolyline)
  // The kind of segment that starts at a vertex.
  enum SegType { kLine = 0, kArc = 1, kCoincident = 2, kPoint = 3, kEmpty = 4 };

  unsigned int numVerts() const { return static_cast<unsigned int>(m_points.size()); }
  // A vertex in the polyline's plane, or in world coordinates. An index past the end raises
  // OdError(eInvalidIndex).
  void getPointAt(unsigned int index, OdGePoint2d& point) const;
  void getPointAt(unsigned int index, OdGePoint3d& point) const;
  double getBulgeAt(unsigned int index) const;
  void getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
  void setPointAt(unsigned int index, const OdGePoint2d& point);
  void setBulgeAt(unsigned int index, double bulge);
  void setWidthsAt(unsigned int index, double startWidth, double endWidth);
  // Inserts a vertex before index (index numVerts() appends). Negative widths take the
  // constant width.
  void addVertexAt(unsigned int index, const OdGePoint2d& point, double bulge = 0, double startWidth = -1,
                   double endWidth = -1);
  void removeVertexAt(unsigned int index);
  void reset(bool reuse, unsigned int numVerts);
  SegType segType(unsigned int index) const;
  // The segment starting at a vertex (the closing segment for the last vertex of a closed
  // polyline), in the plane (2D) or in world coordinates (3D).
  void getLineSegAt(unsigned int index, OdGePoint2d& start, OdGePoint2d& end) const;
  void getArcSegAt(unsigned int index, OdGePoint2d& center, double& radius, double& startAngle, double& endAngle,
                   bool& counterClockwise) const;

  bool hasBulges() const;
  bool hasWidth() const;
  bool isOnlyLines() const { return !hasBulges(); }
  void setClosed(bool closed);
  bool isClosed() const override { return (m_flags & 1) != 0; }
  bool hasPlinegen() const { return (m_flags & 128) != 0; }
  void setPlinegen(bool plinegen);
  // A constant width (43) gives every segment that width; -1 when the widths differ.
  double getConstantWidth() const;
  void setConstantWidth(double width);
  double elevation() const { return rareElevation(); }
  void setElevation(double elevation) { assertWriteEnabled(); setRareElevation(elevation); }
  double thickness() const { return rareThickness(); }
  void setThickness(double t) { assertWriteEnabled(); setRareThickness(t); }
  OdGeVector3d normal() const { return rareNormal(); }
  void setNormal(const OdGeVector3d& n) { assertWriteEnabled(); setRareNormal(n); }
  // From the polyline's plane to world coordinates.
  OdGeMatrix3d planeToWorld() const;

  // Curve protocol: the parameter of vertex i is i.
  OdResult getStartParam(double& param) const override { param = 0; return eOk; }
  OdResult getEndParam(double& param) const override;
  OdResult getStartPoint(OdGePoint3d& p) const override;
  OdResult getEndPoint(OdGePoint3d& p) const override;
  OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
  OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
  OdResult getDistAtParam(double param, double& dist) const override;
  OdResult getFirstDeriv(double param, OdGeVector3d& d) const override;
  // The enclosed area (arc segments included), as a closed polyline, always positive.
  OdResult getArea(double& area) const override;
  // Lines and arcs of the segments (world coordinates, the polyline's properties).
  OdResult explode(OdRxObjectPtrArray& entitySet) const override;
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  OdResult getGripPoints(OdGePoint3dArray& points) const override;

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  void checkIndex(unsigned int index) const;
  unsigned int segmentEnd(unsigned int index) const;
  // What many polylines do without, held apart: the bulges (one per vertex, or none while every
  // bulge is 0), the start and end widths (two per vertex, when any differs from the constant
  // width) and the vertex identifiers (91, when the file gives them).
  struct VertexData {
    std::vector<double> bulges;
    std::vector<double> widths;
    std::vector<OdInt32> ids;
  };
  const VertexData& vd() const {
    static const VertexData none;
    return m_vertexData ? *m_vertexData : none;
  }
  VertexData& vdw() { return m_vertexData.make(); }
  double bulgeOf(size_t index) const { return m_vertexData && index < m_vertexData->bulges.size() ? m_vertexData->bulges[index] : 0.0; }
  std::vector<OdGePoint2d, OdSmallObjectAllocator<OdGePoint2d>> m_points;
  OdDbCopyPtr<VertexData> m_vertexData;
  double m_constWidth = 0;  // elevation, thickness and normal: OdDbEntity's rare part
  OdInt16 m_flags = 0;
  bool m_hasConstWidth = false;
};
using OdDbPolylinePtr = OdSmartPtr<OdDbPolyline>;
