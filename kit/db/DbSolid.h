// Points and flat shapes: point, solid (filled quadrilateral), trace, 3D face, shape.
#pragma once

#include "kit/db/DbEntity.h"

class OdDbPoint : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbPoint)
  OdGePoint3d position() const { return m_position; }
  void setPosition(const OdGePoint3d& p) { assertWriteEnabled(); m_position = p; }
  double thickness() const { return m_thickness; }
  void setThickness(double t) { assertWriteEnabled(); m_thickness = t; }
  OdGeVector3d normal() const { return m_normal; }
  void setNormal(const OdGeVector3d& n) { assertWriteEnabled(); m_normal = n; }
  // The angle of the x axis of the point's symbol (PDMODE), in its plane.
  double ecsRotation() const { return m_ecsRotation; }
  void setEcsRotation(double a) { assertWriteEnabled(); m_ecsRotation = a; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  OdResult getGripPoints(OdGePoint3dArray& points) const override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  OdGePoint3d m_position;
  double m_thickness = 0, m_ecsRotation = 0;
  OdGeVector3d m_normal{0, 0, 1};
};
using OdDbPointPtr = OdSmartPtr<OdDbPoint>;

// A filled area of three or four corners (SOLID). The corners are in the order of the file:
// the fill runs 0-1-3-2.
class OdDbSolid : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbSolid)
  // A corner in world coordinates (index 0..3).
  OdResult getPointAt(OdUInt16 index, OdGePoint3d& point) const;
  OdResult setPointAt(OdUInt16 index, const OdGePoint3d& point);
  double thickness() const { return m_thickness; }
  void setThickness(double t) { assertWriteEnabled(); m_thickness = t; }
  OdGeVector3d normal() const { return m_normal; }
  void setNormal(const OdGeVector3d& n) { assertWriteEnabled(); m_normal = n; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  OdResult getGripPoints(OdGePoint3dArray& points) const override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;
  OdGePoint3d m_points[4];  // in the plane of the normal (object coordinates)
  double m_thickness = 0;
  OdGeVector3d m_normal{0, 0, 1};
  bool m_hasFourth = false;
};
using OdDbSolidPtr = OdSmartPtr<OdDbSolid>;

class OdDbTrace : public OdDbSolid {
 public:
  ODDB_DECLARE_MEMBERS(OdDbTrace)
};
using OdDbTracePtr = OdSmartPtr<OdDbTrace>;

// A 3D face of three or four corners in world coordinates; edges can be invisible.
class OdDbFace : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbFace)
  OdResult getVertexAt(OdUInt16 index, OdGePoint3d& point) const;
  OdResult setVertexAt(OdUInt16 index, const OdGePoint3d& point);
  bool isEdgeVisibleAt(OdUInt16 index) const { return index < 4 && !(m_invisibleEdges & (1 << index)); }
  void makeEdgeInvisibleAt(OdUInt16 index) { assertWriteEnabled(); if (index < 4) m_invisibleEdges |= (1 << index); }
  void makeEdgeVisibleAt(OdUInt16 index) { assertWriteEnabled(); if (index < 4) m_invisibleEdges &= ~(1 << index); }
  OdInt16 invisibleEdgeFlags() const { return m_invisibleEdges; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  OdResult getGripPoints(OdGePoint3dArray& points) const override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  OdGePoint3d m_points[4];
  OdInt16 m_invisibleEdges = 0;
  bool m_hasFourth = false;
};
using OdDbFacePtr = OdSmartPtr<OdDbFace>;

// A shape of a shape file (its text style), placed like a text.
class OdDbShape : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbShape)
  OdGePoint3d position() const { return m_position; }  // world coordinates
  void setPosition(const OdGePoint3d& p) { assertWriteEnabled(); m_position = p; }
  double size() const { return m_size; }
  double rotation() const { return m_rotation; }
  double widthFactor() const { return m_widthFactor; }
  double oblique() const { return m_oblique; }
  double thickness() const { return m_thickness; }
  OdGeVector3d normal() const { return m_normal; }
  OdString name() const { return m_name; }
  OdInt16 shapeNumber() const { return m_number; }
  void setShapeNumber(OdInt16 n) { assertWriteEnabled(); m_number = n; }
  // The shape file's text style (found by the shape's name when the drawing names none).
  OdDbObjectId styleId() const { return OdDbObjectId(m_style); }
  void setStyleId(OdDbObjectId id) { assertWriteEnabled(); m_style = id.stub(); }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdGePoint3d m_position;
  double m_size = 1, m_rotation = 0, m_widthFactor = 1, m_oblique = 0, m_thickness = 0;
  OdGeVector3d m_normal{0, 0, 1};
  OdString m_name;
  OdInt16 m_number = 0;
  OdDbStub* m_style = nullptr;
};
using OdDbShapePtr = OdSmartPtr<OdDbShape>;
