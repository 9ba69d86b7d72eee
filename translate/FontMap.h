// The font map of the writers: font names replaced by others with width and height factors, and
// the fonts whose texts are stroked, read from the program's font mapping file.
#pragma once

#include <map>
#include <string>

#include "DrawingModel.h"
#include "OdArray.h"
#include "OdString.h"

class FontMap {
 public:
  // Reads a mapping file: "name ==> replacement [@x[,y]]" lines, and after "[STROKE]" (until
  // "[MAP]") one stroke font a line. A missing file leaves the map as it is; a file that cannot be
  // read is reported.
  void Read(const std::string& path);
  void Clear();

  // The entry of a name exactly as it is held (the mapping file's names, as written).
  const FontMapEntry* Find(const OdString& name) const;
  // The replacement of the font, else of the alternative, names compared without letter case; the
  // first held name in key order wins.
  bool Lookup(const OdString& font, const OdString& alternative, OdString& mapped, double& x, double& y) const;
  // Whether the font file's name (its folder left out) is a stroke font.
  bool IsStrokeFont(const OdString& font) const;
  void AddStrokeFont(const OdString& font) { m_strokeFonts.append(font); }

  const std::map<OdString, FontMapEntry>& Entries() const { return m_entries; }
  const OdArray<OdString>& StrokeFonts() const { return m_strokeFonts; }

 private:
  std::map<OdString, FontMapEntry> m_entries;
  OdArray<OdString> m_strokeFonts;
};
