// RunOptions: the settings of one conversion run, taken once from the parameter store
// (CParseCommandLine::GetRunOptions) and read, never written, by the engine and the writers.
// Values the store derives from several parameters (paper mode for the units, the language's
// font, the joined handle layers, ...) are resolved here, so that readers take them as they are.
// The defaults are those of a run with no parameters.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/BlockAttributeOverride.h"
#include "common/FileFormat.h"
#include "common/RunLimits.h"
#include "kit/kernel/OdAnsiString.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

struct RunOptions {
  // ---- Input, output and formats -------------------------------------------------------------
  FileFormat OutputFormat = FileFormat::Svg;
  FileFormat TreatAs = FileFormat::None;  // the kind the input is read as (-TREATAS)
  OdString OutputName;
  OdString CompareFile;
  OdString CtbName;
  OdString CsvName;
  OdString XrefPath;
  OdString FontPath;
  bool RasterSvg = false;   // also set for a raster SVGZ
  bool RasterSvgz = false;
  bool SaveDxf = false;
  bool SaveDwg = false;
  int Version = 0;          // DWG or DXF version of a saved drawing; 0: as read
  bool CsvOutput = false;
  bool Unified = false;
  bool RepositoryMode = false;
  RunLimits Limits;  // how much the run may draw and write

  // ---- Views and sizes -----------------------------------------------------------------------
  int SpaceMode = 0;
  OdString LayoutName;
  OdString ViewName;
  bool ZoomExtents = false;  // also with room and text layers
  bool ListViews = false;
  bool ProcessUninitializedLayouts = true;
  OdInt64 Width = 0;         // requested size; 0: from the drawing
  OdInt64 Height = 0;
  long MaxOutputSize = 20000;  // the longest side a raster SVG declares (RSZ, SIZE)
  bool RasterSvgPlaceholders = true;  // a raster SVG's metadata carries the placeholders
  // Pixels cut off a raster input's picture on its way to a PDF (CROPT, CROPB, CROPL, CROPR, CROP).
  bool CropGiven = false;
  double CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;
  bool DpiGiven = false;
  int Dpi = 0;
  int Orientation = -1;
  int PaperSize = 0;
  int PaperMode = 0;         // already matched to the units
  int Units = 0;
  double UnitsPerInch = 1.0;  // of Units
  int Margin = 18;
  int Precision = 2;
  int PageNumber = 0;
  int SheetTemplate = 0;
  bool AutoTrim = false;
  bool TextScaling = true;

  // ---- Colours and lines ---------------------------------------------------------------------
  int Background = 255;
  bool BlackWhite = false;
  bool Greyscale = false;
  int ColorQuantization = 0;
  bool BrightnessGiven = false;
  double Brightness = 0.0;
  double LineWeightMinimum = 0.3;
  double LineWidthScale = 1.0;
  double LineTypeScale = 1.0;
  double ThumbnailLineWeightMinimum = 0.02;
  double FontSizeMinimum = 0.0;
  bool SvgToleranceGiven = false;
  double SvgTolerance = 0.1;

  // ---- Texts and fonts -----------------------------------------------------------------------
  OdAnsiString DefaultFont = OdAnsiString("ARIAL");  // the language's font when one is given
  OdAnsiString DefaultItalicFont = OdAnsiString("ARIALI");
  bool StrokeText = false;
  bool StrokeAllShx = false;
  bool JsUnicode = false;
  bool Postfix = false;
  bool TextOnly = false;

  // ---- Layers, blocks and attributes -----------------------------------------------------------
  bool IncludeAllLayers = false;  // also with room or text layers
  bool HandleAllLayers = false;
  bool BreakByLayer = false;
  bool HandleBased = false;
  bool ListArea = false;
  bool BlocksOn = true;
  bool Network = false;
  bool Tooltips = false;
  bool CheckClosed = false;
  bool SplitX = false;
  int InvisibleAttributes = 0;
  int PointsAsCircles = 0;
  OdString RoomLayers;
  OdString TextLayers;
  OdString BlockLayers;
  OdString AttributeLayers;
  OdString HandleLayers;  // the handle layers followed by the room layers
  OdString BlocksOff;
  OdString OffLayers;
  OdString OnLayers;
  OdString PartOffLayers;
  OdString PartOnLayers;
  // The layer lists above split at ";" in their escaped form (with a "$"-to-"_" copy of every
  // name holding a "$").
  std::vector<std::string> OffLayerNames;
  std::vector<std::string> OnLayerNames;
  std::vector<std::string> PartOffLayerNames;
  std::vector<std::string> PartOnLayerNames;
  OdString BlockName;
  OdString BlockNameLayer;
  OdStringArray BlockNameLayerList;
  OdString AttributeName;
  OdString AttributeKey;
  bool IgnoreAttributes = false;  // block-reference hotspots carry no attributes
  OdString SolidHatch;  // upper case
  OdStringArray SolidHatchList;
  OdString BlankAttributes;
  std::string Regex;
  std::string JsonParameters;
  BlockAttributeOverrideList BlockAttributes;

