/*
 * Implements named dictionaries together with the small objects usually stored in them, and moves
 * each to and from DXF groups. A dictionary keeps its entries in a vector, which fixes their
 * order, and a map from a normalised name to a position in that vector; both have to change
 * together. Lookups by name go through the map, lookups by id scan the vector. Reading loops offer
 * a group to the class's own cases first and pass what is left to dxfInObject, while writing
 * starts with dxfOutObject and then adds the class's subclass data.
 */
#include "kit/db/DbDictionary.h"

#include <algorithm>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/kernel/OdCharMapper.h"

ODRX_DEFINE_MEMBERS(OdDbDictionaryIterator, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdDbDictionary, OdDbObject, L"DICTIONARY")
ODRX_DEFINE_MEMBERS(OdDbDictionaryWithDefault, OdDbDictionary, L"ACDBDICTIONARYWDFLT")
ODRX_DEFINE_MEMBERS(OdDbXrecord, OdDbObject, L"XRECORD")
ODRX_DEFINE_MEMBERS(OdDbPlaceHolder, OdDbObject, L"ACDBPLACEHOLDER")
ODRX_DEFINE_MEMBERS(OdDbDictionaryVar, OdDbObject, L"DICTIONARYVAR")
ODRX_DEFINE_MEMBERS(OdDbGroup, OdDbObject, L"GROUP")

// ---- Iterator -------------------------------------------------------------------------------

OdDbObjectPtr OdDbDictionaryIterator::getObject(OdDb::OpenMode openMode) const { return objectId().openObject(openMode); }

// Compares names with iCompare over the iterator's own entry list, without the dictionary's index.
// On a miss the position stays where it was, so the caller can go on from there.
bool OdDbDictionaryIterator::seek(const OdString& name) {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].name.iCompare(name) == 0) { m_pos = i; return true; }
  return false;
}

bool OdDbDictionaryIterator::seek(OdDbObjectId id) {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].id == id.stub()) { m_pos = i; return true; }
  return false;
}

// ---- Dictionary -----------------------------------------------------------------------------

long OdDbDictionary::find(const OdString& name) const {
  // The index is keyed by OdDbSymbolTable::key, so a lookup must build its key the same way as
  // appendEntry, setName and remove do. The result is a position in m_entries, or -1, and it goes
  // stale once an entry is removed.
  auto it = m_index.find(OdDbSymbolTable::key(name));
  return it == m_index.end() ? -1 : static_cast<long>(it->second);
}

OdDbObjectId OdDbDictionary::getAt(const OdString& name) const {
  long i = find(name);
  if (i < 0) return OdDbObjectId();
  OdDbStub* s = m_entries[static_cast<size_t>(i)].id;
  // An entry whose object is erased stays in the vector but reads as absent here. find still
  // returns its position, so its name continues to count as taken in setName.
  if (s && (s->flags & OdDbStub::kErased)) return OdDbObjectId();
  return OdDbObjectId(s);
}

OdDbObjectPtr OdDbDictionary::getAt(const OdString& name, OdDb::OpenMode openMode) const {
  return getAt(name).openObject(openMode);
}

OdResult OdDbDictionary::getAt(const OdString& name, OdDbObjectId& id) const {
  id = getAt(name);
  return id.isNull() ? eKeyNotFound : eOk;
}

bool OdDbDictionary::has(OdDbObjectId id) const {
  for (const Entry& e : m_entries)
    if (e.id == id.stub()) return true;
  return false;
}

// Gives the first match when several names lead to the same object. The empty result can also be a
// stored empty name, which is why remove(id) asks has() as well.
OdString OdDbDictionary::nameAt(OdDbObjectId id) const {
  for (const Entry& e : m_entries)
    if (e.id == id.stub()) return e.name;
  return OdString();
}

OdUInt32 OdDbDictionary::numEntries() const {
  OdUInt32 n = 0;
  // Entries with a null id are counted, although newIterator leaves them out, so this number can
  // exceed the number of entries iterated.
  for (const Entry& e : m_entries)
    if (!(e.id && (e.id->flags & OdDbStub::kErased))) ++n;
  return n;
}

void OdDbDictionary::appendEntry(const OdString& name, OdDbStub* id) {
  std::wstring k = OdDbSymbolTable::key(name);
  auto it = m_index.find(k);
  // A known name keeps its position, its stored spelling and its hard flag; only the object it
  // leads to is replaced. The index therefore needs no change.
  if (it != m_index.end()) {
    m_entries[it->second].id = id;
    return;
  }
  m_index.emplace(std::move(k), m_entries.size());
  m_entries.push_back(Entry{name, id, m_hardOwner});
}

