/*
 * Sorts hatch loops by how they contain one another and turns the result into solid regions or
 * clipped pattern segments. computeNesting yields a depth and a parent per loop, loopsForDepths
 * drops the loops a style leaves out, and fillRegions joins even-depth loops with the used loops
 * directly inside them. patternSegments needs no parents: it cuts each line family with the edges
 * of the used loops and pairs the sorted crossings even-odd. It gathers its segments first and
 * calls out only at the end, so a false result means out was not called.
 */
#include "kit/gs/GsHatchFill.h"

#include <algorithm>
#include <cmath>

namespace OdHatchFill {

bool pointInLoop(const OdGePoint2d& p, const OdGePoint2dArray& loop) {
  bool in = false;
  unsigned n = loop.size();
  // j trails i by one and starts at the last point, which brings in the closing edge. With an
  // empty loop n - 1 wraps round, but the body does not run.
  for (unsigned i = 0, j = n - 1; i < n; j = i++) {
    const OdGePoint2d& a = loop[i];
    const OdGePoint2d& b = loop[j];
    // Flips for each edge crossed by a ray from p towards +x. Comparing both ends with the same
    // strict test skips horizontal edges, so the division has a nonzero divisor, and counts a
    // shared vertex consistently. For p (1,1) and an edge from (4,0) to (4,2) the crossing is at x
    // = 4, so it flips.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

namespace {

// Half the sum of the cross products of neighbouring points, positive for counterclockwise loops.
// The square (0,0), (2,0), (2,2), (0,2) sums to 8 and gives 4.
double signedArea(const OdGePoint2dArray& p) {
  double a = 0;
  for (unsigned i = 0, n = p.size(); i < n; ++i) a += p[i].asVector().crossProduct(p[(i + 1) % n].asVector());
  return a / 2;
}

// A point of a loop that tells whether the loop lies inside another: the middle of its longest
// edge (vertices of touching loops often coincide).
OdGePoint2d probePoint(const OdGePoint2dArray& loop) {
  if (loop.size() == 1) return loop[0];
  unsigned best = 0;
  // Starting below zero lets edge 0 win even when all points coincide. The loop must not be empty;
  // computeNesting passes loops of three points or more.
  double len = -1;
  for (unsigned i = 0, n = loop.size(); i < n; ++i) {
    double l = loop[i].distanceTo(loop[(i + 1) % n]);
    if (l > len) { len = l; best = i; }
  }
  const OdGePoint2d& a = loop[best];
  const OdGePoint2d& b = loop[(best + 1) % loop.size()];
  return OdGePoint2d((a.x + b.x) / 2, (a.y + b.y) / 2);
}

// The tolerance grows with the outer box's diagonal: 1000 units allow 1e-6, and a diagonal under 1
// still allows 1e-9. Islands that touch the outer loop's edge thus pass despite rounding.
bool boxContains(const OdGeExtents2d& outerBox, const OdGeExtents2d& innerBox) {
  return outerBox.contains(innerBox,
                           OdGeTol(1e-9 * std::max(1.0, (outerBox.maxPoint() - outerBox.minPoint()).length())));
}

// How the loops nest: each loop's depth (how many loops contain it) and its parent (the
// containing loop one level up, or -1). Candidates come from a grid of the loops' boxes, so
// that many small loops side by side cost little.
struct Nesting {
  std::vector<int> depth, parent;
};

Nesting computeNesting(const std::vector<OdGePoint2dArray>& loops) {
  size_t n = loops.size();
  Nesting out;
  out.depth.assign(n, 0);
  out.parent.assign(n, -1);
  std::vector<OdGeExtents2d> boxes(n);
  std::vector<OdGePoint2d> probes(n);
  std::vector<double> areas(n, 0.0);
  OdGeExtents2d all;
  for (size_t i = 0; i < n; ++i) {
    // Loops under three points enclose nothing: they keep depth 0 and parent -1 and are skipped in
    // each later pass too.
    if (loops[i].size() < 3) continue;
    boxes[i].addPoints(loops[i]);
    probes[i] = probePoint(loops[i]);
    areas[i] = std::fabs(signedArea(loops[i]));
    all.addExt(boxes[i]);
  }
  if (!all.isValidExtents()) return out;
  // The grid: about one cell per loop; boxes over many cells are kept aside and tried for all.
  int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n))), 1, 512);
  OdGeVector2d span = all.maxPoint() - all.minPoint();
  // A flat extent gets cell size 1, which avoids a division by zero in cellOf.
  double cw = span.x > 0 ? span.x / side : 1, ch = span.y > 0 ? span.y / side : 1;
  auto cellOf = [&](double v, double lo, double size) {
    // The clamp brings the far edge back into the grid: with 10 cells of size 5, an offset of 50
    // gives 10 and becomes 9.
    return std::clamp(static_cast<int>((v - lo) / size), 0, side - 1);
  };
  std::vector<std::vector<int>> cells(static_cast<size_t>(side) * side);
  std::vector<int> wide;
  for (size_t j = 0; j < n; ++j) {
    if (loops[j].size() < 3) continue;
    int x0 = cellOf(boxes[j].minPoint().x, all.minPoint().x, cw), x1 = cellOf(boxes[j].maxPoint().x, all.minPoint().x, cw);
    int y0 = cellOf(boxes[j].minPoint().y, all.minPoint().y, ch), y1 = cellOf(boxes[j].maxPoint().y, all.minPoint().y, ch);
    // A box over 8 by 8 cells is still listed cell by cell; 9 by 8 goes to the wide list. A loop
    // is in one list or the other, so no container is counted twice.
    if (static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
      wide.push_back(static_cast<int>(j));
      continue;
    }
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) cells[static_cast<size_t>(y) * side + x].push_back(static_cast<int>(j));
  }
  std::vector<std::vector<int>> containers(n);
  for (size_t i = 0; i < n; ++i) {
    if (loops[i].size() < 3) continue;
    // A loop around the probe has a box that covers the probe's cell, so this cell and the wide
    // list hold every possible container.
    const std::vector<int>& cell = cells[static_cast<size_t>(cellOf(probes[i].y, all.minPoint().y, ch)) * side +
                                         cellOf(probes[i].x, all.minPoint().x, cw)];
    const std::vector<int>* lists[2] = {&cell, &wide};
    for (const std::vector<int>* list : lists)
      for (int jj : *list) {
        auto j = static_cast<size_t>(jj);
        if (i == j || !boxContains(boxes[j], boxes[i]) || !pointInLoop(probes[i], loops[j])) continue;
        // Equal loops: the later one counts as inside the earlier one.
        bool same = boxes[i].minPoint().isEqualTo(boxes[j].minPoint()) &&
                    boxes[i].maxPoint().isEqualTo(boxes[j].maxPoint()) && areas[i] == areas[j];
        // Without the index test two equal loops would contain each other, both at depth 1 and
        // without a parent. With it they get depths 0 and 1.
        if (!same || j < i) containers[i].push_back(jj);
      }
    out.depth[i] = static_cast<int>(containers[i].size());
  }
  // Needs all depths finished first. A loop at depth 2 has containers at depths 0 and 1 and takes
  // the one at 1; if overlapping loops offer several, the last one listed stays.
  for (size_t i = 0; i < n; ++i)
    for (int j : containers[i])
      if (out.depth[static_cast<size_t>(j)] == out.depth[i] - 1) out.parent[i] = j;
  return out;
}

