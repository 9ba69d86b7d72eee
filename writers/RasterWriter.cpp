// The raster writer: the rendered picture into a FreeImage bitmap with its margin, the colour
// handling of the run, the crop to the drawn content and the save per format (see RasterWriter.h).
#include "writers/RasterWriter.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "writers/Group4Coder.h"
#include "common/ProgramState.h"
#include "common/WholeFiles.h"
#include "kit/modules/RxRasterServices.h"
#include "log/Messages.h"

namespace {

struct FormatEntry {
  FileFormat format;
  FREE_IMAGE_FORMAT fif;
  int flags;
  int depth;  // 1: thresholded 1-bit image; 8: palette; 24: as rendered
};

// The group-4 fax output is the same CCITT group 4 TIFF as the CCITT output.
const FormatEntry kFormats[] = {
    {FileFormat::Jpeg, FIF_JPEG, JPEG_BASELINE | JPEG_OPTIMIZE | JPEG_QUALITYGOOD, 24},
    {FileFormat::Png, FIF_PNG, 0, 24},
    {FileFormat::Gif, FIF_GIF, 0, 8},
    {FileFormat::Tiff, FIF_TIFF, 0, 24},
    {FileFormat::Ccitt, FIF_TIFF, TIFF_CCITTFAX4, 1},
    {FileFormat::G4, FIF_TIFF, TIFF_CCITTFAX4, 1},
    {FileFormat::Cals, FIF_UNKNOWN, 0, 1},
};

const FormatEntry* FindFormat(FileFormat format) {
  format = CurrentFormatNumber(format);
  for (const FormatEntry& entry : kFormats)
    if (entry.format == format) return &entry;
  return nullptr;
}

struct BitmapHolder {
  FIBITMAP* bitmap = nullptr;
  explicit BitmapHolder(FIBITMAP* b = nullptr) : bitmap(b) {}
  ~BitmapHolder() {
    if (bitmap) FreeImage_Unload(bitmap);
  }
  BitmapHolder(const BitmapHolder&) = delete;
  BitmapHolder& operator=(const BitmapHolder&) = delete;
  void reset(FIBITMAP* b) {
    if (bitmap) FreeImage_Unload(bitmap);
    bitmap = b;
  }
};

void SetDensity(FIBITMAP* bitmap, int dpi) {
  if (dpi <= 0) return;
  const unsigned perMetre = static_cast<unsigned>(std::lround(dpi / 0.0254));
  FreeImage_SetDotsPerMeterX(bitmap, perMetre);
  FreeImage_SetDotsPerMeterY(bitmap, perMetre);
}

// The 1-bit bitmap of a picture: index 1 (black) for the ink, index 0 (white) for the paper and
// the margin. On a light background the ink is the dark pixels (luminance below 127); on a dark
// background the light ones, so that the file is always dark ink on light paper.
FIBITMAP* MonochromeBitmap(const OdGiRasterImage& image, int margin, bool lightInk) {
  const unsigned w = image.pixelWidth(), h = image.pixelHeight();
  FIBITMAP* bitmap = FreeImage_Allocate(static_cast<int>(w + 2u * margin), static_cast<int>(h + 2u * margin), 1);
  if (!bitmap) return nullptr;
  // Index 0 white paper, index 1 black ink: readers that honour the palette show the picture as
  // rendered.
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  palette[0].rgbRed = palette[0].rgbGreen = palette[0].rgbBlue = 255;
  palette[1].rgbRed = palette[1].rgbGreen = palette[1].rgbBlue = 0;
  const unsigned pitch = FreeImage_GetPitch(bitmap);
  BYTE* bits = FreeImage_GetBits(bitmap);
  std::fill(bits, bits + size_t(pitch) * FreeImage_GetHeight(bitmap), BYTE(0));
  OdRasterRowReader reader(&image);
  std::vector<OdUInt8> row(size_t(w) * 4);
  for (unsigned y = 0; y < h; ++y) {
    reader.row(y, row.data());
    BYTE* line = FreeImage_GetScanLine(bitmap, static_cast<int>(y + margin));
    for (unsigned x = 0; x < w; ++x) {
      const OdUInt8* p = &row[size_t(x) * 4];
      const double luminance = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
      if ((luminance < 127) != lightInk) {
        const unsigned column = x + margin;
        line[column >> 3] |= BYTE(0x80 >> (column & 7));
      }
    }
  }
  return bitmap;
}

// The picture reduced to a palette of 256 entries: its own colours exactly when it has no more
// than 256 of them, else the nearest 256 (anti-aliased drawings have many more).
FIBITMAP* PaletteBitmap(FIBITMAP* bitmap) {
  FIBITMAP* exact = FreeImage_ColorQuantizeEx(bitmap, FIQ_LFPQUANT, 256, 0, nullptr);
  return exact ? exact : FreeImage_ColorQuantize(bitmap, FIQ_WUQUANT);
}

// One 128-byte record of a CALS header: the text, padded with blanks.
void AddRecord(std::string& header, const std::string& text) {
  std::string record = text.substr(0, 128);
  record.resize(128, ' ');
  header += record;
}

}  // namespace

