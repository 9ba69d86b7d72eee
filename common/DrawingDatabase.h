// Drawing-database routines of the common routines: insertion units, text styles and
// multi-line texts made in a database, and a block-content test.
#pragma once

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"

// The database's insertion units (INSUNITS), with unitless reported as 1; 0 without a database.
int GetDrawingUnits(const OdDbDatabasePtr& database);

// A new text style: name, font file, text size, width factor, prior size and obliquing angle.
// The kit refuses a prior size of 0 or less with its error.
OdDbObjectId addStyle(const OdDbDatabasePtr& database, const OdString& styleName, const OdString& fontName,
                      double textSize, double widthFactor, double priorSize, double obliquingAngle);

// A new multi-line text in the block, placed by its horizontal (0 left, 1 centre, 2 right) and
// vertical (0 baseline, 1 bottom, 2 middle, 3 top) modes. A null style id takes the drawing's
// first text style.
OdDbObjectId addMTextEnt(const OdDbDatabasePtr& database, OdDbBlockTableRecord* block, const OdGePoint3d& location,
                         const OdString& contents, double textHeight, const OdDbObjectId& layerId,
                         OdInt16 colorIndex, double rotation, const OdDbObjectId& textStyleId, int horizontalMode,
                         int verticalMode);

// True when every entity of the named block is a single-line text, and also when the block is
// missing or empty.
bool IsBlockOfOneKind(const OdDbDatabasePtr& database, const OdString& blockName);
