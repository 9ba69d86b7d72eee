/*
 * Breaks drawing primitives such as polylines, meshes, shells, arcs, curves and text down into two
 * outputs, polylineOut for open point runs and polygonOut for filled areas. Curved input is first
 * sampled into points, with arcSegments or the curve's own sampling turning the current deviation
 * into a point count. fillModeOn, read from the draw context at the time of the call, decides for
 * most closed shapes whether they leave as a polygon or as an outline. Shell faces with holes pass
 * through faceOut, which joins their loops into one before polygonOut. By default polygonOut ends
 * in polylineOut and polylineOut drops its points, so a subclass has to override at least the
 * latter to receive anything.
 */
#include "kit/gs/GiGeometrySimplifier.h"

#include <algorithm>
#include <cmath>

#include "kit/gi/GiGeometryUtils.h"
#include "kit/gi/GiTextStyle.h"
#include "kit/text/OdTextLayout.h"

namespace {

// Limits for a full circle; arcSegments scales them by the sweep, so a quarter arc gets between 4
// and 256 segments.
constexpr int kMaxSegmentsPerCircle = 1024;
constexpr int kMinSegmentsPerCircle = 16;

}  // namespace

OdGiGeometrySimplifier::OdGiGeometrySimplifier() = default;

// Slots without an entry in the array become 0.0, which the sampling code takes as "none given"
// and replaces by its own fallback. The deviation object has to be cleared because deviation()
// would otherwise prefer it over these values.
void OdGiGeometrySimplifier::setDeviation(const OdGeDoubleArray& deviations) {
  for (unsigned i = 0; i < 5; ++i) m_deviations[i] = i < deviations.size() ? deviations[i] : 0.0;
  m_pDeviation = nullptr;
}

// A deviation object wins over the stored values. A type outside the five slots gives 0.0, so
// callers must be ready for a result that is not positive.
double OdGiGeometrySimplifier::deviation(const OdGiDeviationType type, const OdGePoint3d& pt) const {
  if (m_pDeviation) return m_pDeviation->deviation(type, pt);
  unsigned t = static_cast<unsigned>(type);
  return t < 5 ? m_deviations[t] : 0.0;
}

// Both the entity's fill type and the context's fill mode must allow filling. Without a draw
// context shapes are drawn as outlines.
bool OdGiGeometrySimplifier::fillModeOn() const {
  if (!m_pDrawCtx) return false;
  return m_pDrawCtx->effectiveTraits().fillType() == kOdGiFillAlways && m_pDrawCtx->giContext().fillMode();
}

void OdGiGeometrySimplifier::polylineOut(OdInt32, const OdGePoint3d*) {}

// Polygons arrive without a repeated closing point, so the first vertex is added again here: a
// square of 4 vertices goes out as a polyline of 5. The normal is not used.
void OdGiGeometrySimplifier::polygonOut(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d*) {
  if (numPoints <= 0) return;
  OdGePoint3dArray pts;
  pts.reserve(numPoints + 1);
  for (OdInt32 i = 0; i < numPoints; ++i) pts.append(vertexList[i]);
  pts.append(vertexList[0]);
  polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
}

int OdGiGeometrySimplifier::arcSegments(double radius, double sweep, const OdGePoint3d& center) const {
  double s = std::fabs(sweep);
  // The negated comparisons also catch NaN, which a plain <= 0 test would let through.
  if (!(radius > 0) || !(s > 0)) return 1;
  s = std::min(s, Oda2PI);
  int lo = std::max(2, static_cast<int>(std::ceil(kMinSegmentsPerCircle * s / Oda2PI)));
  int hi = std::max(lo, static_cast<int>(std::ceil(kMaxSegmentsPerCircle * s / Oda2PI)));
  double dev = deviation(kOdGiMaxDevForCircle, center);
  if (!(dev > 0)) dev = radius * 1e-3;
  // Beyond this point the ratio dev / radius is below 1, which keeps the acos argument between 0
  // and 1.
  if (dev >= radius) return lo;
  // A chord spanning the angle step departs from the arc by radius * (1 - cos(step / 2)); this is
  // that formula solved for step.
  double step = 2 * std::acos(1 - dev / radius);
  // With a deviation tiny against the radius, 1 - dev / radius rounds to 1 and the step becomes 0.
  // The upper limit is returned instead of dividing by it.
  if (!(step > 0)) return hi;
  double n = std::ceil(s / step);
  // Clamped while still a double, because a very large count would not fit an int.
  return static_cast<int>(std::clamp(n, double(lo), double(hi)));
}

