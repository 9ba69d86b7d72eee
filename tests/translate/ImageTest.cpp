// Raster images of the drawing: records, extents and upside-down images.
#include <FreeImage.h>

#include <fstream>
#include <sstream>

#include "tests/translate/TestWriter.h"

namespace {

// A 2 x 2 PNG whose top row is white and bottom row black.
void WritePng(const std::string& path) {
  FIBITMAP* bitmap = FreeImage_Allocate(2, 2, 24);
  RGBQUAD white{255, 255, 255, 0}, black{0, 0, 0, 0};
  // FreeImage counts rows from the bottom.
  FreeImage_SetPixelColor(bitmap, 0, 0, &black);
  // Row 0 is the bottom row, so black goes there and white into row 1.
  FreeImage_SetPixelColor(bitmap, 1, 0, &black);
  FreeImage_SetPixelColor(bitmap, 0, 1, &white);
  FreeImage_SetPixelColor(bitmap, 1, 1, &white);
  FreeImage_Save(FIF_PNG, bitmap, path.c_str());
  FreeImage_Unload(bitmap);
}

// Reads row 1, the top of the two rows. One red value is enough, as the pixels are either black or
// white. A file that cannot be loaded gives false, which fails the caller's check.
bool TopRowIsBlack(const std::string& path) {
  FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, path.c_str());
  if (!bitmap) return false;
  RGBQUAD c;
  FreeImage_GetPixelColor(bitmap, 0, 1, &c);
  FreeImage_Unload(bitmap);
  return c.rgbRed == 0;
}

}  // namespace

TEST_F(ModelTest, ImageRecordAndExtents) {
  TestWriter w;
  w.Begin();
  testing::internal::CaptureStdout();
  w.fdsDrawEmbeddedImage("a.png", 200, 100, 0, 0, 20, 20, {}, false, 0);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(w.Model().CurrentColorGroup()->Images.size(), 1u);
  // 20 drawing units over 200 pixels of width give 0.1; the height would give 20 / 100 = 0.2.
  EXPECT_DOUBLE_EQ(w.Model().CurrentColorGroup()->Images[0].Scale, 0.1);
  EXPECT_FALSE(w.OutputExtents.isValidExtents());  // without a clip boundary only the drawing extents grow
  EXPECT_EQ(w.DrawingExtents.maxPoint().x, 20);
  testing::internal::CaptureStdout();
  w.fdsDrawEmbeddedImage("b.png", 10, 10, 0, 0, 20, 20, {{1, 1}, {5, 1}, {5, 5}}, true, 0);
  testing::internal::GetCapturedStdout();
  // The clip boundary reaches to x = 5, so the output extents stop there and not at the image's
  // edge at 20.
  EXPECT_EQ(w.OutputExtents.maxPoint().x, 5);
  EXPECT_TRUE(w.Model().CurrentColorGroup()->Images[1].IsTemporaryFile);
  EXPECT_EQ(w.Model().CurrentColorGroup()->Images[1].GetPointCount(), 3);
}

TEST_F(ModelTest, UpsideDownImageIsFlippedIntoATemporaryCopy) {
  FreeImage_Initialise(FALSE);
  const std::string original = Folder + "/scan.png";
  WritePng(original);
  const std::string before = ReadFile(original);
  // Declared outside the block so that the name is still known after the writer has deleted the
  // file.
  std::string copy;
  {
    TestWriter w;
    w.Begin();
    testing::internal::CaptureStdout();
    // The first corner has y = 10 and the second y = 0, which marks the image as upside down. The
    // record gets the corners in normal order, and the pixels are flipped instead.
    w.fdsDrawEmbeddedImage(original, 2, 2, 0, 10, 20, 0, {}, false, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(w.Model().CurrentColorGroup()->Images.size(), 1u);
    const ImageRecord& image = w.Model().CurrentColorGroup()->Images[0];
    EXPECT_EQ(image.LowerLeft.y, 0);
    EXPECT_EQ(image.UpperRight.y, 10);
    copy = image.FileName;
    EXPECT_NE(copy, original);
    // The call passed false for a temporary file; the flag is set because the record now names the
    // copy.
    EXPECT_TRUE(image.IsTemporaryFile);
    EXPECT_TRUE(TopRowIsBlack(copy));
    EXPECT_EQ(ReadFile(original), before);  // the drawing's own file is never changed
  }
  EXPECT_FALSE(std::filesystem::exists(copy));  // deleted with the writer
  EXPECT_EQ(ReadFile(original), before);
  FreeImage_DeInitialise();
}
