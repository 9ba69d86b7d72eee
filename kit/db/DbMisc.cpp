/*
 * Reads, writes and measures the less common drawing entities and a few objects held in DXF. Each
 * reader pulls groups from the filer until none are left, takes those of its own section and
 * passes the rest to the reader of its base. Multilines and tolerances are held as typed fields
 * and written from them. Tables, meshes, modeller bodies and proxies also put their groups aside
 * with keep(), so their writers emit the base part and a section marker, and the typed fields
 * filled beside them serve the accessors.
 */
#include "kit/db/DbMisc.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbObjects.h"
#include "kit/kernel/OdCharMapper.h"

ODRX_DEFINE_MEMBERS(OdDbTable, OdDbBlockReference, L"ACAD_TABLE")
ODRX_DEFINE_MEMBERS(OdDbMline, OdDbEntity, L"MLINE")
ODRX_DEFINE_MEMBERS(OdDbFcf, OdDbEntity, L"TOLERANCE")
ODRX_DEFINE_MEMBERS(OdDbSubDMesh, OdDbEntity, L"MESH")
ODRX_DEFINE_MEMBERS(OdDbModelerGeometry, OdDbEntity, L"")
ODRX_DEFINE_MEMBERS(OdDbRegion, OdDbModelerGeometry, L"REGION")
ODRX_DEFINE_MEMBERS(OdDb3dSolid, OdDbModelerGeometry, L"3DSOLID")
ODRX_DEFINE_MEMBERS(OdDbBody, OdDbModelerGeometry, L"BODY")
ODRX_DEFINE_MEMBERS(OdDbProxyEntity, OdDbEntity, L"ACAD_PROXY_ENTITY")
ODRX_DEFINE_MEMBERS(OdDbProxyObject, OdDbObject, L"ACAD_PROXY_OBJECT")
ODRX_DEFINE_MEMBERS(OdDbSun, OdDbObject, L"SUN")

using namespace OdDbGeomUtil;

namespace {
// Subclass markers (100), the brackets of control groups (102) and the start of extended data
// (1001) go to the base reader even inside a section whose other groups are all taken.
bool isMarkerOrXData(int code) { return code == 100 || code == 102 || code == 1001; }
}  // namespace

// ---- Table ----------------------------------------------------------------------------------

double OdDbTable::width() const {
  double w = 0;
  for (double c : m_columns) w += c;
  return w;
}

double OdDbTable::height() const {
  double h = 0;
  for (double r : m_rows) h += r;
  return h;
}

// Cells lie row by row in one list: with 4 columns, row 2 and column 1 give 2 * 4 + 1 = 9. A
// position outside the grid, or one whose cell was not read, gives an empty string.
OdString OdDbTable::textString(OdUInt32 row, OdUInt32 column) const {
  size_t i = static_cast<size_t>(row) * m_columns.size() + column;
  // The column needs its own test: in a table of 4 columns, row 0 and column 5 would otherwise
  // reach the cell at row 1, column 1.
  if (row >= m_rows.size() || column >= m_columns.size() || i >= m_cells.size()) return OdString();
  return m_cells[i].text;
}

// Same lookup as textString, with kUnknownCell for a position that has no cell.
OdDb::CellType OdDbTable::cellType(OdUInt32 row, OdUInt32 column) const {
  size_t i = static_cast<size_t>(row) * m_columns.size() + column;
  if (row >= m_rows.size() || column >= m_columns.size() || i >= m_cells.size()) return OdDb::kUnknownCell;
  return static_cast<OdDb::CellType>(m_cells[i].type);
}

