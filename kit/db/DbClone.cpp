// Cloning objects into another database (write-block cloning). An object is copied through its
// own groups: written as the DXF writer would (typed fields and kept groups), its references
// translated to the destination, and read back into a new object there. The symbol-table
// records it names (layers, line types, text styles, dimension styles, blocks) are those of the
// destination when it has one of the name, and cloned into it otherwise; anonymous blocks are
// always cloned (under a new name), with their entities.
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbUnknown.h"
#include "kit/kernel/OdCharMapper.h"

ODRX_DEFINE_MEMBERS(OdDbIdMapping, OdRxObject, L"")

void OdDbIdMapping::assign(const OdDbIdPair& pair) { m_pairs[pair.key().stub()] = pair; }

bool OdDbIdMapping::compute(OdDbIdPair& pair) const {
  auto it = m_pairs.find(pair.key().stub());
  if (it == m_pairs.end()) return false;
  pair = it->second;
  return true;
}

bool OdDbIdMapping::del(OdDbObjectId key) { return m_pairs.erase(key.stub()) != 0; }

namespace {

// The groups an object writes, kept in memory.
class GroupCollector : public OdDbDxfOutFiler {
 public:
  struct Group {
    OdInt16 code;
    OdUInt8 storage;
    std::string text;
    double d = 0;
    OdInt64 i = 0;
    OdUInt64 h = 0;
  };
  explicit GroupCollector(OdDbDatabase* db) : OdDbDxfOutFiler(db, OdDb::vAC32, 17) {}
  std::vector<Group> groups;

 protected:
  Group& add(int code) {
    groups.push_back(Group{static_cast<OdInt16>(code), static_cast<OdUInt8>(OdDxfCode::storage(code)), {}});
    return groups.back();
  }
  void putText(int code, const char* bytes, size_t length) override { add(code).text.assign(bytes, length); }
  void putDouble(int code, double value) override { add(code).d = value; }
  void putInt(int code, OdInt64 value) override { add(code).i = value; }
  void putBinary(int code, const unsigned char* data, size_t length) override {
    add(code).text.assign(reinterpret_cast<const char*>(data), length);
  }
  void putHandle(int code, OdUInt64 handle) override { add(code).h = handle; }
};

template <class T>
T* objectOf(OdDbObjectId id) {
  return id.stub() && id.stub()->object ? dynamic_cast<T*>(id.stub()->object) : nullptr;
}

class Cloner {
 public:
  Cloner(OdDbDatabase* src, OdDbDatabase* dst, OdDbIdMapping& map) : m_src(src), m_dst(dst), m_map(map) {}

  OdDbObjectId cloneEntity(OdDbEntity* entity, OdDbBlockTableRecord* owner, bool primary);
  void finish() {
    m_dst->resolvePendingRecords();
    m_dst->assignPendingHandles();
  }

 private:
  OdDbObjectId mapped(OdDbStub* s) const {
    OdDbIdPair pair{OdDbObjectId(s)};
    return m_map.compute(pair) ? pair.value() : OdDbObjectId();
  }
  void remember(OdDbStub* s, OdDbObjectId clone, bool cloned, bool primary) {
    m_map.assign(OdDbIdPair(OdDbObjectId(s), clone, cloned, primary, true));
  }
  // A new object of the source object's class (unknown classes keep their class).
  OdDbObjectPtr newLike(const OdDbObject* src) const;
  // Copies the source object's groups into the clone (already in the destination).
  void copyGroups(const OdDbObject* src, OdDbObject* clone);
  OdUInt64 translate(const GroupCollector::Group& g, const OdDbObject* src, OdDbObject* clone);
  OdDbObjectId cloneOwned(OdDbObject* src, OdDbObjectId owner);
  OdDbObjectId ensureRecord(OdDbStub* record);
  OdDbSymbolTable* destTableFor(const OdDbSymbolTableRecord* record) const;
  void ensureNamedReferences(const OdDbObject* src);
  OdString freeAnonymousName(OdDbBlockTable* table, const OdString& name) const;

