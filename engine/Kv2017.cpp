// The engine object: construction, destruction, the input and output names, and the report of
// a run that the kit's errors ended.
#include "engine/Kv2017.h"
#include "common/RunLimits.h"

#include <FreeImage.h>

#include <cstdlib>

#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "device/DeviceState.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "services/HostServices.h"
#include "translate/TRANS_BASE2.h"

// Sets up and tears down what one conversion run owns. Construction copies the run options into
// working members, loads the code page map, starts FreeImage and passes settings on to the device
// and the facts. Destruction goes the other way: writer first, then the kit's objects and
// database, then FreeImage, then the stage times. ReleaseKit is shared by the destructor and
// ReportRunFailure, so after a failed run it is called twice and must cope with objects already
// gone.
CKv2017::CKv2017(const RunOptions& options)
    : m_options(options),
      m_outputName(options.OutputName),
      m_layoutName(options.LayoutName),
      m_viewName(options.ViewName),
      m_spaceMode(options.SpaceMode),
      m_height(options.Height),
      m_width(options.Width),
      m_zoomExtents(options.ZoomExtents),
      m_xrefPath(options.XrefPath),
      m_roomLayers(options.RoomLayers),
      m_units(options.Units),
      m_unitsPerInch(options.UnitsPerInch),
      m_pageNumber(options.PageNumber),
      m_processUninitializedLayouts(options.ProcessUninitializedLayouts),
      m_offLayers(options.OffLayers),
      m_onLayers(options.OnLayers),
      m_partOffLayers(options.PartOffLayers),
      m_partOnLayers(options.PartOnLayers),
      m_offLayerNames(options.OffLayerNames),
      m_onLayerNames(options.OnLayerNames),
      m_partOffLayerNames(options.PartOffLayerNames),
      m_partOnLayerNames(options.PartOnLayerNames),
      m_blockName(options.BlockName),
      m_defaultFont(options.DefaultFont),
      m_defaultBigFont(options.DefaultBigFont),
      m_blackWhite(options.BlackWhite),
      m_dpi(options.Dpi) {
  TraceScope trace("CKv2017");
  // Stage timing exists only when the variable is set and not empty; otherwise m_stages stays null
  // and the destructor skips the report.
  if (const char* report = std::getenv("KV_STAGE_TIMES"); report && *report) {
    m_stageReport = report;
    m_stages = std::make_unique<StageClock>();
  }
  m_boundingBox.Clear();
  const OdString codePageMap = AppServices.findFile(OdString(L"adinit.dat"));
  if (!codePageMap.isEmpty())
    OdCharMapper::initialize(codePageMap);
  else
    PrintMessage("adinit.dat is NOT found, Non-ANSI Fonts may be shown incorrectly");
  // Paired with FreeImage_DeInitialise in the destructor.
  FreeImage_Initialise(FALSE);
  TakeUpOptions();
}

void CKv2017::TakeUpOptions() {
  if (!m_options.CtbName.isEmpty()) LogValue("CTB File Name", m_options.CtbName);
  if (!m_options.CsvName.isEmpty()) LogValue("CSV File Name", m_options.CsvName);
  if (m_options.DpiGiven) PrintMessage("DPI", m_options.Dpi);
  if (!m_options.AttributeLayers.isEmpty()) PrintMessage("ALayer", m_options.AttributeLayers);
  // The settings the drawing device is created with.
  m_deviceSettings.MinimumLineWeight = m_options.LineWeightMinimum;
  m_deviceSettings.LineWidthScale = m_options.LineWidthScale;
  // "A;B" becomes two entries; an empty option leaves the list untouched.
  if (!m_options.BlockName.isEmpty()) SplitList(m_blockNameList, m_options.BlockName, OdString(L";"));
  if (!m_options.AttributeKey.isEmpty()) SplitList(m_facts.AttributeKeyList, m_options.AttributeKey, OdString(L";"));
}

