// TRANS_BASE2: the base of every vector output writer and the owner of the drawing model.
//
// The engine creates one writer (DRAWSVG, DRAWSIMPLESVG or DRAWEXTENTS, each derived from this
// class first and from an output file class second), hands it the run's settings, and for every
// view: ResetView, DefineView, the intake by the drawing device, SetDrawingExtents,
// SaveViewSettings, ScaleAndOutputDrawing (which calls the writer's OutputDrawing) and
// GarbageCollection. The drawing model (views, layer records, colour groups, records) is a
// DrawingModel of its own, filled by the intake calls below and read through Model().
#pragma once

#include <cstdint>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "translate/ColorTable.h"
#include "translate/ConversionFacts.h"
#include "translate/DrawingModel.h"
#include "translate/FontMap.h"
#include "translate/RoomLinking.h"
#include "common/FileFormat.h"
#include "common/RunOptions.h"
#include "common/RunLimits.h"
#include "common/StageClock.h"
#include "kit/ge/GeExtents.h"
#include "translate/DrawnEntity.h"
#include "kit/kernel/OdAnsiString.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

class OdDbDatabase;

// One hyperlink area collected for the SVG writer.
struct HyperlinkArea {
  OdString Address;
  OdString Id;
  PolylineList Outlines;
  LineList Lines;
  EllipseList Ellipses;
  int Kind = 0;
};

class TRANS_BASE2 {
 public:
  TRANS_BASE2();
  virtual ~TRANS_BASE2();
  TRANS_BASE2(const TRANS_BASE2&) = delete;
  TRANS_BASE2& operator=(const TRANS_BASE2&) = delete;

  // ---- Writer operations (overridden by the writers) ----
  virtual int BeginOutput() { return 0; }
  virtual int EndOutput() { return 1; }
  virtual std::string GetOutputString() { return std::string(); }
  virtual void ClearOutputString() {}
  virtual int OutputDrawing(bool flag) { return 1; }
  virtual bool SupportsEllipses() { return false; }
  virtual int FixOutputName(OdString& name) { return 1; }
  virtual void WriteHtmlWrapper() {}
  virtual void OutputEmptyDrawing() {}
  virtual int OpenViewOutput() { return 0; }
  virtual int SetHyperlink(const OdString& link, const OdString& text, int kind);
  virtual int ClearHyperlink();
  virtual double GetViewLineWidthFactor() { return 1.0; }
  virtual double GetOutputLineWidth(double width, int spaceIndex, bool normal) { return 1.0; }
  virtual bool WriterFlag14() { return false; }
  virtual bool WriterFlag15() { return false; }
  // True lets FindColorIndex append a colour the table lacks; false takes the nearest entry.
  virtual bool WriterFlag16() { return false; }
  virtual FileFormat GetOutputFormat() { return FileFormat::None; }
  virtual bool WriterFlag18() { return true; }

  // ---- The bounds of the run ----
  void SetRunLimits(const RunLimits& limits) {
    Limits = limits;
    DrawBudget.SetLimit(limits.maxPrimitives);
  }
  const RunLimits& GetRunLimits() const { return Limits; }
  // Counts drawn primitives; throws RunLimitExceeded past the run's limit.
  void ChargePrimitives(int64_t count = 1) { DrawBudget.Charge(count); }

  // ---- Run names ----
  void ResetView();
  // Takes the run's settings from its options, which outlive the writer: the writer keeps them
  // and derives its own values from them (lists split, text layers mapped to room layers, ...).
  // A writer that is given no options reads the defaults.
  void TakeRunOptions(const RunOptions& options);
  // Keeps the options (which outlive the writer) for its readers from the writer's creation on,
  // without deriving its settings; without CLEAN it takes up the unmapped fonts of earlier runs
  // now, before an earlier writer adds its own.
  void UseRunOptions(const RunOptions& options);
  const RunOptions& Options() const { return *RunSettings; }
  void SetInputFile(const OdString& name);
  void SetOutputFile(const OdString& name);
  int FixOutputBaseName(OdString& name);
  OdString GetOutputFileName() const { return OutputFileName; }
  OdString GetInputFileName() const { return InputFileName; }
  OdString GetOutputFileBase() const { return OutputFileBase; }

  // ---- Settings, units, viewports and page size ----
  // The drawing whose layer table the writer reads (the layers' colours, line types and states);
  // none: every layer is judged by the model's own layer definitions.
  // The drawing the model reads; the layer table answers of the one before are forgotten.
  void SetDrawing(OdDbDatabase* drawing) {
    Drawing = drawing;
    LayerTableAnswers.clear();
  }
  // The run's stage clock (none when stage times are not asked for): the model's intake counts
  // as building the model, the output as writing.
  void SetStageClock(StageClock* clock) { Stages = clock; }
  void SetMeasurement(int v) { Measurement = v; }
  void SetLinearUnitsFormat(int v) { LinearUnitsFormat = v; }
  void SetLinearPrecision(int v) { LinearPrecision = v; }
  void SetBlockUnits(int code);
  std::string GetMeasurementName() const;
  std::string GetLinearUnitsFormatName() const;
  int GetLinearPrecision() const { return LinearPrecision; }
  std::string GetBlockUnitsFormat();
  double GetBlockUnitsValue();
  int SetUnitsText(const std::string& text) { UnitsText = text; return 0; }
  std::string GetUnitsText() const { return UnitsText; }