  OdDbDatabase* m_src;
  OdDbDatabase* m_dst;
  OdDbIdMapping& m_map;
  std::unordered_map<std::string, std::string> m_renamedBlocks;  // anonymous blocks cloned under new names
};

OdDbObjectPtr Cloner::newLike(const OdDbObject* src) const {
  if (src->isKindOf(OdDbUnknownEntity::desc())) {
    OdSmartPtr<OdDbUnknownEntity> e = OdDbUnknownEntity::createObject();
    e->setClass(src->isA());
    return OdDbObjectPtr(e.get());
  }
  if (src->isKindOf(OdDbUnknownObject::desc())) {
    OdSmartPtr<OdDbUnknownObject> o = OdDbUnknownObject::createObject();
    o->setClass(src->isA());
    return OdDbObjectPtr(o.get());
  }
  OdDbObjectPtr obj = OdDbObject::cast(src->isA()->create().get());
  if (obj.isNull()) throw OdError(eNotThatKindOfClass, L"cannot clone an object of class " + src->isA()->name());
  return obj;
}

OdDbSymbolTable* Cloner::destTableFor(const OdDbSymbolTableRecord* r) const {
  OdDbObjectId id;
  if (r->isKindOf(OdDbLayerTableRecord::desc())) id = m_dst->getLayerTableId();
  else if (r->isKindOf(OdDbLinetypeTableRecord::desc())) id = m_dst->getLinetypeTableId();
  else if (r->isKindOf(OdDbTextStyleTableRecord::desc())) id = m_dst->getTextStyleTableId();
  else if (r->isKindOf(OdDbDimStyleTableRecord::desc())) id = m_dst->getDimStyleTableId();
  else if (r->isKindOf(OdDbBlockTableRecord::desc())) id = m_dst->getBlockTableId();
  else if (r->isKindOf(OdDbRegAppTableRecord::desc())) id = m_dst->getRegAppTableId();
  else if (r->isKindOf(OdDbViewTableRecord::desc())) id = m_dst->getViewTableId();
  else if (r->isKindOf(OdDbViewportTableRecord::desc())) id = m_dst->getViewportTableId();
  else if (r->isKindOf(OdDbUCSTableRecord::desc())) id = m_dst->getUCSTableId();
  return objectOf<OdDbSymbolTable>(id);
}

OdString Cloner::freeAnonymousName(OdDbBlockTable* table, const OdString& name) const {
  // "*D12" -> "*D" and the first number the destination does not use.
  int digits = name.getLength();
  while (digits > 1 && iswdigit(name[digits - 1])) --digits;
  OdString prefix = name.left(digits);
  for (int n = 1;; ++n) {
    OdString candidate;
    candidate.format(L"%ls%d", prefix.c_str(), n);
    if (table->getAt(candidate, true).isNull()) return candidate;
  }
}

OdDbObjectId Cloner::ensureRecord(OdDbStub* s) {
  auto* rec = s && s->object ? dynamic_cast<OdDbSymbolTableRecord*>(s->object) : nullptr;
  if (!rec) return OdDbObjectId();
  OdDbObjectId done = mapped(s);
  if (!done.isNull()) return done;
  OdDbSymbolTable* table = destTableFor(rec);
  if (!table) return OdDbObjectId();
  auto* btr = dynamic_cast<OdDbBlockTableRecord*>(rec);
  bool anonymous = btr && (btr->isAnonymous() || (rec->getName().left(1) == L"*" && !btr->isLayout()));
  if (btr && btr->isLayout()) {
    // Spaces are the destination's own.
    OdDbObjectId space = btr->isModelSpace() ? m_dst->getModelSpaceId() : m_dst->getPaperSpaceId();
    remember(s, space, false, false);
    return space;
  }
  if (!anonymous) {
    // A record of the name in the destination stays in use (duplicate records are ignored).
    OdDbObjectId existing = table->getAt(rec->getName());
    if (!existing.isNull()) {
      remember(s, existing, false, false);
      return existing;
    }
  }
  ensureNamedReferences(rec);
  OdDbObjectPtr clone = newLike(rec);
  OdDbObjectId id = m_dst->addOdDbObject(clone, table->objectId());
  remember(s, id, true, false);
  copyGroups(rec, clone);
  auto* cloneRec = static_cast<OdDbSymbolTableRecord*>(clone.get());
  if (anonymous) cloneRec->setName(freeAnonymousName(static_cast<OdDbBlockTable*>(table), rec->getName()));
  table->appendRecord(id.stub(), cloneRec->getName());
  if (btr) {
    // The block's BLOCK and ENDBLK, and its entities.
    auto* cloneBtr = static_cast<OdDbBlockTableRecord*>(clone.get());
    cloneBtr->setBlockFlags(btr->blockFlags());
    cloneBtr->setOrigin(btr->origin());
    cloneBtr->setPathName(btr->pathName());
    cloneBtr->setComments(btr->comments());
    if (anonymous) m_renamedBlocks[OdCharMapper::wideToUtf8(rec->getName())] = OdCharMapper::wideToUtf8(cloneRec->getName());
    if (auto* begin = objectOf<OdDbEntity>(btr->blockBeginId())) cloneBtr->setBlockBeginId(cloneOwned(begin, id));
    if (auto* end = objectOf<OdDbEntity>(btr->blockEndId())) cloneBtr->setBlockEndId(cloneOwned(end, id));
    for (OdDbStub* e : btr->entityIds())
      if (e->object && !(e->flags & OdDbStub::kErased))
        if (auto* ent = dynamic_cast<OdDbEntity*>(e->object)) cloneEntity(ent, cloneBtr, false);
  }
  return id;
}

void Cloner::ensureNamedReferences(const OdDbObject* src) {
  // The records an object names (by name in its groups): cloned or found first, so that the
  // names resolve in the destination.
  std::vector<OdDbObjectId> refs;
  if (auto* e = dynamic_cast<const OdDbEntity*>(src)) {
    refs.push_back(e->layerId());
    refs.push_back(e->linetypeId());
  }
  if (auto* t = dynamic_cast<const OdDbText*>(src)) refs.push_back(t->textStyle());
  if (auto* m = dynamic_cast<const OdDbMText*>(src)) refs.push_back(m->textStyle());
  if (auto* r = dynamic_cast<const OdDbBlockReference*>(src)) refs.push_back(r->blockTableRecord());
  if (auto* d = dynamic_cast<const OdDbDimension*>(src)) {
    refs.push_back(d->dimBlockId());
    refs.push_back(d->dimensionStyle());
  }
  if (auto* l = dynamic_cast<const OdDbLeader*>(src)) refs.push_back(l->dimensionStyle());
  if (auto* f = dynamic_cast<const OdDbFcf*>(src)) refs.push_back(f->dimensionStyle());
  if (auto* s = dynamic_cast<const OdDbShape*>(src)) refs.push_back(s->styleId());
  if (auto* layer = dynamic_cast<const OdDbLayerTableRecord*>(src)) refs.push_back(layer->linetypeObjectId());
  for (const OdDbObjectId& id : refs)
    if (id.isValid() && id.database() == m_src) ensureRecord(id.stub());
}

OdDbObjectId Cloner::cloneOwned(OdDbObject* src, OdDbObjectId owner) {
  OdDbObjectId done = mapped(src->objectId().stub());
  if (!done.isNull()) return done;
  ensureNamedReferences(src);
  OdDbObjectPtr clone = newLike(src);
  OdDbObjectId id = m_dst->addOdDbObject(clone, owner);
  remember(src->objectId().stub(), id, true, false);
  copyGroups(src, clone);
  clone->setOwnerId(owner);
  return id;
}

OdUInt64 Cloner::translate(const GroupCollector::Group& g, const OdDbObject* src, OdDbObject* clone) {
  OdDbStub* target = g.h ? m_src->getOdDbObjectId(OdDbHandle(g.h), false).stub() : nullptr;
  if (!target || !target->object) return 0;
  OdDbObjectId m = mapped(target);
  if (!m.isNull()) return m.getHandle().value();
  if (dynamic_cast<OdDbSymbolTableRecord*>(target->object)) {
    OdDbObjectId r = ensureRecord(target);
    return r.isNull() ? 0 : r.getHandle().value();
  }
  // Objects the source owns go with it: those of hard-ownership groups, and the entries of a
  // dictionary that it owns.
  bool owned = (g.code >= 360 && g.code <= 369) ||
                ((g.code == 350 || g.code == 360) && dynamic_cast<const OdDbDictionary*>(src) &&
                 target->object->ownerId() == src->objectId());
  if (owned && !target->object->isKindOf(OdDbEntity::desc()))
    return cloneOwned(target->object, clone->objectId()).getHandle().value();
  return 0;  // an object that is not cloned: the reference is dropped
}

void Cloner::copyGroups(const OdDbObject* src, OdDbObject* clone) {
  GroupCollector out(m_src);
  out.beginObject(src, src->dxfName());
  src->dxfOutFields(out);
  out.endObject();
  std::vector<GroupCollector::Group>& gs = out.groups;
  // The 0 group, the handle, the owner and the reactors are the clone's own.
  std::vector<GroupCollector::Group> kept;
  kept.reserve(gs.size());
  bool ownerSeen = false, handleSeen = false;
  for (size_t i = 0; i < gs.size(); ++i) {
    GroupCollector::Group& g = gs[i];
    if (g.code == 0) continue;
    if (!handleSeen && (g.code == 5 || g.code == 105)) {
      handleSeen = true;
      continue;
    }
    if (g.code == 102 && g.text == "{ACAD_REACTORS") {
      while (i + 1 < gs.size() && gs[i + 1].code != 102) ++i;
      ++i;
      continue;
    }
    if (g.code == 330 && !ownerSeen) {
      ownerSeen = true;
      continue;
    }
    // A block reference names an anonymous block by its new name.
    if (g.code == 2 && !m_renamedBlocks.empty() &&
        (dynamic_cast<const OdDbBlockReference*>(src) || dynamic_cast<const OdDbDimension*>(src))) {
      auto it = m_renamedBlocks.find(g.text);
      if (it != m_renamedBlocks.end()) g.text = it->second;
    }
    if (g.storage == OdDxfCode::kHandle && g.code != 5 && g.code != 105) {
      OdUInt64 h = translate(g, src, clone);
      if (g.code == 1005 && !h) h = g.h;  // extended data keeps a handle it cannot translate
      g.h = h;
    }
    kept.push_back(std::move(g));
  }
  // The groups as a reader hands them to the object.
  std::vector<std::string> hex(kept.size());
  std::vector<OdDbDxfItem> items(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    const GroupCollector::Group& g = kept[i];
    OdDbDxfItem& it = items[i];
    it.code = g.code;
    it.storage = g.storage;
    switch (g.storage) {
      case OdDxfCode::kDouble: it.d = g.d; break;
      case OdDxfCode::kInt16: case OdDxfCode::kInt32: case OdDxfCode::kInt64: case OdDxfCode::kBool: it.i = g.i; break;
      case OdDxfCode::kHandle:
        it.h = g.h;
        hex[i] = OdCharMapper::wideToUtf8(OdDbHandle(g.h).ascii());
        it.text = hex[i].data();
        it.length = static_cast<OdUInt32>(hex[i].size());
        break;
      default:
        it.text = g.text.data();
        it.length = static_cast<OdUInt32>(g.text.size());
        break;
    }
  }
  OdDbDxfFiler in(m_dst);
  in.setCodePage(CP_UTF_8);
  in.setBinary(true);  // texts as they are (no carets)
  in.setDwgVersion(OdDb::vAC32);
  OdDbObjectId owner = clone->ownerId();
  in.begin(clone, items.data(), items.size());
  clone->dxfInFields(in);
  // A picture held in memory has no groups: the clone shares it.
  if (const auto* def = dynamic_cast<const OdDbRasterImageDef*>(src))
    if (auto* cloneDef = dynamic_cast<OdDbRasterImageDef*>(clone); cloneDef && !def->image().isNull())
      cloneDef->setImage(def->image().get());
  clone->setOwnerId(owner);
  clone->composeForLoad(m_dst);
  // The applications of its extended data are registered in the destination.
  if (const OdDbDxfGroupArray* x = clone->xDataGroups())
    for (const OdDbDxfGroup& g : *x)
      if (g.code == 1001) m_dst->newRegApp(OdCharMapper::utf8ToWide(g.text));
}

OdDbObjectId Cloner::cloneEntity(OdDbEntity* entity, OdDbBlockTableRecord* owner, bool primary) {
  OdDbObjectId done = mapped(entity->objectId().stub());
  if (!done.isNull()) return done;
  ensureNamedReferences(entity);
  OdDbObjectPtr made = newLike(entity);
  auto* clone = static_cast<OdDbEntity*>(made.get());
  OdDbObjectId id = m_dst->addOdDbObject(clone, owner->objectId());
  remember(entity->objectId().stub(), id, true, primary);
  copyGroups(entity, clone);
  owner->appendOdDbEntity(clone);
  // Attributes and vertices follow their owner, and the SEQEND that ends them.
  std::vector<OdDbStub*> subs;
  entity->subentityIds(subs);
  for (OdDbStub* s : subs) {
    if (!s->object || (s->flags & OdDbStub::kErased)) continue;
    OdDbObjectId sub = cloneOwned(s->object, id);
    clone->appendSubentityId(sub.stub(), false);
  }
  if (auto* seqend = objectOf<OdDbObject>(entity->subentitySeqendId()))
    clone->appendSubentityId(cloneOwned(seqend, id).stub(), true);
  return id;
}

}  // namespace

