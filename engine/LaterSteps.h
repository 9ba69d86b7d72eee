// The layer-table listing: the block tree and the layer table of a drawing as JSON.
#pragma once

#include <ostream>

#include "kit/db/DbDatabase.h"
#include "translate/ConversionFacts.h"

// The layer-table listing (LayerListing.cpp): the block tree below model space and paper space,
// and the layer table as a JSON object (anonymousNames name the anonymous blocks). True when
// written.
bool CollectBlockTree(OdDbDatabasePtr database, std::ostream& stream, const AnonymousBlockNameMap& anonymousNames);
bool WriteLayerTableJSON(OdDbDatabasePtr database, std::ostream& stream);
