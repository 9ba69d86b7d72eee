// Writing the bit codes of DWG files.
#include "kit/dwg/DwgBitWriter.h"

#include <cmath>
#include <cstring>

#include "kit/kernel/OdCharMapper.h"

// Packs values into a growing byte vector at bit granularity, with m_pos as the write cursor. The
// compressed codes put a short prefix first and then a payload built from the raw codes, and these
// come down to bits(), so values may start in the middle of a byte. The release given at
// construction decides the layout of colours, object types, extrusions, thicknesses and texts.
// Callers must write fields in the format's order, because nothing in the stream marks where one
// ends. patch() fills in earlier fields, and append() joins separately written streams.
void DwgBitWriter::bits(uint64_t v, unsigned n) {
  if (n == 0) return;
  if (n == 8 && (m_pos & 7) == 0) {
    // A whole byte on a byte boundary (most raw values).
    const size_t byte = static_cast<size_t>(m_pos >> 3);
    // The byte may already exist when patch() has moved the cursor back, and then it is
    // overwritten instead of added.
    if (byte == m_bytes.size()) m_bytes.push_back(static_cast<uint8_t>(v));
    else m_bytes[byte] = static_cast<uint8_t>(v);
    m_pos += 8;
    return;
  }
  // Stray high bits are dropped; 64 is left out because shifting a 64-bit value by 64 is
  // undefined.
  if (n < 64) v &= (uint64_t(1) << n) - 1;
  const size_t need = static_cast<size_t>((m_pos + n + 7) >> 3);
  if (m_bytes.size() < need) m_bytes.resize(need, 0);
  // A byte at a time: the part of v that fits the current byte, most significant bits first.
  while (n > 0) {
    // Writing 10110 at bit 6 puts 10 in the last two bits of the first byte, then 110 at the top
    // of the next, which becomes 0xC0.
    const size_t byte = static_cast<size_t>(m_pos >> 3);
    const unsigned room = 8 - static_cast<unsigned>(m_pos & 7);
    const unsigned take = room < n ? room : n;
    const unsigned shift = room - take;
    const uint8_t ones = static_cast<uint8_t>((1u << take) - 1);
    const uint8_t chunk = static_cast<uint8_t>((v >> (n - take)) & ones);
    // The target bits are cleared first, so that patch() can replace ones with zeros while the
    // neighbouring bits stay.
    m_bytes[byte] = static_cast<uint8_t>((m_bytes[byte] & ~(ones << shift)) | (chunk << shift));
    m_pos += take;
    n -= take;
  }
}

void DwgBitWriter::patch(uint64_t bitPos, uint64_t value, unsigned n) {
  uint64_t keep = m_pos;
  m_pos = bitPos;
  bits(value, n);
  // The cursor returns to the end of the stream, unless the patch itself ran past it.
  if (keep > m_pos) m_pos = keep;
}

void DwgBitWriter::B3(uint8_t v) {
  // 0 -> 0, 2 -> 10, 6 -> 110, 7 -> 111 (the forms a reader stops on).
  if (v == 0) bits(0, 1);
  else if (v <= 2) bits(2, 2);
  else if (v <= 6) bits(6, 3);
  else bits(7, 3);
}

// 255 takes 10 bits, while 257 or -1 takes 18; 256 has a prefix of its own and no payload.
void DwgBitWriter::BS(int16_t v) {
  if (v == 0) BB(2);
  else if (v == 256) BB(3);
  else if (v > 0 && v < 256) { BB(1); RC(static_cast<uint8_t>(v)); }
  else { BB(0); RS(v); }
}

void DwgBitWriter::BL(int32_t v) {
  if (v == 0) BB(2);
  else if (v > 0 && v < 256) { BB(1); RC(static_cast<uint8_t>(v)); }
  else { BB(0); RL(v); }
}

void DwgBitWriter::BLL(uint64_t v) {
  unsigned len = 0;
  for (uint64_t t = v; t; t >>= 8) ++len;
  // Three plain bits of length: values of eight bytes do not fit the code and keep seven.
  if (len > 7) len = 7;
  for (int i = 2; i >= 0; --i) B((len >> i) & 1);
  for (unsigned i = 0; i < len; ++i) RC(static_cast<uint8_t>(v >> (8 * i)));
}

