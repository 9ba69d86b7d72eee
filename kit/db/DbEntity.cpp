/*
 * Holds the properties that entities share (layer, line type, colour, visibility and the like),
 * with their setters and their reading and writing as groups. Layer and line type are compact
 * references that only loadRef and storeRef, given their slot, turn into records and back; zero
 * means that none was set, and the getters then answer with the database's default. A setter
 * checks its input, asserts write access, stores the value and then passes it on to the
 * sub-entities if asked. The colour is spread over m_color, the true-colour index, the colour
 * names and possibly a kept 62 group, which have to change together. Extents, intersection and
 * drawing attributes are handed to extension objects where there are any.
 */
#include "kit/db/DbEntity.h"
#include "kit/db/DbIntersectPE.h"

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbGiHooks.h"
#include "kit/db/DbTables.h"
#include "kit/kernel/OdCharMapper.h"

ODRX_DEFINE_MEMBERS(OdDbEntity, OdDbObject, L"")

OdDbEntity::OdDbEntity() = default;

// The entity's flags, its small fields and its layer and line type are copied; its references
// are stored for the copy's own reference database.
OdDbEntity::OdDbEntity(const OdDbEntity& other)
    : OdDbObject(other), m_plotStyleType(other.m_plotStyleType), m_lineWeight(other.m_lineWeight), m_color(other.m_color) {
  // m_flags is shared with the base class: only the bits of kEntityFlags come from the other
  // entity, the rest stay as the base constructor set them.
  m_flags = static_cast<OdUInt8>((m_flags & ~kEntityFlags) | (other.m_flags & kEntityFlags));
  storeRef(m_layer, kLayerSlot, other.loadRef(other.m_layer, kLayerSlot));
  storeRef(m_linetype, kLinetypeSlot, other.loadRef(other.m_linetype, kLinetypeSlot));
}

OdDbEntity& OdDbEntity::operator=(const OdDbEntity& other) {
  if (this == &other) return *this;
  // The records are fetched through the other entity, because the raw reference values have a
  // meaning only together with the object that holds them.
  OdDbStub* layer = other.loadRef(other.m_layer, kLayerSlot);
  OdDbStub* linetype = other.loadRef(other.m_linetype, kLinetypeSlot);
  OdDbObject::operator=(other);  // which leaves the references of the extra part empty
  m_flags = static_cast<OdUInt8>((m_flags & ~kEntityFlags) | (other.m_flags & kEntityFlags));
  m_plotStyleType = other.m_plotStyleType;
  m_lineWeight = other.m_lineWeight;
  m_color = other.m_color;
  // The old values may point into the extra part that the base assignment has just emptied, so
  // they are cleared before storeRef sees them.
  m_layer = m_linetype = 0;
  storeRef(m_layer, kLayerSlot, layer);
  storeRef(m_linetype, kLinetypeSlot, linetype);
  return *this;
}

void OdDbEntity::rehome(std::uintptr_t home) {
  // As OdDbObject::rehome does: those held by address stay so.
  RecordRef* refs[2] = {&m_layer, &m_linetype};
  // The order matters: the compact values can be resolved only while the old home is in force, so
  // both records are loaded before OdDbObject::rehome and placed again after it. A kFarRef does
  // not depend on the home and is passed over in both loops.
  RefSlot slots[2] = {kLayerSlot, kLinetypeSlot};
  OdDbStub* records[2] = {};
  for (int k = 0; k < 2; ++k)
    if (*refs[k] != kFarRef) records[k] = loadRef(*refs[k], slots[k]);
  OdDbObject::rehome(home);
  for (int k = 0; k < 2; ++k) {
    if (*refs[k] == kFarRef) continue;
    *refs[k] = 0;
    placeRef(*refs[k], slots[k], records[k]);
  }
}

