// OdCmColor: the colour of a drawing object (OdCmEntityColor) with the names of a colour book.
#pragma once

#include "kit/gi/CmColorBase.h"  // OdCmEntityColor, OdCmTransparency
#include "kit/kernel/OdString.h"

// Forwards colour questions to m_color; the names take no part in the method, index or RGB and
// count only in comparisons.
class OdCmColor {
 public:
  OdCmColor() = default;
  // Not explicit, so a bare method or an OdCmEntityColor converts to an OdCmColor without names.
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
  // For a kByColor value this is the nearest palette index, searched anew on each call, so setting
  // it back may change the RGB.
  OdInt16 colorIndex() const { return m_color.colorIndex(); }
  // An index colour belongs to no book, so the names go too; call setNames after this, not before.
  void setColorIndex(OdInt16 index) { m_color.setColorIndex(index); m_colorName.empty(); m_bookName.empty(); }
  // Leaves the names alone, so it may come before or after setNames.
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
  // Replaces both names: leaving out the book does not keep the earlier one.
  void setNames(const OdString& colorName, const OdString& bookName = OdString()) {
    m_colorName = colorName;
    m_bookName = bookName;
  }

  // Two colours with the same RGB but different names are unequal.
  bool operator==(const OdCmColor& o) const { return m_color == o.m_color && m_colorName == o.m_colorName && m_bookName == o.m_bookName; }
  bool operator!=(const OdCmColor& o) const { return !(*this == o); }

 private:
  OdCmEntityColor m_color;
  OdString m_colorName, m_bookName;
};
