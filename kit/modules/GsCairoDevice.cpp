// The cairo device, its views, and the sink's lines, fills and curves.
#include "kit/modules/GsCairoDevice.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbHyperlink.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/modules/GsCairoResources.h"
#include "kit/modules/GsCairoSink.h"

namespace {

// Strokes gathered into one path before it is drawn.
constexpr size_t kMaxPendingSegments = 20000;

bool finite2(const OdGePoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Whether a 2x2 linear map can be inverted well enough for cairo.
bool invertible(double xx, double yx, double xy, double yy) {
  // The determinant is measured against the square of the largest entry, so size alone doesn't
  // matter: a uniform scale of 1e-5 passes (1e-10 against 1e-22), while two parallel columns give
  // 0 and fail.
  double det = xx * yy - xy * yx;
  double scale = std::max({std::fabs(xx), std::fabs(yx), std::fabs(xy), std::fabs(yy)});
  return std::isfinite(det) && scale > 0 && std::fabs(det) > 1e-12 * scale * scale;
}

}  // namespace

// ==== device =====================================================================================

OdGsCairoDevice::OdGsCairoDevice()
    : m_sink(std::make_unique<Sink>(this)),
      m_fonts(std::make_unique<OdCairoFontCache>()),
      m_images(std::make_unique<OdCairoImageCache>()) {}

// Defaulted here, where Sink and the cache classes are complete types, as their unique_ptr members
// need for deletion.
OdGsCairoDevice::~OdGsCairoDevice() = default;

OdGiConveyorGeometry* OdGsCairoDevice::destGeometry() { return m_sink.get(); }

OdGsViewPtr OdGsCairoDevice::createView(const OdGsClientViewInfo* pInfo, bool enableLayerVisibilityPerView) {
  OdGsViewPtr view = OdRxObjectImpl<OdGsCairoView, OdGsView>::createObject();
  auto* v = static_cast<OdGsCairoView*>(view.get());
  v->init(this, pInfo, enableLayerVisibilityPerView);
  // All views of the device write into its one sink, so they share its pending path and paint;
  // that is why the sink is flushed when the view changes.
  v->output().setDestGeometry(*m_sink);
  return view;
}

// Brings a context into the state the sink relies on. The matrix is the identity because points
// arrive already in surface coordinates. prepare calls this too when drawing moves to another
// target, so the view's clip follows along.
void OdGsCairoDevice::configure(cairo_t* cr) const {
  cairo_identity_matrix(cr);
  // Curves flattened to the device's own deviation.
  cairo_set_tolerance(cr, std::clamp(m_settings.deviation, 0.01, 1.0));
  cairo_set_antialias(cr, m_settings.antiAliasing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_new_path(cr);
  applyClip(cr);
}

// Replaces the clip with the polygons in m_viewClip; an empty list means no clip. Building the
// clip discards the current path, so pending strokes must be flushed before this is called.
void OdGsCairoDevice::applyClip(cairo_t* cr) const {
  cairo_reset_clip(cr);
  if (m_viewClip.empty()) return;
  cairo_new_path(cr);
  for (const auto& polygon : m_viewClip) {
    for (size_t i = 0; i < polygon.size(); ++i) {
      if (i == 0) cairo_move_to(cr, polygon[i].x, polygon[i].y);
      else cairo_line_to(cr, polygon[i].x, polygon[i].y);
    }
    cairo_close_path(cr);
  }
  // Even-odd makes a polygon inside another one a hole in the clip. The winding rule is put back
  // afterwards because it is the state configure sets up.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void OdGsCairoDevice::renderTo(cairo_t* cr, double surfaceWidth, double surfaceHeight) {
  if (!cr) throw OdError(eNullObjectPointer, L"No cairo context to render to");
  // A non-null m_cr marks that rendering is under way: the views and the sink test it before they
  // draw.
  m_cr = cr;
  m_surfaceWidth = surfaceWidth;
  m_surfaceHeight = surfaceHeight;
  // The device rectangle onto the surface: a rectangle given top to bottom (y down) keeps its
  // direction; one given bottom to top is turned over so that up stays up.
  const OdGsDCRect& r = outputRect();
  double dx = double(r.m_max.x - r.m_min.x), dy = double(r.m_max.y - r.m_min.y);
  // An empty side of the rectangle gets scale 1 instead of a division by zero.
  double sx = dx != 0 ? surfaceWidth / std::fabs(dx) : 1.0, sy = dy != 0 ? surfaceHeight / std::fabs(dy) : 1.0;
  m_dcToSurface = OdGeMatrix3d();
  // The smaller x goes to the surface's left edge whichever corner holds it, so x is never
  // mirrored.
  double xmin = double(std::min(r.m_min.x, r.m_max.x));
  m_dcToSurface.entry[0][0] = sx;
  m_dcToSurface.entry[0][3] = -xmin * sx;
  // On a surface 600 high, a rectangle with y from 600 to 0 maps y = 0 to 0 and keeps its
  // direction. One with y from 0 to 600 uses the other branch, which maps y = 600 to 0 and y = 0
  // to 600.
  if (r.m_min.y > r.m_max.y) {
    m_dcToSurface.entry[1][1] = sy;
    m_dcToSurface.entry[1][3] = -double(r.m_max.y) * sy;
  } else {
    m_dcToSurface.entry[1][1] = -sy;
    m_dcToSurface.entry[1][3] = double(r.m_max.y) * sy;
  }
  // Runs on exceptions as well. The order matters: endView flushes the pending strokes, which
  // still needs m_cr, so the pointer is cleared last.
  struct Done {
    OdGsCairoDevice* d;
    ~Done() {
      d->m_sink->endView();
      d->m_viewClip.clear();
      d->m_cr = nullptr;
    }
  } done{this};
  m_viewClip.clear();
  configure(cr);
  m_sink->contextChanged();
  // The views draw (not this device's own update, which a device may override to set up the
  // surface and call this).
  OdGsBaseVectorizeDevice::update(nullptr);
  m_sink->flush();
}

ODCOLORREF OdGsCairoDevice::policyColor(ODCOLORREF rgb) const {
  switch (m_settings.colorPolicy) {
    case OdGsCairoSettings::kMonochrome: {
      // Everything prints black; what has the paper's own colour (wipeouts) stays paper.
      ODCOLORREF paper = m_background & 0xFFFFFF;
      return (rgb & 0xFFFFFF) == paper ? rgb : ODRGB(0, 0, 0);
    }
    case OdGsCairoSettings::kGrayscale: {
      // The weights follow the eye's sensitivity to each primary: pure red gives 0.299 * 255 =
      // 76.2 and so the grey 76.
      double g = 0.299 * ODGETRED(rgb) + 0.587 * ODGETGREEN(rgb) + 0.114 * ODGETBLUE(rgb);
      auto v = static_cast<OdUInt8>(std::lround(std::clamp(g, 0.0, 255.0)));
      return ODRGB(v, v, v);
    }
    default:
      return rgb;
  }
}

ODCOLORREF OdGsCairoDevice::deviceColor(const OdCmEntityColor& c) const {
  ODCOLORREF rgb;
  if (c.isByColor()) {
    rgb = ODRGB(c.red(), c.green(), c.blue());
  } else {
    // A colour that is neither RGB nor an index is drawn in the foreground colour, and so is an
    // index outside 1 to 255. If the palette is absent or too short, white stands in. The colour
    // policy is applied to whatever comes out.
    int index = c.isByACI() ? static_cast<int>(c.colorIndex()) : static_cast<int>(OdCmEntityColor::kACIforeground);
    if (index < 1 || index > 255) index = OdCmEntityColor::kACIforeground;
    int n = 0;
    const ODCOLORREF* palette = getLogicalPalette(n);
    rgb = (palette && index < n) ? palette[index] : ODRGB(255, 255, 255);
  }
  return policyColor(rgb);
}

// ==== view =======================================================================================

OdGeMatrix3d OdGsCairoView::outputToDevice() const {
  // Output coordinates are eye coordinates carried on by the view's output transform (the world
  // when it has none); the screen matrix takes eye coordinates to the device.
  OdGeMatrix3d toEye;
  if (!eyeToOutputTransform().inverse(toEye, 1e-300)) toEye = viewingMatrix();
  // The product works from right to left: output to eye first, then eye to device.
  return eyeToScreenMatrix() * toEye;
}

void OdGsCairoView::update() {
  OdGsCairoDevice* dev = cairoDevice();
  // With no context to draw on, or with the view hidden, the base update runs alone and the clip
  // is left as it is.
  if (!dev || !dev->context() || !isVisible()) {
    OdGsBaseVectorizeViewDef::update();
    return;
  }
  // Strokes still pending belong under the earlier clip, and applyClip below would discard them
  // with the path.
  dev->m_sink->flush();
  // The view's clip: its viewport's rectangle, or its clip region, on the surface.
  dev->m_viewClip.clear();
  if (clipsToViewport()) {
    OdIntArray counts;
    OdGsDCPointArray points;
    viewportClipRegion(counts, points);
    const OdGeMatrix3d& m = dev->dcToSurface();
    auto onSurface = [&m](double x, double y) {
      OdGePoint3d p = m * OdGePoint3d(x, y, 0);
      return OdGePoint2d(p.x, p.y);
    };
    if (!counts.isEmpty()) {
      // k runs on through all the polygons because their corners lie in one list: counts of 4 and
      // 3 take points 0 to 3 and 4 to 6. The test on k stops the reading when the counts ask for
      // more points than there are.
      unsigned k = 0;
      for (int c : counts) {
        std::vector<OdGePoint2d> polygon;
        for (int i = 0; i < c && k < points.size(); ++i, ++k)
          polygon.push_back(onSurface(double(points[k].x), double(points[k].y)));
        if (polygon.size() >= 3) dev->m_viewClip.push_back(polygon);
      }
    }
    // Without a usable polygon of three or more corners, the view is clipped to its rectangle,
    // given as four corners on the surface.
    if (dev->m_viewClip.empty()) {
      OdGsDCRect r = dcRect();
      dev->m_viewClip.push_back({onSurface(double(r.m_min.x), double(r.m_min.y)),
                                 onSurface(double(r.m_max.x), double(r.m_min.y)),
                                 onSurface(double(r.m_max.x), double(r.m_max.y)),
                                 onSurface(double(r.m_min.x), double(r.m_max.y))});
    }
  }
  // Called for views without clipping too: their list is empty, so this lifts any clip left on the
  // context.
  dev->applyClip(dev->context());
  // Strokes are flushed before the clip is lifted, so the last ones are still cut to this view.
  // m_cr is read again at the end because prepare may have moved drawing to another context during
  // the update.
  struct Restore {
    OdGsCairoDevice* dev;
    ~Restore() {
      dev->m_sink->flush();
      dev->m_sink->endView();
      dev->m_viewClip.clear();
      if (dev->m_cr) cairo_reset_clip(dev->m_cr);
    }
  } restore{dev};
  OdGsBaseVectorizeViewDef::update();
}

void OdGsCairoView::beginViewVectorization() {
  OdGsBaseVectorizeViewDef::beginViewVectorization();
  OdGsCairoDevice* dev = cairoDevice();
  // The sink gets one matrix from output coordinates straight to the surface: output to device,
  // then device to surface.
  if (dev && dev->context()) dev->m_sink->beginView(this, dev->dcToSurface() * outputToDevice());
}

void OdGsCairoView::onTraitsModified() {
  OdGsBaseVectorizeViewDef::onTraitsModified();
  if (OdGsCairoDevice* dev = cairoDevice()) dev->m_sink->traitsChanged();
}

void OdGsCairoView::draw(const OdGiDrawable* drawable) {
  OdGsCairoDevice* dev = cairoDevice();
  // A top-level entity of the drawn space (the space block is the first drawable) may carry a
  // hyperlink: the box of what it draws becomes the link's area.
  const OdDbEntity* entity = nullptr;
  if (dev && dev->m_collectLinks && dev->context() && drawableDepth() == 1)
    entity = dynamic_cast<const OdDbEntity*>(drawable);
  OdDbHyperlinkCollectionPtr links;
  if (entity) {
    if (auto* pe = dynamic_cast<OdDbEntityHyperlinkPE*>(entity->queryX(OdDbEntityHyperlinkPE::desc()))) {
      if (pe->hasHyperlink(entity)) pe->getHyperlinkCollection(entity, links, true);
    }
  }
  // Without links the drawable is drawn as usual and no box is collected.
  if (links.isNull() || links->count() == 0) {
    OdGsBaseVectorizeViewDef::draw(drawable);
    return;
  }
  dev->m_sink->beginLinkBox();
  OdGsBaseVectorizeViewDef::draw(drawable);
  OdGsCairoLink link;
  // prepare gathers the box while the drawable draws. It stays empty when nothing reached the
  // visible area, and then no link is recorded. An entity with several links gives just the first.
  if (dev->m_sink->endLinkBox(link.x0, link.y0, link.x1, link.y1)) {
    link.url = links->item(0)->name();
    link.description = links->item(0)->description();
    dev->m_links.push_back(link);
  }
}

// ==== sink =======================================================================================

void OdGsCairoDevice::Sink::Box::add(double x, double y) {
  // Points that are not finite are skipped so that one bad coordinate can't spoil the bounds.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!valid) {
    v[0] = v[2] = x;
    v[1] = v[3] = y;
    valid = true;
    return;
  }
  v[0] = std::min(v[0], x), v[1] = std::min(v[1], y);
  v[2] = std::max(v[2], x), v[3] = std::max(v[3], y);
}

void OdGsCairoDevice::Sink::Box::grow(double d) {
  if (!valid) return;
  v[0] -= d, v[1] -= d, v[2] += d, v[3] += d;
}

namespace {

// Cuts the part t0..t1 of the line a + t (b - a) to a rectangle (x0, y0, x1, y1); false when
// nothing of it lies inside (Liang-Barsky).
bool clipParameters(const OdGePoint2d& a, const OdGePoint2d& b, const double* r, double& t0, double& t1) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Each edge narrows t0..t1: p < 0 means the line enters across it, p > 0 that it leaves, and p =
  // 0 that it runs parallel and passes only when on the inner side. From (0,0) to (10,0) with x
  // limits 2 and 6, t0 becomes 0.2 and t1 becomes 0.6.
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
    return true;
  };
  return edge(-dx, a.x - r[0]) && edge(dx, r[2] - a.x) && edge(-dy, a.y - r[1]) && edge(dy, r[3] - a.y) && t0 <= t1;
}

