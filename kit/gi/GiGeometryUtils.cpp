/*
 * Turns polylines with bulges and widths into transformed point lists, joins polygons with holes
 * into one loop, and supplies shared method bodies for the polyline, line type, text style and
 * raster image classes. bulgeArc() is the root of the arc work: both segment functions and
 * getArcSegAt() call it and take a false result as a straight or degenerate segment. The caller
 * passes in the matrix, such as the one planeToWorld() gives, and a callback that picks the number
 * of chords. The helpers keep nothing between calls; a polyline is walked by calling them once per
 * segment index.
 */
#include "kit/gi/GiGeometryUtils.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/gi/GiDraw.h"
#include "kit/gi/GiLinetype.h"
#include "kit/gi/GiRasterImage.h"

namespace OdGiGeometryUtils {

// The centre lies on the chord's perpendicular bisector at the signed distance h, to the left of
// p0 to p1 when h is positive. For p0 (0,0), p1 (2,0) and bulge 0.5, h is 1 * 0.75 / 1 = 0.75, so
// the centre is (1, 0.75), the radius 1.25 and the sweep about 106 degrees. A bulge beyond 1 in
// size flips the sign of h, which gives arcs larger than a half circle. The outputs stay untouched
// when the result is false.
bool bulgeArc(const OdGePoint2d& p0, const OdGePoint2d& p1, double bulge, OdGePoint2d& center, double& radius,
              double& startAngle, double& sweep) {
  if (bulge == 0 || !std::isfinite(bulge)) return false;
  OdGeVector2d d = p1 - p0;
  double c = d.length();
  // Written as a negation so that a NaN length is rejected along with zero.
  if (!(c > 0)) return false;
  sweep = 4 * std::atan(bulge);
  double h = (c / 2) * (1 - bulge * bulge) / (2 * bulge);
  OdGeVector2d perp(-d.y / c, d.x / c);
  center = OdGePoint2d((p0.x + p1.x) / 2, (p0.y + p1.y) / 2) + perp * h;
  radius = center.distanceTo(p0);
  startAngle = std::atan2(p0.y - center.y, p0.x - center.x);
  return true;
}

void appendPlineSegment(const OdGiPolyline& pl, unsigned i, const OdGeMatrix3d& m, OdGePoint3dArray& pts,
                        const ArcSegmentsFn& segments, bool follows) {
  unsigned n = pl.numVerts();
  if (n == 0) return;
  OdGePoint2d a, b;
  pl.getPointAt(i % n, a);
  // The modulo lets the closing segment of a closed polyline end at vertex 0.
  pl.getPointAt((i + 1) % n, b);
  double bulge = 0;
  pl.getBulgeAt(i % n, bulge);
  // The start point equals the finite last point exactly: it would not be appended.
  const bool known = follows && !pts.isEmpty() && OdGeContext::gTol.equalPoint() >= 0 && std::isfinite(pts.last().x) &&
                     std::isfinite(pts.last().y) && std::isfinite(pts.last().z);
  if (!known) {
    OdGePoint3d wa = m * OdGePoint3d(a);
    if (pts.isEmpty() || !pts.last().isEqualTo(wa)) pts.append(wa);
  }
  OdGePoint2d c;
  double r, a0, sweep;
  if (bulgeArc(a, b, bulge, c, r, a0, sweep)) {
    double scale = m.scale();
    int segs = std::max(1, segments(r * scale, sweep, m * OdGePoint3d(c)));
    // Only inner points are computed: 4 chords give k = 1 to 3. The end is taken from the vertex
    // itself, so neighbouring segments meet without trigonometric rounding.
    for (int k = 1; k < segs; ++k) {
      double t = a0 + sweep * k / segs;
      pts.append(m * OdGePoint3d(c.x + r * std::cos(t), c.y + r * std::sin(t), 0));
    }
  }
  // Appended without a comparison, even for a segment of no length, because a next call with
  // follows set relies on the last point being this vertex.
  pts.append(m * OdGePoint3d(b));
}

void widePlineSegment(const OdGiPolyline& pl, unsigned i, const OdGeMatrix3d& m, OdGePoint3dArray& outline,
                      const ArcSegmentsFn& segments) {
  unsigned n = pl.numVerts();
  outline.clear();
  if (n == 0) return;
  OdGePoint2d a, b;
  pl.getPointAt(i % n, a);
  pl.getPointAt((i + 1) % n, b);
  double bulge = 0, w0 = 0, w1 = 0;
  pl.getBulgeAt(i % n, bulge);
  pl.getWidthsAt(i % n, w0, w1);
  w0 = std::max(0.0, w0);
  w1 = std::max(0.0, w1);
  OdGePoint2d c;
  double r, a0, sweep;
  if (bulgeArc(a, b, bulge, c, r, a0, sweep)) {
    // At least one chord, since segs is a divisor below and zero would give NaN points.
    int segs = std::max(1, segments(r * m.scale(), sweep, m * OdGePoint3d(c)));
    OdGePoint3dArray inner;
    for (int k = 0; k <= segs; ++k) {
      double t = a0 + sweep * k / segs;
      // Half the width, interpolated along the arc: widths 2 to 4 with 4 chords give 1.5 at k = 2.
      double w = (w0 + (w1 - w0) * k / segs) / 2;
      OdGeVector2d radial(std::cos(t), std::sin(t));
      outline.append(m * OdGePoint3d(c + radial * (r + w)));
      // Clamped at the centre, so that a width larger than the diameter does not push the inner
      // edge out on the opposite side.
      inner.append(m * OdGePoint3d(c + radial * std::max(0.0, r - w)));
    }
    // The inner edge is added backwards, so the outline runs out along one edge and returns along
    // the other without crossing itself.
    for (int k = static_cast<int>(inner.size()) - 1; k >= 0; --k) outline.append(inner[static_cast<unsigned>(k)]);
    return;
  }
  OdGeVector2d d = b - a;
  // Tested before normal() is taken, as a zero vector has no direction.
  if (d.isZeroLength() || (w0 == 0 && w1 == 0)) {
    outline.append(m * OdGePoint3d(a));
    outline.append(m * OdGePoint3d(b));
    return;
  }
  OdGeVector2d nrm = d.perpVector().normal();
  outline.append(m * OdGePoint3d(a + nrm * (w0 / 2)));
  outline.append(m * OdGePoint3d(b + nrm * (w1 / 2)));
  outline.append(m * OdGePoint3d(b - nrm * (w1 / 2)));
  outline.append(m * OdGePoint3d(a - nrm * (w0 / 2)));
}

// The result is not normalised: its length is twice the area, and it points to the side from which
// the points run counter-clockwise. The unit square in XY gives (0, 0, 2).
OdGeVector3d polygonNormal(const OdGePoint3d* p, unsigned n) {
  OdGeVector3d nrm;
  for (unsigned i = 0; i < n; ++i) {
    const OdGePoint3d& a = p[i];
    const OdGePoint3d& b = p[(i + 1) % n];
    nrm.x += (a.y - b.y) * (a.z + b.z);
    nrm.y += (a.z - b.z) * (a.x + b.x);
    nrm.z += (a.x - b.x) * (a.y + b.y);
  }
  return nrm;
}

void bridgeHoles(const OdArray<OdGePoint3dArray>& loops, OdGePoint3dArray& merged, bool keepOrientation) {
  merged.clear();
  if (loops.isEmpty()) return;
  OdGePoint3dArray outer = loops[0];
  // A repeated closing point is dropped, because the bridging treats loops as implicitly closed.
  if (outer.size() > 1 && outer.first().isEqualTo(outer.last())) outer.removeLast();
  if (loops.size() == 1 || outer.isEmpty()) {
    merged = outer;
    return;
  }
  OdGeVector3d outerN = polygonNormal(outer.getPtr(), outer.size());
  // Each hole hangs on the outline vertex nearest to it (the outline only, so that many holes
  // cost in proportion to their number), starting at its own nearest vertex.
  std::vector<std::vector<OdGePoint3dArray>> attached(outer.size());
  for (unsigned h = 1; h < loops.size(); ++h) {
    OdGePoint3dArray hole = loops[h];
    if (hole.size() > 1 && hole.first().isEqualTo(hole.last())) hole.removeLast();
    if (hole.size() < 2) continue;
    // Normals facing the same way mean the same direction of travel, so the hole is turned round
    // to cancel the outline's winding inside it.
    if (!keepOrientation && polygonNormal(hole.getPtr(), hole.size()).dotProduct(outerN) > 0) hole.reverse();
    unsigned bestH = 0, bestM = 0;
    // Negative marks "nothing found yet"; with the strict comparison the first of equally near
    // pairs wins.
    double bestD = -1;
    for (unsigned i = 0; i < hole.size(); ++i)
      for (unsigned k = 0; k < outer.size(); ++k) {
        double d = (hole[i] - outer[k]).lengthSqrd();
        if (bestD < 0 || d < bestD) { bestD = d; bestH = i; bestM = k; }
      }
    OdGePoint3dArray rotated;
    rotated.reserve(hole.size() + 1);
    // Runs one step past the end, so the hole's starting vertex is repeated and its loop closes
    // before the bridge goes back.
    for (unsigned i = 0; i <= hole.size(); ++i) rotated.append(hole[(bestH + i) % hole.size()]);
    attached[bestM].push_back(std::move(rotated));
  }
  // The outline, going round each hole and back by a zero-width bridge where it hangs.
  for (unsigned k = 0; k < outer.size(); ++k) {
    // A square with one triangular hole gives 4 + 4 + 1 = 9 points: the outline, the closed hole
    // and the return to the bridge vertex. Several holes on one vertex follow each other, each
    // returning to it.
    merged.append(outer[k]);
    for (const OdGePoint3dArray& hole : attached[k]) {
      merged.append(hole);
      merged.append(outer[k]);
    }
  }
}

}  // namespace OdGiGeometryUtils

