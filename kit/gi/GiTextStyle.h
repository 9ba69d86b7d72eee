// Text styles as the vectorizer hands them to textProc: the style's settings, its font files
// and, once the fonts are loaded, the font objects with their metrics and outlines.
#pragma once

#include "GiCommon.h"

class OdGiContext;

// A loaded font (SHX shape font or TrueType). Implemented by the text kit.
class OdFont : public OdRxObject {
 public:
  enum Flags : OdUInt32 { kFontTypeShx = 1, kFontTypeTrueType = 2, kFontTypeShape = 4, kFontTypeBig = 8 };
  virtual OdUInt32 getFlags() const = 0;
  bool isShxFont() const { return (getFlags() & kFontTypeShx) != 0; }
  bool isTrueTypeFont() const { return (getFlags() & kFontTypeTrueType) != 0; }
  bool isShapeFont() const { return (getFlags() & kFontTypeShape) != 0; }

  // Metrics in the font's own units: the height above the baseline (of capitals), the depth
  // below it, the full height and the internal leading (0 for fonts without one).
  virtual double getAbove() const = 0;
  virtual double getBelow() const = 0;
  virtual double getHeight() const = 0;
  virtual double getInternalLeading() const = 0;
  // The file the font was loaded from.
  virtual OdString getFileName() const = 0;
  virtual bool hasCharacter(OdChar ch) const = 0;
  // The outline of one character for a text of height 1 (the height above the baseline maps to
  // 1), from the character's origin on the baseline: closed contours (filled is true for
  // TrueType glyphs) or open strokes, and the advance to the next character. False when the
  // font has no such character.
  virtual bool getCharOutline(OdChar ch, double deviation, OdArray<OdGePoint2dArray>& contours, bool& filled,
                              double& advance) const = 0;
};
using OdFontPtr = OdSmartPtr<OdFont>;

// A TrueType face description.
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
  void setTypeFace(const OdString& t) { m_typeface = t; }
  void setFileName(const OdString& f) { m_fileName = f; }
  void setBold(bool b) { m_bold = b; }
  void setItalic(bool i) { m_italic = i; }
  void setCharSet(int c) { m_charset = c; }
  void setPitchAndFamily(int p) { m_pitchAndFamily = p; }

 private:
  OdString m_typeface, m_fileName;
  bool m_bold = false, m_italic = false;
  int m_charset = 0, m_pitchAndFamily = 0;
};

class OdGiTextStyle {
 public:
  OdGiTextStyle() = default;

  // Font settings of a TrueType style.
  void setFont(const OdString& typeface, bool bold, bool italic, int charset, int pitchAndFamily) {
    m_ttf = OdTtfDescriptor(typeface, bold, italic, charset, pitchAndFamily);
  }
  void font(OdString& typeface, bool& bold, bool& italic, int& charset, int& pitchAndFamily) const {
    typeface = m_ttf.typeface();
    bold = m_ttf.isBold();
    italic = m_ttf.isItalic();
    charset = m_ttf.charSet();
    pitchAndFamily = m_ttf.pitchAndFamily();
  }
  const OdTtfDescriptor& ttfdecriptor() const { return m_ttf; }
  OdTtfDescriptor& ttfdecriptor() { return m_ttf; }

  // The font file as the style names it, and once resolved the path found.
  void setFileName(const OdString& name) { m_fileName = name; }
  const OdString& fileName() const { return m_fileName; }
  void setBigFontFileName(const OdString& name) { m_bigFontFileName = name; }
  const OdString& bigFontFileName() const { return m_bigFontFileName; }
  // Paths as the host's font look-up found them (empty when not found).
  void setFontFilePath(const OdString& path) { m_fontPath = path; }
  const OdString& getFontFilePath() const { return m_fontPath; }
  void setBigFontFilePath(const OdString& path) { m_bigFontPath = path; }
  const OdString& getBigFontFilePath() const { return m_bigFontPath; }

  void setStyleName(const OdString& name) { m_styleName = name; }
  const OdString& styleName() const { return m_styleName; }
  void setTextSize(double size) { m_textSize = size; }
  double textSize() const { return m_textSize; }
  void setXScale(double s) { m_xScale = s; }
  double xScale() const { return m_xScale; }
  void setObliquingAngle(double a) { m_oblique = a; }
  double obliquingAngle() const { return m_oblique; }
  void setTrackingPercent(double t) { m_tracking = t; }
  double trackingPercent() const { return m_tracking; }

  void setBackward(bool v) { setFlag(kBackward, v); }
  bool isBackward() const { return m_flags & kBackward; }
  void setUpsideDown(bool v) { setFlag(kUpsideDown, v); }
  bool isUpsideDown() const { return m_flags & kUpsideDown; }
  void setVertical(bool v) { setFlag(kVertical, v); }
  bool isVertical() const { return m_flags & kVertical; }
  void setUnderlined(bool v) { setFlag(kUnderlined, v); }
  bool isUnderlined() const { return m_flags & kUnderlined; }
  void setOverlined(bool v) { setFlag(kOverlined, v); }
  bool isOverlined() const { return m_flags & kOverlined; }
  void setStriked(bool v) { setFlag(kStriked, v); }
  bool isStriked() const { return m_flags & kStriked; }
  // A style whose file is a shape (SHX) font rather than a TrueType face.
  void setShxFont(bool v) { setFlag(kShx, v); }
  bool isShxFont() const { return m_flags & kShx; }
  bool isTtfFont() const { return !isShxFont() && !isShape(); }
  // A style of a shape file used for shapes (complex line types, SHAPE entities).
  void setIsShape(bool v) { setFlag(kShape, v); }
  bool isShape() const { return m_flags & kShape; }
  void setShapeLoaded(bool v) { setFlag(kShapeLoaded, v); }
  bool isShapeLoaded() const { return m_flags & kShapeLoaded; }

  void setFont(OdFont* font) { m_font = font; }
  OdFont* getFont() const { return m_font.get(); }
  void setBigFont(OdFont* font) { m_bigFont = font; }
  OdFont* getBigFont() const { return m_bigFont.get(); }
  // Resolves and loads the style's fonts through the context's font services.
  void loadStyleRec(OdGiContext* context);

 private:
  enum : OdUInt32 {
    kBackward = 1, kUpsideDown = 2, kVertical = 4, kUnderlined = 8, kOverlined = 16, kStriked = 32, kShx = 64,
    kShape = 128, kShapeLoaded = 256,
  };
  void setFlag(OdUInt32 f, bool on) { m_flags = on ? (m_flags | f) : (m_flags & ~f); }

  OdTtfDescriptor m_ttf;
  OdString m_fileName, m_bigFontFileName, m_fontPath, m_bigFontPath, m_styleName;
  double m_textSize = 0.0, m_xScale = 1.0, m_oblique = 0.0, m_tracking = 1.0;
  OdUInt32 m_flags = 0;
  OdFontPtr m_font, m_bigFont;
};
