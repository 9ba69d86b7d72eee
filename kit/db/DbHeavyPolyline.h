// Polylines with vertex entities (POLYLINE/VERTEX/SEQEND): 2D and 3D polylines, polyface and
// polygon meshes.
#pragma once

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCurve.h"

// ---- Vertices -------------------------------------------------------------------------------

class OdDbVertex : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbVertex)
  // The vertex flags (70): 1 extra curve-fit vertex, 2 tangent given, 8 spline-fit vertex,
  // 16 spline frame control point, 32 3D polyline vertex, 64 mesh vertex, 128 polyface vertex.
  OdInt16 vertexFlags() const { return m_vflags; }
  // For 2D vertices: in the polyline's plane (the elevation as z); the others: world coordinates.
  OdGePoint3d position() const { return m_position; }
  void setPosition(const OdGePoint3d& p) { assertWriteEnabled(); m_position = p; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  bool dxfInVertex(OdDbDxfFiler& filer, const OdDbDxfItem& item);
  OdGePoint3d m_position;
  OdInt16 m_vflags = 0;
};
using OdDbVertexPtr = OdSmartPtr<OdDbVertex>;

class OdDb2dVertex : public OdDbVertex {
 public:
  ODDB_DECLARE_MEMBERS(OdDb2dVertex)
  OdDb::Vertex2dType vertexType() const;
  double startWidth() const { return m_startWidth; }
  double endWidth() const { return m_endWidth; }
  void setStartWidth(double w) { assertWriteEnabled(); m_startWidth = w; }
  void setEndWidth(double w) { assertWriteEnabled(); m_endWidth = w; }
  double bulge() const { return m_bulge; }
  void setBulge(double b) { assertWriteEnabled(); m_bulge = b; }
  bool isTangentUsed() const { return (m_vflags & 2) != 0; }
  double tangent() const { return m_tangent; }
  OdInt32 vertexIdentifier() const { return m_id; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  friend class OdDb2dPolyline;
  double m_startWidth = 0, m_endWidth = 0, m_bulge = 0, m_tangent = 0;
  OdInt32 m_id = 0;
  bool m_hasWidths = false;
};
using OdDb2dVertexPtr = OdSmartPtr<OdDb2dVertex>;

class OdDb3dPolylineVertex : public OdDbVertex {
 public:
  ODDB_DECLARE_MEMBERS(OdDb3dPolylineVertex)
  OdDb::Vertex3dType vertexType() const;
};
using OdDb3dPolylineVertexPtr = OdSmartPtr<OdDb3dPolylineVertex>;

class OdDbPolygonMeshVertex : public OdDbVertex {
 public:
  ODDB_DECLARE_MEMBERS(OdDbPolygonMeshVertex)
};
using OdDbPolygonMeshVertexPtr = OdSmartPtr<OdDbPolygonMeshVertex>;

class OdDbPolyFaceMeshVertex : public OdDbVertex {
 public:
  ODDB_DECLARE_MEMBERS(OdDbPolyFaceMeshVertex)
};
using OdDbPolyFaceMeshVertexPtr = OdSmartPtr<OdDbPolyFaceMeshVertex>;

// A face of a polyface mesh: up to four 1-based vertex numbers; a negative number hides the
// edge that starts at it.
class OdDbFaceRecord : public OdDbVertex {
 public:
  ODDB_DECLARE_MEMBERS(OdDbFaceRecord)
  OdInt16 getVertexAt(OdUInt16 index) const { return index < 4 ? static_cast<OdInt16>(std::abs(m_indices[index])) : 0; }
  void setVertexAt(OdUInt16 index, OdInt16 vertex) { assertWriteEnabled(); if (index < 4) m_indices[index] = vertex; }
  bool isEdgeVisibleAt(OdUInt16 index) const { return index < 4 && m_indices[index] >= 0; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdInt16 m_indices[4] = {0, 0, 0, 0};
};
using OdDbFaceRecordPtr = OdSmartPtr<OdDbFaceRecord>;

// ---- What the polyline kinds share ----------------------------------------------------------

// The POLYLINE groups every kind has, and its vertices.
struct OdDbPolylineData {
  std::vector<OdDbStub*> vertices;
  OdDbStub* seqend = nullptr;
  OdGePoint3d elevationPoint;  // the 10 group: its z is the elevation
  OdGeVector3d normal{0, 0, 1};
  double thickness = 0, startWidth = 0, endWidth = 0;
  // The POLYLINE flags (70): 1 closed, 2 curve-fit, 4 spline-fit, 8 3D polyline, 16 mesh,
  // 32 mesh closed in N, 64 polyface, 128 line type continues through the vertices.
  OdInt16 flags = 0, curveType = 0, m = 0, n = 0, mDensity = 0, nDensity = 0;

