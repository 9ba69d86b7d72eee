/*
 * Reads and writes several non-graphical objects as DXF groups, and works out and changes the draw
 * order of a block's entities. Each reader takes the groups it knows inside its own subclass and
 * hands the rest to dxfInObject; each writer calls dxfOutObject before it starts its subclass.
 * Where groups repeat, as for sort pairs and multiline elements, one code opens an entry and the
 * codes after it fill the last entry, so the writers must keep that order.
 */
#include "kit/db/DbObjects.h"

#include <algorithm>
#include <unordered_map>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"

ODRX_DEFINE_MEMBERS(OdDbSortentsTable, OdDbObject, L"SORTENTSTABLE")
ODRX_DEFINE_MEMBERS(OdDbRasterImageDef, OdDbObject, L"IMAGEDEF")
ODRX_DEFINE_MEMBERS(OdDbRasterImageDefReactor, OdDbObject, L"IMAGEDEF_REACTOR")
ODRX_DEFINE_MEMBERS(OdDbRasterVariables, OdDbObject, L"RASTERVARIABLES")
ODRX_DEFINE_MEMBERS(OdDbWipeoutVariables, OdDbObject, L"WIPEOUTVARIABLES")
ODRX_DEFINE_MEMBERS(OdDbUnderlayDefinition, OdDbObject, L"")
ODRX_DEFINE_MEMBERS(OdDbPdfDefinition, OdDbUnderlayDefinition, L"PDFDEFINITION")
ODRX_DEFINE_MEMBERS(OdDbDwfDefinition, OdDbUnderlayDefinition, L"DWFDEFINITION")
ODRX_DEFINE_MEMBERS(OdDbDgnDefinition, OdDbUnderlayDefinition, L"DGNDEFINITION")
ODRX_DEFINE_MEMBERS(OdDbMlineStyle, OdDbObject, L"MLINESTYLE")

// ---- Draw order -----------------------------------------------------------------------------

void OdDbSortentsTable::getSortHandle(OdDbObjectId id, OdDbHandle& sortHandle) const {
  // A linear search, fit for single lookups; getFullDrawOrder builds a map instead because it
  // looks up each entity of the block.
  for (const auto& p : m_pairs)
    if (p.first == id.stub()) { sortHandle = OdDbHandle(p.second); return; }
  // A null id ends here as well and gives the null handle.
  sortHandle = id.getHandle();
}

void OdDbSortentsTable::getFullDrawOrder(OdDbObjectIdArray& ids, OdUInt8) const {
  ids.clear();
  OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(blockId().openObject().get());
  // The list has been cleared already, so a block that cannot be opened gives an empty order.
  if (btr.isNull()) return;
  std::unordered_map<OdDbStub*, OdUInt64> sortKey;
  for (const auto& p : m_pairs) sortKey[p.first] = p.second;
  struct Item { OdDbStub* id; OdUInt64 key; size_t order; };
  std::vector<Item> items;
  size_t n = 0;
  for (OdDbStub* s : btr->entityIds()) {
    auto it = sortKey.find(s);
    // An entity without a pair sorts by its own handle. With entities 0x20, 0x21 and 0x22 and a
    // sort handle of 0x1F for 0x22, the order is 0x22, 0x20, 0x21. Pairs for entities outside the
    // block have no effect, since only the block's own list is walked.
    items.push_back(Item{s, it != sortKey.end() ? it->second : s->handle.value(), n++});
  }
  // Equal keys fall back on the entity's position in the block.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.key != b.key ? a.key < b.key : a.order < b.order;
  });
  for (const Item& i : items) ids.append(OdDbObjectId(i.id));
}

// Hands out the block's present keys anew instead of inventing handles. With A, B, C at keys 10,
// 20, 30, moving C to the bottom gives C 10, A 20, B 30.
void OdDbSortentsTable::moveTo(const OdDbObjectIdArray& ids, bool bottom) {
  if (ids.isEmpty()) return;
  assertWriteEnabled();
  OdDbObjectIdArray order;
  // The order and the keys are both derived from m_pairs, so they must be collected before it is
  // cleared.
  getFullDrawOrder(order);
  // The moved entities take the lowest (or highest) sort keys, keeping their relative order;
  // the others keep theirs.
  std::vector<OdDbStub*> moved, rest;
  std::vector<OdUInt64> keys;
  // Walking the current order, not the caller's list, is what keeps the relative order; ids that
  // are not in the block drop out here.
  for (const OdDbObjectId& id : order) {
    (ids.contains(id) ? moved : rest).push_back(id.stub());
    OdDbHandle h;
    getSortHandle(id, h);
    keys.push_back(h.value());
  }
  std::sort(keys.begin(), keys.end());
  m_pairs.clear();
  size_t k = 0;
  // The index k runs on through both loops, so the group placed first takes the lower keys.
  // Afterwards each entity of the block has a pair, even one whose key equals its own handle.
  for (OdDbStub* s : bottom ? moved : rest) m_pairs.emplace_back(s, keys[k++]);
  for (OdDbStub* s : bottom ? rest : moved) m_pairs.emplace_back(s, keys[k++]);
}

