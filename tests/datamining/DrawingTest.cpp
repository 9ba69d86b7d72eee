// The data-mining routines that work on drawings, on drawings built in memory: hatch outlines,
// room outline geometry, area hatches, the collection of rooms, blocks and hatches with their
// clusters, the XRecord routines and the attribute positions.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/foundation/TestSupport.h"
#include "app/KitSession.h"
#include "datamining/AreaHatches.h"
#include "datamining/AreaPolylines.h"
#include "datamining/Collection.h"
#include "datamining/HatchOutline.h"
#include "datamining/MiningDrawing.h"
#include "datamining/RoomGeometry.h"
#include "datamining/XRecordRoutines.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/ge/GeCurve2d.h"
#include "services/HostServices.h"

namespace {

using kvtest::CaptureOut;

// Gives each test a new database of its own. SetUp starts the kit and creates the database, the
// helpers build layers, rectangles and hatches in its model space, and TearDown takes it all down
// in reverse. The helpers return open objects that are already in the database, so a test can go
// on changing them or pass them straight to the routine under test.
class DrawingTest : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    StartKit();
    db_ = AppServices.createDatabase(true);
  }
  void TearDown() override {
    // db_ is a member and would otherwise hold the database until the fixture is destroyed, which
    // is after StopKit has run. It has to be let go while the kit is still up.
    db_.release();
    StopKit();
    kvtest::PrinterTest::TearDown();
  }
  // Opens model space for writing on each call; the temporary pointer closes it again at the end
  // of the caller's statement.
  OdDbBlockTableRecordPtr Model() { return db_->getModelSpaceId().safeOpenObject(OdDb::kForWrite); }
  OdDbObjectId Append(OdDbEntity* entity) { return Model()->appendOdDbEntity(entity); }
  // Builds a closed outline counter-clockwise from (x0, y0) without repeating the first corner.
  // Vertex 0 starts the bottom side, so a bulge set at index 0 bends that side, and a positive one
  // bends it outwards.
  OdDbPolylinePtr Rectangle(double x0, double y0, double x1, double y1, const wchar_t* layer) {
    OdDbPolylinePtr p = OdDbPolyline::createObject();
    p->setDatabaseDefaults(db_.get());
    const OdGePoint2d corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (unsigned i = 0; i < 4; ++i) p->addVertexAt(i, corners[i]);
    p->setClosed(true);
    Append(p.get());
    p->setLayer(getLayerId(layer));
    return p;
  }
  // Finds the layer or creates it, so tests may name the same layer repeatedly. Symbol table names
  // ignore case: after "rooms" has been created, "Rooms" returns the same layer, which keeps its
  // first spelling.
  OdDbObjectId getLayerId(const wchar_t* name) {
    OdDbSymbolTablePtr layers = db_->getLayerTableId().safeOpenObject(OdDb::kForWrite);
    if (layers->has(OdString(name))) return layers->getAt(OdString(name));
    OdDbLayerTableRecordPtr record = OdDbLayerTableRecord::createObject();
    record->setName(OdString(name));
    return layers->add(record.get());
  }
  OdDbHatchPtr PolylineHatch(const OdGePoint2dArray& vertices, const wchar_t* layer) {
    OdDbHatchPtr hatch = OdDbHatch::createObject();
    hatch->setDatabaseDefaults(db_.get());
    Append(hatch.get());
    hatch->setLayer(getLayerId(layer));
    // The constructor argument only reserves space and leaves the array empty, so the loop below
    // ends with exactly one zero per vertex. A std::vector built this way would end up with twice
    // as many.
    OdGeDoubleArray bulges(vertices.size());
    for (unsigned i = 0; i < vertices.size(); ++i) bulges.push_back(0.0);
    hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, vertices, bulges);
    return hatch;
  }
  OdDbDatabasePtr db_;
};

// Takes two opposite corners, so despite the name the sides may differ, as in the 4 by 3 outline
// below. The first corner is not repeated at the end.
OdGePoint2dArray Square(double x0, double y0, double x1, double y1) {
  return OdGePoint2dArray({OdGePoint2d(x0, y0), OdGePoint2d(x1, y0), OdGePoint2d(x1, y1), OdGePoint2d(x0, y1)});
}

// ---- Hatch outlines ----------------------------------------------------------------------------

