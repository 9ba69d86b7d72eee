/*
 * Reads, writes and measures polylines and meshes whose vertices are separate database objects,
 * not values held inside the owner. The owner keeps a list of vertex stubs plus one
 * end-of-sequence stub in a shared data block, and its methods walk that list, passing over stubs
 * with no object loaded. Filing is split: a vertex handles its own groups and hands the ones it
 * does not know to the entity reader, while the shared block handles the owner's groups. 2D curve
 * queries are passed to a temporary light-weight polyline built from the vertices, whereas 3D ones
 * are computed here directly from the vertex positions.
 */
#include "kit/db/DbHeavyPolyline.h"

#include <cmath>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbPolyline.h"

// All vertex classes share one DXF name, and so do the four owner classes, so the name alone does
// not tell which class a record belongs to. On writing, the subclass markers make the difference.
ODRX_DEFINE_MEMBERS(OdDbVertex, OdDbEntity, L"VERTEX")
ODRX_DEFINE_MEMBERS(OdDb2dVertex, OdDbVertex, L"VERTEX")
ODRX_DEFINE_MEMBERS(OdDb3dPolylineVertex, OdDbVertex, L"VERTEX")
ODRX_DEFINE_MEMBERS(OdDbPolygonMeshVertex, OdDbVertex, L"VERTEX")
ODRX_DEFINE_MEMBERS(OdDbPolyFaceMeshVertex, OdDbVertex, L"VERTEX")
ODRX_DEFINE_MEMBERS(OdDbFaceRecord, OdDbVertex, L"VERTEX")
ODRX_DEFINE_MEMBERS(OdDb2dPolyline, OdDbCurve, L"POLYLINE")
ODRX_DEFINE_MEMBERS(OdDb3dPolyline, OdDbCurve, L"POLYLINE")
ODRX_DEFINE_MEMBERS(OdDbPolygonMesh, OdDbEntity, L"POLYLINE")
ODRX_DEFINE_MEMBERS(OdDbPolyFaceMesh, OdDbEntity, L"POLYLINE")

using namespace OdDbGeomUtil;

namespace {
// Group codes are reused between subclasses, so a vertex may claim a code only while the filer
// stands in one of these sections. None is accepted as well, so that vertex groups with no
// subclass marker before them are still read.
bool inVertexSection(const OdDbDxfFiler& f) {
  switch (f.sub()) {
    case OdDbDxfSub::None: case OdDbDxfSub::Vertex: case OdDbDxfSub::Vertex2d: case OdDbDxfSub::Vertex3d:
    case OdDbDxfSub::PolyFaceMeshVertex: case OdDbDxfSub::FaceRecord: case OdDbDxfSub::PolygonMeshVertex:
      return true;
    default: return false;
  }
}
}  // namespace

// ---- Vertices -------------------------------------------------------------------------------

bool OdDbVertex::dxfInVertex(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  // Returning false leaves the item unconsumed, and the caller then offers it to the entity
  // reader. Derived readers must therefore test their own codes first and call this afterwards.
  if (!inVertexSection(f)) return false;
  switch (item.code) {
    case 10: m_position.x = item.d; return true;
    case 20: m_position.y = item.d; return true;
    case 30: m_position.z = item.d; return true;
    case 70: m_vflags = static_cast<OdInt16>(item.i); return true;
    default: return false;
  }
}

OdResult OdDbVertex::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  m_position.transformBy(xform);
  return eOk;
}

void OdDbVertex::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInVertex(f, *item)) dxfInEntity(f, *item);
}

// The bits are tested from the strongest down, because several can be set together: flags of 9 (8
// + 1) give a spline fit vertex, not a curve fit one.
OdDb::Vertex2dType OdDb2dVertex::vertexType() const {
  if (m_vflags & 16) return OdDb::k2dSplineCtlVertex;
  if (m_vflags & 8) return OdDb::k2dSplineFitVertex;
  if (m_vflags & 1) return OdDb::k2dCurveFitVertex;
  return OdDb::k2dVertex;
}

