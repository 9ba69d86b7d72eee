// The paged file organisations of DWG (R2004, R2007, R2010, R2013, R2018): every sample splits
// into sound sections; a damaged file ends in OdError naming where, and a recovery loses only
// what is damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DbHostAppServices.h"
#include "DwgBytes.h"
#include "DwgChecks.h"
#include "DwgCompression.h"
#include "DwgPaging.h"
#include "DwgSections.h"
#include "OdCharMapper.h"
#include "OdError.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kHeaderStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9, 0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const uint8_t kHeaderEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56, 0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
const uint8_t kClassesStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5, 0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
const uint8_t kClassesEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A, 0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

Bytes load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool isR2007(const Bytes& f) { return f.size() >= 6 && std::memcmp(f.data(), "AC1021", 6) == 0; }
bool isPaged(const Bytes& f) {
  if (f.size() < 6) return false;
  for (const char* r : {"AC1018", "AC1021", "AC1024", "AC1027", "AC1032"})
    if (std::memcmp(f.data(), r, 6) == 0) return true;
  return false;
}

DwgSections readSections(const Bytes& f, OdDbAuditInfo* audit = nullptr) {
  return isR2007(f) ? readDwgSectionsR2007(f.data(), f.size(), audit) : readDwgSectionsR2004(f.data(), f.size(), audit);
}

const DwgSection* other(const DwgSections& s, const std::string& name) {
  for (const DwgSection& o : s.others)
    if (o.name == name) return &o;
  return nullptr;
}

std::string message(const OdError& e) { return OdCharMapper::wideToUtf8(e.description()); }

std::vector<fs::path> pagedSamples() {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::path dir = fs::path(KV_SAMPLES_DIR) / "dwg";
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".dwg" && isPaged(load(entry.path()))) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

fs::path sample(const std::string& name) { return fs::path(KV_SAMPLES_DIR) / "dwg" / name; }

#define REQUIRE_SAMPLE(path)                                                   \
  do {                                                                         \
    std::error_code ec_;                                                       \
    if (!fs::exists(path, ec_)) {                                              \
      if (std::getenv("CI")) GTEST_FAIL() << "missing sample " << (path);      \
      GTEST_SKIP() << "missing sample " << (path);                             \
    }                                                                          \
  } while (0)

// Header variables and classes: start sentinel, size (R2010+ files of a later maintenance and
// R2018 add four bytes), data, CRC over size and data, end sentinel.
void expectFramed(const Bytes& s, const uint8_t* start, const uint8_t* end, bool longSize, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_GE(s.size(), 16u + 4 + 2 + 16);
  EXPECT_EQ(std::memcmp(s.data(), start, 16), 0);
  const size_t sizeBytes = longSize ? 8 : 4;
  const uint32_t size = dwgGet32(&s[16]);
  ASSERT_LE(16 + sizeBytes + size + 2 + 16, s.size());
  const size_t crcAt = 16 + sizeBytes + size;
  EXPECT_EQ(dwgCrc16(0xC0C1, &s[16], crcAt - 16), dwgGet16(&s[crcAt]));
  EXPECT_EQ(std::memcmp(&s[crcAt + 2], end, 16), 0);
}

// The object map: blocks of a big-endian size, the data and a big-endian CRC, up to an empty one.
void expectSoundHandles(const Bytes& s) {
  size_t p = 0;
  for (;;) {
    ASSERT_LE(p + 2, s.size());
    const size_t size = (size_t(s[p]) << 8) | s[p + 1];
    ASSERT_GE(size, 2u);
    ASSERT_LE(p + size + 2, s.size());
    EXPECT_EQ(dwgCrc16(0xC0C1, &s[p], size), (unsigned(s[p + size]) << 8) | s[p + size + 1]);
    p += size + 2;
    if (size == 2) break;
  }
}

