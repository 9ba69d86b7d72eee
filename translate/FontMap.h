// The font map of the writers: font names replaced by others with width and height factors, and
// the fonts whose texts are stroked, read from the program's font mapping file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "translate/DrawingModel.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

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

  // The fonts replaced by the default font: those of the side file of earlier runs and those met
  // now (each name once). Clear leaves them.
  void NoteUnmappedFont(const OdString& name) {
    if (!m_unmapped.contains(name)) m_unmapped.append(name);
  }
  const OdArray<OdString>& UnmappedFonts() const { return m_unmapped; }

  // Font file look-ups through fontconfig: by listing every font, and by fontconfig's matching.
  // Both remember what they found (and the listing what it did not find).
  bool GetFontPath(const std::string& font, std::string& path);
  bool FindFont(const std::string& font, std::string& path);

 private:
  std::map<OdString, FontMapEntry> m_entries;
  OdArray<OdString> m_strokeFonts;
  OdArray<OdString> m_unmapped;
  std::map<std::string, std::string> m_fontPaths;  // font name -> font file
  std::vector<std::string> m_missingFonts;
  int m_fontConfigState = -1;  // -1 not initialised, 0 not available, 1 ready
};
