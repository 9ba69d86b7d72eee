#include "EngineState.h"

OdDbDatabasePtr CurrentDatabase;
OdStringArray BlockNameList;
OdStringArray AttributeKeyList;
OdString AttributeNameText;
OdStringArray AttributeNameList;

bool InvisibleAttributesOn = false;
double EngineLineWeightMinimum = 0.0;
double EngineLineWidthScale = 0.0;
bool EngineIncludeAllLayers = false;
bool EngineNetworkFlag = false;
bool EngineRoomLayersGiven = false;
