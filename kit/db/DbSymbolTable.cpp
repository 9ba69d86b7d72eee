/*
 * Keeps named records in table order and finds them by a name folded for case. A table holds the
 * order in m_records and, beside it, a multimap from folded name to stub; adding and removing a
 * record change both, while renaming changes the map alone. A record renames itself through the
 * table that owns it, so the map entry moves while the old name is still known. Iterators walk
 * their own copy of the stub list, so records added later do not show up in them.
 */
#include "kit/db/DbSymbolTable.h"

#include <algorithm>

#include "kit/db/DbDatabase.h"

ODRX_DEFINE_MEMBERS(OdDbSymbolTableRecord, OdDbObject, L"")
ODRX_DEFINE_MEMBERS(OdDbSymbolTableIterator, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdDbSymbolTable, OdDbObject, L"")

// ---- Records --------------------------------------------------------------------------------

void OdDbSymbolTableRecord::setName(const OdString& name) {
  // The test is exact, so a change of case alone goes on: from "walls" to "Walls" the look-up
  // finds this very record, which the id comparison below lets through.
  if (name == m_name) return;
  OdString trimmed(name);
  if (trimmed.trim().isEmpty()) throw OdError(eInvalidInput, L"a record name cannot be empty");
  OdDbSymbolTable* table = nullptr;
  if (ownerId().isValid()) table = dynamic_cast<OdDbSymbolTable*>(ownerId().stub()->object);
  if (table && objectId().stub()) {
    OdDbObjectId other = table->getAt(name, false);
    if (!other.isNull() && other != objectId()) throw OdError(eDuplicateKey, name);
    table->renameRecord(objectId().stub(), m_name, name);
  }
  assertWriteEnabled();
  m_name = name;
}

// True means the group was taken; false hands it back for the caller's own codes or the object's.
// The name goes straight into m_name, without touching the table's index.
bool OdDbSymbolTableRecord::dxfInRecord(OdDbDxfFiler& f, const OdDbDxfItem& item, OdDbDxfSub own) {
  OdDbDxfSub s = f.sub();
  if (s != own && s != OdDbDxfSub::None && s != OdDbDxfSub::SymbolTableRecord) return false;
  switch (item.code) {
    case 2: m_name = f.string(item); return true;
    case 70: m_flags = static_cast<OdInt16>(item.i); return true;
    default: return false;
  }
}

void OdDbSymbolTableRecord::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInRecord(f, *item, OdDbDxfSub::SymbolTableRecord)) dxfInObject(f, *item);
}

// ---- Iterator -------------------------------------------------------------------------------

OdDbSymbolTableIterator::OdDbSymbolTableIterator(std::vector<OdDbStub*> ids, bool atBeginning, bool skipDeleted)
    : m_ids(std::move(ids)) {
  start(atBeginning, skipDeleted);
}

// Settles on the nearest usable record, the current one included, or runs off to -1 or the list
// size, which done() reads as finished. With three ids and the middle one erased, a step from 0
// lands on 1 and this moves on to 2.
void OdDbSymbolTableIterator::skip(bool forward) {
  while (m_pos >= 0 && m_pos < static_cast<long>(m_ids.size())) {
    OdDbStub* s = m_ids[static_cast<size_t>(m_pos)];
    bool usable = s && s->object && !(m_skipDeleted && (s->flags & OdDbStub::kErased));
    if (usable) break;
    m_pos += forward ? 1 : -1;
  }
}

void OdDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted) {
  m_skipDeleted = skipDeleted;
  m_pos = atBeginning ? 0 : static_cast<long>(m_ids.size()) - 1;
  skip(atBeginning);
}

bool OdDbSymbolTableIterator::done() const { return m_pos < 0 || m_pos >= static_cast<long>(m_ids.size()); }

void OdDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
  m_skipDeleted = skipDeleted;
  // A finished iterator stays finished, even when stepped the other way; start() or a successful
  // seek() brings it back.
  if (done()) return;
  m_pos += forward ? 1 : -1;
  skip(forward);
}

OdDbObjectId OdDbSymbolTableIterator::getRecordId() const {
  return done() ? OdDbObjectId() : OdDbObjectId(m_ids[static_cast<size_t>(m_pos)]);
}

OdDbSymbolTableRecordPtr OdDbSymbolTableIterator::getRecord(OdDb::OpenMode openMode, bool openErased) const {
  return OdDbSymbolTableRecord::cast(getRecordId().openObject(openMode, openErased).get());
}

// Does not skip, so it can stop on an erased record. When the id is not in the list, the position
// stays as it was.
bool OdDbSymbolTableIterator::seek(OdDbObjectId id) {
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == id.stub()) {
      m_pos = static_cast<long>(i);
      return true;
    }
  return false;
}

// ---- Tables ---------------------------------------------------------------------------------

std::wstring OdDbSymbolTable::key(const OdString& name) {
  // Index entries and look-ups must both go through this form to meet: "Wall " and "WALL" both
  // give WALL. Leading blanks still count.
  std::wstring k = name.str();
  // Trailing blanks do not make a name different.
  while (!k.empty() && (k.back() == L' ' || k.back() == L'\r')) k.pop_back();
  for (wchar_t& c : k) c = odToUpper(c);
  return k;
}