  int DefineViewport(int number, double scale, double x1, double y1, double x2, double y2);
  int GetViewport(int number, double& scale, OdGePoint2d& minPoint, OdGePoint2d& maxPoint);
  int GetViewportScale(int number, double& scale);
  bool SetCurrentSpace(int index);
  bool SetModelspace(int index);
  int GetCurrentSpace() const { return CurrentSpaceIndex; }
  bool IsPaperSpace() const { return CurrentSpaceIndex > 0; }
  void ResetSpace() { CurrentSpaceIndex = 0; }
  double GetLineWidthScaleFactor(int mode);

  void SetPageSize(double width, double height);
  bool GetPageSize(double& width, double& height);
  double GetExtentsWidth() const;
  double GetExtentsHeight() const;
  void GetOutputExtents(double& minX, double& minY, double& maxX, double& maxY) const;

  int SetCurrentLayerName(const OdString& name);
  OdString GetCurrentLayerName();
  void SetCurrentEntityHandle(const std::string& handle) { CurrentEntityHandle = handle; }
  void SetCurrentBlockHandle(const std::string& handle) { CurrentBlockHandle = handle; }
  void SetCurrentEntityClass(const std::string& name) { CurrentEntityClass = name; }
  int SetCurrentEntityHandleFromId(std::uint64_t handle);
  int SetCurrentEntityId(std::uint64_t handle) { CurrentEntityHandleValue = handle; return 0; }
  void SetCurrentAttributeTag(const OdString& tag, bool visible) {
    CurrentAttributeTag = tag;
    CurrentAttributeVisible = visible;
  }
  OdString GetCurrentAttributeTag() const { return CurrentAttributeTag; }
  void ClearCurrentAttributeTag() { CurrentAttributeTag.empty(); }
  void IncrementHatchDepth() { ++HatchDepth; }
  void DecrementHatchDepth() { if (--HatchDepth < 0) HatchDepth = 0; }
  bool IsInHatch() const { return HatchDepth > 0; }
  void SetEntityArea(std::uint64_t handle, double area);
  bool GetEntityArea(const std::string& handle, double& area) const;
  // Whether the current layer is the one whose primitives only mark the extents.
  bool OnExtentsCalculationLayer() const;
  bool IsViewExtentsEmpty(const ViewRecord& view) const;
  int SetGeoData(double top, double right, double bottom, double left, double longitudeScale,
                 double latitudeScale, const OdGeExtents3d& box);

  void SetBackground(int code) { Palette.SetBackground(code); }
  int GetBackground() const { return Palette.GetBackground(); }
  void SetCoordinateDecimals(int decimals) { CoordinateDecimals = decimals; }
  int GetCoordinateDecimals() const { return CoordinateDecimals; }
  void SetDoTooltips(bool on = true);
  bool GetDoTooltips() const { return DoTooltips; }
  void SetDefaultFont(const OdAnsiString& font) { DefaultFont = font; }
  OdAnsiString GetDefaultFont() const { return DefaultFont; }
  void SetDefaultItalicFont(const OdAnsiString& font) { DefaultItalicFont = font; }
  OdAnsiString GetDefaultItalicFont() const { return DefaultItalicFont; }
  void SetMinTextHeight(double h) { MinTextHeight = h; }
  double GetMinTextHeight() const { return MinTextHeight; }
  void SetIgnoreImagePaths(bool on = true) { IgnoreImagePaths = on; }
  // The folders named for look-up, from which a drawing's images may be read besides its own
  // folder.
  void SetImageFolders(const std::vector<std::string>& folders) { ImageFolders = folders; }
  const std::vector<std::string>& GetImageFolders() const { return ImageFolders; }
  bool GetIgnoreImagePaths() const { return IgnoreImagePaths; }
  void SetPostfix(bool on = true) { Postfix = on; }
  bool GetPostfix() const { return Postfix; }
  // The random id postfix of the writer's documents (only the SVG writer has one).
  virtual std::string IdPostfixText() const { return std::string(); }
  // The drawing device starts the attribute set of a block reference: the writer forgets the
  // attribute element ids of the set before.
  virtual void BeginAttributeSet() {}
  void SetBreakByLayer(bool on) { BreakByLayer = on; }
  bool GetBreakByLayer() const { return BreakByLayer; }
  void SetUnifiedOutput(bool on) { UnifiedOutput = on; }
  bool GetUnifiedOutput() const { return UnifiedOutput; }
  void SetPointsAsCircles(int on) { PointsAsCircles = on; }
  int GetPointsAsCircles() const { return PointsAsCircles; }
  void SetHandleBased(bool on) { HandleBased = on; }
  bool GetHandleBased() const { return HandleBased; }
  void SetListArea(bool on) { ListArea = on; }
  bool GetListArea() const { return ListArea; }
  void SetCurrentPage(int page) { CurrentPage = page; }
  int GetCurrentPage() const { return CurrentPage; }
  void SetBlocksOn(bool on) { BlocksOn = on; }
  bool GetBlocksOn() const { return BlocksOn; }
  short GetStoredColorIndex() const { return StoredColorIndex; }