void OdDbTable::dxfInFields(OdDbDxfFiler& f) {
  std::wstring chunks;
  // Set by the first 171 and never reset. The codes that describe the table as a whole count only
  // before it, so a cell's own 342 cannot replace the table's style.
  bool inCells = false;
  while (const OdDbDxfItem* it = f.next()) {
    if (f.sub() == OdDbDxfSub::Table && !isMarkerOrXData(it->code)) {
      f.keep(*it);  // the table is written back as read
      switch (it->code) {
        case 342: if (!inCells) m_style = f.id(*it).stub(); continue;
        case 11: if (!inCells) m_direction.x = it->d; continue;
        case 21: if (!inCells) m_direction.y = it->d; continue;
        case 31: if (!inCells) m_direction.z = it->d; continue;
        case 141: m_rows.push_back(it->d); continue;
        case 142: m_columns.push_back(it->d); continue;
        // 171 opens a cell, and the text groups after it belong to that cell. Text pieces left
        // over from the cell before are dropped.
        case 171:
          inCells = true;
          m_cells.emplace_back();
          m_cells.back().type = static_cast<OdInt16>(it->i);
          chunks.clear();
          continue;
        // Long text comes in pieces, 2 and 3 first and 1 last: "AB", "CD" and a closing "E" are
        // stored as "ABCDE". Only the 1 stores the text in the cell.
        case 2: case 3:
          if (inCells) chunks += f.string(*it).str();
          continue;
        case 1:
          if (inCells && !m_cells.empty()) {
            m_cells.back().text = OdString(chunks + f.string(*it).str());
            chunks.clear();
          }
          continue;
        default: continue;
      }
    }
    // The block reference gets the first chance at a group, and only what it declines goes to the
    // entity reader.
    if (dxfInReference(f, *it, OdDbDxfSub::BlockReference)) continue;
    dxfInEntity(f, *it);
  }
  // The conversion needs both the normal and the position complete, so it waits until every group
  // has been read. It must run once only, as it overwrites its own input.
  m_position = ocsToWcs(m_normal, m_position);
}

// ---- Multiline ------------------------------------------------------------------------------

OdGePoint3d OdDbMline::vertexAt(int index) const {
  if (index < 0 || index >= numVertices()) throw OdError(eInvalidIndex);
  return m_vertices[static_cast<size_t>(index)].point;
}

// Direction and miter are not normalised again, unlike the normal. The parameters stay as they
// are, because they are multiples of the miter: if it doubles in length, a parameter of 0.5 gives
// twice the offset.
OdResult OdDbMline::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  for (Vertex& v : m_vertices) {
    v.point.transformBy(xform);
    v.direction.transformBy(xform);
    v.miter.transformBy(xform);
  }
  m_normal.transformBy(xform);
  // A zero vector has no direction to normalise, so it is left alone.
  if (!m_normal.isZeroLength()) m_normal.normalize();
  return eOk;
}

OdResult OdDbMline::subGetGeomExtents(OdGeExtents3d& extents) const {
  for (const Vertex& v : m_vertices) {
    // The vertex itself counts too, as the elements may all lie to one side of it. Of each element
    // only the first parameter is used: vertex (3, 4, 0), miter (0, 1, 0) and parameter -0.5 add
    // the point (3, 3.5, 0).
    extents.addPoint(v.point);
    // The elements lie along the miter, at the parameters' distances.
    for (const auto& params : v.params)
      if (!params.empty()) extents.addPoint(v.point + v.miter * params.front());
  }
  // The test is on the box as passed in and grown, so a multiline without vertices gives
  // eInvalidExtents unless the caller's box was valid already.
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}

