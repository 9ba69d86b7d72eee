// The codings under DWG pages: LZ77 of the R2004 family both ways, R2007's decompression on
// hostile input, Reed-Solomon correction and the check values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/dwg/DwgChecks.h"
#include "kit/dwg/DwgCompression.h"
#include "kit/dwg/DwgReedSolomon.h"

namespace {

std::vector<uint8_t> compress(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  dwgCompressR2004(data.data(), data.size(), out);
  return out;
}

// Decompresses into a buffer with guard bytes on both sides that must stay untouched.
bool decompress(const std::vector<uint8_t>& stream, size_t capacity, std::vector<uint8_t>& out, DwgCodingError& error) {
  std::vector<uint8_t> buffer(capacity + 64, 0xA5);
  size_t produced = 0;
  bool ok = dwgDecompressR2004(stream.data(), stream.size(), buffer.data() + 32, capacity, produced, error);
  for (size_t i = 0; i < 32; ++i) {
    EXPECT_EQ(buffer[i], 0xA5);
    EXPECT_EQ(buffer[32 + capacity + i], 0xA5);
  }
  out.assign(buffer.begin() + 32, buffer.begin() + 32 + produced);
  return ok;
}

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// Text-like data: words from a small vocabulary, so matches of every length and distance occur.
std::vector<uint8_t> wordy(size_t n, uint32_t seed) {
  static const char* words[] = {"LINE ", "CIRCLE ", "AcDbEntity ", "0\n", "layer ", "ByLayer ", "10.5 ", "3.14159 ", "\x01\x02\x03"};
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    const char* w = words[rng() % 9];
    v.insert(v.end(), w, w + std::strlen(w));
  }
  v.resize(n);
  return v;
}

}  // namespace

TEST(DwgLz77, RoundTripsEveryKindOfData) {
  struct Case {
    std::string name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", {7}},
      {"three bytes", {1, 2, 3}},
      {"four bytes", {1, 2, 3, 4}},
      {"five equal bytes", std::vector<uint8_t>(5, 9)},
      {"a page of zeros", std::vector<uint8_t>(0x7400, 0)},
      {"random", randomBytes(0x7400, 1)},
      {"text", wordy(0x7400, 2)},
      {"long text", wordy(300000, 3)},
  };
  // Repeats at distances that need each form of back-reference: near, middle and far.
  for (size_t period : {3u, 17u, 0x3FFu, 0x401u, 0x2000u, 0x3FFFu, 0x4001u, 0x7FFFu, 0xBFFFu, 0xC000u}) {
    std::vector<uint8_t> block = randomBytes(period, uint32_t(period));
    std::vector<uint8_t> data;
    while (data.size() < 3 * period + 100) data.insert(data.end(), block.begin(), block.end());
    cases.push_back({"period " + std::to_string(period), data});
  }
  // Literal runs of every length between matches.
  {
    std::vector<uint8_t> data;
    std::mt19937 rng(5);
    for (int run = 0; run < 300; ++run) {
      std::vector<uint8_t> lit = randomBytes(size_t(run), uint32_t(run + 100));
      data.insert(data.end(), lit.begin(), lit.end());
      data.insert(data.end(), {'M', 'A', 'T', 'C', 'H', '!', '!'});
    }
    cases.push_back({"literal runs", data});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> stream = compress(c.data);
    std::vector<uint8_t> back;
    DwgCodingError error;
    ASSERT_TRUE(decompress(stream, std::max<size_t>(c.data.size(), 4), back, error)) << error.what << " at " << error.at;
    if (c.data.size() >= 4 || c.data.empty()) {
      EXPECT_EQ(back, c.data);
    } else {  // the format cannot hold fewer than four literals: padded, the reader cuts
      ASSERT_EQ(back.size(), 4u);
      EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), back.begin()));
    }
    EXPECT_EQ(compress(c.data), stream) << "compression must be deterministic";
  }
  EXPECT_LT(compress(wordy(0x7400, 2)).size(), 0x7400u / 3);
  EXPECT_LT(compress(std::vector<uint8_t>(0x7400, 0)).size(), 200u);
}

