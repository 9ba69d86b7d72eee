// What the drawing device tells the writer: about the entity it is drawing (DrawnEntity) and
// what it met over the whole vectorization (DeviceFindings); and the fixed colour table of DWF
// input.
//
// The writer base owns one of each (TRANS_BASE2::Drawn, TRANS_BASE2::Findings); the device writes
// them while it draws, and the model's intake and the writers read them. The types live here,
// below the device, so that the model can read them without depending on the device's library.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "translate/BlockAttributeSets.h"
#include "translate/DrawingModel.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

// The values of the drawable being drawn.
struct DrawnEntity {
  std::string EntityType;       // DXF class name of the drawable being drawn ("HATCH")
  std::string EntityHandle;     // handle text of the entity being drawn
  std::string HyperlinkRoomId;  // id after "&id=" of the entity's room link
  bool TextMode = false;        // the geometry of a text entity is being drawn
  bool FillOverridden = false;  // a contrast colour is requested for colour 7
  double AutoCalibration = 1.0; // line-weight-to-device scale of the view
};

// What the device met while it vectorized, read by the SVG writer.
struct DeviceFindings {
  BlockAttributeList FoundBlockAttributes;       // attribute sets of the block references drawn
  OdArray<OdString> UsedLineTypeNames;           // line types met while vectorizing
  std::vector<PointList> ViewportClippingOutlines;  // outlines of non-rectangular viewport clips
  bool WorldUnitsPending = true;                 // true until a viewport has been scaled
  int RasterFileCount = 0;                       // PNG files the sink generated or converted (numbers their names)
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
