/*
 * Turns a camera, a device rectangle and a list of drawables into primitives for a geometry sink.
 * The device's update walks its views, and each visible view sets its context and output
 * transform, begins a pass, draws its drawables (inside a clip boundary if asked) and ends the
 * pass. Position, target, up vector and field are the shared camera state; viewingMatrix, the
 * pixel scale and the clip polygon are worked out from them on each call, so nothing derived has
 * to be refreshed. A view must be attached with init to see the device's size and context, and
 * added to the device to be drawn by it.
 */
#include "kit/gs/GsBaseVectorize.h"

#include <algorithm>
#include <cmath>

#include "kit/gs/GiExtentsCollector.h"

ODRX_DEFINE_MEMBERS(OdGsModel, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdGsView, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdGsDevice, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdGsModule, OdRxModule, L"")

OdGsModelPtr OdGsDevice::createModel() { return OdGsModelPtr(new OdGsModel); }

OdRxDictionaryPtr OdGsDevice::properties() {
  // Created on first request and then kept, so later callers share one dictionary.
  if (m_properties.isNull()) m_properties = OdRxDictionary::createObject();
  return m_properties;
}

// ==== view =======================================================================================

OdGsBaseVectorizeView::OdGsBaseVectorizeView() = default;

// The device is held as a plain pointer and must outlive its use by the view. Without view info
// the current m_info stays.
void OdGsBaseVectorizeView::init(OdGsBaseVectorizeDevice* pDevice, const OdGsClientViewInfo* pViewInfo, bool) {
  m_pDevice = pDevice;
  if (pViewInfo) m_info = *pViewInfo;
}

OdGsDevice* OdGsBaseVectorizeView::device() const { return m_pDevice; }

// The view's own context wins over the device's; the result is null when neither has one.
OdGiContext* OdGsBaseVectorizeView::userGiContext() const {
  if (m_userCtx.get()) return m_userCtx.get();
  return m_pDevice ? m_pDevice->userGiContext() : nullptr;
}

void OdGsBaseVectorizeView::setLineweightEnum(int n, const OdUInt8* lw) {
  m_lwEnum.assign(lw, lw + std::max(0, n));
}

double OdGsBaseVectorizeView::lineweightToPixels(OdDb::LineWeight lw) const {
  // Negative values are the by-layer, by-block and default markers, which have no width of their
  // own.
  if (lw < 0) return 0.0;
  // Without a scale of its own the view assumes a 96-dpi device: 3.78 pixels per millimetre.
  double perMm = m_lwToDc > 0 ? m_lwToDc : 96.0 / 25.4;
  // Lineweights count hundredths of a millimetre: 25 is 0.25 mm, which at 3.78 pixels per
  // millimetre gives about 0.94 pixels.
  return static_cast<int>(lw) / 100.0 * perMm;
}

void OdGsBaseVectorizeView::setViewport(const OdGePoint2d& ll, const OdGePoint2d& ur) {
  m_vpLowerLeft = ll;
  m_vpUpperRight = ur;
  // Drops an explicit device rectangle, so that dcRect again derives the area from these fractions
  // and follows the device's size.
  m_dcRectSet = false;
}

void OdGsBaseVectorizeView::setViewport(const OdGsDCRect& r) {
  m_dcRect = r;
  m_dcRectSet = true;
}

void OdGsBaseVectorizeView::getViewport(OdGePoint2d& ll, OdGePoint2d& ur) const {
  ll = m_vpLowerLeft;
  ur = m_vpUpperRight;
}

