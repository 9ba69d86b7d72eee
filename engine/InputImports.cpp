// The import roads of opening the input: DWF packages, PDF documents (page by page) and DGN
// design files through the kit's import modules, the copy of a PDF input to a PDF output, and
// the DWG or DXF copy of an imported drawing. A failed import ends opening with an error; it is
// never converted as an empty drawing.
#include <unistd.h>

#include <cstdio>

#include "engine/DrawingOutput.h"
#include "engine/EngineNames.h"
#include "engine/Kv2017.h"
#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/RxModule.h"
#include "kit/modules/OdImportModule.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "services/DgnServices.h"
#include "services/HostServices.h"
#include "services/ImportSupport.h"
#include "svg/SvgShared.h"

namespace {

// Turns DWF, PDF and DGN input into a drawing database through loadable import modules. Each
// import fills an importer's property dictionary, runs it, judges the result and returns an
// outcome: whether opening ends here, and with which code. DWF and PDF create the database first
// and import into it, while DGN takes over the one its importer made. When a DWG or DXF is wanted,
// the drawing is written straight away and the database released, so nothing may use
// m_kit.Database after an outcome that ends opening this way.
OdImportModulePtr LoadImportModule(const wchar_t* moduleName) {
  // The cast gives null for a module that did not load or is of another kind, so callers test the
  // result before calling create.
  OdRxModulePtr module = odrxDynamicLinker()->loadModule(OdString(moduleName), true);
  return OdImportModule::cast(module.get());
}

void Put(const OdRxDictionaryPtr& properties, const wchar_t* name, const OdRxObjectPtr& value) {
  properties->putAt(OdString(name), value.get());
}

OdRxObjectPtr Object(const OdRxObject* object) { return OdRxVariantValue::create(object); }

}  // namespace

// ---- DWF ----------------------------------------------------------------------------------------------

CKv2017::ImportOutcome CKv2017::ImportDwf() {
  TraceScope trace("ImportDwf");
  OdImportModulePtr module = LoadImportModule(L"TD_Dwf7Import");
  OdImporterPtr importer = module.isNull() ? OdImporterPtr() : module->create();
  if (importer.isNull()) {
    PrintMessage("Could not create dwf importer");
    return {false, 0};  // the post-open check reports the missing drawing
  }
  m_inputType = FileFormat::Dwf;
  // The database must exist before the properties are set, because the importer is told to fill
  // this one.
  m_kit.Database = AppServices.createDatabase(true, OdDb::kEnglish);
  SetDwfImportProperties(importer->properties(), m_kit.Database.get(), m_inputName, GetPageNumber());
  VerboseMessage("Begin Importing DWF");
  // Starts as a failure, so an exception caught below leaves it in place and goes through the same
  // failure branch as a bad result.
  OdImporter::ImportResult result = OdImporter::fail;
  try {
    result = importer->import();
    VerboseMessage("Finsihed Importing DWF");
  } catch (const OdError& error) {
    PrintMessage("Teigha Error", error.description());
  } catch (...) {
    PrintMessage("Unknown Error.");
  }
  // The message is fetched while the importer still exists; both branches below need it after the
  // release.
  const OdString message = ImportMessage(importer);
  importer.release();
  m_dwfImported = true;
  m_facts.DwfInput = true;
  if (IsFailedImport(result)) {
    // Nothing usable was imported: an error, not an empty drawing.
    if (!message.isEmpty()) PrintMessage(OdStringToUtf8(message).c_str());
    CriticalError("File Not Successfully Imported", m_inputName);
    // The database was created before the import, so it has to be dropped here or later steps
    // would find an empty drawing.
    m_kit.Database.release();
    return {true, -1};
  }
  if (result != OdImporter::success) {
    PrintMessage("Non-Fatal Import problem", static_cast<int>(result));
    if (!message.isEmpty()) PrintMessage(OdStringToUtf8(message).c_str());
  }
  bool saved = false;
  const int written = SaveImportedDrawing(false, saved);
  // The saved flag decides, not the code: a code of 0 can mean either "nothing to save" or
  // "written to the output".
  if (saved) return {true, written};
  return {false, 0};
}

// ---- PDF ----------------------------------------------------------------------------------------------

