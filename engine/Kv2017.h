// CKv2017: the conversion engine. One object per run, created by the run driver after the
// parameters are read; the driver copies the settings into it, sets Ready, and then calls
// OpenInputFile, Convert (or ConvertMySQL) and CloseInputFile. The object is destroyed before
// the kit is shut down.
#pragma once

#include <string>
#include <vector>

#include "common/BlockAttributeOverride.h"
#include "kit/kernel/OdAnsiString.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"
#include "kit/kernel/OdaCommon.h"

class CKv2017 {
 public:
  CKv2017();
  ~CKv2017();
  CKv2017(const CKv2017&) = delete;
  CKv2017& operator=(const CKv2017&) = delete;

  // Set by the caller once the settings are copied; Convert and ConvertMySQL refuse to work
  // (-666) while it is false.
  bool Ready = false;

  // ---- The run -----------------------------------------------------------------------------
  // Opens or imports the input into the current database (DWG and DXF output are written here).
  // 0 when a conversion may follow; any other value says why not.
  int OpenInputFile(const OdString& inputName);
  // Converts the open drawing by the output format. 0 or more on success, negative on failure.
  int Convert();
  // Checks the ready flag and the database only; converts nothing.
  int ConvertMySQL();
  // Releases the database when release is true; result 0.
  int CloseInputFile(bool release);

  // ---- Names and paths ---------------------------------------------------------------------
  int SetInputName(const OdString& name);
  int SetOutputName(const OdString& name);
  OdString GetInputName() const { return m_inputName; }
  OdString GetOutputName() const { return m_outputName; }
  void SetCompareFile(const OdString& name) { m_compareFile = name; }
  bool HasCompareFile() const { return !m_compareFile.isEmpty(); }
  OdString GetCompareFile() const { return m_compareFile; }
  int SetCTBName(const OdString& name);
  int SetCSVName(const OdString& name);
  int SetXrefPath(const OdString& path);
  int SetFontPath(const OdString& path);
  bool GetFontPath(OdString& path) const;
  OdString GetXrefPath() const { return m_xrefPath; }
  int SetLayoutName(const OdString& name);
  int SetViewName(const OdString& name);
  void SetDefaultFont(const OdString& font);
  void SetDefaultItalicFont(const OdString& font);
  OdAnsiString GetDefaultFont() const { return m_defaultFont; }
  OdAnsiString GetDefaultItalicFont() const { return m_defaultItalicFont; }
  void SetBlankAttributes(const OdString& text);
  void SetJsonParameters(const std::string& text) { m_jsonParameters = text; }
  void SetRegex(const std::string& text) { m_regex = text; }
  void SetBlockAttributeList(const BlockAttributeOverrideList& list) { m_blockAttributes = list; }

  // ---- Layer, block and attribute lists ----------------------------------------------------
  void SetRoomLayers(const OdString& text);
  void SetTextLayers(const OdString& text) { m_textLayers = text; }
  void SetBlockLayers(const OdString& text) { m_blockLayers = text; }
  void SetAttributeLayers(const OdString& text);
  void SetHandleLayers(const OdString& text) { m_handleLayers = text; }
  void SetBlocksOff(const OdString& text);
  void SetOffLayers(const OdString& text);
  void SetOnLayers(const OdString& text);
  void SetPartOffLayers(const OdString& text);
  void SetPartOnLayers(const OdString& text);
  int SetBlockName(const OdString& text);
  int SetBlockNameLayer(const OdString& text);
  int SetAttributeKey(const OdString& text);
  int SetAttributeName(const OdString& text);
  int SetSolidHatch(const OdString& text);

  // ---- Output ------------------------------------------------------------------------------
  void SetTreatAs(int code) { m_treatAs = code; }
  int SetOutputFormat(int code);
  void SetRasterSvgz(int value);
  void SetRasterSvg(int value) { m_rasterSvg = value != 0; }
  void SetOrientation(int value) { m_orientation = value; }
  int SetWidth(OdInt64 width);
  int SetHeight(OdInt64 height);
  void SetLineWeightMinimum(double value);
  void SetLineWidthScale(double value);
  void SetLineTypeScale(double value) { m_lineTypeScale = value; }
  void SetThumbnailLineWeightMinimum(double value) { m_thumbnailLineWeightMinimum = value; }
  void SetPaperSize(int value) { m_paperSize = value; }
  void SetPaperMode(int value) { m_paperMode = value; }
  int SetBackground(int value);
  int SetBlackWhite(int value);
  int SetGreyscale(int value);
  int SetSpaceMode(int value);
  int SetUnits(int code);
  int SetAutoTrim(bool value);
  int SetTextScaling(bool value);
  void SetFontSizeMinimum(double value) { m_fontSizeMinimum = value; }
  void SetHandleBased(bool value) { m_handleBased = value; }
  void SetListArea(bool value) { m_listArea = value; }
  void SetMargin(int value) { m_margin = value; }
  int SetCSVOutput();
  int SetIncludeAllLayers();
  int SetVersion(int value);
  int SetPrecision(int value);
  void SetPostfix();
  int SetRepositoryMode();
  bool GetRepositoryMode() const { return m_repositoryMode; }
  void SetBreakByLayer(int value);
  void SetJSUnicode();
  int SetDPI(int value);
  void SetNoBlocks() { m_blocksOn = false; }
  int SetZoomExtents();
  void SetInvisibleAttributes(int mode);
  void SetProcessUninitializedLayouts(bool value) { m_processUninitializedLayouts = value; }
  int SetListViews();
  void SetSvgTolerance(double value);
  void SetNetwork();
  void SetStrokeText() { m_strokeText = true; }
  void SetBrightness(double value) { m_brightness = value; }
  void SetSaveDxf(int value) { m_saveDxf = value; }
  void SetSaveDwg(int value) { m_saveDwg = value; }
  void SetUnified(int value) { m_unified = value; }
  void SetPageNumber(int value);
  void SetSheetTemplate(int value) { m_sheetTemplate = value; }
  void SetHandleAllLayers() { m_handleAllLayers = true; }
  void SetTooltips() { m_tooltips = true; }
  void SetCheckClosed() { m_checkClosed = true; }
  void SetTextOnly() { m_textOnly = true; }
  void SetPointsAsCircles(int value) { m_pointsAsCircles = value; }
  void SetSplitX(bool value) { m_splitX = value; }

