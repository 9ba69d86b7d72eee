#include "kit/db/DbBlockReference.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbText.h"

ODRX_DEFINE_MEMBERS(OdDbSequenceEnd, OdDbEntity, L"SEQEND")
ODRX_DEFINE_MEMBERS(OdDbBlockReference, OdDbEntity, L"INSERT")
ODRX_DEFINE_MEMBERS(OdDbMInsertBlock, OdDbBlockReference, L"INSERT")

using namespace OdDbGeomUtil;

void OdDbSequenceEnd::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) dxfInEntity(f, *item);
}

namespace {

// What a reference's block transform is made from, compared bit for bit.
struct TransformInputs {
  OdGePoint3d base, position;
  OdGeVector3d normal;
  OdGeScale3d scale;
  double rotation = 0;
};

// The block transform made last with what it was made from: a reference's transform is asked
// for more than once in a row (by the view that draws the reference, then by its drawing).
struct RememberedTransform {
  bool known = false;
  TransformInputs inputs;
  OdGeMatrix3d transform;
};

bool allFinite(const double* values, int count) {
  // Without a branch per value, so that several are checked at once (NaN compares false too).
  bool finite = true;
  for (int i = 0; i < count; ++i) finite &= std::fabs(values[i]) <= std::numeric_limits<double>::max();
  return finite;
}

// The block transform plane * rotation about Z * scaling * translation by -base, made without
// the three general products: each entry is the sum a general product forms, in its order, less
// the terms that are a finite value times an exact zero (such a term changes no sum that starts
// from +0.0, so the entries are the same bit for bit). False, and nothing made, when a value is
// not finite (where a zero term could be NaN): the general products then give the transform.
bool composedTransform(const OdGeMatrix3d& plane, double angle, const OdGeScale3d& scale, const OdGePoint3d& base,
                       OdGeMatrix3d& result) {
  // The rotation's entries as OdGeMatrix3d::rotation makes them for the axis (0, 0, 1); its
  // other entries are zeros.
  const double co = std::cos(angle), s = std::sin(angle), t = 1 - co;
  const double r00 = t * 0.0 * 0.0 + co, r01 = t * 0.0 * 0.0 - s * 1.0;
  const double r10 = t * 0.0 * 0.0 + s * 1.0, r11 = t * 0.0 * 0.0 + co, r22 = t * 1.0 * 1.0 + co;
  const double inputs[] = {co, s, t, scale.sx, scale.sy, scale.sz, base.x, base.y, base.z};
  if (!allFinite(inputs, 9) || !allFinite(&plane.entry[0][0], 12)) return false;
  const auto& p = plane.entry;
  double m[3][4];  // plane * rotation * scaling (the last row stays 0 0 0 1)
  for (int i = 0; i < 3; ++i) {
    m[i][0] = 0.0 + p[i][0] * r00 + p[i][1] * r10;
    m[i][1] = 0.0 + p[i][0] * r01 + p[i][1] * r11;
    m[i][2] = 0.0 + p[i][2] * r22;
    m[i][3] = 0.0 + p[i][3];
  }
  // (An entry that is not finite here makes its scaled one not finite: one check after scaling.)
  for (int i = 0; i < 3; ++i) {
    m[i][0] = 0.0 + m[i][0] * scale.sx;
    m[i][1] = 0.0 + m[i][1] * scale.sy;
    m[i][2] = 0.0 + m[i][2] * scale.sz;
    m[i][3] = 0.0 + m[i][3];
  }
  if (!allFinite(&m[0][0], 12)) return false;
  OdGeMatrix3d made;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) made.entry[i][j] = 0.0 + m[i][j];
    made.entry[i][3] = 0.0 + m[i][0] * -base.x + m[i][1] * -base.y + m[i][2] * -base.z + m[i][3];
  }
  result = made;
  return true;
}

}  // namespace

OdGeMatrix3d OdDbBlockReference::blockTransform() const {
  TransformInputs in;
  if (m_block && m_block->object)
    if (auto* btr = odDynamicCast<OdDbBlockTableRecord>(m_block->object)) in.base = btr->origin();
  in.position = m_position;
  in.normal = m_normal;
  in.scale = m_scale;
  in.rotation = m_rotation;
  thread_local RememberedTransform last;
  if (last.known && std::memcmp(&last.inputs, &in, sizeof in) == 0) return last.transform;
  last.known = false;
  OdGeVector3d x, y;
  planeAxes(m_normal, x, y);
  OdGeVector3d z = m_normal.isZeroLength() ? OdGeVector3d::kZAxis : m_normal.normal();
  OdGeMatrix3d plane;
  plane.setCoordSystem(m_position, x, y, z);
  if (!composedTransform(plane, m_rotation, m_scale, in.base, last.transform))
    last.transform = plane * OdGeMatrix3d::rotation(m_rotation, OdGeVector3d::kZAxis) * OdGeMatrix3d::scaling(m_scale) *
                     OdGeMatrix3d::translation(-in.base.asVector());
  last.inputs = in;
  last.known = true;
  return last.transform;
}

