// CKv2017: the conversion engine. One object per run, created by the run driver after the
// parameters are read, with the run's options (which outlive it); the driver sets Ready, and
// then calls OpenInputFile, Convert (or ConvertMySQL) and CloseInputFile. The object is destroyed before
// the kit is shut down; its destructor releases every kit object the run still holds.
#pragma once

#include <array>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "common/BlockAttributeOverride.h"
#include "common/BoundingBox.h"
#include "common/FileFormat.h"
#include "common/RunOptions.h"
#include "common/StageClock.h"
#include "device/DeviceState.h"
#include "engine/ConversionKit.h"
#include "engine/RoomRecords.h"
#include "translate/ConversionFacts.h"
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

// The facility data check of the facility modes, given the drawing and the conversion's
// room-layer text.
using FacilityCheck = void (*)(OdDbDatabasePtr database, const OdString& roomLayers,
                              std::map<std::string, std::string>& roomIds);

class CKv2017 {
 public:
  // The engine reads the options for the whole run; they must outlive it. The working values
  // that the run changes (space mode, layout and view, sizes, output name, ...) start from them.
  explicit CKv2017(const RunOptions& options = DefaultRunOptions());
  ~CKv2017();
  const RunOptions& Options() const { return m_options; }
  // The kit objects of the conversion (device, display context, layout helper).
  ConversionKit& Kit() { return m_kit; }
  // The rooms and texts the pre-processing collects for this conversion.
  RoomRecords& Rooms() { return m_rooms; }
  const RoomRecords& Rooms() const { return m_rooms; }
  // The clock of the run's stages: null unless KV_STAGE_TIMES names the file of its report,
  // which the engine appends when it ends.
  StageClock* Stages() const { return m_stages.get(); }
  // The facility data check the pre-processing runs on drawings with facility data: handed over
  // by the run driver when that subsystem is part of the program; null otherwise.
  void SetFacilityCheck(FacilityCheck check) { m_facilityCheck = check; }
  // What the conversion learned about the input, read by the writer and the device.
  ConversionFacts& Facts() { return m_facts; }
  const ConversionFacts& Facts() const { return m_facts; }
  // Marks model space as the space being converted (or not) for the device and the writers.
  void SetInModelSpace(bool inModelSpace) { m_facts.ModelSpacePass = inModelSpace; }
  CKv2017(const CKv2017&) = delete;
  CKv2017& operator=(const CKv2017&) = delete;

  // Set by the caller when the run may begin; Convert and ConvertMySQL refuse to work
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
  std::string ConvertToVectorString(FileFormat formatCode, bool closeDatabase);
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
  int ConvertToVector(FileFormat formatCode, bool closeDatabase, bool keepInMemory);
  int SetUpConversion();
  int ProcessView(const OdString& name, int kind, bool firstOutput);
  int ConvertToVectorByView(const OdString& name);
  // The union of the model-space entity extents into GetDrawingExtents (the raster output's
  // drawing box).
  int CalculateDrawingExtents();
  const OdGeExtents3d& GetDrawingExtents() const { return m_drawingExtents; }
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
  int ConvertToRaster(FileFormat formatCode, bool releaseDatabase, bool imageToMemory);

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
  // references with the product of their x and y scales. blocksOnPath holds the blocks being
  // walked, from model space down: a reference to one of them is not followed again, so a block
  // that inserts itself cannot make the walk endless.
  int OutputCSVBlock(std::ostream& file, OdDbObjectIteratorPtr iterator, double areaScale,
                     std::vector<OdDbStub*>& blocksOnPath);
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
  // The line width of every DGN pen (weight) number, as the sheet template set them.
  const std::array<double, 32>& GetDgnPenWidths() const { return m_dgnPenWidths; }
  // Reads a DGN pen table; a table that maps every colour to 0 switches black and white on.
  void ImportDGNPenTable(const std::string& fileName);
  // The name shown for an anonymous block's stand-in, reversed (no step of a run uses it).
  OdString getAnonymousBlockName(const OdDbBlockTableRecord* block) const;
  void dumpResBuf(const OdResBuf* chain) const;
  // The block-name filter as text and as its names (split at ";"), and one more name for both.
  OdString GetBlockNameText() const { return m_blockName; }
  const OdStringArray& GetBlockNameList() const { return m_blockNameList; }
  void AppendBlockNameFilter(const OdString& name);
  const OdStringArray& GetBlockNameLayerList() const { return m_options.BlockNameLayerList; }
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
  bool HasCompareFile() const { return !m_options.CompareFile.isEmpty(); }
  OdString GetCompareFile() const { return m_options.CompareFile; }
  bool IsCSVNameEmpty() const { return m_options.CsvName.isEmpty(); }
  OdString GetCSVName() const { return m_options.CsvName; }
  bool GetFontPath(OdString& path) const;
  OdString GetXrefPath() const { return m_xrefPath; }
  int SetLayoutName(const OdString& name);
  int SetLayoutName(const char* name);
  OdString GetLayoutName() const { return m_layoutName; }
  int SetViewName(const OdString& name);
  int SetViewName(const char* name);
  OdString GetViewName() const { return m_viewName; }
  void SetDefaultFont(const OdString& font);
  OdAnsiString GetDefaultFont() const { return m_defaultFont; }
  const OdString& GetDefaultBigFont() const { return m_defaultBigFont; }
  OdAnsiString GetDefaultItalicFont() const { return m_options.DefaultItalicFont; }
  bool HasBlankAttributes() const { return !m_options.BlankAttributes.isEmpty(); }
  OdString GetBlankAttributes() const { return m_options.BlankAttributes; }
  std::string GetJsonParameters() const { return m_options.JsonParameters; }
  std::string GetRegex() const { return m_options.Regex; }
  const BlockAttributeOverrideList& GetBlockAttributeList() const { return m_options.BlockAttributes; }