void expectSound(const Bytes& f, const DwgSections& s) {
  const bool longSize = (s.release == DwgRelease::R2010 || s.release == DwgRelease::R2013) ? s.maintenanceVersion > 3
                                                                                            : s.release == DwgRelease::R2018;
  EXPECT_EQ(s.maintenanceVersion, f[0x0B]);
  EXPECT_EQ(s.codePage, dwgGet16(&f[0x13]));
  expectFramed(s.header, kHeaderStart, kHeaderEnd, longSize, "AcDb:Header");
  expectFramed(s.classes, kClassesStart, kClassesEnd, longSize, "AcDb:Classes");
  expectSoundHandles(s.handles);
  EXPECT_GT(s.objects.size(), 100u);
  for (const char* name : {"AcDb:AuxHeader", "AcDb:Preview", "AcDb:SummaryInfo", "AcDb:AppInfo", "AcDb:Template"})
    EXPECT_NE(other(s, name), nullptr) << name;
}

bool sameSections(const DwgSections& a, const DwgSections& b) {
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
};

Bytes systemPageData(const Bytes& f, uint64_t at) {
  Bytes out(dwgGet32(&f[at + 4]));
  size_t produced;
  DwgCodingError error;
  EXPECT_TRUE(dwgDecompressR2004(&f[at + 20], dwgGet32(&f[at + 8]), out.data(), out.size(), produced, error));
  return out;
}

Layout layoutOf(const Bytes& f) {
  Layout layout;
  uint8_t h[0x6C];
  for (size_t i = 0; i < 0x6C; ++i) h[i] = f[0x80 + i] ^ dwgMaskSequence()[i];
  layout.pageMap = dwgGet64(h + 0x54) + 0x100;
  std::map<int32_t, uint64_t> address;
  Bytes map = systemPageData(f, layout.pageMap);
  uint64_t a = 0x100;
  for (size_t i = 0; i + 8 <= map.size(); i += 8) {
    int32_t n = int32_t(dwgGet32(&map[i]));
    address[n] = a;
    a += dwgGet32(&map[i + 4]);
    if (n < 0) i += 16;
  }
  layout.sectionMap = address[int32_t(dwgGet32(h + 0x5C))];
  Bytes sections = systemPageData(f, layout.sectionMap);
  size_t p = 20;
  for (uint32_t k = 0, count = dwgGet32(&sections[0]); k < count; ++k) {
    std::string name(reinterpret_cast<const char*>(&sections[p + 32]));
    uint32_t pages = dwgGet32(&sections[p + 8]);
    p += 96;
    for (uint32_t j = 0; j < pages; ++j, p += 16) layout.pages[name].push_back(address[int32_t(dwgGet32(&sections[p]))]);
  }
  return layout;
}

}  // namespace

TEST(DwgSections, EverySampleSplitsIntoSoundSections) {
  std::vector<fs::path> files = pagedSamples();
  if (files.empty()) {
    if (std::getenv("CI")) GTEST_FAIL() << "no DWG samples in " << KV_SAMPLES_DIR;
    GTEST_SKIP() << "no DWG samples in " << KV_SAMPLES_DIR;
  }
  bool sawR2007 = false;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    Bytes f = load(path);
    sawR2007 = sawR2007 || isR2007(f);
    DwgSections plain;
    try {
      plain = readSections(f);
    } catch (const OdError& e) {
      ADD_FAILURE() << message(e);
      continue;
    }
    expectSound(f, plain);
    OdDbAuditInfo audit;
    DwgSections recovered = readSections(f, &audit);
    EXPECT_EQ(audit.numErrors(), 0);
    EXPECT_TRUE(sameSections(plain, recovered));
  }
  EXPECT_TRUE(sawR2007);
}

