/*
 * Keeps a layout viewport's place on the sheet, its model-space view and its frozen layers, and
 * carries them to and from DXF. Newer files hold the view in groups that dxfInFields reads. R12
 * files hold it in extended data, which composeForLoad unpacks once that data is attached to the
 * entity. Writing splits the same way: dxfOutFields puts out the placement, then either the
 * extended data or the full set of groups. The scale is not stored but follows from the sheet
 * height and the view height.
 */
#include "kit/db/DbViewport.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbViewGroups.h"
#include "kit/ge/GeMatrix.h"

ODRX_DEFINE_MEMBERS(OdDbViewport, OdDbEntity, L"VIEWPORT")

void OdDbViewport::setCustomScale(double scale) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(scale > 0)) throw OdError(eInvalidInput, L"viewport scale must be positive");
  assertWriteEnabled();
  // The sheet size stays and the view height gives way: height 10 at scale 0.5 shows 20 model
  // units, and customScale then returns 10 / 20 = 0.5.
  m_viewHeight = m_height / scale;
}

// Height 5 over view height 100 gives 0.05, which is k1_20. kScaleToFit is not in the table and is
// never returned, since a fitted scale can't be told from a custom one by its value.
OdDbViewport::StandardScaleType OdDbViewport::standardScale() const {
  struct S { double v; StandardScaleType t; };
  static const S kScales[] = {{1, k1_1}, {0.5, k1_2}, {0.25, k1_4}, {0.2, k1_5}, {0.125, k1_8}, {0.1, k1_10},
                              {1.0 / 16, k1_16}, {0.05, k1_20}, {1.0 / 30, k1_30}, {0.025, k1_40}, {0.02, k1_50},
                              {0.01, k1_100}, {2, k2_1}, {4, k4_1}, {8, k8_1}, {10, k10_1}, {100, k100_1}};
  double s = customScale();
  // The tolerance is 1e-9 for scales up to 1 and grows with larger ones (1e-7 at 100:1), because
  // the quotient of two doubles seldom hits a value such as 1/30 exactly.
  for (const S& k : kScales)
    if (std::fabs(s - k.v) <= 1e-9 * std::max(1.0, k.v)) return k.t;
  return kCustomScale;
}

bool OdDbViewport::isLayerFrozenInViewport(OdDbObjectId layerId) const {
  return std::find(m_frozen.begin(), m_frozen.end(), layerId.stub()) != m_frozen.end();
}

void OdDbViewport::getFrozenLayerList(OdDbObjectIdArray& ids) const {
  ids.clear();
  for (OdDbStub* s : m_frozen) ids.append(OdDbObjectId(s));
}

void OdDbViewport::freezeLayersInViewport(const OdDbObjectIdArray& ids) {
  assertWriteEnabled();
  // The test runs again for each id, so an id given twice in the array is also added once.
  for (const OdDbObjectId& id : ids)
    if (!id.isNull() && !isLayerFrozenInViewport(id)) m_frozen.push_back(id.stub());
}

void OdDbViewport::thawLayersInViewport(const OdDbObjectIdArray& ids) {
  assertWriteEnabled();
  // Removes every occurrence, as the list read from a DXF file is not checked for duplicates. Ids
  // that are not in the list do no harm.
  for (const OdDbObjectId& id : ids) m_frozen.erase(std::remove(m_frozen.begin(), m_frozen.end(), id.stub()), m_frozen.end());
}

OdResult OdDbViewport::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  // The upper right corner has to be taken before the centre moves. A viewport stores no rotation,
  // so its new size is measured along the sheet axes from the two transformed points. Centre (5,5)
  // with size 4 x 2, scaled by 2 about the origin, gives centre (10,10), corner (14,12) and size 8
  // x 4.
  OdGePoint3d corner = m_center + OdGeVector3d(m_width / 2, m_height / 2, 0);
  m_center.transformBy(xform);
  corner.transformBy(xform);
  // The absolute value keeps the size positive when the transform mirrors.
  m_width = std::fabs(corner.x - m_center.x) * 2;
  m_height = std::fabs(corner.y - m_center.y) * 2;
  return eOk;
}

OdResult OdDbViewport::getGripPoints(OdGePoint3dArray& points) const {
  double w = m_width / 2, h = m_height / 2;
  // The corners run counterclockwise from the lower left and are added after whatever the array
  // already holds.
  points.append(m_center + OdGeVector3d(-w, -h, 0));
  points.append(m_center + OdGeVector3d(w, -h, 0));
  points.append(m_center + OdGeVector3d(w, h, 0));
  points.append(m_center + OdGeVector3d(-w, h, 0));
  return eOk;
}

