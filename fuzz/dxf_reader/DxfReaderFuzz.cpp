// Feeds arbitrary bytes to the DXF reader. A reading may end in OdError (bad input); anything
// else (a crash, a sanitizer report, a hang, another exception) is a fault.
#include <cstddef>
#include <cstdint>

#include "DbBlockTableRecord.h"
#include "DbCurve.h"
#include "DbDictionary.h"
#include "DbHatch.h"
#include "DbLayout.h"
#include "DxfReader.h"

namespace {

// What a program does with a drawing it has read: walk the layouts and their entities and ask
// them about themselves.
void use(OdDbDatabase* db) {
  OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject().get());
  if (layouts.isNull()) return;
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdDbLayoutPtr layout = OdDbLayout::cast(it->getObject().get());
    if (layout.isNull()) continue;
    layout->getViewportArray();
    OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(layout->getBlockTableRecordId().openObject().get());
    if (btr.isNull()) continue;
    for (OdDbObjectIteratorPtr e = btr->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr ent = OdDbEntity::cast(e->entity().get());
      if (ent.isNull()) continue;
      OdGeExtents3d ext;
      ent->getGeomExtents(ext);
      ent->layer();
      ent->xData();
      if (OdDbCurve* c = OdDbCurve::cast(ent).get()) {
        double area;
        c->getArea(area);
        OdGePoint3d p;
        c->getStartPoint(p);
      }
      if (OdDbHatch* h = OdDbHatch::cast(ent).get())
        for (int i = 0; i < h->numLoops(); ++i) {
          OdDbHatch::EdgeArray edges;
          h->getLoopAt(i, edges);
        }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    OdDbDatabasePtr db(new OdDbDatabase);
    OdDxfReader::read(db, reinterpret_cast<const char*>(data), size);
    use(db);
  } catch (const OdError&) {
    // Bad input, reported as it should be.
  }
  return 0;
}
