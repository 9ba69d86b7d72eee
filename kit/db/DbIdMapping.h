// Cloning objects from one database into another: the id mapping that tells each source
// object's clone (OdDbDatabase::wblockCloneObjects fills it).
#pragma once

#include <unordered_map>

#include "kit/db/DbObjectId.h"
#include "kit/db/OdDb.h"
#include "kit/kernel/RxObject.h"

class OdDbDatabase;

class OdDbIdPair {
 public:
  OdDbIdPair() = default;
  explicit OdDbIdPair(OdDbObjectId key) : m_key(key) {}
  OdDbIdPair(OdDbObjectId key, OdDbObjectId value, bool isCloned, bool isPrimary = false, bool isOwnerXlated = true)
      : m_key(key), m_value(value), m_cloned(isCloned), m_primary(isPrimary), m_ownerXlated(isOwnerXlated) {}
  OdDbObjectId key() const { return m_key; }
  OdDbObjectId value() const { return m_value; }
  bool isCloned() const { return m_cloned; }
  bool isPrimary() const { return m_primary; }
  bool isOwnerXlated() const { return m_ownerXlated; }
  void setKey(OdDbObjectId key) { m_key = key; }
  void setValue(OdDbObjectId value) { m_value = value; }
  void setIsCloned(bool cloned) { m_cloned = cloned; }
  void setIsPrimary(bool primary) { m_primary = primary; }
  void setIsOwnerXlated(bool xlated) { m_ownerXlated = xlated; }

 private:
  OdDbObjectId m_key, m_value;
  bool m_cloned = false, m_primary = false, m_ownerXlated = true;
};

class OdDbIdMapping : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbIdMapping)
  // The database the clones go into (and the one they came from, known once cloning ran).
  OdDbDatabase* destDb() const { return m_dest; }
  void setDestDb(OdDbDatabase* database) { m_dest = database; }
  OdDbDatabase* origDb() const { return m_orig; }
  void setOrigDb(OdDbDatabase* database) { m_orig = database; }
  OdDb::DuplicateRecordCloning duplicateRecordCloning() const { return m_drc; }
  void setDuplicateRecordCloning(OdDb::DuplicateRecordCloning drc) { m_drc = drc; }
  // Adds (or replaces) a pair.
  void assign(const OdDbIdPair& pair);
  // Fills the pair's value (and flags) for its key; false when the key is not mapped.
  bool compute(OdDbIdPair& pair) const;
  bool del(OdDbObjectId key);
  OdUInt32 size() const { return static_cast<OdUInt32>(m_pairs.size()); }

 private:
  OdDbDatabase* m_dest = nullptr;
  OdDbDatabase* m_orig = nullptr;
  OdDb::DuplicateRecordCloning m_drc = OdDb::kDrcIgnore;
  std::unordered_map<OdDbStub*, OdDbIdPair> m_pairs;
};
using OdDbIdMappingPtr = OdSmartPtr<OdDbIdMapping>;
