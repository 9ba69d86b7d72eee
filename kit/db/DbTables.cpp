/*
 * Reads, writes and edits the records for layers, line types, text styles, views, viewports,
 * coordinate systems, applications and dimension styles. The record readers share one pattern:
 * dxfInRecord takes the name and flags, a switch takes the codes of the record's own section, and
 * dxfInRest gets what is left, so in the switches "continue" means taken and "break" means passed
 * on. They set fields directly, without the write check and the range checks of the setters. The
 * writers start with dxfOutRecord and leave out some groups for older releases. Layer transparency
 * and description, and a text style's typeface, come from extended data instead.
 */
#include "kit/db/DbTables.h"

#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbViewGroups.h"
#include "kit/kernel/OdCharMapper.h"

ODRX_DEFINE_MEMBERS(OdDbLayerTableRecord, OdDbSymbolTableRecord, L"LAYER")
ODRX_DEFINE_MEMBERS(OdDbLayerTable, OdDbSymbolTable, L"")
ODRX_DEFINE_MEMBERS(OdDbLinetypeTableRecord, OdDbSymbolTableRecord, L"LTYPE")
ODRX_DEFINE_MEMBERS(OdDbLinetypeTable, OdDbSymbolTable, L"")
ODRX_DEFINE_MEMBERS(OdDbTextStyleTableRecord, OdDbSymbolTableRecord, L"STYLE")
ODRX_DEFINE_MEMBERS(OdDbTextStyleTable, OdDbSymbolTable, L"")
ODRX_DEFINE_MEMBERS(OdDbAbstractViewTableRecord, OdDbSymbolTableRecord, L"")
ODRX_DEFINE_MEMBERS(OdDbViewTableRecord, OdDbAbstractViewTableRecord, L"VIEW")
ODRX_DEFINE_MEMBERS(OdDbViewTable, OdDbSymbolTable, L"")
ODRX_DEFINE_MEMBERS(OdDbViewportTableRecord, OdDbAbstractViewTableRecord, L"VPORT")
ODRX_DEFINE_MEMBERS(OdDbViewportTable, OdDbSymbolTable, L"")
ODRX_DEFINE_MEMBERS(OdDbUCSTableRecord, OdDbSymbolTableRecord, L"UCS")
ODRX_DEFINE_MEMBERS(OdDbUCSTable, OdDbSymbolTable, L"")
ODRX_DEFINE_MEMBERS(OdDbRegAppTableRecord, OdDbSymbolTableRecord, L"APPID")
ODRX_DEFINE_MEMBERS(OdDbRegAppTable, OdDbSymbolTable, L"")
ODRX_DEFINE_MEMBERS(OdDbDimStyleTableRecord, OdDbSymbolTableRecord, L"DIMSTYLE")
ODRX_DEFINE_MEMBERS(OdDbDimStyleTable, OdDbSymbolTable, L"")

// ---- Layers ---------------------------------------------------------------------------------

OdDbLayerTableRecord::OdDbLayerTableRecord() { m_color.setColorIndex(7); }

// Bit 1 of the record flags. Only that bit changes, so the external reference bits 16 and 32 in
// the same field survive.
void OdDbLayerTableRecord::setIsFrozen(bool frozen) {
  assertWriteEnabled();
  m_flags = frozen ? (m_flags | 1) : (m_flags & ~1);
}

// Bit 2 means frozen by default in new viewports, apart from the layer's own frozen bit.
void OdDbLayerTableRecord::setVPDFLT(bool frozen) {
  assertWriteEnabled();
  m_flags = frozen ? (m_flags | 2) : (m_flags & ~2);
}

void OdDbLayerTableRecord::setIsLocked(bool locked) {
  assertWriteEnabled();
  m_flags = locked ? (m_flags | 4) : (m_flags & ~4);
}

// Being hidden is part of the name: "Walls" becomes "*Walls", and showing the layer drops the
// first character again. The early return keeps a second call from adding another star or cutting
// off a letter. As a rename it goes through the table's index, and it raises eDuplicateKey when
// another layer has the resulting name.
void OdDbLayerTableRecord::setIsHidden(bool hidden) {
  if (hidden == isHidden()) return;
  setName(hidden ? OdString(L"*") + m_name : m_name.mid(1));
}