namespace {

// The sub-entities (attributes, vertices) a property change with doSubents reaches.
std::vector<OdDbEntity*> subentities(OdDbEntity* entity) {
  // Works on a list gathered beforehand. Ids whose object is not there, and objects that are no
  // entities, are passed over in silence, so a property change does not reach them.
  std::vector<OdDbStub*> ids;
  entity->subentityIds(ids);
  std::vector<OdDbEntity*> out;
  for (OdDbStub* s : ids)
    if (s && s->object)
      if (auto* e = dynamic_cast<OdDbEntity*>(s->object)) out.push_back(e);
  return out;
}

template <class F>
void applyToSubents(OdDbEntity* entity, bool doSubents, F f) {
  // The setters below call the sub-entities with doSubents false, so a change goes one level down
  // and no further.
  if (!doSubents) return;
  for (OdDbEntity* sub : subentities(entity)) f(sub);
}

}  // namespace

OdDbObjectId OdDbEntity::layerId() const {
  // An entity without a stored layer reports layer "0" of its database; outside a database the id
  // is null.
  if (m_layer) return OdDbObjectId(loadRef(m_layer, kLayerSlot));
  OdDbDatabase* db = database();
  return db ? db->getLayerZeroId() : OdDbObjectId();
}

OdString OdDbEntity::layer() const {
  OdDbObjectId id = layerId();
  // The name "0" also stands in when the id is not valid or its object is no layer record, so the
  // result is never an error.
  if (id.isValid())
    if (auto* rec = odDynamicCast<OdDbSymbolTableRecord, OdDbLayerTableRecord>(id.stub()->object))
      return rec->getName();
  return OdString(L"0");
}

OdDbDatabase* OdDbEntity::nameDatabase() const {
  // An entity not yet in a database can still look up names in the one that setDatabaseDefaults
  // remembered for it. Null means there is neither.
  OdDbDatabase* db = database();
  return db ? db : rarePart() ? rarePart()->defaultsDb : nullptr;
}

void OdDbEntity::setColorNames(const OdString& color, const OdString& book) {
  // rare() gives a part to write to, whereas rarePart() may be null; so clearColorNames asks for
  // the latter and has nothing to do when the part is absent. Readers test hasColorNames before
  // they use the strings.
  Rare& r = rare();
  r.hasColorNames = true;
  r.colorName = color;
  r.bookName = book;
}

void OdDbEntity::clearColorNames() {
  Rare* r = rarePart();
  if (!r) return;
  r->hasColorNames = false;
  r->colorName.empty();
  r->bookName.empty();
}

void OdDbEntity::setLayer(const OdString& layerName, bool doSubents, bool allowHiddenLayer) {
  // The name is resolved before anything changes: a missing database, table or name throws and
  // leaves the entity as it was.
  OdDbDatabase* db = nameDatabase();
  if (!db) throw OdError(eNoDatabase, L"layer " + layerName);
  OdDbLayerTablePtr table = OdDbLayerTable::cast(db->getLayerTableId().openObject().get());
  OdDbObjectId id = table.isNull() ? OdDbObjectId() : table->getAt(layerName);
  if (id.isNull()) throw OdError(eKeyNotFound, L"layer " + layerName);
  setLayer(id, doSubents, allowHiddenLayer);
}

void OdDbEntity::setLayer(OdDbObjectId layerId, bool doSubents, bool allowHiddenLayer) {
  // A null id or one of another class is refused before write access is asserted and before the
  // reference changes.
  if (layerId.isNull()) throw OdError(eNullObjectId, L"layer");
  if (!OdDbLayerTableRecord::cast(layerId.openObject().get()).get()) throw OdError(eInvalidLayer);
  assertWriteEnabled();
  storeRef(m_layer, kLayerSlot, layerId.stub());
  applyToSubents(this, doSubents, [&](OdDbEntity* e) { e->setLayer(layerId, false, allowHiddenLayer); });
}

OdCmColor OdDbEntity::color() const {
  // The stored colour has no names; they are added from the rare part when it has some.
  OdCmColor c(m_color);
  if (const Rare* r = rarePart(); r && r->hasColorNames) c.setNames(r->colorName, r->bookName);
  return c;
}