// Works as a small state machine: 11 opens a vertex, 74 and 75 open the parameter lists of its
// next element, and 41 and 42 append to the list opened last. The order of the groups therefore
// decides where a value lands.
void OdDbMline::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* it = f.next()) {
    if (f.in(OdDbDxfSub::Mline) && !isMarkerOrXData(it->code)) {
      switch (it->code) {
        case 2: continue;  // the style's name: the style object says it
        case 340: m_style = f.id(*it).stub(); continue;
        case 40: m_scale = it->d; continue;
        case 70: m_justification = static_cast<OdInt16>(it->i); continue;
        case 71: m_flags = static_cast<OdInt16>(it->i); continue;
        // The vertex count is not stored; the writer takes it from the list.
        case 72: continue;
        case 73: m_elements = static_cast<OdInt16>(it->i); continue;
        case 10: m_start.x = it->d; continue;
        case 20: m_start.y = it->d; continue;
        case 30: m_start.z = it->d; continue;
        case 210: m_normal.x = it->d; continue;
        case 220: m_normal.y = it->d; continue;
        case 230: m_normal.z = it->d; continue;
        case 11: m_vertices.emplace_back(); m_vertices.back().point.x = it->d; continue;
        default: break;
      }
      // These groups have a meaning only once an 11 has opened a vertex; before that they fall
      // through to the entity reader.
      if (!m_vertices.empty()) {
        Vertex& v = m_vertices.back();
        switch (it->code) {
          case 21: v.point.y = it->d; continue;
          case 31: v.point.z = it->d; continue;
          case 12: v.direction.x = it->d; continue;
          case 22: v.direction.y = it->d; continue;
          case 32: v.direction.z = it->d; continue;
          case 13: v.miter.x = it->d; continue;
          case 23: v.miter.y = it->d; continue;
          case 33: v.miter.z = it->d; continue;
          case 74: v.params.emplace_back(); continue;
          case 41: if (!v.params.empty()) v.params.back().push_back(it->d); continue;
          case 75: v.fillParams.emplace_back(); continue;
          case 42: if (!v.fillParams.empty()) v.fillParams.back().push_back(it->d); continue;
          default: break;
        }
      }
    }
    dxfInEntity(f, *it);
  }
}

// ---- Tolerance ------------------------------------------------------------------------------

OdResult OdDbFcf::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  m_location.transformBy(xform);
  // The direction keeps whatever length the matrix gives it; only the normal is brought back to
  // unit length.
  m_direction.transformBy(xform);
  m_normal.transformBy(xform);
  if (!m_normal.isZeroLength()) m_normal.normalize();
  return eOk;
}

void OdDbFcf::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* it = f.next()) {
    if (f.in(OdDbDxfSub::Fcf)) {
      switch (it->code) {
        case 3: m_style = f.dimStyle(*it).stub(); continue;
        case 1: m_text = f.string(*it); continue;
        case 10: m_location.x = it->d; continue;
        case 20: m_location.y = it->d; continue;
        case 30: m_location.z = it->d; continue;
        case 11: m_direction.x = it->d; continue;
        case 21: m_direction.y = it->d; continue;
        case 31: m_direction.z = it->d; continue;
        case 210: m_normal.x = it->d; continue;
        case 220: m_normal.y = it->d; continue;
        case 230: m_normal.z = it->d; continue;
        default: break;
      }
    }
    dxfInEntity(f, *it);
  }
}

// ---- Mesh -----------------------------------------------------------------------------------

OdResult OdDbSubDMesh::getVertices(OdGePoint3dArray& vertices) const {
  // Replaces what the caller's array held with a copy, so changing the result does not touch the
  // mesh.
  vertices = OdGePoint3dArray(m_vertices);
  return eOk;
}

OdResult OdDbSubDMesh::getFaceArray(OdArray<OdInt32>& faces) const {
  faces = OdArray<OdInt32>(m_faces);
  return eOk;
}

OdResult OdDbSubDMesh::getEdgeArray(OdArray<OdInt32>& edges) const {
  edges = OdArray<OdInt32>(m_edges);
  return eOk;
}

OdResult OdDbSubDMesh::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  for (OdGePoint3d& p : m_vertices) p.transformBy(xform);
  return eOk;
}

OdResult OdDbSubDMesh::subGetGeomExtents(OdGeExtents3d& extents) const {
  for (const OdGePoint3d& p : m_vertices) extents.addPoint(p);
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}