  // Settings that the engine hands over and no output depends on; kept for completeness.
  void SetBrightness(double v) { Brightness = v; }
  void SetMargin(int v) { Margin = v; }
  void SetJSUnicode(bool on = true) { JSUnicode = on; }
  void SetRegexText(const std::string& text) { RegexText = text; }
  void SetJsonParameterText(const std::string& text) { JsonParameterText = text; }
  void SetFontPath(const OdString& path) { FontPath = path; }
  bool GetFontPath(OdString& path) const { path = FontPath; return !FontPath.isEmpty(); }
  void SetOutputState(int state) { OutputState = state; }
  void SetWriteCSV(bool on = true) { WriteCSV = on; }
  void SetMissingFont(bool on = true) { MissingFont = on; }
  void SetViewResetFlag(bool on) { ViewResetFlag = on; }
  void setClippingBox(double minX, double minY, double maxX, double maxY);

  // ---- Layer table and layer filters ----
  void DefineLayer(const OdString& name, bool off, bool frozen, bool hidden, bool plottable);
  bool GetLayerInfo(const OdString& name, bool* off, bool* frozen, bool* hidden, bool* plottable);
  bool CheckLayerStatus(const OdString& name);
  bool GetLastLayerPlottable() const { return LastLayerPlottable; }
  int AddHandleLayer(const OdString& list);
  void SetAllHandleLayers() { AllHandleLayers = true; }
  bool IsHandleLayer(const OdString& name) const;
  void AddOffLayer(const OdString& name);
  void AddFrozenLayer(const OdString& name);
  void SetOutputLayersOff(const OdArray<OdString>& names);
  void SetOffLayers(const OdString& list);
  void SetOnLayers(const OdString& list);
  void SetPartOffLayers(const OdString& list);
  void SetPartOnLayers(const OdString& list);
  void SetBlockName(const OdString& filter);
  OdString GetBlockName() const { return BlockNameFilter; }
  // The writers' layer decision: the on list, else the off list, else the drawing's own state
  // corrected by the part-on and part-off lists (whole names, letter case ignored).
  bool IsLayerShown(const std::string& narrowName, const OdString& name);

  // ---- Geometry intake ----
  int fdsDrawLine(OdGePoint2d start, OdGePoint2d end, const OdString& linetype, double linetypeScale,
                  bool continuous, double width, int widthKind);
  int fdsDrawArc(OdGePoint2d center, double radius, double startAngle, double endAngle,
                 const OdString& linetype, double linetypeScale, bool continuous, double width, int widthKind);
  int fdsDrawCircle(OdGePoint2d center, double radius, bool filled, const OdString& linetype,
                    double linetypeScale, bool continuous, double width, int widthKind);
  int fdsDrawEllipse(OdGePoint2d center, double majorRadius, double minorRadius, double startAngle,
                     double endAngle, double rotation, const OdString& linetype, double linetypeScale,
                     bool continuous, int widthKind, double width);
  int fdsDrawPolyline(const PointList& points, bool filled, int contourType, const OdString& linetype,
                      bool continuous, double linetypeScale, double width, double fillOpacity, int widthKind,
                      bool mask);
  // The same intake in the argument order of the drawing device's geometry sink.
  int fdsDrawLine(const OdString& linetype, bool continuous, int widthKind, double x1, double y1, double x2,
                  double y2, double linetypeScale, double width) {
    return fdsDrawLine(OdGePoint2d(x1, y1), OdGePoint2d(x2, y2), linetype, linetypeScale, continuous, width,
                       widthKind);
  }
  int fdsDrawArc(const OdString& linetype, bool continuous, int widthKind, double cx, double cy, double radius,
                 double startAngle, double endAngle, double linetypeScale, double width) {
    return fdsDrawArc(OdGePoint2d(cx, cy), radius, startAngle, endAngle, linetype, linetypeScale, continuous,
                      width, widthKind);
  }
  int fdsDrawCircle(int filled, const OdString& linetype, bool continuous, int widthKind, double cx, double cy,
                    double radius, double linetypeScale, double width) {
    return fdsDrawCircle(OdGePoint2d(cx, cy), radius, filled != 0, linetype, linetypeScale, continuous, width,
                         widthKind);
  }
  int fdsDrawEllipse(const OdString& linetype, bool continuous, int widthKind, int, int, double cx, double cy,
                     double majorRadius, double minorRadius, double startAngle, double endAngle, double rotation,
                     double linetypeScale, double width) {
    return fdsDrawEllipse(OdGePoint2d(cx, cy), majorRadius, minorRadius, startAngle, endAngle, rotation, linetype,
                          linetypeScale, continuous, widthKind, width);
  }

