// Program-wide state of the conversion engine's module that other subsystems read without an
// engine pointer (the drawing device, the writers, the data-mining modes and the run driver).
//
// One conversion runs at a time on one thread. The run's drawing and kit objects belong to the
// engine (engine/ConversionKit.h), which releases them before the kit is shut down.
#pragma once

#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/ge/GeExtents.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/gs/GsLayoutHelper.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"
#include "translate/TransDatabase.h"

// ---- Lists the engine's settings fill ----------------------------------------------------------

// Block names of the block-name filter (option BN), split at ";". Filled by
// CKv2017::SetBlockName and, before the block modes, by the run driver.
extern OdStringArray BlockNameList;
// Attribute keys (CKv2017::SetAttributeKey) are kept with the SVG writer (AttributeKeyList).
// Attribute names (CKv2017::SetAttributeName).
extern OdString AttributeNameText;
extern OdStringArray AttributeNameList;
// Blocks left out of the output (options IB, BO, IGNORE_BLOCK(S)), in their escaped form.
extern std::vector<std::string> BlocksOffNames;

// ---- Layer lists of the run ----------------------------------------------------------------------

// Room and text layers of the data-mining parameters and of the engine's room and text layer
// texts; the paper-space set-up thaws them in every viewport.
extern OdStringArray RoomLayerNames;
extern OdStringArray TextLayerNames;
// Layers shown although they are off or frozen in the drawing (include-all-layers with
// show-all-layers).
extern OdStringArray VisibleLayerNames;

// ---- Plain values ----------------------------------------------------------------------------------

extern bool InvisibleAttributesOn;       // invisible attributes are drawn too
extern double EngineLineWeightMinimum;   // 0.3 from the engine's constructor
extern double EngineLineWidthScale;      // 1.0 from the engine's constructor
extern bool EngineIncludeAllLayers;      // include all layers
extern bool EngineNetworkFlag;           // network output
extern bool EngineRoomLayersGiven;       // room layers were handed to the engine
extern bool ExtentsCalculationOn;        // an extents-calculation pass (never switched on)
extern double CurrentBrightness;         // the engine's brightness, for the drawing device
extern bool InLastSavedView;             // the last saved view is being converted
extern bool DwfInputImported;            // the drawing came from a DWF package
extern bool DgnInputImported;            // the drawing came from a DGN design file

// The union of the model-space entity extents (the raster output's drawing extents).
extern OdGeExtents3d RasterDrawingExtents;

// Marks model space as the space being converted (or not) for the device and the writers.
void SetInModelSpace(bool inModelSpace);

// Always false: no step switches the extents-calculation pass on.
bool IsExtentsCalculationOn();
