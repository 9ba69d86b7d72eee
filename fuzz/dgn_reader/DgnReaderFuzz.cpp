// Feeds arbitrary bytes to the DGN V7 reader. A reading may end in OdError (no design file);
// anything else (a crash, a sanitizer report, a hang, another exception) is a fault. What the
// reader makes of the bytes must be a drawing the kit can use: every entity answers for its
// geometry, and the drawing written as DXF reads again.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "DbBlockTableRecord.h"
#include "DbCurve.h"
#include "DgnReader.h"
#include "DxfReader.h"
#include "DxfWriter.h"
#include "OdCharMapper.h"

namespace {

// What a program does with the drawing: walk every block and ask each entity about itself.
void use(OdDbDatabase* db) {
  OdDbBlockTablePtr blocks = OdDbBlockTable::cast(db->getBlockTableId().openObject().get());
  if (blocks.isNull()) return;
  for (OdDbSymbolTableIteratorPtr b = blocks->newIterator(); !b->done(); b->step()) {
    OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(b->getRecordId().openObject().get());
    if (btr.isNull()) continue;
    for (OdDbObjectIteratorPtr e = btr->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr ent = OdDbEntity::cast(e->entity().get());
      if (ent.isNull()) continue;
      OdGeExtents3d ext;
      ent->getGeomExtents(ext);
      ent->layer();
      ent->linetype();
      if (OdDbCurve* c = OdDbCurve::cast(ent).get()) {
        OdGePoint3d p;
        c->getStartPoint(p);
        c->getEndPoint(p);
        OdGePoint3dArray points;
        c->getSamplePoints(0, points);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OdDbDatabasePtr db(new OdDbDatabase);
  db->initialize();
  for (bool explode : {false, true}) {
    OdDgnReadOptions options;
    options.explodeTextNodes = explode;
    db = OdDbDatabasePtr(new OdDbDatabase);
    db->initialize();
    try {
      OdDgnReader::read(db, data, size, options);
    } catch (const OdError&) {
      return 0;  // no design file, reported as it should be
    }
    use(db);
  }
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  try {
    OdDxfWriter::write(db, out, OdDb::vAC24, false);
  } catch (const OdError& e) {
    std::fprintf(stderr, "an imported drawing cannot be written: %s\n", OdCharMapper::wideToUtf8(e.description()).c_str());
    __builtin_trap();
  }
  try {
    OdDbDatabasePtr again(new OdDbDatabase);
    OdDxfReader::read(again, out->data().data(), out->data().size());
    use(again);
  } catch (const OdError& e) {
    std::fprintf(stderr, "an imported drawing does not read again: %s\n", OdCharMapper::wideToUtf8(e.description()).c_str());
    __builtin_trap();
  }
  return 0;
}