  // ---- Layer, block and attribute lists ----------------------------------------------------
  // Room layers found by the preprocessing (the block layers when blocks held the rooms).
  void SetRoomLayers(const OdString& text);
  OdString GetRoomLayers() const { return m_roomLayers; }
  OdString GetTextLayers() const { return m_options.TextLayers; }
  OdString GetBlockLayers() const { return m_options.BlockLayers; }
  OdString GetAttributeLayers() const { return m_options.AttributeLayers; }
  OdString GetHandleLayers() const { return m_options.HandleLayers; }
  bool HasHandleLayers() const { return !m_options.HandleLayers.isEmpty(); }
  void SetBlocksOffVector(const OdString& text);
  // Appends to a layer list (";" between) and to its names.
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
  bool IsBlockNameEmpty() const { return m_blockName.isEmpty(); }
  bool IsBlockNameLayerEmpty() const { return m_options.BlockNameLayer.isEmpty(); }
  bool HasAttributeNames() const;
  OdString GetSolidHatch() const { return m_options.SolidHatch; }
  const OdStringArray& GetSolidHatchList() const { return m_options.SolidHatchList; }
  int SetOutputLayerOff(const OdString& name);

  // ---- Switches ----------------------------------------------------------------------------
  bool GetInvisibleAttributes() const;
  bool GetJSUnicode() const { return m_options.JsUnicode; }
  bool GetPostfix() const { return m_options.Postfix; }
  bool GetRepositoryMode() const { return m_options.RepositoryMode; }
  bool GetHandleAllLayers() const { return m_options.HandleAllLayers; }
  bool GetTooltips() const { return m_options.Tooltips; }
  bool GetCheckClosed() const { return m_options.CheckClosed; }
  bool GetTextOnly() const { return m_options.TextOnly; }
  bool GetListViews() const { return m_options.ListViews; }
  // The bounds of the run's work.
  const RunLimits& GetRunLimits() const { return m_options.Limits; }
  void SetProcessUninitializedLayouts(bool value) { m_processUninitializedLayouts = value; }
  bool GetIncludeAllLayers() const;
  bool GetRasterSvg() const { return m_options.RasterSvg; }
  bool GetRasterSvgz() const { return m_options.RasterSvgz; }
  bool GetCSVOutput() const { return m_options.CsvOutput; }
  void SetZoomToHeader() { m_zoomToHeader = true; }
  int SetBlackWhite(int value);
  int SetBlackWhite() { return SetBlackWhite(1); }
  bool GetSaveDxf() const { return m_options.SaveDxf; }
  bool GetSaveDwg() const { return m_options.SaveDwg; }
  bool GetUnified() const { return m_options.Unified; }
  bool GetHandleBased() const { return m_options.HandleBased; }
  bool GetListArea() const { return m_options.ListArea; }
  bool GetStrokeText() const { return m_options.StrokeText; }
  bool GetSplitX() const { return m_options.SplitX; }
  void SetSlOption() { m_slOption = true; }
  bool GetSlOption() const { return m_slOption; }
  void SetViewResetFlag(bool value) { m_viewResetFlag = value; }
  bool GetViewResetFlag() const { return m_viewResetFlag; }

