// Reads of the current drawing's tables (the engine's CurrentDatabase).
#pragma once

#include <string>

#include "OdString.h"

// The layer's colour index and line type name; false when the drawing has no such layer.
bool LookupLayerTableEntry(const OdString& name, int& colorIndex, std::string& linetype);
// The layer's off, frozen, hidden and plottable states; false when the drawing has no such layer
// or it cannot be opened.
bool ReadLayerTableStates(const OdString& name, bool& off, bool& frozen, bool& hidden, bool& plottable);
