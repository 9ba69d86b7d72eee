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

// Marks model space as the space being converted (or not) for the device and the writers.
void SetInModelSpace(bool inModelSpace);