// ---- polylines ---------------------------------------------------------------------------------

void OdGiGeometrySimplifier::plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* pXfm, OdUInt32 fromIndex,
                                       OdUInt32 numSegs) {
  unsigned n = pl.numVerts();
  if (n == 0) return;
  // The plane's transform is applied first and the caller's matrix after it, so pXfm acts on world
  // coordinates.
  OdGeMatrix3d m = pl.planeToWorld();
  if (pXfm) m = *pXfm * m;
  // A lone vertex is drawn as a line of zero length, the same form polypointProc uses for a point.
  if (n == 1) {
    OdGePoint2d p;
    pl.getPointAt(0, p);
    OdGePoint3d q[2] = {m * OdGePoint3d(p), m * OdGePoint3d(p)};
    polylineOut(2, q);
    return;
  }
  unsigned total = pl.numSegments();
  if (fromIndex >= total) return;
  // Zero for numSegs means "up to the end". Otherwise the range is cut at the last segment: with 5
  // segments, fromIndex 3 and numSegs 4, segments 3 and 4 are drawn.
  unsigned last = numSegs ? std::min(total, fromIndex + numSegs) : total;

  // Only the requested segments are looked at. One segment with a width sends the whole range down
  // the outline path, segments of zero width included.
  bool wide = false;
  if (pl.hasWidth() || pl.getConstantWidth() > 0) {
    for (unsigned i = fromIndex; i < last && !wide; ++i) {
      double s, e;
      pl.getWidthsAt(i, s, e);
      wide = s > 0 || e > 0;
    }
  }
  if (!wide) {
    // All segments are collected in one list so that the output is a single connected run. The
    // reserved size is one point per segment plus the start; arcs add more.
    OdGePoint3dArray pts;
    pts.reserve(last - fromIndex + 1);
    const OdGiGeometryUtils::ArcSegmentsFn segments = [&](double r, double sweep, const OdGePoint3d& c) {
      return arcSegments(r, sweep, c);
    };
    for (unsigned i = fromIndex; i < last; ++i)
      OdGiGeometryUtils::appendPlineSegment(pl, i, m, pts, segments, i > fromIndex);
    if (!pts.isEmpty()) polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
    return;
  }
  // Wide segments become filled outlines, one per segment.
  for (unsigned i = fromIndex; i < last; ++i) {
    OdGePoint3dArray outline;
    OdGiGeometryUtils::widePlineSegment(pl, i, m, outline, [&](double r, double sweep, const OdGePoint3d& c) {
      return arcSegments(r, sweep, c);
    });
    // An outline that shrinks to two points is still drawn, as a line; with fewer points nothing
    // is drawn for that segment.
    if (outline.size() >= 3) filledAreaProc(static_cast<OdInt32>(outline.size()), outline.getPtr());
    else if (outline.size() == 2) polylineOut(2, outline.getPtr());
  }
}

void OdGiGeometrySimplifier::polylineProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d*,
                                          const OdGeVector3d* pExtrusion, OdGsMarker) {
  if (numPoints <= 0 || !vertexList) return;
  polylineOut(numPoints, vertexList);
  // An extruded polyline is drawn as its base, a shifted copy and one connecting edge per vertex:
  // 3 points make 5 polylineOut calls.
  if (pExtrusion && !pExtrusion->isZeroLength()) {
    OdGePoint3dArray top;
    for (OdInt32 i = 0; i < numPoints; ++i) top.append(vertexList[i] + *pExtrusion);
    polylineOut(numPoints, top.getPtr());
    for (OdInt32 i = 0; i < numPoints; ++i) {
      OdGePoint3d edge[2] = {vertexList[i], top[static_cast<unsigned>(i)]};
      polylineOut(2, edge);
    }
  }
}