// ---- OdGiPolyline -------------------------------------------------------------------------------

bool OdGiPolyline::hasBulges() const {
  for (unsigned i = 0, n = numVerts(); i < n; ++i) {
    double b = 0;
    getBulgeAt(i, b);
    if (b != 0) return true;
  }
  return false;
}

unsigned int OdGiPolyline::numSegments() const {
  unsigned n = numVerts();
  if (n < 2) return 0;
  return isClosed() ? n : n - 1;
}

OdGiPolyline::SegType OdGiPolyline::segType(unsigned int index) const {
  unsigned n = numVerts();
  if (n == 0 || index >= n) return kEmpty;
  if (n == 1) return kPoint;
  // The last vertex of an open polyline starts no segment.
  if (index + 1 == n && !isClosed()) return kPoint;
  OdGePoint2d a, b;
  getPointAt(index, a);
  getPointAt((index + 1) % n, b);
  // Checked before the bulge, so a bulge between equal points does not count as an arc.
  if (a.isEqualTo(b)) return kCoincident;
  double bulge = 0;
  getBulgeAt(index, bulge);
  return bulge != 0 ? kArc : kLine;
}

void OdGiPolyline::getLineSegAt(unsigned int index, OdGeLineSeg2d& seg) const {
  unsigned n = numVerts();
  OdGePoint2d a, b;
  getPointAt(index % n, a);
  getPointAt((index + 1) % n, b);
  seg.set(a, b);
}

