// TRANS_BASE2: the run's options and settings, units, viewports, page size and the entity being drawn.
#include <cmath>

#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

namespace {

// Copies a run's options into the translator object and holds the state that drawing code reads
// later, such as block units, viewports, page size, current layer and entity handle. Setters store
// values and getters hand them back; the getters that fill reference arguments on success leave
// them untouched when they report failure. Viewports are numbered from 1 in the order they are
// defined, and the current space is checked against that list. The extents getters read
// OutputExtents, which AddExtentsPoint grows while entities are drawn.
struct BlockUnit {
  const char* Name;
  double InchesPerUnit;
};

// The block unit code is the index into this table, so the order of the entries must not change:
// code 2 is Feet with 12 inches, code 4 is Millimeters with 0.0393701.
const BlockUnit BlockUnitTable[] = {
    {"Undefined", 1},       {"Inches", 1},          {"Feet", 12},           {"Miles", 63360},
    {"Millimeters", 0.0393701}, {"Centimeters", 0.393701}, {"Meters", 39.3701}, {"Kilometers", 39370.1},
    {"Microinches", 1e-6},  {"Mils", 0.001},        {"Yards", 36},          {"Angstroms", 1},
    {"Nanometers", 1},      {"Microns", 1},         {"Decimeters", 1},      {"Dekameters", 1},
    {"Hectometers", 1},     {"Gigameters", 1},      {"Astronomical", 1},    {"LightYears", 1},
    {"Parsecs", 1},         {"US Survey Feet", 1},  {"US Survey Inch", 1},  {"US Survey Yard", 1},
    {"US Survey Mile", 1}};
// Taken from the table itself, so an entry added at the end widens the range checks below without
// further edits.
constexpr int BlockUnitCount = sizeof(BlockUnitTable) / sizeof(BlockUnitTable[0]);

}  // namespace

// Some options overwrite their member outright, while the ones behind an if only act when given. A
// flag such as Postfix can therefore be switched on here but is not switched off again by a later
// call with false.
void TRANS_BASE2::TakeRunOptions(const RunOptions& options) {
  // Only the address is kept, so the options object must outlive every use of RunSettings.
  RunSettings = &options;
  SetRunLimits(options.Limits);
  UnifiedOutput = options.Unified;
  CoordinateDecimals = options.Precision;
  // An empty path keeps the font path already set.
  if (!options.FontPath.isEmpty()) FontPath = options.FontPath;
  DefaultItalicFont = options.DefaultItalicFont;
  Margin = options.Margin;
  Brightness = options.Brightness;
  if (options.Tooltips) SetDoTooltips();
  if (options.StrokeText) StrokeText = true;
  Orientation = options.Orientation;
  JsonParameterText = options.JsonParameters;
  PointsAsCircles = options.PointsAsCircles;
  if (options.HandleAllLayers) AllHandleLayers = true;
  InvisibleAttributesMode = options.InvisibleAttributes != 0;
  // Block groups are off unless the writer turns them on itself.
  if (!options.BlocksOn) BlocksOn = false;
  if (!options.TextLayers.isEmpty()) SetTLayer(options.TextLayers);
  if (!options.Regex.empty()) RegexText = options.Regex;
  if (options.Postfix) Postfix = true;
  if (options.RepositoryMode) IgnoreImagePaths = true;
  BreakByLayer = options.BreakByLayer;
  if (options.JsUnicode) JSUnicode = true;
  if (options.CsvOutput) WriteCSV = true;
  if (!options.HandleLayers.isEmpty()) AddHandleLayer(options.HandleLayers);
  ThumbnailLineWeightFactor = options.ThumbnailLineWeightMinimum;
  LinetypeScale = options.LineTypeScale;
  if (options.SvgToleranceGiven) CoordinateTolerance = options.SvgTolerance;
  if (!options.BlankAttributes.isEmpty()) SetBlankAttributeText(options.BlankAttributes);
  MinLineWidth = options.LineWeightMinimum;
  MinTextHeight = options.FontSizeMinimum;
  HandleBased = options.HandleBased;
}

