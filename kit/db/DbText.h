// Single-line text, attribute definitions and attributes.
#pragma once

#include "kit/db/DbEntity.h"
#include "kit/ge/GeMatrix.h"

class OdDbText;

// Computes the four corners of a text's box (lower left, lower right, upper left, upper right,
// world coordinates). The text layer registers one that measures with the real font; without
// it the box is estimated from the height and the number of characters.
using OdDbTextBoundsFn = void (*)(const OdDbEntity* text, OdGePoint3dArray& points);
void odDbSetTextBoundsFn(OdDbTextBoundsFn fn);
OdDbTextBoundsFn odDbTextBoundsFn();

class OdDbText : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbText)
  OdGePoint3d position() const { return m_position; }  // world coordinates
  void setPosition(const OdGePoint3d& p) { assertWriteEnabled(); m_position = p; }
  // The second alignment point, used by every justification but left/baseline.
  OdGePoint3d alignmentPoint() const { return m_hasAlignment ? m_alignment : m_position; }
  void setAlignmentPoint(const OdGePoint3d& p) { assertWriteEnabled(); m_alignment = p; m_hasAlignment = true; }
  bool isDefaultAlignment() const { return m_horz == OdDb::kTextLeft && m_vert == OdDb::kTextBase; }
  OdString textString() const { return m_text; }
  virtual void setTextString(const OdString& text) { assertWriteEnabled(); m_text = text; }
  // The text height; a value not above 0 raises OdError(eInvalidInput).
  double height() const { return m_height; }
  void setHeight(double height);
  double rotation() const { return m_rotation; }
  void setRotation(double angle) { assertWriteEnabled(); m_rotation = angle; }
  double widthFactor() const { return m_widthFactor; }
  void setWidthFactor(double factor);
  // The obliquing angle; outside -85..85 degrees raises OdError(eInvalidInput).
  double oblique() const { return m_oblique; }
  void setOblique(double angle);
  OdDbObjectId textStyle() const;  // Standard when the text names none
  void setTextStyle(OdDbObjectId id) { assertWriteEnabled(); m_style = id.stub(); }
  OdDb::TextHorzMode horizontalMode() const { return static_cast<OdDb::TextHorzMode>(m_horz); }
  // A mode outside the enumeration raises OdError(eInvalidInput).
  void setHorizontalMode(OdDb::TextHorzMode mode);
  OdDb::TextVertMode verticalMode() const { return static_cast<OdDb::TextVertMode>(m_vert); }
  void setVerticalMode(OdDb::TextVertMode mode);
  bool isMirroredInX() const { return (m_generation & 2) != 0; }
  bool isMirroredInY() const { return (m_generation & 4) != 0; }
  void mirrorInX(bool mirror) { assertWriteEnabled(); m_generation = mirror ? (m_generation | 2) : (m_generation & ~2); }
  void mirrorInY(bool mirror) { assertWriteEnabled(); m_generation = mirror ? (m_generation | 4) : (m_generation & ~4); }
  double thickness() const { return m_thickness; }
  void setThickness(double t) { assertWriteEnabled(); m_thickness = t; }
  OdGeVector3d normal() const { return m_normal; }
  void setNormal(const OdGeVector3d& n) { assertWriteEnabled(); m_normal = n; }
  // The four corners of the text's box (see odDbSetTextBoundsFn).
  void getBoundingPoints(OdGePoint3dArray& points) const;
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  OdResult getGripPoints(OdGePoint3dArray& points) const override;

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

  // What attributes and their definitions add to a text.
  struct AttributeFields {
    OdString tag;
    OdInt16 flags = 0;  // 1 invisible, 2 constant, 4 verify, 8 preset
    OdInt16 fieldLength = 0;
    bool lockPosition = false, isMText = false;
  };

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;
  // Reads an attribute or attribute definition (a prompt only for definitions).
  void dxfInAttribute(OdDbDxfFiler& filer, OdDbDxfSub section, AttributeFields& att, OdString* prompt);
  // After reading: the points from the text's plane to world coordinates.
  void pointsToWorld();
  // Reads the text groups (both AcDbText sections and the groups of files without sections).
  bool dxfInText(OdDbDxfFiler& filer, const OdDbDxfItem& item);
  // Writes the first AcDbText section.
  void dxfOutText(OdDbDxfOutFiler& filer) const;
  // Writes an attribute or attribute definition (a prompt only for definitions).
  void dxfOutAttribute(OdDbDxfOutFiler& filer, OdDbDxfSub section, const AttributeFields& att,
                       const OdString* prompt) const;

  OdGePoint3d m_position, m_alignment;  // read as object coordinates, world after loading
  OdString m_text;
  double m_height = 0.2, m_rotation = 0, m_widthFactor = 1, m_oblique = 0, m_thickness = 0;
  OdGeVector3d m_normal{0, 0, 1};
  OdDbStub* m_style = nullptr;
  OdInt16 m_horz = 0, m_vert = 0, m_generation = 0;
  bool m_hasAlignment = false;
};
using OdDbTextPtr = OdSmartPtr<OdDbText>;

// The members attributes and their definitions share.
#define ODDB_ATTRIBUTE_MEMBERS                                                                          \
  OdString tag() const { return m_att.tag; }                                                           \
  void setTag(const OdString& tag) { assertWriteEnabled(); m_att.tag = tag; }                           \
  bool isInvisible() const { return (m_att.flags & 1) != 0; }                                           \
  void setInvisible(bool invisible) {                                                                   \
    assertWriteEnabled();                                                                               \
    m_att.flags = static_cast<OdInt16>(invisible ? (m_att.flags | 1) : (m_att.flags & ~1));             \
  }                                                                                                     \
  bool isConstant() const { return (m_att.flags & 2) != 0; }                                            \
  bool isVerifiable() const { return (m_att.flags & 4) != 0; }                                          \
  bool isPreset() const { return (m_att.flags & 8) != 0; }                                              \
  bool lockPositionInBlock() const { return m_att.lockPosition; }                                       \
  OdInt16 fieldLength() const { return m_att.fieldLength; }                                             \
  const AttributeFields& attributeFields() const { return m_att; }

class OdDbAttributeDefinition : public OdDbText {
 public:
  ODDB_DECLARE_MEMBERS(OdDbAttributeDefinition)
  ODDB_ATTRIBUTE_MEMBERS
  OdString prompt() const { return m_prompt; }
  void setPrompt(const OdString& prompt) { assertWriteEnabled(); m_prompt = prompt; }
  // The default text of the attribute is the text string.
  bool isMTextAttributeDefinition() const { return m_att.isMText; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  AttributeFields m_att;
  OdString m_prompt;
};
using OdDbAttributeDefinitionPtr = OdSmartPtr<OdDbAttributeDefinition>;

class OdDbAttribute : public OdDbText {
 public:
  ODDB_DECLARE_MEMBERS(OdDbAttribute)
  ODDB_ATTRIBUTE_MEMBERS
  bool isMTextAttribute() const { return m_att.isMText; }
  // Takes tag, flags, text and placement from a definition, placed by a block transform.
  void setAttributeFromBlock(const OdDbAttributeDefinition* definition, const OdGeMatrix3d& blockTransform);
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  AttributeFields m_att;
};
using OdDbAttributePtr = OdSmartPtr<OdDbAttribute>;
