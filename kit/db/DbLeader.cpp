/*
 * Reads, writes, measures and explodes leaders and multileaders. A leader is read group by group
 * into its fields, and its writer rebuilds the groups from them. A multileader works differently:
 * the reader keeps the raw groups of its section and fills the fields on the side, so a change to
 * a field alone does not alter what is written. explode() turns those fields into simple entities,
 * using blockTransform() to place a block and textFrame() to outline a text.
 */
#include "kit/db/DbLeader.h"

#include <cmath>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"

ODRX_DEFINE_MEMBERS(OdDbLeader, OdDbEntity, L"LEADER")
ODRX_DEFINE_MEMBERS(OdDbMLeader, OdDbEntity, L"MULTILEADER")

using namespace OdDbGeomUtil;

// ---- Leader ---------------------------------------------------------------------------------

OdGePoint3d OdDbLeader::vertexAt(int index) const {
  // The signed check must come before the cast to size_t. It also covers an empty leader:
  // firstVertex() then asks for index 0 and lastVertex() for index -1, and both end in
  // eInvalidIndex.
  if (index < 0 || index >= numVertices()) throw OdError(eInvalidIndex);
  return m_vertices[static_cast<size_t>(index)];
}

OdResult OdDbLeader::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  for (OdGePoint3d& p : m_vertices) p.transformBy(xform);
  m_normal.transformBy(xform);
  // A scaling matrix changes the length of the normal, so it is brought back to length 1. A zero
  // vector has no direction to normalise and is left alone.
  if (!m_normal.isZeroLength()) m_normal.normalize();
  m_horizontal.transformBy(xform);
  return eOk;
}

// Adds the vertices to whatever the caller's box already holds, and the result describes that
// combined box. A leader without vertices gives eInvalidExtents for a fresh box but eOk for one
// that was valid before. The arrow head and the annotation are not counted.
OdResult OdDbLeader::subGetGeomExtents(OdGeExtents3d& extents) const {
  for (const OdGePoint3d& p : m_vertices) extents.addPoint(p);
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}