void DwgBitWriter::BD(double v) {
  // Negative zero compares equal to 0.0, so the sign test sends it to the raw form, which keeps
  // its sign.
  if (v == 1.0) BB(1);
  else if (v == 0.0 && !std::signbit(v)) BB(2);
  else { BB(0); RD(v); }
}

// Compares bit patterns, not values, and writes just the bytes that differ from the default, which
// the reader must know too. The offsets take the double as stored low byte first, so bytes 4 to 7
// hold the sign, exponent and top of the mantissa.
void DwgBitWriter::DD(double v, double def) {
  uint8_t a[8], b[8];
  std::memcpy(a, &v, 8);
  std::memcpy(b, &def, 8);
  if (std::memcmp(a, b, 8) == 0) { BB(0); return; }
  if (std::memcmp(a + 4, b + 4, 4) == 0) { BB(1); RB(a, 4); return; }
  if (std::memcmp(a + 6, b + 6, 2) == 0) {
    BB(2);
    // Bytes 4 and 5 go before bytes 0 to 3. For example, 1.03125 against a default of 1.0 shares
    // the top two bytes and takes 50 bits instead of 66.
    RB(a + 4, 2);
    RB(a, 4);
    return;
  }
  BB(3);
  RB(a, 8);
}

void DwgBitWriter::RS(int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  RC(static_cast<uint8_t>(u));
  RC(static_cast<uint8_t>(u >> 8));
}

void DwgBitWriter::RL(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) RC(static_cast<uint8_t>(u >> (8 * i)));
}

void DwgBitWriter::RD(double v) {
  uint8_t b[8];
  std::memcpy(b, &v, 8);
  RB(b, 8);
}

void DwgBitWriter::RB(const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) RC(data[i]);
}

// Low groups go first, with 0x80 marking that more follow. Bit 0x40 of the last byte is the sign,
// so 64 needs two bytes, 0xC0 0x00, while -5 is 0x45.
void DwgBitWriter::MC(int64_t v) {
  bool negative = v < 0;
  uint64_t u = negative ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
  // Seven bits a byte; the last byte has six value bits and the sign bit.
  while (u >= 0x40) {
    RC(static_cast<uint8_t>(0x80 | (u & 0x7F)));
    u >>= 7;
  }
  RC(static_cast<uint8_t>(u | (negative ? 0x40 : 0)));
}

void DwgBitWriter::UMC(uint64_t v) {
  while (v >= 0x80) {
    // 300 becomes 0xAC 0x02.
    RC(static_cast<uint8_t>(0x80 | (v & 0x7F)));
    v >>= 7;
  }
  RC(static_cast<uint8_t>(v));
}

void DwgBitWriter::MS(uint32_t v) {
  while (v >= 0x8000) {
    // The same scheme in 16-bit units with 15 value bits each: 0x12345 is written as 0xA345, then
    // 0x0002.
    RS(static_cast<int16_t>(0x8000 | (v & 0x7FFF)));
    v >>= 15;
  }
  RS(static_cast<int16_t>(v));
}

void DwgBitWriter::BE(const DwgPoint3& p) {
  if (since(DwgRelease::R2000)) {
    // The default direction (0, 0, 1) costs one bit, and the comparison is exact, so a nearly
    // equal vector is written in full.
    bool z = p.x == 0 && p.y == 0 && p.z == 1;
    B(z);
    if (z) return;
  }
  P3BD(p);
}

void DwgBitWriter::BT(double v) {
  if (since(DwgRelease::R2000)) {
    B(v == 0.0);
    if (v == 0.0) return;
  }
  BD(v);
}

void DwgBitWriter::H(uint8_t code, uint64_t value) {
  unsigned n = 0;
  for (uint64_t t = value; t; t >>= 8) ++n;
  // The low half of the byte counts the value bytes, which follow high byte first, unlike RS and
  // RL. Code 5 with 0x1A5 gives 0x52 0x01 0xA5, and value 0 has no bytes after the first.
  RC(static_cast<uint8_t>((code << 4) | n));
  for (unsigned i = n; i-- > 0;) RC(static_cast<uint8_t>(value >> (8 * i)));
}

void DwgBitWriter::OT(int32_t type) {
  if (m_release < DwgRelease::R2010) {
    BS(static_cast<int16_t>(type));
    return;
  }
  // The second form covers 0x1F0 to 0x2EF as an offset in one byte, so 0x1F5 is stored as 5.
  if (type >= 0 && type < 256) { BB(0); RC(static_cast<uint8_t>(type)); }
  else if (type >= 0x1F0 && type < 0x1F0 + 256) { BB(1); RC(static_cast<uint8_t>(type - 0x1F0)); }
  else { BB(2); RS(static_cast<int16_t>(type)); }
}