void OdDbBlockReference::setBlockTransform(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  OdGePoint3d base;
  if (m_block && m_block->object)
    if (auto* btr = odDynamicCast<OdDbBlockTableRecord>(m_block->object)) base = btr->origin();
  OdGeMatrix3d m = xform * OdGeMatrix3d::translation(base.asVector());
  OdGePoint3d origin;
  OdGeVector3d xa, ya, za;
  m.getCoordSystem(origin, xa, ya, za);
  m_position = origin;
  double sx = xa.length(), sy = ya.length(), sz = za.length();
  OdGeVector3d n = xa.crossProduct(ya);
  if (!n.isZeroLength()) m_normal = n.normal();
  if (n.dotProduct(za) < 0) sz = -sz;
  m_scale = OdGeScale3d(sx, sy, sz);
  OdGeVector3d px, py;
  planeAxes(m_normal, px, py);
  m_rotation = normalizeAngle(std::atan2(xa.dotProduct(py), xa.dotProduct(px)));
}

OdDbObjectIteratorPtr OdDbBlockReference::attributeIterator() const {
  return OdDbObjectIteratorPtr(new OdDbObjectIterator(m_attributes, true, true));
}

OdDbObjectId OdDbBlockReference::appendAttribute(OdDbAttribute* attribute) {
  if (!attribute) throw OdError(eNullEntityPointer);
  OdDbDatabase* db = database();
  if (!db) throw OdError(eNoDatabase, L"the block reference is not in a database");
  assertWriteEnabled();
  OdDbObjectId id = attribute->objectId();
  if (id.isNull()) id = db->addOdDbObject(attribute, objectId());
  attribute->setOwnerId(objectId());
  m_attributes.push_back(id.stub());
  m_attribsFollow = true;
  if (!m_seqend) {
    OdDbSequenceEndPtr end = OdDbSequenceEnd::createObject();
    end->setPropertiesFrom(this, false);
    m_seqend = db->addOdDbObject(end, objectId()).stub();
  }
  return id;
}

OdResult OdDbBlockReference::explode(OdRxObjectPtrArray& entitySet) const {
  auto* btr = m_block && m_block->object ? odDynamicCast<OdDbBlockTableRecord>(m_block->object) : nullptr;
  if (!btr) return eInvalidInput;
  OdGeMatrix3d xform = blockTransform();
  for (OdDbStub* s : btr->entityIds()) {
    if (!s->object || (s->flags & OdDbStub::kErased)) continue;
    if (s->object->isKindOf(OdDbAttributeDefinition::desc())) continue;
    OdDbEntityPtr copy = OdDbEntity::cast(s->object->clone().get());
    if (copy.isNull()) continue;
    if (copy->transformBy(xform) != eOk) continue;
    entitySet.append(OdRxObjectPtr(copy.get()));
  }
  return eOk;
}

OdResult OdDbBlockReference::transformBy(const OdGeMatrix3d& xform) {
  setBlockTransform(xform * blockTransform());
  for (OdDbStub* s : m_attributes)
    if (s->object) static_cast<OdDbEntity*>(s->object)->transformBy(xform);
  return eOk;
}

bool OdDbBlockReference::dxfInReference(OdDbDxfFiler& f, const OdDbDxfItem& item, OdDbDxfSub section) {
  if (!f.in(section)) return false;
  switch (item.code) {
    case 66: m_attribsFollow = item.i != 0; return true;
    case 2: m_block = f.block(item).stub(); return true;
    case 10: m_position.x = item.d; return true;
    case 20: m_position.y = item.d; return true;
    case 30: m_position.z = item.d; return true;
    case 41: m_scale.sx = item.d; return true;
    case 42: m_scale.sy = item.d; return true;
    case 43: m_scale.sz = item.d; return true;
    case 50: m_rotation = OdaToRadian(item.d); return true;
    case 210: m_normal.x = item.d; return true;
    case 220: m_normal.y = item.d; return true;
    case 230: m_normal.z = item.d; return true;
    default: return false;
  }
}