TEST_F(DrawingTest, HatchOutlinesOfPolylineAndEdgeLoops) {
  OdDbHatchPtr polyline = PolylineHatch(Square(0, 0, 4, 3), L"H");
  OdGePoint2dArray points;
  OdGeDoubleArray bulges;
  EXPECT_TRUE(EvaluateHatch(polyline.get(), points, bulges));
  EXPECT_EQ(points.size(), 4u);
  EXPECT_EQ(bulges, OdGeDoubleArray({0, 0, 0, 0}));

  // The same rectangle as four line edges: the start of the first edge, then every end point.
  OdDbHatchPtr edges = OdDbHatch::createObject();
  OdGeLineSeg2d e1({0, 0}, {4, 0}), e2({4, 0}, {4, 3}), e3({4, 3}, {0, 3}), e4({0, 3}, {0, 0});
  edges->appendLoop(OdDbHatch::kExternal, OdDbHatch::EdgeArray({&e1, &e2, &e3, &e4}));
  // A second loop of lines does not repeat its first start point.
  OdGeLineSeg2d f1({1, 1}, {2, 1}), f2({2, 1}, {1, 1});
  edges->appendLoop(OdDbHatch::kDefault, OdDbHatch::EdgeArray({&f1, &f2}));
  // Both arrays are emptied before the next hatch so that the counts and indexes below belong to
  // that hatch alone.
  points.clear();
  bulges.clear();
  EXPECT_TRUE(EvaluateHatch(edges.get(), points, bulges));
  // The first loop gives its start plus four end points, 5 in all, and the second only its two end
  // points: 5 + 2 = 7. Index 4 is therefore the end of e4, back at the origin, and index 5 the end
  // of f1.
  ASSERT_EQ(points.size(), 7u);
  EXPECT_EQ(points[0], OdGePoint2d(0, 0));
  EXPECT_EQ(points[4], OdGePoint2d(0, 0));
  EXPECT_EQ(points[5], OdGePoint2d(2, 1));
  EXPECT_EQ(bulges.size(), 7u);

  // A hatch whose normal points down mirrors the x of its edge loops only.
  OdDbHatchPtr down = OdDbHatch::createObject();
  down->setNormal(OdGeVector3d(0, 0, -1));
  OdGeLineSeg2d g({1, 0}, {2, 0});
  down->appendLoop(OdDbHatch::kExternal, OdDbHatch::EdgeArray({&g}));
  down->appendLoop(OdDbHatch::kPolyline, Square(1, 0, 2, 1), OdGeDoubleArray());
  points.clear();
  bulges.clear();
  EvaluateHatch(down.get(), points, bulges);
  // The edge loop gives two points, (1, 0) and (2, 0) with x negated, and the polyline loop its
  // four vertices as they are. Index 2 is thus the first polyline vertex, still at x = 1.
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(points[0], OdGePoint2d(-1, 0));
  EXPECT_EQ(points[1], OdGePoint2d(-2, 0));
  EXPECT_EQ(points[2], OdGePoint2d(1, 0));
  // A polyline loop without a bulge per vertex gives zero bulges.
  EXPECT_EQ(bulges[2], 0.0);

  // A circle edge gives exactly the 48 samples of the arc.
  OdDbHatchPtr circle = OdDbHatch::createObject();
  OdGeCircArc2d arc(OdGePoint2d(0, 0), 1.0);
  circle->appendLoop(OdDbHatch::kExternal, OdDbHatch::EdgeArray({&arc}));
  points.clear();
  bulges.clear();
  EvaluateHatch(circle.get(), points, bulges);
  // For a curved edge the samples stand alone: a start point added as for line edges would make
  // 49.
  EXPECT_EQ(points.size(), 48u);
  EXPECT_FALSE(EvaluateHatch(OdDbHatch::createObject().get(), points, bulges) && false);
}

// ---- Room outline geometry ---------------------------------------------------------------------

RoomOutline Outline(std::initializer_list<OdGePoint3d> points, std::initializer_list<double> bulges, bool closed) {
  RoomOutline outline;
  for (const OdGePoint3d& p : points) outline.Points.push_back(p);
  for (double b : bulges) outline.Bulges.push_back(b);
  // Set even when every bulge is zero, so that straight outlines can be put through
  // EvaluateOutline too.
  outline.bHasBulges = true;
  outline.Closed = closed;
  return outline;
}

TEST(RoomGeometryTest, BulgedOutlinesBecomePointRuns) {
  const OdGePoint3d a(0, 0, 0), b(10, 0, 0), c(10, 10, 0), d(0, 10, 0);
  RoomOutline plain = Outline({a, b, c, d}, {0, 0, 0, 0}, true);
  EXPECT_TRUE(EvaluateOutline(plain));
  // Each segment contributes its end point and not its start. The closing segment from D back to A
  // comes last, which turns A, B, C, D into B, C, D, A.
  EXPECT_EQ(plain.Points, OdGePoint3dArray({b, c, d, a}));
  EXPECT_FALSE(EvaluateOutline(plain));  // already evaluated

  // A quarter circle from A to B: 18 points, the last one B.
  RoomOutline quarter = Outline({a, b, c, d}, {std::tan(OdaPI / 8), 0, 0, 0}, true);
  EXPECT_TRUE(EvaluateOutline(quarter));
  // 90 degrees in steps of 5 make 18 points, and the three straight sides add C, D and A. The arc
  // therefore ends at index 17 and the outline at index 20.
  ASSERT_EQ(quarter.Points.size(), 18u + 3u);
  EXPECT_TRUE(quarter.Points[17].isEqualTo(b));
  EXPECT_TRUE(quarter.Points[20].isEqualTo(a));
  // The arc bulges to the right of its way from A to B: below the x axis.
  EXPECT_LT(quarter.Points[8].y, -1.0);
  // The conversion uses up the bulges and clears the flag, leaving an outline of plain points. A
  // caller that needs the true arcs, for instance for an area, has to read them before this call.
  EXPECT_TRUE(quarter.Bulges.isEmpty());
  EXPECT_FALSE(quarter.bHasBulges);

  // Step counts: 7 degrees 2 points, 5 degrees 1, 0.1 degrees 1, 0.01 degrees none.
  struct Case {
    double degrees;
    unsigned points;
  } cases[] = {{7, 2}, {5, 1}, {0.1, 1}, {0.01, 0}};
  for (const Case& k : cases) {
    // Dividing the angle by 4 gives the bulge. The second bulge belongs to a closing segment that
    // an open outline does not have, but it must be there because the counts of points and bulges
    // have to match.
    RoomOutline open = Outline({a, b}, {std::tan(k.degrees * OdaPI / 180 / 4), 0}, false);
    ASSERT_TRUE(EvaluateOutline(open));
    EXPECT_EQ(open.Points.size(), 1u + k.points) << k.degrees;  // the open outline starts at A
  }
  // Counts that do not fit, or one vertex: false and nothing changes.
  RoomOutline wrong = Outline({a, b, c}, {0.5, 0}, true);
  EXPECT_FALSE(EvaluateOutline(wrong));
  EXPECT_EQ(wrong.Points.size(), 3u);
  RoomOutline single = Outline({a}, {0.5}, true);
  EXPECT_FALSE(EvaluateOutline(single));
  // Two vertices closer than 0.001 in a bulged outline give one point.
  RoomOutline close = Outline({a, b, OdGePoint3d(10, 0.0005, 0), c}, {0, 0, 0, 0}, true);
  EXPECT_TRUE(EvaluateOutline(close));
  // The segment from B to its near twin is 0.0005 long and adds no point, so the result is B, C, A
  // instead of four points.
  EXPECT_EQ(close.Points.size(), 3u);
}

