// The compressions of DWG pages (see DwgCompression.h).
#include "kit/dwg/DwgCompression.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Reads the compressed stream of one page, never past its end.
class Input {
 public:
  Input(const uint8_t* src, size_t size, DwgCodingError& error) : m_src(src), m_size(size), m_error(error) {}
  bool next(uint8_t& b) {
    if (m_pos >= m_size) return fail("the compressed data ends early");
    b = m_src[m_pos++];
    return true;
  }
  bool take(size_t n, const uint8_t*& p) {
    if (m_size - m_pos < n) return fail("the compressed data ends early");
    p = m_src + m_pos;
    m_pos += n;
    return true;
  }
  bool fail(const char* what) {
    m_error.what = what;
    m_error.at = m_pos;
    return false;
  }
  bool atEnd() const { return m_pos >= m_size; }
  size_t pos() const { return m_pos; }

 private:
  const uint8_t* m_src;
  size_t m_size;
  size_t m_pos = 0;
  DwgCodingError& m_error;
};

// A run length made of zero bytes worth 0xFF each and a closing non-zero byte.
bool readRun(Input& in, size_t& value) {
  value = 0;
  for (;;) {
    uint8_t b;
    if (!in.next(b)) return false;
    if (b) {
      value += b;
      return true;
    }
    value += 0xFF;
  }
}

// ---- R2004 ------------------------------------------------------------------------------------

bool literalLength2004(Input& in, uint8_t op, size_t& length) {
  length = op & 0x0F;
  if (length == 0) {
    size_t run;
    if (!readRun(in, run)) return false;
    length = 0x0F + run;
  }
  length += 3;
  return true;
}

bool matchLength2004(Input& in, uint8_t op, unsigned bits, size_t& length) {
  length = op & bits;
  if (length == 0) {
    size_t run;
    if (!readRun(in, run)) return false;
    length = bits + run;
  }
  length += 2;
  return true;
}

// ---- R2007 ------------------------------------------------------------------------------------

// How R2007 lays out the literal bytes of a run shorter than 32: blocks of 1, 2, 3, 4, 8 or 16
// bytes taken from the given source offsets, in this order. Blocks of 2 and 3 bytes are reversed;
// a block of 16 is its second half of eight then its first; 4 and 8 are copied as they are.
struct LiteralBlock {
  uint8_t size, from;
};
constexpr LiteralBlock kLiteralLayout[32][5] = {
    {},
    {{1, 0}},
    {{2, 0}},
    {{3, 0}},
    {{4, 0}},
    {{1, 4}, {4, 0}},
    {{1, 5}, {4, 1}, {1, 0}},
    {{2, 5}, {4, 1}, {1, 0}},
    {{8, 0}},
    {{1, 8}, {8, 0}},
    {{1, 9}, {8, 1}, {1, 0}},
    {{2, 9}, {8, 1}, {1, 0}},
    {{4, 8}, {8, 0}},
    {{1, 12}, {4, 8}, {8, 0}},
    {{1, 13}, {4, 9}, {8, 1}, {1, 0}},
    {{2, 13}, {4, 9}, {8, 1}, {1, 0}},
    {{16, 0}},
    {{8, 9}, {1, 8}, {8, 0}},
    {{1, 17}, {16, 1}, {1, 0}},
    {{3, 16}, {16, 0}},
    {{4, 16}, {16, 0}},
    {{1, 20}, {4, 16}, {16, 0}},
    {{2, 20}, {4, 16}, {16, 0}},
    {{3, 20}, {4, 16}, {16, 0}},
    {{8, 16}, {16, 0}},
    {{8, 17}, {1, 16}, {16, 0}},
    {{1, 25}, {8, 17}, {1, 16}, {16, 0}},
    {{2, 25}, {8, 17}, {1, 16}, {16, 0}},
    {{4, 24}, {8, 16}, {16, 0}},
    {{1, 28}, {4, 24}, {8, 16}, {16, 0}},
    {{2, 28}, {4, 24}, {8, 16}, {16, 0}},
    {{1, 30}, {4, 26}, {8, 18}, {16, 2}, {2, 0}},
};

