// Vectorizing drawings built in code: what the recording device receives for each entity class,
// blocks and their attributes, line types, and a paper-space layout with viewports.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/kit_gs/DbTestSupport.h"
#include "kit/kernel/OdCharMapper.h"
#include "tests/kit_gs/PlotStyleFile.h"

using namespace dbtest;

TEST(DbVectorize, EntityClassesReachTheirOwnConveyorCalls) {
  Drawing d;
  // A bulged light-weight polyline: a straight segment, then a half circle.
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  pl->addVertexAt(0, OdGePoint2d(0, 0));
  pl->addVertexAt(1, OdGePoint2d(10, 0), 1.0);
  pl->addVertexAt(2, OdGePoint2d(10, 10));
  d.append(d.model(), pl);
  // An elliptical arc from parameter 0 to pi/2.
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  el->set(P(50, 0), OdGeVector3d::kZAxis, OdGeVector3d(4, 0, 0), 0.5, 0, OdaPI2);
  d.append(d.model(), el);
  // An arc from 0 to 90 degrees about -Z (clockwise seen from above).
  OdDbArcPtr arc = OdDbArc::createObject();
  arc->setCenter(P(0, 50));
  arc->setRadius(2);
  arc->setNormal(-OdGeVector3d::kZAxis);
  arc->setStartAngle(0);
  arc->setEndAngle(OdaPI2);
  d.append(d.model(), arc);

  auto prims = d.draw();
  auto plines = ofKind(prims, OdGsRecordedPrimitive::kPline);
  ASSERT_EQ(plines.size(), 1u);
  EXPECT_EQ(plines[0]->number, 3);
  auto ells = ofKind(prims, OdGsRecordedPrimitive::kEllipse);
  ASSERT_EQ(ells.size(), 1u);
  EXPECT_NEAR(ells[0]->radius, 4, 1e-12);
  EXPECT_NEAR(ells[0]->minorRadius, 2, 1e-12);
  EXPECT_NEAR(ells[0]->sweep, OdaPI2, 1e-12);
  EXPECT_TRUE(ells[0]->points[2].isEqualTo(P(50, 2), OdGeTol(1e-9)));
  auto arcs = ofKind(prims, OdGsRecordedPrimitive::kArc);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_NEAR(arcs[0]->normal.z, -1, 1e-12);
  // Angles about -Z run from the arbitrary axis of -Z, which is -X.
  EXPECT_TRUE(arcs[0]->points[1].isEqualTo(P(-2, 50), OdGeTol(1e-9)));
  EXPECT_TRUE(arcs[0]->points[2].isEqualTo(P(0, 52), OdGeTol(1e-9)));

  // Simplified, the half circle is a chain of points on the circle about (10, 5).
  auto simple = d.draw(true);
  auto lines = ofKind(simple, OdGsRecordedPrimitive::kPolyline);
  ASSERT_GE(lines.size(), 1u);
  int onArc = 0;
  for (const auto& p : lines[0]->points)
    if (std::fabs(p.distanceTo(P(10, 5)) - 5) < 1e-9 && p.x > 10 + 1e-9) ++onArc;
  EXPECT_GT(onArc, 10);
}

TEST(DbVectorize, RotatedMirroredBlockWithAttributesAndByBlockColour) {
  Drawing d;
  OdDbObjectId ins = d.addLayer(L"INS", 1);
  OdDbObjectId walls = d.addLayer(L"WALLS", 5);
  OdDbObjectId block = d.addBlock(L"B");
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(2, 0));
  c->setRadius(1);
  c->setColorIndex(0);  // by block, on layer 0
  d.append(block, c);
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(P(0, 0));
  l->setEndPoint(P(4, 0));
  l->setLayer(walls);
  d.append(block, l);
  OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
  ref->setBlockTableRecord(block);
  ref->setPosition(P(100, 100));
  ref->setRotation(OdaPI2);
  ref->setScaleFactors(OdGeScale3d(-1, 1, 1));
  ref->setColorIndex(3);
  ref->setLayer(ins);
  OdDbObjectId refId = d.append(d.model(), ref);
  OdDbBlockReferencePtr refW = refId.safeOpenObject(OdDb::kForWrite);
  OdDbAttributePtr att = OdDbAttribute::createObject();
  att->setTag(L"ROOM");
  att->setTextString(L"101");
  att->setPosition(P(100, 105));
  att->setHeight(2);
  att->setColorIndex(0);
  refW->appendAttribute(att);

  auto prims = d.draw();
  auto circles = ofKind(prims, OdGsRecordedPrimitive::kCircle);
  ASSERT_EQ(circles.size(), 1u);
  // Mirrored in x, then turned a quarter: (2, 0) -> (-2, 0) -> (0, -2), plus the position.
  EXPECT_TRUE(circles[0]->points[0].isEqualTo(P(100, 98), OdGeTol(1e-9)));
  EXPECT_NEAR(circles[0]->normal.z, -1, 1e-12);
  EXPECT_EQ(circles[0]->traits.color(), 3);       // by block: the reference's colour
  EXPECT_EQ(circles[0]->traits.layer(), ins.stub());  // layer 0 takes the reference's layer
  auto lines = ofKind(prims, OdGsRecordedPrimitive::kPolyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->traits.layer(), walls.stub());
  EXPECT_EQ(lines[0]->traits.color(), 5);
  EXPECT_TRUE(lines[0]->points[1].isEqualTo(P(100, 96), OdGeTol(1e-9)));
  auto texts = ofKind(prims, OdGsRecordedPrimitive::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, OdString(L"101"));
  EXPECT_EQ(texts[0]->traits.color(), 3);
  EXPECT_TRUE(texts[0]->points[0].isEqualTo(P(100, 105), OdGeTol(1e-9)));
  EXPECT_NEAR(texts[0]->textHeight, 2, 1e-12);

  // The reference's extents come from the same drawing: the circle and the line, turned.
  OdGeExtents3d e;
  ASSERT_EQ(refId.safeOpenObject()->isKindOf(OdDbEntity::desc()), true);
  OdDbEntityPtr refEnt = refId.safeOpenObject();
  ASSERT_EQ(refEnt->getGeomExtents(e), eOk);
  EXPECT_NEAR(e.minPoint().x, 99, 1e-9);
  EXPECT_NEAR(e.minPoint().y, 96, 1e-9);
  EXPECT_NEAR(e.maxPoint().y, 107, 0.5);  // the attribute text reaches above the block
}

