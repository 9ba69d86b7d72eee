// The model-space set-up measures lines, circles and straight polylines without drawing them:
// the boxes must be those the kit's drawn extents give. Measuring a block and the block's box as
// the kit draws it in one pass gives, to the bit, what the two passes gave apart. The extents
// collector hands lines, circles and straight thin polylines to the box without the vectorizer:
// the boxes are, to the bit, those of drawing them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "tests/foundation/TestSupport.h"
#include "app/KitSession.h"
#include "engine/EntityExtents.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbTables.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/gs/GiExtentsCollector.h"
#include "kit/db/DbGiHooks.h"
#include "kit/db/DbPolyline.h"
#include "services/HostServices.h"

namespace {

// Compares quick ways of measuring bounding boxes with what the kit gives by drawing. The fixture
// opens the model space of a fresh database for writing, and the tests fill it with entities
// chosen to strain the measuring: tilted, thick, wide, bulged, dashed, hidden or empty. One helper
// measures a block entity by entity and then in one pass; the other runs the extents collector
// with and without its direct path. Both compare bit by bit, while the first test allows 1e-9
// against getGeomExtents. The last test puts the sample drawings through both helpers.
class EntityExtentsTest : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    StartKit();
    database_ = AppServices.createDatabase(true);
    model_ = database_->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  }
  // The block record goes before the database it belongs to, and both go before the kit stops.
  void TearDown() override {
    model_.release();
    database_.release();
    StopKit();
    kvtest::PrinterTest::TearDown();
  }
  // Appends the entity to model space and keeps a smart pointer to it in entities_, so the raw
  // pointer returned stays valid for the rest of the test.
  OdDbEntity* Add(OdDbEntityPtr entity) {
    model_->appendOdDbEntity(entity);
    entities_.push_back(entity);
    return entity.get();
  }

  OdDbDatabasePtr database_;
  OdDbBlockTableRecordPtr model_;
  std::vector<OdDbEntityPtr> entities_;
};

