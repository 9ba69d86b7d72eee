// The TrueType fonts drawings name most often, known by their file names, and the free fonts
// with the same metrics that stand in for them where they are not installed. A style that names
// "timesbd.ttf" is looked for as the family "Times New Roman" in bold; where Liberation Serif
// stands in for it, texts are laid out with the size of Times New Roman's capitals, so that they
// keep the widths the drawing was made with (the stand-in's advances are Times New Roman's, its
// capitals are a little lower).
#pragma once

#include "kit/kernel/OdString.h"

// A font file of Windows as drawings name it.
struct OdKnownFontFile {
  const wchar_t* stem;    // the file name without extension, in lower case: "arialbd"
  const wchar_t* family;  // the family it holds: "Arial"
  bool bold;
  bool italic;
};

// The family, weight and slant of a font file name ("C:\Windows\Fonts\ARIALBD.TTF", "cour.ttf");
// null for a file that is not one of them.
const OdKnownFontFile* odKnownFontFile(const OdString& fileName);

// The height of the capitals of `family` in the given weight and slant, as a share of its em,
// when `standIn` is a font family with the same advances and line metrics (a metric-compatible
// font); 0 when it is not, or the family is not one whose stand-ins are known.
double odStandInCapHeight(const OdString& family, bool bold, bool italic, const OdString& standIn);
