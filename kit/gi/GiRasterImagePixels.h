// An image whose pixels are held in memory, 32 bits a pixel (blue, green, red, alpha), scan line
// 0 at the bottom: the pictures that imported drawings (DWF, PDF) carry inside them.
#pragma once

#include <cstring>
#include <vector>

#include "GiRasterImage.h"
#include "OdError.h"

class OdGiRasterImagePixels : public OdGiRasterImage {
 public:
  // The largest picture kept in memory, in pixels.
  static constexpr OdUInt64 kMaxPixels = OdUInt64(1) << 28;

  // A picture of transparent black pixels; a size of zero or above kMaxPixels raises
  // OdError(eInvalidInput).
  static OdSmartPtr<OdGiRasterImagePixels> create(OdUInt32 width, OdUInt32 height) {
    if (width == 0 || height == 0 || OdUInt64(width) * height > kMaxPixels)
      throw OdError(eInvalidInput, L"a raster image's size is out of range");
    OdSmartPtr<OdGiRasterImagePixels> p(new OdGiRasterImagePixels);
    p->m_width = width;
    p->m_height = height;
    p->m_pixels.assign(size_t(width) * height * 4, 0);
    return p;
  }

  // Sets a pixel; y counts from the top row.
  void setPixel(OdUInt32 x, OdUInt32 yFromTop, OdUInt8 red, OdUInt8 green, OdUInt8 blue, OdUInt8 alpha = 255) {
    if (x >= m_width || yFromTop >= m_height) return;
    OdUInt8* p = &m_pixels[(size_t(m_height - 1 - yFromTop) * m_width + x) * 4];
    p[0] = blue, p[1] = green, p[2] = red, p[3] = alpha;
  }
  // The four bytes (blue, green, red, alpha) of a pixel; y counts from the bottom row.
  const OdUInt8* pixel(OdUInt32 x, OdUInt32 yFromBottom) const { return &m_pixels[(size_t(yFromBottom) * m_width + x) * 4]; }
  bool hasTransparency() const {
    for (size_t i = 3; i < m_pixels.size(); i += 4)
      if (m_pixels[i] != 255) return true;
    return false;
  }

  OdUInt32 pixelWidth() const override { return m_width; }
  OdUInt32 pixelHeight() const override { return m_height; }
  OdUInt32 colorDepth() const override { return 32; }
  OdUInt32 numColors() const override { return 0; }
  ODCOLORREF color(OdUInt32) const override { return 0; }
  OdUInt32 paletteDataSize() const override { return 0; }
  void paletteData(OdUInt8*) const override {}
  OdUInt32 scanLineSize() const override { return m_width * 4; }
  void scanLines(OdUInt8* out, OdUInt32 first, OdUInt32 count = 1) const override {
    if (first >= m_height) return;
    if (count > m_height - first) count = m_height - first;
    std::memcpy(out, &m_pixels[size_t(first) * m_width * 4], size_t(count) * m_width * 4);
  }
  const OdUInt8* scanLines() const override { return m_pixels.data(); }
  PixelFormatInfo pixelFormat() const override {
    PixelFormatInfo f;
    f.setBGRA();
    return f;
  }
  ImageSource imageSource() const override { return kFromImageBGRA32; }

 private:
  OdUInt32 m_width = 0, m_height = 0;
  std::vector<OdUInt8> m_pixels;
};
using OdGiRasterImagePixelsPtr = OdSmartPtr<OdGiRasterImagePixels>;
