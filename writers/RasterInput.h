// Raster input conversion: an image file (TIFF, JPEG, PNG ...) given as the input goes straight to
// an SVG or SVGZ document that embeds it as a PNG, or to a one-page PDF that shows it. Images that
// are not PNG are turned into a PNG under a unique temporary name first; only that file is ever
// deleted. Every output is written whole or not at all.
#pragma once

#include <string>

#include "common/FileFormat.h"

// The page of a w x h picture (PDF units): the picture, its longer side at most 14380, with 10
// units on every side.
void RasterPdfPage(long w, long h, double& pageWidth, double& pageHeight, double& imageWidth, double& imageHeight);

// Where a w x h picture goes in the PDF: the page, and the picture's lower left corner and size
// on it (PDF units, y upwards). Without a paper size the page is the picture with 10 units around
// it (see RasterPdfPage). With one (the paper code, its mode, and the orientation: 1 landscape,
// 0 portrait, -1 turned to landscape for a picture wider than tall) the picture sits in the
// lower left corner, scaled to fit the page in its proportions.
struct RasterPdfPlacement {
  double pageWidth = 0, pageHeight = 0;
  double x = 0, y = 0, width = 0, height = 0;
};
RasterPdfPlacement PlaceRasterOnPdfPage(long w, long h, int paperSize, int paperMode, int orientation);

// What a raster input conversion is asked for beyond its names and format.
struct RasterInputOptions {
  long maxOutputSize = 20000;  // the longest side an SVG declares
  bool placeholders = true;    // the SVG's metadata carries the placeholders
  bool postfix = false;        // the SVG's ids carry a random postfix
  // The PDF's paper (0: none), its mode and the orientation (-1: follows the picture).
  int paperSize = 0, paperMode = 0, orientation = -1;
  // Pixels cut off the picture's sides before it goes into a PDF.
  bool cropGiven = false;
  double cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
};

// Converts the image; false with a message in error when the format is not served, the image
// cannot be read (or is larger than 2^28 pixels), the crop margins do not fit it, or the output
// cannot be written.
bool ConvertRasterInput(const std::string& inputPath, const std::string& outputPath, FileFormat format,
                        std::string& error, const RasterInputOptions& options = RasterInputOptions());
