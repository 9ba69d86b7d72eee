// Reed-Solomon codes over GF(256) with 255-byte code words, as R2007 files protect their pages
// with: (255, 239) for the file header and the maps, (255, 251) for data pages. A code word holds
// its k data bytes first and its 255-k parity bytes after them.
#pragma once

#include <cstdint>

class DwgReedSolomon {
 public:
  // k data bytes per word; `polynomial` is the field's primitive polynomial (bit 8 set).
  DwgReedSolomon(int k, unsigned polynomial);

  int dataSize() const { return m_k; }
  // Fills the parity bytes of a word from its data bytes.
  void encode(uint8_t* word) const;
  // Corrects up to (255-k)/2 wrong bytes of a word in place. Returns how many bytes were
  // corrected (0 for a sound word), or -1 when the word is damaged beyond what the code can mend
  // (it is then left as it was).
  int correct(uint8_t* word) const;

  // The two codes of R2007.
  static const DwgReedSolomon& systemPages();
  static const DwgReedSolomon& dataPages();

 private:
  uint8_t mul(uint8_t a, uint8_t b) const { return (a && b) ? m_exp[m_log[a] + m_log[b]] : 0; }
  uint8_t div(uint8_t a, uint8_t b) const { return a ? m_exp[m_log[a] + 255 - m_log[b]] : 0; }
  uint8_t power(int e) const { return m_exp[((e % 255) + 255) % 255]; }
  bool syndromes(const uint8_t* word, uint8_t* s) const;

  int m_k, m_parity;
  uint8_t m_exp[512];
  uint8_t m_log[256];
  uint8_t m_generator[17];  // the generator polynomial of the reversed word, lowest degree first
  uint8_t m_times[16][256];  // m_times[j][v] = v * alpha^(j+1): one look-up per byte and syndrome
};
