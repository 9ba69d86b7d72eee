/*
 * Places outside content in a drawing: raster images and wipeouts, underlays, and OLE frames. Each
 * family keeps its placement in a few points, vectors or factors, derives outlines and matrices
 * from them on request, and transforms them directly. When reading, a class takes the groups it
 * knows from its own section and hands the others to dxfInEntity; when writing, it puts out the
 * entity part first, then its section. Wipeouts share the image code, and the two OLE frames share
 * the code for their data.
 */
#include "kit/db/DbRasterImage.h"

#include <cmath>

#include "kit/db/DbGeomUtil.h"

ODRX_DEFINE_MEMBERS(OdDbRasterImage, OdDbEntity, L"IMAGE")
ODRX_DEFINE_MEMBERS(OdDbWipeout, OdDbRasterImage, L"WIPEOUT")
ODRX_DEFINE_MEMBERS(OdDbUnderlayReference, OdDbEntity, L"")
ODRX_DEFINE_MEMBERS(OdDbPdfReference, OdDbUnderlayReference, L"PDFUNDERLAY")
ODRX_DEFINE_MEMBERS(OdDbDwfReference, OdDbUnderlayReference, L"DWFUNDERLAY")
ODRX_DEFINE_MEMBERS(OdDbDgnReference, OdDbUnderlayReference, L"DGNUNDERLAY")
ODRX_DEFINE_MEMBERS(OdOleItemHandler, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdDbOleFrame, OdDbEntity, L"OLEFRAME")
ODRX_DEFINE_MEMBERS(OdDbOle2Frame, OdDbOleFrame, L"OLE2FRAME")

using namespace OdDbGeomUtil;

// ---- Raster images --------------------------------------------------------------------------

void OdDbRasterImage::getOrientation(OdGePoint3d& origin, OdGeVector3d& u, OdGeVector3d& v) const {
  origin = m_origin;
  // m_u and m_v span a single pixel, so the full edges are these times the size in pixels.
  u = m_u * m_size.x;
  v = m_v * m_size.y;
}

OdResult OdDbRasterImage::setOrientation(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v) {
  // Both edges must have a length and differ in direction to span a plane; otherwise nothing is
  // changed.
  if (u.isZeroLength() || v.isZeroLength() || u.isParallelTo(v)) return eInvalidInput;
  assertWriteEnabled();
  m_origin = origin;
  // Stores the step of one pixel: an edge of 10 units over 200 pixels gives 0.05. Without a size
  // the edge itself is stored, which avoids dividing by zero.
  m_u = u / (m_size.x > 0 ? m_size.x : 1);
  m_v = v / (m_size.y > 0 ? m_size.y : 1);
  return eOk;
}

void OdDbRasterImage::setClipBoundary(ClipBoundaryType type, const OdGePoint2dArray& points) {
  assertWriteEnabled();
  m_clipType = static_cast<OdInt16>(type);
  // The points are pixel coordinates; getVertices takes them to the model through
  // getPixelToModelTransform.
  m_clip = points;
}

OdGeMatrix3d OdDbRasterImage::getPixelToModelTransform() const {
  // Pixel (x, y) with y down from the top edge; pixel centres at half units. The insertion
  // point is the outer corner of the lower left pixel.
  OdGeMatrix3d m;
  // The centre of the top left pixel is pixel (0, 0). With 100 rows it lies half a pixel to the
  // right of the insertion point and 99.5 pixels up.
  OdGePoint3d o = m_origin + m_u * 0.5 + m_v * (m_size.y - 0.5);
  // The y axis is reversed because rows count downwards. If the pixel vectors span no plane, the
  // world z axis stands in for the missing normal.
  m.setCoordSystem(o, m_u, -m_v, m_u.crossProduct(m_v).isZeroLength() ? OdGeVector3d::kZAxis : m_u.crossProduct(m_v).normal());
  return m;
}

OdResult OdDbRasterImage::getVertices(OdGePoint3dArray& vertices) const {
  vertices.clear();
  // With fewer than two clip points there is no outline to follow, and the full frame is used.
  if (isClipped() && m_clip.size() >= 2) {
    OdGeMatrix3d m = getPixelToModelTransform();
    OdGePoint2dArray pts = m_clip;
    if (m_clipType == kRect && pts.size() == 2) {
      OdGePoint2d a = pts[0], b = pts[1];
      // A rectangle is stored as two opposite corners and completed to four. This is done on a
      // copy, so the stored boundary keeps its two points.
      pts = OdGePoint2dArray{a, OdGePoint2d(b.x, a.y), b, OdGePoint2d(a.x, b.y)};
    }
    for (const OdGePoint2d& p : pts) vertices.append(OdGePoint3d(p.x, p.y, 0).transformBy(m));
  } else {
    OdGeVector3d u = m_u * m_size.x, v = m_v * m_size.y;
    vertices.append(m_origin);
    vertices.append(m_origin + u);
    vertices.append(m_origin + u + v);
    vertices.append(m_origin + v);
  }
  // The outline is returned closed, repeating its first point unless the clip polygon already ends
  // there.
  if (!vertices.isEmpty() && !vertices.first().isEqualTo(vertices.last())) vertices.append(vertices.first());
  return eOk;
}

