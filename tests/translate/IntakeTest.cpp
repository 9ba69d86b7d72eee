// The geometry intake: tolerance, the repeated-line filter, arcs, circles, ellipses, polylines,
// filing by layer and colour, groups and hyperlinks.
#include "tests/translate/TestWriter.h"

namespace {
const OdString Cont("CONTINUOUS");

int CountLines(TestWriter& w) {
  int n = 0;
  for (auto& l : w.Model().CurrentView()->Layers)
    for (auto& g : l.ColorGroups) n += static_cast<int>(g.Lines.size());
  return n;
}
}  // namespace

TEST_F(ModelTest, RepeatedLinesAreFilteredOverTheLastFive) {
  TestWriter w;
  w.Begin();
  w.Line(0, 0, 10, 0);
  w.Line(0, 0, 10, 0);
  EXPECT_EQ(CountLines(w), 1);
  w.Line(10, 0, 0, 0);  // the other direction is no repeat
  EXPECT_EQ(CountLines(w), 2);
  for (int i = 1; i <= 5; ++i) w.Line(0, i, 10, i);
  w.Line(0, 0, 10, 0);  // pushed out of the last five: recorded again
  EXPECT_EQ(CountLines(w), 8);

  w.Drawn.EntityType = "hatch";
  w.Line(0, 5, 10, 5);  // a hatch segment is never compared
  EXPECT_EQ(CountLines(w), 9);
}

TEST_F(ModelTest, LinesBelowTheToleranceAreDropped) {
  TestWriter w;
  w.Begin();
  w.Line(0, 0, 0.005, 0.005);
  EXPECT_EQ(CountLines(w), 0);
  w.Line(0, 0, 0.005, 0.01);  // dy at the tolerance counts
  EXPECT_EQ(CountLines(w), 1);
}

TEST_F(ModelTest, ArcAnglesAreNormalised) {
  struct Case {
    double start, end, wantStart, wantEnd;
  };
  TestWriter w;
  w.Begin();
  for (const Case& c : {Case{350, 10, -10, 10}, Case{10, -10, 10, 350}, Case{-90, 0, -90, 0}, Case{30, 30, 30, 30}})
    w.fdsDrawArc(OdGePoint2d(0, 0), 5, c.start, c.end, Cont, 1, true, 0, 0);
  auto& arcs = w.Model().CurrentColorGroup()->Arcs;
  ASSERT_EQ(arcs.size(), 4u);
  const double want[4][2] = {{-10, 10}, {10, 350}, {-90, 0}, {30, 30}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(arcs[i].StartAngle, want[i][0]);
    EXPECT_EQ(arcs[i].EndAngle, want[i][1]);
    EXPECT_EQ(arcs[i].Type, 1);
  }
}

TEST_F(ModelTest, CirclesAndEllipses) {
  TestWriter w;
  w.Begin();
  w.fdsDrawCircle(OdGePoint2d(50, 50), 0.01, false, Cont, 1, true, 0, 0);  // radius equal to the tolerance
  EXPECT_TRUE(w.Model().CurrentColorGroup()->Ellipses.empty());
  EXPECT_NEAR(w.DrawingExtents.maxPoint().x, 50.01, 1e-12);
  w.fdsDrawCircle(OdGePoint2d(0, 0), 2, true, Cont, 1, true, 0, 0);
  ASSERT_EQ(w.Model().CurrentColorGroup()->Ellipses.size(), 1u);
  EXPECT_EQ(w.Model().CurrentColorGroup()->Ellipses[0].Type, 4);
  EXPECT_TRUE(w.Model().CurrentColorGroup()->Ellipses[0].IsFilled);

  // Without ellipse support an ellipse becomes a closed 64-point outline starting at angle 0.
  w.fdsDrawEllipse(OdGePoint2d(10, 10), 4, 2, 0, 6.283185, 0, Cont, 1, true, 0, 0);
  ASSERT_EQ(w.Model().CurrentColorGroup()->Polylines.size(), 1u);
  const PolylineRecord& e = w.Model().CurrentColorGroup()->Polylines[0];
  EXPECT_EQ(e.PointCount, 64);
  EXPECT_TRUE(e.IsClosed);
  EXPECT_NEAR(e.Points[0].x, 14, 1e-9);
  EXPECT_NEAR(e.Points[0].y, 10, 1e-9);

  TestWriter ew(true, true);
  ew.Begin();
  ew.fdsDrawEllipse(OdGePoint2d(10, 10), 4, 2, 0, 6.283185, 1.570796, Cont, 1, true, 0, 0);
  ASSERT_EQ(ew.Model().CurrentColorGroup()->Ellipses.size(), 1u);
  EXPECT_EQ(ew.Model().CurrentColorGroup()->Ellipses[0].Type, 5);
  EXPECT_NEAR(ew.Model().CurrentColorGroup()->Ellipses[0].Rotation, 90, 1e-3);
}

