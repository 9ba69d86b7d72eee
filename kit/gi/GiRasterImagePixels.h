// An image whose pixels are held in memory, scan line 0 at the bottom: 32 bits a pixel (blue,
// green, red, alpha) for the pictures that imported drawings (DWF, PDF) carry inside them, and
// 24 (blue, green, red, each scan line padded to four bytes) or 32 bits for what devices render
// and raster files load into.
#pragma once

#include <cstring>
#include <vector>

#include "kit/gi/GiRasterImage.h"
#include "kit/kernel/OdError.h"

class OdGiRasterImagePixels : public OdGiRasterImage {
 public:
  // The largest picture kept in memory, in pixels.
  static constexpr OdUInt64 kMaxPixels = OdUInt64(1) << 28;

  // A picture of transparent black pixels, 32 bits each; a size of zero or above kMaxPixels
  // raises OdError(eInvalidInput).
  static OdSmartPtr<OdGiRasterImagePixels> create(OdUInt32 width, OdUInt32 height) { return create(width, height, 32); }
  // A picture of black pixels of 24 or 32 bits (another depth raises OdError(eInvalidInput),
  // as does a size of zero or above kMaxPixels).
  static OdSmartPtr<OdGiRasterImagePixels> create(OdUInt32 width, OdUInt32 height, int bitsPerPixel) {
    if (width == 0 || height == 0 || OdUInt64(width) * height > kMaxPixels)
      throw OdError(eInvalidInput, L"a raster image's size is out of range");
    if (bitsPerPixel != 24 && bitsPerPixel != 32) throw OdError(eInvalidInput, L"images hold 24 or 32 bits per pixel");
    OdSmartPtr<OdGiRasterImagePixels> p(new OdGiRasterImagePixels);
    p->m_width = width;
    p->m_height = height;
    p->m_bytes = static_cast<OdUInt32>(bitsPerPixel / 8);
    p->m_stride = (width * p->m_bytes + 3) & ~3u;
    p->m_pixels.assign(size_t(p->m_stride) * height, 0);
    return p;
  }

  // Sets a pixel; y counts from the top row (alpha is kept only by 32-bit pictures).
  void setPixel(OdUInt32 x, OdUInt32 yFromTop, OdUInt8 red, OdUInt8 green, OdUInt8 blue, OdUInt8 alpha = 255) {
    if (x >= m_width || yFromTop >= m_height) return;
    OdUInt8* p = &m_pixels[size_t(m_height - 1 - yFromTop) * m_stride + size_t(x) * m_bytes];
    p[0] = blue, p[1] = green, p[2] = red;
    if (m_bytes == 4) p[3] = alpha;
  }
  // The bytes (blue, green, red and, with 32 bits, alpha) of a pixel; y counts from the bottom row.
  const OdUInt8* pixel(OdUInt32 x, OdUInt32 yFromBottom) const {
    return &m_pixels[size_t(yFromBottom) * m_stride + size_t(x) * m_bytes];
  }
  // Scan line y (0 the bottom row), to write.
  OdUInt8* scanLine(OdUInt32 y) { return m_pixels.data() + size_t(y) * m_stride; }
  const OdUInt8* scanLine(OdUInt32 y) const { return m_pixels.data() + size_t(y) * m_stride; }
  bool hasTransparency() const {
    if (m_bytes != 4) return false;
    for (size_t i = 3; i < m_pixels.size(); i += 4)
      if (m_pixels[i] != 255) return true;
    return false;
  }
  void setSourceFileName(const OdString& name) { m_source = name; }

  OdUInt32 pixelWidth() const override { return m_width; }
  OdUInt32 pixelHeight() const override { return m_height; }
  OdUInt32 colorDepth() const override { return m_bytes * 8; }
  OdUInt32 numColors() const override { return 0; }
  ODCOLORREF color(OdUInt32) const override { return 0; }
  OdUInt32 paletteDataSize() const override { return 0; }
  void paletteData(OdUInt8*) const override {}
  OdUInt32 scanLineSize() const override { return m_stride; }
  void scanLines(OdUInt8* out, OdUInt32 first, OdUInt32 count = 1) const override {
    if (!out || first >= m_height) return;
    if (count > m_height - first) count = m_height - first;
    std::memcpy(out, &m_pixels[size_t(first) * m_stride], size_t(count) * m_stride);
  }
  const OdUInt8* scanLines() const override { return m_pixels.data(); }
  PixelFormatInfo pixelFormat() const override {
    PixelFormatInfo f;
    if (m_bytes == 4) f.setBGRA();
    else f.setBGR();
    return f;
  }
  OdString sourceFileName() const override { return m_source; }
  ImageSource imageSource() const override {
    if (!m_source.isEmpty()) return kFromFile;
    return m_bytes == 4 ? kFromImageBGRA32 : kFromRender;
  }

 private:
  OdUInt32 m_width = 0, m_height = 0, m_bytes = 4, m_stride = 0;
  std::vector<OdUInt8> m_pixels;
  OdString m_source;
};
using OdGiRasterImagePixelsPtr = OdSmartPtr<OdGiRasterImagePixels>;
