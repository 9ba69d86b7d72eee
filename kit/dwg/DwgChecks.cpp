// Check values of DWG files (see DwgChecks.h).
#include "DwgChecks.h"

#include <array>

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

constexpr auto kCrc16 = makeCrc16Table();
constexpr auto kCrc32 = makeCrc32Table();
constexpr auto kCrc64Normal = makeCrc64NormalTable();
constexpr auto kCrc64Mirrored = makeCrc64MirroredTable();

// The order in which R2007 walks the bytes of a group: whole groups of eight go 6 7 4 5 2 3 0 1,
// a shorter tail as the table gives.
constexpr uint8_t kGroupOrder[8] = {6, 7, 4, 5, 2, 3, 0, 1};
constexpr uint8_t kTailOrder[8][7] = {
    {}, {0}, {0, 1}, {0, 1, 2}, {2, 3, 0, 1}, {2, 3, 0, 1, 4}, {2, 3, 0, 1, 4, 5}, {2, 3, 0, 1, 4, 5, 6},
};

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
    for (size_t i = 0; i < chunk; ++i) {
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
    walkR2007(data, chunk, [&](uint8_t b) {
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

uint64_t dwgCrc64Mirrored(uint64_t seed, const uint8_t* data, size_t size) {
  uint64_t crc = seed;
  walkR2007(data, size, [&](uint8_t b) { crc = kCrc64Mirrored[(crc ^ b) & 0xFF] ^ (crc >> 8); });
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