// A reference in model space to an empty block B, with a visible attribute SEEN and an invisible
// one HIDDEN.
static void AddReferenceWithAttributes(Drawing& d) {
  OdDbObjectId block = d.addBlock(L"B");
  OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
  ref->setBlockTableRecord(block);
  OdDbObjectId refId = d.append(d.model(), ref);
  OdDbBlockReferencePtr refW = refId.safeOpenObject(OdDb::kForWrite);
  for (const wchar_t* value : {L"SEEN", L"HIDDEN"}) {
    OdDbAttributePtr att = OdDbAttribute::createObject();
    att->setTag(value);
    att->setTextString(value);
    att->setHeight(1);
    att->setInvisible(OdString(value) == L"HIDDEN");
    refW->appendAttribute(att);
  }
  refW = nullptr;
}

// Texts go through the text kit: an attribute definition shows its tag, a text whose normal is
// not of unit length sits where the unit normal puts it, and ATTMODE decides which attributes
// show (0 none, 1 the visible ones, 2 all).
TEST(DbVectorize, TextsAttributeDefinitionsAndAttributeModes) {
  struct Case {
    int attmode;
    std::vector<std::string> shown;  // sorted
  };
  for (const Case& c : std::vector<Case>{{0, {"NOTE", "TAG"}}, {1, {"NOTE", "SEEN", "TAG"}}, {2, {"HIDDEN", "NOTE", "SEEN", "TAG"}}}) {
    SCOPED_TRACE("ATTMODE " + std::to_string(c.attmode));
    Drawing d;
    d.db->headerVars().setInt("$ATTMODE", 70, c.attmode);
    OdDbAttributeDefinitionPtr def = OdDbAttributeDefinition::createObject();
    def->setTag(L"TAG");
    def->setTextString(L"default");
    def->setPosition(P(0, 10));
    def->setHeight(1);
    d.append(d.model(), def);
    OdDbTextPtr note = OdDbText::createObject();
    note->setTextString(L"NOTE");
    note->setPosition(P(5, 5));
    note->setHeight(1);
    note->setNormal(OdGeVector3d(0, 0, 3));
    d.append(d.model(), note);
    AddReferenceWithAttributes(d);

    auto prims = d.draw();
    std::vector<std::string> shown;
    for (const OdGsRecordedPrimitive* t : ofKind(prims, OdGsRecordedPrimitive::kText)) {
      shown.push_back(std::string(OdCharMapper::wideToUtf8(t->text)));
      if (t->text == L"NOTE") {
        EXPECT_TRUE(t->points[0].isEqualTo(P(5, 5), OdGeTol(1e-9)));
        EXPECT_NEAR(t->textHeight, 1, 1e-12);
      }
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, c.shown);
  }
}

