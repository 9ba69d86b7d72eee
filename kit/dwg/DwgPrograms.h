// The object programs: for every kind of DWG object the reader decodes, the fields in the order
// the file stores them, each naming the DXF group it becomes. A program reads through
// DwgObjectReader after the object's common part; what the assembly of the database needs
// beyond the groups (table entries, a block's entities, a polyline's vertices) it leaves in
// DwgLinks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dwg/DwgObjectReader.h"
#include "kit/kernel/RxObject.h"

// What a block record says of its block (DXF gives it with the BLOCK entity).
struct DwgBlockHead {
  int flags = 0;
  DwgPoint3 base;
  std::string path, description;
};

// References between objects that the database does not take from groups.
struct DwgLinks {
  std::vector<uint64_t> entries;  // table entries, a block's or a complex entity's owned objects
  uint64_t first = 0, last = 0;   // R13-R2000: the first and last of a chain of entities
  bool chain = false;             // entries are given as first/last and the entities' links
  uint64_t begin = 0;             // a block's BLOCK entity
  uint64_t end = 0;               // a block's ENDBLK, a complex entity's SEQEND
  std::vector<uint64_t> extra;    // the spaces of the block table, the line types of theirs
  DwgBlockHead block;             // block records
  int64_t number = 0;             // a shape's number
  uint64_t ref = 0;               // a shape's style
};

using DwgProgram = void (*)(DwgObjectReader& r, DwgLinks& links);

// What an object becomes in the database.
enum class DwgRole : uint8_t {
  kPlain,        // an object or entity of no special place
  kTable,        // a symbol table (control object)
  kRecord,       // a symbol table record
  kBlockRecord,  // a block table record
  kBlockBegin,   // BLOCK
  kBlockEnd,     // ENDBLK
  kSeqEnd,       // SEQEND
  kComplex,      // POLYLINE, INSERT: owner of vertices or attributes
  kSubentity,    // VERTEX, ATTRIB
  kShape,        // SHAPE: its number and style are set after reading
};

struct DwgTypeInfo {
  const char* dxfName;       // the DXF name (the database class is found by it)
  OdRxClass* (*cls)();       // the database class when the name does not decide it
  bool entity;
  DwgRole role;
  DwgProgram program;
  const wchar_t* tableName;  // tables: "LAYER" ...
};

// The kinds of the fixed type numbers (below 500); null for a number of no kind.
const DwgTypeInfo* dwgFixedType(int type);
// The kinds of the classes of the classes section, by their DXF name; null when the reader
// does not decode the class (its objects are kept as unknown objects).
const DwgTypeInfo* dwgClassType(std::string_view dxfName);
