// The model-space set-up measures lines, circles and straight polylines without drawing them:
// the boxes must be those the kit's drawn extents give.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "app/KitSession.h"
#include "engine/EngineState.h"
#include "engine/EntityExtents.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbPolyline.h"
#include "services/HostServices.h"

namespace {

class EntityExtentsTest : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    StartKit();
    database_ = AppServices.createDatabase(true);
    model_ = database_->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  }
  void TearDown() override {
    model_.release();
    database_.release();
    StopKit();
    kvtest::PrinterTest::TearDown();
  }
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
    extruded->setThickness(7);
    Add(extruded);
  }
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
    straight->setElevation(4);
    straight->setNormal(tilted);
    Add(straight);
    OdDbPolylinePtr bulged = OdDbPolyline::createObject();
    bulged->addVertexAt(0, OdGePoint2d(0, 0), 1.0);
    bulged->addVertexAt(1, OdGePoint2d(10, 0));
    Add(bulged);
    OdDbPolylinePtr wide = OdDbPolyline::createObject();
    wide->addVertexAt(0, OdGePoint2d(0, 0), 0, 2, 2);
    wide->addVertexAt(1, OdGePoint2d(10, 0), 0, 2, 2);
    Add(wide);
  }
  {
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter(OdGePoint3d(5, 5, 0));
    arc->setRadius(3);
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

}  // namespace
