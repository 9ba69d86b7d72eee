/*
 * Reads and writes block records and their BLOCK and ENDBLK entities, and answers questions about
 * a block's entities, references and draw order. On reading, the BLOCK entity collects name,
 * flags, base point, path and description, and setBlockBegin then moves all but the name into the
 * record, which is the source from then on. On writing the path runs backwards: the BLOCK entity
 * asks its owner record for those values and falls back on its own only without one. Queries walk
 * the record's entity list, where erased or unloaded entries may remain and are skipped.
 */
#include "kit/db/DbBlockTableRecord.h"

#include <unordered_set>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbText.h"

ODRX_DEFINE_MEMBERS(OdDbBlockBegin, OdDbEntity, L"BLOCK")
ODRX_DEFINE_MEMBERS(OdDbBlockEnd, OdDbEntity, L"ENDBLK")
ODRX_DEFINE_MEMBERS(OdDbBlockTableRecord, OdDbSymbolTableRecord, L"BLOCK_RECORD")
ODRX_DEFINE_MEMBERS(OdDbBlockTable, OdDbSymbolTable, L"")

void OdDbBlockBegin::dxfInFields(OdDbDxfFiler& f) {
  // A continue inside the switch goes on to the next group, while break falls through to
  // dxfInEntity. A code such as 10 is thus taken as the base point only within the BlockBegin
  // section.
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::BlockBegin)) {
      switch (item->code) {
        case 2: m_name = f.string(*item); continue;
        // Group 3 repeats the name, so it counts only while group 2 has given none.
        case 3: if (m_name.isEmpty()) m_name = f.string(*item); continue;
        case 70: m_blockFlags = static_cast<OdInt16>(item->i); continue;
        case 10: m_origin.x = item->d; continue;
        case 20: m_origin.y = item->d; continue;
        case 30: m_origin.z = item->d; continue;
        case 1: m_path = f.string(*item); continue;
        case 4: m_comments = f.string(*item); continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
}

void OdDbBlockEnd::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) dxfInEntity(f, *item);
}

// ---- Block records --------------------------------------------------------------------------

bool OdDbBlockTableRecord::isModelSpace() const { return m_name.iCompare(L"*Model_Space") == 0; }

// The prefix of 12 characters is compared, so "*Paper_Space" and "*Paper_Space0" both match. The
// length test keeps shorter names out.
bool OdDbBlockTableRecord::isPaperSpace() const {
  return m_name.getLength() >= 12 && m_name.left(12).iCompare(L"*Paper_Space") == 0;
}

// Looks at the live entities, not at bit 2 of the flags, which can lag behind edits.
bool OdDbBlockTableRecord::hasAttributeDefinitions() const {
  for (OdDbStub* s : m_entities)
    if (s->object && !(s->flags & OdDbStub::kErased) && s->object->isKindOf(OdDbAttributeDefinition::desc())) return true;
  return false;
}

// The order of tests matters: without bit 4 the other bits are ignored, and unloaded wins over
// resolved. Flags 36 (4 + 32) give resolved, 4 gives unresolved and 32 alone is no external
// reference.
OdDb::XrefStatus OdDbBlockTableRecord::xrefStatus() const {
  if (!isFromExternalReference()) return OdDb::kXrfNotAnXref;
  if (m_unloaded) return OdDb::kXrfUnloaded;
  return (m_blockFlags & 32) ? OdDb::kXrfResolved : OdDb::kXrfUnresolved;
}

bool OdDbBlockTableRecord::isEmpty() const {
  for (OdDbStub* s : m_entities)
    if (s->object && !(s->flags & OdDbStub::kErased)) return false;
  return true;
}

OdDbObjectIteratorPtr OdDbBlockTableRecord::newIterator(bool atBeginning, bool skipErased, bool sorted) const {
  // Draw order needs an ACAD_SORTENTS table in the extension dictionary. If either is absent, the
  // iterator runs in stored order instead of failing.
  if (sorted) {
    OdDbObjectId xdict = extensionDictionary();
    OdDbDictionaryPtr dict = OdDbDictionary::cast(xdict.openObject().get());
    OdDbSortentsTablePtr sortents =
        dict.isNull() ? OdDbSortentsTablePtr() : OdDbSortentsTable::cast(dict->getAt(L"ACAD_SORTENTS").openObject().get());
    if (!sortents.isNull()) {
      OdDbObjectIdArray order;
      sortents->getFullDrawOrder(order);
      std::vector<OdDbStub*> ids;
      ids.reserve(order.size());
      for (const OdDbObjectId& id : order) ids.push_back(id.stub());
      // The sorted ids exist only in this local vector, so the iterator takes them over.
      return OdDbObjectIteratorPtr(new OdDbObjectIterator(std::move(ids), skipErased, atBeginning));
    }
  }
  // The block's own list, not a copy of it (a block of a million entities would copy 8 MB).
  return OdDbObjectIteratorPtr(new OdDbObjectIterator(this, m_entities, skipErased, atBeginning));
}

