// The symbol tables of a drawing and their records (blocks are in DbBlockTableRecord.h).
#pragma once

#include "kit/db/CmColor.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/ge/GePoint.h"

// ---- Layers -------------------------------------------------------------------------------

class OdDbLayerTableRecord : public OdDbSymbolTableRecord {
 public:
  ODDB_DECLARE_MEMBERS(OdDbLayerTableRecord)
  OdDbLayerTableRecord();

  // Off has a field of its own, while frozen, frozen in new viewports and locked share the
  // inherited m_flags as bits 1, 2 and 4. A flags value of 5 therefore reads as frozen and locked,
  // whatever m_off says.
  bool isOff() const { return m_off; }
  // The write check comes before the assignment, so a check that throws leaves the old value in
  // place. The other inline setters keep this order, apart from setInUse, which has no check.
  void setIsOff(bool off) { assertWriteEnabled(); m_off = off; }
  bool isFrozen() const { return (m_flags & 1) != 0; }
  void setIsFrozen(bool frozen);
  bool VPDFLT() const { return (m_flags & 2) != 0; }  // frozen in new viewports
  void setVPDFLT(bool frozen);
  bool isLocked() const { return (m_flags & 4) != 0; }
  void setIsLocked(bool locked);
  // A hidden layer's name begins with "*"; showing it drops the "*".
  bool isHidden() const { return !m_name.isEmpty() && m_name[0] == L'*'; }
  // The hidden state lives in the name itself, not in a flag, so code that holds the layer's name
  // as a string must read it again after this call.
  void setIsHidden(bool hidden);
  bool isPlottable() const { return m_plottable; }
  void setIsPlottable(bool plottable) { assertWriteEnabled(); m_plottable = plottable; }
  // Whether an entity uses the layer (after OdDbLayerTable::generateUsageData).
  bool isInUse() const { return m_inUse; }
  // Makes no write check, so a usage pass can mark layers without having them open for writing.
  // The mark is working data about the layer, not one of its drawing properties.
  void setInUse(bool inUse) { m_inUse = inUse; }

  OdCmColor color() const;
  // Asks m_color alone; the index kept in m_trueColorIndex plays no part in the answer.
  OdInt16 colorIndex() const { return m_color.colorIndex(); }
  void setColor(const OdCmColor& color);
  void setColorIndex(OdInt16 index);
  OdDbObjectId linetypeObjectId() const;  // CONTINUOUS when the layer names none
  // Keeps the id's stub and does not test what kind of object it names, so the caller must pass
  // the id of a line type record.
  void setLinetypeObjectId(OdDbObjectId id) { assertWriteEnabled(); m_linetype = id.stub(); }
  OdDb::LineWeight lineWeight() const { return static_cast<OdDb::LineWeight>(m_lineWeight); }
  // The weight is narrowed to 16 bits here and cast back to the enum by lineWeight(), with no
  // range check either way. A number that is not an enum member comes back as it went in.
  void setLineWeight(OdDb::LineWeight weight) { assertWriteEnabled(); m_lineWeight = static_cast<OdInt16>(weight); }
  // Unlike the line type, the plot style and the material have no fallback: with a null stub the
  // caller gets an id built from null and has to test for it.
  OdDbObjectId plotStyleNameId() const { return OdDbObjectId(m_plotStyle); }
  OdDbObjectId materialId() const { return OdDbObjectId(m_material); }
  // The layer's transparency (kept in its extended data by the drawing formats).
  OdCmTransparency transparency() const;
  // The description (kept in extended data of the application "AcAecLayerStandard").
  OdString description() const;

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdCmEntityColor m_color;
  // Null means that the layer names no line type. Read it through linetypeObjectId(), which covers
  // that case, when a usable line type is needed.
  OdDbStub* m_linetype = nullptr;
  OdDbStub* m_plotStyle = nullptr;
  OdDbStub* m_material = nullptr;
  OdInt16 m_lineWeight = OdDb::kLnWtByLwDefault;
  OdInt16 m_trueColorIndex = 0;  // the colour index a file gave with a true colour
  bool m_off = false;
  bool m_plottable = true;
  // Starts true, so a layer counts as used until a usage pass says otherwise, and a caller that
  // looks too early does not take it for unused.
  bool m_inUse = true;
  // The names are held through a pointer, so a layer without them carries one pointer instead of
  // two strings.
  struct ColorNames {
    OdString color, book;
  };
  OdDbCopyPtr<ColorNames> m_colorNames;
};
using OdDbLayerTableRecordPtr = OdSmartPtr<OdDbLayerTableRecord>;