OdCmColor OdDbLayerTableRecord::color() const {
  OdCmColor c(m_color);
  if (m_colorNames) c.setNames(m_colorNames->color, m_colorNames->book);
  return c;
}

void OdDbLayerTableRecord::setColor(const OdCmColor& color) {
  assertWriteEnabled();
  // The index read beside an earlier true colour no longer fits. If it stayed, dxfOutFields would
  // write it as group 62 next to the new colour.
  m_trueColorIndex = 0;
  m_color = color.entityColor();
  // ByLayer and ByBlock point to a colour held elsewhere, and a layer is where ByLayer ends, so
  // both become 7.
  if (m_color.isByLayer() || m_color.isByBlock()) m_color.setColorIndex(7);
}

void OdDbLayerTableRecord::setColorIndex(OdInt16 index) {
  assertWriteEnabled();
  // A negative index carries the off state, as in group 62: -3 turns the layer off and gives it
  // colour 3. A positive index does not turn the layer on again.
  if (index < 0) { m_off = true; index = static_cast<OdInt16>(-index); }
  if (index == 0 || index > 255) index = 7;
  m_trueColorIndex = 0;
  m_color.setColorIndex(index);
}

// An unset line type stands for the database's Continuous. The id is null only if there is no
// database to ask or the database gives none.
OdDbObjectId OdDbLayerTableRecord::linetypeObjectId() const {
  if (m_linetype) return OdDbObjectId(m_linetype);
  OdDbDatabase* db = database();
  return db ? db->getLinetypeContinuousId() : OdDbObjectId();
}

// Opaque (alpha 255) unless the extended data says otherwise; with several 1071 values the last
// one counts.
OdCmTransparency OdDbLayerTableRecord::transparency() const {
  OdCmTransparency t;
  t.setAlpha(255);
  OdResBufPtr rb = xData(L"AcCmTransparency");
  for (OdResBufPtr p = rb; !p.isNull(); p = p->next())
    if (p->restype() == 1071) t.serializeIn(static_cast<OdUInt32>(p->getInt32()));
  return t;
}

OdString OdDbLayerTableRecord::description() const {
  OdResBufPtr rb = xData(L"AcAecLayerStandard");
  OdString text;
  int n = 0;
  // The description is the second string (1000) of the list; the first is passed over. With fewer
  // than two strings the result stays empty.
  for (OdResBufPtr p = rb; !p.isNull(); p = p->next())
    if (p->restype() == 1000 && ++n == 2) text = p->getString();
  return text;
}

void OdDbLayerTableRecord::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (dxfInRecord(f, *item, OdDbDxfSub::LayerRecord)) continue;
    if (f.in(OdDbDxfSub::LayerRecord)) {
      switch (item->code) {
        case 62: {
          OdInt16 index = static_cast<OdInt16>(item->i);
          m_off = index < 0;
          if (index < 0) index = static_cast<OdInt16>(-index);
          // The index is kept apart from m_color so that a layer with a true colour can write back
          // the 62 it came with. Values outside 1 to 255 are kept as 0, which means none.
          m_trueColorIndex = index > 0 && index < 256 ? index : 0;
          // Group 420 may have come first, and its true colour must not be replaced by the index,
          // which is only the nearest match for it.
          if (!m_color.isByColor()) m_color.setColorIndex(index == 0 || index > 256 ? 7 : index);
          continue;
        }
        case 420: {
          // The value is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. The casts
          // to OdUInt8 drop the higher bits.
          OdUInt32 rgb = static_cast<OdUInt32>(item->i);
          m_color.setRGB(static_cast<OdUInt8>(rgb >> 16), static_cast<OdUInt8>(rgb >> 8), static_cast<OdUInt8>(rgb));
          continue;
        }
        case 430: {
          OdString name = f.string(*item);
          // The form is book, dollar sign, colour: "BOOK$Sky" gives the colour Sky of BOOK. The
          // first dollar sign divides, and without one the whole text is the colour name.
          // dxfOutFields joins the two in the same way.
          int dollar = name.find(L'$');
          m_colorNames.make() = dollar >= 0 ? ColorNames{name.mid(dollar + 1), name.left(dollar)} : ColorNames{name, OdString()};
          continue;
        }
        case 6: m_linetype = f.linetype(*item).stub(); continue;
        case 290: m_plottable = item->i != 0; continue;
        case 370: m_lineWeight = static_cast<OdInt16>(item->i); continue;
        case 390: m_plotStyle = f.id(*item).stub(); continue;
        case 347: m_material = f.id(*item).stub(); continue;
        default: break;
      }
    }
    dxfInRest(f, *item);
  }
}

