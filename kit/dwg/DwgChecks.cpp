// Check values of DWG files (see DwgChecks.h).
#include "kit/dwg/DwgChecks.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "kit/dwg/DwgCrcFold.h"

namespace {

constexpr std::array<uint16_t, 256> makeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
    t[i] = uint16_t(c);
  }
  return t;
}

constexpr std::array<uint32_t, 256> makeCrc32Table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}

// Most significant bit first, polynomial 0x42F0E1EBA9EA3693.
constexpr std::array<uint64_t, 256> makeCrc64NormalTable() {
  std::array<uint64_t, 256> t{};
  for (uint64_t i = 0; i < 256; ++i) {
    uint64_t c = i << 56;
    for (int k = 0; k < 8; ++k) c = (c >> 63) ? (c << 1) ^ 0x42F0E1EBA9EA3693ull : c << 1;
    t[i] = c;
  }
  return t;
}

// Least significant bit first, polynomial 0x95AC9329AC4BC9B5 (as shifted right).
constexpr std::array<uint64_t, 256> makeCrc64MirroredTable() {
  std::array<uint64_t, 256> t{};
  for (uint64_t i = 0; i < 256; ++i) {
    uint64_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x95AC9329AC4BC9B5ull : c >> 1;
    t[i] = c;
  }
  return t;
}

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes, so that a group of
// eight bytes costs eight independent look-ups instead of a chain of eight.
constexpr std::array<std::array<uint64_t, 256>, 8> makeCrc64MirroredSlices() {
  std::array<std::array<uint64_t, 256>, 8> t{};
  t[0] = makeCrc64MirroredTable();
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr auto kCrc16 = makeCrc16Table();
constexpr auto kCrc32 = makeCrc32Table();
constexpr auto kCrc64Normal = makeCrc64NormalTable();
constexpr auto kCrc64Mirrored = makeCrc64MirroredTable();
constexpr auto kCrc64MirroredSlices = makeCrc64MirroredSlices();

// The order in which R2007 walks the bytes of a group: whole groups of eight go 6 7 4 5 2 3 0 1,
// a shorter tail as the table gives.
constexpr uint8_t kGroupOrder[8] = {6, 7, 4, 5, 2, 3, 0, 1};
constexpr uint8_t kTailOrder[8][7] = {
    {}, {0}, {0, 1}, {0, 1, 2}, {2, 3, 0, 1}, {2, 3, 0, 1, 4}, {2, 3, 0, 1, 4, 5}, {2, 3, 0, 1, 4, 5, 6},
};

// A whole group of eight bytes as one number whose lowest byte is the first walked: the group's
// four byte pairs in reverse order (6 7 4 5 2 3 0 1).
inline uint64_t groupR2007(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  x = (x >> 32) | (x << 32);
  return ((x >> 16) & 0x0000FFFF0000FFFFull) | ((x & 0x0000FFFF0000FFFFull) << 16);
}

template <class Step>
void walkR2007(const uint8_t* data, size_t size, Step step) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8)
    for (uint8_t k : kGroupOrder) step(data[i + k]);
  size_t tail = size - i;
  for (size_t k = 0; k < tail; ++k) step(data[i + kTailOrder[tail][k]]);
}

constexpr std::array<uint8_t, 0x100> makeMask() {
  std::array<uint8_t, 0x100> m{};
  uint32_t seed = 1;
  for (auto& b : m) {
    seed = seed * 0x343FDu + 0x269EC3u;
    b = uint8_t(seed >> 16);
  }
  return m;
}

constexpr auto kMask = makeMask();

