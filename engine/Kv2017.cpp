#include "Kv2017.h"

#include <FreeImage.h>

#include "EngineState.h"
#include "common/ProgramState.h"
#include "kit/kernel/OdCharMapper.h"
#include "services/HostServices.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

// Appends a list text to a list (";" between), then splits the escaped form of the whole list
// into names, with the "$"-to-"_" variants.
void AppendList(OdString& list, const OdString& text, std::vector<std::string>& names) {
  if (!list.isEmpty()) list += L";";
  list += text;
  names.clear();
  SplitAnyOf(names, ToAsciiString(list, L"\\u", OdString()), ";", true);
}

}  // namespace

CKv2017::CKv2017() {
  TraceScope trace("CKv2017");
  SetDefaultFont(L"ARIAL");
  SetDefaultItalicFont(L"ARIALI");
  SetBackground(255);
  InvisibleAttributesOn = false;
  EngineLineWeightMinimum = 0.3;
  EngineLineWidthScale = 1.0;
  OdString codePageMap = AppServices.findFile(L"adinit.dat");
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
    VerboseMessage("Release Database Pointer");
    if (OutputFormatCode != 1008 && OutputFormatCode != 1013 && OutputFormatCode != 1014) CurrentDatabase.release();
    FreeImage_DeInitialise();
  } catch (...) {
  }
}

// ---- The run ---------------------------------------------------------------------------------

int CKv2017::Convert() {
  TraceScope trace("Convert");
  VerboseMessage("Start Conversion");
  if (!Ready) return -666;
  PrintMessage("No valid Input File");
  return -667;
}

int CKv2017::ConvertMySQL() {
  VerboseMessage("Start MySQL Conversion");
  if (!Ready) return -666;
  PrintMessage("No valid Input File");
  return -667;
}

int CKv2017::CloseInputFile(bool release) {
  TraceScope trace("CloseInputFile");
  if (!CurrentDatabase.isNull() && release) {
    VerboseMessage("Release Database Pointer");
    CurrentDatabase.release();
  }
  return 0;
}

// ---- Names and paths -------------------------------------------------------------------------

int CKv2017::SetInputName(const OdString& name) {
  m_inputName = name;
  return 0;
}

int CKv2017::SetOutputName(const OdString& name) {
  TraceScope trace("SetOutputName");
  m_outputName = name;
  return 0;
}

int CKv2017::SetCTBName(const OdString& name) {
  LogValue("CTB File Name", name);
  m_ctbName = name;
  return 0;
}

int CKv2017::SetCSVName(const OdString& name) {
  TraceScope trace("SetCSVName");
  LogValue("CSV File Name", name);
  m_csvName = name;
  return 0;
}

int CKv2017::SetXrefPath(const OdString& path) {
  TraceScope trace("SetXrefPath");
  if (path.isEmpty()) return -1;
  m_xrefPath = path;
  return 0;
}

int CKv2017::SetFontPath(const OdString& path) {
  TraceScope trace("SetFontPath");
  if (path.isEmpty()) return -1;
  m_fontPath = path;
  return 0;
}

bool CKv2017::GetFontPath(OdString& path) const {
  TraceScope trace("GetFontPath");
  path = m_fontPath;
  return !path.isEmpty();
}

int CKv2017::SetLayoutName(const OdString& name) {
  m_layoutName = name;
  return 0;
}

int CKv2017::SetViewName(const OdString& name) {
  m_viewName = name;
  return 0;
}

void CKv2017::SetDefaultFont(const OdString& font) { m_defaultFont = OdAnsiString(font); }
void CKv2017::SetDefaultItalicFont(const OdString& font) { m_defaultItalicFont = OdAnsiString(font); }

void CKv2017::SetBlankAttributes(const OdString& text) {
  TraceScope trace("SetBlankAttributes");
  m_blankAttributes = text;
}

// ---- Layer, block and attribute lists --------------------------------------------------------

void CKv2017::SetRoomLayers(const OdString& text) {
  m_roomLayers = text;
  EngineRoomLayersGiven = true;
}

void CKv2017::SetAttributeLayers(const OdString& text) {
  PrintMessage("ALayer", text);
  m_attributeLayers = text;
}

void CKv2017::SetBlocksOff(const OdString& text) {
  TraceScope trace("SetBlocksOff");
  if (!m_blocksOff.isEmpty()) m_blocksOff += L";";
  m_blocksOff += text;
}

void CKv2017::SetOffLayers(const OdString& text) {
  TraceScope trace("SetOffLayers");
  AppendList(m_offLayers, text, m_offLayerNames);
}

void CKv2017::SetOnLayers(const OdString& text) {
  TraceScope trace("SetOnLayers");
  AppendList(m_onLayers, text, m_onLayerNames);
}

void CKv2017::SetPartOffLayers(const OdString& text) {
  TraceScope trace("SetPartOffLayers");
  AppendList(m_partOffLayers, text, m_partOffLayerNames);
}