OdGePoint2d along(const OdGePoint2d& a, const OdGePoint2d& b, double t) {
  return OdGePoint2d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

}  // namespace

bool OdGsCairoDevice::Sink::outside(const Box& b) const {
  // An empty box counts as outside, so there is nothing to draw. The strict comparisons keep a box
  // that merely touches the visible area.
  if (!b.valid) return true;
  return b.v[2] < m_visible.v[0] || b.v[0] > m_visible.v[2] || b.v[3] < m_visible.v[1] || b.v[1] > m_visible.v[3];
}

bool OdGsCairoDevice::Sink::inSafeRange(const Box& b) const {
  return b.valid && b.v[0] >= m_safe.v[0] && b.v[2] <= m_safe.v[2] && b.v[1] >= m_safe.v[1] && b.v[3] <= m_safe.v[3];
}

// Cuts m_points to the m_safe rectangle and gives one open piece for each stretch inside, so no
// stroke runs along the border. With an x limit of 15, a line going 0, 20, 0 gives the pieces 0 to
// 15 and 15 to 0.
void OdGsCairoDevice::Sink::clipPolyline(std::vector<std::vector<OdGePoint2d>>& pieces) const {
  pieces.clear();
  std::vector<OdGePoint2d> piece;
  for (size_t i = 0; i + 1 < m_points.size(); ++i) {
    double t0 = 0, t1 = 1;
    const OdGePoint2d& a = m_points[i];
    const OdGePoint2d& b = m_points[i + 1];
    if (!clipParameters(a, b, m_safe.v, t0, t1)) {
      if (piece.size() >= 2) pieces.push_back(piece);
      piece.clear();
      continue;
    }
    OdGePoint2d from = along(a, b, t0), to = along(a, b, t1);
    // t0 > 0 means the segment comes in from outside, so it can't continue the piece before it.
    if (piece.empty() || t0 > 0) {
      if (piece.size() >= 2) pieces.push_back(piece);
      piece.assign(1, from);
    }
    piece.push_back(to);
    if (t1 < 1) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (piece.size() >= 2) pieces.push_back(piece);
}

// Cuts a closed outline against one bound after another (low x, low y, high x, high y) and leaves
// the result in m_clipped, which may be empty. The cut outline can run along the border, which
// suits fills; strokes use clipPolyline instead.
void OdGsCairoDevice::Sink::clipPolygon(const std::vector<OdGePoint2d>& polygon) {
  m_clipped = polygon;
  std::vector<OdGePoint2d> in;
  for (int e = 0; e < 4 && !m_clipped.empty(); ++e) {
    in.swap(m_clipped);
    m_clipped.clear();
    const int axis = e % 2;                 // 0: x, 1: y
    const bool low = e < 2;                 // the lower bound of the axis
    const double limit = low ? m_safe.v[axis] : m_safe.v[axis + 2];
    auto value = [axis](const OdGePoint2d& p) { return axis == 0 ? p.x : p.y; };
    auto keep = [&](const OdGePoint2d& p) { return low ? value(p) >= limit : value(p) <= limit; };
    for (size_t i = 0; i < in.size(); ++i) {
      const OdGePoint2d& a = in[i];
      const OdGePoint2d& b = in[(i + 1) % in.size()];
      bool ka = keep(a), kb = keep(b);
      if (ka) m_clipped.push_back(a);
      // The ends lie on different sides of the limit here, so their values differ and the division
      // can't be by zero.
      if (ka != kb) m_clipped.push_back(along(a, b, (limit - value(a)) / (value(b) - value(a))));
    }
  }
}

OdGsCairoDevice::Sink::Sink(OdGsCairoDevice* device) : m_dev(device) { m_deviation.sink = this; }

double OdGsCairoDevice::Sink::Deviation::deviation(const OdGiDeviationType, const OdGePoint3d&) const {
  // The setting is in surface units while the simplifier works in output units: 0.25 at 10 surface
  // units per output unit gives 0.025. The lower bound of 1e-6 keeps the result above zero.
  double s = sink->m_outputScale > 0 ? sink->m_outputScale : 1.0;
  return std::max(sink->m_dev->m_settings.deviation, 1e-6) / s;
}

void OdGsCairoDevice::Sink::beginView(OdGsCairoView* view, const OdGeMatrix3d& outputToSurface) {
  // Strokes of the view before must be drawn before the view and its transform are replaced.
  flush();
  m_view = view;
  m_toSurface = outputToSurface;
  // Surface units per output unit: the larger scale of the plane part of the transform.
  double a = std::hypot(m_toSurface.entry[0][0], m_toSurface.entry[1][0]);
  double b = std::hypot(m_toSurface.entry[0][1], m_toSurface.entry[1][1]);
  double c = std::hypot(m_toSurface.entry[0][2], m_toSurface.entry[1][2]);
  // Taking the largest scale keeps the deviation fine enough in every direction. A zero or
  // non-finite scale becomes 1, since Deviation divides by it.
  m_outputScale = std::max({a, b, c});
  if (!(m_outputScale > 0) || !std::isfinite(m_outputScale)) m_outputScale = 1.0;
  setDrawContext(view ? view->drawContext() : nullptr);
  setDeviation(&m_deviation);
  const double w = m_dev->m_surfaceWidth, h = m_dev->m_surfaceHeight;
  // Cairo keeps coordinates in fixed point, so far-off geometry is cut to this margin first. A
  // surface of 800 x 600 gets 2800, one of 100 x 100 gets the minimum of 1024, and the upper bound
  // is 1e6.
  const double margin = std::min(std::max(1024.0, 2 * (w + h)), 1e6);
  m_visible = Box();
  // The visible box is two units wider on each side than the surface and decides what is skipped;
  // the larger m_safe box decides what is cut.
  m_visible.add(-2, -2);
  m_visible.add(w + 2, h + 2);
  m_safe = Box();
  m_safe.add(-margin, -margin);
  m_safe.add(w + margin, h + margin);
  // Forces the next prepare to work out the paint again and set it on the context, even if its
  // values are the same.
  m_paintSet = false;
  m_paintDirty = true;
  // These defaults hold when the view has no database context. Otherwise the database decides, and
  // plotting shows line weights even with LWDISPLAY off.
  m_lineWeightsShown = true;
  m_defaultLineWeight = OdDb::kLnWt025;
  if (view) {
    auto* ctx = dynamic_cast<OdGiContextForDbDatabase*>(view->userGiContext());
    if (OdDbDatabase* db = ctx ? ctx->getDatabase() : nullptr) {
      m_lineWeightsShown = db->getLWDISPLAY() || ctx->isPlotGeneration();
      m_defaultLineWeight = db->getLWDEFAULT();
    }
  }
}

void OdGsCairoDevice::Sink::endView() {
  flush();
  m_view = nullptr;
  setDrawContext(nullptr);
}

// Strokes the path gathered so far with the paint now set on the context. It must therefore run
// before the paint, the clip or the target changes, and before a fill starts a path of its own.
// cairo_stroke also clears the path.
void OdGsCairoDevice::Sink::flush() {
  cairo_t* cr = m_dev->m_cr;
  if (cr && m_pendingSegments > 0) cairo_stroke(cr);
  m_pendingSegments = 0;
}

void OdGsCairoDevice::Sink::beginLinkBox() {
  m_boxActive = true;
  m_linkBox = Box();
}

bool OdGsCairoDevice::Sink::endLinkBox(double& x0, double& y0, double& x1, double& y1) {
  m_boxActive = false;
  if (!m_linkBox.valid) return false;
  x0 = m_linkBox.v[0], y0 = m_linkBox.v[1], x1 = m_linkBox.v[2], y1 = m_linkBox.v[3];
  return true;
}

OdGePoint2d OdGsCairoDevice::Sink::toSurface(const OdGePoint3d& p) const {
  const auto& e = m_toSurface.entry;
  return OdGePoint2d(e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3],
                     e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3]);
}

