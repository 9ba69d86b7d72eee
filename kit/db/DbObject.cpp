/*
 * Gives each database object its identity, references, extended data and DXF reading and writing,
 * and walks lists of such objects. Identity comes from the record an object points at, while
 * m_home also decides how its compact references are decoded, so any change of m_home has to go
 * through code that keeps the two in step. Rarely used data sits in the extra part, which may be
 * absent and is tested for before it is read. On reading, groups that no field takes are kept;
 * writing starts with the common groups, ahead of what a derived class adds.
 */
#include "kit/db/DbObject.h"

#include <algorithm>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbGiHooks.h"
#include "kit/kernel/OdCharMapper.h"

ODRX_DEFINE_MEMBERS(OdDbObject, OdGiDrawable, L"")
ODRX_DEFINE_MEMBERS(OdDbObjectIterator, OdRxObject, L"")

OdDbObject::OdDbObject() = default;
OdDbObject::~OdDbObject() = default;

// Owner, home and flags are left at their defaults, so the copy has no record and no reference
// database until it is given one. Extended data, reactors and kept groups do come along, through
// the clone of the extra part.
OdDbObject::OdDbObject(const OdDbObject& other) : OdGiDrawable(other), m_extra(other.m_extra) {
  if (m_extra) {
    m_extra->xdict = nullptr;  // an extension dictionary belongs to one object
    std::fill(std::begin(m_extra->far), std::end(m_extra->far), nullptr);  // the references are not copied here
  }
}

// The target keeps its own record and flags, because m_home and m_flags are not assigned. Its
// owner is loaded before the extra part is replaced, since an owner held by address lives in the
// old part's far slot.
OdDbObject& OdDbObject::operator=(const OdDbObject& other) {
  if (this == &other) return *this;
  OdGiDrawable::operator=(other);
  // The owner is the object's own; the other references are the derived class's to copy.
  OdDbStub* owner = loadRef(m_owner, kOwnerSlot);
  m_extra = other.m_extra;
  if (m_extra) {
    m_extra->xdict = nullptr;
    std::fill(std::begin(m_extra->far), std::end(m_extra->far), nullptr);
  }
  // Cleared first: if it still said kFarRef, placeRef would write to the far slots of a new extra
  // part that may be null.
  m_owner = 0;
  placeRef(m_owner, kOwnerSlot, owner);
  return *this;
}

// ---- References -----------------------------------------------------------------------------

OdDbDatabase* OdDbObject::refDatabase() const {
  // Bit 0 marks a database address rather than a record, which works because both kinds of object
  // sit at even addresses. Subtracting 1 gives the address back.
  if (m_home & 1) return reinterpret_cast<OdDbDatabase*>(m_home - 1);
  return m_home ? reinterpret_cast<const OdDbStub*>(m_home)->database() : nullptr;
}

// Expects a nonzero reference, as loadRef filters out 0. A kFarRef implies that the extra part
// exists, and any other value implies a living reference database whose record indexes it counts
// from 1.
OdDbStub* OdDbObject::resolveRef(RecordRef ref, RefSlot slot) const {
  if (ref == kFarRef) return m_extra->far[slot];
  return refDatabase()->records().at(ref - 1);
}

// Chooses between three forms: 0 for no record, index plus 1 for a record of the reference
// database, and kFarRef for the rest. A record with store index 41 is held as 42, so index 0 stays
// distinct from "none".
void OdDbObject::placeRef(RecordRef& ref, RefSlot slot, OdDbStub* record) {
  if (!record) {
    if (ref == kFarRef) m_extra->far[slot] = nullptr;
    ref = 0;
    return;
  }
  OdDbDatabase* db = refDatabase();
  if (db && record->database() == db) {
    // A reference that turns from far to near drops its old address, so that no stale pointer
    // stays in the slot.
    if (ref == kFarRef) m_extra->far[slot] = nullptr;
    ref = record->storeIndex() + 1;
    return;
  }
  extra().far[slot] = record;
  ref = kFarRef;
}

