/*
 * Keeps a drawing's objects in records found by handle, makes the tables, dictionaries and layouts
 * it needs, and holds its header values as named groups. A new record gets its handle and its
 * place in the lookup, and an object is then attached to it. Records without a handle wait in
 * m_unhandled until assignPendingHandles numbers them from the handle seed. ensureDefaults adds
 * what is missing and ends by reading the well-known ids back from the tables. The header getters
 * fall back to a default when a variable is missing, and current layer, styles and line type are
 * stored by name.
 */
#include "kit/db/DbDatabase.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include <sys/stat.h>
#include <unistd.h>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbTables.h"
#include "kit/kernel/OdCharMapper.h"

ODRX_DEFINE_MEMBERS(OdDbBaseDatabase, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdDbDatabase, OdDbBaseDatabase, L"")

// ---- Header variables -----------------------------------------------------------------------

const OdDbHeaderVars::Var* OdDbHeaderVars::find(const char* name) const {
  // The index holds positions in m_vars instead of pointers, so it stays right when the list
  // grows. An unknown name gives null.
  auto it = m_index.find(name);
  return it == m_index.end() ? nullptr : &m_vars[it->second];
}

OdDbHeaderVars::Var* OdDbHeaderVars::find(const char* name) {
  auto it = m_index.find(name);
  return it == m_index.end() ? nullptr : &m_vars[it->second];
}

// A known variable keeps its position and has all its groups replaced; a new one goes to the end,
// so the list stays in order of first setting.
OdDbHeaderVars::Var& OdDbHeaderVars::set(const char* name, OdDbDxfGroupArray groups) {
  if (Var* v = find(name)) {
    v->groups = std::move(groups);
    return *v;
  }
  // Taken before the variable is appended, when the size is still the position it is about to get;
  // the index entry below relies on the same order.
  if (std::strcmp(name, "$ATTMODE") == 0) m_attModeIndex = m_vars.size();
  m_index.emplace(name, m_vars.size());
  m_vars.push_back(Var{name, std::move(groups)});
  return m_vars.back();
}

// Only the first group is read. A missing variable, an empty one or one holding text gives the
// default, and whole numbers are converted.
double OdDbHeaderVars::getDouble(const char* name, double def) const {
  const Var* v = find(name);
  if (!v || v->groups.empty()) return def;
  const OdDbDxfGroup& g = v->groups.front();
  switch (g.storage()) {
    case OdDxfCode::kDouble: return g.d;
    case OdDxfCode::kInt16: case OdDxfCode::kInt32: case OdDxfCode::kInt64: case OdDxfCode::kBool: return static_cast<double>(g.i);
    default: return def;
  }
}

OdInt64 OdDbHeaderVars::getInt(const char* name, OdInt64 def) const { return intOf(find(name), def); }

// Works on a variable already found, so a caller that has one needs no second lookup. A double
// loses its fraction: 2.9 reads as 2.
OdInt64 OdDbHeaderVars::intOf(const Var* v, OdInt64 def) {
  if (!v || v->groups.empty()) return def;
  const OdDbDxfGroup& g = v->groups.front();
  switch (g.storage()) {
    case OdDxfCode::kInt16: case OdDxfCode::kInt32: case OdDxfCode::kInt64: case OdDxfCode::kBool: return g.i;
    case OdDxfCode::kDouble: return static_cast<OdInt64>(g.d);
    default: return def;
  }
}

OdString OdDbHeaderVars::getString(const char* name, const OdString& def) const {
  const Var* v = find(name);
  if (!v || v->groups.empty()) return def;
  const OdDbDxfGroup& g = v->groups.front();
  // A handle is accepted as well because its group carries its text form, which setHandle fills
  // in.
  if (g.storage() != OdDxfCode::kText && g.storage() != OdDxfCode::kHandle) return def;
  return OdCharMapper::utf8ToWide(g.text);
}

OdGePoint3d OdDbHeaderVars::getPoint(const char* name, const OdGePoint3d& def) const {
  const Var* v = find(name);
  if (!v || v->groups.empty()) return def;
  // Starting from the default means that a coordinate without a group keeps the default's value,
  // such as z for a point stored in two dimensions.
  OdGePoint3d p = def;
  bool any = false;
  for (const OdDbDxfGroup& g : v->groups) {
    if (g.storage() != OdDxfCode::kDouble) continue;
    // Taking the tens digit also accepts higher codes: 210 gives 21 % 10 = 1, which is x. Code 40
    // gives 4 and is skipped.
    int axis = (g.code / 10) % 10;  // 10 -> x, 20 -> y, 30 -> z
    if (axis >= 1 && axis <= 3) { p[static_cast<unsigned>(axis - 1)] = g.d; any = true; }
  }
  return any ? p : def;
}

OdUInt64 OdDbHeaderVars::getHandle(const char* name, OdUInt64 def) const {
  const Var* v = find(name);
  if (!v || v->groups.empty()) return def;
  const OdDbDxfGroup& g = v->groups.front();
  // A group typed as a handle has the number ready. One stored as text is parsed, and text that is
  // no handle gives the default.
  if (g.storage() == OdDxfCode::kHandle) return g.h;
  OdUInt64 h;
  if (g.storage() == OdDxfCode::kText && OdDbHandle::parse(g.text.data(), g.text.size(), h)) return h;
  return def;
}

// These setters replace the whole list of groups by what they build, so nothing of an earlier
// value with more groups is left.
void OdDbHeaderVars::setDouble(const char* name, int code, double value) { set(name, {OdDbDxfGroup::ofDouble(code, value)}); }
void OdDbHeaderVars::setInt(const char* name, int code, OdInt64 value) { set(name, {OdDbDxfGroup::ofInt(code, value)}); }

void OdDbHeaderVars::setString(const char* name, int code, const OdString& value) {
  set(name, {OdDbDxfGroup::ofText(code, OdCharMapper::wideToUtf8(value))});
}

void OdDbHeaderVars::setPoint(const char* name, int code, const OdGePoint3d& value, bool is2d) {
  OdDbDxfGroupArray g{OdDbDxfGroup::ofDouble(code, value.x), OdDbDxfGroup::ofDouble(code + 10, value.y)};
  // Without z the variable has two groups, for example 10 and 20, and getPoint then takes z from
  // its default.
  if (!is2d) g.push_back(OdDbDxfGroup::ofDouble(code + 20, value.z));
  set(name, std::move(g));
}

void OdDbHeaderVars::setHandle(const char* name, int code, OdUInt64 value) {
  OdDbDxfGroup g = OdDbDxfGroup::ofHandle(code, value);
  // The text is set beside the number so that getString can read the handle too.
  g.text = OdCharMapper::wideToUtf8(OdDbHandle(value).ascii());
  set(name, {g});
}

// ---- Life ---------------------------------------------------------------------------------

OdDbDatabase::OdDbDatabase() {
  // Comes first, so that the classes are known before any object of this database is created.
  odDbRegisterClasses();
  m_dense.assign(4096, 0);
  // The size must be a power of two, since lookups use size - 1 as a bit mask; growing by doubling
  // keeps it so.
  m_map.assign(64, Slot{0, nullptr});
}

OdDbDatabase::~OdDbDatabase() {
  // Objects someone still holds lose their place in the database; the rest go.
  for (OdDbStub& s : m_stubs) {
    if (!s.object) continue;
    OdDbObject* obj = s.object;
    // The record lets go of the object before the object is told to leave, so no record points to
    // an object on its way out.
    s.object = nullptr;
    // The database holds one reference of its own, so a count above 1 means that someone else
    // still uses the object. The release must come after this call, as it may delete the object.
    obj->leaveDatabase(obj->numRefs() > 1);
    obj->release();
  }
}

// ---- Handles --------------------------------------------------------------------------------

namespace {
// A handle's place in the hashed map.
inline size_t mix(OdUInt64 h) {
  // Spreads the bits of the handle, since the map uses just the low ones: handles that differ only
  // high up would otherwise all start at the same slot.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return static_cast<size_t>(h);
}
}  // namespace

// The record has no handle and no place in the lookup yet; the caller sets the handle and calls
// insertStub, or puts the record in m_unhandled.
OdDbStub* OdDbDatabase::newStub() { return m_stubs.add(); }

