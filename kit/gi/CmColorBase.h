// Entity colours and transparencies as the drawing formats store them: a colour method (by
// layer, by block, true colour, colour index, ...) with an index or red, green and blue.
#pragma once

#include "kit/kernel/OdaCommon.h"

class OdCmEntityColor {
 public:
  enum ColorMethod : OdUInt8 {
    kByLayer = 0xC0,
    kByBlock = 0xC1,
    kByColor = 0xC2,  // a true colour
    kByACI = 0xC3,    // a colour index 1..255
    kByPen = 0xC4,
    kForeground = 0xC5,
    kLayerOff = 0xC6,
    kLayerFrozen = 0xC7,
    kNone = 0xC8,
  };
  enum ACIcolorMethod : OdInt16 {
    kACIbyBlock = 0,
    kACIforeground = 7,
    kACIbyLayer = 256,
    kACIclear = 0,
    kACIRed = 1,
    kACIYellow = 2,
    kACIGreen = 3,
    kACICyan = 4,
    kACIBlue = 5,
    kACIMagenta = 6,
    kACIWhite = 7,
    kACIminimum = 1,
    kACImaximum = 255,
    kACInone = 257,
  };

  OdCmEntityColor() = default;  // by layer
  OdCmEntityColor(OdUInt8 red, OdUInt8 green, OdUInt8 blue) { setRGB(red, green, blue); }
  OdCmEntityColor(ColorMethod method) : m_rgbm(OdUInt32(method) << 24) {}
  static OdCmEntityColor fromIndex(OdInt16 index) {
    OdCmEntityColor c;
    c.setColorIndex(index);
    return c;
  }

  ColorMethod colorMethod() const { return static_cast<ColorMethod>(m_rgbm >> 24); }
  void setColorMethod(ColorMethod method) { m_rgbm = (m_rgbm & 0x00FFFFFF) | (OdUInt32(method) << 24); }
  bool isByColor() const { return colorMethod() == kByColor; }
  bool isByLayer() const { return colorMethod() == kByLayer; }
  bool isByBlock() const { return colorMethod() == kByBlock; }
  bool isByACI() const { return colorMethod() == kByACI; }
  bool isForeground() const { return colorMethod() == kForeground; }
  bool isNone() const { return colorMethod() == kNone; }

  // The packed form: method in bits 24..31, then red, green and blue (or the index in 0..15).
  OdUInt32 color() const { return m_rgbm; }
  void setColor(OdUInt32 rgbm) { m_rgbm = rgbm; }

  // Index 0 means by block, 256 by layer, 257 none, 1..255 a colour index (7 the foreground).
  void setColorIndex(OdInt16 index);
  // The colour index: 0 by block, 256 by layer, 257 none, the index for kByACI, 7 for the
  // foreground, and for a true colour the nearest colour index.
  OdInt16 colorIndex() const;

  void setRGB(OdUInt8 red, OdUInt8 green, OdUInt8 blue) {
    m_rgbm = (OdUInt32(kByColor) << 24) | (OdUInt32(red) << 16) | (OdUInt32(green) << 8) | blue;
  }
  void setRed(OdUInt8 v) { m_rgbm = (m_rgbm & 0xFF00FFFF) | (OdUInt32(v) << 16); }
  void setGreen(OdUInt8 v) { m_rgbm = (m_rgbm & 0xFFFF00FF) | (OdUInt32(v) << 8); }
  void setBlue(OdUInt8 v) { m_rgbm = (m_rgbm & 0xFFFFFF00) | v; }
  // For a true colour its components; for a colour index those of the standard index colour.
  OdUInt8 red() const;
  OdUInt8 green() const;
  OdUInt8 blue() const;

  // The standard red, green and blue of a colour index 0..255 as 0x00RRGGBB.
  static OdUInt32 lookUpRGB(OdUInt8 colorIndex);
  // The colour index 1..255 whose standard colour is nearest to the given one.
  static OdUInt8 lookUpACI(OdUInt8 red, OdUInt8 green, OdUInt8 blue);
  static OdUInt32 lookupRGB(OdUInt8 colorIndex) { return lookUpRGB(colorIndex); }
  static OdUInt8 lookupACI(OdUInt8 red, OdUInt8 green, OdUInt8 blue) { return lookUpACI(red, green, blue); }

  bool operator==(const OdCmEntityColor& c) const { return m_rgbm == c.m_rgbm; }
  bool operator!=(const OdCmEntityColor& c) const { return m_rgbm != c.m_rgbm; }

 private:
  OdUInt32 m_rgbm = OdUInt32(kByLayer) << 24;
};

// Transparency: by layer, by block or an alpha 0 (clear) .. 255 (opaque).
class OdCmTransparency {
 public:
  enum transparencyMethod : OdUInt8 { kByLayer = 0, kByBlock = 1, kByAlpha = 2, kErrorValue = 3 };

  OdCmTransparency() = default;  // by layer
  explicit OdCmTransparency(OdUInt8 alpha) { setAlpha(alpha); }
  explicit OdCmTransparency(transparencyMethod method) { setMethod(method); }

  transparencyMethod method() const { return static_cast<transparencyMethod>(m_value >> 24); }
  void setMethod(transparencyMethod method) { m_value = OdUInt32(method) << 24 | (m_value & 0xFF); }
  bool isByLayer() const { return method() == kByLayer; }
  bool isByBlock() const { return method() == kByBlock; }
  bool isByAlpha() const { return method() == kByAlpha; }
  bool isClear() const { return isByAlpha() && alpha() == 0; }
  bool isSolid() const { return isByAlpha() && alpha() == 255; }
  OdUInt8 alpha() const { return static_cast<OdUInt8>(m_value & 0xFF); }
  void setAlpha(OdUInt8 alpha) { m_value = OdUInt32(kByAlpha) << 24 | alpha; }
  double alphaPercent() const { return alpha() / 255.0; }
  void setAlphaPercent(double percent);
  // The value the drawing formats store (group code 440 of DXF).
  OdUInt32 serializeOut() const { return m_value; }
  void serializeIn(OdUInt32 value) { m_value = value; }

  bool operator==(const OdCmTransparency& t) const { return m_value == t.m_value; }
  bool operator!=(const OdCmTransparency& t) const { return m_value != t.m_value; }

 private:
  OdUInt32 m_value = 0;
};