class OdDbLayerTable : public OdDbSymbolTable {
 public:
  ODDB_DECLARE_MEMBERS(OdDbLayerTable)
  const char* tableName() const override { return "LAYER"; }
  // Marks each layer in use when an entity of the database (or the current-layer setting) uses it.
  void generateUsageData();
};
using OdDbLayerTablePtr = OdSmartPtr<OdDbLayerTable>;

// ---- Line types ---------------------------------------------------------------------------

class OdDbLinetypeTableRecord : public OdDbSymbolTableRecord {
 public:
  ODDB_DECLARE_MEMBERS(OdDbLinetypeTableRecord)
  struct Dash {
    // A positive length is a drawn dash, a negative one a gap and 0 a dot.
    double length = 0;
    // A bit field, not a plain number: 3 is a text dash (2) whose rotation is absolute (1).
    // shapeIsUprightAt also tests bit 8.
    OdInt16 complexType = 0;   // 74: 2 text, 4 shape, 1 absolute rotation
    OdInt16 shapeNumber = 0;   // 75
    OdDbStub* style = nullptr; // 340
    double scale = 1.0;        // 46
    double rotation = 0;       // 50
    double offsetX = 0, offsetY = 0;  // 44, 45
    OdString text;             // 9
  };

  OdString comments() const { return m_comments; }
  void setComments(const OdString& text) { assertWriteEnabled(); m_comments = text; }
  double patternLength() const { return m_patternLength; }
  // The length is a field of its own and this call leaves the dashes alone, so the caller keeps
  // the two in step. Dashes of 0.5 and -0.25 go with a pattern length of 0.75, the sum of their
  // absolute values.
  void setPatternLength(double length) { assertWriteEnabled(); m_patternLength = length; }
  bool isScaledToFit() const { return m_alignment == 'S'; }
  int numDashes() const { return static_cast<int>(m_dashes.size()); }
  void setNumDashes(int count);
  double dashLengthAt(int index) const { return dash(index).length; }
  void setDashLengthAt(int index, double length);
  OdDbObjectId shapeStyleAt(int index) const { return OdDbObjectId(dash(index).style); }
  // The number is stored signed but read as unsigned, so the upper half of the range survives:
  // 40000 is held as -25536 and the cast gives 40000 again.
  OdUInt16 shapeNumberAt(int index) const { return static_cast<OdUInt16>(dash(index).shapeNumber); }
  OdGeVector2d shapeOffsetAt(int index) const { return OdGeVector2d(dash(index).offsetX, dash(index).offsetY); }
  double shapeScaleAt(int index) const { return dash(index).scale; }
  double shapeRotationAt(int index) const { return dash(index).rotation; }
  // The orientation tests look at single bits of complexType and ignore the text and shape bits,
  // so they can be asked of a plain dash too; with type 0 both answer false.
  bool shapeIsUcsOrientedAt(int index) const { return (dash(index).complexType & 1) != 0; }
  bool shapeIsUprightAt(int index) const { return (dash(index).complexType & 8) != 0; }
  // The text of a text dash (empty for the others).
  OdString textAt(int index) const { return dash(index).text; }
  // Refers to the record's own vector. It must not outlive the record, and references to single
  // dashes go stale when the vector is resized.
  const std::vector<Dash>& dashes() const { return m_dashes; }

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  // The getters that take a dash index all read through this function, so its treatment of an
  // index outside 0 to numDashes() - 1 holds for each of them.
  const Dash& dash(int index) const;
  OdString m_comments;
  // Holds a character code in a 16-bit integer. The default 'A' makes isScaledToFit() false; 'S'
  // makes it true.
  OdInt16 m_alignment = 'A';
  double m_patternLength = 0;
  std::vector<Dash> m_dashes;
};
using OdDbLinetypeTableRecordPtr = OdSmartPtr<OdDbLinetypeTableRecord>;