OdDbStubStore::~OdDbStubStore() {
  // The list holds each block's first record, which lies kHeader bytes after the start of the
  // allocation. No record needs destroying, as make asserts, and the alignment must match the one
  // used to allocate.
  for (OdDbStub* first : m_blocks)
    ::operator delete(reinterpret_cast<char*>(first) - kHeader, std::align_val_t(OdDbStub::kBlockBytes));
}

// Records are built in place in blocks that do not move, so a pointer to one stays valid as long
// as the store. Each block is aligned to its own size and starts with the database pointer, so
// rounding a record's address down to that size leads to its database.
OdDbStub* OdDbStubStore::make() {
  static_assert(kHeader >= sizeof(OdDbDatabase*) && kHeader % alignof(OdDbStub) == 0);
  static_assert(std::is_trivially_destructible_v<OdDbStub>);
  // True when the last block is full, and also on the first call, where both sides are 0.
  if (m_made == m_blocks.size() * kPerBlock) {
    char* block = static_cast<char*>(::operator new(OdDbStub::kBlockBytes, std::align_val_t(OdDbStub::kBlockBytes)));
    *reinterpret_cast<OdDbDatabase**>(block) = m_database;
    m_blocks.push_back(reinterpret_cast<OdDbStub*>(block + kHeader));
  }
  // Indexes are kept in 32 bits, and the handle array stores the index plus one with 0 for "none",
  // so the top values have to stay unused.
  if (m_made >= 0xFFFFFFFEu) throw OdError(eOutOfMemory, L"too many objects");
  OdDbStub* s = new (m_blocks.back() + m_made % kPerBlock) OdDbStub();
  s->m_storeIndex = static_cast<OdUInt32>(m_made);
  ++m_made;
  return s;
}

// Makes a record that takes storage but is not in the listing until list is called with it.
OdDbStub* OdDbStubStore::addUnlisted() {
  if (!m_ordered) {
    // From now on the listing order is kept apart from the storage's.
    m_order.resize(m_size);
    // Until now both orders were the same, so the records listed so far are simply 0, 1, 2 and so
    // on.
    for (size_t i = 0; i < m_size; ++i) m_order[i] = static_cast<OdUInt32>(i);
    m_ordered = true;
  }
  return make();
}

// While the orders agree, counting the record is enough; once they differ, its storage index must
// be noted as well.
void OdDbStubStore::list(OdDbStub* stub) {
  if (m_ordered) m_order.push_back(stub->m_storeIndex);
  ++m_size;
}

// Records are found by handle in two places. A drawing's handles are mostly runs of consecutive
// numbers from 1 up, so handles below a bound index an array directly (no hashing, neighbours
// side by side in memory); the bound grows while the array stays at least a quarter full. The
// other handles, far apart or huge, are hashed (open addressing, the handle kept beside its
// record), so that no pattern of handles makes them pile up.
OdDbStub* OdDbDatabase::findStub(OdUInt64 handle) const {
  // An entry is the storage index plus one: 8 means record 7, and 0 means no record. A handle
  // below the bound is never in the hashed map, so the answer here is final. Records made ahead
  // are returned too, and callers that must not see them check kUnlisted.
  if (handle < m_dense.size()) return m_dense[handle] ? m_stubs.at(m_dense[handle] - 1) : nullptr;
  if (!m_mapUsed) return nullptr;
  size_t mask = m_map.size() - 1;
  // Walks on from the handle's slot until it finds the handle or an empty slot. hashInsert keeps
  // the map at most half full, so an empty slot exists and the loop ends.
  for (size_t i = mix(handle) & mask;; i = (i + 1) & mask) {
    const Slot& slot = m_map[i];
    // Empty slots hold handle 0, but 0 is below the array's bound and never gets this far, so it
    // cannot match one by mistake.
    if (slot.handle == handle) return slot.stub;
    if (!slot.stub) return nullptr;
  }
}

// For handles at or above the array's bound that are not in the map yet: a duplicate is not looked
// for and would stay hidden behind the first.
void OdDbDatabase::hashInsert(OdUInt64 handle, OdDbStub* stub) {
  // Doubles before the map is more than half full: with 64 slots, the 33rd handle makes it 128.
  // The mask is taken afterwards because the size changes here.
  if ((m_mapUsed + 1) * 2 > m_map.size()) rebuildMap(m_dense.size(), m_map.size() * 2);
  size_t mask = m_map.size() - 1;
  size_t i = mix(handle) & mask;
  while (m_map[i].stub) i = (i + 1) & mask;
  m_map[i] = Slot{handle, stub};
  ++m_mapUsed;
}

// Enlarges either part and puts the hashed records where they now belong. The array does not
// shrink, since handles below the old bound are found only there.
void OdDbDatabase::rebuildMap(size_t denseSize, size_t mapSize) {
  if (denseSize > m_dense.size()) {
    // Exactly the size asked for (a vector's own growth would double it).
    std::vector<OdUInt32> grown;
    grown.reserve(denseSize);
    grown.assign(m_dense.begin(), m_dense.end());
    grown.resize(denseSize, 0);
    m_dense.swap(grown);
  }
  std::vector<Slot> old(mapSize, Slot{0, nullptr});
  old.swap(m_map);
  // hashInsert counts the records again as they go back in. They filled at most half of the old
  // map, so it does not need to grow again on the way.
  m_mapUsed = 0;
  for (const Slot& slot : old) {
    if (!slot.stub) continue;
    // A handle now below the bound must move to the array, because findStub no longer looks in the
    // map for it.
    if (slot.handle < m_dense.size())
      m_dense[slot.handle] = slot.stub->storeIndex() + 1;
    else
      hashInsert(slot.handle, slot.stub);
  }
}

void OdDbDatabase::reserveRecords(size_t n, OdUInt64 largest) {
  // Limits what a single call can allocate, however large the count it is given.
  n = std::min<size_t>(n, size_t(1) << 26);
  // Too far apart for the table (it is kept at least a quarter full): the other way.
  if (largest >= 4 * OdUInt64(n) + 4096) {
    reserveRecords(n);
    return;
  }
  // Covers the largest handle plus a sixteenth and 4096 more, for handles given out later. For
  // 8000 that is 8001 + 500 + 4096 = 12597 entries.
  const size_t dense = size_t(largest) + 1 + size_t(largest) / 16 + 4096;
  if (dense > m_dense.size()) rebuildMap(dense, m_map.size());
}

void OdDbDatabase::reserveRecords(size_t n) {
  n = std::min<size_t>(n, size_t(1) << 26);
  // Room for the n and a quarter more; the array grows later when the guess was short.
  size_t dense = n + n / 4;
  if (dense > m_dense.size()) rebuildMap(dense, m_map.size());
}

void OdDbDatabase::insertStub(OdDbStub* stub) {
  OdUInt64 h = stub->handle.value();
  // The seed stays above every handle inserted here, so a number taken from it is not in use by a
  // listed record.
  if (h >= m_handseed) m_handseed = h + 1;
  // Counted before placing, as placeStub decides by the number of records how large the array may
  // get.
  ++m_records;
  placeStub(stub);
}

void OdDbDatabase::placeStub(OdDbStub* stub) {
  OdUInt64 h = stub->handle.value();
  if (h >= m_dense.size()) {
    // A quarter more than the handle needs (fewer moves than growing to the handle, less
    // room left empty than doubling), within the bound that keeps the array a quarter full.
    size_t limit = std::max<size_t>(4096, 4 * (m_records + m_reserved));
    // With 2000 records, an array of 4096 and handle 5000, this is max(6251, 5120) = 6251, within
    // the limit of 8000, so the array grows. Handle 100000 would need 125001 entries and is hashed
    // instead.
    size_t dense = std::max<size_t>(h + 1 + h / 4, m_dense.size() + m_dense.size() / 4);
    if (dense <= limit) rebuildMap(dense, m_map.size());
  }
  if (h < m_dense.size())
    m_dense[h] = stub->storeIndex() + 1;
  else
    hashInsert(h, stub);
}

