// Single-line text: the control codes of drawing texts, the measuring and placing of glyphs
// with a style's fonts, the alignment of TEXT, ATTRIB and ATTDEF entities, their four bounding
// points, and the drawing of a text as the geometry conveyor receives it (strokes of SHX fonts,
// filled outlines of TrueType fonts).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "kit/ge/GeExtents.h"
#include "kit/gi/GiTextStyle.h"

// One character of a decoded text with the decorations switched on at it.
struct OdTextChar {
  OdChar ch = 0;
  bool underline = false;
  bool overline = false;
  bool strike = false;
};

// Decodes the control codes of single-line text: "%%c" diameter, "%%d" degree, "%%p" plus/minus,
// "%%%" percent, "%%nnn" the character nnn, "%%u" / "%%o" / "%%k" switching underline, overline
// and strike-through, and "\U+XXXX" escapes. With raw set, every character is taken as it is.
// A length below 0 reads up to the terminating zero.
void odDecodeTextCodes(const OdChar* text, int length, bool raw, std::vector<OdTextChar>& out);
// The text as it reads: codes resolved, decoration switches removed.
OdString odTextPlainText(const OdString& text);

// A glyph placed on a line, in line units (cap height 1, width factor applied).
struct OdPlacedGlyph {
  const OdTextGlyph* glyph = nullptr;
  OdChar ch = 0;
  double x = 0, y = 0;     // origin of the glyph
  double sx = 1, sy = 1;   // font units to line units
};

// A line of decoration (underline, overline, strike-through) in line units.
struct OdTextDecorationLine {
  double x0 = 0, x1 = 0, y = 0;
};

// A measured line of text in its own units: the baseline runs along +x from 0 and capital
// letters are 1 high. Width factor, tracking and kerning are applied; obliquing, mirroring and
// the placement in space are not (see OdTextFrame).
class OdTextLine {
 public:
  // widthFactor: the text's width factor (the style's own xScale is not read here).
  void layout(const std::vector<OdTextChar>& chars, const OdGiTextStyle& style, double widthFactor = 1.0);
  void layout(const OdChar* text, int length, bool raw, const OdGiTextStyle& style, double widthFactor = 1.0);

  double width() const { return m_width; }      // advance of the whole line
  double descent() const { return m_descent; }  // the font's depth below the baseline, positive
  double ascent() const { return m_ascent; }    // the font's height above the baseline
  const OdGeExtents2d& inkExtents() const { return m_ink; }
  const std::vector<OdPlacedGlyph>& glyphs() const { return m_glyphs; }
  const std::vector<OdTextDecorationLine>& decorations() const { return m_decorations; }
  bool isVertical() const { return m_vertical; }
  // The box the bounding points are taken from: the advance along x, from the lower of the
  // baseline and the ink to the higher of the cap height and the ink.
  OdGeExtents2d box() const;

 private:
  std::vector<OdPlacedGlyph> m_glyphs;
  std::vector<OdTextDecorationLine> m_decorations;
  double m_width = 0, m_descent = 0, m_ascent = 1;
  OdGeExtents2d m_ink;
  bool m_vertical = false;
};

// Where a text lies in space, as the conveyor's text call describes it: the start of the
// baseline, a direction whose length is the height times the width factor and an up vector whose
// length is the height. Obliquing and mirroring come from the style.
class OdTextFrame {
 public:
  OdTextFrame(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
              const OdGiTextStyle& style);
  // A point given in line units.
  OdGePoint3d point(double x, double y) const {
    return m_origin + (m_dir * x + m_shear * y) * m_mirrorX + m_up * (y * m_mirrorY);
  }
  // The frame keeps the axes of the world: the world x of a point follows its line x alone, the
  // world y its line y alone, and z is fixed (no rotation, no obliquing, all finite). point() is
  // then monotone in each coordinate, so the box of placed points is the box of the placed
  // corners of their box. An origin coordinate of negative zero rules this out: the sign of a
  // zero result would then hang on the point.
  bool keepsAxes() const { return m_keepsAxes; }

 private:
  OdGePoint3d m_origin;
  OdGeVector3d m_dir, m_up, m_shear;
  double m_mirrorX = 1, m_mirrorY = 1;
  bool m_keepsAxes = false;
};