OdDbObjectId OdDbBlockTableRecord::appendOdDbEntity(OdDbEntity* entity) {
  if (!entity) throw OdError(eNullEntityPointer);
  OdDbDatabase* db = database();
  if (!db) throw OdError(eNoDatabase, L"the block is not in a database");
  assertWriteEnabled();
  OdDbObjectId id = entity->objectId();
  // An entity without an id joins the database here, owned by this block. One that has an id must
  // belong to the same database, since the list holds that database's stubs.
  if (id.isNull()) id = db->addOdDbObject(entity, objectId());
  else if (id.database() != db) throw OdError(eWrongDatabase);
  entity->setOwnerId(objectId());
  // Paper space membership follows the block, so it is set again even for an entity that was
  // already in the database.
  entity->setInPaperSpace(isPaperSpace());
  m_entities.push_back(id.stub());
  return id;
}

void OdDbBlockTableRecord::getBlockReferenceIds(OdDbObjectIdArray& ids, bool directOnly, bool) const {
  ids.clear();
  OdDbDatabase* db = database();
  if (!db) return;
  OdDbBlockTablePtr table = OdDbBlockTable::cast(db->getBlockTableId().openObject().get());
  if (table.isNull()) return;
  // The search goes outwards level by level. If C holds a reference to B and B one to A, a nested
  // search for A finds the reference in B, then makes B the frontier and finds the one in C.
  std::unordered_set<OdDbStub*> targets{objectId().stub()};
  std::vector<OdDbStub*> frontier{objectId().stub()};
  while (!frontier.empty()) {
    std::vector<OdDbStub*> next;
    for (OdDbStub* b : table->recordIds()) {
      auto* btr = b->object ? dynamic_cast<OdDbBlockTableRecord*>(b->object) : nullptr;
      if (!btr || (b->flags & OdDbStub::kErased)) continue;
      for (OdDbStub* e : btr->m_entities) {
        if (!e->object || (e->flags & OdDbStub::kErased)) continue;
        auto* ref = dynamic_cast<OdDbBlockReference*>(e->object);
        if (!ref) continue;
        OdDbStub* target = ref->blockTableRecord().stub();
        if (std::find(frontier.begin(), frontier.end(), target) == frontier.end()) continue;
        ids.append(OdDbObjectId(e));
        // A block enters the frontier once, however many matching references it holds. This also
        // ends the search when blocks refer to each other in a circle.
        if (!directOnly && targets.insert(b).second) next.push_back(b);
      }
    }
    frontier.swap(next);
  }
}

// Returns null when there is no database, or when the table is missing and createIfNotFound is
// false. With it true, the extension dictionary is made first if needed, as the table is stored in
// it.
OdDbSortentsTablePtr OdDbBlockTableRecord::getSortentsTable(bool createIfNotFound) {
  OdDbDatabase* db = database();
  if (!db) return OdDbSortentsTablePtr();
  OdDbObjectId xdict = extensionDictionary();
  if (xdict.isNull()) {
    if (!createIfNotFound) return OdDbSortentsTablePtr();
    createExtensionDictionary();
    xdict = extensionDictionary();
  }
  OdDbDictionaryPtr dict = OdDbDictionary::cast(xdict.openObject(OdDb::kForWrite).get());
  if (dict.isNull()) return OdDbSortentsTablePtr();
  OdDbObjectId id = dict->getAt(L"ACAD_SORTENTS");
  if (!id.isNull()) return OdDbSortentsTable::cast(id.openObject(OdDb::kForWrite).get());
  if (!createIfNotFound) return OdDbSortentsTablePtr();
  OdDbSortentsTablePtr table = OdDbSortentsTable::createObject();
  // The new table is told its block before it goes into the dictionary under the key that
  // newIterator looks up.
  table->setBlockId(objectId());
  dict->setAt(L"ACAD_SORTENTS", table);
  return table;
}

