// The PDF export of the printer path (see PdfPrinterExport.h).
#include "writers/PdfPrinterExport.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "common/ProgramState.h"
#include "common/TextConversions.h"
#include "common/WholeFiles.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbPlotSettingsValidator.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewport.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/OdStreamBuf.h"
#include "kit/kernel/OdaCommon.h"
#include "kit/modules/PdfExport.h"
#include "log/Messages.h"
#include "services/HostServices.h"

using TD_PDF_2D_EXPORT::PDFExportParams;

namespace {

// The maker's web addresses, named in the document's creator entry.
const wchar_t* const kMakerAddresses[] = {L"https://www.fenwickdale.example", L"https://kestrelvane.example"};

std::string Text(const OdString& s) { return DecodeToUtf8(s); }

// Closed polylines and solids print half transparent, so that what they cover stays visible.
bool PrintsHalfTransparent(const OdDbEntity* entity) {
  // The first class that matches decides, so an open polyline ends here with false and isn't
  // tested further. An entity that is none of the three polyline classes is half transparent if it
  // is a solid.
  if (const OdDbPolyline* p = OdDbPolyline::cast(entity).get()) return p->isClosed();
  if (const OdDb2dPolyline* p = OdDb2dPolyline::cast(entity).get()) return p->isClosed();
  if (const OdDb3dPolyline* p = OdDb3dPolyline::cast(entity).get()) return p->isClosed();
  return OdDbSolid::cast(entity).get() != nullptr;
}

// Unresolved external references are reported and unloaded; closed polylines and solids get
// half transparency.
void PrepareBlocks(OdDbDatabase* database) {
  // Opened for writing, here and for the records and entities below, because both loops change
  // what they open. safeOpenObject throws when an object can't be opened, and the handlers in
  // Export turn that into a result of 0.
  OdDbSymbolTablePtr blocks = database->getBlockTableId().safeOpenObject(OdDb::kForWrite);
  // An alpha of 127 on the scale of 0 to 255, where 255 is opaque.
  const OdCmTransparency half(static_cast<OdUInt8>(127));
  // The block table holds the layout blocks as well as the block definitions, so entities inside
  // inserted blocks are reached as well as those placed directly on a layout.
  for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
    OdDbBlockTableRecordPtr block = it->getRecordId().safeOpenObject(OdDb::kForWrite);
    // The path is what identifies an external reference in the message. A block without one is
    // reported by its block name.
    OdString path = block->pathName();
    if (path.isEmpty()) path = block->getName();
    // A reference that is resolved or already unloaded is left as it is. Any other status of an
    // external reference means its content isn't available, and unloading it takes it out of the
    // export.
    if (block->isFromExternalReference() && block->xrefStatus() != OdDb::kXrfResolved &&
        block->xrefStatus() != OdDb::kXrfUnloaded) {
      PrintMessage("Unresolved XRef", Text(path));
      block->setIsUnloaded(true);
    }
    for (OdDbObjectIteratorPtr e = block->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr entity = OdDbEntity::cast(e->objectId().safeOpenObject(OdDb::kForWrite));
      if (!entity.isNull() && PrintsHalfTransparent(entity.get())) entity->setTransparency(half, true);
    }
  }
}

// Attaches the plot-style table to every layout of the drawing.
void AttachStyleSheet(OdDbDatabase* database, const OdString& table, OdDbPlotSettingsValidator* validator) {
  // The dictionary is opened for reading, since its entries stay the same and the layouts behind
  // them are what changes.
  OdDbDictionaryPtr layouts = database->getLayoutDictionaryId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    const OdString name = it->name();
    std::cout << "Adding CTB File \"" << ToAsciiString(table, L"\\u", OdString()) << "\" to Layout \""
              << ToAsciiString(name, L"\\u", OdString()) << "\"\n";
    // openObject gives a null pointer where safeOpenObject would throw, so one layout that can't
    // be opened is reported and skipped while the others still get the table.
    OdDbLayoutPtr layout = OdDbLayout::cast(it->objectId().openObject(OdDb::kForWrite));
    if (layout.isNull()) {
      PrintMessage("Unable to modify layout", Text(name));
      continue;
    }
    if (!validator) {
      PrintMessage("Unable to modify layout", Text(name));
      continue;
    }
    // The validator's lists of devices and style tables are brought up to date before the table is
    // looked up by name, so that a table found through the current search path is known to it.
    validator->refreshLists(layout.get());
    const OdResult result = validator->setCurrentStyleSheet(layout.get(), table);
    // A refused table isn't fatal. The code is printed as a number and the loop goes on with the
    // next layout.
    if (result != eOk) PrintMessage("Error Setting Current Style Sheet", static_cast<int>(result));
  }
}

}  // namespace

