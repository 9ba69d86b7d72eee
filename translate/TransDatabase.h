// The drawing model's reads of a drawing's tables (layers, line types, record names).
#pragma once

#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbObjectId.h"
#include "kit/kernel/OdString.h"

// The layer's colour index and line type name in the drawing; false without a drawing or when it
// has no such layer.
bool LookupLayerTableEntry(OdDbDatabase* drawing, const OdString& name, int& colorIndex, std::string& linetype);
// The layer's off, frozen, hidden and plottable states in the drawing; false without a drawing,
// when it has no such layer or the layer cannot be opened.
bool ReadLayerTableStates(OdDbDatabase* drawing, const OdString& name, bool& off, bool& frozen, bool& hidden,
                          bool& plottable);
// The name of a table record (layer, line type, style, block ...); empty when it cannot be opened.
OdString GetObjectName(const OdDbObjectId& id);
