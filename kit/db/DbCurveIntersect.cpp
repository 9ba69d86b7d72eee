// Intersections of curves: each curve becomes straight and circular pieces (an ellipse or a
// spline its sampled chords), and the pieces are intersected pairwise. Extending a curve
// makes a line infinite, an arc a full circle, and carries the first and last piece of an
// open polyline on beyond its ends.
#include <cmath>

#include "kit/db/DbCurve.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbIntersectPE.h"
#include "kit/db/DbPolyline.h"

using namespace OdDbGeomUtil;

namespace {

// Both kinds share this type, and arc says which fields count. A point of a line is p0 + (p1 - p0)
// * t, so t runs in lengths of the piece, not in drawing units.
struct Piece {
  bool arc = false;
  // Line: from p0 to p1; t in [tMin, tMax] is on it (0..1 without extension).
  OdGePoint3d p0, p1;
  double tMin = 0, tMax = 1;
  // Arc: centre, radius, plane axes; the angles from start over sweep (counter-clockwise),
  // a full circle when sweep is 2pi.
  OdGePoint3d c;
  double r = 0, start = 0, sweep = Oda2PI;
  OdGeVector3d x{1, 0, 0}, y{0, 1, 0}, n{0, 0, 1};
};

// Stands for "no limit" but is finite, so adding a tolerance to it stays ordinary arithmetic.
constexpr double kInf = 1e300;

void addLine(std::vector<Piece>& out, const OdGePoint3d& a, const OdGePoint3d& b, bool extendStart, bool extendEnd) {
  // A piece without length has no direction, and onLine would divide by its zero length.
  if (a.isEqualTo(b)) return;
  Piece p;
  p.p0 = a;
  p.p1 = b;
  p.tMin = extendStart ? -kInf : 0;
  p.tMax = extendEnd ? kInf : 1;
  out.push_back(p);
}

void addArc(std::vector<Piece>& out, const OdGePoint3d& c, double r, const OdGeVector3d& normal, double start,
            double sweep, bool full) {
  // Written as a negation so that a NaN radius is dropped too; onArc divides by the radius.
  if (!(r > 0)) return;
  Piece p;
  p.arc = true;
  p.c = c;
  p.r = r;
  planeAxes(normal, p.x, p.y);
  // onArc reads the dot product with n as a distance from the plane, so n must have length 1.
  p.n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  p.start = full ? 0 : normalizeAngle(start);
  p.sweep = full ? Oda2PI : sweep;
  out.push_back(p);
}

// A bulged segment of a polyline in its plane as a piece.
void addBulged(std::vector<Piece>& out, const OdGePoint2d& a, const OdGePoint2d& b, double bulge, double elevation,
               const OdGeVector3d& normal, bool extendStart, bool extendEnd) {
  OdGePoint2d c;
  double r, sa, ea;
  if (bulgeArc(a, b, bulge, c, r, sa, ea)) {
    // The bulge is the tangent of a quarter of the arc's angle: 1 gives 4 * atan(1) = pi, a half
    // circle, and -1 a half circle run clockwise.
    double sweep = 4 * std::atan(bulge);
    // A clockwise segment is the same arc run the other way.
    double start = sweep > 0 ? sa : ea;
    addArc(out, ocsToWcs(normal, OdGePoint3d(c.x, c.y, elevation)), r, normal, start, std::fabs(sweep),
           extendStart || extendEnd);
  } else {
    addLine(out, ocsToWcs(normal, OdGePoint3d(a.x, a.y, elevation)), ocsToWcs(normal, OdGePoint3d(b.x, b.y, elevation)),
            extendStart, extendEnd);
  }
}

void addPlanePolyline(std::vector<Piece>& out, const std::vector<OdGePoint2d>& pts, const std::vector<double>& bulges,
                      bool closed, double elevation, const OdGeVector3d& normal, bool extend) {
  size_t n = pts.size();
  if (n < 2) return;
  // A closed polyline has one more segment, from the last vertex back to the first: 4 vertices
  // give 4 segments closed and 3 open. The single segment of an open one is both first and last,
  // so it is extended at both ends.
  size_t segs = closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i)
    addBulged(out, pts[i], pts[(i + 1) % n], bulges[i], elevation, normal, extend && !closed && i == 0,
              extend && !closed && i + 1 == segs);
}

