/*
 * Builds the views of a device from a drawing's layout and returns the helper that holds them. A
 * stored camera is first read from a viewport or a view table record into one plain structure,
 * then turned into axes and a centre and applied to a view. Model space gets a single view; a
 * sheet gets one for the paper block plus one of model space for each usable viewport. The sheet's
 * view comes first, because its world-to-device matrix later places the others. Both setups start
 * by clearing the device, so views made earlier do not survive a new setup.
 */
#include "kit/gs/GsDbLayout.h"

#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbViewport.h"
#include "kit/gs/GsDbDraw.h"

// ---- stored views -----------------------------------------------------------------------------

void OdGsStoredView::axes(OdGeVector3d& x, OdGeVector3d& y, OdGeVector3d& z) const {
  // A zero direction counts as a plan view, so the axes stay defined. In plan without twist the
  // result is x = X, y = Y, z = Z; with a twist of 90 degrees y becomes X and x becomes -Y.
  z = direction.isZeroLength() ? OdGeVector3d::kZAxis : direction.normal();
  // Without twist the view's up is the world Z projected on the view plane (Y in a plan view).
  OdGeVector3d up = OdGeVector3d::kZAxis - z * z.z;
  // Looking straight up or down leaves nothing of world Z in the view plane, and normalizing a
  // zero vector would give no usable up, so world Y is projected instead.
  if (up.isZeroLength(OdGeTol(1e-9))) up = OdGeVector3d::kYAxis - z * z.y;
  up.normalize();
  up.rotateBy(-twist, z);
  y = up;
  x = y.crossProduct(z).normal();
}

// The stored centre is measured along the view's own axes from the target, so twist moves it too.
// A centre of (3, 4) with the target at the origin gives (3, 4, 0) in an untwisted plan view.
OdGePoint3d OdGsStoredView::centerPoint() const {
  OdGeVector3d x, y, z;
  axes(x, y, z);
  return target + x * center.x + y * center.y;
}

void OdGsStoredView::apply(OdGsView* view) const {
  OdGeVector3d x, y, z;
  axes(x, y, z);
  OdGePoint3d c = centerPoint();
  // The camera sits one unit from the centre along z, so the two points always differ and give the
  // direction. A negative size loses its sign and a zero size becomes 1, which keeps the field
  // from collapsing.
  view->setView(c + z, c, y, std::fabs(width) > 0 ? std::fabs(width) : 1.0, std::fabs(height) > 0 ? std::fabs(height) : 1.0);
  view->setEnableFrontClip(frontClip);
  view->setEnableBackClip(backClip);
  view->setFrontClip(front);
  view->setBackClip(back);
}

OdGsStoredView OdGsStoredView::of(const OdDbViewport* vp) {
  OdGsStoredView v;
  v.target = vp->viewTarget();
  v.direction = vp->viewDirection();
  v.twist = vp->twistAngle();
  v.center = vp->viewCenter();
  v.height = vp->viewHeight();
  // A viewport supplies only the height of its view; the width follows from its shape on paper. A
  // viewport 200 by 100 with a view height of 50 sees a width of 100. Without a positive paper
  // height the field is square.
  double aspect = vp->height() > 0 ? vp->width() / vp->height() : 1.0;
  v.width = v.height * aspect;
  v.frontClip = vp->isFrontClipOn();
  v.backClip = vp->isBackClipOn();
  v.front = vp->frontClipDistance();
  v.back = vp->backClipDistance();
  return v;
}

OdGsStoredView OdGsStoredView::of(const OdDbAbstractViewTableRecord* r) {
  OdGsStoredView v;
  v.target = r->target();
  v.direction = r->viewDirection();
  v.twist = r->viewTwist();
  v.center = r->centerPoint();
  v.height = r->height();
  v.width = r->width();
  v.frontClip = r->frontClipEnabled();
  v.backClip = r->backClipEnabled();
  v.front = r->frontClipDistance();
  v.back = r->backClipDistance();
  return v;
}