TEST_F(EntityExtentsTest, MeasuredBoxesAreTheDrawnOnes) {
  const OdGeVector3d tilted = OdGeVector3d(0.3, -0.4, 0.87).normal();
  {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(1, 2, 3));
    line->setEndPoint(OdGePoint3d(-4, 5, 0));
    Add(line);
    OdDbLinePtr extruded = OdDbLine::createObject();
    extruded->setStartPoint(OdGePoint3d(0, 0, 0));
    extruded->setEndPoint(OdGePoint3d(10, 0, 0));
    extruded->setNormal(tilted);
    // Thickness pushes the line along its normal, so the end points alone do not give the box: 7
    // along this normal is about (2.09, -2.79, 6.07), and the box runs from (0, -2.79, 0) to
    // (12.09, 0, 6.07).
    extruded->setThickness(7);
    Add(extruded);
  }
  // Flat, the circle reaches 12.5 from its centre in x and y and not at all in z. Tilted, it
  // reaches 12.5 * sqrt(1 - n * n) along each axis, n being the normal's part on that axis: about
  // 11.93, 11.46 and 6.23.
  for (const OdGeVector3d& normal : {OdGeVector3d::kZAxis, tilted}) {
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setCenter(OdGePoint3d(100, -50, 2));
    circle->setRadius(12.5);
    circle->setNormal(normal);
    Add(circle);
  }
  {
    OdDbPolylinePtr straight = OdDbPolyline::createObject();
    straight->addVertexAt(0, OdGePoint2d(0, 0));
    straight->addVertexAt(1, OdGePoint2d(30, 5));
    straight->addVertexAt(2, OdGePoint2d(-2, 40));
    // The vertices are points in the polyline's own plane, raised 4 along the tilted normal, so
    // they must be turned into world space before they are boxed.
    straight->setElevation(4);
    straight->setNormal(tilted);
    Add(straight);
    OdDbPolylinePtr bulged = OdDbPolyline::createObject();
    // A bulge of 1 is a half circle, run counter-clockwise: from (0, 0) to (10, 0) it dips to (5,
    // -5), which no vertex shows.
    bulged->addVertexAt(0, OdGePoint2d(0, 0), 1.0);
    bulged->addVertexAt(1, OdGePoint2d(10, 0));
    Add(bulged);
    OdDbPolylinePtr wide = OdDbPolyline::createObject();
    // A width of 2 puts 1 on either side of the centre line, so the box spans y from -1 to 1.
    wide->addVertexAt(0, OdGePoint2d(0, 0), 0, 2, 2);
    wide->addVertexAt(1, OdGePoint2d(10, 0), 0, 2, 2);
    Add(wide);
  }
  {
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter(OdGePoint3d(5, 5, 0));
    arc->setRadius(3);
    // The arc from 0.2 to 2.5 passes a quarter turn, about 1.571, so its top is y = 8, above both
    // of its ends.
    arc->setStartAngle(0.2);
    arc->setEndAngle(2.5);
    Add(arc);
  }

  EntityExtents measure(database_.get());
  OdGeExtents3d all;
  for (const OdDbEntityPtr& entity : entities_) {
    OdGeExtents3d drawn, measured;
    ASSERT_EQ(entity->getGeomExtents(drawn), eOk) << entity->isA()->name().c_str();
    ASSERT_EQ(measure.Of(entity.get(), measured), eOk);
    EXPECT_TRUE(measured.minPoint().isEqualTo(drawn.minPoint(), OdGeTol(1e-9))) << entity->isA()->name().c_str();
    EXPECT_TRUE(measured.maxPoint().isEqualTo(drawn.maxPoint(), OdGeTol(1e-9))) << entity->isA()->name().c_str();
    all.addExt(drawn);
  }
  // The block's box must be the union of the drawn boxes gathered above. This comes before the
  // circle without radius is added, so that one plays no part in it.
  OdGeExtents3d block;
  ASSERT_EQ(measure.OfBlock(model_.get(), block), eOk);
  EXPECT_TRUE(block.minPoint().isEqualTo(all.minPoint(), OdGeTol(1e-9)));
  EXPECT_TRUE(block.maxPoint().isEqualTo(all.maxPoint(), OdGeTol(1e-9)));

  // A circle without radius has no extents.
  OdDbCirclePtr point = OdDbCircle::createObject();
  point->setCenter(OdGePoint3d(1, 1, 0));
  OdGeExtents3d none;
  EXPECT_EQ(measure.Of(Add(point), none), eInvalidExtents);
}

bool SameBits(const OdGeExtents3d& a, const OdGeExtents3d& b) {
  // Two boxes without extents count as the same whatever their coordinates hold; one with and one
  // without never do.
  if (a.isValidExtents() != b.isValidExtents()) return false;
  if (!a.isValidExtents()) return true;
  const double av[6] = {a.minPoint().x, a.minPoint().y, a.minPoint().z, a.maxPoint().x, a.maxPoint().y, a.maxPoint().z};
  const double bv[6] = {b.minPoint().x, b.minPoint().y, b.minPoint().z, b.maxPoint().x, b.maxPoint().y, b.maxPoint().z};
  // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 differ here. The arrays hold
  // nothing but the six coordinates, so no padding enters the comparison.
  return std::memcmp(av, bv, sizeof av) == 0;
}

