// CKv2017: the conversion engine. One object per run, created by the run driver after the
// parameters are read; the driver copies the settings into it, sets Ready, and then calls
// OpenInputFile, Convert (or ConvertMySQL) and CloseInputFile. The object is destroyed before
// the kit is shut down; its destructor releases every kit object the run still holds.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "common/BlockAttributeOverride.h"
#include "common/BoundingBox.h"
#include "common/RunLimits.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/ResBuf.h"
#include "kit/ge/GeExtents.h"
#include "kit/gi/GiCommon.h"
#include "kit/kernel/OdAnsiString.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"
#include "kit/kernel/OdaCommon.h"

class TRANS_BASE2;
class OdDbLayout;
class OdDbBlockTableRecord;

// Result codes of the engine's operations.
enum EngineResult {
  kEngineOk = 0,
  kEngineNamesEqual = -100,          // input and output are the same file
  kEngineNotReady = -666,            // Ready not set; also: nothing to process
  kEngineNoInput = -667,             // no drawing is open
  kEngineWriterRefused = -670,       // the writer could not begin its output
  kEngineNoLayout = -672,            // first-layout mode without a non-empty layout
  kEngineUnsupportedOutput = -1000,  // the output format has no converter
  kEngineUnsupportedInput = -1001,   // the input's kind is not known
  kEngineSameFormat = -1002,         // DWG or DXF output of a drawing of that format
  kEngineUnreadableDrawing = -1012,  // every read attempt failed
  kEngineViewSetupFailed = -2002,    // a view could not be set up
  kEngineViewNotWritten = -2020,     // the writer failed to write a view
  kEngineKitError = -3000,
  kEngineRunLimit = -3100,           // the drawing or its output passed a limit of the run
  kEngineOutOfMemory = -3101,        // memory ran out           // the kit raised an error the engine did not expect
};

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
  // Opens or imports the input into the current database (DWG and DXF outputs are written
  // here). 0 when a conversion may follow; any other value says why not. A kit error is
  // reported ("Teigha Error: ") and gives a negative result with every kit object released.
  int OpenInputFile(OdString inputName);
  // Converts the open drawing by the output format: 0 on success, negative on failure. A kit
  // error is reported as by OpenInputFile.
  int Convert();
  // Checks the ready flag and the drawing only; converts nothing.
  int ConvertMySQL();
  // Releases the drawing when release is not 0; result 0.
  int CloseInputFile(int release);
  // Reads a DWG or DXF file into the database pointer (normal read, recovery, then a read of a
  // private copy). 0 when the pointer holds a drawing afterwards, -1012 when all reads failed.
  int OpenDwgFile(const OdString& fileName, OdDbDatabasePtr& database);
  // Writes the current drawing as DWG (dxf 0) or DXF (dxf 1) under the output name with its
  // extension replaced; version 0: the version the file was read in.
  int SaveAs(int dxf, int version);
  int SaveAsDxf(int version) { return SaveAs(1, version); }
  int SaveAsDwg(int version) { return SaveAs(0, version); }
  // A vector conversion whose result is the writer's text kept in memory.
  std::string ConvertToVectorString(int formatCode, bool closeDatabase);
  // Removes a trailing extension from a file name (only from its last path component).
  int StripExt(OdString& name, const OdString& extension);
  // Whether a layer of this name is in the layer list (letter case ignored).
  bool CheckLayerName(const OdString& name) const;
  // Follows the external references of a drawing (no step of a run calls it).
  int ExamineXref(int level, OdString blockName, OdString path, OdString parentName);

  // ---- Drawing compare (engine/compare) ------------------------------------------------------
  // Marks in the base drawing how it differs from the compare drawing (compare layers, copies of
  // added and changed entities, CompareResults). 0; -2020 when the compare layers cannot be
  // made; -1 when the drawings are not versions of one another.
  int CreateCompare(OdDbDatabasePtr compareDatabase, OdDbDatabasePtr baseDatabase);
  // Reads the named drawing (enclosing double quotes removed) and compares the current drawing
  // with it. 0 when compared; 1 when that drawing cannot be read or the compare failed.
  int CompareWithDrawing(OdString compareName);

  // ---- Vector conversion -------------------------------------------------------------------
  int ConvertToVector(int formatCode, bool closeDatabase, bool keepInMemory);
  int SetUpConversion();
  int ProcessView(const OdString& name, int kind, bool firstOutput);
  int ConvertToVectorByView(const OdString& name);
  int CalculateDrawingExtents();
  int SetView();
  void SetPageSize(double dx, double dy);
  void ProcessModelSpace(const OdString& viewName);
  bool IsModelSpaceEmpty();
  void ProcessPaperSpace(OdString layoutName);
  void InitializeView(OdDbLayout* layout, OdDbBlockTableRecord* block);
  bool IsPaperSpaceEmpty();
  bool IsLayoutEmpty(const OdString& layoutName);
  bool CheckPaperSpaceViewports();
  bool RecalculateDWGExtents(OdGeExtents3d& target, const OdGeExtents3d& reference, const OdGeExtents3d& content);

  // ---- Raster conversion -------------------------------------------------------------------
  int ConvertToRaster(int formatCode, bool releaseDatabase, bool imageToMemory);

  // ---- Pre-processing and the steps around the views ---------------------------------------
  int PreprocessFile(OdDbDatabasePtr database);
  int DefineDefaultFont();
  int ProcessCustomerWatermark(OdDbDatabasePtr database, const OdString& viewName);
  int ProcessGeoData();
  int VerifyFonts();
  int ListFonts();
  int CreateCSVFile(OdDbDatabasePtr database, const OdString& name);

  // ---- Pre-processing, listings, layer states and database edits -------------------------------
  // Writes the polyline lines of the entities the iterator delivers, descending into block
  // references with the product of their x and y scales.
  int OutputCSVBlock(std::ostream& file, OdDbObjectIteratorPtr iterator, double areaScale);
  // For a PDF import result from 1 to 7: its message, then the kit's error; other codes return.
  static void pdf_error_func(int code);
  // Replaces DGN level names or numbers in a ";" list by the names of the layers in use that
  // the import made of them; false (nothing changed) for an empty list.
  bool ProcessLevelNames(OdString& list);
  // Whether the layer exists, is on and is not frozen; switching a layer on or off.
  bool GetLayerStatus(const OdString& name);
  void SetLayerStatus(const OdString& name, bool on);
  // Boxes of the entities on the border layers of sizes A to D inside the block; the number of
  // sizes found.
  int CalculateBorderExtents(const OdDbBlockTableRecord* block, bool& foundA, OdGeExtents3d& boxA, bool& foundB,
                             OdGeExtents3d& boxB, bool& foundC, OdGeExtents3d& boxC, bool& foundD,
                             OdGeExtents3d& boxD);
  int SetLayersOff(const OdStringArray& names);
  int SetLayersOn(const OdStringArray& names);
  int SetAllLayersOff();
  int SetAllLayersOn();
  // The DGN sheet template of the imported drawing: pen widths and the figure border. 0, or
  // -665, -668, -669 when opening must end.
  int ProcessSheetTemplate();
  // Reads a DGN pen table; a table that maps every colour to 0 switches black and white on.
  void ImportDGNPenTable(const std::string& fileName);
  // The name shown for an anonymous block's stand-in, reversed (no step of a run uses it).
  OdString getAnonymousBlockName(const OdDbBlockTableRecord* block) const;
  void dumpResBuf(const OdResBuf* chain) const;
  // The block-name filter as text, and one more name for it and BlockNameList.
  OdString GetBlockNameText() const { return m_blockName; }
  void AppendBlockNameFilter(const OdString& name);
  const OdStringArray& GetBlockNameLayerList() const { return m_blockNameLayerList; }
  bool GetBlackWhite() const { return m_blackWhite; }

  // ---- Names and paths ---------------------------------------------------------------------
  int SetInputName(const OdString& name);
  int SetInputName(const char* name);
  int SetOutputName(const OdString& name);
  int SetOutputName(const char* name);
  OdString GetInputName() const { return m_inputName; }
  OdString GetOutputName() const { return m_outputName; }
  void SetInputDirectory(const char* folder);
  void SetOutputDirectory(const char* folder);
  void SetCompareFile(const OdString& name) { m_compareFile = name; }
  bool HasCompareFile() const { return !m_compareFile.isEmpty(); }
  OdString GetCompareFile() const { return m_compareFile; }
  int SetCTBName(const OdString& name);
  int SetCSVName(const OdString& name);
  int SetCSVName(const char* name);
  bool IsCSVNameEmpty() const { return m_csvName.isEmpty(); }
  OdString GetCSVName() const { return m_csvName; }
  int SetXrefPath(const OdString& path);
  int SetFontPath(const OdString& path);
  bool GetFontPath(OdString& path) const;
  OdString GetXrefPath() const { return m_xrefPath; }
  int SetLayoutName(const OdString& name);
  int SetLayoutName(const char* name);
  OdString GetLayoutName() const { return m_layoutName; }
  int SetViewName(const OdString& name);
  int SetViewName(const char* name);
  OdString GetViewName() const { return m_viewName; }
  void SetDefaultFont(const OdString& font);
  void SetDefaultItalicFont(const OdString& font);
  OdAnsiString GetDefaultFont() const { return m_defaultFont; }
  OdAnsiString GetDefaultItalicFont() const { return m_defaultItalicFont; }
  void SetBlankAttributes(const OdString& text);
  bool HasBlankAttributes() const { return !m_blankAttributes.isEmpty(); }
  OdString GetBlankAttributes() const { return m_blankAttributes; }
  void SetJsonParameters(const std::string& text) { m_jsonParameters = text; }
  std::string GetJsonParameters() const { return m_jsonParameters; }
  void SetRegex(const std::string& text) { m_regex = text; }
  std::string GetRegex() const { return m_regex; }
  void SetBlockAttributeList(const BlockAttributeOverrideList& list) { m_blockAttributes = list; }
  const BlockAttributeOverrideList& GetBlockAttributeList() const { return m_blockAttributes; }

  // ---- Layer, block and attribute lists ----------------------------------------------------
  void SetRoomLayers(const OdString& text);
  OdString GetRoomLayers() const { return m_roomLayers; }
  void SetTextLayers(const OdString& text) { m_textLayers = text; }
  OdString GetTextLayers() const { return m_textLayers; }
  void SetBlockLayers(const OdString& text) { m_blockLayers = text; }
  OdString GetBlockLayers() const { return m_blockLayers; }
  void SetAttributeLayers(const OdString& text);
  OdString GetAttributeLayers() const { return m_attributeLayers; }
  int SetHandleLayers(const OdString& text);
  OdString GetHandleLayers() const { return m_handleLayers; }
  bool HasHandleLayers() const { return !m_handleLayers.isEmpty(); }
  void SetBlocksOff(const OdString& text);
  void SetBlocksOffVector(const OdString& text);
  void SetOffLayers(const OdString& text);
  void SetOnLayers(const OdString& text);
  void SetPartOffLayers(const OdString& text);
  void SetPartOnLayers(const OdString& text);
  const std::vector<std::string>& GetOffLayerNames() const { return m_offLayerNames; }
  const std::vector<std::string>& GetOnLayerNames() const { return m_onLayerNames; }
  const std::vector<std::string>& GetPartOffLayerNames() const { return m_partOffLayerNames; }
  const std::vector<std::string>& GetPartOnLayerNames() const { return m_partOnLayerNames; }
  OdString GetOffLayers() const { return m_offLayers; }
  OdString GetOnLayers() const { return m_onLayers; }
  int SetBlockName(const OdString& text);
  bool IsBlockNameEmpty() const { return m_blockName.isEmpty(); }
  int SetBlockNameLayer(const OdString& text);
  bool IsBlockNameLayerEmpty() const { return m_blockNameLayer.isEmpty(); }
  int SetAttributeKey(const OdString& text);
  int SetAttributeName(const OdString& text);
  bool HasAttributeNames() const;
  int SetSolidHatch(const OdString& text);
  OdString GetSolidHatch() const { return m_solidHatch; }
  const OdStringArray& GetSolidHatchList() const { return m_solidHatchList; }
  int SetOutputLayerOff(const OdString& name);

  // ---- Switches ----------------------------------------------------------------------------
  void SetInvisibleAttributes(int mode);
  bool GetInvisibleAttributes() const;
  void SetJSUnicode();
  bool GetJSUnicode() const { return m_jsUnicode; }
  void SetPostfix();
  bool GetPostfix() const { return m_postfix; }
  void SetBreakByLayer(int value);
  int SetRepositoryMode();
  bool GetRepositoryMode() const { return m_repositoryMode; }
  void SetHandleAllLayers() { m_handleAllLayers = true; }
  bool GetHandleAllLayers() const { return m_handleAllLayers; }
  // The bounds of the run's work, handed to the writer.
  void SetRunLimits(const RunLimits& limits) { m_limits = limits; }
  const RunLimits& GetRunLimits() const { return m_limits; }
  void SetTooltips() { m_tooltips = true; }
  bool GetTooltips() const { return m_tooltips; }
  void SetCheckClosed() { m_checkClosed = true; }
  bool GetCheckClosed() const { return m_checkClosed; }
  void SetTextOnly() { m_textOnly = true; }
  bool GetTextOnly() const { return m_textOnly; }
  int SetListViews();
  bool GetListViews() const { return m_listViews; }
  int SetIncludeAllLayers();
  bool GetIncludeAllLayers() const;
  void SetRasterSvg(int value) { m_rasterSvg = value != 0; }
  void SetRasterSvgz(int value);
  bool GetRasterSvg() const { return m_rasterSvg; }
  bool GetRasterSvgz() const { return m_rasterSvgz; }
  int SetAutoTrim(bool value);
  int SetCSVOutput();
  bool GetCSVOutput() const { return m_csvOutput; }
  int SetTextScaling(bool value);
  int SetZoomExtents();
  void SetZoomToHeader() { m_zoomToHeader = true; }
  void SetNoBlocks() { m_blocksOn = false; }
  void SetProcessUninitializedLayouts(bool value) { m_processUninitializedLayouts = value; }
  int SetBlackWhite(int value);
  int SetBlackWhite() { return SetBlackWhite(1); }
  int SetGreyscale(int value);
  void SetSaveDxf(int value) { m_saveDxf = value != 0; }
  bool GetSaveDxf() const { return m_saveDxf; }
  void SetSaveDwg(int value) { m_saveDwg = value != 0; }
  bool GetSaveDwg() const { return m_saveDwg; }
  void SetUnified(int value) { m_unified = value != 0; }
  bool GetUnified() const { return m_unified; }
  void SetHandleBased(bool value) { m_handleBased = value; }
  bool GetHandleBased() const { return m_handleBased; }
  void SetListArea(bool value) { m_listArea = value; }
  bool GetListArea() const { return m_listArea; }
  void SetStrokeText() { m_strokeText = true; }
  bool GetStrokeText() const { return m_strokeText; }
  void SetSplitX(bool value) { m_splitX = value; }
  bool GetSplitX() const { return m_splitX; }
  void SetSlOption() { m_slOption = true; }
  bool GetSlOption() const { return m_slOption; }
  void SetViewResetFlag(bool value) { m_viewResetFlag = value; }
  bool GetViewResetFlag() const { return m_viewResetFlag; }
  void SetVerbose(int value);
  void SetNetwork();

  // ---- Numbers, codes and sizes --------------------------------------------------------------
  void SetPageNumber(int value);
  int GetPageNumber() const { return m_pageNumber; }
  void SetBrightness(double value) { m_brightness = value; }
  double GetBrightness() const { return m_brightness; }
  void SetPaperSize(int value) { m_paperSize = value; }
  int GetPaperSize() const { return m_paperSize; }
  void SetPaperMode(int value) { m_paperMode = value; }
  int GetPaperMode() const { return m_paperMode; }
  int SetSpaceMode(int value);
  int GetSpaceMode() const { return m_spaceMode; }
  void SetLastViewMode() { m_spaceMode = 0; }
  void SetModelSpaceMode() { m_spaceMode = 1; }
  void SetPaperSpaceMode() { m_spaceMode = 2; }
  int SetVersion(int value);
  int SetOutputFormat(int code);
  int GetOutputFormat() const { return m_outputFormat; }
  int GetOutputFormatCode() const { return m_outputFormat; }
  int GetInputType() const { return m_inputType; }
  int SetHeight(OdInt64 height);
  int SetWidth(OdInt64 width);
  int SetSize(OdInt64 size);
  void SetDrawingHeight(OdInt64 height) { m_height = height; }
  void SetDrawingWidth(OdInt64 width) { m_width = width; }
  void SetDrawingSize(OdInt64 size) { m_width = m_height = size; }
  OdInt64 GetDrawingHeight() const { return m_height; }
  OdInt64 GetDrawingWidth() const { return m_width; }
  OdInt64 GetRequestedHeight() const { return m_requestedHeight; }
  OdInt64 GetRequestedWidth() const { return m_requestedWidth; }
  void SetOrientation(int value) { m_orientation = value; }
  int GetOrientation() const { return m_orientation; }
  int SetBackground(int value);
  int GetBackground() const { return m_background; }
  void SetSheetTemplate(int value) { m_sheetTemplate = value; }
  int GetSheetTemplate() const { return m_sheetTemplate; }
  int SetDPI(int value);
  int GetDPI() const { return m_dpi; }
  void SetAlternateDPI(int value) { m_alternateDpi = value; }
  int GetAlternateDPI() const { return m_alternateDpi; }
  void SetMaximumSize(int value) { m_maximumSize = value; }
  int SetPrecision(int value);
  int SetUnits(int code);
  int GetUnits() const { return m_units; }
  double GetUnitsPerInch() const { return m_unitsPerInch; }
  void SetSvgTolerance(double value);
  double GetSvgTolerance() const { return m_svgTolerance; }
  bool HasSvgTolerance() const { return m_svgToleranceGiven; }
  void SetThumbnailLineWeightMinimum(double value) { m_thumbnailLineWeightMinimum = value; }
  double GetThumbnailLineWeightMinimum() const { return m_thumbnailLineWeightMinimum; }
  void SetLineWeightMinimum(double value);
  double GetLineWeightMinimum() const;
  void SetLineWidthScale(double value);
  double GetLineWidthScale() const;
  void SetLineTypeScale(double value) { m_lineTypeScale = value; }
  double GetLineTypeScale() const { return m_lineTypeScale; }
  void SetFontSizeMinimum(double value) { m_fontSizeMinimum = value; }
  double GetFontSizeMinimum() const { return m_fontSizeMinimum; }
  void SetMargin(int value) { m_margin = value; }
  int GetMargin() const { return m_margin; }
  void SetPointsAsCircles(int value) { m_pointsAsCircles = value; }
  int GetPointsAsCircles() const { return m_pointsAsCircles; }
  void SetBoundingBox(double minX, double minY, double maxX, double maxY);
  BoundingBox GetBoundingBox() const { return m_boundingBox; }
  void SetTreatAs(int code) { m_treatAs = code; }
  bool IsTreatAsDgn() const { return m_treatAs == 1021; }
  bool IsTreatAsDwf() const { return m_treatAs == 1000; }

  // ---- Watermark ---------------------------------------------------------------------------
  void SetWatermarkContents(const OdString& text) { m_watermarkContents = text; }
  bool IsWatermarkContentsEmpty() const { return m_watermarkContents.isEmpty(); }
  OdString GetWatermarkContents() const { return m_watermarkContents; }
  void SetWatermarkSize(double value) { m_watermarkSize = value; }
  double GetWatermarkSize() const { return m_watermarkSize; }
  void SetWatermarkX(const std::string& text) { m_watermarkX = text; }
  std::string GetWatermarkX() const { return m_watermarkX; }
  void SetWatermarkY(const std::string& text) { m_watermarkY = text; }
  std::string GetWatermarkY() const { return m_watermarkY; }
  void SetWatermarkAngle(double radians) { m_watermarkAngle = radians; }
  double GetWatermarkAngle() const { return m_watermarkAngle; }
  void SetWatermarkTextStyle(const std::string& text) { m_watermarkTextStyle = text; }
  std::string GetWatermarkTextStyle() const { return m_watermarkTextStyle; }
  void SetWatermarkAnchor(const std::string& text) { m_watermarkAnchor = text; }
  std::string GetWatermarkAnchor() const { return m_watermarkAnchor; }
  void SetWatermarkLayout(const std::string& text) { m_watermarkLayout = text; }
  std::string GetWatermarkLayout() const { return m_watermarkLayout; }
  void SetWatermarkColor(int index) { m_watermarkColor = index; }
  int GetWatermarkColor() const { return m_watermarkColor; }
  void SetWatermarkRGB(const std::string& text) { m_watermarkRGB = text; }
  std::string GetWatermarkRGB() const { return m_watermarkRGB; }

  // ---- State of the run (read by tests and later steps) ----------------------------------------
  TRANS_BASE2* GetWriter() const { return m_writer; }
  OdString GetOutputBaseName() const { return m_outputBaseName; }
  bool IsPageSizeSet() const { return m_pageSizeSet; }
  bool GetZoomExtents() const { return m_zoomExtents; }
  int GetPageCount() const { return m_pageCount; }
  struct LayerState {
    OdString Name;
    bool On = true;
  };
  const std::vector<LayerState>& GetLayerList() const { return m_layerList; }
  const OdStringArray& GetViewNames() const { return m_viewNames; }
  const OdStringArray& GetLayoutNames() const { return m_layoutNames; }

 private:
  int OpenInputFileGuarded(OdString& inputName);
  int ConvertGuarded();
  int ReadDrawingOrImport(const OdString& extension);
  int WriteDrawingOutput();
  int ScanDrawingTables();
  // The import roads: ended says that opening ends with result (no post-open steps); else the
  // post-open steps follow.
  struct ImportOutcome {
    bool ended;
    int result;
  };
  ImportOutcome ImportDwf();
  ImportOutcome ImportPdf();
  ImportOutcome ImportDgn();
  int CopyPdfInput();
  // The DWG or DXF copy of an imported DWF (pdf false) or PDF drawing that the settings ask for;
  // saved says whether one was written (opening then ends with the result: 0 when it was the
  // output, -1 for a copy beside the input or a failed write).
  int SaveImportedDrawing(bool pdf, bool& saved);
  void DeleteTemporaryFiles();
  // Reports a kit error or an unexpected exception of the run and releases the kit objects.
  int ReportRunFailure(const char* what, const OdString* description);
  // Phases 3 and 4 of SetUpConversion.
  struct ConversionPlan;
  int RunConversionPasses(ConversionPlan& plan);
  void ZoomViewportRecord(OdDbObjectId viewportId);

  // Members, in the order of the engine's data model.
  OdString m_compareFile;
  std::string m_jsonParameters;
  int m_pointsAsCircles = 0;
  bool m_saveDxf = false;
  bool m_saveDwg = false;
  int m_sheetTemplate = 0;
  double m_thumbnailLineWeightMinimum = 0.02;
  double m_lineTypeScale = 1.0;
  bool m_processUninitializedLayouts = true;
  bool m_breakByLayer = false;
  bool m_handleAllLayers = false;
  bool m_svgToleranceGiven = false;
  double m_svgTolerance = 0.1;
  bool m_handleBased = false;
  bool m_listArea = false;
  double m_fontSizeMinimum = 0.0;
  int m_inputType = 0;
  OdString m_inputName;
  OdString m_outputName;
  OdString m_outputBaseName;
  OdString m_inputFolder;
  OdString m_outputFolder;
  OdString m_layoutName;
  OdString m_viewName;
  OdString m_xrefPath;
  OdString m_fontPath;
  OdString m_csvName;
  OdString m_ctbName;
  OdString m_blankAttributes;
  bool m_listViews = false;
  OdString m_solidHatch;
  OdStringArray m_solidHatchList;
  bool m_rasterSvg = false;
  bool m_rasterSvgz = false;
  std::vector<std::string> m_offLayerNames;
  std::vector<std::string> m_onLayerNames;
  std::vector<std::string> m_partOffLayerNames;
  std::vector<std::string> m_partOnLayerNames;
  bool m_repositoryMode = false;
  int m_spaceMode = 0;
  int m_version = 0;
  int m_outputFormat = 1016;
  OdInt64 m_height = 0;
  OdInt64 m_width = 0;
  OdInt64 m_requestedHeight = 0;
  OdInt64 m_requestedWidth = 0;
  bool m_autoTrim = false;
  bool m_csvOutput = false;
  bool m_textScaling = true;
  bool m_zoomExtents = false;
  bool m_zoomToHeader = false;
  int m_precision = 2;
  int m_maximumSize = 30000;
  RunLimits m_limits;
  int m_margin = 18;
  TRANS_BASE2* m_writer = nullptr;
  std::streambuf* m_savedStdout = nullptr;
  int m_treatAs = 0;
  std::string m_workingFolder;  // the current directory when opening began
  OdString m_roomLayers;
  OdString m_textLayers;
  OdString m_blockLayers;
  OdString m_attributeLayers;
  OdString m_blocksOff;
  OdString m_offLayers;
  OdString m_onLayers;
  OdString m_partOffLayers;
  OdString m_partOnLayers;
  std::string m_regex;
  OdString m_blockName;
  OdString m_blockNameLayer;
  OdStringArray m_blockNameLayerList;
  OdString m_attributeKey;
  bool m_jsUnicode = false;
  bool m_postfix = false;
  OdAnsiString m_defaultFont;
  OdAnsiString m_defaultItalicFont;
  bool m_rasterInputDone = false;
  bool m_slOption = false;
  int m_pageNumber = 0;
  int m_pageCount = 0;
  bool m_unified = false;
  bool m_viewResetFlag = false;
  BoundingBox m_boundingBox;
  int m_paletteCount = 0;
  const ODCOLORREF* m_palette = nullptr;
  int m_background = 255;
  bool m_blackWhite = false;
  bool m_greyscale = false;
  int m_dpi = 0;
  int m_alternateDpi = 0;
  int m_units = 0;
  double m_unitsPerInch = 1.0;
  int m_orientation = -1;
  int m_paperSize = 0;
  int m_paperMode = 0;
  bool m_pageSizeSet = false;
  double m_viewWidth = 0.0;
  double m_viewHeight = 0.0;
  bool m_blocksOn = true;
  bool m_strokeText = false;
  bool m_tooltips = false;
  double m_brightness = 0.0;
  bool m_checkClosed = false;
  bool m_textOnly = false;
  std::vector<LayerState> m_layerList;
  OdStringArray m_viewNames;
  OdStringArray m_layoutNames;
  OdString m_handleLayers;
  BlockAttributeOverrideList m_blockAttributes;
  OdStringArray m_outputLayersOff;
  bool m_splitX = false;
  OdString m_watermarkContents;
  double m_watermarkSize = 0.0;
  std::string m_watermarkX;
  std::string m_watermarkY;
  double m_watermarkAngle = 0.0;
  std::string m_watermarkTextStyle;
  std::string m_watermarkAnchor;
  std::string m_watermarkLayout;
  int m_watermarkColor = 7;
  std::string m_watermarkRGB;
  // The watermark text added for the view being converted; erased before the next view, so that
  // each view shows its own watermark once.
  OdDbObjectId m_watermarkId;
};

// Gzips a finished view file of a compressed-SVG run into the same name followed by "z" (once:
// a copy newer than the file is kept) and lists the file for deletion. False when the file
// could not be compressed; true when there is no such file.
bool CompressViewFile(const OdString& source);
// The SVG file the writer wrote last (its output name, with ".svg").
OdString LastWrittenSvg(const TRANS_BASE2* writer);

// The engine's units code for the drawing's insertion units (INSUNITS): inches 1, feet 2, miles 4,
// millimetres 5, centimetres 6, metres 7, yards 3, decimetres 8; -1 for any other value.
int UnitsCodeOfInsunits(int insunits);

// The warning callback the kit's geometry library may be given (no step installs it): prints
// "!!! Ge Warning" with the kit's description of the result.
void GeWarningHandler(OdResult code);