// The drawing reads ATTMODE afresh whenever it changes after a drawing, however it is changed:
// by a setter, by replacing the variable's groups, or by editing the groups found in place.
TEST(DbVectorize, AttributeModeChangedAfterADrawingIsSeen) {
  Drawing d;
  AddReferenceWithAttributes(d);
  auto shown = [&d]() {
    auto prims = d.draw();
    return ofKind(prims, OdGsRecordedPrimitive::kText).size();
  };
  OdDbHeaderVars& vars = d.db->headerVars();
  vars.setInt("$ATTMODE", 70, 1);
  EXPECT_EQ(shown(), 1u);
  vars.setInt("$ATTMODE", 70, 2);
  EXPECT_EQ(shown(), 2u);
  vars.set("$ATTMODE", {OdDbDxfGroup::ofInt(70, 0)});
  EXPECT_EQ(shown(), 0u);
  ASSERT_NE(vars.find("$ATTMODE"), nullptr);
  vars.find("$ATTMODE")->groups = {OdDbDxfGroup::ofInt(70, 2)};
  EXPECT_EQ(shown(), 2u);
  vars.find("$ATTMODE")->groups.clear();  // no value: the default, the visible ones
  EXPECT_EQ(shown(), 1u);
}

TEST(DbVectorize, MultipleInsertDrawsBlockAndAttributesInEveryCell) {
  Drawing d;
  OdDbObjectId block = d.addBlock(L"FLAG");
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(0, 0));
  c->setRadius(1);
  d.append(block, c);
  OdDbMInsertBlockPtr grid = OdDbMInsertBlock::createObject();
  grid->setBlockTableRecord(block);
  grid->setPosition(P(10, 20));
  grid->setRotation(OdaPI2);
  grid->setRows(2);
  grid->setColumns(3);
  grid->setRowSpacing(5);
  grid->setColumnSpacing(7);
  OdDbObjectId gridId = d.append(d.model(), grid);
  OdDbBlockReferencePtr gridW = gridId.safeOpenObject(OdDb::kForWrite);
  OdDbAttributePtr att = OdDbAttribute::createObject();
  att->setTag(L"NAME");
  att->setTextString(L"Flag");
  att->setPosition(P(11, 20));  // beside the first cell
  att->setHeight(1);
  gridW->appendAttribute(att);

  auto prims = d.draw();
  // Turned a quarter, columns run along +Y and rows along -X.
  std::vector<OdGePoint3d> expected;
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 3; ++k) expected.push_back(P(10 - 5 * r, 20 + 7 * k));
  auto circles = ofKind(prims, OdGsRecordedPrimitive::kCircle);
  auto texts = ofKind(prims, OdGsRecordedPrimitive::kText);
  ASSERT_EQ(circles.size(), expected.size());
  ASSERT_EQ(texts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(circles[i]->points[0].isEqualTo(expected[i], OdGeTol(1e-9))) << i;
    EXPECT_EQ(texts[i]->text, OdString(L"Flag"));
    EXPECT_TRUE(texts[i]->points[0].isEqualTo(expected[i] + OdGeVector3d(1, 0, 0), OdGeTol(1e-9))) << i;
  }
}

TEST(DbVectorize, NestedBlocksComposeTheirTransforms) {
  Drawing d;
  OdDbObjectId inner = d.addBlock(L"INNER");
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(1, 0));
  c->setRadius(0.5);
  d.append(inner, c);
  OdDbObjectId outer = d.addBlock(L"OUTER");
  OdDbBlockReferencePtr r1 = OdDbBlockReference::createObject();
  r1->setBlockTableRecord(inner);
  r1->setPosition(P(10, 0));
  d.append(outer, r1);
  OdDbBlockReferencePtr r2 = OdDbBlockReference::createObject();
  r2->setBlockTableRecord(outer);
  r2->setPosition(P(0, 20));
  r2->setScaleFactors(OdGeScale3d(2));
  d.append(d.model(), r2);
  // A block that contains a reference to itself draws once and stops.
  OdDbObjectId loop = d.addBlock(L"LOOP");
  OdDbBlockReferencePtr self = OdDbBlockReference::createObject();
  self->setBlockTableRecord(loop);
  d.append(loop, self);
  OdDbLinePtr l = OdDbLine::createObject();
  l->setEndPoint(P(1, 1));
  d.append(loop, l);
  OdDbBlockReferencePtr r3 = OdDbBlockReference::createObject();
  r3->setBlockTableRecord(loop);
  d.append(d.model(), r3);

  auto prims = d.draw();
  auto circles = ofKind(prims, OdGsRecordedPrimitive::kCircle);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_TRUE(circles[0]->points[0].isEqualTo(P(22, 20), OdGeTol(1e-9)));
  EXPECT_NEAR(circles[0]->radius, 1.0, 1e-12);
  EXPECT_EQ(ofKind(prims, OdGsRecordedPrimitive::kPolyline).size(), 1u);
}

