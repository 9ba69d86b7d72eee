/*
 * Turns what a view draws into a list of OdGsRecordedPrimitive entries that can be inspected
 * afterwards. createView() points a view's output at the device's one Sink, and
 * beginViewVectorization() hands that sink the view's draw context, viewport id and deviation. A
 * primitive callback then either appends an entry through rec() and fills it in, or, when it tests
 * m_simplify and finds it set, passes its arguments to the base simplifier, whose output arrives
 * at polylineOut() and polygonOut(). The views of a device share the sink, so its state belongs to
 * the view that began last.
 */
#include "kit/gs/GsRecordingDevice.h"

// The view of the recording device: gives the sink its draw context and viewport for each pass.
class OdGsRecordingDevice::View : public OdGsBaseVectorizeViewDef {
 public:
  // Not owned. createView() sets it before the view is used, and the device must outlive the
  // view's drawing.
  OdGsRecordingDevice* dev = nullptr;
  void beginViewVectorization() override {
    OdGsBaseVectorizeViewDef::beginViewVectorization();
    dev->m_sink.setDrawContext(this);
    dev->m_sink.viewportId = viewportId();
    // A positive device deviation overrides the view's own: 0.1 gives an array of five entries of
    // 0.1, so it makes no difference which one is looked up. Zero or less leaves eyeDeviation() in
    // charge. The choice is made as a view begins, so setSimplifierDeviation() has no effect on a
    // pass already under way.
    if (dev->m_deviation > 0) {
      OdGeDoubleArray d;
      for (int i = 0; i < 5; ++i) d.append(dev->m_deviation);
      dev->m_sink.setDeviation(d);
    } else {
      dev->m_sink.setDeviation(&eyeDeviation());
    }
  }
  void onTraitsModified() override {
    // The base class handles the change first, so the marker entry follows it. The marker has no
    // points, but rec() still fills in its traits, drawable and viewport.
    OdGsBaseVectorizeViewDef::onTraitsModified();
    if (dev->m_recordTraits) dev->m_sink.rec(OdGsRecordedPrimitive::kTraitsChanged);
  }
};

OdSmartPtr<OdGsRecordingDevice> OdGsRecordingDevice::createObject() {
  OdSmartPtr<OdGsRecordingDevice> d(new OdGsRecordingDevice);
  // rec() and the callbacks reach the record list and the mode flags through this pointer, so it
  // must be set before anything is drawn.
  d->m_sink.dev = d.get();
  return d;
}

void OdGsRecordingDevice::setSimplifierDeviation(double d) { m_deviation = d; }

OdGsViewPtr OdGsRecordingDevice::createView(const OdGsClientViewInfo* pInfo, bool enableLayerVisibilityPerView) {
  OdGsViewPtr view = OdRxObjectImpl<View, OdGsView>::createObject();
  auto* v = static_cast<View*>(view.get());
  v->dev = this;
  v->init(this, pInfo, enableLayerVisibilityPerView);
  // Entries from several views land in one list in drawing order; viewportId tells them apart.
  v->output().setDestGeometry(m_sink);
  return view;
}

// The pointers refer into m_records, in recording order. Recording another primitive may
// reallocate that vector and clear() destroys its elements, so call this again after either.
std::vector<const OdGsRecordedPrimitive*> OdGsRecordingDevice::ofKind(OdGsRecordedPrimitive::Kind kind) const {
  std::vector<const OdGsRecordedPrimitive*> r;
  for (const auto& p : m_records)
    if (p.kind == kind) r.push_back(&p);
  return r;
}

// Returns a reference into the vector, good only until the next rec() call, so callers fill the
// entry in before anything else is recorded. Without a draw context the traits stay at their
// defaults and drawable stays null.
OdGsRecordedPrimitive& OdGsRecordingDevice::Sink::rec(OdGsRecordedPrimitive::Kind k) {
  dev->m_records.emplace_back();
  OdGsRecordedPrimitive& r = dev->m_records.back();
  r.kind = k;
  r.viewportId = viewportId;
  if (drawContext()) {
    r.traits = drawContext()->effectiveTraits();
    r.drawable = drawContext()->currentDrawable();
  }
  return r;
}

