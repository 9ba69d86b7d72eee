// CParseCommandLine: the parameter store of a run.
//
// One object per run, on main's stack. It is filled from the command line (Parse), from the
// JSON parameter document (option JSON, read at that option's place among the arguments) and
// from the workspace file, and read through its getters by every other subsystem. All data
// members are public; the run driver rewrites a few of them directly.
#pragma once

#include <rapidjson/fwd.h>

#include <map>
#include <string>
#include <vector>

#include "common/BlockAttributeOverride.h"
#include "common/BoundingBox.h"
#include "common/FileFormat.h"
#include "common/RunLimits.h"
#include "common/RunOptions.h"
#include "kit/kernel/OdAnsiString.h"
#include "kit/kernel/OdString.h"

// One member (name and value) of a JSON object, as the document readers receive it.
using JsonMember =
    rapidjson::GenericMember<rapidjson::UTF8<char>, rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>>;

// Crop margins of raster PDF output (CROPT*, CROPB*, CROPL*, CROPR*, CROP*).
struct CropMargins {
  double Top = 0.0;
  double Bottom = 0.0;
  double Left = 0.0;
  double Right = 0.0;
  bool Given = false;
};

class CParseCommandLine;

// The data-mining sections of the JSON parameter document ("Parameters", "XData_Codes",
// "Room_Data_Codes", "Room_Type_Codes", "OE_Codes", "XDATA_DEFAULTS") are read by the
// data-mining subsystem. The store hands each such section to this reader, under the section's
// name as written in the table of sections; while none is installed the sections are skipped.
// The data-mining library installs its reader (datamining/JsonDataSections.h).
using JsonDataSectionReader = void (*)(const std::string& section, const JsonMember& member,
                                       CParseCommandLine& store);
extern JsonDataSectionReader DataSectionReader;

class CParseCommandLine {
 public:
  CParseCommandLine();
  CParseCommandLine(const CParseCommandLine&) = default;
  CParseCommandLine& operator=(const CParseCommandLine&) = default;
  ~CParseCommandLine() = default;

  // Every member back to its initial value, except the chosen data-mining mode number.
  void Reset();

  // The settings of a conversion run, taken from the parameters read so far.
  RunOptions GetRunOptions() const;

  // ---- Command line ----------------------------------------------------------------------------
  // Fills the store from the program arguments (argv[0] is the program and is skipped).
  // Result 0; non-zero when a JSON parameter document named on the command line could not be
  // read or parsed (the run must then end with a failure).
  int Parse(int argc, const char* const* argv);
  // Applies one option; the result tells whether the name was recognised.
  bool ProcessParameter(const OdString& name, int number, const OdString& text);
  // Splits "NAME=value" into name, number (ON/TRUE 1, OFF/FALSE 0, or a whole number) and
  // value text (surrounding double quotes removed). The caller presets the number (0).
  void SplitParameter(const OdString& token, OdString& name, int& number, OdString& text) const;
  // Plain split at the first "=", both parts exactly as typed.
  void SplitAtEquals(const OdString& token, OdString& name, OdString& text) const;
  // The output name from the input name, output folder and format code; result 1.
  int DeriveOutputName(FileFormat format, const OdString& input, OdString& output,
                       const OdString& outputDirectory) const;
  // The parameter table on standard output, or as a JSON file named by the JSON option; 0.
  int PrintHelp() const;
  // The argument texts with the values of the PDF password options masked, for echoing.
  static std::vector<std::string> MaskedArguments(int argc, const char* const* argv);

  // ---- JSON parameter document -----------------------------------------------------------------
  // Reads the document held in JsonParameters (inline, or the name of a file). False, with the
  // reason printed, when it could not be read or parsed.
  bool ReadJsonParameters();
  void ReadGeneral(const JsonMember& member);
  void ReadBlocks(const JsonMember& member);
  void ReadBlock(const JsonMember& member);
  void ReadLayers(const JsonMember& member);
  void ReadVariables(const JsonMember& member);