OdGsDCRect OdGsBaseVectorizeView::dcRect() const {
  // An explicit rectangle takes precedence over the fractions; a view with neither that nor a
  // device gets a 100 by 100 square, so the scale stays usable.
  if (m_dcRectSet || !m_pDevice) return m_dcRectSet ? m_dcRect : OdGsDCRect(0, 100, 0, 100);
  const OdGsDCRect& d = m_pDevice->outputRect();
  // Interpolates between the device's edges, whichever is larger: fractions 0.25 to 0.75 of 0..800
  // give 200..600, and 0.25 of a flipped 600..0 gives 450. The flip carries over to
  // eyeToScreenMatrix.
  auto lerp = [](long a, long b, double t) { return static_cast<long>(std::lround(a + (b - a) * t)); };
  return OdGsDCRect(lerp(d.m_min.x, d.m_max.x, m_vpLowerLeft.x), lerp(d.m_min.x, d.m_max.x, m_vpUpperRight.x),
                    lerp(d.m_min.y, d.m_max.y, m_vpLowerLeft.y), lerp(d.m_min.y, d.m_max.y, m_vpUpperRight.y));
}

void OdGsBaseVectorizeView::setViewportClipRegion(int numContours, const int* numVertices,
                                                  const OdGsDCPoint* vertices) {
  // Clearing comes before the argument check, so a call with no contours or null arrays removes
  // the region.
  m_clipCounts.clear();
  m_clipPoints.clear();
  if (numContours <= 0 || !numVertices || !vertices) return;
  // The vertices of all contours lie end to end in one array; k runs on across contours and is not
  // reset.
  int k = 0;
  for (int c = 0; c < numContours; ++c) {
    m_clipCounts.append(numVertices[c]);
    for (int i = 0; i < numVertices[c]; ++i) m_clipPoints.append(vertices[k++]);
  }
}

void OdGsBaseVectorizeView::viewportClipRegion(OdIntArray& counts, OdGsDCPointArray& vertices) const {
  counts = m_clipCounts;
  vertices = m_clipPoints;
}

void OdGsBaseVectorizeView::viewportClipRegion(OdIntArray& counts, OdGePoint2dArray& vertices) const {
  counts = m_clipCounts;
  vertices.clear();
  for (const auto& p : m_clipPoints) vertices.append(OdGePoint2d(double(p.x), double(p.y)));
}

void OdGsBaseVectorizeView::setView(const OdGePoint3d& position, const OdGePoint3d& target,
                                    const OdGeVector3d& upVector, double fieldWidth, double fieldHeight,
                                    Projection projection) {
  m_position = position;
  m_target = target;
  // A camera sitting on its target has no direction, so it is moved one unit up the world z axis.
  if (m_position.isEqualTo(m_target)) m_position = m_target + OdGeVector3d::kZAxis;
  // Stored at unit length but not made perpendicular to the view direction; viewingMatrix does
  // that.
  m_up = upVector.isZeroLength() ? OdGeVector3d::kYAxis : upVector.normal();
  m_fieldWidth = std::fabs(fieldWidth);
  m_fieldHeight = std::fabs(fieldHeight);
  m_projection = projection;
  m_valid = false;
}

bool OdGsBaseVectorizeView::add(OdGiDrawable* d, OdGsModel*) {
  if (!d) return false;
  // Duplicates are not filtered: a drawable added twice is drawn twice, and erase takes out one
  // entry per call.
  m_drawables.emplace_back(d);
  m_valid = false;
  return true;
}

bool OdGsBaseVectorizeView::erase(OdGiDrawable* d) {
  auto it = std::find_if(m_drawables.begin(), m_drawables.end(), [d](const OdGiDrawablePtr& p) { return p.get() == d; });
  if (it == m_drawables.end()) return false;
  m_drawables.erase(it);
  return true;
}