void OdGiGeometrySimplifier::polygonProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal,
                                         const OdGeVector3d* pExtrusion) {
  if (numPoints <= 0 || !vertexList) return;
  if (fillModeOn()) {
    polygonOut(numPoints, vertexList, pNormal);
  } else {
    OdGePoint3dArray pts;
    for (OdInt32 i = 0; i < numPoints; ++i) pts.append(vertexList[i]);
    // Closes the outline: two distinct points a, b become a, b, a. A single point, or two equal
    // ones, stays as it is.
    if (numPoints > 2 || !vertexList[0].isEqualTo(vertexList[numPoints - 1])) pts.append(vertexList[0]);
    polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
  }
  if (pExtrusion && !pExtrusion->isZeroLength()) {
    OdGePoint3dArray top;
    for (OdInt32 i = 0; i < numPoints; ++i) top.append(vertexList[i] + *pExtrusion);
    // The repeated point closes the top ring only; the loop below still runs over numPoints, so
    // the first vertex gets one side edge and not two.
    top.append(top.first());
    polylineOut(static_cast<OdInt32>(top.size()), top.getPtr());
    for (OdInt32 i = 0; i < numPoints; ++i) {
      OdGePoint3d edge[2] = {vertexList[i], top[static_cast<unsigned>(i)]};
      polylineOut(2, edge);
    }
  }
}

// ---- meshes and shells -------------------------------------------------------------------------

void OdGiGeometrySimplifier::meshProc(OdInt32 rows, OdInt32 cols, const OdGePoint3d* v, const OdGiEdgeData*,
                                      const OdGiFaceData*, const OdGiVertexData*) {
  // Vertices are stored row by row, vertex (r, c) at r * cols + c. Filled, a mesh of 3 rows and 4
  // columns gives 2 * 3 = 6 quads; otherwise its grid lines are drawn.
  if (rows <= 0 || cols <= 0 || !v) return;
  if (fillModeOn() && rows > 1 && cols > 1) {
    for (OdInt32 r = 0; r + 1 < rows; ++r)
      for (OdInt32 c = 0; c + 1 < cols; ++c) {
        // The corners run around the cell, so the second row is taken backwards; row order for
        // both would make a self-crossing quad.
        OdGePoint3d q[4] = {v[r * cols + c], v[r * cols + c + 1], v[(r + 1) * cols + c + 1], v[(r + 1) * cols + c]};
        polygonOut(4, q);
      }
    return;
  }
  // Also reached in fill mode by a mesh of one row or one column, which has no cells and is drawn
  // as a single line.
  OdGePoint3dArray line;
  for (OdInt32 r = 0; r < rows; ++r) {
    line.clear();
    for (OdInt32 c = 0; c < cols; ++c) line.append(v[r * cols + c]);
    if (cols > 1) polylineOut(cols, line.getPtr());
  }
  for (OdInt32 c = 0; c < cols; ++c) {
    line.clear();
    for (OdInt32 r = 0; r < rows; ++r) line.append(v[r * cols + c]);
    if (rows > 1) polylineOut(rows, line.getPtr());
  }
}

