/*
 * Checks the geometry kit's boxes and matrices against results worked out by hand: how extents
 * grow from empty, and how matrices map points and boxes, multiply and invert.
 */
#include <gtest/gtest.h>

#include "kit/ge/GeExtents.h"
#include "kit/ge/GeMatrix.h"

TEST(GeExtents, EmptyBoxAndPoints) {
  OdGeExtents2d e;
  EXPECT_FALSE(e.isValidExtents());
  // The empty box is stored inside out, so the first point added becomes both corners.
  EXPECT_EQ(e.minPoint().x, 1e20);
  EXPECT_EQ(e.maxPoint().y, -1e20);
  e.addPoint(OdGePoint2d(3, 4));
  EXPECT_TRUE(e.isValidExtents());
  EXPECT_EQ(e.minPoint(), OdGePoint2d(3, 4));
  EXPECT_EQ(e.maxPoint(), OdGePoint2d(3, 4));
  e.addPoint(OdGePoint2d(-1, 10));
  // Each axis grows by itself: x comes from the new point, y from the old.
  EXPECT_EQ(e.minPoint(), OdGePoint2d(-1, 4));
  EXPECT_EQ(e.maxPoint(), OdGePoint2d(3, 10));
  EXPECT_TRUE(e.contains(OdGePoint2d(0, 5)));
  EXPECT_FALSE(e.contains(OdGePoint2d(0, 11)));
  // set() keeps the corners as given, so a reversed box is invalid.
  e.set(OdGePoint2d(5, 5), OdGePoint2d(0, 0));
  EXPECT_FALSE(e.isValidExtents());
  e.addPoint(OdGePoint2d(1, 1));
  EXPECT_EQ(e.minPoint(), OdGePoint2d(1, 1));
}

TEST(GeMatrix, ArbitraryAxisAndInverse) {
  // The arbitrary-axis algorithm: a normal of -Z mirrors X.
  OdGeMatrix3d m = OdGeMatrix3d::planeToWorld(OdGeVector3d(0, 0, -1));
  EXPECT_EQ(OdGePoint3d(1, 2, 0).transformBy(m), OdGePoint3d(-1, 2, 0));
  OdGeMatrix3d r = OdGeMatrix3d::rotation(OdaPI2, OdGeVector3d::kZAxis, OdGePoint3d(1, 1, 0));
  // Seen from the centre (1, 1), the offset (1, 0) turns to (0, 1).
  EXPECT_EQ(OdGePoint3d(2, 1, 0).transformBy(r), OdGePoint3d(1, 2, 0));
  OdGeMatrix3d t = OdGeMatrix3d::translation(OdGeVector3d(5, 0, 0)) * OdGeMatrix3d::scaling(2.0);
  EXPECT_TRUE((t * t.inverse()).isEqualTo(OdGeMatrix3d::kIdentity));
  // Translation leaves the determinant alone; scaling gives 2 * 2 * 2.
  EXPECT_NEAR(t.det(), 8.0, 1e-12);
  OdGeMatrix3d singular = OdGeMatrix3d::scaling(OdGeScale3d(1, 0, 1));
  EXPECT_THROW(singular.inverse(), OdError);
  OdGeExtents3d box(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0));
  box.transformBy(r);
  // Corner (0, 0) lands on (2, 0) and (1, 1) stays, so minimum and maximum must be taken afresh.
  EXPECT_EQ(box.minPoint(), OdGePoint3d(1, 0, 0));
  EXPECT_EQ(box.maxPoint(), OdGePoint3d(2, 1, 0));
}