  // ---- Watermark ---------------------------------------------------------------------------
  void SetWatermarkContents(const OdString& text) { m_watermarkContents = text; }
  void SetWatermarkSize(double value) { m_watermarkSize = value; }
  void SetWatermarkX(const std::string& text) { m_watermarkX = text; }
  void SetWatermarkY(const std::string& text) { m_watermarkY = text; }
  void SetWatermarkAngle(double radians) { m_watermarkAngle = radians; }
  void SetWatermarkTextStyle(const std::string& text) { m_watermarkTextStyle = text; }
  void SetWatermarkAnchor(const std::string& text) { m_watermarkAnchor = text; }
  void SetWatermarkLayout(const std::string& text) { m_watermarkLayout = text; }
  void SetWatermarkColor(int index) { m_watermarkColor = index; }
  void SetWatermarkRGB(const std::string& text) { m_watermarkRGB = text; }

 private:
  OdString m_inputName, m_outputName, m_compareFile, m_ctbName, m_csvName, m_xrefPath, m_fontPath;
  OdString m_layoutName, m_viewName, m_blankAttributes;
  OdAnsiString m_defaultFont, m_defaultItalicFont;
  std::string m_jsonParameters, m_regex;
  BlockAttributeOverrideList m_blockAttributes;
  OdString m_roomLayers, m_textLayers, m_blockLayers, m_attributeLayers, m_handleLayers;
  OdString m_blocksOff, m_offLayers, m_onLayers, m_partOffLayers, m_partOnLayers;
  OdString m_blockName, m_blockNameLayer, m_attributeKey, m_solidHatch;
  std::vector<std::string> m_offLayerNames, m_onLayerNames, m_partOffLayerNames, m_partOnLayerNames;
  std::vector<std::string> m_solidHatchNames;
  OdStringArray m_blockNameLayerNames;
  int m_treatAs = 0, m_outputFormat = 0, m_orientation = -1, m_paperSize = 0, m_paperMode = 0;
  bool m_rasterSvg = false, m_rasterSvgz = false;
  OdInt64 m_requestedWidth = 0, m_requestedHeight = 0, m_width = 0, m_height = 0;
  double m_lineTypeScale = 1.0, m_thumbnailLineWeightMinimum = 0.02, m_fontSizeMinimum = 0.0;
  int m_background = 255, m_spaceMode = 0, m_units = 0, m_version = 0, m_precision = 2, m_margin = 18;
  double m_unitsPerInch = 1.0;
  bool m_blackWhite = false, m_greyscale = false, m_autoTrim = false, m_textScaling = true;
  bool m_handleBased = false, m_listArea = false, m_csvOutput = false, m_postfix = false;
  bool m_repositoryMode = false, m_jsUnicode = false, m_blocksOn = true, m_zoomExtents = false;
  bool m_processUninitializedLayouts = true, m_listViews = false, m_svgToleranceGiven = false;
  bool m_strokeText = false, m_handleAllLayers = false, m_tooltips = false, m_checkClosed = false;
  bool m_textOnly = false, m_splitX = false;
  int m_breakByLayer = 0, m_dpi = 0, m_saveDxf = 0, m_saveDwg = 0, m_unified = 0, m_pageNumber = 0;
  int m_sheetTemplate = 0, m_pointsAsCircles = 0;
  double m_svgTolerance = 0.1, m_brightness = 0.0;
  OdString m_watermarkContents;
  double m_watermarkSize = 0.0, m_watermarkAngle = 0.0;
  std::string m_watermarkX, m_watermarkY, m_watermarkTextStyle, m_watermarkAnchor, m_watermarkLayout;
  std::string m_watermarkRGB;
  int m_watermarkColor = 7;
};
