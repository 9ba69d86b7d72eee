// SHX compiled shape files: text fonts ("AutoCAD-86 shapes 1.0/1.1" with a font header, and
// "AutoCAD-86 unifont 1.0"), big fonts ("AutoCAD-86 bigfont 1.0", two-byte characters) and plain
// shape files (shapes of SHAPE entities and complex line types). Shapes are stroked into
// polylines from their definition bytes: vectors in 16 directions, pen up/down, scale,
// position stack, subshapes, displacements, octant, fractional and bulge arcs, and the
// vertical-only prefix.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kit/gi/GiTextStyle.h"

class OdShxFont : public OdFont {
 public:
  ODRX_DECLARE_MEMBERS(OdShxFont)

  enum Kind { kShapes, kUnifont, kBigfont };

  // Reads an SHX file. Raises OdError (eFileNotFound, eCantOpenFile, or eInvalidInput with a
  // description) when the file can't be read or is not a compiled shape file.
  static OdSmartPtr<OdShxFont> load(const OdString& path);
  static OdSmartPtr<OdShxFont> loadFromMemory(const void* data, size_t size, const OdString& path);

  Kind kind() const { return m_kind; }
  int mode() const { return m_mode; }  // 0: horizontal only, 2: horizontal and vertical

  OdUInt32 getFlags() const override;
  double getAbove() const override { return m_above; }
  double getBelow() const override { return m_below; }
  double getCapHeight() const override { return m_above; }
  double getSpaceWidth() const override;
  bool hasCharacter(OdChar ch) const override;
  const OdTextGlyph& glyph(OdChar ch, bool vertical = false) const override;

  // Access by shape number (shape files, big-font codes).
  bool hasShape(OdUInt32 number) const { return m_shapes.count(number) != 0; }
  const OdTextGlyph& shape(OdUInt32 number, bool vertical = false) const;
  // The number of the shape with this name (names compare without regard to case), 0 when none.
  OdUInt32 shapeNumber(const OdString& name) const;
  OdString shapeName(OdUInt32 number) const;
  std::vector<OdUInt32> shapeNumbers() const;

  // Big fonts: whether a byte starts a two-byte character.
  bool isLeadByte(unsigned byte) const;
  // The shape number a character of a text font is drawn with, 0 when there is none.
  OdUInt32 shapeForCharacter(OdChar ch) const;

 private:
  struct Shape {
    OdString name;
    std::vector<OdUInt8> codes;  // the definition bytes after the name
  };
  void parse(const OdUInt8* data, size_t size);
  void parseShapes(const OdUInt8* data, size_t size, size_t pos);
  void parseUnifont(const OdUInt8* data, size_t size, size_t pos);
  void parseBigfont(const OdUInt8* data, size_t size, size_t pos);
  void readFontHeader(const Shape& header);
  OdTextGlyph render(OdUInt32 number, bool vertical) const;
  const OdTextGlyph& missingGlyph() const;

  friend class OdShxRenderer;
  Kind m_kind = kShapes;
  bool m_hasFontHeader = false;
  double m_above = 1, m_below = 0;
  int m_mode = 0;
  std::map<OdUInt32, Shape> m_shapes;
  std::vector<std::pair<unsigned, unsigned>> m_leadRanges;  // big-font escape byte ranges
  mutable std::unordered_map<OdUInt64, std::unique_ptr<OdTextGlyph>> m_glyphs;
  mutable std::unique_ptr<OdTextGlyph> m_missing, m_blank;
  mutable double m_spaceWidth = -1;
};
using OdShxFontPtr = OdSmartPtr<OdShxFont>;