// A direction is not moved by the transform, so the translation column is left out.
OdGeVector2d OdGsCairoDevice::Sink::toSurface(const OdGeVector3d& v) const {
  const auto& e = m_toSurface.entry;
  return OdGeVector2d(e[0][0] * v.x + e[0][1] * v.y + e[0][2] * v.z, e[1][0] * v.x + e[1][1] * v.y + e[1][2] * v.z);
}

double OdGsCairoDevice::Sink::lineWidthFor(OdDb::LineWeight lw) const {
  const OdGsCairoSettings& s = m_dev->m_settings;
  // The symbolic weights take the view's default; a value still negative after that becomes 0.25
  // mm.
  if (lw == OdDb::kLnWtByLwDefault || lw == OdDb::kLnWtByLayer || lw == OdDb::kLnWtByBlock) lw = m_defaultLineWeight;
  if (lw < 0) lw = OdDb::kLnWt025;
  double width = 0;
  if (s.lineWeightMode == OdGsCairoSettings::kPlot) {
    // Line weights are hundredths of a millimetre: 25 at 4 units per mm gives a width of 1.
    width = static_cast<int>(lw) / 100.0 * s.unitsPerMm;
  } else if (m_lineWeightsShown && m_view) {
    // The view's pixels, carried to the surface.
    double dcToSurface = std::hypot(m_dev->dcToSurface().entry[0][0], m_dev->dcToSurface().entry[1][0]);
    width = m_view->lineweightToPixels(lw) * (dcToSurface > 0 ? dcToSurface : 1.0);
  }
  return std::max(width, s.minLineWidth);
}

