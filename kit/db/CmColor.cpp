/*
 * Packs a colour's method and value into one 32-bit word and converts between palette indexes and
 * RGB. The top byte holds the method, the low 24 bits an RGB value or an index. Reading a channel
 * goes through rgbOf, which unpacks the word or looks the index up; the index of an RGB colour
 * comes from a nearest-match search. Both directions share one table, built on first use and
 * constant afterwards.
 */
#include "CmColor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The ACI palette: 1..9 named colours, 10..249 24 hues in 10 shades each (full and half
// saturation at five brightness levels), 250..255 greys.
std::array<OdUInt32, 256> buildPalette() {
  std::array<OdUInt32, 256> p{};
  const OdUInt32 first[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                              0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
  for (int i = 0; i < 10; ++i) p[i] = first[i];
  const double levels[5] = {255, 165, 127, 76, 38};
  // Hues lie 15 degrees apart; odd shades raise the lowest channel to half of v. Index 11 has v
  // 255 and lo 127.5, which gives 0xFF7F7F.
  for (int i = 10; i < 250; ++i) {
    int hueIndex = (i - 10) / 10, shade = (i - 10) % 10;
    double v = levels[shade / 2];
    double lo = (shade % 2) ? v * 0.5 : 0.0;
    double hue = hueIndex * 15.0;
    // The offsets 5, 3 and 1 shift one curve for red, green and blue; f is the fall from v towards
    // lo. At hue 0 they give f 0, 1 and 1: red.
    auto channel = [&](double n) {
      double k = std::fmod(n + hue / 60.0, 6.0);
      double f = std::max(0.0, std::min({k, 4.0 - k, 1.0}));
      // Adding 0.4999 instead of 0.5 rounds an exact half down: 127.5 gives 127.
      return static_cast<OdUInt32>(std::floor(v - (v - lo) * f + 0.4999));
    };
    p[i] = (channel(5) << 16) | (channel(3) << 8) | channel(1);
  }
  const OdUInt32 greys[6] = {51, 91, 132, 173, 214, 255};
  for (int i = 0; i < 6; ++i) p[250 + i] = greys[i] * 0x010101u;
  return p;
}

const std::array<OdUInt32, 256>& palette() {
  static const std::array<OdUInt32, 256> p = buildPalette();
  return p;
}

}  // namespace

void OdCmEntityColor::setColorMethod(ColorMethod method) {
  switch (method) {
    case kByLayer: m_value = static_cast<OdUInt32>(kByLayer) << 24; break;
    case kByBlock: m_value = static_cast<OdUInt32>(kByBlock) << 24; break;
    case kForeground: m_value = (static_cast<OdUInt32>(kForeground) << 24) | 7; break;
    // The low 24 bits stay unconverted: ACI 5 switched to kByColor becomes RGB 0, 0, 5.
    default: m_value = (static_cast<OdUInt32>(method) << 24) | (m_value & 0xFFFFFF); break;
  }
}

OdInt16 OdCmEntityColor::colorIndex() const {
  switch (colorMethod()) {
    case kByLayer: return 256;
    case kByBlock: return 0;
    case kByACI: case kByPen: case kLayerOff: case kLayerFrozen: return static_cast<OdInt16>(m_value & 0xFFFF);
    case kForeground: return 7;
    case kByColor: return lookupACI(red(), green(), blue());
    default: return 257;
  }
}

void OdCmEntityColor::setColorIndex(OdInt16 index) {
  if (index == 256) m_value = static_cast<OdUInt32>(kByLayer) << 24;
  else if (index == 0) m_value = static_cast<OdUInt32>(kByBlock) << 24;
  else if (index == 257) m_value = static_cast<OdUInt32>(kNone) << 24;
  else if (index < 0) m_value = (static_cast<OdUInt32>(kLayerOff) << 24) | static_cast<OdUInt16>(-index);
  else m_value = (static_cast<OdUInt32>(kByACI) << 24) | static_cast<OdUInt16>(index);
}

void OdCmEntityColor::setRGB(OdUInt8 r, OdUInt8 g, OdUInt8 b) {
  m_value = (static_cast<OdUInt32>(kByColor) << 24) | (static_cast<OdUInt32>(r) << 16) | (static_cast<OdUInt32>(g) << 8) | b;
}

namespace {
OdUInt32 rgbOf(const OdCmEntityColor& c) {
  switch (c.colorMethod()) {
    case OdCmEntityColor::kByColor: return c.color() & 0xFFFFFF;
    case OdCmEntityColor::kByACI:
    case OdCmEntityColor::kByPen:
    case OdCmEntityColor::kLayerOff:
    case OdCmEntityColor::kLayerFrozen: return OdCmEntityColor::lookupRGB(static_cast<OdUInt8>(c.color() & 0xFF));
    case OdCmEntityColor::kForeground: return 0xFFFFFF;
    default: return 0;
  }
}
}  // namespace

OdUInt8 OdCmEntityColor::red() const { return static_cast<OdUInt8>(rgbOf(*this) >> 16); }
OdUInt8 OdCmEntityColor::green() const { return static_cast<OdUInt8>(rgbOf(*this) >> 8); }
OdUInt8 OdCmEntityColor::blue() const { return static_cast<OdUInt8>(rgbOf(*this)); }

OdUInt32 OdCmEntityColor::lookupRGB(OdUInt8 index) { return palette()[index]; }

OdUInt8 OdCmEntityColor::lookupACI(OdUInt8 r, OdUInt8 g, OdUInt8 b) {
  if (r == 0 && g == 0 && b == 0) return 7;  // black is the foreground colour on light paper
  const auto& p = palette();
  int best = 7;
  long bestDist = -1;
  // Index 0 means ByBlock, so the search starts at 1. On a tie the lowest index wins: 0xFF0000
  // gives 1, not 10.
  for (int i = 1; i < 256; ++i) {
    long dr = static_cast<long>(p[i] >> 16) - r, dg = static_cast<long>((p[i] >> 8) & 0xFF) - g,
         db = static_cast<long>(p[i] & 0xFF) - b;
    long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return static_cast<OdUInt8>(best);
}

// Takes a fraction from 0 to 1, clamped: 0.5 scales to 127.5 and is rounded to 128.
void OdCmTransparency::setAlphaPercent(double percent) {
  if (percent < 0) percent = 0;
  if (percent > 1) percent = 1;
  setAlpha(static_cast<OdUInt8>(std::lround(percent * 255)));
}
