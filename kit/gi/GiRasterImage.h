// Raster images handed to the conveyor: pixel size and format, palette, scan lines and, for
// images that come from a file, the file's name.
#pragma once

#include "kit/gi/GiCommon.h"

class OdGiRasterImage : public OdRxObject {
 public:
  enum Units { kNone = 0, kMillimeter, kCentimeter, kMeter, kKilometer, kInch, kFoot, kYard, kMile, kMicroinches,
               kMils, kAngstroms, kNanometers, kMicrons, kDecimeters, kDekameters, kHectometers, kGigameters,
               kAstronomical, kLightYears, kParsecs };
  enum ImageSource { kUndefinedSource = -1, kFromDwg = 0, kFromOleObject = 1, kFromRender = 2, kFromUnderlay = 3,
                     kFromImageBGRA32 = 4, kFromPdfUnderlay = 5, kFromFile = 6 };
  enum TransparencyMode { kTransparencyDef = -1, kTransparencyOff = 0, kTransparency1Bit = 1,
                          kTransparency8Bit = 2 };

  // Where each channel lies within a pixel (offsets and sizes in bits).
  struct PixelFormatInfo {
    OdUInt8 redOffset = 0, numRedBits = 0, greenOffset = 0, numGreenBits = 0, blueOffset = 0, numBlueBits = 0;
    OdUInt8 alphaOffset = 0, numAlphaBits = 0, bitsPerPixel = 0;
    bool operator==(const PixelFormatInfo& o) const {
      return redOffset == o.redOffset && numRedBits == o.numRedBits && greenOffset == o.greenOffset &&
             numGreenBits == o.numGreenBits && blueOffset == o.blueOffset && numBlueBits == o.numBlueBits &&
             alphaOffset == o.alphaOffset && numAlphaBits == o.numAlphaBits && bitsPerPixel == o.bitsPerPixel;
    }
    void setRGB() { *this = make(0, 8, 16, 0, 0, 24); }
    void setRGBA() { *this = make(0, 8, 16, 24, 8, 32); }
    void setBGR() { *this = make(16, 8, 0, 0, 0, 24); }
    void setBGRA() { *this = make(16, 8, 0, 24, 8, 32); }
    bool isRGB() const { return *this == make(0, 8, 16, 0, 0, 24); }
    bool isRGBA() const { return *this == make(0, 8, 16, 24, 8, 32); }
    bool isBGR() const { return *this == make(16, 8, 0, 0, 0, 24); }
    bool isBGRA() const { return *this == make(16, 8, 0, 24, 8, 32); }

   private:
    static PixelFormatInfo make(OdUInt8 r, OdUInt8 g, OdUInt8 b, OdUInt8 a, OdUInt8 aBits, OdUInt8 bpp) {
      PixelFormatInfo p;
      p.redOffset = r; p.numRedBits = 8;
      p.greenOffset = g; p.numGreenBits = 8;
      p.blueOffset = b; p.numBlueBits = 8;
      p.alphaOffset = a; p.numAlphaBits = aBits;
      p.bitsPerPixel = bpp;
      return p;
    }
  };

  virtual OdUInt32 pixelWidth() const = 0;
  virtual OdUInt32 pixelHeight() const = 0;
  virtual OdUInt32 colorDepth() const = 0;
  virtual OdUInt32 numColors() const = 0;
  // Palette colour n: red in bits 16..23, green in 8..15, blue in 0..7.
  virtual ODCOLORREF color(OdUInt32 colorIndex) const = 0;
  virtual OdUInt32 paletteDataSize() const = 0;
  // Four bytes per palette entry: red, green, blue, unused.
  virtual void paletteData(OdUInt8* bytes) const = 0;
  // Bytes per scan line (padded to the alignment).
  virtual OdUInt32 scanLineSize() const;
  // Copies numLines scan lines from firstScanline on; scan line 0 is the bottom row.
  virtual void scanLines(OdUInt8* scnLines, OdUInt32 firstScanline, OdUInt32 numLines = 1) const = 0;
  virtual const OdUInt8* scanLines() const { return nullptr; }
  virtual PixelFormatInfo pixelFormat() const = 0;
  virtual OdUInt32 scanLinesAlignment() const { return 4; }
  // The palette index shown transparent, or -1.
  virtual int transparentColor() const { return -1; }
  virtual OdString sourceFileName() const { return OdString(); }
  virtual ImageSource imageSource() const { return kUndefinedSource; }
  virtual bool defaultResolution(double& xPelsPerUnit, double& yPelsPerUnit) const { return false; }
  virtual Units defaultResolutionUnits() const { return kNone; }
};
using OdGiRasterImagePtr = OdSmartPtr<OdGiRasterImage>;

// An image known by its size and file only (a reference to a raster file that is not loaded):
// no pixels, no palette.
class OdGiRasterImageDesc : public OdGiRasterImage {
 public:
  OdGiRasterImageDesc() { m_format.setBGR(); }
  static OdSmartPtr<OdGiRasterImageDesc> create(OdUInt32 width, OdUInt32 height, const OdString& sourceFile) {
    OdSmartPtr<OdGiRasterImageDesc> p(new OdGiRasterImageDesc);
    p->m_width = width;
    p->m_height = height;
    p->m_source = sourceFile;
    return p;
  }
  OdUInt32 pixelWidth() const override { return m_width; }
  OdUInt32 pixelHeight() const override { return m_height; }
  OdUInt32 colorDepth() const override { return m_format.bitsPerPixel; }
  OdUInt32 numColors() const override { return 0; }
  ODCOLORREF color(OdUInt32) const override { return 0; }
  OdUInt32 paletteDataSize() const override { return 0; }
  void paletteData(OdUInt8*) const override {}
  void scanLines(OdUInt8*, OdUInt32, OdUInt32) const override {}
  PixelFormatInfo pixelFormat() const override { return m_format; }
  OdString sourceFileName() const override { return m_source; }
  ImageSource imageSource() const override { return kFromFile; }
  void setPixelFormat(const PixelFormatInfo& f) { m_format = f; }

 private:
  OdUInt32 m_width = 0, m_height = 0;
  OdString m_source;
  PixelFormatInfo m_format;
};
