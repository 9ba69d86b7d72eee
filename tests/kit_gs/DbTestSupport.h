// A drawing built in code for tests of its vectorization: tables, blocks, and model space drawn
// into a recording device.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbRasterImage.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gs/GsDbLayout.h"
#include "kit/gs/GsRecordingDevice.h"
#include "tests/kit_db/DbBuildSupport.h"

namespace dbtest {

using Kind = OdGsRecordedPrimitive::Kind;
inline OdGePoint3d P(double x, double y, double z = 0) { return OdGePoint3d(x, y, z); }

struct Drawing : DbBuiltDrawing {
  Drawing() : DbBuiltDrawing(OdDb::kEnglish) {}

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