TEST_F(ModelTest, Polylines) {
  TestWriter w;
  w.Begin();
  w.Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  w.Polyline({{0, 0}, {10, 0}, {0, 0}});
  w.Polyline({{5, 5}});  // one point: nothing
  w.Polyline({{0, 0}, {0.00001, 0}, {5, 0}, {5, 0.00002}});
  auto& p = w.Model().CurrentColorGroup()->Polylines;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_TRUE(p[0].IsClosed);
  EXPECT_FALSE(p[1].IsClosed);
  // Points closer than 0.0001 are dropped, but the path ends at its true end.
  ASSERT_EQ(p[2].PointCount, 3);
  EXPECT_EQ(p[2].Points[2].y, 0.00002);

  // The first vertex grows the extents like the others.
  TestWriter v;
  v.Begin();
  v.Polyline({{-50, -40}, {10, 10}});
  EXPECT_EQ(v.DrawingExtents.minPoint().x, -50);
  EXPECT_EQ(v.OutputExtents.minPoint().y, -40);

  // Filled outlines go to the fills; viewport outlines are remembered as boxes.
  w.SetCurrentEntityClass("AcDbViewport");
  w.Polyline({{1, 1}, {4, 1}, {4, 3}, {1, 3}, {1, 1}}, true);
  EXPECT_EQ(w.Model().CurrentColorGroup()->Fills.size(), 1u);
  ASSERT_EQ(w.ViewportOutlines.size(), 1u);
  EXPECT_EQ(w.ViewportOutlines[0].MaxX, 4);
}

TEST_F(ModelTest, ExtentsCalculationLayer) {
  TestWriter w;
  w.Begin("V", "fdsextentscalculation", 3);
  const Extents2d before = w.ExtentsCalculationBox;
  w.Line(100, 100, 200, 200);
  EXPECT_EQ(w.ExtentsCalculationBox.maxPoint().x, before.maxPoint().x);
  w.SetColor(2);
  w.Line(100, 100, 200, 200);
  EXPECT_EQ(w.ExtentsCalculationBox.maxPoint().x, 200);
  EXPECT_TRUE(w.Model().CurrentView()->Layers.empty());
}

TEST_F(ModelTest, FilingByLayerAndColour) {
  TestWriter w;
  w.Begin("V", "Walls", 1);
  w.Line(0, 0, 1, 0);
  w.Line(0, 1, 1, 1);
  w.SetColor(2);
  w.Line(0, 2, 1, 2);
  w.SetColor(1);
  w.Line(0, 3, 1, 3);
  ASSERT_EQ(w.Model().CurrentView()->Layers.size(), 1u);
  auto& groups = w.Model().CurrentView()->Layers.front().ColorGroups;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups.front().ColorIndex, 1);
  EXPECT_EQ(groups.front().Lines.size(), 3u);

  // Another letter case in the same colour goes on with the filing of walls.
  w.SetCurrentLayerName(OdString("walls"));
  w.Line(0, 4, 1, 4);
  EXPECT_EQ(w.Model().CurrentView()->Layers.size(), 1u);
  w.SetColor(3);
  w.Line(0, 5, 1, 5);
  EXPECT_EQ(w.Model().CurrentView()->Layers.size(), 2u);

  // An empty layer name files under "0"; colour -1 is filed as 7.
  w.SetCurrentLayerName(OdString());
  w.CurrentColorIndex = -1;
  w.Line(0, 6, 1, 6);
  EXPECT_EQ(w.Model().CurrentView()->Layers.back().Name, OdString("0"));
  EXPECT_EQ(w.Model().CurrentView()->Layers.back().ColorGroups.front().ColorIndex, 7);
}