void DwgBitWriter::CMC(const DwgColor& c) {
  if (m_release < DwgRelease::R2004) {
    BS(c.index);
    return;
  }
  BS(0);
  uint32_t raw;
  // The top byte tells how to read the rest. RGB wins over an index, and 256 and 0 have their own
  // markers; index 7 gives 0xC3000007.
  if (c.hasRgb) raw = 0xC2000000u | (c.rgb & 0xFFFFFF);
  else if (c.index == 256) raw = 0xC0000000u;
  else if (c.index == 0) raw = 0xC1000000u;
  else raw = 0xC3000000u | static_cast<uint8_t>(c.index);
  BL(static_cast<int32_t>(raw));
  uint8_t flags = static_cast<uint8_t>((c.colorName.empty() ? 0 : 1) | (c.bookName.empty() ? 0 : 2));
  RC(flags);
  if (flags & 1) TV(c.colorName);
  if (flags & 2) TV(c.bookName);
}

void DwgBitWriter::T(const std::string& utf8) {
  std::string bytes = OdCharMapper::fromWide(OdCharMapper::utf8ToWide(utf8), m_codePage);
  // The length is 16 bits: a longer text is cut.
  if (bytes.size() > 0xFFFF) bytes.resize(0xFFFF);
  // Lengths above 0x7FFF turn negative in the cast, but BS then writes the same 16 bits raw.
  BS(static_cast<int16_t>(bytes.size()));
  RB(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void DwgBitWriter::TU(const std::string& utf8) {
  OdString wide = OdCharMapper::utf8ToWide(utf8);
  std::vector<uint16_t> units;
  for (int i = 0; i < wide.getLength(); ++i) {
    uint32_t c = static_cast<uint32_t>(wide[i]);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here and becomes the pair 0xD83D 0xDE00.
      c -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 + (c >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(c));
    }
  }
  // The length is 16 bits: a longer text is cut (not inside a surrogate pair).
  if (units.size() > 0xFFFF) units.resize((units[0xFFFE] & 0xFC00) == 0xD800 ? 0xFFFE : 0xFFFF);
  BS(static_cast<int16_t>(units.size()));
  for (uint16_t u : units) RS(static_cast<int16_t>(u));
}

void DwgBitWriter::ENC(const DwgColor& c) {
  if (m_release < DwgRelease::R2004) {
    BS(c.index);
    return;
  }
  // Nine bits hold indexes up to 256, leaving the high bits free for the flags that announce what
  // follows.
  uint16_t raw = static_cast<uint16_t>(c.index & 0x1FF);
  // A colour-book colour names its object (in the handles) instead of giving its RGB value.
  if (c.hasBookHandle) raw |= 0x4000;
  else if (c.hasRgb) raw |= 0x8000;
  if (c.hasTransparency) raw |= 0x2000;
  BS(static_cast<int16_t>(raw));
  // This condition must match the 0x8000 flag above, or the reader would take the wrong number of
  // values.
  if (c.hasRgb && !c.hasBookHandle) BL(static_cast<int32_t>(0xC2000000u | (c.rgb & 0xFFFFFF)));
  if (c.hasTransparency) BL(static_cast<int32_t>(c.transparency));
}

void DwgBitWriter::append(const DwgBitWriter& other) {
  const uint64_t n = other.position();
  const std::vector<uint8_t>& b = other.bytes();
  const size_t whole = static_cast<size_t>(n >> 3);
  if ((m_pos & 7) == 0) {
    // The insert goes at the vector's end, so the vector must end exactly at the cursor.
    m_bytes.resize(static_cast<size_t>(m_pos >> 3));
    m_bytes.insert(m_bytes.end(), b.begin(), b.begin() + static_cast<long>(whole));
    m_pos += uint64_t(whole) * 8;
  } else {
    for (size_t i = 0; i < whole; ++i) RC(b[i]);
  }
  const unsigned rest = static_cast<unsigned>(n & 7);
  // The leftover bits sit at the top of the last byte and are shifted down for bits(). With 13
  // bits, one whole byte is copied and the next is shifted right by 3.
  if (rest) bits(static_cast<uint64_t>(b[whole] >> (8 - rest)), rest);
}
