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

// Converts the image; false with a message in error when the format is not served, the image
// cannot be read (or is larger than 2^28 pixels) or the output cannot be written. An SVG declares
// the picture with its longer side at most maxOutputSize.
bool ConvertRasterInput(const std::string& inputPath, const std::string& outputPath, FileFormat format,
                        std::string& error, long maxOutputSize = 20000);
