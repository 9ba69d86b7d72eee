#include "EngineState.h"


OdStringArray BlockNameList;
// AttributeKeyList lives with the SVG writer, which reads it (svg/SvgShared.h).
OdString AttributeNameText;
OdStringArray AttributeNameList;
std::vector<std::string> BlocksOffNames;

OdStringArray RoomLayerNames;
OdStringArray TextLayerNames;
OdStringArray VisibleLayerNames;

bool InvisibleAttributesOn = false;
double EngineLineWeightMinimum = 0.0;
double EngineLineWidthScale = 0.0;
bool EngineIncludeAllLayers = false;
bool EngineNetworkFlag = false;
bool EngineRoomLayersGiven = false;
bool ExtentsCalculationOn = false;
double CurrentBrightness = 0.0;
bool InLastSavedView = false;
bool DwfInputImported = false;
bool DgnInputImported = false;

OdGeExtents3d RasterDrawingExtents;

bool IsExtentsCalculationOn() { return ExtentsCalculationOn; }
