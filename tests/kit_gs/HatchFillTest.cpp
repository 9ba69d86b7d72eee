/*
 * Checks how hatch loops nest, which loops bound each filled region in the three styles, and where
 * pattern lines are drawn. Pattern pieces reach the tests through a callback that stores them as
 * point pairs, which are then measured by row or searched for known dashes. The last check covers
 * a pattern too dense to draw.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/gs/GsHatchFill.h"

namespace {

// The corners run counterclockwise when x0 < x1 and y0 < y1; the first one is not repeated at the
// end.
OdGePoint2dArray rect(double x0, double y0, double x1, double y1) {
  return OdGePoint2dArray{OdGePoint2d(x0, y0), OdGePoint2d(x1, y0), OdGePoint2d(x1, y1), OdGePoint2d(x0, y1)};
}

// A square 0..10 with an island 3..7 and an island in the island 4..6.
std::vector<OdGePoint2dArray> nested() { return {rect(0, 0, 10, 10), rect(3, 3, 7, 7), rect(4, 4, 6, 6)}; }

// Only the start point's y is compared, so this suits horizontal segments; overlapping pieces
// would be counted twice.
double coveredLength(const std::vector<std::pair<OdGePoint2d, OdGePoint2d>>& segs, double y) {
  double l = 0;
  for (const auto& [a, b] : segs)
    if (std::fabs(a.y - y) < 1e-9) l += a.distanceTo(b);
  return l;
}

}  // namespace

TEST(HatchFill, NestingAndRegionsPerStyle) {
  auto loops = nested();
  EXPECT_EQ(OdHatchFill::nestingDepths(loops), (std::vector<int>{0, 1, 2}));
  auto normal = OdHatchFill::fillRegions(loops, OdHatchFill::kNormal);
  ASSERT_EQ(normal.size(), 2u);  // the ring between 0 and 1, and the inner square
  EXPECT_EQ(normal[0], (std::vector<int>{0, 1}));
  EXPECT_EQ(normal[1], (std::vector<int>{2}));
  // The outer style stops after the first ring, so the square at depth 2 gets no region.
  auto outer = OdHatchFill::fillRegions(loops, OdHatchFill::kOuter);
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(outer[0], (std::vector<int>{0, 1}));
  auto ignore = OdHatchFill::fillRegions(loops, OdHatchFill::kIgnore);
  ASSERT_EQ(ignore.size(), 1u);
  EXPECT_EQ(ignore[0], (std::vector<int>{0}));
}

TEST(HatchFill, PatternLinesStayOutOfIslands) {
  struct Case {
    OdHatchFill::Style style;
    double expectAtY5;  // length of hatching on the line y = 5
  };
  // Horizontal lines 1 apart through (0, 0.5).
  OdHatchPatternLine line;
  line.basePoint.set(0, 0.5);
  line.offset.set(0, 1);
  // The row crosses the ring at 0..3 and 7..10, which makes 6; the normal style adds 4..6 of the
  // inner square, and ignoring islands gives the full 10.
  for (const Case& c : {Case{OdHatchFill::kNormal, 6 + 2}, Case{OdHatchFill::kOuter, 6}, Case{OdHatchFill::kIgnore, 10}}) {
    std::vector<std::pair<OdGePoint2d, OdGePoint2d>> segs;
    bool ok = OdHatchFill::patternSegments(nested(), c.style, {line},
                                           [&](const OdGePoint2d& a, const OdGePoint2d& b) { segs.emplace_back(a, b); });
    ASSERT_TRUE(ok);
    // Rows lie at 0.5, 1.5 and so on, so 5.5 is one that passes through both islands.
    EXPECT_NEAR(coveredLength(segs, 5.5), c.expectAtY5, 1e-9) << c.style;
    // This row runs below both islands, so each style covers the full width.
    EXPECT_NEAR(coveredLength(segs, 0.5), 10, 1e-9) << c.style;
    for (const auto& [a, b] : segs) {
      EXPECT_GE(std::min(a.x, b.x), -1e-9);
      EXPECT_LE(std::max(a.x, b.x), 10 + 1e-9);
    }
  }
}

TEST(HatchFill, DashesFollowTheLinesOriginAndDensityIsLimited) {
  OdHatchPatternLine line;
  line.angle = OdaPI / 4;
  line.basePoint.set(0, 0);
  // At right angles to the 45 degree lines, so neighbouring lines are not shifted along their
  // direction.
  line.offset.set(-std::sqrt(0.5), std::sqrt(0.5));  // 1 apart
  // One period is 1 + 0.5 + 0 + 0.5 = 2 long, with the zero-length dash as a dot at 1.5.
  line.dashes = OdGeDoubleArray{1.0, -0.5, 0.0, -0.5};
  std::vector<std::pair<OdGePoint2d, OdGePoint2d>> segs;
  ASSERT_TRUE(OdHatchFill::patternSegments({rect(0, 0, 10, 10)}, OdHatchFill::kNormal, {line},
                                           [&](const OdGePoint2d& a, const OdGePoint2d& b) { segs.emplace_back(a, b); }));
  // On the line through the origin: dashes [0,1], dots at 1.5, dashes [2,3] ... along the diagonal.
  bool dashAtOrigin = false, dotAt15 = false;
  double h = std::sqrt(0.5);
  for (const auto& [a, b] : segs) {
    if (a.isEqualTo(OdGePoint2d(0, 0), OdGeTol(1e-9)) && b.isEqualTo(OdGePoint2d(h, h), OdGeTol(1e-9))) dashAtOrigin = true;
    // A dot arrives as a segment whose two ends coincide.
    if (a.isEqualTo(b) && a.isEqualTo(OdGePoint2d(1.5 * h, 1.5 * h), OdGeTol(1e-9))) dotAt15 = true;
  }
  EXPECT_TRUE(dashAtOrigin);
  EXPECT_TRUE(dotAt15);
  // Lines a millionth apart would need far too many dashes: nothing is drawn.
  OdHatchPatternLine dense;
  // Ten units of height would take about ten million lines.
  dense.offset.set(0, 1e-6);
  int calls = 0;
  EXPECT_FALSE(OdHatchFill::patternSegments({rect(0, 0, 10, 10)}, OdHatchFill::kNormal, {dense},
                                            [&](const OdGePoint2d&, const OdGePoint2d&) { ++calls; }));
  // Refusal must come before any output, not after part of the pattern has been sent.
  EXPECT_EQ(calls, 0);
}
