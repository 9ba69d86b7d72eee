// The raster writer on pictures made in code: the crop to the drawn content (rows in the right
// order, content on the picture's edges, a blank picture kept whole), the palette of a GIF (a
// picture's own colours kept exactly when there are few, any picture still written when there
// are many), and the names of the hotspot layers of a raster SVG.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/gi/GiRasterImagePixels.h"
#include "writers/RasterSvgDocument.h"
#include "writers/RasterWriter.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for the files of one test, removed with them.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "kvrasterwriter-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct Pixel {
  unsigned x, yFromTop;
};

// The colour of a pixel of a file read back (y from the top), as 0xRRGGBB.
unsigned ColourAt(FIBITMAP* bitmap, unsigned x, unsigned yFromTop) {
  const unsigned y = FreeImage_GetHeight(bitmap) - 1 - yFromTop;
  if (FreeImage_GetBPP(bitmap) <= 8) {
    BYTE index = 0;
    FreeImage_GetPixelIndex(bitmap, x, y, &index);
    const RGBQUAD& c = FreeImage_GetPalette(bitmap)[index];
    return unsigned(c.rgbRed) << 16 | unsigned(c.rgbGreen) << 8 | c.rgbBlue;
  }
  RGBQUAD c {};
  FreeImage_GetPixelColor(bitmap, x, y, &c);
  return unsigned(c.rgbRed) << 16 | unsigned(c.rgbGreen) << 8 | c.rgbBlue;
}

// The crop keeps exactly the box of the pixels that are not the white fill, wherever they lie
// (also on the picture's first and last rows and columns), and the pixels of that box are the
// picture's own (a box taken from rows counted the wrong way would be white).
TEST(RasterWriterCrop, KeepsTheBoxOfTheDrawnPixels) {
  struct Row {
    const char* title;
    int margin;
    std::vector<Pixel> black;
    unsigned width, height;  // of the file
    std::vector<Pixel> blackInFile;
  };
  const Row rows[] = {
      {"two corners inside", 5, {{3, 0}, {30, 20}}, 28, 21, {{0, 0}, {27, 20}}},
      {"touching every edge", 0, {{0, 29}, {39, 0}}, 40, 30, {{0, 29}, {39, 0}}},
      {"one pixel near the bottom", 2, {{10, 25}}, 1, 1, {{0, 0}}},
      {"one pixel in the top row", 0, {{17, 0}}, 1, 1, {{0, 0}}},
      {"blank: kept whole with its margin", 3, {}, 46, 36, {}},
  };
  Folder folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    OdSmartPtr<OdGiRasterImagePixels> image = OdGiRasterImagePixels::create(40, 30, 24);
    for (unsigned y = 0; y < 30; ++y)
      for (unsigned x = 0; x < 40; ++x) image->setPixel(x, y, 255, 255, 255);
    for (const Pixel& p : row.black) image->setPixel(p.x, p.yFromTop, 0, 0, 0);
    RasterRequest request;
    request.format = FileFormat::Png;
    request.margin = row.margin;
    request.outputPath = folder / "crop.png";
    ASSERT_EQ(WriteRasterFile(*image, request), RasterResult::Written);
    FIBITMAP* file = FreeImage_Load(FIF_PNG, request.outputPath.c_str(), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(file), row.width);
    EXPECT_EQ(FreeImage_GetHeight(file), row.height);
    for (const Pixel& p : row.blackInFile) EXPECT_EQ(ColourAt(file, p.x, p.yFromTop), 0u) << p.x << "," << p.yFromTop;
    FreeImage_Unload(file);
  }
}

// A GIF keeps the picture's own colours when it has no more than 256, even colours that differ
// in their last bits only; a picture of more colours is still written, with at most 256.
TEST(RasterWriterPalette, FewColoursStayExactManyAreReduced) {
  Folder folder;
  const unsigned close[3] = {0x000102, 0x010202, 0x020302};
  OdSmartPtr<OdGiRasterImagePixels> few = OdGiRasterImagePixels::create(30, 10, 24);
  for (unsigned y = 0; y < 10; ++y)
    for (unsigned x = 0; x < 30; ++x) {
      const unsigned c = close[x % 3];
      few->setPixel(x, y, OdUInt8(c >> 16), OdUInt8(c >> 8), OdUInt8(c));
    }
  RasterRequest request;
  request.format = FileFormat::Gif;
  request.outputPath = folder / "few.gif";
  ASSERT_EQ(WriteRasterFile(*few, request), RasterResult::Written);
  FIBITMAP* file = FreeImage_Load(FIF_GIF, request.outputPath.c_str(), 0);
  ASSERT_NE(file, nullptr);
  for (unsigned x = 0; x < 3; ++x) EXPECT_EQ(ColourAt(file, x, 4), close[x]) << x;
  FreeImage_Unload(file);

  OdSmartPtr<OdGiRasterImagePixels> many = OdGiRasterImagePixels::create(64, 64, 24);
  for (unsigned y = 0; y < 64; ++y)
    for (unsigned x = 0; x < 64; ++x) many->setPixel(x, y, OdUInt8(x * 4), OdUInt8(y * 4), 128);
  request.outputPath = folder / "many.gif";
  ASSERT_EQ(WriteRasterFile(*many, request), RasterResult::Written);
  file = FreeImage_Load(FIF_GIF, request.outputPath.c_str(), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(file), 64u);
  EXPECT_LE(FreeImage_GetColorsUsed(file), 256u);
  FreeImage_Unload(file);
}

// The names of a hotspot layer: its group id is the layer name escaped as the SVG writer escapes
// layer names ("&" and characters outside ASCII as the viewer reads them, nothing an id cannot
// hold), so that two layers that differ only outside ASCII keep two ids; the shown text has the
// characters outside ASCII as escapes and "$$" as "|".
TEST(RasterHotspotLayers, IdsAndTexts) {
  struct Row {
    const char* layer;  // UTF-8
    const char* id;
    const char* text;
  };
  const Row rows[] = {
      {"ROOMS", "ROOMS", "ROOMS"},
      {"A&B", "A_B", "A&B"},
      {"A-WALL 1", "A_2D_WALL_20_1", "A-WALL 1"},
      {"X$$Y", "X_24__24_Y", "X|Y"},
      {"B\xc3\xbcro", "Buro", "B\\u00FCro"},
      {"\xe6\x97\xa5\xe6\x9c\xac", "_u65E5_u672C", "\\u65E5\\u672C"},
      {"\xe6\x97\xa5\xe6\x9c\xa5", "_u65E5_u6725", "\\u65E5\\u6725"},
      {"a<b>\"c/d", "a_b__22_c_d", "a<b>\"c/d"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(HotspotLayerId(row.layer), row.id) << row.layer;
    EXPECT_EQ(HotspotLayerText(row.layer), row.text) << row.layer;
  }
}

}  // namespace