void OdGiGeometrySimplifier::shellProc(OdInt32 numVertices, const OdGePoint3d* v, OdInt32 faceListSize,
                                       const OdInt32* faceList, const OdGiEdgeData* pEdgeData,
                                       const OdGiFaceData* pFaceData, const OdGiVertexData*) {
  // The face list holds a count followed by that many vertex indices, and a negative count marks a
  // hole of the face before it. So 4,0,1,2,3,-3,4,5,6 is one face of four vertices with a
  // triangular hole.
  if (numVertices <= 0 || !v || faceListSize <= 0 || !faceList) return;
  bool fill = fillModeOn();
  const OdUInt8* edgeVis = pEdgeData ? pEdgeData->visibility() : nullptr;
  const OdUInt8* faceVis = pFaceData ? pFaceData->visibility() : nullptr;
  // edgeIndex runs on through all loops, holes included, while faceIndex moves only at outer
  // loops. It starts at -1 so that the first outer loop becomes face 0.
  OdInt32 pos = 0, edgeIndex = 0, faceIndex = -1;
  OdArray<OdGePoint3dArray> loops;
  bool faceVisible = true;
  // A face can be filled only once its holes are known, so it is held back until the next outer
  // loop or the end of the list. The loops are cleared even when nothing is drawn, or they would
  // join the next face.
  auto flushFace = [&]() {
    if (!loops.isEmpty() && fill && faceVisible) faceOut(loops, nullptr);
    loops.clear();
  };
  while (pos < faceListSize) {
    OdInt32 count = faceList[pos++];
    bool hole = count < 0;
    OdInt32 n = std::abs(count);
    // An empty loop or one running past the end of the list stops the reading; faces gathered up
    // to there are still drawn.
    if (n == 0 || pos + n > faceListSize) break;
    if (!hole) {
      flushFace();
      ++faceIndex;
      faceVisible = !faceVis || faceVis[faceIndex] != kOdGiInvisible;
    }
    OdGePoint3dArray loop;
    bool ok = true;
    for (OdInt32 k = 0; k < n; ++k) {
      OdInt32 idx = faceList[pos + k];
      // A bad index drops this loop alone. The positions below still advance by n, so later loops
      // keep their own edge flags.
      if (idx < 0 || idx >= numVertices) { ok = false; break; }
      loop.append(v[idx]);
    }
    if (ok && !fill && faceVisible) {
      // Visible edges only, as runs of connected edges.
      OdGePoint3dArray run;
      // On a square whose second edge is hidden, this gives the runs 0-1 and 2-3-0. The modulo
      // makes the last edge return to the first vertex.
      for (OdInt32 k = 0; k < n; ++k) {
        bool visible = !edgeVis || edgeVis[edgeIndex + k] != kOdGiInvisible;
        const OdGePoint3d& a = loop[static_cast<unsigned>(k)];
        const OdGePoint3d& b = loop[static_cast<unsigned>((k + 1) % n)];
        if (visible) {
          if (run.isEmpty()) run.append(a);
          run.append(b);
        } else if (!run.isEmpty()) {
          polylineOut(static_cast<OdInt32>(run.size()), run.getPtr());
          run.clear();
        }
      }
      if (!run.isEmpty()) polylineOut(static_cast<OdInt32>(run.size()), run.getPtr());
    }
    if (ok) loops.append(loop);
    edgeIndex += n;
    pos += n;
  }
  // The last face has no outer loop after it to trigger its output.
  flushFace();
}

// The outer loop and its holes become one point list, since polygonOut takes a single contour. A
// result of two points is drawn as a line, and anything smaller is dropped.
void OdGiGeometrySimplifier::faceOut(const OdArray<OdGePoint3dArray>& loops, const OdGeVector3d* pNormal) {
  OdGePoint3dArray merged;
  OdGiGeometryUtils::bridgeHoles(loops, merged);
  if (merged.size() >= 3) polygonOut(static_cast<OdInt32>(merged.size()), merged.getPtr(), pNormal);
  else if (merged.size() == 2) polylineOut(2, merged.getPtr());
}

// ---- circles, arcs, ellipses, NURBS ---------------------------------------------------------------

void OdGiGeometrySimplifier::circleProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                                        const OdGeVector3d* pExtrusion) {
  OdGeCircArc3d c(center, normal, radius);
  int n = arcSegments(radius, Oda2PI, center);
  OdGePoint3dArray pts;
  // The last point is evaluated at angle 0 rather than 2 pi, so it matches the first exactly and
  // the circle closes without a rounding gap.
  for (int k = 0; k <= n; ++k) pts.append(c.evalPoint(k == n ? 0.0 : Oda2PI * k / n));
  // The polygon gets n points, leaving out the repeated closing one; the polyline needs it.
  if (fillModeOn()) polygonOut(n, pts.getPtr(), &normal);
  else polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
  if (pExtrusion && !pExtrusion->isZeroLength()) {
    // The points can be shifted in place because the base has already been output. Only the second
    // ring is drawn, without side edges.
    for (auto& p : pts) p += *pExtrusion;
    polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
  }
}

