// Raster image files through FreeImage: loading, saving, pixel size, vertical flip, conversion
// to PNG (with the external image command "convert" for what FreeImage cannot read) and the
// search for an image file that a drawing references.
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <string>

#include "kit/kernel/OdString.h"

// The host services' file search (fonts, images, external references), registered by the host
// services when they exist; an empty result means "not found".
using HostFileSearch = OdString (*)(const OdString& fileName);
void SetHostFileSearch(HostFileSearch search);

// The caller owns the bitmap. Null (with "Unsupported Raster Type" and the format number) when
// FreeImage cannot read the file.
FIBITMAP* LoadRasterImage(const char* path, int flags);
// The format comes from the name; with reduceColours a 24/32-bit bitmap is saved as 8-bit palette.
bool SaveRasterImage(FIBITMAP* bitmap, const char* path, int flags, bool reduceColours);
bool GetRasterSize(const std::string& name, int64_t& width, int64_t& height);
// The source turned upside down, saved under the target (the source itself when the target is
// empty). 1 when the source is not found, else 0.
int ConvertRasterFile(const std::string& source, std::string& target);
// The most pixels an image conversion takes on (64 million: far beyond what a view shows). A
// larger source is not converted at all.
constexpr double kMaxImagePixels = 64.0 * 1024 * 1024;
// The fewest pixels an image is converted to, however small it is drawn (about 1000 x 1000).
constexpr double kMinImagePixels = 1024.0 * 1024;
// The pixels an image needs when it covers width x height view units: one pixel per unit (the
// device units of an SVG view are a tenth of an output unit, of a raster view one pixel), kept
// between kMinImagePixels and kMaxImagePixels. A degenerate or unknown size gives the upper bound.
double ImagePixelBound(double width, double height);
// width x height scaled down, aspect kept, to at most maxPixels (each side at least 1); sizes
// within the bound are kept.
void FitPixelCount(uint64_t& width, uint64_t& height, double maxPixels);
// Any raster file to PNG; brightness 0..100, 50 unchanged. 1 when the source cannot be located
// or holds more than kMaxImagePixels. A source beyond maxPixels is scaled down to it.
int ConvertToPNG(const std::string& source, const std::string& target, int brightness,
                 double maxPixels = kMaxImagePixels);
int AdjustBrightness(const std::string& source, const std::string& target, int brightness);
// The image file a drawing references: at its stored path, in the working folder, next to the
// drawing, or in the folder the stored relative path names from the drawing's folder.
// Whether a file holds an image by its first bytes (a format the image library reads, or a CALS
// raster): anything else is never handed to an image converter.
bool IsImageFile(const std::string& path);
bool LocateRasterFile(const std::string& name, std::string& found, bool ignorePaths, const OdString& drawingName);

// A path as an argument of an external command: a relative path gets "./" in front, so that it
// is never read as an option or as a "format:" prefix.
std::string CommandPathArgument(const std::string& path);