void OdDbObject::storeRef(RecordRef& ref, RefSlot slot, OdDbStub* record) {
  // The first record given to an object without a home fixes its reference database. Later records
  // of that database then fit in 32 bits, and those of others go to the far slots.
  if (!m_home && record) m_home = reinterpret_cast<std::uintptr_t>(record->database()) | 1;
  placeRef(ref, slot, record);
}

// References held by address stay so (their records are not looked at: they may be of a
// database that is gone).
void OdDbObject::rehome(std::uintptr_t home) {
  // A near reference is an index that has meaning only in the old database, so it is turned into
  // an address before m_home changes and encoded again afterwards. An owner held as 6 in one
  // database becomes kFarRef when the new home is another.
  bool near = m_owner != kFarRef;
  OdDbStub* owner = near ? loadRef(m_owner, kOwnerSlot) : nullptr;
  m_home = home;
  if (near) {
    m_owner = 0;
    placeRef(m_owner, kOwnerSlot, owner);
  }
}

void OdDbObject::setStub(OdDbStub* stub) {
  // References of the record's database stay as they are.
  if (refDatabase() == stub->database()) {
    // Only the tagged database address is swapped for the record: the indexes already count within
    // the same database.
    m_home = reinterpret_cast<std::uintptr_t>(stub);
    return;
  }
  // The call is virtual, so a derived class gets to convert its own references too.
  rehome(reinterpret_cast<std::uintptr_t>(stub));
}

void OdDbObject::leaveDatabase(bool keepReferences) {
  OdDbDatabase* db = refDatabase();
  // This has to run while the old database still exists, as near references are looked up in its
  // records. Without keepReferences the indexes stay as they are and can be read only while that
  // database lives.
  if (keepReferences) rehome(0);
  else m_home = db ? reinterpret_cast<std::uintptr_t>(db) | 1 : 0;
}

// Answers from the object's own record, so an object that merely borrows a reference database
// reports none.
OdDbDatabase* OdDbObject::database() const { return stub() ? stub()->database() : nullptr; }

OdDbHandle OdDbObject::getDbHandle() const { return stub() ? stub()->handle : OdDbHandle(); }

bool OdDbObject::isErased() const { return stub() && (stub()->flags & OdDbStub::kErased); }

OdResult OdDbObject::erase(bool erasing) {
  OdDbStub* s = stub();
  if (!s) return eNotInDatabase;
  assertWriteEnabled();
  // Erasing only sets a bit on the record. The object and its contents stay, which lets
  // erase(false) bring it back.
  if (erasing) s->flags |= OdDbStub::kErased;
  else s->flags &= ~OdDbStub::kErased;
  return eOk;
}

// ---- Extended data -------------------------------------------------------------------------


OdResBufPtr OdDbObject::xData(const OdString& regappName) const {
  if (!m_extra || m_extra->xdata.empty()) return OdResBufPtr();
  const OdDbDxfGroupArray& x = m_extra->xdata;
  if (regappName.isEmpty() || regappName == L"*") return odDbGroupsToResBuf(x, 0, x.size(), database());
  for (size_t k = 0; k < x.size(); ++k) {
    if (x[k].code != 1001) continue;
    // Names are compared without regard to case. With groups 1001 A, 1070, 1001 B, 1000, a request
    // for B finds k = 2 and end = 4 and returns the last two groups.
    if (OdCharMapper::utf8ToWide(x[k].text).iCompare(regappName) != 0) continue;
    size_t end = k + 1;
    while (end < x.size() && x[end].code != 1001) ++end;
    return odDbGroupsToResBuf(x, k, end, database());
  }
  return OdResBufPtr();
}

// Builds the whole chain just to test it, so a caller that also wants the data does better to call
// xData once.
bool OdDbObject::hasXData(const OdString& regappName) const { return !xData(regappName).isNull(); }

