/*
 * Holds a multiline text: its attachment and direction, its box, its columns and its DXF form. The
 * column layout can come from three places, namely plain groups, an embedded object or extended
 * data, and m_columnSource records which one, so that the writer sends out only the plain form
 * itself. After reading, composeForLoad() passes the column width on to linked texts, and
 * getBoundingPoints() uses that width ahead of a text's own. The extents are built from those
 * bounding points.
 */
#include "kit/db/DbMText.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbText.h"
#include "kit/db/OdMTextParser.h"

ODRX_DEFINE_MEMBERS(OdDbMText, OdDbEntity, L"MTEXT")

using namespace OdDbGeomUtil;

void OdDbMText::setTextHeight(double height) {
  // Written as a negation so that NaN is refused too; height <= 0 would let it through. The check
  // comes before the write check, so bad input leaves the text untouched.
  if (!(height > 0)) throw OdError(eInvalidInput, L"a text height must be above 0");
  assertWriteEnabled();
  m_textHeight = height;
}

void OdDbMText::setAttachment(AttachmentPoint attachment) {
  if (attachment < kTopLeft || attachment > kBottomRight) throw OdError(eInvalidInput, L"attachment point");
  assertWriteEnabled();
  m_attachment = static_cast<OdInt16>(attachment);
}

// Attachments run row by row from 1 at the top left to 9 at the bottom right, so the remainder by
// 3 is the column. Attachment 6 gives 5 % 3 = 2, which is right. A stored value below 1 counts as
// 1. The cast relies on left, centre and right being 0, 1 and 2.
OdDb::TextHorzMode OdDbMText::horizontalMode() const {
  return static_cast<OdDb::TextHorzMode>((std::max<int>(m_attachment, 1) - 1) % 3);
}

void OdDbMText::setHorizontalMode(OdDb::TextHorzMode mode) {
  if (mode < OdDb::kTextLeft || mode > OdDb::kTextRight) throw OdError(eInvalidInput, L"horizontal mode of a multiline text");
  // The row is kept and only the column changes: attachment 8 has row 2, and setting it to right
  // gives 2 * 3 + 2 + 1 = 9.
  int row = (std::max<int>(m_attachment, 1) - 1) / 3;
  setAttachment(static_cast<AttachmentPoint>(row * 3 + mode + 1));
}

OdDb::TextVertMode OdDbMText::verticalMode() const {
  int row = (std::max<int>(m_attachment, 1) - 1) / 3;  // 0 top, 1 middle, 2 bottom
  return row == 0 ? OdDb::kTextTop : row == 1 ? OdDb::kTextVertMid : OdDb::kTextBottom;
}

void OdDbMText::setVerticalMode(OdDb::TextVertMode mode) {
  int row;
  switch (mode) {
    case OdDb::kTextTop: row = 0; break;
    case OdDb::kTextVertMid: row = 1; break;
    // A multiline text has no baseline row, so the base mode becomes bottom, and verticalMode()
    // reports it as bottom afterwards.
    case OdDb::kTextBottom: case OdDb::kTextBase: row = 2; break;
    default: throw OdError(eInvalidInput, L"vertical mode of a multiline text");
  }
  // The column survives the change of row: attachment 2 is in column 1, and setting it to bottom
  // gives 2 * 3 + 1 + 1 = 8.
  int column = (std::max<int>(m_attachment, 1) - 1) % 3;
  setAttachment(static_cast<AttachmentPoint>(row * 3 + column + 1));
}

// Measures the direction against the two axes of the text's plane. Its length does not matter,
// because atan2 depends only on the ratio and the signs of the two projections.
double OdDbMText::rotation() const {
  OdGeVector3d x, y;
  planeAxes(m_normal, x, y);
  return normalizeAngle(std::atan2(m_direction.dotProduct(y), m_direction.dotProduct(x)));
}

void OdDbMText::setRotation(double angle) {
  assertWriteEnabled();
  OdGeVector3d x, y;
  planeAxes(m_normal, x, y);
  // Builds a unit vector from the same axes that rotation() measures against, so the two methods
  // agree for any normal.
  m_direction = x * std::cos(angle) + y * std::sin(angle);
}

