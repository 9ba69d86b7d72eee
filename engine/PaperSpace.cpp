// Paper space set-up for the conversion of one layout: the current layout, its viewports and
// their scales, the layers to thaw in them, the drawing units, the sheet's view fitted to the
// layout's contents, and the page and extents for the writer. Also the viewport given to an
// empty layout, and the emptiness tests of paper space and layouts.
#include <algorithm>
#include <cmath>

#include "engine/DatabaseEdits.h"
#include "engine/Kv2017.h"
#include "common/ProgramState.h"
#include "common/TextConversions.h"
#include "device/DeviceState.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbViewport.h"
#include "kit/gs/GsAbstractViewPE.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "translate/DrawnEntity.h"
#include "translate/TRANS_BASE2.h"

namespace {

// Serves as the scale in two cases: when none of a layout's viewport ids opens as a viewport, and
// when a viewport reports a custom scale near 25.4, the inverse of this value.
constexpr double kPerInch = 0.03937007874015748;  // 1 / 25.4

// Gives null for a null id and also for an object that is not a viewport, so callers can run it
// over a mixed entity list and test just the result.
OdDbViewportPtr OpenViewport(const OdDbObjectId& id, OdDb::OpenMode mode) {
  if (id.isNull()) return OdDbViewportPtr();
  OdDbObjectPtr object = id.openObject(mode);
  return OdDbViewport::cast(object.get());
}

// Whether the block holds an entity (erased ones skipped) that is not a viewport.
bool HasNonViewportEntity(const OdDbBlockTableRecord* block) {
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr entity = it->objectId().openObject(OdDb::kForWrite);
    if (entity.isNull() || entity->isErased()) continue;
    // Compares the exact class, so an entity of a class derived from the viewport would count as
    // content. The first such entity ends the walk.
    if (entity->isA() != OdDbViewport::desc()) return true;
  }
  return false;
}

}  // namespace

