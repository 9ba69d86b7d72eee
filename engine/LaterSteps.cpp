// The steps of a conversion that this build does not carry out yet (see LaterSteps.h): the
// imports of DWF, PDF and DGN inputs and the raster output. Each keeps the place and the
// contract the run expects.
#include "LaterSteps.h"

#include "EngineNames.h"
#include "EngineState.h"
#include "Kv2017.h"
#include "common/FileRoutines.h"
#include "common/TextConversions.h"
#include "kit/kernel/RxModule.h"
#include "log/Messages.h"
#include "log/RunLog.h"

OdRxObjectPtr CreateImporter(const wchar_t* moduleName) {
  // The module may be registered by name without an importer behind it: then there is none.
  OdRxModulePtr module = odrxDynamicLinker()->loadModule(OdString(moduleName), true);
  (void)module;
  return OdRxObjectPtr();
}

// ---- Imports ----------------------------------------------------------------------------------------

int CKv2017::ImportDwf() {
  TraceScope trace("ImportDwf");
  OdRxObjectPtr importer = CreateImporter(L"TD_Dwf7Import");
  if (importer.isNull()) {
    PrintMessage("Could not create dwf importer");
    return 0;  // the post-open check reports the missing drawing
  }
  return 0;
}

int CKv2017::ImportPdf() {
  TraceScope trace("ImportPdf");
  OdRxObjectPtr importer = CreateImporter(L"TD_PdfImport");
  if (importer.isNull()) {
    PrintMessage("Could not create PDF importer");
    return 0;  // the post-open check reports the missing drawing
  }
  return 0;
}

int CKv2017::ImportDgn() {
  TraceScope trace("ImportDgn");
  const std::string name = DecodeToUtf8(m_inputName);
  m_inputName = OdString(name.c_str());
  if (!fileExists(name)) {
    WriteCriticalError("Input DGN File Does Not Exist", OdAnsiString(name.c_str()));
    return -1;
  }
  OdRxObjectPtr importer = CreateImporter(L"TD_DgnImport");
  if (importer.isNull()) {
    PrintMessage("Could not create DGN Importer");
    return -1;
  }
  return -1;
}

int CKv2017::CopyPdfInput() {
  TraceScope trace("CopyPdfInput");
  const std::string from = SystemFileName(m_inputName);
  const std::string to = SystemFileName(m_outputName);
  if (copyFile(from, to, true)) return 1;
  PrintMessage("Error copying Input PDF file to Output PDF File");
  return 155;
}

// ---- Raster output ----------------------------------------------------------------------------------

int CKv2017::ConvertToRaster(int, bool, bool) {
  TraceScope trace("ConvertToRaster");
  VerboseMessage("ConvertToRaster");
  // The bitmap device comes from the kit's module "WinBitmap.txv"; a module without a device
  // leaves none.
  OdRxModulePtr module = odrxDynamicLinker()->loadModule(OdString(L"WinBitmap.txv"), true);
  (void)module;
  PrintMessage("ERROR: Output Device is NULL");
  return -1;
}