// Folds the boolean members into one flags word by walking a table of member and bit pairs and
// OR-ing in the bit of each member that is true. A new option needs a member and a row here.
// Export passes the result on unchanged, beside the word from SecondFlags.
OdUInt32 fdsPdfExport::ExportFlags() const {
  OdUInt32 flags = 0;
  const std::pair<bool, OdUInt32> bits[] = {
      {embedTrueTypeFonts, PDFExportParams::kEmbedTrueTypeFonts},
      {trueTypeTextAsGeometry, PDFExportParams::kTrueTypeTextAsGeometry},
      {shxTextAsGeometry, PDFExportParams::kShxTextAsGeometry},
      {simpleGeometryOptimization, PDFExportParams::kSimpleGeometryOptimization},
      {enableLayers, PDFExportParams::kEnableLayers},
      {includeOffLayers, PDFExportParams::kIncludeOffLayers},
      {embedOptimizedTrueTypeFonts, PDFExportParams::kEmbedOptimizedTrueTypeFonts},
      {hiddenLineRemoval, PDFExportParams::kHiddenLineRemoval},
      {flateCompression, PDFExportParams::kFlateCompression},
      {asciiHexEncoding, PDFExportParams::kAsciiHexEncoding},
      {exportHyperlinks, PDFExportParams::kExportHyperlinks},
      {zoomToExtents, PDFExportParams::kZoomToExtents},
      {linearized, PDFExportParams::kLinearized},
      {measuring, PDFExportParams::kMeasuring},
  };
  for (const auto& [on, bit] : bits)
    if (on) flags |= bit;
  return flags;
}

// Builds the list of layout names that Export uses for the pages, the style sheets and the paper
// sizes, so its order is the page order. The result is empty when nothing matches the selection.
OdStringArray fdsPdfExport::ChooseLayouts(OdDbDatabase* database) const {
  OdStringArray chosen;
  // This choice comes before the others and skips their tests, so the current layout is taken even
  // if its block is empty.
  if (currentLayoutOnly) {
    OdDbLayoutPtr current = OdDbLayout::cast(database->currentLayoutId().openObject());
    if (!current.isNull()) chosen.append(current->getLayoutName());
    return chosen;
  }
  const OdDbObjectId modelBlock = database->getModelSpaceId();
  const OdDbObjectId activePaperBlock = database->getPaperSpaceId();
  OdDbDictionaryPtr layouts = database->getLayoutDictionaryId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    // Read access is enough here. An entry that can't be opened or isn't a layout is passed over
    // without a message.
    OdDbLayoutPtr layout = OdDbLayout::cast(it->objectId().openObject());
    if (layout.isNull()) continue;
    const OdString name = layout->getLayoutName();
    const OdDbObjectId block = layout->getBlockTableRecordId();
    // Model space is recognised by its block and not by its name. The continue keeps it out of the
    // paper-space tests, so a matching layoutName can't add it a second time.
    if (block == modelBlock) {
      if (includeModelSpace) {
        PrintMessage("Converting Model Space", Text(name));
        // Inserted at the front, so model space becomes the first page wherever the dictionary
        // lists it. With entries A, Model, B all selected, the result is Model, A, B.
        chosen.insertAt(0, name);
      }
      continue;
    }
    // One of three reasons is enough: all layouts are wanted, this is the active paper space and
    // that is wanted, or the name matches without regard to case. The empty-name test keeps an
    // unset layoutName from taking part.
    const bool candidate = allLayouts || (activePaperSpace && block == activePaperBlock) ||
                           (!layoutName.isEmpty() && name.iCompare(layoutName) == 0);
    if (!candidate) continue;
    OdDbBlockTableRecordPtr record = OdDbBlockTableRecord::cast(block.openObject());
    // A paper layout with nothing on it would give a blank page, so it is dropped even when it was
    // asked for by name.
    if (record.isNull() || record->isEmpty()) continue;
    const OdDbObjectIdArray viewports = layout->getViewportArray();
    if (!viewports.isEmpty()) {
      // The first viewport in a layout's array is the overall one, which stands for the sheet
      // itself. A view height of practically zero means the layout has no usable view, so it is
      // skipped. A layout without viewports passes.
      OdDbViewportPtr overall = OdDbViewport::cast(viewports[0].openObject());
      if (!overall.isNull() && std::abs(overall->viewHeight()) <= 1e-10) continue;
    }
    PrintMessage("Converting Model Space", Text(name));
    chosen.append(name);
  }
  return chosen;
}

