// TRANS_BASE2: the colour table, the current colour and the colour texts of the writers.
#include <cstdio>

#include "TRANS_BASE2.h"
#include "TransSupport.h"

namespace {

// Nesting of SetColor inside a colour look-up: a colour found for a substitution is taken as it
// is, without a further substitution (which could otherwise go round in circles).
int ColorResolveDepth = 0;

struct ResolveGuard {
  ResolveGuard() { ++ColorResolveDepth; }
  ~ResolveGuard() { --ColorResolveDepth; }
};

enum class Entry7 { Other, Black, White };

const int GreyRampSwapped[6] = {51, 91, 132, 173, 214, 255};
const int GreyRampPlain[6] = {0, 45, 91, 137, 183, 179};

}  // namespace

int TRANS_BASE2::SetColorTableEntry(int index, int red, int green, int blue) {
  const ColorTableEntry entry{static_cast<std::int16_t>(red), static_cast<std::int16_t>(green),
                              static_cast<std::int16_t>(blue)};
  if (index < 0) return 1;
  if (index < static_cast<int>(ColorTable.size())) {
    ColorTable[static_cast<std::size_t>(index)] = entry;
    if (index >= DefinedColorCount) DefinedColorCount = index + 1;
    return 0;
  }
  ColorTable.push_back(entry);
  DefinedColorCount = static_cast<int>(ColorTable.size());
  return 1;
}

int TRANS_BASE2::SetColor(int index) {
  auto entry7 = [this]() {
    if (ColorTable.size() < 8) return Entry7::Other;
    const ColorTableEntry& e = ColorTable[7];
    if (e.Red == 0 && e.Green == 0 && e.Blue == 0) return Entry7::Black;
    if (e.Red == 255 && e.Green == 255 && e.Blue == 255) return Entry7::White;
    return Entry7::Other;
  };
  auto contrast = [&](int current) {
    ResolveGuard guard;
    switch (entry7()) {
      case Entry7::Black: return FindColorIndex(255, 255, 255);
      case Entry7::White: return FindColorIndex(0, 0, 0);
      default: return current;
    }
  };
  try {
    PaperSubstituted = false;
    const bool nested = ColorResolveDepth > 0;
    // The colour asked for (not one this call resolves on the way): an override fill returns to it.
    if (!nested) StoredColorIndex = static_cast<short>(index);
    if (!nested && FillOverridden) {
      index = contrast(index);
    } else if (PaletteMode) {
      if (index == PaperColorIndex) {
        index = InkColorIndex;
      } else if (index == 255) {
        index = PaperColorIndex;
        PaperSubstituted = true;
      }
      CurrentColorIndex = index;
      return 0;
    }
    if (!nested && index == 7 && FillOverridden) {
      index = contrast(index);
      FillOverridden = false;
      CurrentColorIndex = index;
      return 0;
    }
    if (!nested && index >= 250 && index <= 255 && !FillOverridden) {
      const int v = (SwapBlackWhite ? GreyRampSwapped : GreyRampPlain)[index - 250];
      ResolveGuard guard;
      return GetColorIndex(static_cast<short>(v), static_cast<short>(v), static_cast<short>(v));
    }
    CurrentColorIndex = index;
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in SetColor");
  }
  return 0;
}

int TRANS_BASE2::FindColorIndex(short red, short green, short blue) {
  const ColorTableEntry wanted{red, green, blue};
  for (std::size_t i = 0; i < ColorTable.size(); ++i) {
    if (ColorTable[i] == wanted) {
      CurrentColorIndex = static_cast<int>(i);
      return CurrentColorIndex;
    }
  }
  if (WriterFlag16()) {
    ColorTable.push_back(wanted);
    DefinedColorCount = static_cast<int>(ColorTable.size());
    const int index = DefinedColorCount - 1;
    ResolveGuard guard;
    SetColor(index);
    return index;
  }
  int best = 0;
  long bestDistance = -1;
  const std::size_t count = std::min(ColorTable.size(), static_cast<std::size_t>(std::max(DefinedColorCount, 0)));
  for (std::size_t i = 0; i < count; ++i) {
    const long dr = ColorTable[i].Red - red, dg = ColorTable[i].Green - green, db = ColorTable[i].Blue - blue;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  ResolveGuard guard;
  SetColor(best);
  return best;
}

void TRANS_BASE2::SetPalette(const RgbTriple* triples, int count) {
  KV_TRACE("SetPalette");
  PaletteMode = true;
  ColorTable.clear();
  PaperColorIndex = -1;
  InkColorIndex = -1;
  for (int i = 0; i < count; ++i) {
    const RgbTriple& t = triples[i];
    ColorTable.push_back({static_cast<std::int16_t>(t.Red), static_cast<std::int16_t>(t.Green),
                          static_cast<std::int16_t>(t.Blue)});
    if (PaperColorIndex < 0 && t.Red == 255 && t.Green == 255 && t.Blue == 255)
      PaperColorIndex = i;
    else if (InkColorIndex < 0 && t.Red == 0 && t.Green == 0 && t.Blue == 0)
      InkColorIndex = i;
  }
  DefinedColorCount = static_cast<int>(ColorTable.size());
  CurrentColorIndex = InkColorIndex;
  SetColor(InkColorIndex);
}

void TRANS_BASE2::SetPalette(const std::vector<std::uint32_t>& colors) {
  KV_TRACE("SetPalette");
  PaletteMode = true;
  ColorTable.clear();
  PaperColorIndex = -1;
  InkColorIndex = -1;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const std::uint32_t c = colors[i];
    ColorTableEntry e{static_cast<std::int16_t>(c & 0xFF), static_cast<std::int16_t>((c >> 8) & 0xFF),
                      static_cast<std::int16_t>((c >> 16) & 0xFF)};
    if (i == 9 && (SheetTemplate == 3 || SheetTemplate == 4)) e = {0, 0, 0};
    ColorTable.push_back(e);
    const bool black = e.Red == 0 && e.Green == 0 && e.Blue == 0;
    const bool white = e.Red == 255 && e.Green == 255 && e.Blue == 255;
    const int index = static_cast<int>(i);
    if (BackgroundCode == 255) {
      if (InkColorIndex < 0 && black) InkColorIndex = index;
      if (PaperColorIndex < 0 && white) PaperColorIndex = index;
    } else if (BackgroundCode == 0) {
      if (InkColorIndex < 0 && white) InkColorIndex = index;
      if (PaperColorIndex < 0 && black) PaperColorIndex = index;
    }
  }
  DefinedColorCount = static_cast<int>(ColorTable.size());
  CurrentColorIndex = InkColorIndex;
  SetColor(InkColorIndex);
}

