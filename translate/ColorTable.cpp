// The writer's colour table: entries, palettes, page modes and the colour texts.
#include "translate/ColorTable.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "translate/DrawnEntity.h"

namespace {

// Holds an ordered list of RGB entries and turns entries, positions or direct RGB values into
// colour names and hex texts. A table starts with sixteen defaults, which loading a palette
// replaces as a whole. Background and BlackWhite steer the texts, and one form of palette loading
// also reads Background, so they have to be set beforehand. Layer colours are kept apart from the
// entries, as numeric ids keyed by the hex text this table produces.
ColorTableEntry MakeEntry(int red, int green, int blue) {
  return {static_cast<std::int16_t>(red), static_cast<std::int16_t>(green), static_cast<std::int16_t>(blue)};
}

}  // namespace

ColorTable::ColorTable() {
  static const int defaults[16][3] = {{0, 0, 0},       {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
                                      {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
                                      {192, 192, 192}, {128, 128, 128}, {128, 0, 128}, {0, 128, 0},
                                      {128, 0, 0},     {128, 128, 0},   {0, 0, 128},   {0, 128, 128}};
  for (const auto& c : defaults) Entries.push_back(MakeEntry(c[0], c[1], c[2]));
  Defined = 16;
}

// The result is 0 only when an existing position was overwritten. An index at or past the end
// appends at the next position, whatever its value, and gives 1; a negative index changes nothing
// and also gives 1.
int ColorTable::SetEntry(int index, int red, int green, int blue) {
  if (index < 0) return 1;
  const ColorTableEntry entry = MakeEntry(red, green, blue);
  if (index < Size()) {
    Entries[static_cast<std::size_t>(index)] = entry;
    // Writing beyond the defined part extends it, so FindNearest takes the new entry into account.
    if (index >= Defined) Defined = index + 1;
    return 0;
  }
  Append(entry);
  return 1;
}

int ColorTable::Append(const ColorTableEntry& entry) {
  Entries.push_back(entry);
  Defined = Size();
  return Defined - 1;
}

int ColorTable::FindExact(const ColorTableEntry& wanted) const {
  for (std::size_t i = 0; i < Entries.size(); ++i)
    if (Entries[i] == wanted) return static_cast<int>(i);
  return -1;
}

// Compares squared RGB distances, which order the same way as the distances themselves. With the
// default entries, (250,10,0) is 25 + 100 = 125 away from entry 1 and so gives 1. On a tie the
// lowest position wins, and 0 comes back even when there is nothing to compare.
int ColorTable::FindNearest(const ColorTableEntry& wanted) const {
  int best = 0;
  long bestDistance = -1;
  // Only defined entries compete, and the count is kept within the list whatever Defined holds.
  const std::size_t count = std::min(Entries.size(), static_cast<std::size_t>(std::max(Defined, 0)));
  for (std::size_t i = 0; i < count; ++i) {
    const long dr = Entries[i].Red - wanted.Red, dg = Entries[i].Green - wanted.Green,
               db = Entries[i].Blue - wanted.Blue;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

bool ColorTable::IsEntry7(int red, int green, int blue) const {
  if (Entries.size() < 8) return false;
  const ColorTableEntry& e = Entries[7];
  return e.Red == red && e.Green == green && e.Blue == blue;
}

void ColorTable::SwapEntries(int a, int b) {
  if (!Has(a) || !Has(b)) return;
  std::swap(Entries[static_cast<std::size_t>(a)], Entries[static_cast<std::size_t>(b)]);
}

// Paper becomes the position of the first pure white and Ink that of the first pure black,
// whatever Background is; either stays -1 when its colour does not occur.
void ColorTable::LoadPalette(const RgbTriple* triples, int count) {
  PaletteMode = true;
  Entries.clear();
  Paper = -1;
  Ink = -1;
  for (int i = 0; i < count; ++i) {
    const RgbTriple& t = triples[i];
    Entries.push_back(MakeEntry(t.Red, t.Green, t.Blue));
    if (Paper < 0 && t.Red == 255 && t.Green == 255 && t.Blue == 255)
      Paper = i;
    else if (Ink < 0 && t.Red == 0 && t.Green == 0 && t.Blue == 0)
      Ink = i;
  }
  Defined = Size();
}

// Here Background decides the roles: at 255 ink is black and paper white, at 0 the reverse, and at
// any other value both stay -1.
void ColorTable::LoadPalette(const std::vector<std::uint32_t>& colors, int sheetTemplate) {
  PaletteMode = true;
  Entries.clear();
  Paper = -1;
  Ink = -1;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const std::uint32_t c = colors[i];
    // Red sits in the lowest byte: 0x0000FF gives (255,0,0).
    ColorTableEntry e = MakeEntry(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                  static_cast<int>((c >> 16) & 0xFF));
    // Replaced before the black and white tests, so position 9 can itself become the ink or paper.
    if (i == 9 && (sheetTemplate == 3 || sheetTemplate == 4)) e = {0, 0, 0};
    Entries.push_back(e);
    const bool black = e.Red == 0 && e.Green == 0 && e.Blue == 0;
    const bool white = e.Red == 255 && e.Green == 255 && e.Blue == 255;
    const int index = static_cast<int>(i);
    if (Background == 255) {
      if (Ink < 0 && black) Ink = index;
      if (Paper < 0 && white) Paper = index;
    } else if (Background == 0) {
      if (Ink < 0 && white) Ink = index;
      if (Paper < 0 && black) Paper = index;
    }
  }
  Defined = Size();
}

std::string ColorTable::ColorName(int value, bool backgroundCode) const {
  // These codes win over table entries at the same positions; other values fall through to the
  // table.
  if (backgroundCode) {
    if (value == 255) return "white";
    if (value == 254) return "grey";
    if (value == 0) return "black";
  }
  if (!Has(value)) return value == 255 ? "white" : "black";
  if (BlackWhite) return "black";
  const ColorTableEntry& e = Entry(value);
  struct Named {
    int R, G, B;
    const char* Name;
  };
  static const Named names[] = {{0, 0, 0, "black"},      {255, 255, 255, "white"}, {255, 0, 0, "red"},
                                {255, 255, 0, "yellow"}, {0, 255, 0, "green"},     {0, 255, 255, "cyan"},
                                {0, 0, 255, "blue"},     {255, 0, 255, "magenta"}};
  for (const Named& n : names)
    if (e.Red == n.R && e.Green == n.G && e.Blue == n.B) return n.Name;
  return "rgb(" + std::to_string(e.Red) + "," + std::to_string(e.Green) + "," + std::to_string(e.Blue) + ")";
}

std::string ColorTable::HexColor(int red, int green, int blue) const {
  // A negative component means no colour, which gives the one that contrasts with the background.
  if (red < 0 || green < 0 || blue < 0) return Background == 255 ? "#000" : "#FFF";
  if (red == 0 && green == 0 && blue == 0) {
    // In black-and-white mode pure black and pure white both become the contrasting colour, while
    // other colours keep their own text.
    if (BlackWhite) return Background == 255 ? "#000" : "#FFF";
    return "#000";
  }
  if (red == 255 && green == 255 && blue == 255) {
    if (BlackWhite) return Background == 0 ? "#FFF" : "#000";
    return "#FFF";
  }
  if (red == 255 && green == 0 && blue == 0) return "#F00";
  if (red == 255 && green == 255 && blue == 0) return "#FF0";
  if (red == 0 && green == 255 && blue == 0) return "#0F0";
  if (red == 0 && green == 255 && blue == 255) return "#0FF";
  if (red == 0 && green == 0 && blue == 255) return "#00F";
  if (red == 255 && green == 0 && blue == 255) return "#F0F";
  char text[16];
  // Six digits, two per component: (192,192,192) gives "#C0C0C0".
  std::snprintf(text, sizeof text, "#%06X", (red * 65536 + green * 256 + blue) & 0xFFFFFF);
  return text;
}

std::string ColorTable::HexColorOfIndex(int index) const {
  const bool blackPage = Background == 0;
  if (BlackWhite) {
    // Index 0 takes the page's own colour and every other index the contrasting one, without
    // looking at the entries.
    if (index == 0) return blackPage ? "#000" : "#FFF";
    return blackPage ? "#FFF" : "#000";
  }
  if (!Has(index)) {
    if (index == 255) return blackPage ? "#FFF" : "#000";
    return blackPage ? "#000" : "#FFF";
  }
  const ColorTableEntry& e = Entry(index);
  return HexColor(e.Red, e.Green, e.Blue);
}

std::string ColorTable::HexColorOfRecord(const ColorRecord& color) const {
  if (color.IsRgb) return HexColor(color.Red, color.Green, color.Blue);
  return HexColorOfIndex(color.ColorIndex);
}

void ColorTable::RegisterLayerColor(const ColorRecord& color) {
  if (!color.IsRgb) return;
  // The key lacks the "#" and keeps the short form, so pure red is stored as "F00" and
  // LayerColorId must be asked with that same text.
  const std::string key = HexColorOfRecord(color).substr(1);
  // Ids run from 1000 in order of first registration; a repeated colour keeps its id.
  if (LayerIds.find(key) == LayerIds.end()) LayerIds.emplace(key, 1000 + static_cast<int>(LayerIds.size()));
}

int ColorTable::LayerColorId(const std::string& hexText) const {
  auto hit = LayerIds.find(hexText);
  return hit == LayerIds.end() ? -1 : hit->second;
}