TEST(DwgSections, SectionsKeepTheirNamesAndOrder) {
  fs::path path = sample("acadsharp_sample_AC1032.dwg");
  REQUIRE_SAMPLE(path);
  DwgSections s = readSections(load(path));
  std::vector<std::string> names;
  for (const DwgSection& o : s.others) names.push_back(o.name);
  const std::vector<std::string> expected = {"AcDb:AcDsPrototype_1b", "AcDb:AppInfoHistory", "AcDb:AppInfo",
                                             "AcDb:Preview",          "AcDb:SummaryInfo",    "AcDb:RevHistory",
                                             "AcDb:ObjFreeSpace",     "AcDb:Template",       "AcDb:AuxHeader"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(s.release, DwgRelease::R2018);
  EXPECT_EQ(s.objects.size(), 1192851u);  // the size the section map gives
  EXPECT_EQ(other(s, "AcDb:AcDsPrototype_1b")->data.size(), 46208u);
}

TEST(DwgSections, R2004DamageIsNamedAndRecoveryLosesOnlyIt) {
  fs::path path = sample("ezdxf_dimtad-dimjust.dwg");
  REQUIRE_SAMPLE(path);
  const Bytes sound = load(path);
  const DwgSections original = readSections(sound);
  const Layout layout = layoutOf(sound);
  ASSERT_EQ(layout.pages.at("AcDb:Header").size(), 1u);
  const uint64_t headerPage = layout.pages.at("AcDb:Header")[0];
  const uint64_t previewPage = layout.pages.at("AcDb:Preview")[0];
  const uint64_t objectsPage = layout.pages.at("AcDb:AcDbObjects")[1];

  struct Case {
    const char* name;
    uint64_t at;          // the byte changed
    std::string expect;   // in the message of a plain read
    bool recovers;        // whether a recovery reads it
  };
  const Case cases[] = {
      {"masked file header", 0x90, "file header at file offset 0x80", true},
      {"page map header", layout.pageMap + 4, "section page map at file offset " + dwgHex(layout.pageMap), false},
      {"page map data", layout.pageMap + 24, "section page map at file offset", false},
      {"section map data", layout.sectionMap + 40, "section map at file offset " + dwgHex(layout.sectionMap), false},
      {"header page header", headerPage + 8, "section AcDb:Header, page", false},
      {"header page data", headerPage + 60, "at file offset " + dwgHex(headerPage), false},
      {"preview page data", previewPage + 100, "section AcDb:Preview, page", true},
      {"objects page data", objectsPage + 200, "section AcDb:AcDbObjects, page", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes f = sound;
    f[c.at] ^= 0x5A;
    try {
      readSections(f);
      ADD_FAILURE() << "damage not noticed";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eCorruptedFile);
      EXPECT_NE(message(e).find(c.expect), std::string::npos) << message(e);
    }
    OdDbAuditInfo audit;
    try {
      DwgSections r = readSections(f, &audit);
      EXPECT_TRUE(c.recovers) << "recovered what should not be";
      EXPECT_EQ(audit.numErrors(), 1);
      EXPECT_EQ(r.header, original.header);
      EXPECT_EQ(r.classes, original.classes);
      EXPECT_EQ(r.handles, original.handles);
      if (c.at == previewPage + 100) {
        EXPECT_EQ(other(r, "AcDb:Preview"), nullptr);
        EXPECT_EQ(r.objects, original.objects);
      }
      if (c.at == objectsPage + 200) {
        // The damaged page is left as zeros, the first page is intact.
        ASSERT_EQ(r.objects.size(), original.objects.size());
        EXPECT_TRUE(std::equal(r.objects.begin(), r.objects.begin() + 0x7400, original.objects.begin()));
        EXPECT_TRUE(std::all_of(r.objects.begin() + 0x7400, r.objects.end(), [](uint8_t b) { return b == 0; }));
      }
    } catch (const OdError& e) {
      EXPECT_FALSE(c.recovers) << message(e);
    }
  }
}

TEST(DwgSections, CutShortFilesEndInOdError) {
  for (const char* name : {"ezdxf_dimtad-dimjust.dwg", "acadsharp_sample_AC1021.dwg"}) {
    fs::path path = sample(name);
    REQUIRE_SAMPLE(path);
    const Bytes sound = load(path);
    for (size_t length : {size_t(6), size_t(0x80), size_t(0x100), size_t(0x480), sound.size() / 3, sound.size() / 2,
                          sound.size() - 0x3000}) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(length));
      Bytes f(sound.begin(), sound.begin() + long(length));
      for (bool recover : {false, true}) {
        OdDbAuditInfo audit;
        try {
          readSections(f, recover ? &audit : nullptr);
          ADD_FAILURE() << "a file cut short read";
        } catch (const OdError& e) {
          EXPECT_NE(message(e).find("file offset"), std::string::npos) << message(e);
        }
      }
    }
  }
}