// The page checksums' sums over whole blocks of 16 bytes: each block adds its bytes to sum1,
// and to sum2 sixteen times sum1 as it was before the block plus each byte times its weight in
// the block (the place it is added at: 16 for the first byte added, 1 for the last). Called
// with at most 0x15B0 bytes, so no sum runs over before the caller reduces them.
void pageSumBlocks(const uint8_t* data, size_t blocks, const std::array<uint8_t, 16>& weights, uint32_t& sum1,
                   uint32_t& sum2) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wLo = _mm_setr_epi16(weights[0], weights[1], weights[2], weights[3], weights[4], weights[5],
                                     weights[6], weights[7]);
  const __m128i wHi = _mm_setr_epi16(weights[8], weights[9], weights[10], weights[11], weights[12], weights[13],
                                     weights[14], weights[15]);
  __m128i bytes = zero;     // the sums of the bytes so far (two lanes)
  __m128i before = zero;    // the sum, over the blocks, of `bytes` before each block
  __m128i weighted = zero;  // the bytes times their weights (four lanes)
  for (size_t b = 0; b < blocks; ++b) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * b));
    before = _mm_add_epi32(before, bytes);
    bytes = _mm_add_epi32(bytes, _mm_sad_epu8(v, zero));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), wLo));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), wHi));
  }
  auto total = [](__m128i x) {
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), x);
    return uint64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
  };
  const uint64_t added = total(bytes);
  const uint64_t s2 = sum2 + 16 * (uint64_t(blocks) * sum1 + total(before)) + total(weighted);
  sum1 = uint32_t(sum1 + added);
  sum2 = uint32_t(s2 % 0xFFF1);
#else
  uint64_t s1 = sum1, s2 = sum2;
  for (size_t b = 0; b < blocks; ++b) {
    const uint8_t* p = data + 16 * b;
    s2 += 16 * s1;
    for (int k = 0; k < 16; ++k) {
      s1 += p[k];
      s2 += uint64_t(weights[size_t(k)]) * p[k];
    }
  }
  sum1 = uint32_t(s1);
  sum2 = uint32_t(s2 % 0xFFF1);
#endif
}

}  // namespace

uint16_t dwgCrc16(uint16_t seed, const uint8_t* data, size_t size) {
  unsigned crc = seed;
  for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ kCrc16[(crc ^ data[i]) & 0xFF];
  return uint16_t(crc);
}

uint32_t dwgCrc32(uint32_t seed, const uint8_t* data, size_t size) {
  uint32_t crc = ~seed;
  for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ kCrc32[(crc ^ data[i]) & 0xFF];
  return ~crc;
}

