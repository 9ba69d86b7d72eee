// Text styles as the vectorizer hands them to textProc: the style's settings, its font files
// and, once the fonts are loaded, the font objects with their metrics and glyphs. The fonts
// themselves (SHX, TrueType), their look-up and the text layout are the text kit's (kit/text),
// which installs the loader that getFont() and loadStyleRec() use.
#pragma once

#include <vector>

#include "kit/ge/GeExtents.h"
#include "kit/ge/GePoint.h"
#include "kit/gi/GiCommon.h"
#include "kit/kernel/OdCodePage.h"
#include "kit/kernel/RxObject.h"

class OdGiContext;

// One character of a font, ready to draw, in the font's own units.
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

// A loaded font (SHX shape font, big font, shape file or TrueType font).
//
// Units: every metric and every glyph coordinate is in the font's own design units (SHX vector
// units, TrueType font units). A text of height h is drawn with the scale h / getCapHeight():
// the height of a drawing text is the height of its capital letters, for both kinds of font.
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
    kFontTypeShx = kShx,
    kFontTypeTrueType = kTrueType,
    kFontTypeShape = kShapeFile,
    kFontTypeBig = kBigFont,
  };

  virtual OdUInt32 getFlags() const = 0;
  bool isShx() const { return (getFlags() & (kShx | kShapeFile | kBigFont)) != 0; }
  bool isTrueType() const { return (getFlags() & kTrueType) != 0; }
  bool isShapeFile() const { return (getFlags() & kShapeFile) != 0; }
  bool isBigFont() const { return (getFlags() & kBigFont) != 0; }
  bool isShxFont() const { return isShx(); }
  bool isTrueTypeFont() const { return isTrueType(); }
  bool isShapeFont() const { return isShapeFile(); }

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

  // The outline of one character for a text of height 1 (the cap height maps to 1), from the
  // character's origin on the baseline: closed contours (filled is true for TrueType glyphs) or
  // open strokes, and the advance to the next character. False when the font has no such
  // character (the replacement glyph is given then). The curves are flattened finely enough for
  // any deviation down to a two-thousandth of the height.
  virtual bool getCharOutline(OdChar ch, double deviation, OdArray<OdGePoint2dArray>& contours, bool& filled,
                              double& advance) const;

 protected:
  OdString m_fileName, m_filePath, m_familyName;
};
using OdFontPtr = OdSmartPtr<OdFont>;

// File name without folder and extension: "C:\\Fonts\\RomanS.SHX" -> "RomanS".
OdString odFontFileStem(const OdString& path);
// Extension in lower case without the dot ("shx"), empty when there is none.
OdString odFontFileExtension(const OdString& path);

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

class OdGiTextStyle;
// Loads the fonts of a style for a drawing (database may be null); installed by the text kit.
using OdGiTextStyleLoader = void (*)(const OdGiTextStyle& style, OdRxObject* database);
void odGiSetTextStyleLoader(OdGiTextStyleLoader loader);
OdGiTextStyleLoader odGiTextStyleLoader();