void CKv2017::pdf_error_func(int code) {
  struct Failure {
    const char* message;
    OdResult result;
  };
  static const Failure kFailures[] = {{"*** PDF Import Fail - Unspecified", eExtendedError},
                                      {"*** PDF Import Fail - Bad Password", eInvalidInput},
                                      {"*** PDF Import Fail - File Not Found", eFileNotFound},
                                      {"*** PDF Import Fail - Wrong Database", eWrongDatabase},
                                      {"*** PDF Import Fail - Decryption Error", eCorruptedFile},
                                      {"*** PDF Import Fail - Ivalid Page Number", eInvalidIndex},
                                      {"*** PDF Import Fail - Image File Error", eFileAccessErr}};
  // Code 0 and codes outside the table return quietly, so a caller that must stop has to throw by
  // itself.
  if (code < 1 || code > 7) return;
  const Failure& failure = kFailures[code - 1];
  PrintMessage(failure.message);
  // Skips the leading "*** ", four characters, so code 2 throws eInvalidInput with "PDF Import
  // Fail - Bad Password".
  throw OdError(failure.result, OdString(failure.message + 4));
}

CKv2017::ImportOutcome CKv2017::ImportPdf() {
  TraceScope trace("ImportPdf");
  OdImportModulePtr module = LoadImportModule(L"TD_PdfImport");
  // This importer only opens the document and counts its pages; the pages themselves are imported
  // by others made in the loop.
  OdImporterPtr first = module.isNull() ? OdImporterPtr() : module->create();
  if (first.isNull()) {
    PrintMessage("Could not create PDF importer");
    return {false, 0};  // the post-open check reports the missing drawing
  }
  m_kit.Database = AppServices.createDatabase(true, OdDb::kEnglish);
  Put(first->properties(), L"Database", Object(m_kit.Database.get()));
  int chosen = GetPageNumber();
  m_pageCount = 0;
  try {
    LogValue("PDF Import File", m_inputName);
    Put(first->properties(), L"PdfPath", OdRxVariantValue::create(m_inputName));
    VerboseMessage("Load Document");
    const OdImporter::ImportResult loaded = first->loadDocument();
    // A document that does not open is the import's failure (its message, then the error).
    if (loaded != OdImporter::success) {
      ShowImportMessage(first);
      pdf_error_func(loaded);
      // Reached only for a load result that pdf_error_func has no entry for; the others have
      // already thrown.
      throw OdError(eExtendedError, L"the PDF document could not be loaded");
    }
    m_pageCount = first->pageCount();
    m_facts.PdfPageCount = m_pageCount;

    // The page choice: page 1 for the last saved view when no page is chosen, and for a page
    // the document does not have; every page otherwise.
    if (GetSpaceMode() == 0 && chosen == 0) {
      chosen = 1;
      SetPageNumber(1);
    }
    // The unsigned comparison also catches negative numbers: -1 becomes a huge value, exceeds a
    // count of 3 and falls back to page 1. A choice of 0 passes unchanged.
    if (static_cast<unsigned>(chosen) > static_cast<unsigned>(m_pageCount)) {
      chosen = 1;
      SetPageNumber(1);
    }
    // Must be settled before the loop, because the layer property of every imported page depends
    // on it.
    if (m_pageCount > 1 && GetPageNumber() <= 0) m_facts.PdfMultiPage = true;

    // If page 1 succeeds and page 2 fails with 2, imported is 1 and the import goes on. If both
    // fail, with 2 and then 5, imported is 0 and code 2 is the one reported.
    int imported = 0, firstFailure = 0;
    for (int page = 1; page <= m_pageCount; ++page) {
      if (GetPageNumber() > 0 && GetPageNumber() != page) continue;
      ++m_facts.ImportedPageCount;
      std::printf("PDF Importing Page #%d of %d\n", page, m_pageCount);
      std::fflush(stdout);
      // A fresh importer for each page, all given the same database, so the chosen pages gather in
      // one drawing.
      OdImporterPtr importer = module->create();
      OdRxDictionaryPtr props = importer->properties();
      Put(props, L"Database", Object(m_kit.Database.get()));
      Put(props, L"PageNumber", OdRxVariantValue::create(OdInt32(page)));
      Put(props, L"PdfPath", OdRxVariantValue::create(m_inputName));
      Put(props, L"Rotation", OdRxVariantValue::create(0.0));
      Put(props, L"Scaling", OdRxVariantValue::create(1.0));
      VerboseMessage("Define Variables");
      Put(props, L"LayersUseType", OdRxVariantValue::create(OdUInt8(m_facts.PdfMultiPage ? 1 : 0)));
      Put(props, L"ImportVectorGeometry", OdRxVariantValue::create(true));
      Put(props, L"ImportSolidFills", OdRxVariantValue::create(true));
      Put(props, L"ImportTrueTypeText", OdRxVariantValue::create(true));
      Put(props, L"ImportRasterImages", OdRxVariantValue::create(true));
      Put(props, L"ImportGradientFills", OdRxVariantValue::create(false));
      Put(props, L"ImportAsBlock", OdRxVariantValue::create(false));
      Put(props, L"JoinLineAndArcSegments", OdRxVariantValue::create(true));
      Put(props, L"ConvertSolidsToHatches", OdRxVariantValue::create(false));
      Put(props, L"ApplyLineweight", OdRxVariantValue::create(true));
      Put(props, L"ImportTrueTypeTextAsGeometry", OdRxVariantValue::create(false));
      Put(props, L"UseGeometryOptimization", OdRxVariantValue::create(true));
      Put(props, L"CombineTextObjects", OdRxVariantValue::create(true));
      importer->loadDocument();
      VerboseMessage("Import");
      const OdImporter::ImportResult result = importer->import();
      if (result != OdImporter::success) {
        std::printf("PdfImportResult = %d\n", static_cast<int>(result));
        std::fflush(stdout);
        ShowImportMessage(importer);
        // Only the first failure is kept; later ones are printed but do not replace it.
        if (firstFailure == 0) firstFailure = result;
      }
      // A page whose pictures could not all be imported has the rest of its content.
      if (result == OdImporter::success || result == 7) ++imported;
    }
    m_inputType = FileFormat::Pdf;
    m_facts.PdfImported = true;
    SetProcessUninitializedLayouts(false);
    VerboseMessage("PdfImport complete");
    // Not one page imported: the first page's failure is the import's.
    pdf_error_func(imported == 0 && firstFailure != 0 ? firstFailure : 0);
  } catch (...) {
    // Errors thrown by pdf_error_func arrive here as well as the kit's own. The half-filled
    // database is dropped so that it cannot be converted.
    PrintMessage("*** PDF Import Threw an Error");
    m_kit.Database.release();
    return {true, -2};
  }
  bool saved = false;
  const int written = SaveImportedDrawing(true, saved);
  if (saved) return {true, written};
  return {false, 0};
}

