// Reading the bit codes of DWG files.
#include "kit/dwg/DwgBitReader.h"

#include "kit/gi/CmColorBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "kit/dwg/DwgCrcFold.h"
#include "kit/kernel/OdCharMapper.h"

void DwgBitReader::overrun() const { throw DwgReadError("a value runs past the end of its data"); }

void DwgBitReader::require(uint64_t count, unsigned minBits, const char* what) const {
  if (!canHold(count, minBits)) throw DwgReadError(what);
}

void DwgBitReader::seek(uint64_t bit) {
  if (bit > m_end) overrun();
  m_pos = bit;
}

void DwgBitReader::setRange(uint64_t start, uint64_t end) {
  uint64_t total = static_cast<uint64_t>(m_size) * 8;
  if (start > end || end > total) throw DwgReadError("a stream lies outside its data");
  m_pos = start;
  m_end = end;
}

// The reads bits() does not do inline: more than 57 bits, none, or the last bytes of the data.
uint64_t DwgBitReader::bitsSlow(unsigned n) {
  need(n);
  uint64_t v = 0;
  uint64_t pos = m_pos;
  // Near the end of the data: the bytes there, padded with zeros to eight.
  if (n > 0 && n <= 57) {
    uint8_t padded[8] = {};
    const size_t at = size_t(pos >> 3);
    std::memcpy(padded, m_data + at, std::min<size_t>(8, m_size - at));
    uint64_t w;
    std::memcpy(&w, padded, 8);
    w = __builtin_bswap64(w);
    m_pos = pos + n;
    return (w << (pos & 7)) >> (64 - n);
  }
  unsigned left = n;
  // Leading bits up to a byte boundary, whole bytes, trailing bits.
  while (left > 0 && (pos & 7)) {
    v = (v << 1) | ((m_data[pos >> 3] >> (7 - (pos & 7))) & 1);
    ++pos;
    --left;
  }
  while (left >= 8) {
    v = (v << 8) | m_data[pos >> 3];
    pos += 8;
    left -= 8;
  }
  while (left > 0) {
    v = (v << 1) | ((m_data[pos >> 3] >> (7 - (pos & 7))) & 1);
    ++pos;
    --left;
  }
  m_pos = pos;
  return v;
}

void DwgBitReader::RB(uint8_t* out, size_t n) {
  need(static_cast<uint64_t>(n) * 8);
  if (n > 0 && n <= 8) {
    // A few bytes (doubles and their parts): read as one number, stored first byte first.
    uint64_t v;
    if (n == 8) {
      const uint64_t high = bits(32);  // the first four bytes (two statements: read in order)
      v = (high << 32) | bits(32);
    } else {
      v = bits(unsigned(8 * n)) << (64 - 8 * n);
    }
    v = __builtin_bswap64(v);
    std::memcpy(out, &v, n);
    return;
  }
  if ((m_pos & 7) == 0) {
    std::memcpy(out, m_data + (m_pos >> 3), n);
    m_pos += static_cast<uint64_t>(n) * 8;
    return;
  }
  // Between byte boundaries: each byte from two neighbours.
  // (The byte after the last one read is within the data: need() saw n bytes and more bits.)
  const unsigned shift = m_pos & 7;
  const uint8_t* p = m_data + (m_pos >> 3);
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    // Sixteen bytes at a time: each byte's high bits shifted up, its neighbour's low bits down
    // (16-bit shifts, with the bits that cross into the next byte masked off); the last sixteen
    // bytes of the run are written again rather than byte by byte.
    const __m128i up = _mm_set1_epi8(static_cast<char>(0xFF << shift)), down = _mm_set1_epi8(static_cast<char>(0xFF >> (8 - shift)));
    const __m128i left = _mm_cvtsi32_si128(static_cast<int>(shift)), right = _mm_cvtsi32_si128(static_cast<int>(8 - shift));
    auto block = [&](size_t at) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 1));
      const __m128i v = _mm_or_si128(_mm_and_si128(_mm_sll_epi16(a, left), up), _mm_and_si128(_mm_srl_epi16(b, right), down));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), v);
    };
    for (; i + 16 <= n; i += 16) block(i);
    if (i < n) block(n - 16);
    m_pos += static_cast<uint64_t>(n) * 8;
    return;
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    w = __builtin_bswap64(w);
    w = (w << shift) | (p[i + 8] >> (8 - shift));
    w = __builtin_bswap64(w);
    std::memcpy(out + i, &w, 8);
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>((p[i] << shift) | (p[i + 1] >> (8 - shift)));
  m_pos += static_cast<uint64_t>(n) * 8;
}