// True means the kind of entity is handled, even if it gave no piece. The named kinds are tested
// before the general curve, whose branch would turn a circle into chords.
bool pieces(const OdDbEntity* e, bool extend, std::vector<Piece>& out) {
  if (auto* line = OdDbLine::cast(e).get()) {
    addLine(out, line->startPoint(), line->endPoint(), extend, extend);
    return true;
  }
  if (auto* ray = OdDbRay::cast(e).get()) {
    // The second point only gives the direction; the upper limit of t is what makes the ray
    // endless.
    addLine(out, ray->basePoint(), ray->basePoint() + ray->unitDir(), false, true);
    return true;
  }
  if (auto* xl = OdDbXline::cast(e).get()) {
    addLine(out, xl->basePoint(), xl->basePoint() + xl->unitDir(), true, true);
    return true;
  }
  if (auto* arc = OdDbArc::cast(e).get()) {
    addArc(out, arc->center(), arc->radius(), arc->normal(), arc->startAngle(), arc->sweepAngle(), extend);
    return true;
  }
  if (auto* circle = OdDbCircle::cast(e).get()) {
    addArc(out, circle->center(), circle->radius(), circle->normal(), 0, Oda2PI, true);
    return true;
  }
  if (auto* pl = OdDbPolyline::cast(e).get()) {
    std::vector<OdGePoint2d> pts(pl->numVerts());
    std::vector<double> bulges(pl->numVerts());
    for (unsigned i = 0; i < pl->numVerts(); ++i) {
      pl->getPointAt(i, pts[i]);
      bulges[i] = pl->getBulgeAt(i);
    }
    addPlanePolyline(out, pts, bulges, pl->isClosed(), pl->elevation(), pl->normal(), extend);
    return true;
  }
  if (auto* pl2 = OdDb2dPolyline::cast(e).get()) {
    std::vector<OdGePoint2d> pts;
    std::vector<double> bulges;
    pl2->planeVertices(pts, bulges);
    addPlanePolyline(out, pts, bulges, pl2->isClosed(), pl2->elevation(), pl2->normal(), extend);
    return true;
  }
  if (auto* pl3 = OdDb3dPolyline::cast(e).get()) {
    std::vector<OdGePoint3d> pts = pl3->points();
    size_t n = pts.size();
    size_t segs = n < 2 ? 0 : (pl3->isClosed() ? n : n - 1);
    for (size_t i = 0; i < segs; ++i)
      addLine(out, pts[i], pts[(i + 1) % n], extend && !pl3->isClosed() && i == 0,
              extend && !pl3->isClosed() && i + 1 == segs);
    return true;
  }
  if (auto* curve = OdDbCurve::cast(e).get()) {
    // Other curves (ellipses, splines): their sampled chords.
    OdGePoint3dArray pts;
    // Fewer than two points form no chord, so the curve counts as not handled. The chords below
    // take no extension, so extend has no effect on a sampled curve.
    if (curve->getSamplePoints(0, pts) != eOk || pts.size() < 2) return false;
    for (unsigned i = 0; i + 1 < pts.size(); ++i) addLine(out, pts[i], pts[i + 1], false, false);
    return true;
  }
  return false;
}

// The size of the piece's coordinates, at least 1. Rounding errors grow with the coordinates, and
// so does the tolerance made from this: a piece 1e6 from the origin gets 1e-9 * 1e6 = 1e-3.
double scaleOf(const Piece& p) {
  return p.arc ? std::max(1.0, p.r + p.c.asVector().length()) : std::max({1.0, p.p0.asVector().length(), p.p1.asVector().length()});
}

bool onArc(const Piece& a, const OdGePoint3d& q, double tol) {
  OdGeVector3d v = q - a.c;
  if (std::fabs(v.dotProduct(a.n)) > tol) return false;
  if (std::fabs(v.length() - a.r) > tol) return false;
  if (a.sweep >= Oda2PI - 1e-12) return true;
  double ang = normalizeAngle(std::atan2(v.dotProduct(a.y), v.dotProduct(a.x)));
  // The angle is counted from the arc's start. A point a hair before the start comes out close to
  // 2pi instead of slightly negative, which is why the return below has a second test.
  double rel = normalizeAngle(ang - a.start);
  double angTol = tol / a.r;
  return rel <= a.sweep + angTol || rel >= Oda2PI - angTol;
}