std::vector<int> loopsForDepths(const std::vector<OdGePoint2dArray>& loops, const std::vector<int>& depth,
                                Style style) {
  std::vector<int> out;
  for (size_t i = 0; i < loops.size(); ++i) {
    // Two-point loops pass here and can still cut pattern lines; fillRegions drops them itself.
    if (loops[i].size() < 2) continue;
    if (style == kIgnore && depth[i] > 0) continue;
    // Depth 1 stays in, because those loops bound the empty islands of the outermost ones.
    if (style == kOuter && depth[i] > 1) continue;
    out.push_back(static_cast<int>(i));
  }
  return out;
}

}  // namespace

std::vector<int> nestingDepths(const std::vector<OdGePoint2dArray>& loops) { return computeNesting(loops).depth; }

std::vector<int> loopsForStyle(const std::vector<OdGePoint2dArray>& loops, Style style) {
  return loopsForDepths(loops, nestingDepths(loops), style);
}

std::vector<std::vector<int>> fillRegions(const std::vector<OdGePoint2dArray>& loops, Style style) {
  Nesting nest = computeNesting(loops);
  std::vector<int> used = loopsForDepths(loops, nest.depth, style);
  // Each filled loop (even depth) with the used loops one level inside it as its holes.
  std::vector<std::vector<int>> holes(loops.size());
  std::vector<char> isUsed(loops.size(), 0);
  for (int i : used) isUsed[static_cast<size_t>(i)] = 1;
  for (int j : used) {
    int p = nest.parent[static_cast<size_t>(j)];
    if (p >= 0 && isUsed[static_cast<size_t>(p)] && nest.depth[static_cast<size_t>(p)] % 2 == 0)
      holes[static_cast<size_t>(p)].push_back(j);
  }
  std::vector<std::vector<int>> regions;
  for (int i : used) {
    // Odd depths appear only as holes. In the normal style an island at depth 2 starts a region of
    // its own rather than joining the one at depth 0.
    if (nest.depth[static_cast<size_t>(i)] % 2 != 0 || loops[static_cast<size_t>(i)].size() < 3) continue;
    std::vector<int> region{i};
    region.insert(region.end(), holes[static_cast<size_t>(i)].begin(), holes[static_cast<size_t>(i)].end());
    regions.push_back(std::move(region));
  }
  return regions;
}

