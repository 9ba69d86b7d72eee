// Program-wide parameter values. The option dispatcher and the JSON parameter document write
// them while the parameters are read; the other subsystems read them directly afterwards.
// The diagnostics switches (DebugFlag, DebugLevel, FlowTrace, VerboseFlag) live with the
// message printers in log/.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

// ---- Output and drawing ----------------------------------------------------------------------
extern double HatchScale;             // 1.0; HATCHSCALE, HS
extern double Opacity;                // 0.5; OPACITY, OP
extern int MaxOutputSize;             // 20000; RSZ, SIZE: largest side a raster SVG declares
extern bool CleanMode;                // true; CLEAN, JSON "Clean"
extern double SvgTolerance;           // 0.005; SVGTOL; stroke-all-SHX halves the default
extern bool TreatRGB;                 // TREATRGB*
extern bool CreateBlocksFlag;         // T2M, JSON "CreateBlocks"/"T2M" (text form)
extern bool EmbedImages;              // true; EMBED*, NOEMBED*
extern bool HyperlinksOn;             // true; NOHYPER*, NO_HYPER*
extern bool WatermarkOnTop;           // true; WATERMARKONBOTTOM*, WB
extern bool ColorsAsClasses;          // true; COLORASC*, COLORASR*
extern bool SvgPlaceholders;          // true; NOPLACEHOLDER, NPH: placeholders of the SVG head
extern bool RasterSvgPlaceholders;    // true; noplaceholder: placeholders of the raster SVG
extern bool IgnorePoints;             // IP
extern bool UnicodeFileName;          // UnicodeFileName, ufn
extern bool IncludeAllLayersFlag;     // ALLLAYERS, INCLUDEALL, INCLUDEALLLAYERS, IAL
extern bool ShowAllLayers;            // SHOWALL, SHOWALLLAYERS, SAL, LAYERS_ON=*
extern bool IgnoreAttributes;         // IGNOREATTRIBUTES
extern bool ShowInsertionPoints;      // SHOWINSERT*, SIP
extern bool DetailedBlockExtents;     // true; NOBLOCKEX*, NBE clear it
extern bool ListBlockTree;            // LIST=HI...
extern bool ListLayerTable;           // LIST=LA...
extern bool KeepSameSize;             // SAMESI*
extern bool SaveImportedPdfAsDwg;     // EFR
extern bool CompareAttributes;        // COMPAREATTR*
extern bool MidpointFlag;             // MIDPOINT*
extern bool OutputColorCodes;         // OUTPUTCOLORCODE(S), OCC
extern double DwfTextScale;           // 1.0; DPT, DWFPDFTEXT
extern OdString RasterServerPath;     // JSON "RasterServerPath"/"RSPath"
extern OdString SampleData;           // JSON "SAMPLE_DATA"
extern OdString DefaultShxFont;       // "isocp.shx"; DEFAULTS*
extern OdString DefaultBigFont;       // DEFAULTB*

// Crop margins of raster PDF output (CROPT*, CROPB*, CROPL*, CROPR*, CROP*).
struct CropMargins {
  double Top = 0.0;
  double Bottom = 0.0;
  double Left = 0.0;
  double Right = 0.0;
  bool Given = false;
};
extern CropMargins CropBox;

// Upper-cased block name -> replacement name (MB, MAPBLOCK*, MAP_BLOCK*); the first mapping of
// a name wins.
extern std::map<OdString, OdString> BlockNameMap;
// Blocks the SVG writer draws in black (BLOCKTOBLACK, B2B), in their SVG name form.
extern OdArray<OdString> BlockToBlackList;

// ---- Room linking and layer lists -------------------------------------------------------------
extern std::string TextLayerPostfix;  // "_Dupe_%DCNT"; TLPOSTFIX
extern OdString TextLayerPrefix;      // TLPRE*
extern OdString AltTextLayers;        // ALTTEXTLAYER(S), ALTTEXT, AT
extern OdString ExtraAreaLayers;      // EXTRAAREA(LAYER(S)), EA

// ---- Data-mining and data-update modes --------------------------------------------------------
extern int DataMiningModeNumber;      // 0 none; the first mode option wins; Reset keeps it
extern OdString DataMiningValue;      // value text of the mode option (or of BOA)
extern bool MinerMode, SmelterMode, ScraperMode, BOAMode, BA1Mode, DX3Mode, DX4Mode, DX4sMode,
    DX5Mode, DXListMode, DU1Mode, DU4Mode, CreateDummyEntitiesMode, CreateDummyEntitiesBasic,
    OutputDistancesMode, ExportDataMode;
extern OdString BlockingLines;        // "Lumisift_Blocking"
extern OdString CorridorLines;        // "Lumisift_Corridor"
extern double ThresholdDistance;      // 1e10
extern int MaxStringLength;           // 20
extern OdString PropertyName;         // filled by the lease-plan and distance modes
extern OdString FloorName;

// ---- The parameter document and the parser ----------------------------------------------------
extern std::string JsonParameters;    // text of option JSON, escaped ASCII form
extern bool JsonParametersGiven;
extern OdString CurrentParameter;     // option text being dispatched, without its option character

// Other names under which some readers know the values above.
extern bool& WritePlaceholders;       // SvgPlaceholders
extern bool& PlaceholdersOn;          // RasterSvgPlaceholders
extern bool& BlockExtents;            // DetailedBlockExtents
extern bool& ListBlockHierarchy;      // ListBlockTree
extern bool& PdfImportToDwg;          // SaveImportedPdfAsDwg

// The parameter help table: token, type, limit and comment per row, in display order. A row
// with an empty token is a section heading; the row with token "Z" is the last one shown.
struct HelpTableRow {
  std::string Token;
  std::string Type;
  std::string Limit;
  std::string Comment;
};
extern const std::vector<HelpTableRow> HelpTable;