// Gathers the layers in use and then sets the mark on each layer record, used or not, so old marks
// do not linger. The result is a snapshot: later edits to entities do not change it until this
// runs again. Only the keys of the map matter, not its values.
void OdDbLayerTable::generateUsageData() {
  OdDbDatabase* db = database();
  if (!db) return;
  std::unordered_map<OdDbStub*, bool> used;
  // The current layer and layer 0 count as used even when no entity lies on them.
  used[db->getCLAYER().stub()] = true;
  used[db->getLayerZeroId().stub()] = true;
  // Every entity of every block (and the BLOCK entities' own layers do not count).
  OdDbBlockTablePtr blocks = OdDbBlockTable::cast(db->getBlockTableId().openObject().get());
  if (!blocks.isNull())
    for (OdDbStub* b : blocks->recordIds()) {
      auto* btr = b->object ? dynamic_cast<OdDbBlockTableRecord*>(b->object) : nullptr;
      if (!btr) continue;
      for (OdDbStub* e : btr->entityIds()) {
        if (!e->object || (e->flags & OdDbStub::kErased)) continue;
        auto* ent = static_cast<OdDbEntity*>(e->object);
        used[ent->layerId().stub()] = true;
        // Subentities have layers of their own, which may differ from that of the entity that
        // holds them.
        std::vector<OdDbStub*> subs;
        ent->subentityIds(subs);
        for (OdDbStub* s : subs)
          if (s->object) used[static_cast<OdDbEntity*>(s->object)->layerId().stub()] = true;
      }
    }
  for (OdDbStub* r : recordIds())
    if (auto* rec = r->object ? dynamic_cast<OdDbLayerTableRecord*>(r->object) : nullptr) rec->setInUse(used.count(r) != 0);
}

// ---- Line types -----------------------------------------------------------------------------

const OdDbLinetypeTableRecord::Dash& OdDbLinetypeTableRecord::dash(int index) const {
  if (index < 0 || index >= numDashes()) throw OdError(eInvalidIndex);
  return m_dashes[static_cast<size_t>(index)];
}

// A count below 0 is taken as 0. Shrinking drops dashes from the end and growing adds default
// ones; m_patternLength is a separate field and does not follow.
void OdDbLinetypeTableRecord::setNumDashes(int count) {
  assertWriteEnabled();
  m_dashes.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

void OdDbLinetypeTableRecord::setDashLengthAt(int index, double length) {
  if (index < 0 || index >= numDashes()) throw OdError(eInvalidIndex);
  assertWriteEnabled();
  m_dashes[static_cast<size_t>(index)].length = length;
}

void OdDbLinetypeTableRecord::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (dxfInRecord(f, *item, OdDbDxfSub::LinetypeRecord)) continue;
    if (f.in(OdDbDxfSub::LinetypeRecord)) {
      switch (item->code) {
        case 3: m_comments = f.string(*item); continue;
        case 72: m_alignment = static_cast<OdInt16>(item->i); continue;
        // The count only reserves room; the dashes themselves come from the 49 groups. Counts
        // outside 1 to 999 reserve nothing, so a wild number in a file cannot claim a large block
        // of memory.
        case 73: m_dashes.reserve(item->i > 0 && item->i < 1000 ? static_cast<size_t>(item->i) : 0); continue;
        case 40: m_patternLength = item->d; continue;
        // Each 49 opens a new dash, and the groups after it fill that dash until the next 49.
        case 49: m_dashes.emplace_back(); m_dashes.back().length = item->d; continue;
        default: break;
      }
      // Without a dash to fill, these codes are left to dxfInRest; back() on an empty vector would
      // be undefined.
      if (!m_dashes.empty()) {
        Dash& d = m_dashes.back();
        switch (item->code) {
          case 74: d.complexType = static_cast<OdInt16>(item->i); continue;
          case 75: d.shapeNumber = static_cast<OdInt16>(item->i); continue;
          case 340: d.style = f.id(*item).stub(); continue;
          case 46: d.scale = item->d; continue;
          // Stays in the file's own unit, unlike the angles of the other records here, and is
          // written back with wrDouble to match.
          case 50: d.rotation = item->d; continue;
          case 44: d.offsetX = item->d; continue;
          case 45: d.offsetY = item->d; continue;
          case 9: d.text = f.string(*item); continue;
          default: break;
        }
      }
    }
    dxfInRest(f, *item);
  }
}

