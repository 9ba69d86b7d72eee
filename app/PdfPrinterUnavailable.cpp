// The PDF printer path of this build: the choice of the road, and a clear refusal to print.
#include "PdfPrinter.h"
#include "log/Messages.h"

bool IsPdfPrinterRun(const OdString& inputExtension, FileFormat outputFormatCode) {
  if (outputFormatCode != FileFormat::Pdf) return false;
  for (const wchar_t* ext : {L"dwf", L"dgn", L"pcf", L"dwg", L"dxf", L"plt"})
    if (inputExtension.iCompare(ext) == 0) return true;
  return false;
}

int RunPdfPrinter(CParseCommandLine& store, CKv2017& engine) {
  PrintMessage("PDF printing is not available in this build");
  return -1001;
}
