/*
 * Carries plot settings and layouts between their fields and DXF groups, and answers questions
 * about a layout from the entities in its block. Reading offers each item to the layout section,
 * then to the plot settings, then to the base object; writing puts out the base object, the plot
 * settings and the layout section in turn. The subclass markers matter, because the same codes
 * recur in different sections with other meanings. A layout's name is also its key in the layout
 * dictionary, so a rename has to change both. The viewport and extents queries scan the block at
 * every call and store nothing.
 */
#include "kit/db/DbLayout.h"

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbViewport.h"

ODRX_DEFINE_MEMBERS(OdDbPlotSettings, OdDbObject, L"PLOTSETTINGS")
ODRX_DEFINE_MEMBERS(OdDbLayout, OdDbPlotSettings, L"LAYOUT")

bool OdDbPlotSettings::dxfInPlotSettings(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  // Codes count only inside the plot settings section, since 1, 70 and 76, among others, mean
  // something else in the layout section. False hands the item back, so that the caller can offer
  // it to the base object.
  if (!f.in(OdDbDxfSub::PlotSettings)) return false;
  switch (item.code) {
    case 1: m_pageSetupName = f.string(item); return true;
    case 2: m_plotCfg = f.string(item); return true;
    case 4: m_paperName = f.string(item); return true;
    case 6: m_viewName = f.string(item); return true;
    case 7: m_styleSheet = f.string(item); return true;
    case 40: m_margins[0] = item.d; return true;
    case 41: m_margins[1] = item.d; return true;
    case 42: m_margins[2] = item.d; return true;
    case 43: m_margins[3] = item.d; return true;
    case 44: m_paperWidth = item.d; return true;
    case 45: m_paperHeight = item.d; return true;
    case 46: m_origin.x = item.d; return true;
    case 47: m_origin.y = item.d; return true;
    // The window's four numbers are split over two code ranges: 48 and 49, then 140 and 141.
    // dxfOutPlotSettings must keep the same pairing.
    case 48: m_window[0] = item.d; return true;
    case 49: m_window[1] = item.d; return true;
    case 140: m_window[2] = item.d; return true;
    case 141: m_window[3] = item.d; return true;
    case 142: m_scaleNum = item.d; return true;
    case 143: m_scaleDen = item.d; return true;
    case 147: m_stdScale = item.d; return true;
    case 148: m_imageOrigin.x = item.d; return true;
    case 149: m_imageOrigin.y = item.d; return true;
    case 70: m_plotFlags = static_cast<OdInt16>(item.i); return true;
    case 72: m_paperUnits = static_cast<OdInt16>(item.i); return true;
    case 73: m_rotation = static_cast<OdInt16>(item.i); return true;
    case 74: m_plotType = static_cast<OdInt16>(item.i); return true;
    case 75: m_stdScaleType = static_cast<OdInt16>(item.i); return true;
    case 76: m_shadeMode = static_cast<OdInt16>(item.i); return true;
    case 77: m_shadeResolution = static_cast<OdInt16>(item.i); return true;
    case 78: m_shadeDpi = static_cast<OdInt16>(item.i); return true;
    // Only the stub is kept; the object it refers to is not opened while reading.
    case 333: m_shadeId = f.id(item).stub(); return true;
    default: return false;
  }
}

void OdDbPlotSettings::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInPlotSettings(f, *item)) dxfInObject(f, *item);
}

// Refuses a blank or taken name before anything is changed. A layout outside a database has no
// dictionary entry, so only its own field is set.
void OdDbLayout::setLayoutName(const OdString& name) {
  // The trim works on a copy and serves the test alone: a name with blanks at its ends is stored
  // as given.
  if (OdString(name).trim().isEmpty()) throw OdError(eInvalidInput, L"a layout needs a name");
  OdDbDatabase* db = database();
  if (db) {
    OdDbObjectId other = db->findLayoutNamed(name);
    // Finding this layout itself is no clash, so its present name can be set again.
    if (!other.isNull() && other != objectId()) throw OdError(eDuplicateKey, name);
    OdDbDictionaryPtr dict = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject(OdDb::kForWrite).get());
    // The entry is looked up by the old name, so this must come before m_name is overwritten.
    if (!dict.isNull()) dict->setName(m_name, name);
  }
  assertWriteEnabled();
  m_name = name;
}

