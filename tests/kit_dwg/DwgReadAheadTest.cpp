// Reading a DWG file with its objects decoded in batches on worker threads gives what reading on
// one thread gives: the same drawing (written back byte for byte), the same audit messages and
// reading statistics, the same error, for sound files and for damaged ones, whatever the size of
// the batches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kit/dwg/DwgHeader.h"
#include "kit/dwg/DwgReader.h"
#include "kit/dwg/DwgSections.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/OdStreamBuf.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

std::vector<uint8_t> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string statsText(const OdDwgReadStats& s) {
  std::string t = "objects " + std::to_string(s.objects) + " decoded " + std::to_string(s.decoded) + " unknown " +
                  std::to_string(s.unknown) + " skipped " + std::to_string(s.skipped) + " notKept " +
                  std::to_string(s.notKept) + " crc " + std::to_string(s.crcMismatches) + " misfits " +
                  std::to_string(s.dataMisfits) + "\n";
  for (const auto& [kind, n] : s.misfitKinds) t += "misfit " + kind + " " + std::to_string(n) + "\n";
  for (const auto& [kind, n] : s.unknownKinds) t += "unknown " + kind + " " + std::to_string(n) + "\n";
  return t;
}

// What a reading gives: the error, or the drawing written as DXF and the audit's messages, and
// the statistics either way.
std::string outcome(ExHostAppServices& services, const std::vector<uint8_t>& bytes, bool recover,
                    const OdDwgReadOptions& options) {
  OdDbDatabasePtr db = services.createDatabase(false);
  OdDbAuditInfo audit;
  audit.setFixErrors(true);
  OdDwgReadStats stats;
  try {
    OdDwgReader::read(db.get(), bytes.data(), bytes.size(), recover ? &audit : nullptr, &stats, options);
  } catch (const OdError& e) {
    return "error " + std::to_string(e.code()) + ": " + utf8(e.description()) + "\n" + statsText(stats);
  }
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  db->writeFile(out.get(), OdDb::kDxf, OdDb::vAC32);
  std::string s(out->data().begin(), out->data().end());
  s += "\n-- audit: " + std::to_string(audit.numErrors()) + " errors, " + std::to_string(audit.numFixes()) + " fixes\n";
  for (const OdString& m : audit.messages()) s += utf8(m) + "\n";
  return s + statsText(stats);
}

OdDwgReadOptions oneThread() {
  OdDwgReadOptions o;
  o.threads = 1;
  return o;
}

// Decoded ahead however small the drawing, in batches of `batchObjects`.
OdDwgReadOptions ahead(unsigned threads, size_t batchObjects) {
  OdDwgReadOptions o;
  o.threads = threads;
  o.parallelFrom = 0;
  o.batchObjects = batchObjects;
  return o;
}

const OdDwgReadOptions kAhead[] = {ahead(2, 1), ahead(3, 7), ahead(8, 64)};

}  // namespace

TEST(DwgReadAhead, EverySampleReadsAsOnOneThread) {
  const fs::path dir = fs::path(KV_SAMPLES_DIR) / "dwg";
  KV_REQUIRE_FILE((dir / "acadsharp_sample_AC1015.dwg").string());
  OdStaticRxObject<ExHostAppServices> services;
  for (const fs::directory_entry& f : fs::directory_iterator(dir)) {
    if (f.path().extension() != ".dwg") continue;
    SCOPED_TRACE(f.path().filename().string());
    const std::vector<uint8_t> bytes = bytesOf(f.path());
    const std::string expected = outcome(services, bytes, false, oneThread());
    for (const OdDwgReadOptions& o : kAhead) EXPECT_TRUE(outcome(services, bytes, false, o) == expected) << o.batchObjects;
  }
}

TEST(DwgReadAhead, DamagedFilesFailAndRecoverAsOnOneThread) {
  const fs::path src = fs::path(KV_SAMPLES_DIR) / "dwg" / "acadsharp_sample_AC1015.dwg";
  KV_REQUIRE_FILE(src.string());
  OdStaticRxObject<ExHostAppServices> services;
  const std::vector<uint8_t> original = bytesOf(src);
  // R2000: the object map gives the objects' file offsets.
  const std::vector<DwgMapEntry> map = decodeDwgObjectMap(readDwgSections(original.data(), original.size()), nullptr);
  ASSERT_GT(map.size(), 900u);
  using Bytes = std::vector<uint8_t>;
  auto sizeRunsPast = [](Bytes& b, const DwgMapEntry& e) {
    b[e.offset] = 0xFF;
    b[e.offset + 1] = 0xFF;
    b[e.offset + 2] = 0xFF;
    b[e.offset + 3] = 0x7F;
  };
  struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
  };
  const Damage damages[] = {
      {"scrambled bytes in three places",
       [](Bytes& b) {
         for (double at : {0.35, 0.5, 0.65})
           for (size_t k = 0; k < 4; ++k) b[static_cast<size_t>(b.size() * at) + k] ^= 0x5A;
       }},
      {"frames running past the end and a CRC that does not match",
       [&](Bytes& b) {
         sizeRunsPast(b, map[100]);
         sizeRunsPast(b, map[800]);
         b[map[500].offset + 4] ^= 0x01;
       }},
      {"the data of objects in consecutive batches changed",
       [&](Bytes& b) {
         for (size_t i = 300; i < 340; i += 3)
           for (size_t k = 6; k < 14; ++k) b[map[i].offset + k] ^= 0xA5;
       }},
      {"an object's own handle changed (and its CRC with it)", [&](Bytes& b) { b[map[650].offset + 5] ^= 0x10; }},
      {"the first and the last object damaged",
       [&](Bytes& b) {
         sizeRunsPast(b, map.front());
         b[map.back().offset + 3] ^= 0xFF;
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Bytes bytes = original;
    d.apply(bytes);
    for (bool recover : {false, true}) {
      SCOPED_TRACE(recover ? "recovering" : "reading");
      const std::string expected = outcome(services, bytes, recover, oneThread());
      for (const OdDwgReadOptions& o : kAhead) {
        const std::string got = outcome(services, bytes, recover, o);
        EXPECT_TRUE(got == expected) << o.batchObjects << ": " << got.substr(0, 300) << "\nexpected: " << expected.substr(0, 300);
      }
    }
  }
}
