// Handles and object ids. An object id points at the database's record of an object (OdDbStub),
// which outlives the object's being opened and closed; the handle is the object's permanent
// name in the drawing file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kit/kernel/OdArray.h"
#include "kit/db/OdDb.h"
#include "kit/kernel/OdSmartPtr.h"
#include "kit/kernel/OdString.h"

class OdDbDatabase;
class OdDbObject;
class OdRxClass;
using OdDbObjectPtr = OdSmartPtr<OdDbObject>;

class OdDbHandle {
 public:
  OdDbHandle() = default;
  template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
  OdDbHandle(T value) : m_value(static_cast<OdUInt64>(value)) {}
  // From hexadecimal text ("1F"); text that is not hexadecimal gives the null handle.
  explicit OdDbHandle(const OdString& hex);
  explicit OdDbHandle(const char* hex);
  template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
  OdDbHandle& operator=(T value) { m_value = static_cast<OdUInt64>(value); return *this; }

  bool isNull() const { return m_value == 0; }
  operator OdUInt64() const { return m_value; }
  OdUInt64 value() const { return m_value; }
  // Upper-case hexadecimal without leading zeros ("0" for the null handle).
  OdString ascii() const;
  void getIntoAsciiBuffer(char* buffer) const;  // at least 17 bytes
  OdDbHandle& operator++() { ++m_value; return *this; }
  OdDbHandle operator+(OdUInt64 n) const { return OdDbHandle(m_value + n); }

  // Parses hexadecimal text; false (and 0) when it is empty or not hexadecimal.
  static bool parse(const char* text, size_t length, OdUInt64& value);

 private:
  OdUInt64 m_value = 0;
};

// The database's record of one object: its handle, the object itself and its state. Records
// live in blocks of kBlockBytes bytes aligned to their size whose first bytes hold the database
// (OdDbStubStore), so that a record finds its database without holding it.
class OdDbStub {
 public:
  enum Flags : OdUInt32 {
    kErased = 1,        // the object is erased
    kPending = 2,       // named before it was read (a forward reference by name)
    kUnlisted = 4,      // made ahead for a reader and not yet among the database's records
  };
  static constexpr std::size_t kBlockBytes = 16384;
  OdDbHandle handle;
  OdDbObject* object = nullptr;  // the database's reference to the object, or null
  OdUInt32 flags = 0;
  // The record's place in its database's storage (OdDbStubStore::at): fixed when the record is
  // made, whether or not it is listed yet.
  OdUInt32 storeIndex() const { return m_storeIndex; }
  OdDbDatabase* database() const {
    std::uintptr_t block = reinterpret_cast<std::uintptr_t>(this) & ~std::uintptr_t(kBlockBytes - 1);
    return *reinterpret_cast<OdDbDatabase* const*>(block);
  }

 private:
  friend class OdDbStubStore;
  OdUInt32 m_storeIndex = 0;
};

class OdDbObjectId {
 public:
  OdDbObjectId() = default;
  OdDbObjectId(OdDbStub* stub) : m_stub(stub) {}
  static const OdDbObjectId kNull;

  bool isNull() const { return m_stub == nullptr; }
  // Not null, and the database holds an object for it (erased or not).
  bool isValid() const;
  bool isErased() const { return m_stub && (m_stub->flags & OdDbStub::kErased); }
  bool isEffectivelyErased() const { return isErased(); }
  void setNull() { m_stub = nullptr; }

  const OdDbHandle& getHandle() const;
  const OdDbHandle& handle() const { return getHandle(); }
  OdDbDatabase* database() const { return m_stub ? m_stub->database() : nullptr; }
  OdDbDatabase* originalDatabase() const { return database(); }
  // The class of the object, or null.
  OdRxClass* objectClass() const;

  // Opens the object. The first form gives null when the id is null, the object is missing, or
  // it is erased and openErased is false; the second gives the reason as a result code;
  // safeOpenObject raises OdError for the same reasons.
  OdDbObjectPtr openObject(OdDb::OpenMode openMode = OdDb::kForRead, bool openErased = false) const;
  OdResult openObject(OdDbObjectPtr& object, OdDb::OpenMode openMode = OdDb::kForRead, bool openErased = false) const;
  OdDbObjectPtr safeOpenObject(OdDb::OpenMode openMode = OdDb::kForRead, bool openErased = false) const;

  operator OdDbStub*() const { return m_stub; }
  OdDbStub* stub() const { return m_stub; }

  friend bool operator==(const OdDbObjectId& a, const OdDbObjectId& b) { return a.m_stub == b.m_stub; }
  friend bool operator!=(const OdDbObjectId& a, const OdDbObjectId& b) { return a.m_stub != b.m_stub; }
  // Ordered by handle (ids of one database), then by record.
  friend bool operator<(const OdDbObjectId& a, const OdDbObjectId& b);

 private:
  OdDbStub* m_stub = nullptr;
};

using OdDbObjectIdArray = OdArray<OdDbObjectId>;
using OdDbHandleArray = OdArray<OdDbHandle>;

template <>
struct std::hash<OdDbObjectId> {
  size_t operator()(const OdDbObjectId& id) const noexcept { return std::hash<const void*>()(id.stub()); }
};