void OdDbSubDMesh::dxfInFields(OdDbDxfFiler& f) {
  // The lists follow their counts: 92 vertices, 93 face list, 94 edges, 95 creases.
  enum List { kNone, kFaces, kEdges } list = kNone;
  // How many 90 groups the current list still expects. At 0 further 90s are kept but not stored,
  // which also covers a 90 before any count.
  size_t left = 0;
  while (const OdDbDxfItem* it = f.next()) {
    if (f.sub() == OdDbDxfSub::SubDMesh && !isMarkerOrXData(it->code)) {
      f.keep(*it);  // the mesh is written back as read
      switch (it->code) {
        case 91: m_level = static_cast<OdInt32>(it->i); continue;
        case 10: m_vertices.emplace_back(it->d, 0.0, 0.0); continue;
        case 20: if (!m_vertices.empty()) m_vertices.back().y = it->d; continue;
        case 30: if (!m_vertices.empty()) m_vertices.back().z = it->d; continue;
        case 93: list = kFaces; left = it->i > 0 ? static_cast<size_t>(it->i) : 0; continue;
        // An edge is two vertex indices, so a count of 12 announces 24 groups. A negative count is
        // taken as 0.
        case 94: list = kEdges; left = it->i > 0 ? static_cast<size_t>(it->i) * 2 : 0; continue;
        case 95: list = kNone; continue;
        case 90:
          if (left > 0) {
            --left;
            (list == kFaces ? m_faces : m_edges).push_back(static_cast<OdInt32>(it->i));
          }
          continue;
        default: continue;
      }
    }
    dxfInEntity(f, *it);
  }
}

// ---- Modeller bodies ------------------------------------------------------------------------

OdString OdDbModelerGeometry::acisData() const {
  // The SAT lines (1 and their continuations 3) as kept.
  std::string text;
  // Without kept groups the result is empty.
  if (const OdDbDxfGroupArray* kept = dxfResidual())
    for (const OdDbDxfGroup& g : *kept) {
      // A 1 starts a new line and a 3 continues the current one: 1 "ab", 3 "cd", 1 "ef" give
      // "abcd", a line break and "ef".
      if (g.code == 1) {
        if (!text.empty()) text += '\n';
        text += g.text;
      } else if (g.code == 3) {
        text += g.text;
      }
    }
  // Converted only after joining, so a UTF-8 character split between two groups is whole again.
  return OdCharMapper::utf8ToWide(text);
}

void OdDbModelerGeometry::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* it = f.next()) {
    if ((f.sub() == OdDbDxfSub::ModelerGeometry || f.sub() == OdDbDxfSub::Solid3d) && !isMarkerOrXData(it->code)) {
      f.keep(*it);
      // Counts lines, not groups: continuations (3) are left out. For binary data the lengths of
      // the 310 chunks are summed.
      if (it->code == 1) ++m_lines;
      else if (it->code == 310) m_binaryBytes += it->length;
      continue;
    }
    dxfInEntity(f, *it);
  }
}

// ---- Proxies --------------------------------------------------------------------------------

OdString OdDbProxyEntity::originalClassName() const {
  OdDbDatabase* db = database();
  if (!db) return OdString();
  // Class numbers start at 500, so 503 means entry 3 of the database's class list. A smaller
  // number wraps to a huge index here, which is why m_classId is tested as well before the list is
  // accessed.
  size_t i = static_cast<size_t>(m_classId - 500);
  return m_classId >= 500 && i < db->dxfClasses().size() ? db->dxfClasses()[i].className : OdString();
}

OdString OdDbProxyEntity::originalDxfName() const {
  OdDbDatabase* db = database();
  if (!db) return OdString();
  size_t i = static_cast<size_t>(m_classId - 500);
  return m_classId >= 500 && i < db->dxfClasses().size() ? db->dxfClasses()[i].dxfName : OdString();
}

// 93 ends the graphics: later 310 chunks of this section are kept for writing but not added to
// m_graphics.
void OdDbProxyEntity::dxfInFields(OdDbDxfFiler& f) {
  bool graphics = true;  // the first binary data is the graphics, the second the entity's data
  while (const OdDbDxfItem* it = f.next()) {
    if (f.sub() == OdDbDxfSub::ProxyEntity && !isMarkerOrXData(it->code)) {
      f.keep(*it);
      if (it->code == 91) m_classId = static_cast<OdInt32>(it->i);
      else if (it->code == 93) graphics = false;
      else if (it->code == 310 && graphics) m_graphics.append(f.binary(*it));
      continue;
    }
    // Graphics an entity of any class may carry in its entity section.
    if (f.sub() == OdDbDxfSub::Entity && it->code == 310) {
      f.keep(*it);
      // Appended to the same buffer as the proxy section's graphics, in the order of reading.
      m_graphics.append(f.binary(*it));
      continue;
    }
    dxfInEntity(f, *it);
  }
}