// ---- Text styles ----------------------------------------------------------------------------

void OdDbTextStyleTableRecord::setIsShapeFile(bool shapeFile) {
  assertWriteEnabled();
  m_flags = shapeFile ? (m_flags | 1) : (m_flags & ~1);
}

// Bit 4 of the record flags, next to the shape file mark in bit 1.
void OdDbTextStyleTableRecord::setIsVertical(bool vertical) {
  assertWriteEnabled();
  m_flags = vertical ? (m_flags | 4) : (m_flags & ~4);
}

void OdDbTextStyleTableRecord::setTextSize(double size) {
  // 0 is allowed and means that the style does not fix the height; the prior size below has no
  // such meaning and must be above 0.
  if (size < 0) throw OdError(eInvalidInput, L"text size below 0");
  assertWriteEnabled();
  m_textSize = size;
}

void OdDbTextStyleTableRecord::setXScale(double factor) {
  assertWriteEnabled();
  // Zero and negative factors become 1 instead of raising an error, and so does NaN, since it
  // fails the comparison.
  m_xScale = factor > 0 ? factor : 1.0;
}

void OdDbTextStyleTableRecord::setObliquingAngle(double angle) {
  assertWriteEnabled();
  m_oblique = angle;
}

void OdDbTextStyleTableRecord::setPriorSize(double size) {
  // Written as a negated test so that NaN is refused too.
  if (!(size > 0)) throw OdError(eInvalidInput, L"prior size must be above 0");
  assertWriteEnabled();
  m_priorSize = size;
}

// Unpacks what setFont packs: bits 0 to 7 pitch and family, 8 to 15 character set, 24 italic, 25
// bold. For example 0x2000022 is bold, not italic, character set 0, pitch and family 0x22.
void OdDbTextStyleTableRecord::font(OdString& typeface, bool& bold, bool& italic, int& charset, int& pitchAndFamily) const {
  typeface = m_typeface;
  bold = (m_fontFlags & 0x2000000) != 0;
  italic = (m_fontFlags & 0x1000000) != 0;
  charset = (m_fontFlags >> 8) & 0xFF;
  pitchAndFamily = m_fontFlags & 0xFF;
}

void OdDbTextStyleTableRecord::setFont(const OdString& typeface, bool bold, bool italic, int charset, int pitchAndFamily) {
  assertWriteEnabled();
  m_typeface = typeface;
  // The masks keep an oversized character set or pitch value from spilling into the neighbouring
  // bits.
  m_fontFlags = (pitchAndFamily & 0xFF) | ((charset & 0xFF) << 8) | (italic ? 0x1000000 : 0) | (bold ? 0x2000000 : 0);
  // The drawing formats keep the description as extended data of the application "ACAD".
  OdResBufPtr rb = OdResBuf::newRb(1001, OdString(L"ACAD"));
  // The list is 1001, 1000, 1071, which composeForLoad reads back. With an empty typeface it holds
  // the application name alone, and the flags stay only in m_fontFlags.
  if (!typeface.isEmpty()) {
    OdResBufPtr face = OdResBuf::newRb(1000, typeface);
    OdResBufPtr flags = OdResBuf::newRb(1071, static_cast<int>(m_fontFlags));
    rb->setNext(face);
    face->setNext(flags);
  }
  setXData(rb);
}

