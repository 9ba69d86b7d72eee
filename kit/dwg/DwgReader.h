// Reading DWG files (R13 to R2018) into a drawing database: the same objects, groups and
// structure the DXF reader gives, so that everything built on the database works alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "kit/db/DbHostAppServices.h"

// What a reading met (for tests and diagnostics).
struct OdDwgReadStats {
  size_t objects = 0;        // objects in the object map
  size_t decoded = 0;        // objects read by a program of their kind
  size_t unknown = 0;        // objects of classes without a program (kept with their common data)
  size_t skipped = 0;        // objects left out (recovery)
  size_t notKept = 0;        // viewport entity headers (R13-R2000): the database has no place for them
  size_t crcMismatches = 0;  // objects whose CRC does not match
  size_t dataMisfits = 0;    // decoded objects whose data did not end where the object says
  std::map<std::string, size_t> misfitKinds;  // the misfits by DXF name and bits left over
  std::map<std::string, size_t> unknownKinds;  // the unknown objects by DXF name
};

// How the objects of a large drawing are decoded: in batches on worker threads ahead of the
// reading thread, which makes the database objects of them in the object map's order (the
// result, the reports and the errors are the same).
struct OdDwgReadOptions {
  unsigned threads = 0;  // threads in all, the reading one included (0: the machine's, at most 8; 1: objects on one thread)
  size_t parallelFrom = 4096;  // drawings of fewer objects are read on one thread (threads cost more than they gain)
  size_t batchObjects = 512;  // the objects of one batch (at most)
  // From this size of the objects data on, its pages are given back as their objects are loaded
  // (below it the database made is small beside them, and the system calls cost more than the
  // memory is worth).
  size_t releaseFrom = size_t(4) << 20;
  // From this size of a mapped file on, its pages are given back once its sections are read: the
  // objects are decoded from the sections' own copy, and the mapping would otherwise count once
  // more against the load's peak (a whole file's size on a 1 MB drawing).
  size_t releaseFileFrom = size_t(256) << 10;
};

class OdDwgReader {
 public:
  // Fills an empty database from the bytes of a whole DWG file. Raises OdError naming the
  // section, object and offset when the file cannot be read; with audit information every
  // object that can be decoded is kept and each one left out is reported.
  static void read(OdDbDatabase* database, const uint8_t* data, size_t size, OdDbAuditInfo* audit = nullptr,
                   OdDwgReadStats* stats = nullptr);
  static void read(OdDbDatabase* database, const uint8_t* data, size_t size, OdDbAuditInfo* audit,
                   OdDwgReadStats* stats, const OdDwgReadOptions& options);
  static void read(OdDbDatabase* database, OdStreamBuf* stream, OdDbAuditInfo* audit = nullptr);
  // Whether the first bytes are those of a DWG file (any release, also those not read here).
  static bool isDwg(const char* head, size_t length);
};

// Registers the DWG reader with the database's file formats (once).
void odDwgInitialize();
