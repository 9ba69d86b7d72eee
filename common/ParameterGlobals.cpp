// Start values of the program-wide parameter values (CParseCommandLine::Reset sets some again).
#include "common/ParameterGlobals.h"

double HatchScale = 1.0;
double Opacity = 0.5;
int MaxOutputSize = 20000;
bool CleanMode = true;
double SvgTolerance = 0.005;
bool TreatRGB = false;
bool CreateBlocksFlag = false;
bool EmbedImages = true;
bool HyperlinksOn = true;
bool WatermarkOnTop = true;
bool ColorsAsClasses = true;
bool SvgPlaceholders = true;
bool RasterSvgPlaceholders = true;
bool IgnorePoints = false;
bool UnicodeFileName = false;
bool IncludeAllLayersFlag = false;
bool ShowAllLayers = false;
bool IgnoreAttributes = false;
bool ShowInsertionPoints = false;
bool DetailedBlockExtents = true;
bool ListBlockTree = false;
bool ListLayerTable = false;
bool KeepSameSize = false;
bool SaveImportedPdfAsDwg = false;
bool CompareAttributes = false;
bool MidpointFlag = false;
bool OutputColorCodes = false;
double DwfTextScale = 1.0;
OdString RasterServerPath;
OdString SampleData;
OdString DefaultShxFont("isocp.shx");
OdString DefaultBigFont;
// Starts with four margins of 0.0 and Given false, from the member initialisers.
CropMargins CropBox;
// Built at start-up, in no fixed order against the global objects of other source files, so their
// constructors must not read it. The plain numbers and flags above have constant values and are
// set before that.
std::map<OdString, OdString> BlockNameMap;
OdArray<OdString> BlockToBlackList;

std::string TextLayerPostfix;
OdString TextLayerPrefix;
OdString AltTextLayers;
OdString ExtraAreaLayers;

int DataMiningModeNumber = 0;
OdString DataMiningValue;
bool MinerMode = false, SmelterMode = false, ScraperMode = false, BOAMode = false,
     BA1Mode = false, DX3Mode = false, DX4Mode = false, DX4sMode = false, DX5Mode = false,
     DXListMode = false, DU1Mode = false, DU4Mode = false, CreateDummyEntitiesMode = false,
     CreateDummyEntitiesBasic = false, OutputDistancesMode = false, ExportDataMode = false;
OdString BlockingLines("Lumisift_Blocking");
OdString CorridorLines("Lumisift_Corridor");
double ThresholdDistance = 1e10;
int MaxStringLength = 20;
OdString PropertyName;
OdString FloorName;

std::string JsonParameters;
bool JsonParametersGiven = false;
// Parse fills this before it handles an option: "-rsz=500" leaves "rsz=500" here.
OdString CurrentParameter;

// A reference shares the storage of the value it names, so a write through either name is seen
// through both. WritePlaceholders and PlaceholdersOn sound alike but stand for two separate flags.
bool& WritePlaceholders = SvgPlaceholders;
bool& PlaceholdersOn = RasterSvgPlaceholders;
bool& BlockExtents = DetailedBlockExtents;
bool& ListBlockHierarchy = ListBlockTree;
bool& PdfImportToDwg = SaveImportedPdfAsDwg;