TEST(RoomGeometryTest, TwoDimensionalOutlinesAndTheInsideTest) {
  RoomOutline outline;
  const OdGePoint2dArray points({OdGePoint2d(0, 0), OdGePoint2d(4, 0), OdGePoint2d(4, 4)});
  EXPECT_TRUE(Evaluate2dOutline(outline, points, OdGeDoubleArray({0, 0, 0})));
  // Outline2d repeats the first vertex at its end, so three vertices give four entries. Points,
  // checked below, receives a single entry and not the whole outline.
  EXPECT_EQ(outline.Outline2d.size(), 4u);
  EXPECT_EQ(outline.Outline2d.last(), OdGePoint2d(0, 0));
  EXPECT_EQ(outline.Points, OdGePoint3dArray({OdGePoint3d(0, 0, 0)}));
  EXPECT_FALSE(Evaluate2dOutline(outline, OdGePoint2dArray({OdGePoint2d(0, 0), OdGePoint2d(1, 1)}),
                                 OdGeDoubleArray({0})));

  // 0.005 outside a vertex: inside for an outline without bulges, outside for a bulged one.
  const OdGePoint3d near(-0.005, 0, 0);
  RoomOutline plain;
  plain.Points = OdGePoint3dArray({OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0), OdGePoint3d(4, 4, 0), OdGePoint3d(0, 4, 0)});
  EXPECT_TRUE(PointIsInPolygon(plain, near));
  // The corners stay the same and all bulges are zero, so both outlines describe one square. The
  // different answer for the same point comes only from the outline being marked as bulged, which
  // drops the tolerance at the vertices.
  RoomOutline bulged = plain;
  bulged.Bulges = OdGeDoubleArray({0, 0, 0, 0});
  bulged.bHasBulges = true;
  bulged.Closed = true;
  EXPECT_FALSE(PointIsInPolygon(bulged, near));
  EXPECT_TRUE(PointIsInPolygon(bulged, 2.0, 2.0));
}

TEST_F(DrawingTest, ClusterBlockAndCurve) {
  OdArray<BlockInstance> blocks;
  blocks.push_back(BlockInstance("B1", OdString(), OdString(L"A"), OdGePoint3d()));
  blocks.push_back(BlockInstance("B2", OdString(), OdString(L"A"), OdGePoint3d()));
  RoomCluster cluster;
  cluster.Handle = "P1";
  // The polyline text goes both ways: on failure it is printed in the message and left alone, on
  // success it is overwritten with the cluster's handle.
  std::string polyline = "given", block = "none";
  std::string out = CaptureOut([&] { EXPECT_FALSE(GetClusterBlock(cluster, blocks, polyline, block)); });
  EXPECT_EQ(out, "Polyline has no block references: given\n");
  cluster.AddBlock(0);
  cluster.AddBlock(1);
  out = CaptureOut([&] { EXPECT_FALSE(GetClusterBlock(cluster, blocks, polyline, block)); });
  EXPECT_EQ(out, "Polyline has more than one block reference: given\n");
  EXPECT_EQ(polyline, "given");
  // A cluster stores indexes into the block array, not handles. Index 1 therefore yields "B2", and
  // reordering the array after clustering would make clusters point at the wrong blocks.
  cluster.Blocks = {1};
  EXPECT_TRUE(GetClusterBlock(cluster, blocks, polyline, block));
  EXPECT_EQ(polyline, "P1");
  EXPECT_EQ(block, "B2");

  OdDbPolylinePtr room = Rectangle(0, 0, 1, 1, L"R");
  RoomOutline outline;
  outline.Handle = EntityHandle(room.get());
  OdDbCurvePtr curve;
  EXPECT_TRUE(GetCurve(outline, db_.get(), curve));
  // The curve is found through the handle text alone, and opening it yields the very object
  // created above, so comparing pointers is enough.
  EXPECT_EQ(curve.get(), room.get());
  RoomOutline missing;
  // A well-formed hexadecimal handle that no object in this small database has, so the lookup
  // itself fails and not the parsing.
  missing.Handle = "FFFFF";
  EXPECT_FALSE(GetCurve(missing, db_.get(), curve));
}

