// Drawings vectorized by the kit through the device into the writer's drawing model: each kind
// of primitive arrives as the records it should become, on its layer, in its colour and width.
#include "tests/device/DrawingSupport.h"

namespace {

// Converts one or a few entities per test and checks the kind, layer, colour and size of the
// records the Writer holds. The records outlast the device, so most tests drop the device that
// convert returns and read Filed(Writer) afterwards. The device also changes the drawing in memory
// while it draws, for example hatch spacings, polyline widths and layer weights, so several tests
// reopen the entity or layer to check that too. Options changed for a conversion must be set
// before it.
class EndToEnd : public DeviceTest {
 protected:
  TestDrawing D;
};

}  // namespace

TEST_F(EndToEnd, LinesArriveOnTheirLayerInTheirColour) {
  OdDbObjectId walls = D.addLayer(L"WALLS", 5);
  D.line(0, 0, 100, 0, walls);
  OdDbLinePtr red = OdDbLine::createObject();
  red->setStartPoint(P(0, 10));
  red->setEndPoint(P(100, 10));
  red->setColorIndex(1);
  D.append(D.model(), red);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), 2u);
  EXPECT_EQ(m.lines[0].layer, "WALLS");
  // The line has no colour of its own, so it takes colour 5 from its layer.
  EXPECT_EQ(m.lines[0].color, 5);
  EXPECT_EQ(m.lines[0].record.Start, OdGePoint2d(0, 0));
  EXPECT_EQ(m.lines[0].record.End, OdGePoint2d(100, 0));
  // No layer was set, so the line is on layer "0", and its own colour 1 counts.
  EXPECT_EQ(m.lines[1].layer, "0");
  EXPECT_EQ(m.lines[1].color, 1);
  EXPECT_FALSE(m.lines[0].record.Handle.empty());
}

TEST_F(EndToEnd, CirclesArcsAndEllipses) {
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(10, 10));
  c->setRadius(5);
  D.append(D.model(), c);
  OdDbArcPtr a = OdDbArc::createObject();
  a->setCenter(P(50, 10));
  a->setRadius(5);
  a->setStartAngle(0);
  a->setEndAngle(OdaPI2);
  D.append(D.model(), a);
  OdDbEllipsePtr e = OdDbEllipse::createObject();
  // The long half-axis is 8 and the ratio 0.5, which makes the short one 4.
  e->set(P(100, 10), OdGeVector3d::kZAxis, OdGeVector3d(8, 0, 0), 0.5);
  D.append(D.model(), e);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.arcs.size(), 1u);
  // The drawing holds angles in radians and the record in degrees: a quarter turn is filed as 90.
  EXPECT_NEAR(m.arcs[0].record.EndAngle - m.arcs[0].record.StartAngle, 90, 1e-6);
  // Circles are filed among the ellipses, so the circle comes first and the ellipse second.
  ASSERT_EQ(m.ellipses.size(), 2u);
  EXPECT_NEAR(m.ellipses[0].record.RadiusX, 5, 1e-9);
  // Type 5 is a true ellipse; one with equal axes is filed as type 4, as a later test shows.
  EXPECT_EQ(m.ellipses[1].record.Type, 5);
  EXPECT_NEAR(m.ellipses[1].record.RadiusX, 8, 1e-9);
  EXPECT_NEAR(m.ellipses[1].record.RadiusY, 4, 1e-9);
}

#include "kit/db/DbHatch.h"

namespace {

// Appends a hatch with one outer loop to model space. The corners are joined by straight edges,
// since no bulges are given, and the first corner need not be repeated at the end. A null layer
// leaves the hatch on the default one.
OdDbObjectId Hatch(TestDrawing& d, const std::vector<OdGePoint2d>& corners, int color, const wchar_t* pattern = L"SOLID",
                   OdDbObjectId layer = OdDbObjectId()) {
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->setPattern(OdDbHatch::kPreDefined, OdString(pattern));
  OdGePoint2dArray v;
  for (const auto& c : corners) v.append(c);
  h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, v, OdGeDoubleArray());
  h->setColorIndex(static_cast<OdUInt16>(color));
  if (!layer.isNull()) h->setLayer(layer);
  return d.append(d.model(), h);
}

}  // namespace