TEST_F(ModelTest, NodeLayersAreNotFiled) {
  TestWriter w;
  w.Begin("V", "NODE_R101", 1);
  // The node layer is the first of the view: there is no colour group, and nothing fails.
  w.Line(0, 0, 10, 10);
  w.Polyline({{0, 0}, {1, 0}, {1, 1}});
  w.fdsDrawCircle(OdGePoint2d(0, 0), 3, false, Cont, 1, true, 0, 0);
  w.fdsDrawArc(OdGePoint2d(0, 0), 3, 0, 90, Cont, 1, true, 0, 0);
  w.fdsDrawEllipse(OdGePoint2d(0, 0), 3, 2, 0, 6.28, 0, Cont, 1, true, 0, 0);
  w.Text("101", 1, 1);
  w.fdsDrawEmbeddedImage("x.png", 10, 10, 0, 0, 10, 10, {}, false, 0);
  EXPECT_TRUE(w.Model().CurrentView()->Layers.empty());
  EXPECT_TRUE(w.InNodeLayer);
  EXPECT_EQ(w.NodeId, OdString("R101"));
  w.Layer("NODE_1", 1);
  w.Line(0, 0, 20, 20);
  EXPECT_EQ(w.NodeId, OdString("NODE_1"));
  w.Layer("A", 1);
  w.Line(0, 0, 30, 30);
  EXPECT_FALSE(w.InNodeLayer);
  EXPECT_EQ(w.Model().CurrentView()->Layers.size(), 1u);
  EXPECT_EQ(w.NodeList.size(), 2u);
}

TEST_F(ModelTest, GroupsAndHyperlinks) {
  TestWriter w;
  w.Begin("V", "A", 1);
  w.Line(0, 0, 1, 0);
  const ColorGroupRecord* outer = w.Model().CurrentColorGroup();
  w.BeginGroup(OdString("DOOR"), false);
  EXPECT_EQ(w.fdsDrawPoint(OdGePoint2d(5, 6), true), 0);
  EXPECT_EQ(w.fdsDrawPoint(OdGePoint2d(7, 8), false), 1);
  w.Line(0, 1, 1, 1);
  ASSERT_EQ(w.Model().CurrentView()->Groups.size(), 1u);
  const GroupRecord& g = w.Model().CurrentView()->Groups.front();
  EXPECT_TRUE(g.HasInsertionPoint);
  EXPECT_EQ(g.InsertionPoint.x, 5);
  EXPECT_EQ(g.Layers.size(), 1u);
  ASSERT_EQ(g.Layers.front().ColorGroups.size(), 1u);
  EXPECT_EQ(g.Layers.front().ColorGroups.front().Points, PointList{OdGePoint2d(5, 6)});
  w.EndGroup(OdString("DOOR"));
  EXPECT_EQ(w.Model().CurrentColorGroup(), outer);
  EXPECT_FALSE(w.Model().InGroup());
  w.Line(0, 2, 1, 2);
  EXPECT_EQ(outer->Lines.size(), 2u);
  // A kept point outside a group is drawn in the current colour group; a point not kept is not.
  EXPECT_EQ(w.fdsDrawPoint(OdGePoint2d(1, 1), true), 0);
  EXPECT_EQ(w.fdsDrawPoint(OdGePoint2d(2, 2), false), 1);
  EXPECT_EQ(outer->Points, PointList{OdGePoint2d(1, 1)});
  EXPECT_EQ(g.InsertionPoint.x, 5);

  w.SetHyperlink(OdString(L"http://x/\u00e9"), OdString("text"), 1);
  w.Line(0, 3, 1, 3);
  w.ClearHyperlink();
  w.Line(0, 4, 1, 4);
  EXPECT_EQ(outer->Lines[2].Hyperlink, "http://x/\\u00E9");
  EXPECT_EQ(outer->Lines[3].Hyperlink, "");
}