void OdDb2dVertex::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (inVertexSection(f)) {
      switch (item->code) {
        // Notes that a width group was present, even if its value is 0, so that writing puts the
        // widths out again. The continue goes on to the next item of the while loop, past the
        // fallback below.
        case 40: m_startWidth = item->d; m_hasWidths = true; continue;
        case 41: m_endWidth = item->d; m_hasWidths = true; continue;
        case 42: m_bulge = item->d; continue;
        // The file holds degrees and the member radians; dxfOutFields hands it to wrAngle on the
        // way out.
        case 50: m_tangent = OdaToRadian(item->d); continue;
        case 91: m_id = static_cast<OdInt32>(item->i); continue;
        default: break;
      }
    }
    if (!dxfInVertex(f, *item)) dxfInEntity(f, *item);
  }
}

OdDb::Vertex3dType OdDb3dPolylineVertex::vertexType() const {
  if (m_vflags & 16) return OdDb::k3dControlVertex;
  if (m_vflags & 8) return OdDb::k3dFitVertex;
  return OdDb::k3dSimpleVertex;
}

void OdDbFaceRecord::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // Codes 71 to 74 map to slots 0 to 3, so 73 fills m_indices[2]. The range test is also what
    // keeps the array index in bounds.
    if (inVertexSection(f) && item->code >= 71 && item->code <= 74) {
      m_indices[item->code - 71] = static_cast<OdInt16>(item->i);
      continue;
    }
    if (!dxfInVertex(f, *item)) dxfInEntity(f, *item);
  }
}

// ---- Shared polyline data -------------------------------------------------------------------

bool OdDbPolylineData::read(OdDbDxfFiler& f, const OdDbDxfItem& item, OdDbDxfSub section) {
  // The caller names its own subclass section, which lets one reader serve the different owners.
  // Outside that section nothing is taken and the item stays with the caller.
  if (!f.in(section)) return false;
  switch (item.code) {
    case 66: return true;  // vertices follow: they do
    case 10: elevationPoint.x = item.d; return true;
    case 20: elevationPoint.y = item.d; return true;
    case 30: elevationPoint.z = item.d; return true;
    case 39: thickness = item.d; return true;
    case 70: flags = static_cast<OdInt16>(item.i); return true;
    case 40: startWidth = item.d; return true;
    case 41: endWidth = item.d; return true;
    case 71: m = static_cast<OdInt16>(item.i); return true;
    case 72: n = static_cast<OdInt16>(item.i); return true;
    case 73: mDensity = static_cast<OdInt16>(item.i); return true;
    case 74: nDensity = static_cast<OdInt16>(item.i); return true;
    case 75: curveType = static_cast<OdInt16>(item.i); return true;
    case 210: normal.x = item.d; return true;
    case 220: normal.y = item.d; return true;
    case 230: normal.z = item.d; return true;
    default: return false;
  }
}

// Takes objects in the order they arrive, which becomes the vertex order of the curve. The
// end-of-sequence object is kept apart so that walks over the vertices do not meet it.
bool OdDbPolylineData::append(OdDbStub* id, bool isSeqend) {
  if (isSeqend) seqend = id;
  else vertices.push_back(id);
  return true;
}

OdDbObjectIteratorPtr OdDbPolylineData::iterator() const {
  return OdDbObjectIteratorPtr(new OdDbObjectIterator(vertices, true, true));
}