TEST(DwgLz77, DamagedStreamsAreRefusedWithoutTouchingOtherMemory) {
  std::vector<uint8_t> data = wordy(5000, 7);
  std::vector<uint8_t> stream = compress(data);
  std::vector<uint8_t> back;
  DwgCodingError error;
  // Every proper prefix lacks the terminator.
  for (size_t n = 0; n + 2 < stream.size(); n += 7) {
    std::vector<uint8_t> cut(stream.begin(), stream.begin() + long(n));
    EXPECT_FALSE(decompress(cut, data.size(), back, error)) << n;
  }
  // Too little room.
  EXPECT_FALSE(decompress(stream, data.size() - 1, back, error));
  EXPECT_STREQ(error.what, "the decompressed data exceeds the page size");
  // A back-reference before the first byte.
  EXPECT_FALSE(decompress({0x01, 'a', 'b', 'c', 'd', 0xF0, 0xFF, 0x11}, 100, back, error));
  EXPECT_STREQ(error.what, "a back-reference points before the start of the page");
  // Arbitrary bytes: refused or decoded, never outside the buffers.
  for (uint32_t seed = 0; seed < 2000; ++seed) {
    std::vector<uint8_t> junk = randomBytes(1 + seed % 64, seed);
    decompress(junk, 256, back, error);
    std::vector<uint8_t> mutated = stream;
    mutated[seed % mutated.size()] ^= uint8_t(1 + seed % 255);
    decompress(mutated, data.size(), back, error);
  }
}

TEST(DwgR2007Decompression, HostileStreamsStayInsideTheirBuffers) {
  for (uint32_t seed = 0; seed < 3000; ++seed) {
    std::vector<uint8_t> junk = randomBytes(1 + seed % 300, seed);
    std::vector<uint8_t> buffer(256 + 64, 0x5A);
    size_t produced = 0;
    DwgCodingError error;
    dwgDecompressR2007(junk.data(), junk.size(), buffer.data() + 32, 256, produced, error);
    // Failing or not, it tells how far it wrote, and wrote nothing past that (the reader zeroes
    // the rest of a page from there).
    ASSERT_LE(produced, 256u);
    for (size_t i = 32 + produced; i < 32 + 256; ++i) ASSERT_EQ(buffer[i], 0x5A) << "seed " << seed << " at " << i - 32;
    for (size_t i = 0; i < 32; ++i) {
      ASSERT_EQ(buffer[i], 0x5A);
      ASSERT_EQ(buffer[32 + 256 + i], 0x5A);
    }
  }
}

TEST(DwgReedSolomon, CorrectsUpToHalfTheParityAndRefusesMore) {
  for (const DwgReedSolomon* code : {&DwgReedSolomon::systemPages(), &DwgReedSolomon::dataPages()}) {
    const int k = code->dataSize(), t = (255 - k) / 2;
    std::mt19937 rng{uint32_t(k)};
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> word = randomBytes(255, uint32_t(round * 31 + k));
      code->encode(word.data());
      std::vector<uint8_t> sound = word;
      ASSERT_EQ(code->correct(word.data()), 0);
      const int errors = round % (t + 2);  // 0 .. t+1
      std::vector<int> places;
      while (int(places.size()) < errors) {
        int p = int(rng() % 255);
        if (std::find(places.begin(), places.end(), p) == places.end()) places.push_back(p);
      }
      for (int p : places) word[size_t(p)] ^= uint8_t(1 + rng() % 255);
      int fixed = code->correct(word.data());
      if (errors <= t) {
        EXPECT_EQ(fixed, errors);
        EXPECT_EQ(word, sound);
      } else {
        EXPECT_NE(fixed, 0);
        if (fixed > 0) {
          std::vector<uint8_t> again = word;
          EXPECT_EQ(code->correct(again.data()), 0) << "a correction must give a code word";
        }
      }
    }
  }
}

TEST(DwgChecks, KnownValues) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(dwgCrc32(0, digits, 9), 0xCBF43926u);
  EXPECT_EQ(dwgCrc16(0, digits, 9), 0xBB3Du);
  // The mask sequence opens with the bytes every R2004 file header is masked with.
  const uint8_t start[] = {0x29, 0x23, 0xBE, 0x84, 0xE1, 0x6C, 0xD6, 0xAE};
  EXPECT_EQ(std::memcmp(dwgMaskSequence(), start, 8), 0);
  EXPECT_EQ(dwgMaskSequence()[0x5B], 0xB7);
  // Accumulating: a checksum over two parts equals the checksum over the whole.
  std::vector<uint8_t> data = randomBytes(20000, 9);
  EXPECT_EQ(dwgPageChecksum(dwgPageChecksum(0, data.data(), 0x15B0), data.data() + 0x15B0, data.size() - 0x15B0),
            dwgPageChecksum(0, data.data(), data.size()));
}

