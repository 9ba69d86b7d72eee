// Colours of drawing objects: by layer, by block, an ACI index or a true colour; transparency.
#pragma once

#include "OdString.h"

class OdCmEntityColor {
 public:
  enum ColorMethod : OdUInt8 {
    kByLayer = 0xC0,
    kByBlock = 0xC1,
    kByColor = 0xC2,   // true colour
    kByACI = 0xC3,
    kByPen = 0xC4,
    kForeground = 0xC5,
    kLayerOff = 0xC6,
    kLayerFrozen = 0xC7,
    kNone = 0xC8
  };
  enum ACIcolorMethod { kACIbyBlock = 0, kACIRed = 1, kACIYellow = 2, kACIGreen = 3, kACICyan = 4, kACIBlue = 5,
                        kACIMagenta = 6, kACIforeground = 7, kACIbyLayer = 256, kACInone = 257 };

  OdCmEntityColor() = default;
  OdCmEntityColor(ColorMethod method) { setColorMethod(method); }
  OdCmEntityColor(OdUInt8 red, OdUInt8 green, OdUInt8 blue) { setRGB(red, green, blue); }

  ColorMethod colorMethod() const { return static_cast<ColorMethod>(m_value >> 24); }
  void setColorMethod(ColorMethod method);
  bool isByLayer() const { return colorMethod() == kByLayer; }
  bool isByBlock() const { return colorMethod() == kByBlock; }
  bool isByColor() const { return colorMethod() == kByColor; }
  bool isByACI() const { return colorMethod() == kByACI; }
  bool isForeground() const { return colorMethod() == kForeground; }
  bool isNone() const { return colorMethod() == kNone; }

  // The ACI index: 0 by block, 256 by layer, 1..255 an index; a true colour gives its nearest
  // index.
  OdInt16 colorIndex() const;
  void setColorIndex(OdInt16 index);
  void setRGB(OdUInt8 red, OdUInt8 green, OdUInt8 blue);
  // The colour as red, green and blue (an index gives its palette colour).
  OdUInt8 red() const;
  OdUInt8 green() const;
  OdUInt8 blue() const;
  // The packed form: method in the top byte, then red, green, blue (or the index).
  OdUInt32 color() const { return m_value; }
  void setColor(OdUInt32 value) { m_value = value; }

  // The standard ACI palette (0x00RRGGBB, index 0..255), and the index nearest a colour
  // (1..255; black and white give 7 where no exact match exists).
  static OdUInt32 lookupRGB(OdUInt8 index);
  static OdUInt8 lookupACI(OdUInt8 red, OdUInt8 green, OdUInt8 blue);

  bool operator==(const OdCmEntityColor& o) const { return m_value == o.m_value; }
  bool operator!=(const OdCmEntityColor& o) const { return m_value != o.m_value; }

 private:
  OdUInt32 m_value = static_cast<OdUInt32>(kByLayer) << 24;
};

class OdCmColor {
 public:
  OdCmColor() = default;
  OdCmColor(OdCmEntityColor::ColorMethod method) : m_color(method) {}
  OdCmColor(const OdCmEntityColor& color) : m_color(color) {}

  OdCmEntityColor::ColorMethod colorMethod() const { return m_color.colorMethod(); }
  void setColorMethod(OdCmEntityColor::ColorMethod method) { m_color.setColorMethod(method); }
  bool isByLayer() const { return m_color.isByLayer(); }
  bool isByBlock() const { return m_color.isByBlock(); }
  bool isByColor() const { return m_color.isByColor(); }
  bool isByACI() const { return m_color.isByACI(); }
  bool isForeground() const { return m_color.isForeground(); }
  bool isNone() const { return m_color.isNone(); }
  OdInt16 colorIndex() const { return m_color.colorIndex(); }
  void setColorIndex(OdInt16 index) { m_color.setColorIndex(index); m_colorName.empty(); m_bookName.empty(); }
  void setRGB(OdUInt8 red, OdUInt8 green, OdUInt8 blue) { m_color.setRGB(red, green, blue); }
  OdUInt8 red() const { return m_color.red(); }
  OdUInt8 green() const { return m_color.green(); }
  OdUInt8 blue() const { return m_color.blue(); }
  OdUInt32 color() const { return m_color.color(); }
  void setColor(OdUInt32 value) { m_color.setColor(value); }
  const OdCmEntityColor& entityColor() const { return m_color; }

  // A colour taken from a colour book keeps its book and name.
  const OdString& colorName() const { return m_colorName; }
  const OdString& bookName() const { return m_bookName; }
  void setNames(const OdString& colorName, const OdString& bookName = OdString()) {
    m_colorName = colorName;
    m_bookName = bookName;
  }

  bool operator==(const OdCmColor& o) const { return m_color == o.m_color && m_colorName == o.m_colorName && m_bookName == o.m_bookName; }
  bool operator!=(const OdCmColor& o) const { return !(*this == o); }

 private:
  OdCmEntityColor m_color;
  OdString m_colorName, m_bookName;
};

class OdCmTransparency {
 public:
  enum transparencyMethod : OdUInt8 { kByLayer = 0, kByBlock = 1, kByAlpha = 2, kErrorValue = 3 };
  OdCmTransparency() = default;
  explicit OdCmTransparency(OdUInt8 alpha) { setAlpha(alpha); }
  explicit OdCmTransparency(transparencyMethod method) { setMethod(method); }
  // 0 transparent .. 255 opaque.
  OdUInt8 alpha() const { return static_cast<OdUInt8>(m_value & 0xFF); }
  void setAlpha(OdUInt8 alpha) { m_value = (static_cast<OdUInt32>(kByAlpha) << 24) | alpha; }
  double alphaPercent() const { return alpha() / 255.0; }
  void setAlphaPercent(double percent);
  transparencyMethod method() const { return static_cast<transparencyMethod>(m_value >> 24); }
  void setMethod(transparencyMethod method) { m_value = static_cast<OdUInt32>(method) << 24; }
  bool isByLayer() const { return method() == kByLayer; }
  bool isByBlock() const { return method() == kByBlock; }
  bool isByAlpha() const { return method() == kByAlpha; }
  bool isClear() const { return isByAlpha() && alpha() == 0; }
  bool isSolid() const { return isByAlpha() && alpha() == 255; }
  // The stored form of the drawing formats (group 440).
  OdUInt32 serializeOut() const { return m_value; }
  void serializeIn(OdUInt32 value) { m_value = value; }
  bool operator==(const OdCmTransparency& o) const { return m_value == o.m_value; }
  bool operator!=(const OdCmTransparency& o) const { return m_value != o.m_value; }

 private:
  OdUInt32 m_value = 0;  // by layer
};
