// The extents the device takes for entities that the kit cannot measure by drawing them: a
// table without its drawn block, and a clipped raster image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbRasterImage.h"
#include "kit/dxf/ExHostAppServices.h"
#include "common/RunOptions.h"
#include "device/ExGsSimpleDevice.h"
#include "device/ExSimpleView.h"
#include "device/Extents.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A drawing with one table that names no block: two rows (3 and 4 high), two columns (10 and 20
// wide), inserted at (5, 6), running along x.
const char* const kTableDrawing =
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nACAD_TABLE\n  5\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 10\n5.0\n 20\n6.0\n 30\n0.0\n"
    "100\nAcDbTable\n 11\n1.0\n 21\n0.0\n 31\n0.0\n 91\n2\n 92\n2\n141\n3.0\n141\n4.0\n142\n10.0\n142\n20.0\n"
    "  0\nENDSEC\n  0\nEOF\n";

OdDbDatabasePtr ReadDrawing(OdDbHostAppServices& services, const std::string& text) {
  char pattern[] = "/tmp/kv_fidelity_extents_XXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd >= 0) ::close(fd);
  const std::string path = std::string(pattern) + ".dxf";
  std::rename(pattern, path.c_str());
  std::ofstream(path, std::ios::binary) << text;
  OdDbDatabasePtr db = services.readFile(OdString(path.c_str()));
  std::remove(path.c_str());
  return db;
}

TEST(FidelityExtents, TableWithoutItsBlockSpansItsRowsAndColumns) {
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = ReadDrawing(services, kTableDrawing);
  ASSERT_FALSE(db.isNull());
  OdDbBlockTableRecordPtr model = db->getModelSpaceId().safeOpenObject();
  const OdDbTable* table = nullptr;
  OdDbObjectPtr held;
  for (OdDbObjectIteratorPtr it = model->newIterator(); !it->done(); it->step()) {
    held = it->entity();
    if ((table = dynamic_cast<const OdDbTable*>(held.get()))) break;
  }
  ASSERT_NE(table, nullptr);
  ASSERT_DOUBLE_EQ(table->width(), 30);
  ASSERT_DOUBLE_EQ(table->height(), 7);
  // Measured as the device measures a table it draws.
  OdGsDevicePtr device = CreateSimpleDevice(1, nullptr);
  OdGsViewPtr view = device->createView();
  auto* simple = static_cast<ExSimpleView*>(view.get());
  simple->State().InsideTable = true;
  OdGeExtents3d box;
  ASSERT_TRUE(CalculateEntityExtents(simple, table, box));
  // Along x the width is added; the direction's y is not positive, so the height is taken off.
  EXPECT_EQ(box.minPoint(), OdGePoint3d(5, -1, 0));
  EXPECT_EQ(box.maxPoint(), OdGePoint3d(35, 6, 0));
}

TEST(FidelityExtents, ClippedImageIsMeasuredByItsClipBoundary) {
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = services.createDatabase(true);
  OdDbRasterImagePtr image = OdDbRasterImage::createObject();
  image->setImageSize(OdGeVector2d(100, 50));
  image->setOrientation(OdGePoint3d(10, 20, 0), OdGeVector3d(100, 0, 0), OdGeVector3d(0, 50, 0));
  // Pixels 20..60 across and 10..30 down of an image one unit per pixel.
  image->setClipBoundary(OdDbRasterImage::kRect, OdGePoint2dArray{OdGePoint2d(20, 10), OdGePoint2d(60, 30)});
  image->setClipped(true);
  OdDbBlockTableRecordPtr model = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  model->appendOdDbEntity(image);
  OdGeExtents3d box;
  ASSERT_TRUE(GetEntityExtents(image, box, false, DefaultRunOptions(), AnonymousBlockNameMap()));
  EXPECT_NEAR(box.maxPoint().x - box.minPoint().x, 40, 1.0);
  EXPECT_NEAR(box.maxPoint().y - box.minPoint().y, 20, 1.0);
  EXPECT_GE(box.minPoint().x, 29);
  EXPECT_LE(box.maxPoint().x, 71);
}

}  // namespace