  // ---- Workspace file --------------------------------------------------------------------------
  // Appends the external-reference folders of the workspace file to XrefPath. 1 when the file
  // was read to its end, 0 when none is named, it cannot be opened or an empty line ended it.
  int ReadWorkspaceFile();

  // ---- Value conversions -----------------------------------------------------------------------
  static bool IsDecimalComma();
  // atof of the text, after "." became "," when DecimalComma is set (text changed in place).
  double ParseDoubleText(std::string& text) const;
  double ParseDouble(const OdString& text) const;
  // Whole-text conversions with end checks; false when the text is not such a number.
  bool ParseDoubleChecked(std::string text, double& value) const;
  static bool ParseIntChecked(const std::string& text, int& value);
  // Empty text: whether number is 1; otherwise whether the text is ON or TRUE.
  static bool IsOnOrTrue(const OdString& text, int number);
  // Closes a folder text with its own kind of separator; an empty text stays empty. Result 0.
  static int NormalizeDirectory(OdString& directory);
  // Narrow text (arguments, file and document contents) as wide text: decoded as UTF-8 when it
  // is well-formed UTF-8, otherwise byte for byte.
  static OdString ToWide(const std::string& text);
  // Sets the PDF permission flags named by the first two letters of each word (words cut at
  // blanks, commas, tabs, line feeds and "("); flags are only ever set here.
  void DenyPermissions(const std::string& words);
  // The PDF permission flag of a two-letter code ("Ed", "Co", ...; any case), null for others.
  bool* PermissionFlag(const std::string& code);

  // ---- Flag getters ----------------------------------------------------------------------------
  bool GetMySQLMode() const { return MySQLMode; }
  bool GetAutoTrim() const { return AutoTrim; }
  bool GetTextScaling() const { return !NoTextScaling; }
  bool GetProcessGroups() const { return ProcessGroups; }
  bool GetBlocksOn() const { return BlocksOn; }
  bool GetRasterPdf() const { return RasterPdf; }
  bool GetRasterSvg() const { return RasterSvg; }
  bool GetRasterSvgz() const { return RasterSvgz; }
  bool GetProcessSubdirectories() const { return ProcessSubDirectories; }
  bool GetHighResolution() const { return HighResolution; }
  bool GetDefaultSize() const { return DefaultSize; }
  bool GetHandleAllLayers() const { return HandleAllLayers; }
  bool GetHandleBased() const { return HandleBased; }
  bool GetListArea() const { return ListArea; }
  bool GetStrokeText() const { return StrokeText; }
  bool GetStrokeAllShx() const { return StrokeAllShx; }
  bool GetKeepDgnText() const { return KeepDgnText; }
  bool GetListViews() const { return ListViews; }
  bool GetBreakByLayer() const { return BreakByLayer; }
  bool GetZoomExtents() const { return ZoomExtents; }
  bool GetShortMode() const { return ShortMode; }
  bool GetJSUnicode() const { return JSUnicode; }
  bool GetPostfix() const { return Postfix; }
  bool GetSaveDwg() const { return SaveDwg; }
  bool GetSaveDxf() const { return SaveDxf; }
  bool GetRepositoryMode() const { return RepositoryMode; }
  bool GetCSVOutput() const { return CSVOutput; }
  bool GetOutputList() const { return OutputList; }
  bool GetInvisibleAttributes() const { return InvisibleAttributes; }
  bool GetSlOption() const { return SlOption; }
  bool GetTooltips() const { return Tooltips; }
  bool GetCheckClosed() const { return CheckClosed; }
  bool GetTextOnly() const { return TextOnly; }
  bool GetNonStrictUrls() const { return LenientHyperlinks; }
  bool GetIncludeAllLayers() const { return IncludeAllLayers; }
  bool GetLogging() const { return Logging; }
  bool GetSplitX() const { return SplitX; }
  bool GetRedline() const { return Redline; }
  bool GetUnified() const { return Unified; }
  bool GetProcessUninitializedLayouts() const { return ProcessUninitializedLayouts; }
  bool GetNetwork() const { return Network; }
  bool GetViewResetFlag() const { return ViewResetFlag; }
  bool GetIgnorePoints() const { return IgnorePoints; }