void OdDbTextStyleTableRecord::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (dxfInRecord(f, *item, OdDbDxfSub::TextStyleRecord)) continue;
    if (f.in(OdDbDxfSub::TextStyleRecord)) {
      switch (item->code) {
        case 40: m_textSize = item->d; continue;
        case 41: m_xScale = item->d; continue;
        // Files give this angle in degrees, while the field holds radians; wrAngle is its
        // counterpart when writing.
        case 50: m_oblique = OdaToRadian(item->d); continue;
        case 71: m_generation = static_cast<OdInt16>(item->i); continue;
        case 42: m_priorSize = item->d; continue;
        case 3: m_fileName = f.string(*item); continue;
        case 4: m_bigFontFileName = f.string(*item); continue;
        default: break;
      }
    }
    dxfInRest(f, *item);
  }
}

void OdDbTextStyleTableRecord::composeForLoad(OdDbDatabase*) {
  // The TrueType description: extended data of "ACAD", a 1000 typeface and 1071 flags.
  OdResBufPtr rb = xData(L"ACAD");
  // Needs the extended data to be in place already, so it must run after the record's groups are
  // read. The first typeface is kept, and one already set is not replaced; of several flag values
  // the last counts.
  for (OdResBufPtr p = rb; !p.isNull(); p = p->next()) {
    if (p->restype() == 1000 && m_typeface.isEmpty()) m_typeface = p->getString();
    else if (p->restype() == 1071) m_fontFlags = p->getInt32();
  }
}

// ---- Views and viewports --------------------------------------------------------------------

void OdDbViewTableRecord::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (dxfInRecord(f, *item, OdDbDxfSub::ViewRecord)) continue;
    if (f.in(OdDbDxfSub::ViewRecord)) {
      // The coordinate system groups are tried before the switch, as one helper serves views and
      // viewports alike.
      if (dxfInViewUcs(*item, m_ucsOrigin, m_ucsX, m_ucsY, m_elevation)) continue;
      switch (item->code) {
        case 40: m_height = item->d; continue;
        case 41: m_width = item->d; continue;
        case 10: m_center.x = item->d; continue;
        case 20: m_center.y = item->d; continue;
        case 11: m_direction.x = item->d; continue;
        case 21: m_direction.y = item->d; continue;
        case 31: m_direction.z = item->d; continue;
        case 12: m_target.x = item->d; continue;
        case 22: m_target.y = item->d; continue;
        case 32: m_target.z = item->d; continue;
        case 42: m_lens = item->d; continue;
        case 43: m_front = item->d; continue;
        case 44: m_back = item->d; continue;
        case 50: m_twist = OdaToRadian(item->d); continue;
        case 71: m_viewMode = static_cast<OdInt16>(item->i); continue;
        case 281: m_renderMode = static_cast<OdInt16>(item->i); continue;
        // In a view, 72 says whether a coordinate system is saved with it. In a viewport the same
        // code is the number of circle sides, and 65 does this job.
        case 72: m_ucsSaved = item->i != 0; continue;
        default: break;
      }
    }
    dxfInRest(f, *item);
  }
}