void OdGiPolyline::getArcSegAt(unsigned int index, OdGeCircArc2d& arc) const {
  unsigned n = numVerts();
  OdGePoint2d a, b, c;
  getPointAt(index % n, a);
  getPointAt((index + 1) % n, b);
  double bulge = 0, r = 0, a0 = 0, sweep = 0;
  getBulgeAt(index % n, bulge);
  if (!OdGiGeometryUtils::bulgeArc(a, b, bulge, c, r, a0, sweep)) {
    arc.set(a, 0, 0, 0);
    return;
  }
  // The end angle must not lie below the start angle, so a clockwise arc is given with negated
  // angles and the clockwise flag. Start 0 and sweep -90 degrees become 0 to 90 measured
  // clockwise.
  if (sweep > 0) arc.set(c, r, a0, a0 + sweep);
  else arc.set(c, r, -a0, -a0 - sweep, OdGeVector2d::kXAxis, true);
}

OdGeMatrix3d OdGiPolyline::planeToWorld() const {
  OdGeVector3d n = normal();
  OdGeMatrix3d m = OdGeMatrix3d::planeToWorld(n.isZeroLength() ? OdGeVector3d::kZAxis : n);
  double e = elevation();
  // Multiplied on the right, so the shift happens in the plane's own coordinates and moves points
  // along the normal.
  if (e != 0) m = m * OdGeMatrix3d::translation(OdGeVector3d(0, 0, e));
  return m;
}