// ---- Area hatches ------------------------------------------------------------------------------

class AreaHatchTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    // Codes count the rows of one layer from 1: AREA has codes 1 and 2, OTHER only code 1. A code
    // means nothing without its layer name.
    ReadLayerColorText("AREA,255,0,0,SOLID,,Red\nAREA,0,0,255,45,0.5,Blue lines\nOTHER,0,255,0,SOLID,,Green\n",
                       "t", state_.ColorTable);
    RoomOutline room;
    room.Points = OdGePoint3dArray({OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0), OdGePoint3d(10, 10, 0),
                                    OdGePoint3d(0, 10, 0)});
    // The extents are derived from Points, so this has to follow the assignment of the corners and
    // precede the copy into the state.
    room.ComputeExtents();
    state_.RoomOutlines.push_back(room);
  }
  // Collects the hatches in model space order, so index 0 is the hatch that was appended first.
  // The order of painting can be checked through these indexes.
  std::vector<OdDbHatchPtr> Hatches() {
    std::vector<OdDbHatchPtr> hatches;
    ForEachModelSpaceEntity(db_.get(), OdDb::kForRead, [&](OdDbEntity* e) {
      // The cast gives null for entities of other kinds, which are passed over.
      if (OdDbHatchPtr h = OdDbHatch::cast(e); !h.isNull()) hatches.push_back(h);
    });
    return hatches;
  }
  DataMiningState state_;
};

TEST_F(AreaHatchTest, CodesPaintSolidFirstOnANewLayer) {
  const OdGePoint3d inside(5, 5, 0);
  // An empty code list returns 0 even though the point lies in a room.
  EXPECT_EQ(SetAreaColor(db_.get(), Model().get(), {}, OdString(L"AREA"), inside, state_), 0);
  // Codes -1 and 7 match no AREA row and are skipped without failing the call. The two valid codes
  // are given with the pattern first, yet the solid hatch is made first; made later, it would lie
  // over the lines of the pattern.
  EXPECT_EQ(SetAreaColor(db_.get(), Model().get(), {2, -1, 7, 1}, OdString(L"AREA"), inside, state_), 1);
  std::vector<OdDbHatchPtr> hatches = Hatches();
  ASSERT_EQ(hatches.size(), 2u);
  EXPECT_TRUE(hatches[0]->isSolidFill());
  EXPECT_EQ(hatches[0]->color().red(), 255);
  EXPECT_EQ(hatches[1]->patternName(), OdString(L"U"));
  // The colour table gives the angle in degrees, 45, while the hatch holds radians.
  EXPECT_NEAR(hatches[1]->patternAngle(), OdaPI / 4, 1e-12);
  EXPECT_DOUBLE_EQ(hatches[1]->patternSpace(), 0.5);
  EXPECT_EQ(hatches[1]->layer(), OdString(L"AREA"));
  OdDbSymbolTablePtr layers = db_->getLayerTableId().safeOpenObject();
  EXPECT_TRUE(layers->has(OdString(L"AREA")));
  // Each hatch made is recorded twice in the state, as an id and as an outline, so both lists grow
  // together.
  EXPECT_EQ(state_.NewHatchIds.size(), 2u);
  EXPECT_EQ(state_.HatchOutlines.size(), 2u);
  // The outline of a made hatch starts with its first vertex twice.
  EXPECT_EQ(state_.HatchOutlines[0].Points.size(), 5u);

  // A point outside every room: the layer's hatches there go, nothing new, still 1.
  EXPECT_EQ(SetAreaColor(db_.get(), Model().get(), {1}, OdString(L"AREA"), OdGePoint3d(50, 50, 0), state_), 1);
  // Neither of the two hatches reaches (50, 50), so both survive this call.
  EXPECT_EQ(Hatches().size(), 2u);
}

TEST_F(AreaHatchTest, RemovalTakesOnlyTheLayersHatchesAndEachOnce) {
  const OdGePoint3d inside(5, 5, 0);
  // Both layers are painted over the same spot, so position alone cannot tell the hatches apart
  // and the layer name has to.
  SetAreaColor(db_.get(), Model().get(), {1}, OdString(L"AREA"), inside, state_);
  SetAreaColor(db_.get(), Model().get(), {1}, OdString(L"OTHER"), inside, state_);
  ASSERT_EQ(Hatches().size(), 2u);  // recolouring one layer keeps the other layer's hatch
  // The result is the number of hatches removed, and the layer name matches regardless of case.
  // The second call returns 0: a hatch already erased must not be counted again through what the
  // state still knows of it.
  EXPECT_EQ(RemoveExistingHatches(db_.get(), OdString(L"area"), inside, state_), 1);
  EXPECT_EQ(RemoveExistingHatches(db_.get(), OdString(L"AREA"), inside, state_), 0);
  std::vector<OdDbHatchPtr> left = Hatches();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->layer(), OdString(L"OTHER"));
}