void TRANS_BASE2::SetPalette(const OdArray<std::uint32_t>& colors) {
  std::vector<std::uint32_t> v(colors.begin(), colors.end());
  SetPalette(v);
}

void TRANS_BASE2::SetInputType(FileFormat type) {
  InputType = type;
  if (type == FileFormat::Dwf) SetPalette(DwfColorTable.data(), 256);
}

void TRANS_BASE2::SetSwapBlackWhite(bool flag) {
  SwapBlackWhite = flag;
  if (!flag && ColorTable.size() >= 9 && ColorSwapPending) {
    std::swap(ColorTable[0], ColorTable[7]);
    ColorSwapPending = false;
  }
}

void TRANS_BASE2::SetMonochrome(int mode) {
  BlackWhiteMode = mode == 1;
  GreyscaleMode = mode == 2;
}

std::string TRANS_BASE2::GetColorName(int value, bool backgroundCode) {
  if (backgroundCode) {
    if (value == 255) return "white";
    if (value == 254) return "grey";
    if (value == 0) return "black";
  }
  if (value < 0 || value >= static_cast<int>(ColorTable.size())) return value == 255 ? "white" : "black";
  if (BlackWhiteMode) return "black";
  const ColorTableEntry& e = ColorTable[static_cast<std::size_t>(value)];
  struct Named {
    int R, G, B;
    const char* Name;
  };
  static const Named names[] = {{0, 0, 0, "black"},   {255, 255, 255, "white"}, {255, 0, 0, "red"},
                                {255, 255, 0, "yellow"}, {0, 255, 0, "green"},   {0, 255, 255, "cyan"},
                                {0, 0, 255, "blue"},  {255, 0, 255, "magenta"}};
  for (const Named& n : names)
    if (e.Red == n.R && e.Green == n.G && e.Blue == n.B) return n.Name;
  return "rgb(" + std::to_string(e.Red) + "," + std::to_string(e.Green) + "," + std::to_string(e.Blue) + ")";
}

std::string TRANS_BASE2::GetHexColor(int red, int green, int blue) const {
  if (red < 0 || green < 0 || blue < 0) return BackgroundCode == 255 ? "#000" : "#FFF";
  if (red == 0 && green == 0 && blue == 0) {
    if (BlackWhiteMode) return BackgroundCode == 255 ? "#000" : "#FFF";
    return "#000";
  }
  if (red == 255 && green == 255 && blue == 255) {
    if (BlackWhiteMode) return BackgroundCode == 0 ? "#FFF" : "#000";
    return "#FFF";
  }
  if (red == 255 && green == 0 && blue == 0) return "#F00";
  if (red == 255 && green == 255 && blue == 0) return "#FF0";
  if (red == 0 && green == 255 && blue == 0) return "#0F0";
  if (red == 0 && green == 255 && blue == 255) return "#0FF";
  if (red == 0 && green == 0 && blue == 255) return "#00F";
  if (red == 255 && green == 0 && blue == 255) return "#F0F";
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", (red * 65536 + green * 256 + blue) & 0xFFFFFF);
  return text;
}

std::string TRANS_BASE2::GetHexColorOfIndex(int index) const {
  const bool blackPage = BackgroundCode == 0;
  if (BlackWhiteMode) {
    if (index == 0) return blackPage ? "#000" : "#FFF";
    return blackPage ? "#FFF" : "#000";
  }
  if (index < 0 || index >= static_cast<int>(ColorTable.size())) {
    if (index == 255) return blackPage ? "#FFF" : "#000";
    return blackPage ? "#000" : "#FFF";
  }
  const ColorTableEntry& e = ColorTable[static_cast<std::size_t>(index)];
  return GetHexColor(e.Red, e.Green, e.Blue);
}

std::string TRANS_BASE2::GetHexColorOfRecord(const ColorRecord& color) const {
  if (color.IsRgb) return GetHexColor(color.Red, color.Green, color.Blue);
  return GetHexColorOfIndex(color.ColorIndex);
}

int TRANS_BASE2::SetLayerColor(const ColorRecord& color) {
  KV_TRACE("SetLayerColor");
  if (color.IsRgb) {
    const std::string key = GetHexColorOfRecord(color).substr(1);
    if (LayerColorIds.find(key) == LayerColorIds.end())
      LayerColorIds.emplace(key, 1000 + static_cast<int>(LayerColorIds.size()));
  }
  CurrentLayerColor = color;
  return 0;
}
