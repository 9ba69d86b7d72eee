// The geometry sink's raster images: the image's file is found (and turned into a PNG), or its
// pixels are written as a PNG, and the image is placed in the writer's drawing model.
#include <cmath>
#include <memory>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbHostAppServices.h"
#include "device/DeviceState.h"
#include "common/FileRoutines.h"
#include "common/WholeFiles.h"
#include "device/GeometryDumper.h"
#include "log/Messages.h"
#include "kit/kernel/OdAnsiString.h"
#include "common/ProgramState.h"
#include "common/RasterRoutines.h"
#include "log/RunLog.h"
#include "common/StringUtils.h"
#include "translate/TRANS_BASE2.h"
#include "common/TextConversions.h"


namespace {

// Turns the raster images of the geometry sink into PNG files and works out where each lies in the
// drawing. rasterImageProc takes one of two paths: the pixels of an image without a source file
// name go through CreateRasterFile, while a named one is searched by FindRasterFile and converted
// unless it is already a PNG. CreateRasterFile chooses a decoder by colour count, depth and
// scan-line size; the decoder fills a bitmap, turns and shrinks it, and saves it through
// SaveRasterFile. Both paths number their files from the writer's RasterFileCount.
// CreateRasterFile reports success as 0, FindRasterFile as 1.
constexpr double kQuarterTurn = 1.570796;

std::string AsciiText(const OdString& s) { return ToAsciiString(s, OdString(L"\\u"), OdString(), false); }

// The writer's output base cut before its last '.' (unless that '.' is its first character).
std::string GeneratedPngName(const TRANS_BASE2* writer, int counter) {
  std::string base = writer ? DecodeToUtf8(writer->GetOutputFileBase()) : std::string("image");
  const size_t dot = base.find_last_of('.');
  const size_t sep = base.find_last_of("/\\");
  // The dot must come after the last separator, so a dot in a folder name is not taken for an
  // extension: "out.d/plan" stays whole, and "out.d/plan.svg" with counter 3 gives
  // "out.d/plan__3.png".
  if (dot != std::string::npos && dot > 0 && (sep == std::string::npos || dot > sep)) base.resize(dot);
  return base + "__" + std::to_string(counter) + ".png";
}

// The same for a converted file: folder and name of the base when it has an extension.
std::string ConvertedPngName(const TRANS_BASE2* writer, int counter) {
  std::string base = writer ? DecodeToUtf8(writer->GetOutputFileBase()) : std::string("image");
  std::string folder, name, extension;
  if (SplitPath(base, folder, name, extension)) base = folder + name;
  return base + "__" + std::to_string(counter) + ".png";
}

std::string InputFolder(const TRANS_BASE2* writer) {
  // Without a writer the folder is empty, and the searches that put it before a file name then try
  // the bare name.
  if (!writer) return std::string();
  std::string folder, name, extension;
  SplitPath(DecodeToUtf8(writer->GetInputFileName()), folder, name, extension);
  return folder;
}

bool IsQuarterTurn(double angle) { return std::fabs(angle - kQuarterTurn) < 0.01; }

// A quarter-turn image is turned with its u direction; other angles travel with the image.
FIBITMAP* Turn(FIBITMAP* bitmap, double angle) {
  if (!bitmap || angle == 0 || !IsQuarterTurn(angle)) return bitmap;
  // Takes over the bitmap: the old one is unloaded once the turned one exists, and a failed
  // rotation hands the old one back. The caller must go on with the returned pointer only.
  FIBITMAP* turned = FreeImage_Rotate(bitmap, 90.0);
  if (!turned) return bitmap;
  FreeImage_Unload(bitmap);
  return turned;
}

// A bitmap beyond the pixel bound is replaced by a copy scaled down to it.
FIBITMAP* Shrink(FIBITMAP* bitmap, double maxPixels) {
  if (!bitmap) return bitmap;
  uint64_t width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
  FitPixelCount(width, height, maxPixels);
  // An image already within the bound comes back as the same bitmap, without a copy.
  if (width == FreeImage_GetWidth(bitmap) && height == FreeImage_GetHeight(bitmap)) return bitmap;
  VerboseMessage("Image scaled down to", std::to_string(width) + "x" + std::to_string(height));
  FIBITMAP* smaller = FreeImage_Rescale(bitmap, static_cast<int>(width), static_cast<int>(height), FILTER_BOX);
  if (!smaller) return bitmap;
  FreeImage_Unload(bitmap);
  return smaller;
}

// Owns one bitmap and unloads it on every way out of a decoder. Assigning to the field frees
// nothing, which suits Turn and Shrink because they unload whatever they replace. A copy of the
// holder would unload the same bitmap twice.
struct BitmapHolder {
  FIBITMAP* bitmap = nullptr;
  ~BitmapHolder() {
    if (bitmap) FreeImage_Unload(bitmap);
  }
};

// Returns the failure code along with the message, so that a decoder can leave with a single
// return.
int UnknownFormat() {
  PrintMessage("Unknown Raster Format");
  return 1;
}

}  // namespace