int CKv2017::CopyPdfInput() {
  // Success is 1 and failure 155, so a caller must not read a nonzero result as an error.
  TraceScope trace("CopyPdfInput");
  // The files named by their decoded names, as everywhere a name reaches the file system.
  if (copyFile(SystemFileName(m_inputName), SystemFileName(m_outputName), true)) return 1;
  PrintMessage("Error copying Input PDF file to Output PDF File");
  return 155;
}

// ---- Saving an imported drawing ---------------------------------------------------------------------

int CKv2017::SaveImportedDrawing(bool pdf, bool& saved) {
  TraceScope trace("SaveImportedDrawing");
  saved = false;
  // A PDF is saved as DWG by its own option, a DWF by the general save setting; a DWG output
  // format asks for it in both cases.
  const bool asDwg = pdf ? (m_options.SaveImportedPdfAsDwg || m_options.OutputFormat == FileFormat::Dwg)
                         : (GetSaveDwg() || m_options.OutputFormat == FileFormat::Dwg);
  // DXF is considered only when DWG is not wanted, so one call writes at most one file.
  const bool asDxf = !asDwg && (pdf ? m_options.OutputFormat == FileFormat::Dxf : (GetSaveDxf() || m_options.OutputFormat == FileFormat::Dxf));
  if (!asDwg && !asDxf) return 0;
  // Whether the written file is the requested output or an extra copy. A DWG copy with a DXF
  // output format counts as extra.
  const bool toOutput = asDwg ? m_options.OutputFormat == FileFormat::Dwg : m_options.OutputFormat == FileFormat::Dxf;
  // The extension is added to the full input name: "plan.pdf" gives "plan.pdf.dwg".
  const OdString target = toOutput ? m_outputName : m_inputName + (asDwg ? L".dwg" : L".dxf");
  const int written = WriteDrawingFile(m_kit.Database.get(), m_inputName, target, asDwg ? OdDb::kDwg : OdDb::kDxf,
                                       OdDb::vAC24);
  // Released whether or not the write worked, which is why callers must stop once saved is true.
  m_kit.Database.release();
  saved = true;
  // The output itself ends opening with 0; a copy beside the input ends it too, with -1, as
  // does a write that failed.
  return toOutput && written == 0 ? 0 : -1;
}

// ---- DGN ----------------------------------------------------------------------------------------------

