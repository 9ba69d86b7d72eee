#include "DatabaseEdits.h"

#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"

OdDbObjectId getLayer(OdDbDatabase* database, const OdString& name) {
  OdDbLayerTablePtr table = database->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  OdDbObjectId id = table->getAt(name);
  if (!id.isNull()) return id;
  OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
  layer->setName(name);
  return table->add(layer);
}