// Points RunSettings at the options without copying the single settings as TakeRunOptions does,
// and reads the unmapped fonts unless clean mode is on.
void TRANS_BASE2::UseRunOptions(const RunOptions& options) {
  RunSettings = &options;
  if (!options.CleanMode) ReadUnmappedFonts();
}

void TRANS_BASE2::SetBlockUnits(int code) {
  // The code has to be stored first, because GetBlockUnitsValue looks up the member and takes no
  // argument. For code 10 the stored value becomes 36.
  BlockUnits = code;
  BlockUnitsValue = GetBlockUnitsValue();
}

std::string TRANS_BASE2::GetMeasurementName() const { return Measurement != 0 ? "Metric" : "English"; }

// Codes outside 1 to 5 give an empty text, so a caller must be ready for a missing name.
std::string TRANS_BASE2::GetLinearUnitsFormatName() const {
  switch (LinearUnitsFormat) {
    case 1: return "Scientific";
    case 2: return "Decimal";
    case 3: return "Engineering";
    case 4: return "Architectural";
    case 5: return "Fractional";
    default: return std::string();
  }
}

std::string TRANS_BASE2::GetBlockUnitsFormat() {
  KV_TRACE("GetBlockUnitsFormat");
  if (BlockUnits < 0 || BlockUnits >= BlockUnitCount) return std::string();
  return BlockUnitTable[BlockUnits].Name;
}

double TRANS_BASE2::GetBlockUnitsValue() {
  KV_TRACE("GetBlockUnitsValue");
  // An unknown code counts as one inch per unit, which leaves lengths multiplied by it unchanged.
  if (BlockUnits < 0 || BlockUnits >= BlockUnitCount) return 1.0;
  return BlockUnitTable[BlockUnits].InchesPerUnit;
}

// Returns 0 when the viewport is added and 1 when it is refused.
int TRANS_BASE2::DefineViewport(int number, double scale, double x1, double y1, double x2, double y2) {
  KV_TRACE("DefineViewport");
  // Numbers must arrive without gaps or repeats: with two viewports held only 3 is accepted. This
  // keeps number - 1 valid as the index that GetViewport and GetViewportScale use.
  if (number != static_cast<int>(Viewports.size()) + 1) return 1;
  Viewports.emplace_back(number, scale, x1, y1, x2, y2);
  return 0;
}

int TRANS_BASE2::GetViewport(int number, double& scale, OdGePoint2d& minPoint, OdGePoint2d& maxPoint) {
  KV_TRACE("GetViewport");
  if (number < 1 || number > static_cast<int>(Viewports.size())) return 1;
  const ViewportRecord& v = Viewports[static_cast<std::size_t>(number - 1)];
  scale = v.Scale;
  minPoint = v.Min;
  maxPoint = v.Max;
  return 0;
}

int TRANS_BASE2::GetViewportScale(int number, double& scale) {
  KV_TRACE("GetViewportScale");
  if (number < 1 || number > static_cast<int>(Viewports.size())) return 1;
  scale = Viewports[static_cast<std::size_t>(number - 1)].Scale;
  return 0;
}

// Index 0 is accepted here even with no viewports defined, whereas SetModelspace demands the
// number of a defined viewport. A refused index leaves the current space as it was.
bool TRANS_BASE2::SetCurrentSpace(int index) {
  if (index < 0 || index > static_cast<int>(Viewports.size())) return false;
  CurrentSpaceIndex = index;
  return true;
}

bool TRANS_BASE2::SetModelspace(int index) {
  KV_TRACE("SetModelspace");
  if (index < 1 || index > static_cast<int>(Viewports.size())) return false;
  CurrentSpaceIndex = index;
  return true;
}

double TRANS_BASE2::GetLineWidthScaleFactor(int mode) {
  KV_TRACE("GetLineWidthScaleFactor");
  if (mode != 0) return LineWidthScaleFactor;
  // In mode 0 the factor applies only when ViewportScales holds exactly one entry; with none or
  // several, widths stay unscaled. Any other mode returns the factor regardless.
  return ViewportScales.size() == 1 ? LineWidthScaleFactor : 1.0;
}