void OdDbDatabase::wblockCloneObjects(const OdDbObjectIdArray& objectIds, OdDbObjectId ownerId, OdDbIdMapping& idMap,
                                      OdDb::DuplicateRecordCloning drc, bool deferXlation) {
  (void)deferXlation;  // references are translated as each object is copied
  auto* owner = objectOf<OdDbBlockTableRecord>(ownerId);
  if (!owner) throw OdError(eInvalidInput, L"the objects must be cloned into a block");
  OdDbDatabase* dst = ownerId.database();
  if (idMap.destDb() && idMap.destDb() != dst)
    throw OdError(eWrongDatabase, L"the id mapping is for another database than the owner's");
  idMap.setDestDb(dst);
  idMap.setDuplicateRecordCloning(drc);
  if (objectIds.isEmpty()) return;
  OdDbDatabase* src = objectIds[0].database();
  if (!src) throw OdError(eNullObjectId, L"an object to clone is not in a database");
  idMap.setOrigDb(src);
  if (src == dst) throw OdError(eWrongDatabase, L"write-block cloning copies into another database");
  Cloner cloner(src, dst, idMap);
  for (const OdDbObjectId& id : objectIds) {
    if (id.database() != src) throw OdError(eWrongDatabase, L"the objects to clone are in different databases");
    auto* entity = objectOf<OdDbEntity>(id);
    if (!entity) throw OdError(eWrongObjectType, L"only entities can be cloned into a block");
    if (id.isErased()) continue;
    cloner.cloneEntity(entity, owner, true);
  }
  cloner.finish();
}
