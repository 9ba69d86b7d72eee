// A drawing built in code for tests of its vectorization: tables, blocks, and model space drawn
// into a recording device.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DbBlockReference.h"
#include "DbBlockTableRecord.h"
#include "DbCurve.h"
#include "DbHatch.h"
#include "DbRasterImage.h"
#include "ExHostAppServices.h"
#include "DbHostAppServices.h"
#include "DbLayout.h"
#include "DbPolyline.h"
#include "DbTables.h"
#include "DbText.h"
#include "DbViewport.h"
#include "GsDbDraw.h"
#include "GsDbLayout.h"
#include "GsRecordingDevice.h"

namespace dbtest {

using Kind = OdGsRecordedPrimitive::Kind;
inline OdGePoint3d P(double x, double y, double z = 0) { return OdGePoint3d(x, y, z); }

struct Drawing {
  OdStaticRxObject<OdDbHostAppServices> services;
  OdDbDatabasePtr db = services.createDatabase(true, OdDb::kEnglish);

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
  // A viewport on paper space: its centre and size on the sheet, and the model point it centres.
  OdDbObjectId addViewport(const OdGePoint3d& center, double w, double h, const OdGePoint2d& viewCenter,
                           double viewHeight) {
    OdDbViewportPtr vp = OdDbViewport::createObject();
    vp->setCenterPoint(center);
    vp->setWidth(w);
    vp->setHeight(h);
    vp->setViewCenter(viewCenter);
    vp->setViewHeight(viewHeight);
    return append(db->getPaperSpaceId(), vp);
  }

  // Vectorizes model space into a recording device whose output is the world.
  std::vector<OdGsRecordedPrimitive> draw(bool simplify = false,
                                          const std::function<void(OdGiContextForDbDatabase&)>& setup = {}) {
    auto ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    if (setup) setup(*ctx);
    auto dev = OdGsRecordingDevice::createObject();
    dev->setSimplify(simplify);
    dev->setSimplifierDeviation(1e-4);
    OdGsLayoutHelperPtr h = OdDbGsManager::setupModelView(db->findLayoutNamed(L"Model"), dev.get(), ctx.get());
    h->onSize(OdGsDCRect(0, 1000, 0, 1000));
    h->update();
    return dev->primitives();
  }
};

// A drawing of the test data read from its DXF file, with model space drawn into a recording
// device.
struct DrawnFixture {
  OdDbDatabasePtr db;
  OdSmartPtr<OdGsRecordingDevice> dev = OdGsRecordingDevice::createObject();
  explicit DrawnFixture(const char* name) {
    static OdStaticRxObject<ExHostAppServices> services;
    db = services.readFile(OdString((std::string(KV_TEST_DATA_DIR "/gs/") + name).c_str()));
    auto ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    OdGsLayoutHelperPtr h = OdDbGsManager::setupModelView(db->findLayoutNamed(L"Model"), dev.get(), ctx.get());
    h->onSize(OdGsDCRect(0, 1000, 0, 1000));
    h->update();
  }
};

inline std::vector<const OdGsRecordedPrimitive*> ofKind(const std::vector<OdGsRecordedPrimitive>& v, Kind k) {
  std::vector<const OdGsRecordedPrimitive*> out;
  for (const auto& p : v)
    if (p.kind == k) out.push_back(&p);
  return out;
}

}  // namespace dbtest