// Lists the block's viewports with the overall one first, an order overallVportId depends on.
// Viewports numbered 3, 1, 2 come out as 1, 3, 2; if none has the number 1, block order is kept.
// The list is empty when the block cannot be opened.
OdDbObjectIdArray OdDbLayout::getViewportArray() const {
  OdDbObjectIdArray ids;
  OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(getBlockTableRecordId().openObject().get());
  if (btr.isNull()) return ids;
  OdDbObjectId overall;
  for (OdDbStub* s : btr->entityIds()) {
    if (!s->object || (s->flags & OdDbStub::kErased)) continue;
    auto* vp = dynamic_cast<OdDbViewport*>(s->object);
    if (!vp) continue;
    // The overall viewport has the number 1; without numbers, the first one.
    if (overall.isNull() && (vp->number() == 1)) overall = OdDbObjectId(s);
    else ids.append(OdDbObjectId(s));
  }
  if (overall.isNull() && !ids.isEmpty()) {
    overall = ids.first();
    // Taken out here because it is put back at the front below; otherwise it would be listed
    // twice.
    ids.removeFirst();
  }
  if (!overall.isNull()) ids.insertAt(0, overall);
  return ids;
}

OdDbObjectId OdDbLayout::overallVportId() const {
  OdDbObjectIdArray ids = getViewportArray();
  return ids.isEmpty() ? OdDbObjectId() : ids.first();
}

// Measures the entities now in the block; the stored m_extMin and m_extMax are neither used nor
// updated.
OdResult OdDbLayout::getGeomExtents(OdGeExtents3d& extents) const {
  // A fresh box is invalid until something is added, so a block without measurable entities ends
  // in eInvalidExtents.
  extents = OdGeExtents3d();
  OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(getBlockTableRecordId().openObject().get());
  if (btr.isNull()) return eInvalidExtents;
  for (OdDbStub* s : btr->entityIds()) {
    if (!s->object || (s->flags & OdDbStub::kErased)) continue;
    auto* ent = dynamic_cast<OdDbEntity*>(s->object);
    // Viewports are left out, so a sheet that holds nothing else has no extents.
    if (!ent || dynamic_cast<OdDbViewport*>(ent)) continue;
    OdGeExtents3d e;
    if (ent->getGeomExtents(e) == eOk && e.isValidExtents()) extents.addExt(e);
  }
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}

