// The layer-table listing, and the step of a conversion that this build does not carry out yet
// (the raster output): it is called where the run needs it and ends its road with the message
// and result of a missing kit module.
#pragma once

#include <ostream>

#include "kit/db/DbDatabase.h"

// The layer-table listing (LayerListing.cpp): the block tree below model space and paper space,
// and the layer table as a JSON object. True when written.
bool CollectBlockTree(OdDbDatabasePtr database, std::ostream& stream);
bool WriteLayerTableJSON(OdDbDatabasePtr database, std::ostream& stream);
