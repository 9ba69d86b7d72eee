// Raster images in memory and the raster services: an image the kit holds as pixels (what the
// bitmap device renders, what a raster file loads into), and the module "RxRasterServices" that
// reads and writes raster files with FreeImage.
#pragma once

#include <vector>

#include "GiRasterImage.h"
#include "OdStreamBuf.h"
#include "RxModule.h"

// An image held as pixels: 24-bit BGR or 32-bit BGRA scan lines, bottom row first, each padded
// to four bytes.
class OdGiRasterImagePixels : public OdGiRasterImage {
 public:
  // A black image of the size; bitsPerPixel 24 or 32. Raises OdError(eInvalidInput) for an
  // empty size, another depth, or more pixels than one buffer may hold.
  static OdSmartPtr<OdGiRasterImagePixels> create(OdUInt32 width, OdUInt32 height, int bitsPerPixel);

  OdUInt32 pixelWidth() const override { return m_width; }
  OdUInt32 pixelHeight() const override { return m_height; }
  OdUInt32 colorDepth() const override { return m_format.bitsPerPixel; }
  OdUInt32 numColors() const override { return 0; }
  ODCOLORREF color(OdUInt32) const override { return 0; }
  OdUInt32 paletteDataSize() const override { return 0; }
  void paletteData(OdUInt8*) const override {}
  OdUInt32 scanLineSize() const override { return m_stride; }
  void scanLines(OdUInt8* scnLines, OdUInt32 firstScanline, OdUInt32 numLines = 1) const override;
  const OdUInt8* scanLines() const override { return m_pixels.data(); }
  PixelFormatInfo pixelFormat() const override { return m_format; }
  OdString sourceFileName() const override { return m_source; }
  ImageSource imageSource() const override { return m_source.isEmpty() ? kFromRender : kFromFile; }

  // Scan line y (0 the bottom row), to write.
  OdUInt8* scanLine(OdUInt32 y) { return m_pixels.data() + size_t(y) * m_stride; }
  const OdUInt8* scanLine(OdUInt32 y) const { return m_pixels.data() + size_t(y) * m_stride; }
  void setSourceFileName(const OdString& name) { m_source = name; }

 private:
  OdUInt32 m_width = 0, m_height = 0, m_stride = 0;
  PixelFormatInfo m_format;
  std::vector<OdUInt8> m_pixels;
  OdString m_source;
};
using OdGiRasterImagePixelsPtr = OdSmartPtr<OdGiRasterImagePixels>;

// Reads the pixels of any kit image (palettes of up to 8 bits, 16-bit 5-5-5, 24 and 32 bits
// with their channel offsets) a row at a time, as red, green, blue and alpha bytes.
class OdRasterRowReader {
 public:
  explicit OdRasterRowReader(const OdGiRasterImage* image);
  // Row y (0 the bottom row) into 4 x pixelWidth bytes.
  void row(OdUInt32 y, OdUInt8* rgba);

 private:
  const OdGiRasterImage* m_image;
  OdGiRasterImage::PixelFormatInfo m_format;
  int m_bpp = 24;
  std::vector<OdUInt8> m_line;
  std::vector<ODCOLORREF> m_palette;
};

// The raster services of the kit ("RxRasterServices"). File types are named by four characters
// read as a little-endian number: "PNG " is 0x20474E50.
class OdRxRasterServices : public OdRxModule {
 public:
  ODRX_DECLARE_MEMBERS(OdRxRasterServices)
  enum ImageType : OdUInt32 {
    kUnknown = 0,
    kBMP = 0x20504D42,   // "BMP "
    kJPEG = 0x4745504A,  // "JPEG"
    kPNG = 0x20474E50,   // "PNG "
    kTIFF = 0x46464954,  // "TIFF"
    kGIF = 0x20464947,   // "GIF "
  };

  // The largest image the services load (pixels); larger files are refused, not read.
  static constexpr OdUInt64 kMaxPixels = OdUInt64(1) << 27;

  // Reads a raster file into an image with 24-bit (or, with transparency, 32-bit) pixels; null
  // when the file is missing, not a raster file, or larger than kMaxPixels.
  virtual OdGiRasterImagePtr loadRasterImage(const OdString& fileName);
  virtual OdGiRasterImagePtr loadRasterImage(OdStreamBuf* stream);
  // Writes an image as a file of the type (kUnknown: by the name's extension). The file is
  // written under a temporary name and renamed when complete; false, leaving no file, when
  // that fails.
  virtual bool saveRasterImage(const OdGiRasterImage* image, const OdString& fileName, OdUInt32 type = kUnknown);
  // Writes an image into a stream; options are not read.
  virtual bool saveRasterImage(const OdGiRasterImage* image, OdStreamBuf* stream, OdUInt32 type,
                               const OdUInt32* options = nullptr);
  virtual bool isRasterImageTypeSupported(OdUInt32 type) const;
};
using OdRxRasterServicesPtr = OdSmartPtr<OdRxRasterServices>;
