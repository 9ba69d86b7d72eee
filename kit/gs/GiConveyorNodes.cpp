/*
 * Passes drawing geometry through three stages, each of which hands its result to m_next: one
 * applies a matrix, one cuts geometry at clip regions, one breaks curves into the dashes of a line
 * type. A stage keeps a primitive's kind where it can, so a circle stays a circle, and otherwise
 * sends what still describes it: an ellipse, arcs, a chain of points or a filled area. The
 * clipping stage classifies a shape against its regions before it cuts anything, and the line type
 * stage measures a curve before it dashes it. Matrix and pattern must be set before geometry is
 * sent, because the calls read them as they stand. Results for the last normal seen are kept,
 * since runs of geometry often share one.
 */
#include "kit/gs/GiConveyorNodes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/gi/GiGeometryUtils.h"
#include "kit/gi/GiTextStyle.h"
#include "kit/text/OdTextLayout.h"

namespace {

// Works on a copy because transformBy changes the object it is called on. As a vector, the
// argument takes the rotation and scale of the matrix but not its translation.
OdGeVector3d vecXform(const OdGeMatrix3d& m, const OdGeVector3d& v) { return OdGeVector3d(v).transformBy(m); }

// The arbitrary-axis frame of a plane normal.
void planeAxes(const OdGeVector3d& n, OdGeVector3d& x, OdGeVector3d& y) {
  // A zero normal is read as the Z axis, so that degenerate input still gets a usable frame: x
  // along X and y along Y.
  OdGeVector3d nn = n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal();
  x = nn.perpVector();
  y = nn.crossProduct(x);
}

}  // namespace

// Recomputes the frame only when the bits of the normal differ from those of the last call.
// Comparing bits treats 0.0 and -0.0 as different, which costs a recomputation but never returns a
// wrong frame. The result is this object itself, so a later call with another normal overwrites
// what an earlier one returned.
OdGiNormalFrameMemo& OdGiNormalFrameMemo::of(const OdGeVector3d& n) {
  if (!m_known || std::memcmp(&n, &m_in, sizeof n) != 0) {
    m_unit = n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal();
    m_perp = m_unit.perpVector();
    m_unitPerp = m_perp.normal();
    m_in = n;
    m_known = true;
  }
  return *this;
}

// The largest distance a sampled curve may stray from the true one near p. Without a usable answer
// from m_pDeviation it is a thousandth of the size, and it is never less than a
// hundred-thousandth, which bounds the number of samples. For size 50 the default is 0.05, and a
// requested 0.0001 is raised to 0.0005. The tests are written as !(x > 0) so that a NaN takes the
// default too.
double OdGiConveyorNode::stageDeviation(const OdGePoint3d& p, double size) const {
  double d = m_pDeviation ? m_pDeviation->deviation(kOdGiMaxDevForCurve, p) : 0.0;
  if (!(size > 0)) size = 1.0;
  if (!(d > 0)) d = size * 1e-3;
  return std::max(d, size * 1e-5);
}

// ==== transform stage =============================================================================

void OdGiXformNode::setTransform(const OdGeMatrix3d& m) {
  // The remembered normal and circle scale were computed with the old matrix and must be dropped
  // with it. The remembered plane axes depend on the normal alone and stay valid.
  m_xfm = m;
  m_normalKnown = false;
  m_scaleKnown = false;
}

// Gives the plane axes of a normal, recomputed only when its bits change. Both xformNormal and
// circleScale ask for the same axes, so the second of them finds the work done.
void OdGiXformNode::axesOf(const OdGeVector3d& n, OdGeVector3d& x, OdGeVector3d& y) const {
  if (!m_axesKnown || std::memcmp(&n, &m_axesIn, sizeof n) != 0) {
    planeAxes(n, m_axesX, m_axesY);
    m_axesIn = n;
    m_axesKnown = true;
  }
  x = m_axesX;
  y = m_axesY;
}

// The returned pointer leads into m_buf, so it holds only until the next call, and a caller can
// have one transformed array at a time. The matrix must be affine, since its fourth row is not
// read. A negative count gives an empty buffer and reads no points.
const OdGePoint3d* OdGiXformNode::xformPoints(OdInt32 n, const OdGePoint3d* pts) {
  m_buf.resize(static_cast<unsigned>(std::max(0, n)));
  OdGePoint3d* out = m_buf.asArrayPtr();
  const auto& e = m_xfm.entry;
  for (OdInt32 i = 0; i < n; ++i) {
    const OdGePoint3d& p = pts[i];
    out[i].set(e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3],
               e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3],
               e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3]);
  }
  return out;
}

// Transforms two axes of the plane and takes their cross product, because a normal transformed as
// a plain vector does not stay perpendicular under uneven scaling. With x doubled, the plane of
// normal (1,1,0) contains (-2,1,0) afterwards: its normal runs along (1,2,0), not (2,1,0). A
// mirror in x turns the normal Z into -Z, which keeps arcs counter-clockwise about their new
// normal.
OdGeVector3d OdGiXformNode::xformNormal(const OdGeVector3d& n) const {
  // The same bits give the same answer (compared as bits: a negative zero is a normal of its own).
  if (m_normalKnown && std::memcmp(&n, &m_normalIn, sizeof n) == 0) return m_normalOut;
  OdGeVector3d x, y;
  axesOf(n, x, y);
  OdGeVector3d r = vecXform(m_xfm, x).crossProduct(vecXform(m_xfm, y));
  // The tolerance is tiny because small scales are still valid: a scale of 1e-6 gives a cross
  // product of length 1e-12. Only a matrix that flattens the plane ends here with a zero vector,
  // and then the original normal is kept.
  const OdGeVector3d result = r.isZeroLength(OdGeTol(1e-300)) ? n : r.normal();
  m_normalIn = n;
  m_normalOut = result;
  m_normalKnown = true;
  return result;
}

// Tells whether circles in the plane of n remain circles, and by what factor their radius grows.
// Just the plane counts: with Z as normal a scale of (1,1,5) keeps circles with factor 1, while
// (2,1,1) does not.
OdGiXformNode::CircleScale OdGiXformNode::circleScale(const OdGeVector3d& n) const {
  if (m_scaleKnown && std::memcmp(&n, &m_scaleIn, sizeof n) == 0) return m_scale;
  OdGeVector3d x, y;
  axesOf(n, x, y);
  OdGeVector3d X = vecXform(m_xfm, x), Y = vecXform(m_xfm, y);
  double lx = X.length(), ly = Y.length();
  // A circle survives when the images of the two unit axes are equally long and still
  // perpendicular. Both tests are relative, so they work alike for very small and very large
  // scales, and a zero length fails them at once.
  const bool keeps = lx > 0 && ly > 0 && std::fabs(lx - ly) <= 1e-9 * std::max(lx, ly) &&
                     std::fabs(X.dotProduct(Y)) <= 1e-9 * lx * ly;
  m_scale = CircleScale{keeps, lx};
  m_scaleIn = n;
  m_scaleKnown = true;
  return m_scale;
}

// The polyline itself is not touched: the stage's matrix is multiplied in front of the one that
// came along, so the vertices go through pXfm first and m_xfm second. The product lives on the
// stack and is valid only while the next stage runs.
void OdGiXformNode::plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* pXfm, OdUInt32 fromIndex,
                              OdUInt32 numSegs) {
  OdGeMatrix3d m = pXfm ? m_xfm * *pXfm : m_xfm;
  m_next->plineProc(pl, &m, fromIndex, numSegs);
}

// The normal is derived anew from its plane and comes out with unit length, while the extrusion
// keeps its scaled length, because that length is the height extruded. An absent one is passed on
// as null rather than as a zero vector, so later stages can still tell the difference.
void OdGiXformNode::polylineProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                                 const OdGeVector3d* pExtrusion, OdGsMarker marker) {
  OdGeVector3d nn, ex;
  if (pNormal) nn = xformNormal(*pNormal);
  if (pExtrusion) ex = vecXform(m_xfm, *pExtrusion);
  m_next->polylineProc(n, xformPoints(n, pts), pNormal ? &nn : nullptr, pExtrusion ? &ex : nullptr, marker);
}

void OdGiXformNode::filledAreaProc(OdInt32 n, const OdGePoint3d* pts) {
  m_next->filledAreaProc(n, xformPoints(n, pts));
}

void OdGiXformNode::polygonProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                                const OdGeVector3d* pExtrusion) {
  OdGeVector3d nn, ex;
  if (pNormal) nn = xformNormal(*pNormal);
  if (pExtrusion) ex = vecXform(m_xfm, *pExtrusion);
  m_next->polygonProc(n, xformPoints(n, pts), pNormal ? &nn : nullptr, pExtrusion ? &ex : nullptr);
}

void OdGiXformNode::xlineProc(const OdGePoint3d& a, const OdGePoint3d& b) { m_next->xlineProc(m_xfm * a, m_xfm * b); }
void OdGiXformNode::rayProc(const OdGePoint3d& a, const OdGePoint3d& b) { m_next->rayProc(m_xfm * a, m_xfm * b); }

void OdGiXformNode::meshProc(OdInt32 rows, OdInt32 cols, const OdGePoint3d* v, const OdGiEdgeData* e,
                             const OdGiFaceData* f, const OdGiVertexData* vd) {
  m_next->meshProc(rows, cols, xformPoints(rows * cols, v), e, f, vd);
}

void OdGiXformNode::shellProc(OdInt32 nv, const OdGePoint3d* v, OdInt32 fls, const OdInt32* fl,
                              const OdGiEdgeData* e, const OdGiFaceData* f, const OdGiVertexData* vd) {
  m_next->shellProc(nv, xformPoints(nv, v), fls, fl, e, f, vd);
}

// A circle whose plane is scaled evenly goes on as a circle with its radius multiplied. Otherwise
// it goes on as a full ellipse: radius 5 about Z, scaled by (2,1,1), becomes one with radii 10 and
// 5.
void OdGiXformNode::circleProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d* ext) {
  OdGeVector3d ex;
  if (ext) ex = vecXform(m_xfm, *ext);
  const CircleScale scale = circleScale(n);
  if (scale.keeps) {
    m_next->circleProc(m_xfm * c, r * scale.xLength, xformNormal(n), ext ? &ex : nullptr);
    return;
  }
  OdGeVector3d x, y;
  axesOf(n, x, y);
  // Starts from an ellipse with two equal radii, which is the circle, and leaves it to transformBy
  // to find the new axes and radii.
  OdGeEllipArc3d e(c, x, y, r, r, 0, Oda2PI);
  e.transformBy(m_xfm);
  m_next->ellipArcProc(e, nullptr, kOdGiArcSimple, ext ? &ex : nullptr);
}

// Three points can go on as three points where their plane keeps circles. Points on one line also
// pass here: they define no circle, so they must be caught before one is constructed from them
// below.
void OdGiXformNode::circleProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                               const OdGeVector3d* ext) {
  OdGeVector3d n = (p2 - p1).crossProduct(p3 - p1);
  if (n.isZeroLength() || keepsCircles(n)) {
    OdGeVector3d ex;
    if (ext) ex = vecXform(m_xfm, *ext);
    m_next->circleProc(m_xfm * p1, m_xfm * p2, m_xfm * p3, ext ? &ex : nullptr);
    return;
  }
  // The images of the three points would define a circle, although the true image is an ellipse.
  // The circle is therefore built before the transform and sent through the centre form, which
  // turns it into that ellipse.
  OdGeCircArc3d a(p1, p2, p3);
  circleProc(a.center(), a.radius(), a.normal(), ext);
}

