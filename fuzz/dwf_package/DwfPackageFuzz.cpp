// Feeds arbitrary bytes to the DWF import as a whole file: the package header, the ZIP layer,
// the manifest and descriptors, and the W2D streams inside. The import reports bad input by its
// result; anything else (a crash, a sanitizer report, a hang, an exception, memory beyond the
// limits) is a fault.
#include <cstddef>
#include <cstdint>

#include "kit/db/DbHostAppServices.h"
#include "kit/dwf/DwfImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OdStaticRxObject<OdDbHostAppServices> services;
  OdDbDatabasePtr db = services.createDatabase(true, OdDb::kEnglish);
  DwfImportOptions options;
  options.password = L"secret";
  DwfImportReport report = odDwfImportBytes(db, data, size, options);
  if (report.result < 0 || report.result > 6) __builtin_trap();
  return 0;
}