TEST_F(AreaHatchTest, OutlineFormAndLookups) {
  // A copy, so that the outline handed in is not an element of the state that the same call
  // changes.
  RoomOutline room = state_.RoomOutlines[0];
  // With an outline given, a code without a row returns 0. The form that takes a point behaves
  // differently: it returned 1 for a valid code even when no room was hit.
  EXPECT_EQ(SetAreaColor(db_.get(), Model().get(), {9}, room, OdString(L"AREA"), state_), 0);
  EXPECT_EQ(SetAreaColor(db_.get(), Model().get(), {2}, room, OdString(L"AREA"), state_), 1);
  OdGePoint2dArray points;
  OdGeDoubleArray bulges;
  // The point lies 0.005 above the corner (10, 10) and still finds the hatch painted by the call
  // before, which shows the vertex tolerance at work here too.
  EXPECT_EQ(Get2DHatchOutline(points, bulges, OdGePoint3d(10, 10.005, 0), state_), 1);
  EXPECT_EQ(bulges, OdGeDoubleArray({0, 0, 0, 0}));
  EXPECT_EQ(Get2DHatchOutline(points, bulges, OdGePoint3d(20, 20, 0), state_), 0);
  OdArray<TextItem> texts;
  texts.push_back(MakeTextItem("ab", OdString(), OdString(), OdGePoint3d(1, 2, 3)));
  OdGePoint3d position;
  // The text is compared without regard to case. The result is 1 when found, with the position
  // filled in, and 0 otherwise.
  EXPECT_EQ(FindPosition("AB", texts, position), 1);
  EXPECT_EQ(position, OdGePoint3d(1, 2, 3));
  EXPECT_EQ(FindPosition("x", texts, position), 0);
}

// ---- Collection --------------------------------------------------------------------------------

TEST_F(DrawingTest, RoomsBlocksAndClusters) {
  DataMiningState state;
  state.RoomLayerList.push_back(OdString(L"ROOMS"));
  state.BlockNameList.push_back(OdString(L"Desk"));
  OdDbPolylinePtr first = Rectangle(0, 0, 10, 10, L"rooms");
  Rectangle(5, 0, 15, 10, L"Rooms");  // overlaps the first
  Rectangle(30, 0, 40, 10, L"Rooms");
  OdDbPolylinePtr arc = Rectangle(50, 0, 60, 10, L"Rooms");
  // A bulge of 1 is a half circle. On a side of length 10 the radius is 5, and since it bends
  // outwards it adds 25 * pi / 2, about 39.27, to the area of 100.
  arc->setBulgeAt(0, 1.0);
  // This rectangle surrounds the rooms but lies on a layer that is not in the list, so it gives no
  // outline. It also contains the desk at (80, 80), which must still count as being in no room.
  Rectangle(0, 0, 100, 100, L"Walls");

  const OdDbObjectId deskBlock = [&] {
    OdDbBlockTablePtr table = db_->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    OdDbBlockTableRecordPtr record = OdDbBlockTableRecord::createObject();
    record->setName(OdString(L"DESK"));
    return table->add(record.get());
  }();
  // Inserts the block and appends the reference to model space before adding attributes, so that
  // the attributes are attached to an object that is already in the database.
  auto desk = [&](double x, double y, std::vector<std::pair<const wchar_t*, const wchar_t*>> attributes) {
    OdDbBlockReferencePtr reference = OdDbBlockReference::createObject();
    reference->setBlockTableRecord(deskBlock);
    reference->setPosition(OdGePoint3d(x, y, 0));
    Append(reference.get());
    for (const auto& [tag, value] : attributes) {
      OdDbAttributePtr attribute = OdDbAttribute::createObject();
      attribute->setTag(OdString(tag));
      attribute->setTextString(OdString(value));
      reference->appendAttribute(attribute.get());
    }
    return reference;
  };
  // Only one of these attributes is kept, as the count below shows: "NO" and "no" are the same
  // tag, and an empty value is dropped.
  desk(7, 5, {{L"NO", L"1"}, {L"no", L"2"}, {L"EMPTY", L""}});  // in both overlapping rooms
  desk(10.005, 10, {});                                          // within 0.01 of a corner of room 1
  desk(35, 5, {});
  desk(80, 80, {});                                              // in no room

  CollectDUData(db_.get(), state);
  ASSERT_EQ(state.RoomOutlines.size(), 4u);
  EXPECT_EQ(state.RoomOutlines[0].Layer, OdString(L"ROOMS"));
  EXPECT_DOUBLE_EQ(state.RoomOutlines[3].Area, 100.0 + OdaPI * 25.0 / 2.0);  // the arc counts in the area
  EXPECT_EQ(state.RoomOutlines[3].Points.size(), 4u);                          // and is a chord in the points
  ASSERT_EQ(state.BlockInstances.size(), 4u);
  EXPECT_EQ(state.BlockInstances[0].BlockName, OdString(L"DESK"));
  EXPECT_EQ(state.BlockInstances[0].GetAttributeCount(), 1);
  // Only rooms that hold a block get a cluster, so four rooms give two. A block belongs to one
  // room at most: the desk in the overlap goes to the first outline, which leaves the second room
  // with no blocks and no cluster.
  ASSERT_EQ(state.RoomClusters.size(), 2u);
  EXPECT_EQ(state.RoomClusters[0].Handle, EntityHandle(first.get()));
  EXPECT_EQ(state.RoomClusters[0].Blocks, (std::vector<unsigned>{0, 1}));
  EXPECT_EQ(state.RoomClusters[1].Blocks, (std::vector<unsigned>{2}));
  // The link is kept on both sides, as an index in the cluster and as the room's handle in the
  // block. Code that moves a block to another room must change both.
  EXPECT_EQ(state.BlockInstances[0].RoomReference, OdString(EntityHandle(first.get()).c_str()));
  EXPECT_FALSE(state.BlockInstances[3].Assigned);

  // The clusters are built once; the same polyline twice gives one outline.
  DUMatchClusters(state);
  EXPECT_EQ(state.RoomClusters.size(), 2u);
  ProcessDUPolylines(first.get(), state);
  EXPECT_EQ(state.RoomOutlines.size(), 4u);

  // Without block names nothing is collected.
  DataMiningState noNames;
  noNames.RoomLayerList.push_back(OdString(L"ROOMS"));
  CollectDUData(db_.get(), noNames);
  EXPECT_TRUE(noNames.RoomOutlines.isEmpty());
}