uint8_t DwgBitReader::B3() {
  uint8_t v = 0;
  for (int i = 0; i < 3; ++i) {
    bool b = B();
    v = static_cast<uint8_t>((v << 1) | (b ? 1 : 0));
    if (!b) break;
  }
  return v;
}

uint64_t DwgBitReader::BLL() {
  // The length is three plain bits (files store it so, not as a bit triplet).
  unsigned n = static_cast<unsigned>(bits(3));
  uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
  return v;
}

double DwgBitReader::DD(double def) {
  // The replaced bytes of the default, least significant first, read as numbers (first byte
  // highest) and put in place.
  uint64_t u;
  std::memcpy(&u, &def, 8);
  switch (BB()) {
    case 0: return def;
    case 1:  // bytes 0-3
      u = (u & 0xFFFFFFFF00000000ull) | __builtin_bswap32(static_cast<uint32_t>(bits(32)));
      break;
    case 2: {  // bytes 4 and 5, then 0-3
      const uint64_t v = bits(48);
      u = (u & 0xFFFF000000000000ull) | (((v >> 32) & 0xFF) << 40) | ((v >> 40) << 32) |
          __builtin_bswap32(static_cast<uint32_t>(v));
      break;
    }
    default: {
      const uint64_t high = bits(32);  // the first four bytes (two statements: read in order)
      u = __builtin_bswap64((high << 32) | bits(32));
      break;
    }
  }
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

int64_t DwgBitReader::MC() {
  uint64_t v = 0;
  unsigned shift = 0;
  for (int i = 0; i < 10; ++i) {
    uint8_t c = byte();
    if (!(c & 0x80)) {
      // The last byte: its 0x40 bit gives the sign.
      bool negative = (c & 0x40) != 0;
      v |= static_cast<uint64_t>(c & 0x3F) << shift;
      int64_t s = static_cast<int64_t>(v);
      return negative ? -s : s;
    }
    v |= static_cast<uint64_t>(c & 0x7F) << shift;
    shift += 7;
  }
  throw DwgReadError("a modular number longer than ten bytes");
}

uint64_t DwgBitReader::UMC() {
  uint64_t w;
  if (peek(56, w)) {
    // Up to seven bytes from one load; a longer number is read byte by byte below.
    uint64_t v = 0;
    for (unsigned i = 0; i < 7; ++i) {
      const unsigned c = static_cast<unsigned>(w >> (56 - 8 * i)) & 0xFF;
      v |= static_cast<uint64_t>(c & 0x7F) << (7 * i);
      if (!(c & 0x80)) {
        m_pos += 8 * (i + 1);
        return v;
      }
    }
  }
  uint64_t v = 0;
  unsigned shift = 0;
  for (int i = 0; i < 10; ++i) {
    uint8_t c = byte();
    v |= static_cast<uint64_t>(c & 0x7F) << shift;
    if (!(c & 0x80)) return v;
    shift += 7;
  }
  throw DwgReadError("a modular number longer than ten bytes");
}

uint32_t DwgBitReader::MS() {
  uint64_t v = 0;
  uint64_t w;
  if (peek(56, w)) {
    // All three words (least significant byte first) from one load.
    for (unsigned i = 0; i < 3; ++i) {
      const unsigned word = (static_cast<unsigned>(w >> (56 - 16 * i)) & 0xFF) | ((static_cast<unsigned>(w >> (48 - 16 * i)) & 0xFF) << 8);
      v |= static_cast<uint64_t>(word & 0x7FFF) << (15 * i);
      if (!(word & 0x8000)) {
        if (v > 0xFFFFFFFFu) break;
        m_pos += 16 * (i + 1);
        return static_cast<uint32_t>(v);
      }
    }
    throw DwgReadError("an object size that cannot be");
  }
  unsigned shift = 0;
  for (int i = 0; i < 3; ++i) {
    uint16_t word = static_cast<uint16_t>(RS());
    v |= static_cast<uint64_t>(word & 0x7FFF) << shift;
    if (!(word & 0x8000)) {
      if (v > 0xFFFFFFFFu) break;
      return static_cast<uint32_t>(v);
    }
    shift += 15;
  }
  throw DwgReadError("an object size that cannot be");
}

DwgPoint3 DwgBitReader::P2RD() {
  DwgPoint3 p;
  p.x = RD();
  p.y = RD();
  return p;
}

DwgPoint3 DwgBitReader::P3RD() {
  DwgPoint3 p;
  p.x = RD();
  p.y = RD();
  p.z = RD();
  return p;
}

DwgPoint3 DwgBitReader::P2BD() {
  DwgPoint3 p;
  p.x = BD();
  p.y = BD();
  return p;
}

DwgPoint3 DwgBitReader::P3BD() {
  DwgPoint3 p;
  p.x = BD();
  p.y = BD();
  p.z = BD();
  return p;
}

DwgPoint3 DwgBitReader::BE() {
  if (since(DwgRelease::R2000) && B()) return DwgPoint3{0, 0, 1};
  return P3BD();
}

double DwgBitReader::BT() {
  if (since(DwgRelease::R2000) && B()) return 0.0;
  return BD();
}

int32_t DwgBitReader::OT() {
  if (before(DwgRelease::R2010)) return static_cast<uint16_t>(BS());
  switch (BB()) {
    case 0: return RC();
    case 1: return RC() + 0x1F0;
    default: return static_cast<uint16_t>(RS());
  }
}

DwgColor DwgBitReader::CMC() {
  DwgColor c;
  c.index = BS();
  if (before(DwgRelease::R2004)) return c;
  uint32_t raw = static_cast<uint32_t>(BL());
  uint8_t flags = RC();
  switch (raw >> 24) {
    case 0xC0: c.index = 256; break;
    case 0xC1: c.index = 0; break;
    case 0xC2:
      // A true colour: the index DXF gives beside it is the nearest colour index.
      c.hasRgb = true;
      c.rgb = raw & 0xFFFFFF;
      if (c.index <= 0 || c.index > 255)
        c.index = OdCmEntityColor::lookUpACI(static_cast<OdUInt8>(c.rgb >> 16), static_cast<OdUInt8>(c.rgb >> 8),
                                             static_cast<OdUInt8>(c.rgb));
      break;
    case 0xC3: c.index = static_cast<int16_t>(raw & 0xFF); break;
    default: break;  // kept as the index read
  }
  if (flags & 1) c.colorName = TV();
  if (flags & 2) c.bookName = TV();
  return c;
}

DwgColor DwgBitReader::ENC() {
  DwgColor c;
  ENC(c);
  return c;
}

void DwgBitReader::ENC(DwgColor& c) {
  c.reset();
  if (before(DwgRelease::R2004)) {
    c.index = BS();
    return;
  }
  uint16_t raw = static_cast<uint16_t>(BS());
  c.index = static_cast<int16_t>(raw & 0x1FF);
  uint16_t flags = raw & 0xE000;
  if (flags & 0x4000) {
    // A colour of a colour book: the DBCOLOR object (its handle is in the handle stream)
    // holds the true colour and the names.
    c.hasBookHandle = true;
  } else if (flags & 0x8000) {
    c.hasRgb = true;
    c.rgb = static_cast<uint32_t>(BL()) & 0xFFFFFF;
  }
  if (flags & 0x2000) {
    c.hasTransparency = true;
    c.transparency = static_cast<uint32_t>(BL());
  }
}

std::string DwgBitReader::codePageToUtf8(const char* bytes, size_t n, OdCodePageId codePage) {
  const void* zero = std::memchr(bytes, 0, n);
  if (zero) n = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
  bool ascii = true;
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(bytes, n);
  return OdCharMapper::wideToUtf8(OdCharMapper::toWide(bytes, n, codePage));
}

namespace {

// Appends the UTF-8 form of UTF-16 units up to the first zero unit; a lone surrogate becomes
// U+FFFD. `unit(i)` gives the i-th unit.
template <class Unit>
void appendUtf8OfUtf16(size_t n, Unit unit, std::string& out) {
  // Written to a buffer on the stack and appended a buffer at a time.
  char buf[1024];
  size_t len = 0;
  for (size_t i = 0; i < n; ++i) {
    if (len > sizeof(buf) - 4) {
      out.append(buf, len);
      len = 0;
    }
    uint32_t c = unit(i);
    if (c < 0x80) {
      if (c == 0) break;
      buf[len++] = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c < 0xE000) {
      const uint32_t low = i + 1 < n ? unit(i + 1) : 0;
      if (c < 0xDC00 && low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;  // a lone surrogate
      }
    }
    if (c < 0x800) {
      buf[len++] = static_cast<char>(0xC0 | (c >> 6));
      buf[len++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      buf[len++] = static_cast<char>(0xE0 | (c >> 12));
      buf[len++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      buf[len++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      buf[len++] = static_cast<char>(0xF0 | (c >> 18));
      buf[len++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      buf[len++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      buf[len++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.append(buf, len);
}

// Appends the units of `bytes` (n little-endian UTF-16 units) as ASCII for as long as whole
// groups of eight are all in 1..0x7F; returns how many units it took (a multiple of eight).
size_t appendAsciiUnits(const uint8_t* bytes, size_t n, std::string& out) {
  size_t i = 0;
#if defined(__SSE2__)
  char narrow[512];
  size_t len = 0;
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80)), zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
    // A unit is ASCII when its bits above the seventh are clear and it is not zero.
    const __m128i below = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
    const __m128i isZero = _mm_cmpeq_epi16(v, zero);
    if (_mm_movemask_epi8(_mm_andnot_si128(isZero, below)) != 0xFFFF) break;
    if (len + 8 > sizeof(narrow)) {
      out.append(narrow, len);
      len = 0;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(narrow + len), _mm_packus_epi16(v, v));
    len += 8;
  }
  out.append(narrow, len);
#endif
  return i;
}

}  // namespace

std::string DwgBitReader::utf16ToUtf8(const uint16_t* u, size_t n) {
  std::string out;
  out.reserve(n);
  appendUtf8OfUtf16(n, [u](size_t i) { return uint32_t(u[i]); }, out);
  return out;
}

void DwgBitReader::appendUtf16(size_t n, std::string& out) {
  need(static_cast<uint64_t>(n) * 16);
  // The units' bytes, taken a block at a time (a surrogate pair split between two blocks is
  // put together by carrying the block's last unit over).
  constexpr size_t kBlock = 256;
  uint8_t bytes[2 * (kBlock + 1)];
  size_t carried = 0;  // units at the start of `bytes` kept from the previous block
  size_t left = n;
  bool ended = false;
  while (left > 0 || carried > 0) {
    const size_t take = std::min(left, kBlock);
    RB(bytes + 2 * carried, 2 * take);
    left -= take;
    size_t units = carried + take;
    // A high surrogate last in a block waits for the next block, unless no units follow.
    carried = 0;
    if (left > 0 && units > 0) {
      const uint32_t last = bytes[2 * units - 2] | (bytes[2 * units - 1] << 8);
      if (last >= 0xD800 && last < 0xDC00) carried = 1;
    }
    const size_t convert = units - carried;
    if (!ended) {
      // Most texts are ASCII: the units of a run of them are narrowed eight at a time; the rest
      // of the block (from the first group of eight that holds a zero or a unit above 0x7F) goes
      // unit by unit.
      const size_t ascii = appendAsciiUnits(bytes, convert, out);
      const uint8_t* rest = bytes + 2 * ascii;
      const size_t left = convert - ascii;
      size_t zero = left;
      for (size_t i = 0; i < left; ++i)
        if (rest[2 * i] == 0 && rest[2 * i + 1] == 0) { zero = i; break; }
      appendUtf8OfUtf16(zero, [rest](size_t i) { return uint32_t(rest[2 * i] | (rest[2 * i + 1] << 8)); }, out);
      if (zero < left) ended = true;
    }
    if (carried) {
      bytes[0] = bytes[2 * units - 2];
      bytes[1] = bytes[2 * units - 1];
    }
  }
}

std::string DwgBitReader::T() {
  uint16_t n = static_cast<uint16_t>(BS());
  need(static_cast<uint64_t>(n) * 8);
  if ((m_pos & 7) == 0) {
    const char* p = reinterpret_cast<const char*>(m_data + (m_pos >> 3));
    m_pos += static_cast<uint64_t>(n) * 8;
    return codePageToUtf8(p, n, m_codePage);
  }
  std::string raw(n, '\0');
  RB(reinterpret_cast<uint8_t*>(&raw[0]), n);
  return codePageToUtf8(raw.data(), raw.size(), m_codePage);
}

std::string DwgBitReader::TU() {
  uint16_t n = static_cast<uint16_t>(BS());
  std::string out;
  out.reserve(n);
  appendUtf16(n, out);
  return out;
}

std::string DwgBitReader::TV() {
  if (before(DwgRelease::R2007)) return T();
  return m_strings ? m_strings->TU() : TU();
}

// ---- CRC -------------------------------------------------------------------------------------

namespace {

const uint16_t kCrc8Table[256] = {
    0x0000, 0xC0C1, 0xC181, 0x0140, 0xC301, 0x03C0, 0x0280, 0xC241, 0xC601, 0x06C0, 0x0780, 0xC741, 0x0500, 0xC5C1,
    0xC481, 0x0440, 0xCC01, 0x0CC0, 0x0D80, 0xCD41, 0x0F00, 0xCFC1, 0xCE81, 0x0E40, 0x0A00, 0xCAC1, 0xCB81, 0x0B40,
    0xC901, 0x09C0, 0x0880, 0xC841, 0xD801, 0x18C0, 0x1980, 0xD941, 0x1B00, 0xDBC1, 0xDA81, 0x1A40, 0x1E00, 0xDEC1,
    0xDF81, 0x1F40, 0xDD01, 0x1DC0, 0x1C80, 0xDC41, 0x1400, 0xD4C1, 0xD581, 0x1540, 0xD701, 0x17C0, 0x1680, 0xD641,
    0xD201, 0x12C0, 0x1380, 0xD341, 0x1100, 0xD1C1, 0xD081, 0x1040, 0xF001, 0x30C0, 0x3180, 0xF141, 0x3300, 0xF3C1,
    0xF281, 0x3240, 0x3600, 0xF6C1, 0xF781, 0x3740, 0xF501, 0x35C0, 0x3480, 0xF441, 0x3C00, 0xFCC1, 0xFD81, 0x3D40,
    0xFF01, 0x3FC0, 0x3E80, 0xFE41, 0xFA01, 0x3AC0, 0x3B80, 0xFB41, 0x3900, 0xF9C1, 0xF881, 0x3840, 0x2800, 0xE8C1,
    0xE981, 0x2940, 0xEB01, 0x2BC0, 0x2A80, 0xEA41, 0xEE01, 0x2EC0, 0x2F80, 0xEF41, 0x2D00, 0xEDC1, 0xEC81, 0x2C40,
    0xE401, 0x24C0, 0x2580, 0xE541, 0x2700, 0xE7C1, 0xE681, 0x2640, 0x2200, 0xE2C1, 0xE381, 0x2340, 0xE101, 0x21C0,
    0x2080, 0xE041, 0xA001, 0x60C0, 0x6180, 0xA141, 0x6300, 0xA3C1, 0xA281, 0x6240, 0x6600, 0xA6C1, 0xA781, 0x6740,
    0xA501, 0x65C0, 0x6480, 0xA441, 0x6C00, 0xACC1, 0xAD81, 0x6D40, 0xAF01, 0x6FC0, 0x6E80, 0xAE41, 0xAA01, 0x6AC0,
    0x6B80, 0xAB41, 0x6900, 0xA9C1, 0xA881, 0x6840, 0x7800, 0xB8C1, 0xB981, 0x7940, 0xBB01, 0x7BC0, 0x7A80, 0xBA41,
    0xBE01, 0x7EC0, 0x7F80, 0xBF41, 0x7D00, 0xBDC1, 0xBC81, 0x7C40, 0xB401, 0x74C0, 0x7580, 0xB541, 0x7700, 0xB7C1,
    0xB681, 0x7640, 0x7200, 0xB2C1, 0xB381, 0x7340, 0xB101, 0x71C0, 0x7080, 0xB041, 0x5000, 0x90C1, 0x9181, 0x5140,
    0x9301, 0x53C0, 0x5280, 0x9241, 0x9601, 0x56C0, 0x5780, 0x9741, 0x5500, 0x95C1, 0x9481, 0x5440, 0x9C01, 0x5CC0,
    0x5D80, 0x9D41, 0x5F00, 0x9FC1, 0x9E81, 0x5E40, 0x5A00, 0x9AC1, 0x9B81, 0x5B40, 0x9901, 0x59C0, 0x5880, 0x9841,
    0x8801, 0x48C0, 0x4980, 0x8941, 0x4B00, 0x8BC1, 0x8A81, 0x4A40, 0x4E00, 0x8EC1, 0x8F81, 0x4F40, 0x8D01, 0x4DC0,
    0x4C80, 0x8C41, 0x4400, 0x84C1, 0x8581, 0x4540, 0x8701, 0x47C0, 0x4680, 0x8641, 0x8201, 0x42C0, 0x4380, 0x8341,
    0x4100, 0x81C1, 0x8081, 0x4040};

}  // namespace

// The table above extended for sixteen bytes at a time: table k gives a byte's effect k bytes
// on. (Sixteen rather than eight halves the chain of lookups each byte waits for.)
struct Crc8Tables {
  uint16_t t[16][256];
  Crc8Tables() {
    for (int i = 0; i < 256; ++i) t[0][i] = kCrc8Table[i];
    for (int k = 1; k < 16; ++k)
      for (int i = 0; i < 256; ++i) t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  }
};

namespace {

uint16_t crc8Tables(uint16_t seed, const uint8_t* p, size_t n);

#if defined(__x86_64__)
// The bytes folded sixteen at a time (see DwgCrcFold.h) for P = x^16 + x^15 + x^2 + 1, the
// folded value through the tables. The seed is the CRC's start: added to the first two bytes.
// Zero bytes before data whose CRC starts at zero leave the CRC as it is, so the data are taken
// as if z zero bytes came first, z making the length a multiple of sixteen: the first block is
// the data's first 16 - z bytes moved up by z, and no byte is left for the tables but the folded
// ones. (With z = 15 the seed's second byte would fall past the first block: the last bytes go
// through the tables then.)
__attribute__((target("pclmul,sse2,ssse3"))) uint16_t crc8Folded(uint16_t seed, const uint8_t* p, size_t n) {
  static const __m128i factors = dwgFoldFactors(0x8005, 16);
  auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  uint8_t folded[16];
  const size_t z = (16 - n % 16) % 16;
  if (z == 15) {
    auto block = [&](size_t b) { return load(p + 16 * b); };
    const size_t blocks = n / 16;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded),
                     dwgFoldBlocks(_mm_xor_si128(block(0), _mm_cvtsi32_si128(seed)), blocks, factors, block));
    return crc8Tables(crc8Tables(0, folded, 16), p + 16 * blocks, n - 16 * blocks);
  }
  // Byte i of the first block is byte i - z of the data (0x80: a zero byte).
  static constexpr uint8_t kShift[32] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                         0x80, 0x80, 0x80, 0x80, 0x80, 0,    1,    2,    3,    4,    5,
                                         6,    7,    8,    9,    10,   11,   12,   13,   14,   15};
  const __m128i first = _mm_shuffle_epi8(_mm_xor_si128(load(p), _mm_cvtsi32_si128(seed)), load(kShift + 16 - z));
  const uint8_t* rest = p + 16 - z;
  auto block = [&](size_t b) { return load(rest + 16 * (b - 1)); };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), dwgFoldBlocks(first, (n + z) / 16, factors, block));
  return crc8Tables(0, folded, 16);
}
#endif

}  // namespace

uint16_t DwgBitReader::crc8(uint16_t seed, const uint8_t* p, size_t n) {
#if defined(__x86_64__)
  static const bool clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  if (clmul && n >= 32) return crc8Folded(seed, p, n);
#endif
  return crc8Tables(seed, p, n);
}

namespace {

uint16_t crc8Tables(uint16_t seed, const uint8_t* p, size_t n) {
  static const Crc8Tables tables;
  const auto& t = tables.t;
  uint16_t dx = seed;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8_t* q = p + i;
    dx = static_cast<uint16_t>(t[15][q[0] ^ (dx & 0xFF)] ^ t[14][q[1] ^ (dx >> 8)] ^ t[13][q[2]] ^ t[12][q[3]] ^
                               t[11][q[4]] ^ t[10][q[5]] ^ t[9][q[6]] ^ t[8][q[7]] ^ t[7][q[8]] ^ t[6][q[9]] ^
                               t[5][q[10]] ^ t[4][q[11]] ^ t[3][q[12]] ^ t[2][q[13]] ^ t[1][q[14]] ^ t[0][q[15]]);
  }
  for (; i + 8 <= n; i += 8) {
    const uint8_t* q = p + i;
    dx = static_cast<uint16_t>(t[7][q[0] ^ (dx & 0xFF)] ^ t[6][q[1] ^ (dx >> 8)] ^ t[5][q[2]] ^ t[4][q[3]] ^
                               t[3][q[4]] ^ t[2][q[5]] ^ t[1][q[6]] ^ t[0][q[7]]);
  }
  for (; i < n; ++i) {
    uint8_t al = static_cast<uint8_t>(p[i] ^ (dx & 0xFF));
    dx = static_cast<uint16_t>((dx >> 8) & 0xFF);
    dx = static_cast<uint16_t>(dx ^ kCrc8Table[al]);
  }
  return dx;
}

}  // namespace