OdDbObjectId OdDbMText::textStyle() const {
  // A text without a style of its own uses the database's standard style; a text outside a
  // database gets a null id.
  if (m_style) return OdDbObjectId(m_style);
  OdDbDatabase* db = database();
  return db ? db->getTextStyleStandardId() : OdDbObjectId();
}

void OdDbMText::setLineSpacingFactor(double factor) {
  // Both limits are allowed: 0.25 and 4.0 themselves pass.
  if (factor < 0.25 || factor > 4.0) throw OdError(eInvalidInput, L"line spacing factor outside 0.25..4");
  assertWriteEnabled();
  m_spacingFactor = factor;
}

void OdDbMText::setBackgroundFill(bool on) {
  assertWriteEnabled();
  // Bit 1 switches the fill on and the other bits stay as they are: flags of 3 become 2 when the
  // fill goes off, which keeps the colour choice made by setUseBackgroundColor().
  m_bgFlags = on ? (m_bgFlags | 1) : (m_bgFlags & ~1);
}

void OdDbMText::setUseBackgroundColor(bool on) {
  assertWriteEnabled();
  m_bgFlags = on ? (m_bgFlags | 2) : (m_bgFlags & ~2);
}

void OdDbMText::setBackgroundFillColor(const OdCmColor& color) {
  assertWriteEnabled();
  m_bgColor = color.entityColor();
}

OdString OdDbMText::text() const { return plainText(m_contents); }

// The one reader of the inline codes, which the text kit lays out from as well.
OdString OdDbMText::plainText(const OdString& contents) { return odMTextPlainText(contents); }

// Gives the corners as bottom left, bottom right, top left, top right. An installed measuring
// function is asked first; without one, or if it does not return four points, the box is estimated
// from the stored sizes and the plain text.
void OdDbMText::getBoundingPoints(OdGePoint3dArray& points) const {
  points.clear();
  if (OdDbTextBoundsFn fn = odDbTextBoundsFn()) {
    fn(this, points);
    if (points.size() == 4) return;
    // Drops a partial answer, since the estimate below appends to the same array.
    points.clear();
  }
  OdString plain = text();
  int lines = 1, longest = 0, current = 0;
  // Counts the lines and the longest of them in characters: "ab", a line break and "cde" give 2
  // lines and a longest of 3.
  for (OdChar c : plain.str()) {
    if (c == L'\n') { ++lines; current = 0; continue; }
    longest = std::max(longest, ++current);
  }
  double reference = m_linkedColumnWidth > 0 ? m_linkedColumnWidth : m_width;
  // The width is the first of these that is above 0: the linked column's width, the text's own
  // width, the measured width; failing those, 0.6 of the height per character. With height 2 and 5
  // characters that is 6.
  double w = reference > 0 ? reference : (m_actualWidth > 0 ? m_actualWidth : 0.6 * m_textHeight * longest);
  // Without a measured height, each further line adds 5/3 of the text height times the spacing
  // factor. Height 3 with two lines and factor 1 gives 3 * (1 + 5/3) = 8.
  double h = m_actualHeight > 0 ? m_actualHeight : m_textHeight * (1 + (lines - 1) * 5.0 / 3.0 * m_spacingFactor);
  OdGeVector3d dir = m_direction.isZeroLength() ? OdGeVector3d::kXAxis : m_direction.normal();
  OdGeVector3d n = m_normal.isZeroLength() ? OdGeVector3d::kZAxis : m_normal.normal();
  OdGeVector3d up = n.crossProduct(dir).normal();
  int column = (std::max<int>(m_attachment, 1) - 1) % 3, row = (std::max<int>(m_attachment, 1) - 1) / 3;
  // The location is the attachment point, so the top left corner is found by going back half a
  // width per column and up half a height per row. Attachment 5 with a box of 10 by 4 moves 5 to
  // the left and 2 up.
  OdGePoint3d topLeft = m_location - dir * (w * column / 2.0) + up * (h * row / 2.0);
  points.append(topLeft - up * h);
  points.append(topLeft - up * h + dir * w);
  points.append(topLeft);
  points.append(topLeft + dir * w);
}

