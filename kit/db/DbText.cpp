/*
 * Implements single-line text and the attributes and attribute definitions built on it: checked
 * setters, geometry and DXF input and output. When reading, each group goes to the text handler
 * first and to the entity handler if that declines it. The points are turned into world
 * coordinates after the last group, because the normal may follow them; writing converts them
 * back. Attributes share this path but look at their own section first, where some codes have
 * another meaning. Bounds come from a function installed for the whole process, or from an
 * estimate.
 */
#include "kit/db/DbText.h"

#include <atomic>
#include <cmath>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbTables.h"

ODRX_DEFINE_MEMBERS(OdDbText, OdDbEntity, L"TEXT")
ODRX_DEFINE_MEMBERS(OdDbAttributeDefinition, OdDbText, L"ATTDEF")
ODRX_DEFINE_MEMBERS(OdDbAttribute, OdDbText, L"ATTRIB")

using namespace OdDbGeomUtil;

namespace {
// Atomic, so that one thread may install the function while others measure text. Null selects the
// estimate in getBoundingPoints.
std::atomic<OdDbTextBoundsFn> g_boundsFn{nullptr};
}

void odDbSetTextBoundsFn(OdDbTextBoundsFn fn) { g_boundsFn = fn; }
OdDbTextBoundsFn odDbTextBoundsFn() { return g_boundsFn.load(); }

void OdDbText::setHeight(double height) {
  // Written as a negated comparison so that NaN is refused along with 0 and negative heights. It
  // comes before any change, so a refused call leaves the text as it was.
  if (!(height > 0)) throw OdError(eInvalidInput, L"a text height must be above 0");
  assertWriteEnabled();
  m_height = height;
}

void OdDbText::setWidthFactor(double factor) {
  if (!(factor > 0)) throw OdError(eInvalidInput, L"a width factor must be above 0");
  assertWriteEnabled();
  m_widthFactor = factor;
}

void OdDbText::setOblique(double angle) {
  // Angles are kept in (-pi, pi]; the limit is 85 degrees either way.
  double a = std::remainder(angle, Oda2PI);
  // The remainder makes equivalent angles pass: 350 degrees is tested as -10. The small tolerance
  // keeps an exact 85 degrees from failing through rounding.
  if (std::fabs(a) > OdaToRadian(85) + 1e-12) throw OdError(eInvalidInput, L"an obliquing angle must lie within 85 degrees");
  assertWriteEnabled();
  m_oblique = angle;
}

OdDbObjectId OdDbText::textStyle() const {
  // A null style stands for the database's Standard style. The fallback is not stored, and a text
  // outside a database gets a null id.
  if (m_style) return OdDbObjectId(m_style);
  OdDbDatabase* db = database();
  return db ? db->getTextStyleStandardId() : OdDbObjectId();
}

void OdDbText::setHorizontalMode(OdDb::TextHorzMode mode) {
  // An enum variable can hold a number outside its named values, so both ends are tested before it
  // is narrowed to 16 bits.
  if (mode < OdDb::kTextLeft || mode > OdDb::kTextFit) throw OdError(eInvalidInput, L"horizontal text mode");
  assertWriteEnabled();
  m_horz = static_cast<OdInt16>(mode);
}

void OdDbText::setVerticalMode(OdDb::TextVertMode mode) {
  if (mode < OdDb::kTextBase || mode > OdDb::kTextTop) throw OdError(eInvalidInput, L"vertical text mode");
  assertWriteEnabled();
  m_vert = static_cast<OdInt16>(mode);
}

void OdDbText::getBoundingPoints(OdGePoint3dArray& points) const {
  points.clear();
  if (OdDbTextBoundsFn fn = odDbTextBoundsFn()) {
    fn(this, points);
    // The installed function declines by leaving any number of points other than four; they are
    // dropped so that the estimate starts from an empty array.
    if (points.size() == 4) return;
    points.clear();
  }
  // An estimate: characters as wide as 0.6 of the height, from the insertion point.
  double width = 0.6 * m_height * m_widthFactor * m_text.getLength();
  OdGeVector3d x, y;
  planeAxes(m_normal, x, y);
  OdGeVector3d dir = x * std::cos(m_rotation) + y * std::sin(m_rotation);
  OdGeVector3d up = m_normal.normal().crossProduct(dir).normal();
  OdGePoint3d base = m_position;
  // The order is lower left, lower right, upper left, upper right, not a walk round the outline.
  // Five characters of height 2 and width factor 1 are 6 wide, giving (0,0), (6,0), (0,2) and
  // (6,2) at the origin.
  points.append(base);
  points.append(base + dir * width);
  points.append(base + up * m_height);
  points.append(base + dir * width + up * m_height);
}

