// OdRxDictionary: a reference-counted map from names to objects (module properties, the system
// registry), and OdRxVariantValue, the boxed value such dictionaries hold.
#pragma once

#include <map>
#include <variant>

#include "kit/kernel/RxObject.h"

// A value of one of the kit's property types, as an object a dictionary can hold.
class OdRxVariantValue : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdRxVariantValue)
  enum Type { kEmpty, kBool, kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64, kDouble, kString, kStringArray, kObject };

  OdRxVariantValue() = default;
  // OdRxVariantValue(x) makes a new value object holding x, ready for putAt.
  static OdSmartPtr<OdRxVariantValue> create(bool v);
  static OdSmartPtr<OdRxVariantValue> create(OdInt8 v);
  static OdSmartPtr<OdRxVariantValue> create(OdUInt8 v);
  static OdSmartPtr<OdRxVariantValue> create(OdInt16 v);
  static OdSmartPtr<OdRxVariantValue> create(OdUInt16 v);
  static OdSmartPtr<OdRxVariantValue> create(OdInt32 v);
  static OdSmartPtr<OdRxVariantValue> create(OdUInt32 v);
  static OdSmartPtr<OdRxVariantValue> create(OdInt64 v);
  static OdSmartPtr<OdRxVariantValue> create(OdUInt64 v);
  static OdSmartPtr<OdRxVariantValue> create(double v);
  static OdSmartPtr<OdRxVariantValue> create(const OdString& v);
  static OdSmartPtr<OdRxVariantValue> create(const OdChar* v) { return create(OdString(v)); }
  static OdSmartPtr<OdRxVariantValue> create(const OdStringArray& v);
  static OdSmartPtr<OdRxVariantValue> create(const OdRxObject* v);

  Type type() const { return m_type; }
  bool isEmpty() const { return m_type == kEmpty; }
  // Readers convert between the number types; a value of another kind raises
  // OdError(eInvalidInput).
  bool getBool() const;
  OdInt8 getInt8() const { return static_cast<OdInt8>(asInt64()); }
  OdUInt8 getUInt8() const { return static_cast<OdUInt8>(asInt64()); }
  OdInt16 getInt16() const { return static_cast<OdInt16>(asInt64()); }
  OdUInt16 getUInt16() const { return static_cast<OdUInt16>(asInt64()); }
  OdInt32 getInt32() const { return static_cast<OdInt32>(asInt64()); }
  OdUInt32 getUInt32() const { return static_cast<OdUInt32>(asInt64()); }
  OdInt64 getInt64() const { return asInt64(); }
  double getDouble() const;
  const OdString& getString() const;
  const OdStringArray& getStringArray() const;
  OdRxObjectPtr getRxObjectPtr() const;

  void setBool(bool v) { m_type = kBool; m_value = static_cast<OdInt64>(v); }
  void setInt32(OdInt32 v) { m_type = kInt32; m_value = static_cast<OdInt64>(v); }
  void setUInt32(OdUInt32 v) { m_type = kUInt32; m_value = static_cast<OdInt64>(v); }
  void setDouble(double v) { m_type = kDouble; m_value = v; }
  void setString(const OdString& v) { m_type = kString; m_value = v; }
  void setRxObjectPtr(const OdRxObject* v) { m_type = kObject; m_value = OdRxObjectPtr(v); }

 private:
  OdInt64 asInt64() const;
  Type m_type = kEmpty;
  std::variant<std::monostate, OdInt64, double, OdString, OdStringArray, OdRxObjectPtr> m_value;
};
using OdRxVariantValuePtr = OdSmartPtr<OdRxVariantValue>;

class OdRxDictionaryIterator : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdRxDictionaryIterator)
  virtual bool done() const = 0;
  virtual bool next() = 0;
  virtual OdString getKey() const = 0;
  virtual OdRxObjectPtr object() const = 0;
};
using OdRxDictionaryIteratorPtr = OdSmartPtr<OdRxDictionaryIterator>;

// Keys keep the order in which they were first put; look-ups are exact (case-sensitive).
class OdRxDictionary : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdRxDictionary)
  OdRxDictionary() = default;

  // Stores the object under the key and returns the one it replaced.
  virtual OdRxObjectPtr putAt(const OdString& key, OdRxObject* object);
  virtual OdRxObjectPtr getAt(const OdString& key) const;
  virtual bool has(const OdString& key) const;
  virtual OdRxObjectPtr remove(const OdString& key);
  virtual OdUInt32 numEntries() const { return static_cast<OdUInt32>(m_entries.size()); }
  virtual OdRxDictionaryIteratorPtr newIterator() const;
  // The key at a position in insertion order, or an empty text.
  OdString keyAt(OdUInt32 index) const;

 private:
  struct Entry {
    OdString key;
    OdRxObjectPtr object;
  };
  OdArray<Entry> m_entries;
  std::map<std::wstring, OdUInt32> m_index;
};
using OdRxDictionaryPtr = OdSmartPtr<OdRxDictionary>;

// The process-wide registry of services by name ("OdDbFontServices", ...).
OdRxDictionaryPtr odrxSysRegistry();