  // ---- Presence tests --------------------------------------------------------------------------
  bool HasTolerance() const { return ToleranceGiven; }
  bool HasDPI() const { return DPIGiven; }
  bool HasBrightness() const { return BrightnessGiven; }
  bool HasTooltips() const { return TooltipsGiven; }
  bool HasbList() const { return bListGiven; }
  bool HasBlockAttributes() const { return BlockAttributes.Count() > 0; }

  // ---- Integer getters -------------------------------------------------------------------------
  int GetPageNumber() const { return PageNumber; }
  FileFormat GetOutputFormat() const { return OutputFormat; }
  int GetBackground() const { return Background; }
  int GetSheetTemplate() const { return SheetTemplate; }
  int GetColorMode() const { return ColorMode; }
  int GetVersion() const { return Version; }
  int GetMargin() const { return Margin; }
  int GetOrientation() const { return Orientation; }
  int GetUnits() const { return Units; }
  int GetPrecision() const { return Precision; }
  // The bounds of the run's work (primitives drawn, bytes of output).
  const RunLimits& GetRunLimits() const { return Limits; }
  int GetWidth() const { return Width; }
  int GetHeight() const { return Height; }
  int GetQuiet() const { return Quiet; }
  int GetRotation() const { return Rotation; }
  int GetPaperMode() const { return PaperMode; }
  int GetSharpen() const { return Sharpen; }
  int GetPaperSize() const { return PaperSize; }
  int GetSpaceMode() const { return SpaceMode; }
  int GetQuantization() const { return Quantization; }
  int GetOverwriteMode() const { return OverwriteMode; }
  int GetStampX() const { return StampX; }
  int GetStampY() const { return StampY; }
  int GetDPI() const { return DPI; }
  int GetRorOption() const { return RasterResolution; }
  int GetJpegQuality() const { return RasterQuality; }
  int GetFaxCompression() const { return FaxCompression; }
  int GetCcittCompression() const { return CcittCompression; }
  FileFormat GetRasterFormat() const { return RasterImageType; }
  int GetWatermarkColor() const { return WatermarkColor; }
  FileFormat GetTreatAs() const { return TreatAs; }
  int GetPointsAsCircles() const { return PointsAsCircles; }
  int GetLanguage() const { return Language; }

  // ---- Number getters --------------------------------------------------------------------------
  double GetLineTypeDivisor() const { return LineTypeDivisor; }
  double GetFontSizeMinimum() const { return FontSizeMinimum; }
  double GetTolerance() const { return Tolerance; }
  double GetLineWidthScale() const { return LineWidthScale; }
  double GetLineTypeScale() const { return LineTypeScale; }
  double GetPenWidthScale() const { return PenWidthScale; }
  double GetLineWeightMinimum() const { return LineWeightMinimum; }
  double GetThumbnailLineWeightMinimum() const { return ThumbnailLineWeightMinimum; }
  double GetMaximumDashSize() const { return MaximumDashSize; }
  double GetMaximumGapSize() const { return MaximumGapSize; }
  double GetStampSize() const { return StampSize; }
  double GetBrightness() const { return Brightness; }
  double GetLineSpacing() const { return LineSpacing; }
  double GetWatermarkSize() const { return WatermarkSize; }
  double GetWatermarkAngle() const { return WatermarkAngle; }
  double GetHatchScale() const { return HatchScale; }

  // ---- Text getters that write their name and value through LogValue --------------------------
  OdString GetCSVFileName() const;
  OdString GetViewName() const;
  OdString GetBuildingName() const;
  OdString GetFloorName() const;
  OdString GetFontPath() const;
  OdString GetInputFile() const;
  OdString GetServerPath() const;
  OdString WorkspaceFile() const;
  OdString GetCTBFileName() const;
  OdString GetInputDirectory() const;
  OdString GetOutputDirectory() const;
  OdString GetDatabaseName() const;
  OdString GetColorWidthTable() const;
  OdString GetLayerTable() const;
  OdString GetStampName() const;
  OdString GetWatermark() const;
  OdString GetFormatExt() const;
  OdString GetLayoutName() const;
  OdString GetDefaultItalicFont() const;
  OdString GetbList() const;
  OdString GetRLayers() const;
  OdString GetSolidHatch() const;
  OdString GetBlockName() const;
  OdString GetAttributeKey() const;
  OdString GetAttributeName() const;
  OdString GetHLayers() const;
  OdString GetTLayers() const;
  OdString GetBLayers() const;
  OdString GetALayers() const;
  OdString GetroomAtt() const;
  OdAnsiString GetDefaultHatch() const;
  OdAnsiString GetAuthor() const;
  OdAnsiString GetKeywords() const;

