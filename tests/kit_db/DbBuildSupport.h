// A drawing built in code for tests: a database of the kit's host services with helpers that
// add layers, line types and blocks and append entities.
#pragma once

#include <cmath>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbTables.h"

// Creates a fresh database in its constructor and fills it through helpers that open the table or
// block for writing, build a record, name it and add it. The ids they return link the steps: a
// block id from addBlock, or the one from model(), tells append where an entity goes.
struct DbBuiltDrawing {
  explicit DbBuiltDrawing(OdDb::MeasurementValue measurement) : db(services.createDatabase(true, measurement)) {}

  // Must stay declared before db: members are built in this order, and the constructor calls
  // services to create db. Destruction runs backwards, so the services also outlast it.
  OdStaticRxObject<OdDbHostAppServices> services;
  OdDbDatabasePtr db;

  OdDbObjectId addLayer(const OdString& name, OdInt16 color) {
    OdDbLayerTablePtr layers = db->getLayerTableId().safeOpenObject(OdDb::kForWrite);
    OdDbLayerTableRecordPtr rec = OdDbLayerTableRecord::createObject();
    rec->setName(name);
    rec->setColorIndex(color);
    return layers->add(rec);
  }
  OdDbObjectId addLinetype(const OdString& name, std::vector<double> dashes) {
    OdDbLinetypeTablePtr table = db->getLinetypeTableId().safeOpenObject(OdDb::kForWrite);
    OdDbLinetypeTableRecordPtr rec = OdDbLinetypeTableRecord::createObject();
    rec->setName(name);
    rec->setNumDashes(static_cast<int>(dashes.size()));
    double len = 0;
    for (size_t i = 0; i < dashes.size(); ++i) {
      rec->setDashLengthAt(static_cast<int>(i), dashes[i]);
      // Signs are dropped because gaps count towards the length too: 0.5 and -0.25 give 0.75. An
      // empty list leaves it at 0.
      len += std::fabs(dashes[i]);
    }
    rec->setPatternLength(len);
    return table->add(rec);
  }
  OdDbObjectId addBlock(const OdString& name) {
    OdDbBlockTablePtr table = db->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    OdDbBlockTableRecordPtr rec = OdDbBlockTableRecord::createObject();
    rec->setName(name);
    return table->add(rec);
  }
  OdDbObjectId append(OdDbObjectId block, OdDbEntity* e) {
    OdDbBlockTableRecordPtr btr = block.safeOpenObject(OdDb::kForWrite);
    return btr->appendOdDbEntity(e);
  }
  OdDbObjectId model() const { return db->getModelSpaceId(); }
};