  bool read(OdDbDxfFiler& filer, const OdDbDxfItem& item, OdDbDxfSub section);
  void write(OdDbDxfOutFiler& filer, bool hasVertices) const;
  bool append(OdDbStub* id, bool isSeqend);
  OdDbObjectIteratorPtr iterator() const;
  OdDbObjectId appendVertex(OdDbEntity* owner, OdDbVertex* vertex);
  void transformVertices(const OdGeMatrix3d& xform) const;
  void addVertexExtents(OdGeExtents3d& extents) const;
};

// What every polyline kind has and does alike: its POLYLINE groups and vertices (the class's own
// kind), read and written in its section, moved and measured by its vertices.
template <class Base, OdDbDxfSub Section>
class OdDbPolylineKind : public Base {
 public:
  OdInt16 polylineFlags() const { return m_data.flags; }
  OdDbObjectIteratorPtr vertexIterator() const { return m_data.iterator(); }
  const std::vector<OdDbStub*>& vertexIds() const { return m_data.vertices; }
  OdDbObjectId seqendId() const { return OdDbObjectId(m_data.seqend); }
  OdDbObjectId appendVertex(OdDbVertex* vertex) { return m_data.appendVertex(this, vertex); }
  OdGeVector3d normal() const { return m_data.normal; }
  double thickness() const { return m_data.thickness; }
  void setThickness(double t) { this->assertWriteEnabled(); m_data.thickness = t; }
  void subentityIds(std::vector<OdDbStub*>& ids) const override { ids = m_data.vertices; }
  OdDbObjectId subentitySeqendId() const override { return OdDbObjectId(m_data.seqend); }
  bool appendSubentityId(OdDbStub* id, bool isSeqend) override { return m_data.append(id, isSeqend); }
  const OdDbPolylineData& polylineData() const { return m_data; }

  OdResult transformBy(const OdGeMatrix3d& xform) override {
    this->assertWriteEnabled();
    m_data.transformVertices(xform);
    return eOk;
  }
  void dxfInFields(OdDbDxfFiler& f) override {
    while (const OdDbDxfItem* item = f.next())
      if (!m_data.read(f, *item, Section)) this->dxfInEntity(f, *item);
  }
  void dxfOutFields(OdDbDxfOutFiler& f) const override {
    OdDbEntity::dxfOutFields(f);
    f.wrSubclass(Section);
    m_data.write(f, true);
  }

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override {
    m_data.addVertexExtents(extents);
    return extents.isValidExtents() ? eOk : eInvalidExtents;
  }
  OdDbPolylineData m_data;
};

class OdDb2dPolyline : public OdDbPolylineKind<OdDbCurve, OdDbDxfSub::Polyline2d> {
 public:
  ODDB_DECLARE_MEMBERS(OdDb2dPolyline)
  OdDb::Poly2dType polyType() const;
  bool isClosed() const override { return (m_data.flags & 1) != 0; }
  void makeClosed() { assertWriteEnabled(); m_data.flags |= 1; }
  void makeOpen() { assertWriteEnabled(); m_data.flags &= ~1; }
  bool isLinetypeGenerationOn() const { return (m_data.flags & 128) != 0; }
  double defaultStartWidth() const { return m_data.startWidth; }
  double defaultEndWidth() const { return m_data.endWidth; }
  void setDefaultStartWidth(double w) { assertWriteEnabled(); m_data.startWidth = w; }
  void setDefaultEndWidth(double w) { assertWriteEnabled(); m_data.endWidth = w; }
  double elevation() const { return m_data.elevationPoint.z; }
  void setElevation(double e) { assertWriteEnabled(); m_data.elevationPoint.z = e; }
  void setNormal(const OdGeVector3d& n) { assertWriteEnabled(); m_data.normal = n; }
  // A vertex's position in world coordinates.
  OdGePoint3d vertexPosition(const OdDb2dVertex& vertex) const;