double fixAngles(double a) {
  static const double snaps[] = {0.0, 1.570796, 3.1415925, 3 * 1.570796, 6.283185};
  // Removes the rounding noise of atan2 so that later tests such as angle == 0 hold. For example,
  // 1.5707963 is within 1e-5 of 1.570796 and becomes exactly that value; 1.6 is returned
  // unchanged.
  for (double c : snaps)
    if (std::fabs(a - c) < 1e-5) return c;
  return a;
}

int SaveRasterFile(const OdString& path, FIBITMAP* bitmap, int format, int flags) {
  VerboseMessage("Output File Name", AsciiText(path));
  const std::string file(OdAnsiString(path).c_str());
  // Saved under a temporary name and renamed when complete.
  PendingFile pending(file);
  // The order matters: nothing is written without a bitmap and an open temporary file, and Commit
  // is reached only after a complete save. Failure at any of these steps gives the same message
  // and -2000.
  if (!bitmap || !pending.IsOpen() ||
      !FreeImage_Save(static_cast<FREE_IMAGE_FORMAT>(format), bitmap, pending.TemporaryName().c_str(), flags) ||
      !pending.Commit()) {
    PrintMessage("Error saving bitmap", AsciiText(path));
    return -2000;
  }
  return 0;
}

int CreateMonchromeRasterFile(const OdGiRasterImage* image, const OdString& path, OdUInt64& width, OdUInt64& height,
                              double angle, double maxPixels) {
  // Reports the size of the source image, taken before the bitmap is turned or shrunk. The saved
  // PNG may therefore have other dimensions; the caller computes the placement from the source
  // size.
  width = image->pixelWidth();
  height = image->pixelHeight();
  const OdUInt32 line = image->scanLineSize();
  // One bit per pixel, rounded up to whole bytes: 10 pixels need a line of at least 2 bytes. The
  // check keeps the loops below inside the row buffer.
  if (width == 0 || height == 0 || line < (width + 7) / 8) return UnknownFormat();
  BitmapHolder holder;
  holder.bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 1);
  if (!holder.bitmap) return 1;
  RGBQUAD* palette = FreeImage_GetPalette(holder.bitmap);
  if (palette) {
    palette[0].rgbRed = palette[0].rgbGreen = palette[0].rgbBlue = 0;
    palette[1].rgbRed = palette[1].rgbGreen = palette[1].rgbBlue = 255;
  }
  std::vector<OdUInt8> row(line);
  for (OdUInt32 y = 0; y < height; ++y) {
    image->scanLines(row.data(), y, 1);
    OdUInt32 x = 0;
    for (OdUInt32 b = 0; b < line && x < width; ++b) {
      // The highest bit is the leftmost pixel, and the test on x stops at the padding bits of the
      // last byte. A clear bit becomes index 1, white, while a set bit keeps index 0, black: 0xA0
      // starts black, white, black, white.
      for (int bit = 7; bit >= 0 && x < width; --bit, ++x) {
        if (!(row[b] & (1u << bit))) {
          BYTE index = 1;
          FreeImage_SetPixelIndex(holder.bitmap, x, y, &index);
        }
      }
    }
  }
  holder.bitmap = Shrink(Turn(holder.bitmap, angle), maxPixels);
  return SaveRasterFile(path, holder.bitmap, FIF_PNG, 0);
}

