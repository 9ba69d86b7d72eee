// The PDF printer path: the input brought into a drawing database (read, or imported from a DWF
// or DGN file), compared when asked, its markup layer shown, optionally saved as a DWG copy,
// and printed through the PDF export with the layout, paper and colour the parameters give.
#include "app/PdfPrinter.h"

#include "app/LayerVisibility.h"
#include "app/PdfImports.h"
#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/TextConversions.h"
#include "engine/DrawingOutput.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "services/HostServices.h"
#include "translate/TRANS_BASE2.h"
#include "translate/TransDatabase.h"
#include "writers/PdfPrinterExport.h"

namespace {

// The exit value of a printer run that failed after the input was read: the drawing could not
// be read, the DWG copy or the PDF could not be written.
constexpr int kPrintFailed = -1;

// The module the PDF export prints OLE objects with, loaded while the path runs.
const wchar_t* const kOleModule = L"OdOleSsItemHandler";

PdfPrintOutcome Stop(int exitValue) { return PdfPrintOutcome{exitValue, true}; }

// Reads a DWG or DXF file; null after its error has been reported.
OdDbDatabasePtr ReadDrawing(const OdString& name, bool convertCodePage) {
  try {
    return AppServices.readFile(OdString(DecodeToUtf8(name).c_str()), convertCodePage, false, Oda::kShareDenyNo,
                                OdPassword());
  } catch (const OdError& error) {
    PrintMessage("Error reading DWG file", DecodeToUtf8(name));
    PrintMessage(DecodeToUtf8(error.description()).c_str());
  } catch (...) {
    PrintMessage("Error reading DWG file", DecodeToUtf8(name));
  }
  return OdDbDatabasePtr();
}

// The markup layer is always printed: thawed and on.
void ShowMarkupLayer(const OdDbDatabasePtr& database) {
  OdDbLayerTablePtr layers = database->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  const OdDbObjectId markup = layers->getAt(L"_MARKUP");
  if (markup.isNull()) return;
  OdDbLayerTableRecordPtr layer = markup.safeOpenObject(OdDb::kForWrite);
  layer->setIsFrozen(false);
  layer->setIsOff(false);
}

// The export's layouts by the layout name or the space mode (dwfInput: the input is a DWF
// package).
void ChooseLayouts(const CParseCommandLine& store, const OdDbDatabasePtr& database, fdsPdfExport& pdf, bool dwfInput) {
  if (!store.IsLayoutNameEmpty()) {
    const OdString name = store.GetLayoutName();
    if (!database.isNull() && !database->findLayoutNamed(name).isNull()) {
      PrintMessage("Convert Layout", DecodeToUtf8(name));
      pdf.SetLayoutName(name);
    } else {
      PrintMessage("Layout listed does not exist, using Active Layout instead");
      pdf.SetPaperSpaceOnly();
    }
    return;
  }
  switch (store.GetSpaceMode()) {
    case 3:
    case 9:
      pdf.SetAllLayouts(dwfInput);
      break;
    case 2:
      pdf.SetPaperSpaceOnly();
      break;
    case 1:
      pdf.SetModelSpaceOnly();
      break;
    default:
      pdf.SetCurrentLayoutOnly();
      break;
  }
}

// Prints the drawing; the exit value of the run.
int Print(const CParseCommandLine& store, const OdDbDatabasePtr& database, fdsPdfExport& pdf) {
  const LayerList layers;
  ApplyLayerVisibility(store, database, layers);
  return pdf.Export(database) == 1 ? 0 : kPrintFailed;
}

}  // namespace

bool IsPdfPrinterRun(const OdString& inputExtension, FileFormat outputFormatCode) {
  if (outputFormatCode != FileFormat::Pdf) return false;
  for (const wchar_t* ext : {L"dwf", L"dgn", L"pcf", L"dwg", L"dxf", L"plt"})
    if (inputExtension.iCompare(ext) == 0) return true;
  return false;
}