OdResult OdDbRasterImage::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  // The tips of the pixel vectors are transformed as points, and the new origin is subtracted
  // again, so a translation moves the image without altering the vectors. The size in pixels stays
  // the same.
  OdGePoint3d o = m_origin, pu = m_origin + m_u, pv = m_origin + m_v;
  o.transformBy(xform);
  pu.transformBy(xform);
  pv.transformBy(xform);
  m_origin = o;
  m_u = pu - o;
  m_v = pv - o;
  return eOk;
}

OdResult OdDbRasterImage::getGripPoints(OdGePoint3dArray& points) const {
  OdGePoint3dArray v;
  getVertices(v);
  // The closing point repeats the first and would give two grips in one place.
  if (!v.isEmpty()) v.removeLast();
  points.append(v);
  return eOk;
}

OdResult OdDbRasterImage::subGetGeomExtents(OdGeExtents3d& extents) const {
  OdGePoint3dArray v;
  getVertices(v);
  // The outline follows the clip boundary, so a clipped image reports the extents of its clipped
  // outline.
  for (const OdGePoint3d& p : v) extents.addPoint(p);
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}

bool OdDbRasterImage::dxfInImage(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  // Images and wipeouts share this reader, so both sections are accepted. A false result tells the
  // caller to pass the group on.
  if (!f.in(OdDbDxfSub::RasterImage) && f.sub() != OdDbDxfSub::Wipeout) return false;
  switch (item.code) {
    case 90: m_version = static_cast<OdInt32>(item.i); return true;
    case 10: m_origin.x = item.d; return true;
    case 20: m_origin.y = item.d; return true;
    case 30: m_origin.z = item.d; return true;
    case 11: m_u.x = item.d; return true;
    case 21: m_u.y = item.d; return true;
    case 31: m_u.z = item.d; return true;
    case 12: m_v.x = item.d; return true;
    case 22: m_v.y = item.d; return true;
    case 32: m_v.z = item.d; return true;
    case 13: m_size.x = item.d; return true;
    case 23: m_size.y = item.d; return true;
    case 340: m_def = f.id(item).stub(); return true;
    case 70: m_display = static_cast<OdInt16>(item.i); return true;
    case 280: m_clipping = static_cast<OdInt16>(item.i); return true;
    case 281: m_brightness = static_cast<OdInt16>(item.i); return true;
    case 282: m_contrast = static_cast<OdInt16>(item.i); return true;
    case 283: m_fade = static_cast<OdInt16>(item.i); return true;
    case 360: m_reactor = f.id(item).stub(); return true;
    case 71: m_clipType = static_cast<OdInt16>(item.i); return true;
    // The count only reserves space; a value out of range reserves nothing, and the points are
    // still appended as they come.
    case 91: m_clip.reserve(item.i > 0 && item.i < 100000 ? static_cast<unsigned>(item.i) : 0); return true;
    // Group 14 starts a clip point with y at 0, and the following 24 completes it.
    case 14: m_clip.append(OdGePoint2d(item.d, 0)); return true;
    case 24: if (!m_clip.isEmpty()) m_clip.last().y = item.d; return true;
    case 290: m_clipInverted = item.i != 0; return true;
    default: return false;
  }
}

void OdDbRasterImage::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInImage(f, *item)) dxfInEntity(f, *item);
}

void OdDbWipeout::dxfInFields(OdDbDxfFiler& f) {
  // A wipeout's groups are those of an image, in its own section or the image's.
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInImage(f, *item)) dxfInEntity(f, *item);
}

// ---- Underlays ------------------------------------------------------------------------------

OdGeMatrix3d OdDbUnderlayReference::transform() const {
  OdGeVector3d x, y;
  planeAxes(m_normal, x, y);
  OdGeMatrix3d plane;
  plane.setCoordSystem(m_position, x, y, m_normal.isZeroLength() ? OdGeVector3d::kZAxis : m_normal.normal());
  // Read from right to left: scale the content, turn it about its own z axis, then place it in the
  // plane of the normal at the position.
  return plane * OdGeMatrix3d::rotation(m_rotation, OdGeVector3d::kZAxis) * OdGeMatrix3d::scaling(m_scale);
}

