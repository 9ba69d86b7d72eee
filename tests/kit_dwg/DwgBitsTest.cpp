// The bit codes of DWG files: what the writer writes the reader reads back, the examples the
// format's description gives, and reads past the end of the data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <limits>

#include "kit/dwg/DwgBitReader.h"
#include "kit/dwg/DwgBitWriter.h"

namespace {

DwgBitReader readerOf(const DwgBitWriter& w) {
  return DwgBitReader(w.bytes().data(), w.bytes().size(), w.release());
}

TEST(DwgBits, CompressedNumbersRoundTrip) {
  for (DwgRelease rel : {DwgRelease::R14, DwgRelease::R2000, DwgRelease::R2010}) {
    DwgBitWriter w(rel);
    const int16_t shorts[] = {0, 1, 255, 256, 257, -1, 32767, -32768};
    const int32_t longs[] = {0, 1, 255, 256, -1, 0x7FFFFFFF, -0x7FFFFFFF};
    const double doubles[] = {0.0, 1.0, -1.0, 0.5, 1e300, -0.0};
    for (int16_t s : shorts) w.BS(s);
    for (int32_t l : longs) w.BL(l);
    for (double d : doubles) w.BD(d);
    w.BLL(0x123456789ABCull);
    w.DD(2.5, 2.5);
    w.DD(2.5000001, 2.5);
    w.DD(-7.0, 2.5);
    w.MC(-1413);
    w.MC(112823273);
    w.UMC(4610);
    w.MS(4650033);
    w.H(5, 0x5E7);
    w.OT(498);
    w.OT(0x30);
    w.T("Layer 1");
    DwgBitReader r = readerOf(w);
    for (int16_t s : shorts) EXPECT_EQ(r.BS(), s);
    for (int32_t l : longs) EXPECT_EQ(r.BL(), l);
    for (double d : doubles) EXPECT_EQ(r.BD(), d);
    EXPECT_EQ(r.BLL(), 0x123456789ABCull);
    EXPECT_EQ(r.DD(2.5), 2.5);
    EXPECT_EQ(r.DD(2.5), 2.5000001);
    EXPECT_EQ(r.DD(2.5), -7.0);
    EXPECT_EQ(r.MC(), -1413);
    EXPECT_EQ(r.MC(), 112823273);
    EXPECT_EQ(r.UMC(), 4610u);
    EXPECT_EQ(r.MS(), 4650033u);
    DwgHandleRef h = r.H();
    EXPECT_EQ(h.code, 5);
    EXPECT_EQ(h.value, 0x5E7u);
    EXPECT_EQ(r.OT(), 498);
    EXPECT_EQ(r.OT(), 0x30);
    EXPECT_EQ(r.T(), "Layer 1");
  }
}

// The examples of the format's description: five bit shorts, five bit longs, modular numbers.
TEST(DwgBits, DescriptionExamples) {
  auto bitsOf = [](const char* s) {
    std::vector<uint8_t> out((std::strlen(s) + 7) / 8, 0);
    for (size_t i = 0; s[i]; ++i)
      if (s[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
  };
  std::vector<uint8_t> shorts = bitsOf("0000000001000000011011010000111110");
  DwgBitReader r(shorts.data(), shorts.size(), DwgRelease::R2000);
  EXPECT_EQ(r.BS(), 257);
  EXPECT_EQ(r.BS(), 0);
  EXPECT_EQ(r.BS(), 256);
  EXPECT_EQ(r.BS(), 15);
  EXPECT_EQ(r.BS(), 0);
  std::vector<uint8_t> longs = bitsOf("000000000100000001000000000000000010010000111110");
  DwgBitReader l(longs.data(), longs.size(), DwgRelease::R2000);
  EXPECT_EQ(l.BL(), 257);
  EXPECT_EQ(l.BL(), 0);
  EXPECT_EQ(l.BL(), 15);
  EXPECT_EQ(l.BL(), 0);
  const uint8_t mc1[] = {0x82, 0x24}, mc2[] = {0xE9, 0x97, 0xE6, 0x35}, mc3[] = {0x85, 0x4B};
  EXPECT_EQ(DwgBitReader(mc1, 2, DwgRelease::R2000).MC(), 4610);
  EXPECT_EQ(DwgBitReader(mc2, 4, DwgRelease::R2000).MC(), 112823273);
  EXPECT_EQ(DwgBitReader(mc3, 2, DwgRelease::R2000).MC(), -1413);
  const uint8_t ms[] = {0x31, 0xF4, 0x8D, 0x00};
  EXPECT_EQ(DwgBitReader(ms, 4, DwgRelease::R2000).MS(), 4650033u);
}

TEST(DwgBits, UnicodeTextsAndColours) {
  DwgBitWriter w(DwgRelease::R2007);
  w.TU("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
  DwgColor c;
  c.hasRgb = true;
  c.rgb = 0x102030;
  c.colorName = "Blue";
  w.CMC(c);
  DwgBitReader r = readerOf(w);
  EXPECT_EQ(r.TU(), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
  DwgColor back = r.CMC();
  EXPECT_TRUE(back.hasRgb);
  EXPECT_EQ(back.rgb, 0x102030u);
  EXPECT_EQ(back.colorName, "Blue");
}

// UTF-16 texts read at any bit offset give what converting their units at once gives: runs of
// ASCII of every length around the groups of eight units and the blocks of 256 that the
// reading takes, non-ASCII units inside and at the edges of those, a zero unit (the text ends
// there), surrogate pairs (one split between two blocks) and lone surrogates.
TEST(DwgBits, Utf16TextsAsConvertedAtOnce) {
  auto ascii = [](size_t n) {
    std::vector<uint16_t> u(n);
    for (size_t i = 0; i < n; ++i) u[i] = uint16_t('a' + i % 26);
    return u;
  };
  auto with = [](std::vector<uint16_t> u, size_t at, std::initializer_list<uint16_t> units) {
    size_t k = at;
    for (uint16_t c : units) u[k++] = c;
    return u;
  };
  const std::vector<std::vector<uint16_t>> texts = {
      {},
      ascii(1),
      ascii(7),
      ascii(8),
      ascii(9),
      ascii(16),
      ascii(255),
      ascii(256),
      ascii(257),
      ascii(600),
      with(ascii(20), 0, {0xFC}),
      with(ascii(20), 7, {0xFC}),
      with(ascii(20), 8, {0x20AC}),
      with(ascii(20), 19, {0x7F}),
      with(ascii(20), 3, {0x80}),
      with(ascii(20), 9, {0}),
      with(ascii(300), 16, {0}),
      with(ascii(300), 255, {0xD83D, 0xDE00}),
      with(ascii(300), 254, {0xD83D, 0xDE00}),
      with(ascii(40), 10, {0xD83D}),
      with(ascii(40), 10, {0xDE00, 0xD83D}),
      with(ascii(40), 39, {0xD83D}),
      with(ascii(600), 511, {0x4E2D, 0x6587}),
  };
  for (unsigned offset : {0u, 3u}) {
    for (size_t t = 0; t < texts.size(); ++t) {
      const std::vector<uint16_t>& units = texts[t];
      DwgBitWriter w(DwgRelease::R2007);
      for (unsigned k = 0; k < offset; ++k) w.B(true);
      w.BS(static_cast<int16_t>(units.size()));
      for (uint16_t c : units) w.RS(static_cast<int16_t>(c));
      w.RC(0x5A);
      DwgBitReader r = readerOf(w);
      for (unsigned k = 0; k < offset; ++k) r.B();
      EXPECT_EQ(r.TU(), DwgBitReader::utf16ToUtf8(units.data(), units.size())) << "text " << t << " at bit " << offset;
      EXPECT_EQ(r.RC(), 0x5A) << "text " << t << " at bit " << offset;
    }
  }
}

TEST(DwgBits, ReadsPastTheEndRaise) {
  const uint8_t one[] = {0xFF};
  DwgBitReader r(one, 1, DwgRelease::R2000);
  EXPECT_THROW(r.RL(), DwgReadError);
  DwgBitReader s(one, 1, DwgRelease::R2000);
  // 00: a raw short follows, which the single byte cannot hold.
  const uint8_t zero[] = {0x00};
  DwgBitReader t(zero, 1, DwgRelease::R2000);
  EXPECT_THROW(t.BS(), DwgReadError);
  // A text whose length runs past the data.
  DwgBitWriter w(DwgRelease::R2000);
  w.BS(1000);
  DwgBitReader u = readerOf(w);
  EXPECT_THROW(u.T(), DwgReadError);
  EXPECT_FALSE(s.canHold(100, 8));
  EXPECT_TRUE(s.canHold(1, 8));
}

TEST(DwgBits, RawBytesAtAnyBit) {
  // Byte runs read at every bit offset give the bytes written there, short and long runs alike.
  for (unsigned offset = 0; offset < 8; ++offset)
    for (size_t n : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 100, 255}) {
      DwgBitWriter w(DwgRelease::R2000);
      for (unsigned k = 0; k < offset; ++k) w.B(true);
      std::vector<uint8_t> bytes(n);
      for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 29 + offset);
      for (uint8_t b : bytes) w.RC(b);
      DwgBitReader r = readerOf(w);
      r.seek(offset);
      std::vector<uint8_t> back(n);
      r.RB(back.data(), n);
      EXPECT_EQ(back, bytes) << offset << " " << n;
      EXPECT_EQ(r.position(), offset + n * 8);
    }
}

// Handles of every length (no byte up to eight), at every bit offset, both with data after them
// and as the last bits of the data: the value's bytes come back most significant first, and a
// double read the same way comes back whole, as do doubles given by the bytes that differ from
// a default (four, six or all eight). The same holds for data that lie at the start of a larger
// buffer the reader may load from (setReadable): the bytes after the data are not read as data,
// and a read past the data's end still raises.
TEST(DwgBits, HandlesAndDoublesAtAnyBitAndAtTheEnd) {
  const double def = 2.5;
  auto withBytes = [def](uint64_t mask, uint64_t bits) {
    uint64_t u;
    std::memcpy(&u, &def, 8);
    u = (u & ~mask) | (bits & mask);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  };
  const double dds[] = {def, withBytes(0xFFFFFFFFull, 0x89ABCDEFull), withBytes(0xFFFFFFFFFFFFull, 0x5A6B89ABCDEFull),
                        -1234.5625};
  for (bool slack : {false, true})
    for (unsigned offset = 0; offset < 8; ++offset)
      for (bool atEnd : {false, true})
        for (unsigned n = 0; n <= 8; ++n) {
          const uint64_t value = n == 0 ? 0 : 0xF1E2D3C4B5A69788ull >> (8 * (8 - n));
          DwgBitWriter w(DwgRelease::R2000);
          for (unsigned k = 0; k < offset; ++k) w.B(true);
          w.H(0xA, value);
          w.RD(-1234.5625);
          for (double d : dds) w.DD(d, def);
          if (!atEnd)
            for (int k = 0; k < 16; ++k) w.RC(0x5A);
          std::vector<uint8_t> buffer = w.bytes();
          const size_t size = buffer.size();
          buffer.resize(size + 16, 0xFF);  // what follows the data in the larger buffer
          DwgBitReader r(buffer.data(), size, DwgRelease::R2000);
          if (slack) r.setReadable(buffer.size());
          r.seek(offset);
          const DwgHandleRef h = r.H();
          EXPECT_EQ(h.code, 0xA) << offset << " " << n;
          EXPECT_EQ(h.value, value) << offset << " " << n << " " << atEnd << " " << slack;
          EXPECT_EQ(r.RD(), -1234.5625) << offset << " " << n << " " << atEnd << " " << slack;
          for (double d : dds) EXPECT_EQ(r.DD(def), d) << offset << " " << n << " " << atEnd << " " << slack;
          if (atEnd) {
            // Only the padding of the last byte is left: a byte more runs past the end.
            EXPECT_LT(r.bitsLeft(), 8u);
            EXPECT_THROW(r.RC(), DwgReadError);
          }
        }
}

// Modular numbers of every length at every bit offset, with data after them and as the last bits
// of the data (where they are read byte by byte), with and without readable bytes past the data;
// a modular short of three continued words raises either way.
TEST(DwgBits, ModularNumbersAtAnyBitAndAtTheEnd) {
  const uint64_t chars[] = {0, 1, 127, 128, 4610, uint64_t(1) << 35, (uint64_t(1) << 49) - 1, uint64_t(1) << 56, ~uint64_t(0) >> 1};
  const uint32_t shorts[] = {0, 1, 0x7FFF, 0x8000, 4650033, 0x3FFFFFFF, 0xFFFFFFFFu};
  for (bool slack : {false, true})
    for (unsigned offset = 0; offset < 8; ++offset)
      for (bool atEnd : {false, true}) {
        for (uint64_t v : chars)
          for (bool asShort : {false, true}) {
            if (asShort && v > 0xFFFFFFFFu) continue;
            DwgBitWriter w(DwgRelease::R2010);
            for (unsigned k = 0; k < offset; ++k) w.B(true);
            if (asShort) w.MS(static_cast<uint32_t>(v));
            else w.UMC(v);
            if (!atEnd)
              for (int k = 0; k < 8; ++k) w.RC(0xA5);
            std::vector<uint8_t> buffer = w.bytes();
            const size_t size = buffer.size();
            buffer.resize(size + 16, 0xFF);
            DwgBitReader r(buffer.data(), size, DwgRelease::R2010);
            if (slack) r.setReadable(buffer.size());
            r.seek(offset);
            EXPECT_EQ(asShort ? uint64_t(r.MS()) : r.UMC(), v) << offset << " " << atEnd << " " << slack << " " << asShort;
            if (!atEnd) {
              EXPECT_EQ(r.RC(), 0xA5);
            }
          }
        for (uint32_t v : shorts) {
          DwgBitWriter w(DwgRelease::R2010);
          for (unsigned k = 0; k < offset; ++k) w.B(true);
          w.MS(v);
          if (!atEnd)
            for (int k = 0; k < 8; ++k) w.RC(0xA5);
          DwgBitReader r = readerOf(w);
          r.seek(offset);
          EXPECT_EQ(r.MS(), v) << offset << " " << atEnd;
        }
        DwgBitWriter w(DwgRelease::R2010);
        for (unsigned k = 0; k < offset; ++k) w.B(true);
        for (int k = 0; k < 3; ++k) w.RS(static_cast<int16_t>(0xFFFF));
        if (!atEnd)
          for (int k = 0; k < 8; ++k) w.RC(0xA5);
        DwgBitReader r = readerOf(w);
        r.seek(offset);
        EXPECT_THROW(r.MS(), DwgReadError) << offset << " " << atEnd;
      }
}

TEST(DwgBits, Crc) {
  // The CRC of data followed by its own CRC is zero.
  const uint8_t data[] = {0x41, 0x43, 0x31, 0x30, 0x31, 0x35};
  uint16_t crc = DwgBitReader::crc8(0xC0C1, data, sizeof(data));
  uint8_t more[8];
  std::memcpy(more, data, 6);
  more[6] = static_cast<uint8_t>(crc);
  more[7] = static_cast<uint8_t>(crc >> 8);
  EXPECT_EQ(DwgBitReader::crc8(0xC0C1, more, 8), 0);

  // Many bytes at a time (tables, or the folding of sixteen-byte blocks) give what one bit at a
  // time gives (the CRC-16 of polynomial 0xA001, reflected), for every length, seed and start.
  std::vector<uint8_t> bytes(3000);
  uint32_t noise = 12345;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((noise = noise * 1103515245u + 12345u) >> 23);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t n : {511, 1024, 2047, 2990}) lengths.push_back(n);
  for (size_t start : {0, 1, 3})
    for (size_t n : lengths)
      for (uint16_t seed : {uint16_t(0xC0C1), uint16_t(0), uint16_t(0xFFFF), uint16_t(0x1234)}) {
        uint16_t expect = seed;
        for (size_t i = 0; i < n; ++i) {
          expect ^= bytes[start + i];
          for (int b = 0; b < 8; ++b)
            expect = (expect & 1) ? static_cast<uint16_t>((expect >> 1) ^ 0xA001) : static_cast<uint16_t>(expect >> 1);
        }
        ASSERT_EQ(DwgBitReader::crc8(seed, bytes.data() + start, n), expect) << n << " from " << start << " seed " << seed;
      }
}

}  // namespace