TEST(DbVectorize, DashedLineUsesTheLinetypeTableAndLtscale) {
  Drawing d;
  OdDbObjectId dashed = d.addLinetype(L"DASHED", {0.5, -0.25});
  d.db->setLTSCALE(2.0);
  OdDbLinePtr l = OdDbLine::createObject();
  l->setEndPoint(P(10, 0));
  l->setLinetype(dashed);
  d.append(d.model(), l);
  OdDbLinePtr byLayer = OdDbLine::createObject();
  byLayer->setStartPoint(P(0, 5));
  byLayer->setEndPoint(P(10, 5));
  d.append(d.model(), byLayer);  // layer 0's line type: continuous
  auto prims = d.draw();
  auto lines = ofKind(prims, OdGsRecordedPrimitive::kPolyline);
  ASSERT_EQ(lines.size(), 8u);  // 7 dashes of the first line, the second one whole
  EXPECT_NEAR(lines[1]->points[0].x, 1.5, 1e-12);
  EXPECT_EQ(lines[0]->traits.lineType(), dashed.stub());
  EXPECT_TRUE(lines.back()->points.last().isEqualTo(P(10, 5)));
}

TEST(DbVectorize, PaperLayoutWithTwoViewportsOfDifferentScale) {
  Drawing d;
  OdDbObjectId hidden = d.addLayer(L"HIDDEN_IN_ONE", 2);
  // Model space: a line on layer 0 and a circle on a layer one viewport freezes.
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(P(0, 0));
  l->setEndPoint(P(10, 0));
  d.append(d.model(), l);
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(5, 5));
  c->setRadius(1);
  c->setLayer(hidden);
  d.append(d.model(), c);

  OdDbObjectId paper = d.db->getPaperSpaceId();
  // The sheet (overall viewport) 0..300 x 0..200; then two viewports 100 x 100 on it, looking at
  // the model's 0..20 square (scale 5) and 0..40 square (scale 2.5).
  d.addViewport(P(150, 100), 300, 200, OdGePoint2d(150, 100), 200);
  d.addViewport(P(60, 100), 100, 100, OdGePoint2d(10, 0), 20);
  OdDbObjectId second = d.addViewport(P(200, 100), 100, 100, OdGePoint2d(20, 0), 40);
  {
    OdDbViewportPtr vp = second.safeOpenObject(OdDb::kForWrite);
    OdDbObjectIdArray ids;
    ids.append(hidden);
    vp->freezeLayersInViewport(ids);
  }
  OdDbBlockTableRecordPtr ps = paper.safeOpenObject();
  d.db->setTILEMODE(false);

  auto ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(d.db.get());
  auto dev = OdGsRecordingDevice::createObject();
  OdGsLayoutHelperPtr h = OdDbGsManager::setupLayoutViews(ps->getLayoutId(), dev.get(), ctx.get());
  ASSERT_EQ(dev->numViews(), 3);
  h->onSize(OdGsDCRect(0, 3000, 0, 2000));
  h->update();
  std::vector<const OdGsRecordedPrimitive*> byViewport[4];
  for (const auto& p : dev->primitives())
    if (p.viewportId < 4) byViewport[p.viewportId].push_back(&p);
  // The sheet draws the borders of the two viewports (not its own).
  ASSERT_EQ(byViewport[1].size(), 2u);
  // Viewport 2 at scale 5: the line from model (0, 0) to (10, 0) lies on the sheet from
  // (60 - 50, 100) to (60, 100); the circle (5, 5) r 1 at (35, 125) r 5.
  ASSERT_EQ(byViewport[2].size(), 2u);
  EXPECT_TRUE(byViewport[2][0]->points[0].isEqualTo(P(10, 100), OdGeTol(1e-6)));
  EXPECT_TRUE(byViewport[2][0]->points[1].isEqualTo(P(60, 100), OdGeTol(1e-6)));
  EXPECT_EQ(byViewport[2][1]->kind, OdGsRecordedPrimitive::kCircle);
  EXPECT_TRUE(byViewport[2][1]->points[0].isEqualTo(P(35, 125), OdGeTol(1e-6)));
  EXPECT_NEAR(byViewport[2][1]->radius, 5, 1e-9);
  // Viewport 3 at scale 2.5 freezes the circle's layer: only the line, from (150, 100) to (175, 100).
  ASSERT_EQ(byViewport[3].size(), 1u);
  EXPECT_TRUE(byViewport[3][0]->points[0].isEqualTo(P(150, 100), OdGeTol(1e-6)));
  EXPECT_TRUE(byViewport[3][0]->points[1].isEqualTo(P(175, 100), OdGeTol(1e-6)));
}