  bool CoordinatesDiffer(double a, double b) const;
  bool IsAboveTolerance(double x) const;
  int SetPathAttributes(bool filled);
  int fdsClearPoints();
  int fdsAddPoint(double x, double y);
  int fdsAddPoint(const OdGePoint2d& p) { return fdsAddPoint(p.x, p.y); }
  bool fdsGetFirstPoint(OdGePoint2d& p);
  bool fdsGetNextPoint(OdGePoint2d& p);
  bool fdsIsLastPoint() const;
  int DrawPointList(bool filled);
  int DrawPointList() { return DrawPointList(false); }
  int fdsDrawBezier(OdGePoint2d p0, OdGePoint2d p1, OdGePoint2d p2, OdGePoint2d p3, const OdString& linetype,
                    bool continuous, double linetypeScale);
  // Nothing is ever held back by this intake: every primitive is filed as it arrives, so there
  // are no pending points to file (false).
  bool fdsCheckExistingPoints(const OdString& linetype, int continuous, int widthKind, double linetypeScale,
                              double width);
  // history is newest first and holds at most ten segments.
  int AddLineUnlessRepeated(std::vector<LineRecord>& history, OdGePoint2d start, OdGePoint2d end);
  int AddLineRecordGlobal(std::vector<LineRecord>& history, OdGePoint2d start, OdGePoint2d end);
  int ExtractAttribute(const OdString& name, const std::vector<std::pair<OdString, OdString>>& attributes,
                       OdString& value);
  int SetExtents(int count, const PointList& points, BoundingBox& box);

  // ---- Text intake ----
  int fdsDrawText(TextDescription& text);
  int fdsDefineTextNode(TextNode& node);
  // Makes current the font group of the font ("txt" stands for the default font) and height.
  const FontGroupRecord* SetFont(std::string& fontName, double size, const std::string& bigFont);
  void ReadTextStyleTable(OdDbDatabase* database);
  int GetTextStyleFont(const OdString& style, OdString& font) const;

  // ---- Images, groups and hyperlinks ----
  int fdsDrawEmbeddedImage(const std::string& fileName, long pixelWidth, long pixelHeight, double lowerLeftX,
                           double lowerLeftY, double upperRightX, double upperRightY, const PointList& clipBoundary,
                           bool temporary, double rotation);
  // The same in the argument order of the drawing device's geometry sink.
  int fdsDrawEmbeddedImage(const std::string& fileName, long pixelWidth, long pixelHeight,
                           const PointList& clipBoundary, int temporary, double left, double bottom, double right,
                           double top, double rotation) {
    return fdsDrawEmbeddedImage(fileName, pixelWidth, pixelHeight, left, bottom, right, top, clipBoundary,
                                temporary != 0, rotation);
  }
  int BeginGroup(const OdString& name, bool flag);
  int EndGroup(const OdString& name);
  int fdsDrawPoint(OdGePoint2d point, bool keep);
  int fdsDrawPoint(int keep, double x, double y) { return fdsDrawPoint(OdGePoint2d(x, y), keep != 0); }

  // ---- Scaling and page output ----
  bool ScaleAndOutputDrawing(bool flag);
  int ScaleLayers(std::list<LayerRecord>& layers, double s, double ox, double oy);
  bool ScalePath(PolylineList& paths, double s, double ox, double oy);
  bool ScaleLines(LineList& lines, double s, double ox, double oy);
  bool ScaleArcs(ArcList& arcs, double s, double ox, double oy);
  bool ScaleEllipses(EllipseList& ellipses, double s, double ox, double oy);
  bool ScaleEmbeddedImages(std::vector<ImageRecord>& images, double s, double ox, double oy);
  bool ScaleFonts(std::vector<FontGroupRecord>& fonts, double s, double ox, double oy);
  bool ScaleText(std::vector<TextRecord>& texts, double s, double ox, double oy);
  bool ScalePoints(PointList& points, double s, double ox, double oy);
  static int CalculatePaperSize(int code, FileFormat format, int paperMode, int orientation, double& width,
                                double& height);
  void FixPaperSize(double& width, double& height);
  void MarkEmptyView();
  int GarbageCollection();

