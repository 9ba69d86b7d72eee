// The check values of DWG files: the 16-bit CRC of the sections, the 32-bit CRC and page
// checksums of the R2004 family, the 64-bit CRCs and page checksum of R2007, and the byte
// sequence that masks the R2004 file header and fills the gaps between pages.
#pragma once

#include <cstddef>
#include <cstdint>

// The 16-bit CRC that closes header variables, classes and object map blocks (start value
// 0xC0C1 for most of them, 0 where a block starts from nothing).
uint16_t dwgCrc16(uint16_t seed, const uint8_t* data, size_t size);

// The 32-bit CRC of the R2004 file header (the usual CRC-32; seed 0 for a fresh one).
uint32_t dwgCrc32(uint32_t seed, const uint8_t* data, size_t size);

// The checksum of R2004 page headers and page data (two running sums modulo 0xFFF1).
uint32_t dwgPageChecksum(uint32_t seed, const uint8_t* data, size_t size);

// R2007: the checksum of a data page's decompressed bytes (seed 0 in practice).
uint32_t dwgR2007PageChecksum(uint64_t seed, const uint8_t* data, size_t size);

// R2007: the 64-bit CRCs. Both walk the bytes in the release's own order (pairs of bytes from
// the end of each group of eight); the "normal" one inverts its result.
uint64_t dwgCrc64Normal(uint64_t seed, const uint8_t* data, size_t size);
uint64_t dwgCrc64Mirrored(uint64_t seed, const uint8_t* data, size_t size);
// The two ways a 64-bit CRC's seed is prepared from a stored seed and the data length.
uint64_t dwgCrc64Seed1(uint64_t seed, uint64_t length);
uint64_t dwgCrc64Seed2(uint64_t seed, uint64_t length);

// The first 0x100 bytes of the pseudo-random sequence seeded with 1 (the R2004 file header
// mask is its first 0x6C bytes; page gaps are filled from it).
const uint8_t* dwgMaskSequence();