class OdGiTextStyle {
 public:
  enum Flags : OdUInt32 {
    kShape = 0x001,        // the style is a shape file (SHAPE entities, complex line types)
    kUpsideDown = 0x002,
    kVertical = 0x004,
    kUnderlined = 0x008,
    kOverlined = 0x010,
    kShxFont = 0x020,      // the style names an SHX font (see isShxFont)
    kPreLoaded = 0x040,    // the fonts have been loaded
    kBackward = 0x080,
    kShapeLoaded = 0x100,  // the shape file was found and read
    kStriked = 0x200,      // strike-through, the further decoration
    kShxFontSet = 0x400,   // kShxFont was set explicitly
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
  OdTtfDescriptor& ttfDescriptor() { return m_ttf; }
  // The kit's historic spellings.
  const OdTtfDescriptor& ttfDecriptor() const { return m_ttf; }
  const OdTtfDescriptor& ttfdecriptor() const { return m_ttf; }
  OdTtfDescriptor& ttfdecriptor() { return m_ttf; }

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
  // An SHX style: as set with setShxFont, else a style that names no typeface and whose font
  // file is not a TrueType file.
  bool isShxFont() const;
  bool isTtfFont() const { return !isShape() && !isShxFont(); }
  void setShxFont(bool on) { set(kShxFont, on); set(kShxFontSet, true); }
  void setIsShape(bool on) { set(kShape, on); }
  void setUpsideDown(bool on) { set(kUpsideDown, on); }
  void setVertical(bool on) { set(kVertical, on); }
  void setUnderlined(bool on) { set(kUnderlined, on); }
  void setOverlined(bool on) { set(kOverlined, on); }
  void setStriked(bool on) { set(kStriked, on); }
  void setBackward(bool on) { set(kBackward, on); }
  void setShapeLoaded(bool on) const { set(kShapeLoaded, on); }
  void setPreLoaded(bool on) const { set(kPreLoaded, on); }

  // The code page of the drawing, for the characters of big fonts.
  void setCodePage(OdCodePageId codePage) { m_codePage = codePage; }
  OdCodePageId codePage() const { return m_codePage; }

  // The fonts. getFont() loads them on first use (through the text kit's loader) and then never
  // returns null: a font that can't be found is stood in for by an installed one. Without a
  // loader it gives what was set.
  OdFont* getFont() const;
  OdFont* getBigFont() const;
  // Sets a loaded font (the style then counts as loaded).
  void setFont(OdFont* font) const;
  void setBigFont(OdFont* font) const { m_bigFont = font; }
  void setLoadedFont(OdFont* font) const { setFont(font); }
  void setLoadedBigFont(OdFont* font) const { setBigFont(font); }
  // The files the fonts were read from, as the font services resolved them; empty for a font
  // that was not found.
  const OdString& fontFilePath() const { return m_fontFilePath; }
  const OdString& bigFontFilePath() const { return m_bigFontFilePath; }
  const OdString& getFontFilePath() const { return m_fontFilePath; }
  const OdString& getBigFontFilePath() const { return m_bigFontFilePath; }
  void setFontFilePath(const OdString& path) const { m_fontFilePath = path; }
  void setBigFontFilePath(const OdString& path) const { m_bigFontFilePath = path; }
  void setFontFilePaths(const OdString& font, const OdString& bigFont) const {
    m_fontFilePath = font;
    m_bigFontFilePath = bigFont;
  }

  // Loads the fonts now, for a drawing (whose host services find the files).
  void loadStyleRec(OdRxObject* database = nullptr) const;
  // Loads the fonts through a drawing context (its loadTextStyleFonts).
  void loadStyleRec(OdGiContext* context);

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
};

// Receives a drawn text.
class OdGiTextSink {
 public:
  virtual ~OdGiTextSink() = default;
  // A pen stroke of a shape font or a decoration line (underline, overline, strike-through).
  virtual void strokeOut(const OdGePoint3d* points, int count) = 0;
  // The closed contours of one filled glyph; inner contours are holes (fill even-odd).
  virtual void outlineOut(const std::vector<OdGePoint3dArray>& contours) = 0;
};

// Draws a text as the conveyor's text call describes it (position, direction of length height x
// width factor, up vector of length height, the style's fonts, obliquing, mirroring, kerning,
// big fonts and decorations); installed by the text kit. Geometry simplifiers stroke texts with it.
using OdGiTextDrawer = void (*)(const OdGePoint3d& position, const OdGeVector3d& direction,
                                const OdGeVector3d& upVector, const OdChar* msg, int length, bool raw,
                                const OdGiTextStyle& style, OdGiTextSink& sink);
void odGiSetTextDrawer(OdGiTextDrawer drawer);
OdGiTextDrawer odGiTextDrawer();
