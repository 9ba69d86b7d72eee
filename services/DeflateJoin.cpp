// Finds the final block of a raw deflate stream by decoding its blocks' codes (no text is
// produced: only the bits are followed) and leaves the stream open after it.
#include "services/DeflateJoin.h"

#include <endian.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The bits of a deflate stream, least significant first, from a position it keeps. Reading past
// the end gives zero bits; Overrun() tells when the position has gone past the end.
class BitReader {
 public:
  BitReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

  // The next 57 bits at least (zeros past the end).
  std::uint64_t Peek() const {
    const std::size_t byte = m_position >> 3;
    std::uint64_t value = 0;
    if (byte + 8 <= m_size) {
      std::memcpy(&value, m_data + byte, 8);
      value = le64toh(value);
    } else {
      for (std::size_t i = 0; byte + i < m_size; ++i) value |= std::uint64_t{m_data[byte + i]} << (8 * i);
    }
    return value >> (m_position & 7);
  }
  // The next `count` bits (at most 32) as a number, taken from the stream.
  unsigned Take(unsigned count) {
    const unsigned value = static_cast<unsigned>(Peek() & ((std::uint64_t{1} << count) - 1));
    m_position += count;
    return value;
  }
  void Skip(std::size_t count) { m_position += count; }
  void AlignToByte() { m_position = (m_position + 7) & ~std::size_t{7}; }
  std::size_t Position() const { return m_position; }
  bool Overrun() const { return m_position > m_size * 8; }

 private:
  const unsigned char* m_data;
  std::size_t m_size;
  std::size_t m_position = 0;
};

// A canonical Huffman code, decoded by looking up the stream's next bits (as many as its longest
// code has) in a table.
class HuffmanCode {
 public:
  // Builds the code from each symbol's code length (0: the symbol has no code). False for
  // lengths that do not form a prefix code; an incomplete code is allowed (deflate uses one for
  // a single distance code), and the bits no code begins with are refused when they are read.
  bool Build(const std::uint8_t* lengths, unsigned count) {
    std::array<unsigned, 16> perLength{};
    for (unsigned s = 0; s < count; ++s) {
      if (lengths[s] > 15) return false;
      ++perLength[lengths[s]];
    }
    perLength[0] = 0;
    int left = 1;
    m_bits = 0;
    for (unsigned length = 1; length <= 15; ++length) {
      left = left * 2 - static_cast<int>(perLength[length]);
      if (left < 0) return false;
      if (perLength[length] != 0) m_bits = length;
    }
    m_table.assign(std::size_t{1} << m_bits, 0);
    std::array<unsigned, 16> next{};
    unsigned code = 0;
    for (unsigned length = 1; length <= 15; ++length) {
      code = (code + perLength[length - 1]) << 1;
      next[length] = code;
    }
    for (unsigned s = 0; s < count; ++s) {
      const unsigned length = lengths[s];
      if (length == 0) continue;
      // The code is sent from its most significant bit: the table is indexed by the bits as read.
      const unsigned value = next[length]++;
      unsigned reversed = 0;
      for (unsigned b = 0; b < length; ++b) reversed |= ((value >> b) & 1u) << (length - 1 - b);
      const auto entry = static_cast<std::uint16_t>((length << 9) | s);
      for (std::size_t index = reversed; index < m_table.size(); index += std::size_t{1} << length)
        m_table[index] = entry;
    }
    return true;
  }
  // The symbol the bits begin with and its code's length; false when no code matches.
  bool Decode(std::uint64_t bits, unsigned& symbol, unsigned& length) const {
    const std::uint16_t entry = m_table[bits & ((std::uint64_t{1} << m_bits) - 1)];
    if (entry == 0) return false;
    symbol = entry & 511u;
    length = entry >> 9;
    return true;
  }

 private:
  std::vector<std::uint16_t> m_table;  // (code length << 9) | symbol; 0 where no code begins
  unsigned m_bits = 0;
};

// The extra bits of the length symbols 257..285 and of the distance symbols 0..29.
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Follows a block's codes to its end-of-block code. Every symbol takes at least one bit, so a
// stream that runs out ends the loop.
bool SkipCodes(BitReader& in, const HuffmanCode& literals, const HuffmanCode& distances) {
  for (;;) {
    if (in.Overrun()) return false;
    // One look covers a symbol with its extra bits and its distance with its extra bits
    // (at most 15 + 5 + 15 + 13 = 48 bits).
    std::uint64_t bits = in.Peek();
    unsigned symbol = 0, length = 0;
    if (!literals.Decode(bits, symbol, length)) return false;
    if (symbol < 256) {
      in.Skip(length);
      continue;
    }
    if (symbol == 256) {
      in.Skip(length);
      return !in.Overrun();
    }
    if (symbol > 285) return false;
    unsigned used = length + kLengthExtra[symbol - 257];
    bits >>= used;
    unsigned distance = 0, distanceLength = 0;
    if (!distances.Decode(bits, distance, distanceLength) || distance > 29) return false;
    used += distanceLength + kDistanceExtra[distance];
    in.Skip(used);
  }
}