TEST_F(EndToEnd, SolidHatchBecomesOneFilledOutline) {
  OdDbObjectId layer = D.addLayer(L"FLOOR", 3);
  // Colour index 256 means by layer, so the fill must arrive in the layer's colour 3.
  OdDbObjectId id = Hatch(D, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, 256, L"SOLID", layer);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.polylines.size(), 1u);
  const FiledPolyline& fill = m.polylines[0];
  EXPECT_TRUE(fill.fill);
  EXPECT_EQ(fill.layer, "FLOOR");
  EXPECT_EQ(fill.color, 3);
  EXPECT_EQ(fill.record.FillOpacity, 1.0);
  EXPECT_EQ(fill.record.OutlineMode, 1);
  EXPECT_EQ(fill.record.Points.front(), OdGePoint2d(0, 0));
  // The loop was given as four corners; the outline is closed by repeating the first one.
  EXPECT_EQ(fill.record.Points.back(), OdGePoint2d(0, 0));
  // The outline carries the hatch's handle.
  OdDbObjectPtr hatch = id.openObject();
  EXPECT_EQ(fill.record.Handle, Narrow(hatch->getDbHandle().ascii()));
  // The layer's default weight became the thinnest one.
  OdDbLayerTableRecordPtr rec = layer.safeOpenObject();
  EXPECT_EQ(rec->lineWeight(), OdDb::kLnWt013);
}

TEST_F(EndToEnd, TrueColourHatchesAndMirroredBoundaries) {
  OdDbHatchPtr black = OdDbHatch::createObject();
  black->setPattern(OdDbHatch::kPreDefined, OdString("SOLID"));
  OdGePoint2dArray v;
  v.append(OdGePoint2d(0, 0));
  v.append(OdGePoint2d(4, 0));
  v.append(OdGePoint2d(4, 4));
  black->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, v, OdGeDoubleArray());
  OdCmColor c;
  c.setRGB(0, 0, 0);
  black->setColor(c);
  // The corners are in the hatch's own plane. With the normal pointing down, the x axis of that
  // plane runs the other way, so the corner (4, 0) lies at (-4, 0) in the drawing.
  black->setNormal(OdGeVector3d(0, 0, -1));
  D.append(D.model(), black);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.polylines.size(), 1u);
  EXPECT_EQ(m.polylines[0].color, 7);  // black true colour is output as colour 7
  // Starts above any x in the outline, so the first point replaces it.
  double minX = 1e9;
  for (const auto& p : m.polylines[0].record.Points) minX = std::min(minX, p.x);
  EXPECT_EQ(minX, -4);  // the boundary mirrored in x
}

TEST_F(EndToEnd, PatternHatchIsLeftToTheKit) {
  const OdDbObjectId id = Hatch(D, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, 1, L"ANSI31");
  {
    OdDbHatchPtr h = id.safeOpenObject(OdDb::kForWrite);
    // The hatch becomes user-defined, so its lines follow the spacing set next and not a named
    // pattern.
    h->setPattern(OdDbHatch::kUserDefined, OdString("_USER"));
    h->setPatternSpace(0.5);
  }
  // The option is set back right after the conversion, so that it affects nothing else.
  Options.HatchScale = 2;
  D.convert(Writer);
  Options.HatchScale = 1;
  // No filled outline of the device's own; the kit draws the pattern's lines.
  const FiledModel m = Filed(Writer);
  for (const auto& p : m.polylines) EXPECT_FALSE(p.fill);
  // The pattern may arrive as lines or as polylines, so both are counted together.
  EXPECT_GT(m.lines.size() + m.polylines.size(), 3u);
  for (const auto& l : m.lines) EXPECT_EQ(l.color, 1);
  OdDbHatchPtr h = id.safeOpenObject();
  // The spacing of 0.5 times the scale of 2 is stored in the hatch itself, so a second conversion
  // would start from 1.0.
  EXPECT_NEAR(h->patternSpace(), 1.0, 1e-12);  // scaled by the hatch scale option
  EXPECT_EQ(Writer.HatchDepth, 0);  // counted up and down again
}

