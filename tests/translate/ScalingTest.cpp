// Fitting a view onto the page, paper sizes and releasing the model.
#include <cmath>

#include "tests/translate/TestWriter.h"

namespace {

// A known drawing: a 200 x 200 square with a line, an arc, a circle, a text and a point.
void DrawSquare(TestWriter& w) {
  w.Begin("ModelSpace", "Walls", 1);
  w.Polyline({{0, 0}, {200, 0}, {200, 200}, {0, 200}, {0, 0}});
  w.Line(100, 100, 150, 100);
  w.fdsDrawArc(OdGePoint2d(100, 100), 20, 30, 60, OdString("CONTINUOUS"), 1, true, 0, 0);
  w.fdsDrawCircle(OdGePoint2d(50, 50), 10, false, OdString("CONTINUOUS"), 1, true, 0, 0);
  w.Text("101", 20, 20, 5);
  w.EditModel().AddPoint(OdGePoint2d(200, 200));
  // The extents are reported after the drawing and before the save, which is what stores them in
  // the view.
  w.SetDrawingExtents(0, 0, 200, 200);
  w.SaveViewSettings();
}

void ExpectFinite(const ViewRecord& v) {
  // A width or height of zero could bring in a division by zero; its infinity or NaN would spread
  // to the coordinates checked here.
  for (double d : {v.DrawingBox.MinX, v.DrawingBox.MinY, v.DrawingBox.MaxX, v.DrawingBox.MaxY})
    EXPECT_TRUE(std::isfinite(d));
  for (const LayerRecord& l : v.Layers)
    for (const ColorGroupRecord& g : l.ColorGroups) {
      for (const PolylineRecord& p : g.Polylines)
        for (const OdGePoint2d& q : p.Points) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
      for (const LineRecord& line : g.Lines)
        EXPECT_TRUE(std::isfinite(line.Start.x) && std::isfinite(line.End.y));
    }
}

}  // namespace

TEST_F(ModelTest, KnownDrawingIsScaledOntoThePageCentred) {
  TestWriter w;  // page 1000 x 500
  DrawSquare(w);
  // False means success: the result is the writer's failure flag.
  EXPECT_FALSE(w.ScaleAndOutputDrawing(false));
  EXPECT_EQ(w.OutputCalls, 1);
  const ViewRecord& v = w.Model().Views()[0];
  // s = min(1000/200, 500/200) = 2.5: the frame (250,0)-(750,500) is centred and inside the page.
  EXPECT_DOUBLE_EQ(v.DrawingBox.MinX, 250);
  EXPECT_DOUBLE_EQ(v.DrawingBox.MinY, 0);
  EXPECT_DOUBLE_EQ(v.DrawingBox.MaxX, 750);
  EXPECT_DOUBLE_EQ(v.DrawingBox.MaxY, 500);
  EXPECT_DOUBLE_EQ(v.OutputBox.MaxX, 750);
  EXPECT_DOUBLE_EQ(w.OutputExtents.maxPoint().x, 750);
  const ColorGroupRecord& g = v.Layers.front().ColorGroups.front();
  EXPECT_DOUBLE_EQ(g.Lines[0].Start.x, 500);  // (100, 100) -> (500, 250)
  // The left margin is (1000 - 200 * 2.5) / 2 = 250, so x = 100 * 2.5 + 250 = 500. In height the
  // drawing fills the page, so y has no margin: 100 * 2.5 = 250.
  EXPECT_DOUBLE_EQ(g.Lines[0].Start.y, 250);
  for (const OdGePoint2d& p : g.Polylines[0].Points) {
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, 1000);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.y, 500);
  }
  EXPECT_DOUBLE_EQ(g.Polylines[0].Points[2].y, 500);  // the top stays on top: y is never inverted
  // Lengths take the scale without the margin: the arc radius goes from 20 to 50, the circle
  // radius from 10 to 25 and the text height from 5 to 12.5. Angles stay as they are.
  EXPECT_DOUBLE_EQ(g.Arcs[0].Radius, 50);
  EXPECT_EQ(g.Arcs[0].StartAngle, 30);
  EXPECT_DOUBLE_EQ(g.Ellipses[0].RadiusX, 25);
  EXPECT_EQ(g.Ellipses[0].Type, 4);
  EXPECT_DOUBLE_EQ(g.FontGroups[0].Height, 12.5);
  // A position takes both scale and margin: 20 * 2.5 + 250 = 300.
  EXPECT_DOUBLE_EQ(g.FontGroups[0].Texts[0].Position.x, 300);
  EXPECT_DOUBLE_EQ(g.Points[0].x, 750);
  EXPECT_DOUBLE_EQ(w.LineWidthScaleFactor, 2.5);
  EXPECT_DOUBLE_EQ(w.Drawn.AutoCalibration, 2.5);

  w.GarbageCollection();
  EXPECT_TRUE(w.Model().Views().empty());
  EXPECT_EQ(w.Model().CurrentView(), nullptr);
  w.GarbageCollection();  // harmless twice
  // Releasing the model also resets the drawing state: the colour goes back to 7 after the drawing
  // in colour 1.
  EXPECT_EQ(w.CurrentColorIndex, 7);
}