namespace {

// Yields null both when nothing opens and when the object is of another type, so callers test the
// result before use.
template <class T>
OdSmartPtr<T> openAs(OdDbObjectId id) {
  OdDbObjectPtr o = id.openObject();
  return OdSmartPtr<T>(dynamic_cast<T*>(o.get()));
}

// The arguments are checked before the device is touched, so a bad call leaves its existing views
// in place. The context is set before the callers create their views.
OdGsLayoutHelperPtr newHelper(OdGsDevice* device, OdGiContextForDbDatabase* ctx, OdDbObjectId layoutId) {
  if (!device) throw OdError(eNullObjectPointer, L"No device for the layout");
  if (!ctx || !ctx->getDatabase()) throw OdError(eNoDatabase, L"No drawing for the layout");
  odgsInitialize();
  device->setUserGiContext(ctx);
  device->eraseAllViews();
  return OdGsLayoutHelper::create(device, layoutId.stub());
}

// The outline of a viewport's clip entity in paper coordinates.
OdGePoint2dArray clipOutline(OdDbObjectId clipId) {
  // Stays empty when the entity is missing, is not a curve or cannot be sampled; the viewport then
  // keeps its rectangular shape.
  OdGePoint2dArray pts;
  OdDbObjectPtr o = clipId.openObject();
  if (const auto* lw = dynamic_cast<const OdDbPolyline*>(o.get())) {
    OdGePoint3dArray s;
    if (lw->getSamplePoints(lw->getConstantWidth() >= 0 ? 1e-3 : 1e-3, s) == eOk)
      for (const auto& p : s) pts.append(p.convert2d());
  } else if (const auto* c = dynamic_cast<const OdDbCurve*>(o.get())) {
    OdGePoint3dArray s;
    if (c->getSamplePoints(1e-3, s) == eOk)
      for (const auto& p : s) pts.append(p.convert2d());
  }
  // A closed curve repeats its start as its last point. A square sampled as five points is kept as
  // four.
  if (pts.size() > 1 && pts.first().isEqualTo(pts.last())) pts.removeLast();
  return pts;
}

// What the placement needs later, kept in sheet units because the pixel rectangle depends on the
// device's size.
struct ViewportView {
  OdGsViewPtr view;
  OdGePoint3d paperCenter;
  double paperWidth = 0, paperHeight = 0;
  OdGePoint2dArray clip;  // paper coordinates; empty: the rectangle
};

}  // namespace

// ---- model space ------------------------------------------------------------------------------

OdGsLayoutHelperPtr OdDbGsManager::setupModelView(OdDbObjectId layoutId, OdGsDevice* device,
                                                  OdGiContextForDbDatabase* ctx) {
  OdGsLayoutHelperPtr helper = newHelper(device, ctx, layoutId);
  OdDbDatabase* db = ctx->getDatabase();
  OdGsClientViewInfo info;
  info.viewportId = 0;
  OdSmartPtr<OdDbViewportTable> table = openAs<OdDbViewportTable>(db->getViewportTableId());
  OdDbObjectId active = table.get() ? table->getActiveViewportId() : OdDbObjectId();
  info.viewportObjectId = active.stub();
  OdGsViewPtr view = device->createView(&info);
  view->setViewport(OdGePoint2d(0, 0), OdGePoint2d(1, 1));
  // Without an active record that opens, the camera is a plan view of a 1 by 1 field about the
  // origin.
  if (OdSmartPtr<OdDbViewportTableRecord> rec = openAs<OdDbViewportTableRecord>(active); rec.get()) {
    OdGsStoredView::of(rec.get()).apply(view.get());
  } else {
    OdGsStoredView v;
    v.height = 1;
    v.width = 1;
    v.apply(view.get());
  }
  OdDbObjectPtr ms = db->getModelSpaceId().openObject();
  if (ms.get()) view->add(ms.get(), nullptr);
  device->addView(view.get());
  helper->setActiveView(view.get());
  return helper;
}

// ---- paper space ------------------------------------------------------------------------------