uint32_t dwgPageChecksum(uint32_t seed, const uint8_t* data, size_t size) {
  uint32_t sum1 = seed & 0xFFFF, sum2 = seed >> 16;
  while (size) {
    size_t chunk = size < 0x15B0 ? size : 0x15B0;
    size -= chunk;
    // Sixteen bytes at a time, then eight: the second sum takes the first's value as many times
    // as the group has bytes and each byte as many times as bytes are left in the group (the
    // same sums as byte by byte), then the rest byte by byte.
    static constexpr std::array<uint8_t, 16> kWeights{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    size_t i = chunk & ~size_t(15);
    pageSumBlocks(data, chunk / 16, kWeights, sum1, sum2);
    for (; i + 8 <= chunk; i += 8) {
      const uint8_t* b = data + i;
      sum2 += 8 * sum1 + 8u * b[0] + 7u * b[1] + 6u * b[2] + 5u * b[3] + 4u * b[4] + 3u * b[5] + 2u * b[6] + b[7];
      sum1 += uint32_t(b[0]) + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + b[7];
    }
    for (; i < chunk; ++i) {
      sum1 += data[i];
      sum2 += sum1;
    }
    data += chunk;
    sum1 %= 0xFFF1;
    sum2 %= 0xFFF1;
  }
  return (sum2 << 16) | (sum1 & 0xFFFF);
}

uint32_t dwgR2007PageChecksum(uint64_t seed, const uint8_t* data, size_t size) {
  seed = (seed + size) * 0x343FDull + 0x269EC3ull;
  uint32_t sum1 = uint32_t(seed & 0xFFFF), sum2 = uint32_t((seed >> 16) & 0xFFFF);
  while (size) {
    size_t chunk = size < 0x15B0 ? size : 0x15B0;  // 0x15B0 is a whole number of groups
    // Whole groups at once (walked 6 7 4 5 2 3 0 1: the second sum takes byte 6 eight times,
    // byte 7 seven times ...), two at a time while there are two, the tail byte by byte.
    const size_t whole = chunk & ~size_t(7);
    static constexpr std::array<uint8_t, 16> kWeights{10, 9, 12, 11, 14, 13, 16, 15, 2, 1, 4, 3, 6, 5, 8, 7};
    pageSumBlocks(data, chunk / 16, kWeights, sum1, sum2);
    for (size_t i = chunk & ~size_t(15); i < whole; i += 8) {
      const uint8_t* b = data + i;
      sum2 += 8 * sum1 + 8u * b[6] + 7u * b[7] + 6u * b[4] + 5u * b[5] + 4u * b[2] + 3u * b[3] + 2u * b[0] + b[1];
      sum1 += uint32_t(b[0]) + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + b[7];
    }
    walkR2007(data + whole, chunk - whole, [&](uint8_t b) {
      sum1 += b;
      sum2 += sum1;
    });
    data += chunk;
    size -= chunk;
    sum1 %= 0xFFF1;
    sum2 %= 0xFFF1;
  }
  return (sum2 << 16) | (sum1 & 0xFFFF);
}

uint64_t dwgCrc64Normal(uint64_t seed, const uint8_t* data, size_t size) {
  uint64_t crc = seed;
  walkR2007(data, size, [&](uint8_t b) { crc = kCrc64Normal[(b ^ (crc >> 56)) & 0xFF] ^ (crc << 8); });
  return ~crc;
}

namespace {

// The mirrored CRC-64 of bytes in their own order (after the groups were put in walking order),
// eight at a time.
uint64_t crc64MirroredPlain(uint64_t crc, const uint8_t* p, size_t n) {
  const auto& t = kCrc64MirroredSlices;
  for (size_t i = 0; i < n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    v ^= crc;
    crc = t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^ t[4][(v >> 24) & 0xFF] ^
          t[3][(v >> 32) & 0xFF] ^ t[2][(v >> 40) & 0xFF] ^ t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56];
  }
  return crc;
}

#if defined(__x86_64__)
// Sixteen bytes (two groups, in walking order) at a time folded (see DwgCrcFold.h) for the
// mirrored CRC-64's polynomial; the folded value then goes through the tables.
__attribute__((target("pclmul,sse2"))) uint64_t crc64Folded(uint64_t seed, const uint8_t* data, size_t blocks) {
  // x^64 + low: 0x95AC9329AC4BC9B5, the polynomial as the tables shift it right, reversed.
  static const __m128i factors = dwgFoldFactors(0xAD93D23594C935A9ull, 64);
  auto block = [data](size_t b) {
    return _mm_set_epi64x(static_cast<long long>(groupR2007(data + 16 * b + 8)), static_cast<long long>(groupR2007(data + 16 * b)));
  };
  const __m128i v =
      dwgFoldBlocks(_mm_xor_si128(block(0), _mm_cvtsi64_si128(static_cast<long long>(seed))), blocks, factors, block);
  uint8_t folded[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), v);
  return crc64MirroredPlain(0, folded, 16);
}
#endif

}  // namespace

uint64_t dwgCrc64Mirrored(uint64_t seed, const uint8_t* data, size_t size) {
  uint64_t crc = seed;
  const auto& t = kCrc64MirroredSlices;
  const size_t whole = size & ~size_t(7);
  size_t i = 0;
#if defined(__x86_64__)
  static const bool clmul = __builtin_cpu_supports("pclmul");
  if (clmul && whole >= 32) {
    crc = crc64Folded(seed, data, whole / 16);
    i = whole / 16 * 16;
  }
#endif
  for (; i < whole; i += 8) {
    const uint64_t v = crc ^ groupR2007(data + i);
    crc = t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^ t[4][(v >> 24) & 0xFF] ^
          t[3][(v >> 32) & 0xFF] ^ t[2][(v >> 40) & 0xFF] ^ t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56];
  }
  walkR2007(data + whole, size - whole, [&](uint8_t b) { crc = kCrc64Mirrored[(crc ^ b) & 0xFF] ^ (crc >> 8); });
  return crc;
}

uint64_t dwgCrc64Seed1(uint64_t seed, uint64_t length) {
  seed = (seed + length) * 0x343FDull + 0x269EC3ull;
  seed |= seed * (0x343FDull << 32) + (0x269EC3ull << 32);
  return ~seed;
}

uint64_t dwgCrc64Seed2(uint64_t seed, uint64_t length) {
  seed = (seed + length) * 0x343FDull + 0x269EC3ull;
  seed = seed * ((1ull << 32) + 0x343FDull) + (length + 0x269EC3ull);
  return ~seed;
}

const uint8_t* dwgMaskSequence() { return kMask.data(); }