void OdGiXformNode::circularArcProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& sv,
                                    double sweep, OdGiArcType t, const OdGeVector3d* ext) {
  OdGeVector3d ex;
  if (ext) ex = vecXform(m_xfm, *ext);
  OdGeVector3d nn = n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal();
  // A clockwise arc is the same as a counter-clockwise one about the opposite normal: -90 degrees
  // from X about Z and +90 degrees from X about -Z both end at -Y. After this step the sweep is
  // not negative, and the code below handles a single direction.
  if (sweep < 0) { nn = -nn; sweep = -sweep; }
  const CircleScale scale = circleScale(nn);
  if (scale.keeps) {
    // The start vector is transformed together with the centre, so the arc begins at the image of
    // its old start. The sweep can stay as it is because this branch is reached only where the
    // plane keeps its angles.
    m_next->circularArcProc(m_xfm * c, r * scale.xLength, xformNormal(nn), vecXform(m_xfm, sv), sweep,
                            t, ext ? &ex : nullptr);
    return;
  }
  // The start vector, freed of its part along the normal, becomes the first axis of the ellipse.
  // Angle 0 is then the start of the arc and the sweep serves directly as the end angle. A start
  // vector along the normal leaves nothing to use, and some direction in the plane takes its
  // place.
  OdGeVector3d x = sv - nn * sv.dotProduct(nn);
  if (x.isZeroLength()) x = nn.perpVector();
  x.normalize();
  OdGeEllipArc3d e(c, x, nn.crossProduct(x), r, r, 0, sweep);
  e.transformBy(m_xfm);
  m_next->ellipArcProc(e, nullptr, t, ext ? &ex : nullptr);
}

void OdGiXformNode::circularArcProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                    OdGiArcType t, const OdGeVector3d* ext) {
  OdGeVector3d n = (p2 - p1).crossProduct(p3 - p1);
  if (n.isZeroLength() || keepsCircles(n)) {
    OdGeVector3d ex;
    if (ext) ex = vecXform(m_xfm, *ext);
    m_next->circularArcProc(m_xfm * p1, m_xfm * p2, m_xfm * p3, t, ext ? &ex : nullptr);
    return;
  }
  OdGeCircArc3d a(p1, p2, p3);
  circularArcProc(a.center(), a.radius(), a.normal(), p1 - a.center(), a.endAng() - a.startAng(), t, ext);
}

// The scale, slant and mirroring of the matrix reach the text through dir and up, whose lengths
// carry its width and height. They must not be normalized here, and the style goes on unchanged.
void OdGiXformNode::textProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up,
                             const OdChar* msg, OdInt32 n, bool raw, const OdGiTextStyle* st, const OdGeVector3d* ext) {
  OdGeVector3d ex;
  if (ext) ex = vecXform(m_xfm, *ext);
  m_next->textProc(m_xfm * pos, vecXform(m_xfm, dir), vecXform(m_xfm, up), msg, n, raw, st, ext ? &ex : nullptr);
}

void OdGiXformNode::textProc2(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up,
                              const OdChar* msg, OdInt32 n, bool raw, const OdGiTextStyle* st, const OdGeVector3d* ext,
                              const OdGeExtents3d* box) {
  OdGeVector3d ex;
  if (ext) ex = vecXform(m_xfm, *ext);
  OdGeExtents3d b;
  // The box stays aligned to the axes, so a rotation can make it larger than the text: a unit
  // square turned by 45 degrees gets a box about 1.41 wide.
  if (box) { b = *box; b.transformBy(m_xfm); }
  m_next->textProc2(m_xfm * pos, vecXform(m_xfm, dir), vecXform(m_xfm, up), msg, n, raw, st, ext ? &ex : nullptr,
                    box ? &b : nullptr);
}

void OdGiXformNode::shapeProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, int num,
                              const OdGiTextStyle* st, const OdGeVector3d* ext) {
  OdGeVector3d ex;
  if (ext) ex = vecXform(m_xfm, *ext);
  m_next->shapeProc(m_xfm * pos, vecXform(m_xfm, dir), vecXform(m_xfm, up), num, st, ext ? &ex : nullptr);
}

void OdGiXformNode::nurbsProc(const OdGeNurbCurve3d& c) {
  OdGeNurbCurve3d t(c);
  t.transformBy(m_xfm);
  m_next->nurbsProc(t);
}

// The end points given by the caller are transformed on their own instead of being computed from
// the new ellipse, so that they keep meeting the geometry they were taken from.
void OdGiXformNode::ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* ends, OdGiArcType t,
                                 const OdGeVector3d* ext) {
  OdGeEllipArc3d x(e);
  x.transformBy(m_xfm);
  OdGePoint3d te[2];
  if (ends) { te[0] = m_xfm * ends[0]; te[1] = m_xfm * ends[1]; }
  OdGeVector3d ex;
  if (ext) ex = vecXform(m_xfm, *ext);
  m_next->ellipArcProc(x, ends ? te : nullptr, t, ext ? &ex : nullptr);
}

void OdGiXformNode::rasterImageProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v,
                                    const OdGiRasterImage* img, const OdGePoint2d* b, OdUInt32 nb, bool tr, double br,
                                    double co, double fa) {
  m_next->rasterImageProc(m_xfm * o, vecXform(m_xfm, u), vecXform(m_xfm, v), img, b, nb, tr, br, co, fa);
}

void OdGiXformNode::metafileProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v,
                                 const OdGiMetafile* m, bool dc, bool clip) {
  m_next->metafileProc(m_xfm * o, vecXform(m_xfm, u), vecXform(m_xfm, v), m, dc, clip);
}

// The whole box is transformed, not just its two corners, because a rotation mixes up which corner
// is smallest. The box from (0,0) to (1,1) turned by 90 degrees must become (-1,0) to (0,1),
// whereas its corners alone would land on (0,0) and (-1,1).
void OdGiXformNode::setExtentsProc(const OdGePoint3d* pts, bool t) {
  if (!pts) return;
  OdGeExtents3d e(pts[0], pts[1]);
  e.transformBy(m_xfm);
  OdGePoint3d out[2] = {e.minPoint(), e.maxPoint()};
  m_next->setExtentsProc(out, t);
}

void OdGiXformNode::polypointProc(OdInt32 n, const OdGePoint3d* v, const OdCmEntityColor* c,
                                  const OdCmTransparency* tr, const OdGeVector3d* nr, const OdGeVector3d* ex,
                                  const OdGsMarker* mk, OdInt32 ps) {
  m_next->polypointProc(n, xformPoints(n, v), c, tr, nr, ex, mk, ps);
}

void OdGiXformNode::rowOfDotsProc(OdInt32 n, const OdGePoint3d& s, const OdGeVector3d& d) {
  m_next->rowOfDotsProc(n, m_xfm * s, vecXform(m_xfm, d));
}

// The edges are plane curves and cannot hold a transform in space themselves, so the matrix that
// goes with them takes it up. The incoming one is applied first.
void OdGiXformNode::edgeProc(const OdGiEdge2dArray& e, const OdGeMatrix3d* x) {
  OdGeMatrix3d m = x ? m_xfm * *x : m_xfm;
  m_next->edgeProc(e, &m);
}

// ==== clipping stage ==============================================================================

bool OdGiClipRegion::set(const OdGiClipBoundary& b, const OdGeMatrix3d& worldToModel) {
  // Prepares a boundary for the tests and cuts below. The result is false when the region cannot
  // be used: its matrix has no inverse, fewer than two distinct points remain, or the polygon has
  // no width or no height. By then some fields may already be overwritten, so the caller must not
  // clip with the object after a false.
  toClip = b.m_xToClipSpace * worldToModel;
  if (!toClip.inverse(fromClip, 1e-300)) return false;
  // Repeated neighbours and a closing point equal to the first are left out. An edge of zero
  // length would hide the turn at its corner from the convexity test, and a closed square given as
  // five points would miss the four-point test for a rectangle.
  polygon.clear();
  for (const auto& p : b.m_Points)
    if (polygon.isEmpty() || !polygon.last().isEqualTo(p)) polygon.append(p);
  if (polygon.size() > 2 && polygon.first().isEqualTo(polygon.last())) polygon.removeLast();
  clipFront = b.m_bClippingFront;
  clipBack = b.m_bClippingBack;
  front = b.m_dFrontClipZ;
  back = b.m_dBackClipZ;
  if (polygon.size() < 2) return false;
  OdGeExtents2d box;
  for (const auto& p : polygon) box.addPoint(p);
  rmin = box.minPoint();
  rmax = box.maxPoint();
  // Two points are opposite corners of a rectangle, in either order, since the limits are taken
  // from their box.
  if (polygon.size() == 2) {
    isRect = true;
    isConvex = true;
    return rmax.x > rmin.x && rmax.y > rmin.y;
  }
  // A four-point axis-aligned polygon is a rectangle too.
  isRect = false;
  // The comparison with the box is exact. A rectangle turned even slightly against the axes fails
  // it and is cut as a general polygon.
  if (polygon.size() == 4) {
    int onBox = 0;
    for (const auto& p : polygon)
      if ((p.x == rmin.x || p.x == rmax.x) && (p.y == rmin.y || p.y == rmax.y)) ++onBox;
    isRect = onBox == 4;
  }
  // Convexity: all turns the same way.
  double sign = 0;
  // The first corner that turns at all sets the direction and each later one must agree, so both
  // orientations are accepted. Corners on a straight edge give zero and have no say.
  isConvex = true;
  for (unsigned i = 0, n = polygon.size(); i < n && isConvex; ++i) {
    OdGeVector2d a = polygon[(i + 1) % n] - polygon[i], c = polygon[(i + 2) % n] - polygon[(i + 1) % n];
    double z = a.crossProduct(c);
    if (z == 0) continue;
    if (sign == 0) sign = z;
    else if ((z > 0) != (sign > 0)) isConvex = false;
  }
  return rmax.x > rmin.x && rmax.y > rmin.y;
}

