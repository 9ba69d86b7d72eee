// The inline codes of multi-line text (MTEXT contents), read into tokens that carry the
// character and paragraph format in effect: paragraphs "\P", column breaks "\N", line feeds,
// non-breaking blanks "\~", tabs, groups "{...}", fonts "\f"/"\F", height "\H", width "\W",
// obliquing "\Q", tracking "\T", colours "\C"/"\c", alignment in the line "\A", stacking "\S",
// underline, overline and strike-through "\L \l \O \o \K \k", paragraph properties "\p...;",
// escapes "\\ \{ \}", "\U+XXXX" and "\M+nXXXX" characters, caret control codes "^I ^J", and the
// special characters "%%d %%c %%p %%%". The database's plain text of an MTEXT and the text kit's
// layout both read the codes here.
#pragma once

#include <vector>

#include "kit/kernel/OdString.h"

// The character format at a place of the text. Heights are absolute (drawing units).
struct OdMTextFormat {
  OdString font;        // font file (".shx") or TrueType typeface; empty: the text's own style
  bool fontIsTrueType = false;
  bool bold = false, italic = false;
  int charset = 0, pitchAndFamily = 0;
  double height = 1;
  double widthFactor = 1;
  double oblique = 0;   // radians
  double tracking = 1;
  int colorIndex = -1;  // ACI set by "\C"; -1: the entity's own colour
  bool hasRgb = false;
  OdUInt32 rgb = 0;     // 0x00RRGGBB, set by "\c"
  bool underline = false, overline = false, strike = false;
  int align = 0;        // "\A": 0 bottom (baseline), 1 centre, 2 top
  bool operator==(const OdMTextFormat& o) const;
  bool operator!=(const OdMTextFormat& o) const { return !(*this == o); }
};

struct OdMTextTabStop {
  double position = 0;  // in text heights from the left edge of the text
  OdChar kind = L'l';   // 'l' left, 'c' centre, 'r' right
};

// Paragraph properties ("\p...;"). Lengths are in text heights.
struct OdMTextParagraphFormat {
  double indentFirst = 0;  // first line, relative to indentLeft
  double indentLeft = 0;
  double indentRight = 0;
  int alignment = 0;       // 0 by attachment, 1 left, 2 centre, 3 right, 4 justified, 5 distributed
  std::vector<OdMTextTabStop> tabs;
  double lineSpacingFactor = 0;  // "s": 0 keeps the text's own
};

struct OdMTextToken {
  enum Type { kWord, kSpace, kNonBreakingSpace, kTab, kParagraph, kColumn, kStack };
  Type type = kWord;
  OdString text;        // kWord: the characters
  OdString upper, lower;  // kStack: the two parts
  OdChar stackType = 0;   // kStack: '/' fraction with a bar, '#' diagonal, '^' tolerance (no bar)
  OdMTextFormat format;
  OdMTextParagraphFormat paragraph;
};

class OdMTextParser {
 public:
  // baseHeight: the text's own character height (relative "\H...x" values multiply it).
  explicit OdMTextParser(const OdString& contents, double baseHeight = 1.0);
  const std::vector<OdMTextToken>& tokens() const { return m_tokens; }

 private:
  void parse();
  OdString m_text;
  std::vector<OdMTextToken> m_tokens;
  OdMTextFormat m_base;
};

// The text as it reads, without inline codes: paragraphs separated by paragraphBreak, columns
// too; a tab stays a tab, a non-breaking blank becomes a blank, a stack reads
// upper + type + lower ("1/2").
OdString odMTextPlainText(const OdString& contents, const OdChar* paragraphBreak = L"\n");