void copyBlock(uint8_t*& dst, const uint8_t* src, LiteralBlock b) {
  const uint8_t* s = src + b.from;
  switch (b.size) {
    case 2:
      *dst++ = s[1];
      *dst++ = s[0];
      break;
    case 3:
      *dst++ = s[2];
      *dst++ = s[1];
      *dst++ = s[0];
      break;
    case 16:
      std::memcpy(dst, s + 8, 8);
      std::memcpy(dst + 8, s, 8);
      dst += 16;
      break;
    case 1:
      *dst++ = s[0];
      break;
    case 4:  // sizes known here, so that no call to memcpy is made
      std::memcpy(dst, s, 4);
      dst += 4;
      break;
    case 8:
      std::memcpy(dst, s, 8);
      dst += 8;
      break;
    default:
      std::memcpy(dst, s, b.size);
      dst += b.size;
  }
}

// Copies a literal run in R2007's byte order (the caller has checked both ends).
void copyLiteral2007(uint8_t* dst, const uint8_t* src, size_t length) {
  while (length >= 32) {
    copyBlock(dst, src, {16, 16});
    copyBlock(dst, src, {16, 0});
    src += 32;
    length -= 32;
  }
  for (const LiteralBlock& b : kLiteralLayout[length]) {
    if (b.size == 0) break;
    copyBlock(dst, src, b);
  }
}

// A back-reference: the source may overlap what is being written (a repeating pattern). A long
// source wholly behind goes at once, one byte repeated as a fill, a source eight or more bytes
// behind eight bytes at a time, a nearer one byte by byte.
inline void copyMatch(uint8_t* dst, size_t& out, size_t offset, size_t length) {
  if (offset >= length && length >= 32) {
    std::memcpy(dst + out, dst + out - offset, length);
    out += length;
    return;
  }
  uint8_t* d = dst + out;
  const uint8_t* from = d - offset;
  out += length;
  if (offset == 1) {  // one byte repeated
    std::memset(d, *from, length);
    return;
  }
  if (offset >= 8) {  // eight bytes at a time: each group's source lies wholly behind it
    size_t i = 0;
    for (; i + 8 <= length; i += 8) std::memcpy(d + i, from + i, 8);
    if (i == length) return;
    // The last few bytes as the last eight again: their source, eight or more bytes behind, is
    // written by now.
    if (length >= 8) {
      std::memcpy(d + length - 8, from + length - 8, 8);
      return;
    }
    for (; i < length; ++i) d[i] = from[i];
    return;
  }
  for (size_t i = 0; i < length; ++i) d[i] = from[i];
}

bool literalLength2007(Input& in, uint8_t op, size_t& length) {
  length = size_t(op) + 8;
  if (length == 0x17) {
    uint8_t b;
    if (!in.next(b)) return false;
    length += b;
    if (b == 0xFF) {
      for (;;) {
        const uint8_t* p;
        if (!in.take(2, p)) return false;
        size_t n = p[0] | (p[1] << 8);
        length += n;
        if (n != 0xFFFF) break;
      }
    }
  }
  return true;
}

// One back-reference of R2007: its offset, its length and the opcode that follows.
bool instruction2007(Input& in, uint8_t& op, size_t& offset, size_t& length) {
  uint8_t a, b;
  switch (op >> 4) {
    case 0:
      length = (op & 0x0F) + 0x13;
      if (!in.next(a) || !in.next(op)) return false;
      length += (op >> 3) & 0x10;
      offset = ((op & 0x78) << 5) + 1 + a;
      return true;
    case 1:
      length = (op & 0x0F) + 3;
      if (!in.next(a) || !in.next(op)) return false;
      offset = ((op & 0xF8) << 5) + 1 + a;
      return true;
    case 2:
      if (!in.next(a) || !in.next(b)) return false;
      offset = a | (b << 8);
      length = op & 7;
      if ((op & 8) == 0) {
        if (!in.next(op)) return false;
        length += op & 0xF8;
      } else {
        ++offset;
        if (!in.next(a)) return false;
        length += size_t(a) << 3;
        if (!in.next(op)) return false;
        length += (size_t(op & 0xF8) << 8) + 0x100;
      }
      return true;
    default:
      length = op >> 4;
      offset = op & 0x0F;
      if (!in.next(op)) return false;
      offset += ((op & 0xF8) << 1) + 1;
      return true;
  }
}

}  // namespace