void OdDbEntity::setColor(const OdCmColor& color, bool doSubents) {
  assertWriteEnabled();
  // dxfOutFields writes no 62 of its own while a kept one exists, so a kept group left here would
  // bring the old colour back into the file. The true-colour index belongs to the old colour too
  // and is dropped with it.
  removeKeptGroups(62, OdDbDxfSub::Entity);
  setTrueColorIndex(0);
  m_color = color.entityColor();
  if (!color.colorName().isEmpty() || !color.bookName().isEmpty()) {
    setColorNames(color.colorName(), color.bookName());
  } else {
    clearColorNames();
  }
  applyToSubents(this, doSubents, [&](OdDbEntity* e) { e->setColor(color, false); });
}

void OdDbEntity::setColorIndex(OdUInt16 colorIndex, bool doSubents) {
  // Indices 0 to 257 are taken; 258 and above throw before anything changes.
  if (colorIndex > 257) throw OdError(eInvalidInput, OdString().format(L"colour index %u", colorIndex));
  assertWriteEnabled();
  removeKeptGroups(62, OdDbDxfSub::Entity);
  setTrueColorIndex(0);
  m_color.setColorIndex(static_cast<OdInt16>(colorIndex));
  clearColorNames();
  applyToSubents(this, doSubents, [&](OdDbEntity* e) { e->setColorIndex(colorIndex, false); });
}

OdDbObjectId OdDbEntity::linetypeId() const {
  // As with the layer, zero means that none was set, and the database's ByLayer record answers for
  // it. dxfOutFields tests m_linetype itself and so can tell an explicit ByLayer from none.
  if (m_linetype) return OdDbObjectId(loadRef(m_linetype, kLinetypeSlot));
  OdDbDatabase* db = database();
  return db ? db->getLinetypeByLayerId() : OdDbObjectId();
}

OdString OdDbEntity::linetype() const {
  OdDbObjectId id = linetypeId();
  if (id.isValid())
    if (auto* rec = odDynamicCast<OdDbSymbolTableRecord, OdDbLinetypeTableRecord>(id.stub()->object))
      return rec->getName();
  return OdString(L"ByLayer");
}

void OdDbEntity::setLinetype(const OdString& name, bool doSubents) {
  OdDbDatabase* db = nameDatabase();
  if (!db) throw OdError(eNoDatabase, L"line type " + name);
  OdDbLinetypeTablePtr table = OdDbLinetypeTable::cast(db->getLinetypeTableId().openObject().get());
  // A missing table and an unknown name end alike in eKeyNotFound, before the entity is touched.
  OdDbObjectId id = table.isNull() ? OdDbObjectId() : table->getAt(name);
  if (id.isNull()) throw OdError(eKeyNotFound, L"line type " + name);
  setLinetype(id, doSubents);
}

void OdDbEntity::setLinetype(OdDbObjectId id, bool doSubents) {
  if (id.isNull()) throw OdError(eNullObjectId, L"line type");
  assertWriteEnabled();
  storeRef(m_linetype, kLinetypeSlot, id.stub());
  applyToSubents(this, doSubents, [&](OdDbEntity* e) { e->setLinetype(id, false); });
}

void OdDbEntity::setLinetypeScale(double scale, bool doSubents) {
  // Written as a negation so that a NaN is refused along with zero and negative scales.
  if (!(scale > 0)) throw OdError(eInvalidInput, L"line type scale must be positive");
  assertWriteEnabled();
  storeLinetypeScale(scale);
  applyToSubents(this, doSubents, [&](OdDbEntity* e) { e->setLinetypeScale(scale, false); });
}

void OdDbEntity::setLineWeight(OdDb::LineWeight weight, bool doSubents) {
  assertWriteEnabled();
  m_lineWeight = static_cast<OdInt16>(weight);
  applyToSubents(this, doSubents, [&](OdDbEntity* e) { e->setLineWeight(weight, false); });
}

void OdDbEntity::setVisibility(OdDb::Visibility visibility, bool doSubents) {
  assertWriteEnabled();
  if (visibility == OdDb::kInvisible) m_flags |= kInvisibleFlag;
  else m_flags &= ~kInvisibleFlag;
  applyToSubents(this, doSubents, [&](OdDbEntity* e) { e->setVisibility(visibility, false); });
}

