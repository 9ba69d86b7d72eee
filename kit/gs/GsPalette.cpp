// The colour index palettes of the graphics system.
#include <array>

#include "kit/gs/Gs.h"

namespace {

struct Palette {
  std::array<ODCOLORREF, 256> colors{};
};

Palette makePalette(bool dark) {
  Palette p;
  for (int i = 0; i < 256; ++i) {
    OdUInt32 rgb = OdCmEntityColor::lookUpRGB(static_cast<OdUInt8>(i));
    p.colors[i] = ODRGB(static_cast<OdUInt8>(rgb >> 16), static_cast<OdUInt8>(rgb >> 8), static_cast<OdUInt8>(rgb));
  }
  // Colour 7 is the foreground: white on dark backgrounds, black on light ones; colour 0 is the
  // background's own tone.
  static const OdUInt8 darkGreys[6] = {51, 91, 132, 173, 214, 255};
  static const OdUInt8 lightGreys[6] = {0, 45, 91, 137, 183, 179};
  const OdUInt8* greys = dark ? darkGreys : lightGreys;
  p.colors[0] = dark ? ODRGB(0, 0, 0) : ODRGB(255, 255, 255);
  p.colors[7] = dark ? ODRGB(255, 255, 255) : ODRGB(0, 0, 0);
  for (int i = 0; i < 6; ++i) p.colors[250 + i] = ODRGB(greys[i], greys[i], greys[i]);
  return p;
}

}  // namespace

const ODCOLORREF* odcmAcadDarkPalette() {
  static const Palette p = makePalette(true);
  return p.colors.data();
}

const ODCOLORREF* odcmAcadLightPalette() {
  static const Palette p = makePalette(false);
  return p.colors.data();
}

const ODCOLORREF* odcmAcadPalette(ODCOLORREF bg) {
  double lum = 0.299 * ODGETRED(bg) + 0.587 * ODGETGREEN(bg) + 0.114 * ODGETBLUE(bg);
  return lum < 128 ? odcmAcadDarkPalette() : odcmAcadLightPalette();
}