// Builds a right-handed frame with z from the target to the camera, the axes as rows, and the
// target as origin. With target (10,5,0) seen from above and y up, world (12,5,0) becomes eye
// (2,0,0).
OdGeMatrix3d OdGsBaseVectorizeView::viewingMatrix() const {
  OdGeVector3d z = m_position - m_target;
  z = z.isZeroLength() ? OdGeVector3d::kZAxis : z.normal();
  OdGeVector3d x = m_up.crossProduct(z);
  // An up vector parallel to the view direction gives no cross product; any perpendicular then
  // serves as x, so the matrix stays invertible.
  if (x.isZeroLength(OdGeTol(1e-12))) x = z.perpVector();
  x.normalize();
  OdGeVector3d y = z.crossProduct(x);
  OdGeMatrix3d m;
  for (int c = 0; c < 3; ++c) {
    m.entry[0][c] = x[c];
    m.entry[1][c] = y[c];
    m.entry[2][c] = z[c];
  }
  OdGeVector3d t = -m_target.asVector();
  // Rotates the negated target into the new axes, which sends the target to eye (0,0,0).
  for (int r = 0; r < 3; ++r) m.entry[r][3] = m.entry[r][0] * t.x + m.entry[r][1] * t.y + m.entry[r][2] * t.z;
  return m;
}

OdGeMatrix3d OdGsBaseVectorizeView::getEyeToWorldTransform() const {
  OdGeMatrix3d inv;
  viewingMatrix().inverse(inv, 1e-300);
  return inv;
}

// One scale for both directions, chosen so that the whole field fits: 800 by 600 pixels and a
// field of 100 by 50 give 8 and 12, so 8 is used.
double OdGsBaseVectorizeView::pixelsPerEyeUnit() const {
  OdGsDCRect r = dcRect();
  double w = std::fabs(double(r.width())), h = std::fabs(double(r.height()));
  double sx = m_fieldWidth > 0 ? w / m_fieldWidth : 0.0, sy = m_fieldHeight > 0 ? h / m_fieldHeight : 0.0;
  // When one scale is zero (an empty field or rectangle side) the maximum picks the other one.
  double s = (sx > 0 && sy > 0) ? std::min(sx, sy) : std::max(sx, sy);
  // The result is positive and finite in every case, which the deviation methods rely on when they
  // divide by it.
  return s > 0 && std::isfinite(s) ? s : 1.0;
}

OdGeMatrix3d OdGsBaseVectorizeView::eyeToScreenMatrix() const {
  OdGsDCRect r = dcRect();
  double s = pixelsPerEyeUnit();
  // A rectangle whose minimum exceeds its maximum flips that axis. For x 0..800, y 600..0 and
  // scale 8, eye (10,5) lands on pixel (480,260).
  double sx = r.m_max.x >= r.m_min.x ? s : -s, sy = r.m_max.y >= r.m_min.y ? s : -s;
  OdGeMatrix3d m;
  m.entry[0][0] = sx;
  m.entry[1][1] = sy;
  m.entry[2][2] = s;
  m.entry[0][3] = (r.m_min.x + r.m_max.x) / 2.0;
  m.entry[1][3] = (r.m_min.y + r.m_max.y) / 2.0;
  return m;
}

OdGeMatrix3d OdGsBaseVectorizeView::screenMatrix() const {
  // Normalized device coordinates (-1..1 across the view) to device pixels.
  OdGsDCRect r = dcRect();
  OdGeMatrix3d m;
  m.entry[0][0] = r.width() / 2.0;
  m.entry[1][1] = r.height() / 2.0;
  m.entry[0][3] = (r.m_min.x + r.m_max.x) / 2.0;
  m.entry[1][3] = (r.m_min.y + r.m_max.y) / 2.0;
  return m;
}

void OdGsBaseVectorizeView::zoom(double f) {
  // Written as a negated test so that NaN is refused along with zero and negative factors. A
  // factor of 2 halves the field and so doubles the size on screen.
  if (!(f > 0) || !std::isfinite(f)) return;
  m_fieldWidth /= f;
  m_fieldHeight /= f;
  m_valid = false;
}

void OdGsBaseVectorizeView::dolly(const OdGeVector3d& v) {
  // The vector is given in eye coordinates. Shifting position and target by the same world vector
  // keeps direction and distance.
  OdGeVector3d w = OdGeVector3d(v).transformBy(getEyeToWorldTransform());
  m_position += w;
  m_target += w;
  m_valid = false;
}

