// The corridor network and the walking distance between placed spaces, on small networks whose
// distances are plain to see.
#include <gtest/gtest.h>

#include <cmath>

#include "datamining/CorridorGraph.h"
#include "datamining/SpaceDistances.h"

namespace {

OdGePoint3d P(double x, double y, double z = 0) { return OdGePoint3d(x, y, z); }

TEST(CorridorGraph, StraightLineHasNodesButNoChains) {
  CorridorGraph graph;
  EXPECT_EQ(graph.AddCorridorLine(OdDbHandle(0x10), P(0, 0), P(10, 0)), 0);
  graph.BuildCorridorGraph();
  graph.FindCorridorPaths();
  ASSERT_EQ(graph.Nodes().size(), 2u);
  EXPECT_TRUE(graph.Paths().empty());
  EXPECT_TRUE(graph.Edges().empty());
  EXPECT_DOUBLE_EQ(graph.NodeDistance(0, 1), 10);
  EXPECT_DOUBLE_EQ(graph.NodeDistance(1, 0), 10);
  EXPECT_DOUBLE_EQ(graph.NodeDistance(0, 0), 0);
  EXPECT_EQ(graph.NodeDistance(0, 7), CorridorGraph::kNoWay);
}

// A junction at the origin with three lines; the one to the east goes on through a chain node
// to an end.
TEST(CorridorGraph, ChainsAreWalkedFromJunctions) {
  CorridorGraph graph;
  graph.AddCorridorLine(OdDbHandle(1), P(0, 0), P(10, 0));
  EXPECT_EQ(graph.AddCorridorLine(OdDbHandle(2), P(20, 0), P(10, 0)), 0);  // drawn towards the chain node
  graph.AddCorridorLine(OdDbHandle(3), P(0, 0), P(0, 10));
  EXPECT_EQ(graph.AddCorridorLine(OdDbHandle(4), P(-10, 0), P(0, 0)), 0);
  graph.BuildCorridorGraph();
  const std::vector<DistanceNode>& nodes = graph.Nodes();
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(nodes[0].LinkCount, 3);
  EXPECT_EQ(nodes[1].LinkCount, 2);
  ASSERT_EQ(graph.Paths().size(), 3u);
  const DistancePath& east = graph.Paths()[0];
  EXPECT_TRUE(east.Done);
  EXPECT_EQ(east.FirstNode, 0);
  EXPECT_EQ(east.LastNode, 2);
  EXPECT_EQ(east.NodeIds, (std::vector<int>{0, 1, 2}));
  EXPECT_DOUBLE_EQ(east.Length, 20);
  EXPECT_EQ(east.Lines, (std::vector<OdDbHandle>{OdDbHandle(1), OdDbHandle(2)}));
  EXPECT_EQ(graph.Edges()[0].NodeList, (std::vector<int>{0, 1, 2}));
  // The line drawn into the junction is walked from its end.
  const DistancePath& west = graph.Paths()[2];
  EXPECT_EQ(west.FirstNode, 0);
  EXPECT_EQ(west.NodeIds, (std::vector<int>{0, 4}));
  EXPECT_EQ(nodes[0].PathIds, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(graph.IsLineInAnyPath(OdDbHandle(2)));
  int id = -1;
  double length = -1;
  EXPECT_TRUE(graph.FindCorridorEdge(2, 0, id, length));
  EXPECT_EQ(id, 0);
  EXPECT_DOUBLE_EQ(length, 20);
}

// Two junctions joined by one line: the line is walked from both sides.
TEST(CorridorGraph, LineBetweenJunctionsGivesTwoPaths) {
  CorridorGraph graph;
  graph.AddCorridorLine(OdDbHandle(1), P(0, 0), P(10, 0));
  graph.AddCorridorLine(OdDbHandle(2), P(0, 0), P(0, 5));
  graph.AddCorridorLine(OdDbHandle(3), P(0, 0), P(0, -5));
  graph.AddCorridorLine(OdDbHandle(4), P(10, 0), P(10, 5));
  graph.AddCorridorLine(OdDbHandle(5), P(10, 0), P(10, -5));
  graph.BuildCorridorGraph();
  int between = 0;
  for (const DistanceEdge& edge : graph.Edges())
    if (edge.Joins(0, 1)) {
      ++between;
      EXPECT_DOUBLE_EQ(edge.Length, 10);
      EXPECT_EQ(edge.Flag, 0);
    }
  EXPECT_EQ(between, 2);
  EXPECT_EQ(graph.Paths().size(), 6u);
}

// A square with one diagonal: the diagonal is the shorter way between its corners, the sides the
// only way between the other two corners.
TEST(CorridorGraph, DistancesAreShortestWalks) {
  CorridorGraph graph;
  graph.AddCorridorLine(OdDbHandle(1), P(0, 0), P(10, 0));
  graph.AddCorridorLine(OdDbHandle(2), P(10, 0), P(10, 10));
  graph.AddCorridorLine(OdDbHandle(3), P(10, 10), P(0, 10));
  graph.AddCorridorLine(OdDbHandle(4), P(0, 10), P(0, 0));
  graph.AddCorridorLine(OdDbHandle(5), P(0, 0), P(10, 10));
  graph.BuildCorridorGraph();
  graph.FindCorridorPaths();
  const int a = graph.NodeIdAt(P(0, 0)), b = graph.NodeIdAt(P(10, 0)), c = graph.NodeIdAt(P(10, 10)),
            d = graph.NodeIdAt(P(0, 10));
  EXPECT_NEAR(graph.NodeDistance(a, c), std::sqrt(200.0), 1e-12);
  EXPECT_DOUBLE_EQ(graph.NodeDistance(b, d), 20);
  EXPECT_DOUBLE_EQ(graph.NodeDistance(d, b), 20);
  EXPECT_DOUBLE_EQ(graph.NodeDistance(a, b), 10);
}

// Polylines give nodes and links, never a walking step; a vertex between their ends only links
// to a node that is already there.
TEST(CorridorGraph, PolylinesLinkButDoNotCarry) {
  CorridorGraph graph;
  graph.AddCorridorLine(OdDbHandle(1), P(0, 0), P(10, 0));
  graph.AddCorridorPolyline(OdDbHandle(2), {P(10, 0), P(10, 5), P(0, 0), P(20, 5)});
  graph.AddCorridorLine(OdDbHandle(3), P(20, 5), P(30, 5));
  graph.BuildCorridorGraph();
  graph.FindCorridorPaths();
  const std::vector<DistanceNode>& nodes = graph.Nodes();
  ASSERT_EQ(nodes.size(), 4u);
  // The origin: the line's start and the polyline's middle vertex; the polyline is not listed.
  EXPECT_EQ(nodes[0].LinkCount, 2);
  EXPECT_EQ(nodes[0].Lines, std::vector<OdDbHandle>{OdDbHandle(1)});
  EXPECT_EQ(nodes[1].Lines, (std::vector<OdDbHandle>{OdDbHandle(1), OdDbHandle(2)}));
  EXPECT_EQ(graph.NodeDistance(0, 3), CorridorGraph::kNoWay);
  EXPECT_DOUBLE_EQ(graph.NodeDistance(2, 3), 10);
}

// Ends merge when x and y each lie within 0.01 of a node; a step over a line needs its end
// within 0.01 in a straight line.
TEST(CorridorGraph, MergeToleranceAndStepTolerance) {
  CorridorGraph graph;
  graph.AddCorridorLine(OdDbHandle(1), P(0, 0), P(-10, 0));
  EXPECT_EQ(graph.AddCorridorLine(OdDbHandle(2), P(0.009, 0.009), P(10, 0)), 0);
  graph.FindCorridorPaths();
  ASSERT_EQ(graph.Nodes().size(), 3u);
  EXPECT_EQ(graph.Nodes()[0].LinkCount, 2);
  // From the node the second line cannot be taken (its start is 0.0127 away); from its far end
  // it leads back to the node. The shorter direction counts.
  EXPECT_DOUBLE_EQ(graph.NodeDistance(1, 2), 10 + P(10, 0).distanceTo(P(0.009, 0.009)));
  EXPECT_DOUBLE_EQ(graph.NodeDistance(2, 1), graph.NodeDistance(1, 2));
  // Steps are measured from the node left to the line's other end.
  CorridorGraph near;
  near.AddCorridorLine(OdDbHandle(1), P(0, 0), P(-10, 0));
  near.AddCorridorLine(OdDbHandle(2), P(0.006, 0), P(10, 0));
  EXPECT_DOUBLE_EQ(near.NodeDistance(1, 2), 10 + 9.994);
}

TEST(CorridorGraph, EndsThatAreNoPointsAreLeftOut) {
  CorridorGraph graph;
  EXPECT_EQ(graph.AddCorridorLine(OdDbHandle(1), P(0, 0), P(NAN, 0)), -1);
  EXPECT_EQ(graph.AddCorridorPolyline(OdDbHandle(2), {P(0, 0), P(INFINITY, 1)}), -1);
  EXPECT_TRUE(graph.Nodes().empty());
  graph.BuildCorridorGraph();
  EXPECT_EQ(graph.FindCorridorPaths(), 0);
}

// ---- Spaces on the corridors ---------------------------------------------------------------------

class SpacesOnCorridors : public testing::Test {
 protected:
  void SetUp() override {
    lines_ = {{P(0, 0), P(100, 0)}, {P(100, 0), P(200, 0)}, {P(300, 0), P(400, 0)}};
    for (size_t i = 0; i < lines_.size(); ++i)
      graph_.AddCorridorLine(OdDbHandle(i + 1), lines_[i].Start, lines_[i].End);
    graph_.BuildCorridorGraph();
    graph_.FindCorridorPaths();
  }
  SpacePlace Place(double x, double y) { return PlaceOnCorridor(P(x, y), lines_, graph_); }
  std::vector<CorridorSegment> lines_;
  CorridorGraph graph_;
};

TEST_F(SpacesOnCorridors, PlacedOnTheNearestLineHoldingTheFoot) {
  const SpacePlace a = Place(30, 12);
  ASSERT_TRUE(a.OnCorridor);
  EXPECT_EQ(a.Line, 0);
  EXPECT_EQ(a.Projection, P(30, 0));
  // The foot at the shared end: the first line counts, a later one only when nearer.
  EXPECT_EQ(Place(100, 5).Line, 0);
  EXPECT_FALSE(Place(250, 5).OnCorridor);
  EXPECT_FALSE(Place(-1, 5).OnCorridor);
}

TEST_F(SpacesOnCorridors, WalkingDistances) {
  SpacePlace a = Place(30, 12), b = Place(70, -8), c = Place(150, 3), far = Place(350, 1), none = Place(250, 5);
  // On one line: straight along it.
  EXPECT_DOUBLE_EQ(GetSpaceDistance(graph_, a, b), 40);
  // Over the shared node.
  EXPECT_DOUBLE_EQ(GetSpaceDistance(graph_, a, c), 120);
  EXPECT_DOUBLE_EQ(GetSpaceDistance(graph_, c, a), 120);
  // The legs from the room walls are added.
  a.OutlineLeg = 2.5;
  c.OutlineLeg = 4;
  EXPECT_DOUBLE_EQ(GetSpaceDistance(graph_, a, c), 126.5);
  // No corridor way, or no place: 0.
  EXPECT_EQ(GetSpaceDistance(graph_, a, far), 0);
  EXPECT_EQ(GetSpaceDistance(graph_, none, a), 0);
  EXPECT_EQ(GetSpaceDistance(graph_, a, none), 0);
}

// A grid of corridors with a missing line: the search from a space's foot gives the same walks
// as the distances between the end nodes of the two lines, taken pair by pair.
TEST(SpaceDistances, SearchFromTheFootAgreesWithNodePairs) {
  std::vector<CorridorSegment> lines;
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i < 4; ++i) {
      if (i == 1 && j == 2) continue;
      lines.push_back({P(i * 10, j * 10), P(i * 10 + 10, j * 10)});
      lines.push_back({P(j * 10, i * 10), P(j * 10, i * 10 + 10)});
    }
  CorridorGraph graph;
  for (size_t i = 0; i < lines.size(); ++i) graph.AddCorridorLine(OdDbHandle(i + 1), lines[i].Start, lines[i].End);
  graph.FindCorridorPaths();
  ASSERT_TRUE(graph.IsSymmetric());
  std::vector<SpacePlace> places;
  for (double x : {3.0, 14.0, 27.0, 38.5})
    for (double y : {2.0, 16.0, 33.0}) places.push_back(PlaceOnCorridor(P(x, y), lines, graph));
  for (const SpacePlace& a : places)
    for (const SpacePlace& b : places) {
      double best = a.Line == b.Line ? a.Projection.distanceTo(b.Projection) : CorridorGraph::kNoWay;
      for (int i : {a.StartNode, a.EndNode})
        for (int j : {b.StartNode, b.EndNode})
          best = std::min(best, graph.Nodes()[i].Position.distanceTo(a.Projection) + graph.NodeDistance(i, j) +
                                    graph.Nodes()[j].Position.distanceTo(b.Projection));
      EXPECT_NEAR(GetSpaceDistance(graph, a, b), best, 1e-9);
    }
}

TEST(SpaceDistances, CutToOneDecimalInThePlansUnits) {
  struct Case {
    double distance;
    int units;
    double written;
  } cases[] = {
      {119.9, 1, 9.9},      // inches to feet: 9.99 cut, not rounded
      {120.0, 1, 10.0},
      {12345.0, 4, 12.3},   // millimetres to metres
      {12345.0, 5, 123.4},  // centimetres to metres
      {12.36, 6, 12.3},     // other units stay
      {12.36, 0, 12.3},
      {0.0, 1, 0.0},
      {0.7 * 3, 6, 2.1},    // 2.0999999999999996: a rounding hair is not cut away
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CutDistance(c.distance, c.units), c.written) << c.distance << " " << c.units;
}

TEST(SpaceDistances, FileNameFromTheFinalExtension) {
  EXPECT_EQ(DistanceFileName(OdString(L"plan.dxf")), OdString(L"plan_distance.json"));
  EXPECT_EQ(DistanceFileName(OdString(L"plan.Svg")), OdString(L"plan_distance.json"));
  EXPECT_EQ(DistanceFileName(OdString(L"x.dwg/plan.DWG")), OdString(L"x.dwg/plan_distance.json"));
  EXPECT_EQ(DistanceFileName(OdString(L"plan.json")), OdString(L"plan.json"));
  EXPECT_EQ(DistanceFileName(OdString(L"x.dxf/plan")), OdString(L"x.dxf/plan"));
}

}  // namespace
