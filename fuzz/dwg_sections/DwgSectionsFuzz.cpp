// Feeds arbitrary bytes to the reading of the paged DWG file organisations (R2004 family and
// R2007), plain and recovering. A reading may end in OdError (bad input); anything else (a
// crash, a sanitizer report, a hang, another exception) is a fault. What a reading of a small
// input gives is written in the R2018 organisation and must read back as the same sections
// (large inputs skip this: compressing them would slow the fuzzer down to a crawl).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/db/DbHostAppServices.h"
#include "kit/dwg/DwgSections.h"
#include "kit/kernel/OdError.h"

namespace {

DwgSections readPaged(const uint8_t* data, size_t size, OdDbAuditInfo* audit) {
  if (size >= 6 && std::memcmp(data, "AC1021", 6) == 0) return readDwgSectionsR2007(data, size, audit);
  return readDwgSectionsR2004(data, size, audit);
}

bool same(const DwgSections& a, const DwgSections& b) {
  if (a.header != b.header || a.classes != b.classes || a.handles != b.handles || a.objects != b.objects ||
      a.others.size() != b.others.size() || a.maintenanceVersion != b.maintenanceVersion || a.codePage != b.codePage)
    return false;
  for (size_t i = 0; i < a.others.size(); ++i)
    if (a.others[i].name != b.others[i].name || a.others[i].data != b.others[i].data) return false;
  return true;
}

void writeAndReadBack(const DwgSections& s) {
  std::vector<uint8_t> written = writeDwgSections(s, DwgRelease::R2018);
  try {
    DwgSections back = readDwgSectionsR2004(written.data(), written.size(), nullptr);
    // The others come back in the section map's order; the main four must be the same.
    DwgSections a = s, b = back;
    a.others.clear();
    b.others.clear();
    if (!same(a, b) || back.others.size() != s.others.size()) {
      std::fprintf(stderr, "written sections read back differently\n");
      __builtin_trap();
    }
  } catch (const OdError& e) {
    std::fprintf(stderr, "written sections do not read back: %s\n", e.what());
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Only the releases with paged organisations get this far in a real reading.
  if (size < 6) return 0;
  bool paged = false;
  for (const char* r : {"AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) paged = paged || std::memcmp(data, r, 6) == 0;
  if (!paged) return 0;
  const bool writeBack = size <= 200000;
  try {
    DwgSections s = readPaged(data, size, nullptr);
    if (writeBack) writeAndReadBack(s);
  } catch (const OdError&) {
  }
  try {
    OdDbAuditInfo audit;
    DwgSections s = readPaged(data, size, &audit);
    if (writeBack) writeAndReadBack(s);
  } catch (const OdError&) {
  }
  return 0;
}