// Makes a record ahead of its use. It can be found by handle but is not listed, and the handle
// seed does not move. Handle 0 gives null, and a handle that already has a record gets that one
// back.
OdDbStub* OdDbDatabase::reserveRecord(OdUInt64 handle) {
  if (!handle) return nullptr;
  if (OdDbStub* s = findStub(handle)) return s;
  OdDbStub* s = m_stubs.addUnlisted();
  s->handle = OdDbHandle(handle);
  s->flags |= OdDbStub::kUnlisted;
  // Reserved records count towards the array's limit, so this too comes before placing.
  ++m_reserved;
  placeStub(s);
  return s;
}

void OdDbDatabase::listReserved(OdDbStub* stub) {
  // What making the record now would do: it joins the records, and the handle seed passes it.
  stub->flags &= ~OdDbStub::kUnlisted;
  // The record already has its place in the lookup, so it is not placed a second time; only the
  // listing and the counts change, and the sum of the two counts stays the same.
  m_stubs.list(stub);
  --m_reserved;
  ++m_records;
  const OdUInt64 h = stub->handle.value();
  if (h >= m_handseed) m_handseed = h + 1;
}

// The id may belong to a record without an object: with createIfNotFound an object can be referred
// to before it exists, and addOdDbObject later fills that same record.
OdDbObjectId OdDbDatabase::getOdDbObjectId(const OdDbHandle& handle, bool createIfNotFound, OdUInt32) {
  if (handle.isNull()) return OdDbObjectId();
  OdDbStub* s = findStub(handle.value());
  // A record made ahead is not there yet, unless it would be made now.
  if (s && (s->flags & OdDbStub::kUnlisted)) {
    // To a caller that only looks, a reserved handle is the same as an unknown one.
    if (!createIfNotFound) return OdDbObjectId();
    listReserved(s);
  }
  if (!s && createIfNotFound) {
    s = newStub();
    // The handle must be set before insertStub, which files the record under it.
    s->handle = handle;
    insertStub(s);
  }
  return OdDbObjectId(s);
}

// Gives the object the wished handle if it can and a new one otherwise, without an error. An
// object that already has a record is refused.
OdDbObjectId OdDbDatabase::addOdDbObject(OdDbObject* object, OdDbObjectId ownerId, const OdDbHandle& handle) {
  if (!object) throw OdError(eNullObjectPointer);
  if (object->objectId().stub()) throw OdError(eAlreadyInDb);
  OdDbStub* s = nullptr;
  if (!handle.isNull()) {
    // A listed record still without an object was made for a reference to this handle; using it
    // makes the ids given out earlier lead to the object.
    s = findListed(handle.value());
    if (s && s->object) s = nullptr;  // taken: a new handle below
    // findStub also sees records made ahead, so a handle that is only reserved is not given a
    // second record; the object then gets a new handle.
    if (!s && !findStub(handle.value())) {
      s = newStub();
      s->handle = handle;
      insertStub(s);
    }
  }
  if (!s) {
    s = newStub();
    s->handle = OdDbHandle(m_handseed);
    insertStub(s);
  }
  // This is the database's own reference, which keeps the object alive until the destructor gives
  // it back.
  object->addRef();
  s->object = object;
  object->setStub(s);
  if (!ownerId.isNull()) object->setOwnerId(ownerId);
  object->setNewObject(true);
  ++m_numObjects;
  return OdDbObjectId(s);
}

// Unlike addOdDbObject it neither sets an owner nor marks the object as new, and it gives out no
// new handle. An object whose handle is missing or taken goes to m_unhandled, so that handles
// inserted later can still raise the seed first; taken tells the caller which case it was.
OdDbStub* OdDbDatabase::adoptObject(OdDbObject* object, OdUInt64 handle, bool& taken) {
  taken = false;
  OdDbStub* s = handle ? findListed(handle) : nullptr;
  if (s && s->object) {
    taken = true;
    s = nullptr;
  }
  if (!s) {
    s = newStub();
    if (handle && !taken) {
      s->handle = OdDbHandle(handle);
      insertStub(s);
    } else {
      m_unhandled.push_back(s);
    }
  }
  object->addRef();
  s->object = object;
  object->setStub(s);
  ++m_numObjects;
  return s;
}

// Lets others refer to an object that does not exist yet: the record stays the same when
// fillPendingStub gives it one, and it gets its handle with the other unnumbered records.
OdDbStub* OdDbDatabase::newPendingStub() {
  OdDbStub* s = newStub();
  s->flags |= OdDbStub::kPending;
  m_unhandled.push_back(s);
  return s;
}

void OdDbDatabase::fillPendingStub(OdDbStub* stub, OdDbObject* object) {
  // The first object stays; a second call for the same record does nothing, not even taking a
  // reference.
  if (!stub || stub->object) return;
  object->addRef();
  stub->object = object;
  stub->flags &= ~OdDbStub::kPending;
  object->setStub(stub);
  ++m_numObjects;
}

// Makes a record for each name that was referred to but has no object of its own, in the five
// tables listed below. The result counts these records, not the block begins and ends made with
// them.
int OdDbDatabase::resolvePendingRecords() {
  int made = 0;
  OdDbObjectId tables[] = {m_layerTable, m_linetypeTable, m_styleTable, m_dimStyleTable, m_blockTable};
  for (const OdDbObjectId& tid : tables) {
    auto* table = tid.isValid() ? dynamic_cast<OdDbSymbolTable*>(tid.stub()->object) : nullptr;
    if (!table) continue;
    for (const auto& p : table->pendingNames()) {
      OdDbStub* stub = p.first;
      // The object turned up in the meantime and filled the record.
      if (stub->object) continue;
      OdDbSymbolTableRecordPtr rec;
      if (table->isKindOf(OdDbLayerTable::desc())) rec = OdDbLayerTableRecord::createObject();
      else if (table->isKindOf(OdDbLinetypeTable::desc())) rec = OdDbLinetypeTableRecord::createObject();
      else if (table->isKindOf(OdDbTextStyleTable::desc())) rec = OdDbTextStyleTableRecord::createObject();
      else if (table->isKindOf(OdDbDimStyleTable::desc())) rec = OdDbDimStyleTableRecord::createObject();
      else rec = OdDbBlockTableRecord::createObject();
      rec->setName(p.second);
      rec->setOwnerId(tid);
      // Fills the record the references already use, so they need no change.
      fillPendingStub(stub, rec);
      // A block needs its begin and end objects. They are made after the block record is filled,
      // since it is their owner.
      if (auto* btr = dynamic_cast<OdDbBlockTableRecord*>(rec.get())) {
        OdDbBlockBeginPtr begin = OdDbBlockBegin::createObject();
        addOdDbObject(begin, OdDbObjectId(stub));
        btr->setBlockBegin(begin);
        OdDbBlockEndPtr end = OdDbBlockEnd::createObject();
        btr->setBlockEndId(addOdDbObject(end, OdDbObjectId(stub)));
      }
      ++made;
    }
    // The names are dealt with, so another call does not meet them again.
    table->clearPending();
  }
  return made;
}

// Run this once the handles known beforehand are inserted, since the seed then lies above them.
// Each insertStub moves the seed on: from 256, two records get 256 and 257.
void OdDbDatabase::assignPendingHandles() {
  for (OdDbStub* s : m_unhandled) {
    // Skips a record that received its handle in some other way while waiting.
    if (!s->handle.isNull()) continue;
    s->handle = OdDbHandle(m_handseed);
    insertStub(s);
  }
  m_unhandled.clear();
}

// ---- Versions -------------------------------------------------------------------------------

namespace {
struct VersionName {
  OdDb::DwgVersion version;
  const wchar_t* text;
};
// Must stay in rising order of the number: versionFromText keeps the last entry that is not above
// the number asked for.
const VersionName kVersions[] = {
    {OdDb::vAC025, L"AC1002"}, {OdDb::vAC026, L"AC1003"}, {OdDb::vAC09, L"AC1004"}, {OdDb::vAC10, L"AC1006"},
    {OdDb::vAC12, L"AC1009"}, {OdDb::vAC13, L"AC1012"}, {OdDb::vAC14, L"AC1014"}, {OdDb::vAC15, L"AC1015"},
    {OdDb::vAC18, L"AC1018"}, {OdDb::vAC21, L"AC1021"}, {OdDb::vAC24, L"AC1024"}, {OdDb::vAC27, L"AC1027"},
    {OdDb::vAC32, L"AC1032"},
};
}  // namespace

