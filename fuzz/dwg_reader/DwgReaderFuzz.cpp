// Feeds arbitrary bytes to the DWG reader, plain and recovering. A reading may end in OdError
// (bad input); anything else (a crash, a sanitizer report, a hang, another exception) is a
// fault. What recovery makes of smaller inputs is written as DXF and must read again (for the
// large sample drawings that would take most of the time the fuzzer has).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "DbBlockReference.h"
#include "DbBlockTableRecord.h"
#include "DbCurve.h"
#include "DbDictionary.h"
#include "DbHatch.h"
#include "DbLayout.h"
#include "DwgReader.h"
#include "DxfReader.h"
#include "DxfWriter.h"
#include "OdCharMapper.h"

namespace {

// What a program does with a drawing it has read: walk the layouts, the blocks they refer to
// and their entities, and ask them about themselves.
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
      if (OdDbBlockReference* ref = OdDbBlockReference::cast(ent).get())
        for (OdDbObjectIteratorPtr a = ref->attributeIterator(); !a->done(); a->step()) a->entity();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    OdDbDatabasePtr db(new OdDbDatabase);
    OdDwgReader::read(db, data, size);
    use(db);
  } catch (const OdError&) {
    // Bad input, reported as it should be.
  }
  OdDbDatabasePtr recovered(new OdDbDatabase);
  try {
    OdDbAuditInfo audit;
    OdDwgReader::read(recovered, data, size, &audit);
    use(recovered);
  } catch (const OdError&) {
    return 0;  // nothing usable
  }
  if (size > 256 * 1024) return 0;
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  try {
    OdDxfWriter::write(recovered, out, OdDb::vAC32, false);
  } catch (const OdError&) {
    return 0;
  }
  try {
    OdDbDatabasePtr again(new OdDbDatabase);
    OdDxfReader::read(again, out->data().data(), out->data().size());
    use(again);
  } catch (const OdError& e) {
    std::fprintf(stderr, "a recovered drawing written as DXF does not read again: %s\n",
                 OdCharMapper::wideToUtf8(e.description()).c_str());
    __builtin_trap();
  }
  return 0;
}
