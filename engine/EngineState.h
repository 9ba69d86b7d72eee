// Program-wide state of the conversion engine's module that other subsystems read without an
// engine pointer (the drawing device, the writers, the data-mining modes and the run driver).
#pragma once

#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

// The run's drawing database: empty until an input is opened, released before the kit is shut
// down on every road.
extern OdDbDatabasePtr CurrentDatabase;

// Block names of the block-name filter (option BN), split at ";". Filled by
// CKv2017::SetBlockName and, before the block modes, by the run driver.
extern OdStringArray BlockNameList;
// Attribute keys (CKv2017::SetAttributeKey) and attribute names (CKv2017::SetAttributeName).
extern OdStringArray AttributeKeyList;
extern OdString AttributeNameText;
extern OdStringArray AttributeNameList;

extern bool InvisibleAttributesOn;       // invisible attributes are drawn too
extern double EngineLineWeightMinimum;   // 0.3 from the engine's constructor
extern double EngineLineWidthScale;      // 1.0 from the engine's constructor
extern bool EngineIncludeAllLayers;      // include all layers
extern bool EngineNetworkFlag;           // network output
extern bool EngineRoomLayersGiven;       // room layers were handed to the engine