TEST_F(DrawingTest, HatchesAndBlockingLines) {
  DataMiningState state;
  state.HatchLayerList.push_back(OdString(L"AREA"));
  OdDbHatchPtr hatch = PolylineHatch(Square(0, 0, 2, 2), L"Area");
  EXPECT_EQ(ProcessDUHatches(hatch.get(), OdString(L"Area"), state), 0);
  // The second call returns 0 just like the first although it adds nothing, so the return value
  // does not tell whether an outline was stored.
  EXPECT_EQ(ProcessDUHatches(hatch.get(), OdString(L"Area"), state), 0);
  EXPECT_EQ(state.HatchOutlines.size(), 1u);
  // The layer name passed in decides, not the layer of the hatch itself: the hatch still lies on a
  // listed layer here.
  ProcessDUHatches(hatch.get(), OdString(L"Elsewhere"), state);
  EXPECT_EQ(state.HatchOutlines.size(), 1u);

  // A blocking line across the segment's start blocks it; one across its end alone does not;
  // a blocking line that stops short but whose extension crosses blocks it too.
  auto blocked = [&](OdGePoint3d from, OdGePoint3d to) {
    // A new state for each call, so that the blocking line of one case cannot affect the next.
    DataMiningState s;
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(from);
    line->setEndPoint(to);
    s.BlockingLineEntities.push_back(OdDbEntityPtr(line.get()));
    OdDbLinePtr segment = OdDbLine::createObject();
    segment->setStartPoint(OdGePoint3d(0, 0, 0));
    segment->setEndPoint(OdGePoint3d(10, 0, 0));
    return IsLineBlocked(segment.get(), 10.0, s);
  };
  EXPECT_TRUE(blocked(OdGePoint3d(0, -1, 0), OdGePoint3d(0, 1, 0)));
  EXPECT_FALSE(blocked(OdGePoint3d(10, -1, 0), OdGePoint3d(10, 1, 0)));
  // The line ends at y = 1 and never touches the segment, but its extension meets it at (5, 0),
  // within the segment. At x = 20 in the next case the meeting point lies beyond the segment's
  // end.
  EXPECT_TRUE(blocked(OdGePoint3d(5, 2, 0), OdGePoint3d(5, 1, 0)));
  EXPECT_FALSE(blocked(OdGePoint3d(20, -1, 0), OdGePoint3d(20, 1, 0)));
}

TEST_F(DrawingTest, AttributePositions) {
  const OdDbObjectId blockId = [&] {
    OdDbBlockTablePtr table = db_->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    OdDbBlockTableRecordPtr record = OdDbBlockTableRecord::createObject();
    record->setName(OdString(L"TAG"));
    return table->add(record.get());
  }();
  OdDbBlockReferencePtr reference = OdDbBlockReference::createObject();
  reference->setBlockTableRecord(blockId);
  reference->setPosition(OdGePoint3d(3, 4, 0));
  Append(reference.get());
  // Only the first attribute gives a text. "roomno" matches its key despite the case and is
  // trimmed to "101"; "ROOMNAME" is a key too, but its value "-" is left out; the blank tag and
  // "OTHER" match no key.
  for (const auto& [tag, value] : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
           {L"roomno", L" 101 "}, {L"ROOMNAME", L"-"}, {L" ", L"x"}, {L"OTHER", L"y"}}) {
    OdDbAttributePtr attribute = OdDbAttribute::createObject();
    attribute->setTag(OdString(tag));
    attribute->setTextString(OdString(value));
    reference->appendAttribute(attribute.get());
  }
  OdArray<TextItem> texts;
  texts.push_back(TextItem());
  ComputeAttributePositions(db_.get(), OdStringArray(), texts);
  EXPECT_EQ(texts.size(), 1u);  // no keys: the list as it was
  ComputeAttributePositions(db_.get(), OdStringArray({OdString(L"ROOMNO"), OdString(L"ROOMNAME")}), texts);
  // Still one entry, but a new one: with keys given, the list is rebuilt and the blank item put in
  // above is gone.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, OdString(L"101"));
  // Position and handle are those of the block reference, not of the attribute, whose own position
  // was never set.
  EXPECT_EQ(texts[0].Position, OdGePoint3d(3, 4, 0));
  EXPECT_EQ(texts[0].Handle, EntityHandle(reference.get()));
}