// Takes a point in clip space, not in the world. The cheap tests come first: depth, with a small
// allowance for rounding, and then the box of the polygon. A rectangle is settled by its box, and
// only other polygons need the crossing count, in which each edge to the right of the point flips
// the answer.
bool OdGiClipRegion::inside(const OdGePoint3d& p) const {
  if (clipFront && p.z > front + 1e-9) return false;
  if (clipBack && p.z < back - 1e-9) return false;
  if (p.x < rmin.x || p.x > rmax.x || p.y < rmin.y || p.y > rmax.y) return false;
  if (isRect) return true;
  bool in = false;
  for (unsigned i = 0, n = polygon.size(), j = n - 1; i < n; j = i++) {
    const OdGePoint2d& a = polygon[i];
    const OdGePoint2d& b = polygon[j];
    // Comparing both ends with > counts a vertex shared by two edges once, and passes over
    // horizontal edges altogether. The division is therefore never by zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

namespace {

// Parameter intervals of segment a-b (clip space) inside a region.
void insideIntervals(const OdGiClipRegion& r, const OdGePoint3d& a, const OdGePoint3d& b,
                     std::vector<std::pair<double, double>>& out) {
  // Each interval is a pair of fractions of the way from a to b. The front, back and box sides
  // narrow one interval from both ends: with x running from -5 to 15 and the box from 0 to 10, t0
  // becomes 0.25 and t1 becomes 0.75. The result stays empty when nothing of the segment is left,
  // and a polygon that is not convex can give several intervals.
  out.clear();
  double t0 = 0, t1 = 1;
  OdGeVector3d d = b - a;
  auto clipPlane = [&](double p, double q) {  // keep p*t <= q
    // When p is zero the segment runs parallel to the side, and its start alone decides. A
    // positive p means that the segment leaves through this side and lowers t1; a negative one
    // means that it enters and raises t0.
    if (p == 0) return q >= 0;
    double t = q / p;
    if (p > 0) { if (t < t1) t1 = t; }
    else { if (t > t0) t0 = t; }
    return t0 <= t1;
  };
  if (r.clipFront && !clipPlane(d.z, r.front - a.z)) return;
  if (r.clipBack && !clipPlane(-d.z, a.z - r.back)) return;
  if (!clipPlane(-d.x, a.x - r.rmin.x) || !clipPlane(d.x, r.rmax.x - a.x) || !clipPlane(-d.y, a.y - r.rmin.y) ||
      !clipPlane(d.y, r.rmax.y - a.y))
    return;
  if (r.isRect) {
    out.emplace_back(t0, t1);
    return;
  }
  // Split at the crossings with the polygon's edges and keep the pieces whose middle is inside.
  std::vector<double> ts{t0, t1};
  // Solves a + d*t = p + e*u for each edge. A crossing counts when u lies on the edge and t
  // strictly within the interval already found; parallel edges have no single crossing and are
  // passed over.
  for (unsigned i = 0, n = r.polygon.size(); i < n; ++i) {
    const OdGePoint2d& p = r.polygon[i];
    const OdGePoint2d& q = r.polygon[(i + 1) % n];
    OdGeVector2d e = q - p;
    double den = d.x * e.y - d.y * e.x;
    if (den == 0) continue;
    double t = ((p.x - a.x) * e.y - (p.y - a.y) * e.x) / den;
    double u = ((p.x - a.x) * d.y - (p.y - a.y) * d.x) / den;
    if (t > t0 && t < t1 && u >= 0 && u <= 1) ts.push_back(t);
  }
  std::sort(ts.begin(), ts.end());
  // Between two neighbouring crossings the segment does not change sides, so one test at the
  // middle settles the piece. Pieces that touch are joined again. A segment through a vertex of
  // the polygon reports the same t for both edges there, and without the joining it would be
  // broken at that spot.
  for (size_t k = 0; k + 1 < ts.size(); ++k) {
    double m = (ts[k] + ts[k + 1]) / 2;
    OdGePoint3d mid = a + d * m;
    mid.z = std::clamp(mid.z, r.clipBack ? r.back : mid.z, r.clipFront ? r.front : mid.z);
    if (ts[k + 1] > ts[k] && r.inside(mid)) {
      if (!out.empty() && out.back().second == ts[k]) out.back().second = ts[k + 1];
      else out.emplace_back(ts[k], ts[k + 1]);
    }
  }
}

// Sutherland-Hodgman against one half plane of clip space: keep points with f(p) >= 0.
template <class F>
void clipHalf(std::vector<OdGePoint3d>& poly, F f) {
  // Walks round the ring, last point to first included, so poly must not repeat its first point at
  // the end. Points exactly on the border are kept. The function f has to be linear in p, because
  // the crossing is found by proportion: with values 3 and -1 it lies 0.75 of the way from a to b.
  // A ring wholly outside comes out empty.
  if (poly.empty()) return;
  std::vector<OdGePoint3d> out;
  out.reserve(poly.size() + 4);
  for (size_t i = 0; i < poly.size(); ++i) {
    const OdGePoint3d& a = poly[i];
    const OdGePoint3d& b = poly[(i + 1) % poly.size()];
    double fa = f(a), fb = f(b);
    if (fa >= 0) out.push_back(a);
    if ((fa >= 0) != (fb >= 0)) out.push_back(a + (b - a) * (fa / (fa - fb)));
  }
  poly.swap(out);
}

}  // namespace

// Decides whether a shape cut by the border is treated as an area or as an outline. It takes both
// the fill trait and the fill mode of the context; without a drawing context shapes count as
// outlines.
bool OdGiClipNode::fillOn() const {
  return m_ctx && m_ctx->effectiveTraits().fillType() == kOdGiFillAlways && m_ctx->giContext().fillMode();
}

// kOutside is given when the box of the points lies beyond one side of the region, or when there
// are no points. kCrossing is the cautious answer: a shape that passes a corner without touching
// the region also gets it, and the cut that follows then leaves nothing.
OdGiClipNode::Where OdGiClipNode::classifyIn(const OdGiClipRegion& r, const OdGePoint3d* pts, unsigned n) {
  OdGeExtents3d box;
  bool allInside = true;
  for (unsigned i = 0; i < n; ++i) {
    OdGePoint3d c = r.toClip * pts[i];
    box.addPoint(c);
    if (allInside && !r.inside(c)) allInside = false;
  }
  if (!box.isValidExtents()) return kOutside;
  if (box.maxPoint().x < r.rmin.x || box.minPoint().x > r.rmax.x || box.maxPoint().y < r.rmin.y ||
      box.minPoint().y > r.rmax.y || (r.clipFront && box.minPoint().z > r.front) ||
      (r.clipBack && box.maxPoint().z < r.back))
    return kOutside;
  return allInside ? kInside : kCrossing;
}

// What is drawn must lie in every region at once, so being outside one of them settles the matter,
// while inside needs the agreement of all. Without regions the answer is kInside and geometry
// passes uncut.
OdGiClipNode::Where OdGiClipNode::classify(const OdGePoint3d* pts, unsigned n) const {
  bool allInside = true;
  for (const auto& r : m_regions) {
    Where w = classifyIn(r, pts, n);
    if (w == kOutside) return kOutside;
    if (w == kCrossing) allInside = false;
  }
  return allInside ? kInside : kCrossing;
}

OdGiClipNode::Where OdGiClipNode::classifyBoxIn(const OdGiClipRegion& r, const OdGeExtents3d& b) {
  if (!b.isValidExtents()) return kOutside;
  OdGePoint3d c[8];
  // The three low bits of i choose the larger x, y and z. Corner 5, for instance, has the largest
  // x, the smallest y and the largest z.
  for (int i = 0; i < 8; ++i)
    c[i].set((i & 1) ? b.maxPoint().x : b.minPoint().x, (i & 2) ? b.maxPoint().y : b.minPoint().y,
             (i & 4) ? b.maxPoint().z : b.minPoint().z);
  Where w = classifyIn(r, c, 8);
  // A box inside a non-convex polygon may still cross its edges.
  return w == kInside && !r.isRect && !r.isConvex ? kCrossing : w;
}

OdGiClipNode::Where OdGiClipNode::classifyBox(const OdGeExtents3d& b) const {
  bool allInside = true;
  for (const auto& r : m_regions) {
    Where w = classifyBoxIn(r, b);
    if (w == kOutside) return kOutside;
    if (w == kCrossing) allInside = false;
  }
  return allInside ? kInside : kCrossing;
}

// Judges a circle or ellipse without sampling it, from its centre and two half axes: half axes
// (3,4) and (-4,3) reach 5 along x and along y. The rough box test comes first, and the exact test
// against polygon edges runs only for curves whose box is already within the limits. kCrossing
// again covers the doubtful cases.
OdGiClipNode::Where OdGiClipNode::classifyEllipse(const OdGePoint3d& c, const OdGeVector3d& u,
                                                  const OdGeVector3d& v) const {
  bool allInside = true;
  for (const auto& r : m_regions) {
    if (r.toClip.isPerspective()) {
      // The exact world box of the curve, judged by its corners.
      OdGeVector3d half(std::hypot(u.x, v.x), std::hypot(u.y, v.y), std::hypot(u.z, v.z));
      Where w = classifyBoxIn(r, OdGeExtents3d(c - half, c + half));
      if (w == kOutside) return kOutside;
      if (w == kCrossing) allInside = false;
      continue;
    }
    // In clip space the curve is C + U cos t + V sin t; along any direction n it reaches
    // n.C +- |(n.U, n.V)|, so its box is exact.
    OdGePoint3d C = r.toClip * c;
    OdGeVector3d U = r.toClip * u, V = r.toClip * v;
    OdGeVector3d half(std::hypot(U.x, V.x), std::hypot(U.y, V.y), std::hypot(U.z, V.z));
    OdGePoint3d lo = C - half, hi = C + half;
    if (hi.x < r.rmin.x || lo.x > r.rmax.x || hi.y < r.rmin.y || lo.y > r.rmax.y || (r.clipFront && lo.z > r.front) ||
        (r.clipBack && hi.z < r.back))
      return kOutside;
    // Rounding must not cut a curve that touches an edge.
    double eps = 1e-9 * std::max({1.0, r.rmax.x - r.rmin.x, r.rmax.y - r.rmin.y, std::fabs(C.x), std::fabs(C.y)});
    bool inside = !(r.clipFront && hi.z > r.front + eps) && !(r.clipBack && lo.z < r.back - eps);
    if (inside && (lo.x < r.rmin.x - eps || hi.x > r.rmax.x + eps || lo.y < r.rmin.y - eps || hi.y > r.rmax.y + eps))
      inside = false;
    if (inside && !r.isRect) {
      // A polygon: the curve is inside when it meets no edge and one of its points is inside.
      // In the frame of the ellipse (C + U a + V b) the curve is the unit circle.
      double det = U.x * V.y - U.y * V.x;
      if (std::fabs(det) <= 1e-12 * (U.x * U.x + U.y * U.y + V.x * V.x + V.y * V.y)) {
        inside = false;  // seen edge on
      } else {
        // Expresses a point of the polygon as a multiple of U plus a multiple of V. In these
        // coordinates the ellipse is the unit circle, and its position against an edge becomes a
        // matter of distances from the origin.
        auto frame = [&](const OdGePoint2d& p) {
          double dx = p.x - C.x, dy = p.y - C.y;
          return OdGePoint2d((dx * V.y - dy * V.x) / det, (U.x * dy - U.y * dx) / det);
        };
        bool meets = false, cornerWithin = false;
        for (unsigned i = 0, n = r.polygon.size(); i < n && !meets; ++i) {
          OdGePoint2d a = frame(r.polygon[i]), b = frame(r.polygon[(i + 1) % n]);
          OdGeVector2d d = b - a;
          double len2 = d.x * d.x + d.y * d.y;
          // Finds the point of the edge that is nearest to the origin. The clamp keeps it between
          // the two ends, and an edge of no length counts as its first point.
          double t = len2 > 0 ? std::clamp(-(a.x * d.x + a.y * d.y) / len2, 0.0, 1.0) : 0.0;
          double nearest = std::hypot(a.x + d.x * t, a.y + d.y * t);
          double farthest = std::max(std::hypot(a.x, a.y), std::hypot(b.x, b.y));
          // An edge meets the circle when it comes at least as near as 1 and reaches at least as
          // far as 1. From (0.5,0) to (2,0) it does; from (0,2) to (2,0) it does not, as its
          // nearest distance is about 1.41. The small allowance counts a mere touch as a meeting.
          meets = nearest <= 1 + 1e-9 && farthest >= 1 - 1e-9;
          if (std::hypot(a.x, a.y) < 1) cornerWithin = true;
        }
        // When no edge is met, the whole curve is on one side of the polygon, so the single point
        // C + U can speak for it.
        if (meets) inside = false;
        else if (!r.inside(OdGePoint3d(C.x + U.x, C.y + U.y, C.z + U.z)))
          // Apart from the polygon: unless the polygon lies within it, where a fill still covers it.
          return cornerWithin ? kCrossing : kOutside;
      }
    }
    if (!inside) allInside = false;
  }
  return allInside ? kInside : kCrossing;
}

// Cuts the chain by one region after another: the pieces left by one region are the input for the
// next, so what remains lies in all of them. A chain can come out as several polylines or as none.
// The cuts are found in clip space as fractions, and the points are then taken from the world
// segment.
void OdGiClipNode::clipChain(const OdGePoint3d* pts, unsigned n, const OdGeVector3d* pNormal) {
  if (n == 0) return;
  std::vector<std::vector<OdGePoint3d>> chains(1, std::vector<OdGePoint3d>(pts, pts + n));
  std::vector<std::pair<double, double>> iv;
  for (const auto& r : m_regions) {
    std::vector<std::vector<OdGePoint3d>> next;
    for (const auto& ch : chains) {
      // A lone point or a segment of no length cannot be cut, so it is kept or dropped as a whole.
      // The line type stage writes its dots as such pairs of equal points.
      if (ch.size() == 1 || (ch.size() == 2 && ch[0].isEqualTo(ch[1]))) {
        if (r.inside(r.toClip * ch[0])) next.push_back(ch);
        continue;
      }
      std::vector<OdGePoint3d> cur;
      // Joins the visible parts of neighbouring segments into one piece. For x limits 0 to 10 and
      // points at x = -5, 5 and 15, the first segment gives 0 to 5 and the second continues it to
      // 10: one polyline of three points, not two polylines.
      for (size_t i = 0; i + 1 < ch.size(); ++i) {
        const OdGePoint3d& a = ch[i];
        const OdGePoint3d& b = ch[i + 1];
        insideIntervals(r, r.toClip * a, r.toClip * b, iv);
        for (const auto& [t0, t1] : iv) {
          // An end that was not cut is copied rather than computed, so original vertices keep
          // their exact values and the next segment can be joined to them.
          OdGePoint3d pa = t0 == 0 ? a : a + (b - a) * t0;
          OdGePoint3d pb = t1 == 1 ? b : a + (b - a) * t1;
          if (!cur.empty() && t0 == 0 && cur.back().isEqualTo(pa)) {
            cur.push_back(pb);
          } else {
            if (cur.size() >= 2) next.push_back(cur);
            cur.assign({pa, pb});
          }
          // The segment left the region before its end, so the piece is finished here. The next
          // visible part has to begin a new one.
          if (t1 != 1) {
            next.push_back(cur);
            cur.clear();
          }
        }
        // A segment with no visible part also ends the piece. Otherwise the next visible segment
        // could be tied to a point from before the gap.
        if (iv.empty() && !cur.empty()) {
          if (cur.size() >= 2) next.push_back(cur);
          cur.clear();
        }
      }
      if (cur.size() >= 2) next.push_back(cur);
    }
    chains.swap(next);
  }
  for (const auto& ch : chains) m_next->polylineProc(static_cast<OdInt32>(ch.size()), ch.data(), pNormal);
}

bool OdGiClipNode::insideAll(const OdGePoint3d& world) const {
  for (const auto& r : m_regions)
    if (!r.inside(r.toClip * world)) return false;
  return true;
}

// Sends the visible parts of an arc as arcs, so that later stages still receive true curves. The
// normal must have unit length, the start vector must not be zero, and the sweep must not be
// negative; callers flip the normal to get there. The arc is tested in steps of about 2 degrees,
// with at least 16 and at most 720 steps: a full circle takes 180.
void OdGiClipNode::clipArc(const OdGePoint3d& c, double r, const OdGeVector3d& nn, const OdGeVector3d& sv,
                           double sweep, bool wholeCircle, const OdGeVector3d* ext) {
  const OdGeVector3d u = sv.normal() * r, v = nn.crossProduct(u);
  auto at = [&](double t) { return c + u * std::cos(t) + v * std::sin(t); };
  // Samples find where the arc enters and leaves the regions; bisection places each crossing.
  const int samples = std::clamp(static_cast<int>(std::ceil(sweep / (OdaPI / 90))), 16, 720);
  // Narrows down one change of side between two samples. The lower end stays on the side where it
  // started and the upper end on the other. Forty halvings of a step of 2 degrees leave an
  // uncertainty of about 3e-14 radians.
  auto crossing = [&](double t0, double t1) {
    const bool in0 = insideAll(at(t0));
    for (int k = 0; k < 40; ++k) {
      const double m = (t0 + t1) / 2;
      if (insideAll(at(m)) == in0) t0 = m;
      else t1 = m;
    }
    return (t0 + t1) / 2;
  };
  std::vector<std::pair<double, double>> parts;
  bool in = insideAll(at(0));
  double start = 0, previous = 0;
  for (int k = 1; k <= samples; ++k) {
    const double t = sweep * k / samples;
    const bool now = insideAll(at(t));
    if (now != in) {
      const double edge = crossing(previous, t);
      if (in) parts.emplace_back(start, edge);
      else start = edge;
      in = now;
    }
    previous = t;
  }
  // A part that is still open ends at the sweep itself, not at a computed sample. The comparison
  // for a whole circle below relies on this exact value.
  if (in) parts.emplace_back(start, sweep);
  // A whole circle's part that runs through its start is one arc.
  if (wholeCircle && parts.size() >= 2 && parts.front().first == 0 && parts.back().second == sweep) {
    // The first part is extended backwards over the start. Parts from 0 to 60 and from 300 to 360
    // degrees become one from -60 to 60, and the negative angle simply turns the start vector
    // back.
    parts.front().first = parts.back().first - sweep;
    parts.pop_back();
  }
  for (const auto& [t0, t1] : parts) {
    // Parts this short come from an arc that just grazes a border. They are dropped, as nothing of
    // them would be seen.
    if (t1 - t0 <= 1e-9) continue;
    // The next stage expects each arc by its own start vector, so the radius vector is turned
    // about the normal to the beginning of the part.
    OdGeVector3d from = u;
    from.rotateBy(t0, nn);
    m_next->circularArcProc(c, r, nn, from, t1 - t0, kOdGiArcSimple, ext);
  }
}

namespace {

// Keeps the part of a polygon inside a convex polygon (either orientation).
void clipToConvex(std::vector<OdGePoint3d>& poly, const OdGePoint2d* corners, unsigned m) {
  // The sign of the area tells the orientation of the corners, and s turns the edge test so that
  // the inner side is positive for both. Just x and y are tested, while new points get their z by
  // interpolation along the cut edge. The loop stops once fewer than three points are left.
  double area = 0;
  for (unsigned i = 0; i < m; ++i) area += corners[i].asVector().crossProduct(corners[(i + 1) % m].asVector());
  const double s = area >= 0 ? 1 : -1;
  for (unsigned i = 0; i < m && poly.size() >= 3; ++i) {
    const OdGePoint2d a = corners[i], b = corners[(i + 1) % m];
    clipHalf(poly, [&](const OdGePoint3d& p) { return s * (b - a).crossProduct(p.convert2d() - a); });
  }
}

// The triangles of a simple polygon, by ear clipping; empty when it has none (a degenerate one).
std::vector<std::array<OdGePoint2d, 3>> earTriangles(const OdGePoint2dArray& polygon) {
  // Cuts off one corner at a time whose triangle holds no other vertex, until three corners
  // remain. A polygon of n corners gives n - 2 triangles, so an L-shape with six corners gives
  // four.
  std::vector<std::array<OdGePoint2d, 3>> triangles;
  std::vector<OdGePoint2d> rest(polygon.begin(), polygon.end());
  double area = 0;
  for (size_t i = 0; i < rest.size(); ++i) area += rest[i].asVector().crossProduct(rest[(i + 1) % rest.size()].asVector());
  if (area < 0) std::reverse(rest.begin(), rest.end());  // counter-clockwise from here on
  auto cross = [](const OdGePoint2d& o, const OdGePoint2d& a, const OdGePoint2d& b) {
    return (a - o).crossProduct(b - o);
  };
  size_t guard = rest.size() * rest.size() + 8;
  while (rest.size() > 3 && guard-- > 0) {
    bool cut = false;
    for (size_t i = 0; i < rest.size() && !cut; ++i) {
      const size_t ia = (i + rest.size() - 1) % rest.size(), ic = (i + 1) % rest.size();
      const OdGePoint2d a = rest[ia], b = rest[i], c = rest[ic];
      if (cross(a, b, c) <= 0) continue;  // a reflex corner is no ear
      bool empty = true;
      for (size_t j = 0; j < rest.size() && empty; ++j) {
        if (j == ia || j == i || j == ic) continue;
        const OdGePoint2d& p = rest[j];
        // A vertex on the border of the triangle counts as within it, so a corner that another
        // vertex touches is not cut off yet.
        empty = !(cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0);
      }
      if (!empty) continue;
      triangles.push_back({a, b, c});
      rest.erase(rest.begin() + static_cast<long>(i));
      cut = true;
    }
    // A pass over the whole ring that finds no ear would repeat itself without end. The search
    // stops and returns the triangles cut so far.
    if (!cut) break;
  }
  if (rest.size() == 3) triangles.push_back({rest[0], rest[1], rest[2]});
  return triangles;
}

}  // namespace

// Cuts an area by one region after another and sends what is left, as filled areas when area is
// true and as polygons with the given normal otherwise. The closing point is removed first because
// the ring is closed implicitly. Unlike a cut outline, the result also has edges along the border.
void OdGiClipNode::clipFilled(const OdGePoint3d* pts, unsigned n, const OdGeVector3d* pNormal, bool area) {
  std::vector<OdGePoint3d> first(pts, pts + n);
  if (first.size() > 1 && first.front().isEqualTo(first.back())) first.pop_back();
  // A region that is not convex cuts the area into pieces: one per triangle of the region.
  std::vector<std::vector<OdGePoint3d>> pieces(1, first);
  for (const auto& r : m_regions) {
    std::vector<std::vector<OdGePoint3d>> next;
    for (auto& poly : pieces) {
      // Each region has a space of its own, so the piece is moved into it for the cuts and back to
      // the world before the next region sees it. The points can be changed in place because the
      // list of pieces is replaced afterwards.
      for (auto& p : poly) p.transformBy(r.toClip);
      if (r.clipFront) clipHalf(poly, [&](const OdGePoint3d& p) { return r.front - p.z; });
      if (r.clipBack) clipHalf(poly, [&](const OdGePoint3d& p) { return p.z - r.back; });
      std::vector<std::vector<OdGePoint3d>> kept;
      if (r.isRect) {
        clipHalf(poly, [&](const OdGePoint3d& p) { return p.x - r.rmin.x; });
        clipHalf(poly, [&](const OdGePoint3d& p) { return r.rmax.x - p.x; });
        clipHalf(poly, [&](const OdGePoint3d& p) { return p.y - r.rmin.y; });
        clipHalf(poly, [&](const OdGePoint3d& p) { return r.rmax.y - p.y; });
        kept.push_back(poly);
      } else if (r.isConvex) {
        clipToConvex(poly, r.polygon.getPtr(), r.polygon.size());
        kept.push_back(poly);
      } else {
        // A cut against a convex shape leaves one ring at most, which is why the region is taken
        // triangle by triangle. Each triangle needs the uncut piece, hence the copy.
        for (const auto& triangle : earTriangles(r.polygon)) {
          std::vector<OdGePoint3d> piece = poly;
          clipToConvex(piece, triangle.data(), 3);
          if (piece.size() >= 3) kept.push_back(piece);
        }
      }
      for (auto& piece : kept) {
        if (piece.size() < 3) continue;
        for (auto& p : piece) p.transformBy(r.fromClip);
        next.push_back(std::move(piece));
      }
    }
    pieces.swap(next);
  }
  for (const auto& poly : pieces) {
    if (area)
      m_next->filledAreaProc(static_cast<OdInt32>(poly.size()), poly.data());
    else
      m_next->polygonProc(static_cast<OdInt32>(poly.size()), poly.data(), pNormal);
  }
}

void OdGiClipNode::filledAreaProc(OdInt32 n, const OdGePoint3d* pts) {
  if (n <= 0) return;
  Where w = classify(pts, static_cast<unsigned>(n));
  if (w == kOutside) return;
  if (w == kInside) m_next->filledAreaProc(n, pts);
  else clipFilled(pts, static_cast<unsigned>(n), nullptr, true);
}

namespace {

// Whether every point the polyline's segments are drawn with lies inside every region, judged
// without drawing them: the plane box that holds the vertices and the whole circle of each bulged
// segment, carried to the world (m) and to each region, must lie inside the region's rectangle
// with a margin far above rounding. False when not sure (a region that is not a rectangle, a
// perspective, values that are not finite): the points themselves are then judged.
bool SurelyInside(const OdGiPolyline& pl, const OdGeMatrix3d& m, const OdArray<OdGiClipRegion>& regions) {
  const unsigned n = pl.numVerts();
  if (n < 2) return false;
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  auto include = [&](double xa, double ya, double xb, double yb) {
    x0 = std::min(x0, xa);
    y0 = std::min(y0, ya);
    x1 = std::max(x1, xb);
    y1 = std::max(y1, yb);
  };
  OdGePoint2d a, b;
  pl.getPointAt(0, a);
  for (unsigned i = 0; i < n; ++i) {
    // The segment from the last vertex back to the first is included even when the polyline is
    // open. This can only enlarge the box, so it may lose a quick yes but never gives a false one.
    pl.getPointAt((i + 1) % n, b);
    include(a.x, a.y, a.x, a.y);
    double bulge = 0;
    pl.getBulgeAt(i, bulge);
    OdGePoint2d c;
    double r, a0, sweep;
    if (OdGiGeometryUtils::bulgeArc(a, b, bulge, c, r, a0, sweep)) include(c.x - r, c.y - r, c.x + r, c.y + r);
    a = b;
  }
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
  if (m.isPerspective()) return false;
  for (const OdGiClipRegion& r : regions) {
    if (!r.isRect || r.toClip.isPerspective()) return false;
    // Both maps are affine: the points lie in the parallelogram the plane box's corners span.
    const OdGeMatrix3d toClip = r.toClip * m;
    double scale = 1 + std::fabs(r.rmin.x) + std::fabs(r.rmax.x) + std::fabs(r.rmin.y) + std::fabs(r.rmax.y);
    OdGePoint3d clip[4];
    for (int k = 0; k < 4; ++k) {
      clip[k] = toClip * OdGePoint3d((k & 1) ? x1 : x0, (k & 2) ? y1 : y0, 0);
      if (!std::isfinite(clip[k].x) || !std::isfinite(clip[k].y) || !std::isfinite(clip[k].z)) return false;
      scale += std::fabs(clip[k].x) + std::fabs(clip[k].y) + std::fabs(clip[k].z);
    }
    if (r.clipFront || r.clipBack) scale += std::fabs(r.front) + std::fabs(r.back);
    // The margin grows with the numbers involved. For a region from -1000 to 1000 on both axes and
    // corners at 500 from the centre on both, scale is 8001 and the margin about 8e-6.
    const double margin = 1e-9 * scale;
    for (const OdGePoint3d& c : clip) {
      if (c.x < r.rmin.x + margin || c.x > r.rmax.x - margin || c.y < r.rmin.y + margin || c.y > r.rmax.y - margin)
        return false;
      if (r.clipFront && c.z > r.front - margin) return false;
      if (r.clipBack && c.z < r.back + margin) return false;
    }
  }
  return true;
}

}  // namespace

// Tries the cheapest way first: a polyline that surely lies inside goes on untouched, then its
// sampled points are classified, and only one across a border is taken apart. A narrow one is cut
// as a chain of points and a wide one band by band.
void OdGiClipNode::plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* pXfm, OdUInt32 fromIndex,
                             OdUInt32 numSegs) {
  OdGeMatrix3d m = pl.planeToWorld();
  if (pXfm) m = *pXfm * m;
  OdGePoint3dArray pts;
  unsigned total = pl.numSegments();
  // A numSegs of zero means up to the end, and a larger count is cut back. With five segments and
  // fromIndex 2, both 0 and 10 give the segments 2 to 4.
  unsigned last = numSegs ? std::min(total, fromIndex + numSegs) : total;
  // A polyline surely inside goes on whole, as its drawn points would have sent it.
  if (pl.numVerts() >= 2 && fromIndex < last && SurelyInside(pl, m, m_regions)) {
    m_next->plineProc(pl, pXfm, fromIndex, numSegs);
    return;
  }
  // Picks the number of chords for an arc so that none strays from it by more than the allowed
  // deviation. A chord over an angle w strays by r * (1 - cos(w / 2)), which is solved for w. A
  // half circle with r = 100 and dev = 0.1 needs 36 chords. When the deviation is as large as the
  // radius the formula has no use, and four are taken.
  auto segs = [&](double r, double sweep, const OdGePoint3d& c) {
    double dev = stageDeviation(c, r);
    if (dev >= r) return 4;
    return std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (2 * std::acos(1 - dev / r)))), 2, 512);
  };
  // A single vertex forms no segment, so its point is added by hand. Otherwise the list would be
  // empty and the polyline would vanish.
  if (pl.numVerts() == 1) {
    OdGePoint2d p;
    pl.getPointAt(0, p);
    pts.append(m * OdGePoint3d(p));
  } else {
    for (unsigned i = fromIndex; i < last; ++i) OdGiGeometryUtils::appendPlineSegment(pl, i, m, pts, segs);
  }
  if (pts.isEmpty()) return;
  Where w = classify(pts.getPtr(), pts.size());
  if (w == kOutside) return;
  if (w == kInside) {
    m_next->plineProc(pl, pXfm, fromIndex, numSegs);
    return;
  }
  // One segment with some width is enough to treat the whole polyline as wide, since the two kinds
  // are cut in different ways.
  bool wide = false;
  for (unsigned i = fromIndex; i < last && !wide; ++i) {
    double s, e;
    pl.getWidthsAt(i, s, e);
    wide = s > 0 || e > 0;
  }
  if (!wide) {
    OdGeVector3d n = OdGeVector3d(pl.normal()).transformBy(m);
    clipChain(pts.getPtr(), pts.size(), &n);
    return;
  }
  // Each band is cut on its own because widths and curvature change from one segment to the next.
  // The sampling rule for arcs is the same as for the centre line. An outline of fewer than three
  // points encloses nothing and is cut as a line.
  for (unsigned i = fromIndex; i < last; ++i) {
    OdGePoint3dArray outline;
    OdGiGeometryUtils::widePlineSegment(pl, i, m, outline, segs);
    // Each wide segment stays a filled band, cut at the clip edge.
    if (outline.size() >= 3) clipFilled(outline.getPtr(), outline.size(), nullptr, true);
    else clipChain(outline.getPtr(), outline.size(), nullptr);
  }
}