// Adds a vertex at the end of the list and returns its id. Both throws come before any change, so
// a null vertex or an owner outside a database leaves the list as it was.
OdDbObjectId OdDbPolylineData::appendVertex(OdDbEntity* owner, OdDbVertex* vertex) {
  if (!vertex) throw OdError(eNullEntityPointer);
  OdDbDatabase* db = owner->database();
  if (!db) throw OdError(eNoDatabase, L"the polyline is not in a database");
  owner->assertWriteEnabled();
  OdDbObjectId id = vertex->objectId();
  // A vertex that already has an id is not added again; it only gets the polyline as its owner.
  if (id.isNull()) id = db->addOdDbObject(vertex, owner->objectId());
  vertex->setOwnerId(owner->objectId());
  vertices.push_back(id.stub());
  // The end-of-sequence object is made with the first vertex that finds none, and later calls
  // reuse it. It takes its properties from the owner.
  if (!seqend) {
    OdDbSequenceEndPtr end = OdDbSequenceEnd::createObject();
    end->setPropertiesFrom(owner, false);
    seqend = db->addOdDbObject(end, owner->objectId()).stub();
  }
  return id;
}

// Const covers only the list and the plane data here: the vertex objects behind the stubs are
// changed.
void OdDbPolylineData::transformVertices(const OdGeMatrix3d& xform) const {
  for (OdDbStub* s : vertices)
    if (s->object) static_cast<OdDbEntity*>(s->object)->transformBy(xform);
}

// Face records are vertices by class but hold indices, not a place in space, so their position
// must not widen the extents.
void OdDbPolylineData::addVertexExtents(OdGeExtents3d& extents) const {
  for (OdDbStub* s : vertices)
    if (auto* v = s->object ? dynamic_cast<OdDbVertex*>(s->object) : nullptr)
      if (!v->isKindOf(OdDbFaceRecord::desc())) extents.addPoint(v->position());
}

// ---- 2D polyline ----------------------------------------------------------------------------

OdDb::Poly2dType OdDb2dPolyline::polyType() const {
  // The spline bit wins over the curve-fit bit, so flags of 6 (4 + 2) report a spline. Any curve
  // type other than 5 counts as cubic.
  if (m_data.flags & 4) return m_data.curveType == 5 ? OdDb::k2dQuadSplinePoly : OdDb::k2dCubicSplinePoly;
  if (m_data.flags & 2) return OdDb::k2dFitCurvePoly;
  return OdDb::k2dSimplePoly;
}

OdGePoint3d OdDb2dPolyline::vertexPosition(const OdDb2dVertex& vertex) const {
  OdGePoint3d p = vertex.position();
  // Only x and y come from the vertex; the height is the polyline's elevation, so that all
  // vertices lie in one plane whatever z they carry.
  return ocsToWcs(m_data.normal, OdGePoint3d(p.x, p.y, m_data.elevationPoint.z));
}

// Collects the vertices that form the visible curve, in plane coordinates. Points and bulges grow
// together, so index i means the same vertex in both. With flags of 4 and vertices flagged 16, 8,
// 0 and 8, only the second and fourth are given.
void OdDb2dPolyline::planeVertices(std::vector<OdGePoint2d>& points, std::vector<double>& bulges) const {
  bool spline = (m_data.flags & 4) != 0;
  for (OdDbStub* s : m_data.vertices) {
    if (!s->object || (s->flags & OdDbStub::kErased)) continue;
    auto* v = dynamic_cast<OdDb2dVertex*>(s->object);
    if (!v) continue;
    OdInt16 fl = v->vertexFlags();
    if (fl & 16) continue;              // a spline frame control point
    if (spline && !(fl & 8)) continue;  // a spline-fit polyline shows its fit points
    points.emplace_back(v->position().x, v->position().y);
    bulges.push_back(v->bulge());
  }
}

OdResult OdDb2dPolyline::getEndParam(double& param) const {
  std::vector<OdGePoint2d> pts;
  std::vector<double> b;
  planeVertices(pts, b);
  if (pts.empty()) return eDegenerateGeometry;
  // One unit of parameter spans one segment: four points give 4 when closed, as the closing
  // segment counts, and 3 when open. The empty test above keeps size() - 1 from wrapping round.
  param = isClosed() ? static_cast<double>(pts.size()) : static_cast<double>(pts.size() - 1);
  return eOk;
}