int Create8BitRasterFile(const OdGiRasterImage* image, const OdString& path, OdUInt64& width, OdUInt64& height,
                         bool transparent, double angle, double maxPixels) {
  width = image->pixelWidth();
  height = image->pixelHeight();
  const OdUInt32 line = image->scanLineSize();
  // A scan line shorter than a row of pixels cannot be read as one byte per pixel.
  if (width == 0 || height == 0 || line < width) return UnknownFormat();
  BitmapHolder holder;
  holder.bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8);
  if (!holder.bitmap) return 1;
  RGBQUAD* palette = FreeImage_GetPalette(holder.bitmap);
  const OdUInt32 colors = image->numColors();
  if (palette) {
    // Colour counts from 3 to 256 are read entry by entry. Otherwise the raw palette is used, as
    // four-byte entries in the order blue, green, red, and cut at the 256 entries an 8-bit bitmap
    // holds.
    if (colors > 2 && colors <= 256) {
      for (OdUInt32 i = 0; i < colors; ++i) {
        const ODCOLORREF c = image->color(i);
        palette[i].rgbRed = static_cast<BYTE>((c >> 16) & 0xff);
        palette[i].rgbGreen = static_cast<BYTE>((c >> 8) & 0xff);
        palette[i].rgbBlue = static_cast<BYTE>(c & 0xff);
      }
    } else if (image->paletteDataSize() > 0) {
      std::vector<OdUInt8> data(image->paletteDataSize());
      image->paletteData(data.data());
      const size_t entries = std::min<size_t>(data.size() / 4, 256);
      for (size_t i = 0; i < entries; ++i) {
        palette[i].rgbRed = data[i * 4 + 2];
        palette[i].rgbGreen = data[i * 4 + 1];
        palette[i].rgbBlue = data[i * 4];
      }
    }
  }
  std::vector<OdUInt8> row(line);
  for (OdUInt32 y = 0; y < height; ++y) {
    image->scanLines(row.data(), y, 1);
    for (OdUInt32 x = 0; x < width; ++x) FreeImage_SetPixelIndex(holder.bitmap, x, y, &row[x]);
  }
  if (transparent) {
    FreeImage_SetTransparent(holder.bitmap, TRUE);
    int index = image->transparentColor();
    // A negative transparent index falls back to palette entry 0.
    FreeImage_SetTransparentIndex(holder.bitmap, index < 0 ? 0 : index);
  }
  holder.bitmap = Shrink(Turn(holder.bitmap, angle), maxPixels);
  return SaveRasterFile(path, holder.bitmap, FIF_PNG, 0);
}

