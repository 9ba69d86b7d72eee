// What the drawing device tells the drawing model about the entity it is drawing, and the fixed
// colour table of DWF input.
//
// The writer base owns one DrawnEntity (TRANS_BASE2::Drawn); the device writes it while it draws
// and the model's intake reads it. The type lives here, below the device, so that the model can
// read it without depending on the device's library.
#pragma once

#include <array>
#include <string>

// The values of the drawable being drawn.
struct DrawnEntity {
  std::string EntityType;       // DXF class name of the drawable being drawn ("HATCH")
  std::string EntityHandle;     // handle text of the entity being drawn
  std::string HyperlinkRoomId;  // id after "&id=" of the entity's room link
  bool TextMode = false;        // the geometry of a text entity is being drawn
  bool FillOverridden = false;  // a contrast colour is requested for colour 7
  double AutoCalibration = 1.0; // line-weight-to-device scale of the view
};

// The fixed 256-colour table used for DWF input: {red, green, blue}.
struct RgbTriple {
  int Red, Green, Blue;
};

namespace drawn_entity_detail {

constexpr std::array<RgbTriple, 256> MakeDwfColorTable() {
  std::array<RgbTriple, 256> t{};
  const RgbTriple first[10] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                               {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                               {192, 220, 192}, {166, 202, 240}};
  for (int i = 0; i < 10; ++i) t[i] = first[i];
  // A 6 x 6 x 6 colour cube.
  for (int i = 10; i <= 225; ++i) {
    int k = i - 10;
    t[i] = {51 * (k / 36), 51 * ((k / 6) % 6), 51 * (k % 6)};
  }
  // A grey ramp.
  for (int i = 226; i <= 245; ++i) {
    int g = (255 * (i - 226)) / 19;
    t[i] = {g, g, g};
  }
  const RgbTriple last[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                              {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 10; ++i) t[246 + i] = last[i];
  return t;
}

}  // namespace drawn_entity_detail

inline constexpr std::array<RgbTriple, 256> DwfColorTable = drawn_entity_detail::MakeDwfColorTable();