void OdGsBaseVectorizeView::roll(double angle) {
  // Turns only the up vector about the line of sight; the camera and its target stay in place.
  m_up.rotateBy(angle, viewDir());
  m_valid = false;
}

void OdGsBaseVectorizeView::zoomExtents(const OdGePoint3d& minPt, const OdGePoint3d& maxPt) {
  OdGeExtents3d world(minPt, maxPt);
  if (!world.isValidExtents()) return;
  OdGeExtents3d eye = world;
  // The eye box encloses the turned world box, so in an oblique view it can be larger than the
  // drawables need.
  eye.transformBy(viewingMatrix());
  OdGePoint3d c = eye.center();
  // Keeps the new target in the plane through the old one that faces the camera, so the depth
  // reference does not shift.
  c.z = 0;
  OdGeVector3d dir = m_position - m_target;
  // The direction must be saved and the transform taken before the target changes, since both
  // depend on the old camera.
  m_target = getEyeToWorldTransform() * c;
  m_position = m_target + dir;
  double w = eye.maxPoint().x - eye.minPoint().x, h = eye.maxPoint().y - eye.minPoint().y;
  if (!(w > 0) && !(h > 0)) w = h = 1.0;
  else if (!(w > 0)) w = h * 1e-3;
  else if (!(h > 0)) h = w * 1e-3;
  m_fieldWidth = w;
  m_fieldHeight = h;
  m_valid = false;
}

void OdGsBaseVectorizeView::zoomWindow(const OdGePoint2d& ll, const OdGePoint2d& ur) {
  // The corners in eye coordinates (x, y around the target).
  OdGePoint3d a(std::min(ll.x, ur.x), std::min(ll.y, ur.y), 0), b(std::max(ll.x, ur.x), std::max(ll.y, ur.y), 0);
  // The corners may come in any order, but a window without area leaves the camera as it was.
  if (!(b.x > a.x) || !(b.y > a.y)) return;
  OdGePoint3d c((a.x + b.x) / 2, (a.y + b.y) / 2, 0);
  OdGeVector3d dir = m_position - m_target;
  m_target = getEyeToWorldTransform() * c;
  m_position = m_target + dir;
  m_fieldWidth = b.x - a.x;
  m_fieldHeight = b.y - a.y;
  m_valid = false;
}

// Tests the field's rectangle only, edges included; depth, clip planes and the clip region play no
// part.
bool OdGsBaseVectorizeView::pointInView(const OdGePoint3d& pt) const {
  OdGePoint3d e = viewingMatrix() * pt;
  return std::fabs(e.x) <= m_fieldWidth / 2 && std::fabs(e.y) <= m_fieldHeight / 2;
}

void OdGsBaseVectorizeView::getNumPixelsInUnitSquare(const OdGePoint3d&, OdGePoint2d& d, bool) const {
  // The density is the same at every point because the mapping is parallel, so the point and the
  // perspective flag are not used.
  double s = pixelsPerEyeUnit();
  d.set(s, s);
}

void OdGsBaseVectorizeView::getViewportDcCorners(OdGePoint2d& ll, OdGePoint2d& ur) const {
  OdGsDCRect r = dcRect();
  // Sorts the corners, since dcRect may be flipped.
  ll.set(double(std::min(r.m_min.x, r.m_max.x)), double(std::min(r.m_min.y, r.m_max.y)));
  ur.set(double(std::max(r.m_min.x, r.m_max.x)), double(std::max(r.m_min.y, r.m_max.y)));
}

bool OdGsBaseVectorizeView::getFrontAndBackClipValues(bool& cf, bool& cb, double& f, double& b) const {
  cf = m_frontClipOn;
  cb = m_backClipOn;
  f = m_frontClip;
  b = m_backClip;
  // Both distances are filled in even when their planes are off; callers must look at the flags.
  return cf || cb;
}