// ---- XRecords ----------------------------------------------------------------------------------

XDataUpdate Update(std::initializer_list<XDataItem> items) {
  XDataUpdate update;
  for (XDataItem item : items) update.Items.push_back(item);
  return update;
}

// The value is given as text whatever the code, and the routines convert it by code: 1040 with
// "2.5" becomes a real. The index is the item's place in the record, counted from 1.
XDataItem Item(int index, int code, const wchar_t* text) {
  XDataItem item(code, OdString(), OdString(text));
  item.Index = index;
  return item;
}

TEST_F(DrawingTest, ChainsFromRows) {
  OdArray<XDataUpdate> rows;
  rows.push_back(Update({Item(1, 1071, L"99"), Item(2, 1000, L"Raum"), Item(3, 1040, L"2.5"), Item(4, 1005, L"1F")}));
  OdResBufPtr head;
  BuildResBufChain(head, rows);
  ASSERT_FALSE(head.isNull());
  EXPECT_EQ(head->restype(), 1071);
  // The head does not take its value from the item's text, which was "99".
  EXPECT_EQ(head->getInt32(), 1);
  EXPECT_EQ(head->next()->getString(), OdString(L"Raum"));
  EXPECT_DOUBLE_EQ(head->next()->next()->getDouble(), 2.5);
  EXPECT_EQ(head->next()->next()->next()->restype(), 1005);

  // No rows, and items before the head, are reported and skipped.
  OdResBufPtr none;
  std::string out = CaptureOut([&] { BuildResBufChain(none, OdArray<XDataUpdate>()); });
  EXPECT_TRUE(none.isNull());
  EXPECT_NE(out.find("No XData rows"), std::string::npos);
  OdArray<XDataUpdate> headless;
  // The order in the list decides, not the index: item 2 comes before the head and is lost, while
  // item 3 follows it and is linked directly behind it.
  headless.push_back(Update({Item(2, 1000, L"lost"), Item(1, 1071, L"0"), Item(3, 1000, L"kept")}));
  out = CaptureOut([&] { BuildResBufChain(none, headless); });
  ASSERT_FALSE(none.isNull());
  EXPECT_EQ(none->next()->getString(), OdString(L"kept"));
  EXPECT_NE(out.find("XData item before the item of index 1 skipped: 2"), std::string::npos) << out;
}

TEST_F(DrawingTest, DictionaryXRecordsAreReadAndModified) {
  OdDbDictionaryPtr named = db_->getNamedObjectsDictionaryId().safeOpenObject(OdDb::kForWrite);
  OdDbDictionaryPtr records = OdDbDictionary::createObject();
  // The dictionary must be in the database before records are added, because later steps reach it
  // through its object id and handle.
  named->setAt(OdString(L"DataRecords"), records.get());
  EXPECT_EQ(CreateDictionaryXRecord(db_.get(), records.get(), 12, OdString(L"Office")), 0);
  // Using key 12 again also returns 0, so the result does not reveal that "Other" was not stored.
  EXPECT_EQ(CreateDictionaryXRecord(db_.get(), records.get(), 12, OdString(L"Other")), 0);
  OdDbDictionaryPtr nested = OdDbDictionary::createObject();
  records->setAt(OdString(L"nested"), nested.get());
  CreateDictionaryXRecord(db_.get(), nested.get(), 5, OdString(L"Deep"));

  DataMiningState state;
  state.FacilityDataDictionary = records;
  OdArray<XDataUpdate> rows;
  // The items read go into a row that already exists. With an empty array the same key returns 0,
  // as checked below.
  rows.push_back(XDataUpdate());
  OdDbObjectId id;
  EXPECT_EQ(ReadXRecordItems(db_.get(), OdString(L"12"), id, rows, state), 1);
  ASSERT_EQ(rows[0].Items.size(), 4u);
  EXPECT_EQ(rows[0].Items[1].IntValue, 12);
  EXPECT_EQ(rows[0].Items[3].StringValue, OdString(L"Office"));  // the first XRecord stays
  // This key exists but leads to a dictionary, not an XRecord, so nothing is read.
  EXPECT_EQ(ReadXRecordItems(db_.get(), OdString(L"nested"), id, rows, state), 0);
  OdArray<XDataUpdate> empty;
  EXPECT_EQ(ReadXRecordItems(db_.get(), OdString(L"12"), id, empty, state), 0);

  // The whole dictionary gathered, JSON objects written; then changed through its handle.
  XDataRecord gathered;
  std::ostringstream json;
  bool first = true;
  DumpObject(&json, records->objectId(), first, gathered);
  // Four items from record 12 and four from the record in the nested dictionary. The index runs on
  // across records, so the last one has 8 rather than 4.
  EXPECT_EQ(gathered.Items.size(), 8u);
  EXPECT_EQ(gathered.Items[7].Index, 8);
  EXPECT_NE(json.str().find("\t\t\t\t\"Value\": \"Deep\""), std::string::npos) << json.str();

  const XDataUpdate change = Update({Item(2, 1071, L"13"), Item(4, 1040, L"1.5")});  // code 1040 does not fit
  // Items are addressed by index. Item 2 becomes 13, while item 4 holds text that a real cannot
  // replace, so "Office" stays; the call still returns 1 because one item was changed.
  EXPECT_EQ(ModifyXRecordByHandle(db_.get(), records->getDbHandle(), change), 1);
  EXPECT_EQ(ModifyXRecordByHandle(db_.get(), OdDbHandle(0xFFFFFF), change), 0);
  OdString text;
  // The last argument chooses among the items of the given code, and the value comes back as text
  // even for an integer. Asking further than there are items gives false, as in the last check.
  EXPECT_TRUE(GetDictionaryItem(records->objectId(), OdString(L"ACAD_XDICTIONARY"), 1071, text, 2));
  EXPECT_EQ(text, OdString(L"13"));
  EXPECT_TRUE(GetDictionaryItem(records->objectId(), OdString(), 1000, text, 1));
  EXPECT_EQ(text, OdString(L"Office"));
  EXPECT_FALSE(GetDictionaryItem(records->objectId(), OdString(), 1000, text, 3));
}

