// Intersections with extension: lines against lines and polylines (open ones carried on beyond
// their ends, closed ones never), and the module "ExEntityIntersection", which lets entities
// that are no curves (block references) meet other entities through their contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/kernel/RxModule.h"

namespace {

OdDbPolylinePtr Polyline(std::initializer_list<std::pair<OdGePoint2d, double>> vertices, bool closed) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  unsigned i = 0;
  for (const auto& v : vertices) pl->addVertexAt(i++, v.first, v.second);
  pl->setClosed(closed);
  return pl;
}

OdDbLinePtr Line(double x1, double y1, double x2, double y2) {
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(OdGePoint3d(x1, y1, 0));
  l->setEndPoint(OdGePoint3d(x2, y2, 0));
  return l;
}

// The points sorted by x, then y, each as "x,y".
std::vector<std::string> Sorted(const OdGePoint3dArray& points) {
  std::vector<std::pair<double, double>> xy;
  for (const OdGePoint3d& p : points) xy.push_back({std::round(p.x * 1e6) / 1e6 + 0.0, std::round(p.y * 1e6) / 1e6 + 0.0});
  std::sort(xy.begin(), xy.end());
  std::vector<std::string> out;
  char buffer[64];
  for (const auto& [x, y] : xy) {
    std::snprintf(buffer, sizeof(buffer), "%g,%g", x, y);
    out.push_back(buffer);
  }
  return out;
}

struct Case {
  const char* title;
  OdDb::Intersect mode;
  std::vector<std::string> points;
};

// A short line (0,0)-(1,0) against an open polyline (3,2)-(3,5)-(8,5) that only reaches the line's
// axis when its first segment is carried on downward, and against a closed square.
TEST(Intersections, LineAgainstOpenPolyline) {
  const OdDbLinePtr line = Line(0, 0, 1, 0);
  const OdDbPolylinePtr open = Polyline({{{3, 2}, 0}, {{3, 5}, 0}, {{8, 5}, 0}}, false);
  const Case cases[] = {
      {"on both", OdDb::kOnBothOperands, {}},
      {"line extended", OdDb::kExtendThis, {}},
      {"polyline extended", OdDb::kExtendArg, {}},
      {"both extended", OdDb::kExtendBoth, {"3,0"}},
  };
  for (const Case& c : cases) {
    OdGePoint3dArray points;
    ASSERT_EQ(line->intersectWith(open.get(), c.mode, points), eOk) << c.title;
    EXPECT_EQ(Sorted(points), c.points) << c.title;
  }
  // The polyline's last segment carried on to the right meets a line standing at x = 10 (its
  // first segment runs parallel to that line).
  OdGePoint3dArray points;
  ASSERT_EQ(Line(10, 0, 10, 1)->intersectWith(open.get(), OdDb::kExtendBoth, points), eOk);
  EXPECT_EQ(Sorted(points), (std::vector<std::string>{"10,5"}));
  points.clear();
  ASSERT_EQ(Line(10, 0, 10, 1)->intersectWith(open.get(), OdDb::kExtendThis, points), eOk);
  EXPECT_TRUE(points.isEmpty());
}

TEST(Intersections, LineAgainstClosedPolyline) {
  const OdDbPolylinePtr square = Polyline({{{0, 0}, 0}, {{10, 0}, 0}, {{10, 10}, 0}, {{0, 10}, 0}}, true);
  OdGePoint3dArray points;
  // A closed polyline is not carried on; the line is.
  ASSERT_EQ(Line(-10, 5, -5, 5)->intersectWith(square.get(), OdDb::kExtendArg, points), eOk);
  EXPECT_TRUE(points.isEmpty());
  ASSERT_EQ(Line(-10, 5, -5, 5)->intersectWith(square.get(), OdDb::kExtendBoth, points), eOk);
  EXPECT_EQ(Sorted(points), (std::vector<std::string>{"0,5", "10,5"}));
  // Through two corners: each corner once.
  points.clear();
  ASSERT_EQ(Line(-5, -5, -1, -1)->intersectWith(square.get(), OdDb::kExtendThis, points), eOk);
  EXPECT_EQ(Sorted(points), (std::vector<std::string>{"0,0", "10,10"}));
  // Along a side: the side's ends.
  points.clear();
  ASSERT_EQ(Line(2, 0, 3, 0)->intersectWith(square.get(), OdDb::kExtendBoth, points), eOk);
  EXPECT_EQ(Sorted(points), (std::vector<std::string>{"0,0", "10,0"}));
  // A line of no length meets nothing.
  points.clear();
  ASSERT_EQ(Line(5, 5, 5, 5)->intersectWith(square.get(), OdDb::kExtendBoth, points), eOk);
  EXPECT_TRUE(points.isEmpty());
}