  // ---- Numbers, codes and sizes --------------------------------------------------------------
  void SetPageNumber(int value) { m_pageNumber = value; }
  int GetPageNumber() const { return m_pageNumber; }
  double GetBrightness() const { return m_options.Brightness; }
  int GetPaperSize() const { return m_options.PaperSize; }
  int GetPaperMode() const { return m_options.PaperMode; }
  int GetSpaceMode() const { return m_spaceMode; }
  void SetLastViewMode() { m_spaceMode = 0; }
  void SetModelSpaceMode() { m_spaceMode = 1; }
  void SetPaperSpaceMode() { m_spaceMode = 2; }
  FileFormat GetOutputFormat() const { return m_options.OutputFormat; }
  FileFormat GetInputType() const { return m_inputType; }
  void SetDrawingHeight(OdInt64 height) { m_height = height; }
  void SetDrawingWidth(OdInt64 width) { m_width = width; }
  void SetDrawingSize(OdInt64 size) { m_width = m_height = size; }
  OdInt64 GetDrawingHeight() const { return m_height; }
  OdInt64 GetDrawingWidth() const { return m_width; }
  OdInt64 GetRequestedHeight() const { return m_options.Height; }
  OdInt64 GetRequestedWidth() const { return m_options.Width; }
  int GetOrientation() const { return m_options.Orientation; }
  int GetBackground() const { return m_options.Background; }
  int GetSheetTemplate() const { return m_options.SheetTemplate; }
  int SetDPI(int value);
  int GetDPI() const { return m_dpi; }
  void SetAlternateDPI(int value) { m_alternateDpi = value; }
  int GetAlternateDPI() const { return m_alternateDpi; }
  void SetMaximumSize(int value) { m_maximumSize = value; }
  // The drawing's units when the options name none.
  int SetUnits(int code);
  int GetUnits() const { return m_units; }
  double GetUnitsPerInch() const { return m_unitsPerInch; }
  double GetSvgTolerance() const { return m_options.SvgTolerance; }
  bool HasSvgTolerance() const { return m_options.SvgToleranceGiven; }
  double GetThumbnailLineWeightMinimum() const { return m_options.ThumbnailLineWeightMinimum; }
  double GetLineWeightMinimum() const;
  double GetLineWidthScale() const;
  double GetLineTypeScale() const { return m_options.LineTypeScale; }
  double GetFontSizeMinimum() const { return m_options.FontSizeMinimum; }
  int GetMargin() const { return m_options.Margin; }
  int GetPointsAsCircles() const { return m_options.PointsAsCircles; }
  void SetBoundingBox(double minX, double minY, double maxX, double maxY);
  BoundingBox GetBoundingBox() const { return m_boundingBox; }
  bool IsTreatAsDgn() const { return m_options.TreatAs == FileFormat::Dgn; }
  bool IsTreatAsDwf() const { return m_options.TreatAs == FileFormat::Dwf; }

  // ---- Watermark ---------------------------------------------------------------------------
  bool IsWatermarkContentsEmpty() const { return m_options.WatermarkContents.isEmpty(); }
  OdString GetWatermarkContents() const { return m_options.WatermarkContents; }
  double GetWatermarkSize() const { return m_options.WatermarkSize; }
  std::string GetWatermarkX() const { return m_options.WatermarkX; }
  std::string GetWatermarkY() const { return m_options.WatermarkY; }
  double GetWatermarkAngle() const { return m_options.WatermarkAngle; }
  std::string GetWatermarkTextStyle() const { return m_options.WatermarkTextStyle; }
  std::string GetWatermarkAnchor() const { return m_options.WatermarkAnchor; }
  std::string GetWatermarkLayout() const { return m_options.WatermarkLayout; }
  int GetWatermarkColor() const { return m_options.WatermarkColor; }
  std::string GetWatermarkRGB() const { return m_options.WatermarkRGB; }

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
  // Layers shown in the output: those on and thawed in the drawing, and with the show-all-layers
  // switch also those the pre-processing or the layer set-up switched on.
  const OdStringArray& GetVisibleLayerNames() const { return m_visibleLayerNames; }
  // The drawing came from a DWF package or a DGN design file by this run's import.
  bool IsDwfImported() const { return m_dwfImported; }
  bool IsDgnImported() const { return m_dgnImported; }

