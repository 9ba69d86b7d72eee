// Feeds arbitrary bytes to the reading of the paged DWG file organisations (R2004 family and
// R2007), plain and recovering. A reading may end in OdError (bad input); anything else (a
// crash, a sanitizer report, a hang, another exception) is a fault. A recovery that succeeds must
// hold the four main sections.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "DbHostAppServices.h"
#include "DwgSections.h"
#include "OdError.h"

namespace {

DwgSections readPaged(const uint8_t* data, size_t size, OdDbAuditInfo* audit) {
  if (size >= 6 && std::memcmp(data, "AC1021", 6) == 0) return readDwgSectionsR2007(data, size, audit);
  return readDwgSectionsR2004(data, size, audit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Only the releases with paged organisations get this far in a real reading.
  if (size < 6) return 0;
  bool paged = false;
  for (const char* r : {"AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) paged = paged || std::memcmp(data, r, 6) == 0;
  if (!paged) return 0;
  try {
    readPaged(data, size, nullptr);
  } catch (const OdError&) {
  }
  try {
    OdDbAuditInfo audit;
    DwgSections s = readPaged(data, size, &audit);
    if (s.header.empty() && s.classes.empty() && s.handles.empty() && s.objects.empty()) {
      std::fprintf(stderr, "a recovery without its main sections\n");
      __builtin_trap();
    }
  } catch (const OdError&) {
  }
  return 0;
}