// The boxes of a block measured with the block's drawn box in one pass, against each entity
// measured on its own and the block's getGeomExtents.
void ExpectOnePassLikeTwo(OdDbDatabase* database, const OdDbBlockTableRecord* block, const std::string& what) {
  SCOPED_TRACE(what);
  // The separate and the joint measuring each get their own EntityExtents, so nothing one of them
  // keeps can help the other.
  EntityExtents apart(database);
  std::vector<OdGeExtents3d> single;
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr object = it->objectId().openObject();
    // Whatever is not an entity is skipped, so that the list lines up with the boxes OfBlock
    // gives.
    if (object.isNull() || !object->isKindOf(OdDbEntity::desc())) continue;
    OdGeExtents3d box;
    // The result is not checked: an entity without extents still takes its place in the list, as a
    // box that is not valid, and keeps the numbering of both lists equal.
    apart.Of(static_cast<const OdDbEntity*>(object.get()), box);
    single.push_back(box);
  }
  // As the drawing device asks for it.
  OdGeExtents3d whole;
  OdDbGiDrawPE* pe = odDbGiDrawPE(block);
  // A failed ASSERT leaves only this helper; the calling test goes on with its next step.
  ASSERT_NE(pe, nullptr);
  const bool hasWhole = pe->getGeomExtents(block, whole) == eOk;

  EntityExtents together(database);
  std::vector<EntityExtents::Measured> each;
  EntityExtents::Drawn drawn;
  OdGeExtents3d extents, inReach;
  // One call fills four results: the union of the measured boxes, the box of each entity, the
  // block's box as drawn, and the union within reach. The last three are asked for by pointer and
  // may be left out, as further down.
  together.OfBlock(block, extents, &each, &drawn, &inReach);
  // The sizes must agree before the loop below uses one index for both lists.
  ASSERT_EQ(each.size(), single.size());
  for (size_t i = 0; i < each.size(); ++i) EXPECT_TRUE(SameBits(each[i].box, single[i])) << "entity " << i;
  // Without this flag the drawn box says nothing, so the comparisons below would be meaningless.
  ASSERT_TRUE(drawn.known);
  EXPECT_EQ(drawn.box.isValidExtents(), hasWhole);
  if (hasWhole) {
    EXPECT_TRUE(SameBits(drawn.box, whole));
  }

  // The union within reach, gathered in the pass, is the one the boxes one by one give: block
  // references and boxes reaching beyond kReach left out.
  OdGeExtents3d all, expected;
  for (const EntityExtents::Measured& measured : each) {
    if (!measured.box.isValidExtents()) continue;
    all.addExt(measured.box);
    // The class is compared for identity, so only plain block references are left out here; an
    // entity of a class derived from it would be judged by its box alone.
    if (measured.cls != OdDbBlockReference::desc() && EntityExtents::WithinReach(measured.box))
      expected.addExt(measured.box);
  }
  EXPECT_TRUE(SameBits(extents, all));
  EXPECT_TRUE(SameBits(inReach, expected));
  // Without the boxes one by one, the same unions (with the block drawn whole, and without).
  for (const bool withDrawn : {true, false}) {
    EntityExtents alone(database);
    EntityExtents::Drawn drawnAlone;
    OdGeExtents3d extentsAlone, inReachAlone;
    alone.OfBlock(block, extentsAlone, nullptr, withDrawn ? &drawnAlone : nullptr, &inReachAlone);
    EXPECT_TRUE(SameBits(extentsAlone, extents)) << withDrawn;
    EXPECT_TRUE(SameBits(inReachAlone, inReach)) << withDrawn;
  }
}