// A version that is not in the table gives an empty string.
OdString OdDbDatabase::versionText(OdDb::DwgVersion version) {
  for (const VersionName& v : kVersions)
    if (v.version == version) return OdString(v.text);
  return OdString();
}

OdDb::DwgVersion OdDbDatabase::versionFromText(const OdString& acadver) {
  OdString t(acadver);
  t.trim().makeUpper();
  for (const VersionName& v : kVersions)
    if (t == v.text) return v.version;
  // Releases between the known ones read as the one before them (AC1001 as AC1002 ...).
  if (t.getLength() == 6 && t.left(2) == L"AC") {
    // AC1016 has no entry of its own; the last one not above 1016 is AC1015, so it reads as vAC15.
    // A number below 1002 has no entry before it and stays unknown.
    int n = std::wcstol(t.mid(2).c_str(), nullptr, 10);
    OdDb::DwgVersion best = OdDb::kDHL_Unknown;
    for (const VersionName& v : kVersions)
      if (std::wcstol(v.text + 2, nullptr, 10) <= n) best = v.version;
    if (n > 1032) best = OdDb::vAC32;
    return best;
  }
  return OdDb::kDHL_Unknown;
}

// ---- Tables and defaults --------------------------------------------------------------------

void OdDbDatabase::setTableIds(OdDbObjectId blockTable, OdDbObjectId layerTable, OdDbObjectId styleTable,
                               OdDbObjectId linetypeTable, OdDbObjectId viewTable, OdDbObjectId viewportTable,
                               OdDbObjectId ucsTable, OdDbObjectId regAppTable, OdDbObjectId dimStyleTable) {
  m_blockTable = blockTable;
  m_layerTable = layerTable;
  m_styleTable = styleTable;
  m_linetypeTable = linetypeTable;
  m_viewTable = viewTable;
  m_viewportTable = viewportTable;
  m_ucsTable = ucsTable;
  m_regAppTable = regAppTable;
  m_dimStyleTable = dimStyleTable;
}

// Case and surrounding spaces do not matter, and a name that is none of the nine tables is
// ignored. tableId reads the same names back.
void OdDbDatabase::setTableId(const OdString& name, OdDbObjectId id) {
  OdString n(name);
  n.trim().makeUpper();
  if (n == L"BLOCK_RECORD") m_blockTable = id;
  else if (n == L"LAYER") m_layerTable = id;
  else if (n == L"STYLE") m_styleTable = id;
  else if (n == L"LTYPE") m_linetypeTable = id;
  else if (n == L"VIEW") m_viewTable = id;
  else if (n == L"VPORT") m_viewportTable = id;
  else if (n == L"UCS") m_ucsTable = id;
  else if (n == L"APPID") m_regAppTable = id;
  else if (n == L"DIMSTYLE") m_dimStyleTable = id;
}

OdDbObjectId OdDbDatabase::tableId(const OdString& name) const {
  OdString n(name);
  n.trim().makeUpper();
  if (n == L"BLOCK_RECORD") return m_blockTable;
  if (n == L"LAYER") return m_layerTable;
  if (n == L"STYLE") return m_styleTable;
  if (n == L"LTYPE") return m_linetypeTable;
  if (n == L"VIEW") return m_viewTable;
  if (n == L"VPORT") return m_viewportTable;
  if (n == L"UCS") return m_ucsTable;
  if (n == L"APPID") return m_regAppTable;
  if (n == L"DIMSTYLE") return m_dimStyleTable;
  // An unknown name gives a null id, just as a known table that has not been set does.
  return OdDbObjectId();
}

OdDbObjectId OdDbDatabase::addDefaultObject(OdDbObject* object, OdDbObjectId owner) {
  OdDbObjectId id = addOdDbObject(object, owner);
  // addOdDbObject marks what it adds as new; contents made by default should count neither as new
  // nor as changed.
  object->setNewObject(false);
  object->setModified(false);
  return id;
}

namespace {

// The object of an id if it is there and of this type, otherwise null, which also covers a null
// id. It takes no reference, so the pointer is good only while the database holds the object.
template <class T>
T* objectOf(const OdDbObjectId& id) {
  return id.isValid() ? dynamic_cast<T*>(id.stub()->object) : nullptr;
}

// The record of a name in a table, made (by the factory) when missing.
template <class Rec>
OdDbObjectId ensureRecord(OdDbDatabase* db, OdDbObjectId tableId, const OdChar* name, void (*init)(Rec*)) {
  auto* table = objectOf<OdDbSymbolTable>(tableId);
  if (!table) return OdDbObjectId();
  OdDbObjectId id = table->getAt(name);
  // A record already present is returned as it is: init runs only for one made here, so stored
  // settings are not overwritten.
  if (!id.isNull()) return id;
  OdSmartPtr<Rec> rec = Rec::createObject();
  rec->setName(name);
  if (init) init(rec.get());
  id = table->add(rec);
  // Cleared after add, so that nothing add does to these marks remains.
  rec->setNewObject(false);
  rec->setModified(false);
  return id;
}

}  // namespace

// Sets up a new drawing: the default objects first, then the header values. The values are set
// without looking at earlier ones, so on a drawing that has its own header they would replace it.
void OdDbDatabase::initialize(OdDb::MeasurementValue measurement) {
  ensureDefaults(measurement);
  bool metric = measurement == OdDb::kMetric;
  OdTimeStamp now(OdTimeStamp::kInitLocalTime);
  m_header.setString("$ACADVER", 1, versionText(m_originalVersion));
  m_header.setString("$DWGCODEPAGE", 3, L"ANSI_1252");
  m_header.setInt("$MEASUREMENT", 70, metric ? 1 : 0);
  m_header.setInt("$INSUNITS", 70, metric ? OdDb::kUnitsMillimeters : OdDb::kUnitsInches);
  m_header.setDouble("$LTSCALE", 40, 1.0);
  m_header.setDouble("$TEXTSIZE", 40, metric ? 2.5 : 0.2);
  m_header.setInt("$TILEMODE", 70, 1);
  m_header.setString("$CLAYER", 8, L"0");
  m_header.setString("$CELTYPE", 6, L"ByLayer");
  m_header.setString("$TEXTSTYLE", 7, L"Standard");
  m_header.setString("$DIMSTYLE", 2, L"Standard");
  // A minimum above the maximum means that there are no extents yet; the first real point lies
  // below the one and above the other.
  m_header.setPoint("$EXTMIN", 10, OdGePoint3d(1e20, 1e20, 1e20));
  m_header.setPoint("$EXTMAX", 10, OdGePoint3d(-1e20, -1e20, -1e20));
  m_header.setPoint("$LIMMIN", 10, OdGePoint3d(), true);
  // 420 by 297 in metric drawings and 12 by 9 otherwise. The last argument leaves z out.
  m_header.setPoint("$LIMMAX", 10, metric ? OdGePoint3d(420, 297, 0) : OdGePoint3d(12, 9, 0), true);
  m_header.setInt("$PSTYLEMODE", 290, 1);
  m_header.setInt("$LUNITS", 70, 2);
  m_header.setInt("$LUPREC", 70, 4);
  m_header.setDouble("$TDCREATE", 40, now.julianFraction());
  m_header.setDouble("$TDUPDATE", 40, now.julianFraction());
}

