// Reading the sample DWG files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "DbBlockTableRecord.h"
#include "DbDatabase.h"
#include "DwgReader.h"
#include "ExHostAppServices.h"
#include "OdCharMapper.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DwgSamples, Stats) {
  ExHostAppServices services;
  for (const char* name : {"libopencad_triple_circles.dwg", "acadsharp_sample_AC1015.dwg", "acadsharp_sample_AC1014.dwg"}) {
    fs::path p = fs::path(KV_SAMPLES_DIR) / "dwg" / name;
    std::vector<uint8_t> bytes = bytesOf(p);
    OdDbDatabasePtr db = services.createDatabase(false);
    OdDwgReadStats stats;
    OdDbAuditInfo audit;
    try {
      OdDwgReader::read(db.get(), bytes.data(), bytes.size(), &audit, &stats);
    } catch (const OdError& e) {
      ADD_FAILURE() << name << ": " << e.what();
    }
    std::printf("%s: objects %zu decoded %zu unknown %zu skipped %zu crc %zu misfits %zu errors %d\n", name,
                stats.objects, stats.decoded, stats.unknown, stats.skipped, stats.crcMismatches, stats.dataMisfits,
                audit.numErrors());
    for (auto& k : stats.misfitKinds) std::printf("  misfit %s x%zu\n", k.first.c_str(), k.second);
    for (unsigned i = 0; i < audit.messages().size() && i < 20; ++i)
      std::printf("  %s\n", OdCharMapper::wideToUtf8(audit.messages()[i]).c_str());
    std::map<std::string, int> counts;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject().get());
    if (!ms.isNull())
      for (OdDbStub* s : ms->entityIds())
        if (s->object) counts[OdCharMapper::wideToUtf8(s->object->dxfName())]++;
    for (auto& c : counts) std::printf("  %s %d\n", c.first.c_str(), c.second);
  }
}

}  // namespace