// A wide polyline inside the drawing (its width grows the running box of a whole drawing, not
// only its own), an invisible line (measured, but not drawn) and a reference to a block.
TEST_F(EntityExtentsTest, OnePassGivesWhatTwoGave) {
  OdDbPolylinePtr wide = OdDbPolyline::createObject();
  wide->addVertexAt(0, OdGePoint2d(40, 40), 0, 3, 3);
  // The first segment is curved and narrows from width 3 to 1, so neither the vertices nor one
  // fixed half width give its edge.
  wide->addVertexAt(1, OdGePoint2d(50, 45), 0.5, 3, 1);
  Add(wide);
  for (const OdGePoint3d& end : {OdGePoint3d(0, 0, 0), OdGePoint3d(100, 80, 0)}) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(10, 10, 0));
    line->setEndPoint(end);
    Add(line);
  }
  // The measured union reaches down to -500 because of this line, while the drawn box starts at 0,
  // where the lines above end. One pass has to keep the two apart.
  OdDbLinePtr hidden = OdDbLine::createObject();
  hidden->setStartPoint(OdGePoint3d(-500, -500, 0));
  hidden->setEndPoint(OdGePoint3d(-400, -450, 0));
  hidden->setVisibility(OdDb::kInvisible);
  Add(hidden);
  OdDbArcPtr arc = OdDbArc::createObject();
  arc->setCenter(OdGePoint3d(60, 20, 0));
  arc->setRadius(7);
  arc->setStartAngle(1);
  arc->setEndAngle(4);
  Add(arc);
  // First run without far lines or references; the second run below adds what the union within
  // reach must leave out.
  ExpectOnePassLikeTwo(database_.get(), model_.get(), "built drawing");

  // A line reaching beyond EntityExtents::kReach and a reference to a block of a circle and a
  // wide polyline: both count in the extents, neither in the union within reach.
  OdDbLinePtr far = OdDbLine::createObject();
  far->setStartPoint(OdGePoint3d(0, 0, 0));
  // With x at 3e8 the whole line is left out of the union within reach, not just its far end.
  far->setEndPoint(OdGePoint3d(3e8, 5, 0));
  Add(far);
  OdDbBlockTablePtr blocks = database_->getBlockTableId().safeOpenObject(OdDb::kForWrite);
  OdDbBlockTableRecordPtr part = OdDbBlockTableRecord::createObject();
  part->setName(L"PART");
  blocks->add(part);
  blocks.release();
  OdDbCirclePtr circle = OdDbCircle::createObject();
  circle->setCenter(OdGePoint3d(2, 2, 0));
  circle->setRadius(1.5);
  part->appendOdDbEntity(circle);
  OdDbPolylinePtr band = OdDbPolyline::createObject();
  band->addVertexAt(0, OdGePoint2d(0, 0), 0, 2, 2);
  band->addVertexAt(1, OdGePoint2d(6, 1), 0.3, 2, 1);
  part->appendOdDbEntity(band);
  OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
  ref->setBlockTableRecord(part->objectId());
  model_->appendOdDbEntity(ref);
  // The reference lands near y = 700, above everything else in this drawing, so a union within
  // reach that wrongly took it in would be noticeably taller.
  ref->setBlockTransform(OdGeMatrix3d::translation(OdGeVector3d(-300, 700, 0)));
  entities_.push_back(ref);
  ExpectOnePassLikeTwo(database_.get(), model_.get(), "with a far line and a block reference");
  // The block on its own holds no reference, just a circle and a curved band.
  ExpectOnePassLikeTwo(database_.get(), part.get(), "the referenced block");
}

// The box of a drawable with lines, circles and straight polylines handed to the box directly, against the same
// drawn through the vectorizer.
void ExpectDirectLikeDrawn(OdDbDatabase* database, const OdGiDrawable* drawable, const std::string& what) {
  SCOPED_TRACE(what);
  // Declared before the collectors that point to it, so it is destroyed after them.
  OdStaticRxObject<OdGiContextForDbDatabase> context;
  context.setDatabase(database, false);
  OdGiExtentsCollector direct, drawn;
  direct.setGiContext(&context);
  drawn.setGiContext(&context);
  // The direct path is on unless switched off; this is the only difference between the two
  // collectors.
  drawn.setDirectEntities(false);
  const OdGeExtents3d a = direct.extentsOf(drawable), b = drawn.extentsOf(drawable);
  // The message shows x and y only; a difference in z fails the check just the same.
  EXPECT_TRUE(SameBits(a, b)) << "direct " << a.minPoint().x << " " << a.minPoint().y << " " << a.maxPoint().x << " "
                              << a.maxPoint().y << ", drawn " << b.minPoint().x << " " << b.minPoint().y << " "
                              << b.maxPoint().x << " " << b.maxPoint().y;
}