 private:
  // Prints the held page lines whose files this run wrote, and forgets them.
  void ReportWrittenPages();
  // Reports the options that are shown when a run begins and fills the drawing device's settings
  // and the lists split from the options.
  void TakeUpOptions();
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
  // Empties the conversion's kit objects and the run's drawing.
  void ReleaseKit();
  // Reports a kit error or an unexpected exception of the run and releases the kit objects.
  int ReportRunFailure(const char* what, const OdString* description);
  // Phases 3 and 4 of SetUpConversion.
  struct ConversionPlan;
  int RunConversionPasses(ConversionPlan& plan);
  void ZoomViewportRecord(OdDbObjectId viewportId);

  // Members, in the order of the engine's data model.
  const RunOptions& m_options;
  std::unique_ptr<StageClock> m_stages;
  std::string m_stageReport;
  ConversionKit m_kit;
  // The settings the drawing device is created with (from the options and the preprocessing),
  // and the extents of the spaces of the view being converted, which the device grows.
  DeviceSettings m_deviceSettings;
  SpaceExtents m_spaces;
  RoomRecords m_rooms;
  ConversionFacts m_facts;
  FacilityCheck m_facilityCheck = nullptr;
  std::array<double, 32> m_dgnPenWidths{};
  // The external references met by ExamineXref.
  struct ExaminedXref {
    OdString BlockName;
    OdString Path;
    int Level = 0;
  };
  std::list<ExaminedXref> m_examinedXrefs;
  FileFormat m_inputType = FileFormat::None;
  OdString m_inputName;
  OdString m_outputName;
  OdString m_outputBaseName;
  OdString m_inputFolder;
  OdString m_outputFolder;
  OdString m_layoutName;
  OdString m_viewName;
  int m_spaceMode = 0;
  OdInt64 m_height = 0;
  OdInt64 m_width = 0;
  bool m_zoomExtents = false;
  bool m_zoomToHeader = false;
  int m_maximumSize = 30000;
  TRANS_BASE2* m_writer = nullptr;
  std::streambuf* m_savedStdout = nullptr;
  std::string m_workingFolder;  // the current directory when opening began
  OdString m_xrefPath;
  OdString m_roomLayers;
  int m_units = 0;
  double m_unitsPerInch = 1.0;
  int m_pageNumber = 0;
  bool m_processUninitializedLayouts = true;
  // The layer lists of the options; a DGN import rewrites their level names and numbers.
  OdString m_offLayers;
  OdString m_onLayers;
  OdString m_partOffLayers;
  OdString m_partOnLayers;
  std::vector<std::string> m_offLayerNames;
  std::vector<std::string> m_onLayerNames;
  std::vector<std::string> m_partOffLayerNames;
  std::vector<std::string> m_partOnLayerNames;
  OdString m_blockName;
  OdStringArray m_blockNameList;
  OdAnsiString m_defaultFont;
  // The big font of SHX texts: the option's, or one the drawing's code page suggests.
  OdString m_defaultBigFont;
  bool m_rasterInputDone = false;
  bool m_slOption = false;
  int m_pageCount = 0;
  bool m_viewResetFlag = false;
  BoundingBox m_boundingBox;
  int m_paletteCount = 0;
  const ODCOLORREF* m_palette = nullptr;
  bool m_blackWhite = false;
  int m_dpi = 0;
  int m_alternateDpi = 0;
  bool m_pageSizeSet = false;
  double m_viewWidth = 0.0;
  double m_viewHeight = 0.0;
  std::vector<LayerState> m_layerList;
  OdStringArray m_viewNames;
  OdStringArray m_layoutNames;
  // The page lines of an SVG run ("LayoutName: ... FileName: ..."), printed when the run is over
  // for the files it wrote: a view found empty writes no file.
  struct PageLine {
    std::string line;
    std::string path;
    bool existed = false;
    unsigned long long inode = 0;
  };
  std::vector<PageLine> m_pageLines;
  OdStringArray m_outputLayersOff;
  // The watermark text added for the view being converted; erased before the next view, so that
  // each view shows its own watermark once.
  OdDbObjectId m_watermarkId;
  OdStringArray m_visibleLayerNames;
  bool m_dwfImported = false;
  bool m_dgnImported = false;
  OdGeExtents3d m_drawingExtents;
};

// The engine's units code for the drawing's insertion units (INSUNITS): inches 1, feet 2, miles 4,
// millimetres 5, centimetres 6, metres 7, yards 3, decimetres 8; -1 for any other value.
int UnitsCodeOfInsunits(int insunits);

// The warning callback the kit's geometry library may be given (no step installs it): prints
// "!!! Ge Warning" with the kit's description of the result.
void GeWarningHandler(OdResult code);
