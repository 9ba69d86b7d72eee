// The current drawing (the engine's CurrentDatabase) and the model's reads of its tables.
#pragma once

#include <string>

#include "DbDatabase.h"
#include "DbObjectId.h"
#include "OdString.h"

// The kit database of the current input; the engine sets and releases it.
extern OdDbDatabasePtr CurrentDatabase;

// The layer's colour index and line type name; false when the drawing has no such layer.
bool LookupLayerTableEntry(const OdString& name, int& colorIndex, std::string& linetype);
// The layer's off, frozen, hidden and plottable states; false when the drawing has no such layer
// or it cannot be opened.
bool ReadLayerTableStates(const OdString& name, bool& off, bool& frozen, bool& hidden, bool& plottable);
// The name of a table record (layer, line type, style, block ...); empty when it cannot be opened.
OdString GetObjectName(const OdDbObjectId& id);