OdGsCairoDevice::Sink::Paint OdGsCairoDevice::Sink::resolvePaint() const {
  Paint p;
  const OdGiConveyorContext* ctx = drawContext();
  // With no draw context there are no traits to read, so the foreground colour and the thinnest
  // width are used.
  if (!ctx) {
    p.rgb = m_dev->deviceColor(OdCmEntityColor::fromIndex(OdCmEntityColor::kACIforeground));
    p.width = std::max(m_dev->m_settings.minLineWidth, 0.0);
    return p;
  }
  const OdGiSubEntityTraitsData& t = ctx->effectiveTraits();
  p.rgb = m_dev->deviceColor(t.trueColor());
  OdCmTransparency tr = t.transparency();
  // Transparency that isn't given as an alpha value is drawn opaque; an alpha of 51 gives 0.2.
  p.alpha = tr.isByAlpha() ? tr.alpha() / 255.0 : 1.0;
  p.width = lineWidthFor(t.lineWeight());
  return p;
}

void OdGsCairoDevice::Sink::setSource(const Paint& p) {
  cairo_t* cr = m_dev->m_cr;
  cairo_set_source_rgba(cr, ODGETRED(p.rgb) / 255.0, ODGETGREEN(p.rgb) / 255.0, ODGETBLUE(p.rgb) / 255.0, p.alpha);
  cairo_set_line_width(cr, p.width);
  // Round ends and corners show on wide lines only; thin lines are drawn faster without them.
  bool wide = p.width > 2.0 * std::max(m_dev->m_settings.minLineWidth, 0.5);
  cairo_set_line_cap(cr, wide ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, wide ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
}

// The gate before drawing: it settles the paint, the target and the link box, and returns false
// when nothing is to be drawn. It can replace m_cr, so callers must fetch the context after this
// call. The box is taken by value because it is grown here.
bool OdGsCairoDevice::Sink::prepare(Box box) {
  if (!m_dev->m_cr) return false;
  if (m_paintDirty || !m_paintSet) {
    Paint p = resolvePaint();
    // Changed traits often give the same paint; pending strokes are then kept and go on gathering
    // in one path.
    if (!m_paintSet || !(p == m_paint)) {
      flush();
      m_paint = p;
      m_paintSet = false;
    }
    m_paintDirty = false;
  }
  // Half the pen's width plus one unit for smoothed edges, so a wide line just off the surface
  // still counts as visible. This needs the paint to be settled first.
  box.grow(m_paint.width / 2 + 1);
  if (outside(box)) return false;
  // Where it goes: the target the hook chooses for its layer and place.
  if (m_dev->m_targetHook && box.valid) {
    const OdGiConveyorContext* ctx = drawContext();
    cairo_t* target = m_dev->m_targetHook(ctx ? ctx->effectiveTraits().layer() : nullptr, box.v);
    // Pending strokes go to the old context before the switch. The new one then needs the full
    // setup, and its source must be set again.
    if (target && target != m_dev->m_cr) {
      flush();
      m_dev->m_cr = target;
      m_dev->configure(target);
      m_paintSet = false;
    }
  }
  if (!m_paintSet) {
    setSource(m_paint);
    m_paintSet = true;
  }
  // This comes after the test for outside, so parts off the surface don't stretch the link's area,
  // while fully transparent ones still count.
  if (m_boxActive && box.valid) {
    m_linkBox.add(box.v[0], box.v[1]);
    m_linkBox.add(box.v[2], box.v[3]);
  }
  return m_paint.alpha > 0;
}

void OdGsCairoDevice::Sink::polylineOut(OdInt32 n, const OdGePoint3d* pts) {
  if (n <= 0 || !pts || !m_dev->m_cr) return;
  m_points.clear();
  Box box;
  bool dot = true;
  for (OdInt32 i = 0; i < n; ++i) {
    OdGePoint2d p = toSurface(pts[i]);
    if (!finite2(p)) continue;
    // The line stays a dot as long as every point coincides with the first one, which also covers
    // a single point.
    if (!m_points.empty() && !p.isEqualTo(m_points.front(), OdGeTol(1e-9))) dot = false;
    m_points.push_back(p);
    box.add(p);
  }
  if (m_points.empty()) return;
  cairo_t* cr;
  if (dot) {
    // A point: a round dot of the line's width, never smaller than the smallest dot.
    double d = std::max(lineWidthFor(drawContext() ? drawContext()->effectiveTraits().lineWeight() : OdDb::kLnWt000),
                        m_dev->m_settings.minDotSize);
    box.grow(d / 2);
    if (!prepare(box)) return;
    // The pending strokes must be drawn first, since cairo_new_path would discard them.
    flush();
    cr = m_dev->m_cr;
    cairo_new_path(cr);
    cairo_arc(cr, m_points[0].x, m_points[0].y, d / 2, 0, 2 * M_PI);
    cairo_fill(cr);
    return;
  }
  if (!prepare(box)) return;
  cr = m_dev->m_cr;
  // Lines reaching beyond the safe rectangle are cut and others go in whole. Either way they join
  // the pending path, to be stroked together by a later flush.
  if (!inSafeRange(box)) {
    std::vector<std::vector<OdGePoint2d>> pieces;
    clipPolyline(pieces);
    for (const auto& piece : pieces) {
      cairo_move_to(cr, piece[0].x, piece[0].y);
      for (size_t i = 1; i < piece.size(); ++i) cairo_line_to(cr, piece[i].x, piece[i].y);
      m_pendingSegments += piece.size();
    }
  } else {
    cairo_move_to(cr, m_points[0].x, m_points[0].y);
    for (size_t i = 1; i < m_points.size(); ++i) cairo_line_to(cr, m_points[i].x, m_points[i].y);
    m_pendingSegments += m_points.size();
  }
  // Bounds the size of the gathered path; the count is of points, not exact segments.
  if (m_pendingSegments > kMaxPendingSegments) flush();
}

void OdGsCairoDevice::Sink::fillCurrentPath(bool evenOdd) {
  cairo_t* cr = m_dev->m_cr;
  cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void OdGsCairoDevice::Sink::polygonOut(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d*) {
  if (n <= 0 || !pts || !m_dev->m_cr) return;
  m_points.clear();
  Box box;
  for (OdInt32 i = 0; i < n; ++i) {
    OdGePoint2d p = toSurface(pts[i]);
    if (!finite2(p)) continue;
    m_points.push_back(p);
    box.add(p);
  }
  if (m_points.empty() || !prepare(box)) return;
  // The outline needs a path of its own, so gathered strokes are drawn first, which also keeps the
  // drawing order.
  flush();
  const std::vector<OdGePoint2d>* outline = &m_points;
  if (!inSafeRange(box)) {
    clipPolygon(m_points);
    outline = &m_clipped;
    // Fewer than three corners left after the cut enclose no area.
    if (m_clipped.size() < 3) return;
  }
  cairo_t* cr = m_dev->m_cr;
  cairo_new_path(cr);
  cairo_move_to(cr, (*outline)[0].x, (*outline)[0].y);
  for (size_t i = 1; i < outline->size(); ++i) cairo_line_to(cr, (*outline)[i].x, (*outline)[i].y);
  cairo_close_path(cr);
  // Holes joined to their outline by bridges are holes under either rule; even-odd also keeps
  // holes whose direction is the outline's.
  fillCurrentPath(true);
}

void OdGsCairoDevice::Sink::shellProc(OdInt32 nv, const OdGePoint3d* v, OdInt32 fls, const OdInt32* fl,
                                      const OdGiEdgeData* e, const OdGiFaceData* f, const OdGiVertexData* vd) {
  // Filled faces with their holes are filled as one even-odd path each; anything else (edges,
  // faces with their own data) goes the simplifier's way.
  if (!fillModeOn() || f || !v || !fl || nv <= 0) {
    OdGiGeometrySimplifier::shellProc(nv, v, fls, fl, e, f, vd);
    return;
  }
  if (!m_dev->m_cr) return;
  m_points.assign(static_cast<size_t>(nv), OdGePoint2d());
  Box box;
  for (OdInt32 i = 0; i < nv; ++i) {
    // Points that are not finite keep their place so that the face list's indices still match; the
    // box ignores them and the loops below skip them.
    m_points[static_cast<size_t>(i)] = toSurface(v[i]);
    box.add(m_points[static_cast<size_t>(i)]);
  }
  if (!prepare(box)) return;
  flush();
  const bool cut = !inSafeRange(box);
  std::vector<OdGePoint2d> loop;
  cairo_t* cr = m_dev->m_cr;
  bool open = false;
  // Fills the face gathered so far. It runs when the next face begins and once after the loop for
  // the last face.
  auto fillFace = [&] {
    if (open) fillCurrentPath(true);
    open = false;
  };
  OdInt32 pos = 0;
  while (pos < fls) {
    OdInt32 count = fl[pos++];
    // A positive count starts a face and a negative one adds a hole to it: 4, 0, 1, 2, 3, -3, 4,
    // 5, 6 is a quadrilateral with a triangular hole, filled as one path.
    OdInt32 k = count < 0 ? -count : count;
    // A count that runs past the end of the list stops the reading; the face already open is still
    // filled.
    if (k > fls - pos) break;
    if (count > 0) {
      fillFace();
      cairo_new_path(cr);
      open = true;
    }
    loop.clear();
    for (OdInt32 i = 0; i < k; ++i) {
      OdInt32 idx = fl[pos + i];
      if (idx < 0 || idx >= nv) continue;
      const OdGePoint2d& p = m_points[static_cast<size_t>(idx)];
      if (finite2(p)) loop.push_back(p);
    }
    if (cut) {
      clipPolygon(loop);
      loop.swap(m_clipped);
    }
    if (loop.size() >= 3) {
      cairo_move_to(cr, loop[0].x, loop[0].y);
      for (size_t i = 1; i < loop.size(); ++i) cairo_line_to(cr, loop[i].x, loop[i].y);
      cairo_close_path(cr);
    }
    pos += k;
  }
  fillFace();
}

// ---- circles, arcs and ellipses --------------------------------------------------------------------

bool OdGsCairoDevice::Sink::drawConic(const OdGePoint3d& c, const OdGeVector3d& u, const OdGeVector3d& v, double start,
                                      double sweep, OdGiArcType arcType, bool fill) {
  // Draws the conic as a transformed unit circle. False asks the caller to fall back on the
  // simplifier's points; true means it is dealt with, even if nothing was visible.
  OdGePoint2d c2 = toSurface(c);
  OdGeVector2d u2 = toSurface(u), v2 = toSurface(v);
  // A conic seen edge on collapses to a line, and cairo can't work with a matrix that has no
  // inverse.
  if (!finite2(c2) || !invertible(u2.x, u2.y, v2.x, v2.y)) return false;
  // The box of the whole ellipse.
  double hx = std::hypot(u2.x, v2.x), hy = std::hypot(u2.y, v2.y);
  Box box;
  // The half sizes come from both axes together, so a turned ellipse is covered: u = (3, 4) and v
  // = (-4, 3) give 5 each way.
  box.add(c2.x - hx, c2.y - hy);
  box.add(c2.x + hx, c2.y + hy);
  // Far beyond the surface cairo's numbers don't reach: drawn as points, which are cut.
  if (!inSafeRange(box)) return outside(box);
  if (!prepare(box)) return true;
  if (fill) flush();
  cairo_t* cr = m_dev->m_cr;
  cairo_matrix_t saved, m;
  cairo_get_matrix(cr, &saved);
  // Maps the unit circle so that (1, 0) lands on centre + u and (0, 1) on centre + v.
  cairo_matrix_init(&m, u2.x, u2.y, v2.x, v2.y, c2.x, c2.y);
  // When strokes are pending, a new subpath keeps them and avoids a line joining the last one to
  // this arc.
  if (fill || m_pendingSegments == 0) cairo_new_path(cr);
  else cairo_new_sub_path(cr);
  cairo_set_matrix(cr, &m);
  // A sector's outline starts at the centre, so cairo_arc adds the first radius and closing the
  // path adds the second.
  if (arcType == kOdGiArcSector) cairo_move_to(cr, 0, 0);
  if (sweep >= 0) cairo_arc(cr, 0, 0, 1, start, start + sweep);
  else cairo_arc_negative(cr, 0, 0, 1, start, start + sweep);
  if (arcType != kOdGiArcSimple) cairo_close_path(cr);
  // The old matrix is put back before stroking; otherwise the pen would be stretched along with
  // the ellipse.
  cairo_set_matrix(cr, &saved);
  if (fill) {
    fillCurrentPath(false);
  } else {
    // A flat estimate for one curve, which lets arcs count towards the flush limit too.
    m_pendingSegments += 8;
    if (m_pendingSegments > kMaxPendingSegments) flush();
  }
  return true;
}

void OdGsCairoDevice::Sink::circleProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                                       const OdGeVector3d* pExtrusion) {
  // An extruded circle is not a plain outline, and a radius that is zero, negative or not finite
  // has no conic to draw; the simplifier takes these.
  if ((pExtrusion && !pExtrusion->isZeroLength()) || !(radius > 0) || !std::isfinite(radius)) {
    OdGiGeometrySimplifier::circleProc(center, radius, normal, pExtrusion);
    return;
  }
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  OdGeVector3d x = n.perpVector().normal() * radius;
  // The normal has unit length and is perpendicular to x, so y is perpendicular to both and also
  // as long as the radius.
  OdGeVector3d y = n.crossProduct(x);
  // The chord type closes the path, so the outline has no loose ends where start and end meet.
  if (!drawConic(center, x, y, 0, 2 * M_PI, kOdGiArcChord, fillModeOn()))
    OdGiGeometrySimplifier::circleProc(center, radius, normal, pExtrusion);
}

void OdGsCairoDevice::Sink::circularArcProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                                            const OdGeVector3d& startVector, double sweep, OdGiArcType arcType,
                                            const OdGeVector3d* pExtrusion) {
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  // Takes out the part along the normal so that the start lies in the arc's plane: (1, 0, 5) with
  // a normal along z becomes (1, 0, 0). A start vector parallel to the normal leaves nothing, and
  // the arc goes to the simplifier.
  OdGeVector3d x = startVector - n * startVector.dotProduct(n);
  bool plain = !(pExtrusion && !pExtrusion->isZeroLength()) && radius > 0 && std::isfinite(radius) &&
               std::isfinite(sweep) && !x.isZeroLength();
  if (plain) {
    OdGeVector3d u = x.normal() * radius;
    OdGeVector3d v = n.crossProduct(u);
    // An open arc is stroked even in fill mode, while chords and sectors are filled.
    if (drawConic(center, u, v, 0, sweep, arcType, arcType != kOdGiArcSimple && fillModeOn())) return;
  }
  OdGiGeometrySimplifier::circularArcProc(center, radius, normal, startVector, sweep, arcType, pExtrusion);
}