void OdGiClipNode::polylineProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                                const OdGeVector3d* pExtrusion, OdGsMarker marker) {
  if (n <= 0) return;
  Where w = classify(pts, static_cast<unsigned>(n));
  if (w == kOutside) return;
  if (w == kInside) m_next->polylineProc(n, pts, pNormal, pExtrusion, marker);
  else clipChain(pts, static_cast<unsigned>(n), pNormal);
}

void OdGiClipNode::polygonProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                               const OdGeVector3d* pExtrusion) {
  if (n <= 0) return;
  Where w = classify(pts, static_cast<unsigned>(n));
  if (w == kOutside) return;
  if (w == kInside) { m_next->polygonProc(n, pts, pNormal, pExtrusion); return; }
  if (fillOn()) {
    clipFilled(pts, static_cast<unsigned>(n), pNormal);
  } else {
    // Without fill the outline is cut as an open chain, so the first point is repeated to draw the
    // last side. Nothing is then drawn along the clip border, where the polygon has no side of its
    // own.
    std::vector<OdGePoint3d> closed(pts, pts + n);
    closed.push_back(pts[0]);
    clipChain(closed.data(), static_cast<unsigned>(closed.size()), pNormal);
  }
}

void OdGiClipNode::xlineProc(const OdGePoint3d& a, const OdGePoint3d& b) { m_next->xlineProc(a, b); }
void OdGiClipNode::rayProc(const OdGePoint3d& a, const OdGePoint3d& b) { m_next->rayProc(a, b); }