bool onLine(const Piece& l, const OdGePoint3d& q, double tol) {
  OdGeVector3d d = l.p1 - l.p0;
  double len2 = d.lengthSqrd();
  double t = (q - l.p0).dotProduct(d) / len2;
  double tolT = tol / std::sqrt(len2);
  if (t < l.tMin - tolT || t > l.tMax + tolT) return false;
  return (l.p0 + d * t).distanceTo(q) <= tol;
}

void lineLine(const Piece& a, const Piece& b, double tol, std::vector<OdGePoint3d>& out) {
  OdGeVector3d u = a.p1 - a.p0, v = b.p1 - b.p0, w = a.p0 - b.p0;
  double aa = u.dotProduct(u), bb = u.dotProduct(v), cc = v.dotProduct(v), dd = u.dotProduct(w), ee = v.dotProduct(w);
  double den = aa * cc - bb * bb;
  // den is the product of the squared lengths times the squared sine of the angle between the
  // lines, so this relative limit means a sine of about 1e-9, whatever the lengths.
  if (std::fabs(den) <= 1e-18 * aa * cc) {
    // Parallel: overlapping collinear pieces meet at the ends that lie on the other.
    for (const OdGePoint3d& q : {a.p0, a.p1})
      if (a.tMin >= 0 && onLine(b, q, tol)) out.push_back(q);
    for (const OdGePoint3d& q : {b.p0, b.p1})
      if (b.tMin >= 0 && onLine(a, q, tol)) out.push_back(q);
    return;
  }
  // Parameters of the points where the two endless lines come closest. For (0,0)-(2,0) and
  // (1,-1)-(1,1), den is 16, and s and t are both 8 / 16 = 0.5, the point (1,0).
  double s = (bb * ee - cc * dd) / den, t = (aa * ee - bb * dd) / den;
  OdGePoint3d pa = a.p0 + u * s, pb = b.p0 + v * t;
  // Lines in space can pass each other without meeting; a gap above the tolerance is no
  // intersection.
  if (pa.distanceTo(pb) > tol) return;
  OdGePoint3d q = pa + (pb - pa) * 0.5;
  if (onLine(a, q, tol) && onLine(b, q, tol)) out.push_back(q);
}

void lineArc(const Piece& l, const Piece& a, double tol, std::vector<OdGePoint3d>& out) {
  OdGeVector3d d = l.p1 - l.p0;
  double dn = d.dotProduct(a.n);
  double len = d.length();
  if (std::fabs(dn) <= 1e-12 * len) {
    // In (or parallel to) the arc's plane.
    if (std::fabs((l.p0 - a.c).dotProduct(a.n)) > tol) return;
    OdGeVector3d f = l.p0 - a.c;
    double A = d.dotProduct(d), B = 2 * f.dotProduct(d), C = f.dotProduct(f) - a.r * a.r;
    double disc = B * B - 4 * A * C;
    // The discriminant is 4A(r² - h²), with h the distance from the centre to the line. At h = r +
    // tol it is about -4A * 2 * r * tol, so a line that misses by no more than the tolerance
    // counts as a tangent.
    double discTol = 4 * A * 2 * a.r * tol;
    if (disc < -discTol) return;
    if (disc < 0) disc = 0;
    double sq = std::sqrt(disc);
    for (double t : {(-B - sq) / (2 * A), (-B + sq) / (2 * A)}) {
      OdGePoint3d q = l.p0 + d * t;
      if (onLine(l, q, tol) && onArc(a, q, tol)) out.push_back(q);
      // A tangent has two equal roots, and one point is enough.
      if (sq == 0) break;
    }
    return;
  }
  // A line that crosses the plane meets it in one point, which only has to lie on both pieces.
  double t = (a.c - l.p0).dotProduct(a.n) / dn;
  OdGePoint3d q = l.p0 + d * t;
  if (onLine(l, q, tol) && onArc(a, q, tol)) out.push_back(q);
}

