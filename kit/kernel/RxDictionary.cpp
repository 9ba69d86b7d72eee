/*
 * Stores objects under text keys in insertion order, and boxes plain values so that they can be
 * stored the same way. The dictionary keeps its entries in m_entries and the position of each key
 * in m_index; putAt and remove must change both together, since look-ups go through the index and
 * iteration through the positions. A boxed value pairs a type tag with a variant in which bools
 * and integers of every width share one OdInt64, so the number readers need to tell apart only
 * integers and doubles.
 */
#include "kit/kernel/RxDictionary.h"

ODRX_DEFINE_MEMBERS(OdRxVariantValue, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdRxDictionaryIterator, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdRxDictionary, OdRxObject, L"")

#define KV_VARIANT_INT(T, kind)                                          \
  OdRxVariantValuePtr OdRxVariantValue::create(T v) {                   \
    OdRxVariantValuePtr p(new OdRxVariantValue);                        \
    p->m_type = kind;                                                   \
    p->m_value = static_cast<OdInt64>(v);                               \
    return p;                                                           \
  }
KV_VARIANT_INT(bool, kBool)
KV_VARIANT_INT(OdInt8, kInt8)
KV_VARIANT_INT(OdUInt8, kUInt8)
KV_VARIANT_INT(OdInt16, kInt16)
KV_VARIANT_INT(OdUInt16, kUInt16)
KV_VARIANT_INT(OdInt32, kInt32)
KV_VARIANT_INT(OdUInt32, kUInt32)
KV_VARIANT_INT(OdInt64, kInt64)
KV_VARIANT_INT(OdUInt64, kUInt64)
#undef KV_VARIANT_INT

OdRxVariantValuePtr OdRxVariantValue::create(double v) {
  OdRxVariantValuePtr p(new OdRxVariantValue);
  p->setDouble(v);
  return p;
}

OdRxVariantValuePtr OdRxVariantValue::create(const OdString& v) {
  OdRxVariantValuePtr p(new OdRxVariantValue);
  p->setString(v);
  return p;
}

// There is no setter for lists, so the tag and the value are set here together.
OdRxVariantValuePtr OdRxVariantValue::create(const OdStringArray& v) {
  OdRxVariantValuePtr p(new OdRxVariantValue);
  p->m_type = kStringArray;
  p->m_value = v;
  return p;
}

// A null pointer still gives a value of type kObject, so isEmpty() is false for it.
OdRxVariantValuePtr OdRxVariantValue::create(const OdRxObject* v) {
  OdRxVariantValuePtr p(new OdRxVariantValue);
  p->setRxObjectPtr(v);
  return p;
}

// Goes by what the variant holds, not by m_type, so a value stored as one integer type can be read
// as another. A double loses its fraction: 2.9 gives 2 and -2.9 gives -2.
OdInt64 OdRxVariantValue::asInt64() const {
  if (const OdInt64* i = std::get_if<OdInt64>(&m_value)) return *i;
  if (const double* d = std::get_if<double>(&m_value)) return static_cast<OdInt64>(*d);
  throw OdError(eInvalidInput, L"the property value is not a number");
}

// A double is cut to a whole number first, so 0.5 reads as false.
bool OdRxVariantValue::getBool() const { return asInt64() != 0; }

double OdRxVariantValue::getDouble() const {
  if (const double* d = std::get_if<double>(&m_value)) return *d;
  return static_cast<double>(asInt64());
}

// The reference points into m_value and lasts only until the value is set again or destroyed.
const OdString& OdRxVariantValue::getString() const {
  if (const OdString* s = std::get_if<OdString>(&m_value)) return *s;
  throw OdError(eInvalidInput, L"the property value is not a text");
}

const OdStringArray& OdRxVariantValue::getStringArray() const {
  if (const OdStringArray* s = std::get_if<OdStringArray>(&m_value)) return *s;
  throw OdError(eInvalidInput, L"the property value is not a list of texts");
}

OdRxObjectPtr OdRxVariantValue::getRxObjectPtr() const {
  if (const OdRxObjectPtr* o = std::get_if<OdRxObjectPtr>(&m_value)) return *o;
  if (m_type == kEmpty) return OdRxObjectPtr();
  throw OdError(eInvalidInput, L"the property value is not an object");
}

OdRxObjectPtr OdRxDictionary::putAt(const OdString& key, OdRxObject* object) {
  auto it = m_index.find(key.str());
  if (it != m_index.end()) {
    // Holds the old object before the entry drops its reference, so that it can still be returned.
    // The entry keeps its position.
    OdRxObjectPtr old = m_entries[it->second].object;
    m_entries[it->second].object = object;
    return old;
  }
  // The size before the append is the position the new entry will get.
  m_index.emplace(key.str(), m_entries.size());
  m_entries.append(Entry{key, OdRxObjectPtr(object)});
  return OdRxObjectPtr();
}

// Null can mean a missing key or a stored null; has() tells them apart.
OdRxObjectPtr OdRxDictionary::getAt(const OdString& key) const {
  auto it = m_index.find(key.str());
  return it == m_index.end() ? OdRxObjectPtr() : m_entries[it->second].object;
}

bool OdRxDictionary::has(const OdString& key) const { return m_index.count(key.str()) != 0; }

OdRxObjectPtr OdRxDictionary::remove(const OdString& key) {
  auto it = m_index.find(key.str());
  if (it == m_index.end()) return OdRxObjectPtr();
  OdUInt32 i = it->second;
  OdRxObjectPtr old = m_entries[i].object;
  m_entries.removeAt(i);
  m_index.erase(it);
  // Entries behind the gap have moved down one place: with A, B, C at 0, 1, 2, removing B turns
  // C's index from 2 into 1.
  for (auto& e : m_index)
    if (e.second > i) --e.second;
  return old;
}

OdString OdRxDictionary::keyAt(OdUInt32 index) const {
  return index < m_entries.size() ? m_entries[index].key : OdString();
}

namespace {

// Starts on the first entry and holds a reference to the dictionary, which therefore outlives the
// walk. It remembers only a position, so removing the current entry puts the following one in its
// place, and a next() after that would step over it.
class DictionaryIterator : public OdRxDictionaryIterator {
 public:
  explicit DictionaryIterator(const OdRxDictionary* d) : m_dict(d) {}
  bool done() const override { return m_pos >= m_dict->numEntries(); }
  bool next() override {
    if (!done()) ++m_pos;
    return !done();
  }
  OdString getKey() const override { return m_dict->keyAt(m_pos); }
  OdRxObjectPtr object() const override { return done() ? OdRxObjectPtr() : m_dict->getAt(getKey()); }

 private:
  OdSmartPtr<OdRxDictionary> m_dict;
  OdUInt32 m_pos = 0;
};

}  // namespace

OdRxDictionaryIteratorPtr OdRxDictionary::newIterator() const {
  return OdRxDictionaryIteratorPtr(new DictionaryIterator(this));
}

OdRxDictionaryPtr odrxSysRegistry() {
  static OdRxDictionaryPtr registry(new OdRxDictionary);
  return registry;
}