// A mesh across the border loses its mesh form and is sent in parts: filled cells, or single edges
// when fill is off. Three by three vertices give four cells or twelve edges.
void OdGiClipNode::meshProc(OdInt32 rows, OdInt32 cols, const OdGePoint3d* v, const OdGiEdgeData* e,
                            const OdGiFaceData* f, const OdGiVertexData* vd) {
  if (rows <= 0 || cols <= 0) return;
  Where w = classify(v, static_cast<unsigned>(rows * cols));
  if (w == kOutside) return;
  if (w == kInside) { m_next->meshProc(rows, cols, v, e, f, vd); return; }
  bool fill = fillOn();
  for (OdInt32 r = 0; r < rows; ++r)
    for (OdInt32 c = 0; c < cols; ++c) {
      if (fill) {
        if (r + 1 >= rows || c + 1 >= cols) continue;
        // The corners go round the cell. Taken row by row they would form a ring that crosses
        // itself.
        OdGePoint3d q[4] = {v[r * cols + c], v[r * cols + c + 1], v[(r + 1) * cols + c + 1], v[(r + 1) * cols + c]};
        clipFilled(q, 4, nullptr);
      } else {
        // Each vertex draws the edge to its right and the one to the next row. Edges shared by two
        // cells are thus drawn once.
        if (c + 1 < cols) { OdGePoint3d s[2] = {v[r * cols + c], v[r * cols + c + 1]}; clipChain(s, 2, nullptr); }
        if (r + 1 < rows) { OdGePoint3d s[2] = {v[r * cols + c], v[(r + 1) * cols + c]}; clipChain(s, 2, nullptr); }
      }
    }
}

// A shell across the border is sent face by face. The face list holds a count followed by that
// many vertex indices, over and over: 4, 0, 1, 2, 3 is one face with four corners. Two positions
// move along: pos through this list and edge through the visibility flags, which have one entry
// per edge and none for the counts.
void OdGiClipNode::shellProc(OdInt32 nv, const OdGePoint3d* v, OdInt32 fls, const OdInt32* fl, const OdGiEdgeData* e,
                             const OdGiFaceData* f, const OdGiVertexData* vd) {
  if (nv <= 0) return;
  Where w = classify(v, static_cast<unsigned>(nv));
  if (w == kOutside) return;
  if (w == kInside) { m_next->shellProc(nv, v, fls, fl, e, f, vd); return; }
  bool fill = fillOn();
  const OdUInt8* vis = e ? e->visibility() : nullptr;
  OdInt32 pos = 0, edge = 0;
  while (pos < fls) {
    OdInt32 cnt = std::abs(fl[pos++]);
    // A count of zero or one that runs past the end of the list stops the walk, so no index is
    // read from beyond it.
    if (cnt == 0 || pos + cnt > fls) break;
    std::vector<OdGePoint3d> loop;
    for (OdInt32 k = 0; k < cnt; ++k) {
      OdInt32 idx = fl[pos + k];
      if (idx >= 0 && idx < nv) loop.push_back(v[idx]);
    }
    if (fill) {
      if (loop.size() >= 3) clipFilled(loop.data(), static_cast<unsigned>(loop.size()), nullptr);
    } else {
      for (size_t k = 0; k < loop.size(); ++k) {
        if (vis && vis[edge + static_cast<OdInt32>(k)] == kOdGiInvisible) continue;
        OdGePoint3d s[2] = {loop[k], loop[(k + 1) % loop.size()]};
        clipChain(s, 2, nullptr);
      }
    }
    // Advances by the count in the list, not by the number of points kept, because the flags
    // follow the list.
    edge += cnt;
    pos += cnt;
  }
}

