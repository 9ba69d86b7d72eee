// Writing a drawing database as a DWG file (AC1024 and AC1032, and AC1027): every object the
// writer has a program for, with its handles, owner, reactors, extended data and extension
// dictionary; the header variables, classes and object map; the sections in the paged file
// organisation of the R2004 family.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "kit/db/DbHostAppServices.h"

// What a writing left out (objects of kinds the writer has no program for), by DXF name.
struct OdDwgWriteStats {
  size_t written = 0;
  std::map<std::string, size_t> leftOut;
};

class OdDwgWriter {
 public:
  // Writes the database to a stream in a release: AC1032 for vAC32 and later, AC1027 for
  // vAC27, AC1024 for every earlier one. Raises OdError when the stream fails. What is left out
  // is counted in stats and, with audit information, noted there (one note per kind).
  static void write(OdDbDatabase* database, OdStreamBuf* stream, OdDb::DwgVersion version,
                    bool saveThumbnail = false, OdDwgWriteStats* stats = nullptr, OdDbAuditInfo* audit = nullptr);
  // The release a file is written in for a requested one.
  static OdDb::DwgVersion writtenVersion(OdDb::DwgVersion requested);
};