// Every byte the reader depends on is checked: a change anywhere gives the same sections (the
// byte was padding, or R2007's code mended it) or OdError naming a file offset; recovery keeps
// the main sections whole whenever the damage lies elsewhere.
TEST(DwgSections, DamageAnywhereIsNoticedOrMended) {
  for (const char* name : {"acadsharp_empty.dwg", "acadsharp_sample_AC1021.dwg"}) {
    fs::path path = sample(name);
    REQUIRE_SAMPLE(path);
    const Bytes sound = load(path);
    const DwgSections original = readSections(sound);
    const bool r2007 = isR2007(sound);
    const size_t step = r2007 ? sound.size() / 40 + 1 : 151;
    int noticed = 0, same = 0;
    for (size_t at = 0x80; at + 3 < sound.size(); at += step) {
      SCOPED_TRACE(std::string(name) + " damaged at " + dwgHex(at));
      Bytes f = sound;
      // R2007: a burst of three bytes, which interleaved code words mend.
      for (size_t k = 0; k < (r2007 ? 3u : 1u); ++k) f[at + k] ^= uint8_t(0x6D + k);
      try {
        DwgSections s = readSections(f);
        EXPECT_TRUE(sameSections(s, original));
        ++same;
      } catch (const OdError& e) {
        EXPECT_NE(message(e).find("file offset"), std::string::npos) << message(e);
        ++noticed;
      }
      OdDbAuditInfo audit;
      try {
        DwgSections s = readSections(f, &audit);
        EXPECT_EQ(s.header, original.header);
        EXPECT_EQ(s.classes, original.classes);
        EXPECT_EQ(s.handles, original.handles);
        if (r2007) {
          EXPECT_EQ(s.objects, original.objects);
        }
      } catch (const OdError& e) {
        EXPECT_FALSE(r2007) << "R2007 main sections are coded: " << message(e);
      }
    }
    EXPECT_GE(noticed + same, 35);
    if (!r2007) {
      EXPECT_GT(noticed, 30);
    }
  }
}

TEST(DwgSections, R2007CodingMendsDamagedPagesAndItsHeaderCopyStandsIn) {
  fs::path path = sample("acadsharp_sample_AC1021.dwg");
  REQUIRE_SAMPLE(path);
  const Bytes sound = load(path);
  const DwgSections original = readSections(sound);
  // The file header page: a few bytes are mended by the code, a wiped page is replaced by its
  // copy at the end of the file when recovering.
  Bytes f = sound;
  f[0x90] ^= 1;
  f[0x200] ^= 2;
  EXPECT_TRUE(sameSections(readSections(f), original));
  std::fill(f.begin() + 0x80, f.begin() + 0x480, 0);
  try {
    readSections(f);
    ADD_FAILURE() << "a wiped file header read";
  } catch (const OdError& e) {
    EXPECT_NE(message(e).find("file header at file offset 0x80"), std::string::npos) << message(e);
  }
  OdDbAuditInfo audit;
  EXPECT_TRUE(sameSections(readSections(f, &audit), original));
  EXPECT_EQ(audit.numErrors(), 1);
  // A burst shorter than eight bytes per interleaved word is mended.
  f = sound;
  std::fill(f.begin() + 0x480, f.begin() + 0x480 + 40, 0xEE);
  EXPECT_TRUE(sameSections(readSections(f), original));
  // The page map's data is stored several times over: when the first code word is beyond
  // repair, a later copy stands in.
  f = sound;
  const size_t words = 6;  // this page map: 0xE4 bytes stored six times in six words
  for (size_t j = 0; j < 40; ++j) f[0x480 + j * words] ^= 0x77;
  EXPECT_TRUE(sameSections(readSections(f), original));
  // Wiped whole, it cannot be read.
  std::fill(f.begin() + 0x480, f.begin() + 0x480 + 0x600, 0xEE);
  try {
    readSections(f);
    ADD_FAILURE() << "a wiped page map read";
  } catch (const OdError& e) {
    EXPECT_NE(message(e).find("page map at file offset 0x480"), std::string::npos) << message(e);
  }
}