// Adds only what is missing, so it suits an empty database as well as one whose tables were
// already set, and a second run finds nothing to make. Later steps use the tables and dictionaries
// of earlier ones, so the order matters.
void OdDbDatabase::ensureDefaults(OdDb::MeasurementValue measurement) {
  bool metric = measurement == OdDb::kMetric;
  // The nine symbol tables.
  struct TableDef {
    // Points to the member itself, so the loop both tests the id and stores the new one in its
    // place.
    OdDbObjectId* id;
    OdRxClass* (*cls)();
  };
  TableDef tables[] = {{&m_blockTable, &OdDbBlockTable::desc},       {&m_layerTable, &OdDbLayerTable::desc},
                       {&m_styleTable, &OdDbTextStyleTable::desc},   {&m_linetypeTable, &OdDbLinetypeTable::desc},
                       {&m_viewTable, &OdDbViewTable::desc},         {&m_viewportTable, &OdDbViewportTable::desc},
                       {&m_ucsTable, &OdDbUCSTable::desc},           {&m_regAppTable, &OdDbRegAppTable::desc},
                       {&m_dimStyleTable, &OdDbDimStyleTable::desc}};
  for (TableDef& t : tables) {
    if (objectOf<OdDbSymbolTable>(*t.id)) continue;
    OdDbObjectPtr table = OdDbObject::cast(t.cls()->create().get());
    *t.id = addDefaultObject(table, OdDbObjectId());
  }
  if (!objectOf<OdDbDictionary>(m_nod)) {
    OdDbDictionaryPtr nod = OdDbDictionary::createObject();
    m_nod = addDefaultObject(nod, OdDbObjectId());
  }

  // Line types first (layer "0" uses Continuous).
  m_ltByBlock = ensureRecord<OdDbLinetypeTableRecord>(this, m_linetypeTable, L"ByBlock", nullptr);
  m_ltByLayer = ensureRecord<OdDbLinetypeTableRecord>(this, m_linetypeTable, L"ByLayer", nullptr);
  m_ltContinuous = ensureRecord<OdDbLinetypeTableRecord>(this, m_linetypeTable, L"Continuous",
                                                         [](OdDbLinetypeTableRecord* r) { r->setComments(L"Solid line"); });
  m_layerZero = ensureRecord<OdDbLayerTableRecord>(this, m_layerTable, L"0", nullptr);
  // The init function is a plain pointer and its lambda cannot capture metric, so each case has
  // its own.
  if (metric)
    m_styleStandard = ensureRecord<OdDbTextStyleTableRecord>(this, m_styleTable, L"Standard", [](OdDbTextStyleTableRecord* r) {
      r->setFileName(L"txt");
      r->setPriorSize(2.5);
    });
  else
    m_styleStandard = ensureRecord<OdDbTextStyleTableRecord>(this, m_styleTable, L"Standard",
                                                             [](OdDbTextStyleTableRecord* r) { r->setFileName(L"txt"); });
  m_dimStyleStandard = ensureRecord<OdDbDimStyleTableRecord>(this, m_dimStyleTable, L"Standard", nullptr);
  m_regAppAcad = ensureRecord<OdDbRegAppTableRecord>(this, m_regAppTable, L"ACAD", nullptr);
  auto* viewports = objectOf<OdDbSymbolTable>(m_viewportTable);
  // Has to be asked before the next line, which makes the record if it is missing and so hides the
  // difference.
  const bool storedView = viewports && !viewports->getAt(L"*Active").isNull();
  OdDbObjectId active = ensureRecord<OdDbViewportTableRecord>(this, m_viewportTable, L"*Active", nullptr);
  if (!storedView) {
    // A drawing that stores no view of model space is seen whole: its extents, or its limits
    // when the header has no extents.
    if (auto* rec = objectOf<OdDbViewportTableRecord>(active)) {
      OdGePoint3d lo = getEXTMIN(), hi = getEXTMAX();
      // Both corners must be stored, in the right order and less than 1e18 apart. The 1e20 and
      // -1e20 of a drawing without extents fail the order test.
      bool known = m_header.find("$EXTMIN") && m_header.find("$EXTMAX") && hi.x >= lo.x && hi.y >= lo.y &&
                   hi.x - lo.x < 1e18 && hi.y - lo.y < 1e18;
      if (!known && m_header.find("$LIMMIN") && m_header.find("$LIMMAX")) {
        lo = OdGePoint3d(getLIMMIN().x, getLIMMIN().y, 0);
        hi = OdGePoint3d(getLIMMAX().x, getLIMMAX().y, 0);
        known = hi.x >= lo.x && hi.y >= lo.y;
      }
      if (known) {
        const double width = hi.x - lo.x, height = hi.y - lo.y;
        // Limits from (0,0) to (420,297) give the centre (210,148.5), width 420 and height 297.
        rec->setCenterPoint(OdGePoint2d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2));
        // A view must have some size: a drawing that is a vertical line takes its height as the
        // width too, and a single point gets 1 by 1.
        rec->setWidth(width > 0 ? width : (height > 0 ? height : 1.0));
        rec->setHeight(height > 0 ? height : (width > 0 ? width : 1.0));
        rec->setModified(false);
      }
    }
  }

  // Model and paper space, with their BLOCK and ENDBLK entities.
  auto ensureSpace = [&](const OdChar* name) {
    OdDbObjectId id = ensureRecord<OdDbBlockTableRecord>(this, m_blockTable, name, nullptr);
    auto* btr = objectOf<OdDbBlockTableRecord>(id);
    // Begin and end are tested apart, so a block that has just one of them gets the other.
    if (btr && btr->blockBeginId().isNull()) {
      OdDbBlockBeginPtr begin = OdDbBlockBegin::createObject();
      addDefaultObject(begin, id);
      btr->setBlockBegin(begin);
    }
    if (btr && btr->blockEndId().isNull()) {
      OdDbBlockEndPtr end = OdDbBlockEnd::createObject();
      btr->setBlockEndId(addDefaultObject(end, id));
    }
    return id;
  };
  m_modelSpace = ensureSpace(L"*Model_Space");
  m_paperSpace = ensureSpace(L"*Paper_Space");

  // The named-objects dictionary's standard entries.
  auto* nod = objectOf<OdDbDictionary>(m_nod);
  // Adding the object makes the dictionary its owner but does not name it; the entry appended
  // after that is what getAt finds.
  auto ensureDict = [&](const OdChar* name) {
    OdDbObjectId id = nod->getAt(name);
    if (!id.isNull()) return id;
    OdDbDictionaryPtr d = OdDbDictionary::createObject();
    id = addDefaultObject(d, m_nod);
    nod->appendEntry(name, id.stub());
    return id;
  };
  ensureDict(L"ACAD_GROUP");
  OdDbObjectId layoutDictId = ensureDict(L"ACAD_LAYOUT");

  // Every model and paper space has a layout.
  auto* layouts = objectOf<OdDbDictionary>(layoutDictId);
  auto* blocks = objectOf<OdDbBlockTable>(m_blockTable);
  if (layouts && blocks) {
    // Link layouts and blocks both ways.
    int maxTab = 0;
    // The first pass finds the highest tab number and gives each block without a layout the one
    // that names it. The second pass would otherwise make such a block a second layout.
    for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
      auto* layout = objectOf<OdDbLayout>(it->objectId());
      if (!layout) continue;
      maxTab = std::max(maxTab, layout->getTabOrder());
      if (auto* btr = objectOf<OdDbBlockTableRecord>(layout->getBlockTableRecordId()))
        if (btr->getLayoutId().isNull()) btr->setLayoutId(it->objectId());
    }
    // The second pass makes a layout for each model or paper space whose link does not hold in
    // both directions; a layout that names another block does not count.
    for (OdDbStub* s : blocks->recordIds()) {
      auto* btr = s->object ? dynamic_cast<OdDbBlockTableRecord*>(s->object) : nullptr;
      if (!btr || (s->flags & OdDbStub::kErased)) continue;
      bool model = btr->isModelSpace();
      if (!model && !btr->isPaperSpace()) continue;
      if (auto* existing = objectOf<OdDbLayout>(btr->getLayoutId()))
        if (existing->getBlockTableRecordId() == OdDbObjectId(s)) continue;
      // A space without a layout: "Model", or the first free "LayoutN".
      OdString name(L"Model");
      if (!model) {
        // With Layout1 and Layout3 present, the new one becomes Layout2.
        for (int n = 1;; ++n) {
          name.format(L"Layout%d", n);
          if (layouts->getAt(name).isNull()) break;
        }
      }
      OdDbLayoutPtr layout = OdDbLayout::createObject();
      layout->setLayoutNameRaw(name);
      // Model comes first with 0, and a new paper layout goes behind the highest tab so far.
      layout->setTabOrder(model ? 0 : ++maxTab);
      layout->setBlockTableRecordId(OdDbObjectId(s));
      if (model) layout->setPlotSettingsName(OdString());
      OdDbObjectId lid = addDefaultObject(layout, layoutDictId);
      layouts->appendEntry(name, lid.stub());
      btr->setLayoutId(lid);
    }
  }
  updateWellKnownIds();
}

