// Stand-ins for the R2004-family and R2007 file organisations while their readers are not part
// of the build (kit/dwg/CMakeLists.txt compiles this file only then): such files end with a
// clear message instead of a link failure.
#include "DwgSections.h"
#include "OdError.h"

#ifndef KV_HAVE_DWG_R2004
DwgSections readDwgSectionsR2004(const uint8_t*, size_t, OdDbAuditInfo*) {
  throw OdError(eUnsupportedFileFormat, L"DWG files of releases 2004, 2010, 2013 and 2018 are not supported by this build");
}
#endif

#ifndef KV_HAVE_DWG_R2007
DwgSections readDwgSectionsR2007(const uint8_t*, size_t, OdDbAuditInfo*) {
  throw OdError(eUnsupportedFileFormat, L"DWG files of release 2007 are not supported by this build");
}
#endif
