// OdDbMText: multiline text with inline formatting codes.
#pragma once

#include <vector>

#include "kit/db/DbEntity.h"

class OdDbMText : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbMText)
  enum AttachmentPoint {
    kTopLeft = 1, kTopCenter = 2, kTopRight = 3, kMiddleLeft = 4, kMiddleCenter = 5, kMiddleRight = 6,
    kBottomLeft = 7, kBottomCenter = 8, kBottomRight = 9
  };
  enum FlowDirection { kLtoR = 1, kRtoL = 2, kTtoB = 3, kBtoT = 4, kByStyle = 5 };
  enum ColumnType { kNoColumns = 0, kStaticColumns = 1, kDynamicColumns = 2 };

  OdGePoint3d location() const { return m_location; }
  void setLocation(const OdGePoint3d& p) { assertWriteEnabled(); m_location = p; }
  // The text height; a value not above 0 raises OdError(eInvalidInput).
  double textHeight() const { return m_textHeight; }
  void setTextHeight(double height);
  // The width of the reference rectangle (0: no wrapping).
  double width() const { return m_width; }
  void setWidth(double width) { assertWriteEnabled(); m_width = width; }
  // The height of the text as laid out (the file's value, 0 when unknown).
  double actualHeight() const { return m_actualHeight; }
  double actualWidth() const { return m_actualWidth; }
  double height() const { return m_actualHeight; }
  AttachmentPoint attachment() const { return static_cast<AttachmentPoint>(m_attachment); }
  // An attachment outside 1..9 raises OdError(eInvalidInput).
  void setAttachment(AttachmentPoint attachment);
  // The column (0 left, 1 centre, 2 right) and row (3 top, 2 middle, 1 bottom) of the
  // attachment; setting one keeps the other. Values outside those raise OdError(eInvalidInput).
  OdDb::TextHorzMode horizontalMode() const;
  void setHorizontalMode(OdDb::TextHorzMode mode);
  OdDb::TextVertMode verticalMode() const;
  void setVerticalMode(OdDb::TextVertMode mode);
  FlowDirection flowDirection() const { return static_cast<FlowDirection>(m_flow); }
  // The contents with formatting codes, and as plain text (codes resolved, paragraphs as
  // line breaks).
  OdString contents() const { return m_contents; }
  void setContents(const OdString& text) { assertWriteEnabled(); m_contents = text; }
  OdString text() const;
  static OdString plainText(const OdString& contents);
  // The direction of the text's x axis (world coordinates) and the rotation it gives in the
  // text's plane.
  OdGeVector3d direction() const { return m_direction; }
  void setDirection(const OdGeVector3d& v) { assertWriteEnabled(); m_direction = v; }
  double rotation() const;
  void setRotation(double angle);
  OdGeVector3d normal() const { return m_normal; }
  void setNormal(const OdGeVector3d& n) { assertWriteEnabled(); m_normal = n; }
  OdDbObjectId textStyle() const;
  void setTextStyle(OdDbObjectId id) { assertWriteEnabled(); m_style = id.stub(); }
  OdInt16 lineSpacingStyle() const { return m_spacingStyle; }  // 1 at least, 2 exactly
  double lineSpacingFactor() const { return m_spacingFactor; }
  void setLineSpacingFactor(double factor);
  // Background fill (90: 1 fill colour, 2 the drawing's background, 16 text frame).
  bool backgroundFillOn() const { return (m_bgFlags & 1) != 0; }
  void setBackgroundFill(bool on);
  bool useBackgroundColorOn() const { return (m_bgFlags & 2) != 0; }
  void setUseBackgroundColor(bool on);
  bool showBorders() const { return (m_bgFlags & 16) != 0; }
  OdCmColor getBackgroundFillColor() const { return OdCmColor(m_bgColor); }
  void setBackgroundFillColor(const OdCmColor& color);
  double getBackgroundScaleFactor() const { return m_bgScale; }
  OdCmTransparency getBackgroundTransparency() const { return m_bgTransparency; }
  ColumnType getColumnType() const { return static_cast<ColumnType>(m_columnType); }
  OdInt16 getColumnCount() const { return m_columnCount; }
  double getColumnWidth() const { return m_columnWidth; }
  double getColumnGutterWidth() const { return m_columnGutter; }
  // Dynamic columns that all take the defined height (true) or each its own (false).
  bool getColumnAutoHeight() const { return m_columnAutoHeight; }
  // Columns that run from right to left.
  bool getColumnFlowReversed() const { return m_columnFlowReversed; }
  // The heights of dynamic columns with manual heights, column by column (the last one is 0:
  // it takes the rest); empty otherwise.
  const std::vector<double>& columnHeights() const { return m_columnHeights; }
  double getColumnHeight(int index) const {
    return index >= 0 && index < static_cast<int>(m_columnHeights.size()) ? m_columnHeights[index] : 0.0;
  }
  // Files before 2018 keep each column after the first in an MTEXT of its own, which this one
  // names (its extended data): the number of those entities, 0 when the text holds all columns.
  int linkedColumnCount() const { return m_linkedColumns; }
  // An entity holding such a further column: the width it wraps at, that of the columns of the
  // text naming it (its own reference width is the width of all columns); 0 for other texts.
  double linkedColumnWidth() const { return m_linkedColumnWidth; }
  // Once the drawing is read: the texts this one names as its further columns learn the column
  // width.
  void composeForLoad(OdDbDatabase* database) override;
  // The height of the text's columns as set (46), 0 when not set.
  double definedHeight() const { return m_definedHeight; }
  // The four corners of the text's box (see odDbSetTextBoundsFn).
  void getBoundingPoints(OdGePoint3dArray& points) const;
  OdResult transformBy(const OdGeMatrix3d& xform) override;

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  OdGePoint3d m_location;
  OdGeVector3d m_direction{1, 0, 0}, m_normal{0, 0, 1};
  OdString m_contents;
  double m_textHeight = 0.2, m_width = 0, m_actualWidth = 0, m_actualHeight = 0, m_definedHeight = 0;
  double m_spacingFactor = 1, m_bgScale = 1.5, m_columnWidth = 0, m_columnGutter = 0;
  OdDbStub* m_style = nullptr;
  void readEmbeddedColumns(const OdDbDxfItem& item, double& totalWidth);
  void readXDataColumns();
  OdCmEntityColor m_bgColor;
  OdCmTransparency m_bgTransparency;
  OdInt32 m_bgFlags = 0;
  OdInt16 m_attachment = kTopLeft, m_flow = kLtoR, m_spacingStyle = 1;
  OdInt16 m_columnType = 0, m_columnCount = 0;
  // Where the column data came from: the column groups (written back as typed groups), the
  // embedded object of newer files or the extended data (both kept as read and written back so).
  enum ColumnSource : OdInt8 { kColumnsFromGroups = 0, kColumnsFromEmbeddedObject, kColumnsFromXData };
  OdInt8 m_columnSource = kColumnsFromGroups;
  bool m_columnAutoHeight = false, m_columnFlowReversed = false;
  int m_linkedColumns = 0;
  std::vector<OdUInt64> m_linkedHandles;  // the handles of the entities of the further columns
  double m_linkedColumnWidth = 0;
  std::vector<double> m_columnHeights;
  bool m_hasRotation = false;
  double m_rotationRead = 0;
};
using OdDbMTextPtr = OdSmartPtr<OdDbMText>;