// Looks the ids up by name again, so call it after the tables have changed. A name or table that
// is missing sets its id to null.
void OdDbDatabase::updateWellKnownIds() {
  auto find = [&](OdDbObjectId table, const OdChar* name) {
    auto* t = objectOf<OdDbSymbolTable>(table);
    return t ? t->getAt(name) : OdDbObjectId();
  };
  m_modelSpace = find(m_blockTable, L"*Model_Space");
  m_paperSpace = find(m_blockTable, L"*Paper_Space");
  m_layerZero = find(m_layerTable, L"0");
  m_ltByLayer = find(m_linetypeTable, L"ByLayer");
  m_ltByBlock = find(m_linetypeTable, L"ByBlock");
  m_ltContinuous = find(m_linetypeTable, L"Continuous");
  m_styleStandard = find(m_styleTable, L"Standard");
  m_dimStyleStandard = find(m_dimStyleTable, L"Standard");
  m_regAppAcad = find(m_regAppTable, L"ACAD");
}

// Without createIfNotFound this only looks. With it, a null id still comes back when there is no
// named-objects dictionary to put the new one in.
OdDbObjectId OdDbDatabase::getNamedDictionaryId(const OdString& name, bool createIfNotFound) {
  auto* nod = objectOf<OdDbDictionary>(m_nod);
  if (!nod) return OdDbObjectId();
  OdDbObjectId id = nod->getAt(name);
  if (!id.isNull() || !createIfNotFound) return id;
  OdDbDictionaryPtr d = OdDbDictionary::createObject();
  return nod->setAt(name, d);
}

// True only when a record was added: no table, a blank name and a name already present all give
// false.
bool OdDbDatabase::newRegApp(const OdString& name) {
  auto* table = objectOf<OdDbRegAppTable>(m_regAppTable);
  if (!table || OdString(name).trim().isEmpty()) return false;
  if (!table->getAt(name).isNull()) return false;
  OdDbRegAppTableRecordPtr rec = OdDbRegAppTableRecord::createObject();
  rec->setName(name);
  table->add(rec);
  return true;
}

OdDbObjectId OdDbDatabase::getLayoutDictionaryId(bool create) { return getNamedDictionaryId(L"ACAD_LAYOUT", create); }
OdDbObjectId OdDbDatabase::getGroupDictionaryId(bool create) { return getNamedDictionaryId(L"ACAD_GROUP", create); }
OdDbObjectId OdDbDatabase::getMLStyleDictionaryId(bool create) { return getNamedDictionaryId(L"ACAD_MLINESTYLE", create); }
OdDbObjectId OdDbDatabase::getPlotSettingsDictionaryId(bool create) { return getNamedDictionaryId(L"ACAD_PLOTSETTINGS", create); }

OdDbObjectId OdDbDatabase::getPlotStyleNameDictionaryId(bool create) {
  auto* nod = objectOf<OdDbDictionary>(m_nod);
  if (!nod) return OdDbObjectId();
  OdDbObjectId id = nod->getAt(L"ACAD_PLOTSTYLENAME");
  if (!id.isNull() || !create) return id;
  // The plot style names use a dictionary with a default entry, a different class, so
  // getNamedDictionaryId cannot make it.
  OdDbDictionaryWithDefaultPtr d = OdDbDictionaryWithDefault::createObject();
  return nod->setAt(L"ACAD_PLOTSTYLENAME", d);
}

OdDbObjectId OdDbDatabase::getLayerDefpointsId(bool createIfNotFound) {
  auto* t = objectOf<OdDbLayerTable>(m_layerTable);
  if (!t) return OdDbObjectId();
  OdDbObjectId id = t->getAt(L"Defpoints");
  if (!id.isNull() || !createIfNotFound) return id;
  OdDbLayerTableRecordPtr rec = OdDbLayerTableRecord::createObject();
  rec->setName(L"Defpoints");
  // Only a layer made here is set not to plot; an existing one keeps its own setting.
  rec->setIsPlottable(false);
  return t->add(rec);
}

// ---- Layouts --------------------------------------------------------------------------------

OdDbObjectId OdDbDatabase::findLayoutNamed(const OdString& name) const {
  auto* nod = objectOf<OdDbDictionary>(m_nod);
  auto* dict = nod ? objectOf<OdDbDictionary>(nod->getAt(L"ACAD_LAYOUT")) : nullptr;
  if (!dict) return OdDbObjectId();
  // The dictionary key is tried first. It can differ from the name kept in the layout itself, so
  // the loop below compares those names as well, ignoring case.
  OdDbObjectId id = dict->getAt(name);
  if (objectOf<OdDbLayout>(id)) return id;
  for (OdDbDictionaryIteratorPtr it = dict->newIterator(); !it->done(); it->next())
    if (auto* layout = objectOf<OdDbLayout>(it->objectId()))
      if (layout->getLayoutName().iCompare(name) == 0) return it->objectId();
  return OdDbObjectId();
}

// Makes a paper space block with its begin and end, and a layout linked to it in both directions.
// The name and the tables are checked before any block or layout is added, so a refused call
// leaves none behind.
OdDbObjectId OdDbDatabase::createLayout(const OdString& name, OdDbObjectId* blockTableRecordId) {
  if (OdString(name).trim().isEmpty()) throw OdError(eInvalidInput, L"a layout needs a name");
  if (!findLayoutNamed(name).isNull()) throw OdError(eDuplicateKey, name);
  OdDbObjectId layoutDictId = getLayoutDictionaryId(true);
  auto* layouts = objectOf<OdDbDictionary>(layoutDictId);
  auto* blocks = objectOf<OdDbBlockTable>(m_blockTable);
  if (!layouts || !blocks) throw OdError(eNoDatabase, L"the database has no block table or layout dictionary");
  OdString blockName;
  // Takes the first free number from 0, so a drawing with just *Paper_Space gets *Paper_Space0.
  for (int n = 0;; ++n) {
    blockName.format(L"*Paper_Space%d", n);
    if (blocks->getAt(blockName).isNull()) break;
  }
  OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::createObject();
  btr->setName(blockName);
  // The block gets its id first, because its begin, its end and the layout all need it.
  OdDbObjectId blockId = addOdDbObject(btr, m_blockTable);
  blocks->appendRecord(blockId.stub(), blockName);
  OdDbBlockBeginPtr begin = OdDbBlockBegin::createObject();
  addOdDbObject(begin, blockId);
  btr->setBlockBegin(begin);
  OdDbBlockEndPtr end = OdDbBlockEnd::createObject();
  btr->setBlockEndId(addOdDbObject(end, blockId));
  int maxTab = 0;
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next())
    if (auto* other = objectOf<OdDbLayout>(it->objectId())) maxTab = std::max(maxTab, other->getTabOrder());
  OdDbLayoutPtr layout = OdDbLayout::createObject();
  layout->setLayoutNameRaw(name);
  layout->setTabOrder(maxTab + 1);
  layout->setBlockTableRecordId(blockId);
  OdDbObjectId layoutId = addOdDbObject(layout, layoutDictId);
  layouts->appendEntry(name, layoutId.stub());
  btr->setLayoutId(layoutId);
  // The block's id is for callers that want to draw in it; null is allowed for the others.
  if (blockTableRecordId) *blockTableRecordId = blockId;
  return layoutId;
}

OdUInt32 OdDbDatabase::countLayouts() const {
  auto* nod = objectOf<OdDbDictionary>(m_nod);
  auto* dict = nod ? objectOf<OdDbDictionary>(nod->getAt(L"ACAD_LAYOUT")) : nullptr;
  if (!dict) return 0;
  // Counts the entries that really are layouts, Model included.
  OdUInt32 n = 0;
  for (OdDbDictionaryIteratorPtr it = dict->newIterator(); !it->done(); it->next())
    if (objectOf<OdDbLayout>(it->objectId())) ++n;
  return n;
}

