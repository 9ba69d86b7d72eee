// Little-endian reading and writing of fixed-size integers in byte buffers, for the page and
// map structures of DWG files (which are byte-aligned, unlike the bit-coded section contents).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline uint16_t dwgGet16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t dwgGet32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t dwgGet64(const uint8_t* p) { return uint64_t(dwgGet32(p)) | (uint64_t(dwgGet32(p + 4)) << 32); }

inline void dwgSet32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void dwgSet64(uint8_t* p, uint64_t v) {
  dwgSet32(p, uint32_t(v));
  dwgSet32(p + 4, uint32_t(v >> 32));
}

inline void dwgPut16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void dwgPut32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  dwgSet32(b, v);
  out.insert(out.end(), b, b + 4);
}
inline void dwgPut64(std::vector<uint8_t>& out, uint64_t v) {
  uint8_t b[8];
  dwgSet64(b, v);
  out.insert(out.end(), b, b + 8);
}