OdGsLayoutHelperPtr OdDbGsManager::setupPaperViews(OdDbObjectId layoutId, OdGsDevice* device,
                                                   OdGiContextForDbDatabase* ctx) {
  OdGsLayoutHelperPtr helper = newHelper(device, ctx, layoutId);
  OdDbDatabase* db = ctx->getDatabase();
  OdSmartPtr<OdDbLayout> layout = openAs<OdDbLayout>(layoutId);
  if (!layout.get()) throw OdError(eInvalidInput, L"Not a layout");
  OdDbObjectPtr paperBlock = layout->getBlockTableRecordId().openObject();
  // The first entry is taken as the overall viewport, the sheet itself; the loop below therefore
  // starts at index 1.
  OdDbObjectIdArray vps = layout->getViewportArray();

  // The sheet: the overall viewport's view of paper space.
  OdGsClientViewInfo paperInfo;
  paperInfo.viewportId = 1;
  OdSmartPtr<OdDbViewport> overall = vps.isEmpty() ? OdSmartPtr<OdDbViewport>() : openAs<OdDbViewport>(vps.first());
  if (overall.get()) paperInfo.viewportObjectId = overall->objectId().stub();
  OdGsViewPtr paper = device->createView(&paperInfo);
  paper->setViewport(OdGePoint2d(0, 0), OdGePoint2d(1, 1));
  if (overall.get() && overall->viewHeight() > 0) {
    OdGsStoredView v = OdGsStoredView::of(overall.get());
    // The sheet is always seen flat and upright, whatever the overall viewport stores; its target,
    // centre and size are kept.
    v.direction = OdGeVector3d::kZAxis;
    v.twist = 0;
    v.apply(paper.get());
  } else {
    // No overall viewport: the sheet's limits.
    OdGePoint2d lo, hi;
    layout->getLimits(lo, hi);
    OdGsStoredView v;
    v.center.set((lo.x + hi.x) / 2, (lo.y + hi.y) / 2);
    // Empty or reversed limits would give a zero or negative size, so a tiny positive one takes
    // its place. Limits from (0, 0) to (420, 297) give the centre (210, 148.5).
    v.width = std::max(1e-9, hi.x - lo.x);
    v.height = std::max(1e-9, hi.y - lo.y);
    v.apply(paper.get());
  }
  if (paperBlock.get()) paper->add(paperBlock.get(), nullptr);
  device->addView(paper.get());
  helper->setActiveView(paper.get());
  helper->setOverallView(paper.get());

  // Every other viewport that is on: a view of model space on its part of the sheet.
  OdDbObjectPtr modelBlock = db->getModelSpaceId().openObject();
  // Shared because the placement function outlives this call and still needs the list.
  auto views = std::make_shared<std::vector<ViewportView>>();
  bool psltscale = db->getPSLTSCALE();
  for (unsigned i = 1; i < vps.size(); ++i) {
    OdSmartPtr<OdDbViewport> vp = openAs<OdDbViewport>(vps[i]);
    if (!vp.get() || !vp->isOn() || vp->status() < 0) continue;
    // Written as negated comparisons so that NaN is rejected along with zero and negative sizes.
    // The scale below divides by the view height.
    if (!(vp->width() > 0) || !(vp->height() > 0) || !(vp->viewHeight() > 0)) continue;
    OdGsClientViewInfo info;
    // Viewports are numbered from 1 (the sheet); a viewport without a number takes its place.
    info.viewportId = vp->number() > 0 ? vp->number() : static_cast<OdInt32>(i + 1);
    info.viewportObjectId = vp->objectId().stub();
    OdGsViewPtr view = device->createView(&info);
    OdGsStoredView sv = OdGsStoredView::of(vp.get());
    sv.apply(view.get());
    auto* base = dynamic_cast<OdGsBaseVectorizeView*>(view.get());
    if (base) {
      base->setClipToViewport(true);
      // Eye coordinates of the viewport's view to the sheet: scaled about the view's centre and
      // moved to the viewport's centre.
      double s = vp->height() / sv.height;
      // The scaling acts first, then the move. A viewport 100 high showing a view height of 5000
      // has s = 0.02, so 50 model units cover one sheet unit.
      base->setEyeToOutputTransform(OdGeMatrix3d::translation(vp->centerPoint().asVector()) *
                                    OdGeMatrix3d::scaling(s));
      // Cancels the viewport's scale, so dashes have the same length on the sheet in each
      // viewport: with s = 0.02 the multiplier is 50.
      if (psltscale && s > 0) base->setLinetypeScaleMultiplier(1.0 / s);
    }
    OdDbObjectIdArray frozen;
    vp->getFrozenLayerList(frozen);
    // Freezing is set on this view alone, so the same layer can still show in other viewports.
    for (const auto& id : frozen) view->freezeLayer(id.stub());
    if (modelBlock.get()) view->add(modelBlock.get(), nullptr);
    device->addView(view.get());
    ViewportView vv;
    vv.view = view;
    vv.paperCenter = vp->centerPoint();
    vv.paperWidth = vp->width();
    vv.paperHeight = vp->height();
    if (vp->isNonRectClipOn()) vv.clip = clipOutline(vp->nonRectClipEntityId());
    views->push_back(vv);
  }

  // Each viewport covers the part of the device its rectangle on the sheet covers; placed anew
  // whenever the device changes size.
  OdGsViewPtr paperView = paper;
  // The sheet's matrix is read anew on each run, since it changes with the device. The captured
  // smart pointers keep the views alive for it.
  helper->setPlacement([views, paperView](OdGsLayoutHelper&) {
    OdGeMatrix3d toDevice = paperView->worldToDeviceMatrix();
    for (ViewportView& vv : *views) {
      OdGePoint3d a = toDevice * (vv.paperCenter - OdGeVector3d(vv.paperWidth / 2, vv.paperHeight / 2, 0));
      OdGePoint3d b = toDevice * (vv.paperCenter + OdGeVector3d(vv.paperWidth / 2, vv.paperHeight / 2, 0));
      // Opposite corners are mapped and rounded to whole pixels. At two pixels per sheet unit,
      // with no offset or flip, a viewport 80 by 60 centred at (100, 100) covers x 120 to 280 and
      // y 140 to 260.
      vv.view->setViewport(OdGsDCRect(std::lround(a.x), std::lround(b.x), std::lround(a.y), std::lround(b.y)));
      // Fewer than three points enclose no area, so the rectangle alone bounds the view.
      if (vv.clip.size() >= 3) {
        OdGsDCPointArray pts;
        for (const auto& p : vv.clip) {
          OdGePoint3d d = toDevice * OdGePoint3d(p);
          pts.append(OdGsDCPoint(std::lround(d.x), std::lround(d.y)));
        }
        // The outline is passed as one contour, with its point count.
        int count = static_cast<int>(pts.size());
        vv.view->setViewportClipRegion(1, &count, pts.getPtr());
      }
    }
  });
  // Hands over the device's present size at once. This has to come after the placement is set and
  // the views are listed.
  helper->onSize([&] {
    OdGsDCRect r;
    device->getSize(r);
    return r;
  }());
  return helper;
}

