// Group codes: the value type of every DXF group code, and the stored form of a group an object
// keeps without a typed field for it.
#pragma once

#include <string>
#include <vector>

#include "kit/kernel/OdaCommon.h"

class OdDxfCode {
 public:
  enum Type {
    Unknown = 0,
    Name,             // a symbol name (block, line type, style, application)
    String,
    Bool,
    Integer8,
    Integer16,
    Integer32,
    Double,
    Angle,
    Point,            // the first coordinate of a point (10, 11, ..., 1010 ...)
    BinaryChunk,
    LayerName,
    Handle,           // the object's own handle (5, 105) or a handle kept as text (1005, 320..329)
    ObjectId,
    SoftPointerId,
    HardPointerId,
    SoftOwnershipId,
    HardOwnershipId,
    Integer64
  };
  // The value type of a group code; Unknown for a code outside -5..1071 that has no type.
  static Type _getType(int code);

  // How the value of a group code is stored in a file.
  enum Storage : OdUInt8 { kText = 0, kDouble, kInt16, kInt32, kInt64, kBool, kBinary, kHandle, kInvalid };
  static Storage storage(int code) {
    return (code >= 0 && code <= 1071) ? static_cast<Storage>(s_storage[code]) : (code < 0 && code >= -5 ? kText : kInvalid);
  }
  static bool isHandleCode(int code) { return storage(code) == kHandle; }

 private:
  static const OdUInt8* const s_storage;  // 1072 entries
};

// One group as an object keeps it: extended data, and the groups its typed fields do not hold.
struct OdDbDxfGroup {
  OdInt16 code = 0;
  OdUInt16 section = 0;   // the subclass section it came from (an OdDbDxfSub; 0: before the first)
  union {
    double d;
    OdInt64 i;
    OdUInt64 h;           // handles
  };
  std::string text;       // texts (UTF-8), binary chunks (the bytes), handles (as read)

  OdDbDxfGroup() : i(0) {}
  OdDxfCode::Storage storage() const { return OdDxfCode::storage(code); }
  static OdDbDxfGroup ofDouble(int code, double v) { OdDbDxfGroup g; g.code = static_cast<OdInt16>(code); g.d = v; return g; }
  static OdDbDxfGroup ofInt(int code, OdInt64 v) { OdDbDxfGroup g; g.code = static_cast<OdInt16>(code); g.i = v; return g; }
  static OdDbDxfGroup ofHandle(int code, OdUInt64 v) { OdDbDxfGroup g; g.code = static_cast<OdInt16>(code); g.h = v; return g; }
  static OdDbDxfGroup ofText(int code, std::string v) { OdDbDxfGroup g; g.code = static_cast<OdInt16>(code); g.text = std::move(v); return g; }
};
using OdDbDxfGroupArray = std::vector<OdDbDxfGroup>;
