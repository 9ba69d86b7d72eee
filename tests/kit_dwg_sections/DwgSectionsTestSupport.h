// Shared by the tests of the paged DWG organisations: loading samples and comparing sections.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/db/DbHostAppServices.h"
#include "kit/dwg/DwgBytes.h"
#include "kit/dwg/DwgChecks.h"
#include "kit/dwg/DwgCompression.h"
#include "kit/dwg/DwgSections.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace dwgtest {

using Bytes = std::vector<uint8_t>;

// Reads whole files into memory, tells the releases apart by their first six bytes and passes each
// file to the matching reader. Beside that, layoutOf walks an R2004-family file on its own, so a
// test knows the address of a page before it damages or measures it. The walk goes from the masked
// header to the page map, then to the section map, because sections name their pages by number and
// the page map alone turns numbers into addresses.
inline constexpr uint8_t kHeaderStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9, 0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
inline constexpr uint8_t kHeaderEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56, 0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
inline constexpr uint8_t kClassesStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5, 0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
inline constexpr uint8_t kClassesEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A, 0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

// A file that cannot be opened gives an empty vector, which isPaged and isR2007 answer with false.
inline Bytes load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline bool isR2007(const Bytes& f) { return f.size() >= 6 && std::memcmp(f.data(), "AC1021", 6) == 0; }
inline bool isPaged(const Bytes& f) {
  if (f.size() < 6) return false;
  for (const char* r : {"AC1018", "AC1021", "AC1024", "AC1027", "AC1032"})
    if (std::memcmp(f.data(), r, 6) == 0) return true;
  return false;
}

// With a null audit a damaged file throws; with an audit the reader tries to recover and reports
// there.
inline DwgSections readSections(const Bytes& f, OdDbAuditInfo* audit = nullptr) {
  return isR2007(f) ? readDwgSectionsR2007(f.data(), f.size(), audit) : readDwgSectionsR2004(f.data(), f.size(), audit);
}

// The result points into s.others, so s must outlive it; null means there is no such section.
inline const DwgSection* other(const DwgSections& s, const std::string& name) {
  for (const DwgSection& o : s.others)
    if (o.name == name) return &o;
  return nullptr;
}

inline std::string message(const OdError& e) { return OdCharMapper::wideToUtf8(e.description()); }

// The DWG samples of the paged releases.
inline std::vector<fs::path> pagedSamples() {
  std::vector<fs::path> files;
  for (const std::string& path : kvtest::SampleFiles("dwg", ".dwg"))
    if (isPaged(load(path))) files.push_back(path);
  return files;
}

inline std::string sample(const std::string& name) { return kvtest::SamplePath("dwg/" + name); }


// Compares bytes, names and order, but not release, code page or writer versions, so a drawing
// rewritten for another release can still compare equal.
inline bool sameSections(const DwgSections& a, const DwgSections& b) {
  if (a.header != b.header || a.classes != b.classes || a.handles != b.handles || a.objects != b.objects) return false;
  if (a.others.size() != b.others.size()) return false;
  for (size_t i = 0; i < a.others.size(); ++i)
    if (a.others[i].name != b.others[i].name || a.others[i].data != b.others[i].data) return false;
  return true;
}

// Where the pages of an R2004-family file lie, found with the kit's own pieces.
struct Layout {
  uint64_t pageMap = 0, sectionMap = 0;
  std::map<std::string, std::vector<uint64_t>> pages;  // section name -> page addresses
  std::map<uint64_t, uint32_t> sizeAt;                 // page address -> size in the page map
};

// A system page starts with 20 bytes of header: the unpacked size at 4, the packed size at 8. f
// must be sound.
inline Bytes systemPageData(const Bytes& f, uint64_t at) {
  Bytes out(dwgGet32(&f[at + 4]));
  size_t produced;
  DwgCodingError error;
  EXPECT_TRUE(dwgDecompressR2004(&f[at + 20], dwgGet32(&f[at + 8]), out.data(), out.size(), produced, error));
  return out;
}

inline Layout layoutOf(const Bytes& f) {
  Layout layout;
  uint8_t h[0x6C];
  for (size_t i = 0; i < 0x6C; ++i) h[i] = f[0x80 + i] ^ dwgMaskSequence()[i];
  // The stored address counts from the end of the 0x100-byte file header.
  layout.pageMap = dwgGet64(h + 0x54) + 0x100;
  std::map<int32_t, uint64_t> address;
  Bytes map = systemPageData(f, layout.pageMap);
  uint64_t a = 0x100;
  for (size_t i = 0; i + 8 <= map.size(); i += 8) {
    int32_t n = int32_t(dwgGet32(&map[i]));
    address[n] = a;
    layout.sizeAt[a] = dwgGet32(&map[i + 4]);
    a += dwgGet32(&map[i + 4]);
    // A negative number marks a gap, whose entry is 16 bytes longer; its size still moves the
    // address on.
    if (n < 0) i += 16;
  }
  layout.sectionMap = address[int32_t(dwgGet32(h + 0x5C))];
  Bytes sections = systemPageData(f, layout.sectionMap);
  size_t p = 20;
  for (uint32_t k = 0, count = dwgGet32(&sections[0]); k < count; ++k) {
    std::string name(reinterpret_cast<const char*>(&sections[p + 32]));
    uint32_t pages = dwgGet32(&sections[p + 8]);
    // A description takes 96 bytes, then 16 for each page: with two pages p advances by 128.
    p += 96;
    for (uint32_t j = 0; j < pages; ++j, p += 16) layout.pages[name].push_back(address[int32_t(dwgGet32(&sections[p]))]);
  }
  return layout;
}

}  // namespace dwgtest