  // ---- Views and extents ----
  int AddExtentsPoint(bool feedOutput, double x, double y);
  void SetDrawingExtents(const ViewRecord& view);
  void SetDrawingExtents(double minX, double minY, double maxX, double maxY);
  bool GetDrawingExtents(double& minX, double& minY, double& maxX, double& maxY) const;
  bool GetCurrentViewExtents(double& minX, double& minY, double& maxX, double& maxY) const;
  int SaveViewSettings(const OdString& viewName = OdString());
  bool DefineView(const OdString& name, int type);
  int DumpViews();
  int AddViewToList(const OdString& name, const OdString& fileName);
  int AddViewToList(const std::string& name, const std::string& fileName);
  int RemoveViewFromList(const OdString& name);
  void ClearViewList() { ViewList.clear(); }
  int GetViewCount() const { return static_cast<int>(ViewList.size()); }
  OdString GetViewNameAt(int n) const;
  OdString GetViewFileNameAt(int n) const;
  OdString GetViewFileName(const OdString& name) const;
  OdString GetViewName(const OdString& fileName) const;
  int GetViewNameEntry(const OdString& name) const;
  int GetViewFileNameEntry(const OdString& fileName) const;

  // ---- Coordinate text and layer-name standardization ----
  const char* p2x(double value);
  const char* p2y(double value);
  // Appends the text p2x gives for the value to out (the writers' fast road: no string of its own).
  void AppendCoordinate(std::string& out, double value) const;
  // The same after a letter: lead, then the value's text.
  void AppendCoordinate(std::string& out, char lead, double value) const;
  // lead, the first value's text, separator and the second value's text, appended at once.
  void AppendCoordinates(std::string& out, char lead, double first, char separator, double second) const;
  int StandardizeLayerNames();
  int StandardizeLayerName(std::list<LayerRecord>& layers);

  // ---- Colour table ----
  int SetColorTableEntry(int index, int red, int green, int blue);
  int SetColor(int index);
  int GetColorIndex(short red, short green, short blue) { return FindColorIndex(red, green, blue); }
  int FindColorIndex(short red, short green, short blue);
  void SetPalette(const RgbTriple* triples, int count);
  void SetPalette(const OdArray<std::uint32_t>& colors);
  void SetPalette(const std::vector<std::uint32_t>& colors);
  void SetSheetTemplate(int code) { SheetTemplate = code; }
  int GetSheetTemplate() const { return SheetTemplate; }
  void SetInputType(FileFormat type);
  FileFormat GetInputType() const { return InputType; }
  void SetSwapBlackWhite(bool flag);
  bool GetSwapBlackWhite() const { return SwapBlackWhite; }
  void SetMonochrome(int mode) { Palette.SetMonochrome(mode); }
  bool IsBlackWhite() const { return Palette.IsBlackWhite(); }
  bool IsGreyscale() const { return Palette.IsGreyscale(); }
  std::string GetColorName(int value, bool backgroundCode) const { return Palette.ColorName(value, backgroundCode); }
  std::string GetCurrentColorName() const { return GetColorName(CurrentColorIndex, false); }
  std::string GetHexColor(int red, int green, int blue) const { return Palette.HexColor(red, green, blue); }
  std::string GetHexColorOfIndex(int index) const { return Palette.HexColorOfIndex(index); }
  std::string GetHexColorOfRecord(const ColorRecord& color) const { return Palette.HexColorOfRecord(color); }
  // The colour table (entries, palette, page modes, layer colour ids).
  const ColorTable& Colors() const { return Palette; }
  // The current colour: the index the last SetColor or look-up resolved to.
  int SetLayerColor(const ColorRecord& color);
  int GetCurrentColorIndex() const { return CurrentColorIndex; }
  int SetCurrentColorIndex(short index) { CurrentColorIndex = index; return index; }
  int SetSecondaryColorIndex(short index) { SecondaryColorIndex = index; return index; }
  static double GetLuminance(double red, double green, double blue) {
    return 0.3 * red + 0.59 * green + 0.11 * blue;
  }

  // ---- Entity attributes and line widths ----
  int SetAttributes();
  int CheckAttributes(bool, bool);
  int CheckAttributes() { return CheckAttributes(false, false); }
  void DefineLineWidthInfo(double width, int spaceIndex, bool normal);
  static bool checkLineWidthData(const std::vector<LineWidthRecord>& list, double width, bool normal,
                                 int spaceIndex);
  int GetLineWidth(double width);
  int DefineDGNPenMap(const double* widths);
  void SetLineWidthScale(double scale);
  double GetLineWidthScale() const { return LineWidthScale; }
  int GetPenWidth(double width, double* out, bool normal);
  void SetNodeMappingFile(const OdString& name);
  void ParseNodeMapping();

