// Run-time classes of the import modules' common base.
#include "kit/modules/OdImportModule.h"

ODRX_DEFINE_MEMBERS(OdImporter, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdImportModule, OdRxModule, L"")