// Prepares the drawing, fills the export parameters, lets the kit write into memory and saves the
// bytes at the end. The changes to the drawing are made in the open database and aren't undone,
// whatever the result.
int fdsPdfExport::Export(const OdDbDatabasePtr& database) {
  // The order of these two calls matters: the first takes the user's locale for everything, the
  // second puts numbers back to the C locale, so the C library keeps a point as decimal separator.
  // Both act on the whole process and outlast this call.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  const double paperW = GetPaperWidthMM(), paperH = GetPaperHeightMM();
  OdGsPageParams page;
  page.set(paperW, paperH);

  OdRxDynamicLinker* linker = odrxDynamicLinker();
  try {
    OdPdfExportModulePtr module = OdPdfExportModule::cast(linker->loadModule(L"TD_PdfExport", true));
    // The OLE module is optional. Without it the export goes on and a line of output says what
    // will be absent, whereas a missing PDF module ends the run below.
    const bool oleLoaded = !linker->loadModule(L"OdOleSsItemHandler", true).isNull();
    // Standard output is a narrow stream throughout the run: the text goes out as UTF-8.
    if (!oleLoaded) std::cout << "Ole module hasn't been loaded. Ole objects will not be printed\n";
    if (database.isNull()) return 0;
    if (module.isNull()) {
      std::cout << "\nPDFPrinter error: the PDF export module is missing.\n\n";
      return 0;
    }
    PrepareBlocks(database.get());

    OdPdfExportPtr exporter = module->create();
    PDFExportParams params;
    params.setDatabase(database.get());
    params.setVersion(TD_PDF_2D_EXPORT::kPDFv1_5);
    // The PDF is made in memory; the file is written whole once the export succeeded.
    OdSmartPtr<OdMemoryStream> bytes = OdMemoryStream::createObject({});
    params.setOutput(bytes.get());
    params.setExportFlags(ExportFlags());
    params.setSecondFlags(SecondFlags());
    // Sets the lowest option bit and keeps the bits that are already in the parameters.
    if (!suppressOptionBit) params.setOptions(static_cast<OdUInt16>(params.options() | 0x1));
    params.setTitle(outputFile);
    params.setAuthor(OdString(("Kestrelvane 2025 " + ProgramVersion).c_str()));
    params.setCreator(OdString(L"Fenwick Dale Systems - ") + kMakerAddresses[0] + L" and " + kMakerAddresses[1]);
    params.setGeomDPI(600);
    params.setColorImagesDPI(400);
    params.setBWImagesDPI(400);
    params.setExportSwitch((exportSwitch & 1) != 0);
    // Monochrome wins when both colour members are true. The policy is applied only without a CTB
    // file, because a plot-style table sets the colours itself.
    const PDFExportParams::ColorPolicy policy = monochrome  ? PDFExportParams::kMono
                                                : grayscale ? PDFExportParams::kGrayscale
                                                            : PDFExportParams::kNoPolicy;
    if (policy != PDFExportParams::kNoPolicy && ctbFile.isEmpty()) params.setColorPolicy(policy);
    // Modes 1 and 2 pass through and any other value becomes 0.
    params.setExportMode(exportMode == 1 || exportMode == 2 ? exportMode : 0);

    const OdStringArray chosen = ChooseLayouts(database.get());
    // The page parameters appended further down follow the same order, so the first layout gets
    // the first paper size, and so on.
    for (const OdString& name : chosen) params.layouts().append(name);

    // Plot styles.
    linker->loadModule(L"PlotSettingsValidator", true);
    // putenv keeps the pointer it is given and doesn't copy the text. The buffer is static so that
    // the environment entry stays valid after this function returns. It is set before the
    // validator is fetched and its lists are refreshed.
    static char plotStylePaths[] = "DDPLOTSTYLEPATHS=.";
    ::putenv(plotStylePaths);
    OdDbPlotSettingsValidator* validator = AppServices.plotSettingsValidator();
    // A drawing with PSTYLEMODE set works with colour-dependent tables (.ctb), the others with
    // named ones (.stb), so the monochrome table has to match the drawing's kind.
    const OdString monochromeTable = database->getPSTYLEMODE() ? L"monochrome.ctb" : L"monochrome.stb";
    // A CTB file goes to every layout of the drawing. The monochrome table goes to the chosen
    // layouts alone, and is passed over when there is no validator.
    if (!ctbFile.isEmpty()) {
      if (monochrome || grayscale)
        PrintMessage("Using a CTB file and a color mode is mutually exclusive, ignoring color mode");
      PrintMessage("Using CTB File", Text(ctbFile));
      AttachStyleSheet(database.get(), ctbFile, validator);
    } else if (monochrome && validator) {
      for (const OdString& name : chosen) {
        OdDbLayoutPtr layout = OdDbLayout::cast(database->findLayoutNamed(name).openObject(OdDb::kForWrite));
        if (!layout.isNull()) validator->setCurrentStyleSheet(layout.get(), monochromeTable);
      }
    }

    ODA_ASSERT(chosen.size() > 0 && "nPages");

    // The paper of each page.
    std::ostringstream size;
    // The text is put together in a stream of its own, so formatting set on standard output
    // doesn't change how the sizes read.
    size << "Drawing Width/Height: " << paperW << " x " << paperH;
    std::cout << size.str() << "\n";
    // Two different sides are taken as a definite sheet, used for all pages. Equal sides are taken
    // as a square limit, into which each chosen layout is fitted by its own proportions.
    if (paperW != paperH) {
      std::cout << "Reset Paper Size\n";
      // Without a chosen layout the exporter prints the current one, on the same paper.
      for (size_t i = 0; i < std::max<size_t>(chosen.size(), 1); ++i) params.pageParams().append(page);
    } else {
      for (const OdString& name : chosen) {
        double w = paperW, h = paperH;
        OdDbLayoutPtr layout = OdDbLayout::cast(database->findLayoutNamed(name).openObject());
        OdGeExtents3d extents;
        // The full square stays in force when the layout can't be opened or its extents can't be
        // had or aren't valid.
        if (!layout.isNull() && layout->getGeomExtents(extents) == eOk && extents.isValidExtents()) {
          const double dx = extents.maxPoint().x - extents.minPoint().x;
          const double dy = extents.maxPoint().y - extents.minPoint().y;
          // The longer side of the drawing keeps the full paper side and the other shrinks in
          // proportion. On 100 x 100 mm, a drawing 200 wide and 50 high gives h = 50 / 200 * 100 =
          // 25, so the page is 100 x 25.
          if (dx > dy)
            h = dy / dx * paperH;
          else if (dy > 0)
            w = dx / dy * paperW;
        }
        std::ostringstream line;
        line << "Set Paper Size: " << w << " x " << h;
        std::cout << line.str() << "\n";
        // Copied from the common page first, so that the settings besides width and height carry
        // over.
        OdGsPageParams sized(page);
        sized.set(w, h);
        params.pageParams().append(sized);
      }
    }

    // Zero means success. The output is still in the memory stream at this point, so a failed
    // export leaves an existing file at the output path untouched.
    const OdUInt32 result = exporter->exportPdf(params);
    if (result != 0) {
      std::printf("\nPDFPrinter error returned : 0x%x. \n%s", static_cast<unsigned>(result),
                  Text(exporter->exportPdfErrorCode(result)).c_str());
      std::printf("\n");
      std::fflush(stdout);
      return 0;
    }
    const std::vector<char>& pdf = bytes->data();
    if (!WriteWholeFile(DecodeToUtf8(outputFile), std::string(pdf.begin(), pdf.end()))) {
      std::cout << "\nPDFPrinter error: cannot write " << DecodeToUtf8(outputFile) << "\n\n";
      return 0;
    }
    linker->unloadModule(L"PlotSettingsValidator");
    linker->unloadModule(L"OdOleSsItemHandler");
    return 1;
  } catch (const OdError& error) {
    // An exception from any step above ends up in one of these handlers and becomes a result of 0.
    // The handlers fall through to the flush, so the message is out before the caller goes on.
    std::cout << "Teigha Error: " << Text(error.description()) << "\n\n";
  } catch (...) {
    std::cout << "Unknown Error.\n\n";
  }
  std::cout.flush();
  return 0;
}
