// Blocks: the block table, its records (model space, paper spaces, block definitions) and the
// BLOCK/ENDBLK entities that bracket a block's entities in a file.
#pragma once

#include "kit/db/DbEntity.h"
#include "kit/db/DbSymbolTable.h"

class OdDbBlockTableRecord;
class OdDbSortentsTable;
using OdDbSortentsTablePtr = OdSmartPtr<OdDbSortentsTable>;

// The BLOCK entity of a block definition.
class OdDbBlockBegin : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbBlockBegin)
  // What the file's BLOCK entity says (the record holds the same after reading).
  OdString name() const { return m_name; }
  OdInt16 blockFlags() const { return m_blockFlags; }
  OdGePoint3d origin() const { return m_origin; }
  OdString pathName() const { return m_path; }
  OdString comments() const { return m_comments; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  friend class OdDbBlockTableRecord;
  OdString m_name, m_path, m_comments;
  OdInt16 m_blockFlags = 0;
  OdGePoint3d m_origin;
};
using OdDbBlockBeginPtr = OdSmartPtr<OdDbBlockBegin>;

class OdDbBlockEnd : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbBlockEnd)
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
};
using OdDbBlockEndPtr = OdSmartPtr<OdDbBlockEnd>;

class OdDbBlockTableRecord : public OdDbSymbolTableRecord {
 public:
  ODDB_DECLARE_MEMBERS(OdDbBlockTableRecord)
  enum BlockScaling { kAny = 0, kUniform = 1 };

  // Block flags: 1 anonymous, 2 has attribute definitions, 4 external reference, 8 overlaid
  // reference, 16 externally dependent, 32 resolved reference, 64 referenced.
  OdInt16 blockFlags() const { return m_blockFlags; }
  bool isAnonymous() const { return (m_blockFlags & 1) != 0; }
  bool hasAttributeDefinitions() const;
  bool isFromExternalReference() const { return (m_blockFlags & 4) != 0; }
  bool isFromOverlayReference() const { return (m_blockFlags & 8) != 0; }
  bool isLayout() const { return !m_layout.isNull() || isModelSpace() || isPaperSpace(); }
  bool isModelSpace() const;
  bool isPaperSpace() const;  // "*Paper_Space" and its numbered companions
  OdDb::XrefStatus xrefStatus() const;
  bool isUnloaded() const { return m_unloaded; }
  void setIsUnloaded(bool unloaded) { assertWriteEnabled(); m_unloaded = unloaded; }
  OdString pathName() const { return m_path; }
  void setPathName(const OdString& path) { assertWriteEnabled(); m_path = path; }
  OdString comments() const { return m_comments; }
  void setComments(const OdString& text) { assertWriteEnabled(); m_comments = text; }
  OdGePoint3d origin() const { return m_origin; }
  void setOrigin(const OdGePoint3d& origin) { assertWriteEnabled(); m_origin = origin; }
  BlockScaling blockScaling() const { return m_scaling ? kUniform : kAny; }
  void setBlockScaling(BlockScaling scaling) { assertWriteEnabled(); m_scaling = scaling == kUniform; }
  bool explodable() const { return m_explodable; }
  void setExplodable(bool explodable) { assertWriteEnabled(); m_explodable = explodable; }
  OdDb::UnitsValue blockInsertUnits() const { return static_cast<OdDb::UnitsValue>(m_units); }
  void setBlockInsertUnits(OdDb::UnitsValue units) { assertWriteEnabled(); m_units = static_cast<OdInt16>(units); }
  // The layout of a model or paper space block.
  OdDbObjectId getLayoutId() const { return m_layout; }
  void setLayoutId(OdDbObjectId id) { m_layout = id; }

  // Entities.
  OdDbObjectIteratorPtr newIterator(bool atBeginning = true, bool skipErased = true, bool sorted = false) const;
  // Adds an entity to the database (a new handle) and to this block.
  OdDbObjectId appendOdDbEntity(OdDbEntity* entity);
  const std::vector<OdDbStub*>& entityIds() const { return m_entities; }
  bool isEmpty() const;
  // The references to this block in the database (block references and dimensions whose
  // block it is); direct ones only, or also through nesting.
  void getBlockReferenceIds(OdDbObjectIdArray& ids, bool directOnly = true, bool forceValidity = false) const;
  // The draw-order table of the block (made when missing and asked for).
  OdDbSortentsTablePtr getSortentsTable(bool createIfNotFound = false);

  OdDbObjectId blockBeginId() const { return m_begin; }
  OdDbObjectId blockEndId() const { return m_end; }

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

  // The reader's bookkeeping.
  void appendEntityId(OdDbStub* entity) {
    // A quarter more room at a time: a block of a million entities leaves less unused than doubling.
    if (m_entities.size() == m_entities.capacity()) m_entities.reserve(m_entities.size() + m_entities.size() / 4 + 16);
    m_entities.push_back(entity);
  }
  // Room for n entities in all (a reader that expects many: the list is not copied as it grows).
  void reserveEntities(size_t n) {
    if (n > m_entities.capacity()) m_entities.reserve(n);
  }
  void setBlockBegin(OdDbBlockBegin* begin);
  void setBlockEndId(OdDbObjectId end) { m_end = end; }
  void setBlockBeginId(OdDbObjectId begin) { m_begin = begin; }
  void setBlockFlags(OdInt16 flags) { m_blockFlags = flags; }

 private:
  OdInt16 m_blockFlags = 0;
  OdGePoint3d m_origin;
  OdString m_path, m_comments;
  OdDbObjectId m_layout, m_begin, m_end;
  OdInt16 m_units = 0;
  bool m_explodable = true, m_scaling = false, m_unloaded = false;
  std::vector<OdDbStub*> m_entities;
};
using OdDbBlockTableRecordPtr = OdSmartPtr<OdDbBlockTableRecord>;

class OdDbBlockTable : public OdDbSymbolTable {
 public:
  ODDB_DECLARE_MEMBERS(OdDbBlockTable)
  const char* tableName() const override { return "BLOCK_RECORD"; }
  OdDbObjectId getModelSpaceId() const;
  OdDbObjectId getPaperSpaceId() const;
};
using OdDbBlockTablePtr = OdSmartPtr<OdDbBlockTable>;