void OdDbBlockTableRecord::setBlockBegin(OdDbBlockBegin* begin) {
  if (!begin) return;
  m_begin = begin->objectId();
  // The BLOCK entity carries the definition's flags, base point, path and description.
  m_blockFlags = begin->m_blockFlags;
  // Flags and base point are overwritten, but a path or description the record already has is
  // kept.
  m_origin = begin->m_origin;
  if (m_path.isEmpty()) m_path = begin->m_path;
  if (m_comments.isEmpty()) m_comments = begin->m_comments;
}

void OdDbBlockTableRecord::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::BlockRecord)) {
      switch (item->code) {
        case 2: m_name = f.string(*item); continue;
        case 70: m_units = static_cast<OdInt16>(item->i); continue;  // insertion units
        case 280: m_explodable = item->i != 0; continue;
        case 281: m_scaling = item->i != 0; continue;
        case 340: m_layout = f.id(*item); continue;
        default: break;
      }
    }
    // Groups not taken above are offered to the common record reader first, and what it declines
    // goes to dxfInRest.
    if (dxfInRecord(f, *item, OdDbDxfSub::BlockRecord)) continue;
    dxfInRest(f, *item);
  }
}

// The id held by the database comes first; the lookup by name serves while that id is still null.
OdDbObjectId OdDbBlockTable::getModelSpaceId() const {
  OdDbDatabase* db = database();
  if (db && !db->getModelSpaceId().isNull()) return db->getModelSpaceId();
  return getAt(OdString(L"*Model_Space"));
}

OdDbObjectId OdDbBlockTable::getPaperSpaceId() const {
  OdDbDatabase* db = database();
  if (db && !db->getPaperSpaceId().isNull()) return db->getPaperSpaceId();
  return getAt(OdString(L"*Paper_Space"));
}

// ---- Writing --------------------------------------------------------------------------------

namespace {
// The name a block has in a file: R12 calls the spaces "$MODEL_SPACE" and "$PAPER_SPACE".
OdString blockNameFor(const OdDbBlockTableRecord* btr, const OdDbDxfOutFiler& f) {
  OdString name = btr->getName();
  if (f.isR12()) {
    if (btr->isModelSpace()) return OdString(L"$MODEL_SPACE");
    // Compares the whole name, unlike isPaperSpace: "*Paper_Space0" keeps its own name, so two
    // spaces cannot both become "$PAPER_SPACE".
    if (name.iCompare(L"*Paper_Space") == 0) return OdString(L"$PAPER_SPACE");
  }
  return name;
}
}  // namespace

void OdDbBlockBegin::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::BlockBegin);
  auto* btr = ownerId().isValid() ? dynamic_cast<OdDbBlockTableRecord*>(ownerId().stub()->object) : nullptr;
  OdString name = btr ? blockNameFor(btr, f) : m_name;
  OdInt16 flags = m_blockFlags;
  OdGePoint3d origin = m_origin;
  OdString path = m_path, comments = m_comments;
  if (btr) {
    // For a new record bit 2 is worked out afresh: flags 1 with an attribute definition become 3,
    // and flags 3 without one become 1. Other records keep their flags as they are.
    flags = btr->blockFlags();
    // A block made here says whether it has attribute definitions.
    if (btr->isNewObject()) flags = static_cast<OdInt16>((flags & ~2) | (btr->hasAttributeDefinitions() ? 2 : 0));
    origin = btr->origin();
    path = btr->pathName();
    comments = btr->comments();
  }
  f.wrString(2, name);
  f.wrInt(70, flags);
  f.wrPoint(10, origin);
  f.wrString(3, name);
  f.wrString(1, path);
  if (!comments.isEmpty()) f.wrString(4, comments);
}

void OdDbBlockEnd::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::BlockEnd);
}

void OdDbBlockTableRecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::SymbolTableRecord);
  f.wrSubclass(OdDbDxfSub::BlockRecord);
  f.wrString(2, m_name);
  if (f.dwgVersion() >= OdDb::vAC15) f.wrId(340, m_layout);
  // Units, explodability and scaling are left out for versions before vAC21, as the layout is
  // before vAC15.
  if (f.dwgVersion() >= OdDb::vAC21) {
    f.wrInt(70, m_units);
    f.wrInt(280, m_explodable ? 1 : 0);
    f.wrInt(281, m_scaling ? 1 : 0);
  }
}