void TRANS_BASE2::SetPageSize(double width, double height) {
  KV_TRACE("SetPageSize");
  // Each side becomes a whole number: a fraction of 0.01 or more rounds up.
  auto whole = [](double v) -> std::int64_t {
    // Adding 0.99 before truncating gives 9 for 8.5 and also 9 for 8.01, but 8 for 8.005.
    double t = std::trunc(v + 0.99);
    // NaN, infinite and negative sizes become 0 before the cast, since converting a value that
    // does not fit an integer is undefined in C++.
    if (!std::isfinite(t) || t < 0) return 0;
    // Caps the value just below the largest 64-bit integer, for the same reason.
    if (t > 9.2e18) return static_cast<std::int64_t>(9.2e18);
    return static_cast<std::int64_t>(t);
  };
  PageWidth = whole(width);
  PageHeight = whole(height);
  PageSizeSet = true;
}

bool TRANS_BASE2::GetPageSize(double& width, double& height) {
  KV_TRACE("GetPageSize");
  // The flag tells a page that was never set from one whose sides came out as 0.
  if (!PageSizeSet) return false;
  width = static_cast<double>(PageWidth);
  height = static_cast<double>(PageHeight);
  return true;
}

double TRANS_BASE2::GetExtentsWidth() const { return OutputExtents.maxPoint().x - OutputExtents.minPoint().x; }
double TRANS_BASE2::GetExtentsHeight() const { return OutputExtents.maxPoint().y - OutputExtents.minPoint().y; }

void TRANS_BASE2::GetOutputExtents(double& minX, double& minY, double& maxX, double& maxY) const {
  minX = OutputExtents.minPoint().x;
  minY = OutputExtents.minPoint().y;
  maxX = OutputExtents.maxPoint().x;
  maxY = OutputExtents.maxPoint().y;
}

int TRANS_BASE2::SetCurrentLayerName(const OdString& name) {
  CurrentLayerName = name;
  return 0;
}

OdString TRANS_BASE2::GetCurrentLayerName() {
  // An unset name becomes layer "0" and is stored, which is why this getter cannot be const.
  if (CurrentLayerName.isEmpty()) CurrentLayerName = OdString("0");
  return CurrentLayerName;
}

int TRANS_BASE2::SetCurrentEntityHandleFromId(std::uint64_t handle) {
  // Hexadecimal digits are written in ASCII as themselves.
  CurrentEntityHandle = HandleText(handle);
  return 0;
}

void TRANS_BASE2::SetEntityArea(std::uint64_t handle, double area) {
  // Areas are kept only when area listing is on. There is room for a single entity, so each new
  // area replaces the previous one.
  if (!ListArea) return;
  EntityAreaHandle = HandleText(handle);
  EntityArea = area;
}

bool TRANS_BASE2::GetEntityArea(const std::string& handle, double& area) const {
  // The handle must match the last stored one, ignoring case. Writing the test as !(area > 0) also
  // turns away NaN along with zero and negative areas.
  if (!EqualsNoCase(handle, EntityAreaHandle) || !(EntityArea > 0)) return false;
  area = EntityArea;
  return true;
}

bool TRANS_BASE2::IsViewExtentsEmpty(const ViewRecord& view) const {
  // The negated comparisons make a NaN side count as empty, which a plain <= 0 would miss.
  return !(view.DrawingBox.Width() > 0) || !(view.DrawingBox.Height() > 0);
}

int TRANS_BASE2::SetGeoData(double top, double right, double bottom, double left, double longitudeScale,
                            double latitudeScale, const OdGeExtents3d& box) {
  KV_TRACE("SetGeoData");
  // GeoLimits runs top, right, bottom, left, the same order as the parameters, and readers of the
  // array depend on it.
  GeoLimits[0] = top;
  GeoLimits[1] = right;
  GeoLimits[2] = bottom;
  GeoLimits[3] = left;
  LongitudeScale = longitudeScale;
  LatitudeScale = latitudeScale;
  GeoBoundingBox = box;
  HasGeoData = true;
  return 0;
}

void TRANS_BASE2::SetDoTooltips(bool on) {
  PrintMessage("TRANS_BASE2::SetDoTooltips");
  DoTooltips = on;
}

void TRANS_BASE2::setClippingBox(double minX, double minY, double maxX, double maxY) {
  KV_TRACE("setClippingBox");
  ClippingBox.Set(minX, minY, maxX, maxY);
}
