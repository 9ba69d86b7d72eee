// Dictionaries (named objects), XRecords and the small objects kept in dictionaries.
#pragma once

#include <unordered_map>

#include "kit/db/DbObject.h"

class OdDbDictionaryIterator : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDictionaryIterator)
  struct Entry {
    OdString name;
    OdDbStub* id;
  };
  OdDbDictionaryIterator() = default;
  explicit OdDbDictionaryIterator(std::vector<Entry> entries) : m_entries(std::move(entries)) {}
  bool done() const { return m_pos >= m_entries.size(); }
  bool next() { if (!done()) ++m_pos; return !done(); }
  OdString name() const { return done() ? OdString() : m_entries[m_pos].name; }
  OdDbObjectId objectId() const { return done() ? OdDbObjectId() : OdDbObjectId(m_entries[m_pos].id); }
  OdDbObjectPtr getObject(OdDb::OpenMode openMode = OdDb::kForRead) const;
  bool seek(const OdString& name);
  bool seek(OdDbObjectId id);

 private:
  std::vector<Entry> m_entries;
  size_t m_pos = 0;
};
using OdDbDictionaryIteratorPtr = OdSmartPtr<OdDbDictionaryIterator>;

class OdDbDictionary : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDictionary)
  // Keys ignore case. getAt gives null when there is no such (non-erased) entry.
  OdDbObjectId getAt(const OdString& name) const;
  OdDbObjectPtr getAt(const OdString& name, OdDb::OpenMode openMode) const;
  OdResult getAt(const OdString& name, OdDbObjectId& id) const;
  bool has(const OdString& name) const { return !getAt(name).isNull(); }
  bool has(OdDbObjectId id) const;
  OdString nameAt(OdDbObjectId id) const;
  OdUInt32 numEntries() const;
  // Stores an object under a name (replacing the entry of that name); an object not yet in a
  // database enters the dictionary's database, owned by the dictionary.
  OdDbObjectId setAt(const OdString& name, OdDbObject* object);
  // Removes an entry (the object stays in the database).
  OdResult remove(const OdString& name);
  OdResult remove(OdDbObjectId id);
  // Renames an entry; false when the old name is missing or the new one is taken.
  bool setName(const OdString& oldName, const OdString& newName);
  // In insertion order (kDictCollated) or sorted by name (kDictSorted).
  OdDbDictionaryIteratorPtr newIterator(OdRx::DictIterType type = OdRx::kDictCollated) const;
  bool isTreatElementsAsHard() const { return m_hardOwner; }
  void setTreatElementsAsHard(bool hard) { assertWriteEnabled(); m_hardOwner = hard; }
  OdDb::DuplicateRecordCloning mergeStyle() const { return static_cast<OdDb::DuplicateRecordCloning>(m_cloning); }

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

  // The reader's bookkeeping: an entry read from a file.
  void appendEntry(const OdString& name, OdDbStub* id);

 protected:
  bool dxfInDictionary(OdDbDxfFiler& filer, const OdDbDxfItem& item);
  void dxfOutDictionary(OdDbDxfOutFiler& filer) const;

 private:
  struct Entry {
    OdString name;
    OdDbStub* id;
    bool hard;
  };
  long find(const OdString& name) const;
  std::vector<Entry> m_entries;
  std::unordered_map<std::wstring, size_t> m_index;
  OdInt16 m_cloning = 1;
  bool m_hardOwner = false;
  bool m_nextHard = false;
};
using OdDbDictionaryPtr = OdSmartPtr<OdDbDictionary>;

class OdDbDictionaryWithDefault : public OdDbDictionary {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDictionaryWithDefault)
  OdDbObjectId defaultId() const { return OdDbObjectId(m_default); }
  void setDefaultId(OdDbObjectId id) { assertWriteEnabled(); m_default = id.stub(); }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdDbStub* m_default = nullptr;
};
using OdDbDictionaryWithDefaultPtr = OdSmartPtr<OdDbDictionaryWithDefault>;

class OdDbXrecord : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbXrecord)
  // The data as a chain (null when empty); handles give object ids of the database.
  OdResBufPtr rbChain(OdDbDatabase* database = nullptr) const;
  OdResult setFromRbChain(const OdResBuf* chain, OdDbDatabase* database = nullptr);
  const OdDbDxfGroupArray& data() const { return m_data; }
  OdDb::DuplicateRecordCloning mergeStyle() const { return static_cast<OdDb::DuplicateRecordCloning>(m_cloning); }
  void setMergeStyle(OdDb::DuplicateRecordCloning style) { assertWriteEnabled(); m_cloning = static_cast<OdInt16>(style); }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdDbDxfGroupArray m_data;
  OdInt16 m_cloning = 1;
};
using OdDbXrecordPtr = OdSmartPtr<OdDbXrecord>;

// An empty object that only exists to be pointed at (plot style names).
class OdDbPlaceHolder : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbPlaceHolder)
};

// A named value in a dictionary (DICTIONARYVAR).
class OdDbDictionaryVar : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDictionaryVar)
  OdString value() const { return m_value; }
  void setValue(const OdString& value) { assertWriteEnabled(); m_value = value; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdString m_value;
  OdInt16 m_schema = 0;
};

class OdDbGroup : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbGroup)
  OdString description() const { return m_description; }
  bool isSelectable() const { return m_selectable; }
  bool isAnonymous() const { return m_unnamed; }
  OdUInt32 numEntities() const { return static_cast<OdUInt32>(m_ids.size()); }
  void allEntityIds(OdDbObjectIdArray& ids) const;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdString m_description;
  bool m_unnamed = false, m_selectable = true;
  std::vector<OdDbStub*> m_ids;
};
using OdDbGroupPtr = OdSmartPtr<OdDbGroup>;