  void SetPageWidth(long width) { PageWidth = width; PageSizeSet = true; }
  void SetPageHeight(long height) { PageHeight = height; PageSizeSet = true; }
  long GetPageWidth() const { return static_cast<long>(PageWidth); }
  long GetPageHeight() const { return static_cast<long>(PageHeight); }
  void SetSquarePageSize(int size) { PageWidth = PageHeight = size; PageSizeSet = true; }
  long GetLargerPageSide() const { return static_cast<long>(PageWidth > PageHeight ? PageWidth : PageHeight); }
  void SetOrientation(int orientation) { Orientation = orientation; }
  int GetOrientation() const { return Orientation; }
  void SetPaperSize(int code) { PaperSizeCode = code; }
  int GetPaperSize() const { return PaperSizeCode; }
  void SetPaperMode(int mode) { PaperMode = mode; }
  int GetPaperMode() const { return PaperMode; }
  void WritePageSize(double width, double height, double scale, double minX, double minY, double maxX,
                     double maxY);
  void SetBlankAttributeText(const OdString& text);
  std::string GetBlankAttributeText() const { return BlankAttributeText; }
  bool HasBlankAttributeText() const { return !BlankAttributeText.empty(); }
  void SetInvisibleAttributesMode(bool on) { InvisibleAttributesMode = on; }
  bool GetInvisibleAttributesMode() const { return InvisibleAttributesMode; }
  void SetMinLineWidth(double w) { MinLineWidth = w; }
  double GetMinLineWidth() const { return MinLineWidth; }
  void SetThumbnailLineWeightFactor(double f) { ThumbnailLineWeightFactor = f; }
  double GetThumbnailLineWeightFactor() const { return ThumbnailLineWeightFactor; }
  void SetLinetypeScale(double s) { LinetypeScale = s; }
  double GetLinetypeScale() const { return LinetypeScale; }
  void SetAttributeName(const OdString& text);
  OdString GetAttributeName() const { return AttributeNameText; }
  void SetStrokeText(bool on = true) { StrokeText = on; }
  bool GetStrokeText() const { return StrokeText; }
  void SetSvgVersionMode(int mode) { SvgVersionMode = mode; }
  int GetSvgVersionMode() const { return SvgVersionMode; }
  void SetGeneratorName(const std::string& name) { GeneratorName = name; }
  std::string GetGeneratorName() const { return GeneratorName; }
  void SetNameText(const OdString& text) { NameText = text; }
  OdString GetNameText() const { return NameText; }
  void SetMarkFlag(bool on) { MarkFlag = on; }
  bool GetMarkFlag() const { return MarkFlag; }
  void SetAuxFlag(bool on) { AuxFlag = on; }
  bool GetAuxFlag() const { return AuxFlag; }
  bool AlwaysTrue() const { return true; }

  // ---- Output compression ----
  int CompressOutputFile(const OdString& input, const OdString& output);
  static long GetOutputFileSize(const std::string& fileName);

  // ---- Room-layer/text-layer linking (on the current view) and its side files ----
  void SetRLayer(const OdString& list) { Rooms.SetRLayer(list); }
  void SetTLayer(const OdString& list) { Rooms.SetTLayer(list); }
  bool IsTextLayer(const OdString& name) const { return Rooms.IsTextLayer(name); }
  std::string GetTextLayer(const std::string& roomLayer) const { return Rooms.GetTextLayer(roomLayer); }
  // Links the rooms of the current view and writes the link report (and with sample data the
  // lease plan file) beside the output.
  void ProcessRLTL();
  void FixRoomId(const std::string& id, std::string& name, std::string& realName, bool unique) {
    Rooms.FixRoomId(id, name, realName, unique);
  }
  // Rooms named by their handles: with room layers, no text layers and handle-based output.
  void ProcessRLHB();
  bool ProcessNearestTL(PolylineRecord& room, std::string& id);
  void CheckRLTL();
  void ProcessTLOnly();
  // Room ids from block attributes: each text inside a room outline becomes the room's id.
  void LinkAttributeRoomIds(const OdArray<TextItem>& attributes);
  const RoomLinker& RoomLinks() const { return Rooms; }
  void DumpHandleCSV(long element, const std::string& handle, const std::string& blockHandle,
                     const std::string& entityClass);
  void CloseHandleCSV();

  // ---- Font map ----
  void ReadFontMap();
  bool GetMappedFont(const OdString& font, const OdString& alternative, OdString& mapped, double& x, double& y);
  bool DoStrokeFont(const OdString& font) const;
  void ReadUnmappedFonts();
  void WriteUnmappedFonts();

  // ======== The drawing model ========
  const DrawingModel& Model() const { return Records; }
  // The model to change in place: the scaling, the writers' name standardization and marks.
  DrawingModel& EditModel() { return Records; }

  // Lists of the drawing model, kept for the writer's life.
  std::vector<LayerDefinition> LayerDefinitionList;  // DefineLayer
  std::vector<LineWidthRecord> LineWidthList;        // DefineLineWidthInfo; emptied per view
  LineWidthRecord LastLineWidth;                     // last triple handed to DefineLineWidthInfo
  bool LastLineWidthValid = false;
  Extents2d ExtentsCalculationBox;                   // grown on the layer fdsExtentsCalculation
  std::list<TextNode> TextNodeList;                  // fdsDefineTextNode
  bool ColorSwapPending = true;  // SetSwapBlackWhite exchanges entries 0 and 7 once per writer

