// Geometry helpers shared by the simplifier, the vectorizer and the entity drawing code.
#pragma once

#include <functional>

#include "kit/gi/GiPolyline.h"

namespace OdGiGeometryUtils {

// Segment count for an arc: (radius, sweep, centre) -> segments.
using ArcSegmentsFn = std::function<int(double, double, const OdGePoint3d&)>;

// The arc of a bulged segment from p0 to p1: centre, radius, start angle and signed sweep (a
// positive bulge turns counter-clockwise). False for a zero bulge or coincident points.
bool bulgeArc(const OdGePoint2d& p0, const OdGePoint2d& p1, double bulge, OdGePoint2d& center, double& radius,
              double& startAngle, double& sweep);

// Appends the points of polyline segment i (its start point only when it differs from the last
// point already there), transformed by m. With follows, the caller says the last point there is
// the end point of segment i - 1 appended by this function with the same m: the start point is then
// that very point and is not worked out again (unless it is not finite, when it is as usual).
void appendPlineSegment(const OdGiPolyline& pl, unsigned i, const OdGeMatrix3d& m, OdGePoint3dArray& pts,
                        const ArcSegmentsFn& segments, bool follows = false);
// The outline of a wide polyline segment (start and end widths): a closed polygon, first point
// not repeated; two points for a segment without width.
void widePlineSegment(const OdGiPolyline& pl, unsigned i, const OdGeMatrix3d& m, OdGePoint3dArray& outline,
                      const ArcSegmentsFn& segments);

// One polygon from an outer loop and holes (loops[0] is the outer one): each hole is joined to
// the outline by a zero-width bridge and runs the other way round, so the polygon fills exactly
// the area between them under the even-odd and the non-zero rule. With keepOrientation the loops
// keep their own directions (glyph outlines, whose directions already say what is a hole).
void bridgeHoles(const OdArray<OdGePoint3dArray>& loops, OdGePoint3dArray& merged, bool keepOrientation = false);

// A polygon's normal by Newell's method (zero for degenerate polygons).
OdGeVector3d polygonNormal(const OdGePoint3d* pts, unsigned n);

}  // namespace OdGiGeometryUtils