void OdDbSortentsTable::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // Elsewhere in the object codes 5 and 330 are not the table's, so they are passed on to
    // dxfInObject.
    if (f.sub() == OdDbDxfSub::SortentsTable) {
      switch (item->code) {
        case 330: m_block = f.id(*item).stub(); continue;
        // The zero marks a pair still waiting for its sort handle, which a following group 5
        // supplies.
        case 331: m_pairs.emplace_back(f.id(*item).stub(), 0); continue;
        case 5:
          if (!m_pairs.empty()) m_pairs.back().second = item->h;
          continue;
        default: break;
      }
    }
    // Each continue inside the switch goes on with the outer loop, so only groups that were not
    // taken get here.
    dxfInObject(f, *item);
  }
  // An entity without a sort handle keeps its own handle.
  for (auto& p : m_pairs)
    if (p.second == 0 && p.first) p.second = p.first->handle.value();
}

// ---- Raster images --------------------------------------------------------------------------

void OdDbRasterImageDef::setImage(const OdGiRasterImage* image) {
  assertWriteEnabled();
  m_image = OdGiRasterImagePtr(image);
  // A null image drops the picture but leaves the last size in place.
  if (image) m_size = OdGeVector2d(image->pixelWidth(), image->pixelHeight());
}

OdResult OdDbRasterImageDef::setSourceFileName(const OdString& name) {
  assertWriteEnabled();
  m_fileName = name;
  return eOk;
}

OdResult OdDbRasterImageDef::setActiveFileName(const OdString& name) {
  assertWriteEnabled();
  m_activeFileName = name;
  return eOk;
}

void OdDbRasterImageDef::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::RasterImageDef)) {
      switch (item->code) {
        case 90: m_version = static_cast<OdInt32>(item->i); continue;
        case 1: m_fileName = f.string(*item); continue;
        // The two coordinates come as separate groups and each sets one component; a component
        // that is absent keeps its value, which is 1 for the pixel size of a new object.
        case 10: m_size.x = item->d; continue;
        case 20: m_size.y = item->d; continue;
        case 11: m_pixelSize.x = item->d; continue;
        case 21: m_pixelSize.y = item->d; continue;
        case 280: m_loaded = item->i != 0; continue;
        case 281: m_units = static_cast<OdInt16>(item->i); continue;
        default: break;
      }
    }
    dxfInObject(f, *item);
  }
}

void OdDbRasterImageDefReactor::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // Group 90 counts as the version only within this subclass; other groups, 330 among them, go
    // to dxfInObject.
    if (item->code == 90 && f.in(OdDbDxfSub::RasterImageDefReactor)) { m_version = static_cast<OdInt32>(item->i); continue; }
    dxfInObject(f, *item);
  }
}

void OdDbRasterVariables::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::RasterVariables)) {
      switch (item->code) {
        case 90: m_version = static_cast<OdInt32>(item->i); continue;
        // The settings are stored without a range check and written back as they are, so a value
        // outside FrameSettings is kept if it fits 16 bits.
        case 70: m_frame = static_cast<OdInt16>(item->i); continue;
        case 71: m_quality = static_cast<OdInt16>(item->i); continue;
        case 72: m_units = static_cast<OdInt16>(item->i); continue;
        default: break;
      }
    }
    dxfInObject(f, *item);
  }
}

void OdDbWipeoutVariables::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // The number itself is kept, though showFrame only tells zero from the rest.
    if (item->code == 70 && f.in(OdDbDxfSub::WipeoutVariables)) { m_frame = static_cast<OdInt16>(item->i); continue; }
    dxfInObject(f, *item);
  }
}

// The PDF, DWF and DGN definitions inherit this reader and its writer and add no fields of their
// own.
void OdDbUnderlayDefinition::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::UnderlayDefinition)) {
      if (item->code == 1) { m_fileName = f.string(*item); continue; }
      if (item->code == 2) { m_itemName = f.string(*item); continue; }
    }
    dxfInObject(f, *item);
  }
}

// ---- Multiline styles -----------------------------------------------------------------------

void OdDbMlineStyle::getElementAt(int index, double& offset, OdCmColor& color, OdDbObjectId& linetypeId) const {
  // Thrown before any of the outputs is touched.
  if (index < 0 || index >= numElements()) throw OdError(eInvalidIndex);
  const Element& e = m_elements[static_cast<size_t>(index)];
  offset = e.offset;
  color = OdCmColor(e.color);
  linetypeId = OdDbObjectId(e.linetype);
}

