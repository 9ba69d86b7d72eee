// OdFont: a loaded font (SHX shape font, big font, shape file or TrueType font) with the metrics
// the text layout and the devices read, and its glyphs as polylines.
//
// Units: every metric and every glyph coordinate is in the font's own design units (SHX vector
// units, TrueType font units). A text of height h is drawn with the scale h / getCapHeight():
// the height of a drawing text is the height of its capital letters, for both kinds of font.
#pragma once

#include <vector>

#include "GeExtents.h"
#include "GePoint.h"
#include "RxObject.h"

// One character of a font, ready to draw.
struct OdTextGlyph {
  double advance = 0;          // distance to the next character along the baseline
  double verticalAdvance = 0;  // distance to the next character downwards in vertical text
  // Polylines from the baseline origin. SHX glyphs are pen strokes (open polylines);
  // TrueType glyphs are closed outlines of a filled shape (inner contours are holes).
  std::vector<OdGePoint2dArray> contours;
  bool filled = false;
  OdGeExtents2d bounds;  // ink box; invalid for a glyph without ink (a blank)
  bool missing = false;  // the font has no such character; this is its replacement
};

class OdFont : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdFont)

  enum Flags : OdUInt32 {
    kShx = 0x01,        // compiled shape font (text font)
    kTrueType = 0x02,   // TrueType / OpenType outline font
    kShapeFile = 0x04,  // a file of shapes (SHAPE entities, complex line types)
    kBigFont = 0x08,    // double-byte big font
    kUnicode = 0x10,    // shape numbers are Unicode code points
    kVertical = 0x20,   // the font defines vertical text
    kBuiltIn = 0x40,    // no font file: the kit's last-resort font
  };

  virtual OdUInt32 getFlags() const = 0;
  bool isShx() const { return (getFlags() & (kShx | kShapeFile | kBigFont)) != 0; }
  bool isTrueType() const { return (getFlags() & kTrueType) != 0; }
  bool isShapeFile() const { return (getFlags() & kShapeFile) != 0; }
  bool isBigFont() const { return (getFlags() & kBigFont) != 0; }

  // Height above the baseline (SHX "above"; TrueType ascent).
  virtual double getAbove() const = 0;
  // Depth below the baseline, positive (SHX "below"; TrueType descent).
  virtual double getBelow() const = 0;
  // The full height of a line of the font: above + below.
  virtual double getHeight() const { return getAbove() + getBelow(); }
  // TrueType: the part of the full height above the em square (0 for SHX fonts).
  virtual double getInternalLeading() const { return 0; }
  // The height that a text height stands for (capital letters).
  virtual double getCapHeight() const = 0;
  // Width of a blank.
  virtual double getSpaceWidth() const = 0;

  // File name without folder and extension ("romans", "arial"); for a font that stands in for
  // one that was not found, the name that was asked for.
  virtual OdString getFileName() const { return m_fileName; }
  // The file actually read (full path); empty for the built-in font.
  virtual OdString getFilePath() const { return m_filePath; }
  // Family name of a TrueType font, the font name stored in an SHX file.
  virtual OdString getFamilyName() const { return m_familyName; }
  void setFileName(const OdString& name) { m_fileName = name; }

  virtual bool hasCharacter(OdChar ch) const = 0;
  // The glyph of a character; a character the font lacks gives its replacement glyph (marked
  // missing). The reference stays valid as long as the font lives.
  virtual const OdTextGlyph& glyph(OdChar ch, bool vertical = false) const = 0;
  // Extra advance between two characters (negative: closer), font units.
  virtual double kerning(OdChar left, OdChar right) const { return 0; }

 protected:
  OdString m_fileName, m_filePath, m_familyName;
};
using OdFontPtr = OdSmartPtr<OdFont>;

// File name without folder and extension: "C:\\Fonts\\RomanS.SHX" -> "RomanS".
OdString odFontFileStem(const OdString& path);
// Extension in lower case without the dot ("shx"), empty when there is none.
OdString odFontFileExtension(const OdString& path);