void OdGsRecordingDevice::Sink::polylineOut(OdInt32 n, const OdGePoint3d* pts) {
  auto& r = rec(OdGsRecordedPrimitive::kPolyline);
  for (OdInt32 i = 0; i < n; ++i) r.points.append(pts[i]);
}

void OdGsRecordingDevice::Sink::polygonOut(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal) {
  auto& r = rec(OdGsRecordedPrimitive::kPolygon);
  // Polygons from the simplifier are marked filled without asking fillModeOn(), unlike those
  // recorded by polygonProc().
  r.filled = true;
  if (pNormal) r.normal = *pNormal;
  for (OdInt32 i = 0; i < n; ++i) r.points.append(pts[i]);
}

void OdGsRecordingDevice::Sink::plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* pXfm, OdUInt32 fromIndex,
                                          OdUInt32 numSegs) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::plineProc(pl, pXfm, fromIndex, numSegs); return; }
  auto& r = rec(OdGsRecordedPrimitive::kPline);
  OdGeMatrix3d m = pl.planeToWorld();
  // The product applies planeToWorld first and pXfm second, so vertices leave the polyline's own
  // plane before the caller's transform moves them.
  if (pXfm) m = *pXfm * m;
  for (unsigned i = 0; i < pl.numVerts(); ++i) {
    OdGePoint2d p;
    pl.getPointAt(i, p);
    r.points.append(m * OdGePoint3d(p));
  }
  r.number = static_cast<int>(pl.numVerts());
  r.normal = OdGeVector3d(pl.normal()).transformBy(m).normal();
  // For this kind, filled tells whether the polyline is closed and not whether fill mode is on. No
  // extra closing point is added to points.
  r.filled = pl.isClosed();
}

void OdGsRecordingDevice::Sink::polylineProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                                             const OdGeVector3d* pExtrusion, OdGsMarker marker) {
  // The return matters: calling rec() as well would leave an entry for the whole primitive beside
  // those for its pieces.
  if (dev->m_simplify) { OdGiGeometrySimplifier::polylineProc(n, pts, pNormal, pExtrusion, marker); return; }
  auto& r = rec(OdGsRecordedPrimitive::kPolyline);
  for (OdInt32 i = 0; i < n; ++i) r.points.append(pts[i]);
  if (pNormal) r.normal = *pNormal;
}

void OdGsRecordingDevice::Sink::polygonProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                                            const OdGeVector3d* pExtrusion) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::polygonProc(n, pts, pNormal, pExtrusion); return; }
  auto& r = rec(OdGsRecordedPrimitive::kPolygon);
  r.filled = fillModeOn();
  for (OdInt32 i = 0; i < n; ++i) r.points.append(pts[i]);
  if (pNormal) r.normal = *pNormal;
}

// There is no simplify branch: an unbounded line has no finite point list, so it is stored by its
// two given points in either mode.
void OdGsRecordingDevice::Sink::xlineProc(const OdGePoint3d& a, const OdGePoint3d& b) {
  auto& r = rec(OdGsRecordedPrimitive::kXline);
  r.points.append(a);
  r.points.append(b);
}

void OdGsRecordingDevice::Sink::rayProc(const OdGePoint3d& a, const OdGePoint3d& b) {
  auto& r = rec(OdGsRecordedPrimitive::kRay);
  r.points.append(a);
  r.points.append(b);
}

