// What a program does with a drawing a reader made, for the fuzz targets: walk the layouts and
// every block, and ask each entity about itself (extents, layer, line type, extended data; the
// points, area and samples of a curve; the loops of a hatch). Nothing of it may crash or hang.
#pragma once

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"

inline void UseEntity(OdDbEntity* ent) {
  OdGeExtents3d ext;
  ent->getGeomExtents(ext);
  ent->layer();
  ent->linetype();
  ent->xData();
  if (OdDbCurve* c = OdDbCurve::cast(ent).get()) {
    double area;
    c->getArea(area);
    OdGePoint3d p;
    c->getStartPoint(p);
    c->getEndPoint(p);
    OdGePoint3dArray points;
    c->getSamplePoints(0, points);
  }
  if (OdDbHatch* h = OdDbHatch::cast(ent).get())
    for (int i = 0; i < h->numLoops(); ++i) {
      OdDbHatch::EdgeArray edges;
      h->getLoopAt(i, edges);
    }
}

inline void UseDrawing(OdDbDatabase* db) {
  OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject().get());
  if (!layouts.isNull())
    for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
      OdDbLayoutPtr layout = OdDbLayout::cast(it->getObject().get());
      if (!layout.isNull()) layout->getViewportArray();
    }
  OdDbBlockTablePtr blocks = OdDbBlockTable::cast(db->getBlockTableId().openObject().get());
  if (blocks.isNull()) return;
  for (OdDbSymbolTableIteratorPtr b = blocks->newIterator(); !b->done(); b->step()) {
    OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(b->getRecordId().openObject().get());
    if (btr.isNull()) continue;
    for (OdDbObjectIteratorPtr e = btr->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr ent = OdDbEntity::cast(e->entity().get());
      if (!ent.isNull()) UseEntity(ent);
    }
  }
}