  OdResult getStartParam(double& param) const override { param = 0; return eOk; }
  OdResult getEndParam(double& param) const override;
  OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
  OdResult getDistAtParam(double param, double& dist) const override;
  OdResult getArea(double& area) const override;
  OdResult explode(OdRxObjectPtrArray& entitySet) const override;
  // Moved in its plane (widths and bulges follow).
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  // The plane points and bulges of the vertices that shape the curve (spline control points
  // and curve-fit extras skipped as the polyline's type says).
  void planeVertices(std::vector<OdGePoint2d>& points, std::vector<double>& bulges) const;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;
};
using OdDb2dPolylinePtr = OdSmartPtr<OdDb2dPolyline>;

class OdDb3dPolyline : public OdDbPolylineKind<OdDbCurve, OdDbDxfSub::Polyline3d> {
 public:
  ODDB_DECLARE_MEMBERS(OdDb3dPolyline)
  OdDb::Poly3dType polyType() const;
  bool isClosed() const override { return (m_data.flags & 1) != 0; }
  void makeClosed() { assertWriteEnabled(); m_data.flags |= 1; }
  void makeOpen() { assertWriteEnabled(); m_data.flags &= ~1; }
  // The world points of the vertices that shape the curve.
  std::vector<OdGePoint3d> points() const;

  OdResult getStartParam(double& param) const override { param = 0; return eOk; }
  OdResult getEndParam(double& param) const override;
  OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
  OdResult getDistAtParam(double param, double& dist) const override;
  OdResult getArea(double& area) const override;
  OdResult explode(OdRxObjectPtrArray& entitySet) const override;
};
using OdDb3dPolylinePtr = OdSmartPtr<OdDb3dPolyline>;

class OdDbPolygonMesh : public OdDbPolylineKind<OdDbEntity, OdDbDxfSub::PolygonMesh> {
 public:
  ODDB_DECLARE_MEMBERS(OdDbPolygonMesh)
  OdDb::PolyMeshType polyMeshType() const;
  OdInt16 mSize() const { return m_data.m; }
  OdInt16 nSize() const { return m_data.n; }
  bool isMClosed() const { return (m_data.flags & 1) != 0; }
  bool isNClosed() const { return (m_data.flags & 32) != 0; }
  OdInt16 mSurfaceDensity() const { return m_data.mDensity; }
  OdInt16 nSurfaceDensity() const { return m_data.nDensity; }
};
using OdDbPolygonMeshPtr = OdSmartPtr<OdDbPolygonMesh>;

class OdDbPolyFaceMesh : public OdDbPolylineKind<OdDbEntity, OdDbDxfSub::PolyFaceMesh> {
 public:
  ODDB_DECLARE_MEMBERS(OdDbPolyFaceMesh)
  OdInt16 numVertices() const;
  OdInt16 numFaces() const;
  // Moves its vertices (the face records have no position).
  OdResult transformBy(const OdGeMatrix3d& xform) override;
};
using OdDbPolyFaceMeshPtr = OdSmartPtr<OdDbPolyFaceMesh>;