// Without allowModel, a current layout of model space is passed over for the one of *Paper_Space,
// so the result can differ from the current layout.
OdDbObjectId OdDbDatabase::findActiveLayout(bool allowModel) const {
  if (allowModel) return currentLayoutId();
  if (auto* layout = objectOf<OdDbLayout>(m_currentLayout))
    if (layout->getBlockTableRecordId() != m_modelSpace) return m_currentLayout;
  auto* ps = objectOf<OdDbBlockTableRecord>(m_paperSpace);
  return ps ? ps->getLayoutId() : OdDbObjectId();
}

OdDbObjectId OdDbDatabase::currentLayoutId() const {
  // The chosen layout counts as long as it is still a layout. Otherwise TILEMODE decides between
  // the layouts of model and paper space.
  if (objectOf<OdDbLayout>(m_currentLayout)) return m_currentLayout;
  auto* space = objectOf<OdDbBlockTableRecord>(getTILEMODE() ? m_modelSpace : m_paperSpace);
  return space ? space->getLayoutId() : OdDbObjectId();
}

void OdDbDatabase::setCurrentLayout(const OdDbObjectId& layoutId) {
  auto* layout = objectOf<OdDbLayout>(layoutId);
  if (!layout) throw OdError(eInvalidInput, L"not a layout");
  m_currentLayout = layoutId;
  // setTILEMODE drops a current layout that disagrees with it; here the value comes from that same
  // layout, so the choice stays.
  setTILEMODE(layout->getBlockTableRecordId() == m_modelSpace);
}

void OdDbDatabase::setCurrentLayout(const OdString& name) {
  OdDbObjectId id = findLayoutNamed(name);
  if (id.isNull()) throw OdError(eKeyNotFound, L"layout " + name);
  setCurrentLayout(id);
}

OdDbObjectId OdDbDatabase::getActiveLayoutBTRId() const {
  auto* layout = objectOf<OdDbLayout>(currentLayoutId());
  if (layout) return layout->getBlockTableRecordId();
  // A space without a layout still has a block, so this gives an id even where currentLayoutId has
  // none.
  return getTILEMODE() ? m_modelSpace : m_paperSpace;
}

// ---- Writing --------------------------------------------------------------------------------

namespace {

// Throws instead of returning an empty writer, so callers can use the result without a test.
OdDbFileFormats::Writer writerFor(OdDb::SaveType fileType) {
  OdDbFileFormats::Writer writer = OdDbFileFormats::findWriter(fileType);
  if (!writer && fileType == OdDb::kDwg)
    throw OdError(eNotImplementedYet, L"writing DWG files is not available (no DWG writer is registered)");
  if (!writer) throw OdError(eNotImplementedYet, L"writing DXF files is not available (no DXF writer is registered)");
  return writer;
}

}  // namespace

void OdDbDatabase::writeFile(OdStreamBuf* stream, OdDb::SaveType fileType, OdDb::DwgVersion fileVersion,
                             bool saveThumbnailImage, int dxfPrecision) {
  // Asked for before the stream is looked at, so a missing writer is the error reported even when
  // the stream is null too.
  OdDbFileFormats::Writer writer = writerFor(fileType);
  if (!stream) throw OdError(eNullObjectPointer, L"no output stream");
  writer(this, stream, fileType, fileVersion, saveThumbnailImage, dxfPrecision);
}

void OdDbDatabase::writeFile(const OdString& fileName, OdDb::SaveType fileType, OdDb::DwgVersion fileVersion,
                             bool saveThumbnailImage, int dxfPrecision) {
  OdDbFileFormats::Writer writer = writerFor(fileType);
  if (fileName.isEmpty()) throw OdError(eInvalidInput, L"no output file name");
  // The drawing is written to a temporary file beside the target, which replaces the target
  // only when it is complete: a failure leaves no half-written file under the name.
  try {
    odWriteFileReplacing(fileName, [&](OdStreamBuf& out) {
      writer(this, &out, fileType, fileVersion, saveThumbnailImage, dxfPrecision);
    });
  } catch (const OdError& e) {
    // The error gets the file name and keeps its code, except that a file that cannot be opened
    // becomes an access error. Exceptions that are not an OdError pass through unchanged.
    throw OdError(e.code() == eCantOpenFile ? eFileAccessErr : e.code(),
                  L"cannot write " + fileName + L" (" + e.description() + L")");
  }
}

// ---- Header values --------------------------------------------------------------------------

OdResBufPtr OdDbDatabase::getSysVar(const OdString& name) const {
  // Header names are stored in capitals with a leading $, so "ltscale" and "$LTSCALE" both look
  // for $LTSCALE; the next line covers a name that already has the sign.
  std::string key = "$" + OdCharMapper::wideToUtf8(OdString(name).makeUpper());
  if (name.getLength() > 0 && name[0] == L'$') key = OdCharMapper::wideToUtf8(OdString(name).makeUpper());
  const OdDbHeaderVars::Var* v = m_header.find(key.c_str());
  // Null means that the header does not hold the variable, even if its own getter would return a
  // default.
  if (!v) return OdResBufPtr();
  return odDbGroupsToResBuf(v->groups, 0, v->groups.size(), const_cast<OdDbDatabase*>(this));
}

namespace {
// Turns a name from the header into an id. The fallback serves for a missing table, an empty name
// and a name with no record.
OdDbObjectId recordByName(OdDbObjectId tableId, const OdString& name, OdDbObjectId fallback) {
  auto* t = objectOf<OdDbSymbolTable>(tableId);
  if (!t || name.isEmpty()) return fallback;
  OdDbObjectId id = t->getAt(name);
  return id.isNull() ? fallback : id;
}

// The way back, for the setters. An id that is no record gives an empty name, which recordByName
// later turns into the fallback.
OdString recordName(OdDbObjectId id) {
  auto* r = objectOf<OdDbSymbolTableRecord>(id);
  return r ? r->getName() : OdString();
}
}  // namespace