void OdGiClipNode::circleProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d* ext) {
  const OdGeVector3d nn = m_circleFrame.unitNormal(n);
  // A circle has no start that matters, so any radius in its plane will do. The same vector serves
  // the test and, for an outline, the start of the cut arcs.
  OdGeVector3d x = m_circleFrame.unitPerp(n) * r;
  Where w = classifyEllipse(c, x, nn.crossProduct(x));
  if (w == kOutside) return;
  if (w == kInside) { m_next->circleProc(c, r, n, ext); return; }
  if (!fillOn()) {
    // The visible parts of the circle stay arcs.
    clipArc(c, r, nn, x, Oda2PI, true, ext);
    return;
  }
  // A filled circle across the border becomes an area with straight sides, sampled closely enough
  // for the allowed deviation. The last sample repeats the first, and clipFilled removes it.
  OdGeCircArc3d a(c, nn, r);
  OdGePoint3dArray pts;
  OdGeDoubleArray params;
  a.getSamplePoints(0, Oda2PI, stageDeviation(c, r), pts, params);
  clipFilled(pts.getPtr(), pts.size(), &nn);
}

void OdGiClipNode::circleProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                              const OdGeVector3d* ext) {
  // Points on one line define no circle and the constructor throws. They are then drawn as a
  // polyline through this stage's own method, so they are clipped as well.
  try {
    OdGeCircArc3d a(p1, p2, p3);
    circleProc(a.center(), a.radius(), a.normal(), ext);
  } catch (const OdError&) {
    OdGePoint3d pts[3] = {p1, p2, p3};
    polylineProc(3, pts);
  }
}

void OdGiClipNode::circularArcProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& sv,
                                   double sweep, OdGiArcType t, const OdGeVector3d* ext) {
  OdGeVector3d nn = n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal();
  // Judged by its whole circle: an arc of a circle inside is inside, of one outside outside.
  OdGeVector3d x = nn.perpVector().normal() * r;
  Where w = classifyEllipse(c, x, nn.crossProduct(x));
  if (w == kOutside) return;
  if (w == kInside) { m_next->circularArcProc(c, r, n, sv, sweep, t, ext); return; }
  // The normal is flipped only now, so that an arc wholly inside goes on just as it came. The
  // cutting below needs a sweep that is not negative.
  if (sweep < 0) { nn = -nn; sweep = -sweep; }
  if (t == kOdGiArcSimple) {
    // The visible parts of the arc stay arcs.
    clipArc(c, r, nn, sv, sweep, false, ext);
    return;
  }
  OdGeCircArc3d a(c, nn, sv, r, 0, sweep);
  OdGePoint3dArray pts;
  OdGeDoubleArray params;
  a.getSamplePoints(0, sweep, stageDeviation(c, r), pts, params);
  // A sector is closed over the centre and a chord by its first point. The ring is written out in
  // full because it may be cut as a chain, which does not close itself.
  if (t == kOdGiArcSector) { pts.insertAt(0, c); pts.append(c); }
  else if (t == kOdGiArcChord) pts.append(pts.first());
  if (t != kOdGiArcSimple && fillOn()) clipFilled(pts.getPtr(), pts.size(), &nn);
  else clipChain(pts.getPtr(), pts.size(), &nn);
}

void OdGiClipNode::circularArcProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                   OdGiArcType t, const OdGeVector3d* ext) {
  try {
    OdGeCircArc3d a(p1, p2, p3);
    circularArcProc(a.center(), a.radius(), a.normal(), p1 - a.center(), a.endAng() - a.startAng(), t, ext);
  } catch (const OdError&) {
    OdGePoint3d pts[3] = {p1, p2, p3};
    polylineProc(3, pts);
  }
}

// Text is judged by the four corners of its box and goes on as text wherever possible. It is drawn
// as geometry only if it crosses a border, m_cutsText is set and there is a style to lay it out
// with. The count goes on as it came, so a negative one keeps its meaning for the next stage.
void OdGiClipNode::textProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up,
                            const OdChar* msg, OdInt32 n, bool raw, const OdGiTextStyle* st, const OdGeVector3d* ext) {
  // A negative count means that the text ends at its terminating zero. Without a text the length
  // is zero.
  OdInt32 len = n < 0 ? (msg ? static_cast<OdInt32>(std::wcslen(msg)) : 0) : n;
  // A first guess of the box, one dir per character and one up in height. It stays in use when
  // there is no style or no text to measure.
  OdGePoint3d c[4] = {pos, pos + dir * double(std::max(1, len)), pos + up, pos + dir * double(std::max(1, len)) + up};
  // The box the text's glyphs take, when its style can lay it out.
  if (st && msg && len > 0) odTextBoundingPoints(pos, dir, up, msg, len, raw, *st, c, m_textBoxes);
  const Where w = classify(c, 4);
  if (w == kOutside) return;
  if (w == kInside || !m_cutsText || !st || !msg || len <= 0) {
    m_next->textProc(pos, dir, up, msg, n, raw, st, ext);
    return;
  }
  // Across the edge: the glyphs are drawn as geometry and cut there, so that only their visible
  // part shows, as the CAD program shows it. Pen strokes stay lines, glyph outlines filled areas.
  struct Cut : OdGiTextSink {
    OdGiClipNode* node;
    void strokeOut(const OdGePoint3d* points, int count) override {
      if (count >= 2) node->clipChain(points, static_cast<unsigned>(count), nullptr);
    }
    // The contours of a glyph belong together, as the inside of an "o" is a hole. The area cut
    // takes one ring, so the holes are joined to their outlines by bridges first. Contours with
    // fewer than three points enclose nothing and are left out.
    void outlineOut(const std::vector<OdGePoint3dArray>& contours) override {
      OdArray<OdGePoint3dArray> loops;
      for (const auto& contour : contours)
        if (contour.size() >= 3) loops.append(contour);
      if (loops.isEmpty()) return;
      OdGePoint3dArray merged;
      OdGiGeometryUtils::bridgeHoles(loops, merged, true);
      if (merged.size() >= 3) node->clipFilled(merged.getPtr(), merged.size(), nullptr, true);
    }
  } cut;
  cut.node = this;
  odDrawText(pos, dir, up, msg, len, raw, *st, cut);
}

void OdGiClipNode::shapeProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, int num,
                             const OdGiTextStyle* st, const OdGeVector3d* ext) {
  OdGePoint3d c[4] = {pos, pos + dir, pos + up, pos + dir + up};
  if (classify(c, 4) == kOutside) return;
  m_next->shapeProc(pos, dir, up, num, st, ext);
}

// The control points are classified instead of the curve, since a curve with positive weights does
// not leave their hull. Across a border the curve is replaced by samples and cut as a chain; an
// invalid curve cannot be sampled and goes on as it is.
void OdGiClipNode::nurbsProc(const OdGeNurbCurve3d& curve) {
  Where w = classify(curve.controlPoints().getPtr(), curve.controlPoints().size());
  if (w == kOutside) return;
  if (w == kInside || !curve.isValid()) { m_next->nurbsProc(curve); return; }
  OdGeExtents3d box;
  box.addPoints(curve.controlPoints());
  double size = (box.maxPoint() - box.minPoint()).length();
  OdGeInterval iv;
  curve.getInterval(iv);
  OdGePoint3dArray pts;
  OdGeDoubleArray params;
  curve.getSamplePoints(iv.lowerBound(), iv.upperBound(), stageDeviation(box.center(), size), pts, params);
  clipChain(pts.getPtr(), pts.size(), nullptr);
}

void OdGiClipNode::ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* ends, OdGiArcType t,
                                const OdGeVector3d* ext) {
  double R = std::max(e.majorRadius(), e.minorRadius());
  // Judged by the whole ellipse, as arcs of circles are.
  Where w = classifyEllipse(e.center(), e.majorAxis() * e.majorRadius(), e.minorAxis() * e.minorRadius());
  if (w == kOutside) return;
  if (w == kInside) { m_next->ellipArcProc(e, ends, t, ext); return; }
  OdGePoint3dArray pts;
  OdGeDoubleArray params;
  e.getSamplePoints(e.startAng(), e.endAng(), stageDeviation(e.center(), R), pts, params);
  // The caller's end points replace the computed ones, so that the cut curve still meets its
  // neighbours exactly.
  if (ends && pts.size() >= 2) { pts[0] = ends[0]; pts[pts.size() - 1] = ends[1]; }
  OdGeVector3d n = e.normal();
  bool closed = e.isClosed();
  if (fillOn() && (closed || t != kOdGiArcSimple)) {
    // The centre is added once, because clipFilled closes the ring by itself. A full ellipse has
    // no sector to close.
    if (t == kOdGiArcSector && !closed) pts.append(e.center());
    clipFilled(pts.getPtr(), pts.size(), &n);
  } else {
    clipChain(pts.getPtr(), pts.size(), &n);
  }
}

void OdGiClipNode::rasterImageProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v,
                                   const OdGiRasterImage* img, const OdGePoint2d* b, OdUInt32 nb, bool tr, double br,
                                   double co, double fa) {
  if (img) {
    // The vectors u and v are the steps of one pixel, so the corners come from multiplying them by
    // the size in pixels. An image that is not given cannot be measured and goes on untested.
    double w = img->pixelWidth(), h = img->pixelHeight();
    OdGePoint3d c[4] = {o, o + u * w, o + v * h, o + u * w + v * h};
    if (classify(c, 4) == kOutside) return;
  }
  m_next->rasterImageProc(o, u, v, img, b, nb, tr, br, co, fa);
}

void OdGiClipNode::polypointProc(OdInt32 n, const OdGePoint3d* v, const OdCmEntityColor* c,
                                 const OdCmTransparency* tr, const OdGeVector3d* nr, const OdGeVector3d* ex,
                                 const OdGsMarker* mk, OdInt32 ps) {
  // Points are sent one at a time, each with its own entries from the optional arrays; an absent
  // array stays absent. A lone point cannot be partly visible, so anything but kInside drops it.
  for (OdInt32 i = 0; i < n; ++i)
    if (classify(v + i, 1) == kInside)
      m_next->polypointProc(1, v + i, c ? c + i : nullptr, tr ? tr + i : nullptr, nr ? nr + i : nullptr,
                            ex ? ex + i : nullptr, mk ? mk + i : nullptr, ps);
}

void OdGiClipNode::rowOfDotsProc(OdInt32 n, const OdGePoint3d& s, const OdGeVector3d& d) {
  // The row is broken up into single dots, as the visible ones need not be neighbours. Dot i lies
  // at s + d * i, so the first one is s itself.
  for (OdInt32 i = 0; i < n; ++i) {
    OdGePoint3d p = s + d * double(i);
    if (classify(&p, 1) == kInside) m_next->rowOfDotsProc(1, p, d);
  }
}

// Samples the edges in their order into one ring, which supposes that each begins where the one
// before ends. A point equal to the last one is left out, so the joints do not appear twice. An
// edge list wholly inside goes on as curves.
void OdGiClipNode::edgeProc(const OdGiEdge2dArray& edges, const OdGeMatrix3d* x) {
  OdGePoint3dArray pts;
  for (OdGeCurve2d* e : edges) {
    if (!e) continue;
    OdGeInterval iv;
    e->getInterval(iv);
    OdGePoint2dArray p2;
    OdGeDoubleArray params;
    e->getSamplePoints(iv.lowerBound(), iv.upperBound(), 1e-3 * std::max(1.0, e->length(1e-2)), p2, params);
    for (const auto& p : p2) {
      OdGePoint3d q = x ? *x * OdGePoint3d(p) : OdGePoint3d(p);
      if (pts.isEmpty() || !pts.last().isEqualTo(q)) pts.append(q);
    }
  }
  if (pts.isEmpty()) return;
  Where w = classify(pts.getPtr(), pts.size());
  if (w == kOutside) return;
  if (w == kInside) { m_next->edgeProc(edges, x); return; }
  if (fillOn()) clipFilled(pts.getPtr(), pts.size(), nullptr);
  else clipChain(pts.getPtr(), pts.size(), nullptr);
}

// ==== line type stage =============================================================================

