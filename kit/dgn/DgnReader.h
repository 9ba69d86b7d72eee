// Reading MicroStation V7 design files (ISFF) into a drawing database: levels become layers
// ("Level 5"; level 0 is layer "0"), the graphic elements entities of model space, cells
// blocks with a reference where they were placed, the colour table true colours, line codes
// line types, line weights line weights, text fonts text styles; the master units and the
// global origin give the drawing's coordinates, as GDAL's DGN driver gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "kit/db/DbDatabase.h"

struct OdDgnReadOptions {
  bool explodeTextNodes = false;  // a text node's lines as separate texts, not one multi-line text
  int viewIndex = 0;              // the view (0 to 7) whose level display switches layers off
};

// What a reading met besides what it converted.
struct OdDgnReadReport {
  size_t elements = 0;     // elements in the file
  size_t entities = 0;     // entities made (block contents included)
  size_t damaged = 0;      // elements cut short or malformed: left out, or read as far as they go
  bool truncated = false;  // the file ends inside an element
  std::map<int, size_t> unsupported;  // graphic elements of kinds not converted, by type
  size_t unsupportedCount() const;
  // One line saying what was left out, or an empty text when nothing was.
  std::string summary() const;
};

class OdDgnReader {
 public:
  enum class FileKind { kUnknown, kV7, kV8 };
  // What the first bytes of a file are: a V7 design file (its control block first), an OLE
  // compound document (as V8 design files are), or something else.
  static FileKind recognize(const uint8_t* head, size_t length);

  // Fills a database that holds only what every drawing has (OdDbDatabase::initialize) from the
  // bytes of a whole V7 design file. Raises OdError with the description "DGN V8 files are not
  // supported" for a V8 file and eNotADrawing for bytes that are no design file. Damaged
  // elements do not stop the reading: the report counts them.
  static OdDgnReadReport read(OdDbDatabase* database, const uint8_t* data, size_t size,
                              const OdDgnReadOptions& options = OdDgnReadOptions());
};