void OdDbViewportTableRecord::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (dxfInRecord(f, *item, OdDbDxfSub::ViewportRecord)) continue;
    if (f.in(OdDbDxfSub::ViewportRecord)) {
      if (dxfInViewUcs(*item, m_ucsOrigin, m_ucsX, m_ucsY, m_elevation)) continue;
      // This helper also fills the view direction and target, so the switch has no cases for them.
      if (dxfInViewportGrid(*item, m_snapBase, m_snapSpacing, m_gridSpacing, m_direction, m_target)) continue;
      switch (item->code) {
        case 10: m_lowerLeft.x = item->d; continue;
        case 20: m_lowerLeft.y = item->d; continue;
        case 11: m_upperRight.x = item->d; continue;
        case 21: m_upperRight.y = item->d; continue;
        case 12: m_center.x = item->d; continue;
        case 22: m_center.y = item->d; continue;
        // The file gives height and aspect ratio, not width. Both cases work the width out again,
        // so the order of 40 and 41 does not matter: height 10 and aspect 1.5 end as width 15
        // either way.
        case 40: m_height = item->d; m_width = m_height * m_aspect; continue;
        case 41: m_aspect = item->d; m_width = m_height * m_aspect; continue;
        case 42: m_lens = item->d; continue;
        case 43: m_front = item->d; continue;
        case 44: m_back = item->d; continue;
        case 50: m_snapAngle = OdaToRadian(item->d); continue;
        case 51: m_twist = OdaToRadian(item->d); continue;
        case 71: m_viewMode = static_cast<OdInt16>(item->i); continue;
        case 72: m_circleSides = static_cast<OdInt16>(item->i); continue;
        case 281: m_renderMode = static_cast<OdInt16>(item->i); continue;
        case 65: m_ucsSaved = item->i != 0; continue;
        default: break;
      }
    }
    dxfInRest(f, *item);
  }
}

// Tiled viewports may all bear this name, as appendRecord does not refuse duplicates; the look-up
// returns the first live match it meets.
OdDbObjectId OdDbViewportTable::getActiveViewportId() const { return getAt(OdString(L"*Active")); }

// ---- UCS, applications, dimension styles ----------------------------------------------------

void OdDbUCSTableRecord::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (dxfInRecord(f, *item, OdDbDxfSub::UCSRecord)) continue;
    if (f.in(OdDbDxfSub::UCSRecord)) {
      switch (item->code) {
        case 10: m_origin.x = item->d; continue;
        case 20: m_origin.y = item->d; continue;
        case 30: m_origin.z = item->d; continue;
        case 11: m_x.x = item->d; continue;
        case 21: m_x.y = item->d; continue;
        case 31: m_x.z = item->d; continue;
        case 12: m_y.x = item->d; continue;
        case 22: m_y.y = item->d; continue;
        case 32: m_y.z = item->d; continue;
        default: break;
      }
    }
    dxfInRest(f, *item);
  }
}

void OdDbRegAppTableRecord::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInRecord(f, *item, OdDbDxfSub::RegAppRecord)) dxfInRest(f, *item);
}

// Null when the style has no group of that code. The pointer goes into m_vars, so a later
// setDimVar that appends may leave it dangling.
const OdDbDxfGroup* OdDbDimStyleTableRecord::dimVar(int code) const {
  for (const OdDbDxfGroup& g : m_vars)
    if (g.code == code) return &g;
  return nullptr;
}

void OdDbDimStyleTableRecord::setDimVar(const OdDbDxfGroup& value) {
  assertWriteEnabled();
  // Replaces in place to keep the order of the groups; a new code goes to the end.
  for (OdDbDxfGroup& g : m_vars)
    if (g.code == value.code) { g = value; return; }
  m_vars.push_back(value);
}

void OdDbDimStyleTableRecord::dxfInFields(OdDbDxfFiler& f) {
  bool flagsRead = false;
  while (const OdDbDxfItem* item = f.next()) {
    // The first 70 gives the record's flags; a later one is a dimension variable (DIMTFILLCLR).
    if (item->code == 70 && flagsRead && f.in(OdDbDxfSub::DimStyleRecord)) {
      m_vars.push_back(f.group(*item));
      continue;
    }
    // Set before dxfInRecord takes the group, so the next 70 in the style's section goes to the
    // variables and does not overwrite the record's flags.
    if (item->code == 70) flagsRead = true;
    if (dxfInRecord(f, *item, OdDbDxfSub::DimStyleRecord)) continue;
    if (item->code == 105 && f.sectionIndex() == 0) {  // a dimension style's handle
      f.setHandle(item->h);
      continue;
    }
    // (5 is a dimension variable here, DIMBLK of old files: the record's handle is 105.)
    if (f.in(OdDbDxfSub::DimStyleRecord) && item->code != 100 && item->code != 102 && item->code != 1001 &&
        !(item->code == 330 && f.sectionIndex() == 0)) {
      // Variables are kept as raw groups in file order, so codes with no field here still go out
      // again when written. The codes excepted above belong to the object's structure: subclass
      // markers, application groups, extended data and the owner.
      m_vars.push_back(f.group(*item));
      continue;
    }
    dxfInRest(f, *item);
  }
}