void OdDbBlockReference::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (dxfInReference(f, *item, OdDbDxfSub::BlockReference)) continue;
    // A single reference may still carry the array groups (1 column, 1 row): kept as read.
    dxfInEntity(f, *item);
  }
  m_position = ocsToWcs(m_normal, m_position);
}

void OdDbMInsertBlock::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::MInsertBlock) || f.sub() == OdDbDxfSub::BlockReference) {
      switch (item->code) {
        case 70: m_columns = static_cast<OdUInt16>(item->i); continue;
        case 71: m_rows = static_cast<OdUInt16>(item->i); continue;
        case 44: m_columnSpacing = item->d; continue;
        case 45: m_rowSpacing = item->d; continue;
        default: break;
      }
    }
    if (dxfInReference(f, *item, f.sub() == OdDbDxfSub::BlockReference ? OdDbDxfSub::BlockReference : OdDbDxfSub::MInsertBlock)) continue;
    dxfInEntity(f, *item);
  }
  m_position = ocsToWcs(m_normal, m_position);
}

// ---- Dynamic blocks -------------------------------------------------------------------------

OdDbDynBlockReference::OdDbDynBlockReference(OdDbObjectId referenceId) : m_reference(referenceId) {
  OdDbBlockReferencePtr ref = OdDbBlockReference::cast(referenceId.openObject().get());
  if (!ref.isNull()) m_block = ref->blockTableRecord();
}

OdDbDynBlockReference::OdDbDynBlockReference(const OdDbBlockReference* reference) {
  if (reference) {
    m_reference = reference->objectId();
    m_block = reference->blockTableRecord();
  }
}

OdDbObjectId OdDbDynBlockReference::representedBlock(OdDbObjectId btrId) {
  OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(btrId.openObject().get());
  if (btr.isNull()) return OdDbObjectId();
  OdResBufPtr rb = btr->xData(L"AcDbBlockRepBtag");
  for (OdResBufPtr p = rb; !p.isNull(); p = p->next())
    if (p->restype() == OdResBuf::kDxfXdHandle) {
      OdDbObjectId id = p->getObjectId(btr->database());
      if (OdDbBlockTableRecord::cast(id.openObject().get()).get()) return id;
    }
  return OdDbObjectId();
}

bool OdDbDynBlockReference::isDynamicBlock(OdDbObjectId btrId) {
  OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(btrId.openObject().get());
  if (btr.isNull()) return false;
  // A dynamic block keeps its parameters in the extension dictionary entry "ACAD_ENHANCEDBLOCK".
  OdDbDictionaryPtr xdict = OdDbDictionary::cast(btr->extensionDictionary().openObject().get());
  if (!xdict.isNull() && xdict->has(L"ACAD_ENHANCEDBLOCK")) return true;
  return !representedBlock(btrId).isNull();
}

bool OdDbDynBlockReference::isDynamicBlock() const { return isDynamicBlock(m_block); }

OdDbObjectId OdDbDynBlockReference::dynamicBlockTableRecord() const {
  OdDbObjectId rep = representedBlock(m_block);
  return rep.isNull() ? m_block : rep;
}

OdDbObjectId OdDbDynBlockReference::anonymousBlockTableRecord() const {
  return representedBlock(m_block).isNull() ? OdDbObjectId() : m_block;
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbSequenceEnd::dxfOutFields(OdDbDxfOutFiler& f) const { OdDbEntity::dxfOutFields(f); }

bool OdDbBlockReference::hasWrittenAttributes(const OdDbDxfOutFiler& f) const {
  for (OdDbStub* s : m_attributes)
    if (f.isWritten(s)) return true;
  return false;
}

void OdDbBlockReference::dxfOutReference(OdDbDxfOutFiler& f, OdDbDxfSub section) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(section);
  if (hasWrittenAttributes(f)) f.wrInt(66, 1);
  f.wrName(2, OdDbObjectId(m_block));
  f.wrPoint(10, wcsToOcs(m_normal, m_position));
  if (m_scale.sx != 1) f.wrDouble(41, m_scale.sx);
  if (m_scale.sy != 1) f.wrDouble(42, m_scale.sy);
  if (m_scale.sz != 1) f.wrDouble(43, m_scale.sz);
  if (m_rotation != 0) f.wrAngle(50, m_rotation);
}

void OdDbBlockReference::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutReference(f, OdDbDxfSub::BlockReference);
  f.wrNormal(m_normal);
}

void OdDbMInsertBlock::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutReference(f, OdDbDxfSub::MInsertBlock);
  f.wrInt(70, m_columns);
  f.wrInt(71, m_rows);
  f.wrDouble(44, m_columnSpacing);
  f.wrDouble(45, m_rowSpacing);
  f.wrNormal(m_normal);
}