  // ---- Text getters without a log line ---------------------------------------------------------
  OdString GetBlankAttributes() const { return BlankAttributes; }
  OdString GetRasterPath() const { return RasterPath; }
  OdString GetNodeMap() const { return NodeMap; }
  OdString GetBlocksOff() const { return BlocksOff; }
  OdString GetOnLayers() const { return OnLayers; }
  OdString GetOffLayers() const { return OffLayers; }
  OdString GetPartOnLayers() const { return PartOnLayers; }
  OdString GetPartOffLayers() const { return PartOffLayers; }
  OdString GetHandleLayers() const { return HandleLayers; }
  OdString GetWatermarkContents() const { return WatermarkContents; }
  OdString GetXrefPath() const { return XrefPath; }
  OdString GetLogFileName() const { return LogFileName; }
  OdString GetRedlineName() const { return RedlineFile; }
  OdString GetOutputFile() const { return OutputFile; }
  OdString GetDefaultFont() const { return DefaultFont; }
  OdString GetBlockNameLayer() const { return BlockNameLayer; }
  OdString GetCompareFile() const { return CompareFile; }
  OdAnsiString GetSubject() const { return Subject; }
  OdAnsiString GetTitle() const { return Title; }
  OdAnsiString GetCodePage() const { return CodePage; }
  // The PDF passwords are never logged, echoed or printed.
  OdAnsiString GetUserPassword() const { return UserPassword; }
  OdAnsiString GetMasterPassword() const { return MasterPassword; }
  std::string GetRegex() const { return Regex; }
  std::string GetWatermarkX() const { return WatermarkX; }
  std::string GetWatermarkY() const { return WatermarkY; }
  std::string GetWatermarkTextStyle() const { return WatermarkTextStyle; }
  std::string GetWatermarkAnchor() const { return WatermarkAnchor; }
  std::string GetWatermarkLayout() const { return WatermarkLayout; }
  std::string GetWatermarkRGB() const { return WatermarkRGB; }
  std::string GetJsonParameters() const { return JsonParameters; }

