// Shared steps of the importers that fill a database.
#include "kit/db/DbImportSupport.h"

#include <cmath>
#include <cwchar>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbViewport.h"

OdString odDbValidSymbolName(const std::wstring& name, const OdChar* fallback) {
  std::wstring n;
  // Each forbidden or control character becomes one "_", so "A/B:1" gives "A_B_1". This comes
  // before the trimming, so a tab at the end stays as "_" while blanks go.
  for (wchar_t c : name) n.push_back(c < 32 || std::wcschr(L"<>/\\\":;?*|=`,", c) ? L'_' : c);
  while (!n.empty() && n.back() == L' ') n.pop_back();
  while (!n.empty() && n.front() == L' ') n.erase(n.begin());
  if (n.size() > 255) n.resize(255);
  // A name of blanks alone ends up here as empty. The fallback is returned unchecked, so the
  // caller must pass a valid one.
  return n.empty() ? OdString(fallback) : OdString(n.c_str());
}

OdDbObjectId odDbLayerNamed(OdDbDatabase* db, const OdString& name) {
  OdDbLayerTablePtr table = db->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  OdDbObjectId id = table->getAt(name);
  if (!id.isNull()) return id;
  OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
  layer->setName(name);
  return table->add(layer);
}

OdDbObjectId odDbTextStyleFor(OdDbDatabase* db, const OdString& name, const OdString& typeface, bool bold,
                              bool italic) {
  OdDbTextStyleTablePtr table = db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
  // An existing style wins whatever its font: typeface, bold and italic are then ignored, so
  // different fonts need different names.
  OdDbObjectId id = table->getAt(name);
  if (!id.isNull()) return id;
  OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
  style->setName(name);
  if (typeface.getLength() > 4 && typeface.right(4).iCompare(L".shx") == 0) style->setFileName(typeface);
  else style->setFont(typeface, bold, italic, 0, 0);
  return table->add(style);
}

OdDbObjectId odDbAddImageDefinition(OdDbDatabase* db, const OdGiRasterImage* picture, const OdChar* prefix) {
  OdDbDictionaryPtr dict =
      OdDbDictionary::cast(db->getNamedDictionaryId(L"ACAD_IMAGE_DICT", true).safeOpenObject(OdDb::kForWrite).get());
  OdSmartPtr<OdDbRasterImageDef> def = OdDbRasterImageDef::createObject();
  def->setImage(picture);
  OdString name;
  // Counting starts after the present number of entries, which is normally free at once. The loop
  // covers gaps: with img1 and img3 left, it tries img3, finds it taken and uses img4.
  for (int n = static_cast<int>(dict->numEntries()) + 1;; ++n) {
    name.format(L"%ls%d", prefix, n);
    if (!dict->has(name)) break;
  }
  return dict->setAt(name, def.get());
}

// Works in hundredths of a millimetre, the unit of the enum values: 0.27 gives 27, which is 2 from
// 25 and 3 from 30, so 25 is chosen. The sign is ignored, a tie keeps the thinner weight, and
// widths above 2.11 give 211.
OdDb::LineWeight odDbNearestLineWeight(double millimetres) {
  static const int weights[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  double hundredths = std::fabs(millimetres) * 100;
  int best = 0;
  for (int w : weights)
    if (std::fabs(w - hundredths) < std::fabs(best - hundredths)) best = w;
  return static_cast<OdDb::LineWeight>(best);
}

void odDbAddSheetViewport(OdDbDatabase* db, OdDbObjectId layoutBlock, double w, double h) {
  OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(layoutBlock.safeOpenObject(OdDb::kForWrite).get());
  OdSmartPtr<OdDbViewport> sheet = OdDbViewport::createObject();
  sheet->setDatabaseDefaults(db);
  btr->appendOdDbEntity(sheet);
  sheet->setCenterPoint(OdGePoint3d(w / 2, h / 2, 0));
  sheet->setWidth(w);
  sheet->setHeight(h);
  // The view has the same centre and height as the viewport, so the sheet shows at 1:1: for 420 by
  // 297 both are centred on (210, 148.5).
  sheet->setViewCenter(OdGePoint2d(w / 2, h / 2));
  sheet->setViewHeight(h);
  sheet->setOn();
}