void OdDbDimStyleTable::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if ((item->code == 2 || item->code == 70) && (f.sub() == OdDbDxfSub::None || f.sub() == OdDbDxfSub::SymbolTable)) continue;
    if (item->code == 105 && f.sectionIndex() == 0) {
      f.setHandle(item->h);
      continue;
    }
    // The count (71) and the list of records (340) are dropped, since dxfOutFields builds both
    // anew from the records.
    if (item->code == 71 && f.sub() == OdDbDxfSub::DimStyleTable) continue;
    if (item->code == 340 && f.sub() == OdDbDxfSub::DimStyleTable) continue;  // the records again
    dxfInObject(f, *item);
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbLayerTableRecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutRecord(f, OdDbDxfSub::LayerRecord);
  // Group 62 is needed even with a true colour: the index read from the file comes first,
  // otherwise the one m_color gives.
  OdInt16 index = m_color.isByColor() && m_trueColorIndex ? m_trueColorIndex : m_color.colorIndex();
  // The index must be 1 to 255 before the sign is put on, because 0 could not show that the layer
  // is off. An off layer of colour 3 gives -3.
  if (index <= 0 || index > 255) index = 7;
  f.wrInt(62, m_off ? -index : index);
  // Releases before vAC18 get the index alone, without the true colour and its names.
  if (m_color.isByColor() && f.dwgVersion() >= OdDb::vAC18) {
    f.wrInt(420, static_cast<OdInt64>(m_color.color() & 0xFFFFFF));
    if (m_colorNames && !m_colorNames->color.isEmpty())
      f.wrString(430, m_colorNames->book.isEmpty() ? m_colorNames->color : m_colorNames->book + L"$" + m_colorNames->color);
  }
  f.wrName(6, linetypeObjectId(), L"Continuous");
  if (f.dwgVersion() >= OdDb::vAC15) {
    if (!m_plottable) f.wrBool(290, false);
    f.wrInt(370, m_lineWeight);
    f.wrIdOpt(390, OdDbObjectId(m_plotStyle));
  }
  if (f.dwgVersion() >= OdDb::vAC21) f.wrIdOpt(347, OdDbObjectId(m_material));
}

void OdDbLinetypeTableRecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutRecord(f, OdDbDxfSub::LinetypeRecord);
  f.wrString(3, m_comments);
  f.wrInt(72, m_alignment);
  f.wrInt(73, static_cast<OdInt64>(m_dashes.size()));
  f.wrDouble(40, m_patternLength);
  for (const Dash& d : m_dashes) {
    // The length must lead each dash, because the reader starts a new dash at 49 and gives the
    // groups that follow to it.
    f.wrDouble(49, d.length);
    // For R12 a dash is its length alone. In later releases a plain dash (type 0) stops after 74,
    // and only type bit 2, embedded text, adds the string.
    if (f.isR12()) continue;
    f.wrInt(74, d.complexType);
    if (d.complexType == 0) continue;
    f.wrInt(75, d.shapeNumber);
    f.wrId(340, OdDbObjectId(d.style));
    f.wrDouble(46, d.scale);
    f.wrDouble(50, d.rotation);
    f.wrDouble(44, d.offsetX);
    f.wrDouble(45, d.offsetY);
    if (d.complexType & 2) f.wrString(9, d.text);
  }
}

void OdDbTextStyleTableRecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutRecord(f, OdDbDxfSub::TextStyleRecord);
  // The typeface and its flags are not among these groups; setFont puts them in the extended data.
  f.wrDouble(40, m_textSize);
  f.wrDouble(41, m_xScale);
  f.wrAngle(50, m_oblique);
  f.wrInt(71, m_generation);
  f.wrDouble(42, m_priorSize);
  f.wrString(3, m_fileName);
  f.wrString(4, m_bigFontFileName);
}

void OdDbViewTableRecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutRecord(f, OdDbDxfSub::ViewRecord);
  f.wrDouble(40, m_height);
  f.wrPoint2d(10, m_center);
  f.wrDouble(41, m_width);
  f.wrVector(11, m_direction);
  f.wrPoint(12, m_target);
  f.wrDouble(42, m_lens);
  f.wrDouble(43, m_front);
  f.wrDouble(44, m_back);
  f.wrAngle(50, m_twist);
  f.wrInt(71, m_viewMode);
  f.wrInt(281, m_renderMode);
  f.wrInt(72, m_ucsSaved ? 1 : 0);
  // A view writes its coordinate system only when one is saved, while a viewport writes it for
  // every release but R12.
  if (m_ucsSaved) {
    dxfOutViewUcs(f, m_ucsOrigin, m_ucsX, m_ucsY, m_elevation);
  }
}

void OdDbViewportTableRecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutRecord(f, OdDbDxfSub::ViewportRecord);
  f.wrPoint2d(10, m_lowerLeft);
  f.wrPoint2d(11, m_upperRight);
  f.wrPoint2d(12, m_center);
  dxfOutViewportGrid(f, m_snapBase, m_snapSpacing, m_gridSpacing, m_direction, m_target);
  f.wrDouble(40, m_height);
  // The aspect ratio as read, unless the width was changed since.
  double aspect = (m_width == m_height * m_aspect || m_height == 0) ? m_aspect : m_width / m_height;
  // With height 10 and aspect 1.5 read, the width is 15 and 1.5 goes out unchanged; after the
  // width is set to 20, the result is 2. The test for height 0 avoids a division by zero.
  f.wrDouble(41, aspect);
  f.wrDouble(42, m_lens);
  f.wrDouble(43, m_front);
  f.wrDouble(44, m_back);
  f.wrAngle(50, m_snapAngle);
  f.wrAngle(51, m_twist);
  f.wrInt(71, m_viewMode);
  f.wrInt(72, m_circleSides);
  if (!f.isR12()) {
    f.wrInt(281, m_renderMode);
    f.wrInt(65, m_ucsSaved ? 1 : 0);
    dxfOutViewUcs(f, m_ucsOrigin, m_ucsX, m_ucsY, m_elevation);
  }
}

void OdDbUCSTableRecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutRecord(f, OdDbDxfSub::UCSRecord);
  f.wrPoint(10, m_origin);
  f.wrVector(11, m_x);
  f.wrVector(12, m_y);
}

void OdDbRegAppTableRecord::dxfOutFields(OdDbDxfOutFiler& f) const { dxfOutRecord(f, OdDbDxfSub::RegAppRecord); }

void OdDbDimStyleTableRecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  // The handle goes out as 105, because 5 can be one of the variables below.
  dxfOutRecord(f, OdDbDxfSub::DimStyleRecord, 105);
  for (const OdDbDxfGroup& g : m_vars) {
    // Group 5 is a block name here (DIMBLK of old releases), not a handle.
    if (g.code == 5) f.wrText(5, g.text);
    else f.wrGroup(g);
  }
}

void OdDbDimStyleTable::dxfOutFields(OdDbDxfOutFiler& f) const {
  // (The table's handle is group 5; its records' are 105.)
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::SymbolTable);
  // Counted ahead of the loop below because 70 and 71 come before the handles. Both loops use the
  // same test, so the count agrees with the number of 340 groups.
  OdInt64 n = 0;
  for (OdDbStub* s : recordIds())
    if (f.isWritten(s)) ++n;
  f.wrInt(70, n);
  // R12 has no subclass sections, so the second count and the handle list are left out.
  if (f.isR12()) return;
  f.wrSubclass(OdDbDxfSub::DimStyleTable);
  f.wrInt(71, n);
  for (OdDbStub* s : recordIds())
    if (f.isWritten(s)) f.wrHandle(340, s->handle.value());
}