void OdGsCairoDevice::Sink::ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* ends, OdGiArcType arcType,
                                         const OdGeVector3d* pExtrusion) {
  OdGeVector3d u = e.majorAxis() * e.majorRadius(), v = e.minorAxis() * e.minorRadius();
  double sweep = e.endAng() - e.startAng();
  if (!(pExtrusion && !pExtrusion->isZeroLength()) && std::isfinite(sweep)) {
    // The small tolerance lets a sweep just short of a full turn count as a closed ellipse, which
    // is then filled and closed whatever arc type was asked for.
    bool closed = std::fabs(sweep) >= 2 * M_PI - 1e-9;
    bool fill = fillModeOn() && (closed || arcType != kOdGiArcSimple);
    if (drawConic(e.center(), u, v, e.startAng(), sweep, closed ? kOdGiArcChord : arcType, fill)) return;
  }
  OdGiGeometrySimplifier::ellipArcProc(e, ends, arcType, pExtrusion);
}

// ---- construction lines and rays -------------------------------------------------------------------

void OdGsCairoDevice::Sink::infiniteLine(const OdGePoint3d& a, const OdGePoint3d& b, bool bothWays) {
  OdGePoint2d p = toSurface(a), q = toSurface(b);
  if (!finite2(p) || !finite2(q) || p.isEqualTo(q) || !m_dev->m_cr) return;
  // The part of the line inside the safe rectangle.
  double t0 = bothWays ? -1e300 : 0.0, t1 = 1e300;
  // The huge parameter range is replaced by the cuts at the rectangle. As p and q differ, at least
  // one axis bounds both ends, so the points computed from t0 and t1 are finite. A ray keeps t0 =
  // 0 when it starts inside.
  if (!clipParameters(p, q, m_safe.v, t0, t1)) return;
  OdGePoint2d from = along(p, q, t0), to = along(p, q, t1);
  Box box;
  box.add(from);
  box.add(to);
  if (!prepare(box)) return;
  cairo_t* cr = m_dev->m_cr;
  cairo_move_to(cr, from.x, from.y);
  cairo_line_to(cr, to.x, to.y);
  ++m_pendingSegments;
}

void OdGsCairoDevice::Sink::xlineProc(const OdGePoint3d& a, const OdGePoint3d& b) { infiniteLine(a, b, true); }

void OdGsCairoDevice::Sink::rayProc(const OdGePoint3d& a, const OdGePoint3d& b) { infiniteLine(a, b, false); }
