// The paged file organisations of DWG (R2004, R2007, R2010, R2013, R2018): every sample splits
// into sound sections; a damaged file ends in OdError naming where, and a recovery loses only
// what is damaged.
#include <map>

#include "kit/dwg/DwgBytes.h"
#include "kit/dwg/DwgChecks.h"
#include "kit/dwg/DwgCompression.h"
#include "kit/dwg/DwgPaging.h"
#include "tests/kit_dwg_sections/DwgSectionsTestSupport.h"

using namespace dwgtest;

namespace {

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
  EXPECT_EQ(s.writerVersion, f[0x11]);
  EXPECT_EQ(s.writerMaintenanceVersion, f[0x12]);
  expectFramed(s.header, kHeaderStart, kHeaderEnd, longSize, "AcDb:Header");
  expectFramed(s.classes, kClassesStart, kClassesEnd, longSize, "AcDb:Classes");
  expectSoundHandles(s.handles);
  EXPECT_GT(s.objects.size(), 100u);
  for (const char* name : {"AcDb:AuxHeader", "AcDb:Preview", "AcDb:SummaryInfo", "AcDb:AppInfo", "AcDb:Template"})
    EXPECT_NE(other(s, name), nullptr) << name;
}

}  // namespace

TEST(DwgSections, EverySampleSplitsIntoSoundSections) {
  std::vector<fs::path> files = pagedSamples();
  ASSERT_GE(files.size(), 6u) << "the DWG samples of R2004 and later in " << KV_SAMPLES_DIR;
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
  std::string path = sample("acadsharp_sample_AC1032.dwg");
  KV_REQUIRE_FILE(path);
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
  std::string path = sample("ezdxf_dimtad-dimjust.dwg");
  KV_REQUIRE_FILE(path);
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
    std::string path = sample(name);
    KV_REQUIRE_FILE(path);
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

// The pages of a large section are decompressed on several threads: damage to several of them
// is named and reported in the pages' order, as a reading in turn would, and a recovery loses
// those pages only (the last page, read after the others, among them).
TEST(DwgSections, DamagedPagesOfALargeSectionComeInPageOrder) {
  std::string path = sample("acadsharp_sample_AC1018.dwg");
  KV_REQUIRE_FILE(path);
  const Bytes sound = load(path);
  const DwgSections original = readSections(sound);
  const std::vector<uint64_t> pages = layoutOf(sound).pages.at("AcDb:AcDbObjects");
  ASSERT_GE(pages.size(), 8u);
  const size_t pageSize = 0x7400;
  ASSERT_EQ((original.objects.size() + pageSize - 1) / pageSize, pages.size());
  const std::vector<size_t> damaged = {2, 5, pages.size() - 1};
  Bytes f = sound;
  for (size_t j : damaged) f[pages[j] + 200] ^= 0x5A;
  try {
    readSections(f);
    ADD_FAILURE() << "damage not noticed";
  } catch (const OdError& e) {
    EXPECT_NE(message(e).find("at file offset " + dwgHex(pages[2]) + ":"), std::string::npos) << message(e);
  }
  OdDbAuditInfo audit;
  const DwgSections r = readSections(f, &audit);
  EXPECT_EQ(audit.numErrors(), int(damaged.size()));
  ASSERT_EQ(audit.messages().size(), damaged.size());
  for (size_t k = 0; k < damaged.size(); ++k)
    EXPECT_NE(OdCharMapper::wideToUtf8(audit.messages()[k]).find("at file offset " + dwgHex(pages[damaged[k]]) + ":"),
              std::string::npos)
        << OdCharMapper::wideToUtf8(audit.messages()[k]);
  ASSERT_EQ(r.objects.size(), original.objects.size());
  for (size_t j = 0; j < pages.size(); ++j) {
    SCOPED_TRACE("page " + std::to_string(j));
    const size_t begin = j * pageSize, end = std::min(original.objects.size(), begin + pageSize);
    const bool lost = std::find(damaged.begin(), damaged.end(), j) != damaged.end();
    if (lost) {
      EXPECT_TRUE(std::all_of(r.objects.begin() + begin, r.objects.begin() + end, [](uint8_t b) { return b == 0; }));
    } else {
      EXPECT_TRUE(std::equal(r.objects.begin() + begin, r.objects.begin() + end, original.objects.begin() + begin));
    }
  }
}

// Every byte the reader depends on is checked: a change anywhere gives the same sections (the
// byte was padding, or R2007's code mended it) or OdError naming a file offset; recovery keeps
// the main sections whole whenever the damage lies elsewhere.
TEST(DwgSections, DamageAnywhereIsNoticedOrMended) {
  for (const char* name : {"acadsharp_empty.dwg", "acadsharp_sample_AC1021.dwg"}) {
    std::string path = sample(name);
    KV_REQUIRE_FILE(path);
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
  std::string path = sample("acadsharp_sample_AC1021.dwg");
  KV_REQUIRE_FILE(path);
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

// A section is made without zeroing: what its pages did not fill (places no page holds, pages
// that failed, the end) is zeroed afterwards, and nothing a page filled.
TEST(DwgSections, WhatNoPageFilledIsZeroed) {
  using Places = std::vector<std::pair<uint64_t, uint64_t>>;
  struct Case {
    const char* name;
    Places filled;
    std::string expect;  // '#': a byte a page filled, '0': zeroed
  };
  const Case cases[] = {
      {"no pages", {}, "0000000000"},
      {"every byte", {{0, 10}}, "##########"},
      {"a hole between pages", {{0, 3}, {6, 10}}, "###000####"},
      {"pages out of order", {{6, 10}, {0, 3}}, "###000####"},
      {"a failed page (empty) and the end", {{0, 2}, {0, 0}, {4, 7}}, "##00###000"},
      {"overlapping places", {{1, 5}, {3, 8}}, "0#######00"},
      {"a place past the end", {{8, 40}}, "00000000##"},
      {"a place wholly past the end", {{2, 4}, {12, 20}}, "00##000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes(10, '#');
    dwgZeroUnfilled(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), c.filled);
    for (char& b : bytes)
      if (b == 0) b = '0';
    EXPECT_EQ(bytes, c.expect);
  }
}