void OdGiGeometrySimplifier::circleProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                        const OdGeVector3d* pExtrusion) {
  // When no circle can be built from the three points, the constructor's OdError leads to a
  // polyline through them, without extrusion.
  try {
    OdGeCircArc3d c(p1, p2, p3);
    circleProc(c.center(), c.radius(), c.normal(), pExtrusion);
  } catch (const OdError&) {
    OdGePoint3d line[3] = {p1, p2, p3};
    polylineOut(3, line);
  }
}

void OdGiGeometrySimplifier::circularArcProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                                             const OdGeVector3d& startVector, double sweepAngle, OdGiArcType arcType,
                                             const OdGeVector3d* pExtrusion) {
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  // Only the part of the start vector lying in the arc's plane counts, and its length is
  // irrelevant because the radius sets the size. If nothing is left, as when it is parallel to the
  // normal, a perpendicular direction stands in.
  OdGeVector3d x = startVector - n * startVector.dotProduct(n);
  if (x.isZeroLength()) x = n.perpVector();
  x.normalize();
  // x, y and n form a right-handed frame, so a positive sweep turns counter-clockwise seen from
  // the tip of the normal.
  OdGeVector3d y = n.crossProduct(x);
  int segs = arcSegments(radius, sweepAngle, center);
  OdGePoint3dArray pts;
  // Room for segs + 1 arc points and the centre at both ends of a sector outline.
  pts.reserve(segs + 3);
  for (int k = 0; k <= segs; ++k) {
    double a = sweepAngle * k / segs;
    pts.append(center + x * (radius * std::cos(a)) + y * (radius * std::sin(a)));
  }
  // A simple arc encloses no area and is not filled even in fill mode. As an outline, a sector
  // starts and ends at the centre and a chord returns to its first point.
  if (arcType == kOdGiArcSimple || !fillModeOn()) {
    if (arcType == kOdGiArcSector) {
      pts.insertAt(0, center);
      pts.append(center);
    } else if (arcType == kOdGiArcChord) {
      pts.append(pts.first());
    }
    polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
  } else {
    // The polygon closes itself, so the centre is needed just once and a chord needs no extra
    // point.
    if (arcType == kOdGiArcSector) pts.append(center);
    polygonOut(static_cast<OdInt32>(pts.size()), pts.getPtr(), &n);
  }
  if (pExtrusion && !pExtrusion->isZeroLength()) {
    for (auto& p : pts) p += *pExtrusion;
    polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
  }
}

void OdGiGeometrySimplifier::circularArcProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                             OdGiArcType arcType, const OdGeVector3d* pExtrusion) {
  try {
    OdGeCircArc3d a(p1, p2, p3);
    // The start direction comes from p1 itself, so of the arc's own angles only their difference
    // matters.
    circularArcProc(a.center(), a.radius(), a.normal(), p1 - a.center(), a.endAng() - a.startAng(), arcType,
                    pExtrusion);
  } catch (const OdError&) {
    OdGePoint3d line[3] = {p1, p2, p3};
    polylineOut(3, line);
  }
}

