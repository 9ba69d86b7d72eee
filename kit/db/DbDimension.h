// Dimensions: the common dimension with its dimension variables (an entity's override, else
// its style's value, else the default), and the kinds of dimension.
#pragma once

#include "kit/db/CmColor.h"
#include "kit/db/DbEntity.h"
#include "kit/ge/GeMatrix.h"

// The dimension variables: name, group code (of DIMSTYLE and of the overrides), value kind, default.
// Kinds: D real, I integer, B flag, S text, C colour index, W line weight, H object (handle).
#define ODDB_DIMVARS(X)                                                                          \
  X(dimpost, 3, S, L"") X(dimapost, 4, S, L"") X(dimscale, 40, D, 1.0) X(dimasz, 41, D, 0.18)      \
  X(dimexo, 42, D, 0.0625) X(dimdli, 43, D, 0.38) X(dimexe, 44, D, 0.18) X(dimrnd, 45, D, 0.0)    \
  X(dimdle, 46, D, 0.0) X(dimtp, 47, D, 0.0) X(dimtm, 48, D, 0.0) X(dimfxl, 49, D, 1.0)            \
  X(dimjogang, 50, D, 0.785398163397448) X(dimtfill, 69, I, 0) X(dimtfillclr, 70, C, 0)            \
  X(dimtol, 71, B, 0) X(dimlim, 72, B, 0) X(dimtih, 73, B, 1) X(dimtoh, 74, B, 1)                  \
  X(dimse1, 75, B, 0) X(dimse2, 76, B, 0) X(dimtad, 77, I, 0) X(dimzin, 78, I, 0)                  \
  X(dimazin, 79, I, 0) X(dimarcsym, 90, I, 0) X(dimtxt, 140, D, 0.18) X(dimcen, 141, D, 0.09)      \
  X(dimtsz, 142, D, 0.0) X(dimaltf, 143, D, 25.4) X(dimlfac, 144, D, 1.0) X(dimtvp, 145, D, 0.0)   \
  X(dimtfac, 146, D, 1.0) X(dimgap, 147, D, 0.09) X(dimaltrnd, 148, D, 0.0) X(dimalt, 170, B, 0)   \
  X(dimaltd, 171, I, 2) X(dimtofl, 172, B, 0) X(dimsah, 173, B, 0) X(dimtix, 174, B, 0)            \
  X(dimsoxd, 175, B, 0) X(dimclrd, 176, C, 0) X(dimclre, 177, C, 0) X(dimclrt, 178, C, 0)          \
  X(dimadec, 179, I, 0) X(dimunit, 270, I, 2) X(dimdec, 271, I, 4) X(dimtdec, 272, I, 4)           \
  X(dimaltu, 273, I, 2) X(dimalttd, 274, I, 2) X(dimaunit, 275, I, 0) X(dimfrac, 276, I, 0)        \
  X(dimlunit, 277, I, 2) X(dimdsep, 278, I, 46) X(dimtmove, 279, I, 0) X(dimjust, 280, I, 0)       \
  X(dimsd1, 281, B, 0) X(dimsd2, 282, B, 0) X(dimtolj, 283, I, 1) X(dimtzin, 284, I, 0)            \
  X(dimaltz, 285, I, 0) X(dimalttz, 286, I, 0) X(dimfit, 287, I, 3) X(dimupt, 288, B, 0)           \
  X(dimatfit, 289, I, 3) X(dimfxlon, 290, B, 0) X(dimtxtdirection, 294, B, 0)                      \
  X(dimtxsty, 340, H, 0) X(dimldrblk, 341, H, 0) X(dimblk, 342, H, 0) X(dimblk1, 343, H, 0)        \
  X(dimblk2, 344, H, 0) X(dimltype, 345, H, 0) X(dimltex1, 346, H, 0) X(dimltex2, 347, H, 0)       \
  X(dimlwd, 371, W, -2) X(dimlwe, 372, W, -2)

class OdDbDimStyleTableRecord;

