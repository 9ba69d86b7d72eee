// Registration of the kit's import modules with the dynamic linker.
#include "KitModules.h"

#include "DwfImportModule.h"
#include "OdDgnImport.h"
#include "PdfImportModule.h"
#include "RxModule.h"

void odrxRegisterKitModules() {
  odrxDynamicLinker()->registerModule(L"TD_Dwf7Import", []() -> OdRxModule* { return new OdDwfImportModule; });
  odrxDynamicLinker()->registerModule(L"TD_DgnImport", []() -> OdRxModule* { return new OdDgnImportModule; });
  odrxDynamicLinker()->registerModule(L"TD_PdfImport", []() -> OdRxModule* { return new OdPdfImportModule; });
}
