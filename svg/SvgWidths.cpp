// DRAWSVG: output line widths, the line-width classes of the style sheet and dash arrays.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "svg/DRAWSVG.h"
#include "svg/SvgSupport.h"

namespace {

// Raised to the next hundredth (plain double arithmetic, as the classes are named).
double RaiseToHundredth(double w) {
  // A NaN would break the ordering that std::sort needs in CollectLineWidthClasses, so a width
  // that is not finite becomes 0.
  if (!std::isfinite(w)) return 0.0;
  // 0.251 becomes 0.26. A product just above a whole number also goes up: 0.07 * 100 is slightly
  // more than 7 in doubles, so 0.07 becomes 0.08.
  return std::ceil(w * 100.0) / 100.0;
}

}  // namespace

double DRAWSVG::GetOutputLineWidth(double width, int spaceIndex, bool normal) {
  if (normal) return std::max(LineWidthUnit * width / 2.0, GetMinLineWidth());
  int space = spaceIndex;
  // An index outside the viewport list is treated as space 0 and therefore shares its cache.
  if (space < 0 || space >= static_cast<int>(ViewportScales.size())) space = 0;
  const double factor = ViewportScales.empty() ? 0.0 : std::max(2.0, ViewportScales[static_cast<std::size_t>(space)]);
  // The cache key is the width alone, so results of other spaces, which have their own factor,
  // must stay out of it.
  if (space == 0) {
    auto hit = OutputWidthCache.find(width);
    if (hit != OutputWidthCache.end()) return hit->second;
  }
  double result;
  auto pen = DgnPenMap.end();
  // The bound keeps the cast within the range of int. The pen key is the width in hundredths, cut
  // toward zero: 0.257 looks up 25.
  if (!DgnPenMap.empty() && std::isfinite(width) && std::fabs(width * 100.0) < 2e9)
    pen = DgnPenMap.find(static_cast<int>(width * 100.0));
  if (pen != DgnPenMap.end()) {
    result = ViewportScales.empty() ? 2.0 * pen->second : std::max(pen->second * factor, GetMinLineWidth());
  } else {
    result = ViewportScales.empty() ? 2.0 * width : width * factor;
  }
  if (space == 0 && std::isfinite(width)) OutputWidthCache.emplace(width, result);
  return result;
}

// Trailing zeros are dropped and the point becomes an underscore: "0.30" gives sLW_0_3, while
// "1.00" shrinks to "1." and needs the final 0 to become sLW_1_0.
std::string DRAWSVG::WidthClassName(double width) {
  std::string text = DoubleToString(width);
  while (!text.empty() && text.back() == '0') text.pop_back();
  std::string name = "sLW_" + text;
  for (char& c : name)
    if (c == '.') c = '_';
  if (!name.empty() && name.back() == '_') name += '0';
  return name;
}

void DRAWSVG::CollectLineWidthClasses() {
  std::vector<double> widths{0.2};
  for (const LineWidthRecord& record : LineWidthList) {
    const double w = RaiseToHundredth(GetOutputLineWidth(record.Width, record.SpaceIndex, record.IsNormal));
    // A width closer than 0.1 to one already taken gets no class here: 0.25 is dropped beside 0.2,
    // 0.5 is kept. The outcome depends on the order of the list.
    const bool near = std::any_of(widths.begin(), widths.end(), [w](double x) { return std::fabs(x - w) < 0.1; });
    if (!near) widths.push_back(w);
  }
  std::sort(widths.begin(), widths.end(), std::greater<double>());
  for (double w : widths) LineWidthClasses.emplace(w, WidthClassName(w));
}

std::string DRAWSVG::GetLineWidthClass(double width) {
  static std::string className;
  const double w = RaiseToHundredth(width);
  // Exact comparison of doubles works because the stored keys went through the same rounding. A
  // width that was not collected gets its own entry here.
  auto hit = LineWidthClasses.find(w);
  if (hit != LineWidthClasses.end()) {
    className = hit->second;
  } else {
    className = WidthClassName(w);
    LineWidthClasses.emplace(w, className);
  }
  return className;
}

// Returns 0 if the line type is not found and 1 if it is; 1 with an empty text means a line type
// without dashes.
int DRAWSVG::GetDashArray(const OdString& linetype, double scale, std::string& text) {
  text.clear();
  if (scale > 100) scale = 1;
  // The line-type table comes from the open drawing; without one there is nothing to look up.
  if (Facts().LineTypeDefinitions.empty()) return 0;
  if (!SmallestDashComputed) {
    SmallestDash = GetMinLineWidth();
    for (const LineTypeDefinition& definition : Facts().LineTypeDefinitions)
      for (double d : definition.Dashes)
        if (std::fabs(d) > 0.001 && std::fabs(d) < SmallestDash) SmallestDash = std::fabs(d);
    SmallestDashComputed = true;
  }
  const LineTypeDefinition* found = nullptr;
  for (const LineTypeDefinition& definition : Facts().LineTypeDefinitions) {
    if (definition.Name.iCompare(linetype) == 0) {
      found = &definition;
      break;
    }
  }
  if (!found) return 0;
  if (found->Dashes.empty()) return 1;

  // The factors look at the magnitudes of the dashes and gaps; dots (0) do not enter them, so no
  // written value is negative or infinite.
  double lo = 0.1, hi = 0.0;
  for (double d : found->Dashes) {
    const double v = std::fabs(d * scale);
    if (v > 0 && std::isfinite(v)) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // The shortest dash is lifted to 0.1: a length of 0.02 gives f = 5. Since lo starts at 0.1, f is
  // never below 1.
  const double f = lo < 0.1 ? 0.1 / lo : 1.0;
  double g = hi / lo;
  // The negated test also turns a NaN ratio into 1. Only a spread of 100 or more stretches the
  // values above 50.
  if (!(g >= 100)) g = 1.0;
  const double linetypeScale = GetLinetypeScale();
  for (double d : found->Dashes) {
    long double m;
    if (d == 0) {
      m = 4 * SmallestDash > 2 ? 4 * SmallestDash : 2;
    } else {
      // Gaps are stored as negative lengths, but an SVG dash array takes dashes and gaps
      // alternately as non-negative numbers, hence the magnitude.
      m = 0.625L * std::fabs(static_cast<long double>(linetypeScale) * d * scale) * f;
      if (m > 50) m *= g;
    }
    if (!std::isfinite(static_cast<double>(m))) m = 0;
    if (!text.empty()) text += ' ';
    text += LongDoubleToString(m);
  }
  return 1;
}
