// OdDbObject: every object a drawing database holds (entities, table records, dictionaries...).
#pragma once

#include <algorithm>
#include <memory>

#include "kit/db/DbDxfFiler.h"
#include "kit/db/DbDxfOutFiler.h"
#include "kit/db/DbObjectId.h"
#include "kit/gi/GiDrawable.h"
#include "kit/db/ResBuf.h"
#include "kit/kernel/OdSmallObjectPool.h"

class OdDbDatabase;

// An owning pointer that copies what it points at (so that objects stay copyable).
template <class T>
class OdDbCopyPtr {
 public:
  OdDbCopyPtr() = default;
  OdDbCopyPtr(const OdDbCopyPtr& o) : m_p(o.m_p ? std::make_unique<T>(*o.m_p) : nullptr) {}
  OdDbCopyPtr(OdDbCopyPtr&&) noexcept = default;
  OdDbCopyPtr& operator=(const OdDbCopyPtr& o) {
    if (this != &o) m_p = o.m_p ? std::make_unique<T>(*o.m_p) : nullptr;
    return *this;
  }
  OdDbCopyPtr& operator=(OdDbCopyPtr&&) noexcept = default;
  T* get() const { return m_p.get(); }
  T* operator->() const { return m_p.get(); }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  T& make() {
    if (!m_p) m_p = std::make_unique<T>();
    return *m_p;
  }
  void reset() { m_p.reset(); }

 private:
  std::unique_ptr<T> m_p;
};

// An owning pointer to a class with derived kinds, copied through the class's clone().
template <class T>
class OdDbClonePtr {
 public:
  OdDbClonePtr() = default;
  OdDbClonePtr(const OdDbClonePtr& o) : m_p(o.m_p ? o.m_p->clone() : nullptr) {}
  OdDbClonePtr& operator=(const OdDbClonePtr& o) {
    if (this != &o) m_p.reset(o.m_p ? o.m_p->clone() : nullptr);
    return *this;
  }
  T* get() const { return m_p.get(); }
  T* operator->() const { return m_p.get(); }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  void reset(T* p = nullptr) { m_p.reset(p); }

 private:
  std::unique_ptr<T> m_p;
};

// The run-time class members of a database class, with copyFrom: the contents of another
// object of the class (or a class derived from it) are copied, its identity (handle, owner,
// database) is not.
#define ODDB_DECLARE_MEMBERS(ClassName)                                                  \
  ODRX_DECLARE_MEMBERS(ClassName)                                                        \
  void copyFrom(const OdRxObject* source) override {                                     \
    const ClassName* src = dynamic_cast<const ClassName*>(source);                       \
    if (!src) throw OdError(eNotThatKindOfClass);                                        \
    if (src != this) *this = *src;                                                       \
  }

class OdDbObject : public OdGiDrawable {
 public:
  ODDB_DECLARE_MEMBERS(OdDbObject)
  OdDbObject();
  OdDbObject(const OdDbObject& other);
  OdDbObject& operator=(const OdDbObject& other);
  ~OdDbObject() override;