// Maps the location and the ends of two unit vectors, then derives the new axes from the
// differences. The normal is their cross product, so a mirroring in the text's plane reverses it
// and direction and normal stay consistent.
OdResult OdDbMText::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  OdGePoint3d p = m_location, dirEnd = m_location + m_direction.normal();
  OdGeVector3d up = m_normal.normal().crossProduct(m_direction.normal());
  OdGePoint3d upEnd = m_location + up;
  p.transformBy(xform);
  dirEnd.transformBy(xform);
  upEnd.transformBy(xform);
  OdGeVector3d d = dirEnd - p, u = upEnd - p;
  m_location = p;
  OdGeVector3d n = d.crossProduct(u);
  // A matrix that flattens the two axes onto one line gives no usable normal, so the old one is
  // kept.
  if (!n.isZeroLength()) m_normal = n.normal();
  // The up vector had length 1, so its new length is the scale factor for height and widths: a
  // uniform scale of 2 turns a height of 2.5 into 5. A factor of 0 is skipped, as it would wipe
  // out the sizes.
  double s = u.length();
  if (!d.isZeroLength()) m_direction = d.normal();
  if (s > 0) {
    m_textHeight *= s;
    m_width *= s;
    m_actualHeight *= s;
    m_actualWidth *= s;
  }
  return eOk;
}

OdResult OdDbMText::subGetGeomExtents(OdGeExtents3d& extents) const {
  OdGePoint3dArray pts;
  getBoundingPoints(pts);
  for (const OdGePoint3d& p : pts) extents.addPoint(p);
  // The bounding points are four in every case, measured or estimated, so there is no empty result
  // to report.
  return eOk;
}