void arcArc(const Piece& a, const Piece& b, double tol, std::vector<OdGePoint3d>& out) {
  if (a.n.isParallelTo(b.n, OdGeTol(1e-12))) {
    if (std::fabs((b.c - a.c).dotProduct(a.n)) > tol) return;
    // Two circles in one plane.
    OdGeVector3d cc = b.c - a.c;
    double d = cc.length();
    if (d <= tol) return;  // concentric: no single points
    if (d > a.r + b.r + tol || d < std::fabs(a.r - b.r) - tol) return;
    // Distance from the first centre, towards the second, to the chord through the common points;
    // h is half that chord. Radii 5 and 5 with centres 8 apart give 64 / 16 = 4 and h = 3.
    double along = (d * d + a.r * a.r - b.r * b.r) / (2 * d);
    double h2 = a.r * a.r - along * along;
    double h = h2 > 0 ? std::sqrt(h2) : 0;
    OdGeVector3d ex = cc / d, ey = a.n.crossProduct(ex);
    OdGePoint3d base = a.c + ex * along;
    for (double s : {1.0, -1.0}) {
      OdGePoint3d q = base + ey * (h * s);
      if (onArc(a, q, tol) && onArc(b, q, tol)) out.push_back(q);
      if (h == 0) break;
    }
    return;
  }
  // Planes crossing: the line they share, intersected with the first circle.
  OdGeVector3d dir = a.n.crossProduct(b.n);
  double da = a.n.dotProduct(a.c.asVector()), db = b.n.dotProduct(b.c.asVector());
  // The point on both planes that is nearest the origin. The division is sound because parallel
  // normals were handled above.
  OdGeVector3d p = (b.n.crossProduct(dir) * da + dir.crossProduct(a.n) * db) / dir.lengthSqrd();
  Piece l;
  l.p0 = OdGePoint3d::kOrigin + p;
  l.p1 = l.p0 + dir;
  l.tMin = -kInf;
  l.tMax = kInf;
  std::vector<OdGePoint3d> onA;
  // lineArc keeps only points on the first arc, so the loop below needs to test just the second.
  lineArc(l, a, tol, onA);
  for (const OdGePoint3d& q : onA)
    if (onArc(b, q, tol)) out.push_back(q);
}

}  // namespace

// Points are added to those already in the array, and a found point equal to one of them is left
// out. eOk with nothing added means that the curves do not meet.
OdResult OdDbCurve::intersectWith(const OdDbEntity* other, OdDb::Intersect intType, OdGePoint3dArray& points,
                                  OdGsMarker, OdGsMarker) const {
  if (!other) return eNullEntityPointer;
  std::vector<Piece> mine, theirs;
  bool extendThis = intType == OdDb::kExtendThis || intType == OdDb::kExtendBoth;
  bool extendArg = intType == OdDb::kExtendArg || intType == OdDb::kExtendBoth;
  if (!pieces(this, extendThis, mine)) return eNotApplicable;
  if (!pieces(other, extendArg, theirs)) {
    // An entity that is no curve meets this one through the intersection module, when loaded.
    OdDbEntityIntersectPE* pe = OdDbCurve::cast(other).isNull() ? odDbEntityIntersectPE(other) : nullptr;
    // The module is called with the two entities in reverse, so the extension type is swapped to
    // stay with the right one.
    return pe ? pe->intersect(other, this, odDbSwappedIntersect(intType), points) : eNotApplicable;
  }
  std::vector<OdGePoint3d> found;
  for (const Piece& a : mine)
    for (const Piece& b : theirs) {
      // The larger of the two sizes sets the tolerance, so a small piece far from the origin is
      // not held to a precision its partner lacks.
      double tol = 1e-9 * std::max(scaleOf(a), scaleOf(b));
      if (!a.arc && !b.arc) lineLine(a, b, tol, found);
      else if (!a.arc) lineArc(a, b, tol, found);
      else if (!b.arc) lineArc(b, a, tol, found);
      else arcArc(a, b, tol, found);
    }
  // Each point once (pieces meet at shared ends).
  for (const OdGePoint3d& q : found) {
    bool dup = false;
    for (const OdGePoint3d& p : points)
      if (p.distanceTo(q) <= 1e-9 * std::max(1.0, q.asVector().length())) { dup = true; break; }
    if (!dup) points.append(q);
  }
  return eOk;
}