void OdDbObject::setXData(const OdResBuf* xdata) {
  if (!xdata) return;
  if (xdata->restype() != 1001) throw OdError(eBadDxfSequence, L"extended data must start with an application name (1001)");
  assertWriteEnabled();
  // The whole chain is checked before any stored group is touched, so a bad code throws with the
  // old extended data intact.
  for (const OdResBuf* rb = xdata; rb; rb = rb->next().get()) {
    int code = rb->restype();
    if (code < 1000 || code > 1071) throw OdError(eBadDxfSequence, OdString().format(L"group code %d in extended data", code));
  }
  // Split the new data by application.
  struct App {
    OdString name;
    OdDbDxfGroupArray groups;
  };
  std::vector<App> apps;
  for (OdDbDxfGroup& g : odDbResBufToGroups(xdata)) {
    if (g.code == 1001) apps.push_back(App{OdCharMapper::utf8ToWide(g.text), {}});
    // apps.back() is valid because the chain was checked to begin with 1001. The move comes after
    // the name has been taken from g.text.
    apps.back().groups.push_back(std::move(g));
  }
  OdDbDxfGroupArray& x = extra().xdata;
  // Replaced data moves to the end: setting A on groups of A then B leaves B then A. If the chain
  // names an application twice, its later run removes the earlier one.
  for (App& app : apps) {
    // Remove the application's old data, then append the new (an application with nothing but
    // its name removes its data).
    for (size_t k = 0; k < x.size();) {
      if (x[k].code == 1001 && OdCharMapper::utf8ToWide(x[k].text).iCompare(app.name) == 0) {
        size_t end = k + 1;
        while (end < x.size() && x[end].code != 1001) ++end;
        // k stays put, as the next application's first group has moved into this position.
        x.erase(x.begin() + static_cast<long>(k), x.begin() + static_cast<long>(end));
      } else {
        ++k;
      }
    }
    if (app.groups.size() > 1) x.insert(x.end(), app.groups.begin(), app.groups.end());
    // The application is registered in the drawing (a file names only registered ones).
    if (app.groups.size() > 1)
      if (OdDbDatabase* db = database()) db->newRegApp(app.name);
  }
}

// ---- Extension dictionary and reactors ----------------------------------------------------

bool OdDbObject::createExtensionDictionary() {
  if (m_extra && m_extra->xdict) return false;
  OdDbDatabase* db = database();
  if (!db) throw OdError(eNoDatabase, L"an object outside a database has no extension dictionary");
  OdDbDictionaryPtr dict = OdDbDictionary::createObject();
  dict->setTreatElementsAsHard(true);
  // The dictionary is owned by this object and also has it as a reactor; the link the other way is
  // the xdict pointer set below.
  OdDbObjectId id = db->addOdDbObject(dict, objectId());
  dict->addPersistentReactor(objectId());
  assertWriteEnabled();
  extra().xdict = id.stub();
  return true;
}

OdResult OdDbObject::releaseExtensionDictionary() {
  if (!m_extra || !m_extra->xdict) return eOk;
  OdDbDictionaryPtr dict = OdDbDictionary::cast(OdDbObjectId(m_extra->xdict).openObject(OdDb::kForWrite).get());
  // A dictionary with entries is refused, so nothing stored in it is lost. If the id does not open
  // as a dictionary, only the link is dropped.
  if (!dict.isNull() && dict->numEntries() > 0) return eInvalidInput;
  if (!dict.isNull()) dict->erase();
  assertWriteEnabled();
  m_extra->xdict = nullptr;
  return eOk;
}

OdDbObjectIdArray OdDbObject::getPersistentReactors() const {
  OdDbObjectIdArray ids;
  if (m_extra)
    for (OdDbStub* s : m_extra->reactors) ids.append(OdDbObjectId(s));
  return ids;
}

void OdDbObject::addPersistentReactor(OdDbObjectId id) {
  if (id.isNull()) return;
  auto& r = extra().reactors;
  // Each reactor is listed once and in order of arrival, so reading or adding the same id again
  // changes nothing.
  if (std::find(r.begin(), r.end(), id.stub()) == r.end()) r.push_back(id.stub());
}

void OdDbObject::removePersistentReactor(OdDbObjectId id) {
  if (!m_extra) return;
  auto& r = m_extra->reactors;
  r.erase(std::remove(r.begin(), r.end(), id.stub()), r.end());
}

