// Queries on a drawing database: the name of a text style, the block definition behind a
// dynamic block reference, a code for a file's extension, and a purge of unused blocks and
// layers.
#pragma once

#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/db/ResBuf.h"

// The name of a text style; a null id, or an id that is no text style, gives the drawing's
// first text style. The kit's error passes when the object cannot be opened.
OdString GetTextStyleName(const OdDbDatabasePtr& database, OdDbObjectId styleId);
// The same name in its escaped narrow form ("\u" and four hexadecimal digits).
void GetTextStyleName(const OdDbDatabasePtr& database, OdDbObjectId styleId, std::string& name);

// The name of the block definition that the "AcDbBlockRepBtag" entry of a reference's extended
// data designates. False, with the name untouched, when there is none.
bool GetBlockRefName(const OdDbDatabasePtr& database, const OdResBuf* items, OdString& name);

// ".dwg" 1, ".dxf" 2, ".dwf" 3, ".pdf" 4, ".dgn" 5 (in any case), anything else -1.
int GetFileTypeCode(const std::string& name);

// Erases the block definitions (names not beginning with "*") that neither model space nor
// paper space references, directly or through used blocks, then the layers not in use.
void DumpBlockInfo(const OdDbDatabasePtr& database);