bool OdDbDatabase::getTILEMODE() const { return m_header.getInt("$TILEMODE", 1) != 0; }
void OdDbDatabase::setTILEMODE(bool v) {
  m_header.setInt("$TILEMODE", 70, v ? 1 : 0);
  // A current layout in the other space would contradict the new value, so it is forgotten and
  // currentLayoutId goes by TILEMODE again.
  if (auto* layout = objectOf<OdDbLayout>(m_currentLayout))
    if ((layout->getBlockTableRecordId() == m_modelSpace) != v) m_currentLayout = OdDbObjectId();
}
// The default pair has its minimum above its maximum, which reads as a drawing without extents.
OdGePoint3d OdDbDatabase::getEXTMIN() const { return m_header.getPoint("$EXTMIN", OdGePoint3d(1e20, 1e20, 1e20)); }
OdGePoint3d OdDbDatabase::getEXTMAX() const { return m_header.getPoint("$EXTMAX", OdGePoint3d(-1e20, -1e20, -1e20)); }
void OdDbDatabase::setEXTMIN(const OdGePoint3d& p) { m_header.setPoint("$EXTMIN", 10, p); }
void OdDbDatabase::setEXTMAX(const OdGePoint3d& p) { m_header.setPoint("$EXTMAX", 10, p); }
OdGePoint3d OdDbDatabase::getPEXTMIN() const { return m_header.getPoint("$PEXTMIN", OdGePoint3d(1e20, 1e20, 1e20)); }
OdGePoint3d OdDbDatabase::getPEXTMAX() const { return m_header.getPoint("$PEXTMAX", OdGePoint3d(-1e20, -1e20, -1e20)); }
OdGePoint2d OdDbDatabase::getLIMMIN() const { return m_header.getPoint("$LIMMIN", OdGePoint3d()).convert2d(); }
// The default is the size that initialize gives a drawing that is not metric.
OdGePoint2d OdDbDatabase::getLIMMAX() const { return m_header.getPoint("$LIMMAX", OdGePoint3d(12, 9, 0)).convert2d(); }
OdGePoint3d OdDbDatabase::getINSBASE() const { return m_header.getPoint("$INSBASE", OdGePoint3d()); }
OdInt16 OdDbDatabase::getINSUNITS() const { return static_cast<OdInt16>(m_header.getInt("$INSUNITS", 0)); }
void OdDbDatabase::setINSUNITS(OdInt16 u) { m_header.setInt("$INSUNITS", 70, u); }
OdDb::MeasurementValue OdDbDatabase::getMEASUREMENT() const {
  return m_header.getInt("$MEASUREMENT", 0) ? OdDb::kMetric : OdDb::kEnglish;
}
void OdDbDatabase::setMEASUREMENT(OdDb::MeasurementValue v) { m_header.setInt("$MEASUREMENT", 70, v); }
OdInt16 OdDbDatabase::getLUNITS() const { return static_cast<OdInt16>(m_header.getInt("$LUNITS", 2)); }
OdInt16 OdDbDatabase::getLUPREC() const { return static_cast<OdInt16>(m_header.getInt("$LUPREC", 4)); }
OdInt16 OdDbDatabase::getAUNITS() const { return static_cast<OdInt16>(m_header.getInt("$AUNITS", 0)); }
OdInt16 OdDbDatabase::getAUPREC() const { return static_cast<OdInt16>(m_header.getInt("$AUPREC", 0)); }
double OdDbDatabase::getANGBASE() const { return m_header.getDouble("$ANGBASE", 0); }
bool OdDbDatabase::getANGDIR() const { return m_header.getInt("$ANGDIR", 0) != 0; }
OdCodePageId OdDbDatabase::getDWGCODEPAGE() const {
  OdString name = m_header.getString("$DWGCODEPAGE", OdString());
  // Without a stored code page the version decides: UTF-8 from vAC21 on, ANSI 1252 before it. A
  // name that is not recognised also gives 1252.
  if (name.isEmpty()) return m_originalVersion >= OdDb::vAC21 ? CP_UTF_8 : CP_ANSI_1252;
  OdCodePageId id = OdCharMapper::codepageDescToId(name);
  return id == CP_UNDEFINED ? CP_ANSI_1252 : id;
}
void OdDbDatabase::setDWGCODEPAGE(OdCodePageId cp) { m_header.setString("$DWGCODEPAGE", 3, OdCharMapper::codepageIdToDesc(cp)); }
double OdDbDatabase::getLTSCALE() const { return m_header.getDouble("$LTSCALE", 1.0); }
void OdDbDatabase::setLTSCALE(double v) { m_header.setDouble("$LTSCALE", 40, v); }
double OdDbDatabase::getCELTSCALE() const { return m_header.getDouble("$CELTSCALE", 1.0); }
bool OdDbDatabase::getPSLTSCALE() const { return m_header.getInt("$PSLTSCALE", 1) != 0; }
bool OdDbDatabase::getPSTYLEMODE() const { return m_header.getInt("$PSTYLEMODE", 1) != 0; }
OdGePoint3d OdDbDatabase::getUCSORG() const { return m_header.getPoint("$UCSORG", OdGePoint3d()); }
// The defaults of the two directions are the world axes.
OdGeVector3d OdDbDatabase::getUCSXDIR() const { return m_header.getPoint("$UCSXDIR", OdGePoint3d(1, 0, 0)).asVector(); }
OdGeVector3d OdDbDatabase::getUCSYDIR() const { return m_header.getPoint("$UCSYDIR", OdGePoint3d(0, 1, 0)).asVector(); }
OdInt16 OdDbDatabase::getFIELDDISPLAY() const { return static_cast<OdInt16>(m_header.getInt("$FIELDDISPLAY", 1)); }
void OdDbDatabase::setFIELDDISPLAY(OdInt16 v) { m_header.setInt("$FIELDDISPLAY", 280, v); }
bool OdDbDatabase::getLWDISPLAY() const { return m_header.getInt("$LWDISPLAY", 0) != 0; }
void OdDbDatabase::setLWDISPLAY(bool v) { m_header.setInt("$LWDISPLAY", 290, v ? 1 : 0); }
OdDb::LineWeight OdDbDatabase::getLWDEFAULT() const { return static_cast<OdDb::LineWeight>(m_header.getInt("$LWDEFAULT", 25)); }
OdDb::LineWeight OdDbDatabase::getCELWEIGHT() const { return static_cast<OdDb::LineWeight>(m_header.getInt("$CELWEIGHT", -1)); }
OdCmColor OdDbDatabase::getCECOLOR() const {
  OdCmColor c;
  c.setColorIndex(static_cast<OdInt16>(m_header.getInt("$CECOLOR", 256)));
  return c;
}
// The header holds a name, which is looked up at every call, so a style that is missing or was
// renamed gives Standard. The current layer, line type and dimension style work alike.
OdDbObjectId OdDbDatabase::getTEXTSTYLE() const {
  return recordByName(m_styleTable, m_header.getString("$TEXTSTYLE", OdString()), m_styleStandard);
}
void OdDbDatabase::setTEXTSTYLE(OdDbObjectId id) { m_header.setString("$TEXTSTYLE", 7, recordName(id)); }
OdDbObjectId OdDbDatabase::getCLAYER() const {
  return recordByName(m_layerTable, m_header.getString("$CLAYER", OdString()), m_layerZero);
}
void OdDbDatabase::setCLAYER(OdDbObjectId id) { m_header.setString("$CLAYER", 8, recordName(id)); }
OdDbObjectId OdDbDatabase::getCELTYPE() const {
  return recordByName(m_linetypeTable, m_header.getString("$CELTYPE", OdString()), m_ltByLayer);
}
OdDbObjectId OdDbDatabase::getDIMSTYLE() const {
  return recordByName(m_dimStyleTable, m_header.getString("$DIMSTYLE", OdString()), m_dimStyleStandard);
}
OdDbObjectId OdDbDatabase::getCMLSTYLE() const {
  auto* nod = objectOf<OdDbDictionary>(m_nod);
  auto* d = nod ? objectOf<OdDbDictionary>(nod->getAt(L"ACAD_MLINESTYLE")) : nullptr;
  if (!d) return OdDbObjectId();
  // A stored style that is not in the dictionary gives the Standard entry, and a null id when that
  // is missing too.
  OdDbObjectId id = d->getAt(m_header.getString("$CMLSTYLE", L"Standard"));
  return id.isNull() ? d->getAt(L"Standard") : id;
}
// The default is the text size that initialize sets in a drawing that is not metric; a metric one
// has 2.5 stored.
double OdDbDatabase::getTEXTSIZE() const { return m_header.getDouble("$TEXTSIZE", 0.2); }
OdInt16 OdDbDatabase::getPDMODE() const { return static_cast<OdInt16>(m_header.getInt("$PDMODE", 0)); }
double OdDbDatabase::getPDSIZE() const { return m_header.getDouble("$PDSIZE", 0); }
bool OdDbDatabase::getFILLMODE() const { return m_header.getInt("$FILLMODE", 1) != 0; }
bool OdDbDatabase::getMIRRTEXT() const { return m_header.getInt("$MIRRTEXT", 0) != 0; }
bool OdDbDatabase::getQTEXTMODE() const { return m_header.getInt("$QTEXTMODE", 0) != 0; }
bool OdDbDatabase::getPLINEGEN() const { return m_header.getInt("$PLINEGEN", 0) != 0; }
bool OdDbDatabase::getSPLFRAME() const { return m_header.getInt("$SPLFRAME", 0) != 0; }
double OdDbDatabase::getDIMSCALE() const { return m_header.getDouble("$DIMSCALE", 1.0); }
OdInt16 OdDbDatabase::getMAXACTVP() const { return static_cast<OdInt16>(m_header.getInt("$MAXACTVP", 64)); }
OdTimeStamp OdDbDatabase::getTDCREATE() const {
  OdTimeStamp t;
  // Times are stored as one Julian number, days with a fraction for the time of day; a missing
  // variable is read as 0.
  t.setJulianFraction(m_header.getDouble("$TDCREATE", 0));
  return t;
}
OdTimeStamp OdDbDatabase::getTDUPDATE() const {
  OdTimeStamp t;
  t.setJulianFraction(m_header.getDouble("$TDUPDATE", 0));
  return t;
}
void OdDbDatabase::setTDUPDATE(const OdTimeStamp& t) { m_header.setDouble("$TDUPDATE", 40, t.julianFraction()); }
double OdDbDatabase::getELEVATION() const { return m_header.getDouble("$ELEVATION", 0); }
double OdDbDatabase::getTHICKNESS() const { return m_header.getDouble("$THICKNESS", 0); }
