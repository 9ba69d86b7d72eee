/*
 * Runs the image routines on small pictures made on the spot: reading the size, saving, flipping,
 * converting to PNG within a pixel bound, and finding the image file that a drawing names.
 * MakeImage draws red above blue, so BottomRed shows which way up a file is: 0 for upright, 255
 * for upside down. The tests on files work in a scratch folder, while the pixel bound is tested as
 * plain arithmetic.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/foundation/TestSupport.h"
#include "common/FileRoutines.h"
#include "common/RasterRoutines.h"

namespace {

using kvtest::CaptureOut;

// A 4 x 2 image whose top row is red and bottom row blue, saved in the format of the name.
void MakeImage(const std::string& path) {
  FIBITMAP* bitmap = FreeImage_Allocate(4, 2, 24);
  for (unsigned x = 0; x < 4; ++x) {
    // The first field is blue and the third red, so {255, 0, 0, 0} is pure blue.
    RGBQUAD blue{255, 0, 0, 0}, red{0, 0, 255, 0};
    FreeImage_SetPixelColor(bitmap, x, 0, &blue);  // FreeImage's row 0 is the bottom
    FreeImage_SetPixelColor(bitmap, x, 1, &red);
  }
  // A failed ASSERT leaves only this helper, not the test that called it, and it can stand only in
  // a function that returns void.
  ASSERT_TRUE(SaveRasterImage(bitmap, path.c_str(), 0, false)) << path;
  FreeImage_Unload(bitmap);
}

// The red component of the bottom-left pixel of an image file.
int BottomRed(const std::string& path) {
  FIBITMAP* bitmap = LoadRasterImage(path.c_str(), 0);
  // No colour component can be -1, so an image that does not load is not mistaken for one with no
  // red.
  if (!bitmap) return -1;
  RGBQUAD c{};
  FreeImage_GetPixelColor(bitmap, 0, 0, &c);
  FreeImage_Unload(bitmap);
  return c.rgbRed;
}

class Raster : public kvtest::PrinterTest {
 protected:
  kvtest::ScratchDir dir_;
};

TEST_F(Raster, SizeSaveAndFlip) {
  MakeImage(dir_ / "Img.PNG");
  int64_t w = 0, h = 0;
  EXPECT_TRUE(GetRasterSize(dir_ / "img.png", w, h));  // found in any letter case
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  std::string out = CaptureOut([&] { EXPECT_FALSE(GetRasterSize(dir_ / "none.png", w, h)); });
  EXPECT_EQ(out, "Input Raster File Not Found: " + dir_.path() + "/none.png\n");

  FIBITMAP* bitmap = LoadRasterImage((dir_ / "Img.PNG").c_str(), 0);
  ASSERT_NE(bitmap, nullptr);
  // The format comes from the extension. An unknown one fails before a file is created.
  EXPECT_FALSE(SaveRasterImage(bitmap, (dir_ / "noformat.qqq").c_str(), 0, false));
  EXPECT_FALSE(fileExists(dir_ / "noformat.qqq"));
  EXPECT_FALSE(SaveRasterImage(nullptr, (dir_ / "x.png").c_str(), 0, false));
  // The last argument asks for a reduced image, which is stored with 8 bits per pixel instead of
  // 24.
  EXPECT_TRUE(SaveRasterImage(bitmap, (dir_ / "reduced.png").c_str(), 0, true));
  FreeImage_Unload(bitmap);
  FIBITMAP* reduced = LoadRasterImage((dir_ / "reduced.png").c_str(), 0);
  ASSERT_NE(reduced, nullptr);
  EXPECT_EQ(FreeImage_GetBPP(reduced), 8u);
  FreeImage_Unload(reduced);

  EXPECT_EQ(BottomRed(dir_ / "Img.PNG"), 0);
  // An empty target means that the source file itself is replaced, and the variable then receives
  // that path.
  std::string target;
  EXPECT_EQ(ConvertRasterFile(dir_ / "Img.PNG", target), 0);
  EXPECT_EQ(target, dir_ / "Img.PNG");
  EXPECT_EQ(BottomRed(dir_ / "Img.PNG"), 255);  // flipped in place
  // Emptied so that the second run chooses its target as the first one did. Two flips give the
  // first picture again.
  target.clear();
  ConvertRasterFile(dir_ / "Img.PNG", target);
  EXPECT_EQ(BottomRed(dir_ / "Img.PNG"), 0);  // and back
  std::string none;
  EXPECT_EQ(CaptureOut([&] { EXPECT_EQ(ConvertRasterFile(dir_ / "gone.png", none), 1); }),
            "Input Raster File Not Found: " + dir_.path() + "/gone.png\n");
}

TEST_F(Raster, ConvertToPngFromTiff) {
  MakeImage(dir_ / "scan.tif");
  // 50 is the neutral brightness: nothing is adjusted and no message appears. The source is also
  // found here although its name is in another letter case.
  std::string out = CaptureOut([&] { EXPECT_EQ(ConvertToPNG(dir_ / "SCAN.TIF", dir_ / "x.png", 50), 0); });
  EXPECT_EQ(out.find("Adjusting brightness"), std::string::npos);
  EXPECT_EQ(FreeImage_GetFileType((dir_ / "x.png").c_str(), 0), FIF_PNG);
  // This conversion keeps the picture upright, unlike ConvertRasterFile, which flips it.
  EXPECT_EQ(BottomRed(dir_ / "x.png"), 0);
  int64_t w = 0, h = 0;
  EXPECT_TRUE(GetRasterSize(dir_ / "x.png", w, h));
  EXPECT_EQ(w, 4);
  out = CaptureOut([&] { EXPECT_EQ(ConvertToPNG(dir_ / "scan.tif", dir_ / "y.png", 70), 0); });
  EXPECT_NE(out.find("Adjusting brightness: 70\n"), std::string::npos);
  EXPECT_EQ(CaptureOut([&] { EXPECT_EQ(ConvertToPNG(dir_ / "none.tif", dir_ / "z.png", 50), 1); }),
            "Input Raster File Not Found: " + dir_.path() + "/none.tif\n");
}

// One pixel per view unit the image covers, between a floor of about a million pixels and the
// fixed upper bound; sizes that say nothing give the upper bound.
TEST(ImagePixels, BoundFollowsThePlacedSize) {
  // In the first row 7.92 x 6.6 is about 52 pixels, so the floor applies, while 3000 x 2000 lies
  // between the bounds and is taken as it is. The sign of a size does not matter. Zero,
  // not-a-number and a product that overflows to infinity give the upper bound, so no detail is
  // lost on doubtful input.
  const struct {
    double width, height, bound;
  } cases[] = {
      {1200 * 0.0066, 1000 * 0.0066, kMinImagePixels},
      {3000, 2000, 6e6},
      {-3000, 2000, 6e6},
      {1200 * 255.0, 1000 * 255.0, kMaxImagePixels},
      {0, 2000, kMaxImagePixels},
      {std::nan(""), 5, kMaxImagePixels},
      {1e300, 1e300, kMaxImagePixels},
  };
  for (const auto& c : cases) EXPECT_EQ(ImagePixelBound(c.width, c.height), c.bound) << c.width << " x " << c.height;

  // Both sides shrink by the square root of the ratio: 3e6 is a quarter of 12e6, so each side is
  // halved. A thin image cannot go below 1 on its short side, so the long side takes the rest of
  // the cut and 100000 x 1 becomes 10 x 1.
  const struct {
    uint64_t width, height;
    double bound;
    uint64_t fitWidth, fitHeight;
  } fits[] = {
      {4000, 3000, 12e6, 4000, 3000}, {4000, 3000, 3e6, 2000, 1500}, {100000, 1, 10, 10, 1}, {1, 100000, 10, 1, 10}};
  for (const auto& f : fits) {
    uint64_t w = f.width, h = f.height;
    FitPixelCount(w, h, f.bound);
    EXPECT_EQ(w, f.fitWidth);
    EXPECT_EQ(h, f.fitHeight);
  }
}

TEST_F(Raster, ConversionIsScaledDownToItsPixelBound) {
  MakeImage(dir_ / "scan.tif");
  // The last argument is the bound: 2 of 8 pixels is a quarter, which halves both sides to 2 x 1.
  // A bound of 8 fits exactly and changes nothing.
  EXPECT_EQ(ConvertToPNG(dir_ / "scan.tif", dir_ / "small.png", 50, 2), 0);
  int64_t w = 0, h = 0;
  ASSERT_TRUE(GetRasterSize(dir_ / "small.png", w, h));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(ConvertToPNG(dir_ / "scan.tif", dir_ / "whole.png", 50, 8), 0);
  ASSERT_TRUE(GetRasterSize(dir_ / "whole.png", w, h));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
}

TEST_F(Raster, UnreadableSourceLeavesNoStaleTarget) {
  kvtest::WriteFile(dir_ / "notes.xyz", "not an image");
  // A target is already there, to show that old contents do not pass for the result of this
  // conversion.
  kvtest::WriteFile(dir_ / "out.png", "stale");
  // The call returns 0 here too, so the printed message is what tells of the failure; -1 is
  // FreeImage's value for an unknown format.
  std::string out = CaptureOut([&] { EXPECT_EQ(ConvertToPNG(dir_ / "notes.xyz", dir_ / "out.png", 50), 0); });
  EXPECT_NE(out.find("Unsupported Raster Type: -1\n"), std::string::npos);
  EXPECT_NE(kvtest::ReadFile(dir_ / "out.png"), "stale");
}

TEST_F(Raster, HostServicesFindTheSource) {
  static std::string hostFolder;
  // Assigned apart from the declaration, because a static is initialised only once while the
  // scratch folder belongs to one fixture. Being static, it can be used in the lambda without a
  // capture.
  hostFolder = dir_ / "fonts-and-images/";
  ASSERT_EQ(::mkdir(hostFolder.c_str(), 0755), 0);
  MakeImage(hostFolder + "logo.png");
  SetHostFileSearch([](const OdString& name) {
    std::string candidate = hostFolder + std::string(OdAnsiString(name).c_str());
    return fileExists(candidate) ? OdString(candidate) : OdString();
  });
  EXPECT_EQ(ConvertToPNG("logo.png", dir_ / "copy.png", 50), 0);
  EXPECT_EQ(BottomRed(dir_ / "copy.png"), 0);
  // The search function stays set beyond this test, so it is taken out again before others run.
  SetHostFileSearch(nullptr);
}

TEST_F(Raster, CommandArgumentsNeverLookLikeOptions) {
  // A relative path gets "./" in front, so that neither a dash nor a prefix such as "png:" starts
  // the argument. Absolute paths and those already starting with "./" stay as they are.
  const std::pair<const char*, const char*> cases[] = {
      {"-resize.png", "./-resize.png"}, {"a.png", "./a.png"},           {"png:x.png", "./png:x.png"},
      {"/abs/-x.png", "/abs/-x.png"},   {"./-x.png", "./-x.png"},       {"../y.png", "./../y.png"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CommandPathArgument(in), out);
}

TEST_F(Raster, LocateRasterFile) {
  // mkdir makes one level at a time, so the outer folder has to come first.
  ASSERT_EQ(::mkdir((dir_ / "p").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir_ / "p/q").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir_ / "p/Img").c_str(), 0755), 0);
  kvtest::WriteFile(dir_ / "p/Img/A.JPG", "x");
  kvtest::WriteFile(dir_ / "p/q/b.PNG", "x");
  kvtest::WriteFile(dir_ / "p/q/stored.tif", "x");
  OdString drawing((dir_ / "p/q/plan.dwg").c_str());
  std::string found;
  // The path is taken from the drawing's folder p/q. Folder and file match in any letter case, and
  // the result has the spelling found on disk.
  EXPECT_TRUE(LocateRasterFile("../img/a.jpg", found, false, drawing));
  EXPECT_EQ(found, dir_ / "p/Img/A.JPG");
  // The folder is from another system and does not exist here, so the bare name is looked for
  // beside the drawing.
  EXPECT_TRUE(LocateRasterFile("C:\\old\\b.png", found, false, drawing));
  EXPECT_EQ(found, dir_ / "p/q/b.PNG");
  EXPECT_TRUE(LocateRasterFile("./B.tif", found, false, drawing));  // no tif: the png beside it
  EXPECT_EQ(found, dir_ / "p/q/b.PNG");
  std::string stored = dir_ / "p/q/stored.tif";
  EXPECT_TRUE(LocateRasterFile(stored, found, false, drawing));
  EXPECT_EQ(found, stored);
  // The folder "elsewhere" does not exist; the file of that name beside the drawing is found
  // instead.
  EXPECT_TRUE(LocateRasterFile(dir_ / "elsewhere/stored.tif", found, true, drawing));
  EXPECT_EQ(found, stored);
  EXPECT_FALSE(LocateRasterFile("missing.jpg", found, false, drawing));
}

}  // namespace