OdResult OdDbText::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  OdGeVector3d x, y;
  planeAxes(m_normal, x, y);
  OdGeVector3d dir = x * std::cos(m_rotation) + y * std::sin(m_rotation);
  OdGeVector3d up = m_normal.normal().crossProduct(dir);
  // The unit directions are carried as end points, so the translation cancels when the moved base
  // point is subtracted below. What remains is the direction and scale of each axis.
  OdGePoint3d p = m_position, dirEnd = m_position + dir, upEnd = m_position + up;
  p.transformBy(xform);
  dirEnd.transformBy(xform);
  upEnd.transformBy(xform);
  m_position = p;
  if (m_hasAlignment) m_alignment.transformBy(xform);
  OdGeVector3d d = dirEnd - p, u = upEnd - p;
  OdGeVector3d n = d.crossProduct(u);
  // If the transform flattens the text to a line or point, there is no new normal and the old one
  // stays.
  if (!n.isZeroLength()) m_normal = n.normal();
  // The axes are taken again because the rotation is measured in the new plane, not the old one.
  planeAxes(m_normal, x, y);
  m_rotation = normalizeAngle(std::atan2(d.dotProduct(y), d.dotProduct(x)));
  double s = u.length();
  if (s > 0) m_height *= s;
  // The height takes the scale along the up direction, so the factor takes just the ratio.
  // Doubling X alone keeps the height and doubles the factor; a uniform scale of 3 triples the
  // height and keeps the factor.
  if (d.length() > 0 && s > 0) m_widthFactor *= d.length() / s;
  return eOk;
}

OdResult OdDbText::getGripPoints(OdGePoint3dArray& points) const {
  points.append(m_position);
  if (!isDefaultAlignment()) points.append(alignmentPoint());
  return eOk;
}

OdResult OdDbText::subGetGeomExtents(OdGeExtents3d& extents) const {
  OdGePoint3dArray pts;
  getBoundingPoints(pts);
  // The box is extended, not reset, so a caller can gather several entities in one.
  for (const OdGePoint3d& p : pts) extents.addPoint(p);
  return pts.isEmpty() ? eInvalidExtents : eOk;
}

bool OdDbText::dxfInText(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  // The same codes mean other things in other sections, so false hands the group back for the
  // entity handler to try.
  if (!f.in(OdDbDxfSub::Text)) return false;
  switch (item.code) {
    case 10: m_position.x = item.d; return true;
    case 20: m_position.y = item.d; return true;
    case 30: m_position.z = item.d; return true;
    // Any one coordinate marks the point as given, even when it is 0, since a zero value could not
    // be told from a missing point.
    case 11: m_alignment.x = item.d; m_hasAlignment = true; return true;
    case 21: m_alignment.y = item.d; m_hasAlignment = true; return true;
    case 31: m_alignment.z = item.d; m_hasAlignment = true; return true;
    case 40: m_height = item.d; return true;
    case 1: m_text = f.string(item); return true;
    // Files give angles in degrees, memory holds radians: 90 becomes about 1.5708.
    case 50: m_rotation = OdaToRadian(item.d); return true;
    case 41: m_widthFactor = item.d; return true;
    case 51: m_oblique = OdaToRadian(item.d); return true;
    case 7: m_style = f.textStyle(item).stub(); return true;
    case 71: m_generation = static_cast<OdInt16>(item.i); return true;
    case 72: m_horz = static_cast<OdInt16>(item.i); return true;
    case 73: m_vert = static_cast<OdInt16>(item.i); return true;
    case 39: m_thickness = item.d; return true;
    case 210: m_normal.x = item.d; return true;
    case 220: m_normal.y = item.d; return true;
    case 230: m_normal.z = item.d; return true;
    default: return false;
  }
}

void OdDbText::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInText(f, *item)) dxfInEntity(f, *item);
  // Must follow the loop and run once per read: it needs the final normal, and a second run would
  // convert the points again.
  pointsToWorld();
}

void OdDbText::pointsToWorld() {
  // The file gives both points in the text's plane: keep them in world coordinates.
  if (!isWorldZ(m_normal)) {
    m_position = ocsToWcs(m_normal, m_position);
    if (m_hasAlignment) m_alignment = ocsToWcs(m_normal, m_alignment);
  }
}

// ---- Attribute definitions and attributes ---------------------------------------------------