// Builds the matrix anew on each call; a loop over many vertices does better to take
// planeToWorld() once.
OdGePoint3d OdGiPolyline::getPoint3dAt(unsigned int index) const {
  OdGePoint2d p;
  getPointAt(index, p);
  return planeToWorld() * OdGePoint3d(p);
}

bool OdGiPolylineData::hasWidth() const {
  if (m_constantWidth > 0) return true;
  for (unsigned i = 0; i < m_points.size(); ++i)
    if (m_startWidths[i] > 0 || m_endWidths[i] > 0) return true;
  return false;
}

// A negative stored width means "not set" and gives the constant width, while zero is a real
// width. With a constant width of 3, the stored pair -1 and 0 gives 3 and 0.
void OdGiPolylineData::getWidthsAt(unsigned int i, double& s, double& e) const {
  s = m_startWidths[i] < 0 ? m_constantWidth : m_startWidths[i];
  e = m_endWidths[i] < 0 ? m_constantWidth : m_endWidths[i];
}

// ---- line types, text styles, images, context ---------------------------------------------------

double OdGiLinetype::computedPatternLength() const {
  // Gaps count by their size and dots add nothing: 0.5, -0.25, 0, -0.25 gives 1.
  double l = 0;
  for (const auto& d : dashes) l += std::fabs(d.length);
  return l;
}

// The cast picks the database overload; a bare nullptr would fit both overloads equally well.
void OdGiTextStyle::loadStyleRec(OdGiContext* context) {
  if (context) context->loadTextStyleFonts(*this);
  else loadStyleRec(static_cast<OdRxObject*>(nullptr));
}

bool OdGiLinetype::isContinuous() const {
  if (dashes.isEmpty()) return true;
  bool anyGap = false, anyShape = false;
  for (const auto& d : dashes) {
    if (d.length < 0) anyGap = true;
    if (d.isEmbeddedShape() || d.isEmbeddedText()) anyShape = true;
  }
  return !anyGap && !anyShape;
}

OdUInt32 OdGiRasterImage::scanLineSize() const {
  OdUInt32 bits = pixelWidth() * colorDepth();
  OdUInt32 bytes = (bits + 7) / 8;
  OdUInt32 align = std::max<OdUInt32>(1, scanLinesAlignment());
  // Rounds up to whole alignment units: 5 pixels of 24 bits take 15 bytes, padded to 16 with an
  // alignment of 4.
  return (bytes + align - 1) / align * align;
}

ODRX_DEFINE_MEMBERS(OdGiContext, OdRxObject, L"")
