// Writing sections in the organisation of the R2004 family: what is written reads back byte for
// byte, is laid out as the CAD program lays out its files, and is the same every time.
#include <random>

#include "kit/dwg/DwgPaging.h"
#include "tests/kit_dwg_sections/DwgSectionsTestSupport.h"

using namespace dwgtest;

namespace {

// The written file's pages: 0x20-aligned, each data page's masked header consistent with the
// page map, the gaps filled from the mask sequence.
void expectLaidOut(const Bytes& f) {
  const Layout layout = layoutOf(f);
  for (const auto& [name, pages] : layout.pages)
    for (uint64_t address : pages) {
      SCOPED_TRACE(name + " page at " + dwgHex(address));
      EXPECT_EQ(address % 0x20, 0u);
      uint32_t h[8];
      for (int k = 0; k < 8; ++k) h[k] = dwgGet32(&f[address + 4 * k]) ^ (0x4164536Bu ^ uint32_t(address));
      EXPECT_EQ(h[3], layout.sizeAt.at(address));
      const size_t end = address + 32 + h[2];
      ASSERT_LE(address + h[3], f.size());
      EXPECT_EQ(std::memcmp(&f[end], dwgMaskSequence(), address + h[3] - end), 0);
    }
  EXPECT_EQ(layout.sectionMap % 0x20, 0u);
  EXPECT_EQ(layout.pageMap % 0x20, 0u);
  // The file ends with the copy of the masked header data.
  EXPECT_EQ(std::memcmp(&f[f.size() - 0x6C], &f[0x80], 0x6C), 0);
}

const char* nameOf(DwgRelease release) { return release == DwgRelease::R2010 ? "AC1024" : "AC1032"; }

}  // namespace

TEST(DwgSectionsWrite, EverySampleWrittenAsR2010AndR2018ReadsBackTheSame) {
  std::vector<fs::path> files = pagedSamples();
  ASSERT_GE(files.size(), 6u) << "the DWG samples of R2004 and later in " << KV_SAMPLES_DIR;
  for (const fs::path& path : files) {
    const DwgSections original = readSections(load(path));
    for (DwgRelease release : {DwgRelease::R2010, DwgRelease::R2018}) {
      SCOPED_TRACE(path.filename().string() + " as " + nameOf(release));
      const Bytes written = writeDwgSections(original, release);
      EXPECT_EQ(std::memcmp(written.data(), nameOf(release), 6), 0);
      OdDbAuditInfo audit;
      const DwgSections back = readDwgSectionsR2004(written.data(), written.size(), &audit);
      EXPECT_EQ(audit.numErrors(), 0);
      EXPECT_TRUE(sameSections(back, original));
      EXPECT_EQ(back.maintenanceVersion, original.maintenanceVersion);
      EXPECT_EQ(back.codePage, original.codePage);
      EXPECT_EQ(back.writerVersion, original.writerVersion);
      EXPECT_EQ(back.writerMaintenanceVersion, original.writerMaintenanceVersion);
      expectLaidOut(written);
      EXPECT_EQ(writeDwgSections(original, release), written) << "writing must be deterministic";
      // Compressed as the CAD program compresses: the file is not much larger than the original.
      EXPECT_LT(written.size(), fs::file_size(path) * 3 / 2);
    }
  }
}

TEST(DwgSectionsWrite, SectionsOfEverySizeAndNameRoundTrip) {
  std::mt19937 rng(11);
  auto bytes = [&](size_t n, bool random) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = random ? uint8_t(rng()) : uint8_t(i % 7 == 0 ? rng() : i / 13);
    return b;
  };
  DwgSections s;
  s.release = DwgRelease::R2018;
  s.maintenanceVersion = 6;
  s.codePage = 30;
  // Sizes around the page size of compressed sections, the tiny ones the compression cannot
  // express exactly, and empty ones.
  for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4), size_t(0x73FF), size_t(0x7400), size_t(0x7401),
                   size_t(0x7403), size_t(0xE800), size_t(0xE802), size_t(200000)}) {
    SCOPED_TRACE(n);
    s.header = bytes(n, false);
    s.classes = bytes(n / 2 + 1, true);
    s.handles = bytes(n % 5, false);
    const std::vector<uint8_t> objects = bytes(n * 3, n % 2);
    s.objects.assign(objects.begin(), objects.end());
    s.others = {{"AcDb:Preview", bytes(n, true)},
                {"AcDb:SummaryInfo", bytes(n / 3, false)},
                {"AcDb:Signature", bytes(n, false)},
                {"Vendor:Private data", bytes(7, true)},
                {"AcDb:Template", {}}};
    const Bytes written = writeDwgSections(s, DwgRelease::R2010);
    DwgSections back;
    try {
      back = readDwgSectionsR2004(written.data(), written.size(), nullptr);
    } catch (const OdError& e) {
      FAIL() << message(e);
    }
    // The section map has an order of its own: compare the other sections by name.
    auto byName = [](DwgSections x) {
      std::sort(x.others.begin(), x.others.end(), [](const DwgSection& a, const DwgSection& b) { return a.name < b.name; });
      return x;
    };
    EXPECT_TRUE(sameSections(byName(back), byName(s)));
    // Without a known writer, the file names release 33 and the drawing's maintenance version.
    EXPECT_EQ(back.writerVersion, 33);
    EXPECT_EQ(back.writerMaintenanceVersion, s.maintenanceVersion);
    if (!HasFailure()) expectLaidOut(written);
  }
}

TEST(DwgSectionsWrite, WhatCannotBeWrittenIsRefused) {
  DwgSections s;
  EXPECT_THROW(writeDwgSections(s, DwgRelease::R2007), OdError);
  EXPECT_THROW(writeDwgSections(s, DwgRelease::R2000), OdError);
  s.others = {{"AcDb:Header", {1, 2}}};
  EXPECT_THROW(writeDwgSections(s, DwgRelease::R2018), OdError);  // twice
  s.others = {{std::string(64, 'x'), {}}};
  EXPECT_THROW(writeDwgSections(s, DwgRelease::R2018), OdError);
  s.others = {{"caf\xC3\xA9", {}}};
  EXPECT_THROW(writeDwgSections(s, DwgRelease::R2018), OdError);
}
