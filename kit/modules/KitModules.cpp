// Registration of the kit's modules with the dynamic linker.
#include "kit/modules/KitModules.h"

#include "kit/modules/DwfImportModule.h"
#include "kit/modules/EntityIntersection.h"
#include "kit/modules/GsBitmapDevice.h"
#include "kit/modules/OdDgnImport.h"
#include "kit/modules/PdfExport.h"
#include "kit/modules/PdfImportModule.h"
#include "kit/kernel/RxModule.h"
#include "kit/modules/RxRasterServices.h"

void odrxRegisterKitModules() {
  OdRxDynamicLinker* linker = odrxDynamicLinker();
  linker->registerModule(L"TD_Dwf7Import", []() -> OdRxModule* { return new OdDwfImportModule; });
  linker->registerModule(L"TD_DgnImport", []() -> OdRxModule* { return new OdDgnImportModule; });
  linker->registerModule(L"TD_PdfImport", []() -> OdRxModule* { return new OdPdfImportModule; });
  linker->registerModule(L"WinBitmap.txv", []() -> OdRxModule* { return new OdGsBitmapModule; });
  linker->registerModule(L"TD_PdfExport", []() -> OdRxModule* { return new OdPdfExportModule; });
  linker->registerModule(L"RxRasterServices", []() -> OdRxModule* { return new OdRxRasterServices; });
  linker->registerModule(L"TD_RasterExport", []() -> OdRxModule* { return new OdRxModule; });
  linker->registerModule(L"RasterProcessor", []() -> OdRxModule* { return new OdRxModule; });
  linker->registerModule(L"ExEntityIntersection", []() -> OdRxModule* { return new OdExEntityIntersectionModule; });
  // OLE frames print through their stored pictures, which the drawing model draws itself.
  linker->registerModule(L"OdOleSsItemHandler", nullptr);
}

// Every program linked with the kit's modules has them registered before main runs (the link
// options of kit_modules keep this object in the program).
extern "C" {
extern const int odrxKitModulesAnchor;
const int odrxKitModulesAnchor = (odrxRegisterKitModules(), 1);
}