namespace {
// A light-weight copy of a 2D polyline's shape, for the curve operations.
OdDbPolylinePtr asLightweight(const OdDb2dPolyline* pl) {
  // The copy is built anew on each call, so later vertex edits are always seen, but a loop over
  // many parameters pays for a rebuild every time.
  std::vector<OdGePoint2d> pts;
  std::vector<double> bulges;
  pl->planeVertices(pts, bulges);
  OdDbPolylinePtr lw = OdDbPolyline::createObject();
  for (size_t i = 0; i < pts.size(); ++i) lw->addVertexAt(static_cast<unsigned>(i), pts[i], bulges[i]);
  lw->setClosed(pl->isClosed());
  lw->setNormal(pl->normal());
  lw->setElevation(pl->elevation());
  lw->setThickness(pl->thickness());
  lw->setPropertiesFrom(pl, false);
  return lw;
}
}  // namespace

OdResult OdDb2dPolyline::getPointAtParam(double param, OdGePoint3d& p) const {
  return asLightweight(this)->getPointAtParam(param, p);
}

OdResult OdDb2dPolyline::getDistAtParam(double param, double& dist) const {
  return asLightweight(this)->getDistAtParam(param, dist);
}

OdResult OdDb2dPolyline::getArea(double& area) const { return asLightweight(this)->getArea(area); }

OdResult OdDb2dPolyline::explode(OdRxObjectPtrArray& entitySet) const { return asLightweight(this)->explode(entitySet); }

OdResult OdDb2dPolyline::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  // Vertices move in world coordinates; the plane moves with them.
  std::vector<OdGePoint3d> world;
  // World positions must be gathered before the normal is replaced below, since vertexPosition
  // uses the old plane.
  for (OdDbStub* s : m_data.vertices)
    if (auto* v = s->object ? dynamic_cast<OdDb2dVertex*>(s->object) : nullptr) world.push_back(vertexPosition(*v));
  OdGePoint3d o = ocsToWcs(m_data.normal, OdGePoint3d(0, 0, m_data.elevationPoint.z));
  // The new normal is found by moving two points, the plane's origin and a point one normal away,
  // which cancels any translation. If they fall together, the method returns before the polyline
  // or a vertex has been changed.
  OdGePoint3d tip = o + m_data.normal;
  o.transformBy(xform);
  tip.transformBy(xform);
  OdGeVector3d n = tip - o;
  if (n.isZeroLength()) return eDegenerateGeometry;
  m_data.normal = n.normal();
  // A negative determinant reverses the turning sense, so an arc keeps its shape only if its bulge
  // changes sign: 0.5 becomes -0.5.
  bool mirrored = xform.det() < 0;
  size_t k = 0;
  for (OdDbStub* s : m_data.vertices) {
    auto* v = s->object ? dynamic_cast<OdDb2dVertex*>(s->object) : nullptr;
    if (!v) continue;
    // The index k moves only for vertices that pass the same cast as in the gathering loop, which
    // keeps the two loops in step. Changing the filter in one means changing it in both.
    OdGePoint3d local = wcsToOcs(m_data.normal, world[k++].transformBy(xform));
    v->setPosition(OdGePoint3d(local.x, local.y, local.z));
    m_data.elevationPoint.z = local.z;
    if (mirrored) v->setBulge(-v->bulge());
  }
  return eOk;
}

OdResult OdDb2dPolyline::subGetGeomExtents(OdGeExtents3d& extents) const {
  return asLightweight(this)->getGeomExtents(extents);
}

// ---- 3D polyline ----------------------------------------------------------------------------

OdDb::Poly3dType OdDb3dPolyline::polyType() const {
  if (m_data.flags & 4) return m_data.curveType == 5 ? OdDb::k3dQuadSplinePoly : OdDb::k3dCubicSplinePoly;
  return OdDb::k3dSimplePoly;
}

