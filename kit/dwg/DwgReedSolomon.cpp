// Reed-Solomon coding of R2007 pages (see DwgReedSolomon.h).
//
// Byte i of a word is the coefficient of x^i, and a sound word vanishes at alpha^1 .. alpha^2t
// (2t = 255-k parity bytes). Decoding is the textbook road: syndromes, Berlekamp-Massey for the
// error locator, a Chien search for its roots and Forney's formula for the error values.
#include "kit/dwg/DwgReedSolomon.h"

#include <cstring>

DwgReedSolomon::DwgReedSolomon(int k, unsigned polynomial) : m_k(k), m_parity(255 - k) {
  unsigned x = 1;
  for (int i = 0; i < 255; ++i) {
    m_exp[i] = uint8_t(x);
    m_log[x] = uint8_t(i);
    x <<= 1;
    if (x & 0x100) x ^= polynomial;
  }
  for (int i = 255; i < 512; ++i) m_exp[i] = m_exp[i - 255];
  m_log[0] = 0;
  for (int j = 0; j < m_parity; ++j)
    for (int v = 0; v < 256; ++v) m_times[j][v] = mul(uint8_t(v), power(j + 1));
  // Reversing a word (byte 254-j as the coefficient of x^j) puts the parity in the low degrees
  // and turns the roots alpha^j into alpha^-j: the generator of the reversed code is the product
  // of (x - alpha^-j), j = 1 .. 2t.
  std::memset(m_generator, 0, sizeof m_generator);
  m_generator[0] = 1;
  for (int j = 1; j <= m_parity; ++j) {
    uint8_t root = power(-j);
    for (int d = j; d > 0; --d) m_generator[d] = uint8_t(m_generator[d - 1] ^ mul(m_generator[d], root));
    m_generator[0] = mul(m_generator[0], root);
  }
}

void DwgReedSolomon::encode(uint8_t* word) const {
  // Remainder of (reversed data) * x^2t divided by the generator, by long division.
  uint8_t rem[16] = {};
  for (int i = 0; i < m_k; ++i) {
    uint8_t coef = word[i];  // the reversed word's coefficients, highest degree first
    uint8_t feedback = uint8_t(coef ^ rem[m_parity - 1]);
    for (int d = m_parity - 1; d > 0; --d) rem[d] = uint8_t(rem[d - 1] ^ mul(feedback, m_generator[d]));
    rem[0] = mul(feedback, m_generator[0]);
  }
  // The reversed word's coefficient of x^j (j < 2t) is byte 254-j.
  for (int j = 0; j < m_parity; ++j) word[254 - j] = rem[j];
}

bool DwgReedSolomon::syndromes(const uint8_t* word, uint8_t* s) const {
  // Four syndromes at a time: independent chains of look-ups that the processor overlaps.
  uint8_t acc = 0;
  for (int j = 0; j < m_parity; j += 4) {
    const uint8_t *t0 = m_times[j], *t1 = m_times[j + 1], *t2 = m_times[j + 2], *t3 = m_times[j + 3];
    uint8_t v0 = 0, v1 = 0, v2 = 0, v3 = 0;
    for (int i = 254; i >= 0; --i) {
      const uint8_t b = word[i];
      v0 = t0[v0] ^ b;
      v1 = t1[v1] ^ b;
      v2 = t2[v2] ^ b;
      v3 = t3[v3] ^ b;
    }
    s[j] = v0;
    s[j + 1] = v1;
    s[j + 2] = v2;
    s[j + 3] = v3;
    acc |= v0 | v1 | v2 | v3;
  }
  return acc == 0;
}

int DwgReedSolomon::correct(uint8_t* word) const {
  uint8_t s[16];
  if (syndromes(word, s)) return 0;
  const int n2t = m_parity;
  // Berlekamp-Massey: the shortest error locator lambda that generates the syndromes.
  uint8_t lambda[17] = {1}, prev[17] = {1}, temp[17];
  int order = 0, shift = 1;
  uint8_t lastDiscrepancy = 1;
  for (int n = 0; n < n2t; ++n) {
    uint8_t d = s[n];
    for (int i = 1; i <= order; ++i) d ^= mul(lambda[i], s[n - i]);
    if (d == 0) {
      ++shift;
      continue;
    }
    uint8_t factor = div(d, lastDiscrepancy);
    std::memcpy(temp, lambda, sizeof lambda);
    for (int i = 0; i + shift <= n2t; ++i) lambda[i + shift] ^= mul(factor, prev[i]);
    if (2 * order <= n) {
      order = n + 1 - order;
      std::memcpy(prev, temp, sizeof prev);
      lastDiscrepancy = d;
      shift = 1;
    } else {
      ++shift;
    }
  }
  if (order == 0 || order > n2t / 2) return -1;
  // Chien search: an error at byte i makes lambda(alpha^-i) vanish.
  int positions[8], found = 0;
  for (int i = 0; i < 255; ++i) {
    uint8_t xinv = power(-i), v = 0;
    for (int d = order; d >= 0; --d) v = uint8_t(mul(v, xinv) ^ lambda[d]);
    if (v == 0) {
      if (found == order) return -1;
      positions[found++] = i;
    }
  }
  if (found != order) return -1;
  // Forney: omega = s(x) * lambda(x) mod x^2t; the value at i is omega(X^-1) / lambda'(X^-1).
  uint8_t omega[16] = {};
  for (int i = 0; i < n2t; ++i)
    for (int j = 0; j <= order && j <= i; ++j) omega[i] ^= mul(s[i - j], lambda[j]);
  uint8_t fixed[255];
  std::memcpy(fixed, word, 255);
  for (int e = 0; e < found; ++e) {
    uint8_t xinv = power(-positions[e]);
    uint8_t num = 0, den = 0;
    for (int i = n2t - 1; i >= 0; --i) num = uint8_t(mul(num, xinv) ^ omega[i]);
    // Formal derivative: only the odd powers of lambda remain.
    for (int i = order - (order % 2 == 0 ? 1 : 0); i >= 1; i -= 2) den = uint8_t(mul(den, mul(xinv, xinv)) ^ lambda[i]);
    if (den == 0) return -1;
    fixed[positions[e]] ^= div(num, den);
  }
  uint8_t check[16];
  if (!syndromes(fixed, check)) return -1;
  std::memcpy(word, fixed, 255);
  return found;
}

const DwgReedSolomon& DwgReedSolomon::systemPages() {
  static const DwgReedSolomon code(239, 0x169);
  return code;
}

const DwgReedSolomon& DwgReedSolomon::dataPages() {
  static const DwgReedSolomon code(251, 0x11D);
  return code;
}
