// Geo-location markers: block references on layer "GPS_MARKERS" whose attributes hold a
// latitude,longitude pair relate the drawing's coordinates to geographic ones.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "engine/Kv2017.h"
#include "engine/PreprocessSteps.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbText.h"
#include "log/Messages.h"
#include "translate/TRANS_BASE2.h"
#include "translate/TransDatabase.h"

namespace {

// A piece of a pair as a number: leading blanks skipped, reading ends at the first character
// that cannot continue the number; a piece that does not begin with one is an error.
double PieceNumber(const std::string& piece) {
  const char* start = piece.c_str();
  while (*start == ' ') ++start;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  if (end == start) throw std::invalid_argument("not a number: " + piece);
  return value;
}

struct GeoRange {
  bool first = true;
  double minFirst = 0, maxFirst = 0, minSecond = 0, maxSecond = 0;
  OdGeExtents3d box;

  void AddPosition(const OdGePoint3d& p) {
    if (first) box = OdGeExtents3d(p, p);
    else box.addPoint(p);
  }
  void AddPair(double a, double b) {
    if (first) {
      minFirst = maxFirst = a;
      minSecond = maxSecond = b;
      first = false;
      return;
    }
    minFirst = std::min(minFirst, a);
    maxFirst = std::max(maxFirst, a);
    minSecond = std::min(minSecond, b);
    maxSecond = std::max(maxSecond, b);
  }
};

// A scale of a range over a span; 0 when the markers do not spread along that axis.
double Scale(double range, double span) { return span != 0.0 ? range / span : 0.0; }

}  // namespace

int CKv2017::ProcessGeoData() {
  TraceScope trace("ProcessGeoData");
  if (m_kit.Database.isNull()) return 0;
  OdDbDatabase* database = m_kit.Database.get();
  {
    OdDbSymbolTablePtr layers = database->getLayerTableId().safeOpenObject();
    if (!layers->has(OdString(L"GPS_MARKERS"))) return 0;
  }
  GeoRange range;
  OdDbBlockTableRecordPtr modelSpace = OpenModelSpace(database, OdDb::kForRead);
  for (OdDbObjectIteratorPtr it = modelSpace->newIterator(); !it->done(); it->step()) {
    try {
      OdDbEntityPtr entity = it->objectId().safeOpenObject();
      if (!IsExactly<OdDbBlockReference>(entity.get()) || entity->layer().iCompare(L"GPS_MARKERS") != 0) continue;
      auto* marker = static_cast<OdDbBlockReference*>(entity.get());
      range.AddPosition(marker->position());
      for (OdDbObjectIteratorPtr a = marker->attributeIterator(); !a->done(); a->step()) {
        OdDbObjectPtr object = a->objectId().safeOpenObject();
        auto* attribute = dynamic_cast<OdDbText*>(object.get());
        if (!attribute) continue;
        std::vector<std::string> pieces;
        SplitByChar(ToAsciiString(attribute->textString(), OdString(L"\\u"), OdString()), pieces, ',');
        if (pieces.size() != 2) continue;
        const double latitude = PieceNumber(pieces[0]);
        const double longitude = PieceNumber(pieces[1]);
        range.AddPair(latitude, longitude);
      }
    } catch (...) {
      // This marker ends here; what it gave so far stays.
    }
  }
  // Without a coordinate pair the markers say nothing about the drawing's location.
  if (range.first || !m_writer) return 0;
  const OdGePoint3d& lo = range.box.minPoint();
  const OdGePoint3d& hi = range.box.maxPoint();
  m_writer->SetGeoData(range.maxFirst, range.minSecond, range.minFirst, range.maxSecond,
                       Scale(range.maxSecond - range.minSecond, hi.x - lo.x),
                       Scale(range.maxFirst - range.minFirst, hi.y - lo.y), range.box);
  return 0;
}