void OdGiGeometrySimplifier::ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* endPointOverrides,
                                          OdGiArcType arcType, const OdGeVector3d* pExtrusion) {
  double sweep = e.endAng() - e.startAng();
  // The larger radius is used because the ellipse is a circle of that radius squeezed along one
  // axis, which cannot increase the distance between chord and curve.
  int segs = arcSegments(std::max(e.majorRadius(), e.minorRadius()), sweep, e.center());
  OdGePoint3dArray pts;
  for (int k = 0; k <= segs; ++k) pts.append(e.evalPoint(k == segs ? e.endAng() : e.startAng() + sweep * k / segs));
  // Replaces the computed ends by the caller's exact points, so the arc meets them without
  // rounding differences.
  if (endPointOverrides) {
    pts[0] = endPointOverrides[0];
    pts[pts.size() - 1] = endPointOverrides[1];
  }
  // The small tolerance lets a sweep that rounding left just under a full turn count as closed.
  // Unlike circularArcProc, a closed ellipse is filled even when its type is a simple arc.
  bool closed = std::fabs(sweep) >= Oda2PI - 1e-9;
  if (fillModeOn() && (closed || arcType != kOdGiArcSimple)) {
    if (closed) pts.removeLast();
    else if (arcType == kOdGiArcSector) pts.append(e.center());
    OdGeVector3d n = e.normal();
    polygonOut(static_cast<OdInt32>(pts.size()), pts.getPtr(), &n);
  } else {
    if (arcType == kOdGiArcSector) {
      pts.insertAt(0, e.center());
      pts.append(e.center());
    } else if (arcType == kOdGiArcChord) {
      pts.append(pts.first());
    }
    polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
  }
  if (pExtrusion && !pExtrusion->isZeroLength()) {
    for (auto& p : pts) p += *pExtrusion;
    polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
  }
}

void OdGiGeometrySimplifier::nurbsProc(const OdGeNurbCurve3d& curve) {
  if (!curve.isValid()) {
    // Degenerate data: draw the control polygon so that nothing silently disappears.
    if (curve.numControlPoints() >= 2)
      polylineOut(curve.numControlPoints(), curve.controlPoints().getPtr());
    return;
  }
  OdGeInterval iv;
  curve.getInterval(iv);
  OdGePoint3d mid = curve.evalPoint((iv.lowerBound() + iv.upperBound()) / 2);
  double dev = deviation(kOdGiMaxDevForCurve, mid);
  // The extent of the control points serves as the curve's size. With size 100 and no deviation
  // given, the tolerance is 0.1; a requested 0.000001 is raised to 0.0001.
  OdGeExtents3d box;
  box.addPoints(curve.controlPoints());
  double size = box.isValidExtents() ? (box.maxPoint() - box.minPoint()).length() : 1.0;
  // Never finer than a millionth of the curve's size: keeps point counts sane.
  dev = std::max(dev > 0 ? dev : size * 1e-3, size * 1e-6);
  OdGePoint3dArray pts;
  OdGeDoubleArray params;
  curve.getSamplePoints(iv.lowerBound(), iv.upperBound(), dev, pts, params);
  if (pts.size() >= 2) polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
}

// ---- text and shapes ---------------------------------------------------------------------------

void OdGiGeometrySimplifier::textProc(const OdGePoint3d& position, const OdGeVector3d& direction,
                                      const OdGeVector3d& upVector, const OdChar* msg, OdInt32 numChars, bool raw,
                                      const OdGiTextStyle* pTextStyle, const OdGeVector3d*) {
  if (!msg || !pTextStyle) return;
  strokeText(position, direction, upVector, msg, numChars, raw, *pTextStyle);
}

void OdGiGeometrySimplifier::shapeProc(const OdGePoint3d& position, const OdGeVector3d& direction,
                                       const OdGeVector3d& upVector, int shapeNumber, const OdGiTextStyle* pTextStyle,
                                       const OdGeVector3d*) {
  if (!pTextStyle) return;
  // A shape is drawn as a one-character raw string, its number taken as the character code, so it
  // follows the same path as text.
  OdChar ch = static_cast<OdChar>(shapeNumber);
  strokeText(position, direction, upVector, &ch, 1, true, *pTextStyle);
}