// Collects the groups first and settles what depends on several of them after the loop: leftover
// contents, the column count, line breaks and the direction. That way the order of the groups
// matters less.
void OdDbMText::dxfInFields(OdDbDxfFiler& f) {
  std::wstring chunks;
  bool columns = false, embedded = false;
  double totalWidth = 0;
  while (const OdDbDxfItem* item = f.next()) {
    // From a 101 group on (the embedded object with the columns of newer files) everything up to
    // the extended data is kept as read; the columns are read from it as well.
    if (item->code == 101) {
      embedded = true;
      m_columnSource = kColumnsFromEmbeddedObject;
    } else if (item->code == 1001) {
      embedded = false;
    }
    if (embedded) {
      f.keep(*item);
      // Embedded codes reuse the numbers of the main section, such as 71 for the column type
      // instead of the attachment, so they must not reach the switch below.
      readEmbeddedColumns(*item, totalWidth);
      continue;
    }
    if (f.in(OdDbDxfSub::MText)) {
      switch (item->code) {
        case 10: m_location.x = item->d; continue;
        case 20: m_location.y = item->d; continue;
        case 30: m_location.z = item->d; continue;
        case 40: m_textHeight = item->d; continue;
        case 41: m_width = item->d; continue;
        case 46: m_definedHeight = item->d; continue;
        case 71: m_attachment = static_cast<OdInt16>(item->i); continue;
        case 72: m_flow = static_cast<OdInt16>(item->i); continue;
        case 3: chunks += f.string(*item).str(); continue;
        // Long contents arrive as several 3 groups followed by a closing 1. The pieces are joined
        // here and the buffer is emptied, so they cannot be added a second time.
        case 1: m_contents = OdString(chunks + f.string(*item).str()); chunks.clear(); continue;
        case 7: m_style = f.textStyle(*item).stub(); continue;
        case 210: m_normal.x = item->d; continue;
        case 220: m_normal.y = item->d; continue;
        case 230: m_normal.z = item->d; continue;
        case 11: m_direction.x = item->d; continue;
        case 21: m_direction.y = item->d; continue;
        case 31: m_direction.z = item->d; continue;
        case 42: m_actualWidth = item->d; continue;
        case 43: m_actualHeight = item->d; continue;
        case 50:
          // Code 50 is the rotation until a 75 has announced columns; after that it belongs to the
          // columns and is passed to the base class.
          if (columns) break;  // column heights
          m_rotationRead = item->d;
          m_hasRotation = true;
          continue;
        case 73: m_spacingStyle = static_cast<OdInt16>(item->i); continue;
        case 44: m_spacingFactor = item->d; continue;
        case 90: m_bgFlags = static_cast<OdInt32>(item->i); continue;
        case 63: m_bgColor.setColorIndex(static_cast<OdInt16>(item->i)); continue;
        case 421: {
          OdUInt32 rgb = static_cast<OdUInt32>(item->i);
          // The colour is packed with red in the high byte and blue in the low one: 0x102030 gives
          // 16, 32 and 48.
          m_bgColor.setRGB(static_cast<OdUInt8>(rgb >> 16), static_cast<OdUInt8>(rgb >> 8), static_cast<OdUInt8>(rgb));
          continue;
        }
        case 45: m_bgScale = item->d; continue;
        case 441: m_bgTransparency.serializeIn(static_cast<OdUInt32>(item->i)); continue;
        case 75: m_columnType = static_cast<OdInt16>(item->i); columns = true; continue;
        case 76: m_columnCount = static_cast<OdInt16>(item->i); continue;
        case 48: m_columnWidth = item->d; continue;
        case 49: m_columnGutter = item->d; continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
  // If the closing group 1 is missing, the collected pieces are still added and the text is not
  // lost.
  if (!chunks.empty()) m_contents = OdString(m_contents.str() + chunks);
  if (m_columnSource == kColumnsFromEmbeddedObject) {
    // Dynamic columns of automatic height leave their number out: it follows from the total
    // width, which holds that many columns and the gutters between them.
    if (m_columnCount <= 0 && !m_columnHeights.empty()) m_columnCount = static_cast<OdInt16>(m_columnHeights.size());
    // Adding one gutter to the total makes every column a full step: three columns of 6 with
    // gutters of 2 take 22, and (22 + 2) / 8 = 3. The tests keep out a step near zero, and the
    // clamp keeps the count within 16 bits.
    double step = m_columnWidth + m_columnGutter;
    if (m_columnCount <= 0 && totalWidth > 0 && step > 1e-6 && std::isfinite(totalWidth / step))
      m_columnCount = static_cast<OdInt16>(std::clamp(std::round((totalWidth + m_columnGutter) / step), 0.0, 32767.0));
  } else if (m_columnType == kNoColumns) {
    // Reached only if neither an embedded object nor group 75 has supplied columns, so extended
    // data cannot override them.
    readXDataColumns();
  }
  // A line break written as such (binary files can hold one) is a paragraph break: "\P", the
  // only form an ASCII file can hold.
  if (m_contents.find(L'\n') >= 0) {
    // The pair goes first; replacing single line feeds first would leave a stray carriage return
    // before each "\P".
    m_contents.replace(L"\r\n", L"\\P");
    m_contents.replace(L"\n", L"\\P");
  }
  // A rotation angle without a direction gives the direction.
  if (m_hasRotation && m_direction.isEqualTo(OdGeVector3d::kXAxis)) {
    OdGeVector3d x, y;
    // Done after the loop because the plane's axes depend on the normal, which may be read after
    // the angle.
    planeAxes(m_normal, x, y);
    m_direction = x * std::cos(m_rotationRead) + y * std::sin(m_rotationRead);
  }
}

// The embedded object: 41 the defined height, 42 the total width, 44 the column width, 45 the
// gutter, 71 the column type, 72 the number of columns (of heights), 73 automatic height, 74
// reversed flow, 46 the height of each column.
void OdDbMText::readEmbeddedColumns(const OdDbDxfItem& item, double& totalWidth) {
  switch (item.code) {
    // A height already read from group 46 of the main section stays in force.
    case 41: if (m_definedHeight == 0) m_definedHeight = item.d; break;
    case 42: totalWidth = item.d; break;
    case 44: m_columnWidth = item.d; break;
    case 45: m_columnGutter = item.d; break;
    case 71: m_columnType = static_cast<OdInt16>(item.i); break;
    case 72: m_columnCount = static_cast<OdInt16>(item.i); break;
    case 73: m_columnAutoHeight = item.i != 0; break;
    case 74: m_columnFlowReversed = item.i != 0; break;
    // The number of heights can become the column count, which is a 16-bit value, so the list
    // stops at 32767.
    case 46: if (m_columnHeights.size() < 32767) m_columnHeights.push_back(item.d); break;
    default: break;
  }
}

// Files from 2013 to 2017 keep the columns in the extended data of "ACAD": between
// "ACAD_MTEXT_COLUMN_INFO_BEGIN" and "..._END" pairs of a 1070 group code and its value (75 type,
// 79 automatic height, 76 count, 78 reversed flow, 48 width, 49 gutter; 50 a count of 1040
// heights that follow); between "ACAD_MTEXT_COLUMNS_BEGIN" and "..._END" the handles (1005) of the
// entities holding the further columns; between "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN" and "..._END"
// the defined height (1040).
void OdDbMText::readXDataColumns() {
  const OdDbDxfGroupArray* x = xDataGroups();
  if (!x) return;
  size_t i = 0, n = x->size();
  while (i < n && !((*x)[i].code == 1001 && (*x)[i].text == "ACAD")) ++i;
  if (i == n) return;
  enum { kNone, kInfo, kLinked, kHeight } block = kNone;
  bool found = false;
  int key = -1, heightsLeft = 0, linked = 0;
  double definedHeight = 0;
  // Starts just after the application name and stops at the next 1001, where another application's
  // data begins.
  for (++i; i < n && (*x)[i].code != 1001; ++i) {
    const OdDbDxfGroup& g = (*x)[i];
    if (g.code == 1000) {
      if (g.text == "ACAD_MTEXT_COLUMN_INFO_BEGIN") block = kInfo, found = true;
      else if (g.text == "ACAD_MTEXT_COLUMNS_BEGIN") block = kLinked;
      else if (g.text == "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN") block = kHeight;
      else block = kNone;  // an end marker or another application's data
      // A new marker also forgets a half-read pair and heights still expected, so nothing carries
      // over from one block into the next.
      key = -1;
      heightsLeft = 0;
      continue;
    }
    bool number = g.code == 1070 || g.code == 1071 || g.code == 1040;
    double value = g.code == 1040 ? g.d : static_cast<double>(g.i);
    if (block == kLinked) {
      if (g.code == 1005) {
        // Every handle group counts as a linked column, but only non-zero handles are stored to be
        // looked up later.
        ++linked;
        if (g.h) m_linkedHandles.push_back(g.h);
      }
      continue;
    }
    if (block == kHeight) {
      if (g.code == 1040) definedHeight = g.d;
      continue;
    }
    if (block != kInfo || !number) continue;
    if (heightsLeft > 0) {
      if (g.code == 1040) {
        m_columnHeights.push_back(g.d);
        --heightsLeft;
        continue;
      }
      // This group is not a height, so the list ends early and the same group is handled as the
      // next key.
      heightsLeft = 0;  // fewer heights than announced
    }
    // Keys and values alternate: a 76 followed by a 3 first sets key to 76, then stores 3 as the
    // column count and resets key to -1 for the next pair.
    if (key < 0) {
      key = static_cast<int>(value);
      continue;
    }
    switch (key) {
      case 75: m_columnType = static_cast<OdInt16>(value); break;
      case 79: m_columnAutoHeight = value != 0; break;
      case 76: m_columnCount = static_cast<OdInt16>(value); break;
      case 78: m_columnFlowReversed = value != 0; break;
      case 48: m_columnWidth = value; break;
      case 49: m_columnGutter = value; break;
      case 50: heightsLeft = std::clamp(static_cast<int>(value), 0, 32767); break;
      default: break;
    }
    key = -1;
  }
  // Handles without a column description are of no use, so they are dropped and composeForLoad()
  // has nothing to resolve.
  if (!found) {
    m_linkedHandles.clear();
    return;
  }
  m_columnSource = kColumnsFromXData;
  m_linkedColumns = linked;
  if (m_definedHeight == 0) m_definedHeight = definedHeight;
}

// Must run once the linked texts have been loaded, because it looks them up by handle; a handle
// that leads to no object is passed over.
void OdDbMText::composeForLoad(OdDbDatabase* db) {
  if (!db || m_linkedHandles.empty() || m_columnType == kNoColumns) return;
  // Without a positive, finite width there is nothing to pass on; the negated test also stops NaN.
  if (!(m_columnWidth > 0) || !std::isfinite(m_columnWidth)) return;
  for (OdUInt64 h : m_linkedHandles) {
    OdDbStub* stub = db->getOdDbObjectId(OdDbHandle(h), false).stub();
    auto* column = stub ? dynamic_cast<OdDbMText*>(stub->object) : nullptr;
    // Only a plain text of the same block: never the text itself nor another main text.
    if (!column || column == this || column->m_columnType != kNoColumns || column->ownerId() != ownerId()) continue;
    // Stored apart from m_width, so the box follows the column while dxfOutFields() still writes
    // the text's own width.
    column->m_linkedColumnWidth = m_columnWidth;
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbMText::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::MText);
  f.wrPoint(10, m_location);
  f.wrDouble(40, m_textHeight);
  f.wrDouble(41, m_width);
  // From vAC21 on the defined height is written even when it is 0; for older versions only when it
  // is set.
  if (m_definedHeight != 0 || f.dwgVersion() >= OdDb::vAC21) f.wrDouble(46, m_definedHeight);
  f.wrInt(71, m_attachment);
  f.wrInt(72, m_flow);
  // The contents in pieces of at most 250 bytes (3 groups), the last one in group 1; a piece
  // never ends inside a character.
  std::string piece;
  const OdChar* s = m_contents.c_str();
  int n = m_contents.getLength();
  for (int i = 0; i < n; ++i) {
    // Characters differ in encoded length, so each is encoded alone and then measured. A piece of
    // 248 bytes and a character of 3 would make 251, so the piece is written out and the character
    // starts the next one.
    std::string bytes = f.encode(OdString(s + i, 1));
    if (piece.size() + bytes.size() > 250) {
      f.wrEncoded(3, piece);
      piece.clear();
    }
    piece += bytes;
  }
  // Written even when empty, since the reader needs a group 1 to close the contents.
  f.wrEncoded(1, piece);
  if (m_style) f.wrName(7, OdDbObjectId(m_style), L"Standard");
  f.wrNormal(m_normal);
  if (!(m_direction.x == 1 && m_direction.y == 0 && m_direction.z == 0)) f.wrVector(11, m_direction);
  if (m_actualWidth != 0) f.wrDouble(42, m_actualWidth);
  if (m_actualHeight != 0) f.wrDouble(43, m_actualHeight);
  f.wrInt(73, m_spacingStyle);
  f.wrDouble(44, m_spacingFactor);
  if (m_bgFlags && f.dwgVersion() >= OdDb::vAC18) {
    f.wrInt(90, m_bgFlags);
    OdInt16 index = m_bgColor.colorIndex();
    // Indexes outside 1 to 255 are written as 256. A true colour follows in group 421, where the
    // mask keeps only its 24 colour bits.
    f.wrInt(63, index >= 1 && index <= 255 ? index : 256);
    if (m_bgColor.isByColor()) f.wrInt(421, static_cast<OdInt64>(m_bgColor.color() & 0xFFFFFF));
    f.wrDouble(45, m_bgScale);
    f.wrInt(441, static_cast<OdInt32>(m_bgTransparency.serializeOut()));
  }
  // Columns that came from an embedded object or extended data are not repeated here as plain
  // groups, which would describe them twice.
  if (m_columnType != kNoColumns && m_columnSource == kColumnsFromGroups) {
    f.wrInt(75, m_columnType);
    f.wrInt(76, m_columnCount);
    f.wrDouble(48, m_columnWidth);
    f.wrDouble(49, m_columnGutter);
  }
}