OdDbObjectId OdDbDictionary::setAt(const OdString& name, OdDbObject* object) {
  if (!object) throw OdError(eNullObjectPointer);
  if (OdString(name).trim().isEmpty()) throw OdError(eInvalidInput, L"a dictionary entry needs a name");
  assertWriteEnabled();
  OdDbObjectId id = object->objectId();
  // An object without an id is added to the dictionary's database with the dictionary as owner,
  // which gives it the record that the entry stores. An object that already has an id keeps it and
  // just changes owner.
  if (id.isNull()) {
    OdDbDatabase* db = database();
    if (!db) throw OdError(eNoDatabase, L"the dictionary is not in a database");
    id = db->addOdDbObject(object, objectId());
  } else {
    object->setOwnerId(objectId());
  }
  appendEntry(name, id.stub());
  return id;
}

OdResult OdDbDictionary::remove(const OdString& name) {
  long i = find(name);
  if (i < 0) return eKeyNotFound;
  assertWriteEnabled();
  m_entries.erase(m_entries.begin() + i);
  // Erasing shifts later entries down, so their indexed positions are rebuilt. With A, B, C at 0,
  // 1, 2, removing B moves C to 1, while the old index would still say 2.
  m_index.clear();
  for (size_t k = 0; k < m_entries.size(); ++k) m_index.emplace(OdDbSymbolTable::key(m_entries[k].name), k);
  return eOk;
}

OdResult OdDbDictionary::remove(OdDbObjectId id) {
  OdString name = nameAt(id);
  return name.isEmpty() && !has(id) ? eKeyNotFound : remove(name);
}

bool OdDbDictionary::setName(const OdString& oldName, const OdString& newName) {
  long i = find(oldName);
  if (i < 0 || OdString(newName).trim().isEmpty()) return false;
  long j = find(newName);
  // A new name with the same key as the old one finds this very entry (j == i) and is allowed; a
  // key held by another entry is refused.
  if (j >= 0 && j != i) return false;
  assertWriteEnabled();
  // The old key goes first: when both names share a key, emplace would otherwise do nothing and
  // the erase would then drop the entry from the index.
  m_index.erase(OdDbSymbolTable::key(oldName));
  m_entries[static_cast<size_t>(i)].name = newName;
  m_index.emplace(OdDbSymbolTable::key(newName), static_cast<size_t>(i));
  return true;
}

OdDbDictionaryIteratorPtr OdDbDictionary::newIterator(OdRx::DictIterType type) const {
  // The iterator gets its own copy of the names and record pointers, so later additions or
  // removals in the dictionary do not disturb it. Without kDictSorted the order is that of the
  // entries.
  std::vector<OdDbDictionaryIterator::Entry> entries;
  for (const Entry& e : m_entries)
    if (e.id && !(e.id->flags & OdDbStub::kErased)) entries.push_back({e.name, e.id});
  if (type == OdRx::kDictSorted)
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.name.compare(b.name) < 0; });
  return OdDbDictionaryIteratorPtr(new OdDbDictionaryIterator(std::move(entries)));
}

// Returns true when the group was used. False hands it back to the caller, which passes it to
// dxfInObject.
bool OdDbDictionary::dxfInDictionary(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  if (!f.in(OdDbDxfSub::Dictionary)) return false;
  switch (item.code) {
    case 280: m_hardOwner = item.i != 0; return true;
    case 281: m_cloning = static_cast<OdInt16>(item.i); return true;
    case 3: {
      OdString name = f.string(item);
      // The name and its object come as two groups, so the second is peeked at and consumed only
      // if it is a 350 or 360. Any other group stays for the caller's loop. Code 360 marks the
      // entry as hard-owned, 350 as soft.
      const OdDbDxfItem* next = f.peek();
      if (next && (next->code == 350 || next->code == 360)) {
        f.next();
        m_nextHard = next->code == 360;
        appendEntry(name, f.id(*next).stub());
        m_entries.back().hard = m_nextHard;
      } else {
        appendEntry(name, nullptr);  // a name without an object: kept, found as null
      }
      return true;
    }
    case 350: case 360:
      // An object without a preceding name (a damaged file): kept as read.
      return false;
    default: return false;
  }
}

void OdDbDictionary::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInDictionary(f, *item)) dxfInObject(f, *item);
}

void OdDbDictionaryWithDefault::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // The default object's 340 is taken here before the shared dictionary cases see the group, and
    // only under this class's own subclass marker.
    if (item->code == 340 && f.sub() == OdDbDxfSub::DictionaryWithDefault) {
      m_default = f.id(*item).stub();
      continue;
    }
    if (!dxfInDictionary(f, *item)) dxfInObject(f, *item);
  }
}