  // ---- Emptiness tests -------------------------------------------------------------------------
  bool IsBlankAttributesEmpty() const { return BlankAttributes.isEmpty(); }
  bool IsSolidHatchEmpty() const { return SolidHatch.isEmpty(); }
  bool IsBlocksOffEmpty() const { return BlocksOff.isEmpty(); }
  bool IsOffLayersEmpty() const { return OffLayers.isEmpty(); }
  bool IsHandleLayersEmpty() const { return HandleLayers.isEmpty(); }
  bool IsOnLayersEmpty() const { return OnLayers.isEmpty(); }
  bool IsPartOffLayersEmpty() const { return PartOffLayers.isEmpty(); }
  bool IsPartOnLayersEmpty() const { return PartOnLayers.isEmpty(); }
  bool IsCSVFileNameEmpty() const { return CSVFileName.isEmpty(); }
  bool IsViewNameEmpty() const { return ViewName.isEmpty(); }
  bool IsDefaultHatchEmpty() const { return DefaultHatch.isEmpty(); }
  bool IsBuildingNameEmpty() const { return BuildingName.isEmpty(); }
  bool IsFloorNameEmpty() const { return FloorName.isEmpty(); }
  bool IsUserPasswordEmpty() const { return UserPassword.isEmpty(); }
  bool IsMasterPasswordEmpty() const { return MasterPassword.isEmpty(); }
  bool IsAuthorEmpty() const { return Author.isEmpty(); }
  bool IsKeywordsEmpty() const { return Keywords.isEmpty(); }
  bool IsSubjectEmpty() const { return Subject.isEmpty(); }
  bool IsTitleEmpty() const { return Title.isEmpty(); }
  bool IsXrefPathEmpty() const { return XrefPath.isEmpty(); }
  bool IsFontPathEmpty() const { return FontPath.isEmpty(); }
  bool IsInputFileEmpty() const { return InputFile.isEmpty(); }
  bool IsOutputFileEmpty() const { return OutputFile.isEmpty(); }
  bool IsServerPathEmpty() const { return ServerPath.isEmpty(); }
  bool IsWorkspaceFileEmpty() const { return WorkspaceFileName.isEmpty(); }
  bool IsCTBFileNameEmpty() const { return CTBFileName.isEmpty(); }
  bool IsInputDirectoryEmpty() const { return InputDirectory.isEmpty(); }
  bool IsOutputDirectoryEmpty() const { return OutputDirectory.isEmpty(); }
  bool IsDatabaseNameEmpty() const { return DatabaseName.isEmpty(); }
  bool IsColorWidthTableEmpty() const { return ColorWidthTable.isEmpty(); }
  bool IsLayerTableEmpty() const { return LayerTable.isEmpty(); }
  bool IsStampNameEmpty() const { return StampName.isEmpty(); }
  bool IsWatermarkEmpty() const { return Watermark.isEmpty(); }
  bool IsWatermarkContentsEmpty() const { return WatermarkContents.isEmpty(); }
  bool IsFormatExtEmpty() const { return FormatExt.isEmpty(); }
  bool IsLayoutNameEmpty() const { return LayoutName.isEmpty(); }
  bool IsDefaultFontEmpty() const { return DefaultFont.isEmpty(); }
  bool IsDefaultItalicFontEmpty() const { return DefaultItalicFont.isEmpty(); }
  bool IsbListEmpty() const { return bList.isEmpty(); }
  bool IsRLayersEmpty() const { return RLayers.isEmpty(); }
  bool IsBlockNameEmpty() const { return BlockName.isEmpty(); }
  bool IsBlockNameLayerEmpty() const { return BlockNameLayer.isEmpty(); }
  bool IsAttributeKeyEmpty() const { return AttributeKey.isEmpty(); }
  bool IsAttributeNameEmpty() const { return AttributeName.isEmpty(); }
  bool IsTLayersEmpty() const { return TLayers.isEmpty(); }
  bool IsBLayersEmpty() const { return BLayers.isEmpty(); }
  bool IsALayersEmpty() const { return ALayers.isEmpty(); }
  bool IsHLayersEmpty() const { return HLayers.isEmpty(); }
  bool IsroomAttEmpty() const { return roomAtt.isEmpty(); }
  bool IsRegexEmpty() const { return Regex.empty(); }
  bool IsCompareFileEmpty() const { return CompareFile.isEmpty(); }

  // ---- Records ---------------------------------------------------------------------------------
  BlockAttributeOverrideList GetBlockAttributeList() const { return BlockAttributes; }
  BoundingBox GetBoundingBox() const { return Box; }

  // ---- Setters ---------------------------------------------------------------------------------
  void SetHandleBased(bool value) { HandleBased = value; }
  void SetListArea(bool value) { ListArea = value; }
  void SetFontSizeMinimum(double value) { FontSizeMinimum = value; }
  void SetRasterFormat(FileFormat value) { RasterImageType = value; }
  void SetRasterPath(const OdString& value) { RasterPath = value; }
  void SetNodeMap(const OdString& value) { NodeMap = value; }
  void SetInputFile(const OdString& value) { InputFile = value; }
  void SetOutputFile(const OdString& value) { OutputFile = value; }
  void SetCodePage(const OdAnsiString& value) { CodePage = value; }
  void SetTreatAs(FileFormat value) { TreatAs = value; }
  void SetLanguage(int value) { Language = value; }
  void SetPageNumber(int value) { PageNumber = value; }
  void SetOrientation(int value) { Orientation = value; }
  void SetViewResetFlag(bool value) { ViewResetFlag = value; }
  void SetCompareFile(const OdString& value) { CompareFile = value; }
  void SetBoundingBox(double x1, double y1, double x2, double y2) { Box.Set(x1, y1, x2, y2); }
  void SetBoundingBoxFromSize(double x, double y, double width, double height) {
    Box.Set(x, y, x + width, y + height);
  }