void OdGiLinetyperNode::setLinetype(const OdGiLinetype* pattern, double scale, OdGiContext* ctx) {
  // A null m_pattern is the sign for the drawing methods to pass geometry on undashed. It is set
  // for a missing or continuous pattern and for a scale that is zero, negative, infinite or NaN,
  // since none of them gives usable dash lengths.
  m_pattern = (pattern && !pattern->isContinuous() && scale > 0 && std::isfinite(scale)) ? pattern : nullptr;
  m_scale = scale;
  m_giCtx = ctx;
}

// Filled shapes are not dashed, as their outline is not what is seen. The same two settings decide
// here as in the clipping stage.
bool OdGiLinetyperNode::fillOn() const {
  return m_ctx && m_ctx->effectiveTraits().fillType() == kOdGiFillAlways && m_ctx->giContext().fillMode();
}

// Places a shape or text of the pattern at a point of the curve. The offset is measured along the
// curve and to its side, in pattern units times the scale. Rotation and size are then worked out
// in the plane of the normal, and zero vectors are replaced by valid directions first.
void OdGiLinetyperNode::emitShapeOrText(const OdGiLinetypeDash& d, const OdGePoint3d& p, const OdGeVector3d& dir,
                                        const OdGeVector3d& normal) {
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  OdGeVector3d along = dir.isZeroLength() ? n.perpVector() : dir.normal();
  OdGeVector3d side = n.crossProduct(along);
  OdGePoint3d pos = p + along * (d.offset.x * m_scale) + side * (d.offset.y * m_scale);
  OdGeVector3d base = along;
  // An absolute rotation counts from the X axis, not from the curve. X is first brought into the
  // plane; when it stands upright on the plane nothing of it remains, and another direction in the
  // plane is used.
  if (d.isRotationAbsolute) {
    base = OdGeVector3d::kXAxis - n * OdGeVector3d::kXAxis.dotProduct(n);
    if (base.isZeroLength()) base = n.perpVector();
    base.normalize();
  }
  OdGeVector3d x = OdGeVector3d(base).rotateBy(d.rotation, n);
  // Text that would read from right to left is turned half round: a direction of 170 degrees
  // becomes -10. The small negative limit keeps rounding from turning text that runs straight up.
  // This must come before y is computed, so that both axes turn together.
  if (d.isRotationUpright && x.dotProduct(OdGeVector3d::kXAxis) < -1e-9) x = -x;
  OdGeVector3d y = n.crossProduct(x);
  double size = (d.scale > 0 ? d.scale : 1.0) * m_scale;
  OdGiTextStyle style;
  bool haveStyle = m_giCtx && d.styleId && m_giCtx->textStyle(d.styleId, style);
  if (d.isEmbeddedText()) {
    // The width factor of the style stretches the text along its line and leaves its height alone.
    // A missing or useless factor counts as 1.
    double wf = haveStyle && style.xScale() > 0 ? style.xScale() : 1.0;
    m_next->textProc(pos, x * (size * wf), y * size, d.text.c_str(), d.text.getLength(), false,
                     &style);
  } else if (d.isEmbeddedShape()) {
    m_next->shapeProc(pos, x * size, y * size, d.shapeNumber, &style);
  }
}

// Lays the pattern along a curve that the walker measures, and lets the walker draw each dash. A
// false result means that nothing was drawn, and the caller must then draw the curve solid. For a
// dash of 5, a gap of 2 and a length of 12 it draws 0 to 5 and 7 to 12. The scale is applied to
// the pattern, not to the curve.
bool OdGiLinetyperNode::dash(Walker& w, const OdGeVector3d& normal, bool) {
  const auto& dashes = m_pattern->dashes;
  double pattern = m_pattern->computedPatternLength() * m_scale;
  double L = w.length();
  if (!(pattern > 0) || !(L > 0)) return false;
  // A curve shorter than one pattern, or so long that the dashes could not be told apart, is
  // drawn solid.
  if (L < pattern || L / pattern > 2e5) return false;
  double s = 0;
  unsigned i = 0, n = dashes.size();
  while (s < L) {
    const OdGiLinetypeDash& d = dashes[i];
    double len = std::fabs(d.length) * m_scale;
    // A shape or text sits where its element begins. The element's own length is still handled
    // below, so it can be followed by a gap or a dash as usual.
    if (d.isEmbeddedShape() || d.isEmbeddedText()) {
      OdGePoint3d p;
      OdGeVector3d dir;
      w.at(s, p, dir);
      emitShapeOrText(d, p, dir, normal);
    }
    // A positive length is a dash, cut off at the end of the curve; zero is a dot, given as an
    // interval without length; a negative one is a gap and draws nothing.
    if (d.length > 0) w.emit(s, std::min(s + len, L));
    else if (d.length == 0) w.emit(s, s);
    s += len;
    i = (i + 1) % n;
  }
  return true;
}

namespace {

// Measures a chain of points by length. The entry cum[i] is the distance from the start to point
// i. The points are not copied, so they must outlive the walker's use.
struct ChainWalker {
  const OdGePoint3d* pts;
  unsigned n;
  std::vector<double> cum;
  void init(const OdGePoint3d* p, unsigned count) {
    pts = p;
    n = count;
    cum.assign(n, 0.0);
    for (unsigned i = 1; i < n; ++i) cum[i] = cum[i - 1] + p[i].distanceTo(p[i - 1]);
  }
  double length() const { return n ? cum[n - 1] : 0.0; }
  // Returns the index of the point that ends the segment, from 1 to n - 1, so the chain needs two
  // points at least. With distances 0, 3, 7 the position 3 belongs to segment 2, which starts
  // there, and 7 is held back to the last segment.
  unsigned segAt(double s) const {
    unsigned k = static_cast<unsigned>(std::upper_bound(cum.begin(), cum.end(), s) - cum.begin());
    if (k == 0) k = 1;
    return std::min(k, n - 1);
  }
  OdGePoint3d pointAt(double s, unsigned k) const {
    double l = cum[k] - cum[k - 1];
    double t = l > 0 ? (s - cum[k - 1]) / l : 0.0;
    return pts[k - 1] + (pts[k] - pts[k - 1]) * std::clamp(t, 0.0, 1.0);
  }
};

}  // namespace

// Dashes a chain either as a whole, with the pattern running round its corners, or segment by
// segment, with the pattern starting anew at each vertex. In the second case a segment too short
// for the pattern is drawn solid by itself.
void OdGiLinetyperNode::dashChain(const OdGePoint3d* pts, unsigned n, const OdGeVector3d* pNormal, bool perSegment) {
  struct W : Walker {
    ChainWalker c;
    OdGiConveyorGeometry* next;
    const OdGeVector3d* normal;
    std::vector<OdGePoint3d> buf;
    double length() const override { return c.length(); }
    void at(double s, OdGePoint3d& p, OdGeVector3d& dir) const override {
      unsigned k = c.segAt(s);
      p = c.pointAt(s, k);
      dir = c.pts[k] - c.pts[k - 1];
    }
    void emit(double s0, double s1) override {
      buf.clear();
      unsigned k0 = c.segAt(s0), k1 = c.segAt(s1);
      buf.push_back(c.pointAt(s0, k0));
      // Puts in the vertices between the two ends, so that a dash follows the corners instead of
      // cutting them. From segment 1 to segment 3 these are points 1 and 2. A dot has the same
      // segment at both ends and yields two equal points.
      for (unsigned k = k0; k < k1; ++k) buf.push_back(c.pts[k]);
      buf.push_back(c.pointAt(s1, k1));
      next->polylineProc(static_cast<OdInt32>(buf.size()), buf.data(), normal);
    }
  };
  OdGeVector3d nrm = pNormal ? *pNormal : OdGeVector3d::kZAxis;
  if (n < 2) {
    m_next->polylineProc(static_cast<OdInt32>(n), pts, pNormal);
    return;
  }
  W w;
  w.next = m_next;
  w.normal = pNormal;
  if (!perSegment) {
    w.c.init(pts, n);
    if (!dash(w, nrm)) m_next->polylineProc(static_cast<OdInt32>(n), pts, pNormal);
    return;
  }
  for (unsigned i = 0; i + 1 < n; ++i) {
    w.c.init(pts + i, 2);
    if (!dash(w, nrm)) m_next->polylineProc(2, pts + i, pNormal);
  }
}

void OdGiLinetyperNode::polylineProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                                     const OdGeVector3d* pExtrusion, OdGsMarker marker) {
  // A polyline with an extrusion stands for a surface rather than a line, so it goes on whole.
  if (!m_pattern || n < 2 || (pExtrusion && !pExtrusion->isZeroLength())) {
    m_next->polylineProc(n, pts, pNormal, pExtrusion, marker);
    return;
  }
  dashChain(pts, static_cast<unsigned>(n), pNormal, false);
}

void OdGiLinetyperNode::polygonProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                                    const OdGeVector3d* pExtrusion) {
  if (!m_pattern || n < 2 || fillOn()) {
    m_next->polygonProc(n, pts, pNormal, pExtrusion);
    return;
  }
  std::vector<OdGePoint3d> closed(pts, pts + n);
  closed.push_back(pts[0]);
  // Each side is dashed on its own, so every corner begins with the start of the pattern.
  dashChain(closed.data(), static_cast<unsigned>(closed.size()), pNormal, true);
}

// Dashes an arc as shorter arcs of the same circle, so no sampling is needed. Sectors and chords
// pass undashed, as does a radius that is not positive, by which angles are divided below. If no
// dashes fit, the arc goes on with its original arguments.
void OdGiLinetyperNode::circularArcProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& sv,
                                        double sweep, OdGiArcType t, const OdGeVector3d* ext) {
  if (!m_pattern || t != kOdGiArcSimple || !(r > 0)) {
    m_next->circularArcProc(c, r, n, sv, sweep, t, ext);
    return;
  }
  struct W : Walker {
    OdGePoint3d c;
    double r, sweep;
    OdGeVector3d n, x, y;
    OdGiConveyorGeometry* next;
    double length() const override { return r * std::fabs(sweep); }
    // Turns a length along the arc into an angle with the sign of the sweep. With r = 10 a dash
    // from 5 to 10 covers 0.5 to 1 radian, and for a clockwise arc -0.5 to -1.
    double angle(double s) const { return (sweep < 0 ? -s : s) / r; }
    void at(double s, OdGePoint3d& p, OdGeVector3d& dir) const override {
      double a = angle(s);
      p = c + x * (r * std::cos(a)) + y * (r * std::sin(a));
      dir = (y * std::cos(a) - x * std::sin(a)) * (sweep < 0 ? -1.0 : 1.0);
    }
    void emit(double s0, double s1) override {
      double a0 = angle(s0), a1 = angle(s1);
      OdGeVector3d start = x * std::cos(a0) + y * std::sin(a0);
      // An arc without length has no use for the next stage, so a dot is sent as two equal points.
      if (s1 <= s0) {
        OdGePoint3d p = c + start * r;
        OdGePoint3d dot[2] = {p, p};
        next->polylineProc(2, dot);
        return;
      }
      next->circularArcProc(c, r, n, start, a1 - a0);
    }
  } w;
  w.c = c;
  w.r = r;
  w.sweep = sweep;
  w.n = n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal();
  w.x = sv - w.n * sv.dotProduct(w.n);
  if (w.x.isZeroLength()) w.x = w.n.perpVector();
  w.x.normalize();
  w.y = w.n.crossProduct(w.x);
  w.next = m_next;
  if (!dash(w, w.n)) m_next->circularArcProc(c, r, n, sv, sweep, t, ext);
}

void OdGiLinetyperNode::circleProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d* ext) {
  if (!m_pattern || fillOn() || !(r > 0)) {
    m_next->circleProc(c, r, n, ext);
    return;
  }
  OdGeVector3d nn = n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal();
  double pattern = m_pattern->computedPatternLength() * m_scale;
  // The same limit as in dash, tested ahead of it. A small circle can so go on as a circle,
  // whereas the arc method would send a full arc in its place.
  if (Oda2PI * r < pattern) {
    m_next->circleProc(c, r, n, ext);
    return;
  }
  circularArcProc(c, r, nn, nn.perpVector(), Oda2PI, kOdGiArcSimple, nullptr);
}

