// Reading the bit codes of DWG files: the compressed numbers (B, BB, 3B, BS, BL, BLL, BD, DD),
// raw values (RC, RS, RL, RD), modular numbers (MC, MS), handle references, texts in the
// drawing's code page or UTF-16, colours and the object type code. Every read is checked against
// the end of the stream it reads; a read past it raises DwgReadError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "kit/dwg/DwgSections.h"
#include "kit/kernel/OdCodePage.h"

// A read past the end of a stream or a value that cannot be: the decoder turns it into OdError
// naming the section, the object and the offset.
class DwgReadError : public std::runtime_error {
 public:
  explicit DwgReadError(const char* what) : std::runtime_error(what) {}
};

// A handle reference as stored: its code (ownership kind, or how an offset applies) and value.
struct DwgHandleRef {
  uint8_t code = 0;
  uint64_t value = 0;
  // The handle meant: codes 6, 8, A and C count from the handle of the object that refers.
  uint64_t absolute(uint64_t reference) const {
    switch (code) {
      case 0x6: return reference + 1;
      case 0x8: return reference - 1;
      case 0xA: return reference + value;
      case 0xC: return reference - value;
      default: return value;
    }
  }
};

struct DwgPoint3 {
  double x = 0, y = 0, z = 0;
};

// A colour as the file stores it: an index (256 by layer, 0 by block), and from R2004 on an RGB
// value, a colour book's colour name and a transparency.
struct DwgColor {
  int16_t index = 256;
  bool hasRgb = false;
  uint32_t rgb = 0;
  bool hasTransparency = false;
  uint32_t transparency = 0;  // the DXF 440 value (type in the high byte)
  bool hasBookHandle = false;  // an entity colour names a DBCOLOR object (handle stream)
  std::string colorName, bookName;
  // Back to the default colour, keeping the names' memory.
  void reset() {
    index = 256;
    hasRgb = hasTransparency = hasBookHandle = false;
    rgb = transparency = 0;
    colorName.clear();
    bookName.clear();
  }
};

class DwgBitReader {
 public:
  DwgBitReader() = default;
  // Reads bytes [0, size) of data; texts of R13-R2004 are in the code page.
  DwgBitReader(const uint8_t* data, size_t size, DwgRelease release, OdCodePageId codePage = CP_ANSI_1252)
      : m_data(data), m_size(size), m_readable(size), m_end(static_cast<uint64_t>(size) * 8), m_release(release), m_codePage(codePage) {}

  DwgRelease release() const { return m_release; }
  bool since(DwgRelease r) const { return m_release >= r; }
  bool before(DwgRelease r) const { return m_release < r; }
  OdCodePageId codePage() const { return m_codePage; }
  void setCodePage(OdCodePageId cp) { m_codePage = cp; }
  // Texts of R2007 and later are UTF-16, read from this reader (an object's string stream).
  void setStringStream(DwgBitReader* strings) { m_strings = strings; }

  // Position and limits, in bits from the start of the data.
  uint64_t position() const { return m_pos; }
  uint64_t end() const { return m_end; }
  uint64_t bitsLeft() const { return m_pos < m_end ? m_end - m_pos : 0; }
  size_t byteSize() const { return m_size; }
  const uint8_t* data() const { return m_data; }
  // Moves to a bit; past the end raises DwgReadError.
  void seek(uint64_t bit);
  // Narrows the readable bits to [start, end) (both within the data) and moves to start.
  void setRange(uint64_t start, uint64_t end);
  // The data lie at the start of `bytes` readable bytes (an object in the objects data): the
  // eight-byte loads of bits() near the data's end then stay inline. The bits past the end are
  // never returned, and every read is still checked against the end.
  void setReadable(size_t bytes) {
    if (bytes > m_size) m_readable = bytes;
  }
  // Moves to the next byte boundary.
  void alignToByte() { m_pos = (m_pos + 7) & ~uint64_t(7); }
  // Whether count items of at least minBits bits each can still be read: counts from the file
  // are checked with it before they size memory or loops.
  bool canHold(uint64_t count, unsigned minBits) const { return minBits == 0 || count <= bitsLeft() / minBits; }
  // Raises DwgReadError unless canHold.
  void require(uint64_t count, unsigned minBits, const char* what) const;

