// Reading an importer's properties by name with a default for names that are absent or of
// another kind.
#pragma once

#include "kit/db/DbDatabase.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/RxDictionary.h"

namespace odimport {

// Typed reads of an import property dictionary: the readers for text, numbers and flags fetch an
// entry through value() and fall back to the caller's default. A missing name and an entry that is
// not a variant both come out of the cast as null, so one isNull() test covers them.
inline OdRxVariantValuePtr value(const OdRxDictionaryPtr& properties, const OdChar* name) {
  return OdRxVariantValuePtr(dynamic_cast<OdRxVariantValue*>(properties->getAt(name).get()));
}

// Strict about the type: a number stored under the name gives the default and is not turned into
// text, while a stored empty string is returned as it is.
inline OdString stringOf(const OdRxDictionaryPtr& p, const OdChar* name, const OdString& def = OdString()) {
  OdRxVariantValuePtr v = value(p, name);
  return v.isNull() || v->type() != OdRxVariantValue::kString ? def : v->getString();
}

inline double doubleOf(const OdRxDictionaryPtr& p, const OdChar* name, double def) {
  OdRxVariantValuePtr v = value(p, name);
  if (v.isNull() || v->isEmpty()) return def;
  try {
    // The variant does the conversion; an OdError it raises means the default, and other
    // exceptions pass through.
    return v->getDouble();
  } catch (const OdError&) {
    return def;
  }
}

inline OdInt64 intOf(const OdRxDictionaryPtr& p, const OdChar* name, OdInt64 def) {
  OdRxVariantValuePtr v = value(p, name);
  if (v.isNull() || v->isEmpty()) return def;
  try {
    return v->getInt64();
  } catch (const OdError&) {
    return def;
  }
}

inline bool boolOf(const OdRxDictionaryPtr& p, const OdChar* name, bool def) {
  OdRxVariantValuePtr v = value(p, name);
  if (v.isNull() || v->isEmpty()) return def;
  try {
    return v->getBool();
  } catch (const OdError&) {
    return def;
  }
}

// The database of the property "Database", or null.
inline OdDbDatabase* databaseOf(const OdRxDictionaryPtr& p) {
  OdRxVariantValuePtr v = value(p, L"Database");
  // The entry may also be the database itself, put in the dictionary without a variant around it.
  // The raw pointer returned holds no reference.
  if (v.isNull() || v->type() != OdRxVariantValue::kObject) return dynamic_cast<OdDbDatabase*>(p->getAt(L"Database").get());
  return dynamic_cast<OdDbDatabase*>(v->getRxObjectPtr().get());
}

}  // namespace odimport
