// Writing a drawing database as a DXF file: ASCII or binary, releases AC1009 (R12) and AC1012
// to AC1032. Objects write their own groups (OdDbObject::dxfOutFields); this puts the sections
// together and encodes the groups.
#pragma once

#include "kit/db/DbHostAppServices.h"

class OdDxfWriter {
 public:
  // Writes the database to a stream. A release before AC1009 is written as AC1009, one between
  // the known releases as the one before it. Raises OdError when the stream fails.
  static void write(OdDbDatabase* database, OdStreamBuf* stream, OdDb::DwgVersion version, bool binary,
                    bool saveThumbnail = false, int precision = 16);
  // The release a file is written in for a requested one.
  static OdDb::DwgVersion writtenVersion(OdDb::DwgVersion requested);
};