CKv2017::~CKv2017() {
  TraceScope trace("~CKv2017");
  // Each stage has its own try block, so a failure in one does not skip the next, and no exception
  // leaves the destructor, which would end the program.
  try {
    if (m_writer) {
      m_writer->CloseHandleCSV();
      delete m_writer;
      // Cleared so that ReleaseKit below does not call into the deleted writer.
      m_writer = nullptr;
    }
    m_viewNames.clear();
    m_layoutNames.clear();
    m_outputLayersOff.clear();
    VerboseMessage("Release Database Pointer");
  } catch (...) {
  }
  // Every kit object of the run goes before the kit does, whatever road the run took.
  try {
    ReleaseKit();
  } catch (...) {
  }
  try {
    FreeImage_DeInitialise();
  } catch (...) {
  }
  try {
    if (m_stages && !m_stages->Report(m_stageReport)) PrintMessage("Cannot write the stage times", m_stageReport.c_str());
  } catch (...) {
  }
}

void CKv2017::ReleaseKit() {
  m_kit.Release();
  // After a failed run the writer is still alive, so its link to the drawing is cut before the
  // database goes.
  if (m_writer) m_writer->SetDrawing(nullptr);
  m_kit.Database.release();
}

// ---- Names -------------------------------------------------------------------------------------

int CKv2017::SetInputName(const OdString& name) {
  m_inputName = name;
  return 0;
}

// A null pointer is taken as an empty name.
int CKv2017::SetInputName(const char* name) { return SetInputName(OdString(name ? name : "")); }

int CKv2017::SetOutputName(const OdString& name) {
  m_outputName = name;
  return 0;
}

int CKv2017::SetOutputName(const char* name) { return SetOutputName(OdString(name ? name : "")); }

void CKv2017::SetInputDirectory(const char* folder) {
  TraceScope trace("SetInputDirectory");
  // Folder names are read as UTF-8, and null gives an empty folder.
  m_inputFolder = Utf8ToOdString(folder ? folder : "");
}

void CKv2017::SetOutputDirectory(const char* folder) {
  TraceScope trace("SetOutputDirectory");
  m_outputFolder = Utf8ToOdString(folder ? folder : "");
}

bool CKv2017::CheckLayerName(const OdString& name) const {
  // Compares without regard to case, so "Walls" matches "WALLS".
  for (const LayerState& layer : m_layerList)
    if (layer.Name.iCompare(name) == 0) return true;
  return false;
}

// ---- Failures of a run -------------------------------------------------------------------------

int CKv2017::ReportRunFailure(const char* what, const OdString* description) {
  // Without a description the caller is a catch-all handler: a passed run limit or exhausted
  // memory is named as such.
  const std::string failure = description ? std::string() : RunFailureMessage();
  if (description)
    PrintMessage("Teigha Error", *description);
  else if (!failure.empty())
    CriticalError(failure, m_inputName);
  else
    PrintMessage("Unknown Error.");
  if (what) VerboseMessage("Stopped in", what);
  // The run cannot go on: nothing of the kit may outlive it.
  try {
    // Errors while releasing are swallowed so that the caller still gets the code of the original
    // failure.
    ReleaseKit();
  } catch (...) {
  }
  // Covers both a kit error with a description and an unknown error, since failure is empty in
  // both.
  if (failure.empty()) return kEngineKitError;
  // The comparison relies on the exact text from RunFailureMessage; if that wording changes,
  // exhausted memory would be returned as a passed run limit.
  return failure == "Out of memory" ? kEngineOutOfMemory : kEngineRunLimit;
}

void GeWarningHandler(OdResult code) {
  // The OdError is built only to look up the text for the code; nothing is thrown, so the
  // calculation goes on.
  WriteStdoutLine("\n!!! Ge Warning: \"" + OdStringToUtf8(OdError(code).description()) + "\"");
}
