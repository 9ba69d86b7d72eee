// Reading DXF files (ASCII and binary, every release from AC1003 on) into a drawing database.
#pragma once

#include <functional>

#include "kit/db/DbHostAppServices.h"

// How a large ASCII file is read: its groups are split into pieces on worker threads ahead of
// the reading thread, which builds the objects in file order (the result is the same).
struct OdDxfReadOptions {
  unsigned threads = 0;               // threads in all, the reading one included (0: the machine's, at most 8)
  size_t parallelFrom = size_t{4} << 20;  // files smaller than this are read on one thread
  size_t pieceBytes = size_t{256} << 10;  // the bytes of one piece
  // Called with byte ranges [from, to) of the data that the reading has passed for good (a piece
  // behind the one being read): a mapped file can let their pages go.
  std::function<void(size_t from, size_t to)> releasePages;
};

class OdDxfReader {
 public:
  // Fills an empty database from the bytes of a whole DXF file. Raises OdError with a
  // description that names the problem and its line (ASCII) or byte offset (binary).
  static void read(OdDbDatabase* database, const char* data, size_t size, OdDbAuditInfo* audit = nullptr);
  static void read(OdDbDatabase* database, const char* data, size_t size, OdDbAuditInfo* audit,
                   const OdDxfReadOptions& options);
  // The same for a stream (read whole).
  static void read(OdDbDatabase* database, OdStreamBuf* stream, OdDbAuditInfo* audit = nullptr);
  // Whether the first bytes of a file are those of a DXF file.
  static bool isDxf(const char* head, size_t length);
  static bool isBinaryDxf(const char* head, size_t length);
};

// Registers the DXF reader and writers (kDxf ASCII, kDxb binary) with the database's file
// formats (once; further calls do nothing).
void odDxfInitialize();