  // Set by the conversion engine.
  std::vector<double> ViewportScales;  // one scale per viewport of the current layout
  // What the engine learned about the input: the engine's (SetConversionFacts), else the
  // writer's own. EditFacts is for the engine's steps through the writer and for the tests.
  const ConversionFacts& Facts() const { return *FactsInUse; }
  ConversionFacts& EditFacts() { return *FactsInUse; }
  void SetConversionFacts(ConversionFacts* facts) { FactsInUse = facts ? facts : &OwnFacts; }
  // True when the line type name is one of the engine's dot-only line types (exact comparison).
  bool IsDotLinetype(const OdString& name) const { return Facts().IsDotLinetype(name); }

  // Set by the drawing device while it draws.
  DrawnEntity Drawn;
  DeviceFindings Findings;

  // Extents (drawing units during intake, page units after scaling).
  Extents2d DrawingExtents;
  Extents2d OutputExtents;
  bool DrawingExtentsFresh = true;
  bool OutputExtentsFresh = true;
  double ReportedExtents[4] = {0, 0, 0, 0};
  bool ReportedExtentsValid = false;
  std::vector<ViewListEntry> ViewList;

  // Names of the run.
  OdString InputFileName;
  OdString OutputFileName;
  OdString OutputFileBase;

  // Settings of the run.
  int Measurement = 0;
  int LinearUnitsFormat = 0;
  int LinearPrecision = 0;
  int BlockUnits = 0;
  double BlockUnitsValue = 1.0;
  std::string UnitsText;
  OdGeExtents3d GeoBoundingBox;
  double GeoLimits[4] = {0, 0, 0, 0};  // top, right, bottom, left
  double LongitudeScale = 0;
  double LatitudeScale = 0;
  bool HasGeoData = false;
  int CurrentSpaceIndex = 0;
  std::vector<ViewportRecord> Viewports;
  double LineWidthScaleFactor = 1.0;
  std::int64_t PageWidth = 0;
  std::int64_t PageHeight = 0;
  bool PageSizeSet = false;
  int CoordinateDecimals = 2;
  OdString CurrentLayerName;
  std::string CurrentEntityHandle;
  std::string CurrentBlockHandle;
  std::string CurrentEntityClass;
  std::uint64_t CurrentEntityHandleValue = 0;
  OdString CurrentAttributeTag;
  bool CurrentAttributeVisible = false;
  int HatchDepth = 0;
  bool DoTooltips = false;
  OdAnsiString DefaultFont;
  // The default font's name as texts without a font of their own take it (trimmed, in ASCII),
  // with the default it was made from: made again only when the default changes.
  struct DefaultFontName {
    bool Made = false;
    std::string From, Name;
  } DefaultTextFont;
  OdAnsiString DefaultItalicFont;
  double MinTextHeight = 0;
  bool IgnoreImagePaths = false;
  bool Postfix = false;
  bool BreakByLayer = false;
  bool UnifiedOutput = false;
  const RunOptions* RunSettings = &DefaultRunOptions();
  OdDbDatabase* Drawing = nullptr;
  // The drawing's layer table read for a layer name (the colour index and line type of the
  // layer, else colour 7 and CONTINUOUS), kept from SetDrawing on: the run edits layer colours and line types only
  // before it hands the drawing over, and the model only reads it, so every block group filing
  // the same layer anew does not look it up again.
  struct LayerTableAnswer {
    int colorIndex = 7;
    std::string linetype = "CONTINUOUS";
  };
  std::unordered_map<std::wstring, LayerTableAnswer> LayerTableAnswers;
  int PointsAsCircles = 0;
  bool HandleBased = false;
  bool ListArea = false;
  std::string EntityAreaHandle;
  double EntityArea = 0;
  int CurrentPage = 0;
  bool BlocksOn = false;
  short StoredColorIndex = 0;  // the colour index last asked for through SetColor
  double Brightness = 0;
  int Margin = 0;
  bool JSUnicode = false;
  std::string RegexText;
  std::string JsonParameterText;
  OdString FontPath;
  int OutputState = 0;
  bool WriteCSV = false;
  bool MissingFont = false;
  bool ViewResetFlag = false;
  BoundingBox ClippingBox;

  // Layer table and filters.
  bool LastLayerPlottable = false;
  OdArray<OdString> HandleLayerList;
  bool AllHandleLayers = false;
  std::vector<std::string> DrawingOffLayers;
  std::vector<std::string> DrawingFrozenLayers;
  OdArray<OdString> OutputLayersOffList;
  std::vector<std::string> OffLayerFilter;
  std::vector<std::string> OnLayerFilter;
  std::vector<std::string> PartOffLayerFilter;
  std::vector<std::string> PartOnLayerFilter;
  OdString BlockNameFilter;
  std::vector<std::string> BlockNameList;