void OdDbLayout::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // The layout section is tested first: code 70 sets m_layoutFlags here but m_plotFlags in the
    // plot settings. The continue statements go on to the next item; unmatched codes fall through
    // to the calls after the switch.
    if (f.sub() == OdDbDxfSub::Layout) {
      switch (item->code) {
        case 1: m_name = f.string(*item); continue;
        case 70: m_layoutFlags = static_cast<OdInt16>(item->i); continue;
        case 71: m_tabOrder = static_cast<OdInt16>(item->i); continue;
        // Each coordinate arrives as an item of its own (10 for x, 20 for y), so their order does
        // not matter and a missing one leaves its field unchanged.
        case 10: m_limMin.x = item->d; continue;
        case 20: m_limMin.y = item->d; continue;
        case 11: m_limMax.x = item->d; continue;
        case 21: m_limMax.y = item->d; continue;
        case 12: m_insBase.x = item->d; continue;
        case 22: m_insBase.y = item->d; continue;
        case 32: m_insBase.z = item->d; continue;
        case 14: m_extMin.x = item->d; continue;
        case 24: m_extMin.y = item->d; continue;
        case 34: m_extMin.z = item->d; continue;
        case 15: m_extMax.x = item->d; continue;
        case 25: m_extMax.y = item->d; continue;
        case 35: m_extMax.z = item->d; continue;
        case 146: m_elevation = item->d; continue;
        case 13: m_ucsOrigin.x = item->d; continue;
        case 23: m_ucsOrigin.y = item->d; continue;
        case 33: m_ucsOrigin.z = item->d; continue;
        case 16: m_ucsX.x = item->d; continue;
        case 26: m_ucsX.y = item->d; continue;
        case 36: m_ucsX.z = item->d; continue;
        case 17: m_ucsY.x = item->d; continue;
        case 27: m_ucsY.y = item->d; continue;
        case 37: m_ucsY.z = item->d; continue;
        case 76: m_ucsType = static_cast<OdInt16>(item->i); continue;
        // In this section 330 is the layout's block; a 330 outside it goes on to dxfInObject.
        case 330: m_block = f.id(*item).stub(); continue;
        case 331: m_lastViewport = f.id(*item).stub(); continue;
        case 345: m_ucs = f.id(*item).stub(); continue;
        case 346: m_baseUcs = f.id(*item).stub(); continue;
        default: break;
      }
    }
    if (!dxfInPlotSettings(f, *item)) dxfInObject(f, *item);
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbPlotSettings::dxfOutPlotSettings(OdDbDxfOutFiler& f) const {
  // The marker has to precede the groups, as dxfInPlotSettings accepts them only in this section.
  f.wrSubclass(OdDbDxfSub::PlotSettings);
  f.wrString(1, m_pageSetupName);
  f.wrString(2, m_plotCfg);
  f.wrString(4, m_paperName);
  f.wrString(6, m_viewName);
  f.wrDouble(40, m_margins[0]);
  f.wrDouble(41, m_margins[1]);
  f.wrDouble(42, m_margins[2]);
  f.wrDouble(43, m_margins[3]);
  f.wrDouble(44, m_paperWidth);
  f.wrDouble(45, m_paperHeight);
  f.wrDouble(46, m_origin.x);
  f.wrDouble(47, m_origin.y);
  f.wrDouble(48, m_window[0]);
  f.wrDouble(49, m_window[1]);
  f.wrDouble(140, m_window[2]);
  f.wrDouble(141, m_window[3]);
  f.wrDouble(142, m_scaleNum);
  f.wrDouble(143, m_scaleDen);
  f.wrInt(70, m_plotFlags);
  f.wrInt(72, m_paperUnits);
  f.wrInt(73, m_rotation);
  f.wrInt(74, m_plotType);
  f.wrString(7, m_styleSheet);
  f.wrInt(75, m_stdScaleType);
  f.wrDouble(147, m_stdScale);
  // Versions before vAC18 do not get the shade settings, so these are lost when a drawing is saved
  // to one and read again.
  if (f.dwgVersion() >= OdDb::vAC18) {
    f.wrInt(76, m_shadeMode);
    f.wrInt(77, m_shadeResolution);
    f.wrInt(78, m_shadeDpi);
  }
  f.wrDouble(148, m_imageOrigin.x);
  f.wrDouble(149, m_imageOrigin.y);
  if (f.dwgVersion() >= OdDb::vAC21) f.wrIdOpt(333, OdDbObjectId(m_shadeId));
}

void OdDbPlotSettings::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  dxfOutPlotSettings(f);
}

void OdDbLayout::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  dxfOutPlotSettings(f);
  f.wrSubclass(OdDbDxfSub::Layout);
  f.wrString(1, m_name);
  f.wrInt(70, m_layoutFlags);
  f.wrInt(71, m_tabOrder);
  // The limits are flat: they go out as two coordinates, matching the reader, which takes no z for
  // them.
  f.wrPoint2d(10, m_limMin);
  f.wrPoint2d(11, m_limMax);
  f.wrPoint(12, m_insBase);
  f.wrPoint(14, m_extMin);
  f.wrPoint(15, m_extMax);
  f.wrDouble(146, m_elevation);
  f.wrPoint(13, m_ucsOrigin);
  f.wrVector(16, m_ucsX);
  f.wrVector(17, m_ucsY);
  f.wrInt(76, m_ucsType);
  f.wrId(330, OdDbObjectId(m_block));
  f.wrIdOpt(331, OdDbObjectId(m_lastViewport));
  f.wrIdOpt(345, OdDbObjectId(m_ucs));
  f.wrIdOpt(346, OdDbObjectId(m_baseUcs));
}
