// TrueType and OpenType fonts read with FreeType: the metrics in font units (from the OS/2 and
// horizontal header tables) and the glyph outlines flattened into closed polylines.
#pragma once

#include <array>
#include <memory>
#include <unordered_map>

#include "kit/gi/GiTextStyle.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

class OdTrueTypeFont : public OdFont {
 public:
  ODRX_DECLARE_MEMBERS(OdTrueTypeFont)
  OdTrueTypeFont();
  ~OdTrueTypeFont() override;

  // Opens a font file (face 0 of a collection). Raises OdError (eFileNotFound, or eInvalidInput
  // with a description) when the file can't be opened or holds no scalable font.
  static OdSmartPtr<OdTrueTypeFont> load(const OdString& path);

  OdUInt32 getFlags() const override { return kTrueType | kUnicode; }
  double getAbove() const override { return m_above; }
  double getBelow() const override { return m_below; }
  double getInternalLeading() const override { return m_above + m_below - m_unitsPerEm; }
  double getCapHeight() const override { return m_capHeight; }
  double getSpaceWidth() const override;
  bool hasCharacter(OdChar ch) const override;
  const OdTextGlyph& glyph(OdChar ch, bool vertical = false) const override;
  double kerning(OdChar left, OdChar right) const override;
  // The font's glyph of a character as glyph() draws it (0: the font's missing-glyph shape);
  // devices that draw with the font file itself use it.
  OdUInt32 glyphIndex(OdChar ch) const;

  double unitsPerEm() const { return m_unitsPerEm; }
  bool isBold() const { return m_bold; }
  bool isItalic() const { return m_italic; }
  OdString styleName() const { return m_styleName; }

 private:
  OdTextGlyph loadGlyph(unsigned index) const;
  // The kerning of a pair as FreeType gives it (the font has kerning).
  double kerningOf(OdChar left, OdChar right) const;

  std::shared_ptr<FT_LibraryRec_> m_library;
  FT_FaceRec_* m_face = nullptr;
  double m_unitsPerEm = 1000, m_above = 0, m_below = 0, m_capHeight = 0;
  bool m_bold = false, m_italic = false;
  OdString m_styleName;
  mutable std::unordered_map<OdChar, std::unique_ptr<OdTextGlyph>> m_glyphs;
  // The glyphs of the ASCII characters met so far, by character (most texts are of these).
  mutable std::array<const OdTextGlyph*, 128> m_asciiGlyphs{};
  // The kerning of the pairs of characters met so far (left in the high half of the key); a
  // text lays out the same pairs again and again, and each FreeType query maps both characters.
  mutable std::unordered_map<OdUInt64, double> m_kerning;
  // The same for pairs of ASCII characters, by left * 128 + right (NaN for a pair not met yet).
  mutable std::unique_ptr<double[]> m_asciiKerning;
  mutable double m_spaceWidth = -1;
};
using OdTrueTypeFontPtr = OdSmartPtr<OdTrueTypeFont>;

// The font of last resort when no font file can be read at all: metrics of a plain sans-serif
// font and glyphs without ink, so that texts still have a size and a place.
class OdBuiltInFont : public OdFont {
 public:
  ODRX_DECLARE_MEMBERS(OdBuiltInFont)
  OdBuiltInFont();
  OdUInt32 getFlags() const override { return kBuiltIn | kUnicode; }
  double getAbove() const override { return 0.95; }
  double getBelow() const override { return 0.25; }
  double getCapHeight() const override { return 0.7; }
  double getSpaceWidth() const override { return 0.28; }
  bool hasCharacter(OdChar ch) const override { return ch >= 32; }
  const OdTextGlyph& glyph(OdChar ch, bool vertical = false) const override;

 private:
  OdTextGlyph m_blank, m_char;
};
