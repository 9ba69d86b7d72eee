// Model space set-up for the conversion of one view: the layout helper of model space, the
// drawing's extents (from the header, or from the geometry where the header has none or is
// wrong), the view of the active viewport, and the page size.
#include <algorithm>
#include <cmath>

#include "engine/EntityExtents.h"
#include "engine/Kv2017.h"
#include "common/TextConversions.h"
#include "device/DeviceState.h"
#include "device/ExGsSimpleDevice.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbTables.h"
#include "kit/gs/GsAbstractViewPE.h"
#include "kit/gs/GsDbLayout.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "translate/TRANS_BASE2.h"

namespace {

// Shows the active viewport record's view in the layout helper's view of model space.
void ShowRecordView(OdGsLayoutHelper* layout, const OdDbObjectId& recordId) {
  if (!layout || !layout->activeView()) return;
  OdDbObjectPtr record = recordId.openObject();
  if (record.isNull()) return;
  OdAbstractViewPEPtr from(record);
  OdGsView* view = layout->activeView();
  OdAbstractViewPEPtr to(view);
  to->setView(view, from->target(record.get()), from->direction(record.get()), from->upVector(record.get()),
              from->fieldWidth(record.get()), from->fieldHeight(record.get()), from->isPerspective(record.get()));
}

// The extents of model space found before, as a box in the eye coordinates of the view; null
// when they were not found (the view then measures the drawing itself).
const OdGeExtents3d* EyeBox(const OdAbstractViewPEPtr& view, const OdRxObject* record, const OdGeExtents3d& world,
                            bool found, OdGeExtents3d& eye) {
  if (!found || !world.isValidExtents()) return nullptr;
  // Boxes reaching infinity (construction lines) are left to the view, which knows to skip them.
  for (double v : {world.minPoint().x, world.minPoint().y, world.maxPoint().x, world.maxPoint().y})
    if (std::fabs(v) > 1e8) return nullptr;
  eye = world;
  eye.transformBy(view->worldToEye(record));
  return &eye;
}

}  // namespace

bool CKv2017::IsModelSpaceEmpty() {
  TraceScope trace("IsModelSpaceEmpty");
  OdDbBlockTableRecordPtr block = m_kit.Database->getModelSpaceId().safeOpenObject();
  return block->newIterator()->done();
}

