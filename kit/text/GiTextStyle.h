// OdGiTextStyle: the text style a text is drawn with: font files and TrueType descriptor, size,
// width factor, obliquing, tracking, the mirror and decoration flags, and the fonts loaded for
// it through the font services.
#pragma once

#include "OdCodePage.h"
#include "OdFont.h"

class OdDbFontServices;

// The TrueType font a style names: typeface, weight and slant, character set, pitch and family,
// and the font file when the style names one.
class OdTtfDescriptor {
 public:
  OdTtfDescriptor() = default;
  OdTtfDescriptor(const OdString& typeface, bool bold, bool italic, int charset, int pitchAndFamily)
      : m_typeface(typeface), m_bold(bold), m_italic(italic), m_charset(charset), m_pitchAndFamily(pitchAndFamily) {}

  const OdString& typeface() const { return m_typeface; }
  const OdString& fileName() const { return m_fileName; }
  bool isBold() const { return m_bold; }
  bool isItalic() const { return m_italic; }
  int charSet() const { return m_charset; }
  int pitchAndFamily() const { return m_pitchAndFamily; }
  bool isEmpty() const { return m_typeface.isEmpty(); }

  void setTypeFace(const OdString& typeface) { m_typeface = typeface; }
  void setFileName(const OdString& fileName) { m_fileName = fileName; }
  void setBold(bool bold) { m_bold = bold; }
  void setItalic(bool italic) { m_italic = italic; }
  void setCharSet(int charset) { m_charset = charset; }
  void setPitchAndFamily(int value) { m_pitchAndFamily = value; }

 private:
  OdString m_typeface, m_fileName;
  bool m_bold = false, m_italic = false;
  int m_charset = 0, m_pitchAndFamily = 0;
};

class OdGiTextStyle {
 public:
  enum Flags : OdUInt32 {
    kShape = 0x001,        // the style is a shape file (SHAPE entities, complex line types)
    kUpsideDown = 0x002,
    kVertical = 0x004,
    kUnderlined = 0x008,
    kOverlined = 0x010,
    kShxFont = 0x020,      // the style names an SHX font
    kPreLoaded = 0x040,    // the fonts have been loaded
    kBackward = 0x080,
    kShapeLoaded = 0x100,  // the shape file was found and read
    kStriked = 0x200,      // strike-through, the further decoration
  };

  OdGiTextStyle() = default;

  // Everything at once, as the drawing's style table holds it.
  void set(const OdString& fontName, const OdString& bigFontName, double textSize, double xScale,
           double obliquingAngle, double trackingPercent, bool isBackward, bool isUpsideDown,
           bool isVertical, bool isOverlined, bool isUnderlined);

  // The TrueType font (typeface, bold, italic, character set, pitch and family).
  void setFont(const OdString& typeface, bool bold, bool italic, int charset, int pitchAndFamily);
  void font(OdString& typeface, bool& bold, bool& italic, int& charset, int& pitchAndFamily) const;
  const OdTtfDescriptor& ttfDescriptor() const { return m_ttf; }
  const OdTtfDescriptor& ttfDecriptor() const { return m_ttf; }  // the kit's historic spelling
  OdTtfDescriptor& ttfDescriptor() { return m_ttf; }

  // Font file (SHX, TrueType, or the shape file of a shape style) and big-font file names, as
  // the style stores them.
  void setFileName(const OdString& name);
  const OdString& fileName() const { return m_fileName; }
  void setBigFontFileName(const OdString& name);
  const OdString& bigFontFileName() const { return m_bigFontFileName; }

  void setStyleName(const OdString& name) { m_styleName = name; }
  const OdString& styleName() const { return m_styleName; }

  void setTextSize(double size) { m_textSize = size; }
  double textSize() const { return m_textSize; }
  // Width factor; a value that is not positive counts as 1.
  void setXScale(double xScale) { m_xScale = xScale > 0 ? xScale : 1.0; }
  double xScale() const { return m_xScale; }
  // Obliquing angle in radians.
  void setObliquingAngle(double angle) { m_oblique = angle; }
  double obliquingAngle() const { return m_oblique; }
  // Character spacing factor: 1 is the font's own spacing.
  void setTrackingPercent(double tracking) { m_tracking = tracking > 0 ? tracking : 1.0; }
  double trackingPercent() const { return m_tracking; }

  OdUInt32 flags() const { return m_flags; }
  bool isShape() const { return has(kShape); }
  bool isUpsideDown() const { return has(kUpsideDown); }
  bool isVertical() const { return has(kVertical); }
  bool isUnderlined() const { return has(kUnderlined); }
  bool isOverlined() const { return has(kOverlined); }
  bool isStriked() const { return has(kStriked); }
  bool isBackward() const { return has(kBackward); }
  bool isShapeLoaded() const { return has(kShapeLoaded); }
  bool isPreLoaded() const { return has(kPreLoaded); }
  // An SHX style: it names no typeface and its font file is not a TrueType file.
  bool isShxFont() const;
  bool isTtfFont() const { return !isShape() && !isShxFont(); }
  void setIsShape(bool on) { set(kShape, on); }
  void setUpsideDown(bool on) { set(kUpsideDown, on); }
  void setVertical(bool on) { set(kVertical, on); }
  void setUnderlined(bool on) { set(kUnderlined, on); }
  void setOverlined(bool on) { set(kOverlined, on); }
  void setStriked(bool on) { set(kStriked, on); }
  void setBackward(bool on) { set(kBackward, on); }
  void setShapeLoaded(bool on) { set(kShapeLoaded, on); }
  void setPreLoaded(bool on) { set(kPreLoaded, on); }

  // The code page of the drawing, for the characters of big fonts.
  void setCodePage(OdCodePageId codePage) { m_codePage = codePage; }
  OdCodePageId codePage() const { return m_codePage; }

  // The fonts. getFont() loads them through the font services on first use and never returns
  // null: a font that can't be found is stood in for by an installed one.
  OdFont* getFont() const;
  OdFont* getBigFont() const;
  void setLoadedFont(OdFont* font) { m_font = font; }
  void setLoadedBigFont(OdFont* font) { m_bigFont = font; }
  // The files the fonts were read from, as the font services resolved them; empty for a font
  // that was not found.
  const OdString& fontFilePath() const { return m_fontFilePath; }
  const OdString& bigFontFilePath() const { return m_bigFontFilePath; }
  void setFontFilePaths(const OdString& font, const OdString& bigFont) {
    m_fontFilePath = font;
    m_bigFontFilePath = bigFont;
  }

  // Loads the fonts now, for a drawing (whose host services find the files).
  void loadStyleRec(OdRxObject* database = nullptr) const;

 private:
  bool has(OdUInt32 f) const { return (m_flags & f) != 0; }
  void set(OdUInt32 f, bool on) const { m_flags = on ? (m_flags | f) : (m_flags & ~f); }
  void unload();

  OdString m_fileName, m_bigFontFileName, m_styleName;
  OdTtfDescriptor m_ttf;
  double m_textSize = 0, m_xScale = 1, m_oblique = 0, m_tracking = 1;
  mutable OdUInt32 m_flags = 0;
  OdCodePageId m_codePage = CP_UNDEFINED;
  mutable OdFontPtr m_font, m_bigFont;
  mutable OdString m_fontFilePath, m_bigFontFilePath;
  friend class OdDbFontServices;
};