// Chooses the current layout first, because the viewports, paper units and sheet view are all read
// from it afterwards. The two early returns near the end come after the scales and units are done,
// but leave the page size and extents unwritten.
void CKv2017::ProcessPaperSpace(OdString layoutName) {
  TraceScope trace("ProcessPaperSpace");
  OdDbDatabase* database = m_kit.Database.get();
  TRANS_BASE2* writer = m_writer;
  // The writer's scales of the layout's viewports (a list of no one's without a writer).
  std::vector<double> unusedScales;
  std::vector<double>& viewportScales = writer ? writer->ViewportScales : unusedScales;
  // Cleared ahead of the early returns, so a run that stops at one of them does not keep the flag
  // of an earlier layout.
  m_pageSizeSet = false;
  // Must precede the last-saved branch, which takes the current layout as it finds it: with
  // TILEMODE off that is a paper layout rather than Model.
  database->setTILEMODE(false);
  if (layoutName.iCompare(L"Layout1") == 0) {
    // OdString::empty() clears the string, unlike the standard library's test of that name. The
    // cleared name and mode 2 lead to the default branch below, and the mode stays changed after
    // the call.
    layoutName.empty();
    m_spaceMode = 2;
  }

  OdDbObjectId layoutId;
  bool lastSaved = false;
  if (!layoutName.isEmpty()) {
    LogValue("Processing Layout", layoutName);
    layoutId = database->findLayoutNamed(DecodeUnicodeEscapes(layoutName));
  } else if (m_spaceMode != 0) {
    VerboseMessage("Paperspace Default");
    layoutId = database->findLayoutNamed(OdString(L"Layout1"));
  } else {
    VerboseMessage("Last Saved View");
    OdDbLayoutPtr current = OdDbLayout::cast(database->currentLayoutId().openObject().get());
    if (!current.isNull()) layoutId = database->findLayoutNamed(current->getLayoutName());
    lastSaved = true;
  }
  if (!lastSaved) {
    if (!layoutId.isNull()) {
      VerboseMessage("Valid Layout");
      database->setCurrentLayout(layoutId);
    } else {
      VerboseMessage("Invalid Layout");
      // An unknown name is no error: the active layout takes over, and if there is none the
      // current layout stays.
      const OdDbObjectId active = database->findActiveLayout(false);
      if (!active.isNull()) database->setCurrentLayout(active);
    }
  }

  OdDbLayoutPtr layout = database->currentLayoutId().safeOpenObject();
  const OdDbObjectIdArray viewportIds = layout->getViewportArray();
  m_spaces.Clear();

  if (!viewportIds.isEmpty()) {
    viewportScales.clear();
    int count = 0;
    for (const OdDbObjectId& id : viewportIds) {
      OdDbViewportPtr viewport = OpenViewport(id, OdDb::kForWrite);
      if (viewport.isNull()) continue;
      OdDbObjectIdArray thaw;
      // Freezing in a viewport is separate from a layer's own frozen state, so a layer thawed for
      // the whole drawing can still be missing here. Without the all-layers option, just the text
      // and room layers are considered.
      if (m_options.ShowAllLayers) {
        OdDbSymbolTablePtr layers = database->getLayerTableId().safeOpenObject();
        for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step())
          if (viewport->isLayerFrozenInViewport(it->getRecordId())) thaw.append(it->getRecordId());
      } else if (!m_rooms.TextLayerNames.isEmpty() || !m_rooms.RoomLayerNames.isEmpty()) {
        for (const OdStringArray* names : {&m_rooms.TextLayerNames, &m_rooms.RoomLayerNames})
          for (const OdString& name : *names) {
            const OdDbObjectId layer = getLayer(database, name);
            if (viewport->isLayerFrozenInViewport(layer)) thaw.append(layer);
          }
      }
      if (!thaw.isEmpty()) viewport->thawLayersInViewport(thaw);

      double scale = viewport->customScale();
      // A 10 by 8 viewport at scale 1 gets 1 / 25.4, about 0.03937, while a 297 by 210 one keeps
      // 1. Both sides must be under 100 and the scale exactly 1.
      if (viewport->width() < 100 && viewport->height() < 100 && scale == 1.0) scale = scale / 25.4;
      if (IsDebugLevel(0)) {
        PrintMessage("Custom Scale", scale);
        PrintMessage("Standard Scale", static_cast<int>(viewport->standardScale()));
      }
      viewportScales.push_back(scale);
      const OdGePoint3d center = viewport->centerPoint();
      const double halfWidth = viewport->width() / 2, halfHeight = viewport->height() / 2;
      if (writer) {
        // Numbers start at 1 and skip ids that did not open, so viewport n has its scale at index
        // n - 1 of the list cleared above.
        ++count;
        writer->DefineViewport(count, scale, center.x - halfWidth, center.y - halfHeight, center.x + halfWidth,
                               center.y + halfHeight);
      }
    }
    // With a writer, zero means that no id opened, and the fallback keeps the list from being
    // empty. Without one the count stays zero, and the extra entry goes to the local list.
    if (count == 0) viewportScales.push_back(kPerInch);
  }

  if (m_units == 0) {
    VerboseMessage("Set Units");
    // The drawing's own units win; a negative code falls back to the plot paper units. Paper units
    // other than inches and millimetres set nothing.
    const int code = UnitsCodeOfInsunits(database->getINSUNITS());
    if (code >= 0)
      SetUnits(code);
    else if (layout->plotPaperUnits() == OdDbPlotSettings::kInches)
      SetUnits(1);
    else if (layout->plotPaperUnits() == OdDbPlotSettings::kMillimeters)
      SetUnits(5);
  }

  OdDbViewportPtr overall = OpenViewport(layout->overallVportId(), OdDb::kForWrite);
  if (overall.isNull()) return;
  VerboseMessage("Valid Viewport");
  OdAbstractViewPEPtr view(overall);
  // Zooming changes the view, so it comes before the matrix, direction and target are read.
  if (m_zoomExtents) view->zoomExtents(overall.get(), nullptr, 1.02);

  OdGeExtents3d box;
  if (!view->viewExtents(overall.get(), box) || !box.isValidExtents()) return;
  const OdGeMatrix3d eyeToWorld = view->eyeToWorld(overall.get());
  OdGePoint3d lo = box.minPoint(), hi = box.maxPoint();
  // Limits just the copies used for the midpoint, keeping hi - lo finite; the page size is taken
  // from the box itself.
  lo.x = std::max(lo.x, -1e101);
  lo.y = std::max(lo.y, -1e101);
  lo.z = std::max(lo.z, -1e101);
  hi.x = std::min(hi.x, 1e101);
  hi.y = std::min(hi.y, 1e101);
  hi.z = std::min(hi.z, 1e101);
  OdGePoint3d target = eyeToWorld * (lo + (hi - lo) / 2);
  const OdGeVector3d direction = view->direction(overall.get());
  if (view->isFrontClipOn(overall.get()) || view->isBackClipOn(overall.get())) {
    const OdGePoint3d current = view->target(overall.get());
    const OdGeVector3d normal = direction.isZeroLength() ? OdGeVector3d::kZAxis : direction.normal();
    // Clip planes are measured from the target, so its shift along the view direction is removed.
    // With normal (0,0,1), a new target (20,15,7) and a current one at z 2, the result is
    // (20,15,2).
    target -= normal * normal.dotProduct(target - current);
  }
  const double paperWidth = box.maxPoint().x - box.minPoint().x;
  double paperHeight = box.maxPoint().y - box.minPoint().y;
  const double originX = box.minPoint().x, originY = box.minPoint().y;
  const double viewportWidth = overall->width(), viewportHeight = overall->height();
  // A box relatively wider than the viewport gets more height: 400 by 100 in a 200 by 100 viewport
  // becomes 400 by 200. A narrower box is unchanged, and the near-zero tests guard the divisions.
  if (std::fabs(paperHeight) > 1e-10 && std::fabs(viewportWidth) > 1e-10 && std::fabs(viewportHeight) > 1e-10 &&
      paperWidth / paperHeight > viewportWidth / viewportHeight)
    paperHeight = paperWidth * viewportHeight / viewportWidth;
  // The 2% margin applies to the view alone; the page is written without it.
  view->setView(overall.get(), target, direction, view->upVector(overall.get()), 1.02 * paperWidth, 1.02 * paperHeight,
                view->isPerspective(overall.get()), OdGeVector2d(0, 0));
  VerboseMessage("PS Width", paperWidth);
  VerboseMessage("PS Height", paperHeight);
  if (writer) {
    const OdGeVector3d t = eyeToWorld.translation();
    SetPageSize(paperWidth, paperHeight);
    writer->WritePageSize(paperWidth, paperHeight, eyeToWorld.scale(), originX, originY, originX + paperWidth,
                          originY + paperHeight);
    // Uses the box's own height, not the enlarged one, moved by the matrix's translation only.
    writer->SetDrawingExtents(box.minPoint().x + t.x, box.minPoint().y + t.y, box.maxPoint().x + t.x,
                              box.maxPoint().y + t.y);
  }
}

