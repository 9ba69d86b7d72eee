// The step of a conversion that this build does not carry out yet (see LaterSteps.h): the
// raster output. It keeps the place and the contract the run expects.
#include "LaterSteps.h"

#include "EngineNames.h"
#include "EngineState.h"
#include "Kv2017.h"
#include "common/FileRoutines.h"
#include "common/TextConversions.h"
#include "kit/kernel/RxModule.h"
#include "log/Messages.h"
#include "log/RunLog.h"

// ---- Raster output ----------------------------------------------------------------------------------

int CKv2017::ConvertToRaster(FileFormat, bool, bool) {
  TraceScope trace("ConvertToRaster");
  VerboseMessage("ConvertToRaster");
  // The bitmap device comes from the kit's module "WinBitmap.txv"; a module without a device
  // leaves none.
  OdRxModulePtr module = odrxDynamicLinker()->loadModule(OdString(L"WinBitmap.txv"), true);
  (void)module;
  PrintMessage("ERROR: Output Device is NULL");
  return -1;
}
