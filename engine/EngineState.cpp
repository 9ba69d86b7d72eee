#include "EngineState.h"

OdDbDatabasePtr CurrentDatabase;
OdStringArray BlockNameList;
// AttributeKeyList lives with the SVG writer, which reads it (svg/SvgShared.h).
OdString AttributeNameText;
OdStringArray AttributeNameList;

bool InvisibleAttributesOn = false;
double EngineLineWeightMinimum = 0.0;
double EngineLineWidthScale = 0.0;
bool EngineIncludeAllLayers = false;
bool EngineNetworkFlag = false;
bool EngineRoomLayersGiven = false;
