// Evaluation, sampling and transforms of the 2D and 3D curve classes.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kit/ge/GeCurve2d.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/ge/GeFitData.h"
#include "kit/kernel/OdError.h"

namespace {

// Shared ceiling: arcSegments clamps its count to it, and adaptiveSample stops splitting once
// points plus pending pieces reach it.
constexpr int kMaxSegmentsPerCurve = 1 << 16;

// Segments needed for an arc of the given sweep and radius so that the chord stays within eps.
int arcSegments(double sweep, double radius, double eps) {
  // The sign is dropped so that a range walked backwards gets the same count as the forward one.
  sweep = std::fabs(sweep);
  // The negated comparisons also catch NaN, which a plain "<= 0" would let through.
  if (!(sweep > 0) || !(radius > 0)) return 1;
  // At least one segment per 45 degrees, whatever eps allows: a whole turn gives 8. The 1e-9 keeps
  // a rounding error in the quotient from turning an exact 8 into 9.
  int minimum = std::max(1, static_cast<int>(std::ceil(sweep / (OdaPI / 4) - 1e-9)));
  if (!(eps > 0) || eps >= radius) return minimum;
  // A chord spanning the angle step leaves its arc by radius * (1 - cos(step / 2)); this solves
  // that for eps. With radius 1 and eps 0.01, step is about 0.283, so a whole turn needs 22.2,
  // rounded up to 23 segments.
  double step = 2 * std::acos(1 - eps / radius);
  // When eps is tiny beside the radius, 1 - eps / radius rounds to 1 and the step to 0, so the cap
  // is returned before the division below.
  if (!(step > 0)) return kMaxSegmentsPerCurve;
  double n = std::ceil(sweep / step - 1e-9);
  // The minimum is taken while still in double, because casting a double beyond the range of int
  // is undefined.
  return std::clamp(static_cast<int>(std::min(n, double(kMaxSegmentsPerCurve))), minimum, kMaxSegmentsPerCurve);
}

// Adaptive sampling of a parametric curve: subdivides while the curve midpoint of an interval
// lies farther than eps from its chord.
template <class Pt, class Eval>
void adaptiveSample(const Eval& eval, double t0, double t1, double eps, int initial, OdArray<Pt>& pts,
                    OdGeDoubleArray& params) {
  // A zero, negative or NaN tolerance becomes a millionth of the distance between the ends, and at
  // least 1e-6, so closed curves with coinciding ends still get a usable value.
  if (!(eps > 0)) eps = 1e-6 * std::max(1.0, eval(t0).distanceTo(eval(t1)));
  // At least two pieces, so that a closed curve is not judged by a single chord of zero length.
  initial = std::max(initial, 2);
  struct Seg { double a, b; Pt pa, pb; int depth; };
  std::vector<Seg> stack;
  pts.append(eval(t0));
  params.append(t0);
  size_t budget = kMaxSegmentsPerCurve;
  for (int i = 0; i < initial; ++i) {
    // The last piece ends exactly at t1 rather than at a computed value that may differ by
    // rounding.
    double a = t0 + (t1 - t0) * i / initial, b = (i + 1 == initial) ? t1 : t0 + (t1 - t0) * (i + 1) / initial;
    stack.clear();
    stack.push_back({a, b, eval(a), eval(b), 0});
    // Depth-first, right part pushed first, so points come out in order.
    while (!stack.empty()) {
      Seg s = stack.back();
      stack.pop_back();
      double m = (s.a + s.b) / 2;
      Pt pm = eval(m);
      // Distance of the midpoint to the chord, and of the quarter points, to catch S-shapes.
      auto dist = [](const Pt& p, const Pt& a, const Pt& b) {
        auto ab = b - a;
        double l2 = ab.lengthSqrd();
        // A piece that returns to its own start has no chord direction, so the distance to that
        // point is used and the division by zero avoided.
        if (l2 == 0) return p.distanceTo(a);
        // Clamping measures to the chord itself and not to its endless line, so a curve that
        // overshoots the end of the chord counts as deviating.
        double u = std::clamp((p - a).dotProduct(ab) / l2, 0.0, 1.0);
        return p.distanceTo(a + ab * u);
      };
      double d = dist(pm, s.pa, s.pb);
      if (d <= eps && s.depth >= 1) {
        Pt pq = eval((s.a + m) / 2);
        d = std::max(d, dist(pq, s.pa, s.pb));
      }
      // The depth and budget limits end the splitting even where the deviation still exceeds eps,
      // for example at a jump. The piece is then accepted as it is, so eps is a goal and not a
      // guarantee.
      if (d > eps && s.depth < 24 && pts.size() + stack.size() < budget) {
        // The midpoint already evaluated is handed to both halves as an end, so no piece end is
        // computed twice here.
        stack.push_back({m, s.b, pm, s.pb, s.depth + 1});
        stack.push_back({s.a, m, s.pa, pm, s.depth + 1});
      } else {
        // Only the far end is added: the near end is already there, as the first point or as the
        // end of the piece before. Points and params grow together and stay paired by index.
        pts.append(s.pb);
        params.append(s.b);
      }
    }
  }
}

// ---- B-spline evaluation (de Boor, homogeneous coordinates) -----------------------------------

int findSpan(int n, int p, double t, const OdGeKnotVector& U) {
  // The search below uses half-open spans, and none of them holds t == U[n], so the end of the
  // range is given to the last span, n - 1.
  if (t >= U[n]) return n - 1;
  if (t <= U[p]) return p;
  // Binary search that keeps U[lo] <= t < U[hi], and so ends on a span of non-zero width. With p =
  // 3, n = 5, knots 0 0 0 0 0.5 1 1 1 1 and t = 0.7, mid starts at 4 and 0.5 <= 0.7 < 1 ends it at
  // once.
  int lo = p, hi = n, mid = (lo + hi) / 2;
  while (t < U[mid] || t >= U[mid + 1]) {
    if (t < U[mid]) hi = mid;
    else lo = mid;
    mid = (lo + hi) / 2;
  }
  return mid;
}

// The first D entries hold the coordinates times the weight and the last holds the weight, so
// rational and plain splines go through the same linear blending.
template <int D>
struct HPoint {
  double c[D + 1];
};

// Blends the p + 1 control points that act on the span of t, in place, until d[pp] is the point.
// The indices are in range only for data that passes nurbsValid, which nurbsPoint checks first.
// For degree 1, knots 0 0 1 1 and t = 0.25, the single round gives 0.75 * P0 + 0.25 * P1.
template <int D, class Pt>
Pt deBoor(int p, const OdGeKnotVector& U, const OdArray<Pt>& ctrl, const OdGeDoubleArray& w, double t) {
  int n = static_cast<int>(ctrl.size());
  double lo = U[p], hi = U[n];
  // A parameter outside the range gives the nearest end of the curve instead of an extrapolated
  // point.
  t = std::clamp(t, lo, hi);
  int k = findSpan(n, p, t, U);
  // 32 entries suit degree 31, the highest nurbsValid accepts; raising that limit means enlarging
  // this array and the min below.
  HPoint<D> d[32];
  int pp = std::min(p, 31);
  for (int j = 0; j <= pp; ++j) {
    int i = k - pp + j;
    double wi = w.isEmpty() ? 1.0 : w[static_cast<unsigned>(i)];
    const Pt& c = ctrl[static_cast<unsigned>(i)];
    for (int q = 0; q < D; ++q) d[j].c[q] = c[q] * wi;
    d[j].c[D] = wi;
  }
  // Within a round j must run downwards: d[j] needs d[j - 1] from the previous round, which an
  // upward loop would already have overwritten.
  for (int r = 1; r <= pp; ++r)
    for (int j = pp; j >= r; --j) {
      int i = k - pp + j;
      double den = U[i + pp - r + 1] - U[i];
      // Repeated knots can make the denominator zero; the factor 0 then just takes over d[j - 1].
      double a = den == 0 ? 0 : (t - U[i]) / den;
      for (int q = 0; q <= D; ++q) d[j].c[q] = (1 - a) * d[j - 1].c[q] + a * d[j].c[q];
    }
  Pt r;
  double wr = d[pp].c[D];
  // A total weight of zero leaves the coordinates undivided rather than producing infinities.
  if (wr == 0) wr = 1;
  for (int q = 0; q < D; ++q) r[q] = d[pp].c[q] / wr;
  return r;
}

// The conditions the evaluation code indexes by: n control points need n + p + 1 knots, so a cubic
// with 5 points has 9, and the weights are either absent or one per point. The signs of the
// weights are not examined.
template <class Pt>
bool nurbsValid(int p, const OdGeKnotVector& U, const OdArray<Pt>& ctrl, const OdGeDoubleArray& w) {
  int n = static_cast<int>(ctrl.size());
  if (p < 1 || p > 31 || n < p + 1 || U.length() != n + p + 1) return false;
  if (!w.isEmpty() && static_cast<int>(w.size()) != n) return false;
  // Knots may repeat but not fall. Written as a negated comparison, the test also rejects NaN.
  for (int i = 1; i < U.length(); ++i)
    if (!(U[i] >= U[i - 1])) return false;
  // The usable range runs from U[p] to U[n]; if these are equal there is no span to evaluate.
  return U[n] > U[p];
}

// Basis functions N(i,p) at t and their first derivatives (for interpolation).
void basisFuns(int span, double t, int p, const OdGeKnotVector& U, double* N) {
  // N receives p + 1 values, those of the functions belonging to control points span - p to span;
  // left and right hold the distances from t to the knots on either side.
  std::vector<double> left(p + 1), right(p + 1);
  N[0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - U[span + 1 - j];
    right[j] = U[span + j] - t;
    double saved = 0.0;
    // Each old N[r] is split between the new N[r] and N[r + 1]; saved carries the second share
    // over, which lets the table be updated in place. For p = 1 and t = 0.25 in a span from 0 to
    // 1, N becomes 0.75, 0.25.
    for (int r = 0; r < j; ++r) {
      double den = right[r + 1] + left[j - r];
      double temp = den == 0 ? 0 : N[r] / den;
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
}


// Solves A x = b for each of D right-hand sides where A is banded (no pivoting; interpolation
// matrices of B-splines are totally positive, so elimination without pivoting is stable).
template <int D>
bool solveBanded(std::vector<std::vector<double>>& A, std::vector<std::array<double, D>>& b) {
  // Both arguments are used up: A is reduced to upper triangular form and b ends up holding the
  // solution, one row per unknown.
  int n = static_cast<int>(A.size());
  for (int k = 0; k < n; ++k) {
    double piv = A[k][k];
    if (std::fabs(piv) < 1e-14) {
      // Fall back to a row swap within the band.
      int best = -1;
      for (int r = k + 1; r < std::min(n, k + 8); ++r)
        if (std::fabs(A[r][k]) > 1e-14) { best = r; break; }
      // No usable entry in this column means that the matrix is singular, and the caller must
      // discard b.
      if (best < 0) return false;
      std::swap(A[k], A[best]);
      std::swap(b[k], b[best]);
      piv = A[k][k];
    }
    // Elimination reaches 7 rows down and 11 columns to the right of the pivot; entries beyond
    // that are taken to be zero. Rows of a cubic have at most four neighbouring non-zero entries.
    // A wider band would need these windows widened, in the back substitution too.
    for (int r = k + 1; r < std::min(n, k + 8); ++r) {
      double f = A[r][k] / piv;
      if (f == 0) continue;
      for (int c = k; c < std::min(n, k + 12); ++c) A[r][c] -= f * A[k][c];
      for (int q = 0; q < D; ++q) b[r][q] -= f * b[k][q];
    }
  }
  // Back substitution runs from the last row up, since each unknown depends on those after it.
  for (int k = n - 1; k >= 0; --k) {
    for (int c = k + 1; c < std::min(n, k + 12); ++c)
      for (int q = 0; q < D; ++q) b[k][q] -= A[k][c] * b[c][q];
    for (int q = 0; q < D; ++q) b[k][q] /= A[k][k];
  }
  return true;
}

}  // namespace

namespace {

// Global cubic interpolation through fit points with chord-length parameters; optional end
// tangents (Piegl and Tiller, 9.2.1 and 9.2.2). Dense rows are stored but only the band is used.
// The tangents give directions (scaled by the length of the fit polygon), or with
// `derivatives` the derivatives themselves with respect to the parameter, which runs from 0 to 1.
template <int D, class Pt, class Vec>
bool interpolateCubic(const OdArray<Pt>& fit, const Vec& t0, const Vec& t1, OdGeKnotVector& knots,
                      OdArray<Pt>& ctrl, int& degree, bool derivatives = false) {
  int m = static_cast<int>(fit.size());
  // Drop consecutive duplicates: they give zero chord lengths.
  std::vector<Pt> q;
  // A point is compared only with the last one kept, so a closed fit polygon, whose last point
  // repeats its first, keeps both.
  for (int i = 0; i < m; ++i)
    if (q.empty() || !q.back().isEqualTo(fit[static_cast<unsigned>(i)])) q.push_back(fit[static_cast<unsigned>(i)]);
  m = static_cast<int>(q.size());
  if (m < 2) return false;
  // Tangents count only as a pair: if either has zero length, both ends are left free.
  bool withTangents = !t0.isZeroLength() && !t1.isZeroLength();
  // Few points lower the degree. Without tangents, 2 points give a line, 3 a quadratic and 4 or
  // more a cubic; with tangents, 2 points are already enough for a cubic.
  int p = std::min(3, m - 1 + (withTangents ? 2 : 0));
  std::vector<double> u(m, 0.0);
  double total = 0;
  for (int i = 1; i < m; ++i) total += q[i].distanceTo(q[i - 1]);
  if (!(total > 0)) return false;
  // Each parameter is the share of the polygon length covered so far: chords of 1 and 3 give 0,
  // 0.25 and 1.
  for (int i = 1; i < m; ++i) u[i] = u[i - 1] + q[i].distanceTo(q[i - 1]) / total;
  // The running sum may miss 1 by rounding, and the last parameter has to match the end knot
  // exactly.
  u[m - 1] = 1.0;
  int n = withTangents ? m + 2 : m;  // number of control points
  if (!withTangents && m - 1 < p) p = m - 1;
  OdGeDoubleArray U;
  // p + 1 equal knots here and again at the end make the curve start at its first control point
  // and finish at its last.
  for (int i = 0; i <= p; ++i) U.append(0.0);
  if (withTangents) {
    // Knots by averaging p consecutive parameters, shifted for the two extra control points.
    int inner = n - p - 1;
    // With parameters 0, 0.25 and 1 and p = 3 there is one inner knot, (0 + 0.25 + 1) / 3, about
    // 0.417. The clamp keeps the index within u.
    for (int j = 1; j <= inner; ++j) {
      double s = 0;
      for (int i = j - 1; i <= j + p - 2; ++i) s += u[std::clamp(i, 0, m - 1)];
      U.append(s / p);
    }
  } else {
    int inner = n - p - 1;
    // Averaging places the knots so that each parameter falls where its own basis function is
    // non-zero, which keeps the system solvable. Five points at 0, 0.25, 0.5, 0.75 and 1 give the
    // single inner knot 0.5.
    for (int j = 1; j <= inner; ++j) {
      double s = 0;
      for (int i = j; i < j + p; ++i) s += u[i];
      U.append(s / p);
    }
  }
  for (int i = 0; i <= p; ++i) U.append(1.0);
  OdGeKnotVector K(U);
  std::vector<std::vector<double>> A(n, std::vector<double>(n, 0.0));
  std::vector<std::array<double, D>> b(n);
  std::vector<double> N(p + 1);
  int row = 0;
  // Writes one equation, "the curve at t is pt", and moves on to the next row. The calls must
  // follow the order of the parameters, or the non-zero entries leave the band that solveBanded
  // works on.
  auto putPointRow = [&](double t, const Pt& pt) {
    int span = findSpan(n, p, t, K);
    basisFuns(span, t, p, K, N.data());
    for (int j = 0; j <= p; ++j) A[row][span - p + j] = N[j];
    for (int c = 0; c < D; ++c) b[row][c] = pt[c];
    ++row;
  };
  if (withTangents) {
    // The tangent equations go second and second to last, beside the control points they involve.
    // This keeps their entries near the diagonal.
    putPointRow(0.0, q[0]);
    // First derivative at 0: p / U[p+1] * (P1 - P0) = t0 (scaled by total length).
    double f0 = p / (U[static_cast<unsigned>(p + 1)] - U[0]);
    A[row][0] = -f0;
    A[row][1] = f0;
    // For a mere direction the length of t0 is ignored and the polygon length used instead: the
    // parameter covers the whole curve from 0 to 1, so that is roughly its average speed.
    for (int c = 0; c < D; ++c) b[row][c] = derivatives ? t0[c] : t0.normal()[c] * total;
    ++row;
    for (int i = 1; i < m - 1; ++i) putPointRow(u[i], q[i]);
    // The mirror image of the start: the derivative at 1 depends only on the last two control
    // points and the last non-zero knot step.
    double f1 = p / (U[static_cast<unsigned>(n + p)] - U[static_cast<unsigned>(n - 1)]);
    A[row][n - 2] = -f1;
    A[row][n - 1] = f1;
    for (int c = 0; c < D; ++c) b[row][c] = derivatives ? t1[c] : t1.normal()[c] * total;
    ++row;
    putPointRow(1.0, q[m - 1]);
  } else {
    for (int i = 0; i < m; ++i) putPointRow(u[i], q[i]);
  }
  // The outputs are written only after this point, so a failed fit leaves knots, ctrl and degree
  // as the caller passed them.
  if (row != n || !solveBanded<D>(A, b)) return false;
  ctrl.clear();
  for (int i = 0; i < n; ++i) {
    Pt pt;
    for (int c = 0; c < D; ++c) pt[c] = b[i][c];
    ctrl.append(pt);
  }
  knots = K;
  degree = p;
  return true;
}

}  // namespace

// ---- Shared by the 2D and 3D curves ------------------------------------------------------------

namespace {

// The point at the start (or end) of a curve's interval.
template <class Curve>
auto intervalEnd(const Curve& c, bool end) {
  OdGeInterval i;
  c.getInterval(i);
  return c.evalPoint(end ? i.upperBound() : i.lowerBound());
}

// numSample points evenly spread over the interval (at least 2; the last exactly at its end).
template <class Curve, class Pt>
void sampleEvenly(const Curve& c, int numSample, OdArray<Pt>& points) {
  OdGeInterval i;
  c.getInterval(i);
  numSample = std::max(numSample, 2);
  points.clear();
  // The spacing is even in the parameter, not in distance along the curve; on an ellipse or a
  // spline the points may bunch up.
  for (int k = 0; k < numSample; ++k)
    points.append(c.evalPoint(k + 1 == numSample ? i.upperBound()
                                                  : i.lowerBound() + i.length() * k / (numSample - 1)));
}

// Appends the samples of the whole interval within eps.
template <class Curve, class Pt>
void appendWholeSamples(const Curve& c, double eps, OdArray<Pt>& points) {
  OdGeInterval i;
  c.getInterval(i);
  // Local arrays are needed because getSamplePoints clears its outputs, while points must keep
  // what it already holds.
  OdArray<Pt> pts;
  OdGeDoubleArray params;
  c.getSamplePoints(i.lowerBound(), i.upperBound(), eps, pts, params);
  points.append(pts);
}

// The sum of the chords; an empty or single-point list gives 0.
template <class Pt>
double chainLength(const OdArray<Pt>& pts) {
  double l = 0;
  for (unsigned k = 1; k < pts.size(); ++k) l += pts[k].distanceTo(pts[k - 1]);
  return l;
}

// A line segment's samples: its two ends.
template <class Curve, class Pt>
void sampleEnds(const Curve& c, double from, double to, OdArray<Pt>& points, OdGeDoubleArray& params) {
  points.clear();
  params.clear();
  points.append(c.evalPoint(from));
  points.append(c.evalPoint(to));
  params.append(from);
  params.append(to);
}

// Even samples of an arc of a circle or an ellipse (radius: the larger one) within eps.
template <class Curve, class Pt>
void sampleArc(const Curve& c, double radius, double from, double to, double eps, OdArray<Pt>& points,
               OdGeDoubleArray& params) {
  points.clear();
  params.clear();
  // An ellipse is the circle of its larger radius squeezed along one axis, which cannot increase a
  // chord's error, so counting with that radius stays within eps.
  int n = arcSegments(to - from, radius, eps);
  for (int k = 0; k <= n; ++k) {
    // The last sample uses the given end itself, so neighbouring arcs that share it meet without a
    // rounding gap.
    double t = k == n ? to : from + (to - from) * k / n;
    points.append(c.evalPoint(t));
    params.append(t);
  }
}

// A sweep of a whole turn (or more).
bool fullTurn(double startAng, double endAng) { return std::fabs(endAng - startAng) >= Oda2PI - 1e-9; }

// The point of an ellipse at a parametric angle.
template <class Pt, class Vec>
Pt ellipsePoint(const Pt& center, const Vec& major, const Vec& minor, double majorRadius, double minorRadius,
                double a) {
  // The angle is parametric and not the one seen from the center: with radii 2 and 1, 45 degrees
  // gives (1.414, 0.707), which is seen at about 26.6 degrees.
  return center + major * (majorRadius * std::cos(a)) + minor * (minorRadius * std::sin(a));
}

// An end angle below the start angle goes round once more.
void forwardSweep(double startAng, double& endAng) {
  // Adds the fewest whole turns that bring the end up to the start or past it: 270 to 90 degrees
  // becomes 270 to 450, a sweep of 180. Equal angles are left alone and mean an empty sweep, not a
  // circle.
  if (endAng < startAng) endAng += Oda2PI * std::ceil((startAng - endAng) / Oda2PI);
}

// Point(t) = c + M cos t + N sin t walked backwards: with N turned over, point'(s) = point(-s).
template <class Vec>
void reverseEllipse(Vec& minor, double& startAng, double& endAng) {
  minor = -minor;
  // Both values are worked out before either is stored, since each comes from the other's old
  // value. An arc from 30 to 90 degrees becomes -90 to -30, and its new start is the old end.
  double s = -endAng, e = -startAng;
  startAng = s;
  endAng = e;
}

// The parameter range of a spline, empty when it is not valid.
template <class Pt>
void nurbsInterval(int p, const OdGeKnotVector& U, const OdArray<Pt>& ctrl, const OdGeDoubleArray& w,
                   OdGeInterval& i) {
  if (!nurbsValid(p, U, ctrl, w)) { i.set(0, 0); return; }
  // The range stops at U[p] and U[n], which lie inside the knot vector when its ends are not fully
  // repeated.
  i.set(U[p], U[static_cast<int>(ctrl.size())]);
}

// A spline's point; an invalid spline gives its first control point.
template <int D, class Pt>
Pt nurbsPoint(int p, const OdGeKnotVector& U, const OdArray<Pt>& ctrl, const OdGeDoubleArray& w, double t) {
  // This check guards every evaluation, because set() stores its data unchecked and deBoor indexes
  // without looking. With no control points at all, a default point is returned.
  if (!nurbsValid(p, U, ctrl, w)) return ctrl.isEmpty() ? Pt() : ctrl.first();
  return deBoor<D, Pt>(p, U, ctrl, w, t);
}

// Weights all 1 are no weights.
void dropUnitWeights(OdGeDoubleArray& weights) {
  // An emptied list is what makes the curve count as non-rational. One weight other than 1 keeps
  // the whole list, and so do equal weights such as all 2.
  bool allOne = true;
  for (double w : weights) allOne = allOne && w == 1.0;
  if (allOne) weights.clear();
}

// The same points walked the other way: control points, weights and mirrored knots reversed.
template <class Pt>
void reverseNurbs(OdArray<Pt>& ctrl, OdGeDoubleArray& weights, OdGeKnotVector& knots) {
  ctrl.reverse();
  weights.reverse();
  OdGeDoubleArray k = knots.getArray();
  // Mirroring each knot as a + b - k, from last to first, keeps the vector non-decreasing and its
  // range unchanged: 0 0 0 0.25 1 1 1 becomes 0 0 0 0.75 1 1 1. A point at t is afterwards found
  // at a + b - t.
  double a = k.isEmpty() ? 0 : k.first(), b = k.isEmpty() ? 0 : k.last();
  OdGeDoubleArray r;
  for (int i = static_cast<int>(k.size()) - 1; i >= 0; --i) r.append(a + b - k[static_cast<unsigned>(i)]);
  knots.set(r);
}

}  // namespace

// ---- OdGeCurve2d ------------------------------------------------------------------------------

bool OdGeCurve2d::isClosed(const OdGeTol& tol) const { return startPoint().isEqualTo(endPoint(), tol); }

OdGePoint2d OdGeCurve2d::startPoint() const { return intervalEnd(*this, false); }

OdGePoint2d OdGeCurve2d::endPoint() const { return intervalEnd(*this, true); }

void OdGeCurve2d::getSamplePoints(int numSample, OdGePoint2dArray& points) const { sampleEvenly(*this, numSample, points); }

void OdGeCurve2d::getSamplePoints(double from, double to, double eps, OdGePoint2dArray& points,
                                  OdGeDoubleArray& params) const {
  points.clear();
  params.clear();
  adaptiveSample<OdGePoint2d>([this](double t) { return evalPoint(t); }, from, to, eps, 8, points, params);
}

void OdGeCurve2d::appendSamplePoints(double eps, OdGePoint2dArray& points) const { appendWholeSamples(*this, eps, points); }

// Adds up chords between points on the curve, so the result falls slightly short on bends and
// improves as eps shrinks.
double OdGeCurve2d::length(double eps) const {
  OdGePoint2dArray pts;
  appendSamplePoints(eps, pts);
  return chainLength(pts);
}

OdGeCurve2d& OdGeLineSeg2d::transformBy(const OdGeMatrix2d& m) {
  m_p1.transformBy(m);
  m_p2.transformBy(m);
  return *this;
}

// The tolerance goes unnamed because a straight segment has no chord error to limit.
void OdGeLineSeg2d::getSamplePoints(double from, double to, double, OdGePoint2dArray& points,
                                    OdGeDoubleArray& params) const {
  sampleEnds(*this, from, to, points, params);
}

OdGeCircArc2d& OdGeCircArc2d::set(const OdGePoint2d& center, double radius, double startAng, double endAng,
                                  const OdGeVector2d& refVec, bool isClockWise) {
  m_center = center;
  m_radius = radius;
  m_startAng = startAng;
  m_endAng = endAng;
  // evalPoint multiplies this vector by the radius, so it has to be of unit length.
  m_refVec = refVec.isZeroLength() ? OdGeVector2d::kXAxis : refVec.normal();
  m_clockWise = isClockWise;
  // The end angle is raised for clockwise arcs too: the parameter always grows along the arc, and
  // only evalPoint turns it into a direction.
  forwardSweep(m_startAng, m_endAng);
  return *this;
}

OdGeCircArc2d& OdGeCircArc2d::set(const OdGePoint2d& p1, const OdGePoint2d& p2, const OdGePoint2d& p3) {
  // Lets the space version find the circle. If it throws for points on one line, this arc has not
  // yet been changed.
  OdGeCircArc3d a{OdGePoint3d(p1), OdGePoint3d(p2), OdGePoint3d(p3)};
  // A normal pointing down means that the three points turn clockwise. The reference vector points
  // at p1, hence the start angle 0 below.
  bool cw = a.normal().z < 0;
  OdGeVector2d ref = a.refVec().convert2d();
  set(a.center().convert2d(), a.radius(), 0, a.endAng(), ref, cw);
  return *this;
}

OdGePoint2d OdGeCircArc2d::evalPoint(double a) const {
  double s = m_clockWise ? -a : a;
  OdGeVector2d v = OdGeVector2d(m_refVec).rotateBy(s);
  return m_center + v * m_radius;
}

bool OdGeCircArc2d::isClosed(const OdGeTol& tol) const {
  // The sweep is tested first because an arc of more than a turn, such as 450 degrees, covers the
  // circle although its ends differ.
  return fullTurn(m_startAng, m_endAng) || OdGeCurve2d::isClosed(tol);
}

OdGeCurve2d& OdGeCircArc2d::transformBy(const OdGeMatrix2d& m) {
  OdGeVector2d ref = OdGeVector2d(m_refVec).transformBy(m);
  // The direction of travel a quarter turn after the reference vector. If its image lies clockwise
  // of the image of ref, the arc runs clockwise: mirroring x turns (1, 0) and (0, 1) into (-1, 0)
  // and (0, 1), whose cross product is -1.
  OdGeVector2d perp = OdGeVector2d(m_refVec.perpVector() * (m_clockWise ? -1.0 : 1.0)).transformBy(m);
  m_center.transformBy(m);
  // Only the stretch along the reference vector is measured, so the result is a true image only if
  // the transform scales evenly in all directions.
  m_radius *= ref.length();
  m_refVec = ref.normal();
  m_clockWise = ref.crossProduct(perp) < 0;
  return *this;
}

OdGeCurve2d& OdGeCircArc2d::reverseParam() {
  // Same points walked the other way: the start becomes the end.
  OdGePoint2d e = evalPoint(m_endAng);
  double sweep = m_endAng - m_startAng;
  // The angles restart at 0 from the old end point, so earlier parameters no longer apply: an arc
  // from 30 to 90 degrees is afterwards run from 0 to 60.
  m_refVec = (e - m_center).normal();
  m_clockWise = !m_clockWise;
  m_startAng = 0;
  m_endAng = sweep;
  return *this;
}

void OdGeCircArc2d::getSamplePoints(double from, double to, double eps, OdGePoint2dArray& points,
                                    OdGeDoubleArray& params) const {
  sampleArc(*this, m_radius, from, to, eps, points, params);
}

OdGeEllipArc2d& OdGeEllipArc2d::set(const OdGePoint2d& center, const OdGeVector2d& majorAxis,
                                    const OdGeVector2d& minorAxis, double majorRadius, double minorRadius,
                                    double startAng, double endAng) {
  m_center = center;
  // Only the directions of the axes are kept; their lengths come from the radii. The two must be
  // perpendicular for the radii to be the real half-axes.
  m_major = majorAxis.normal();
  m_minor = minorAxis.normal();
  m_majorRadius = majorRadius;
  m_minorRadius = minorRadius;
  m_startAng = startAng;
  m_endAng = endAng;
  forwardSweep(m_startAng, m_endAng);
  return *this;
}

OdGePoint2d OdGeEllipArc2d::evalPoint(double a) const {
  return ellipsePoint(m_center, m_major, m_minor, m_majorRadius, m_minorRadius, a);
}

bool OdGeEllipArc2d::isClosed(const OdGeTol& tol) const {
  return fullTurn(m_startAng, m_endAng) || OdGeCurve2d::isClosed(tol);
}

OdGeCurve2d& OdGeEllipArc2d::transformBy(const OdGeMatrix2d& m) {
  // Borrows the space version, which finds the new principal axes, instead of repeating that
  // calculation in the plane.
  OdGeEllipArc3d e(OdGePoint3d(m_center), OdGeVector3d(m_major), OdGeVector3d(m_minor), m_majorRadius,
                   m_minorRadius, m_startAng, m_endAng);
  OdGeMatrix3d m3;
  m3.entry[0][0] = m.entry[0][0];
  m3.entry[0][1] = m.entry[0][1];
  m3.entry[1][0] = m.entry[1][0];
  m3.entry[1][1] = m.entry[1][1];
  // The translation sits in column 2 of the plane matrix but in column 3 of the space matrix.
  m3.entry[0][3] = m.entry[0][2];
  m3.entry[1][3] = m.entry[1][2];
  e.transformBy(m3);
  m_center = e.center().convert2d();
  m_major = e.majorAxis().convert2d().normal();
  m_minor = e.minorAxis().convert2d().normal();
  m_majorRadius = e.majorRadius();
  m_minorRadius = e.minorRadius();
  // The angles must be copied back along with the axes: the transform may have turned the major
  // axis within the ellipse and shifted them to match.
  m_startAng = e.startAng();
  m_endAng = e.endAng();
  return *this;
}

OdGeCurve2d& OdGeEllipArc2d::reverseParam() {
  reverseEllipse(m_minor, m_startAng, m_endAng);
  return *this;
}

void OdGeEllipArc2d::getSamplePoints(double from, double to, double eps, OdGePoint2dArray& points,
                                     OdGeDoubleArray& params) const {
  sampleArc(*this, std::max(m_majorRadius, m_minorRadius), from, to, eps, points, params);
}

// Stores the data without checking it. Unusable data shows up later as isValid() being false and
// as an empty interval.
OdGeNurbCurve2d& OdGeNurbCurve2d::set(int degree, const OdGeKnotVector& knots, const OdGePoint2dArray& ctrl,
                                      const OdGeDoubleArray& weights, bool isPeriodic) {
  m_degree = degree;
  m_knots = knots;
  m_ctrl = ctrl;
  m_weights = weights;
  m_periodic = isPeriodic;
  dropUnitWeights(m_weights);
  return *this;
}

OdGeNurbCurve2d& OdGeNurbCurve2d::setFitData(const OdGePoint2dArray& fitPoints) {
  OdGeKnotVector k;
  OdGePoint2dArray c;
  int p = 0;
  // The zero vectors ask for free ends. The curve is replaced only after a successful fit, so the
  // exception leaves it as it was.
  if (!interpolateCubic<2, OdGePoint2d, OdGeVector2d>(fitPoints, OdGeVector2d(), OdGeVector2d(), k, c, p))
    throw OdError(eDegenerateGeometry, L"Too few distinct fit points for a spline");
  return set(p, k, c);
}

bool OdGeNurbCurve2d::isValid() const { return nurbsValid(m_degree, m_knots, m_ctrl, m_weights); }

void OdGeNurbCurve2d::getInterval(OdGeInterval& i) const { nurbsInterval(m_degree, m_knots, m_ctrl, m_weights, i); }

OdGePoint2d OdGeNurbCurve2d::evalPoint(double t) const {
  return nurbsPoint<2>(m_degree, m_knots, m_ctrl, m_weights, t);
}

OdGeCurve2d& OdGeNurbCurve2d::transformBy(const OdGeMatrix2d& m) {
  // Moving the control points moves the whole curve, because the blending factors add up to 1 at
  // each parameter. Knots and weights stay as they are, which holds for affine transforms but not
  // for perspective ones.
  for (auto& p : m_ctrl) p.transformBy(m);
  return *this;
}

OdGeCurve2d& OdGeNurbCurve2d::reverseParam() {
  reverseNurbs(m_ctrl, m_weights, m_knots);
  return *this;
}

// ---- OdGeCurve3d ------------------------------------------------------------------------------

bool OdGeCurve3d::isClosed(const OdGeTol& tol) const { return startPoint().isEqualTo(endPoint(), tol); }

OdGePoint3d OdGeCurve3d::startPoint() const { return intervalEnd(*this, false); }

OdGePoint3d OdGeCurve3d::endPoint() const { return intervalEnd(*this, true); }

void OdGeCurve3d::getSamplePoints(int numSample, OdGePoint3dArray& points) const { sampleEvenly(*this, numSample, points); }

// The general way, for curves without a sampler of their own, such as the splines: eight starting
// pieces, each refined through the virtual evalPoint.
void OdGeCurve3d::getSamplePoints(double from, double to, double eps, OdGePoint3dArray& points,
                                  OdGeDoubleArray& params) const {
  points.clear();
  params.clear();
  adaptiveSample<OdGePoint3d>([this](double t) { return evalPoint(t); }, from, to, eps, 8, points, params);
}

void OdGeCurve3d::appendSamplePoints(double eps, OdGePoint3dArray& points) const { appendWholeSamples(*this, eps, points); }

// The samples lie on the curve, so the box can fall short of a bulge by about eps; enlarge it
// where it must enclose the curve completely.
OdGeExtents3d OdGeCurve3d::boundingBox(double eps) const {
  OdGePoint3dArray pts;
  appendSamplePoints(eps, pts);
  OdGeExtents3d e;
  e.addPoints(pts);
  return e;
}

double OdGeCurve3d::length(double eps) const {
  OdGePoint3dArray pts;
  appendSamplePoints(eps, pts);
  return chainLength(pts);
}

OdGeCurve3d& OdGeLineSeg3d::transformBy(const OdGeMatrix3d& m) {
  m_p1.transformBy(m);
  m_p2.transformBy(m);
  return *this;
}

void OdGeLineSeg3d::getSamplePoints(double from, double to, double, OdGePoint3dArray& points,
                                    OdGeDoubleArray& params) const {
  sampleEnds(*this, from, to, points, params);
}

OdGeCircArc3d& OdGeCircArc3d::set(const OdGePoint3d& center, const OdGeVector3d& normal, double radius) {
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  return set(center, n, n.perpVector(), radius, 0, Oda2PI);
}

OdGeCircArc3d& OdGeCircArc3d::set(const OdGePoint3d& center, const OdGeVector3d& normal, const OdGeVector3d& refVec,
                                  double radius, double startAng, double endAng) {
  m_center = center;
  m_normal = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  // Removes the part of refVec along the normal, so callers may pass one that is not quite
  // perpendicular; evalPoint relies on the two being at right angles.
  OdGeVector3d r = refVec - m_normal * refVec.dotProduct(m_normal);
  // A reference vector that is zero or parallel to the normal leaves nothing here, so a
  // perpendicular is chosen instead.
  m_refVec = r.isZeroLength(OdGeTol(1e-12)) ? m_normal.perpVector() : r.normal();
  m_radius = radius;
  m_startAng = startAng;
  m_endAng = endAng;
  forwardSweep(m_startAng, m_endAng);
  return *this;
}

OdGeCircArc3d& OdGeCircArc3d::set(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) {
  OdGeVector3d a = p2 - p1, b = p3 - p1;
  OdGeVector3d axb = a.crossProduct(b);
  double l2 = axb.lengthSqrd();
  double scale = std::max(a.lengthSqrd(), b.lengthSqrd());
  // The test is relative to the size of the triangle, so tiny and huge arcs are judged alike: it
  // fails when the sine of the angle at p1 is below about 1e-12. The negation also catches NaN.
  if (!(l2 > 1e-24 * scale * scale) || scale == 0)
    throw OdError(eDegenerateGeometry, L"The three points of an arc lie on one line");
  // The circumcenter relative to p1. For (0,0), (1,1) and (2,0): a x b is -2 along z, l2 is 4, num
  // is (8, 0, 0), and dividing by 8 puts the center at (1, 0).
  OdGeVector3d num = (b * a.lengthSqrd() - a * b.lengthSqrd()).crossProduct(axb);
  OdGePoint3d c = p1 + num / (2 * l2);
  OdGeVector3d n = axb.normal();
  OdGeVector3d s = p1 - c, e = p3 - c;
  double sweep = s.angleTo(e, n);
  // An angle that rounds to nothing means that p3 has all but come back round to p1, so it is
  // taken as a whole turn.
  if (sweep <= 1e-12) sweep = Oda2PI;
  return set(c, n, s, s.length(), 0, sweep);
}

OdGePoint3d OdGeCircArc3d::evalPoint(double a) const {
  // Completes a right-handed frame, which makes growing angles run counter-clockwise about the
  // normal.
  OdGeVector3d y = m_normal.crossProduct(m_refVec);
  return m_center + m_refVec * (m_radius * std::cos(a)) + y * (m_radius * std::sin(a));
}

bool OdGeCircArc3d::isClosed(const OdGeTol& tol) const {
  return fullTurn(m_startAng, m_endAng) || OdGeCurve3d::isClosed(tol);
}

OdGeCurve3d& OdGeCircArc3d::transformBy(const OdGeMatrix3d& m) {
  OdGeVector3d x = OdGeVector3d(m_refVec).transformBy(m);
  // Both images are taken before m_normal and m_refVec are overwritten.
  OdGeVector3d y = m_normal.crossProduct(m_refVec).transformBy(m);
  m_center.transformBy(m);
  double s = x.length();
  m_radius *= s;
  // The normal is rebuilt from the transformed axes rather than transformed itself, so mirroring
  // turns it over and each angle still names the image of the same point.
  OdGeVector3d n = x.crossProduct(y);
  // A transform that flattens the arc leaves no direction to normalize, and the old one is kept.
  if (!n.isZeroLength(OdGeTol(1e-300))) m_normal = n.normal();
  if (!x.isZeroLength(OdGeTol(1e-300))) m_refVec = x.normal();
  return *this;
}

OdGeCurve3d& OdGeCircArc3d::reverseParam() {
  OdGePoint3d e = evalPoint(m_endAng);
  double sweep = m_endAng - m_startAng;
  // Turning the normal over reverses the sense of the angles. It must come after the end point has
  // been evaluated with the old normal.
  m_normal = -m_normal;
  m_refVec = (e - m_center).normal();
  m_startAng = 0;
  m_endAng = sweep;
  return *this;
}

void OdGeCircArc3d::getSamplePoints(double from, double to, double eps, OdGePoint3dArray& points,
                                    OdGeDoubleArray& params) const {
  sampleArc(*this, m_radius, from, to, eps, points, params);
}

OdGeEllipArc3d& OdGeEllipArc3d::set(const OdGePoint3d& center, const OdGeVector3d& majorAxis,
                                    const OdGeVector3d& minorAxis, double majorRadius, double minorRadius,
                                    double startAng, double endAng) {
  m_center = center;
  m_major = majorAxis.normal();
  m_minor = minorAxis.normal();
  m_majorRadius = majorRadius;
  m_minorRadius = minorRadius;
  m_startAng = startAng;
  m_endAng = endAng;
  forwardSweep(m_startAng, m_endAng);
  return *this;
}

OdGeEllipArc3d& OdGeEllipArc3d::set(const OdGeCircArc3d& arc) {
  // The minor axis is the circle's own second axis, so both curves give the same point at the same
  // angle.
  return set(arc.center(), arc.refVec(), arc.normal().crossProduct(arc.refVec()), arc.radius(), arc.radius(),
             arc.startAng(), arc.endAng());
}

OdGePoint3d OdGeEllipArc3d::evalPoint(double a) const {
  return ellipsePoint(m_center, m_major, m_minor, m_majorRadius, m_minorRadius, a);
}

bool OdGeEllipArc3d::isClosed(const OdGeTol& tol) const {
  return fullTurn(m_startAng, m_endAng) || OdGeCurve3d::isClosed(tol);
}

bool OdGeEllipArc3d::isCircular(const OdGeTol& tol) const {
  // The tolerance is absolute for radii up to 1 and grows in proportion above that.
  return std::fabs(m_majorRadius - m_minorRadius) <= tol.equalPoint() * std::max(1.0, m_majorRadius);
}

OdGeCurve3d& OdGeEllipArc3d::transformBy(const OdGeMatrix3d& m) {
  // Conjugate semi-diameters of the image, then its principal axes.
  OdGeVector3d M = (m_major * m_majorRadius).transformBy(m);
  OdGeVector3d N = (m_minor * m_minorRadius).transformBy(m);
  OdGeVector3d normalBefore = M.crossProduct(N);
  m_center.transformBy(m);
  double mm = M.lengthSqrd(), nn = N.lengthSqrd(), mn = M.dotProduct(N);
  double t0 = 0;
  // The angle at which |M cos t + N sin t| is greatest. Shearing a unit circle by x += y gives M =
  // (1, 0) and N = (1, 1), so t0 is about 58.3 degrees and the radii become 1.618 and 0.618. A
  // negligible mn means that the axes are still perpendicular, and t0 stays 0.
  if (std::fabs(mn) > 1e-14 * std::max(mm, nn)) t0 = 0.5 * std::atan2(2 * mn, mm - nn);
  OdGeVector3d A = M * std::cos(t0) + N * std::sin(t0);
  OdGeVector3d B = N * std::cos(t0) - M * std::sin(t0);
  double shift = t0;
  // Reached when a stretch made the minor axis the longer one. The axes are exchanged by a quarter
  // turn, with one sign changed to keep the orientation. The small margin stops rounding from
  // swapping the axes of a circle.
  if (B.lengthSqrd() > A.lengthSqrd() * (1 + 1e-12)) {
    OdGeVector3d a = A;
    A = B;
    B = -a;
    shift += OdaPI2;
  }
  m_majorRadius = A.length();
  m_minorRadius = B.length();
  // An axis squashed to zero length has no direction of its own. The major axis then keeps its
  // earlier one; the minor one is rebuilt at right angles to it if the plane can still be told.
  if (m_majorRadius > 0) m_major = A / m_majorRadius;
  if (m_minorRadius > 0) m_minor = B / m_minorRadius;
  else if (!normalBefore.isZeroLength(OdGeTol(1e-300))) m_minor = normalBefore.normal().crossProduct(m_major);
  // Measured from the new major axis, the point formerly at t lies at t - shift. Both ends move
  // alike, so the sweep is unchanged, though the angles may turn negative.
  m_startAng -= shift;
  m_endAng -= shift;
  return *this;
}

OdGeCurve3d& OdGeEllipArc3d::reverseParam() {
  // Turning the minor axis over also flips normal(), which is computed from the two axes.
  reverseEllipse(m_minor, m_startAng, m_endAng);
  return *this;
}

void OdGeEllipArc3d::getSamplePoints(double from, double to, double eps, OdGePoint3dArray& points,
                                     OdGeDoubleArray& params) const {
  sampleArc(*this, std::max(m_majorRadius, m_minorRadius), from, to, eps, points, params);
}

OdGeNurbCurve3d& OdGeNurbCurve3d::set(int degree, const OdGeKnotVector& knots, const OdGePoint3dArray& ctrl,
                                      const OdGeDoubleArray& weights, bool isPeriodic) {
  m_degree = degree;
  m_knots = knots;
  m_ctrl = ctrl;
  m_weights = weights;
  m_periodic = isPeriodic;
  dropUnitWeights(m_weights);
  return *this;
}

OdGeNurbCurve3d& OdGeNurbCurve3d::setFitData(const OdGePoint3dArray& fitPoints, const OdGeVector3d& startTangent,
                                             const OdGeVector3d& endTangent) {
  OdGeKnotVector k;
  OdGePoint3dArray c;
  int p = 0;
  // Here the tangents count only by direction; odGeFitCubic passes true as the last argument to
  // make their lengths count as well.
  if (!interpolateCubic<3, OdGePoint3d, OdGeVector3d>(fitPoints, startTangent, endTangent, k, c, p))
    throw OdError(eDegenerateGeometry, L"Too few distinct fit points for a spline");
  return set(p, k, c);
}

bool odGeFitCubic(const OdGePoint3dArray& fitPoints, const OdGeVector3d& startDerivative,
                  const OdGeVector3d& endDerivative, OdGeNurbCurve3d& curve) {
  // The fit stores a full n by n matrix, so memory grows with the square of the number of points;
  // longer lists are refused before any of it is allocated.
  if (fitPoints.size() > kOdGeMaxFitPoints) return false;
  OdGeKnotVector k;
  OdGePoint3dArray c;
  int p = 0;
  if (!interpolateCubic<3, OdGePoint3d, OdGeVector3d>(fitPoints, startDerivative, endDerivative, k, c, p, true))
    return false;
  // Up to here a failure leaves curve untouched; from here on it holds the new data, even if the
  // check below returns false.
  curve.set(p, k, c);
  return curve.isValid();
}

bool OdGeNurbCurve3d::isValid() const { return nurbsValid(m_degree, m_knots, m_ctrl, m_weights); }

void OdGeNurbCurve3d::getInterval(OdGeInterval& i) const { nurbsInterval(m_degree, m_knots, m_ctrl, m_weights, i); }

OdGePoint3d OdGeNurbCurve3d::evalPoint(double t) const {
  return nurbsPoint<3>(m_degree, m_knots, m_ctrl, m_weights, t);
}

OdGeCurve3d& OdGeNurbCurve3d::transformBy(const OdGeMatrix3d& m) {
  for (auto& p : m_ctrl) p.transformBy(m);
  return *this;
}

OdGeCurve3d& OdGeNurbCurve3d::reverseParam() {
  // The parameter range stays the same and only the direction of travel changes, so intervals
  // obtained earlier remain usable.
  reverseNurbs(m_ctrl, m_weights, m_knots);
  return *this;
}
