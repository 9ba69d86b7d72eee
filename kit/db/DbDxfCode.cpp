/*
 * Classifies group codes in two ways: how a value is stored, and what it means to the reader. The
 * storage ranges are evaluated at compile time into a table indexed by code, which the header's
 * inline lookup reads through one pointer. The meaning is worked out per call: special codes
 * first, then ranges, and finally the storage form as a fallback.
 */
#include "kit/db/DbDxfCode.h"

#include <array>

namespace {

// Tests run top to bottom and the first match wins, so the single codes must stand before the
// ranges that contain them. Code 105 would otherwise come out as text through 100..109, and 1005
// through 1000..1009.
constexpr OdUInt8 storageOf(int c) {
  using S = OdDxfCode::Storage;
  if (c == 5 || c == 105) return S::kHandle;
  if (c >= 0 && c <= 9) return S::kText;
  if (c >= 10 && c <= 59) return S::kDouble;
  if (c >= 60 && c <= 79) return S::kInt16;
  if (c >= 90 && c <= 99) return S::kInt32;
  if (c >= 100 && c <= 109) return S::kText;
  if (c >= 110 && c <= 149) return S::kDouble;
  if (c >= 160 && c <= 169) return S::kInt64;
  if (c >= 170 && c <= 179) return S::kInt16;
  if (c >= 210 && c <= 239) return S::kDouble;
  if (c >= 270 && c <= 289) return S::kInt16;
  if (c >= 290 && c <= 299) return S::kBool;
  if (c >= 300 && c <= 309) return S::kText;
  if (c >= 310 && c <= 319) return S::kBinary;
  if (c >= 320 && c <= 369) return S::kHandle;
  if (c >= 370 && c <= 389) return S::kInt16;
  if (c >= 390 && c <= 399) return S::kHandle;
  if (c >= 400 && c <= 409) return S::kInt16;
  if (c >= 410 && c <= 419) return S::kText;
  if (c >= 420 && c <= 429) return S::kInt32;
  if (c >= 430 && c <= 439) return S::kText;
  if (c >= 440 && c <= 459) return S::kInt32;
  if (c >= 460 && c <= 469) return S::kDouble;
  if (c >= 470 && c <= 479) return S::kText;
  if (c == 480 || c == 481) return S::kHandle;
  if (c == 999) return S::kText;
  if (c == 1004) return S::kBinary;
  if (c == 1005) return S::kHandle;
  if (c >= 1000 && c <= 1009) return S::kText;
  if (c >= 1010 && c <= 1059) return S::kDouble;
  if (c >= 1060 && c <= 1070) return S::kInt16;
  if (c == 1071) return S::kInt32;
  return S::kText;  // codes without a defined type are kept as text
}

// The size 1072 covers codes 0 to 1071, the same bounds that the header checks before it indexes.
constexpr std::array<OdUInt8, 1072> buildTable() {
  std::array<OdUInt8, 1072> t{};
  for (int c = 0; c < 1072; ++c) t[c] = storageOf(c);
  return t;
}

constexpr std::array<OdUInt8, 1072> kTable = buildTable();

}  // namespace

const OdUInt8* const OdDxfCode::s_storage = kTable.data();

OdDxfCode::Type OdDxfCode::_getType(int c) {
  if (c < -5 || c > 1071) return Unknown;
  // Codes -5 to -1 lie outside the table and count as text.
  if (c < 0) return String;
  switch (c) {
    case 2: case 6: case 7: case 1001: return Name;
    case 8: case 1003: return LayerName;
    case 5: case 105: case 1005: return Handle;
    case 480: case 481: return HardPointerId;
    case 1004: return BinaryChunk;
    default: break;
  }
  // Only the first coordinate is a Point. Code 20 matches no range here, is stored as a double,
  // and so returns Double.
  if (c >= 10 && c <= 18) return Point;
  if (c >= 110 && c <= 112) return Point;
  if (c >= 210 && c <= 213) return Point;
  if (c >= 1010 && c <= 1013) return Point;
  if (c >= 50 && c <= 58) return Angle;
  // Must precede the storage fallback, which would report these codes as Integer16.
  if (c >= 280 && c <= 289) return Integer8;
  if (c >= 290 && c <= 299) return Bool;
  if (c >= 320 && c <= 329) return Handle;
  if (c >= 330 && c <= 339) return SoftPointerId;
  if (c >= 340 && c <= 349) return HardPointerId;
  if (c >= 350 && c <= 359) return SoftOwnershipId;
  if (c >= 360 && c <= 369) return HardOwnershipId;
  if (c >= 390 && c <= 399) return HardPointerId;
  switch (storageOf(c)) {
    case kDouble: return Double;
    case kInt16: return Integer16;
    case kInt32: return Integer32;
    case kInt64: return Integer64;
    case kBool: return Bool;
    case kBinary: return BinaryChunk;
    case kHandle: return Handle;
    default: return String;
  }
}
