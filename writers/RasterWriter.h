// The raster writer: turns the picture the bitmap device rendered into the run's raster file
// (JPEG, PNG, GIF, TIFF, a 1-bit TIFF with CCITT group 4 compression, or a CALS type 1 file) with FreeImage: margin,
// background fill, black and white, greyscale or palette reduction, crop to the drawn content.
// Files are written whole under a temporary name in the target folder and renamed, or not at all.
#pragma once

#include <string>

#include "common/FileFormat.h"
#include "kit/gi/GiRasterImage.h"
#include "kit/kernel/OdString.h"

struct FIBITMAP;

// The size of the picture the bitmap device is asked for.
struct RasterPixels {
  long width = 0;
  long height = 0;
};

// The largest picture the run renders: no side above maxSide, no more than maxPixels in all.
struct RasterLimits {
  long maxSide = 30000;
  double maxPixels = double(1 << 28);
};

// The picture size for a drawing box of dx x dy units. With dpi > 0 each unit is dpi pixels (the
// width raised to a multiple of 8 for CALS); otherwise the larger of the width and height
// settings is the longer side and the other follows the box's proportions. A box without width or
// height is sized from its other side; the result is at least 1 x 1 and is scaled down, keeping
// its proportions, to the limits.
RasterPixels RasterSizeForExtents(double dx, double dy, int dpi, long widthSetting, long heightSetting, bool cals,
                                  const RasterLimits& limits);

// Keeps a size within the limits, its proportions kept (at least 1 x 1).
RasterPixels CapRasterSize(RasterPixels size, const RasterLimits& limits);

// What the writer is asked to make of one picture.
struct RasterRequest {
  FileFormat format = FileFormat::Png;
  std::string outputPath;  // the file written (the system's form of the name)
  int margin = 0;        // blank pixels added on every side
  int background = 255;  // 254 fills grey-on-black, anything else white
  bool blackWhite = false;
  bool greyscale = false;
  int dpi = 0;           // density recorded in the file (0: none, 300 for CALS)
  bool crop = true;      // cut the picture to its drawn content
};

enum class RasterResult {
  Written = 0,
  UnsupportedFormat = -1,  // no raster output of that format
  SaveFailed = -2000,      // the file could not be written
};

// The box of content of a 24-bit bitmap: the pixels that differ from the fill colour, in
// FreeImage's own row order (row 0 the bottom row). Empty when every pixel is the fill colour.
struct ContentBox {
  bool found = false;
  unsigned left = 0, bottom = 0, right = 0, top = 0;  // inclusive
};
ContentBox FindContent(FIBITMAP* bitmap, unsigned char fillGrey);

// Writes the picture as the request says. The picture's rows come bottom row first.
RasterResult WriteRasterFile(const OdGiRasterImage& image, const RasterRequest& request);

// The 2048-byte header of a CALS type 1 file: sixteen records of 128 bytes, blank-padded. A
// density of 0 or less is recorded as 300; when is the creation time as text.
std::string CalsHeader(unsigned pixelsPerLine, unsigned lines, int density, const std::string& when);

// True for the formats the writer makes.
bool IsWrittenRasterFormat(FileFormat format);

// Saves a FreeImage bitmap under the name, whole or not at all: the data goes to a unique
// temporary file beside it, which is renamed when complete.
bool SaveBitmapWhole(FIBITMAP* bitmap, int freeImageFormat, int flags, const std::string& path);