OdResult OdDbViewport::subGetGeomExtents(OdGeExtents3d& extents) const {
  extents.addPoint(m_center - OdGeVector3d(m_width / 2, m_height / 2, 0));
  extents.addPoint(m_center + OdGeVector3d(m_width / 2, m_height / 2, 0));
  return eOk;
}

void OdDbViewport::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::Viewport)) {
      // The shared readers and the switch use different codes, so no group is claimed twice. Each
      // continue goes on to the next group, and what nobody claims falls through to dxfInEntity.
      if (dxfInViewUcs(*item, m_ucsOrigin, m_ucsX, m_ucsY, m_elevation)) continue;
      if (dxfInViewportGrid(*item, m_snapBase, m_snapSpacing, m_gridSpacing, m_direction, m_target)) continue;
      switch (item->code) {
        case 10: m_center.x = item->d; continue;
        case 20: m_center.y = item->d; continue;
        case 30: m_center.z = item->d; continue;
        case 40: m_width = item->d; continue;
        case 41: m_height = item->d; continue;
        case 68: m_status = static_cast<OdInt16>(item->i); continue;
        case 69: m_number = static_cast<OdInt16>(item->i); continue;
        case 12: m_viewCenter.x = item->d; continue;
        case 22: m_viewCenter.y = item->d; continue;
        case 42: m_lens = item->d; continue;
        case 43: m_front = item->d; continue;
        case 44: m_back = item->d; continue;
        case 45: m_viewHeight = item->d; continue;
        // DXF gives angles in degrees while the members are in radians: 90 is stored as about
        // 1.5708.
        case 50: m_snapAngle = OdaToRadian(item->d); continue;
        case 51: m_twist = OdaToRadian(item->d); continue;
        case 72: m_circleSides = static_cast<OdInt16>(item->i); continue;
        case 331: m_frozen.push_back(f.id(*item).stub()); continue;
        case 90: m_flags = static_cast<OdInt32>(item->i); continue;
        case 340: m_clipEntity = f.id(*item).stub(); continue;
        case 1: m_styleSheet = f.string(*item); continue;
        case 281: m_renderMode = static_cast<OdInt16>(item->i); continue;
        case 71: m_ucsPerViewport = item->i != 0; continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
}

void OdDbViewport::composeForLoad(OdDbDatabase* db) {
  // Files before R13 keep the viewport's view in the extended data of "ACAD" ("MVIEW").
  OdResBufPtr rb = xData(L"ACAD");
  if (rb.isNull()) return;
  // The first item of the chain is the application name, so the data starts at the second. Other
  // "ACAD" data leaves the viewport as it is.
  OdResBufPtr p = rb->next();
  if (p.isNull() || p->restype() != 1000 || p->getString() != L"MVIEW") return;
  std::vector<OdResBufPtr> v;
  for (p = p->next(); !p.isNull(); p = p->next()) v.push_back(p);
  // { version target direction twist height centerX centerY lens front back viewMode ...
  size_t i = 0;
  // Returns the next item with the given code and moves past it, skipping other codes on the way.
  // When none is left, i stands at the end and every later call returns null as well.
  auto nextOf = [&](int code) -> OdResBufPtr {
    while (i < v.size() && v[i]->restype() != code) ++i;
    return i < v.size() ? v[i++] : OdResBufPtr();
  };
  if (nextOf(1002).isNull() || nextOf(1070).isNull()) return;
  OdResBufPtr target = nextOf(1010), direction = nextOf(1010);
  OdResBufPtr twist = nextOf(1040), height = nextOf(1040), cx = nextOf(1040), cy = nextOf(1040);
  OdResBufPtr lens = nextOf(1040), front = nextOf(1040), back = nextOf(1040);
  OdResBufPtr mode = nextOf(1070);
  // Nothing has been assigned yet, so data that breaks off early leaves the view untouched. A
  // centre y that was found means that twist and centre x were found too, as they are fetched
  // before it.
  if (target.isNull() || direction.isNull() || height.isNull() || cy.isNull()) return;
  m_target = target->getPoint3d();
  m_direction = direction->getVector3d();
  m_twist = twist->getDouble();
  m_viewHeight = height->getDouble();
  m_viewCenter.set(cx->getDouble(), cy->getDouble());
  if (!lens.isNull()) m_lens = lens->getDouble();
  if (!front.isNull()) m_front = front->getDouble();
  if (!back.isNull()) m_back = back->getDouble();
  // Only the low five bits come from the extended data. Flags 544 (grid and UCS icon) with mode 1
  // become 545.
  if (!mode.isNull()) m_flags = (m_flags & ~0x1F) | (mode->getInt16() & 0x1F);
  // The frozen layers: the names (1003) of the inner braces.
  if (db)
    for (; i < v.size(); ++i)
      if (v[i]->restype() == 1003) {
        // A name that is not in the layer table is skipped.
        OdDbLayerTablePtr layers = OdDbLayerTable::cast(db->getLayerTableId().openObject().get());
        OdDbObjectId id = layers.isNull() ? OdDbObjectId() : layers->getAt(v[i]->getString());
        if (!id.isNull() && !isLayerFrozenInViewport(id)) m_frozen.push_back(id.stub());
      }
  m_fromXData = true;
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbViewport::dxfOutMView(OdDbDxfOutFiler& f) const {
  // R12 keeps the view in the extended data of "ACAD": a viewport read from such a file has it
  // still, the others get it here.
  OdResBufPtr rb = xData(L"ACAD");
  if (!rb.isNull() && !rb->next().isNull() && rb->next()->getString() == L"MVIEW") return;
  f.wrText(1001, "ACAD");
  f.wrText(1000, "MVIEW");
  f.wrText(1002, "{");
  f.wrInt(1070, 16);
  // The codes repeat, so readers tell the values apart by position alone. This order must stay the
  // one composeForLoad fetches them in.
  f.wrPoint(1010, m_target);
  f.wrVector(1010, m_direction);
  f.wrAngle(1040, m_twist);
  f.wrDouble(1040, m_viewHeight);
  f.wrDouble(1040, m_viewCenter.x);
  f.wrDouble(1040, m_viewCenter.y);
  f.wrDouble(1040, m_lens);
  f.wrDouble(1040, m_front);
  f.wrDouble(1040, m_back);
  f.wrInt(1070, m_flags & 0x1F);
  f.wrInt(1070, m_circleSides);
  f.wrInt(1070, (m_flags & kFastZoom) ? 1 : 0);
  // The two UCS icon bits (32 and 64) move down to a number from 0 to 3: flags 96 give 3.
  f.wrInt(1070, (m_flags >> 5) & 3);
  f.wrInt(1070, (m_flags & kSnap) ? 1 : 0);
  f.wrInt(1070, (m_flags & kGrid) ? 1 : 0);
  f.wrInt(1070, (m_flags & kIsoSnap) ? 1 : 0);
  f.wrInt(1070, 0);
  f.wrAngle(1040, m_snapAngle);
  f.wrDouble(1040, m_snapBase.x);
  f.wrDouble(1040, m_snapBase.y);
  f.wrDouble(1040, m_snapSpacing.x);
  f.wrDouble(1040, m_snapSpacing.y);
  f.wrDouble(1040, m_gridSpacing.x);
  f.wrDouble(1040, m_gridSpacing.y);
  f.wrInt(1070, (m_flags & kHidePlot) ? 1 : 0);
  f.wrText(1002, "{");
  // Layers are given by name here, and those that are not written to this file are left out so
  // that no name points to a missing layer.
  for (OdDbStub* s : m_frozen)
    if (f.isWritten(s)) f.wrName(1003, OdDbObjectId(s));
  f.wrText(1002, "}");
  f.wrText(1002, "}");
}

void OdDbViewport::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Viewport);
  f.wrPoint(10, m_center);
  f.wrDouble(40, m_width);
  f.wrDouble(41, m_height);
  f.wrInt(68, m_status);
  f.wrInt(69, m_number);
  // In R12 the extended data takes the place of all the groups below.
  if (f.isR12()) {
    dxfOutMView(f);
    return;
  }
  f.wrPoint2d(12, m_viewCenter);
  dxfOutViewportGrid(f, m_snapBase, m_snapSpacing, m_gridSpacing, m_direction, m_target);
  f.wrDouble(42, m_lens);
  f.wrDouble(43, m_front);
  f.wrDouble(44, m_back);
  f.wrDouble(45, m_viewHeight);
  f.wrAngle(50, m_snapAngle);
  f.wrAngle(51, m_twist);
  f.wrInt(72, m_circleSides);
  // The same filter as in dxfOutMView, here to avoid handles of layers that the file does not
  // contain.
  for (OdDbStub* s : m_frozen)
    if (f.isWritten(s)) f.wrHandle(331, s->handle.value());
  f.wrInt(90, m_flags);
  f.wrIdOpt(340, OdDbObjectId(m_clipEntity));
  f.wrString(1, m_styleSheet);
  f.wrInt(281, m_renderMode);
  f.wrInt(71, m_ucsPerViewport ? 1 : 0);
  dxfOutViewUcs(f, m_ucsOrigin, m_ucsX, m_ucsY, m_elevation);
}