// ---- XRecord --------------------------------------------------------------------------------

OdResBufPtr OdDbXrecord::rbChain(OdDbDatabase* db) const {
  return odDbGroupsToResBuf(m_data, 0, m_data.size(), db ? db : database());
}

OdResult OdDbXrecord::setFromRbChain(const OdResBuf* chain, OdDbDatabase*) {
  // The whole chain is checked before anything is changed, so a code outside -5 to 1071 leaves the
  // existing data intact.
  for (const OdResBuf* rb = chain; rb; rb = rb->next().get())
    if (rb->restype() < -5 || rb->restype() > 1071) return eInvalidInput;
  assertWriteEnabled();
  m_data = odDbResBufToGroups(chain);
  return eOk;
}

void OdDbXrecord::dxfInFields(OdDbDxfFiler& f) {
  bool cloningRead = false;
  while (const OdDbDxfItem* item = f.next()) {
    if (f.sub() == OdDbDxfSub::Xrecord) {
      // The first 280 after the marker is the cloning flag; everything else is data.
      if (item->code == 280 && !cloningRead && m_data.empty()) {
        m_cloning = static_cast<OdInt16>(item->i);
        cloningRead = true;
        continue;
      }
      // The data groups come together: room for them at once.
      if (m_data.empty()) m_data.reserve(f.left() + 1);
      // Groups are stored uninterpreted and in file order. For example, 280, 70, 280 after the
      // marker gives one cloning flag and two data groups.
      m_data.push_back(f.group(*item));
      continue;
    }
    dxfInObject(f, *item);
  }
}

// ---- Small objects --------------------------------------------------------------------------

void OdDbDictionaryVar::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::DictionaryVar)) {
      if (item->code == 280) { m_schema = static_cast<OdInt16>(item->i); continue; }
      if (item->code == 1) { m_value = f.string(*item); continue; }
    }
    dxfInObject(f, *item);
  }
}

void OdDbGroup::allEntityIds(OdDbObjectIdArray& ids) const {
  ids.clear();
  for (OdDbStub* s : m_ids) ids.append(OdDbObjectId(s));
}

void OdDbGroup::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::Group)) {
      switch (item->code) {
        case 300: m_description = f.string(*item); continue;
        case 70: m_unnamed = item->i != 0; continue;
        case 71: m_selectable = item->i != 0; continue;
        case 340: m_ids.push_back(f.id(*item).stub()); continue;
        default: break;
      }
    }
    dxfInObject(f, *item);
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbDictionary::dxfOutDictionary(OdDbDxfOutFiler& f) const {
  f.wrSubclass(OdDbDxfSub::Dictionary);
  if (m_hardOwner) f.wrInt(280, 1);
  if (f.dwgVersion() >= OdDb::vAC15) f.wrInt(281, m_cloning);
  for (const Entry& e : m_entries) {
    // Entries whose object is not being written are left out together with their name, so no name
    // is output without its handle. The test also has to come before e.id is dereferenced below.
    if (!f.isWritten(e.id)) continue;
    f.wrString(3, e.name);
    // A hard dictionary writes 360 for all its entries, whatever their own flags; otherwise the
    // entry's flag decides.
    f.wrHandle((e.hard || m_hardOwner) ? 360 : 350, e.id->handle.value());
  }
}

void OdDbDictionary::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  dxfOutDictionary(f);
}

void OdDbDictionaryWithDefault::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  dxfOutDictionary(f);
  f.wrSubclass(OdDbDxfSub::DictionaryWithDefault);
  f.wrId(340, OdDbObjectId(m_default));
}

void OdDbXrecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::Xrecord);
  // The flag must precede the data, because dxfInFields takes a 280 as the flag only while no data
  // has been read.
  if (f.dwgVersion() >= OdDb::vAC15) f.wrInt(280, m_cloning);
  for (const OdDbDxfGroup& g : m_data) f.wrGroup(g);
}

void OdDbDictionaryVar::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::DictionaryVar);
  f.wrInt(280, m_schema);
  f.wrString(1, m_value);
}

void OdDbGroup::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::Group);
  f.wrString(300, m_description);
  f.wrInt(70, m_unnamed ? 1 : 0);
  f.wrInt(71, m_selectable ? 1 : 0);
  // Members that are not written are skipped, while the order of the rest is kept.
  for (OdDbStub* s : m_ids)
    if (f.isWritten(s)) f.wrHandle(340, s->handle.value());
}