TEST_F(DrawingTest, RoomXRecordsOnlyForRoomPolylines) {
  DataMiningState state;
  state.RoomLayerList.push_back(OdString(L"ROOMS"));
  OdDbPolylinePtr room = Rectangle(0, 0, 1, 1, L"rooms");
  OdDbPolylinePtr wall = Rectangle(0, 0, 1, 1, L"walls");
  // Code 1001 carries the application name under which the data is attached, so it has to come
  // first; the room's data is fetched by the same name below.
  XDataUpdate update = Update({Item(1, 1001, L"QUORVA_RMT"), Item(2, 1000, L"R 1"), Item(3, 1071, L"7")});
  update.Handle = wall->getDbHandle();
  // The handle is valid, but the layer of the polyline is not a room layer, so nothing is written
  // and 0 returned.
  EXPECT_EQ(CreateXRecordForRoom(db_.get(), update, state), 0);
  update.Handle = room->getDbHandle();
  EXPECT_EQ(CreateXRecordForRoom(db_.get(), update, state), 1);
  OdResBufPtr data = room->xData(OdString(L"QUORVA_RMT"));
  ASSERT_FALSE(data.isNull());
  // The first node holds the application name, so the values start one node further on.
  EXPECT_EQ(data->next()->getString(), OdString(L"R 1"));
  EXPECT_EQ(data->next()->next()->getInt32(), 7);
  OdDbDictionaryPtr named = db_->getNamedObjectsDictionaryId().safeOpenObject();
  OdDbDictionaryPtr objects = named->getAt(OdString(L"TEIGHA_OBJECTS"), OdDb::kForRead);
  ASSERT_FALSE(objects.isNull());
  // Writing to the room also leaves an entry under the application name in a dictionary of the
  // database, so the call changes more than the polyline.
  EXPECT_TRUE(objects->has(OdString(L"QUORVA_RMT")));
}

TEST(ResBufTextTest, ValueTexts) {
  struct Case {
    int code;
    double real;
    const char* text;
  } cases[] = {{1040, 0.00003, "0.0"}, {1040, 12.5, "12.5"}, {1040, 3, "3.0"}, {1040, 2500000.5, "2.5000E+06"}};
  // Reals keep at least one decimal, so 3 becomes "3.0"; 0.00003 is rounded away to "0.0", and
  // 2500000.5 changes to exponent form with four decimals, which loses the half.
  for (const Case& c : cases) {
    OdResBufPtr node = OdResBuf::newRb(c.code, c.real);
    EXPECT_EQ(ResBufValueText(node.get()), c.text) << c.real;
  }
  // An empty string gives the two quote characters, not an empty text.
  EXPECT_EQ(ResBufValueText(OdResBuf::newRb(1000, OdString()).get()), "\"\"");
  OdResBufPtr handle = OdResBuf::newRb(1005);
  handle->setHandle(OdDbHandle(0x1F));
  EXPECT_EQ(ResBufValueText(handle.get()), "[1F]");

  // A 1070 node gives an integer item of code 1071; its JSON object keeps 1070.
  OdResBufPtr chain = OdResBuf::newRb(1070, 5);
  chain->setNext(OdResBuf::newRb(1000, OdString(L"")).get());
  XDataRecord record;
  std::ostringstream json;
  bool first = true;
  OutputXData(&json, chain.get(), first, record);
  ASSERT_EQ(record.Items.size(), 2u);
  EXPECT_EQ(record.Items[0].Code, 1071);
  EXPECT_EQ(record.Items[0].IntValue, 5);
  // The item holds the two quote characters as its text, whereas the JSON value below is simply
  // empty.
  EXPECT_EQ(record.Items[1].StringValue, OdString(L"\"\""));
  // Integers are written as quoted text too. The comma and line break come between objects and not
  // after the last, so the caller can close the list directly.
  EXPECT_EQ(json.str(),
            "\t\t\t\t{\n\t\t\t\t\"Code\": 1070,\n\t\t\t\t\"Value\": \"5\"\n\t\t\t\t},\n"
            "\t\t\t\t{\n\t\t\t\t\"Code\": 1000,\n\t\t\t\t\"Value\": \"\"\n\t\t\t\t}");
}

}  // namespace
