/*
 * Moves, measures, reads and writes points, solids, traces, 3D faces and shapes. Solids and faces
 * share the corner helpers, which let the third corner stand for a fourth that was never given; a
 * flag in the entity tells the two cases apart. Solids keep corners in the plane of their normal
 * and convert to world coordinates on access, while the others store world positions. Readers take
 * the groups of their own subclass and pass the rest to dxfInEntity; writers put out the common
 * entity data first, then the subclass marker, then their own groups.
 */
#include "kit/db/DbSolid.h"

#include <cmath>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbTables.h"

// TRACE derives from the solid and adds no code of its own, so the solid's methods below serve
// both.
ODRX_DEFINE_MEMBERS(OdDbPoint, OdDbEntity, L"POINT")
ODRX_DEFINE_MEMBERS(OdDbSolid, OdDbEntity, L"SOLID")
ODRX_DEFINE_MEMBERS(OdDbTrace, OdDbSolid, L"TRACE")
ODRX_DEFINE_MEMBERS(OdDbFace, OdDbEntity, L"3DFACE")
ODRX_DEFINE_MEMBERS(OdDbShape, OdDbEntity, L"SHAPE")

using namespace OdDbGeomUtil;

namespace {

// The corners of a solid or a 3D face: three or four; without a fourth the third stands for it.
using Corners = OdGePoint3d[4];

OdResult cornerAt(const Corners& corners, bool hasFourth, OdUInt16 index, OdGePoint3d& point) {
  // On a bad index the output point is left untouched.
  if (index > 3) return eInvalidIndex;
  point = (index == 3 && !hasFourth) ? corners[2] : corners[index];
  return eOk;
}

// There is no range check here, so callers must reject an index above 3 first.
void setCorner(Corners& corners, bool& hasFourth, OdUInt16 index, const OdGePoint3d& point) {
  corners[index] = point;
  if (index == 3) hasFourth = true;
}

// Groups 10-13, 20-23 and 30-33: a coordinate of a corner.
bool dxfInCorner(const OdDbDxfItem& item, Corners& corners, bool& hasFourth) {
  int c = item.code;
  // The last digit of the code picks the corner and the tens digit less one picks the axis: group
  // 21 is y of corner 1, group 33 is z of corner 3. Codes such as 14 or 39 are refused and left to
  // the caller.
  if (c < 10 || c > 33 || (c % 10) > 3) return false;
  corners[c % 10][static_cast<unsigned>(c / 10 - 1)] = item.d;
  if (c % 10 == 3) hasFourth = true;
  return true;
}

void dxfOutCorners(OdDbDxfOutFiler& f, const Corners& corners, bool hasFourth) {
  // A triangle is written without groups 13, 23 and 33, so reading it back leaves the fourth
  // corner unset.
  for (int i = 0; i < (hasFourth ? 4 : 3); ++i) f.wrPoint(10 + i, corners[i]);
}

}  // namespace

// ---- Point ----------------------------------------------------------------------------------

OdResult OdDbPoint::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  m_position.transformBy(xform);
  m_normal.transformBy(xform);
  // A transform may flatten the normal to zero length, which cannot be normalized.
  if (!m_normal.isZeroLength()) m_normal.normalize();
  return eOk;
}

OdResult OdDbPoint::getGripPoints(OdGePoint3dArray& points) const {
  points.append(m_position);
  return eOk;
}

OdResult OdDbPoint::subGetGeomExtents(OdGeExtents3d& extents) const {
  extents.addPoint(m_position);
  // With a thickness the point is really a line along the normal, so its far end counts too.
  if (m_thickness != 0) extents.addPoint(m_position + m_normal * m_thickness);
  return eOk;
}

