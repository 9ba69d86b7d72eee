// OdDbObject: every object a drawing database holds (entities, table records, dictionaries...).
#pragma once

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
  OdDbObjectId objectId() const { return OdDbObjectId(m_stub); }
  OdDbDatabase* database() const;
  OdDbHandle getDbHandle() const;
  OdDbHandle handle() const { return getDbHandle(); }
  OdDbObjectId ownerId() const { return OdDbObjectId(m_owner); }
  void setOwnerId(OdDbObjectId owner) { m_owner = owner.stub(); }
  bool isDBRO() const { return m_stub != nullptr; }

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
  bool isPersistent() const override { return m_stub != nullptr; }
  OdDbStub* id() const override { return m_stub; }

  // The database's bookkeeping (OdDbDatabase only).
  void setStub(OdDbStub* stub) { m_stub = stub; }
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
  };
  virtual Extra* newExtra() const { return new Extra(); }
  // The part, or null when the object has none yet.
  Extra* extraPart() const { return m_extra.get(); }
  Extra& extra() {
    if (!m_extra) m_extra.reset(newExtra());
    return *m_extra;
  }

 private:
  enum Flags : OdUInt32 { kModified = 1, kOpenForWrite = 2, kNew = 4 };
  // The flags first: they fill the space the reference count leaves before the next 8 bytes.
  OdUInt32 m_flags = 0;
  OdDbStub* m_stub = nullptr;
  OdDbStub* m_owner = nullptr;
  OdDbClonePtr<Extra> m_extra;
};
using OdDbObjectPtr = OdSmartPtr<OdDbObject>;

// An iterator over the objects of a container (block entities, polyline vertices, attributes).
class OdDbObjectIterator : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbObjectIterator)
  OdDbObjectIterator() = default;
  OdDbObjectIterator(std::vector<OdDbStub*> ids, bool skipErased, bool atBeginning);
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
  std::vector<OdDbStub*> m_ids;
  long m_pos = 0;
  bool m_skipErased = true;
};
using OdDbObjectIteratorPtr = OdSmartPtr<OdDbObjectIterator>;
