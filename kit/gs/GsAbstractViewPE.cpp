/*
 * Gives graphics views, paper space viewports and stored view records one common way to read and
 * set a camera and to fit it to its contents. Three stateless adapters translate the shared calls
 * to each kind of object, while the base class builds the twist, the eye matrices and the zoom
 * from those calls alone. A zoom measures the contents in eye coordinates, carries the centre of
 * that box back to world space and hands the new target and field to the adapter's setView. The
 * adapters take effect once the registration function at the end has attached them to the class
 * descriptors.
 */
#include "kit/gs/GsAbstractViewPE.h"

#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbViewport.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gs/GsDbLayout.h"

ODRX_DEFINE_MEMBERS(OdAbstractViewPE, OdRxObject, L"")

namespace {

// A zero vector has no direction to normalize, so the caller names the axis to use instead.
OdGeVector3d unit(const OdGeVector3d& v, const OdGeVector3d& fallback) {
  return v.isZeroLength() ? fallback : v.normal();
}

// The up vector of a stored view, twist included.
OdGeVector3d upOf(const OdGsStoredView& view) {
  OdGeVector3d x, y, z;
  view.axes(x, y, z);
  return y;
}

// The up vector a view has without twist (the stored views' convention).
OdGeVector3d untwistedUp(const OdGeVector3d& direction) {
  OdGsStoredView v;
  v.direction = direction;
  return upOf(v);
}

// The twist that turns the untwisted up vector into the given one.
double twistOf(const OdGeVector3d& direction, const OdGeVector3d& up) {
  OdGeVector3d z = unit(direction, OdGeVector3d::kZAxis);
  // Only the part of the up vector across the viewing direction counts: with z (0,0,1), an up of
  // (0,1,1) becomes (0,1,0).
  OdGeVector3d u = up - z * up.dotProduct(z);
  // An up vector parallel to the direction leaves nothing to measure, so it counts as no twist.
  if (u.isZeroLength()) return 0;
  // The sign is reversed because the twist is the opposite of the up vector's turn about the axis
  // that points towards the viewer.
  return -untwistedUp(z).angleTo(u.normal(), z);
}

// The box of a block's drawing in the eye coordinates of a view.
bool blockExtentsInEye(OdDbObjectId blockId, const OdGeMatrix3d& worldToEye, OdGeExtents3d& extents,
                       OdDbObjectId skip = OdDbObjectId()) {
  OdDbObjectPtr b = blockId.openObject();
  const auto* btr = dynamic_cast<const OdDbBlockTableRecord*>(b.get());
  if (!btr) return false;
  OdGeExtents3d box;
  for (OdDbStub* s : btr->entityIds()) {
    // Entries with no object in memory, erased ones and the one to skip add nothing to the box.
    if (!s->object || (s->flags & OdDbStub::kErased) || s == skip.stub()) continue;
    OdGeExtents3d e;
    if (odgsGeomExtents(s->object, e) != eOk) continue;
    // Each entity's box is turned into eye space by itself before it is merged. The result
    // encloses the drawing but can be larger than it: a unit square's box seen at 45 degrees
    // becomes about 1.414 wide.
    e.transformBy(worldToEye);
    box.addExt(e);
  }
  // With nothing measurable in the block the caller's extents stay untouched.
  if (!box.isValidExtents()) return false;
  extents = box;
  return true;
}

// Adapter for live graphics views. The object passed in must be an OdGsView, since the cast result
// is used without a test. It has no twist of its own to report, so the base class derives one from
// direction and up vector.
class GsViewPE : public OdAbstractViewPE {
  static const OdGsView* v(const OdRxObject* o) { return dynamic_cast<const OdGsView*>(o); }
  OdGePoint3d target(const OdRxObject* o) const override { return v(o)->target(); }
  OdGeVector3d direction(const OdRxObject* o) const override { return v(o)->position() - v(o)->target(); }
  OdGeVector3d upVector(const OdRxObject* o) const override { return v(o)->upVector(); }
  double fieldWidth(const OdRxObject* o) const override { return v(o)->fieldWidth(); }
  double fieldHeight(const OdRxObject* o) const override { return v(o)->fieldHeight(); }
  bool isPerspective(const OdRxObject* o) const override { return v(o)->isPerspective(); }
  double lensLength(const OdRxObject* o) const override { return v(o)->lensLength(); }
  bool isFrontClipOn(const OdRxObject* o) const override { return v(o)->isFrontClipped(); }
  bool isBackClipOn(const OdRxObject* o) const override { return v(o)->isBackClipped(); }
  double frontClipDistance(const OdRxObject* o) const override { return v(o)->frontClip(); }
  double backClipDistance(const OdRxObject* o) const override { return v(o)->backClip(); }
  void setView(OdRxObject* o, const OdGePoint3d& target, const OdGeVector3d& dir, const OdGeVector3d& up, double fw,
               double fh, bool persp, const OdGeVector2d&) const override {
    auto* view = dynamic_cast<OdGsView*>(o);
    // The camera is put one unit from the target along the direction, so the former viewing
    // distance is not kept. The offset is ignored because the target itself is the middle of the
    // field.
    view->setView(target + unit(dir, OdGeVector3d::kZAxis), target, up, fw, fh,
                  persp ? OdGsView::kPerspective : OdGsView::kParallel);
  }
  bool viewExtents(const OdRxObject* o, OdGeExtents3d& extents) const override { return v(o)->viewExtents(extents); }
};

// Adapter for viewport entities. Target, direction and up vector are read through the stored view,
// so they agree with one another when the eye matrices are built from them.
class ViewportPE : public OdAbstractViewPE {
  static const OdDbViewport* v(const OdRxObject* o) { return dynamic_cast<const OdDbViewport*>(o); }
  OdGePoint3d target(const OdRxObject* o) const override { return OdGsStoredView::of(v(o)).centerPoint(); }
  OdGeVector3d direction(const OdRxObject* o) const override {
    return unit(OdGsStoredView::of(v(o)).direction, OdGeVector3d::kZAxis);
  }
  OdGeVector3d upVector(const OdRxObject* o) const override { return upOf(OdGsStoredView::of(v(o))); }
  double fieldWidth(const OdRxObject* o) const override { return OdGsStoredView::of(v(o)).width; }
  double fieldHeight(const OdRxObject* o) const override { return v(o)->viewHeight(); }
  bool isPerspective(const OdRxObject* o) const override { return v(o)->isPerspectiveOn(); }
  double lensLength(const OdRxObject* o) const override { return v(o)->lensLength(); }
  double viewTwist(const OdRxObject* o) const override { return v(o)->twistAngle(); }
  bool isFrontClipOn(const OdRxObject* o) const override { return v(o)->isFrontClipOn(); }
  bool isBackClipOn(const OdRxObject* o) const override { return v(o)->isBackClipOn(); }
  double frontClipDistance(const OdRxObject* o) const override { return v(o)->frontClipDistance(); }
  double backClipDistance(const OdRxObject* o) const override { return v(o)->backClipDistance(); }
  // The up vector and the perspective flag are not applied, so the viewport keeps its own twist
  // and projection.
  void setView(OdRxObject* o, const OdGePoint3d& target, const OdGeVector3d& dir, const OdGeVector3d&, double fw,
               double fh, bool, const OdGeVector2d& offset) const override {
    auto* vp = dynamic_cast<OdDbViewport*>(o);
    vp->setViewTarget(target);
    vp->setViewDirection(unit(dir, OdGeVector3d::kZAxis));
    vp->setViewCenter(OdGePoint2d(offset.x, offset.y));
    // The viewport's size on the sheet stays: the field takes its proportions.
    double aspect = vp->height() > 0 && vp->width() > 0 ? vp->width() / vp->height() : 1.0;
    // Takes the height that shows the whole requested field. For a 200 by 100 viewport the aspect
    // is 2, so a field of 50 by 10 gives max(10, 25) = 25 and shows 50 by 25.
    double h = std::max(std::fabs(fh), std::fabs(fw) / aspect);
    // A zero or non-finite height leaves the former one in force.
    if (h > 0 && std::isfinite(h)) vp->setViewHeight(h);
  }
  bool viewExtents(const OdRxObject* o, OdGeExtents3d& extents) const override {
    const OdDbViewport* vp = v(o);
    OdDbDatabase* db = vp->database();
    if (!db) return false;
    // The sheet's viewport shows paper space (without itself), the others model space.
    OdDbObjectPtr owner = vp->ownerId().openObject();
    const auto* btr = dynamic_cast<const OdDbBlockTableRecord*>(owner.get());
    // Number 1 is accepted at once as the sheet's viewport; with another number the layout is
    // asked whether this is its overall viewport.
    bool overall = vp->number() == 1;
    if (!overall && btr) {
      OdDbObjectPtr lo = btr->getLayoutId().openObject();
      const auto* layout = dynamic_cast<const OdDbLayout*>(lo.get());
      overall = layout && layout->overallVportId() == vp->objectId();
    }
    // The viewport is left out of its own measurement, or its frame would count as part of the
    // sheet's drawing.
    if (overall && btr) return blockExtentsInEye(btr->objectId(), worldToEye(o), extents, vp->objectId());
    return blockExtentsInEye(db->getModelSpaceId(), worldToEye(o), extents);
  }
};

// Adapter for view table records. Unlike a viewport, a record stores width and height separately,
// so neither is adjusted to the other.
class ViewRecordPE : public OdAbstractViewPE {
  static const OdDbAbstractViewTableRecord* v(const OdRxObject* o) {
    return dynamic_cast<const OdDbAbstractViewTableRecord*>(o);
  }
  OdGePoint3d target(const OdRxObject* o) const override { return OdGsStoredView::of(v(o)).centerPoint(); }
  OdGeVector3d direction(const OdRxObject* o) const override {
    return unit(OdGsStoredView::of(v(o)).direction, OdGeVector3d::kZAxis);
  }
  OdGeVector3d upVector(const OdRxObject* o) const override { return upOf(OdGsStoredView::of(v(o))); }
  double fieldWidth(const OdRxObject* o) const override { return v(o)->width(); }
  double fieldHeight(const OdRxObject* o) const override { return v(o)->height(); }
  bool isPerspective(const OdRxObject* o) const override { return v(o)->perspectiveEnabled(); }
  double lensLength(const OdRxObject* o) const override { return v(o)->lensLength(); }
  double viewTwist(const OdRxObject* o) const override { return v(o)->viewTwist(); }
  bool isFrontClipOn(const OdRxObject* o) const override { return v(o)->frontClipEnabled(); }
  bool isBackClipOn(const OdRxObject* o) const override { return v(o)->backClipEnabled(); }
  double frontClipDistance(const OdRxObject* o) const override { return v(o)->frontClipDistance(); }
  double backClipDistance(const OdRxObject* o) const override { return v(o)->backClipDistance(); }
  void setView(OdRxObject* o, const OdGePoint3d& target, const OdGeVector3d& dir, const OdGeVector3d& up, double fw,
               double fh, bool, const OdGeVector2d& offset) const override {
    auto* r = dynamic_cast<OdDbAbstractViewTableRecord*>(o);
    r->setTarget(target);
    r->setViewDirection(unit(dir, OdGeVector3d::kZAxis));
    // A record keeps no up vector, so the requested one is stored as an angle relative to the
    // untwisted view in the same direction.
    r->setViewTwist(twistOf(dir, up));
    r->setCenterPoint(OdGePoint2d(offset.x, offset.y));
    if (fh > 0 && std::isfinite(fh)) r->setHeight(std::fabs(fh));
    if (fw > 0 && std::isfinite(fw)) r->setWidth(std::fabs(fw));
  }
  bool viewExtents(const OdRxObject* o, OdGeExtents3d& extents) const override {
    OdDbDatabase* db = v(o)->database();
    return db && blockExtentsInEye(db->getModelSpaceId(), worldToEye(o), extents);
  }
};

}  // namespace

