// The engine's working values that the run changes (layout and view names, font, black and white,
// resolution, layers switched off in the output), and the values it reads process-wide.
#include "engine/Kv2017.h"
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

bool CKv2017::GetFontPath(OdString& path) const {
  TraceScope trace("GetFontPath");
  path = m_options.FontPath;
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

// ---- Layer, block and attribute lists --------------------------------------------------------------

void CKv2017::SetRoomLayers(const OdString& text) {
  m_roomLayers = text;
}

void CKv2017::SetBlocksOffVector(const OdString& text) {
  TraceScope trace("SetBlocksOffVector");
  // The drawing device keeps the names in its list.
  std::vector<std::string> names;
  SplitEscapedNames(names, text);
  for (const std::string& name : names) m_deviceSettings.BlocksOff.append(OdString(name.c_str()));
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

bool CKv2017::HasAttributeNames() const { return !m_options.AttributeName.isEmpty(); }

int CKv2017::SetOutputLayerOff(const OdString& name) {
  TraceScope trace("SetOutputLayerOff");
  for (const OdString& held : m_outputLayersOff)
    if (held == name) return 0;
  m_outputLayersOff.append(name);
  return 0;
}

// ---- Switches ------------------------------------------------------------------------------------

bool CKv2017::GetInvisibleAttributes() const { return m_options.InvisibleAttributes != 0; }

bool CKv2017::GetIncludeAllLayers() const { return m_options.IncludeAllLayers; }

int CKv2017::SetBlackWhite(int value) {
  m_blackWhite = value != 0;
  return 0;
}

// ---- Numbers, codes and sizes ------------------------------------------------------------------------

int CKv2017::SetDPI(int value) {
  PrintMessage("DPI", value);
  m_dpi = value;
  return 0;
}

int CKv2017::SetUnits(int code) {
  TraceScope trace("SetUnits");
  m_units = code;
  if (code >= 0 && code <= 8) m_unitsPerInch = UnitsPerInchOf(code);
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

double CKv2017::GetLineWeightMinimum() const { return m_options.LineWeightMinimum; }

double CKv2017::GetLineWidthScale() const { return m_options.LineWidthScale; }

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