void OdGiGeometrySimplifier::strokeText(const OdGePoint3d& position, const OdGeVector3d& direction,
                                        const OdGeVector3d& upVector, const OdChar* msg, OdInt32 numChars, bool raw,
                                        const OdGiTextStyle& style) {
  // The text kit lays the text out with the style's fonts: pen strokes of shape fonts become
  // point lists, the outlines of TrueType glyphs filled polygons (holes joined by bridges).
  struct Sink : OdTextGeometrySink {
    // A struct local to a member function has that function's access rights, so it may call the
    // simplifier's output methods through this pointer.
    OdGiGeometrySimplifier* s;
    void strokeOut(const OdGePoint3d* points, int count) override {
      if (count >= 2) s->polylineOut(count, points);
    }
    void outlineOut(const std::vector<OdGePoint3dArray>& contours) override {
      OdArray<OdGePoint3dArray> loops;
      // Contours of fewer than three points enclose no area and are left out before the holes are
      // joined.
      for (const auto& c : contours)
        if (c.size() >= 3) loops.append(c);
      if (loops.isEmpty()) return;
      OdGePoint3dArray merged;
      OdGiGeometryUtils::bridgeHoles(loops, merged, true);
      // Fill mode is not asked here: glyph outlines reach polygonOut even when other shapes are
      // drawn as outlines.
      if (merged.size() >= 3) s->polygonOut(static_cast<OdInt32>(merged.size()), merged.getPtr());
    }
  } sink;
  // Must be set before odDrawText, whose callbacks go through this pointer.
  sink.s = this;
  odDrawText(position, direction, upVector, msg, numChars, raw, style, sink);
}

// ---- points, dots, edges -----------------------------------------------------------------------

void OdGiGeometrySimplifier::polypointProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdCmEntityColor*,
                                           const OdCmTransparency*, const OdGeVector3d*, const OdGeVector3d*,
                                           const OdGsMarker*, OdInt32) {
  for (OdInt32 i = 0; i < numPoints; ++i) {
    OdGePoint3d p[2] = {vertexList[i], vertexList[i]};
    polylineOut(2, p);
  }
}

void OdGiGeometrySimplifier::rowOfDotsProc(OdInt32 numPoints, const OdGePoint3d& start, const OdGeVector3d& step) {
  for (OdInt32 i = 0; i < numPoints; ++i) {
    // Each dot is computed from the start and not from the dot before it, so rounding errors do
    // not add up along the row.
    OdGePoint3d p = start + step * double(i);
    OdGePoint3d q[2] = {p, p};
    polylineOut(2, q);
  }
}

// Joins the samples of all edges into one chain, in array order. The edges should follow each
// other end to start, since a gap between two of them is bridged by a straight line.
void OdGiGeometrySimplifier::edgeProc(const OdGiEdge2dArray& edges, const OdGeMatrix3d* pXform) {
  OdGePoint2dArray chain;
  for (OdGeCurve2d* e : edges) {
    if (!e) continue;
    OdGeInterval iv;
    e->getInterval(iv);
    OdGePoint2dArray pts;
    OdGeDoubleArray params;
    OdGePoint2d mid = e->evalPoint((iv.lowerBound() + iv.upperBound()) / 2);
    // The deviation is asked for at a point in the edges' own plane, before pXform is applied. The
    // fallback of 0.001 is absolute and does not scale with the edge's size.
    double dev = deviation(kOdGiMaxDevForBoundary, OdGePoint3d(mid));
    e->getSamplePoints(iv.lowerBound(), iv.upperBound(), dev > 0 ? dev : 1e-3, pts, params);
    // The end of one edge and the equal start of the next are kept as one point.
    for (unsigned k = 0; k < pts.size(); ++k)
      if (chain.isEmpty() || !chain.last().isEqualTo(pts[k])) chain.append(pts[k]);
  }
  if (chain.size() < 2) return;
  OdGePoint3dArray pts;
  for (const auto& p : chain) pts.append(pXform ? *pXform * OdGePoint3d(p) : OdGePoint3d(p));
  if (fillModeOn() && pts.size() >= 3) {
    // The polygon closes itself, so a chain a, b, c, a is passed on as a, b, c. The polyline
    // branch keeps the repeated point, without which the loop would look open.
    if (pts.first().isEqualTo(pts.last())) pts.removeLast();
    polygonOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
  } else {
    polylineOut(static_cast<OdInt32>(pts.size()), pts.getPtr());
  }
}