// The 3D counterpart of planeVertices, with the same rules: erased vertices and control points are
// dropped, and a spline shows only its fit points. The parameter, distance and explode methods
// rely on it for a common numbering.
std::vector<OdGePoint3d> OdDb3dPolyline::points() const {
  bool spline = (m_data.flags & 4) != 0;
  std::vector<OdGePoint3d> pts;
  for (OdDbStub* s : m_data.vertices) {
    auto* v = s->object && !(s->flags & OdDbStub::kErased) ? dynamic_cast<OdDbVertex*>(s->object) : nullptr;
    if (!v) continue;
    if (v->vertexFlags() & 16) continue;
    if (spline && !(v->vertexFlags() & 8)) continue;
    pts.push_back(v->position());
  }
  return pts;
}

OdResult OdDb3dPolyline::getEndParam(double& param) const {
  auto pts = points();
  if (pts.empty()) return eDegenerateGeometry;
  param = isClosed() ? static_cast<double>(pts.size()) : static_cast<double>(pts.size() - 1);
  return eOk;
}

OdResult OdDb3dPolyline::getPointAtParam(double param, OdGePoint3d& p) const {
  auto pts = points();
  double end;
  // Fails when there are no points, which also protects the indexing further down.
  if (getEndParam(end) != eOk) return eDegenerateGeometry;
  // Rounding errors up to 1e-10 beyond either end are accepted and clamped; anything further out
  // is refused.
  if (param < -1e-10 || param > end + 1e-10) return eInvalidInput;
  param = std::min(std::max(param, 0.0), end);
  size_t i = static_cast<size_t>(std::floor(param));
  // Reached at the end of a closed polyline. With four points and param 4, i drops from 4 to 3 and
  // t becomes 1, so the result is pts[0], the point where the loop closes.
  if (i >= pts.size()) i = pts.size() - 1;
  double t = param - static_cast<double>(i);
  const OdGePoint3d& a = pts[i];
  const OdGePoint3d& b = pts[(i + 1) % pts.size()];
  p = a + (b - a) * t;
  return eOk;
}

OdResult OdDb3dPolyline::getDistAtParam(double param, double& dist) const {
  auto pts = points();
  dist = 0;
  // Adds whole segments and then the part of the last one: param 2.5 takes factors 1, 1 and 0.5. A
  // parameter past the end gives the full length, and a negative one or an empty polyline gives 0.
  for (size_t i = 0; i + 1 <= pts.size() && static_cast<double>(i) < param; ++i) {
    // An open polyline has no segment leaving its last vertex; without this stop the modulo would
    // add the way back to the start.
    if (i + 1 == pts.size() && !isClosed()) break;
    double t = std::min(1.0, param - static_cast<double>(i));
    dist += pts[i].distanceTo(pts[(i + 1) % pts.size()]) * t;
  }
  return eOk;
}

OdResult OdDb3dPolyline::getArea(double& area) const {
  area = planarArea(points());
  return eOk;
}

OdResult OdDb3dPolyline::explode(OdRxObjectPtrArray& entitySet) const {
  auto pts = points();
  // Fewer than two points give no lines, and testing this first keeps size() - 1 from wrapping
  // round at zero. A closed polyline of two points gives two lines, there and back.
  size_t segs = pts.size() < 2 ? 0 : (isClosed() ? pts.size() : pts.size() - 1);
  for (size_t i = 0; i < segs; ++i) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setPropertiesFrom(this, false);
    line->setStartPoint(pts[i]);
    line->setEndPoint(pts[(i + 1) % pts.size()]);
    entitySet.append(OdRxObjectPtr(line.get()));
  }
  return eOk;
}

// ---- Meshes ---------------------------------------------------------------------------------

OdDb::PolyMeshType OdDbPolygonMesh::polyMeshType() const {
  switch (m_data.curveType) {
    case 5: return OdDb::kQuadSurfaceMesh;
    case 6: return OdDb::kCubicSurfaceMesh;
    case 8: return OdDb::kBezierSurfaceMesh;
    // Zero and unknown curve types are both reported as a simple mesh.
    default: return OdDb::kSimpleMesh;
  }
}