void OdGsRecordingDevice::Sink::meshProc(OdInt32 rows, OdInt32 cols, const OdGePoint3d* v, const OdGiEdgeData* e,
                                         const OdGiFaceData* f, const OdGiVertexData* vd) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::meshProc(rows, cols, v, e, f, vd); return; }
  auto& r = rec(OdGsRecordedPrimitive::kMesh);
  // Columns go into number and rows into number2. With 3 rows and 4 columns the loop below copies
  // 12 vertices. Edge, face and vertex data are not kept.
  r.number = cols;
  r.number2 = rows;
  r.filled = fillModeOn();
  for (OdInt32 i = 0; i < rows * cols; ++i) r.points.append(v[i]);
}

void OdGsRecordingDevice::Sink::shellProc(OdInt32 nv, const OdGePoint3d* v, OdInt32 fls, const OdInt32* fl,
                                          const OdGiEdgeData* e, const OdGiFaceData* f, const OdGiVertexData* vd) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::shellProc(nv, v, fls, fl, e, f, vd); return; }
  auto& r = rec(OdGsRecordedPrimitive::kShell);
  r.filled = fillModeOn();
  for (OdInt32 i = 0; i < nv; ++i) r.points.append(v[i]);
  // This is the length of the face list, not the number of faces. One triangle given as 3, 0, 1, 2
  // sets number to 4 and yields the boundary entries (3,0), (0,0), (1,0) and (2,0).
  r.number = fls;
  // The face list travels in the boundary array: (count, 0) then (index, 0) entries.
  for (OdInt32 i = 0; i < fls; ++i) r.boundary.append(OdGePoint2d(fl[i], 0));
}

void OdGsRecordingDevice::Sink::circleProc(const OdGePoint3d& c, double rad, const OdGeVector3d& n,
                                           const OdGeVector3d* ext) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::circleProc(c, rad, n, ext); return; }
  auto& r = rec(OdGsRecordedPrimitive::kCircle);
  r.points.append(c);
  r.radius = rad;
  r.normal = n;
  // A full turn has no separate ends, so only the centre is in points.
  r.sweep = Oda2PI;
  r.filled = fillModeOn();
}

void OdGsRecordingDevice::Sink::circularArcProc(const OdGePoint3d& c, double rad, const OdGeVector3d& n,
                                                const OdGeVector3d& sv, double sweep, OdGiArcType t,
                                                const OdGeVector3d* ext) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::circularArcProc(c, rad, n, sv, sweep, t, ext); return; }
  auto& r = rec(OdGsRecordedPrimitive::kArc);
  // Built just to compute the end points, with angles measured from sv. Centre at the origin,
  // radius 2, normal Z, sv along X and a sweep of a quarter turn give (2,0,0) and (0,2,0).
  OdGeCircArc3d a(c, n, sv, rad, 0, sweep);
  r.points.append(c);
  r.points.append(a.startPoint());
  r.points.append(a.endPoint());
  r.radius = rad;
  r.normal = n;
  r.u = sv;
  r.sweep = sweep;
  r.number = t;
}

void OdGsRecordingDevice::Sink::textProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up,
                                         const OdChar* msg, OdInt32 n, bool raw, const OdGiTextStyle* st,
                                         const OdGeVector3d* ext) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::textProc(pos, dir, up, msg, n, raw, st, ext); return; }
  auto& r = rec(OdGsRecordedPrimitive::kText);
  r.points.append(pos);
  r.u = dir;
  r.v = up;
  // A negative n means msg is null-terminated; a null msg gives empty text.
  r.text = msg ? (n < 0 ? OdString(msg) : OdString(msg, n)) : OdString();
  r.style = st;
  // The sizes are taken from the vector lengths: up of length 2.5 and dir of length 2 give height
  // 2.5 and width factor 0.8. A zero-length up would divide by zero, so the factor is then 1.
  r.textHeight = up.length();
  r.widthFactor = r.textHeight > 0 ? dir.length() / r.textHeight : 1.0;
  r.oblique = st ? st->obliquingAngle() : 0.0;
}