OdGeMatrix3d OdGsBaseVectorizeView::eyeToOutputTransform() const {
  return m_eyeToOutputSet ? m_eyeToOutput : getEyeToWorldTransform();
}

OdGePoint2dArray OdGsBaseVectorizeView::eyeClipPolygon() const {
  OdGePoint2dArray pts;
  // Only a single contour of three or more points is used as a polygon; otherwise the field's
  // rectangle is returned.
  if (m_clipCounts.size() == 1 && m_clipCounts[0] >= 3) {
    OdGeMatrix3d toEye;
    eyeToScreenMatrix().inverse(toEye, 1e-300);
    for (const auto& p : m_clipPoints) pts.append((toEye * OdGePoint3d(double(p.x), double(p.y), 0)).convert2d());
    return pts;
  }
  // Two points stand for the opposite corners of a rectangle, not for a polygon.
  pts.append(OdGePoint2d(-m_fieldWidth / 2, -m_fieldHeight / 2));
  pts.append(OdGePoint2d(m_fieldWidth / 2, m_fieldHeight / 2));
  return pts;
}

bool OdGsBaseVectorizeView::viewExtents(OdGeExtents3d& extents) const {
  OdGiExtentsCollector collector;
  collector.setGiContext(userGiContext());
  for (const auto& d : m_drawables) collector.draw(d.get());
  OdGeExtents3d world = collector.extents();
  // On failure the caller's extents are left untouched.
  if (!world.isValidExtents()) return false;
  world.transformBy(viewingMatrix());
  extents = world;
  return true;
}

// ==== vectorizing view ===========================================================================

OdGsBaseVectorizeViewDef::OdGsBaseVectorizeViewDef() = default;

OdGeMatrix3d OdGsBaseVectorizeViewDef::getEyeToModelTransform() const {
  // Applied right to left: eye to world first, then world to the model space of the block being
  // drawn.
  return getWorldToModelTransform() * getEyeToWorldTransform();
}

void OdGsBaseVectorizeViewDef::update() {
  if (!m_visible) return;
  setGiContext(userGiContext());
  // Without an eye-to-output transform the matrix is the identity and primitives leave in world
  // coordinates.
  OdGeMatrix3d worldToOutput = m_eyeToOutputSet ? m_eyeToOutput * viewingMatrix() : OdGeMatrix3d();
  setWorldToOutputTransform(worldToOutput);
  beginViewVectorization();
  updateViewport();
  endViewVectorization();
  m_valid = true;
}

void OdGsBaseVectorizeViewDef::beginViewVectorization() { OdGiBaseVectorizer::beginViewVectorization(); }

void OdGsBaseVectorizeViewDef::endViewVectorization() { OdGiBaseVectorizer::endViewVectorization(); }

void OdGsBaseVectorizeViewDef::updateViewport() {
  OdGiClipBoundary boundary;
  // Kept in a local so that the push and the pop match even if the setting changes while drawing.
  bool clip = m_clipToViewport;
  if (clip) {
    boundary.m_Points = eyeClipPolygon();
    // The polygon is in eye coordinates while the drawables are in world, so the boundary needs
    // the world-to-eye matrix. The front and back values are therefore z measured from the target.
    boundary.m_xToClipSpace = viewingMatrix();
    boundary.m_vNormal = viewDir().normal();
    boundary.m_ptPoint = m_target;
    boundary.m_bClippingFront = m_frontClipOn;
    boundary.m_bClippingBack = m_backClipOn;
    boundary.m_dFrontClipZ = m_frontClip;
    boundary.m_dBackClipZ = m_backClip;
    pushClipBoundary(&boundary);
    setClipCutsText(true);
  }
  for (size_t i = 0; i < m_drawables.size(); ++i) draw(m_drawables[i].get());
  if (clip) {
    setClipCutsText(false);
    popClipBoundary();
  }
}