PdfPrintOutcome RunPdfPrinter(const CParseCommandLine& store, CKv2017& engine, RunFiles& files) {
  TraceScope trace("RunPdfPrinter");
  VerboseMessage("Using PDFPrinter");
  OdRxModulePtr oleModule = odrxDynamicLinker()->loadModule(kOleModule, true);

  OdString folder, baseName, extension;
  SplitPath(files.Input, folder, baseName, extension);
  CParseCommandLine parameters(store);
  // The run's drawing is the engine's: a compare reads it there.
  OdDbDatabasePtr& drawing = engine.Kit().Database;
  try {
    if (extension.iCompare(L"dwf") == 0) {
      if (const int stop = ImportDwfForPdfPrinting(parameters, files, drawing)) return Stop(stop);
    } else if (extension.iCompare(L"dgn") == 0 || extension.iCompare(L"pcf") == 0) {
      if (const int stop = ImportDgnForPdfPrinting(parameters, files, drawing)) return Stop(stop);
    } else if (extension.iCompare(L"dwg") == 0 || extension.iCompare(L"dxf") == 0) {
      PrintMessage("Opening DWG File", DecodeToUtf8(files.Input));
      drawing = ReadDrawing(files.Input, true);
      if (drawing.isNull()) {
        CloseLogFile();
        return Stop(kPrintFailed);
      }
      if (engine.HasCompareFile()) {
        PrintMessage("Running Compare");
        // A compare drawing that cannot be read stops the run like a failed compare.
        if (engine.CompareWithDrawing(engine.GetCompareFile()) != 0) {
          CloseLogFile();
          return Stop(1);
        }
      }
    }
    // A PLT input has no reader of its own: it is read below like a drawing file, which fails
    // with a clear message for a file that is not one.

    if (!drawing.isNull()) {
      ShowMarkupLayer(drawing);
      if (store.GetSaveDwg()) {
        const OdString copy = files.Input + L".dwg";
        PrintMessage("Saving Output as DWG File", DecodeToUtf8(copy));
        PrintMessage("Writing DWG File", DecodeToUtf8(copy));
        if (WriteDrawingFile(drawing.get(), files.Input, copy, OdDb::kDwg, OdDb::vAC24) != 0) {
          drawing.release();
          CloseLogFile();
          return Stop(kPrintFailed);
        }
      }
    }

    fdsPdfExport pdf;
    double width = store.GetWidth(), height = store.GetHeight();
    TRANS_BASE2::CalculatePaperSize(store.GetPaperSize(), FileFormat::Pdf, store.GetPaperMode(),
                                    store.GetOrientation(), width, height);
    pdf.SetOutputFile(store.GetOutputFile());
    pdf.SetPaperHeight(static_cast<OdInt64>(height + 0.5));
    pdf.SetPaperWidth(static_cast<OdInt64>(width + 0.5));
    ChooseLayouts(store, drawing, pdf, files.DwfPdfInput);
    if (store.GetZoomExtents()) {
      VerboseMessage("Zoom to Extents");
      pdf.SetZoomToExtents();
    }
    switch (store.GetColorMode()) {
      case 1:
        pdf.SetMonochrome(true);
        break;
      case 2:
        pdf.SetGrayscale(true);
        break;
      default:
        pdf.SetTrueColor();
        break;
    }
    if (!store.IsCTBFileNameEmpty()) pdf.SetCTBFile(store.GetCTBFileName());

    int exitValue = 0;
    if (!drawing.isNull()) {
      exitValue = Print(parameters, drawing, pdf);
    } else {
      if (!fileExists(OdStringToUtf8(files.Input))) {
        CriticalError("Input AutoCAD DWG/DXF File Does Not Exist", files.Input);
        CloseLogFile();
        return Stop(-1);
      }
      PrintMessage("Input DWG/DXF File", DecodeToUtf8(files.Input));
      PrintMessage("Output PDF File", DecodeToUtf8(store.GetOutputFile()));
      pdf.SetInputFile(files.Input);
      OdDbDatabasePtr database = ReadDrawing(files.Input, false);
      exitValue = database.isNull() ? kPrintFailed : Print(parameters, database, pdf);
    }
    VerboseMessage("Finished");
    drawing.release();
    odrxDynamicLinker()->unloadModule(kOleModule);
    return PdfPrintOutcome{exitValue, false};
  } catch (const OdError& error) {
    // A kit error on the way (a damaged table, a layer that cannot be changed) ends the run.
    PrintMessage("Error  ", DecodeToUtf8(error.description()));
  }
  drawing.release();
  CloseLogFile();
  return Stop(kPrintFailed);
}
