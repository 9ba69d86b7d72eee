// The drawn parts of MTEXT layouts made in the extents pass, kept with everything they were made
// from, so that the drawing pass after it draws each MTEXT without laying it out again.
#pragma once

#include <memory>
#include <string>

#include "kit/text/OdMTextLayout.h"

// What drawing an MTEXT reads of its layout: its runs (characters, place, style and colour), the
// bars of its fractions, its bounding points and the axes of its plane, as found in an
// OdMTextLayoutMemo; the pointers stay valid until the memo changes.
struct OdMTextDrawnLayout {
  // The colour a run or bar is drawn in, as its format sets it (an index outside 0 to 256 is
  // kept as -1: the entity's own colour either way).
  struct Color {
    OdUInt32 rgb = 0;
    OdInt16 colorIndex = -1;
    bool hasRgb = false;
    static Color of(const OdMTextFormat& f) {
      Color c;
      c.rgb = f.rgb;
      c.colorIndex = f.colorIndex >= 0 && f.colorIndex <= 256 ? static_cast<OdInt16>(f.colorIndex) : OdInt16(-1);
      c.hasRgb = f.hasRgb;
      return c;
    }
  };
  struct Run {
    OdGePoint3d position;
    OdGeVector3d direction;
    OdUInt32 start = 0, length = 0;  // of the characters in bytes (see textOf)
    OdUInt32 style = 0;              // the number of the style in styles
    Color color;
    bool upright = false;            // the run's up vector has a length
    bool wide = false;               // its characters take four bytes each, else one
  };
  struct Bar {
    OdGePoint3d start, end;
    Color color;
  };
  const Run* runs = nullptr;
  size_t runCount = 0;
  const Bar* bars = nullptr;
  size_t barCount = 0;
  const unsigned char* bytes = nullptr;
  const OdGiTextStyle* styles = nullptr;
  const OdGePoint3d* boundingPoints = nullptr;  // four: top left, top right, bottom left, bottom right
  OdGeVector3d xAxis, yAxis;
  // The characters of a run, decoded into room (valid while room stays as it is).
  const OdChar* textOf(const Run& run, std::wstring& room) const;
};

// The layouts remembered, each under its MTEXT's layout data (contents and every field, compared
// in full), its base style (every field, its fonts kept loaded while remembered) and its drawing.
// The drawing pass asks for the MTEXTs in the order the extents pass remembered them, so the entry
// after the last one found is tried first and the index is searched only when the order differs.
// Bounded: past 64k layouts (or 64 base styles, or 4096 run styles) nothing more is kept.
class OdMTextLayoutMemo {
 public:
  OdMTextLayoutMemo();
  ~OdMTextLayoutMemo();
  OdMTextLayoutMemo(const OdMTextLayoutMemo&) = delete;
  OdMTextLayoutMemo& operator=(const OdMTextLayoutMemo&) = delete;
  // The layout remembered for the MTEXT, into found; false when none is.
  bool find(const OdMTextData& mtext, const OdGiTextStyle& style, OdRxObject* database,
            OdMTextDrawnLayout& found) const;
  // Keeps the drawn parts of the layout made from the MTEXT (laid out by odLayoutMText).
  void remember(const OdMTextData& mtext, const OdGiTextStyle& style, OdRxObject* database,
                const OdMTextLayoutResult& layout);
  // The number of layouts kept.
  size_t size() const;
  // Forgets every layout (and lets go of the fonts kept for them).
  void clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