class OdDbLinetypeTable : public OdDbSymbolTable {
 public:
  ODDB_DECLARE_MEMBERS(OdDbLinetypeTable)
  const char* tableName() const override { return "LTYPE"; }
};
using OdDbLinetypeTablePtr = OdSmartPtr<OdDbLinetypeTable>;

// ---- Text styles --------------------------------------------------------------------------

class OdDbTextStyleTableRecord : public OdDbSymbolTableRecord {
 public:
  ODDB_DECLARE_MEMBERS(OdDbTextStyleTableRecord)
  // A shape file holds shapes rather than a text font (flag 1).
  bool isShapeFile() const { return (m_flags & 1) != 0; }
  void setIsShapeFile(bool shapeFile);
  // This bit 4 is in m_flags. Bit 4 of m_generation means upside down, so the two values must not
  // be mixed up.
  bool isVertical() const { return (m_flags & 4) != 0; }
  void setIsVertical(bool vertical);
  double textSize() const { return m_textSize; }
  // A size of 0, the initial value, means that the style fixes no height and each text brings its
  // own.
  void setTextSize(double size);
  // The width factor; a value not above 0 is stored as 1.
  double xScale() const { return m_xScale; }
  void setXScale(double factor);
  double obliquingAngle() const { return m_oblique; }
  void setObliquingAngle(double angle);
  // The last height used; a value not above 0 raises OdError(eInvalidInput).
  double priorSize() const { return m_priorSize; }
  void setPriorSize(double size);
  // Returns m_generation, not the record's m_flags, despite the similar name. A value of 6 is both
  // backwards and upside down.
  OdUInt8 flagBits() const { return static_cast<OdUInt8>(m_generation); }  // 2 backwards, 4 upside down
  void setFlagBits(OdUInt8 bits) { assertWriteEnabled(); m_generation = bits; }
  bool isBackwards() const { return (m_generation & 2) != 0; }
  bool isUpsideDown() const { return (m_generation & 4) != 0; }
  OdString fileName() const { return m_fileName; }
  void setFileName(const OdString& name) { assertWriteEnabled(); m_fileName = name; }
  OdString bigFontFileName() const { return m_bigFontFileName; }
  void setBigFontFileName(const OdString& name) { assertWriteEnabled(); m_bigFontFileName = name; }
  // The TrueType font description: typeface and its attributes (kept in extended data).
  void font(OdString& typeface, bool& bold, bool& italic, int& charset, int& pitchAndFamily) const;
  // The four attributes end up packed in m_fontFlags, while the typeface has a string of its own
  // beside the font file names.
  void setFont(const OdString& typeface, bool bold, bool italic, int charset, int pitchAndFamily);

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
  void composeForLoad(OdDbDatabase* database) override;

 private:
  double m_textSize = 0, m_xScale = 1, m_oblique = 0, m_priorSize = 0.2;
  OdInt16 m_generation = 0;
  OdString m_fileName, m_bigFontFileName;
  OdString m_typeface;
  // For example, bold with charset 238 and pitch and family 34 packs to 0x200EE22: 0x22, 0xEE00
  // and 0x2000000. Pitch and family must stay within 0 to 255, or it runs into the charset's bits.
  OdInt32 m_fontFlags = 0;  // pitch and family | charset << 8 | italic 0x1000000 | bold 0x2000000
};
using OdDbTextStyleTableRecordPtr = OdSmartPtr<OdDbTextStyleTableRecord>;

class OdDbTextStyleTable : public OdDbSymbolTable {
 public:
  ODDB_DECLARE_MEMBERS(OdDbTextStyleTable)
  const char* tableName() const override { return "STYLE"; }
};
using OdDbTextStyleTablePtr = OdSmartPtr<OdDbTextStyleTable>;

// ---- Views and viewports ------------------------------------------------------------------

