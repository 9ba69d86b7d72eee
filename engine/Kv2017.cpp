// The engine object: construction, destruction, the input and output names, and the report of
// a run that the kit's errors ended.
#include "Kv2017.h"
#include "common/RunLimits.h"

#include <FreeImage.h>

#include "EngineState.h"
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

CKv2017::CKv2017() {
  TraceScope trace("CKv2017");
  SetDefaultFont(OdString(L"ARIAL"));
  SetDefaultItalicFont(OdString(L"ARIALI"));
  SetBackground(255);
  SetViewResetFlag(false);
  SetSheetTemplate(0);
  SetSaveDwg(0);
  SetUnified(0);
  InvisibleAttributesOn = false;
  SetLineWeightMinimum(0.3);
  SetLineWidthScale(1.0);
  m_boundingBox.Clear();
  const OdString codePageMap = AppServices.findFile(OdString(L"adinit.dat"));
  if (!codePageMap.isEmpty())
    OdCharMapper::initialize(codePageMap);
  else
    PrintMessage("adinit.dat is NOT found, Non-ANSI Fonts may be shown incorrectly");
  FreeImage_Initialise(FALSE);
  CurrentDatabase.release();
}

CKv2017::~CKv2017() {
  TraceScope trace("~CKv2017");
  try {
    if (m_writer) {
      if (CurrentWriter == m_writer) CurrentWriter = nullptr;
      m_writer->CloseHandleCSV();
      delete m_writer;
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
    ReleaseKitObjects();
  } catch (...) {
  }
  try {
    FreeImage_DeInitialise();
  } catch (...) {
  }
}

// ---- Names -------------------------------------------------------------------------------------

int CKv2017::SetInputName(const OdString& name) {
  m_inputName = name;
  return 0;
}

int CKv2017::SetInputName(const char* name) { return SetInputName(OdString(name ? name : "")); }

int CKv2017::SetOutputName(const OdString& name) {
  m_outputName = name;
  return 0;
}

int CKv2017::SetOutputName(const char* name) { return SetOutputName(OdString(name ? name : "")); }

void CKv2017::SetInputDirectory(const char* folder) {
  TraceScope trace("SetInputDirectory");
  m_inputFolder = Utf8ToOdString(folder ? folder : "");
}

void CKv2017::SetOutputDirectory(const char* folder) {
  TraceScope trace("SetOutputDirectory");
  m_outputFolder = Utf8ToOdString(folder ? folder : "");
}

bool CKv2017::CheckLayerName(const OdString& name) const {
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
    if (m_writer && CurrentWriter == m_writer) CurrentWriter = nullptr;
    ReleaseKitObjects();
  } catch (...) {
  }
  if (failure.empty()) return kEngineKitError;
  return failure == "Out of memory" ? kEngineOutOfMemory : kEngineRunLimit;
}

void GeWarningHandler(OdResult code) {
  WriteStdoutLine("\n!!! Ge Warning: \"" + OdStringToUtf8(OdError(code).description()) + "\"");
}
