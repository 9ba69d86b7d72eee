// Edits of the drawing database that the conversion needs.
#pragma once

#include "kit/db/DbDatabase.h"

// The layer of that name in the drawing, made (with the drawing's defaults) when missing.
OdDbObjectId getLayer(OdDbDatabase* database, const OdString& name);