void OdDbText::dxfInAttribute(OdDbDxfFiler& f, OdDbDxfSub section, AttributeFields& att, OdString* prompt) {
  bool mtextPart = false;
  while (const OdDbDxfItem* item = f.next()) {
    // A multiline attribute embeds an MText after a 101 group: kept as read.
    if (item->code == 101) mtextPart = true;
    // From the 101 group on, everything is kept unread. The embedded MText reuses codes such as
    // 10, 40 and 1, which would otherwise overwrite this text's own position, height and string.
    if (mtextPart) {
      att.isMText = true;
      f.keep(*item);
      continue;
    }
    // Tested before dxfInText because 73 is the field length here but the vertical mode in a plain
    // text. A continue ends the group; a break lets the general handlers try it.
    if (f.in(section)) {
      switch (item->code) {
        case 3:
          if (!prompt) break;
          *prompt = f.string(*item);
          continue;
        case 2: att.tag = f.string(*item); continue;
        case 70: att.flags = static_cast<OdInt16>(item->i); continue;
        case 73: att.fieldLength = static_cast<OdInt16>(item->i); continue;
        case 74: m_vert = static_cast<OdInt16>(item->i); continue;
        case 280:
          // The code can occur twice, as in dxfOutAttribute, which may write a 0 first and the
          // lock as a 1 later. The last one read wins.
          if (f.sub() == section) { att.lockPosition = item->i != 0; continue; }
          break;
        default: break;
      }
    }
    if (!dxfInText(f, *item)) dxfInEntity(f, *item);
  }
  pointsToWorld();
}

void OdDbAttributeDefinition::dxfInFields(OdDbDxfFiler& f) {
  dxfInAttribute(f, OdDbDxfSub::AttributeDefinition, m_att, &m_prompt);
}

void OdDbAttribute::setAttributeFromBlock(const OdDbAttributeDefinition* def, const OdGeMatrix3d& xform) {
  if (!def) return;
  assertWriteEnabled();
  // Copies the text part of the definition, then its attribute fields. The transform has to come
  // last, since the copy replaces the position, height and rotation it works on.
  OdDbText::operator=(*def);
  m_att = def->attributeFields();
  transformBy(xform);
}

void OdDbAttribute::dxfInFields(OdDbDxfFiler& f) { dxfInAttribute(f, OdDbDxfSub::Attribute, m_att, nullptr); }

// ---- Writing --------------------------------------------------------------------------------

void OdDbText::dxfOutText(OdDbDxfOutFiler& f) const {
  f.wrSubclass(OdDbDxfSub::Text);
  if (m_thickness != 0) f.wrDouble(39, m_thickness);
  f.wrPoint(10, wcsToOcs(m_normal, m_position));
  f.wrDouble(40, m_height);
  f.wrString(1, m_text);
  // Values equal to the field's default are left out here and below, which keeps the output short.
  if (m_rotation != 0) f.wrAngle(50, m_rotation);
  if (m_widthFactor != 1) f.wrDouble(41, m_widthFactor);
  if (m_oblique != 0) f.wrAngle(51, m_oblique);
  if (m_style) f.wrName(7, OdDbObjectId(m_style), L"Standard");
  if (m_generation) f.wrInt(71, m_generation);
  if (m_horz) f.wrInt(72, m_horz);
  // Written when a point was given or when the alignment mode needs one, so a stored point
  // survives even with default alignment.
  if (m_hasAlignment || !isDefaultAlignment()) f.wrPoint(11, wcsToOcs(m_normal, alignmentPoint()));
  f.wrNormal(m_normal);
}

void OdDbText::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  dxfOutText(f);
  // A plain text has a second section of the same name for its vertical mode. It is kept out of
  // dxfOutText because attributes write that mode as 74 in their own section.
  f.wrSubclass(OdDbDxfSub::Text);
  if (m_vert) f.wrInt(73, m_vert);
}

void OdDbText::dxfOutAttribute(OdDbDxfOutFiler& f, OdDbDxfSub section, const AttributeFields& att,
                               const OdString* prompt) const {
  OdDbEntity::dxfOutFields(f);
  dxfOutText(f);
  f.wrSubclass(section);
  if (f.dwgVersion() >= OdDb::vAC24) f.wrInt(280, 0);
  if (prompt) f.wrString(3, *prompt);
  f.wrString(2, att.tag);
  f.wrInt(70, att.flags);
  if (att.fieldLength) f.wrInt(73, att.fieldLength);
  if (m_vert) f.wrInt(74, m_vert);
  // Comes after the 0 written above for newer versions, so that a reader taking the last 280 sees
  // the lock.
  if (att.lockPosition && f.dwgVersion() >= OdDb::vAC18) f.wrInt(280, 1);
}

void OdDbAttributeDefinition::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutAttribute(f, OdDbDxfSub::AttributeDefinition, m_att, &m_prompt);
}

void OdDbAttribute::dxfOutFields(OdDbDxfOutFiler& f) const { dxfOutAttribute(f, OdDbDxfSub::Attribute, m_att, nullptr); }