OdInt16 OdDbPolyFaceMesh::numVertices() const {
  OdInt16 n = 0;
  // Mesh vertices and face records share one list, so they are told apart by class and the list's
  // size is not the vertex count.
  for (OdDbStub* s : m_data.vertices)
    if (s->object && s->object->isKindOf(OdDbPolyFaceMeshVertex::desc())) ++n;
  return n;
}

OdInt16 OdDbPolyFaceMesh::numFaces() const {
  OdInt16 n = 0;
  for (OdDbStub* s : m_data.vertices)
    if (s->object && s->object->isKindOf(OdDbFaceRecord::desc())) ++n;
  return n;
}

OdResult OdDbPolyFaceMesh::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  // Face records only refer to vertices by index, so the faces follow once the mesh vertices have
  // moved.
  for (OdDbStub* s : m_data.vertices)
    if (s->object && !s->object->isKindOf(OdDbFaceRecord::desc())) static_cast<OdDbEntity*>(s->object)->transformBy(xform);
  return eOk;
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbVertex::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Vertex);
  // The marker of the concrete class must come before the data, because the groups after it belong
  // to that subclass.
  if (isKindOf(OdDb3dPolylineVertex::desc())) f.wrSubclass(OdDbDxfSub::Vertex3d);
  else if (isKindOf(OdDbPolygonMeshVertex::desc())) f.wrSubclass(OdDbDxfSub::PolygonMeshVertex);
  else if (isKindOf(OdDbPolyFaceMeshVertex::desc())) f.wrSubclass(OdDbDxfSub::PolyFaceMeshVertex);
  f.wrPoint(10, m_position);
  f.wrInt(70, m_vflags);
}

void OdDb2dVertex::dxfOutFields(OdDbDxfOutFiler& f) const {
  // Calls the entity's version and not OdDbVertex's, which would write the position and flags a
  // second time.
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Vertex);
  f.wrSubclass(OdDbDxfSub::Vertex2d);
  f.wrPoint(10, m_position);
  // The two widths go out as a pair, even if one is zero. m_hasWidths brings back zero widths that
  // were read from a file.
  if (m_hasWidths || m_startWidth != 0 || m_endWidth != 0) {
    f.wrDouble(40, m_startWidth);
    f.wrDouble(41, m_endWidth);
  }
  if (m_bulge != 0) f.wrDouble(42, m_bulge);
  f.wrInt(70, m_vflags);
  // Flag bit 2 marks the tangent as in use; without it the stored value is not written.
  if (m_vflags & 2) f.wrAngle(50, m_tangent);
  // The identifier is left out for versions before vAC24, so it does not survive saving to those.
  if (m_id != 0 && f.dwgVersion() >= OdDb::vAC24) f.wrInt(91, m_id);
}

void OdDbFaceRecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::FaceRecord);
  f.wrPoint(10, m_position);
  f.wrInt(70, m_vflags);
  for (int i = 0; i < 4; ++i)
    if (m_indices[i] != 0) f.wrInt(71 + i, m_indices[i]);
}

void OdDbPolylineData::write(OdDbDxfOutFiler& f, bool hasVertices) const {
  // Group 66 announces that vertex records follow the polyline; read accepts it without storing
  // it.
  if (hasVertices) f.wrInt(66, 1);
  f.wrPoint(10, elevationPoint);
  // From here on, zero values are left out, apart from the flags, which are always written.
  if (thickness != 0) f.wrDouble(39, thickness);
  f.wrInt(70, flags);
  if (startWidth != 0) f.wrDouble(40, startWidth);
  if (endWidth != 0) f.wrDouble(41, endWidth);
  if (m) f.wrInt(71, m);
  if (n) f.wrInt(72, n);
  if (mDensity) f.wrInt(73, mDensity);
  if (nDensity) f.wrInt(74, nDensity);
  if (curveType) f.wrInt(75, curveType);
  f.wrNormal(normal);
}