bool dwgDecompressR2004(const uint8_t* src, size_t size, uint8_t* dst, size_t capacity, size_t& produced,
                        DwgCodingError& error) {
  Input in(src, size, error);
  size_t out = 0;
  produced = 0;
  auto literal = [&](size_t length) {
    const uint8_t* p;
    if (capacity - out < length) return in.fail("the decompressed data exceeds the page size");
    if (!in.take(length, p)) return false;
    std::memcpy(dst + out, p, length);
    out += length;
    return true;
  };
  uint8_t op;
  if (!in.next(op)) return false;
  if ((op & 0xF0) == 0) {
    size_t length;
    if (!literalLength2004(in, op, length) || !literal(length) || !in.next(op)) return false;
  }
  while (op != 0x11) {
    size_t length, offset;
    unsigned literals;
    uint8_t a, b;
    if (op >= 0x40) {
      length = (op >> 4) - 1;
      if (!in.next(a)) return false;
      offset = (((op >> 2) & 3) | (size_t(a) << 2)) + 1;
      literals = op & 3;
    } else if (op >= 0x20) {
      if (!matchLength2004(in, op, 0x1F, length) || !in.next(a) || !in.next(b)) return false;
      offset = ((a >> 2) | (size_t(b) << 6)) + 1;
      literals = a & 3;
    } else if (op >= 0x10) {
      if (!matchLength2004(in, op, 7, length) || !in.next(a) || !in.next(b)) return false;
      offset = (size_t(op & 8) << 11) + ((a >> 2) | (size_t(b) << 6)) + 0x4000;
      literals = a & 3;
    } else {
      return in.fail("invalid opcode in the compressed data");
    }
    if (offset > out) return in.fail("a back-reference points before the start of the page");
    if (capacity - out < length) return in.fail("the decompressed data exceeds the page size");
    copyMatch(dst, out, offset, length);
    if (literals == 0) {
      if (!in.next(op)) return false;
      if ((op & 0xF0) == 0) {
        size_t n;
        if (!literalLength2004(in, op, n) || !literal(n) || !in.next(op)) return false;
      }
    } else if (!literal(literals) || !in.next(op)) {
      return false;
    }
  }
  produced = out;
  return true;
}

bool dwgDecompressR2007(const uint8_t* src, size_t size, uint8_t* dst, size_t capacity, size_t& produced,
                        DwgCodingError& error) {
  Input in(src, size, error);
  size_t out = 0;
  // What was written, whether the data decompress to the end or fail on the way.
  struct Report {
    size_t& produced;
    const size_t& out;
    ~Report() { produced = out; }
  } report{produced, out};
  uint8_t op;
  size_t length = 0;
  if (!in.next(op)) return false;
  if ((op & 0xF0) == 0x20) {
    const uint8_t* p;
    if (!in.take(3, p)) return false;
    length = p[2] & 7;
  }
  while (!in.atEnd()) {
    if (length == 0 && !literalLength2007(in, op, length)) return false;
    const uint8_t* p;
    if (capacity - out < length) return in.fail("the decompressed data exceeds the page size");
    if (!in.take(length, p)) return false;
    copyLiteral2007(dst + out, p, length);
    out += length;
    length = 0;
    if (in.atEnd()) break;
    if (!in.next(op)) return false;
    size_t offset;
    if (!instruction2007(in, op, offset, length)) return false;
    for (;;) {
      if (offset > out) return in.fail("a back-reference points before the start of the page");
      if (capacity - out < length) return in.fail("the decompressed data exceeds the page size");
      copyMatch(dst, out, offset, length);
      length = op & 7;
      if (length != 0 || in.atEnd()) break;
      if (!in.next(op)) return false;
      if ((op >> 4) == 0) break;
      if ((op >> 4) == 0x0F) op &= 0x0F;
      if (!instruction2007(in, op, offset, length)) return false;
    }
  }
  return true;
}