void OdGsRecordingDevice::Sink::shapeProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up,
                                          int num, const OdGiTextStyle* st, const OdGeVector3d* ext) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::shapeProc(pos, dir, up, num, st, ext); return; }
  auto& r = rec(OdGsRecordedPrimitive::kShape);
  r.points.append(pos);
  r.u = dir;
  r.v = up;
  r.number = num;
  r.style = st;
  r.textHeight = up.length();
}

void OdGsRecordingDevice::Sink::nurbsProc(const OdGeNurbCurve3d& c) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::nurbsProc(c); return; }
  auto& r = rec(OdGsRecordedPrimitive::kNurbs);
  // Only control points and degree are kept, so an entry does not hold enough to rebuild the
  // curve's knots or weights.
  r.points = c.controlPoints();
  r.number = c.degree();
}

void OdGsRecordingDevice::Sink::ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* ends, OdGiArcType t,
                                             const OdGeVector3d* ext) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::ellipArcProc(e, ends, t, ext); return; }
  auto& r = rec(OdGsRecordedPrimitive::kEllipse);
  r.points.append(e.center());
  // End points supplied by the caller win over those computed from the ellipse; a non-null ends
  // must hold two points.
  r.points.append(ends ? ends[0] : e.startPoint());
  r.points.append(ends ? ends[1] : e.endPoint());
  r.u = e.majorAxis();
  r.v = e.minorAxis();
  r.radius = e.majorRadius();
  r.minorRadius = e.minorRadius();
  r.startAngle = e.startAng();
  // Relative to startAngle: angles from 0.5 to 2.0 give a sweep of 1.5.
  r.sweep = e.endAng() - e.startAng();
  r.normal = e.normal();
  r.number = t;
}

void OdGsRecordingDevice::Sink::rasterImageProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v,
                                                const OdGiRasterImage* img, const OdGePoint2d* b, OdUInt32 nb, bool,
                                                double, double, double) {
  auto& r = rec(OdGsRecordedPrimitive::kImage);
  r.points.append(o);
  r.u = u;
  r.v = v;
  // A null image still leaves an entry with its origin and axes, the sizes being 0 and the text
  // empty.
  if (img) {
    r.number = static_cast<int>(img->pixelWidth());
    r.number2 = static_cast<int>(img->pixelHeight());
    r.text = img->sourceFileName();
  }
  // Testing b in the loop condition makes a null boundary add nothing, whatever nb says.
  for (OdUInt32 i = 0; b && i < nb; ++i) r.boundary.append(b[i]);
}

void OdGsRecordingDevice::Sink::metafileProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v,
                                             const OdGiMetafile*, bool, bool) {
  auto& r = rec(OdGsRecordedPrimitive::kMetafile);
  r.points.append(o);
  r.u = u;
  r.v = v;
}

void OdGsRecordingDevice::Sink::polypointProc(OdInt32 n, const OdGePoint3d* v, const OdCmEntityColor* c,
                                              const OdCmTransparency* tr, const OdGeVector3d* nr,
                                              const OdGeVector3d* ex, const OdGsMarker* mk, OdInt32 ps) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::polypointProc(n, v, c, tr, nr, ex, mk, ps); return; }
  auto& r = rec(OdGsRecordedPrimitive::kPoints);
  // Positions only; the colours, transparencies, normals and markers passed alongside are not
  // recorded.
  for (OdInt32 i = 0; i < n; ++i) r.points.append(v[i]);
}

void OdGsRecordingDevice::Sink::edgeProc(const OdGiEdge2dArray& edges, const OdGeMatrix3d* x) {
  if (dev->m_simplify) { OdGiGeometrySimplifier::edgeProc(edges, x); return; }
  auto& r = rec(OdGsRecordedPrimitive::kEdges);
  // The entry holds the number of edges, but neither their geometry nor the matrix.
  r.number = static_cast<int>(edges.size());
  r.filled = fillModeOn();
}