// Reads a dynamic block's code lengths and builds its two codes.
bool ReadDynamicCodes(BitReader& in, HuffmanCode& literals, HuffmanCode& distances) {
  const unsigned literalCount = in.Take(5) + 257;
  const unsigned distanceCount = in.Take(5) + 1;
  const unsigned lengthCodeCount = in.Take(4) + 4;
  if (literalCount > 286 || distanceCount > 30) return false;
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> lengthLengths{};
  for (unsigned i = 0; i < lengthCodeCount; ++i) lengthLengths[kOrder[i]] = static_cast<std::uint8_t>(in.Take(3));
  HuffmanCode lengthCode;
  if (!lengthCode.Build(lengthLengths.data(), 19)) return false;

  std::array<std::uint8_t, 286 + 30> lengths{};
  const unsigned total = literalCount + distanceCount;
  for (unsigned i = 0; i < total;) {
    if (in.Overrun()) return false;
    unsigned symbol = 0, length = 0;
    if (!lengthCode.Decode(in.Peek(), symbol, length)) return false;
    in.Skip(length);
    if (symbol < 16) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    unsigned repeat = 0;
    std::uint8_t value = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + in.Take(2);
    } else if (symbol == 17) {
      repeat = 3 + in.Take(3);
    } else {
      repeat = 11 + in.Take(7);
    }
    if (i + repeat > total) return false;
    for (unsigned r = 0; r < repeat; ++r) lengths[i++] = value;
  }
  if (lengths[256] == 0) return false;  // a block must be able to end
  return literals.Build(lengths.data(), literalCount) && distances.Build(lengths.data() + literalCount, distanceCount);
}

// The codes of a block with the fixed codes.
void BuildFixedCodes(HuffmanCode& literals, HuffmanCode& distances) {
  std::array<std::uint8_t, 288> lengths{};
  for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : (s < 256 ? 9 : (s < 280 ? 7 : 8));
  literals.Build(lengths.data(), 288);
  std::array<std::uint8_t, 30> distanceLengths{};
  distanceLengths.fill(5);
  distances.Build(distanceLengths.data(), 30);
}

}  // namespace

bool LeaveDeflateStreamOpen(std::string& stream) {
  const auto* data = reinterpret_cast<const unsigned char*>(stream.data());
  BitReader in(data, stream.size());
  HuffmanCode literals, distances;
  std::size_t finalHeader = 0;
  for (bool final = false; !final;) {
    finalHeader = in.Position();
    final = in.Take(1) != 0;
    const unsigned type = in.Take(2);
    if (type == 0) {
      in.AlignToByte();
      const unsigned length = in.Take(16);
      const unsigned complement = in.Take(16);
      if ((length ^ 0xffffu) != complement) return false;
      in.Skip(std::size_t{length} * 8);
    } else if (type == 1) {
      BuildFixedCodes(literals, distances);
      if (!SkipCodes(in, literals, distances)) return false;
    } else if (type == 2) {
      if (!ReadDynamicCodes(in, literals, distances) || !SkipCodes(in, literals, distances)) return false;
    } else {
      return false;
    }
    if (in.Overrun()) return false;
  }
  const std::size_t end = in.Position();
  if ((end + 7) / 8 != stream.size()) return false;  // bytes after the final block

  // The final block becomes an ordinary one; the bits after its end (padding) are cleared and an
  // empty stored block follows: three header bits, zeros to the byte's end, then 0000 FFFF.
  stream[finalHeader >> 3] = static_cast<char>(static_cast<unsigned char>(stream[finalHeader >> 3]) &
                                               ~(1u << (finalHeader & 7)));
  if ((end & 7) != 0)
    stream[end >> 3] = static_cast<char>(static_cast<unsigned char>(stream[end >> 3]) & ((1u << (end & 7)) - 1));
  stream.resize((end + 3 + 7) / 8, '\0');
  stream.append("\x00\x00\xff\xff", 4);
  return true;
}