TEST_F(ModelTest, HugeAndDegenerateExtents) {
  {
    TestWriter w;
    w.Begin();
    // The box is put straight into the view. An ordinary fit of 3e20 x 10 would flatten it to a
    // line at half height, with MaxY near 250; a MaxY of 500 shows that the whole page is taken as
    // the frame instead.
    w.EditModel().EditCurrentView()->DrawingBox.Set(0, 0, 3e20, 10);
    w.ScaleAndOutputDrawing(false);
    EXPECT_DOUBLE_EQ(w.Model().Views()[0].DrawingBox.MinX, 0);
    EXPECT_DOUBLE_EQ(w.Model().Views()[0].DrawingBox.MaxX, 1000);
    EXPECT_DOUBLE_EQ(w.Model().Views()[0].DrawingBox.MaxY, 500);
  }
  {
    // A single point: no width and no height. It lands in the page centre, nothing is infinite.
    TestWriter w;
    w.Begin();
    // Both points are the same, so neither side can give a scale by division.
    w.Polyline({{7, 7}, {7, 7}});
    w.SaveViewSettings();  // no reported extents: zeros
    w.ScaleAndOutputDrawing(false);
    ExpectFinite(w.Model().Views()[0]);
    const OdGePoint2d& p = w.Model().Views()[0].Layers.front().ColorGroups.front().Polylines[0].Points[0];
    EXPECT_DOUBLE_EQ(p.x, 500);
    EXPECT_DOUBLE_EQ(p.y, 250);
    EXPECT_TRUE(std::isfinite(w.LineWidthScaleFactor));
  }
  {
    // A horizontal line: no height; the width decides the scale.
    TestWriter w;
    w.Begin();
    // The scale is 1000 / 100 = 10. The zero height is left out of the choice and just centres the
    // line, at y = 500 / 2.
    w.Line(0, 10, 100, 10);
    w.SaveViewSettings();
    w.ScaleAndOutputDrawing(false);
    ExpectFinite(w.Model().Views()[0]);
    const LineRecord& l = w.Model().Views()[0].Layers.front().ColorGroups.front().Lines[0];
    EXPECT_DOUBLE_EQ(l.Start.x, 0);
    EXPECT_DOUBLE_EQ(l.End.x, 1000);
    EXPECT_DOUBLE_EQ(l.Start.y, 250);
  }
  {
    // An empty view: the whole page is its frame.
    TestWriter w;
    w.Begin();
    w.SaveViewSettings();
    w.ScaleAndOutputDrawing(false);
    ExpectFinite(w.Model().Views()[0]);
    EXPECT_DOUBLE_EQ(w.Model().Views()[0].DrawingBox.MaxX, 1000);
    EXPECT_DOUBLE_EQ(w.Model().Views()[0].DrawingBox.MaxY, 500);
    // The page frame has replaced the missing extents, so the view no longer counts as empty after
    // scaling.
    EXPECT_FALSE(w.IsViewExtentsEmpty(w.Model().Views()[0]));
  }
}