// Holds what all kinds share. A kind overrides dxfInKind for its own groups, dxfOutFields to write
// them after the common ones, and transformBy to move its extra points before or after calling the
// base. The common definition point plays a different part in each kind, so the kinds give it
// names of their own.
class OdDbDimension : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDimension)
  // The kinds (70 & 7): 0 linear, 1 aligned, 2 angular, 3 diameter, 4 radius, 5 3-point
  // angular, 6 ordinate; 32 the block is this dimension's own, 64 ordinate along X, 128 the
  // text is placed by the user.
  OdInt16 dimensionFlags() const { return m_flags; }
  // The block of the dimension's graphics ("*D12") and its placement.
  OdDbObjectId dimBlockId() const { return OdDbObjectId(m_block); }
  // Changes only the link to the block; the flags, and with them the bit for an own block, stay as
  // they are.
  void setDimBlockId(OdDbObjectId id) { assertWriteEnabled(); m_block = id.stub(); }
  OdGePoint3d dimBlockPosition() const;  // the clone point (12) in world coordinates
  // Fixed at 1 in each direction: dimBlockTransform only turns the block into the dimension's
  // plane.
  OdGeScale3d dimBlockScale() const { return OdGeScale3d(1, 1, 1); }
  // From the block's coordinates to world coordinates.
  OdGeMatrix3d dimBlockTransform() const;
  // Another name for dimBlockTransform, with the same result.
  OdGeMatrix3d blockTransform() const { return dimBlockTransform(); }
  // Gives the Standard style when none is set, so a valid result does not prove that the dimension
  // names a style.
  OdDbObjectId dimensionStyle() const;
  void setDimensionStyle(OdDbObjectId id) { assertWriteEnabled(); m_style = id.stub(); }
  OdGeVector3d normal() const { return m_normal; }
  // The height of the text point along the normal.
  double elevation() const;
  // Text: override ("<>" the measurement), position (world), rotation, attachment, spacing.
  OdString dimensionText() const { return m_text; }
  // The text is stored as given; the graphics in the block are not rebuilt by this or by the other
  // setters here.
  void setDimensionText(const OdString& text) { assertWriteEnabled(); m_text = text; }
  OdGePoint3d textPosition() const;
  // Takes world coordinates, and also marks the text as placed by the user.
  void setTextPosition(const OdGePoint3d& p);
  // Tests the bit that setTextPosition sets: flags of 160 (128 + 32) give false, 32 gives true.
  bool isUsingDefaultTextPosition() const { return (m_flags & 128) == 0; }
  // In radians, as are the other angles that are read from degrees.
  double textRotation() const { return m_textRotation; }
  double horizontalRotation() const { return m_horizontalRotation; }
  OdInt16 textAttachment() const { return m_attachment; }
  OdInt16 textLineSpacingStyle() const { return m_spacingStyle; }
  double textLineSpacingFactor() const { return m_spacingFactor; }
  // The measurement the file stores (42), or a negative value when it gives none.
  double measurement() const { return m_measurement; }
  // The flags of groups 74 and 75 (direction flags of newer files), 0 when absent.
  OdInt16 flags74() const { return m_flags74; }
  OdInt16 flags75() const { return m_flags75; }
  // The size of the text as defined (the file's 46 width / height groups when present).
  double definedTextHeight() const { return m_definedHeight; }
  double definedTextWidth() const { return m_definedWidth; }
  // Text alignment of newer files ("ACAD_DSTYLE_DIMTALN" override), -1 when absent.
  OdInt16 dimtaln() const;

  // The dimension variables.
#define ODDB_DIMVAR_GETTER(name, code, kind, def) ODDB_DIMVAR_TYPE_##kind name() const;
// The result type for each kind letter. The getter macro pastes the letter onto ODDB_DIMVAR_TYPE_,
// so a new kind needs a line here as well as an implementation macro in the source file.
#define ODDB_DIMVAR_TYPE_D double
#define ODDB_DIMVAR_TYPE_I OdInt16
#define ODDB_DIMVAR_TYPE_B bool
#define ODDB_DIMVAR_TYPE_S OdString
#define ODDB_DIMVAR_TYPE_C OdCmColor
#define ODDB_DIMVAR_TYPE_W OdDb::LineWeight
#define ODDB_DIMVAR_TYPE_H OdDbObjectId
  // Declares one getter for each row of the table; dimtad (77, I, 0) becomes OdInt16 dimtad()
  // const.
  ODDB_DIMVARS(ODDB_DIMVAR_GETTER)