  // ---- Members, in declaration order -----------------------------------------------------------
  OdAnsiString CodePage;
  bool Tooltips = false;
  bool BrightnessGiven = false;
  double Brightness = 0.0;
  bool CheckClosed = false;
  bool TextOnly = false;
  int PageNumber = 0;
  bool Redline = false;
  OdString RedlineFile;
  OdString NodeMap;
  OdString LogFileName;
  bool Logging = false;
  OdString ViewName;
  OdString BuildingName;
  OdString FloorName;
  OdAnsiString UserPassword;
  OdAnsiString MasterPassword;
  OdString BlocksOff;
  OdString OffLayers;
  OdString OnLayers;
  OdString PartOffLayers;
  OdString PartOnLayers;
  OdString HandleLayers;
  bool HandleAllLayers = false;
  bool NoHatch = false;
  bool ListArea = false;
  bool MySQLMode = false;
  OdAnsiString Author;
  OdAnsiString Keywords;
  OdAnsiString Subject;
  OdAnsiString Title;
  OdString XrefPath;
  OdString FontPath;
  OdString InputFile;
  OdString OutputFile;
  OdString CSVFileName;
  OdString CTBFileName;
  OdString RasterPath;
  OdString InputDirectory;
  OdString OutputDirectory;
  OdString ColorWidthTable;
  OdString LayerTable;
  OdString StampName;
  OdString BlankAttributes;
  bool InvisibleAttributes = false;
  int SheetTemplate = 0;
  OdString Watermark;
  OdString FormatExt;
  OdString LayoutName;
  OdString DefaultFont{L"ARIAL"};
  OdString DefaultItalicFont{L"ARIALI"};
  OdString bList;
  OdString RLayers;
  OdString TLayers;
  OdString BLayers;
  OdString ALayers;
  OdString HLayers;
  OdString roomAtt;
  std::string Regex;
  OdString BlockName;
  OdString BlockNameLayer;
  OdString AttributeKey;
  OdString AttributeName;
  bool ToleranceGiven = false;
  bool SlOption = false;
  bool ViewResetFlag = false;
  bool LinkBlocks = false;
  int Language = 0;
  int Background = 255;
  bool AutoTrim = false;
  bool NoTextScaling = false;
  bool ProcessGroups = false;
  bool BlocksOn = true;
  bool RasterPdf = false;
  bool RasterSvg = false;
  bool RasterSvgz = false;
  bool RasterRequested = false;
  int ColorMode = 0;
  int Version = 0;
  int Margin = 0;
  int Orientation = -1;
  int Units = 0;
  double LineTypeDivisor = 0.125;
  FileFormat OutputFormat = FileFormat::Svg;
  int Precision = 2;
  bool ProcessSubDirectories = false;
  bool HighResolution = false;
  RunLimits Limits;
  int Width = 2500;
  int Height = 2500;
  bool DefaultSize = true;
  bool ProcessUninitializedLayouts = true;
  bool DecimalComma = false;
  bool IncludeAllLayers = false;
  int PointsAsCircles = 0;
  int Quiet = 0;
  int Rotation = 0;
  double Tolerance = 0.0;
  int PaperMode = 0;
  int PaperSize = 0;
  double LineWidthScale = 1.0;
  double LineTypeScale = 1.0;
  double PenWidthScale = 1.0;
  double LineWeightMinimum = 0.5;
  bool StrokeText = false;
  bool StrokeAllShx = false;
  bool KeepDgnText = false;
  bool ListViews = false;
  bool BreakByLayer = false;
  bool ZoomExtents = false;
  int SpaceMode = 0;
  bool ShortMode = false;
  bool Postfix = false;
  bool JSUnicode = false;
  bool SaveDwg = false;
  bool SaveDxf = false;
  bool CSVOutput = false;
  bool OutputList = false;
  int OverwriteMode = 0;
  bool RepositoryMode = false;
  bool Network = false;
  int Quantization = 3;
  bool Unified = false;
  double ThumbnailLineWeightMinimum = 0.02;
  bool HandleBased = false;
  double FontSizeMinimum = 0.0;
  bool PreventEdit = false;
  bool PreventCopy = false;
  bool PreventPrint = false;
  bool PreventAnnotate = false;
  bool PreventAssembly = false;
  bool PreventHiResPrint = false;
  bool PreventDocOpen = false;
  bool PreventDocSecure = false;
  bool PreventFillForms = false;
  bool PreventAccessSupport = false;
  FileFormat TreatAs = FileFormat::None;
  OdAnsiString DefaultHatch;
  OdString SolidHatch;
  BlockAttributeOverrideList BlockAttributes;
  OdString CompareFile;
  double MaximumDashSize = -1.0;
  double MaximumGapSize = -1.0;
  int StampX = 50;
  int StampY = 50;
  double StampSize = 1.0;
  int DPI = 0;
  bool DPIGiven = false;
  int RasterResolution = 300;
  int RasterQuality = 25;
  int FaxCompression = 2;
  int CcittCompression = 2;
  FileFormat RasterImageType = FileFormat::None;
  bool bListGiven = false;
  bool LenientHyperlinks = true;
  double LineSpacing = 1.0;
  bool SplitX = false;
  OdString WatermarkContents;
  double WatermarkSize = 0.0;
  std::string WatermarkX;
  std::string WatermarkY;
  double WatermarkAngle = 0.0;
  std::string WatermarkTextStyle;
  std::string WatermarkAnchor;
  std::string WatermarkLayout;
  int WatermarkColor = 7;
  std::string WatermarkRGB;
  OdString ServerPath;
  OdString WorkspaceFileName;
  // Settings beyond the table above.
  bool TooltipsGiven = false;      // TOOLT*, TT
  OdString DatabaseName;
  int Sharpen = 1;                 // raster settings no option writes
  int RasterDither = 3;
  bool LineWidthText = true;       // LWTEXT; nothing reads it
  BoundingBox Box;
  // ---- Drawing and output values (GetRunOptions hands the engine's and writers' ones on) -------
  double HatchScale = 1.0;                // HATCHSCALE, HS
  double Opacity = 0.5;                   // OPACITY, OP
  int MaxOutputSize = 20000;              // RSZ, SIZE: largest side a raster SVG declares
  bool CleanMode = true;                  // CLEAN, JSON "Clean"
  double SvgTolerance = 0.005;            // SVGTOL; stroke-all-SHX halves the default
  bool TreatRGB = false;                  // TREATRGB*
  bool CreateBlocksFlag = false;          // T2M, JSON "CreateBlocks"/"T2M" (text form)
  bool EmbedImages = true;                // EMBED*, NOEMBED*
  bool HyperlinksOn = true;               // NOHYPER*, NO_HYPER*
  bool WatermarkOnTop = true;             // WATERMARKONBOTTOM*, WB
  bool ColorsAsClasses = true;            // COLORASC*, COLORASR*
  bool SvgPlaceholders = true;            // NOPLACEHOLDER, NPH: placeholders of the SVG head
  bool RasterSvgPlaceholders = true;      // noplaceholder: placeholders of the raster SVG
  bool IgnorePoints = false;              // IP
  bool UnicodeFileName = false;           // UnicodeFileName, ufn
  bool IncludeAllLayersFlag = false;      // ALLLAYERS, INCLUDEALL, INCLUDEALLLAYERS, IAL
  bool ShowAllLayers = false;             // SHOWALL, SHOWALLLAYERS, SAL, LAYERS_ON=*
  bool IgnoreAttributes = false;          // IGNOREATTRIBUTES
  bool ShowInsertionPoints = false;       // SHOWINSERT*, SIP
  bool DetailedBlockExtents = true;       // NOBLOCKEX*, NBE clear it
  bool ListBlockTree = false;             // LIST=HI...
  bool ListLayerTable = false;            // LIST=LA...
  bool KeepSameSize = false;              // SAMESI*
  bool SaveImportedPdfAsDwg = false;      // EFR
  bool CompareAttributes = false;         // COMPAREATTR*
  bool MidpointFlag = false;              // MIDPOINT*
  bool OutputColorCodes = false;          // OUTPUTCOLORCODE(S), OCC
  double DwfTextScale = 1.0;              // DPT, DWFPDFTEXT
  OdString RasterServerPath;              // JSON "RasterServerPath"/"RSPath"
  OdString SampleData;                    // JSON "SAMPLE_DATA"
  OdString DefaultShxFont{L"isocp.shx"};  // DEFAULTS*
  OdString DefaultBigFont;                // DEFAULTB*
  CropMargins CropBox;
  // Upper-cased block name -> replacement name (MB, MAPBLOCK*, MAP_BLOCK*); the first mapping
  // of a name wins.
  std::map<OdString, OdString> BlockNameMap;
  // Blocks the SVG writer draws in black (BLOCKTOBLACK, B2B), in their SVG name form.
  OdArray<OdString> BlockToBlackList;