void OdDbEntity::setTransparency(const OdCmTransparency& transparency, bool doSubents) {
  assertWriteEnabled();
  storeTransparency(transparency);
  applyToSubents(this, doSubents, [&](OdDbEntity* e) { e->setTransparency(transparency, false); });
}

OdDb::PlotStyleNameType OdDbEntity::getPlotStyleNameId(OdDbObjectId& id) const {
  id = plotStyleNameId();
  return static_cast<OdDb::PlotStyleNameType>(m_plotStyleType);
}

void OdDbEntity::setDatabaseDefaults(OdDbDatabase* db, bool doSubents) {
  // The entity's own database serves when none is given; with neither, the call changes nothing.
  if (!db) db = database();
  if (!db) return;
  assertWriteEnabled();
  // Outside a database the source of the defaults is remembered, so that setLayer and setLinetype
  // by name work before the entity is added to one.
  if (!database()) rare().defaultsDb = db;
  storeRef(m_layer, kLayerSlot, db->getCLAYER().stub());
  storeRef(m_linetype, kLinetypeSlot, db->getCELTYPE().stub());
  storeLinetypeScale(db->getCELTSCALE());
  m_lineWeight = static_cast<OdInt16>(db->getCELWEIGHT());
  OdCmColor c = db->getCECOLOR();
  // The colour is replaced in the same steps as in setColor: kept group, true-colour index, value,
  // names.
  removeKeptGroups(62, OdDbDxfSub::Entity);
  setTrueColorIndex(0);
  m_color = c.entityColor();
  clearColorNames();
  storeTransparency(OdCmTransparency());
  m_plotStyleType = OdDb::kPlotStyleNameByLayer;
  setPlotStyleStub(nullptr);
  applyToSubents(this, doSubents, [&](OdDbEntity* e) { e->setDatabaseDefaults(db, false); });
}

// Everything is read through the source's accessors or its own loadRef and stored anew, since raw
// references do not carry over. A null source changes nothing.
void OdDbEntity::setPropertiesFrom(const OdDbEntity* source, bool doSubents) {
  if (!source) return;
  assertWriteEnabled();
  storeRef(m_layer, kLayerSlot, source->loadRef(source->m_layer, kLayerSlot));
  storeRef(m_linetype, kLinetypeSlot, source->loadRef(source->m_linetype, kLinetypeSlot));
  storeLinetypeScale(source->linetypeScale());
  m_lineWeight = source->m_lineWeight;
  // The source's kept 62 is not taken over, only its stored colour: a source read with 62 = -3
  // holds index 3, and this entity will write 3.
  removeKeptGroups(62, OdDbDxfSub::Entity);
  m_color = source->m_color;
  // The index and its flag go over after the colour, so that a true colour keeps the index it was
  // read with.
  setTrueColorIndex(source->trueColorIndex());
  m_flags |= source->m_flags & kIndexIsTrueColorIndex;
  if (const Rare* r = source->rarePart(); r && r->hasColorNames) setColorNames(r->colorName, r->bookName);
  else clearColorNames();
  storeTransparency(source->transparency());
  setPlotStyleStub(source->plotStyleNameId().stub());
  m_plotStyleType = source->m_plotStyleType;
  setMaterialStub(source->materialId().stub());
  // The bit is cleared first, so a visible source also makes an invisible entity visible.
  m_flags = static_cast<OdUInt8>((m_flags & ~kInvisibleFlag) | (source->m_flags & kInvisibleFlag));
  applyToSubents(this, doSubents, [&](OdDbEntity* e) { e->setPropertiesFrom(source, false); });
}

OdResult OdDbEntity::getGeomExtents(OdGeExtents3d& extents) const {
  // An extension object is asked first; its answer stands, errors included, unless it is
  // eNotImplemented. The extents are then reset, so that nothing it left in them mixes with the
  // result of the class itself.
  if (OdDbGiDrawPE* pe = odDbGiDrawPE(this)) {
    OdResult res = pe->getGeomExtents(this, extents);
    if (res != eNotImplemented) return res;
  }
  extents = OdGeExtents3d();
  return subGetGeomExtents(extents);
}