void OdDbLeader::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // In this switch, continue takes the next group from the filer, while break falls through to
    // dxfInEntity(). Codes not listed here and groups of other subclasses therefore still reach
    // the base class.
    if (f.in(OdDbDxfSub::Leader)) {
      switch (item->code) {
        case 3: m_style = f.dimStyle(*item).stub(); continue;
        case 71: m_arrow = static_cast<OdInt16>(item->i); continue;
        case 72: m_pathType = static_cast<OdInt16>(item->i); continue;
        case 73: m_creation = static_cast<OdInt16>(item->i); continue;
        case 74: m_hookDir = static_cast<OdInt16>(item->i); continue;
        case 75: m_hook = static_cast<OdInt16>(item->i); continue;
        case 40: m_textHeight = item->d; continue;
        case 41: m_textWidth = item->d; continue;
        case 76: continue;  // the vertex count: the vertices say it
        // A 10 opens a new vertex and the 20 and 30 after it complete that vertex. The groups
        // 10=1, 20=2, 10=5, 20=2 give (1,2,0) and (5,2,0). A 20 or 30 ahead of the first 10 has no
        // vertex to go to and is dropped.
        case 10: m_vertices.emplace_back(item->d, 0.0, 0.0); continue;
        case 20: if (!m_vertices.empty()) m_vertices.back().y = item->d; continue;
        case 30: if (!m_vertices.empty()) m_vertices.back().z = item->d; continue;
        case 77: m_color = static_cast<OdInt16>(item->i); continue;
        case 340: m_annotation = f.id(*item).stub(); continue;
        case 210: m_normal.x = item->d; continue;
        case 220: m_normal.y = item->d; continue;
        case 230: m_normal.z = item->d; continue;
        case 211: m_horizontal.x = item->d; continue;
        case 221: m_horizontal.y = item->d; continue;
        case 231: m_horizontal.z = item->d; continue;
        case 212: m_blockOffset.x = item->d; continue;
        case 222: m_blockOffset.y = item->d; continue;
        case 232: m_blockOffset.z = item->d; continue;
        case 213: m_annoOffset.x = item->d; continue;
        case 223: m_annoOffset.y = item->d; continue;
        case 233: m_annoOffset.z = item->d; continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
}

// ---- Multileader ----------------------------------------------------------------------------

int OdDbMLeader::numLeaderLines() const {
  // Lines are counted over all leaders: one leader with two lines and another with one give 3.
  int n = 0;
  for (const Leader& l : m_leaders) n += static_cast<int>(l.lines.size());
  return n;
}

// The product is applied from right to left: the block's base point goes to the origin, then come
// scale, rotation about Z, and the move into the multileader's plane. With base (2,0,0), scale 3,
// no rotation, position (10,5,0) and plane axes X and Y, the block point (3,0,0) becomes (1,0,0),
// then (3,0,0), then (13,5,0). Changing the order would scale or turn the base offset as well.
OdGeMatrix3d OdDbMLeader::blockTransform() const {
  OdGeVector3d x, y;
  planeAxes(m_normal, x, y);
  OdGeMatrix3d plane;
  plane.setCoordSystem(m_blockPosition, x, y, m_normal.isZeroLength() ? OdGeVector3d::kZAxis : m_normal.normal());
  OdGePoint3d base;
  // The stub can exist without its object being there, or can lead to another kind of object; the
  // base point then stays as constructed.
  if (m_block && m_block->object)
    if (auto* btr = dynamic_cast<OdDbBlockTableRecord*>(m_block->object)) base = btr->origin();
  return plane * OdGeMatrix3d::rotation(m_blockRotation, OdGeVector3d::kZAxis) * OdGeMatrix3d::scaling(m_blockScale) *
         OdGeMatrix3d::translation(-base.asVector());
}

// The frame around the text: the text's box widened by the landing gap on every side, as a
// closed polyline in the text's plane.
OdDbPolylinePtr OdDbMLeader::textFrame(const OdDbMText& text) const {
  OdGePoint3dArray box;
  text.getBoundingPoints(box);
  // Without exactly four corners there is no box to widen. The null pointer tells explode() to add
  // no frame.
  if (box.size() != 4) return OdDbPolylinePtr();
  OdGeVector3d n = m_normal.isZeroLength() ? OdGeVector3d::kZAxis : m_normal.normal();
  // Takes away the part of the text direction that points along the normal, so that x lies in the
  // plane. If nothing is left, the direction was parallel to the normal and a perpendicular vector
  // stands in.
  OdGeVector3d x = m_textDirection - n * m_textDirection.dotProduct(n);
  if (x.isZeroLength()) x = n.perpVector();
  x.normalize();
  OdGeVector3d y = n.crossProduct(x).normal();
  // Corners 0 and 3 are opposite each other in the order getBoundingPoints() uses (bottom left,
  // bottom right, top left, top right), so halfway between them is the middle of the box.
  OdGePoint3d centre = box[0] + (box[3] - box[0]) / 2.0;
  // A negative, infinite or NaN gap counts as 0, and the frame then sits on the text's box itself.
  double gap = std::isfinite(m_landingGap) && m_landingGap > 0 ? m_landingGap : 0.0;
  // Corners in turn round the box: each moved away from the centre along both axes.
  OdGeMatrix3d toPlane = OdGeMatrix3d::worldToPlane(n);
  OdDbPolylinePtr frame = OdDbPolyline::createObject();
  frame->setPropertiesFrom(this, false);
  frame->setNormal(n);
  unsigned index = 0;
  // The corners come in rows, so 0, 1, 3, 2 walks round the rim; 0, 1, 2, 3 would cross over
  // itself like a bow tie.
  for (int k : {0, 1, 3, 2}) {
    OdGeVector3d d = box[k] - centre;
    // The sign of each projection tells on which side of the centre the corner lies. With a gap of
    // 1, a box from (0,0) to (10,4) grows to (-1,-1) and (11,5), which makes 12 by 6.
    OdGePoint3d p = box[k] + x * (d.dotProduct(x) < 0 ? -gap : gap) + y * (d.dotProduct(y) < 0 ? -gap : gap);
    OdGePoint3d q = toPlane * p;
    // Polyline vertices hold only x and y in the plane's coordinates; the distance along the
    // normal is stored once, as the elevation, taken from the first corner.
    if (index == 0) frame->setElevation(q.z);
    frame->addVertexAt(index++, OdGePoint2d(q.x, q.y));
  }
  frame->setClosed(true);
  return frame;
}

// Appends the pieces in a fixed order: for each leader its lines and then its dogleg, and after
// all leaders the content. A multileader with nothing to show adds nothing and still returns eOk.
OdResult OdDbMLeader::explode(OdRxObjectPtrArray& entitySet) const {
  for (const Leader& leader : m_leaders) {
    for (const LeaderLine& line : leader.lines) {
      // Line type 0 is invisible. The break ends only the loop over this leader's lines, so the
      // dogleg test below still runs. Splined lines also come out as straight segments.
      if (m_lineType == 0) break;
      // From the arrow tip through the vertices to the landing point.
      std::vector<OdGePoint3d> pts = line.points;
      // pts is a copy, so adding the landing point leaves the stored line as it was. A line with
      // two points gives two segments: tip to second point, and second point to landing.
      pts.push_back(leader.lastPoint);
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        // Coincident neighbours, such as a last vertex already on the landing point, would give a
        // line of zero length.
        if (pts[i].isEqualTo(pts[i + 1])) continue;
        OdDbLinePtr l = OdDbLine::createObject();
        l->setPropertiesFrom(this, false);
        l->setStartPoint(pts[i]);
        l->setEndPoint(pts[i + 1]);
        entitySet.append(OdRxObjectPtr(l.get()));
      }
    }
    // The dogleg needs both switches of the multileader and the leader's own flag, as well as a
    // positive length.
    if (m_landing && m_dogleg && leader.hasDogleg && leader.doglegLength > 0) {
      OdDbLinePtr l = OdDbLine::createObject();
      l->setPropertiesFrom(this, false);
      l->setStartPoint(leader.lastPoint);
      // The direction is normalised first, so the length of the line comes from doglegLength
      // alone.
      l->setEndPoint(leader.lastPoint + leader.doglegDirection.normal() * leader.doglegLength);
      entitySet.append(OdRxObjectPtr(l.get()));
    }
  }
  if (m_contentType == kMTextContent && !m_text.isEmpty()) {
    OdDbMTextPtr text = OdDbMText::createObject();
    text->setPropertiesFrom(this, false);
    text->setContents(m_text);
    text->setLocation(m_textLocation);
    // setTextHeight() throws for a height that is not above 0, so an unread height of 0 leaves the
    // new text with its default.
    if (m_textHeight > 0) text->setTextHeight(m_textHeight);
    text->setWidth(m_textWidth);
    text->setNormal(m_normal);
    text->setDirection(m_textDirection);
    // setAttachment() throws outside 1 to 9; any other stored value keeps the text's own default
    // instead of stopping the explode.
    if (m_textAttachment >= 1 && m_textAttachment <= 9)
      text->setAttachment(static_cast<OdDbMText::AttachmentPoint>(m_textAttachment));
    if (m_textStyle) text->setTextStyle(OdDbObjectId(m_textStyle));
    entitySet.append(OdRxObjectPtr(text.get()));
    if (m_frameText) {
      // The frame is measured from the finished text entity, so this must come after its location,
      // height, width, direction, attachment and style are set.
      OdDbPolylinePtr frame = textFrame(*text);
      if (!frame.isNull()) entitySet.append(OdRxObjectPtr(frame.get()));
    }
  } else if (m_contentType == kBlockContent && m_block) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setPropertiesFrom(this, false);
    ref->setBlockTableRecord(OdDbObjectId(m_block));
    ref->setBlockTransform(blockTransform());
    entitySet.append(OdRxObjectPtr(ref.get()));
  }
  return eOk;
}