// What VIEW and VPORT records share: a view into the drawing.
class OdDbAbstractViewTableRecord : public OdDbSymbolTableRecord {
 public:
  ODDB_DECLARE_MEMBERS(OdDbAbstractViewTableRecord)
  OdGePoint2d centerPoint() const { return m_center; }
  // The centre is a 2D point in the plane of the view, whereas the target is a 3D point in the
  // drawing; moving one does not move the other.
  void setCenterPoint(const OdGePoint2d& p) { assertWriteEnabled(); m_center = p; }
  double height() const { return m_height; }
  void setHeight(double h) { assertWriteEnabled(); m_height = h; }
  double width() const { return m_width; }
  void setWidth(double w) { assertWriteEnabled(); m_width = w; }
  OdGePoint3d target() const { return m_target; }
  void setTarget(const OdGePoint3d& p) { assertWriteEnabled(); m_target = p; }
  OdGeVector3d viewDirection() const { return m_direction; }
  // The vector is stored at the length given, so readers that need a unit direction must normalise
  // it themselves.
  void setViewDirection(const OdGeVector3d& v) { assertWriteEnabled(); m_direction = v; }
  double viewTwist() const { return m_twist; }
  void setViewTwist(double a) { assertWriteEnabled(); m_twist = a; }
  double lensLength() const { return m_lens; }
  double frontClipDistance() const { return m_front; }
  double backClipDistance() const { return m_back; }
  // The tests below pick single bits from this value. A mode of 3 is perspective with front
  // clipping, and since bit 16 is clear the front plane is at the eye.
  OdInt16 viewMode() const { return m_viewMode; }
  bool perspectiveEnabled() const { return (m_viewMode & 1) != 0; }
  bool frontClipEnabled() const { return (m_viewMode & 2) != 0; }
  bool backClipEnabled() const { return (m_viewMode & 4) != 0; }
  // True when the bit is clear, so a mode of 0 also answers true although front clipping is off.
  // Ask frontClipEnabled() first; frontClipDistance() matters when this returns false.
  bool frontClipAtEye() const { return (m_viewMode & 16) == 0; }
  OdInt16 renderMode() const { return m_renderMode; }
  // The view's UCS.
  bool isUcsSavedWithViewport() const { return m_ucsSaved; }
  // Fills the arguments whether or not a UCS was saved: without one, the axes are the default X
  // and Y. Check isUcsSavedWithViewport() to tell the cases apart. The Z axis is not given, being
  // the cross product of the two.
  void getUcs(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis) const {
    origin = m_ucsOrigin; xAxis = m_ucsX; yAxis = m_ucsY;
  }
  double elevation() const { return m_elevation; }

 protected:
  // The fields are protected because the view and viewport records each have DXF functions of
  // their own that work on this shared state.
  OdGePoint2d m_center;
  double m_height = 1, m_width = 1;
  OdGePoint3d m_target;
  OdGeVector3d m_direction{0, 0, 1};
  double m_twist = 0, m_lens = 50, m_front = 0, m_back = 0;
  OdInt16 m_viewMode = 0, m_renderMode = 0;
  bool m_ucsSaved = false;
  OdGePoint3d m_ucsOrigin;
  OdGeVector3d m_ucsX{1, 0, 0}, m_ucsY{0, 1, 0};
  double m_elevation = 0;
};