// Fallback for objects that store no twist; the viewport and record adapters override it with
// their stored angle.
double OdAbstractViewPE::viewTwist(const OdRxObject* view) const { return twistOf(direction(view), upVector(view)); }

// Builds a right-handed frame at the target with z towards the viewer, y up and x to the right.
// The up vector is first made perpendicular to z; if nothing remains of it, the untwisted up
// vector takes its place.
OdGeMatrix3d OdAbstractViewPE::eyeToWorld(const OdRxObject* view) const {
  OdGeVector3d z = unit(direction(view), OdGeVector3d::kZAxis);
  OdGeVector3d y = upVector(view) - z * upVector(view).dotProduct(z);
  y = y.isZeroLength() ? untwistedUp(z) : y.normal();
  OdGeVector3d x = y.crossProduct(z);
  OdGeMatrix3d m;
  return m.setCoordSystem(target(view), x, y, z);
}

OdGeMatrix3d OdAbstractViewPE::worldToEye(const OdRxObject* view) const {
  OdGeMatrix3d inv;
  eyeToWorld(view).inverse(inv, 1e-300);
  return inv;
}

// Override extents must be in the view's current eye coordinates, as the measured ones are.
// Returns false and leaves the view unchanged when there is no valid box.
bool OdAbstractViewPE::zoomExtents(OdRxObject* view, const OdGeExtents3d* overrideExtents, double margin) const {
  OdGeExtents3d e;
  if (overrideExtents) e = *overrideExtents;
  else if (!viewExtents(view, e)) return false;
  if (!e.isValidExtents()) return false;
  // The negated test also catches NaN; an unusable margin means no enlargement.
  if (!(margin > 0) || !std::isfinite(margin)) margin = 1.0;
  OdGePoint3d c = e.center();
  // Dropping the depth moves the target only sideways, within the plane through the old target: an
  // eye centre of (4,2,5) becomes (4,2,0).
  c.z = 0;
  // The centre must be converted before setView, because the box is relative to the old target and
  // axes.
  OdGePoint3d t = eyeToWorld(view) * c;
  double w = (e.maxPoint().x - e.minPoint().x) * margin, h = (e.maxPoint().y - e.minPoint().y) * margin;
  if (!(w > 0) && !(h > 0)) w = h = 1.0;
  else if (!(w > 0)) w = h * 1e-3;
  else if (!(h > 0)) h = w * 1e-3;
  setView(view, t, direction(view), upVector(view), w, h, isPerspective(view));
  return true;
}

// Must run before an abstract view is looked up on these classes. The adapters are function
// statics, so the addresses handed to the descriptors stay valid after the call returns.
void odgsRegisterAbstractViews() {
  static OdStaticRxObject<GsViewPE> gsView;
  static OdStaticRxObject<ViewportPE> viewport;
  static OdStaticRxObject<ViewRecordPE> record;
  OdGsView::desc()->addX(OdAbstractViewPE::desc(), &gsView);
  OdDbViewport::desc()->addX(OdAbstractViewPE::desc(), &viewport);
  OdDbAbstractViewTableRecord::desc()->addX(OdAbstractViewPE::desc(), &record);
}