// The check values taken several bytes at a time agree with the same values taken byte by byte
// in the walking order (R2007: byte pairs from the end of each group of eight), for every length
// of tail (after blocks of sixteen and groups of eight) and across the checksums' chunk boundary.
TEST(DwgChecks, GroupedCheckValuesEqualTheByteByByteOnes) {
  static const uint8_t kOrder[8] = {6, 7, 4, 5, 2, 3, 0, 1};
  static const uint8_t kTail[8][7] = {
      {}, {0}, {0, 1}, {0, 1, 2}, {2, 3, 0, 1}, {2, 3, 0, 1, 4}, {2, 3, 0, 1, 4, 5}, {2, 3, 0, 1, 4, 5, 6},
  };
  auto walk = [&](const uint8_t* p, size_t n, auto step) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
      for (uint8_t k : kOrder) step(p[i + k]);
    for (size_t k = 0; k < n - i; ++k) step(p[i + kTail[n - i][k]]);
  };
  auto crc64Mirrored = [&](uint64_t crc, const uint8_t* p, size_t n) {
    walk(p, n, [&](uint8_t b) {
      crc ^= b;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0x95AC9329AC4BC9B5ull : crc >> 1;
    });
    return crc;
  };
  auto sums = [&](uint32_t s1, uint32_t s2, const uint8_t* p, size_t n, bool r2007) {
    while (n) {
      size_t chunk = std::min<size_t>(n, 0x15B0);
      auto step = [&](uint8_t b) {
        s1 += b;
        s2 += s1;
      };
      if (r2007) walk(p, chunk, step);
      else
        for (size_t i = 0; i < chunk; ++i) step(p[i]);
      p += chunk;
      n -= chunk;
      s1 %= 0xFFF1;
      s2 %= 0xFFF1;
    }
    return (s2 << 16) | (s1 & 0xFFFF);
  };
  const std::vector<uint8_t> data = randomBytes(0x15B0 * 2 + 40, 17);
  const std::vector<uint8_t> ones(0x15B0 * 2 + 40, 0xFF);  // the largest sums
  for (const std::vector<uint8_t>* bytes : {&data, &ones}) {
    for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(7), size_t(8), size_t(9), size_t(15), size_t(16),
                     size_t(17), size_t(24), size_t(31), size_t(33), size_t(40), size_t(0x15B0 - 1), size_t(0x15B0), size_t(0x15B0 + 5), bytes->size()}) {
      const uint8_t* p = bytes->data();
      const uint64_t seed = 0x0123456789ABCDEFull * (n + 1);
      EXPECT_EQ(dwgCrc64Mirrored(seed, p, n), crc64Mirrored(seed, p, n)) << n;
      uint64_t s = (uint64_t(0) + n) * 0x343FDull + 0x269EC3ull;
      EXPECT_EQ(dwgR2007PageChecksum(0, p, n), sums(uint32_t(s & 0xFFFF), uint32_t((s >> 16) & 0xFFFF), p, n, true)) << n;
      EXPECT_EQ(dwgPageChecksum(0x12345678, p, n), sums(0x5678, 0x1234, p, n, false)) << n;
      EXPECT_EQ(dwgPageChecksum(0xFFFFFFFF, p, n), sums(0xFFFF, 0xFFFF, p, n, false)) << n;
    }
  }
  // The CRC-64 of every length up to 300 (whole blocks of sixteen folded, the rest by groups and
  // bytes), from an odd start, with seeds of no zero byte and none at all.
  for (size_t n = 0; n <= 300; ++n)
    for (uint64_t seed : {uint64_t(0), ~uint64_t(0), uint64_t(0x0123456789ABCDEFull)})
      ASSERT_EQ(dwgCrc64Mirrored(seed, data.data() + 1, n), crc64Mirrored(seed, data.data() + 1, n)) << n << " " << seed;
}