TEST_F(EndToEnd, WidePolylinesAndDonuts) {
  OdDbPolylinePtr wide = OdDbPolyline::createObject();
  wide->addVertexAt(0, OdGePoint2d(0, 0));
  wide->addVertexAt(1, OdGePoint2d(50, 0));
  wide->addVertexAt(2, OdGePoint2d(50, 50));
  wide->setConstantWidth(2);
  D.append(D.model(), wide);
  OdDbPolylinePtr donut = OdDbPolyline::createObject();
  // A bulge of 1 is a half circle. Two of them between x 100 and 110 make a full circle of radius
  // 5 about x 105.
  donut->addVertexAt(0, OdGePoint2d(100, 0), 1.0);
  donut->addVertexAt(1, OdGePoint2d(110, 0), 1.0);
  donut->setClosed(true);
  donut->setConstantWidth(2);
  D.append(D.model(), donut);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  // Only the open polyline is filed as a polyline; the donut goes to the ellipses.
  ASSERT_EQ(m.polylines.size(), 1u);
  EXPECT_GT(m.polylines[0].record.LineWidth, 0);
  EXPECT_FALSE(m.polylines[0].fill);
  ASSERT_EQ(m.ellipses.size(), 1u);
  // Half of the width lies outside the circle: 5 + 1 = 6.
  EXPECT_NEAR(m.ellipses[0].record.RadiusX, 6, 1e-9);  // width 2 about a radius of 5
  EXPECT_NEAR(m.ellipses[0].record.Center.x, 105, 1e-9);
  EXPECT_FALSE(m.ellipses[0].record.IsFilled);  // a hole of radius 4: stroked
  // The drawing in memory lost the constant width; the writer draws it as a stroke.
  EXPECT_EQ(wide->getConstantWidth(), 0);
}

TEST_F(EndToEnd, DonutWithASmallHoleIsAFilledDisc) {
  OdDbPolylinePtr donut = OdDbPolyline::createObject();
  donut->addVertexAt(0, OdGePoint2d(0, 0), 1.0);
  donut->addVertexAt(1, OdGePoint2d(10, 0), 1.0);
  donut->setClosed(true);
  // Half the width is 4.75, so the ring reaches from 0.25 to 9.75 about the centre. With so small
  // a hole it is filed as a filled disc of the outer radius, where the donut with a hole of 4 is
  // stroked.
  donut->setConstantWidth(9.5);
  D.append(D.model(), donut);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.ellipses.size(), 1u);
  EXPECT_TRUE(m.ellipses[0].record.IsFilled);
  EXPECT_NEAR(m.ellipses[0].record.RadiusX, 9.75, 1e-9);
}

TEST_F(EndToEnd, SolidsAreFilled) {
  OdDbSolidPtr s = OdDbSolid::createObject();
  s->setPointAt(0, P(0, 0));
  s->setPointAt(1, P(10, 0));
  // A solid takes its third and fourth points crosswise: the outline runs through points 0, 1, 3
  // and 2, so this order gives a square and not a bow tie.
  s->setPointAt(2, P(0, 10));
  s->setPointAt(3, P(10, 10));
  s->setColorIndex(2);
  D.append(D.model(), s);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.polylines.size(), 1u);
  EXPECT_TRUE(m.polylines[0].fill);
  EXPECT_EQ(m.polylines[0].color, 2);
}

TEST_F(EndToEnd, FullCircleEllipseBecomesACircle) {
  OdDbEllipsePtr e = OdDbEllipse::createObject();
  // A ratio of 1 makes both axes 3 long, so the ellipse is filed as type 4, a circle.
  e->set(P(10, 10), OdGeVector3d::kZAxis, OdGeVector3d(3, 0, 0), 1.0);
  e->setColorIndex(4);
  D.append(D.model(), e);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.ellipses.size(), 1u);
  EXPECT_EQ(m.ellipses[0].record.Type, 4);
  EXPECT_NEAR(m.ellipses[0].record.RadiusX, 3, 1e-9);
  EXPECT_EQ(m.ellipses[0].color, 4);
}

