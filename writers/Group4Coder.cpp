// The group 4 coder (see Group4Coder.h): each row is coded against the row above it (an
// imaginary white row above the first) with the pass, vertical and horizontal modes, and the
// horizontal mode's runs with the modified Huffman codes.
#include "writers/Group4Coder.h"

namespace {

struct Code {
  uint16_t bits;
  uint8_t length;
};

// Terminating codes of runs 0 to 63.
const Code kWhiteTerminating[64] = {
    {0x35, 8}, {0x07, 6}, {0x07, 4}, {0x08, 4}, {0x0B, 4}, {0x0C, 4}, {0x0E, 4}, {0x0F, 4}, {0x13, 5}, {0x14, 5},
    {0x07, 5}, {0x08, 5}, {0x08, 6}, {0x03, 6}, {0x34, 6}, {0x35, 6}, {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0x0C, 7},
    {0x08, 7}, {0x17, 7}, {0x03, 7}, {0x04, 7}, {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x02, 8},
    {0x03, 8}, {0x1A, 8}, {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
    {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x04, 8}, {0x05, 8}, {0x0A, 8}, {0x0B, 8}, {0x52, 8},
    {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8}, {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8},
    {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8}};

const Code kBlackTerminating[64] = {
    {0x37, 10}, {0x02, 3},  {0x03, 2},  {0x02, 2},  {0x03, 3},  {0x03, 4},  {0x02, 4},  {0x03, 5},  {0x05, 6},
    {0x04, 6},  {0x04, 7},  {0x05, 7},  {0x07, 7},  {0x04, 8},  {0x07, 8},  {0x18, 9},  {0x17, 10}, {0x18, 10},
    {0x08, 10}, {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11}, {0x17, 11}, {0x18, 11}, {0xCA, 12},
    {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12}, {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12},
    {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12}, {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12},
    {0x55, 12}, {0x56, 12}, {0x57, 12}, {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12},
    {0x38, 12}, {0x27, 12}, {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12},
    {0x67, 12}};

// Make-up codes of runs 64 to 1728, by run / 64 - 1.
const Code kWhiteMakeUp[27] = {
    {0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8}, {0x65, 8}, {0x68, 8},
    {0x67, 8}, {0xCC, 9}, {0xCD, 9}, {0xD2, 9}, {0xD3, 9}, {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9},
    {0xD8, 9}, {0xD9, 9}, {0xDA, 9}, {0xDB, 9}, {0x98, 9}, {0x99, 9}, {0x9A, 9}, {0x18, 6}, {0x9B, 9}};

const Code kBlackMakeUp[27] = {
    {0x0F, 10}, {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12}, {0x6C, 13}, {0x6D, 13},
    {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13}, {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13},
    {0x77, 13}, {0x52, 13}, {0x53, 13}, {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13}};

// Make-up codes of runs 1792 to 2560 (both colours), by run / 64 - 28.
const Code kExtendedMakeUp[13] = {{0x08, 11}, {0x0C, 11}, {0x0D, 11}, {0x12, 12}, {0x13, 12}, {0x14, 12}, {0x15, 12},
                                  {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12}};

const Code kPass{0x1, 4};
const Code kHorizontal{0x1, 3};
// Vertical modes by a1 - b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3.
const Code kVertical[7] = {{0x02, 7}, {0x02, 6}, {0x02, 3}, {0x1, 1}, {0x03, 3}, {0x03, 6}, {0x03, 7}};

class BitWriter {
 public:
  void Put(Code code) {
    for (int i = code.length - 1; i >= 0; --i) {
      m_byte = static_cast<uint8_t>((m_byte << 1) | ((code.bits >> i) & 1));
      if (++m_used == 8) Flush();
    }
  }
  void Run(unsigned run, bool black) {
    while (run >= 2560) {
      Put(kExtendedMakeUp[12]);
      run -= 2560;
    }
    if (run >= 64) {
      const unsigned index = run / 64;
      if (index >= 28)
        Put(kExtendedMakeUp[index - 28]);
      else
        Put(black ? kBlackMakeUp[index - 1] : kWhiteMakeUp[index - 1]);
      run %= 64;
    }
    Put(black ? kBlackTerminating[run] : kWhiteTerminating[run]);
  }
  std::vector<uint8_t> Finish() {
    if (m_used > 0) {
      m_byte = static_cast<uint8_t>(m_byte << (8 - m_used));
      Flush();
    }
    return std::move(m_bytes);
  }

 private:
  void Flush() {
    m_bytes.push_back(m_byte);
    m_byte = 0;
    m_used = 0;
  }
  std::vector<uint8_t> m_bytes;
  uint8_t m_byte = 0;
  int m_used = 0;
};

// The first position at or after start whose colour is not colour (end when none).
unsigned FindChange(const std::vector<uint8_t>& row, unsigned start, unsigned end, uint8_t colour) {
  while (start < end && row[start] == colour) ++start;
  return start;
}

}  // namespace

std::vector<uint8_t> EncodeGroup4(unsigned width, unsigned height,
                                  const std::function<void(unsigned y, std::vector<uint8_t>& row)>& row) {
  BitWriter out;
  std::vector<uint8_t> reference(width, 0), coding(width, 0);
  for (unsigned y = 0; y < height && width > 0; ++y) {
    coding.assign(width, 0);
    row(y, coding);
    for (uint8_t& pixel : coding) pixel = pixel ? 1 : 0;
    unsigned a0 = 0;
    bool start = true;  // a0 is the imaginary white element before the row
    unsigned a1 = coding[0] ? 0 : FindChange(coding, 0, width, 0);
    unsigned b1 = reference[0] ? 0 : FindChange(reference, 0, width, 0);
    for (;;) {
      const unsigned b2 = b1 < width ? FindChange(reference, b1, width, reference[b1]) : width;
      if (b2 < a1) {
        out.Put(kPass);
        a0 = b2;
      } else {
        const int d = static_cast<int>(a1) - static_cast<int>(b1);
        if (d >= -3 && d <= 3) {
          out.Put(kVertical[d + 3]);
          a0 = a1;
        } else {
          const unsigned a2 = a1 < width ? FindChange(coding, a1, width, coding[a1]) : width;
          const bool black = !start && coding[a0] == 1;
          out.Put(kHorizontal);
          out.Run(a1 - a0, black);
          out.Run(a2 - a1, !black);
          a0 = a2;
        }
      }
      start = false;
      if (a0 >= width) break;
      const uint8_t colour = coding[a0];
      a1 = FindChange(coding, a0, width, colour);
      // b1: the first change on the reference row right of a0 to the colour opposite a0's.
      b1 = FindChange(reference, a0, width, static_cast<uint8_t>(1 - colour));
      b1 = FindChange(reference, b1, width, colour);
    }
    reference.swap(coding);
  }
  // End of the block: two end-of-line codes.
  out.Put(Code{0x001, 12});
  out.Put(Code{0x001, 12});
  return out.Finish();
}