int Create24or32BitRasterFile(const OdGiRasterImage* image, const OdString& path, OdUInt64& width, OdUInt64& height,
                              bool blueFirst, bool withAlpha, double angle, bool transparent, int quantization,
                              double maxPixels) {
  width = image->pixelWidth();
  height = image->pixelHeight();
  const OdUInt32 line = image->scanLineSize();
  const OdUInt32 bytes = withAlpha ? 4 : 3;
  // A line must hold every pixel at full size: 100 pixels with alpha need 400 bytes. A shorter
  // line would let px read past the row buffer.
  if (width == 0 || height == 0 || line < width * bytes) return UnknownFormat();
  BitmapHolder holder;
  holder.bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), withAlpha ? 32 : 24,
                                     0x00FF0000, 0x0000FF00, 0x000000FF);
  if (!holder.bitmap) return 1;
  if (transparent) FreeImage_SetTransparent(holder.bitmap, TRUE);
  std::vector<OdUInt8> row(line);
  for (OdUInt32 y = 0; y < height; ++y) {
    image->scanLines(row.data(), y, 1);
    for (OdUInt32 x = 0; x < width; ++x) {
      const OdUInt8* px = &row[x * bytes];
      BYTE red = blueFirst ? px[2] : px[0];
      BYTE green = px[1];
      BYTE blue = blueFirst ? px[0] : px[2];
      BYTE alpha = withAlpha ? px[3] : 255;
      if (transparent) {
        // Snaps nearly white, fully transparent pixels to pure white and nearly black, opaque ones
        // to pure black: 253, 252, 254 with alpha 0 becomes 255, 255, 255 with alpha 0. Without an
        // alpha channel alpha is 255, so only the black case can apply.
        if (red >= 251 && green >= 251 && blue >= 251 && alpha == 0) {
          red = green = blue = 255;
          alpha = 0;
        } else if (red <= 4 && green <= 4 && blue <= 4 && alpha == 255) {
          red = green = blue = 0;
          alpha = 255;
        }
      }
      RGBQUAD q;
      q.rgbRed = red;
      q.rgbGreen = green;
      q.rgbBlue = blue;
      q.rgbReserved = alpha;
      FreeImage_SetPixelColor(holder.bitmap, x, y, &q);
    }
  }
  holder.bitmap = Shrink(Turn(holder.bitmap, angle), maxPixels);
  FREE_IMAGE_QUANTIZE method = FIQ_WUQUANT;
  bool quantize = true;
  // Codes 1 to 3 choose a quantizer; any other value keeps the full colours.
  switch (quantization) {
    case 1: method = FIQ_WUQUANT; break;
    case 2: method = FIQ_LFPQUANT; break;
    case 3: method = FIQ_NNQUANT; break;
    default: quantize = false; break;
  }
  if (quantize) {
    BitmapHolder quantized;
    quantized.bitmap = FreeImage_ColorQuantize(holder.bitmap, method);
    // A failed quantization is not an error: the full-colour bitmap is saved instead.
    if (quantized.bitmap) return SaveRasterFile(path, quantized.bitmap, FIF_PNG, 0);
  }
  return SaveRasterFile(path, holder.bitmap, FIF_PNG, 0);
}

int CreateRasterFile(const OdGiRasterImage* image, const OdString& path, OdUInt64& width, OdUInt64& height,
                     bool transparent, double angle, int quantization, double maxPixels) {
  VerboseMessage("Create Raster File", AsciiText(path));
  width = image->pixelWidth();
  height = image->pixelHeight();
  // An image larger than any view shows is not converted.
  if (static_cast<double>(width) * static_cast<double>(height) > kMaxImagePixels) {
    PrintMessage("Image too large to convert", AsciiText(path));
    return 1;
  }
  const OdGiRasterImage::PixelFormatInfo format = image->pixelFormat();
  const OdUInt32 bpp = format.bitsPerPixel;
  const OdUInt32 line = image->scanLineSize();
  // Below nine bits, two colours mean monochrome whatever the depth says; apart from that only 8
  // bits are handled, so a 4-bit image with 16 colours is refused.
  if (bpp < 9) {
    if (image->numColors() == 2) return CreateMonchromeRasterFile(image, path, width, height, angle, maxPixels);
    if (bpp == 8) return Create8BitRasterFile(image, path, width, height, transparent, angle, maxPixels);
    return UnknownFormat();
  }
  const long long w = static_cast<long long>(width), l = static_cast<long long>(line);
  // For greater depths the scan-line size is tested before the channel order, with a few bytes of
  // slack for padding. At 800 pixels, a line of 100 bytes is read as monochrome and one of 800 as
  // 8-bit, while 2400 passes on to the channel tests.
  if (std::llabs(w / 8 - l) <= 4) return CreateMonchromeRasterFile(image, path, width, height, angle, maxPixels);
  if (std::llabs(w - l) <= 3) return Create8BitRasterFile(image, path, width, height, transparent, angle, maxPixels);
  if (format.isRGB())
    return Create24or32BitRasterFile(image, path, width, height, false, false, angle, transparent, quantization,
                                     maxPixels);
  if (format.isRGBA())
    return Create24or32BitRasterFile(image, path, width, height, false, true, angle, transparent, quantization,
                                     maxPixels);
  if (format.isBGR())
    return Create24or32BitRasterFile(image, path, width, height, true, false, angle, transparent, quantization,
                                     maxPixels);
  if (format.isBGRA())
    return Create24or32BitRasterFile(image, path, width, height, true, true, angle, transparent, quantization,
                                     maxPixels);
  return 1;
}