void CKv2017::SetPartOnLayers(const OdString& text) {
  TraceScope trace("SetPartOnLayers");
  AppendList(m_partOnLayers, text, m_partOnLayerNames);
}

int CKv2017::SetBlockName(const OdString& text) {
  TraceScope trace("SetBlockName");
  m_blockName = text;
  SplitList(BlockNameList, text, L";");
  return 0;
}

int CKv2017::SetBlockNameLayer(const OdString& text) {
  m_blockNameLayer = text;
  SplitList(m_blockNameLayerNames, text, L";", true);
  return 0;
}

int CKv2017::SetAttributeKey(const OdString& text) {
  m_attributeKey = text;
  SplitList(AttributeKeyList, text, L";");
  return 0;
}

int CKv2017::SetAttributeName(const OdString& text) {
  AttributeNameText = text;
  SplitList(AttributeNameList, text, L";");
  return 0;
}

int CKv2017::SetSolidHatch(const OdString& text) {
  TraceScope trace("SetSolidHatch");
  if (!m_solidHatch.isEmpty()) m_solidHatch += L";";
  m_solidHatch += text;
  m_solidHatch.makeUpper();
  m_solidHatchNames.clear();
  SplitAnyOf(m_solidHatchNames, ToAsciiString(m_solidHatch, L"\\u", OdString()), ";", true);
  return 0;
}

// ---- Output ----------------------------------------------------------------------------------

int CKv2017::SetOutputFormat(int code) {
  m_outputFormat = code;
  return 0;
}

void CKv2017::SetRasterSvgz(int value) {
  m_rasterSvg = value != 0;
  m_rasterSvgz = value != 0;
}

int CKv2017::SetWidth(OdInt64 width) {
  m_requestedWidth = m_width = width;
  return 0;
}

int CKv2017::SetHeight(OdInt64 height) {
  m_requestedHeight = m_height = height;
  return 0;
}

void CKv2017::SetLineWeightMinimum(double value) { EngineLineWeightMinimum = value; }
void CKv2017::SetLineWidthScale(double value) { EngineLineWidthScale = value; }

int CKv2017::SetBackground(int value) {
  m_background = value;
  return 0;
}

int CKv2017::SetBlackWhite(int value) {
  m_blackWhite = value != 0;
  return 0;
}

int CKv2017::SetGreyscale(int value) {
  m_greyscale = value != 0;
  return 0;
}

int CKv2017::SetSpaceMode(int value) {
  m_spaceMode = value;
  return 0;
}

int CKv2017::SetUnits(int code) {
  TraceScope trace("SetUnits");
  static const double kUnitsPerInch[] = {1.0, 1.0, 1.0 / 12, 1.0 / 36, 1.0, 25.4, 2.54, 0.0254, 0.254};
  m_units = code;
  if (code >= 0 && code <= 8) m_unitsPerInch = kUnitsPerInch[code];
  return 0;
}

int CKv2017::SetAutoTrim(bool value) {
  m_autoTrim = value;
  return 0;
}

int CKv2017::SetTextScaling(bool value) {
  m_textScaling = value;
  return 0;
}

int CKv2017::SetCSVOutput() {
  m_csvOutput = true;
  return 0;
}

int CKv2017::SetIncludeAllLayers() {
  EngineIncludeAllLayers = true;
  return 0;
}

int CKv2017::SetVersion(int value) {
  m_version = value;
  return 0;
}

int CKv2017::SetPrecision(int value) {
  m_precision = value;
  return 0;
}

void CKv2017::SetPostfix() {
  TraceScope trace("SetInvisibleAttributes");
  m_postfix = true;
}

int CKv2017::SetRepositoryMode() {
  m_repositoryMode = true;
  return 0;
}

void CKv2017::SetBreakByLayer(int value) {
  TraceScope trace("SetInvisibleAttributes");
  m_breakByLayer = value;
}

void CKv2017::SetJSUnicode() {
  TraceScope trace("SetInvisibleAttributes");
  m_jsUnicode = true;
}

int CKv2017::SetDPI(int value) {
  PrintMessage("DPI", value);
  m_dpi = value;
  return 0;
}

int CKv2017::SetZoomExtents() {
  m_zoomExtents = true;
  return 0;
}

void CKv2017::SetInvisibleAttributes(int mode) {
  TraceScope trace("SetInvisibleAttributes");
  InvisibleAttributesOn = mode != 0;
}

int CKv2017::SetListViews() {
  m_listViews = true;
  return 0;
}

void CKv2017::SetSvgTolerance(double value) {
  m_svgTolerance = value;
  m_svgToleranceGiven = true;
}

void CKv2017::SetNetwork() { EngineNetworkFlag = true; }

void CKv2017::SetPageNumber(int value) {
  TraceScope trace("SetPageNumber");
  m_pageNumber = value;
}