void OdDbPoint::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::Point)) {
      // Here continue fetches the next group, while break only leaves the switch, so that an
      // unknown group still reaches dxfInEntity below.
      switch (item->code) {
        case 10: m_position.x = item->d; continue;
        case 20: m_position.y = item->d; continue;
        case 30: m_position.z = item->d; continue;
        case 39: m_thickness = item->d; continue;
        case 210: m_normal.x = item->d; continue;
        case 220: m_normal.y = item->d; continue;
        case 230: m_normal.z = item->d; continue;
        case 50: m_ecsRotation = OdaToRadian(item->d); continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
}

// ---- Solid and trace ------------------------------------------------------------------------

OdResult OdDbSolid::getPointAt(OdUInt16 index, OdGePoint3d& point) const {
  OdGePoint3d p;
  OdResult r = cornerAt(m_points, m_hasFourth, index, p);
  // The normal in force now is used, so calling setNormal alone moves the world corners.
  if (r == eOk) point = ocsToWcs(m_normal, p);
  return r;
}

OdResult OdDbSolid::setPointAt(OdUInt16 index, const OdGePoint3d& point) {
  // Checked before anything is touched, so a bad index changes nothing.
  if (index > 3) return eInvalidIndex;
  assertWriteEnabled();
  setCorner(m_points, m_hasFourth, index, wcsToOcs(m_normal, point));
  return eOk;
}

OdResult OdDbSolid::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  OdGePoint3d w[4];
  // The world corners must be taken before m_normal changes, because the stored ones have meaning
  // only in the old plane.
  for (OdUInt16 i = 0; i < 4; ++i) getPointAt(i, w[i]);
  OdGePoint3d origin = ocsToWcs(m_normal, OdGePoint3d());
  OdGePoint3d tip = origin + m_normal;
  origin.transformBy(xform);
  tip.transformBy(xform);
  // As a difference of two transformed points the normal is free of any translation: a move by
  // (5,0,0) takes (0,0,0) and (0,0,1) to (5,0,0) and (5,0,1), which gives (0,0,1) again. If the
  // two points fall together, the old normal stays.
  OdGeVector3d n = tip - origin;
  if (!n.isZeroLength()) m_normal = n.normal();
  for (int i = 0; i < 4; ++i) m_points[i] = wcsToOcs(m_normal, w[i].transformBy(xform));
  // For a triangle w[3] was a copy of w[2], so slot 3 now holds a real corner and later output has
  // four.
  m_hasFourth = true;
  return eOk;
}

OdResult OdDbSolid::getGripPoints(OdGePoint3dArray& points) const {
  // A triangle gets three grips, so its third corner is not offered twice.
  for (OdUInt16 i = 0; i < (m_hasFourth ? 4 : 3); ++i) {
    OdGePoint3d p;
    getPointAt(i, p);
    points.append(p);
  }
  return eOk;
}

OdResult OdDbSolid::subGetGeomExtents(OdGeExtents3d& extents) const {
  for (OdUInt16 i = 0; i < 4; ++i) {
    OdGePoint3d p;
    getPointAt(i, p);
    extents.addPoint(p);
    // The stored normal may have any length, so it is normalized to make the thickness a true
    // distance.
    if (m_thickness != 0) extents.addPoint(p + m_normal.normal() * m_thickness);
  }
  return eOk;
}

void OdDbSolid::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::Trace)) {
      // The z values are evened out only after the loop, when corner 0 has been read completely.
      if (dxfInCorner(*item, m_points, m_hasFourth)) continue;
      switch (item->code) {
        case 39: m_thickness = item->d; continue;
        case 210: m_normal.x = item->d; continue;
        case 220: m_normal.y = item->d; continue;
        case 230: m_normal.z = item->d; continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
  // Corners are in the plane of the normal, at the elevation of the first one.
  for (int i = 1; i < 4; ++i) m_points[i].z = m_points[0].z;
}

// ---- 3D face --------------------------------------------------------------------------------

OdResult OdDbFace::getVertexAt(OdUInt16 index, OdGePoint3d& point) const {
  return cornerAt(m_points, m_hasFourth, index, point);
}

OdResult OdDbFace::setVertexAt(OdUInt16 index, const OdGePoint3d& point) {
  if (index > 3) return eInvalidIndex;
  assertWriteEnabled();
  // Faces have no normal and keep world coordinates, so the point is stored as given.
  setCorner(m_points, m_hasFourth, index, point);
  return eOk;
}

OdResult OdDbFace::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  // The third corner is copied before the loop, so that all four slots hold real points when they
  // are transformed.
  if (!m_hasFourth) { m_points[3] = m_points[2]; m_hasFourth = true; }
  for (OdGePoint3d& p : m_points) p.transformBy(xform);
  return eOk;
}

