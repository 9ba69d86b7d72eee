// What the importers of other formats (DWF, PDF) share when they fill a database: symbol names
// made valid, layers and text styles found or made by name, image definitions holding pictures in
// memory, and the standard line weight nearest to a width.
#pragma once

#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/gi/GiRasterImage.h"

// A name a symbol table accepts: characters it forbids become "_", blanks at either end go, an
// empty name becomes the fallback.
OdString odDbValidSymbolName(const std::wstring& name, const OdChar* fallback);
// The layer of that (valid) name, made when the database has none.
OdDbObjectId odDbLayerNamed(OdDbDatabase* db, const OdString& name);
// A text style of that (valid) name for a TrueType typeface (or an SHX file when the face names
// one), made when the database has none.
OdDbObjectId odDbTextStyleFor(OdDbDatabase* db, const OdString& name, const OdString& typeface, bool bold,
                              bool italic);
// An image definition holding the picture, in the named-objects dictionary's image dictionary
// under the first free name prefix + number.
OdDbObjectId odDbAddImageDefinition(OdDbDatabase* db, const OdGiRasterImage* picture, const OdChar* prefix);
// Gives a layout the overall viewport that shows its sheet, w by h from the origin.
void odDbAddSheetViewport(OdDbDatabase* db, OdDbObjectId layoutBlock, double w, double h);
// The standard line weight nearest to a width in millimetres (0 is the thinnest line).
OdDb::LineWeight odDbNearestLineWeight(double millimetres);