  // Objects of every database class come from the pool of small objects (no allocator header
  // per object, and freeing the many objects of a closing database is cheap).
  static void* operator new(std::size_t size) { return OdSmallObjectPool::allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { OdSmallObjectPool::release(p, size); }

  // Identity.
  OdDbObjectId objectId() const { return OdDbObjectId(stub()); }
  OdDbDatabase* database() const;
  OdDbHandle getDbHandle() const;
  OdDbHandle handle() const { return getDbHandle(); }
  OdDbObjectId ownerId() const { return OdDbObjectId(loadRef(m_owner, kOwnerSlot)); }
  void setOwnerId(OdDbObjectId owner) { storeRef(m_owner, kOwnerSlot, owner.stub()); }
  bool isDBRO() const { return stub() != nullptr; }

  // State. Opening for write marks the object modified; an erased object stays in the
  // database (and is skipped by iterators) until the database goes.
  bool isErased() const;
  OdResult erase(bool erasing = true);
  bool isReadEnabled() const { return true; }
  bool isWriteEnabled() const { return (m_flags & kOpenForWrite) != 0; }
  bool isModified() const { return (m_flags & kModified) != 0; }
  bool isNewObject() const { return (m_flags & kNew) != 0; }
  void assertReadEnabled() const {}
  // Marks the object as changed (setters call it).
  void assertWriteEnabled() { m_flags |= kModified; }
  void upgradeOpen() { m_flags |= kOpenForWrite | kModified; }
  void downgradeOpen() { m_flags &= ~kOpenForWrite; }
  OdDb::OpenMode openMode() const { return isWriteEnabled() ? OdDb::kForWrite : OdDb::kForRead; }

  // Extended data. xData(name) gives the data of one registered application (its 1001 group
  // first), xData() that of every application; null when there is none. setXData replaces the
  // data of each application the chain names and leaves the others; an object in a database
  // registers the applications its data names.
  OdResBufPtr xData(const OdString& regappName = OdString()) const;
  void setXData(const OdResBuf* xdata);
  bool hasXData(const OdString& regappName) const;
  const OdDbDxfGroupArray* xDataGroups() const { return m_extra ? &m_extra->xdata : nullptr; }
  OdDbDxfGroupArray& xDataGroupsForWrite() { return extra().xdata; }

  // Extension dictionary.
  OdDbObjectId extensionDictionary() const { return OdDbObjectId(m_extra ? m_extra->xdict : nullptr); }
  void setExtensionDictionary(OdDbObjectId id) { extra().xdict = id.stub(); }
  // Creates the extension dictionary when the object has none (the object must be in a
  // database); true when one was created.
  bool createExtensionDictionary();
  OdResult releaseExtensionDictionary();

  // Persistent reactors (objects told about changes of this one).
  OdDbObjectIdArray getPersistentReactors() const;
  void addPersistentReactor(OdDbObjectId id);
  void removePersistentReactor(OdDbObjectId id);

  // The groups read from a file that no typed field holds, in reading order (null: none).
  const OdDbDxfGroupArray* dxfResidual() const { return m_extra ? &m_extra->residual : nullptr; }
  OdDbDxfGroupArray& dxfResidualForWrite() { return extra().residual; }
  void keepDxfGroup(OdDbDxfGroup&& group) { extra().residual.push_back(std::move(group)); }
  // Drops the kept groups of a code read in a section (a setter that replaces what they said).
  void removeKeptGroups(int code, OdDbDxfSub section);
  // Whether a group of the code was kept from a section.
  bool hasKeptGroup(int code, OdDbDxfSub section) const;

  // Reads the object's groups (everything after its 0 group).
  virtual void dxfInFields(OdDbDxfFiler& filer);
  // Called when the whole file has been read (resolving references by name and so on).
  virtual void composeForLoad(OdDbDatabase* database) {}
  // Writes the object's groups after its 0 group (the writer calls beginObject before and
  // endObject after, which adds the kept groups not written yet and the extended data).
  virtual void dxfOutFields(OdDbDxfOutFiler& filer) const;
  // The DXF name the object is written with.
  virtual OdString dxfName() const;

  // OdGiDrawable.
  bool isPersistent() const override { return stub() != nullptr; }
  OdDbStub* id() const override { return stub(); }

  // The database's bookkeeping (OdDbDatabase only). setStub gives the object its record;
  // leaveDatabase takes it away when the database goes (keepReferences: the object lives on,
  // so the records it refers to are held by address from then on).
  void setStub(OdDbStub* stub);
  void leaveDatabase(bool keepReferences);
  void setNewObject(bool isNew) { if (isNew) m_flags |= kNew; else m_flags &= ~kNew; }
  void setOpenForWrite(bool write) { if (write) m_flags |= kOpenForWrite | kModified; else m_flags &= ~kOpenForWrite; }
  void setModified(bool modified) { if (modified) m_flags |= kModified; else m_flags &= ~kModified; }

 protected:
  // Reads the groups every object has (handle, owner, reactors, extension dictionary,
  // application groups, extended data, subclass markers); anything else is kept.
  void dxfInObject(OdDbDxfFiler& filer, const OdDbDxfItem& item);
  // Writes the groups every object has: handle (5, or 105 for dimension styles), reactors,
  // extension dictionary, other applications' groups and owner.
  void dxfOutObject(OdDbDxfOutFiler& filer, int handleCode = 5) const;

  OdUInt32 subSetAttributes(OdGiDrawableTraits* traits) const override;
  bool subWorldDraw(OdGiWorldDraw* wd) const override;
  void subViewportDraw(OdGiViewportDraw* vd) const override;

 protected:
  // What few objects have, held apart so that the many do not pay for it: the extension
  // dictionary, reactors, extended data and the groups kept from a file. A class derived from
  // OdDbObject may hold its own rarely-set fields in a kind of its own (newExtra makes it, and
  // every part an object of that class gets is of that kind).
  struct Extra {
    Extra() = default;
    Extra(const Extra&) = default;
    Extra& operator=(const Extra&) = delete;
    virtual ~Extra() = default;
    virtual Extra* clone() const { return new Extra(*this); }
    OdDbStub* xdict = nullptr;
    std::vector<OdDbStub*> reactors;
    OdDbDxfGroupArray xdata;
    OdDbDxfGroupArray residual;
    OdDbStub* far[3] = {};  // the references held by address (RecordRef kFarRef)
  };
  virtual Extra* newExtra() const { return new Extra(); }
  // The part, or null when the object has none yet.
  Extra* extraPart() const { return m_extra.get(); }
  Extra& extra() {
    if (!m_extra) m_extra.reset(newExtra());
    return *m_extra;
  }

  // References to other records that nearly every object has (owner; layer and line type of
  // entities) are held in 32 bits: 0 for none, else the record's place among the records of
  // the object's reference database plus 1, or kFarRef when the record is of another database
  // and its address is kept in the extra part (far[slot]). The reference database is the
  // object's own; an object not in a database takes that of the first record it is given (a
  // reader fills an object before adding it, a new entity gets its layer first), and on
  // joining a database of another kind its references are stored anew. So an object out of
  // any database reads its references through that database while it lives (as it would
  // open the records); one a closing database leaves holds them by address.
  using RecordRef = OdUInt32;
  static constexpr RecordRef kFarRef = 0xFFFFFFFFu;
  enum RefSlot { kOwnerSlot = 0, kLayerSlot = 1, kLinetypeSlot = 2 };
  OdDbStub* loadRef(RecordRef ref, RefSlot slot) const { return ref ? resolveRef(ref, slot) : nullptr; }
  // Stores a reference (an object with no reference database takes the record's).
  void storeRef(RecordRef& ref, RefSlot slot, OdDbStub* record);
  // Stores every reference anew for another reference database: `home` is the object's record
  // or the database tagged with bit 0 (or 0: none, every reference held by address). A class
  // with references of its own loads them, calls this, and stores them again.
  virtual void rehome(std::uintptr_t home);
  // Stores a reference for the current reference database (by address when there is none).
  void placeRef(RecordRef& ref, RefSlot slot, OdDbStub* record);

 private:
  enum Flags : OdUInt8 { kModified = 1, kOpenForWrite = 2, kNew = 4 };
  OdDbStub* stub() const { return (m_home & 1) ? nullptr : reinterpret_cast<OdDbStub*>(m_home); }
  OdDbDatabase* refDatabase() const;
  OdDbStub* resolveRef(RecordRef ref, RefSlot slot) const;
  // The owner first: it fills the space the reference count leaves before the next 8 bytes;
  // the flags last, leaving what follows them to a derived class's fields.
  RecordRef m_owner = 0;
  // The object's record, or (bit 0 set) the reference database of an object not in one, or 0.
  std::uintptr_t m_home = 0;
  OdDbClonePtr<Extra> m_extra;

 protected:
  // The object's flags (kModified, kOpenForWrite, kNew) take the low three bits; a derived
  // class may keep flags of its own in the others (copying them itself). Last, so that a
  // derived class's small fields fill the bytes after it.
  static constexpr OdUInt8 kObjectFlags = 7;
  OdUInt8 m_flags = 0;
};
using OdDbObjectPtr = OdSmartPtr<OdDbObject>;

// An iterator over the objects of a container (block entities, polyline vertices, attributes).
class OdDbObjectIterator : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbObjectIterator)
  OdDbObjectIterator() = default;
  OdDbObjectIterator(std::vector<OdDbStub*> ids, bool skipErased, bool atBeginning);
  // Over the ids a container holds, without copying them: the container is kept alive, its list
  // may only grow meanwhile, and the iterator sees the ids it had when the iterator was made.
  OdDbObjectIterator(const OdRxObject* container, const std::vector<OdDbStub*>& ids, bool skipErased, bool atBeginning);
  virtual void start(bool atBeginning = true, bool skipErased = true);
  virtual bool done() const;
  virtual void step(bool forward = true, bool skipErased = true);
  virtual OdDbObjectId objectId() const;
  virtual OdDbObjectPtr entity(OdDb::OpenMode openMode = OdDb::kForRead, bool openErased = false) const;
  OdDbObjectPtr object(OdDb::OpenMode openMode = OdDb::kForRead, bool openErased = false) const {
    return entity(openMode, openErased);
  }
  // Moves to the given object; false when it is not in the container.
  bool seek(OdDbObjectId id);

 private:
  void skip(bool forward);
  size_t count() const { return m_shared ? std::min(m_sharedCount, m_shared->size()) : m_ids.size(); }
  OdDbStub* at(size_t i) const { return m_shared ? (*m_shared)[i] : m_ids[i]; }
  std::vector<OdDbStub*> m_ids;
  OdRxObjectPtr m_container;                          // what m_shared belongs to
  const std::vector<OdDbStub*>* m_shared = nullptr;  // the container's ids, or null (m_ids)
  size_t m_sharedCount = 0;
  long m_pos = 0;
  bool m_skipErased = true;
};
using OdDbObjectIteratorPtr = OdSmartPtr<OdDbObjectIterator>;