// An arc segment at the start of an open polyline becomes its full circle when extended.
TEST(Intersections, BulgedSegmentExtended) {
  // A half circle below (0,0)-(2,0) around (1,0), then up to (2,2).
  const OdDbPolylinePtr open = Polyline({{{0, 0}, 1}, {{2, 0}, 0}, {{2, 2}, 0}}, false);
  OdGePoint3dArray points;
  ASSERT_EQ(Line(1, 5, 1, 6)->intersectWith(open.get(), OdDb::kExtendThis, points), eOk);
  EXPECT_EQ(Sorted(points), (std::vector<std::string>{"1,-1"}));
  points.clear();
  ASSERT_EQ(Line(1, 5, 1, 6)->intersectWith(open.get(), OdDb::kExtendBoth, points), eOk);
  EXPECT_EQ(Sorted(points), (std::vector<std::string>{"1,-1", "1,1"}));
}

TEST(Intersections, FarFromTheOrigin) {
  const double x = 4.0e6, y = 7.0e6;
  const OdDbPolylinePtr square =
      Polyline({{{x, y}, 0}, {{x + 10, y}, 0}, {{x + 10, y + 10}, 0}, {{x, y + 10}, 0}}, true);
  OdGePoint3dArray points;
  ASSERT_EQ(Line(x - 20, y + 2.5, x - 19, y + 2.5)->intersectWith(square.get(), OdDb::kExtendBoth, points), eOk);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].y, y + 2.5, 1e-6);
}

// ---- The module ----------------------------------------------------------------------------------

class IntersectionModule : public testing::Test {
 protected:
  void SetUp() override {
    static OdStaticRxObject<OdDbHostAppServices> services;
    db_ = services.createDatabase(true, OdDb::kEnglish);
    OdDbBlockTablePtr table = db_->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(OdString(L"SQUARE"));
    const OdDbObjectId blockId = table->add(block.get());
    block->appendOdDbEntity(Polyline({{{0, 0}, 0}, {{10, 0}, 0}, {{10, 10}, 0}, {{0, 10}, 0}}, true).get());
    OdDbBlockTableRecordPtr model = db_->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
    reference_ = OdDbBlockReference::createObject();
    reference_->setBlockTableRecord(blockId);
    reference_->setPosition(OdGePoint3d(100, 0, 0));
    model->appendOdDbEntity(reference_.get());
  }
  void TearDown() override {
    while (odrxDynamicLinker()->isModuleLoaded(L"ExEntityIntersection"))
      odrxDynamicLinker()->unloadModule(L"ExEntityIntersection");
    reference_.release();
    db_.release();
  }
  OdDbDatabasePtr db_;
  OdDbBlockReferencePtr reference_;
};

TEST_F(IntersectionModule, BlockReferencesMeetThroughTheirContents) {
  const OdDbLinePtr line = Line(0, 5, 1, 5);
  OdGePoint3dArray points;
  // Without the module a block reference cannot be intersected.
  EXPECT_EQ(line->intersectWith(reference_.get(), OdDb::kExtendBoth, points), eNotApplicable);
  EXPECT_EQ(reference_->intersectWith(line.get(), OdDb::kExtendBoth, points), eNotApplicable);

  ASSERT_FALSE(odrxDynamicLinker()->loadModule(L"ExEntityIntersection").isNull());
  // The line is carried on to the placed square; the square's sides are never extended.
  ASSERT_EQ(line->intersectWith(reference_.get(), OdDb::kExtendBoth, points), eOk);
  EXPECT_EQ(Sorted(points), (std::vector<std::string>{"100,5", "110,5"}));
  points.clear();
  ASSERT_EQ(reference_->intersectWith(line.get(), OdDb::kExtendArg, points), eOk);
  EXPECT_EQ(Sorted(points), (std::vector<std::string>{"100,5", "110,5"}));
  points.clear();
  ASSERT_EQ(line->intersectWith(reference_.get(), OdDb::kOnBothOperands, points), eOk);
  EXPECT_TRUE(points.isEmpty());
  // A line below the square, parallel to a side: carried on it still misses.
  points.clear();
  ASSERT_EQ(Line(0, -5, 1, -5)->intersectWith(reference_.get(), OdDb::kExtendBoth, points), eOk);
  EXPECT_TRUE(points.isEmpty());

  // The last unload removes the extension again.
  odrxDynamicLinker()->unloadModule(L"ExEntityIntersection");
  EXPECT_EQ(line->intersectWith(reference_.get(), OdDb::kExtendBoth, points), eNotApplicable);
}

}  // namespace
