// The carry-less-multiplication fold that the DWG check sums (the objects' 16-bit CRC and the
// R2007 pages' 64-bit one) share: the data goes sixteen bytes at a time into a 128-bit value of
// the same remainder, which the tables then finish.
//
// A block folded forward by 128 bits is its two 64-bit halves times x^192 and x^128 modulo the
// polynomial, added to the next block. The data's bits are reflected (a byte's lowest bit is the
// highest power), and so are the factors; a product of reflected 64-bit values comes out one bit
// short of a reflected 128-bit value, which one power of x less in each factor makes up.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// x^n modulo x^width + low (bit k of low the coefficient of x^k, width 16 to 64), reflected
// into 64 bits: the coefficient of x^k at bit 63 - k.
inline uint64_t dwgFoldPower(uint64_t low, unsigned width, unsigned n) {
  const uint64_t top = uint64_t(1) << (width - 1);
  const uint64_t mask = width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
  uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) r = (r & top) ? ((r << 1) & mask) ^ low : r << 1;
  uint64_t reflected = 0;
  for (unsigned k = 0; k < width; ++k)
    if (r & (uint64_t(1) << k)) reflected |= uint64_t(1) << (63 - k);
  return reflected;
}

// The fold's factors for the polynomial x^width + low: x^192 for the value's lower half, x^128
// for its higher half.
inline __m128i dwgFoldFactors(uint64_t low, unsigned width) {
  return _mm_set_epi64x(static_cast<long long>(dwgFoldPower(low, width, 128 - 1)),
                        static_cast<long long>(dwgFoldPower(low, width, 192 - 1)));
}

// Folds blocks 1 to blocks - 1 (block(b) gives each) into v, the first block with the seed added.
template <class Block>
__attribute__((target("pclmul,sse2"))) inline __m128i dwgFoldBlocks(__m128i v, size_t blocks, __m128i factors,
                                                                    const Block& block) {
  for (size_t b = 1; b < blocks; ++b) {
    const __m128i lower = _mm_clmulepi64_si128(v, factors, 0x00), higher = _mm_clmulepi64_si128(v, factors, 0x11);
    v = _mm_xor_si128(_mm_xor_si128(lower, higher), block(b));
  }
  return v;
}
#endif