  // ---- Room linking and layer lists ------------------------------------------------------------
  std::string TextLayerPostfix{"_Dupe_%DCNT"};  // TLPOSTFIX
  OdString TextLayerPrefix;                     // TLPRE*
  OdString AltTextLayers;                       // ALTTEXTLAYER(S), ALTTEXT, AT
  OdString ExtraAreaLayers;                     // EXTRAAREA(LAYER(S)), EA

  // ---- Data-mining and data-update modes -------------------------------------------------------
  int DataMiningModeNumber = 0;  // 0 none; the first mode option wins; Reset keeps it
  OdString DataMiningValue;      // value text of the mode option (or of BOA)
  bool MinerMode = false, SmelterMode = false, ScraperMode = false, BOAMode = false, BA1Mode = false, DX3Mode = false,
       DX4Mode = false, DX4sMode = false, DX5Mode = false, DXListMode = false, DU1Mode = false, DU4Mode = false,
       CreateDummyEntitiesMode = false, CreateDummyEntitiesBasic = false, OutputDistancesMode = false,
       ExportDataMode = false;
  OdString BlockingLines{L"Lumisift_Blocking"};
  OdString CorridorLines{L"Lumisift_Corridor"};
  double ThresholdDistance = 1e10;
  int MaxStringLength = 20;