// ---- Reading ------------------------------------------------------------------------------

void OdDbObject::dxfInFields(OdDbDxfFiler& filer) {
  while (const OdDbDxfItem* item = filer.next()) dxfInObject(filer, *item);
}

// Handles one item, but pulls further ones from the filer for bracketed groups. A case that
// returns has dealt with its item; one that breaks falls through to the final keep.
void OdDbObject::dxfInObject(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  switch (item.code) {
    case 5:
      if (f.sectionIndex() == 0 || f.sub() == OdDbDxfSub::None) {
        f.setHandle(item.h);
        return;
      }
      break;
    case 330:
      // The owner comes before the first subclass section.
      if (f.sectionIndex() == 0 && !m_owner) {
        // For an object still without a record, this also sets the reference database. A second
        // 330 in this section is kept as an ordinary group once the owner is set.
        storeRef(m_owner, kOwnerSlot, f.id(item).stub());
        return;
      }
      break;
    case 100:
      f.enterSubclass(item);
      if (f.sub() == OdDbDxfSub::Unknown) f.keep(item);
      return;
    case 102: {
      std::string_view v = item.view();
      if (v == "{ACAD_REACTORS") {
        while (const OdDbDxfItem* it = f.next()) {
          if (it->code == 102) break;
          if (it->code == 330) addPersistentReactor(f.id(*it));
          else f.keep(*it);
        }
        return;
      }
      if (v == "{ACAD_XDICTIONARY") {
        while (const OdDbDxfItem* it = f.next()) {
          if (it->code == 102) break;
          // The first 360 becomes the extension dictionary, unless one is already set; other
          // groups inside the braces are kept.
          if (it->code == 360 && !(m_extra && m_extra->xdict)) extra().xdict = f.id(*it).stub();
          else f.keep(*it);
        }
        return;
      }
      if (!v.empty() && v[0] == '{') {
        // Another application's group: kept whole, braces included.
        f.keep(item);
        while (const OdDbDxfItem* it = f.next()) {
          f.keep(*it);
          if (it->code == 102) break;
        }
        return;
      }
      break;
    }
    case 1001:
      f.readXData(item);
      return;
    case 999:
      return;  // a comment
    default:
      break;
  }
  f.keep(item);
}

void OdDbObject::removeKeptGroups(int code, OdDbDxfSub section) {
  if (!m_extra) return;
  auto& r = m_extra->residual;
  // Code and section must both match, because the same code can mean different things in different
  // subclasses. The remaining groups keep their order.
  r.erase(std::remove_if(r.begin(), r.end(),
                         [&](const OdDbDxfGroup& g) { return g.code == code && g.section == static_cast<OdUInt16>(section); }),
          r.end());
}

bool OdDbObject::hasKeptGroup(int code, OdDbDxfSub section) const {
  if (!m_extra) return false;
  for (const OdDbDxfGroup& g : m_extra->residual)
    if (g.code == code && g.section == static_cast<OdUInt16>(section)) return true;
  return false;
}

// ---- Writing ------------------------------------------------------------------------------

OdString OdDbObject::dxfName() const { return isA()->dxfName(); }

void OdDbObject::dxfOutFields(OdDbDxfOutFiler& f) const { dxfOutObject(f); }

void OdDbObject::dxfOutObject(OdDbDxfOutFiler& f, int handleCode) const {
  // In this format the reactors, extension dictionary, kept header groups and owner are all left
  // out.
  if (f.isR12()) {
    // R12 gives handles to entities only.
    if (isKindOf(OdDbEntity::desc())) f.wrHandle(handleCode, getDbHandle().value());
    return;
  }
  f.wrHandle(handleCode, getDbHandle().value());
  if (m_extra && !m_extra->reactors.empty()) {
    bool any = false;
    // Looks ahead so that braces are not written around nothing when none of the reactors goes
    // into the file.
    for (OdDbStub* r : m_extra->reactors) any = any || f.isWritten(r);
    if (any) {
      f.wrText(102, "{ACAD_REACTORS");
      for (OdDbStub* r : m_extra->reactors)
        if (f.isWritten(r)) f.wrHandle(330, r->handle.value());
      f.wrText(102, "}");
    }
  }
  if (m_extra && f.isWritten(m_extra->xdict)) {
    f.wrText(102, "{ACAD_XDICTIONARY");
    f.wrHandle(360, m_extra->xdict->handle.value());
    f.wrText(102, "}");
  }
  f.wrKeptHeader();
  // The owner goes out before any subclass marker, which is where dxfInObject accepts it; a
  // derived class therefore writes these common groups first.
  f.wrId(330, ownerId());
}

