// The bytes of a MicroStation V7 design file (ISFF): the element types, the element header and
// its display header, and the number forms of the format (PDP-11 middle-endian integers, VAX
// D-float doubles, radix-50 names). Every read is bounded by the element it belongs to: a read
// past its end gives 0 and marks the element short, so that a damaged file is noticed, never
// read beyond.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace OdDgnV7 {

enum class ElementType : int {
  kCellLibrary = 1,
  kCellHeader = 2,
  kLine = 3,
  kLineString = 4,
  kGroupData = 5,
  kShape = 6,
  kTextNode = 7,
  kDigitizerSetup = 8,
  kTcb = 9,
  kLevelSymbology = 10,
  kCurve = 11,
  kComplexChain = 12,
  kComplexShape = 14,
  kEllipse = 15,
  kArc = 16,
  kText = 17,
  kSurface = 18,
  kSolid = 19,
  kBsplinePole = 21,
  kPointString = 22,
  kCone = 23,
  kBsplineSurface = 24,
  kBsplineBoundary = 25,
  kBsplineKnot = 26,
  kBsplineCurve = 27,
  kBsplineWeights = 28,
  kDimension = 33,
  kSharedCellDefinition = 34,
  kSharedCell = 35,
  kMultiLine = 36,
  kTagValue = 37,
  kApplication = 66,
  kRasterHeader = 87,
  kRasterData = 88,
};

// Sizes of the fixed parts, in bytes.
constexpr size_t kElementHeaderSize = 28;   // type, level, words to follow, range
constexpr size_t kDisplayHeaderEnd = 36;    // graphic group, attribute index, properties, symbology
constexpr size_t kTcbSize = 1536;

// The properties word of the display header.
enum Properties : uint16_t {
  kClassMask = 0x000F,
  kLocked = 0x0100,
  kNew = 0x0200,
  kModified = 0x0400,
  kAttributes = 0x0800,   // attribute linkage data follows the element's own data
  kViewIndependent = 0x1000,
  kNonPlanar = 0x2000,
  kNotSnappable = 0x4000,
  kHole = 0x8000,         // a closed element is a hole; a point string is disjoint; a line is infinite
};

// The element types that carry the display header after the element header.
inline bool HasDisplayHeader(int type) {
  switch (type) {
    case 0: case 1: case 9: case 10: case 32: case 44: case 48: case 49: case 50: case 51: case 57:
    case 60: case 61: case 62: case 63:
      return false;
    default:
      return true;
  }
}

// The bytes of one element. Reads are little-endian for 16-bit words, middle-endian (B2 B3 B0
// B1) for 32-bit integers and VAX D-float for doubles, as the format stores them.
class ElementBytes {
 public:
  ElementBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  size_t size() const { return m_size; }
  const uint8_t* data() const { return m_data; }
  bool has(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }
  // Whether a read fell outside the element.
  bool isShort() const { return m_short; }

  uint8_t u8(size_t offset) const {
    if (!has(offset, 1)) return miss();
    return m_data[offset];
  }
  uint16_t u16(size_t offset) const {
    if (!has(offset, 2)) return miss();
    return static_cast<uint16_t>(m_data[offset] | (m_data[offset + 1] << 8));
  }
  // The 32 bits of a middle-endian integer, in their natural order.
  uint32_t u32(size_t offset) const {
    if (!has(offset, 4)) return miss();
    const uint8_t* p = m_data + offset;
    return static_cast<uint32_t>(p[2]) | (static_cast<uint32_t>(p[3]) << 8) | (static_cast<uint32_t>(p[0]) << 16) |
           (static_cast<uint32_t>(p[1]) << 24);
  }
  int32_t i32(size_t offset) const { return static_cast<int32_t>(u32(offset)); }
  // A VAX D-float: four little-endian words, the most significant first; sign, 8 bits of
  // exponent biased by 128 and a 55-bit fraction with a hidden leading bit. An exponent of 0
  // is zero (and the reserved operand, which has no meaning here).
  double vaxDouble(size_t offset) const {
    if (!has(offset, 8)) return miss();
    const uint8_t* p = m_data + offset;
    const uint64_t w0 = p[0] | (p[1] << 8), w1 = p[2] | (p[3] << 8), w2 = p[4] | (p[5] << 8), w3 = p[6] | (p[7] << 8);
    const int exponent = static_cast<int>((w0 >> 7) & 0xFF);
    if (exponent == 0) return 0.0;
    const uint64_t mantissa = (uint64_t{1} << 55) | ((w0 & 0x7F) << 48) | (w1 << 32) | (w2 << 16) | w3;
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 128 - 56);
    return (w0 & 0x8000) ? -value : value;
  }

  // The element header.
  int level() const { return u8(0) & 0x3F; }
  bool isComplex() const { return (u8(0) & 0x80) != 0; }
  int type() const { return u8(1) & 0x7F; }
  bool isDeleted() const { return (u8(1) & 0x80) != 0; }
  // The display header (0 for elements without one).
  uint16_t graphicGroup() const { return HasDisplayHeader(type()) ? u16(28) : 0; }
  uint16_t attributeIndex() const { return HasDisplayHeader(type()) ? u16(30) : 0; }
  uint16_t properties() const { return HasDisplayHeader(type()) ? u16(32) : 0; }
  int style() const { return HasDisplayHeader(type()) ? (u8(34) & 0x07) : 0; }
  int weight() const { return HasDisplayHeader(type()) ? (u8(34) >> 3) : 0; }
  int color() const { return HasDisplayHeader(type()) ? u8(35) : 0; }

 private:
  uint8_t miss() const {
    m_short = true;
    return 0;
  }
  const uint8_t* m_data;
  size_t m_size;
  mutable bool m_short = false;
};

// Three characters of a radix-50 word (space, A-Z, "$", ".", an unused code shown as a
// space, 0-9).
inline std::string Radix50(uint16_t word) {
  static const char kCharacters[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$. 0123456789";
  std::string text;
  const unsigned divisors[3] = {1600, 40, 1};
  unsigned value = word;
  for (unsigned divisor : divisors) {
    const unsigned digit = value / divisor;
    value -= digit * divisor;
    text += digit < 40 ? kCharacters[digit] : ' ';
  }
  return text;
}

// An angle of the format (1/360000 of a degree) in radians.
inline double AngleToRadians(double raw) { return raw / 360000.0 * (3.14159265358979323846 / 180.0); }

// A fraction stored as a 32-bit integer whose lowest bit is 1/(2^31 - 1): knots, weights.
inline double UnitFraction(int32_t raw) { return raw / 2147483647.0; }

}  // namespace OdDgnV7