OdResult OdDbFace::getGripPoints(OdGePoint3dArray& points) const {
  for (OdUInt16 i = 0; i < 4; ++i) {
    OdGePoint3d p;
    getVertexAt(i, p);
    points.append(p);
  }
  return eOk;
}

OdResult OdDbFace::subGetGeomExtents(OdGeExtents3d& extents) const {
  // For a triangle the last pass adds the third corner again, which leaves the box as it was.
  for (OdUInt16 i = 0; i < 4; ++i) {
    OdGePoint3d p;
    getVertexAt(i, p);
    extents.addPoint(p);
  }
  return eOk;
}

void OdDbFace::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::Face)) {
      if (dxfInCorner(*item, m_points, m_hasFourth)) continue;
      // Bit i hides edge i: a value of 5 hides edges 0 and 2.
      if (item->code == 70) { m_invisibleEdges = static_cast<OdInt16>(item->i); continue; }
    }
    dxfInEntity(f, *item);
  }
}

// ---- Shape ----------------------------------------------------------------------------------

OdResult OdDbShape::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  OdGeVector3d x, y;
  planeAxes(m_normal, x, y);
  OdGeVector3d dir = x * std::cos(m_rotation) + y * std::sin(m_rotation);
  // Size and rotation are carried together as one point, a size away from the position along the
  // text direction. With size 2 and rotation 0 along world x, scaling by 3 and turning by 90
  // degrees takes the offset (2,0,0) to (0,6,0), so the size becomes 6 and the rotation a quarter
  // turn.
  OdGePoint3d tip = m_position + dir * m_size;
  m_position.transformBy(xform);
  tip.transformBy(xform);
  m_normal.transformBy(xform);
  if (!m_normal.isZeroLength()) m_normal.normalize();
  OdGeVector3d d = tip - m_position;
  m_size = d.length();
  // The angle must be measured from the axes of the new normal, so they are computed again.
  planeAxes(m_normal, x, y);
  m_rotation = normalizeAngle(std::atan2(d.dotProduct(y), d.dotProduct(x)));
  return eOk;
}

void OdDbShape::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::Shape)) {
      switch (item->code) {
        case 10: m_position.x = item->d; continue;
        case 20: m_position.y = item->d; continue;
        case 30: m_position.z = item->d; continue;
        case 40: m_size = item->d; continue;
        case 2: m_name = f.string(*item); continue;
        case 50: m_rotation = OdaToRadian(item->d); continue;
        case 41: m_widthFactor = item->d; continue;
        case 51: m_oblique = OdaToRadian(item->d); continue;
        case 39: m_thickness = item->d; continue;
        case 210: m_normal.x = item->d; continue;
        case 220: m_normal.y = item->d; continue;
        case 230: m_normal.z = item->d; continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbPoint::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Point);
  f.wrPoint(10, m_position);
  // Values equal to the member's default are left out, since a new object already has them when it
  // is read.
  if (m_thickness != 0) f.wrDouble(39, m_thickness);
  f.wrNormal(m_normal);
  if (m_ecsRotation != 0) f.wrAngle(50, m_ecsRotation);
}

void OdDbSolid::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  // Solids and traces share this marker, and the solid's reader looks for it.
  f.wrSubclass(OdDbDxfSub::Trace);
  dxfOutCorners(f, m_points, m_hasFourth);
  if (m_thickness != 0) f.wrDouble(39, m_thickness);
  f.wrNormal(m_normal);
}

void OdDbFace::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Face);
  dxfOutCorners(f, m_points, m_hasFourth);
  if (m_invisibleEdges) f.wrInt(70, m_invisibleEdges);
}

void OdDbShape::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Shape);
  if (m_thickness != 0) f.wrDouble(39, m_thickness);
  f.wrPoint(10, m_position);
  f.wrDouble(40, m_size);
  f.wrString(2, m_name);
  if (m_rotation != 0) f.wrAngle(50, m_rotation);
  if (m_widthFactor != 1) f.wrDouble(41, m_widthFactor);
  if (m_oblique != 0) f.wrAngle(51, m_oblique);
  f.wrNormal(m_normal);
}