TEST(DbVectorize, ColourPlotStyleTableRecoloursAndWeighs) {
  Drawing d;
  OdDbObjectId red = d.addLayer(L"RED", 1);
  // Colour 1 (by its layer) plots blue at 0.5 mm; colour 3 keeps its colour in grey, half
  // screened; colour 5 has no style and stays as it is.
  long long blue = static_cast<long long>(static_cast<OdInt32>(0xC20000FFu));
  std::string text =
      "aci_table_available=TRUE\nplot_style{\n"
      " 0{\n  name=\"Color_1\n  color=" + std::to_string(blue) + "\n  lineweight=13\n }\n"
      " 1{\n  name=\"Color_2\n }\n"
      " 2{\n  name=\"Color_3\n  color_policy=3\n  screen=50\n }\n"
      "}\ncustom_lineweight_table{\n 13=0.50\n}\n";
  auto addLine = [&](double y, OdInt16 color, OdDbObjectId layer) {
    OdDbLinePtr l = OdDbLine::createObject();
    l->setStartPoint(P(0, y));
    l->setEndPoint(P(10, y));
    if (!layer.isNull()) l->setLayer(layer);
    if (color) l->setColorIndex(color);
    d.append(d.model(), l);
  };
  addLine(0, 0, red);                // ByLayer: colour 1
  addLine(1, 3, OdDbObjectId());     // green
  addLine(2, 5, OdDbObjectId());     // blue, no style
  // A ByBlock line inside a block referenced with colour 1 takes colour 1's style.
  OdDbObjectId blk = d.addBlock(L"B");
  OdDbLinePtr inner = OdDbLine::createObject();
  inner->setEndPoint(P(1, 0));
  inner->setColorIndex(0);
  d.append(blk, inner);
  OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
  ref->setBlockTableRecord(blk);
  ref->setColorIndex(1);
  d.append(d.model(), ref);

  auto plainPrims = d.draw();
  auto plain = ofKind(plainPrims, OdGsRecordedPrimitive::kPolyline);
  ASSERT_EQ(plain.size(), 4u);
  EXPECT_EQ(plain[0]->traits.trueColor().colorIndex(), 1);

  bool loaded = false;
  auto plotted = d.draw(false, [&](OdGiContextForDbDatabase& ctx) {
    loaded = ctx.loadPlotStyleTable(plotStyleFile(text).get());
  });
  auto lines = ofKind(plotted, OdGsRecordedPrimitive::kPolyline);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(lines.size(), 4u);
  for (int i : {0, 3}) {
    OdCmEntityColor c = lines[i]->traits.trueColor();
    EXPECT_TRUE(c.isByColor());
    EXPECT_EQ(c.red(), 0);
    EXPECT_EQ(c.blue(), 255);
    EXPECT_EQ(lines[i]->traits.lineWeight(), OdDb::kLnWt050);
  }
  // Green (0, 255, 0) in grey is 150; screened by half, 202.
  OdCmEntityColor g = lines[1]->traits.trueColor();
  EXPECT_EQ(g.red(), 202);
  EXPECT_EQ(g.green(), 202);
  EXPECT_EQ(lines[2]->traits.trueColor().colorIndex(), 5);
}

TEST(DbVectorize, HatchWithAnIsland) {
  Drawing d;
  auto square = [](double x0, double y0, double x1, double y1) {
    return OdGePoint2dArray{OdGePoint2d(x0, y0), OdGePoint2d(x1, y0), OdGePoint2d(x1, y1), OdGePoint2d(x0, y1)};
  };
  auto makeHatch = [&](bool solid) {
    OdDbHatchPtr h = OdDbHatch::createObject();
    if (solid) {
      h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    } else {
      // Horizontal lines one unit apart through the origin.
      h->setPattern(OdDbHatch::kUserDefined, L"_USER");
      h->setPatternSpace(1.0);
    }
    h->appendLoop(OdDbHatch::kExternal, square(0, 0.25, 10, 10.25), OdGeDoubleArray());
    h->appendLoop(OdDbHatch::kDefault, square(2.5, 2.75, 7.5, 7.75), OdGeDoubleArray());
    return h;
  };
  d.append(d.model(), makeHatch(true));
  OdDbObjectId patterned = d.append(d.model(), makeHatch(false));

  auto prims = d.draw();
  // The solid fill: one shell face of the outline with the island as its hole.
  auto shells = ofKind(prims, OdGsRecordedPrimitive::kShell);
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_TRUE(shells[0]->filled);
  ASSERT_EQ(shells[0]->boundary.size(), 10u);
  EXPECT_EQ(shells[0]->boundary[0].x, 4);
  EXPECT_EQ(shells[0]->boundary[5].x, -4);
  // The pattern: lines at y = 1 .. 10, broken by the island at y = 3 .. 7.
  auto lines = ofKind(prims, OdGsRecordedPrimitive::kPolyline);
  ASSERT_EQ(lines.size(), 15u);
  for (const auto* l : lines) {
    EXPECT_EQ(l->drawable->id(), patterned.stub());
    OdGePoint3d a = l->points[0], b = l->points[1];
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.y, std::round(a.y), 1e-9);
    double len = std::fabs(b.x - a.x);
    bool crossesIsland = a.y > 2.75 && a.y < 7.75;
    EXPECT_NEAR(len, crossesIsland ? 2.5 : 10.0, 1e-9) << a.y;
  }
}