  // ---- Drawing switches of the engine, the device and the writers -----------------------------
  bool Quiet = false;                                // no file-name echoes
  double HatchScale = 1.0;                           // pattern hatches scaled (HATCHSCALE, HS)
  double Opacity = 0.5;                              // fill opacity of filled primitives (OPACITY, OP)
  bool CleanMode = true;                             // CLEAN
  double PathTolerance = 0.005;                      // closeness of path points the SVG writer merges (SVGTOL)
  bool TreatRGB = false;                             // TREATRGB
  bool CreateBlocks = false;                         // T2M: texts of block references as blocks
  bool EmbedImages = true;                           // images inside the SVG (EMBED, NOEMBED)
  bool HyperlinksOn = true;                          // NOHYPER clears it
  bool WatermarkOnTop = true;                        // WATERMARKONBOTTOM, WB clear it
  bool ColorsAsClasses = true;                       // COLORASC, COLORASR
  bool SvgPlaceholders = true;                       // placeholders of the SVG head (NOPLACEHOLDER, NPH)
  bool IgnorePoints = false;                         // IP
  bool UnicodeFileName = false;                      // UnicodeFileName, ufn
  bool IncludeAllLayersOption = false;               // ALLLAYERS, INCLUDEALL, IAL: off layers kept, switchable
  bool ShowAllLayers = false;                        // SHOWALL, SAL, LAYERS_ON=*
  bool ShowInsertionPoints = false;                  // SHOWINSERT, SIP
  bool DetailedBlockExtents = true;                  // NOBLOCKEX, NBE clear it
  bool ListBlockTree = false;                        // LIST=HI...
  bool ListLayerTable = false;                       // LIST=LA...
  bool KeepSameSize = false;                         // SAMESI
  bool SaveImportedPdfAsDwg = false;                 // EFR
  bool CompareAttributes = false;                    // COMPAREATTR
  bool MidpointFlag = false;                         // MIDPOINT
  OdString RasterServerPath;                         // JSON "RasterServerPath"/"RSPath"
  OdString SampleData;                               // JSON "SAMPLE_DATA"
  OdString DefaultShxFont = OdString(L"isocp.shx");  // DEFAULTS
  OdString DefaultBigFont;                           // DEFAULTB; the engine may choose one for the code page
  std::string TextLayerPostfix = "_Dupe_%DCNT";      // TLPOSTFIX
  // Upper-cased block name -> replacement name (MB, MAPBLOCK); the first mapping of a name wins.
  std::map<OdString, OdString> BlockNameMap;
  // Blocks the SVG writer draws in black (BLOCKTOBLACK, B2B), in their SVG name form.
  OdArray<OdString> BlockToBlackList;

  // ---- Watermark (only with contents) -----------------------------------------------------------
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
};

// The options of a run without parameters.
const RunOptions& DefaultRunOptions();

// The paper mode that suits the units: ANSI sizes become DIN for millimetres, centimetres and
// metres, DIN sizes become ANSI for inches, feet, yards and miles; anything else is kept.
int PaperModeForUnits(int paperMode, int units);
// The default font of a language code (0: none, empty).
OdString LanguageFont(int language);
// A layer list split at ";" in its escaped form, with a "$"-to-"_" copy after every name holding
// a "$"; none for an empty list.
std::vector<std::string> EscapedLayerNames(const OdString& list);
// Units per inch of a units code (none, inch, foot, yard, mile, millimetre, centimetre, metre,
// decimetre); 1 for any other code.
double UnitsPerInchOf(int units);
