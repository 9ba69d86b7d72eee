// The writer's colour table: the indexed colours a drawing's colour numbers stand for, the page's
// paper and ink colours, the black-and-white and greyscale modes, and the texts the writers print
// for a colour (hex codes, names, the ids of RGB layer colours).
//
// The table knows nothing of the colour currently drawn with; the writer resolves that (grey ramp,
// contrast colour, paper substitution) and asks the table for entries and look-ups.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "translate/DrawingModel.h"

struct RgbTriple;

class ColorTable {
 public:
  // The sixteen standard colours, white page, no palette, full colour.
  ColorTable();

  // ---- Entries ----
  int Size() const { return static_cast<int>(Entries.size()); }
  bool Has(int index) const { return index >= 0 && index < Size(); }
  // The entry at index (which must exist).
  const ColorTableEntry& Entry(int index) const { return Entries.at(static_cast<std::size_t>(index)); }
  const std::vector<ColorTableEntry>& All() const { return Entries; }
  // The entries defined so far; a nearest-colour search looks at these only.
  int DefinedCount() const { return Defined; }
  // Sets an existing entry (0) or appends one past the end (1); a negative index changes nothing.
  int SetEntry(int index, int red, int green, int blue);
  // Appends a colour and returns its index.
  int Append(const ColorTableEntry& entry);
  // The first entry equal to the colour, or -1.
  int FindExact(const ColorTableEntry& wanted) const;
  // The defined entry nearest to the colour (square distance; the first of equals); 0 if none.
  int FindNearest(const ColorTableEntry& wanted) const;
  // Entry 7 is black, white or something else (or absent).
  bool IsEntry7(int red, int green, int blue) const;
  void Clear() { Entries.clear(); }
  // Exchanges two entries that both exist.
  void SwapEntries(int a, int b);

  // ---- Palettes (a palette replaces the table and fixes paper and ink) ----
  // A fixed palette: paper is the first white entry, ink the first black one.
  void LoadPalette(const RgbTriple* triples, int count);
  // Colours as 0xBBGGRR; on a white page ink is black and paper white, on a black page the
  // reverse. Sheet templates 3 and 4 make entry 9 black.
  void LoadPalette(const std::vector<std::uint32_t>& colors, int sheetTemplate);
  bool IsPalette() const { return PaletteMode; }
  int PaperIndex() const { return Paper; }
  int InkIndex() const { return Ink; }

  // ---- Page and modes ----
  // The page's background code: 255 white, 0 black, 254 grey.
  void SetBackground(int code) { Background = code; }
  int GetBackground() const { return Background; }
  void SetMonochrome(int mode) {
    BlackWhite = mode == 1;
    Greyscale = mode == 2;
  }
  bool IsBlackWhite() const { return BlackWhite; }
  bool IsGreyscale() const { return Greyscale; }

  // ---- Texts ----
  // A colour name or rgb() text of an entry; with backgroundCode, 255/254/0 are page codes.
  std::string ColorName(int value, bool backgroundCode) const;
  // "#RGB" for the eight basic colours, else "#RRGGBB"; black and white follow the page in
  // black-and-white mode; a negative component gives the page's ink.
  std::string HexColor(int red, int green, int blue) const;
  std::string HexColorOfIndex(int index) const;
  std::string HexColorOfRecord(const ColorRecord& color) const;

  // ---- Ids of RGB layer colours (hex text without '#' -> 1000, 1001, ...) ----
  void RegisterLayerColor(const ColorRecord& color);
  const std::map<std::string, int>& LayerColorIds() const { return LayerIds; }
  // The id of a registered hex text, or -1.
  int LayerColorId(const std::string& hexText) const;

 private:
  std::vector<ColorTableEntry> Entries;
  int Defined = 0;
  bool PaletteMode = false;
  int Paper = -1;
  int Ink = -1;
  int Background = 255;
  bool BlackWhite = false;
  bool Greyscale = false;
  std::map<std::string, int> LayerIds;
};