CKv2017::ImportOutcome CKv2017::ImportDgn() {
  TraceScope trace("ImportDgn");
  const WorkingFolderGuard restore(m_workingFolder);
  try {
    // The name is decoded before the existence test, so that the test looks for the real file
    // name.
    const std::string utf8 = DecodeToUtf8(m_inputName);
    m_inputName = OdString(utf8.c_str());
    if (!fileExists(utf8)) {
      CriticalError("Input DGN File Does Not Exist", m_inputName);
      return {true, -1};
    }
    // The importer goes before the services it was given.
    OdStaticRxObject<MyDgnServices> dgnServices;
    if (!m_xrefPath.isEmpty()) {
      DecodeInPlace(m_xrefPath);
      dgnServices.setMyXrefPath(m_xrefPath);
    }
    OdString dgnName = m_inputName;
    DecodeInPlace(dgnName);
    // Without an output name, the input name serves as the base name.
    m_outputBaseName = m_outputName.isEmpty() ? m_inputName : GetBaseName(m_outputName);
    OdString fontPath;
    GetFontPath(fontPath);
    const OdString workingFolder = Utf8ToOdString(m_workingFolder);
    dgnServices.setMyXrefPath(m_xrefPath);
    dgnServices.initXrefPath(workingFolder, dgnName, ProgramFolderWide);
    dgnServices.InitFontPaths(workingFolder, dgnName, ProgramFolderWide, fontPath);

    OdImporterPtr importer = CreateImporter(L"TD_DgnImport");
    if (importer.isNull()) {
      PrintMessage("Could not create DGN Importer");
      return {true, -1};
    }
    const OdStringArray resources = DgnResourceFiles(fontPath);

    OdRxDictionaryPtr props = importer->properties();
    Put(props, L"Services", Object(static_cast<OdDbHostAppServices*>(&AppServices)));
    std::printf("DgnPath: %s\n", ToAsciiString(m_inputName, OdString(L"\\u"), OdString()).c_str());
    std::fflush(stdout);
    DecodeInPlace(m_inputName);
    PrintMessage("DGN FileName", m_inputName);
    Put(props, L"DgnPath", OdRxVariantValue::create(m_inputName));
    SetDgnImportProperties(props, dgnServices, resources, fontPath);

    const OdImporter::ImportResult result = importer->import();
    // Done right after the import, before any branch, so the failure paths and the later writes
    // run with the folder put back.
    restore.restore();
    if (IsFailedImport(result)) {
      ShowImportMessage(importer);
      CriticalError(DgnImportFailureText(result), m_inputName);
      return {true, -1};
    }
    if (result != OdImporter::success) {
      PrintMessage("Non-Fatal Import problem", static_cast<int>(result));
      ShowImportMessage(importer);
    }
    // The database belongs to the importer's result and has to be taken before the importer is
    // released.
    m_kit.Database = ImportedDatabase(importer);
    importer.release();
    if (m_kit.Database.isNull()) {
      CriticalError("File Not Successfully Imported", m_inputName);
      return {true, -1};
    }
    VerboseMessage("DGN File Successfully Imported");
    m_dgnImported = true;
    m_facts.DgnInput = true;
    VerboseMessage("TvlnType", GetSheetTemplate());
    // Any nonzero code ends opening with that code, before the layer lists are touched.
    const int sheet = ProcessSheetTemplate();
    if (sheet != 0) return {true, sheet};
    // Level names and numbers in the layer lists become the layers the import made of them.
    struct LayerList {
      OdString& text;
      std::vector<std::string>& names;
      void (CKv2017::*set)(const OdString&);
    } lists[] = {{m_offLayers, m_offLayerNames, &CKv2017::SetOffLayers},
                 {m_onLayers, m_onLayerNames, &CKv2017::SetOnLayers},
                 {m_partOffLayers, m_partOffLayerNames, &CKv2017::SetPartOffLayers},
                 {m_partOnLayers, m_partOnLayerNames, &CKv2017::SetPartOnLayers}};
    for (LayerList& list : lists) {
      // False means the list was empty, and its names stay as they are.
      if (!ProcessLevelNames(list.text)) continue;
      // The copy is needed because the member is emptied before the setter gets the new text;
      // passing the member itself would hand over an empty string.
      const OdString layers = list.text;
      list.text.empty();
      list.names.clear();
      (this->*list.set)(layers);
    }
    // A DWG or DXF output is the imported drawing, written as it is.
    if (m_options.OutputFormat == FileFormat::Dwg || m_options.OutputFormat == FileFormat::Dxf) {
      // Here the write's own code becomes the result, unlike SaveImportedDrawing, which reduces it
      // to 0 or -1.
      const int written = WriteDrawingFile(m_kit.Database.get(), m_inputName, m_outputName,
                                           m_options.OutputFormat == FileFormat::Dwg ? OdDb::kDwg : OdDb::kDxf, OdDb::vAC24);
      m_kit.Database.release();
      return {true, written};
    }
    return {false, 0};
  } catch (const OdError& error) {
    PrintMessage("Teigha Error", error.description());
    return {false, 0};  // the post-open steps find the drawing or report its absence
  } catch (...) {
    PrintMessage("Unknown Error.\n\n");
    return {true, -1};
  }
}
