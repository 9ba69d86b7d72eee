// Layers switched on and off by the layer lists of the parameters before a drawing is printed.
#pragma once

#include <string>
#include <vector>

#include "common/ParseCommandLine.h"
#include "kit/db/DbDatabase.h"

// One layer of a list kept in step with the layer changes.
struct LayerEntry {
  OdString name;
  bool on = true;
};
using LayerList = std::vector<LayerEntry>;

// Applies the parameters' layer lists: the layers-off list alone when given, else the
// layers-on list alone when given, else the partial lists (off, then on). Each routine works on
// its own copy of the list.
void ApplyLayerVisibility(CParseCommandLine parameters, const OdDbDatabasePtr& database, const LayerList& list);

// Switches the named layers (";"-separated; names compared without regard to case) off, or on
// and thawed. Exclusive: every other layer is switched the other way first. Result 0.
int SetLayersOff(const OdDbDatabasePtr& database, const OdString& names, LayerList& list, bool exclusive);
int SetLayersOn(const OdDbDatabasePtr& database, const OdString& names, LayerList& list, bool exclusive);
int SetAllLayersOff(const OdDbDatabasePtr& database, LayerList& list);
int SetAllLayersOn(const OdDbDatabasePtr& database, LayerList& list);

// Applies a layer-state file ("[On]", "[Off]", "[Part On]" or "[Part Off]" followed by name
// patterns) to names and their on flags. Result 0.
int ParseLayerState(int unused, const std::string& fileName, const std::vector<std::string>& names,
                    std::vector<bool>& on);