int FindRasterFile(OdDbDatabase* db, TRANS_BASE2* writer, const OdString& name, std::string& found, bool& converted,
                   int& fileCount, double maxPixels) {
  converted = false;
  std::string path;
  bool located = false;
  {
    OdString hit;
    // The host application's own search comes first; the steps below run only when it finds
    // nothing.
    if (db && db->appServices() && !name.isEmpty()) hit = db->appServices()->findFile(name, db);
    if (!hit.isEmpty()) {
      path = AsciiText(hit);
      located = true;
    }
  }
  if (!located) {
    const std::string n = DecodeToUtf8(name);
    PrintMessage("imageFileName", n);
    // The name as written in the drawing is tried next, unless the writer is told to ignore image
    // paths.
    if (fileExists(n, false) && !(writer && writer->GetIgnoreImagePaths())) {
      path = n;
      located = true;
    } else {
      std::string folder, base, extension;
      SplitPath(n, folder, base, extension);
      MakeLower(extension);
      // From here the folder is dropped and the extension is in lower case. The bare file name is
      // tried first, then the same name in the input file's folder.
      const std::string file = base + "." + extension;
      const std::string input = InputFolder(writer);
      const bool png = EqualsNoCase(extension, std::string("png"));
      std::string hit;
      PrintMessage("     iBase1", file);
      if (FindFileNoCase(file, hit)) {
        path = hit;
        located = true;
      } else {
        PrintMessage("     inputFileName", writer ? DecodeToUtf8(writer->GetInputFileName()) : "");
        PrintMessage("     iBase2", input + file);
        if (FindFileNoCase(input + file, hit)) {
          path = hit;
          located = true;
        } else if (png) {
          PrintMessage("Raster Image File Not Found4", std::string());
          return 0;
        } else {
          // An image in another format may already lie beside the input as a PNG of the same base
          // name.
          const std::string asPng = input + base + ".png";
          PrintMessage("     iBase2b", asPng);
          if (FindFileNoCase(asPng, hit)) {
            path = hit;
            located = true;
          } else if (folder.size() >= 2 && folder[0] == '.' && (folder[1] == '\\' || folder[1] == '/')) {
            // Drops the leading ".\" or "./" and puts the rest below the input folder:
            // ".\img\a.tif" with input folder "C:\jobs\" gives "C:\jobs\img\a.tif".
            const std::string candidate = input + folder.substr(2) + file;
            PrintMessage("     iBase2c", candidate);
            if (!FindFileNoCase(candidate, hit)) {
              PrintMessage("Raster Image File Not Found1", candidate);
              return 0;
            }
            path = hit;
            located = true;
          } else if ((folder.empty() || folder[0] != '.') && folder.find(":\\") == std::string::npos) {
            const std::string candidate = input + folder + file;
            PrintMessage("     iBase2d", candidate);
            if (!FindFileNoCase(candidate, hit)) {
              PrintMessage("Raster Image File Not Found2", candidate);
              return 0;
            }
            path = hit;
            located = true;
          } else {
            // Left over are folders with a drive, such as "C:\img\", and those starting with a dot
            // but not ".\" or "./", such as "..\img\".
            PrintMessage("Raster Image File Not Found3", asPng);
            return 0;
          }
        }
      }
    }
  }
  if (!located) return 0;

  std::string folder, base, extension;
  SplitPath(path, folder, base, extension);
  if (EqualsNoCase(extension, std::string("png"))) {
    // A PNG needs no conversion and uses up no file number. The name from the drawing is handed
    // on, not the path just located.
    found = AsciiText(name);
    return 1;
  }
  // The number is taken before the conversion, so a failed conversion leaves a gap in the
  // numbering but never reuses a name.
  const std::string png = ConvertedPngName(writer, ++fileCount);
  std::string existing;
  if (!FindFileNoCase(path, existing)) return 0;
  if (ConvertToPNG(existing, png, 50, maxPixels) != 0 || !fileExists(png, false)) return 0;
  found = png;
  converted = true;
  return 1;
}

