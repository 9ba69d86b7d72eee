// The imports of the PDF printer path (see PdfImports.h).
#include "app/PdfImports.h"

#include <unistd.h>

#include <algorithm>

#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/TextConversions.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "services/HostServices.h"
#include "services/ImportSupport.h"
#include "translate/TransDatabase.h"

namespace {

// The smart pointer parameter keeps a freshly created value alive until putAt has been handed the
// raw pointer.
void Put(const OdRxDictionaryPtr& properties, const wchar_t* name, const OdRxObjectPtr& value) {
  properties->putAt(OdString(name), value.get());
}

// A width of 0.8 with factor 0.5 gives 0.4. With factor 0 the product is 0 and the result is 1.0,
// not the old 0.8. A NaN product also fails the comparison and gives 1.0.
double ScaledWidth(double width, double factor) {
  const double scaled = width * factor;
  return scaled > 0 ? scaled : 1.0;  // a width factor not above 0 stays 1
}

}  // namespace

// The factor multiplies whatever width is stored, so a second call compounds: 0.9 applied twice
// leaves 0.81 of the original. The message comes before the early return, so it is written even
// when nothing is changed.
void ScaleDwfText(OdDbDatabasePtr database, double factor) {
  TraceScope trace("ScaleDwfText");
  PrintMessage("Scaling DWF Text", factor);
  if (factor == 1.0 || database.isNull()) return;
  OdDbSymbolTablePtr styles = database->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
  for (OdDbSymbolTableIteratorPtr it = styles->newIterator(); !it->done(); it->step()) {
    OdDbTextStyleTableRecordPtr style = it->getRecordId().safeOpenObject(OdDb::kForWrite);
    style->setXScale(ScaledWidth(style->xScale(), factor));
  }
  // Model space and the paper spaces are records of the block table too, so this one walk reaches
  // the layouts as well as the block definitions. A block inserted many times is still scaled
  // once, in its own record.
  OdDbSymbolTablePtr blocks = database->getBlockTableId().safeOpenObject(OdDb::kForWrite);
  for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
    OdDbBlockTableRecordPtr block = it->getRecordId().safeOpenObject(OdDb::kForWrite);
    for (OdDbObjectIteratorPtr e = block->newIterator(); !e->done(); e->step()) {
      OdDbObjectPtr object = e->objectId().safeOpenObject(OdDb::kForWrite);
      // Exactly single-line texts: attributes and attribute definitions keep their widths.
      if (object->isA() != OdDbText::desc()) continue;
      // The exact class test above is what permits this unchecked cast.
      OdDbText* text = static_cast<OdDbText*>(object.get());
      text->setWidthFactor(ScaledWidth(text->widthFactor(), factor));
    }
  }
}

// The parameter drawing refers to the caller's pointer, so every assignment is seen there at once.
// That is why the failure branches after the import release it.
int ImportDwfForPdfPrinting(CParseCommandLine& store, RunFiles& files, OdDbDatabasePtr& drawing) {
  TraceScope trace("ImportDwfForPdfPrinting");
  // The file as the system names it: the escapes of the input name resolved.
  if (!fileExists(DecodeToUtf8(files.Input))) {
    CriticalError("Input DWF File Does Not Exist", files.Input);
    return -1;
  }
  files.DwfPdfInput = true;
  PrintMessage("Input DWF File", files.Input);
  PrintMessage("Output PDF File", store.GetOutputFile());
  OdImporterPtr importer = CreateImporter(L"TD_Dwf7Import");
  if (importer.isNull()) {
    PrintMessage("Could not create dwf importer");
    CloseLogFile();
    return -1;
  }
  drawing = AppServices.createDatabase(true, OdDb::kEnglish);
  // The name is decoded in a copy; files.Input keeps its escaped form for the messages and the
  // caller.
  OdString path = files.Input;
  DecodeInPlace(path);
  SetDwfImportProperties(importer->properties(), drawing.get(), path, store.GetPageNumber());
  try {
    VerboseMessage("Begin Importing DWF");
    const OdImporter::ImportResult result = importer->import();
    VerboseMessage("Finsihed Importing DWF");
    // Fetched before the result is judged, so that one test covers both a failure code and an
    // import that left no database.
    drawing = ImportedDatabase(importer);
    // A failed import is an error: nothing is printed from an empty drawing.
    if (IsFailedImport(result) || drawing.isNull()) {
      ShowImportMessage(importer);
      CriticalError("File Not Successfully Imported", files.Input);
      drawing.release();
      CloseLogFile();
      return -1;
    }
    // A result that is neither success nor a failure is reported, and the drawing is still used.
    if (result != OdImporter::success) {
      PrintMessage("Non-Fatal Import problem", static_cast<int>(result));
      ShowImportMessage(importer);
    }
  } catch (...) {
    // An import that ends in an error has failed: nothing is printed from what it left.
    CriticalError("File Not Successfully Imported", files.Input);
    drawing.release();
    CloseLogFile();
    return -1;
  }
  importer.release();
  // This runs outside the try block: an OdError thrown while scaling passes to the handler in
  // RunPdfPrinter.
  if (!(store.DwfTextScale == 1.0)) ScaleDwfText(drawing, store.DwfTextScale);
  return 0;
}

