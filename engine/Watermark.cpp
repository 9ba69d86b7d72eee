// The customer watermark: a text written into the drawing itself, on layer "fdsWatermarks",
// before a view is vectorized.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/DatabaseEdits.h"
#include "engine/Kv2017.h"
#include "common/StringUtils.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbSolid.h"
#include "log/Messages.h"

namespace {

const OdString kModelSpaceView(L"ModelSpace");
const OdString kLastSavedView(L"Last Saved View");

bool IsModelView(const OdString& view) {
  return view.iCompare(kModelSpaceView) == 0 || view.iCompare(kLastSavedView) == 0;
}

// The leading number of a text (0 when it has none).
double LeadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The local time now in the format, at most 80 characters.
OdString Now(const char* format) {
  char buffer[81] = {0};
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  std::strftime(buffer, sizeof buffer - 1, format, &local);
  return OdString(buffer);
}

// Replaces every occurrence of the first kind of date or time placeholder the text holds.
void ReplaceDatePlaceholders(OdString& text) {
  static const struct {
    const wchar_t* placeholder;
    const char* format;
  } kinds[] = {{L"%%%sysdate%%%", "%d-%b-%Y"},
               {L"%%%systime%%%", "%d-%b-%Y  %H:%M:%S"},
               {L"$$$sysdate$$$", "%d-%b-%Y"},
               {L"$$$systime$$$", "%d-%b-%Y  %H:%M:%S"}};
  for (const auto& kind : kinds) {
    if (text.find(kind.placeholder) < 0) continue;
    text.replace(kind.placeholder, Now(kind.format).c_str());
    return;
  }
}

}  // namespace

// The colour index of a "r,g,b" text (brackets allowed): the nearest palette entry, the lower
// index on a tie; 7 when the text does not hold three numbers in 0..255.
int WatermarkColorIndex(const std::string& rgbText, const ODCOLORREF* palette, int count) {
  std::string text = rgbText;
  ReplaceChar(text, '(', ' ');
  ReplaceChar(text, ')', ' ');
  std::vector<std::string> pieces;
  SplitByChar(text, pieces, ',');
  if (pieces.size() != 3) return 7;
  long rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = std::strtol(pieces[static_cast<size_t>(i)].c_str(), nullptr, 10);
  for (long v : rgb) {
    if (v < 0 || v > 255) {
      PrintMessage("Error in wm_rgb", text);
      return 7;
    }
  }
  int best = 7;
  long bestDistance = -1;
  for (int i = 0; palette && i < count; ++i) {
    const long dr = ODGETRED(palette[i]) - rgb[0], dg = ODGETGREEN(palette[i]) - rgb[1],
               db = ODGETBLUE(palette[i]) - rgb[2];
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

int CKv2017::ProcessCustomerWatermark(OdDbDatabasePtr database, const OdString& viewName) {
  TraceScope trace("ProcessCustomerWatermark");
  if (m_options.WatermarkContents.isEmpty() || database.isNull()) return 0;
  // The text of the view before goes: a model-space watermark of the last saved view would
  // otherwise show again, overlapping, in the model-space view and in the layouts' viewports.
  if (!m_watermarkId.isNull()) {
    if (m_watermarkId.isValid() && !m_watermarkId.isErased()) {
      OdDbObjectPtr previous = m_watermarkId.openObject(OdDb::kForWrite);
      if (!previous.isNull()) previous->erase();
    }
    m_watermarkId = OdDbObjectId();
  }
  const bool noLayout = m_options.WatermarkLayout.empty();
  if (noLayout ? !IsModelView(viewName) : viewName.iCompare(OdString(m_options.WatermarkLayout.c_str())) != 0) return 0;
  VerboseMessage("Processing Watermark");

  OdString text = m_options.WatermarkContents;
  const double height = m_options.WatermarkSize > 0 ? m_options.WatermarkSize : 10.0;
  double x = LeadingNumber(m_options.WatermarkX), y = LeadingNumber(m_options.WatermarkY);
  if (m_options.WatermarkAnchor.empty()) {
    if (m_options.WatermarkX.find('%') != std::string::npos || m_options.WatermarkY.find('%') != std::string::npos)
      text = OdString(L"%% USE PERCENT %%") + text;
  } else {
    const OdDbObjectId anchor = database->getOdDbObjectId(OdDbHandle(m_options.WatermarkAnchor.c_str()), false);
    if (!anchor.isValid()) return 0;
    OdDbObjectPtr object = anchor.safeOpenObject();
    if (auto* point = dynamic_cast<OdDbPoint*>(object.get())) {
      x += point->position().x;
      y += point->position().y;
    } else if (auto* line = dynamic_cast<OdDbLine*>(object.get())) {
      x += std::min(line->startPoint().x, line->endPoint().x);
      y += std::min(line->startPoint().y, line->endPoint().y);
    } else {
      return 0;
    }
  }
  const OdGePoint3d position(x, y, 0.0);
  ReplaceDatePlaceholders(text);

  const std::string style = m_options.WatermarkTextStyle.empty() ? std::string(m_defaultFont.c_str()) : m_options.WatermarkTextStyle;
  int color = 7;
  if (m_options.WatermarkRGB.empty()) {
    if (m_options.WatermarkColor >= 1 && m_options.WatermarkColor <= 255) color = m_options.WatermarkColor;
  } else {
    color = WatermarkColorIndex(m_options.WatermarkRGB, m_palette, m_paletteCount);
  }
  text.replace(L"/P", L"\\P");

  const OdDbObjectId target =
      noLayout && IsModelView(viewName) ? database->getModelSpaceId() : database->getActiveLayoutBTRId();
  OdDbBlockTableRecordPtr block = target.safeOpenObject(OdDb::kForWrite);
  const OdDbObjectId styleId = getStyle(database.get(), style.c_str());
  const OdDbObjectId layer = getLayerByName(database.get(), "fdsWatermarks");
  if (text.find(L"\\P") >= 0)
    m_watermarkId = addMTextEnt(block.get(), position, text, height, layer, color, styleId, m_options.WatermarkAngle, 0, 1);
  else
    m_watermarkId =
        addTextEnt(block.get(), position, position, text, height, layer, color, m_options.WatermarkAngle, 0.0, 1.0, styleId, 0, 1);
  return 0;
}
