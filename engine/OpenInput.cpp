// Opening the input: the input and output names, the host services' search folders, the road
// by the input's extension, the DWG/DXF output written straight from the opened drawing, and
// the scan of the drawing's tables after opening.
#include <unistd.h>

#include "engine/DatabaseEdits.h"
#include "engine/DrawingOutput.h"
#include "engine/EngineNames.h"
#include "engine/Kv2017.h"
#include "engine/LaterSteps.h"
#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/ReleaseProbe.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "services/HostServices.h"
#include "svg/SvgShared.h"
#include "writers/RasterInput.h"

namespace {

// The raster extensions a raster input may carry, in the order they are tested.
const char* const kRasterExtensions[] = {".tif", ".png", ".gif", ".bmp", ".cut", ".dds", ".exr", ".g3", ".hdr",
                                         ".ico", ".iff", ".jng", ".mng", ".pcx", ".pbm", ".pfm", ".pgm", ".ppm",
                                         ".pict", ".psd", ".raw", ".ras", ".sgi", ".targa", ".wbmp", ".webp",
                                         ".xbm", ".xpm", ".jpx", ".j2c", ".jxr", ".jif", ".jpg", ".jpeg"};

// Searching backwards from position 0 can only match at the start. As a prefix test it lets ".dwf"
// accept ".dwfx" and ".tif" accept ".tiff"; an empty extension matches nothing.
bool BeginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The layers of facility-management areas that must always be shown.
bool IsFacilityLayer(const OdString& name) {
  // The comparison is case-sensitive and starts at the first character, so "fm-area-1" and
  // "Site|FM-AREA-1" do not count.
  static const wchar_t* const kPrefixes[] = {L"FM-AREA-", L"FM-COMMON-", L"FM-KIOSK-"};
  for (const wchar_t* prefix : kPrefixes) {
    const OdString p(prefix);
    if (name.left(p.getLength()) == p) return true;
  }
  return false;
}

}  // namespace

// Wraps OpenInputFileGuarded so that exceptions become the code of ReportRunFailure instead of
// reaching the caller. The name is taken by value because the guarded part decodes it in place.
int CKv2017::OpenInputFile(OdString inputName) {
  StageClock::Scope stage(m_stages.get(), RunStage::Read);
  TraceScope trace("OpenInputFile");
  try {
    return OpenInputFileGuarded(inputName);
  } catch (const OdError& error) {
    const OdString description = error.description();
    return ReportRunFailure("OpenInputFile", &description);
  } catch (...) {
    return ReportRunFailure("OpenInputFile", nullptr);
  }
}

