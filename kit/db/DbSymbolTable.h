// Symbol tables and their records: the named collections of a drawing (layers, line types,
// text styles, blocks, views, viewports, UCSs, registered applications, dimension styles).
#pragma once

#include <unordered_map>

#include "kit/db/DbObject.h"

class OdDbSymbolTableRecord : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbSymbolTableRecord)
  OdString getName() const { return m_name; }
  const OdString& name() const { return m_name; }
  // Renames the record (its table's index follows); a name another record of the table has
  // raises OdError(eDuplicateKey).
  virtual void setName(const OdString& name);
  // Record flags: 16 depends on an external reference, 32 that reference is resolved.
  bool isDependent() const { return (m_flags & 16) != 0; }
  bool isResolved() const { return (m_flags & 32) != 0; }
  OdInt16 flags() const { return m_flags; }
  void setFlags(OdInt16 flags) { m_flags = flags; }

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  // Takes the name (2) and flags (70) groups, in the record's own section or the common one.
  bool dxfInRecord(OdDbDxfFiler& filer, const OdDbDxfItem& item, OdDbDxfSub ownSection);
  // The rest: object groups, or kept.
  void dxfInRest(OdDbDxfFiler& filer, const OdDbDxfItem& item) { dxfInObject(filer, item); }
  // Writes the object groups, the record sections (the common one and the record's own) with
  // the name (2) and flags (70).
  void dxfOutRecord(OdDbDxfOutFiler& filer, OdDbDxfSub ownSection, int handleCode = 5) const;
  void setNameRaw(const OdString& name) { m_name = name; }
  OdString m_name;
  OdInt16 m_flags = 0;
};
using OdDbSymbolTableRecordPtr = OdSmartPtr<OdDbSymbolTableRecord>;

class OdDbSymbolTableIterator : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbSymbolTableIterator)
  OdDbSymbolTableIterator() = default;
  OdDbSymbolTableIterator(std::vector<OdDbStub*> ids, bool atBeginning, bool skipDeleted);
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  OdDbObjectId getRecordId() const;
  OdDbSymbolTableRecordPtr getRecord(OdDb::OpenMode openMode = OdDb::kForRead, bool openErased = false) const;
  bool seek(OdDbObjectId id);

 private:
  void skip(bool forward);
  std::vector<OdDbStub*> m_ids;
  long m_pos = 0;
  bool m_skipDeleted = true;
};
using OdDbSymbolTableIteratorPtr = OdSmartPtr<OdDbSymbolTableIterator>;

class OdDbSymbolTable : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbSymbolTable)
  // Look-up by name ignores case. Erased records are found only when asked for.
  OdDbObjectId getAt(const OdString& name, bool getErasedRecord = false) const;
  OdDbSymbolTableRecordPtr getAt(const OdString& name, OdDb::OpenMode openMode, bool getErasedRecord = false) const;
  bool has(const OdString& name) const { return !getAt(name).isNull(); }
  bool has(const OdDbObjectId& id) const;
  // Adds a record: it enters the database (a new handle) and the table. An empty name or one
  // the table has raises OdError (eInvalidInput, eDuplicateKey).
  OdDbObjectId add(OdDbSymbolTableRecord* record);
  OdDbSymbolTableIteratorPtr newIterator(bool atBeginning = true, bool skipDeleted = true) const;
  // The records in table order (erased ones included).
  const std::vector<OdDbStub*>& recordIds() const { return m_records; }
  // The name a file gives the table ("LAYER" ...; empty for the base class).
  virtual const char* tableName() const { return ""; }
  OdUInt32 numRecords(bool countErased = false) const;

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

  // The database's bookkeeping: a record read from a file joins the table; a renamed record
  // moves in the index.
  void appendRecord(OdDbStub* record, const OdString& name);
  void renameRecord(OdDbStub* record, const OdString& oldName, const OdString& newName);
  void removeRecord(OdDbStub* record);
  // A name used before its record exists: the record is made for it when reading ends.
  void appendPending(OdDbStub* record, const OdString& name);
  const std::vector<std::pair<OdDbStub*, OdString>>& pendingNames() const { return m_pending; }
  void clearPending() { m_pending.clear(); }
  static std::wstring key(const OdString& name);

 private:
  std::vector<OdDbStub*> m_records;
  std::unordered_multimap<std::wstring, OdDbStub*> m_index;
  std::vector<std::pair<OdDbStub*, OdString>> m_pending;
};
using OdDbSymbolTablePtr = OdSmartPtr<OdDbSymbolTable>;