#undef ODDB_DIMVAR_GETTER
  // The "ACAD_DSTYLE_DIMALTMZF" kind of settings of newer releases.
  double dimmzf() const;
  // Empty when the entity has no such setting; the style is not searched.
  OdString dimmzs() const;
  // 100 when the entity has no such setting.
  double dimaltmzf() const;
  OdString dimaltmzs() const;
  // An override of the entity (group code of the variable), or null.
  const OdDbDxfGroup* dimVarOverride(int code) const;
  // The value a variable has for this dimension (override, style, or null for the default).
  const OdDbDxfGroup* dimVar(int code) const;

  // Keeps the text and clone points right when the normal turns, by taking them through world
  // coordinates.
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  // Appends transformed copies of the block's entities; fails with eInvalidInput when there is no
  // loaded block.
  OdResult explode(OdRxObjectPtrArray& entitySet) const override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  // Measures the block's contents, not the definition points, so a dimension without a loaded
  // block has no extents. A block that shows itself counts as empty on the inner visit.
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;
  // Reads the common dimension groups; false for the others.
  bool dxfInDimension(OdDbDxfFiler& filer, const OdDbDxfItem& item);
  // The reading loop for the kinds; ownSection names the section whose groups go to dxfInKind
  // before the common reader sees them.
  void readDimension(OdDbDxfFiler& filer, OdDbDxfSub ownSection);
  // The kind's own groups (in its section); false for the others.
  virtual bool dxfInKind(OdDbDxfFiler& filer, const OdDbDxfItem& item) { return false; }
  // Writes the entity section and the common dimension section.
  void dxfOutDimension(OdDbDxfOutFiler& filer) const;
  // Uses the current m_normal, so call it before changing the normal if the old position is
  // wanted.
  OdGePoint3d ocsToWorld(const OdGePoint3d& p) const;

  // A link to the block's stub, null when there is none. Its object can be null too, so both are
  // tested before use.
  OdDbStub* m_block = nullptr;
  // Null stands for the Standard style of the database.
  OdDbStub* m_style = nullptr;
  // The dimension line point, an arc point, the centre, a chord point, the end of a line or the
  // origin, depending on the kind.
  OdGePoint3d m_defPoint;      // 10, world
  // Only meaningful together with m_normal: whoever changes the normal must convert this and
  // m_clonePoint again.
  OdGePoint3d m_textPoint;     // 11, object coordinates
  OdGePoint3d m_clonePoint;    // 12, object coordinates
  // With this default, object and world coordinates are the same.
  OdGeVector3d m_normal{0, 0, 1};
  OdString m_text;
  // The initial values are those the writer leaves out: angles of 0, a factor of 1 and a negative
  // measurement. Changing one here without the test in dxfOutDimension would alter dimensions that
  // are written and read again.
  double m_textRotation = 0, m_horizontalRotation = 0, m_spacingFactor = 1, m_measurement = -1;
  double m_definedHeight = 0, m_definedWidth = 0;
  // Attachment 5 is the middle centre of the text. The spacing style of 1 is also left out by the
  // writer.
  OdInt16 m_flags = 0, m_attachment = 5, m_spacingStyle = 1, m_flags74 = 0, m_flags75 = 0;
};
using OdDbDimensionPtr = OdSmartPtr<OdDbDimension>;

// Adds the two extension line points to the common dimension. The rotated kind builds on this
// class because its points are read from the same section.
class OdDbAlignedDimension : public OdDbDimension {
 public:
  ODDB_DECLARE_MEMBERS(OdDbAlignedDimension)
  OdGePoint3d xLine1Point() const { return m_xLine1; }
  OdGePoint3d xLine2Point() const { return m_xLine2; }
  // The common definition point (10), which is why no member of this class holds it and the base
  // transforms it.
  OdGePoint3d dimLinePoint() const { return m_defPoint; }
  void setXLine1Point(const OdGePoint3d& p) { assertWriteEnabled(); m_xLine1 = p; }
  void setXLine2Point(const OdGePoint3d& p) { assertWriteEnabled(); m_xLine2 = p; }
  void setDimLinePoint(const OdGePoint3d& p) { assertWriteEnabled(); m_defPoint = p; }
  // In radians; 0 is not written to the file.
  double oblique() const { return m_oblique; }
  // The jog of a jogged linear dimension ("ACAD_DSTYLE_DIMJAG" extended data).
  bool jogSymbolOn() const;
  // The stored factor, or 1.5, times the text height. It gives a number even when the jog is off,
  // so ask jogSymbolOn first.
  double jogSymbolHeight() const;
  // The position stored on the entity, or else the midpoint of the two extension line points.
  OdGePoint3d jogSymbolPosition() const;
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  // Also takes group 12, the clone point, which files with sections put in this kind's section.
  bool dxfInKind(OdDbDxfFiler& filer, const OdDbDxfItem& item) override;
  OdGePoint3d m_xLine1, m_xLine2;  // world
  // The rotation is held here, but only OdDbRotatedDimension reads, writes and offers it.
  double m_oblique = 0, m_rotation = 0;
};
using OdDbAlignedDimensionPtr = OdSmartPtr<OdDbAlignedDimension>;