bool patternSegments(const std::vector<OdGePoint2dArray>& loops, Style style,
                     const std::vector<OdHatchPatternLine>& pattern, const SegmentOut& out, size_t maxSegments) {
  std::vector<int> used = loopsForStyle(loops, style);
  struct Edge {
    OdGePoint2d a, b;
    double smin, smax;
  };
  // First count the lines every family needs, so that a pattern too dense draws nothing.
  struct Family {
    const OdHatchPatternLine* line;
    OdGeVector2d dir, nrm;
    double spacing;
    long long k0, k1;
  };
  std::vector<Family> families;
  double totalLines = 0;
  for (const auto& pl : pattern) {
    Family f{&pl, OdGeVector2d(std::cos(pl.angle), std::sin(pl.angle)), {}, 0, 0, -1};
    f.nrm = f.dir.perpVector();
    // Signed distance between neighbouring lines. The part of the offset along dir does not count
    // here; it only shifts the dashes from line to line.
    f.spacing = pl.offset.dotProduct(f.nrm);
    if (!(std::fabs(f.spacing) > 0) || !std::isfinite(f.spacing)) continue;
    double lo = 1e300, hi = -1e300;
    for (int li : used)
      for (const auto& p : loops[li]) {
        double s = (p - pl.basePoint).dotProduct(f.nrm) / f.spacing;
        lo = std::min(lo, s);
        hi = std::max(hi, s);
      }
    if (lo > hi) continue;
    if (hi - lo > 1e8) return false;
    f.k0 = static_cast<long long>(std::floor(lo));
    f.k1 = static_cast<long long>(std::ceil(hi));
    totalLines += double(f.k1 - f.k0 + 1);
    families.push_back(f);
  }
  if (totalLines > double(maxSegments)) return false;

  size_t emitted = 0;
  std::vector<double> ts;
  std::vector<Edge> edges;
  std::vector<size_t> active;
  // Nothing is handed on before the whole pattern is known to fit.
  std::vector<std::pair<OdGePoint2d, OdGePoint2d>> pending;
  for (const Family& f : families) {
    const OdHatchPatternLine& pl = *f.line;
    // Edges with their ranges of line numbers, in order of the first line they meet.
    edges.clear();
    for (int li : used) {
      const OdGePoint2dArray& loop = loops[li];
      for (unsigned i = 0, n = loop.size(); i < n; ++i) {
        Edge e{loop[i], loop[(i + 1) % n], 0, 0};
        double sa = (e.a - pl.basePoint).dotProduct(f.nrm) / f.spacing;
        double sb = (e.b - pl.basePoint).dotProduct(f.nrm) / f.spacing;
        e.smin = std::min(sa, sb);
        e.smax = std::max(sa, sb);
        // Edges parallel to the lines are left out; their neighbours supply the crossings.
        if (e.smax > e.smin) edges.push_back(e);
      }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.smin < y.smin; });
    double patternLength = 0;
    for (double d : pl.dashes) patternLength += std::fabs(d);
    bool dashed = !pl.dashes.isEmpty() && patternLength > 0;
    active.clear();
    size_t nextEdge = 0;
    // Sweeps the lines in rising order. Edges join once their smin is reached and leave after
    // smax, so nextEdge never goes back and each line tests only the edges that can meet it.
    for (long long k = f.k0; k <= f.k1; ++k) {
      double s = double(k);
      while (nextEdge < edges.size() && edges[nextEdge].smin <= s) active.push_back(nextEdge++);
      active.erase(std::remove_if(active.begin(), active.end(), [&](size_t e) { return edges[e].smax < s; }),
                   active.end());
      OdGePoint2d origin = pl.basePoint + pl.offset * s;
      ts.clear();
      for (size_t ei : active) {
        const Edge& e = edges[ei];
        double da = (e.a - origin).dotProduct(f.nrm), db = (e.b - origin).dotProduct(f.nrm);
        // Half-open rule: a vertex on the line counts on the positive side only.
        if ((da >= 0) == (db >= 0)) continue;
        // The ends lie on different sides, so da - db is not zero. Distances 1 and -3 give u =
        // 0.25.
        double u = da / (da - db);
        OdGePoint2d x = e.a + (e.b - e.a) * u;
        ts.push_back((x - origin).dotProduct(f.dir));
      }
      if (ts.size() < 2) continue;
      std::sort(ts.begin(), ts.end());
      // Crossings at 0, 3, 6 and 10 give the inside spans 0 to 3 and 6 to 10.
      for (size_t i = 0; i + 1 < ts.size(); i += 2) {
        double a = ts[i], b = ts[i + 1];
        if (!(b > a)) continue;
        if (!dashed) {
          if (++emitted > maxSegments) return false;
          pending.emplace_back(origin + f.dir * a, origin + f.dir * b);
          continue;
        }
        // The pattern repeats from the line's origin: find the dash a falls in.
        if ((b - a) / patternLength * pl.dashes.size() > double(maxSegments)) return false;
        // floor also serves negative positions: a = -1 with length 4 starts at -4, the cycle that
        // holds a.
        double cycle = std::floor(a / patternLength);
        double pos = cycle * patternLength;
        unsigned di = 0;
        // With dashes 3, -1 and a span from 2 to 9, the walk starts at 0 and yields 2 to 3, 4 to 7
        // and 8 to 9, cut at both ends of the span.
        while (pos < b) {
          double d = pl.dashes[di];
          double len = std::fabs(d);
          double s0 = pos, s1 = pos + len;
          if (d > 0 && s1 > a) {
            if (++emitted > maxSegments) return false;
            pending.emplace_back(origin + f.dir * std::max(s0, a), origin + f.dir * std::min(s1, b));
          } else if (d == 0 && s0 >= a && s0 <= b) {
            if (++emitted > maxSegments) return false;
            OdGePoint2d p = origin + f.dir * s0;
            pending.emplace_back(p, p);
          }
          pos = s1;
          di = (di + 1) % pl.dashes.size();
        }
      }
    }
  }
  for (const auto& [p, q] : pending) out(p, q);
  return true;
}

}  // namespace OdHatchFill