OdResult OdDbUnderlayReference::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  // The whole placement is transformed as one matrix, then taken apart again into position,
  // normal, scale and rotation.
  OdGeMatrix3d m = xform * transform();
  OdGePoint3d o;
  OdGeVector3d xa, ya, za;
  m.getCoordSystem(o, xa, ya, za);
  m_position = o;
  OdGeVector3d n = xa.crossProduct(ya);
  // If the x and y axes collapse onto each other, the former normal is kept.
  if (!n.isZeroLength()) m_normal = n.normal();
  // The factors are lengths and so never negative; the direction of the axes goes into the normal
  // and the rotation.
  m_scale = OdGeScale3d(xa.length(), ya.length(), za.length());
  OdGeVector3d px, py;
  // The rotation is the angle of the new x axis within the plane axes of the new normal, so the
  // normal must be settled first.
  planeAxes(m_normal, px, py);
  m_rotation = normalizeAngle(std::atan2(xa.dotProduct(py), xa.dotProduct(px)));
  return eOk;
}

void OdDbUnderlayReference::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::UnderlayReference)) {
      switch (item->code) {
        case 340: m_def = f.id(*item).stub(); continue;
        case 10: m_position.x = item->d; continue;
        case 20: m_position.y = item->d; continue;
        case 30: m_position.z = item->d; continue;
        case 41: m_scale.sx = item->d; continue;
        case 42: m_scale.sy = item->d; continue;
        case 43: m_scale.sz = item->d; continue;
        // The file gives degrees, while the rotation is kept in radians.
        case 50: m_rotation = OdaToRadian(item->d); continue;
        case 210: m_normal.x = item->d; continue;
        case 220: m_normal.y = item->d; continue;
        case 230: m_normal.z = item->d; continue;
        case 280: m_flags = static_cast<OdInt16>(item->i); continue;
        case 281: m_contrast = static_cast<OdInt16>(item->i); continue;
        case 282: m_fade = static_cast<OdInt16>(item->i); continue;
        case 11: m_clip.append(OdGePoint2d(item->d, 0)); continue;
        case 21: if (!m_clip.isEmpty()) m_clip.last().y = item->d; continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
}

// ---- OLE frames -----------------------------------------------------------------------------

namespace {
// One factory serves every frame; while it is null, getItemHandler builds the plain handler.
OdOleItemHandlerFactory OleItemHandlerFactory = nullptr;
}  // namespace

void odDbSetOleItemHandlerFactory(OdOleItemHandlerFactory factory) { OleItemHandlerFactory = factory; }

OdOleItemHandlerPtr OdDbOleFrame::getItemHandler() const {
  if (OleItemHandlerFactory) {
    OdOleItemHandlerPtr decoded = OleItemHandlerFactory(this);
    // The factory may decline a frame by returning null, and the plain handler below is used then.
    if (decoded.get()) return decoded;
  }
  OdOleItemHandlerPtr h(new OdOleItemHandler);
  auto type = OdOleItemHandler::kEmbedded;
  // Only an OLE 2 frame knows its item type; other frames count as embedded.
  if (auto* ole2 = dynamic_cast<const OdDbOle2Frame*>(this)) type = static_cast<OdOleItemHandler::Type>(ole2->getType());
  h->setData(type, m_data, m_userType);
  return h;
}

bool OdDbOleFrame::dxfInFrame(OdDbDxfFiler& f, const OdDbDxfItem& item, OdDbDxfSub section) {
  if (!f.in(section)) return false;
  switch (item.code) {
    case 70: m_version = static_cast<OdInt16>(item.i); return true;
    case 90: m_data.reserve(item.i > 0 && item.i < (1 << 30) ? static_cast<unsigned>(item.i) : 0); return true;
    // The data may be spread over several 310 groups, which are joined in the order they arrive.
    case 310: m_data.append(f.binary(item)); return true;
    case 1: return true;  // the end marker "OLE"
    default: return false;
  }
}

void OdDbOleFrame::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInFrame(f, *item, OdDbDxfSub::OleFrame)) dxfInEntity(f, *item);
}

void OdDbOle2Frame::position(OdGePoint3d& upperLeft, OdGePoint3d& upperRight, OdGePoint3d& lowerLeft,
                             OdGePoint3d& lowerRight) const {
  upperLeft = m_upperLeft;
  lowerRight = m_lowerRight;
  // Two opposite corners are stored and the others combined from them: (0,5) and (8,0) give (8,5)
  // at the upper right and (0,0) at the lower left. Each takes its z from the corner that supplies
  // its y.
  upperRight = OdGePoint3d(m_lowerRight.x, m_upperLeft.y, m_upperLeft.z);
  lowerLeft = OdGePoint3d(m_upperLeft.x, m_lowerRight.y, m_lowerRight.z);
}