// Adds no fields to the shared view. Bit 1 of m_flags means paper space here, but frozen for a
// layer and shape file for a text style: the meaning of the flags depends on the record type.
class OdDbViewTableRecord : public OdDbAbstractViewTableRecord {
 public:
  ODDB_DECLARE_MEMBERS(OdDbViewTableRecord)
  bool isPaperspaceView() const { return (m_flags & 1) != 0; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
};
using OdDbViewTableRecordPtr = OdSmartPtr<OdDbViewTableRecord>;

class OdDbViewTable : public OdDbSymbolTable {
 public:
  ODDB_DECLARE_MEMBERS(OdDbViewTable)
  const char* tableName() const override { return "VIEW"; }
};
using OdDbViewTablePtr = OdSmartPtr<OdDbViewTable>;

// A tiled screen is described by several records with the same name, so a name does not identify
// one viewport. Two tiles side by side would be (0,0) to (0.5,1) and (0.5,0) to (1,1).
class OdDbViewportTableRecord : public OdDbAbstractViewTableRecord {
 public:
  ODDB_DECLARE_MEMBERS(OdDbViewportTableRecord)
  // The viewport's place on the screen (0..1 in both directions).
  OdGePoint2d lowerLeftCorner() const { return m_lowerLeft; }
  OdGePoint2d upperRightCorner() const { return m_upperRight; }
  OdGePoint2d snapBase() const { return m_snapBase; }
  OdGeVector2d snapIncrements() const { return m_snapSpacing; }
  OdGeVector2d gridIncrements() const { return m_gridSpacing; }
  double snapAngle() const { return m_snapAngle; }
  OdInt16 circleSides() const { return m_circleSides; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  // The initial corners cover the whole screen, which suits a drawing with a single viewport.
  OdGePoint2d m_lowerLeft{0, 0}, m_upperRight{1, 1}, m_snapBase;
  OdGeVector2d m_snapSpacing{1, 1}, m_gridSpacing{1, 1};
  double m_snapAngle = 0, m_aspect = 1;
  OdInt16 m_circleSides = 1000;
};
using OdDbViewportTableRecordPtr = OdSmartPtr<OdDbViewportTableRecord>;

class OdDbViewportTable : public OdDbSymbolTable {
 public:
  ODDB_DECLARE_MEMBERS(OdDbViewportTable)
  const char* tableName() const override { return "VPORT"; }
  // The "*Active" record (the first of that name), or null.
  OdDbObjectId getActiveViewportId() const;
};
using OdDbViewportTablePtr = OdSmartPtr<OdDbViewportTable>;

// ---- UCS, registered applications ---------------------------------------------------------

class OdDbUCSTableRecord : public OdDbSymbolTableRecord {
 public:
  ODDB_DECLARE_MEMBERS(OdDbUCSTableRecord)
  OdGePoint3d origin() const { return m_origin; }
  void setOrigin(const OdGePoint3d& p) { assertWriteEnabled(); m_origin = p; }
  OdGeVector3d xAxis() const { return m_x; }
  OdGeVector3d yAxis() const { return m_y; }
  // The axes are set one at a time and neither call checks them against each other. The caller
  // must set both so that they end up perpendicular and of unit length.
  void setXAxis(const OdGeVector3d& v) { assertWriteEnabled(); m_x = v; }
  void setYAxis(const OdGeVector3d& v) { assertWriteEnabled(); m_y = v; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdGePoint3d m_origin;
  // Z is not stored, as it follows from X cross Y; the defaults give (0, 0, 1).
  OdGeVector3d m_x{1, 0, 0}, m_y{0, 1, 0};
};
using OdDbUCSTableRecordPtr = OdSmartPtr<OdDbUCSTableRecord>;

class OdDbUCSTable : public OdDbSymbolTable {
 public:
  ODDB_DECLARE_MEMBERS(OdDbUCSTable)
  const char* tableName() const override { return "UCS"; }
};
using OdDbUCSTablePtr = OdSmartPtr<OdDbUCSTable>;

// Has no fields of its own: the inherited name is the content, as it registers the application
// under which extended data is attached to objects.
class OdDbRegAppTableRecord : public OdDbSymbolTableRecord {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRegAppTableRecord)
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
};
using OdDbRegAppTableRecordPtr = OdSmartPtr<OdDbRegAppTableRecord>;

class OdDbRegAppTable : public OdDbSymbolTable {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRegAppTable)
  const char* tableName() const override { return "APPID"; }
};
using OdDbRegAppTablePtr = OdSmartPtr<OdDbRegAppTable>;

// ---- Dimension styles ---------------------------------------------------------------------

class OdDbDimStyleTableRecord : public OdDbSymbolTableRecord {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDimStyleTableRecord)
  // The value of a dimension variable by its group code (see OdDbDimVars), or null when the
  // style does not set it.
  const OdDbDxfGroup* dimVar(int code) const;
  // Pointers obtained from dimVar() should be used before this call, since a vector that grows
  // moves its elements.
  void setDimVar(const OdDbDxfGroup& value);
  const std::vector<OdDbDxfGroup>& dimVars() const { return m_vars; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  // Keeping DXF groups instead of one field per variable lets a variable that is absent be told
  // from one set to 0.
  std::vector<OdDbDxfGroup> m_vars;
};
using OdDbDimStyleTableRecordPtr = OdSmartPtr<OdDbDimStyleTableRecord>;

class OdDbDimStyleTable : public OdDbSymbolTable {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDimStyleTable)
  const char* tableName() const override { return "DIMSTYLE"; }
  // This is the one table declared here with DXF functions of its own; the others override just
  // tableName() and leave the fields to the base class.
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
};
using OdDbDimStyleTablePtr = OdSmartPtr<OdDbDimStyleTable>;