// ---- Drawing ------------------------------------------------------------------------------

OdUInt32 OdDbObject::subSetAttributes(OdGiDrawableTraits* traits) const {
  if (OdDbGiDrawPE* pe = odDbGiDrawPE(this)) return pe->setAttributes(this, traits);
  return kDrawableNone;
}

bool OdDbObject::subWorldDraw(OdGiWorldDraw* wd) const {
  if (OdDbGiDrawPE* pe = odDbGiDrawPE(this)) return pe->worldDraw(this, wd);
  // With no drawing extension nothing is drawn, and true says that no drawing per viewport is
  // needed.
  return true;
}

void OdDbObject::subViewportDraw(OdGiViewportDraw* vd) const {
  if (OdDbGiDrawPE* pe = odDbGiDrawPE(this)) pe->viewportDraw(this, vd);
}

// ---- Iterator -----------------------------------------------------------------------------

OdDbObjectIterator::OdDbObjectIterator(std::vector<OdDbStub*> ids, bool skipErased, bool atBeginning)
    : m_ids(std::move(ids)) {
  start(atBeginning, skipErased);
}

OdDbObjectIterator::OdDbObjectIterator(const OdRxObject* container, const std::vector<OdDbStub*>& ids, bool skipErased,
                                       bool atBeginning)
    : m_container(container), m_shared(&ids), m_sharedCount(ids.size()) {
  start(atBeginning, skipErased);
}

// Passes over null records, records without an object and erased ones, in the direction of travel.
// If none is left, m_pos ends at count() or at -1, which done() recognises; hence the signed type.
void OdDbObjectIterator::skip(bool forward) {
  if (!m_skipErased) return;
  while (m_pos >= 0 && m_pos < static_cast<long>(count())) {
    OdDbStub* s = at(static_cast<size_t>(m_pos));
    if (s && s->object && !(s->flags & OdDbStub::kErased)) break;
    m_pos += forward ? 1 : -1;
  }
}

void OdDbObjectIterator::start(bool atBeginning, bool skipErased) {
  m_skipErased = skipErased;
  // For an empty container this gives 0 or -1, and both count as done.
  m_pos = atBeginning ? 0 : static_cast<long>(count()) - 1;
  skip(atBeginning);
}

bool OdDbObjectIterator::done() const { return m_pos < 0 || m_pos >= static_cast<long>(count()); }

void OdDbObjectIterator::step(bool forward, bool skipErased) {
  // The argument replaces the choice made in start, so a walk that is to include erased objects
  // must pass false on each step.
  m_skipErased = skipErased;
  // A finished iterator does not move again, even backwards; start or seek puts it back in range.
  if (done()) return;
  m_pos += forward ? 1 : -1;
  skip(forward);
}

OdDbObjectId OdDbObjectIterator::objectId() const {
  return done() ? OdDbObjectId() : OdDbObjectId(at(static_cast<size_t>(m_pos)));
}

OdDbObjectPtr OdDbObjectIterator::entity(OdDb::OpenMode openMode, bool openErased) const {
  return objectId().openObject(openMode, openErased);
}

// Searches from the beginning and ignores the erased filter, so it can land on an erased object. A
// failed search leaves the position unchanged.
bool OdDbObjectIterator::seek(OdDbObjectId id) {
  for (size_t i = 0, n = count(); i < n; ++i)
    if (at(i) == id.stub()) {
      m_pos = static_cast<long>(i);
      return true;
    }
  return false;
}
