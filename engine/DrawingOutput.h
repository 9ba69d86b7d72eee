// Writing a drawing database as a DWG or DXF file.
#pragma once

#include "kit/db/DbDatabase.h"

// Writes the drawing to the target under a temporary name in the target's folder and renames it
// over the target when the whole file is written, so that a failed write leaves no partial file
// and an existing target stays as it was. A target that is the input file itself is refused
// (-100, "Input and Output Names must differ"). 0 when written; -1 after the kit's error
// ("Error  : " and its description) or any other failure ("Unexpected error saving dwg file").
int WriteDrawingFile(OdDbDatabase* database, const OdString& inputName, const OdString& target,
                     OdDb::SaveType type, OdDb::DwgVersion version);