void OdGiConveyorGeometryDumper::rasterImageProc(const OdGePoint3d& origin, const OdGeVector3d& u,
                                                 const OdGeVector3d& v, const OdGiRasterImage* pImage,
                                                 const OdGePoint2d* uvBoundary, OdUInt32 numBoundPts,
                                                 bool transparency, double, double, double) {
  TraceScope trace("rasterImageProc");
  // u and v are the steps of one pixel in the drawing, so their directions give the image's
  // rotation and their lengths its scale.
  const double au = fixAngles(std::atan2(u.y, u.x));
  const double av = fixAngles(std::atan2(v.y, v.x));
  TRANS_BASE2* writer = m_writer;
  if (!pImage || !writer) return;
  PointList boundary;
  const OdString source = pImage->sourceFileName();
  if (source.isEmpty()) {
    const std::string file = GeneratedPngName(writer, ++writer->Findings.RasterFileCount);
    OdUInt64 width = 0, height = 0;
    // The file needs no more pixels than the view units the image covers.
    const double bound = ImagePixelBound(pImage->pixelWidth() * u.length(), pImage->pixelHeight() * v.length());
    if (CreateRasterFile(pImage, OdString(file.c_str()), width, height, transparency, au,
                         writer->Options().ColorQuantization, bound) != 0)
      return;
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    double W, H, left, rotation;
    // Must agree with IsQuarterTurn, which decides whether the saved pixels were turned.
    const bool quarter = std::fabs(au - kQuarterTurn) < 0.01;
    if (quarter) {
      W = std::fabs(w * u.y);
      H = std::fabs(h * v.x);
      left = origin.x - W;
      // Turn has already turned the pixels by 90 degrees; passing au as well would turn the image
      // twice.
      rotation = 0;
    } else {
      W = std::fabs(w * u.x + h * u.y);
      H = std::fabs(w * v.x + h * v.y);
      left = origin.x;
      rotation = au;
    }
    for (OdUInt32 i = 0; uvBoundary && i < numBoundPts; ++i) {
      // s and t are pixel positions in the image. When v.y is positive, t is counted from the
      // opposite edge: with h 100, t 10 and v.y 0.5 the point lies 45 above the origin. Without a
      // boundary array the list stays empty.
      const double s = uvBoundary[i].x, t = uvBoundary[i].y;
      if (quarter)
        boundary.emplace_back(origin.x + s * u.x + t * u.y - W, origin.y + s * v.x + t * v.y + H);
      else if (v.y > 0)
        boundary.emplace_back(origin.x + s * u.x, origin.y + (h - t) * v.y);
      else
        boundary.emplace_back(origin.x + s * u.x, origin.y + t * v.y);
    }
    // The 1 after the boundary marks a file generated here; the other path passes it only for a
    // converted image.
    writer->fdsDrawEmbeddedImage(AsciiText(OdString(file.c_str())), static_cast<long>(width),
                                 static_cast<long>(height), boundary, 1, left, origin.y, left + W, origin.y + H,
                                 rotation);
    return;
  }
  const double w = pImage->pixelWidth(), h = pImage->pixelHeight();
  for (OdUInt32 i = 0; uvBoundary && i < numBoundPts; ++i) {
    const double s = uvBoundary[i].x, t = uvBoundary[i].y;
    if (v.y > 0)
      boundary.emplace_back(origin.x + s * u.x, origin.y + (h - t) * v.y);
    else
      boundary.emplace_back(origin.x + s * u.x, origin.y + t * v.y);
  }
  double W = w * u.length(), H = h * u.length();
  // 0.087265 is 5 degrees in radians. When v points along negative x, the far corner moves to the
  // left of the origin: with origin.x 10 and W 50 it lies at -40.
  if (std::fabs(av - 3.14154) < 0.087265) W = -W;
  std::string found;
  bool converted = false;
  // The counter is passed by reference, so converted files continue the numbering of the generated
  // ones. An image that is not found or cannot be converted is not drawn.
  if (FindRasterFile(m_state->Database, writer, source, found, converted, writer->Findings.RasterFileCount,
                     ImagePixelBound(w * u.length(), h * v.length())) != 1) return;
  // The file's pixels were not turned on this path, so the full angle goes to the writer, quarter
  // turns included.
  writer->fdsDrawEmbeddedImage(found, static_cast<long>(w), static_cast<long>(h), boundary, converted ? 1 : 0,
                               origin.x, origin.y, origin.x + W, origin.y + H, au);
}