OdResult OdDbEntity::explode(OdRxObjectPtrArray&) const { return eNotApplicable; }

ODRX_DEFINE_MEMBERS(OdDbEntityIntersectPE, OdRxObject, L"")

OdResult OdDbEntity::intersectWith(const OdDbEntity* other, OdDb::Intersect intType, OdGePoint3dArray& points,
                                   OdGsMarker, OdGsMarker) const {
  if (!other) return eNullEntityPointer;
  // The extension is chosen by this entity alone; the other one is just passed to it, and the two
  // markers are not used. Without an extension the answer is eNotApplicable and the points stay as
  // they were.
  OdDbEntityIntersectPE* pe = odDbEntityIntersectPE(this);
  return pe ? pe->intersect(this, other, intType, points) : eNotApplicable;
}

OdResult OdDbEntity::transformBy(const OdGeMatrix3d&) { return eNotApplicable; }

OdResult OdDbEntity::getGripPoints(OdGePoint3dArray&) const { return eNotImplemented; }

// Suits an entity with no sections of its own: each group left goes through dxfInEntity, until
// next() returns null at the end of the object.
void OdDbEntity::dxfInFields(OdDbDxfFiler& filer) {
  while (const OdDbDxfItem* item = filer.next()) dxfInEntity(filer, *item);
}

void OdDbEntity::dxfInEntity(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  // in() is also true while no section has been entered, so files without subclass markers have
  // their groups read here too.
  if (f.in(OdDbDxfSub::Entity)) {
    switch (item.code) {
      case 5:
        // Some writers put the handle into the entity section.
        if (!f.handle()) {
          // The first handle wins. If one is known already, the group goes on to dxfInObject like
          // any other not taken here.
          f.setHandle(item.h);
          return;
        }
        break;
      case 8: storeRef(m_layer, kLayerSlot, f.layer(item).stub()); return;
      case 6: {
        OdDbObjectId id = f.linetype(item);
        // ByLayer is the default: keep the record all the same, it is what the file said.
        storeRef(m_linetype, kLinetypeSlot, id.stub());
        return;
      }
      case 62: {
        OdInt16 index = static_cast<OdInt16>(item.i);
        // Only 1..255 can stand as the index beside a true colour; 0, 256 and negative values give
        // 0, which means none.
        OdInt16 trueIndex = index > 0 && index < 256 ? index : 0;
        // 62 and 420 may come in either order. If the true colour is there already, the index is
        // only noted beside it and must not replace it.
        if (m_color.isByColor()) {
          setTrueColorIndex(trueIndex);
        } else {
          // The index stays the colour's until a true colour follows (420 keeps it then).
          setTrueColorIndex(0);
          m_color.setColorIndex(index < 0 ? static_cast<OdInt16>(-index) : index);
          if (trueIndex) m_flags |= kIndexIsTrueColorIndex;
        }
        if (index < 0) f.keep(item);  // a negative entity colour is not meaningful; keep it as read
        return;
      }
      case 420: {
        OdUInt32 rgb = static_cast<OdUInt32>(item.i);
        // The index from an earlier 62 has to be saved before setRGB overwrites the colour. With
        // 62 = 1 and then 420 = 0xFF0000, index 1 moves to the true-colour index and the colour
        // becomes 255, 0, 0; dxfOutFields then writes both again.
        if (m_flags & kIndexIsTrueColorIndex) setTrueColorIndex(m_color.colorIndex());
        m_color.setRGB(static_cast<OdUInt8>(rgb >> 16), static_cast<OdUInt8>(rgb >> 8), static_cast<OdUInt8>(rgb));
        return;
      }
      case 430: {
        OdString name = f.string(item);
        // The text is split at the first dollar sign: "Book$Red" gives colour Red in book Book.
        // Without a dollar the whole text is the colour's name and the book stays empty.
        int dollar = name.find(L'$');
        if (dollar >= 0) setColorNames(name.mid(dollar + 1), name.left(dollar));
        else setColorNames(name, OdString());
        return;
      }
      case 440: {
        OdCmTransparency t;
        t.serializeIn(static_cast<OdUInt32>(item.i));
        storeTransparency(t);
        return;
      }
      case 370: m_lineWeight = static_cast<OdInt16>(item.i); return;
      case 48: storeLinetypeScale(item.d); return;
      // A zero clears the bit rather than being ignored, so the last such group read decides.
      case 60: if (item.i) m_flags |= kInvisibleFlag; else m_flags &= ~kInvisibleFlag; return;
      case 67: if (item.i) m_flags |= kPaperSpaceFlag; else m_flags &= ~kPaperSpaceFlag; return;
      case 347: setMaterialStub(f.id(item).stub()); return;
      case 380: m_plotStyleType = static_cast<OdUInt8>(item.i); return;
      case 390: setPlotStyleStub(f.id(item).stub()); return;
      default: break;
    }
  }
  // Reached by groups of other sections and by codes not taken above.
  dxfInObject(f, item);
}