// Sets names and search folders first, as the steps that find and read files depend on them, then
// picks one road by extension. Raster inputs, PDF to PDF, and DWG or DXF output finish here; the
// other roads go on to ScanDrawingTables unless an import has ended the run.
int CKv2017::OpenInputFileGuarded(OdString& inputName) {
  if (!m_options.Quiet) PrintMessage("Input file", inputName);
  SetInputName(inputName);
  if (!m_xrefPath.isEmpty()) AppServices.SetXrefPaths(m_xrefPath);
  OdString fontPath;
  if (GetFontPath(fontPath)) AppServices.SetFontPaths(fontPath);

  // The name set above was still undecoded, so it is set a second time after decoding.
  DecodeInPlace(inputName);
  SetInputName(inputName);
  m_outputBaseName = GetBaseName(m_outputName);

  OdString inputFolder;
  {
    const int slash = inputName.reverseFind(L'/');
    const int backslash = inputName.reverseFind(L'\\');
    // Both kinds of separator count and the later one wins: in "a/b\c.dwg" they are at 1 and 3, so
    // the folder is "a/b\" with its separator kept.
    const int separator = slash > backslash ? slash : backslash;
    if (separator > 0) {
      inputFolder = inputName.left(separator + 1);
      AppServices.SetInputFolder(inputFolder);
    } else {
      inputFolder = inputName;
    }
  }
  char buffer[4096];
  m_workingFolder = ::getcwd(buffer, sizeof(buffer)) ? buffer : "";
  const OdString workingFolder(m_workingFolder.c_str());
  AppServices.SetRepoMode(GetRepositoryMode());
  AppServices.AddDefaultXrefPaths(workingFolder, inputFolder, ProgramFolderWide);
  LogValue("Input file", inputName);

  // The extension of the file name itself: a "." in a folder name starts none.
  std::string extension = ToAsciiString(ExtensionOf(inputName), OdString(L"\\u"), OdString());
  MakeLower(extension);

  // The input is compared with the output as files, not as texts: "Plan.dxf" and "plan.dxf" are
  // two files here, "./plan.dxf" and "plan.dxf" one.
  if (SameFile(SystemFileName(inputName), SystemFileName(m_outputName))) {
    PrintMessage("Input and Output Names must differ");
    return kEngineNamesEqual;
  }
  // Cleared on each call, so that nothing from an earlier input remains.
  m_dwfImported = false;
  m_facts.ImportedPageCount = 0;

  // With ended false the run goes on to the table scan. Only the imports replace this value, so a
  // DWG or DXF input always passes the test further down.
  ImportOutcome imported{false, 0};
  // The order of the tests decides. The treat-as-DWF setting wins over every extension, so even
  // "plan.pdf" goes to ImportDwf, while treat-as-DGN is reached only by inputs that are neither
  // DWF nor PDF.
  if (BeginsWith(extension, ".dwf") || IsTreatAsDwf()) {
    imported = ImportDwf();
  } else if (BeginsWith(extension, ".pdf") && m_options.OutputFormat == FileFormat::Pdf) {
    return CopyPdfInput();
  } else if (BeginsWith(extension, ".pdf")) {
    imported = ImportPdf();
  } else if (BeginsWith(extension, ".dgn") || BeginsWith(extension, ".pcf") || IsTreatAsDgn()) {
    imported = ImportDgn();
  } else {
    bool raster = false;
    for (const char* rasterExtension : kRasterExtensions)
      if (BeginsWith(extension, rasterExtension)) raster = true;
    if (raster) {
      // Set before the file is looked for, so it stays true when the conversion fails.
      m_rasterInputDone = true;
      // Raster inputs go straight to an SVG, SVGZ or PDF that shows the image; no drawing is read.
      const OdString found = AppServices.findFile(inputName);
      if (found.isEmpty()) {
        CriticalError("Input Raster File Not Found", inputName);
        return 1;
      }
      RasterInputOptions asked;
      asked.maxOutputSize = m_options.MaxOutputSize;
      asked.placeholders = m_options.RasterSvgPlaceholders;
      asked.postfix = m_options.Postfix;
      asked.paperSize = m_options.PaperSize;
      asked.paperMode = m_options.PaperMode;
      asked.orientation = m_options.Orientation;
      asked.cropGiven = m_options.CropGiven;
      asked.cropTop = m_options.CropTop;
      asked.cropBottom = m_options.CropBottom;
      asked.cropLeft = m_options.CropLeft;
      asked.cropRight = m_options.CropRight;
      std::string error;
      if (!ConvertRasterInput(SystemFileName(found), SystemFileName(GetOutputName()), m_options.OutputFormat, error,
                              asked)) {
        PrintMessage(error.c_str(), inputName);
        return 1;
      }
      if (!m_options.Quiet) PrintMessage("Output File Name", GetOutputName());
      return 0;
    }
    if (BeginsWith(extension, ".dwg")) {
      m_inputType = FileFormat::Dwg;
    } else if (BeginsWith(extension, ".dxf")) {
      m_inputType = FileFormat::Dxf;
    } else {
      PrintMessage("Input File Type Not Supported", inputName);
      return kEngineUnsupportedInput;
    }
    VerboseMessage("Read input DWG/DXF file");
    // The outcome shows in m_kit.Database: null means that nothing was read.
    OpenDwgFile(inputName, m_kit.Database);
    // A drawing written as DWG or DXF skips the table scan, so its layers are not altered. A null
    // database falls through on purpose, because ScanDrawingTables reports the read error.
    if ((m_options.OutputFormat == FileFormat::Dwg || m_options.OutputFormat == FileFormat::Dxf) && !m_kit.Database.isNull()) return WriteDrawingOutput();
  }
  if (imported.ended) return imported.result;
  return ScanDrawingTables();
}

int CKv2017::WriteDrawingOutput() {
  TraceScope trace("WriteDrawingOutput");
  const OdDb::SaveType type = m_options.OutputFormat == FileFormat::Dwg ? OdDb::kDwg : OdDb::kDxf;
  // The file version of the opened drawing is handed on for the output. The database is released
  // only after writing, and after that no drawing is open for later steps.
  const int written =
      WriteDrawingFile(m_kit.Database.get(), m_inputName, m_outputName, type, m_kit.Database->originalFileVersion());
  m_kit.Database.release();
  return written;
}