// The boxes (OdTextLine::box) of texts laid out, each kept with what its layout is made from: the
// characters, raw, the width factor, the fonts (kept loaded while remembered) and the style's
// settings that layout reads, so that a box found is the one layout would give. A drawing's
// texts are measured in the extents pass and clipped in the drawing pass after it, which needs
// only their boxes; the drawing pass finds them here instead of laying every text out again.
// Bounded: past a quarter million boxes (or 64 sets of settings) nothing more is kept.
class OdTextBoxMemo {
 public:
  OdTextBoxMemo();
  ~OdTextBoxMemo();
  OdTextBoxMemo(const OdTextBoxMemo&) = delete;
  OdTextBoxMemo& operator=(const OdTextBoxMemo&) = delete;
  // The box remembered for the text (its characters as odDecodeTextCodes reads them), null when
  // none is.
  const OdGeExtents2d* find(const OdChar* text, int length, bool raw, const OdGiTextStyle& style,
                            double widthFactor) const;
  // Keeps the box of the text (nothing for a text long enough to be laid out every time).
  void remember(const OdChar* text, int length, bool raw, const OdGiTextStyle& style, double widthFactor,
                const OdGeExtents2d& box);
  // The number of boxes kept.
  size_t size() const;
  // Forgets every box (and lets go of the fonts kept for them).
  void clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Receives a drawn text (strokes and filled glyph outlines).
using OdTextGeometrySink = OdGiTextSink;

// Draws a text as the conveyor receives it (the kit's text stroking).
void odDrawText(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                const OdChar* msg, int length, bool raw, const OdGiTextStyle& style, OdTextGeometrySink& sink);
// The four bounding points of such a text: top left, top right, bottom left, bottom right. With
// memo, the text's box is taken from there when it is remembered.
void odTextBoundingPoints(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                          const OdChar* msg, int length, bool raw, const OdGiTextStyle& style, OdGePoint3d points[4],
                          const OdTextBoxMemo* memo = nullptr);
// The box of the ink of such a text in world coordinates (invalid for a text without ink).
OdGeExtents3d odTextInkExtents(const OdGePoint3d& position, const OdGeVector3d& direction,
                               const OdGeVector3d& upVector, const OdChar* msg, int length, bool raw,
                               const OdGiTextStyle& style);
// Both of the above from one layout: the bounding points into points, the ink's box returned,
// or an invalid box when the ink is known to lie inside the box of the bounding points without
// measuring it (it would add nothing to that box). With memo, the text's box is remembered there.
OdGeExtents3d odTextBoundsAndInk(const OdGePoint3d& position, const OdGeVector3d& direction,
                                 const OdGeVector3d& upVector, const OdChar* msg, int length, bool raw,
                                 const OdGiTextStyle& style, OdGePoint3d points[4], OdTextBoxMemo* memo = nullptr);

// The properties of a TEXT, ATTRIB or ATTDEF entity that decide where it lies. Points are in
// the entity's object coordinate system, angles in radians.
struct OdTextData {
  OdString text;
  OdGePoint3d position;        // first alignment point (group 10)
  OdGePoint3d alignmentPoint;  // second alignment point (group 11)
  double height = 1;
  double widthFactor = 1;
  double rotation = 0;
  double oblique = 0;
  int horizontalMode = 0;  // 0 left, 1 center, 2 right, 3 aligned, 4 middle, 5 fit
  int verticalMode = 0;    // 0 baseline, 1 bottom, 2 middle, 3 top
  bool backward = false;
  bool upsideDown = false;
  OdGeVector3d normal = OdGeVector3d::kZAxis;
  bool raw = false;  // the text holds no control codes
};

// A text laid out: the arguments of the conveyor's text call and the text's bounding points.
struct OdTextPlacement {
  OdGePoint3d position;  // start of the baseline, world coordinates
  OdGeVector3d direction, upVector, normal;
  double height = 0, widthFactor = 1, rotation = 0;
  OdGePoint3d boundingPoints[4];  // top left, top right, bottom left, bottom right
  OdGeExtents3d extents;          // box of the bounding points and the ink
  OdTextLine line;
  OdGiTextStyle style;  // the style the text is drawn with (keeps its fonts alive)
};

// The matrices from a text's plane (its object coordinate system, given by its normal) to the
// world and back, as OdGeMatrix3d::planeToWorld and worldToPlane give them; the last normal's
// are remembered (the texts of a drawing mostly share theirs).
OdGeMatrix3d odTextPlaneToWorld(const OdGeVector3d& normal);
OdGeMatrix3d odTextWorldToPlane(const OdGeVector3d& normal);

// The style a text entity is drawn with: its style's fonts with the entity's own width factor,
// obliquing and mirror flags.
OdGiTextStyle odTextStyleForEntity(const OdGiTextStyle& base, const OdTextData& text);
// Lays a text entity out. Left-aligned texts start at position; the other alignments place the
// text from the alignment point; aligned and fit texts fill the baseline between both points
// (aligned keeps the proportions and changes the height, fit changes the width factor).
// With placementOnly, a text whose placement does not hang on its width (left aligned on its
// baseline) is not measured: its line, bounding points and extents are left empty; the text
// call's arguments (position, direction, up vector, normal, height, width factor, rotation and
// style) are those of the whole layout.
OdTextPlacement odLayoutText(const OdTextData& text, const OdGiTextStyle& style, bool placementOnly = false);
// The same with a style of the caller's own, made the entity's in place instead of copied.
OdTextPlacement odLayoutText(const OdTextData& text, OdGiTextStyle&& style, bool placementOnly = false);
// The same into a placement of the caller's (a new one), all but its style: the caller's style
// is made the one the text is drawn with, in place.
void odLayoutTextInPlace(const OdTextData& text, OdGiTextStyle& style, bool placementOnly, OdTextPlacement& out);