TEST_F(ModelTest, TextNodesAreMappedOnceWithTheirOwnView) {
  TestWriter w;
  DrawSquare(w);
  TextNode node(OdString("N1"), 100, 100);
  w.fdsDefineTextNode(node);
  w.ScaleAndOutputDrawing(false);
  // The node list is kept outside the model, so the mapped node outlives the release of the views.
  w.GarbageCollection();
  EXPECT_DOUBLE_EQ(w.TextNodeList.back().Corner1.x, 500);
  // A second view scales its own content; the node of the first view stays where it is.
  w.ResetView();
  w.DefineView(OdString("Layout1"), 3);
  // This view has the scale 500 / 10 = 50 and a left margin of 250. Mapping the old node again
  // would move its x from 500 to 500 * 50 + 250 = 25250.
  w.Line(0, 0, 10, 10);
  w.SaveViewSettings();
  w.ScaleAndOutputDrawing(false);
  EXPECT_DOUBLE_EQ(w.TextNodeList.back().Corner1.x, 500);
  EXPECT_DOUBLE_EQ(w.TextNodeList.back().Corner1.y, 250);
}

TEST_F(ModelTest, AutoCalibrationTakesTheFirstViewOnly) {
  TestWriter w;
  DrawSquare(w);
  w.DefineView(OdString("Second"), 3);
  // The second view alone would give a scale of 50; the calibration must stay at the 2.5 of the
  // first.
  w.Line(0, 0, 10, 10);
  w.SaveViewSettings();
  w.ScaleAndOutputDrawing(false);
  EXPECT_DOUBLE_EQ(w.Drawn.AutoCalibration, 2.5);
  w.OutputResult = 1;
  EXPECT_TRUE(w.ScaleAndOutputDrawing(false));  // the writer's failure reaches the engine
}

TEST_F(ModelTest, PaperSizes) {
  double w = -1, h = -1;
  EXPECT_EQ(TRANS_BASE2::CalculatePaperSize(10, FileFormat::Pdf, 0, 0, w, h), 1);
  // The PDF size is in points, 72 to an inch of 25.4 mm: 210 * 72 / 25.4 is about 595.28, and 297
  // mm gives about 841.89. The SVG size of the same code, at the end of this test, stays in
  // millimetres.
  EXPECT_NEAR(w, 595.2755905511812, 1e-9);
  EXPECT_NEAR(h, 841.8897637795277, 1e-9);
  EXPECT_EQ(TRANS_BASE2::CalculatePaperSize(1, FileFormat::Svg, 0, 1, w, h), 1);
  EXPECT_EQ(w, 11);
  EXPECT_EQ(h, 8.5);
  // An unknown code returns 0 and leaves the outputs alone, so the -1 set before each call must
  // still be there.
  for (int code : {0, 19, -3}) {
    w = h = -1;
    EXPECT_EQ(TRANS_BASE2::CalculatePaperSize(code, FileFormat::Svg, 0, 0, w, h), 0);
    EXPECT_EQ(w, -1);
  }
  TestWriter writer;
  writer.Begin();
  writer.Line(0, 0, 100, 100);  // square: landscape
  // With -1 the orientation is taken from the shape of the drawing, so the long side, 297, becomes
  // the width here.
  writer.SetOrientation(-1);
  writer.SetPaperSize(10);
  writer.FixPaperSize(w, h);
  EXPECT_EQ(w, 297);
  EXPECT_EQ(h, 210);
}

TEST_F(ModelTest, EmptyViewMarker) {
  TestWriter w;
  w.SetPageWidth(3000);
  w.SetPageHeight(5000);
  w.SetDefaultFont(OdAnsiString("ARIAL"));
  w.Begin();
  w.MarkEmptyView();
  LayerRecord* layer = w.FindLayer("0");
  // A fatal check, because the pointer is used on the next line.
  ASSERT_NE(layer, nullptr);
  const ColorGroupRecord& g = layer->ColorGroups.back();
  EXPECT_EQ(g.ColorIndex, 14);
  ASSERT_EQ(g.Polylines.size(), 1u);
  // A closed rectangle has five points, the first one repeated.
  EXPECT_EQ(g.Polylines[0].PointCount, 5);
  ASSERT_EQ(g.FontGroups.size(), 1u);
  EXPECT_EQ(g.FontGroups[0].Texts[0].Text, OdString("Empty View"));
}