// Fills m_layerList, m_viewNames and m_layoutNames from the opened drawing, emptying each first so
// that a second input does not add to the first. Returns 0 when all is read and 1 when the drawing
// is missing, the comparison fails or there is no view table.
int CKv2017::ScanDrawingTables() {
  TraceScope trace("ScanDrawingTables");
  if (m_kit.Database.isNull()) {
    // A file that is there but could not be read is not asked to exist.
    if (fileExists(SystemFileName(m_inputName)))
      PrintMessage("Error reading input file. The file exists but could not be read", m_inputName);
    else
      PrintMessage("Error reading input file. Check that it exists.", m_inputName);
    return 1;
  }
  if (!m_options.Quiet) PrintMessage("Input File Name", m_inputName);
  SetInputName(m_inputName);

  if (HasCompareFile()) {
    OdString name = m_options.CompareFile;
    // Strips quotes pair by pair, so a doubly quoted name loses both pairs. The length test keeps
    // a lone quote, which is its own first and last character, from being cut.
    while (name.getLength() >= 2 && name[0] == L'"' && name[name.getLength() - 1] == L'"')
      name = name.mid(1, name.getLength() - 2);
    PrintMessage("Original Input file", name);
    const std::string utf8 = DecodeToUtf8(name);
    PrintMessage("String version Input file", utf8);
    // A missing file is only reported here; the release check and the comparison below decide
    // whether the run ends.
    if (!fileExists(utf8)) PrintMessage("Input File Does Not Exist", utf8);
    PrintMessage("Directory Permissions", GetPermissionText("."));
    PrintMessage("File Permissions", GetPermissionText(utf8));
    std::string user = GetCurrentUser();
    while (!user.empty() && user.back() == '\n') user.pop_back();
    PrintMessage("Current User", user);
    const int release = CheckDwgVersion(name);
    if (release < 0) {
      PrintMessage("Compare File is Not an AutoCAD file", release);
      return 1;
    }
    if (CompareWithDrawing(name) != 0) return 1;
  }

  OdDbDatabase* database = m_kit.Database.get();
  OdDbLayerTablePtr layers = database->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  if (m_options.KeepSameSize) {
    OdDbObjectId id = getLayer(database, OdString(L"fdsExtraLayerDoNotConvert"));
    OdDbLayerTableRecordPtr layer = id.safeOpenObject(OdDb::kForWrite);
    layer->setIsFrozen(true);
  }
  VerboseMessage("Get Layer Table");
  m_layerList.clear();
  if (!m_roomLayers.isEmpty()) LogValue("Room Layer", m_roomLayers);
  if (!m_options.TextLayers.isEmpty()) LogValue("Text Layer", m_options.TextLayers);
  for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
    OdDbLayerTableRecordPtr layer = it->getRecordId().safeOpenObject(OdDb::kForWrite);
    // Done before the layer is added to the list, so these layers are listed as on whatever the
    // drawing said.
    if (IsFacilityLayer(layer->getName())) {
      layer->setIsOff(false);
      layer->setIsFrozen(false);
      layer->setIsHidden(false);
      layer->setIsLocked(false);
    }
    // Only the off flag counts here: a layer that is frozen but not off is listed as on, while
    // GetLayerStatus gives false for it.
    m_layerList.push_back({layer->getName(), !layer->isOff()});
  }

  const OdDbObjectId viewTableId = database->getViewTableId();
  // By now the layer changes have been made and m_layerList is filled, while the views and layouts
  // still hold their earlier names.
  if (viewTableId.isNull()) {
    PrintMessage("Invalid View Table");
    return 1;
  }
  OdDbSymbolTablePtr views = viewTableId.safeOpenObject();
  VerboseMessage("Get View Table");
  m_viewNames.clear();
  for (OdDbSymbolTableIteratorPtr it = views->newIterator(); !it->done(); it->step()) {
    OdDbSymbolTableRecordPtr view = it->getRecordId().safeOpenObject();
    m_viewNames.append(view->getName());
  }

  VerboseMessage("Get Layout Table");
  OdDbDictionaryPtr layouts = database->getLayoutDictionaryId(true).safeOpenObject();
  m_layoutNames.clear();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(OdRx::kDictSorted); !it->done(); it->next()) {
    OdString name = it->name();
    // Names are kept in upper case, "Layout1" as "LAYOUT1", so whatever is looked up in this list
    // must be in upper case too.
    name.makeUpper();
    m_layoutNames.append(name);
  }

  VerifyFonts();
  if (m_options.ListViews) ListFonts();
  return 0;
}
