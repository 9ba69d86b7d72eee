/*
 * Pins the exact results of the JSON helpers (member lookup, text check, separator removal, truth
 * values) and of the plane geometry (point in polygon, segment crossing, circle through three
 * points). The geometry tests work mostly from tables of input and expected result, with edge
 * points and degenerate shapes next to the ordinary ones. RemoveJsonSeparators keeps its quote
 * state from one call to the next, so the calls in its test depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/foundation/TestSupport.h"
#include "common/Circle.h"
#include "common/JsonRoutines.h"
#include "common/PolygonGeometry.h"

namespace {

using kvtest::CaptureOut;

class Json : public kvtest::PrinterTest {};

// A member is found under the name as given, all in lower case or all in upper case. Any other mix
// is a miss: "VaRiAbLeS" is not found as "Variables", and the iterator is then set to MemberEnd.
TEST_F(Json, FindJsonMemberTriesThreeSpellings) {
  rapidjson::Document doc;
  doc.Parse(R"({"General": 1, "layers": 2, "BLOCKS": 3, "VaRiAbLeS": 4})");
  rapidjson::Value::ConstMemberIterator it;
  const rapidjson::Value& root = doc;
  EXPECT_TRUE(FindJsonMember(root, "General", it));
  EXPECT_EQ(it->value.GetInt(), 1);
  EXPECT_TRUE(FindJsonMember(root, "Layers", it));
  EXPECT_EQ(it->value.GetInt(), 2);
  EXPECT_TRUE(FindJsonMember(root, "Blocks", it));
  EXPECT_EQ(it->value.GetInt(), 3);
  EXPECT_FALSE(FindJsonMember(root, "Variables", it));
  EXPECT_TRUE(it == root.MemberEnd());
  rapidjson::Document array;
  array.Parse("[1]");
  // The iterator gets a known position first, so that the check below can tell "left alone" from
  // "set to the end". A value that is not an object has no members to end at.
  it = root.MemberBegin();
  EXPECT_FALSE(FindJsonMember(static_cast<const rapidjson::Value&>(array), "General", it));
  EXPECT_TRUE(it == root.MemberBegin());  // not touched
}

TEST_F(Json, CheckJsonTextAndSeparators) {
  std::string copy = "stale";
  // Both calls fail, but the message comes out once. The copy is overwritten even on failure,
  // which is why it starts as "stale".
  std::string out = CaptureOut([&] {
    EXPECT_FALSE(CheckJsonText("", copy));
    EXPECT_FALSE(CheckJsonText("", copy));
  });
  EXPECT_EQ(out, "Empty JSON Object\n");
  EXPECT_EQ(copy, "");
  EXPECT_TRUE(CheckJsonText("{}", copy));
  EXPECT_EQ(copy, "{}");

  // Outside quotes blanks, tabs and line ends go; inside double quotes the blank stays but the tab
  // still goes, so "two words", tab, "tab" becomes "two wordstab". The apostrophe in "It's" opens
  // a single-quote state that keeps the blanks in ": 1 }".
  std::string text = "{\n\t\"Name\" : \"two words\ttab\",\r\n \"It's\": 1 }";
  RemoveJsonSeparators(text);
  EXPECT_EQ(text, "{\"Name\":\"two wordstab\",\"It's\": 1 }");
  // The apostrophe left the single-quote state on, also for the next text, until another one.
  std::string more = "a b' c";
  RemoveJsonSeparators(more);
  EXPECT_EQ(more, "a b'c");
  // Proves that the state is off again: with it on, the blank between the braces would stay.
  std::string after = "{ }";
  RemoveJsonSeparators(after);
  EXPECT_EQ(after, "{}");
}

TEST_F(Json, JsonToBool) {
  rapidjson::Document doc;
  doc.Parse(R"([true, false, 1, 2, 1.0, "YES", "On", "true", "1", "no", null])");
  // Of the numbers only the integer 1 is true: 2 and the double 1.0 are false, and so is null.
  const bool expected[] = {true, false, true, false, false, true, true, true, true, false, false};
  for (rapidjson::SizeType i = 0; i < doc.Size(); ++i) EXPECT_EQ(JsonToBool(doc[i]), expected[i]) << i;
}

// Corners run counter-clockwise from the origin, and the first one is not repeated at the end.
OdArray<OdGePoint3d> UnitSquare3d() {
  OdArray<OdGePoint3d> square;
  square.append(OdGePoint3d(0, 0, 0));
  square.append(OdGePoint3d(1, 0, 0));
  square.append(OdGePoint3d(1, 1, 0));
  square.append(OdGePoint3d(0, 1, 0));
  return square;
}

TEST(PointInPolygon, UnitSquare) {
  std::vector<OdGePoint2d> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  OdArray<OdGePoint2d> square2d(square);
  OdArray<OdGePoint3d> square3d = UnitSquare3d();
  std::vector<OdGePoint2d> closed = square;
  closed.push_back(square[0]);
  struct Case {
    double x, y;
    // The left and bottom edges belong to the square, the right and top edges do not. Squares laid
    // side by side therefore never both claim a point on their shared edge.
    bool inside;
  } cases[] = {
      {0.5, 0.5, true},  {1.5, 0.5, false}, {0.5, -0.0001, false}, {0, 0.5, true},
      {0.5, 0, true},    {1, 0.5, false},   {0.5, 1, false},       {1.005, 1.005, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PointInPolygon(square, c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(PointInPolygon(square2d, c.x, c.y), c.inside);
    EXPECT_EQ(PointInPolygon(square3d, c.x, c.y), c.inside);
    EXPECT_EQ(PointInPolygon(closed, c.x, c.y), c.inside);  // a repeated first vertex changes nothing
  }
  EXPECT_FALSE(PointInPolygon(std::vector<OdGePoint2d>{}, 0, 0));
}

TEST(PointInPolygon, NearAVertex) {
  OdArray<OdGePoint3d> square = UnitSquare3d();
  // Near means less than 0.01 from a vertex: (1.005, 1.005) is about 0.0071 from the corner (1,
  // 1), so it counts although it lies outside.
  EXPECT_TRUE(PointInOrNearPolygon(square, OdGePoint3d(1.005, 1.005, 0)));
  EXPECT_FALSE(PointInOrNearPolygon(square, OdGePoint3d(1, 1, 0.5)));  // z counts; the corner is outside
  EXPECT_FALSE(PointInOrNearPolygon(square, OdGePoint3d(1.01, 1, 0)));  // exactly 0.01 is not near
  OdArray<OdGePoint3d> two;
  two.append(OdGePoint3d(0, 0, 0));
  two.append(OdGePoint3d(2, 0, 0));
  EXPECT_TRUE(PointInOrNearPolygon(two, OdGePoint3d(2, 0.005, 0)));
  // The point lies on the line between the two vertices but is 1 away from both. Two points
  // enclose no area, so only nearness to a vertex could make this true.
  EXPECT_FALSE(PointInOrNearPolygon(two, OdGePoint3d(1, 0, 0)));
}

TEST(SegmentsIntersect, CrossTouchParallel) {
  double x = 0, y = 0;
  // The first four numbers are the ends of one segment, the next four those of the other, and x
  // and y receive the crossing.
  EXPECT_TRUE(SegmentsIntersect(0, 0, 2, 2, 0, 2, 2, 0, x, y));
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 1);
  EXPECT_TRUE(SegmentsIntersect(0, 0, 2, 0, 2, 0, 2, 5, x, y));  // touching at an end
  EXPECT_DOUBLE_EQ(x, 2);
  // The endless lines would meet at x = 5/3, beyond both segments.
  EXPECT_FALSE(SegmentsIntersect(0, 0, 1, 1, 2, 0, 3, -5, x, y));
  EXPECT_FALSE(SegmentsIntersect(0, 0, 2, 0, 0, 1, 2, 1, x, y));  // parallel
  EXPECT_FALSE(SegmentsIntersect(0, 0, 2, 0, 1, 0, 3, 0, x, y));  // collinear
  // The lines meet at (1, 1), the end of the first segment, but the second one covers only x from
  // 2 to 3. Both segments have to contain the point.
  EXPECT_FALSE(SegmentsIntersect(0, 0, 1, 1, 3, 0, 2, 0.5, x, y));
}

TEST(Circle, ThroughThreePoints) {
  // In the third row the chord from a to b is vertical, where a slope would be infinite.
  const double pi = std::acos(-1.0);
  struct Case {
    OdGePoint2d a, b, c;
    double cx, cy, r, start, end;
  } cases[] = {
      {{0, 0}, {1, 1}, {2, 0}, 1, 0, 1, 0, pi},
      {{0, 0}, {2, 0}, {1, 1}, 1, 0, 1, 0, 0},
      {{0, 0}, {0, 2}, {2, 2}, 1, 1, std::sqrt(2.0), pi / 4, -3 * pi / 4},
      {{1, 0}, {0, 1}, {-1, 0}, 0, 0, 1, pi, 0},
  };
  for (const auto& c : cases) {
    Circle circle(c.a, c.b, c.c);
    EXPECT_NEAR(circle.GetRadius(), c.r, 1e-12);
    EXPECT_NEAR(circle.GetCenter()->x, c.cx, 1e-12);
    EXPECT_NEAR(circle.GetCenter()->y, c.cy, 1e-12);
  }
  // The start angle points from the centre to the third point, the end angle to the first. Seen
  // from (1, 0) in the first row, (2, 0) lies at 0 and (0, 0) at pi; the last row runs the other
  // way, so its angles are swapped.
  Circle first(cases[0].a, cases[0].b, cases[0].c);
  EXPECT_NEAR(first.GetStartAngle(), 0, 1e-12);
  EXPECT_NEAR(first.GetEndAngle(), pi, 1e-12);
  Circle last(cases[3].a, cases[3].b, cases[3].c);
  EXPECT_NEAR(last.GetStartAngle(), pi, 1e-12);
  EXPECT_NEAR(last.GetEndAngle(), 0, 1e-12);
}

TEST(Circle, NoCircleGivesMinusOne) {
  const OdGePoint2d none[][3] = {
      {{0, 0}, {1, 1}, {2, 2}},  // parallel chords
      {{0, 0}, {1, 0}, {5, 0}},  // on a horizontal line
      {{3, 0}, {3, 1}, {3, 7}},  // on a vertical line
      {{0, 0}, {0, 0}, {1, 1}},
  };
  for (const auto& p : none) {
    Circle circle(p[0], p[1], p[2]);
    // Compared exactly, because -1 and the centre (0, 0) are fixed marks for "no circle" and not
    // computed values.
    EXPECT_EQ(circle.GetRadius(), -1);
    EXPECT_EQ(circle.GetCenter()->x, 0);
    EXPECT_EQ(circle.GetCenter()->y, 0);
  }
  EXPECT_EQ(Circle().GetRadius(), -1);
}

}  // namespace