// Prefers a live record, then the first erased one, then a pending stub; the last two need
// getErasedRecord. Several stubs can share a key, since an erased record may keep its entry when a
// new one takes the name.
OdDbObjectId OdDbSymbolTable::getAt(const OdString& name, bool getErasedRecord) const {
  auto range = m_index.equal_range(key(name));
  OdDbStub* erased = nullptr;
  OdDbStub* pending = nullptr;
  for (auto it = range.first; it != range.second; ++it) {
    OdDbStub* s = it->second;
    if (s->flags & OdDbStub::kPending && !s->object) { pending = s; continue; }
    if (s->flags & OdDbStub::kErased) { if (!erased) erased = s; continue; }
    // The first record of the name in table order wins.
    return OdDbObjectId(s);
  }
  if (getErasedRecord && erased) return OdDbObjectId(erased);
  // A name used before its record was read is found while the file is being read.
  if (getErasedRecord && pending) return OdDbObjectId(pending);
  return OdDbObjectId();
}

OdDbSymbolTableRecordPtr OdDbSymbolTable::getAt(const OdString& name, OdDb::OpenMode openMode, bool getErasedRecord) const {
  return OdDbSymbolTableRecord::cast(getAt(name, getErasedRecord).openObject(openMode, getErasedRecord).get());
}

bool OdDbSymbolTable::has(const OdDbObjectId& id) const {
  return std::find(m_records.begin(), m_records.end(), id.stub()) != m_records.end();
}

// The checks come before any change, so a refused record leaves the table as it was. A record
// without an id enters the database here with this table as its owner; one that has an id only
// changes owner.
OdDbObjectId OdDbSymbolTable::add(OdDbSymbolTableRecord* record) {
  if (!record) throw OdError(eNullObjectPointer);
  OdString name = record->getName();
  if (OdString(name).trim().isEmpty()) throw OdError(eInvalidInput, L"a record needs a name");
  if (!getAt(name).isNull()) throw OdError(eDuplicateKey, name);
  OdDbDatabase* db = database();
  if (!db) throw OdError(eNoDatabase, L"the table is not in a database");
  assertWriteEnabled();
  OdDbObjectId id = record->objectId();
  if (id.isNull()) id = db->addOdDbObject(record, objectId());
  else record->setOwnerId(objectId());
  appendRecord(id.stub(), name);
  return id;
}

OdDbSymbolTableIteratorPtr OdDbSymbolTable::newIterator(bool atBeginning, bool skipDeleted) const {
  std::vector<OdDbStub*> ids;
  ids.reserve(m_records.size());
  for (OdDbStub* s : m_records)
    if (s->object) ids.push_back(s);
  return OdDbSymbolTableIteratorPtr(new OdDbSymbolTableIterator(std::move(ids), atBeginning, skipDeleted));
}

OdUInt32 OdDbSymbolTable::numRecords(bool countErased) const {
  OdUInt32 n = 0;
  for (OdDbStub* s : m_records)
    if (s->object && (countErased || !(s->flags & OdDbStub::kErased))) ++n;
  return n;
}

// May be called twice for the same stub and name without a second entry in the list or the index.
// A call with another name adds a second key and leaves the first.
void OdDbSymbolTable::appendRecord(OdDbStub* record, const OdString& name) {
  if (std::find(m_records.begin(), m_records.end(), record) == m_records.end()) m_records.push_back(record);
  std::wstring k = key(name);
  auto range = m_index.equal_range(k);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == record) return;
  m_index.emplace(std::move(k), record);
}

void OdDbSymbolTable::appendPending(OdDbStub* record, const OdString& name) {
  appendRecord(record, name);
  m_pending.emplace_back(record, name);
}

void OdDbSymbolTable::renameRecord(OdDbStub* record, const OdString& oldName, const OdString& newName) {
  auto range = m_index.equal_range(key(oldName));
  // Only this record's entry goes, as others may share the key.
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == record) {
      m_index.erase(it);
      break;
    }
  m_index.emplace(key(newName), record);
}

// The whole index is searched because a stub may stand under more than one key. m_pending is left
// alone.
void OdDbSymbolTable::removeRecord(OdDbStub* record) {
  m_records.erase(std::remove(m_records.begin(), m_records.end(), record), m_records.end());
  for (auto it = m_index.begin(); it != m_index.end();) {
    if (it->second == record) it = m_index.erase(it);
    else ++it;
  }
}

void OdDbSymbolTable::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // The table's name (2) and its record count (70) are not kept: the records say both.
    if ((item->code == 2 || item->code == 70) && (f.sub() == OdDbDxfSub::None || f.sub() == OdDbDxfSub::SymbolTable)) continue;
    dxfInObject(f, *item);
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbSymbolTableRecord::dxfOutRecord(OdDbDxfOutFiler& f, OdDbDxfSub own, int handleCode) const {
  dxfOutObject(f, handleCode);
  f.wrSubclass(OdDbDxfSub::SymbolTableRecord);
  f.wrSubclass(own);
  f.wrString(2, m_name);
  f.wrInt(70, m_flags);
}

void OdDbSymbolTableRecord::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::SymbolTableRecord);
  f.wrString(2, m_name);
  f.wrInt(70, m_flags);
}

void OdDbSymbolTable::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutObject(f);
  f.wrSubclass(OdDbDxfSub::SymbolTable);
  OdInt64 n = 0;
  // Counts the records the filer says it writes, not the length of the list.
  for (OdDbStub* s : m_records)
    if (f.isWritten(s)) ++n;
  f.wrInt(70, n);
}
