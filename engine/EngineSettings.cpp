// The engine's settings: the setters the run driver calls with the parameter values, and the
// getters the conversion steps read.
#include "EngineState.h"
#include "Kv2017.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "device/DeviceState.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "svg/SvgShared.h"

namespace {

// Appends a list text to the stored one (";" between).
void AppendListText(OdString& stored, const OdString& text) {
  if (!stored.isEmpty()) stored += L";";
  stored += text;
}

// Splits a list text in its escaped form at ";" into names, with a "$"-to-"_" copy after every
// name holding a "$". The names are appended; readers only ask whether a name is present.
void SplitEscapedNames(std::vector<std::string>& names, const OdString& text) {
  SplitAnyOf(names, ToAsciiString(text, OdString(L"\\u"), OdString()), ";", true);
}

}  // namespace

// ---- Names, paths and texts ----------------------------------------------------------------------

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

int CKv2017::SetCSVName(const char* name) {
  TraceScope trace("SetCSVName");
  VerboseMessage("CSV File Name", name ? name : "");
  m_csvName = Utf8ToOdString(name ? name : "");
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

int CKv2017::SetLayoutName(const char* name) { return SetLayoutName(Utf8ToOdString(name ? name : "")); }

int CKv2017::SetViewName(const OdString& name) {
  m_viewName = name;
  return 0;
}

int CKv2017::SetViewName(const char* name) { return SetViewName(Utf8ToOdString(name ? name : "")); }

void CKv2017::SetDefaultFont(const OdString& font) { m_defaultFont = OdAnsiString(font); }

void CKv2017::SetDefaultItalicFont(const OdString& font) { m_defaultItalicFont = OdAnsiString(font); }

void CKv2017::SetBlankAttributes(const OdString& text) {
  TraceScope trace("SetBlankAttributes");
  m_blankAttributes = text;
}

// ---- Layer, block and attribute lists --------------------------------------------------------------

void CKv2017::SetRoomLayers(const OdString& text) {
  m_roomLayers = text;
  EngineRoomLayersGiven = true;
}

void CKv2017::SetAttributeLayers(const OdString& text) {
  PrintMessage("ALayer", text);
  m_attributeLayers = text;
}

int CKv2017::SetHandleLayers(const OdString& text) {
  m_handleLayers = text;
  return 0;
}

void CKv2017::SetBlocksOff(const OdString& text) {
  TraceScope trace("SetBlocksOff");
  AppendListText(m_blocksOff, text);
}

void CKv2017::SetBlocksOffVector(const OdString& text) {
  TraceScope trace("SetBlocksOffVector");
  const size_t before = BlocksOffNames.size();
  SplitEscapedNames(BlocksOffNames, text);
  // The drawing device keeps the same names in its own list.
  for (size_t i = before; i < BlocksOffNames.size(); ++i) BlocksOffList.append(OdString(BlocksOffNames[i].c_str()));
}

void CKv2017::SetOffLayers(const OdString& text) {
  TraceScope trace("SetOffLayers");
  AppendListText(m_offLayers, text);
  SplitEscapedNames(m_offLayerNames, m_offLayers);
}

void CKv2017::SetOnLayers(const OdString& text) {
  TraceScope trace("SetOnLayers");
  AppendListText(m_onLayers, text);
  SplitEscapedNames(m_onLayerNames, m_onLayers);
}

void CKv2017::SetPartOffLayers(const OdString& text) {
  TraceScope trace("SetPartOffLayers");
  AppendListText(m_partOffLayers, text);
  SplitEscapedNames(m_partOffLayerNames, m_partOffLayers);
}

void CKv2017::SetPartOnLayers(const OdString& text) {
  TraceScope trace("SetPartOnLayers");
  AppendListText(m_partOnLayers, text);
  SplitEscapedNames(m_partOnLayerNames, m_partOnLayers);
}

int CKv2017::SetBlockName(const OdString& text) {
  TraceScope trace("SetBlockName");
  m_blockName = text;
  SplitList(BlockNameList, text, OdString(L";"));
  return 0;
}

int CKv2017::SetBlockNameLayer(const OdString& text) {
  TraceScope trace("SetBlockNameLayer");
  m_blockNameLayer = text;
  SplitList(m_blockNameLayerList, text, OdString(L";"), true);
  return 0;
}

int CKv2017::SetAttributeKey(const OdString& text) {
  TraceScope trace("SetAttributeKey");
  m_attributeKey = text;
  SplitList(AttributeKeyList, text, OdString(L";"));
  return 0;
}

int CKv2017::SetAttributeName(const OdString& text) {
  TraceScope trace("SetAttributeName");
  AttributeNameText = text;
  SplitList(AttributeNameList, text, OdString(L";"));
  return 0;
}

bool CKv2017::HasAttributeNames() const { return !AttributeNameList.isEmpty(); }

int CKv2017::SetSolidHatch(const OdString& text) {
  TraceScope trace("SetSolidHatch");
  AppendListText(m_solidHatch, text);
  m_solidHatch.makeUpper();
  SplitList(m_solidHatchList, m_solidHatch, OdString(L";"), true);
  return 0;
}

int CKv2017::SetOutputLayerOff(const OdString& name) {
  TraceScope trace("SetOutputLayerOff");
  for (const OdString& held : m_outputLayersOff)
    if (held == name) return 0;
  m_outputLayersOff.append(name);
  return 0;
}

// ---- Switches ------------------------------------------------------------------------------------

void CKv2017::SetInvisibleAttributes(int mode) {
  TraceScope trace("SetInvisibleAttributes");
  InvisibleAttributesOn = mode != 0;
}

bool CKv2017::GetInvisibleAttributes() const { return InvisibleAttributesOn; }

void CKv2017::SetJSUnicode() {
  TraceScope trace("SetJSUnicode");
  m_jsUnicode = true;
}

void CKv2017::SetPostfix() {
  TraceScope trace("SetPostfix");
  m_postfix = true;
}

void CKv2017::SetBreakByLayer(int value) {
  TraceScope trace("SetBreakByLayer");
  m_breakByLayer = value != 0;
}

int CKv2017::SetRepositoryMode() {
  m_repositoryMode = true;
  return 0;
}

int CKv2017::SetListViews() {
  m_listViews = true;
  return 0;
}

int CKv2017::SetIncludeAllLayers() {
  EngineIncludeAllLayers = true;
  return 0;
}

bool CKv2017::GetIncludeAllLayers() const { return EngineIncludeAllLayers; }

void CKv2017::SetRasterSvgz(int value) {
  m_rasterSvg = value != 0;
  m_rasterSvgz = value != 0;
}

int CKv2017::SetAutoTrim(bool value) {
  m_autoTrim = value;
  return 0;
}

int CKv2017::SetCSVOutput() {
  m_csvOutput = true;
  return 0;
}

int CKv2017::SetTextScaling(bool value) {
  m_textScaling = value;
  return 0;
}

int CKv2017::SetZoomExtents() {
  m_zoomExtents = true;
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

void CKv2017::SetVerbose(int value) { VerboseFlag = value != 0; }

void CKv2017::SetNetwork() { EngineNetworkFlag = true; }

// ---- Numbers, codes and sizes ------------------------------------------------------------------------

void CKv2017::SetPageNumber(int value) {
  TraceScope trace("SetPageNumber");
  m_pageNumber = value;
}

int CKv2017::SetSpaceMode(int value) {
  m_spaceMode = value;
  return 0;
}

int CKv2017::SetVersion(int value) {
  m_version = value;
  return 0;
}

int CKv2017::SetOutputFormat(int code) {
  m_outputFormat = code;
  return 0;
}

int CKv2017::SetHeight(OdInt64 height) {
  m_requestedHeight = m_height = height;
  return 0;
}

int CKv2017::SetWidth(OdInt64 width) {
  m_requestedWidth = m_width = width;
  return 0;
}

int CKv2017::SetSize(OdInt64 size) {
  m_requestedWidth = m_requestedHeight = size;
  SetDrawingSize(size);
  return 0;
}

int CKv2017::SetBackground(int value) {
  m_background = value;
  return 0;
}

int CKv2017::SetDPI(int value) {
  PrintMessage("DPI", value);
  m_dpi = value;
  return 0;
}

int CKv2017::SetPrecision(int value) {
  m_precision = value;
  return 0;
}

int CKv2017::SetUnits(int code) {
  TraceScope trace("SetUnits");
  // Units per inch of the codes 0 to 8 (none, inch, foot, yard, mile, millimetre, centimetre,
  // metre, decimetre); miles count like inches.
  static const double kUnitsPerInch[] = {1.0, 1.0, 1.0 / 12, 1.0 / 36, 1.0, 25.4, 2.54, 0.0254, 0.254};
  m_units = code;
  if (code >= 0 && code <= 8) m_unitsPerInch = kUnitsPerInch[code];
  return 0;
}

int UnitsCodeOfInsunits(int insunits) {
  switch (insunits) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 10: return 3;
    case 14: return 8;
    default: return -1;
  }
}

void CKv2017::SetSvgTolerance(double value) {
  m_svgTolerance = value;
  m_svgToleranceGiven = true;
}

void CKv2017::SetLineWeightMinimum(double value) {
  EngineLineWeightMinimum = value;
  MinimumLineWeight = value;
}

double CKv2017::GetLineWeightMinimum() const { return EngineLineWeightMinimum; }

void CKv2017::SetLineWidthScale(double value) {
  EngineLineWidthScale = value;
  LineWidthScale = value;
}

double CKv2017::GetLineWidthScale() const { return EngineLineWidthScale; }

void CKv2017::SetBoundingBox(double minX, double minY, double maxX, double maxY) {
  BoundingBoxSet(m_boundingBox, minX, minY, maxX, maxY);
}

bool CKv2017::RecalculateDWGExtents(OdGeExtents3d& target, const OdGeExtents3d& reference,
                                    const OdGeExtents3d& content) {
  TraceScope trace("RecalculateDWGExtents");
  if (!target.isValidExtents() || !reference.isValidExtents() || !content.isValidExtents()) return false;
  const double refWidth = reference.maxPoint().x - reference.minPoint().x;
  const double refHeight = reference.maxPoint().y - reference.minPoint().y;
  // A reference box without width or height gives no proportion to widen by.
  if (!(refWidth > 0.0) || !(refHeight > 0.0)) return false;
  const double sx = (target.maxPoint().x - target.minPoint().x) / refWidth;
  const double sy = (target.maxPoint().y - target.minPoint().y) / refHeight;
  const double dx0 = content.minPoint().x - reference.minPoint().x;
  const double dx1 = content.maxPoint().x - reference.maxPoint().x;
  const double dy0 = content.minPoint().y - reference.minPoint().y;
  const double dy1 = content.maxPoint().y - reference.maxPoint().y;
  const double minX = dx0 >= 0 ? target.minPoint().x : target.minPoint().x + sx * dx0;
  const double maxX = dx1 <= 0 ? target.maxPoint().x : target.maxPoint().x + sx * dx1;
  const double minY = dy0 >= 0 ? target.minPoint().y : target.minPoint().y + sy * dy0;
  const double maxY = dy1 <= 0 ? target.maxPoint().y : target.maxPoint().y + sy * dy1;
  target.set(OdGePoint3d(minX, minY, 0), OdGePoint3d(maxX, maxY, 0));
  return true;
}
