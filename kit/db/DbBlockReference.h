// Block references (INSERT), multiple-insert arrays (MINSERT) and dynamic block references.
#pragma once

#include "kit/db/DbEntity.h"
#include "kit/ge/GeMatrix.h"

class OdDbAttribute;
class OdDbSequenceEnd;

// The SEQEND entity closing the vertices of a polyline or the attributes of a reference.
class OdDbSequenceEnd : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbSequenceEnd)
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
};
using OdDbSequenceEndPtr = OdSmartPtr<OdDbSequenceEnd>;

class OdDbBlockReference : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbBlockReference)
  OdDbObjectId blockTableRecord() const { return OdDbObjectId(m_block); }
  void setBlockTableRecord(OdDbObjectId id) { assertWriteEnabled(); m_block = id.stub(); }
  OdGePoint3d position() const { return m_position; }  // world coordinates
  void setPosition(const OdGePoint3d& p) { assertWriteEnabled(); m_position = p; }
  OdGeScale3d scaleFactors() const { return m_scale; }
  void setScaleFactors(const OdGeScale3d& scale) { assertWriteEnabled(); m_scale = scale; }
  double rotation() const { return m_rotation; }
  void setRotation(double angle) { assertWriteEnabled(); m_rotation = angle; }
  OdGeVector3d normal() const { return m_normal; }
  void setNormal(const OdGeVector3d& n) { assertWriteEnabled(); m_normal = n; }
  // From the block's coordinates to world coordinates: the block's origin goes to the
  // position, scaled, rotated in the plane of the normal.
  OdGeMatrix3d blockTransform() const;
  void setBlockTransform(const OdGeMatrix3d& xform);

  // Attributes (owned by the reference).
  OdDbObjectIteratorPtr attributeIterator() const;
  OdDbObjectId appendAttribute(OdDbAttribute* attribute);
  const std::vector<OdDbStub*>& attributeIds() const { return m_attributes; }
  OdDbObjectId seqendId() const { return OdDbObjectId(m_seqend); }

  OdResult explode(OdRxObjectPtrArray& entitySet) const override;
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void subentityIds(std::vector<OdDbStub*>& ids) const override { ids = m_attributes; }
  OdDbObjectId subentitySeqendId() const override { return OdDbObjectId(m_seqend); }
  bool appendSubentityId(OdDbStub* id, bool isSeqend) override {
    if (isSeqend) m_seqend = id;
    else m_attributes.push_back(id);
    return true;
  }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
  bool attributesFollow() const { return m_attribsFollow; }

 protected:
  bool dxfInReference(OdDbDxfFiler& filer, const OdDbDxfItem& item, OdDbDxfSub section);
  // Writes the entity section and the reference groups of a section (66, name, point, scales,
  // rotation).
  void dxfOutReference(OdDbDxfOutFiler& filer, OdDbDxfSub section) const;
  bool hasWrittenAttributes(const OdDbDxfOutFiler& filer) const;
  OdDbStub* m_block = nullptr;
  OdGePoint3d m_position;  // object coordinates while reading, world after
  OdGeScale3d m_scale;
  double m_rotation = 0;
  OdGeVector3d m_normal{0, 0, 1};
  std::vector<OdDbStub*> m_attributes;
  OdDbStub* m_seqend = nullptr;
  bool m_attribsFollow = false;
};
using OdDbBlockReferencePtr = OdSmartPtr<OdDbBlockReference>;

class OdDbMInsertBlock : public OdDbBlockReference {
 public:
  ODDB_DECLARE_MEMBERS(OdDbMInsertBlock)
  OdUInt16 columns() const { return m_columns; }
  OdUInt16 rows() const { return m_rows; }
  double columnSpacing() const { return m_columnSpacing; }
  double rowSpacing() const { return m_rowSpacing; }
  void setColumns(OdUInt16 n) { assertWriteEnabled(); m_columns = n; }
  void setRows(OdUInt16 n) { assertWriteEnabled(); m_rows = n; }
  void setColumnSpacing(double d) { assertWriteEnabled(); m_columnSpacing = d; }
  void setRowSpacing(double d) { assertWriteEnabled(); m_rowSpacing = d; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  friend class OdDbBlockReference;
  OdUInt16 m_columns = 1, m_rows = 1;
  double m_columnSpacing = 0, m_rowSpacing = 0;
};
using OdDbMInsertBlockPtr = OdSmartPtr<OdDbMInsertBlock>;

// A view of a block reference as a reference to a dynamic block: the anonymous block a
// changed dynamic block reference points at ("*U12") leads back to its definition.
class OdDbDynBlockReference {
 public:
  explicit OdDbDynBlockReference(OdDbObjectId referenceId);
  explicit OdDbDynBlockReference(const OdDbBlockReference* reference);
  // Whether the reference's block is a dynamic block or one of its anonymous representations.
  bool isDynamicBlock() const;
  static bool isDynamicBlock(OdDbObjectId blockTableRecordId);
  // The dynamic block's own record (the referenced record when it is not dynamic).
  OdDbObjectId dynamicBlockTableRecord() const;
  OdDbObjectId anonymousBlockTableRecord() const;
  OdDbObjectId blockId() const { return m_reference; }
  // The record a block record represents: its "AcDbBlockRepBtag" extended data names it.
  static OdDbObjectId representedBlock(OdDbObjectId blockTableRecordId);

 private:
  OdDbObjectId m_reference, m_block;
};