double OdGsBaseVectorizeViewDef::worldDeviationValue(const OdGePoint3d&) const {
  // Allows curves to stray half a pixel: at 8 pixels per unit that is 0.0625 units.
  return 0.5 / pixelsPerEyeUnit();
}

double OdGsBaseVectorizeViewDef::outputDeviationValue(const OdGePoint3d&) const {
  double outScale = m_eyeToOutputSet ? m_eyeToOutput.scale() : 1.0;
  if (!(outScale > 0)) outScale = 1.0;
  // The same half pixel in output units: with an output scale of 0.02 the 0.0625 becomes 0.00125.
  return 0.5 * outScale / pixelsPerEyeUnit();
}

// ==== device =====================================================================================

OdGsBaseVectorizeDevice::OdGsBaseVectorizeDevice() {
  const ODCOLORREF* p = odcmAcadDarkPalette();
  m_palette.assign(p, p + 256);
}

void OdGsBaseVectorizeDevice::update(OdGsDCRect*) {
  // Views may be added while a view draws (they are not); iterate over a copy of the list.
  std::vector<OdGsViewPtr> views = m_views;
  for (auto& v : views)
    if (v.get() && v->isVisible()) v->update();
  m_valid = true;
}

void OdGsBaseVectorizeDevice::onSize(const OdGsDCRect& outputRect) {
  // Views placed by fractions pick up the new size at their next dcRect call; those with an
  // explicit rectangle keep it.
  m_outputRect = outputRect;
  m_valid = false;
}

OdGsViewPtr OdGsBaseVectorizeDevice::createView(const OdGsClientViewInfo* pInfo, bool enableLayerVisibilityPerView) {
  OdGsViewPtr view = OdRxObjectImpl<OdGsBaseVectorizeViewDef, OdGsView>::createObject();
  auto* v = static_cast<OdGsBaseVectorizeViewDef*>(view.get());
  v->init(this, pInfo, enableLayerVisibilityPerView);
  // The sink is asked for once, here; a device that returns another one later does not affect
  // existing views. The view is not in the list yet: the caller passes it to addView.
  if (OdGiConveyorGeometry* dest = destGeometry()) v->output().setDestGeometry(*dest);
  return view;
}

void OdGsBaseVectorizeDevice::addView(OdGsView* pView) {
  if (pView) m_views.emplace_back(pView);
}

void OdGsBaseVectorizeDevice::insertView(int i, OdGsView* pView) {
  if (!pView) return;
  // Out-of-range indices go to the nearest end: with 3 views, -1 inserts first and 10 appends.
  i = std::clamp(i, 0, numViews());
  m_views.insert(m_views.begin() + i, OdGsViewPtr(pView));
}

bool OdGsBaseVectorizeDevice::eraseView(OdGsView* pView) {
  auto it = std::find_if(m_views.begin(), m_views.end(), [pView](const OdGsViewPtr& p) { return p.get() == pView; });
  if (it == m_views.end()) return false;
  m_views.erase(it);
  return true;
}

bool OdGsBaseVectorizeDevice::eraseView(int i) {
  if (i < 0 || i >= numViews()) return false;
  m_views.erase(m_views.begin() + i);
  return true;
}

OdGsView* OdGsBaseVectorizeDevice::viewAt(int i) {
  if (i < 0 || i >= numViews()) return nullptr;
  return m_views[static_cast<size_t>(i)].get();
}

void OdGsBaseVectorizeDevice::setLogicalPalette(const ODCOLORREF* palette, int n) {
  // Bad input keeps the current palette, which starts with 256 entries.
  if (!palette || n <= 0) return;
  m_palette.assign(palette, palette + n);
}

const ODCOLORREF* OdGsBaseVectorizeDevice::getLogicalPalette(int& n) const {
  n = static_cast<int>(m_palette.size());
  // Points into the device's own array and goes stale at the next setLogicalPalette.
  return m_palette.data();
}