  // ---- The parameter document ------------------------------------------------------------------
  std::string JsonParameters;  // text of option JSON, escaped ASCII form
  bool JsonParametersGiven = false;
  OdString CurrentParameter;  // option text being dispatched, without its option character

  // Parsing state of one run.
  bool HelpRequested = false;      // an option "?" is among the arguments
  bool JsonReadFailed = false;     // a JSON parameter document could not be read or parsed
  std::vector<std::string> JsonFilesRead;  // parameter documents read from files (UTF-8 names)

 private:
  // A file that can be read to its end (not a folder, a pipe or a device).
  static bool IsRegularFile(const std::string& path);

  // Every member at its initial value, nothing else (the pattern that Reset copies).
  struct InitialValuesTag {};
  explicit CParseCommandLine(InitialValuesTag) {}

  bool ProcessTwoLetter(const std::string& upper, int number, const OdString& text);
  bool ProcessFormat(int number, const OdString& text);
  void ProcessGeneralText(const std::string& key, const std::string& value);
  void ProcessGeneralInt(const std::string& key, int value);
  void ProcessGeneralReal(const std::string& key, double value);
  void ProcessGeneralBool(const std::string& key, bool value);
  void ProcessGeneralArray(const std::string& key, const rapidjson::Value& value);
};

// The program's release history on standard output (option HISTORY).
void PrintProgramHistory();

// True, with a message, when the text holds "%" or "__".
bool HasMySQLWildcards(const OdString& text);