TEST_F(EndToEnd, DashedLinesAreDrawnWholeWithTheirLineType) {
  OdDbObjectId dashed = D.addLinetype(L"DASHED", {5, -2});
  // The line type is needed twice under one name: in the drawing, for the entity to refer to, and
  // in the Writer's definitions, which hold the dashes it draws.
  Writer.EditFacts().LineTypeDefinitions.push_back({OdString("DASHED"), {5, -2}, false, false});
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(P(0, 0));
  l->setEndPoint(P(100, 0));
  l->setLinetype(dashed);
  OdDbObjectId id = D.append(D.model(), l);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), 1u);  // one unbroken line; the writer draws the dashes
  EXPECT_EQ(Narrow(m.lines[0].record.LinetypeName), "DASHED");
  EXPECT_FALSE(m.lines[0].record.IsContinuous);
  OdDbEntityPtr after = id.safeOpenObject();
  EXPECT_EQ(after->linetypeId(), dashed);  // the drawing keeps its own line type
  // The name of the line type is noted once as used.
  ASSERT_EQ(Writer.Findings.UsedLineTypeNames.size(), 1u);
}

TEST_F(EndToEnd, TextsAndMTextLinesWithTheirFonts) {
  OdDbTextPtr t = OdDbText::createObject();
  t->setTextString(OdString("Room 101"));
  t->setPosition(P(10, 10));
  t->setHeight(2.5);
  D.append(D.model(), t);
  OdDbMTextPtr mt = OdDbMText::createObject();
  // In the contents of a multi-line text, \P starts a new paragraph. The two lines are filed as
  // two texts, which makes three with the single-line one.
  mt->setContents(OdString("First line\\PSecond line"));
  mt->setLocation(P(10, 50));
  mt->setTextHeight(2);
  D.append(D.model(), mt);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.texts.size(), 3u);
  EXPECT_EQ(Narrow(m.texts[0].record.Text), "Room 101");
  EXPECT_EQ(Narrow(m.texts[1].record.Text), "First line");
  EXPECT_EQ(Narrow(m.texts[2].record.Text), "Second line");
  for (const FiledText& text : m.texts) {
    EXPECT_FALSE(text.font.empty());
    EXPECT_GT(text.height, 0);
  }
  // Lines run downwards, so the first has the greater y.
  EXPECT_GT(m.texts[1].record.Position.y, m.texts[2].record.Position.y);
  EXPECT_FALSE(Writer.Drawn.TextMode);
}
TEST_F(EndToEnd, TextStylesNameTheirFaces) {
  // A TrueType style names its typeface's font; an SHX style its shape font file.
  OdDbTextStyleTablePtr styles = D.db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
  OdDbTextStyleTableRecordPtr sans = OdDbTextStyleTableRecord::createObject();
  sans->setName(OdString("Sans"));
  sans->setFont(OdString("DejaVu Sans"), false, false, 0, 0);
  // The typeface and the file are set apart, as the test must show which of the two names the
  // font.
  sans->setFileName(OdString("DejaVuSans.ttf"));
  OdDbObjectId sansId = styles->add(sans);
  OdDbTextPtr t = OdDbText::createObject();
  t->setTextString(OdString("TrueType"));
  t->setHeight(2);
  t->setTextStyle(sansId);
  D.append(D.model(), t);
  OdGsDevicePtr device = D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.texts.size(), 1u);
  // The font is named after the file without its ending, so there is no space in it as there is in
  // the typeface.
  EXPECT_EQ(m.texts[0].font, "DejaVuSans");  // the file of the loaded font
  // The filed height is 1.4 times the text height in the drawing: 2 becomes 2.8.
  EXPECT_NEAR(m.texts[0].height, 1.4 * 2, 1e-9);
  EXPECT_NEAR(m.texts[0].record.WidthFactor, 0.95, 1e-9);
}