// An aligned dimension with a direction of its own for the dimension line. It adds only group 50;
// transforming is inherited.
class OdDbRotatedDimension : public OdDbAlignedDimension {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRotatedDimension)
  double rotation() const { return m_rotation; }
  // Expects radians; the reader converts the file's degrees before it stores them.
  void setRotation(double angle) { assertWriteEnabled(); m_rotation = angle; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  // Takes group 50 and passes the rest on to the aligned kind.
  bool dxfInKind(OdDbDxfFiler& filer, const OdDbDxfItem& item) override;
};
using OdDbRotatedDimensionPtr = OdSmartPtr<OdDbRotatedDimension>;

// The angle between two lines, given by four points: three of its own and the common definition
// point as the end of the second line.
class OdDb2LineAngularDimension : public OdDbDimension {
 public:
  ODDB_DECLARE_MEMBERS(OdDb2LineAngularDimension)
  OdGePoint3d xLine1Start() const { return m_p13; }
  OdGePoint3d xLine1End() const { return m_p14; }
  OdGePoint3d xLine2Start() const { return m_p15; }
  // The common definition point (10) and not a member of this class, so the base transforms it.
  OdGePoint3d xLine2End() const { return m_defPoint; }
  // Converted on each call, because this point is kept in object coordinates while the line points
  // are in world coordinates.
  OdGePoint3d arcPoint() const { return ocsToWorld(m_p16); }
  // Tells only whether the entity has the setting, not what value it holds.
  bool extArcOn() const;
  // Saves the arc point in world form before the normal changes and converts it back afterwards.
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  bool dxfInKind(OdDbDxfFiler& filer, const OdDbDxfItem& item) override;

 private:
  OdGePoint3d m_p13, m_p14, m_p15, m_p16;
};
using OdDb2LineAngularDimensionPtr = OdSmartPtr<OdDb2LineAngularDimension>;

// The angle at a centre between two points. Unlike the two-line kind, all its points are in world
// coordinates.
class OdDb3PointAngularDimension : public OdDbDimension {
 public:
  ODDB_DECLARE_MEMBERS(OdDb3PointAngularDimension)
  OdGePoint3d xLine1Point() const { return m_p13; }
  OdGePoint3d xLine2Point() const { return m_p14; }
  OdGePoint3d centerPoint() const { return m_p15; }
  // The common definition point, already in world coordinates, so there is no conversion as in the
  // two-line kind.
  OdGePoint3d arcPoint() const { return m_defPoint; }
  bool extArcOn() const;
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  bool dxfInKind(OdDbDxfFiler& filer, const OdDbDxfItem& item) override;

 private:
  OdGePoint3d m_p13, m_p14, m_p15;
};
using OdDb3PointAngularDimensionPtr = OdSmartPtr<OdDb3PointAngularDimension>;

// The definition point is the centre here; only the chord point and the leader length are added.
class OdDbRadialDimension : public OdDbDimension {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRadialDimension)
  OdGePoint3d center() const { return m_defPoint; }
  OdGePoint3d chordPoint() const { return m_chord; }
  double leaderLength() const { return m_leader; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  bool dxfInKind(OdDbDxfFiler& filer, const OdDbDxfItem& item) override;

 private:
  OdGePoint3d m_chord;
  // A length taken as stored; transformBy does not change it.
  double m_leader = 0;
};
using OdDbRadialDimensionPtr = OdSmartPtr<OdDbRadialDimension>;