TEST(DbVectorize, ClippedImage) {
  DrawnFixture f("clipped_image.dxf");
  OdDbDatabase* db = f.db.get();
  OdGsRecordingDevice* dev = f.dev.get();
  // The image: 200 x 100 pixels of 0.1 units from (10, 20), clipped to the triangle of its top
  // left, top right and bottom left corners (pixels from the top left corner, y down).
  auto images = dev->ofKind(OdGsRecordedPrimitive::kImage);
  ASSERT_EQ(images.size(), 1u);
  const OdGsRecordedPrimitive& im = *images[0];
  EXPECT_TRUE(im.points[0].isEqualTo(P(10, 20), OdGeTol(1e-9)));
  EXPECT_TRUE(im.u.isEqualTo(OdGeVector3d(0.1, 0, 0), OdGeTol(1e-12)));
  EXPECT_TRUE(im.v.isEqualTo(OdGeVector3d(0, 0.1, 0), OdGeTol(1e-12)));
  EXPECT_EQ(im.number, 200);
  EXPECT_EQ(im.number2, 100);
  EXPECT_EQ(im.text, OdString(L"site.png"));
  ASSERT_EQ(im.boundary.size(), 3u);
  EXPECT_TRUE(im.boundary[0].isEqualTo(OdGePoint2d(0, 0)));
  EXPECT_TRUE(im.boundary[1].isEqualTo(OdGePoint2d(200, 0)));
  EXPECT_TRUE(im.boundary[2].isEqualTo(OdGePoint2d(0, 100)));
  // Its frame runs along the clip boundary in the world.
  auto frames = dev->ofKind(OdGsRecordedPrimitive::kPolyline);
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0]->points.size(), 4u);
  EXPECT_TRUE(frames[0]->points[0].isEqualTo(P(10, 30), OdGeTol(1e-9)));
  EXPECT_TRUE(frames[0]->points[1].isEqualTo(P(30, 30), OdGeTol(1e-9)));
  EXPECT_TRUE(frames[0]->points[2].isEqualTo(P(10, 20), OdGeTol(1e-9)));
  // Extents follow the clipped part.
  OdGeExtents3d ext;
  OdDbObjectPtr ms = db->getModelSpaceId().openObject();
  ASSERT_EQ(odgsGeomExtents(ms.get(), ext), eOk);
  EXPECT_TRUE(ext.minPoint().isEqualTo(P(10, 20), OdGeTol(1e-9)));
  EXPECT_TRUE(ext.maxPoint().isEqualTo(P(30, 30), OdGeTol(1e-9)));
}

TEST(DbVectorize, AnnotationsAndOtherClasses) {
  DrawnFixture f("annotations.dxf");
  OdGsRecordingDevice* dev = f.dev.get();
  using K = OdGsRecordedPrimitive;
  const auto& prims = dev->primitives();
  auto at = [&](K::Kind kind, const OdGePoint3d& first) -> const OdGsRecordedPrimitive* {
    for (const auto& p : prims)
      if (p.kind == kind && !p.points.isEmpty() && p.points[0].isEqualTo(first, OdGeTol(1e-6))) return &p;
    return nullptr;
  };
  // The spline as a curve.
  const auto* spline = at(K::kNurbs, P(0, 0));
  ASSERT_NE(spline, nullptr);
  EXPECT_TRUE(spline->points.last().isEqualTo(P(30, 10), OdGeTol(1e-9)));
  // The red dimension draws its block: the dimension line and the text in its colour (the
  // block's entities are by block).
  const auto* dimLine = at(K::kPolyline, P(0, 20));
  ASSERT_NE(dimLine, nullptr);
  EXPECT_TRUE(dimLine->points.last().isEqualTo(P(30, 20), OdGeTol(1e-9)));
  EXPECT_EQ(dimLine->traits.trueColor().colorIndex(), 1);
  size_t redTexts = 0;
  for (const auto* t : dev->ofKind(K::kText))
    if (t->traits.trueColor().colorIndex() == 1 && t->text == OdString(L"3000")) ++redTexts;
  EXPECT_EQ(redTexts, 1u);
  // The green leader: its path and a filled arrowhead at its first vertex.
  const auto* leader = at(K::kPolyline, P(40, 0));
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->points.size(), 3u);
  const auto* arrow = at(K::kPolygon, P(40, 0));
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(arrow->filled);
  EXPECT_EQ(arrow->traits.trueColor().colorIndex(), 3);
  // The wipeout: its area filled in the background colour.
  const auto* wipeout = at(K::kPolygon, P(70, 0));
  ASSERT_NE(wipeout, nullptr);
  EXPECT_TRUE(wipeout->filled);
  EXPECT_EQ(wipeout->points.size(), 4u);
  EXPECT_TRUE(wipeout->traits.trueColor().isByColor());
  EXPECT_EQ(wipeout->traits.trueColor().red() + wipeout->traits.trueColor().green() +
                wipeout->traits.trueColor().blue(), 0);
  // The multiline: its two elements, one unit apart, through the vertices.
  const auto* top = at(K::kPolyline, P(0, 40));
  const auto* bottom = at(K::kPolyline, P(0, 39));
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bottom, nullptr);
  EXPECT_TRUE(bottom->points.last().isEqualTo(P(21, 50), OdGeTol(1e-9)));
  // The multileader: its leader line with an arrowhead, landing and text.
  ASSERT_NE(at(K::kPolyline, P(40, 30)), nullptr);
  ASSERT_NE(at(K::kPolygon, P(40, 30)), nullptr);
  size_t notes = 0;
  for (const auto* t : dev->ofKind(K::kText))
    if (t->text == OdString(L"NOTE")) ++notes;
  EXPECT_EQ(notes, 1u);
}