void OdGiLinetyperNode::circleProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                   const OdGeVector3d* ext) {
  try {
    OdGeCircArc3d a(p1, p2, p3);
    circleProc(a.center(), a.radius(), a.normal(), ext);
  } catch (const OdError&) {
    m_next->circleProc(p1, p2, p3, ext);
  }
}

void OdGiLinetyperNode::circularArcProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                        OdGiArcType t, const OdGeVector3d* ext) {
  try {
    OdGeCircArc3d a(p1, p2, p3);
    circularArcProc(a.center(), a.radius(), a.normal(), p1 - a.center(), a.endAng() - a.startAng(), t, ext);
  } catch (const OdError&) {
    m_next->circularArcProc(p1, p2, p3, t, ext);
  }
}

// Dashes an ellipse as shorter elliptical arcs. Length along an ellipse has no simple formula, so
// a table of sampled parameters and lengths translates between the two. The samples serve for
// measuring alone: what is drawn are pieces of the true curve.
void OdGiLinetyperNode::ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* ends, OdGiArcType t,
                                     const OdGeVector3d* ext) {
  if (!m_pattern || t != kOdGiArcSimple || (fillOn() && e.isClosed())) {
    m_next->ellipArcProc(e, ends, t, ext);
    return;
  }
  struct W : Walker {
    const OdGeEllipArc3d* e;
    std::vector<double> params, cum;
    OdGiConveyorGeometry* next;
    double length() const override { return cum.empty() ? 0 : cum.back(); }
    // Finds the two samples around a length and interpolates the parameter between them. The index
    // is kept from 1 to the last entry, so the table needs at least two.
    double paramAt(double s) const {
      size_t k = std::upper_bound(cum.begin(), cum.end(), s) - cum.begin();
      k = std::clamp<size_t>(k, 1, cum.size() - 1);
      double l = cum[k] - cum[k - 1];
      double u = l > 0 ? (s - cum[k - 1]) / l : 0;
      return params[k - 1] + (params[k] - params[k - 1]) * std::clamp(u, 0.0, 1.0);
    }
    void at(double s, OdGePoint3d& p, OdGeVector3d& dir) const override {
      double a = paramAt(s);
      p = e->evalPoint(a);
      // The derivative of the ellipse at the angle a, which gives the direction of shapes and text
      // along it. It is not normalized here; emitShapeOrText does that.
      dir = e->majorAxis() * (-e->majorRadius() * std::sin(a)) + e->minorAxis() * (e->minorRadius() * std::cos(a));
    }
    void emit(double s0, double s1) override {
      double a0 = paramAt(s0), a1 = paramAt(s1);
      if (a1 <= a0) {
        OdGePoint3d p = e->evalPoint(a0);
        OdGePoint3d dot[2] = {p, p};
        next->polylineProc(2, dot);
        return;
      }
      OdGeEllipArc3d piece(*e);
      piece.setAngles(a0, a1);
      next->ellipArcProc(piece);
    }
  } w;
  w.e = &e;
  w.next = m_next;
  OdGePoint3dArray pts;
  OdGeDoubleArray params;
  double R = std::max(e.majorRadius(), e.minorRadius());
  // A tenth of the usual deviation is used because errors in length add up along the curve and
  // would shift the later dashes.
  e.getSamplePoints(e.startAng(), e.endAng(), stageDeviation(e.center(), R) * 0.1, pts, params);
  w.params.assign(params.begin(), params.end());
  w.cum.assign(pts.size(), 0.0);
  for (unsigned k = 1; k < pts.size(); ++k) w.cum[k] = w.cum[k - 1] + pts[k].distanceTo(pts[k - 1]);
  // The caller's end points belong to the whole curve, so they are passed on only when it is drawn
  // undashed.
  if (w.cum.size() < 2 || !dash(w, e.normal())) m_next->ellipArcProc(e, ends, t, ext);
}

void OdGiLinetyperNode::nurbsProc(const OdGeNurbCurve3d& curve) {
  if (!m_pattern || !curve.isValid()) {
    m_next->nurbsProc(curve);
    return;
  }
  OdGeExtents3d box;
  box.addPoints(curve.controlPoints());
  OdGeInterval iv;
  curve.getInterval(iv);
  OdGePoint3dArray pts;
  OdGeDoubleArray params;
  curve.getSamplePoints(iv.lowerBound(), iv.upperBound(),
                        stageDeviation(box.center(), (box.maxPoint() - box.minPoint()).length()), pts, params);
  double pattern = m_pattern->computedPatternLength() * m_scale;
  double L = 0;
  for (unsigned k = 1; k < pts.size(); ++k) L += pts[k].distanceTo(pts[k - 1]);
  // Tested before dashChain, whose solid fallback would send the sampled points. A short curve can
  // thus go on as a true curve.
  if (L < pattern) {
    m_next->nurbsProc(curve);
    return;
  }
  dashChain(pts.getPtr(), pts.size(), nullptr, false);
}

// Wide polylines and those of fewer than two vertices go on undashed. The rest are carried to the
// world and split into line and arc segments, which are dashed together or one by one. Where no
// dashes fit, the next stage receives the polyline itself and not the split segments.
void OdGiLinetyperNode::plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* pXfm, OdUInt32 fromIndex,
                                  OdUInt32 numSegs) {
  if (!m_pattern || pl.numVerts() < 2 || pl.hasWidth() || pl.getConstantWidth() > 0) {
    m_next->plineProc(pl, pXfm, fromIndex, numSegs);
    return;
  }
  OdGeMatrix3d m = pl.planeToWorld();
  if (pXfm) m = *pXfm * m;
  OdGeVector3d normal = OdGeVector3d(pl.normal()).transformBy(m);
  unsigned total = pl.numSegments();
  unsigned last = numSegs ? std::min(total, fromIndex + numSegs) : total;
  // Pieces of the polyline as a walker over line and arc segments.
  struct Seg {
    bool arc;
    OdGePoint3d a, b, c;
    double r, a0, sweep, len;
    OdGeVector3d x, y, n;
  };
  struct W : Walker {
    std::vector<Seg> segs;
    std::vector<double> cum;  // start of each segment
    double total = 0;
    OdGiConveyorGeometry* next;
    double length() const override { return total; }
    // Finds the segment by its start length. With starts 0, 4 and 9 the position 4 belongs to the
    // second segment. The end of the polyline stays in the last one.
    size_t find(double s) const {
      size_t k = std::upper_bound(cum.begin(), cum.end(), s) - cum.begin();
      return k == 0 ? 0 : std::min(k - 1, segs.size() - 1);
    }
    // The position u is a length from the start of the segment. On an arc it is turned into an
    // angle from a0 in the direction of the sweep. The direction is worked out only when asked for
    // and is not normalized.
    OdGePoint3d point(const Seg& g, double u, OdGeVector3d* dir) const {
      if (!g.arc) {
        if (dir) *dir = g.b - g.a;
        return g.a + (g.b - g.a) * (g.len > 0 ? u / g.len : 0);
      }
      double a = g.a0 + (g.sweep < 0 ? -u : u) / g.r;
      if (dir) *dir = (g.y * std::cos(a) - g.x * std::sin(a)) * (g.sweep < 0 ? -1.0 : 1.0);
      return g.c + g.x * (g.r * std::cos(a)) + g.y * (g.r * std::sin(a));
    }
    void at(double s, OdGePoint3d& p, OdGeVector3d& dir) const override {
      size_t k = find(s);
      p = point(segs[k], s - cum[k], &dir);
    }
    void emitSeg(const Seg& g, double u0, double u1) {
      if (u1 <= u0) {
        OdGePoint3d p = point(g, u0, nullptr);
        OdGePoint3d dot[2] = {p, p};
        next->polylineProc(2, dot);
        return;
      }
      if (!g.arc) {
        OdGePoint3d line[2] = {point(g, u0, nullptr), point(g, u1, nullptr)};
        next->polylineProc(2, line, &g.n);
        return;
      }
      double a = g.a0 + (g.sweep < 0 ? -u0 : u0) / g.r;
      OdGeVector3d start = g.x * std::cos(a) + g.y * std::sin(a);
      double sw = (u1 - u0) / g.r;
      // The piece is sent with a positive sweep, so the normal is reversed for a clockwise
      // segment.
      next->circularArcProc(g.c, g.r, g.sweep < 0 ? -g.n : g.n, start, sw);
    }
    void emit(double s0, double s1) override {
      size_t k0 = find(s0), k1 = find(s1);
      for (size_t k = k0; k <= k1; ++k) {
        double u0 = k == k0 ? s0 - cum[k] : 0.0;
        double u1 = k == k1 ? s1 - cum[k] : segs[k].len;
        // A segment without length in the middle of a dash is passed over, since emitSeg would
        // turn it into a dot.
        if (k != k0 && k != k1 && u1 <= u0) continue;
        emitSeg(segs[k], u0, u1);
      }
    }
  } w;
  w.next = m_next;
  // Converts one segment to world coordinates, with its length measured there, because the pattern
  // is laid in world units. The index wraps round, so the closing segment runs from the last
  // vertex to the first.
  auto addSeg = [&](unsigned i) {
    unsigned nv = pl.numVerts();
    OdGePoint2d a2, b2;
    pl.getPointAt(i % nv, a2);
    pl.getPointAt((i + 1) % nv, b2);
    double bulge = 0;
    pl.getBulgeAt(i % nv, bulge);
    Seg g{};
    g.n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
    g.a = m * OdGePoint3d(a2);
    g.b = m * OdGePoint3d(b2);
    OdGePoint2d c2;
    double r, a0, sweep;
    if (OdGiGeometryUtils::bulgeArc(a2, b2, bulge, c2, r, a0, sweep)) {
      // The arc in world coordinates: its own frame in the plane, so any similarity of m holds.
      g.arc = true;
      g.c = m * OdGePoint3d(c2);
      OdGeVector3d xs = OdGeVector3d(1, 0, 0).transformBy(m), ys = OdGeVector3d(0, 1, 0).transformBy(m);
      double scale = xs.length();
      g.r = r * scale;
      g.x = xs.normal();
      g.y = ys.normal();
      // The normal is taken from the transformed axes, not from the polyline. Under a mirroring
      // matrix it turns over, and the angles a0 and sweep still count from x towards y.
      g.n = g.x.crossProduct(g.y);
      g.a0 = a0;
      g.sweep = sweep;
      g.len = g.r * std::fabs(sweep);
      // The frame is (x, y) with angles counted from x towards y.
      g.y = g.n.crossProduct(g.x);
    } else {
      g.arc = false;
      g.len = g.a.distanceTo(g.b);
    }
    return g;
  };
  // Here the pattern runs on over the vertices. The start of each segment is noted before its
  // length is added, so cum begins with 0. Too short a total draws the requested range solid in
  // one call.
  if (pl.hasPlinegen()) {
    for (unsigned i = fromIndex; i < last; ++i) {
      w.cum.push_back(w.total);
      w.segs.push_back(addSeg(i));
      w.total += w.segs.back().len;
    }
    if (!dash(w, normal)) m_next->plineProc(pl, pXfm, fromIndex, numSegs);
    return;
  }
  for (unsigned i = fromIndex; i < last; ++i) {
    w.segs.assign(1, addSeg(i));
    w.cum.assign(1, 0.0);
    w.total = w.segs[0].len;
    // The count is 1 and not 0, which would mean all segments from i to the end. A short segment
    // so stays a part of the polyline, and an arc among them remains an arc.
    if (!dash(w, normal)) m_next->plineProc(pl, pXfm, i, 1);
  }
}