// Lays a viewport over the whole sheet and zooms it to what it shows. The layout and block must
// belong together: the current layout comes from the block, the sheet's viewport from the layout.
void CKv2017::InitializeView(OdDbLayout* layout, OdDbBlockTableRecord* block) {
  TraceScope trace("InitializeView");
  OdDbDatabase* database = m_kit.Database.get();
  const OdDbObjectId layoutId = block->getLayoutId();
  if (layoutId.isNull()) {
    PrintMessage("Invalid Layout ID");
    return;
  }
  database->setCurrentLayout(layoutId);

  OdGePoint3d center;
  double width = 0, height = 0;
  OdGePoint2d viewCenter;
  OdDbViewportPtr overall = OpenViewport(layout->overallVportId(), OdDb::kForRead);
  if (!overall.isNull()) {
    center = overall->centerPoint();
    width = overall->width();
    height = overall->height();
    viewCenter = overall->viewCenter();
  } else {
    // A layout that was never set up has no sheet viewport either: the sheet is made from the
    // layout's limits (or an A4 sheet) so that the model-space viewport has a page to sit on.
    OdGePoint2d lo, hi;
    layout->getLimits(lo, hi);
    // The negated comparison also catches reversed limits and NaN. The fallback sheet has its
    // centre at (148.5, 105).
    if (!(hi.x - lo.x > 0) || !(hi.y - lo.y > 0)) {
      lo.set(0, 0);
      hi.set(297, 210);
    }
    width = hi.x - lo.x;
    height = hi.y - lo.y;
    center.set((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
    viewCenter.set(center.x, center.y);
    OdDbViewportPtr sheet = OdDbViewport::createObject();
    sheet->setDatabaseDefaults(database);
    // Appended before the other viewport, because the first viewport of a paper-space block is the
    // sheet's own.
    block->appendOdDbEntity(sheet);
    sheet->setWidth(width);
    sheet->setHeight(height);
    sheet->setCenterPoint(center);
    sheet->setViewCenter(viewCenter);
    sheet->setViewHeight(height);
    sheet->setOn();
  }
  OdDbViewportPtr viewport = OdDbViewport::createObject();
  viewport->setDatabaseDefaults(database);
  block->appendOdDbEntity(viewport);
  viewport->setWidth(width);
  viewport->setHeight(height);
  viewport->setCenterPoint(center);
  viewport->setViewCenter(viewCenter);
  // A view height must be positive; 1.0 covers a sheet viewport whose own height is zero.
  if (viewport->viewHeight() <= 0) viewport->setViewHeight(height > 0 ? height : 1.0);
  viewport->setOn();
  OdAbstractViewPEPtr view(viewport);
  view->zoomExtents(viewport.get(), nullptr, 1.02);
}

bool CKv2017::IsPaperSpaceEmpty() {
  TraceScope trace("IsPaperSpaceEmpty");
  // Examines the active paper-space block alone, not every layout. A sheet with nothing but
  // viewports counts as empty.
  OdDbBlockTableRecordPtr block = m_kit.Database->getPaperSpaceId().safeOpenObject();
  if (block->newIterator()->done()) return true;
  return !HasNonViewportEntity(block.get());
}

bool CKv2017::IsLayoutEmpty(const OdString& layoutName) {
  TraceScope trace("IsLayoutEmpty");
  OdDbDictionaryPtr layouts = m_kit.Database->getLayoutDictionaryId(true).safeOpenObject();
  // A missing layout reports as empty, and testing first avoids the OdError that safeOpenObject
  // raises on a null id.
  if (!layouts->has(layoutName)) return true;
  OdDbLayoutPtr layout = layouts->getAt(layoutName).safeOpenObject();
  OdDbBlockTableRecordPtr block = layout->getBlockTableRecordId().safeOpenObject();
  if (block->newIterator()->done()) return true;
  return !HasNonViewportEntity(block.get());
}

// Appends to the device's scale list without clearing it, so a second call adds the scales again.
// The result is true whatever was found.
bool CKv2017::CheckPaperSpaceViewports() {
  TraceScope trace("CheckPaperSpaceViewports");
  OdDbDatabase* database = m_kit.Database.get();
  if (!m_layoutName.isEmpty() && !database->findLayoutNamed(m_layoutName).isNull()) {
    if (!m_options.Quiet) PrintMessage("Convert Layout", m_layoutName);
    // Comes before the paper-space block is opened, since that block follows the current layout.
    database->setCurrentLayout(database->findLayoutNamed(m_layoutName));
  }
  OdDbBlockTableRecordPtr block = database->getPaperSpaceId().safeOpenObject();
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    OdDbViewportPtr viewport = OpenViewport(it->objectId(), OdDb::kForWrite);
    if (viewport.isNull()) continue;
    double scale = viewport->customScale();
    // A scale of 25.35 becomes about 0.03937, while 25.6 lies outside the tolerance and is kept.
    if (std::fabs(scale - 25.4) < 0.1) scale = kPerInch;
    m_deviceSettings.ViewportScales.push_back(scale);
  }
  return true;
}