std::string CalsHeader(unsigned pixelsPerLine, unsigned lines, int density, const std::string& when) {
  if (density <= 0) density = 300;
  char buffer[160];
  std::string header;
  AddRecord(header, "srcdocid: NONE");
  AddRecord(header, "dstdocid: NONE");
  AddRecord(header, "txtfilid: W");
  AddRecord(header, "figid: NONE");
  AddRecord(header, "srcgph: NONE");
  AddRecord(header, "doccls: Unclassified");
  AddRecord(header, "rtype: 1");
  AddRecord(header, "rorient: 000,270");
  std::snprintf(buffer, sizeof buffer, "rpelcnt: %06u,%06u", pixelsPerLine, lines);
  AddRecord(header, buffer);
  std::snprintf(buffer, sizeof buffer, "rdensty: %04d", std::min(density, 9999));
  AddRecord(header, buffer);
  AddRecord(header, "notes: Created by KV2023, version " + ProgramVersion + ", on " + when.substr(0, 49));
  while (header.size() < 2048) AddRecord(header, std::string());
  return header;
}

namespace {

// The CALS type 1 file of a 1-bit bitmap: the header with the bitmap's own size, then the whole
// picture as one group 4 stream, top row first.
bool WriteCals(FIBITMAP* mono, int dpi, const std::string& path) {
  const unsigned width = FreeImage_GetWidth(mono), height = FreeImage_GetHeight(mono);
  char when[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%B %d, %Y at %T", &local);
  std::string file = CalsHeader(width, height, dpi, when);
  const std::vector<uint8_t> data = EncodeGroup4(width, height, [&](unsigned y, std::vector<uint8_t>& row) {
    const BYTE* line = FreeImage_GetScanLine(mono, static_cast<int>(height - 1 - y));
    for (unsigned x = 0; x < width; ++x) row[x] = (line[x >> 3] >> (7 - (x & 7))) & 1;
  });
  file.append(reinterpret_cast<const char*>(data.data()), data.size());
  return WriteWholeFile(path, file);
}

}  // namespace

bool IsWrittenRasterFormat(FileFormat format) { return FindFormat(format) != nullptr; }

namespace {

RasterPixels CapSize(double w, double h, const RasterLimits& limits) {
  w = std::max(1.0, w);
  h = std::max(1.0, h);
  double scale = 1.0;
  const double side = static_cast<double>(std::max(1L, limits.maxSide));
  if (w > side) scale = std::min(scale, side / w);
  if (h > side) scale = std::min(scale, side / h);
  if (w * h * scale * scale > limits.maxPixels) scale = std::min(scale, std::sqrt(limits.maxPixels / (w * h)));
  if (scale < 1.0) {
    w = std::floor(w * scale + 1e-9);
    h = std::floor(h * scale + 1e-9);
  }
  return {std::max(1L, static_cast<long>(w)), std::max(1L, static_cast<long>(h))};
}

}  // namespace

RasterPixels CapRasterSize(RasterPixels size, const RasterLimits& limits) {
  return CapSize(static_cast<double>(size.width), static_cast<double>(size.height), limits);
}

RasterPixels RasterSizeForExtents(double dx, double dy, int dpi, long widthSetting, long heightSetting, bool cals,
                                  const RasterLimits& limits) {
  dx = std::fabs(dx);
  dy = std::fabs(dy);
  if (!std::isfinite(dx)) dx = 0;
  if (!std::isfinite(dy)) dy = 0;
  // The sizes are worked in doubles: a drawing far wider than the limits must not overflow.
  double width = 1, height = 1;
  if (dpi > 0) {
    width = std::floor(0.5 + dpi * dx);
    height = std::floor(0.5 + dpi * dy);
    // A box without height (or width) is one pixel thick.
    width = std::max(width, 1.0);
    height = std::max(height, 1.0);
  } else {
    const double s = static_cast<double>(std::max(std::max(widthSetting, heightSetting), 1L));
    width = height = s;
    if (dx > 0 && dy > 0) {
      const double r = dx / dy;
      if (r > 1)
        height = std::floor(0.99 + s / r);
      else if (r < 1)
        width = std::floor(0.99 + s * r);
    } else if (dy <= 0 && dx > 0) {
      height = 1;
    } else if (dx <= 0 && dy > 0) {
      width = 1;
    }
  }
  RasterPixels size = CapSize(width, height, limits);
  if (cals && size.width % 8 != 0) {
    size.width += 8 - size.width % 8;
    if (size.width > limits.maxSide) size.width -= 8;
  }
  return size;
}

ContentBox FindContent(FIBITMAP* bitmap, unsigned char fillGrey) {
  ContentBox box;
  const unsigned w = FreeImage_GetWidth(bitmap), h = FreeImage_GetHeight(bitmap);
  if (FreeImage_GetBPP(bitmap) != 24 || w == 0 || h == 0) return box;
  for (unsigned y = 0; y < h; ++y) {
    const BYTE* line = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
    for (unsigned x = 0; x < w; ++x) {
      const BYTE* p = line + size_t(x) * 3;
      if (p[0] == fillGrey && p[1] == fillGrey && p[2] == fillGrey) continue;
      if (!box.found) {
        box.found = true;
        box.left = box.right = x;
        box.bottom = box.top = y;
      } else {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.bottom = std::min(box.bottom, y);
        box.top = std::max(box.top, y);
      }
    }
  }
  return box;
}

bool SaveBitmapWhole(FIBITMAP* bitmap, int freeImageFormat, int flags, const std::string& path) {
  PendingFile pending(path);
  if (!pending.IsOpen()) return false;
  if (!FreeImage_Save(static_cast<FREE_IMAGE_FORMAT>(freeImageFormat), bitmap, pending.TemporaryName().c_str(), flags))
    return false;
  return pending.Commit();
}

RasterResult WriteRasterFile(const OdGiRasterImage& image, const RasterRequest& request) {
  const FormatEntry* entry = FindFormat(request.format);
  if (!entry) return RasterResult::UnsupportedFormat;
  const int margin = std::max(0, request.margin);
  const unsigned w = image.pixelWidth(), h = image.pixelHeight();
  if (w == 0 || h == 0) return RasterResult::SaveFailed;

  if (entry->depth == 1) {
    VerboseMessage("Create Monochrome Bitmap");
    BitmapHolder mono(MonochromeBitmap(image, margin, request.background == 0));
    if (!mono.bitmap) return RasterResult::SaveFailed;
    if (entry->format == FileFormat::Cals)
      return WriteCals(mono.bitmap, request.dpi, request.outputPath) ? RasterResult::Written : RasterResult::SaveFailed;
    SetDensity(mono.bitmap, request.dpi);
    return SaveBitmapWhole(mono.bitmap, entry->fif, entry->flags, request.outputPath) ? RasterResult::Written
                                                                                      : RasterResult::SaveFailed;
  }

  VerboseMessage("Allocate Bitmap");
  BitmapHolder work(FreeImage_Allocate(static_cast<int>(w + 2u * margin), static_cast<int>(h + 2u * margin), 24,
                                       FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  if (!work.bitmap) return RasterResult::SaveFailed;
  VerboseMessage("Process Background");
  const BYTE fill = request.background == 254 ? 0 : 255;
  const BYTE replacement = request.background == 254 ? 127 : 0;
  {
    VerboseMessage("Fill Image Background");
    const unsigned pitch = FreeImage_GetPitch(work.bitmap);
    BYTE* bits = FreeImage_GetBits(work.bitmap);
    std::fill(bits, bits + size_t(pitch) * FreeImage_GetHeight(work.bitmap), fill);
  }
  VerboseMessage("Process Image");
  OdRasterRowReader reader(&image);
  std::vector<OdUInt8> row(size_t(w) * 4);
  for (unsigned y = 0; y < h; ++y) {
    reader.row(y, row.data());
    BYTE* line = FreeImage_GetScanLine(work.bitmap, static_cast<int>(y + margin)) + size_t(margin) * 3;
    for (unsigned x = 0; x < w; ++x) {
      const OdUInt8* p = &row[size_t(x) * 4];
      BYTE red = p[0], green = p[1], blue = p[2];
      if (request.blackWhite) red = green = blue = (p[0] > 249 && p[1] > 249 && p[2] > 249) ? replacement : fill;
      BYTE* q = line + size_t(x) * 3;
      q[FI_RGBA_RED] = red;
      q[FI_RGBA_GREEN] = green;
      q[FI_RGBA_BLUE] = blue;
    }
  }
  VerboseMessage("Delete Temporary ScanLine Array");
  std::vector<OdUInt8>().swap(row);

  BitmapHolder reduced;
  if (entry->depth <= 8 || request.greyscale) {
    VerboseMessage("Change Color Depth");
    reduced.reset(request.greyscale ? FreeImage_ConvertToGreyscale(work.bitmap) : PaletteBitmap(work.bitmap));
    if (!reduced.bitmap) return RasterResult::SaveFailed;
  } else if (request.crop) {
    // The crop keeps the drawn content: the box of the pixels that are not the fill colour, over
    // the whole bitmap; a picture of fill colour only stays whole.
    const ContentBox box = FindContent(work.bitmap, fill);
    if (box.found) {
      // FreeImage_Copy counts rows from the top.
      const unsigned height = FreeImage_GetHeight(work.bitmap);
      std::printf("  Left: %u Top: %u  Right: %u  Bottom: %u\n", box.left, height - 1 - box.top, box.right,
                  height - 1 - box.bottom);
      FIBITMAP* cropped = FreeImage_Copy(work.bitmap, static_cast<int>(box.left), static_cast<int>(height - 1 - box.top),
                                         static_cast<int>(box.right + 1), static_cast<int>(height - box.bottom));
      if (!cropped) return RasterResult::SaveFailed;
      work.reset(cropped);
    }
  }
  FIBITMAP* result = reduced.bitmap ? reduced.bitmap : work.bitmap;
  SetDensity(result, request.dpi);
  const bool saved = SaveBitmapWhole(result, entry->fif, entry->flags, request.outputPath);
  VerboseMessage("Free bitmap");
  return saved ? RasterResult::Written : RasterResult::SaveFailed;
}
