// Process-wide data of the drawing model and the device and engine values it reads.
#include "ModelGlobals.h"

#include <array>

// Holds the storage and starting values of the process-wide lists and flags, and builds the DWF
// colour table from its ranges. The variables have no locking of their own.
std::vector<LayerDefinition> LayerDefinitionList;
std::vector<LineWidthRecord> LineWidthList;
LineWidthRecord LastLineWidth;
bool LastLineWidthValid = false;
OdArray<OdString> UnmappedFonts;
Extents2d ExtentsCalculationBox;
std::list<TextNode> TextNodeList;
std::map<std::string, std::string> FontPathCache;
std::vector<std::string> MissingFonts;
int FontConfigState = -1;
bool ColorSwapPending = true;

std::string CurrentEntityType;
std::string CurrentEntityHandle;
std::string HyperlinkRoomId;
bool TextMode = false;
bool FillOverridden = false;
double AutoCalibration = 1.0;

std::vector<double> ViewportScales;
OdArray<OdString> DotLineTypes;

// Letter case counts, so a name must be spelled exactly as it is held.
bool IsDotLinetype(const OdString& name) { return DotLineTypes.contains(name); }

namespace {

// The ranges join without gaps: 0 to 9 fixed, 10 to 225 cube, 226 to 245 greys, 246 to 255 fixed.
constexpr std::array<RgbTriple, 256> MakeDwfColorTable() {
  std::array<RgbTriple, 256> t{};
  const RgbTriple first[10] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                               {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                               {192, 220, 192}, {166, 202, 240}};
  for (int i = 0; i < 10; ++i) t[i] = first[i];
  // A 6 x 6 x 6 colour cube.
  for (int i = 10; i <= 225; ++i) {
    // Blue changes fastest and red slowest: entry 100 gives k = 90, hence steps 2, 3, 0 and the
    // colour {102, 153, 0}.
    int k = i - 10;
    t[i] = {51 * (k / 36), 51 * ((k / 6) % 6), 51 * (k % 6)};
  }
  // A grey ramp.
  for (int i = 226; i <= 245; ++i) {
    // Multiplying first keeps the precision: entry 235 gives 2295 / 19 = 120, and entry 245
    // reaches exactly 255.
    int g = (255 * (i - 226)) / 19;
    t[i] = {g, g, g};
  }
  const RgbTriple last[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                              {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 10; ++i) t[246 + i] = last[i];
  return t;
}

}  // namespace

// The initializer is a constant expression, so the table is filled before any dynamic
// initialization runs.
const std::array<RgbTriple, 256> DwfColorTable = MakeDwfColorTable();