void CKv2017::ProcessModelSpace(const OdString& viewName) {
  TraceScope trace("ProcessModelSpace");
  OdDbDatabase* database = m_kit.Database.get();
  TRANS_BASE2* writer = m_writer;
  SetInModelSpace(true);
  if (ExGsSimpleDevice* device = m_kit.ProgramDevice()) device->SetViewIsModelSpace(true);
  database->setTILEMODE(true);
  VerboseMessage("******************* In ProcessModelSpace *********************");
  LogValue("   ViewName", viewName);
  bool headerZoom = m_zoomToHeader;
  ProcessGeoData();

  m_spaces.Boxes.push_back(OdGeExtents3d());
  m_spaces.Set.push_back(false);

  OdDbViewportTablePtr viewports = database->getViewportTableId().safeOpenObject();
  if (m_spaceMode != 0) {
    const OdDbObjectId model = database->findLayoutNamed(OdString(L"Model"));
    if (!model.isNull()) {
      VerboseMessage("   setCurrentLayout - ModelSpace");
      database->setCurrentLayout(model);
    }
    if (!viewName.isEmpty()) headerZoom = true;
  }

  VerboseMessage("    setupActiveLayoutViews");
  try {
    // The display context of the conversion is kept: it holds the plot style table.
    if (m_kit.Context.isNull() || m_kit.Context->getDatabase() != database) {
      OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
      context->setDatabase(database, true);
      m_kit.Context = context;
    }
    m_kit.Layout = OdDbGsManager::setupActiveLayoutViews(m_kit.Device.get(), m_kit.Context.get());
  } catch (const OdError& error) {
    PrintMessage("ERROR", error.description());
    m_kit.Layout.release();
    return;
  } catch (...) {
    VerboseMessage("ARRGGHHH !!!");
    m_kit.Layout.release();
    return;
  }
  VerboseMessage("    after setupActiveLayoutViews");

  VerboseMessage("    getActiveViewportId");
  const OdDbObjectId activeId = viewports->getActiveViewportId();

  VerboseMessage("    getEXTMIN/getEXTMAX");
  const OdGePoint3d extMin = database->getEXTMIN();
  const OdGePoint3d extMax = database->getEXTMAX();
  double modelWidth = extMax.x - extMin.x;
  double modelHeight = extMax.y - extMin.y;
  double boxMinX = extMin.x, boxMinY = extMin.y, boxMaxX = extMax.x, boxMaxY = extMax.y;
  if (writer) writer->SetDrawingExtents(boxMinX, boxMinY, boxMaxX, boxMaxY);
  if (modelWidth <= -2e20 || modelHeight <= -2e20) {
    headerZoom = false;
    m_zoomExtents = true;
  }

  OdGeExtents3d geometry;
  OdResult geometryResult = eOk;
  if (writer) {
    try {
      OdDbBlockTableRecordPtr model = database->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
      EntityExtents extents(database);
      // The boxes one by one are kept only to be listed under debugging; the fallback extents
      // are gathered in the same pass (a box per entity is 56 bytes, 78 MB for 1.4 million).
      const bool listBoxes = IsDebugLevel(0);
      std::vector<EntityExtents::Measured> boxes;
      OdGeExtents3d inReach;
      // The same pass measures the space as the device's views draw it, so that they need not.
      EntityExtents::Drawn drawn;
      auto* device = dynamic_cast<ExGsSimpleDevice*>(m_kit.Device.get());
      if (device) {
        extents.RememberTextBoxes(&device->TextBoxes());
        extents.RememberMTextLayouts(&device->MTextLayouts());
      }
      geometryResult = extents.OfBlock(model.get(), geometry, listBoxes ? &boxes : nullptr, device ? &drawn : nullptr,
                                       &inReach);
      if (device && drawn.known) device->SetModelSpaceExtents({database, database->handseed().value(), drawn.box});
      modelWidth = geometry.maxPoint().x - geometry.minPoint().x;
      modelHeight = geometry.maxPoint().y - geometry.minPoint().y;
      // A drawing far longer than wide (or the reverse) is taken as failed extents.
      const double longer = std::max(modelWidth, modelHeight), shorter = std::min(modelWidth, modelHeight);
      const double ratio = shorter > 0 ? longer / shorter : (longer > 0 ? HUGE_VAL : 1.0);
      if (ratio > 100) geometryResult = eInvalidExtents;
      const bool outside = geometry.minPoint().x < extMin.x || geometry.maxPoint().x > extMax.x ||
                           geometry.minPoint().y < extMin.y || geometry.maxPoint().y > extMax.y;
      if (geometryResult != eOk || outside) {
        // The boxes without block references and boxes reaching beyond EntityExtents::kReach;
        // under debugging, the boxes left out for their reach are listed.
        for (const EntityExtents::Measured& measured : boxes) {
          const OdGeExtents3d& box = measured.box;
          if (!EntityExtents::WithinReach(box) && box.isValidExtents()) {
            WriteStdoutLine(ToAsciiString(measured.cls->name(), OdString(L"\\u"), OdString()));
            WriteStdoutLine("       min x: " + std::to_string(box.minPoint().x) + "   y: " + std::to_string(box.minPoint().y));
            WriteStdoutLine("       max x: " + std::to_string(box.maxPoint().x) + "   y: " + std::to_string(box.maxPoint().y));
          }
        }
        writer->SetDrawingExtents(inReach.minPoint().x, inReach.minPoint().y, inReach.maxPoint().x, inReach.maxPoint().y);
        modelWidth = inReach.maxPoint().x - inReach.minPoint().x;
        modelHeight = inReach.maxPoint().y - inReach.minPoint().y;
      } else {
        writer->SetDrawingExtents(geometry.minPoint().x, geometry.minPoint().y, geometry.maxPoint().x,
                                  geometry.maxPoint().y);
      }
    } catch (...) {
    }
  }

  OdGsView* activeView = nullptr;
  if (m_spaceMode != 0 && !m_pageSizeSet) {
    VerboseMessage("Not LastSavedView and View Not Set");
    if (!activeId.isNull()) {
      VerboseMessage("    Zoom To Header");
      if (headerZoom) {
        VerboseMessage("    Define Layer Helper");
        activeView = m_kit.Layout->activeView();
        VerboseMessage("    Get Viewport Table");
        VerboseMessage("    Define Abstract View Pointer");
        try {
          OdDbObjectPtr record = activeId.safeOpenObject(OdDb::kForWrite);
          OdAbstractViewPEPtr view(record);
          const OdGePoint3d center = extMin + (extMax - extMin) / 2;
          view->setView(record.get(), center, OdGeVector3d::kZAxis, view->upVector(record.get()), 1.02 * modelWidth,
                        1.02 * modelHeight, false, OdGeVector2d(0, 0));
          ShowRecordView(m_kit.Layout.get(), activeId);
        } catch (...) {
        }
      } else {
        if (geometry.minPoint().x > geometry.maxPoint().x || geometry.minPoint().y > geometry.maxPoint().y)
          geometryResult = eInvalidExtents;
        VerboseMessage("    Zoom to GeomExtents");
        if (geometryResult == eOk && writer) {
          VerboseMessage("Calculate Geometric Extents");
          modelWidth = geometry.maxPoint().x - geometry.minPoint().x;
          modelHeight = geometry.maxPoint().y - geometry.minPoint().y;
          boxMinX = geometry.minPoint().x;
          boxMinY = geometry.minPoint().y;
          boxMaxX = geometry.maxPoint().x;
          boxMaxY = geometry.maxPoint().y;
          writer->SetDrawingExtents(boxMinX, boxMinY, boxMaxX, boxMaxY);
        }
        if (m_zoomExtents) {
          VerboseMessage("    Open id");
          bool zoomed = false;
          try {
            OdDbObjectPtr record = activeId.safeOpenObject(OdDb::kForWrite);
            VerboseMessage("zoomExtents");
            OdAbstractViewPEPtr view(record);
            OdGeExtents3d eye;
            zoomed = view->zoomExtents(record.get(), EyeBox(view, record.get(), geometry, geometryResult == eOk, eye), 1.02);
            if (zoomed) ShowRecordView(m_kit.Layout.get(), activeId);
          } catch (...) {
            zoomed = false;
          }
          if (!zoomed) VerboseMessage("No Valid Active Viewport");
        }
      }
    }
  } else if (!activeId.isNull()) {
    VerboseMessage("    Last Save View or View Set");
    VerboseMessage("    Open id");
    try {
      OdDbObjectPtr record = activeId.safeOpenObject(OdDb::kForWrite);
      OdAbstractViewPEPtr view(record);
      if (m_zoomExtents) {
        VerboseMessage("    ZoomToExtents");
        OdGeExtents3d eye;
        if (view->zoomExtents(record.get(), EyeBox(view, record.get(), geometry, geometryResult == eOk, eye), 1.02))
          ShowRecordView(m_kit.Layout.get(), activeId);
      }
      VerboseMessage("    Define Layer Helper");
      VerboseMessage("    Get Viewport Table");
      VerboseMessage("    Define Abstract View Pointer");
      VerboseMessage("    Define Abstract View");
      modelWidth = view->fieldWidth(record.get());
      modelHeight = view->fieldHeight(record.get());
    } catch (const OdError& error) {
      // The stored view could not be read or fitted: the extents found above stay.
      PrintMessage("ERROR", error.description());
    }
  }

  VerboseMessage("MS Width", modelWidth);
  VerboseMessage("MS Height", modelHeight);
  SetPageSize(modelWidth, modelHeight);
  if (activeView && writer) {
    const double scale = activeView->worldToDeviceMatrix().scale();
    writer->WritePageSize(modelWidth, modelHeight, scale, boxMinX, boxMinY, boxMaxX, boxMaxY);
  }
}
