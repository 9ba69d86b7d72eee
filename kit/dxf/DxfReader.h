// Reading DXF files (ASCII and binary, every release from AC1003 on) into a drawing database.
#pragma once

#include "kit/db/DbHostAppServices.h"

class OdDxfReader {
 public:
  // Fills an empty database from the bytes of a whole DXF file. Raises OdError with a
  // description that names the problem and its line (ASCII) or byte offset (binary).
  static void read(OdDbDatabase* database, const char* data, size_t size, OdDbAuditInfo* audit = nullptr);
  // The same for a stream (read whole).
  static void read(OdDbDatabase* database, OdStreamBuf* stream, OdDbAuditInfo* audit = nullptr);
  // Whether the first bytes of a file are those of a DXF file.
  static bool isDxf(const char* head, size_t length);
  static bool isBinaryDxf(const char* head, size_t length);
};

// Registers the DXF reader and writers (kDxf ASCII, kDxb binary) with the database's file
// formats (once; further calls do nothing).
void odDxfInitialize();
