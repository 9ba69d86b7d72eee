// Writing the bit codes of DWG files: the mirror of DwgBitReader, each code written in the form
// the reader reads (the shortest form the format allows for the compressed ones).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/dwg/DwgBitReader.h"

class DwgBitWriter {
 public:
  explicit DwgBitWriter(DwgRelease release, OdCodePageId codePage = CP_ANSI_1252)
      : m_release(release), m_codePage(codePage) {}

  DwgRelease release() const { return m_release; }
  bool since(DwgRelease r) const { return m_release >= r; }
  // Bits written so far.
  uint64_t position() const { return m_pos; }
  // The bytes written (the last one padded with zero bits).
  const std::vector<uint8_t>& bytes() const { return m_bytes; }
  void alignToByte() { m_pos = (m_pos + 7) & ~uint64_t(7); grow(); }
  // Starts again from nothing (keeping the memory for the next use).
  void clear() {
    m_bytes.clear();
    m_pos = 0;
  }
  // Overwrites n bits at a position written before (sizes known only later).
  void patch(uint64_t bitPos, uint64_t value, unsigned n);

  void B(bool v) { bits(v ? 1 : 0, 1); }
  void BB(uint8_t v) { bits(v & 3, 2); }
  void B3(uint8_t v);
  void BS(int16_t v);
  void BL(int32_t v);
  void BLL(uint64_t v);
  void BD(double v);
  void DD(double v, double defaultValue);
  void RC(uint8_t v) { bits(v, 8); }
  void RS(int16_t v);
  void RL(int32_t v);
  void RD(double v);
  void RB(const uint8_t* data, size_t n);
  void MC(int64_t v);
  void UMC(uint64_t v);
  void MS(uint32_t v);
  void P2RD(const DwgPoint3& p) { RD(p.x); RD(p.y); }
  void P3RD(const DwgPoint3& p) { RD(p.x); RD(p.y); RD(p.z); }
  void P2BD(const DwgPoint3& p) { BD(p.x); BD(p.y); }
  void P3BD(const DwgPoint3& p) { BD(p.x); BD(p.y); BD(p.z); }
  void BE(const DwgPoint3& p);
  void BT(double v);
  // A handle reference in the shortest form of its value.
  void H(uint8_t code, uint64_t value);
  void OT(int32_t type);
  void CMC(const DwgColor& c);
  // An entity's colour (R2004 on: the index with flags, then RGB and transparency as set).
  void ENC(const DwgColor& c);
  // The bits another writer wrote, after these.
  void append(const DwgBitWriter& other);
  // Texts from UTF-8: T in the code page, TU as UTF-16, TV by release.
  void T(const std::string& utf8);
  void TU(const std::string& utf8);
  void TV(const std::string& utf8) { if (since(DwgRelease::R2007)) TU(utf8); else T(utf8); }
  // n bits of v, most significant first (n <= 64).
  void bits(uint64_t v, unsigned n);

 private:
  void grow() {
    size_t need = static_cast<size_t>((m_pos + 7) >> 3);
    if (m_bytes.size() < need) m_bytes.resize(need, 0);
  }

  std::vector<uint8_t> m_bytes;
  uint64_t m_pos = 0;
  DwgRelease m_release;
  OdCodePageId m_codePage;
};