int ImportDgnForPdfPrinting(CParseCommandLine& store, RunFiles& files, OdDbDatabasePtr& drawing) {
  TraceScope trace("ImportDgnForPdfPrinting");
  PrintMessage("Input DGN file", files.Input);
  const std::string utf8 = DecodeToUtf8(files.Input);
  PrintMessage("String version Input DGN file", utf8);
  // Must come before the folder change. A relative plans/site.dgn would afterwards be looked for
  // inside plans.
  if (!fileExists(utf8, true)) {
    PrintMessage("Input DGN File Does Not Exist", utf8);
    CloseLogFile();
    return -19;
  }
  PrintMessage("Input DGN File", files.Input);
  PrintMessage("Output PDF File", store.GetOutputFile());

  // The services go after the importer that was given them.
  OdStaticRxObject<MyDgnServices> dgnServices;
  const OdString xref = store.GetXrefPath();
  if (!xref.isEmpty()) dgnServices.setMyXrefPath(xref);
  // The import runs in the input's folder and is given the bare file name.
  OdString folder;
  const int separator = std::max(files.Input.reverseFind(L'/'), files.Input.reverseFind(L'\\'));
  // For /in/a.dgn the separator is at 3, giving the folder /in/ and the name a.dgn. With no
  // separator (-1), or only a leading one (0), the name stays whole and the folder stays empty, so
  // no folder change follows.
  if (separator >= 1) {
    folder = files.Input.left(separator + 1);
    files.Input = files.Input.mid(separator + 1);
    dgnServices.setInputPath(folder);
  }
  char buffer[4096];
  // Read before the folder change, since both the guard and the search paths below need the
  // starting folder.
  const std::string cwd = ::getcwd(buffer, sizeof(buffer)) ? buffer : "";
  const WorkingFolderGuard restore(cwd);
  if (!folder.isEmpty() && ::chdir(DecodeToUtf8(folder).c_str()) != 0)
    PrintMessage("Cannot change to the input's folder", DecodeToUtf8(folder));
  const OdString workingFolder = Utf8ToOdString(cwd);
  dgnServices.setMyXrefPath(xref);
  dgnServices.initXrefPath(workingFolder, folder, ProgramFolderWide);
  const OdString fontPath = store.GetFontPath();
  dgnServices.InitFontPaths(workingFolder, folder, ProgramFolderWide, fontPath);

  OdImporterPtr importer = CreateImporter(L"TD_DgnImport");
  if (importer.isNull()) {
    PrintMessage("Could not create DGN Importer");
    CloseLogFile();
    return -1;
  }
  const OdStringArray resources = DgnResourceFiles(fontPath);
  OdString dgnPath = files.Input;
  DecodeInPlace(dgnPath);
  OdRxDictionaryPtr props = importer->properties();
  Put(props, L"Services", OdRxVariantValue::create(static_cast<const OdRxObject*>(
                              static_cast<OdDbHostAppServices*>(&AppServices))));
  Put(props, L"DgnPath", OdRxVariantValue::create(dgnPath));
  SetDgnImportProperties(props, dgnServices, resources, fontPath);
  const OdImporter::ImportResult result = importer->import();
  // Restored before the result is examined, so that relative names used later, such as the PDF
  // output, resolve from the starting folder on success and failure alike.
  restore.restore();
  if (IsFailedImport(result)) {
    ShowImportMessage(importer);
    CriticalError(DgnImportFailureText(result), files.Input);
    CloseLogFile();
    return -1;
  }
  if (result != OdImporter::success) {
    PrintMessage("Non-Fatal Import problem", static_cast<int>(result));
    ShowImportMessage(importer);
  }
  // The caller's drawing is first touched here, so the earlier failure exits have nothing to
  // release.
  drawing = ImportedDatabase(importer);
  if (drawing.isNull()) {
    CriticalError("File Not Successfully Imported", files.Input);
    CloseLogFile();
    return -1;
  }
  importer.release();
  return 0;
}
