// Filling hatch boundaries: the nesting of boundary loops (islands), the regions a solid fill
// covers under each hatch style, and the pattern lines of a hatch pattern clipped to the
// boundary and broken into their dashes.
#pragma once

#include <functional>
#include <vector>

#include "kit/ge/GeEntity.h"
#include "kit/ge/GeExtents.h"

// One line family of a hatch pattern, as the drawing stores it: already scaled and rotated.
struct OdHatchPatternLine {
  double angle = 0;          // direction of the lines, radians
  OdGePoint2d basePoint;     // a point on one of the lines
  OdGeVector2d offset;       // from one line of the family to the next
  OdGeDoubleArray dashes;    // dash (> 0), gap (< 0) and dot (0) lengths; empty: solid lines
};

namespace OdHatchFill {

// Hatch styles: odd parity (islands alternate), outermost area only (islands of the outermost
// loops stay empty, nothing inside them is filled), and the outermost loops alone.
enum Style { kNormal = 0, kOuter = 1, kIgnore = 2 };

// How deep each loop lies: 0 for a loop that no other loop contains, 1 for an island of it, ...
std::vector<int> nestingDepths(const std::vector<OdGePoint2dArray>& loops);

// The loops a style fills with (indexes into loops).
std::vector<int> loopsForStyle(const std::vector<OdGePoint2dArray>& loops, Style style);

// The regions of a solid fill: each a filled loop followed by the loops that are its holes.
std::vector<std::vector<int>> fillRegions(const std::vector<OdGePoint2dArray>& loops, Style style);

// The dashes of the pattern inside the boundary (under the style's loops, even-odd): out is
// called with each dash's two ends (equal for dots). Returns false, having drawn nothing, when
// the pattern would need more than maxSegments dashes (a pattern too dense to draw).
using SegmentOut = std::function<void(const OdGePoint2d&, const OdGePoint2d&)>;
bool patternSegments(const std::vector<OdGePoint2dArray>& loops, Style style,
                     const std::vector<OdHatchPatternLine>& pattern, const SegmentOut& out,
                     size_t maxSegments = 1000000);

// Even-odd containment of a point in a loop.
bool pointInLoop(const OdGePoint2d& p, const OdGePoint2dArray& loop);

}  // namespace OdHatchFill