void OdDbProxyObject::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* it = f.next()) {
    if (f.sub() == OdDbDxfSub::ProxyObject && !isMarkerOrXData(it->code)) {
      f.keep(*it);
      if (it->code == 91) m_classId = static_cast<OdInt32>(it->i);
      continue;
    }
    dxfInObject(f, *it);
  }
}

void OdDbSun::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* it = f.next()) {
    if (f.sub() == OdDbDxfSub::Unknown || f.sub() == OdDbDxfSub::None) {
      // The values are only copied here: there is no continue, so the group still reaches
      // dxfInObject like any other.
      if (it->code == 290) m_on = it->i != 0;
      else if (it->code == 40) m_intensity = it->d;
    }
    dxfInObject(f, *it);
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbTable::dxfOutFields(OdDbDxfOutFiler& f) const {
  // The table's own section is kept as read; the reference part is typed.
  dxfOutReference(f, OdDbDxfSub::BlockReference);
  f.wrNormal(m_normal);
  f.wrSubclass(OdDbDxfSub::Table);
}

void OdDbMline::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Mline);
  // The name falls back to this when the style is not loaded or is an object of another class. The
  // 340 below is written in any case, and it is the one the reader uses.
  OdString styleName(L"STANDARD");
  if (m_style && m_style->object)
    if (auto* style = dynamic_cast<OdDbMlineStyle*>(m_style->object)) styleName = style->name();
  f.wrString(2, styleName);
  f.wrId(340, OdDbObjectId(m_style));
  f.wrDouble(40, m_scale);
  f.wrInt(70, m_justification);
  f.wrInt(71, m_flags);
  f.wrInt(72, static_cast<OdInt64>(m_vertices.size()));
  f.wrInt(73, m_elements);
  f.wrPoint(10, m_start);
  f.wrVector(210, m_normal);
  for (const Vertex& v : m_vertices) {
    f.wrPoint(11, v.point);
    f.wrVector(12, v.direction);
    f.wrVector(13, v.miter);
    // 74 and 75 go out in pairs, one per element, so the shorter list is padded: with 3 parameter
    // lists and 2 fill lists the third element writes a 75 of 0.
    size_t n = std::max(v.params.size(), v.fillParams.size());
    for (size_t e = 0; e < n; ++e) {
      // Being const, it has the same type as the list elements, so the references below bind
      // directly instead of to a copy.
      const std::vector<double> none;
      const std::vector<double>& params = e < v.params.size() ? v.params[e] : none;
      const std::vector<double>& fill = e < v.fillParams.size() ? v.fillParams[e] : none;
      f.wrInt(74, static_cast<OdInt64>(params.size()));
      for (double p : params) f.wrDouble(41, p);
      f.wrInt(75, static_cast<OdInt64>(fill.size()));
      for (double p : fill) f.wrDouble(42, p);
    }
  }
}

void OdDbFcf::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Fcf);
  f.wrName(3, OdDbObjectId(m_style), L"Standard");
  f.wrPoint(10, m_location);
  f.wrString(1, m_text);
  f.wrNormal(m_normal);
  // The comparison has zero tolerance, so a direction even slightly off the x axis is still
  // written.
  if (!m_direction.isEqualTo(OdGeVector3d::kXAxis, OdGeTol(0, 0))) f.wrVector(11, m_direction);
}

void OdDbSubDMesh::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  // Only the marker is written here; the counts, vertices and lists are among the groups kept by
  // the reader.
  f.wrSubclass(OdDbDxfSub::SubDMesh);
}

void OdDbModelerGeometry::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::ModelerGeometry);
}

void OdDbProxyEntity::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::ProxyEntity);
}

void OdDbProxyObject::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::ProxyObject);
}

void OdDbSun::dxfOutFields(OdDbDxfOutFiler& f) const { dxfOutObject(f); }