// ---- choosing the layout ----------------------------------------------------------------------

OdGsLayoutHelperPtr OdDbGsManager::setupLayoutViews(OdDbObjectId layoutId, OdGsDevice* device,
                                                    OdGiContextForDbDatabase* ctx) {
  OdSmartPtr<OdDbLayout> layout = openAs<OdDbLayout>(layoutId);
  if (!layout.get() || !ctx || !ctx->getDatabase()) throw OdError(eInvalidInput, L"Not a layout of the drawing");
  // The layout's block decides, not its name: the layout that owns model space gets the model
  // view.
  if (layout->getBlockTableRecordId() == ctx->getDatabase()->getModelSpaceId())
    return setupModelView(layoutId, device, ctx);
  return setupPaperViews(layoutId, device, ctx);
}

OdGsLayoutHelperPtr OdDbGsManager::setupActiveLayoutViews(OdGsDevice* device, OdGiContextForDbDatabase* ctx) {
  if (!ctx || !ctx->getDatabase()) throw OdError(eNoDatabase, L"No drawing for the layout");
  OdDbDatabase* db = ctx->getDatabase();
  OdDbObjectId layoutId;
  if (db->getTILEMODE()) {
    layoutId = db->findLayoutNamed(L"Model");
    return setupModelView(layoutId, device, ctx);
  }
  layoutId = db->currentLayoutId();
  OdSmartPtr<OdDbLayout> layout = openAs<OdDbLayout>(layoutId);
  // The current layout can still be the model one although TILEMODE is off, so another active
  // layout is looked up.
  if (!layout.get() || layout->getBlockTableRecordId() == db->getModelSpaceId()) {
    layoutId = db->findActiveLayout(false);
    layout = openAs<OdDbLayout>(layoutId);
  }
  // With no layout to open, model space is shown rather than an error raised.
  if (!layout.get()) return setupModelView(db->findLayoutNamed(L"Model"), device, ctx);
  return setupPaperViews(layoutId, device, ctx);
}
