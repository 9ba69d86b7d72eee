// The LZ77 compression of the R2004 family's pages (see DwgCompression.h): greedy matching over
// hash chains of four-byte prefixes, deterministic for a given input.
#include <algorithm>
#include <cstring>

#include "kit/dwg/DwgCompression.h"

namespace {

constexpr size_t kMaxOffset = 0xBFFF;  // the farthest back-reference the opcodes can express
constexpr int kMaxHashBits = 15;
constexpr int kMaxChain = 16;         // candidates tried per position
constexpr size_t kGoodMatch = 32;     // once a match is this long, only a few more are tried
constexpr size_t kNiceMatch = 0x100;  // a match this long ends the search
constexpr size_t kMaxMatch = 0x1000;  // longer repeats take several back-references

// How many bytes at a and b agree, up to limit: eight at a time.
inline size_t matchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + size_t(__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

inline uint32_t hash4(const uint8_t* p, int bits) {
  uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  return (v * 2654435761u) >> (32 - bits);
}

void putRun(std::vector<uint8_t>& out, size_t value) {  // value >= 1
  while (value > 0xFF) {
    out.push_back(0);
    value -= 0xFF;
  }
  out.push_back(uint8_t(value));
}

// A literal run of four bytes or more, announced by its length.
void putLiteralRun(std::vector<uint8_t>& out, const uint8_t* p, size_t length) {
  if (length <= 0x12)
    out.push_back(uint8_t(length - 3));
  else {
    out.push_back(0);
    putRun(out, length - 0x12);
  }
  out.insert(out.end(), p, p + length);
}

// A back-reference, with the count (0..3) of the literal bytes that follow it.
void putMatch(std::vector<uint8_t>& out, size_t offset, size_t length, unsigned literals) {
  if (offset <= 0x400 && length <= 14) {
    size_t o = offset - 1;
    out.push_back(uint8_t(((length + 1) << 4) | ((o & 3) << 2) | literals));
    out.push_back(uint8_t(o >> 2));
    return;
  }
  size_t o;
  if (offset <= 0x4000) {
    o = offset - 1;
    if (length <= 33)
      out.push_back(uint8_t(0x20 | (length - 2)));
    else {
      out.push_back(0x20);
      putRun(out, length - 0x21);
    }
  } else {
    o = offset - 0x4000;
    uint8_t far = uint8_t(0x10 | ((o >> 14) & 1) << 3);
    o &= 0x3FFF;
    if (length <= 9)
      out.push_back(uint8_t(far | (length - 2)));
    else {
      out.push_back(far);
      putRun(out, length - 9);
    }
  }
  out.push_back(uint8_t(((o & 0x3F) << 2) | literals));
  out.push_back(uint8_t(o >> 6));
}

// Whether a match is worth its opcode bytes (and can be expressed at all).
inline bool worthIt(size_t offset, size_t length) {
  if (offset <= 0x400) return length >= 3;
  if (offset <= 0x4000) return length >= 4;
  return length >= 5;
}

}  // namespace

void dwgCompressR2004(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  if (size == 0) {
    out.insert(out.end(), {0x11, 0, 0});
    return;
  }
  if (size < 4) {
    // The stream cannot start with fewer than four literal bytes: pad, the reader keeps only
    // the bytes the page holds.
    uint8_t padded[4] = {};
    std::memcpy(padded, data, size);
    putLiteralRun(out, padded, 4);
    out.insert(out.end(), {0x11, 0, 0});
    return;
  }
  // A hash table about as large as the input (small sections are many).
  int bits = 8;
  while (bits < kMaxHashBits && (size_t(1) << bits) < size) ++bits;
  std::vector<int32_t> head(size_t(1) << bits, -1);
  std::vector<int32_t> prev(size, -1);
  auto insert = [&](size_t i) {
    if (i + 4 > size) return;
    uint32_t h = hash4(data + i, bits);
    prev[i] = head[h];
    head[h] = int32_t(i);
  };
  // The stream opens with a literal run of at least four bytes.
  size_t pos = 0, litStart = 0;
  for (; pos < 4; ++pos) insert(pos);
  bool first = true;  // no opcode written yet: the pending literals open the stream
  size_t pendingOffset = 0, pendingLength = 0;  // the match waiting for its literal count
  auto flush = [&](size_t litEnd) {
    size_t literals = litEnd - litStart;
    if (first) {
      putLiteralRun(out, data + litStart, literals);  // at least four bytes here
      first = false;
    } else {
      putMatch(out, pendingOffset, pendingLength, literals <= 3 ? unsigned(literals) : 0);
      if (literals > 3)
        putLiteralRun(out, data + litStart, literals);
      else
        out.insert(out.end(), data + litStart, data + litEnd);
    }
  };
  while (pos < size) {
    size_t bestLength = 0, bestOffset = 0;
    if (pos + 4 <= size) {
      const size_t limit = std::min(size - pos, kMaxMatch);
      int chain = kMaxChain;
      for (int32_t cand = head[hash4(data + pos, bits)]; cand >= 0 && chain-- > 0; cand = prev[size_t(cand)]) {
        size_t offset = pos - size_t(cand);
        if (offset > kMaxOffset) break;
        const uint8_t* a = data + cand;
        const uint8_t* b = data + pos;
        if (bestLength && (bestLength >= limit || a[bestLength] != b[bestLength])) continue;
        const size_t n = matchLength(a, b, limit);
        if (n > bestLength && worthIt(offset, n)) {
          if (bestLength < kGoodMatch && n >= kGoodMatch) chain = std::min(chain, 4);
          bestLength = n;
          bestOffset = offset;
          if (n >= kNiceMatch || n == limit) break;
        }
      }
    }
    if (bestLength == 0) {
      insert(pos);
      ++pos;
      continue;
    }
    flush(pos);
    pendingOffset = bestOffset;
    pendingLength = bestLength;
    for (size_t end = pos + bestLength; pos < end; ++pos) insert(pos);
    litStart = pos;
  }
  flush(size);
  out.insert(out.end(), {0x11, 0, 0});
}