OdResult OdDbMLeader::subGetGeomExtents(OdGeExtents3d& extents) const {
  for (const Leader& leader : m_leaders) {
    extents.addPoint(leader.lastPoint);
    for (const LeaderLine& line : leader.lines)
      for (const OdGePoint3d& p : line.points) extents.addPoint(p);
  }
  if (m_contentType == kMTextContent) {
    extents.addPoint(m_textLocation);
    // The text contributes its location and the point one text width along its direction: from
    // (2,3,0) along X with width 10, these are (2,3,0) and (12,3,0). Its height is not counted.
    extents.addPoint(m_textLocation + m_textDirection.normal() * m_textWidth);
  } else if (m_contentType == kBlockContent) {
    extents.addPoint(m_blockPosition);
  }
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}

// Walks the groups with a small state machine, because one code means different things at
// different depths: 40 is the overall scale in the context data but the dogleg length inside a
// leader. Markers such as LEADER{ move the level down and their closing codes move it back up.
void OdDbMLeader::dxfInFields(OdDbDxfFiler& f) {
  // Where the reading stands in the nested context data.
  enum Level { kTop, kContext, kLeader, kLine };
  Level level = kTop;
  // Remembers group 296 of the context data; the block handle in group 341 is taken only once 296
  // has said that there is a block.
  bool hasBlock = false;
  while (const OdDbDxfItem* it = f.next()) {
    // Subclass markers, extended data and 102 groups belong to the entity as a whole, so they go
    // to the base class and are not kept with the multileader's section.
    if (f.sub() != OdDbDxfSub::MLeader || it->code == 100 || it->code == 1001 || it->code == 102) {
      dxfInEntity(f, *it);
      continue;
    }
    // Every group of the multileader is kept; the shape is read on the side.
    f.keep(*it);
    std::string_view v = it->view();
    switch (it->code) {
      // The marker codes go on to the next group even if the text does not match, so they do not
      // reach the property switches below.
      case 300: if (v == "CONTEXT_DATA{") level = kContext; continue;
      case 301: if (v == "}") level = kTop; continue;
      case 302:
        if (level == kContext && v == "LEADER{") {
          level = kLeader;
          m_leaders.emplace_back();
        }
        continue;
      case 303: if (level == kLeader) level = kContext; continue;
      // Code 304 has two uses that only the level tells apart: inside a leader it can open a
      // leader line, and directly in the context data it carries the text contents.
      case 304:
        if (level == kLeader && v == "LEADER_LINE{") {
          level = kLine;
          m_leaders.back().lines.emplace_back();
        } else if (level == kContext) {
          m_text = f.string(*it);
        }
        continue;
      case 305: if (level == kLine) level = kLeader; continue;
      default: break;
    }
    if (level == kLine) {
      // Both calls to back() need a non-empty vector. That holds because kLine is entered only
      // after a leader and then a line have been appended.
      auto& pts = m_leaders.back().lines.back().points;
      if (it->code == 10) pts.emplace_back(it->d, 0.0, 0.0);
      else if (it->code == 20 && !pts.empty()) pts.back().y = it->d;
      else if (it->code == 30 && !pts.empty()) pts.back().z = it->d;
      continue;
    }
    if (level == kLeader) {
      Leader& l = m_leaders.back();
      switch (it->code) {
        case 10: l.lastPoint.x = it->d; break;
        case 20: l.lastPoint.y = it->d; break;
        case 30: l.lastPoint.z = it->d; break;
        case 11: l.doglegDirection.x = it->d; break;
        case 21: l.doglegDirection.y = it->d; break;
        case 31: l.doglegDirection.z = it->d; break;
        case 291: l.hasDogleg = it->i != 0; break;
        case 40: l.doglegLength = it->d; break;
        default: break;
      }
      continue;
    }
    if (level == kContext) {
      switch (it->code) {
        case 40: m_scale = it->d; break;
        case 41: m_textHeight = it->d; break;
        case 140: m_arrowSize = it->d; break;
        case 145: m_landingGap = it->d; break;
        case 340: m_textStyle = f.id(*it).stub(); break;
        case 11: m_normal.x = it->d; break;
        case 21: m_normal.y = it->d; break;
        case 31: m_normal.z = it->d; break;
        case 12: m_textLocation.x = it->d; break;
        case 22: m_textLocation.y = it->d; break;
        case 32: m_textLocation.z = it->d; break;
        case 13: m_textDirection.x = it->d; break;
        case 23: m_textDirection.y = it->d; break;
        case 33: m_textDirection.z = it->d; break;
        case 43: m_textWidth = it->d; break;
        case 171: m_textAttachment = static_cast<OdInt16>(it->i); break;
        case 296: hasBlock = it->i != 0; break;
        case 341: if (hasBlock) m_block = f.id(*it).stub(); break;
        case 15: m_blockPosition.x = it->d; break;
        case 25: m_blockPosition.y = it->d; break;
        case 35: m_blockPosition.z = it->d; break;
        case 16: m_blockScale.sx = it->d; break;
        case 26: m_blockScale.sy = it->d; break;
        case 36: m_blockScale.sz = it->d; break;
        case 46: m_blockRotation = it->d; break;
        default: break;
      }
      continue;
    }
    // The multileader's own properties.
    switch (it->code) {
      case 340: m_style = f.id(*it).stub(); break;
      case 170: m_lineType = static_cast<OdInt16>(it->i); break;
      case 91: {
        // The cast to unsigned keeps all 32 bits of the packed colour when the group's value is
        // negative.
        OdUInt32 c = static_cast<OdUInt32>(it->i);
        m_lineColor.setColor(c);
        break;
      }
      case 341: m_lineTypeId = f.id(*it).stub(); break;
      case 171: m_lineWeight = static_cast<OdInt16>(it->i); break;
      case 290: m_landing = it->i != 0; break;
      case 291: m_dogleg = it->i != 0; break;
      case 342: m_arrowhead = f.id(*it).stub(); break;
      // The context data's arrow size takes precedence; this one fills in only while the size is
      // still 0. The text style (343) and the block (344) follow the same rule with null pointers.
      case 42: if (m_arrowSize == 0) m_arrowSize = it->d; break;
      case 172: m_contentType = static_cast<OdInt16>(it->i); break;
      case 343: if (!m_textStyle) m_textStyle = f.id(*it).stub(); break;
      case 92: m_textColor.setColor(static_cast<OdUInt32>(it->i)); break;
      case 292: m_frameText = it->i != 0; break;
      case 344: if (!m_block) m_block = f.id(*it).stub(); break;
      case 93: m_blockColor.setColor(static_cast<OdUInt32>(it->i)); break;
      default: break;
    }
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbLeader::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Leader);
  f.wrName(3, OdDbObjectId(m_style), L"Standard");
  // Left out when it equals the member's default of 1, because a reader starting from that default
  // ends up with the same value. The path type and the colour below follow the same rule.
  if (m_arrow != 1) f.wrInt(71, m_arrow);
  if (m_pathType != 0) f.wrInt(72, m_pathType);
  f.wrInt(73, m_creation);
  f.wrInt(74, m_hookDir);
  f.wrInt(75, m_hook);
  f.wrDouble(40, m_textHeight);
  f.wrDouble(41, m_textWidth);
  // The count is taken from the vector, so it agrees with the points that follow; the reader
  // itself skips this group.
  f.wrInt(76, static_cast<OdInt64>(m_vertices.size()));
  for (const OdGePoint3d& p : m_vertices) f.wrPoint(10, p);
  if (m_color != 256) f.wrInt(77, m_color);
  f.wrIdOpt(340, OdDbObjectId(m_annotation));
  f.wrNormal(m_normal);
  // A tolerance of zero makes the comparison exact, so even a tiny deviation from the X axis is
  // written and not rounded away. The offsets below are tested in the same way.
  if (!m_horizontal.isEqualTo(OdGeVector3d::kXAxis, OdGeTol(0, 0))) f.wrVector(211, m_horizontal);
  if (!m_blockOffset.isZeroLength(OdGeTol(0, 0))) f.wrVector(212, m_blockOffset);
  if (!m_annoOffset.isZeroLength(OdGeTol(0, 0))) f.wrVector(213, m_annoOffset);
}

void OdDbMLeader::dxfOutFields(OdDbDxfOutFiler& f) const {
  // Every group of the multileader's own section is kept as read.
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::MLeader);
}