void OdDbMlineStyle::dxfInFields(OdDbDxfFiler& f) {
  // Tells the two uses of the colour groups apart: before group 71 they belong to the fill, after
  // it to the elements.
  bool elements = false;
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::MlineStyle)) {
      switch (item->code) {
        case 2: m_name = f.string(*item); continue;
        case 70: m_flags = static_cast<OdInt16>(item->i); continue;
        case 3: m_description = f.string(*item); continue;
        // Angles arrive in degrees and are held in radians, so 90 becomes pi / 2.
        case 51: m_startAngle = OdaToRadian(item->d); continue;
        case 52: m_endAngle = OdaToRadian(item->d); continue;
        // The count in this group is not used; the array grows with each group 49.
        case 71: elements = true; continue;
        case 62:
          if (!elements) m_fillColor.setColorIndex(static_cast<OdInt16>(item->i));
          else if (!m_elements.empty()) m_elements.back().color.setColorIndex(static_cast<OdInt16>(item->i));
          continue;
        case 420: {
          OdUInt32 rgb = static_cast<OdUInt32>(item->i);
          OdCmEntityColor& c = (elements && !m_elements.empty()) ? m_elements.back().color : m_fillColor;
          // Red is in the high byte of the 24 bits: 0xFF8000 gives 255, 128, 0.
          c.setRGB(static_cast<OdUInt8>(rgb >> 16), static_cast<OdUInt8>(rgb >> 8), static_cast<OdUInt8>(rgb));
          continue;
        }
        // Opens a new element, which the colour and line type groups after it fill in.
        case 49: m_elements.emplace_back(); m_elements.back().offset = item->d; continue;
        case 6:
          if (!m_elements.empty()) {
            // The name is kept beside the record so that the writer can repeat it as read, even
            // when there is no record.
            m_elements.back().linetypeName = f.string(*item);
            m_elements.back().linetype = f.linetype(*item).stub();
          }
          continue;
        default: break;
      }
    }
    dxfInObject(f, *item);
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbSortentsTable::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::SortentsTable);
  f.wrId(330, OdDbObjectId(m_block));
  for (const auto& p : m_pairs) {
    // An entity left out of the file takes its sort handle with it, so no pair names an entity the
    // file lacks.
    if (!f.isWritten(p.first)) continue;
    // The entity goes before its sort handle, because the reader gives a group 5 to the last
    // entity read.
    f.wrHandle(331, p.first->handle.value());
    f.wrHandle(5, p.second);
  }
}

// The picture in memory and the active file name are not among the fields written here; only the
// source name is.
void OdDbRasterImageDef::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::RasterImageDef);
  f.wrInt(90, m_version);
  f.wrString(1, m_fileName);
  f.wrVector2d(10, m_size);
  f.wrVector2d(11, m_pixelSize);
  f.wrInt(280, m_loaded ? 1 : 0);
  f.wrInt(281, m_units);
}

void OdDbRasterImageDefReactor::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::RasterImageDefReactor);
  f.wrInt(90, m_version);
  // The reader does not take 330 itself, so the owner stands in only when hasKeptGroup finds no
  // such group for this subclass.
  if (!hasKeptGroup(330, OdDbDxfSub::RasterImageDefReactor)) f.wrId(330, ownerId());
}

void OdDbRasterVariables::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::RasterVariables);
  f.wrInt(90, m_version);
  f.wrInt(70, m_frame);
  f.wrInt(71, m_quality);
  f.wrInt(72, m_units);
}

void OdDbWipeoutVariables::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::WipeoutVariables);
  f.wrInt(70, m_frame);
}

void OdDbUnderlayDefinition::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::UnderlayDefinition);
  f.wrString(1, m_fileName);
  f.wrString(2, m_itemName);
}

void OdDbMlineStyle::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::MlineStyle);
  f.wrString(2, m_name);
  f.wrInt(70, m_flags);
  f.wrString(3, m_description);
  // The fill colour has to precede group 71, or it would be read as an element's colour.
  f.wrInt(62, m_fillColor.colorIndex());
  // The index is written for all versions, and the full colour only from AC18 on; the mask leaves
  // its 24 colour bits.
  if (m_fillColor.isByColor() && f.dwgVersion() >= OdDb::vAC18) f.wrInt(420, static_cast<OdInt64>(m_fillColor.color() & 0xFFFFFF));
  f.wrAngle(51, m_startAngle);
  f.wrAngle(52, m_endAngle);
  f.wrInt(71, static_cast<OdInt64>(m_elements.size()));
  for (const Element& e : m_elements) {
    // The offset comes first, since it is what opens the element on reading.
    f.wrDouble(49, e.offset);
    f.wrInt(62, e.color.colorIndex());
    if (e.color.isByColor() && f.dwgVersion() >= OdDb::vAC18) f.wrInt(420, static_cast<OdInt64>(e.color.color() & 0xFFFFFF));
    // The name as read, unless the line type was renamed since.
    OdString name = e.linetypeName.isEmpty() ? OdString(L"BYLAYER") : e.linetypeName;
    // Without a record, or with one that holds no symbol table record, the name chosen above
    // stands. The comparison ignores case, so "Dashed" as read is kept when the record says
    // "DASHED".
    if (auto* rec = e.linetype && e.linetype->object ? dynamic_cast<OdDbSymbolTableRecord*>(e.linetype->object) : nullptr)
      if (rec->getName().iCompare(name) != 0) name = rec->getName();
    f.wrString(6, name);
  }
}
