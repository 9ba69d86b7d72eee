// The writing programs: for every kind of object the writer stores, the fields in the order the
// reading program (DwgPrograms*) reads them, each taken from the DXF group the reader makes of
// it. What the groups do not give (a table's records, a block's entities, the attributes of an
// insert) the writer hands over in DwgWriteLinks.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/dwg/DwgObjectWriter.h"

class OdDbObject;

struct DwgWriteLinks {
  std::vector<uint64_t> entries;  // a table's records, a block's entities, a complex entity's owned objects
  std::vector<uint64_t> extra;    // the spaces of the block table, ByLayer and ByBlock of the line types
  uint64_t begin = 0, end = 0;    // a block's BLOCK and ENDBLK, a complex entity's SEQEND
};

using DwgWriteProgram = void (*)(DwgObjectWriter& w, const OdDbObject* object, const DwgWriteLinks& links);

// How an object is written: its DWG type (a fixed number, or 0 for a class of the classes
// section), whether it is an entity, and its program. Null when the writer has no program for
// the object.
struct DwgWriteKind {
  int type;            // fixed type; 0: a class
  const char* dxfName; // the class's DXF name when type is 0
  bool entity;
  DwgWriteProgram program;
};
const DwgWriteKind* dwgWriteKindOf(const OdDbObject* object);
namespace dwgwrite {
// The kinds of the second group of programs (see dwgWriteKindOf).
const DwgWriteKind* dwgWriteKindMore(const OdDbObject* object);
// How an entity or object of a class the reader does not decode is written: its common part
// and the data it was read with (the type is its class's).
const DwgWriteKind* dwgWriteKeptKind(bool entity);
}  // namespace dwgwrite

namespace dwgwrite {
// The fields TEXT, ATTRIB and ATTDEF share (the vertical alignment from verticalCode: 73 for a
// text, 74 for attributes); returns the text style's handle, which the caller writes after its
// own fields.
uint64_t textFields(DwgObjectWriter& w, int verticalCode);
}  // namespace dwgwrite