  // Geometry intake.
  double CoordinateTolerance = 15.1;
  double IntakeScale = 1.0;
  LineRecord RecentLines[5];
  int RecentLineCount = 0;
  PointList ScratchPoints;
  std::size_t ScratchCursor = 0;
  std::vector<BoundingBox> ViewportOutlines;
  OdString CurrentHyperlink;
  OdString CurrentHyperlinkText;
  OdArray<OdString> HyperlinkStack;
  OdArray<OdString> HyperlinkTextStack;

  // Text intake.
  std::map<OdString, OdString> TextStyleFonts;

  // Coordinate text and layer names.
  std::string XText;
  std::string YText;
  OdArray<OdString> StandardizedLayerNames;
  OdArray<OdString> SourceLayerNames;

  // The colour table, and the current colour resolved against it.
  ColorTable Palette;
  int CurrentColorIndex = 7;
  bool PaperSubstituted = false;  // the last SetColor drew the palette's paper colour
  bool SwapBlackWhite = false;
  int SheetTemplate = 0;
  FileFormat InputType = FileFormat::None;
  ColorRecord CurrentLayerColor;
  short SecondaryColorIndex = 0;

  // Entity attributes and line widths.
  OdString LastLayerName;
  int LastColorIndex = -1;
  bool InNodeLayer = false;
  OdString NodeId;
  std::vector<NodeRecord> NodeList;
  NodeRecord* CurrentNode = nullptr;
  std::vector<std::pair<OdString, OdString>> NodeMapping;
  OdString NodeMappingFile;
  OdString AttributeNameText;
  OdArray<OdString> AttributeNameList;
  std::string BlankAttributeText;
  bool InvisibleAttributesMode = false;
  std::map<int, double> DgnPenMap;
  std::vector<double> OutputLineWidths;
  OdString CurrentLinetype = OdString("CONTINUOUS");
  double LineWidthScale = 1.0;
  double LinetypeScale = 1.0;
  double MinLineWidth = 0.01;
  double ThumbnailLineWeightFactor = 0.02;
  int Orientation = 0;
  int PaperMode = 0;
  int PaperSizeCode = 0;
  std::string GeneratorName;
  int SvgVersionMode = 0;
  bool StrokeText = false;
  bool DwfInput = false;
  bool PageBoxSet = false;
  BoundingBox PageBox;
  double PageBoxScale = 0;
  OdString NameText;
  bool MarkFlag = false;
  bool AuxFlag = false;

  // Kept for the writers.
  int ClipPathCounter = 0;       // "Clip_" ids of the SVG writers (never reset)
  double LineScaleFactor = 1.0;  // the SVG writers' scale of line widths, set by their heads
  std::map<double, std::string> LineWidthClasses;
  std::map<double, double> OutputWidthCache;
  std::vector<HyperlinkArea> HyperlinkAreas;
  OdString BlockGroupName;
  int BlockGroupCounter = 0;
  double ThumbnailStrokeWidth = 16.0;
  bool UseWidthFactor = true;
  std::string BuildingName;
  std::string FloorName;

  // Font map.
  FontMap Fonts;

  // Room linking and side files.
  RoomLinker Rooms;
  std::ofstream HandleCsvFile;
  bool HandleCsvFailed = false;
  // Optional source of block attribute texts for LinkAttributeRoomIds (the data-mining base).
  void (*AttributePositionSource)(OdArray<TextItem>& out) = nullptr;
  void LinkAttributeRoomIds();

  // Flipped copies of upside-down raster images, deleted with the writer.
  std::vector<std::string> TemporaryImageCopies;

 private:
  const char* FormatCoordinate(double value, std::string& buffer, const char* errorText);
  void StampPath(PathRecord& path, bool hyperlink, double width, int widthKind, const OdString& linetype,
                 double linetypeScale, bool continuous);
  void WriteLinkReport(const std::string& base, const std::vector<RoomLinkEntry>& links,
                       const std::vector<std::string>& unlinked);
  void WriteLeasePlanFile(const std::string& base);
  // The names stamped on the records last (shared by the records that carry the same ones).
  RecordStamps Stamps;
  RunLimits Limits;
  PrimitiveBudget DrawBudget;
  DrawingModel Records;
  ConversionFacts OwnFacts;
  ConversionFacts* FactsInUse = &OwnFacts;
  // LayerDefinitionList by folded name, so that many layers are defined and found in linear time.
  std::unordered_map<std::wstring, size_t> LayerDefinitionIndex;
  // Nesting of SetColor inside a colour look-up: a colour found for a substitution is taken as
  // it is, without a further substitution (which could otherwise go round in circles).
  int ColorResolveDepth = 0;
  // The serial number of the view defined last (text nodes remember the view they arrived in).
  int NextViewSerial = 0;
  // The two end points remembered by AddLineRecordGlobal.
  OdGePoint2d GlobalLineStart;
  OdGePoint2d GlobalLineEnd;
  std::vector<std::string> ImageFolders;
  StageClock* Stages = nullptr;
};

