// Drawings built in code and vectorized through the kit's graphics system into the device, which
// feeds a DeviceWriter.
#pragma once

#include <cmath>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "tests/device/DeviceTestSupport.h"
#include "device/ExGsSimpleDevice.h"
#include "device/ExSimpleView.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gs/GsDbLayout.h"
#include "tests/kit_db/DbBuildSupport.h"

// The drawing state of a device of the program.
inline DeviceState& StateOf(const OdGsDevicePtr& device) { return static_cast<ExGsSimpleDevice*>(device.get())->state(); }

// The view the device created last (null when there is none).
inline ExSimpleView* LastView(const OdGsDevicePtr& device) {
  auto* simple = dynamic_cast<ExGsSimpleDevice*>(device.get());
  return simple ? simple->state().CurrentView : nullptr;
}

inline OdGePoint3d P(double x, double y, double z = 0) { return OdGePoint3d(x, y, z); }

struct TestDrawing : DbBuiltDrawing {
  TestDrawing() : DbBuiltDrawing(OdDb::kMetric) {}

  // What every conversion's device is created with: the run's settings, and the extents of the
  // spaces, which the devices grow from one conversion to the next as the engine's would.
  DeviceSettings Settings;
  SpaceExtents Spaces;

  OdDbObjectId line(double x1, double y1, double x2, double y2, OdDbObjectId layer = OdDbObjectId(),
                    OdDbObjectId block = OdDbObjectId()) {
    OdDbLinePtr l = OdDbLine::createObject();
    l->setStartPoint(P(x1, y1));
    l->setEndPoint(P(x2, y2));
    if (!layer.isNull()) l->setLayer(layer);
    return append(block.isNull() ? model() : block, l);
  }

  // Vectorizes model space (or a layout) into a new device of size x size units feeding the
  // writer; the device (and with it the views) lives as long as the caller keeps it.
  OdGsDevicePtr convert(DeviceWriter& writer, const OdString& layout = OdString(L"Model"), long size = 1000) {
    auto ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    OdGsDevicePtr device = CreateSimpleDevice(1, &writer, Settings, &Spaces);
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(db->findLayoutNamed(layout), device.get(), ctx.get());
    helper->onSize(OdGsDCRect(0, size, 0, size));
    // Model space is seen whole, as the engine's set-up zooms it to its extents.
    if (layout == OdString(L"Model")) {
      OdGeExtents3d box;
      OdDbObjectPtr ms = model().openObject();
      // Entities the kit does not draw yet give no extents: then a wide window.
      if (odgsGeomExtents(ms.get(), box) != eOk || !box.isValidExtents()) box.set(P(-500, -500), P(500, 500));
      {
        const double margin = std::max(box.maxPoint().x - box.minPoint().x, box.maxPoint().y - box.minPoint().y) / 4 + 1;
        box.expandBy(OdGeVector3d(margin, margin, 0));
        box.expandBy(OdGeVector3d(-margin, -margin, 0));
        helper->activeView()->zoomExtents(box.minPoint(), box.maxPoint());
      }
    }
    helper->update();
    return device;
  }
};
