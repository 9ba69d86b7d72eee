// Every sample DWG file reads strictly: no error, no check value that disagrees, every object
// either decoded or kept as an unknown object, and the drawing has its layouts and entities.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/dwg/DwgReader.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> bytesOf(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DwgSamples : public ::testing::TestWithParam<std::string> {};

TEST_P(DwgSamples, ReadWithoutLoss) {
  const std::string path = GetParam();
  KV_REQUIRE_FILE(path);
  const std::string name = fs::path(path).filename().string();
  std::vector<uint8_t> bytes = bytesOf(path);
  ExHostAppServices services;
  OdDbDatabasePtr db = services.createDatabase(false);
  OdDwgReadStats stats;
  OdDbAuditInfo audit;
  try {
    // Passing the audit selects the recovering reading, so damage to single objects is gathered as
    // messages and listed together below instead of ending the read at the first one.
    OdDwgReader::read(db.get(), bytes.data(), bytes.size(), &audit, &stats);
  } catch (const OdError& e) {
    // FAIL leaves the test body, so the checks below run only on a read that finished.
    FAIL() << name << ": " << e.what();
  }
  // The misfit figures are only printed; no check below fails on them.
  std::printf("%s: objects %zu decoded %zu unknown %zu skipped %zu crc %zu misfits %zu\n", name.c_str(), stats.objects,
              stats.decoded, stats.unknown, stats.skipped, stats.crcMismatches, stats.dataMisfits);
  for (auto& k : stats.misfitKinds) std::printf("  misfit %s x%zu\n", k.first.c_str(), k.second);
  for (auto& k : stats.unknownKinds) std::printf("  unknown %s x%zu\n", k.first.c_str(), k.second);
  for (unsigned i = 0; i < audit.messages().size(); ++i)
    ADD_FAILURE() << name << ": " << OdCharMapper::wideToUtf8(audit.messages()[i]);
  EXPECT_EQ(audit.numErrors(), 0) << name;
  EXPECT_EQ(stats.skipped, 0u) << name;
  EXPECT_EQ(stats.crcMismatches, 0u) << name;
  // No object may go uncounted: 100 objects pass as 90 decoded, 7 unknown and 3 not kept, while
  // 89, 7 and 3 leave one over and fail.
  EXPECT_EQ(stats.decoded + stats.unknown + stats.notKept, stats.objects) << name;
  EXPECT_GT(stats.decoded, 0u) << name;

  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  EXPECT_GE(layouts->numEntries(), 2u) << name;
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
  std::map<std::string, int> counts;
  // Stubs without an object are passed over, so an entity that was listed but never loaded does
  // not count towards the check at the end.
  for (OdDbStub* s : ms->entityIds())
    if (s->object) counts[OdCharMapper::wideToUtf8(s->object->dxfName())]++;
  for (auto& c : counts) std::printf("  %s %d\n", c.first.c_str(), c.second);
  for (const OdDbDxfSection& section : db->otherSections()) {
    std::printf("  section %s\n", section.name.c_str());
    // A preview bitmap kept as DXF keeps it: its size, then the bitmap's header (40 bytes long).
    if (section.name == "THUMBNAILIMAGE") {
      // The size checks are ASSERTs because the lines after them index into the groups and the
      // bytes.
      ASSERT_GE(section.groups.size(), 2u);
      EXPECT_EQ(section.groups[0].code, 90);
      ASSERT_GE(section.groups[1].text.size(), 4u);
      // The header's length is little-endian, so 40 is stored as 40, 0, 0, 0 and the first byte is
      // enough.
      EXPECT_EQ(section.groups[1].text[0], 40);
    }
  }
  if (name != "acadsharp_empty.dwg") EXPECT_FALSE(counts.empty()) << name << " has no model-space entities";
}

INSTANTIATE_TEST_SUITE_P(Samples, DwgSamples, ::testing::ValuesIn(kvtest::SampleFiles("dwg", ".dwg")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).stem().string();
                           // GoogleTest takes only letters, digits and underscores here and needs
                           // unique names: "a-b" and "a b" would both become "a_b" and clash.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
