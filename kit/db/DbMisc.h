// Entities whose file form is kept whole (written back as read) with a typed view on top:
// tables, multilines, tolerances, meshes, ACIS bodies (regions, solids), proxies; and the sun.
#pragma once

#include "kit/db/CmColor.h"
#include "kit/db/DbBlockReference.h"

// A table: a block reference to its "*T" block (the drawn table) with rows and columns.
class OdDbTable : public OdDbBlockReference {
 public:
  ODDB_DECLARE_MEMBERS(OdDbTable)
  OdUInt32 numRows() const { return static_cast<OdUInt32>(m_rows.size()); }
  OdUInt32 numColumns() const { return static_cast<OdUInt32>(m_columns.size()); }
  double rowHeight(OdUInt32 row) const { return row < m_rows.size() ? m_rows[row] : 0; }
  double columnWidth(OdUInt32 column) const { return column < m_columns.size() ? m_columns[column] : 0; }
  double width() const;
  double height() const;
  OdGeVector3d direction() const { return m_direction; }
  OdDbObjectId tableStyle() const { return OdDbObjectId(m_style); }
  // The text of a cell (empty for a cell without text or out of range).
  OdString textString(OdUInt32 row, OdUInt32 column) const;
  OdDb::CellType cellType(OdUInt32 row, OdUInt32 column) const;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  struct Cell {
    OdInt16 type = 1;
    OdString text;
  };
  std::vector<double> m_rows, m_columns;
  std::vector<Cell> m_cells;
  OdGeVector3d m_direction{1, 0, 0};
  OdDbStub* m_style = nullptr;
};
using OdDbTablePtr = OdSmartPtr<OdDbTable>;

class OdDbMline : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbMline)
  enum MlineJustification { kTop = 0, kZero = 1, kBottom = 2 };
  struct Vertex {
    OdGePoint3d point;
    OdGeVector3d direction, miter;
    // Per element of the style: the parameters along the miter (where the element's segment
    // starts and its breaks), and the fill parameters.
    std::vector<std::vector<double>> params, fillParams;
  };
  OdDbObjectId style() const { return OdDbObjectId(m_style); }
  double scale() const { return m_scale; }
  MlineJustification justification() const { return static_cast<MlineJustification>(m_justification); }
  bool closedMline() const { return (m_flags & 2) != 0; }
  bool supressStartCaps() const { return (m_flags & 4) != 0; }
  bool supressEndCaps() const { return (m_flags & 8) != 0; }
  OdGeVector3d normal() const { return m_normal; }
  int numVertices() const { return static_cast<int>(m_vertices.size()); }
  OdGePoint3d vertexAt(int index) const;
  const std::vector<Vertex>& vertices() const { return m_vertices; }
  int numStyleElements() const { return m_elements; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  std::vector<Vertex> m_vertices;
  OdDbStub* m_style = nullptr;
  OdGePoint3d m_start;
  OdGeVector3d m_normal{0, 0, 1};
  double m_scale = 1;
  OdInt16 m_justification = 0, m_flags = 1, m_elements = 0;
};
using OdDbMlinePtr = OdSmartPtr<OdDbMline>;

// A geometric tolerance (feature control frame).
class OdDbFcf : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbFcf)
  OdString text() const { return m_text; }
  OdGePoint3d location() const { return m_location; }
  OdGeVector3d direction() const { return m_direction; }
  OdGeVector3d normal() const { return m_normal; }
  OdDbObjectId dimensionStyle() const { return OdDbObjectId(m_style); }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdString m_text;
  OdGePoint3d m_location;
  OdGeVector3d m_direction{1, 0, 0}, m_normal{0, 0, 1};
  OdDbStub* m_style = nullptr;
};
using OdDbFcfPtr = OdSmartPtr<OdDbFcf>;

// A subdivision mesh: vertices and faces (each face its vertex count, then the indices).
class OdDbSubDMesh : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbSubDMesh)
  OdInt32 numOfVertices() const { return static_cast<OdInt32>(m_vertices.size()); }
  OdResult getVertices(OdGePoint3dArray& vertices) const;
  OdResult getFaceArray(OdArray<OdInt32>& faces) const;
  OdResult getEdgeArray(OdArray<OdInt32>& edges) const;
  OdInt32 subDLevel() const { return m_level; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  std::vector<OdGePoint3d> m_vertices;
  std::vector<OdInt32> m_faces, m_edges;
  OdInt32 m_level = 0;
};
using OdDbSubDMeshPtr = OdSmartPtr<OdDbSubDMesh>;

// Bodies of the solid modeller (regions, solids): their data is kept as read.
class OdDbModelerGeometry : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbModelerGeometry)
  // The modeller's text (SAT) as the file gives it (empty when the data is binary).
  OdString acisData() const;
  bool isNull() const { return m_lines == 0 && m_binaryBytes == 0; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdUInt32 m_lines = 0, m_binaryBytes = 0;
};

class OdDbRegion : public OdDbModelerGeometry {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRegion)
};
using OdDbRegionPtr = OdSmartPtr<OdDbRegion>;

class OdDb3dSolid : public OdDbModelerGeometry {
 public:
  ODDB_DECLARE_MEMBERS(OdDb3dSolid)
};
using OdDb3dSolidPtr = OdSmartPtr<OdDb3dSolid>;

class OdDbBody : public OdDbModelerGeometry {
 public:
  ODDB_DECLARE_MEMBERS(OdDbBody)
};
using OdDbBodyPtr = OdSmartPtr<OdDbBody>;

// An entity of an application that is not present, with the graphics it left.
class OdDbProxyEntity : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbProxyEntity)
  // The proxy's graphics (the drawing formats' metafile of primitives), empty when it has none.
  const OdBinaryData& graphicsMetafile() const { return m_graphics; }
  OdInt32 originalClassId() const { return m_classId; }
  OdString originalClassName() const;
  OdString originalDxfName() const;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdBinaryData m_graphics;
  OdInt32 m_classId = 0;
};
using OdDbProxyEntityPtr = OdSmartPtr<OdDbProxyEntity>;

class OdDbProxyObject : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbProxyObject)
  OdInt32 originalClassId() const { return m_classId; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdInt32 m_classId = 0;
};

class OdDbSun : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbSun)
  bool isOn() const { return m_on; }
  double intensity() const { return m_intensity; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  bool m_on = false;
  double m_intensity = 1;
};