OdResult OdDbOle2Frame::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  // Only the stored corners are moved; position() derives the other two from the result.
  m_upperLeft.transformBy(xform);
  m_lowerRight.transformBy(xform);
  return eOk;
}

OdResult OdDbOle2Frame::subGetGeomExtents(OdGeExtents3d& extents) const {
  // Two opposite corners are enough to span the box.
  extents.addPoint(m_upperLeft);
  extents.addPoint(m_lowerRight);
  return eOk;
}

void OdDbOle2Frame::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::Ole2Frame)) {
      switch (item->code) {
        case 3: m_userType = f.string(*item); continue;
        case 10: m_upperLeft.x = item->d; continue;
        case 20: m_upperLeft.y = item->d; continue;
        case 30: m_upperLeft.z = item->d; continue;
        case 11: m_lowerRight.x = item->d; continue;
        case 21: m_lowerRight.y = item->d; continue;
        case 31: m_lowerRight.z = item->d; continue;
        case 71: m_objectType = static_cast<OdInt16>(item->i); continue;
        case 72: m_tileMode = static_cast<OdInt16>(item->i); continue;
        default: break;
      }
    }
    // The version, data and end marker are read by the shared frame code, and what it declines
    // goes to the entity.
    if (!dxfInFrame(f, *item, OdDbDxfSub::Ole2Frame)) dxfInEntity(f, *item);
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbRasterImage::dxfOutImage(OdDbDxfOutFiler& f, OdDbDxfSub section) const {
  OdDbEntity::dxfOutFields(f);
  // The section is the one difference between a written image and a wipeout.
  f.wrSubclass(section);
  f.wrInt(90, m_version);
  f.wrPoint(10, m_origin);
  f.wrVector(11, m_u);
  f.wrVector(12, m_v);
  f.wrVector2d(13, m_size);
  f.wrId(340, OdDbObjectId(m_def));
  f.wrInt(70, m_display);
  f.wrInt(280, m_clipping);
  f.wrInt(281, m_brightness);
  f.wrInt(282, m_contrast);
  f.wrInt(283, m_fade);
  // The inverted clip flag is written only for file versions from vAC24 on.
  if (f.dwgVersion() >= OdDb::vAC24) f.wrBool(290, m_clipInverted);
  f.wrId(360, OdDbObjectId(m_reactor));
  f.wrInt(71, m_clipType);
  // The count goes before the points so that a reader can reserve space for them.
  f.wrInt(91, static_cast<OdInt64>(m_clip.size()));
  for (const OdGePoint2d& p : m_clip) f.wrPoint2d(14, p);
}

void OdDbRasterImage::dxfOutFields(OdDbDxfOutFiler& f) const { dxfOutImage(f, OdDbDxfSub::RasterImage); }

void OdDbWipeout::dxfOutFields(OdDbDxfOutFiler& f) const { dxfOutImage(f, OdDbDxfSub::Wipeout); }

void OdDbUnderlayReference::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::UnderlayReference);
  f.wrId(340, OdDbObjectId(m_def));
  f.wrPoint(10, m_position);
  // A factor of 1 is left out, each axis for itself: a scale of (2, 1, 1) writes group 41 alone.
  if (m_scale.sx != 1) f.wrDouble(41, m_scale.sx);
  if (m_scale.sy != 1) f.wrDouble(42, m_scale.sy);
  if (m_scale.sz != 1) f.wrDouble(43, m_scale.sz);
  if (m_rotation != 0) f.wrAngle(50, m_rotation);
  f.wrNormal(m_normal);
  f.wrInt(280, m_flags);
  f.wrInt(281, m_contrast);
  f.wrInt(282, m_fade);
  for (const OdGePoint2d& p : m_clip) f.wrPoint2d(11, p);
}

void OdDbOleFrame::dxfOutFrame(OdDbDxfOutFiler& f) const {
  f.wrInt(90, static_cast<OdInt64>(m_data.size()));
  // A frame without data still writes its size of 0 and the end marker, but no 310 group.
  if (!m_data.isEmpty()) f.wrBinary(310, m_data.asArrayPtr(), m_data.size());
  f.wrText(1, "OLE");
}

void OdDbOleFrame::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::OleFrame);
  f.wrInt(70, m_version);
  dxfOutFrame(f);
}

void OdDbOle2Frame::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Ole2Frame);
  f.wrInt(70, m_version);
  f.wrString(3, m_userType);
  f.wrPoint(10, m_upperLeft);
  f.wrPoint(11, m_lowerRight);
  f.wrInt(71, m_objectType);
  f.wrInt(72, m_tileMode);
  // The data comes last, after the frame's own fields, and closes with the end marker.
  dxfOutFrame(f);
}