// Lines, circles and light-weight polylines in blocks referenced through turned, mirrored, unevenly scaled, tilted and
// nested transforms, on layers and with line types that dash them or not (layer 0 and BYBLOCK
// take the reference's), with thickness, invisible or without radius; and in model space.
TEST_F(EntityExtentsTest, DirectLinesCirclesAndPolylinesGiveTheDrawnBoxes) {
  OdDbLinetypeTablePtr types = database_->getLinetypeTableId().safeOpenObject(OdDb::kForWrite);
  OdDbLinetypeTableRecordPtr pattern = OdDbLinetypeTableRecord::createObject();
  pattern->setName(L"DASHEDX");
  pattern->setNumDashes(2);
  pattern->setDashLengthAt(0, 0.7);
  // A negative length is a gap, so the pattern is a 0.7 dash and a gap of 5, together the 5.7 set
  // below.
  pattern->setDashLengthAt(1, -5.0);
  pattern->setPatternLength(5.7);
  const OdDbObjectId dashed = types->add(pattern);
  types.release();
  OdDbLayerTablePtr layers = database_->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  OdDbLayerTableRecordPtr dashedLayer = OdDbLayerTableRecord::createObject();
  dashedLayer->setName(L"DashedLayer");
  dashedLayer->setLinetypeObjectId(dashed);
  const OdDbObjectId dashedLayerId = layers->add(dashedLayer);
  OdDbLayerTableRecordPtr plainLayer = OdDbLayerTableRecord::createObject();
  plainLayer->setName(L"PlainLayer");
  const OdDbObjectId plainLayerId = layers->add(plainLayer);
  layers.release();

  OdDbBlockTablePtr blocks = database_->getBlockTableId().safeOpenObject(OdDb::kForWrite);
  // Uses the block table opened above, so it can be called only until that table is released.
  auto newBlock = [&](const wchar_t* name) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name);
    blocks->add(block);
    return block;
  };
  const OdGeVector3d tilted = OdGeVector3d(0.3, -0.4, 0.87).normal();
  // Puts the same set of entities into whichever block it is given, so the inner and the outer
  // block differ only in the references the outer one gets later.
  auto fill = [&](OdDbBlockTableRecord* block) {
    for (int k = 0; k < 5; ++k) {
      OdDbLinePtr line = OdDbLine::createObject();
      line->setStartPoint(OdGePoint3d(0.1 * k, 1.3, 0.2));
      line->setEndPoint(OdGePoint3d(7.7, -2.9 + k, 0.1 * k));
      // By layer is the starting point and the cases below override it: k = 0 stays on layer 0, 1
      // is by block, 2 is on the plain layer, 3 has the dashed type itself, 4 gets it from its
      // layer.
      line->setLinetype(database_->getLinetypeByLayerId());
      if (k == 1) line->setLinetype(database_->getLinetypeByBlockId());
      if (k == 2) line->setLayer(plainLayerId);
      if (k == 3) line->setLinetype(dashed);
      if (k == 4) line->setLayer(dashedLayerId);
      block->appendOdDbEntity(line);
    }
    for (const OdGeVector3d& normal : {OdGeVector3d::kZAxis, tilted, OdGeVector3d()}) {
      OdDbCirclePtr circle = OdDbCircle::createObject();
      circle->setCenter(OdGePoint3d(3.3, 4.1, -0.5));
      circle->setRadius(2.75);
      circle->setNormal(normal);
      circle->setLinetype(normal == tilted ? database_->getLinetypeByLayerId() : database_->getLinetypeByBlockId());
      // The circle without a normal goes on the dashed layer and takes its line type from there,
      // replacing the by-block type set just before.
      if (normal.isZeroLength()) {
        circle->setLayer(dashedLayerId);
        circle->setLinetype(database_->getLinetypeByLayerId());
      }
      block->appendOdDbEntity(circle);
    }
    OdDbLinePtr thick = OdDbLine::createObject();
    thick->setStartPoint(OdGePoint3d(-3, 0, 0));
    thick->setEndPoint(OdGePoint3d(-1, 0.5, 0));
    thick->setThickness(2.5);
    block->appendOdDbEntity(thick);
    OdDbLinePtr hidden = OdDbLine::createObject();
    hidden->setStartPoint(OdGePoint3d(-90, -90, 0));
    hidden->setEndPoint(OdGePoint3d(-80, -85, 0));
    // Far to the lower left, so that drawing it by mistake would stretch the box.
    hidden->setVisibility(OdDb::kInvisible);
    block->appendOdDbEntity(hidden);
    OdDbCirclePtr none = OdDbCircle::createObject();
    // No radius is set: a direct path that took in the bare centre would stretch the box to (50,
    // 50).
    none->setCenter(OdGePoint3d(50, 50, 0));
    block->appendOdDbEntity(none);
    // Light-weight polylines: straight and thin ones (open, closed, raised, tilted, without a
    // normal, with one vertex or none) go directly unless dashed; bulged, wide or thick ones
    // are drawn.
    for (int k = 0; k < 13; ++k) {
      OdDbPolylinePtr polyline = OdDbPolyline::createObject();
      // Case 10 has no vertices, 11 has one, the others four. The later cases set a bulge at
      // vertex 1 and widths at vertex 2, so they need the full four.
      const unsigned count = k == 10 ? 0 : k == 11 ? 1 : 4;
      for (unsigned i = 0; i < count; ++i)
        polyline->addVertexAt(i, OdGePoint2d(0.37 * k + 2.1 * i, -1.9 + 1.3 * k - 0.6 * i * i));
      polyline->setLinetype(database_->getLinetypeByLayerId());
      if (k == 1) polyline->setLinetype(database_->getLinetypeByBlockId());
      if (k == 2) polyline->setLayer(plainLayerId);
      if (k == 3) polyline->setLinetype(dashed);
      if (k == 4) polyline->setLayer(dashedLayerId);
      // For k = 5 the vertices are (1.85, 4.6), (3.95, 4.0), (6.05, 2.2) and (8.15, -0.8). The
      // closing segment joins two of them, so a straight thin polyline keeps its box when closed.
      if (k == 5) polyline->setClosed(true);
      if (k == 6) {
        polyline->setElevation(-2.25);
        polyline->setNormal(tilted);
      }
      if (k == 7) polyline->setNormal(OdGeVector3d());
      if (k == 8) polyline->setBulgeAt(1, 0.6);
      if (k == 9) polyline->setWidthsAt(2, 0.5, 1.5);
      if (k == 12) polyline->setThickness(1.75);
      // Elevation and thickness add up along the normal: this one spans z from 3.5 to 5.25 within
      // its block.
      if (k == 12) polyline->setElevation(3.5);
      block->appendOdDbEntity(polyline);
    }
    OdDbPolylinePtr wide = OdDbPolyline::createObject();
    wide->addVertexAt(0, OdGePoint2d(-6, 2));
    wide->addVertexAt(1, OdGePoint2d(-9, 4.5));
    // One width for the whole polyline, as against the widths set at a single vertex above.
    wide->setConstantWidth(0.8);
    block->appendOdDbEntity(wide);
  };
  OdDbBlockTableRecordPtr inner = newBlock(L"INNER");
  fill(inner.get());
  OdDbBlockTableRecordPtr outer = newBlock(L"OUTER");
  fill(outer.get());
  blocks.release();

  auto reference = [&](OdDbBlockTableRecord* into, const OdDbObjectId& block, const OdGeMatrix3d& transform,
                       const OdDbObjectId& layer, const OdDbObjectId& linetype) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(block);
    into->appendOdDbEntity(ref);
    ref->setBlockTransform(transform);
    // A null id leaves the reference with the layer or line type it was created with.
    if (!layer.isNull()) ref->setLayer(layer);
    if (!linetype.isNull()) ref->setLinetype(linetype);
    // References placed in the outer block are not collected; they are measured through the outer
    // block's own references.
    if (into == model_.get()) entities_.push_back(ref);
    return ref;
  };
  // Matrix products apply from right to left: this turns by 30 degrees about the origin and then
  // moves, so (1, 0) lands at about (100.87, -19.5).
  const OdGeMatrix3d turned = OdGeMatrix3d::translation(OdGeVector3d(100, -20, 0)) *
                              OdGeMatrix3d::rotation(0.523598775598, OdGeVector3d::kZAxis);
  // Turned first and then stretched by 2 and 0.5, so circles become ellipses whose axes no longer
  // follow the block's own.
  const OdGeMatrix3d uneven = OdGeMatrix3d::translation(OdGeVector3d(-35, 12.5, 0)) *
                              OdGeMatrix3d::scaling(OdGeScale3d(2.0, 0.5, 1.0)) *
                              OdGeMatrix3d::rotation(1.1, OdGeVector3d::kZAxis);
  // Moved first and then mirrored, so the block's origin ends at x = -7.25 instead of 7.25.
  const OdGeMatrix3d mirrored = OdGeMatrix3d::scaling(OdGeScale3d(-1.0, 1.0, 1.0)) *
                                OdGeMatrix3d::translation(OdGeVector3d(7.25, 3.5, 0));
  const OdGeMatrix3d lifted = OdGeMatrix3d::planeToWorld(tilted) * OdGeMatrix3d::translation(OdGeVector3d(1, 2, 3));
  reference(outer.get(), inner->objectId(), turned, OdDbObjectId(), OdDbObjectId());
  // The two references nest the inner block in the outer one, one of them on the dashed layer, so
  // a line type can be inherited through two levels.
  reference(outer.get(), inner->objectId(), uneven, dashedLayerId, OdDbObjectId());
  const OdDbObjectId none;
  const OdDbObjectId byBlock = database_->getLinetypeByBlockId();
  // Five placements with six references each give 30 references in model space.
  for (const OdGeMatrix3d& m : {OdGeMatrix3d(), turned, uneven, mirrored, lifted}) {
    reference(model_.get(), inner->objectId(), m, none, none);
    reference(model_.get(), inner->objectId(), m, dashedLayerId, none);
    // Layer and line type part ways here: lines on layer 0 that go by layer take the dashes of the
    // reference's layer, while by-block lines take the reference's continuous type.
    reference(model_.get(), inner->objectId(), m, dashedLayerId, database_->getLinetypeContinuousId());
    reference(model_.get(), inner->objectId(), m, plainLayerId, dashed);
    reference(model_.get(), outer->objectId(), m, none, byBlock);
    reference(model_.get(), outer->objectId(), m * turned, dashedLayerId, none);
  }
  {
    // Entities placed straight in model space have no reference to inherit from, so their own
    // layer and line type decide.
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(-5, -7, 0));
    line->setEndPoint(OdGePoint3d(300, 210, 4));
    line->setLayer(dashedLayerId);
    line->setLinetype(database_->getLinetypeByLayerId());
    Add(line);
    OdDbLinePtr own = OdDbLine::createObject();
    own->setStartPoint(OdGePoint3d(1000, 3, 0));
    own->setEndPoint(OdGePoint3d(1010.5, 312, 0));
    own->setLinetype(dashed);
    Add(own);
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setCenter(OdGePoint3d(-200, 40, 0));
    circle->setRadius(33);
    circle->setNormal(tilted);
    Add(circle);
    OdDbPolylinePtr polyline = OdDbPolyline::createObject();
    polyline->addVertexAt(0, OdGePoint2d(400.125, -17));
    polyline->addVertexAt(1, OdGePoint2d(433, 12.5));
    polyline->addVertexAt(2, OdGePoint2d(390, 60.75));
    polyline->setElevation(7.5);
    polyline->setNormal(tilted);
    Add(polyline);
    OdDbPolylinePtr dashedPolyline = OdDbPolyline::createObject();
    dashedPolyline->addVertexAt(0, OdGePoint2d(-400, -300));
    dashedPolyline->addVertexAt(1, OdGePoint2d(-380.5, -250));
    dashedPolyline->setLayer(dashedLayerId);
    Add(dashedPolyline);
  }
  inner.release();
  outer.release();

  ExpectDirectLikeDrawn(database_.get(), model_.get(), "model space");
  // Inside the box of the whole model space a wrong inner box could go unnoticed, so each of the
  // 35 collected entities is compared on its own as well, and the trace names the one that
  // differs.
  for (size_t i = 0; i < entities_.size(); ++i)
    ExpectDirectLikeDrawn(database_.get(), entities_[i].get(), "entity " + std::to_string(i));
}

// Runs without the fixture, since the databases come from files, and so starts and stops the kit
// itself.
TEST(EntityExtentsSamples, OnePassGivesWhatTwoGaveForEverySample) {
  StartKit();
  const std::vector<std::string> samples = kvtest::SampleFiles("dxf", ".dxf");
  // An empty sample folder would otherwise pass without checking anything.
  ASSERT_FALSE(samples.empty());
  for (const std::string& path : samples) {
    OdDbDatabasePtr database;
    try {
      database = AppServices.readFile(OdString(path.c_str()));
    } catch (const OdError& error) {
      // A drawing that cannot be read fails the test by name, but the remaining samples are still
      // measured.
      ADD_FAILURE() << path << ": " << error.what();
      continue;
    }
    // Opened for reading; the record and its database are locals of the loop body, so each drawing
    // is let go before the next is read.
    OdDbBlockTableRecordPtr model = database->getModelSpaceId().safeOpenObject();
    ExpectOnePassLikeTwo(database.get(), model.get(), path);
    ExpectDirectLikeDrawn(database.get(), model.get(), path);
  }
  StopKit();
}

}  // namespace
