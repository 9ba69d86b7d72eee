// The raster services: the module "RxRasterServices" that reads raster files into images held
// as pixels (OdGiRasterImagePixels) and writes any kit image as a raster file, with FreeImage, and
// a reader of any kit image's pixels.
#pragma once

#include <vector>

#include "kit/gi/GiRasterImagePixels.h"
#include "kit/kernel/OdStreamBuf.h"
#include "kit/kernel/RxModule.h"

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