void OdDbEntity::dxfOutFields(OdDbDxfOutFiler& f) const {
  // What the base writes goes ahead of the Entity marker, so this call has to come before
  // wrSubclass.
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::Entity);
  if (m_flags & kPaperSpaceFlag) f.wrInt(67, 1);
  // The layer is written even when none is stored, as "0"; the line type only when a reference is
  // stored, so a ByLayer that the file gave explicitly is written again.
  f.wrName(8, layerId(), L"0");
  if (m_linetype) f.wrName(6, OdDbObjectId(loadRef(m_linetype, kLinetypeSlot)), L"ByLayer");
  if (f.dwgVersion() >= OdDb::vAC21) f.wrIdOpt(347, materialId());
  // A colour kept as read (a negative index) is written as kept.
  if (!m_color.isByLayer() && !hasKeptGroup(62, OdDbDxfSub::Entity))
    f.wrInt(62, m_color.isByColor() && trueColorIndex() ? trueColorIndex() : m_color.colorIndex());
  // Before AC1018 only the index in 62 stands for a true colour. From then on the RGB value
  // follows, masked to its low 24 bits so that nothing above them gets into the group.
  if (m_color.isByColor() && f.dwgVersion() >= OdDb::vAC18) {
    f.wrInt(420, static_cast<OdInt64>(m_color.color() & 0xFFFFFF));
    const Rare* r = rarePart();
    // Joins the names in the form that case 430 splits: book Book and colour Red give "Book$Red",
    // and a colour without a book stands alone. A book without a colour name is not written.
    if (r && r->hasColorNames && !r->colorName.isEmpty())
      f.wrString(430, r->bookName.isEmpty() ? r->colorName : r->bookName + L"$" + r->colorName);
  }
  // From here on a property at its default is left out; a reader starting from the same defaults
  // arrives at the same entity.
  if (m_lineWeight != OdDb::kLnWtByLayer) f.wrInt(370, m_lineWeight);
  if (linetypeScale() != 1.0) f.wrDouble(48, linetypeScale());
  if (m_flags & kInvisibleFlag) f.wrInt(60, 1);
  if (m_plotStyleType != OdDb::kPlotStyleNameByLayer) {
    f.wrInt(380, m_plotStyleType);
    // The type is written even if no plot style object can be referred to; the handle then simply
    // stays away.
    f.wrIdOpt(390, plotStyleNameId());
  }
  // The value goes out as a signed 32-bit number, and case 440 casts it back to unsigned, so the
  // bits survive the round trip.
  if (!transparency().isByLayer() && f.dwgVersion() >= OdDb::vAC18)
    f.wrInt(440, static_cast<OdInt32>(transparency().serializeOut()));
}

OdUInt32 OdDbEntity::subSetAttributes(OdGiDrawableTraits* traits) const {
  // An extension object takes over completely, visibility included; without one the flags say only
  // that this is an entity and whether it is invisible.
  if (OdDbGiDrawPE* pe = odDbGiDrawPE(this)) return pe->setAttributes(this, traits);
  return kDrawableIsAnEntity | (visibility() == OdDb::kInvisible ? kDrawableIsInvisible : 0);
}