// Has the layout of the radial kind, groups 15 and 40, but its definition point is a chord point
// and not the centre.
class OdDbDiametricDimension : public OdDbDimension {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDiametricDimension)
  OdGePoint3d chordPoint() const { return m_defPoint; }
  OdGePoint3d farChordPoint() const { return m_far; }
  double leaderLength() const { return m_leader; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  bool dxfInKind(OdDbDxfFiler& filer, const OdDbDxfItem& item) override;

 private:
  // The chord point on the opposite side, in world coordinates.
  OdGePoint3d m_far;
  double m_leader = 0;
};
using OdDbDiametricDimensionPtr = OdSmartPtr<OdDbDiametricDimension>;

// Measures along one axis from an origin. The axis is not a member but bit 64 of the common flags.
class OdDbOrdinateDimension : public OdDbDimension {
 public:
  ODDB_DECLARE_MEMBERS(OdDbOrdinateDimension)
  bool isUsingXAxis() const { return (m_flags & 64) != 0; }
  // The bit covers both cases: kind 6 with 64 added gives flags of 70 and means X, while plain 6
  // means Y.
  bool isUsingYAxis() const { return !isUsingXAxis(); }
  // The common definition point, which the base transforms.
  OdGePoint3d origin() const { return m_defPoint; }
  OdGePoint3d definingPoint() const { return m_p13; }
  OdGePoint3d leaderEndPoint() const { return m_p14; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  bool dxfInKind(OdDbDxfFiler& filer, const OdDbDxfItem& item) override;

 private:
  OdGePoint3d m_p13, m_p14;
};
using OdDbOrdinateDimensionPtr = OdSmartPtr<OdDbOrdinateDimension>;

// Its section uses 41, 70 and 71 again with other meanings, so its reader takes groups only from
// that section.
class OdDbArcDimension : public OdDbDimension {
 public:
  ODDB_DECLARE_MEMBERS(OdDbArcDimension)
  OdGePoint3d xLine1Point() const { return m_p13; }
  OdGePoint3d xLine2Point() const { return m_p14; }
  OdGePoint3d centerPoint() const { return m_p15; }
  OdGePoint3d arcPoint() const { return m_defPoint; }
  OdGePoint3d leader1Point() const { return m_p16; }
  OdGePoint3d leader2Point() const { return m_p17; }
  // The value as the file has it, with no conversion from degrees, unlike the angles of the common
  // section.
  double arcStartParam() const { return m_start; }
  double arcEndParam() const { return m_end; }
  bool isPartial() const { return m_partial; }
  bool hasLeader() const { return m_hasLeader; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  // Refuses groups outside the arc section, so that 70 and 71 before it still reach the common
  // reader.
  bool dxfInKind(OdDbDxfFiler& filer, const OdDbDxfItem& item) override;

 private:
  // All in world coordinates, so transformBy treats them alike. The point on the arc is the common
  // definition point.
  OdGePoint3d m_p13, m_p14, m_p15, m_p16, m_p17;
  double m_start = 0, m_end = 0;
  bool m_partial = false, m_hasLeader = false;
};
using OdDbArcDimensionPtr = OdSmartPtr<OdDbArcDimension>;

// A radius dimension with a jog, shown from a substitute centre; the true centre is the common
// definition point.
class OdDbRadialDimensionLarge : public OdDbDimension {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRadialDimensionLarge)
  OdGePoint3d center() const { return m_defPoint; }
  OdGePoint3d chordPoint() const { return m_p13; }
  OdGePoint3d overrideCenter() const { return m_p14; }
  OdGePoint3d jogPoint() const { return m_p15; }
  // The number as stored in group 40, neither converted on reading nor on writing.
  double jogAngle() const { return m_jogAngle; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  // Takes groups from its own section only, as the arc kind does.
  bool dxfInKind(OdDbDxfFiler& filer, const OdDbDxfItem& item) override;

 private:
  OdGePoint3d m_p13, m_p14, m_p15;
  double m_jogAngle = 0;
};
using OdDbRadialDimensionLargePtr = OdSmartPtr<OdDbRadialDimensionLarge>;