TEST(DbVectorize, SolidHatchWithManyIslandsFillsAroundThem) {
  Drawing d;
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
  auto square = [](double x0, double y0, double s) {
    return OdGePoint2dArray{OdGePoint2d(x0, y0), OdGePoint2d(x0 + s, y0), OdGePoint2d(x0 + s, y0 + s),
                            OdGePoint2d(x0, y0 + s)};
  };
  h->appendLoop(OdDbHatch::kExternal, square(0, 0, 40), OdGeDoubleArray());
  // 400 unit islands, and one island inside an island (filled again).
  for (int i = 0; i < 400; ++i)
    h->appendLoop(OdDbHatch::kDefault, square(1 + (i % 20) * 2, 1 + (i / 20) * 2, 1), OdGeDoubleArray());
  h->appendLoop(OdDbHatch::kDefault, square(1.25, 1.25, 0.5), OdGeDoubleArray());
  d.append(d.model(), h);
  auto prims = d.draw(true);
  auto polygons = ofKind(prims, OdGsRecordedPrimitive::kPolygon);
  ASSERT_EQ(polygons.size(), 2u);
  auto area = [](const OdGePoint3dArray& p) {
    double a = 0;
    for (unsigned i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return std::fabs(a / 2);
  };
  EXPECT_NEAR(area(polygons[0]->points), 1600 - 400, 1e-6);
  EXPECT_NEAR(area(polygons[1]->points), 0.25, 1e-9);
}

TEST(DbVectorize, ProxyEntityDrawsItsGraphics) {
  DrawnFixture f("proxy_graphics.dxf");
  using K = OdGsRecordedPrimitive;
  auto lines = f.dev->ofKind(K::kPolyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->points.size(), 3u);
  EXPECT_EQ(lines[0]->traits.trueColor().colorIndex(), 1);
  // Circles: the one before and the one after a damaged record (which is left out).
  auto circles = f.dev->ofKind(K::kCircle);
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_TRUE(circles[0]->points[0].isEqualTo(P(20, 5)));
  EXPECT_NEAR(circles[0]->radius, 2.5, 1e-12);
  EXPECT_TRUE(circles[1]->points[0].isEqualTo(P(99, 99)));
  // A filled polygon on the layer and in the true colour the graphics set.
  auto polygons = f.dev->ofKind(K::kPolygon);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_TRUE(polygons[0]->filled);
  OdCmEntityColor c = polygons[0]->traits.trueColor();
  EXPECT_TRUE(c.isByColor());
  EXPECT_EQ(c.red(), 0x10);
  EXPECT_EQ(c.blue(), 0x30);
  OdDbLayerTablePtr layers = f.db->getLayerTableId().safeOpenObject();
  EXPECT_EQ(polygons[0]->traits.layer(), layers->getAt(L"PROXY_LAYER").stub());
  // A text placed through the graphics' own transform.
  auto texts = f.dev->ofKind(K::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, OdString(L"PX"));
  EXPECT_TRUE(texts[0]->points[0].isEqualTo(P(101, 202)));
}

// A multileader with a framed text draws a rectangle round the text's box, the landing gap away
// from it on every side (the gap also sets where the text sits, so the frame's edges at the
// attachment meet the text's location moved out by the gap); one without the frame draws none.
TEST(DbVectorize, MultileaderTextFrameKeepsTheLandingGap) {
  DrawnFixture f("mleader_frame.dxf");
  using K = OdGsRecordedPrimitive;
  const double c15 = std::cos(OdaPI / 12), s15 = std::sin(OdaPI / 12);
  struct Case {
    double x;               // the text's location (y is 0)
    bool framed;
    OdGeVector3d direction;
    bool attachedLeft;      // top left, else top right
    double gap;
  };
  const Case cases[] = {{100, false, OdGeVector3d::kXAxis, true, 2},
                        {200, true, OdGeVector3d::kXAxis, false, 2},
                        {300, true, OdGeVector3d(c15, s15, 0), true, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    OdGePoint3d location(c.x, 0, 0);
    OdGeVector3d x = c.direction, y = OdGeVector3d::kZAxis.crossProduct(x);
    const K* frame = nullptr;
    for (const K* p : f.dev->ofKind(K::kPline))
      if (p->filled && p->points.size() == 4 && p->points[0].distanceTo(location) < 60) frame = p;
    if (!c.framed) {
      EXPECT_EQ(frame, nullptr);
      continue;
    }
    ASSERT_NE(frame, nullptr);
    // The frame in the text's axes, measured from its location.
    double left = 1e300, right = -1e300, bottom = 1e300, top = -1e300;
    for (const OdGePoint3d& p : frame->points) {
      OdGeVector3d d = p - location;
      left = std::min(left, d.dotProduct(x)), right = std::max(right, d.dotProduct(x));
      bottom = std::min(bottom, d.dotProduct(y)), top = std::max(top, d.dotProduct(y));
    }
    // A rectangle along the text's direction: every corner on two of its edges.
    for (const OdGePoint3d& p : frame->points) {
      OdGeVector3d d = p - location;
      double u = d.dotProduct(x), v = d.dotProduct(y);
      EXPECT_TRUE(std::fabs(u - left) < 1e-9 || std::fabs(u - right) < 1e-9);
      EXPECT_TRUE(std::fabs(v - bottom) < 1e-9 || std::fabs(v - top) < 1e-9);
    }
    EXPECT_NEAR(top, c.gap, 1e-9);
    EXPECT_NEAR(c.attachedLeft ? left : right, c.attachedLeft ? -c.gap : c.gap, 1e-9);
    // Two lines of height 4 (line pitch 5/3 of it) and the gap above and below.
    EXPECT_NEAR(top - bottom, 4 + 4 * 5.0 / 3.0 + 2 * c.gap, 0.5);
    // Each line of the text lies inside, the gap clear of the frame's sides.
    int lines = 0;
    for (const K* t : f.dev->ofKind(K::kText)) {
      OdGeVector3d d = t->points[0] - location;
      if (d.length() > 60) continue;
      ++lines;
      EXPECT_TRUE(t->u.normal().isEqualTo(x, OdGeTol(1e-9)));
      EXPECT_GE(d.dotProduct(x), left + c.gap - 1e-6);
      EXPECT_LE(d.dotProduct(x), right - c.gap);
      EXPECT_GE(d.dotProduct(y), bottom + c.gap - 1e-6);
    }
    EXPECT_EQ(lines, 2);
  }
}

// Blocks nested to hold billions of lines: the extents of a reference come from each block's
// box, measured once and moved by the references' scales, mirrors and offsets, so they are
// exact and quick. A rotated reference is drawn as before.
TEST(DbVectorize, ExtentsOfDeeplyNestedBlocksAreMeasuredOncePerBlock) {
  odgsInitialize();
  Drawing d;
  OdDbObjectId below = d.addBlock(L"B0");
  for (int i = 0; i < 100; ++i) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(P(i, 0));
    line->setEndPoint(P(i, 1));
    d.append(below, line);
  }
  for (int level = 1; level < 10; ++level) {  // 10^9 lines in B9
    OdDbObjectId block = d.addBlock(OdString((L"B" + std::to_wstring(level)).c_str()));
    for (int i = 0; i < 10; ++i) {
      OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
      ref->setBlockTableRecord(below);
      ref->setPosition(P(i * 200.0, 0));
      d.append(block, ref);
    }
    below = block;
  }
  OdDbBlockReferencePtr top = OdDbBlockReference::createObject();
  top->setBlockTableRecord(below);
  top->setPosition(P(5, 7));
  top->setScaleFactors(OdGeScale3d(-2, 3, 1));  // mirrored and stretched
  d.append(d.model(), top);
  OdGeExtents3d box;
  ASSERT_EQ(top->getGeomExtents(box), eOk);
  // B1 spans x 0..1899, each level above adds 9 * 200 to the width: B9 spans 0..16299.
  EXPECT_NEAR(box.minPoint().x, 5 - 2 * 16299.0, 1e-6);
  EXPECT_NEAR(box.maxPoint().x, 5, 1e-6);
  EXPECT_NEAR(box.minPoint().y, 7, 1e-6);
  EXPECT_NEAR(box.maxPoint().y, 10, 1e-6);

  // A small nest is drawn as it is, rotated or not.
  OdDbObjectId small = d.addBlock(L"SMALL");
  OdDbBlockReferencePtr inner = OdDbBlockReference::createObject();
  inner->setBlockTableRecord(d.addBlock(L"LEAF"));
  OdDbLinePtr leaf = OdDbLine::createObject();
  leaf->setEndPoint(P(1, 0));
  d.append(inner->blockTableRecord(), leaf);
  d.append(small, inner);
  OdDbBlockReferencePtr rotated = OdDbBlockReference::createObject();
  rotated->setBlockTableRecord(small);
  rotated->setRotation(OdaPI2);
  d.append(d.model(), rotated);
  ASSERT_EQ(rotated->getGeomExtents(box), eOk);
  EXPECT_NEAR(box.minPoint().x, 0, 1e-9);
  EXPECT_NEAR(box.maxPoint().y, 1, 1e-9);
}