  // Bit codes.
  bool B() { need(1); bool v = (m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1; ++m_pos; return v; }
  uint8_t BB() { return static_cast<uint8_t>(bits(2)); }
  uint8_t B3();
  int16_t BS();
  int32_t BL();
  uint64_t BLL();
  double BD();
  double DD(double defaultValue);
  uint8_t RC() { return static_cast<uint8_t>(bits(8)); }
  int16_t RS();
  int32_t RL();
  double RD();
  void RB(uint8_t* out, size_t n);  // n raw bytes
  int64_t MC();    // modular char, signed
  uint64_t UMC();  // modular char, unsigned (handle offsets, sizes)
  uint32_t MS();   // modular short
  DwgPoint3 P2RD();
  DwgPoint3 P3RD();
  DwgPoint3 P2BD();
  DwgPoint3 P3BD();
  DwgPoint3 BE();   // extrusion: R2000 on a bit says (0,0,1)
  double BT();      // thickness: R2000 on a bit says 0
  DwgHandleRef H();
  // The object type: a BS before R2010, a bit pair and one or two bytes after.
  int32_t OT();
  // CMC: a colour (R2004 on with RGB and names; the names are texts).
  DwgColor CMC();
  // ENC: an entity's colour (R2004 on: flags, RGB, transparency, colour book).
  DwgColor ENC();
  // The same into a colour of the caller's (every field set: no colour is made and moved).
  void ENC(DwgColor& into);
  // Texts, as UTF-8: T (code page bytes, R13-R2004), TU (UTF-16, R2007+), TV (T or TU by
  // release; TU comes from the string stream when one is set).
  std::string T();
  std::string TU();
  std::string TV();
  // Texts of R2007+ from the string stream when there is one, of the data otherwise.
  // n bits as an unsigned number, most significant first (n <= 64). Inline for the common
  // case (up to 57 bits whose eight bytes lie within the data), which every bit code goes through.
  uint64_t bits(unsigned n) {
    uint64_t w;
    if (n - 1 < 57 && peek(n, w)) {
      m_pos += n;
      return w >> (64 - n);
    }
    return bitsSlow(n);
  }

  // Converts code-page bytes (trailing zeros dropped) to UTF-8.
  static std::string codePageToUtf8(const char* bytes, size_t n, OdCodePageId codePage);
  // Converts UTF-16LE units to UTF-8 (up to the first zero unit).
  static std::string utf16ToUtf8(const uint16_t* units, size_t n);
  // Reads n UTF-16LE units (RS each) and appends them to out as UTF-8, as utf16ToUtf8 converts
  // them: no list of units is made.
  void appendUtf16(size_t n, std::string& out);
  // The 8-bit CRC (a 16-bit value) of R13-R2000 sections and of objects.
  static uint16_t crc8(uint16_t seed, const uint8_t* data, size_t n);

 private:
  void need(uint64_t nbits) const {
    if (nbits > m_end || m_pos > m_end - nbits) overrun();
  }
  [[noreturn]] void overrun() const;
  // The eight bytes that hold the next bit, in w with that bit at the top (at least 57 bits, those
  // past the end unspecified), when n bits are left and the eight bytes may be loaded; false
  // otherwise. Every inline read goes through it.
  bool peek(uint64_t n, uint64_t& w) const {
    const uint64_t pos = m_pos;
    if (n > m_end || pos > m_end - n || (pos >> 3) + 8 > m_readable) return false;
    std::memcpy(&w, m_data + (pos >> 3), 8);
    w = __builtin_bswap64(w) << (pos & 7);
    return true;
  }
  uint64_t bitsSlow(unsigned n);
  uint8_t byte() { return static_cast<uint8_t>(bits(8)); }

  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_readable = 0;  // bytes from m_data that may be loaded (at least m_size)
  uint64_t m_pos = 0, m_end = 0;
  DwgRelease m_release = DwgRelease::R2000;
  OdCodePageId m_codePage = CP_ANSI_1252;
  DwgBitReader* m_strings = nullptr;
};

// Inline, as the handles below: the numbers of every object go through these. Raw values are
// stored least significant byte first; with fewer bits left than a value takes, the bytes are
// read one by one up to the end (which raises DwgReadError).
inline int16_t DwgBitReader::RS() {
  if (bitsLeft() >= 16) {
    const uint64_t v = bits(16);
    return static_cast<int16_t>(((v & 0xFF) << 8) | (v >> 8));
  }
  const uint8_t lo = byte(), hi = byte();
  return static_cast<int16_t>(lo | (hi << 8));
}

inline int32_t DwgBitReader::RL() {
  if (bitsLeft() >= 32) return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(bits(32))));
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
  return static_cast<int32_t>(v);
}

inline double DwgBitReader::RD() {
  uint64_t v;
  if (bitsLeft() >= 64) {
    const uint64_t high = bits(32);  // the first four bytes (two statements: read in order)
    v = __builtin_bswap64((high << 32) | bits(32));
  } else {
    uint8_t b[8];
    RB(b, 8);
    std::memcpy(&v, b, 8);
  }
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

inline int16_t DwgBitReader::BS() {
  switch (BB()) {
    case 0: return RS();
    case 1: return static_cast<int16_t>(byte());
    case 2: return 0;
    default: return 256;
  }
}

inline int32_t DwgBitReader::BL() {
  switch (BB()) {
    case 0: return RL();
    case 1: return static_cast<int32_t>(byte());
    case 2: return 0;
    default: throw DwgReadError("a bit long with the unused code 11");
  }
}

inline double DwgBitReader::BD() {
  switch (BB()) {
    case 0: return RD();
    case 1: return 1.0;
    case 2: return 0.0;
    default: throw DwgReadError("a bit double with the unused code 11");
  }
}

// Inline: objects are mostly handles and small numbers, and lists of handles (a block's
// entities) run to as many handles as the drawing has entities.
inline DwgHandleRef DwgBitReader::H() {
  DwgHandleRef h;
  // The head and a value of up to six bytes in one load, when they lie within the data.
  if (uint64_t w; peek(8, w)) {
    const unsigned head = static_cast<unsigned>(w >> 56), n = head & 0x0F;
    if (n <= 6 && m_end - m_pos >= 8 + 8 * uint64_t(n)) {
      h.code = static_cast<uint8_t>(head >> 4);
      h.value = n ? (w << 8) >> (64 - 8 * n) : 0;
      m_pos += 8 + 8 * n;
      return h;
    }
  }
  const uint8_t head = RC();
  h.code = head >> 4;
  const unsigned n = head & 0x0F;
  if (n > 8) throw DwgReadError("a handle of more than eight bytes");
  // The value's bytes, most significant first: up to seven in one read.
  if (n == 8) {
    const uint64_t high = bits(32);  // the first four bytes (two statements: read in order)
    h.value = (high << 32) | bits(32);
  } else if (n > 0) {
    h.value = bits(8 * n);
  }
  return h;
}

