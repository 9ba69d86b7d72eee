// DRAWSVG: the style sheet of a document and the line-width classes the trailer puts into it.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "svg/DRAWSVG.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"

// Writes the CSS of one drawing: root variables first, then the classes that refer to them for
// line widths, viewports, colours and dash patterns. OutputStyleSheet takes its measures from the
// view scale, the collected line widths and the line type definitions, and leaves some in members
// such as MinDashLength and SuppressLineTypes. OutputFixedWidthClasses makes the text of a single
// width class relative to the smallest fixed width. Both pass variable texts through
// MakeCssVariable, which on request replaces every hyphen with a character reference, since an XML
// comment may not contain two hyphens in a row.
std::string DRAWSVG::MakeCssVariable(const std::string& text, bool escape) {
  if (!escape) return text;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '-') out += "&#x002D;";
    else out += c;
  }
  return out;
}

// Expresses a width as a multiple of the smallest one, so that changing the root variable rescales
// all these classes together. With a smallest width of 0.25, an entry of 0.5 gets the factor 2,
// while 0.25 itself uses the variable without a factor.
std::string DRAWSVG::OutputFixedWidthClasses(const std::pair<const double, std::string>& entry, bool escape,
                                             double smallestFixedWidth) {
  std::ostringstream os;
  os << "\t\t." << entry.second << "{\n";
  if (entry.first != smallestFixedWidth) {
    double r = entry.first / smallestFixedWidth;
    // The negated test also catches NaN, which a plain "r < 0.25" would let through.
    if (!(r >= 0.25)) r = 0.25;
    os << MakeCssVariable("\t\t    stroke-width: calc(var(--fdsCalcFixedLineWidth)*", escape) << r << ");\n";
  } else {
    os << MakeCssVariable("\t\t    stroke-width: var(--fdsCalcFixedLineWidth);", escape) << "\n";
  }
  os << "\t\t}\n";
  return os.str();
}

void DRAWSVG::OutputStyleSheet(ViewRecord& view, bool escape) {
  KV_TRACE("OutputStyleSheet");
  DocumentStream& os = *OutputStream;
  auto E = [escape](const char* text) { return MakeCssVariable(text, escape); };

  os << "\t<style id=\"pw_styles\" type = \"text/css\">\n";
  os << "\t    <![CDATA[\n";
  os << "\t   #" << DocumentId << " { background-color: " << GetColorName(GetBackground(), true)
     << "; opacity: 1.}\n";
  os << "\t\t:root {\n";

  LineWidthUnit = ViewScale / 40.0;
  CollectLineWidthClasses();
  // The base fixed width is the first collected width, but not less than the minimum: with a
  // minimum of 0.1 and a first width of 0.25 it is 0.25.
  const double F = LineWidthClasses.empty() ? GetMinLineWidth()
                                            : std::max(GetMinLineWidth(), LineWidthClasses.begin()->first);
  // The first usable dash overwrites MinDashLength, so a value from an earlier run can't win the
  // minimum. Gaps are negative and count by their size: 12.7, -6.35 and 0 give 6.35. When no used
  // line type has a usable dash, the member keeps its previous value.
  bool firstDash = true;
  for (const LineTypeDefinition& definition : Facts().LineTypeDefinitions) {
    if (!Findings.UsedLineTypeNames.contains(definition.Name)) continue;
    for (double d : definition.Dashes) {
      if (d == 0 || !std::isfinite(d)) continue;
      if (firstDash) {
        MinDashLength = std::fabs(d);
        firstDash = false;
      } else {
        MinDashLength = std::min(MinDashLength, std::fabs(d));
      }
    }
  }
  // Facts().DwfInput is the engine's flag of an imported DWF package; the writer's own member
  // DwfInput (TRANS_BASE2) is not it.
  double L = GetLineWidthScale();
  if (Facts().DwfInput && L < 1.0) L = 1.0;

  os << E("\t\t    --fdsLineWeightScale: ") << L << ";\n";
  os << E("\t\t    --fdsMinLineWidth: ") << GetMinLineWidth() << ";\n";
  os << E("\t\t    --fdsCalcMinLineWeight: calc(var(--fdsMinLineWidth)*var(--fdsLineWeightScale))") << ";\n";
  // The floor of 0.1 applies to the printed value only; the member is raised later, in the line
  // type loop, so that the dash factors match this variable.
  os << E("\t\t    --fdsMinDashLength: ") << std::max(MinDashLength, 0.1) << ";\n";
  os << E("\t\t    --fdsHLWidth: ") << GetMinLineWidth() << ";\n";
  os << E("\t\t    --fdsNumberOfLayouts: ") << ViewportScales.size() << ";\n";
  os << E("\t\t    --fdsNumberOfSVGViewports: ") << ViewportOutlines.size() << ";\n";
  os << E("         --fdsMinFixedLineWidth: ") << F << ";\n";
  os << E("         --fdsCalcFixedLineWidth:  calc(var(--fdsMinFixedLineWidth)*var(--fdsLineWeightScale))") << ";\n";
  if (GetPostfix()) {
    os << E("\t\t    --fdsbPostFix: 1;") << "\n";
    os << E("\t\t    --fdsPostFix: \"") << IdPostfix << "\";\n";
    // The postfix grows after it has been written, so the next sheet made with this member gets a
    // different one.
    IdPostfix += "_";
  } else {
    os << E("\t\t    --fdsbPostFix: 0;") << "\n";
  }

  os << "\t\t}\n";
  os << "\t\t.fdsPoints {\n";
  os << "\t\t    fill: none;\n";
  os << E("\t\t    stroke-width: var(--fdsCalcFixedLineWidth);") << "\n";
  os << E("\t\t    r: calc(var(--fdsCalcFixedLineWidth)/2.0);") << "\n";
  os << "\t\t}\n";
  os << "\t\t.ZWhl {\n" << E("\t\t    stroke-width: var(--fdsHLWidth);") << "\n\t\t}\n";
  const char* zeroWidth = (Facts().DgnInput || Facts().DwfInput) ? "\t\t    stroke-width: calc(var(--fdsCalcMinLineWeight)*2);"
                                                 : "\t\t    stroke-width: var(--fdsCalcMinLineWeight);";
  os << "\t\t.ZW {\n" << E(zeroWidth) << "\n\t\t}\n";
  for (int factor : {6, 10, 20, 100}) {
    os << "\t\t.ZW" << factor << " {\n";
    os << E("\t\t    stroke-width: calc(var(--fdsCalcMinLineWeight)*") << factor << ");\n";
    os << "\t\t}\n";
  }
  os << "\t\t.nZW {\n" << E(zeroWidth) << "\n\t\t}\n";
  os << "\t\t.noFill {\n\t\tfill: none;\n\t\t}\n";
  os << ".sLW_DUMMY{}\n";

  for (unsigned j = 0; j < ViewportScales.size(); ++j) {
    double scale = 0;
    OdGePoint2d p1, p2;
    // GetViewport counts from 1 but the class names from 0. A viewport it can't deliver is skipped
    // without renumbering, so the class numbers may have gaps.
    if (GetViewport(static_cast<int>(j) + 1, scale, p1, p2) != 0) continue;
    os << "\t\t.sLO_" << j << " {\n";
    os << "\t\t    x: " << p1.x << ";\n";
    os << "\t\t    y: " << p1.y << ";\n";
    // The fixed format stays set on the stream, so floating-point numbers written after this point
    // use it too.
    os << std::fixed;
    os << "\t\t    width: " << std::fabs(p2.x - p1.x) << ";\n";
    os << "\t\t    height: " << std::fabs(p2.y - p1.y) << ";\n";
    os << "\t\t}\n";
  }

  if (Options().ColorsAsClasses) {
    // The list is rebuilt from the view's own layers and from those inside its groups, with each
    // index entered once, so that classes are written only for colours in use.
    UsedColorList.clear();
    auto use = [this](int index) {
      if (std::find(UsedColorList.begin(), UsedColorList.end(), index) == UsedColorList.end())
        UsedColorList.push_back(index);
    };
    for (const LayerRecord& layer : view.Layers)
      for (const ColorGroupRecord& g : layer.ColorGroups) use(g.ColorIndex);
    for (const GroupRecord& group : view.Groups)
      for (const LayerRecord& layer : group.Layers)
        for (const ColorGroupRecord& g : layer.ColorGroups) use(g.ColorIndex);
    os << "\t\t.noStroke {\n\t\t    stroke: none;\n\t\t}\n";
    os << "\t\t.noFill {\n\t\t    fill: none;\n\t\t}\n";
    for (int i = 0; i < Colors().Size(); ++i) {
      // Index 0 gets its classes even when nothing in the view uses it.
      if (i != 0 && std::find(UsedColorList.begin(), UsedColorList.end(), i) == UsedColorList.end()) continue;
      const std::string C = GetHexColorOfIndex(i);
      os << "\t\t.sRGB_" << i << " {\n\t\t    stroke: " << C << ";\n\t\t    fill: none;\n\t\t}\n";
      os << "\t\t.fRGB_" << i << " {\n\t\t    stroke: none;\n\t\t    fill: " << C << ";\n\t\t}\n";
      os << "\t\t.bRGB_" << i << " {\n\t\t    stroke: " << C << ";\n\t\t    fill: " << C << ";\n\t\t}\n";
    }
    for (const auto& [text, id] : Colors().LayerColorIds())
      os << "\t\t.bRGB_" << id << " {\n\t\t    stroke: #" << text << ";\n\t\t    fill: #" << text << ";\n\t\t}\n";
  }

  for (std::size_t k = 0; k < ViewportOutlines.size(); ++k) {
    const BoundingBox& box = ViewportOutlines[k];
    os << std::fixed;
    os << "\t\t.sSVGViewport_" << k << " {\n";
    os << "\t\t    x: " << box.MinX << ";\n";
    os << "\t\t    y: " << box.MinY << ";\n";
    os << "\t\t    width: " << std::fabs(box.MaxX - box.MinX) << ";\n";
    os << "\t\t    height: " << std::fabs(box.MaxY - box.MinY) << ";\n";
    os << "\t\t}\n";
  }

  auto hiddenLayerClass = [&](const char* name) {
    os << "\t\t." << name << " {\n\t\t    stroke: black;\n\t\t    stroke-width: 1;\n\t\t    fill: none;\n"
       << "\t\t    visibility: hidden;\n\t\t}\n";
  };
  if (Facts().HasCorridorLayer) hiddenLayerClass("corridorLayer");
  if (Facts().HasBlockingLayer) hiddenLayerClass("blockingLayer");

  os << "\t\t.hyperlinks:hover {\n\t\t    stroke-width: 3;\n\t\t}\n";
  os << "\t\t.hyperlinks:not (:hover) {\n\t\t    transition-delay: 1s;\n\t\t}\n";
  os << "\t\t.hyperimage image{\n\t\t\topacity: 0;\n\t\t}\n";
  os << "\t\t.hyperimage:hover image{\n\t\t\topacity: 1;\n\t\t}\n";
  os << "\t\t.hyperimage:hover path{\n\t\t\tstroke-width: 3;\n\t\t}\n";
  os << "\t\t.hyperimage:visited{\n\t\t\tcolor: red;\n\t\t}\n";

  // In a model space pass at a very small scale no dash classes are written, and the flag records
  // this. It is set in both branches so that an earlier view's choice doesn't carry over.
  if (ViewScale < 0.01 && Facts().ModelSpacePass) {
    SuppressLineTypes = true;
  } else {
    SuppressLineTypes = false;
    for (const LineTypeDefinition& definition : Facts().LineTypeDefinitions) {
      std::string className = ToAsciiString(OdString(StandardizeStyleName(definition.Name)), OdString(L"_u"), OdString());
      ReplaceAll(className, "#", "_");
      const std::size_t n = definition.Dashes.size();
      if (n == 0) continue;
      double M = MinDashLength;
      // Besides matching the printed variable, this floor keeps the division below away from zero.
      if (std::fabs(M) < 0.1) {
        M = 0.1;
        MinDashLength = M;
      }
      // The factor lies between 0.25 and 2.5: M = 0.1 gives 2.5, M = 0.5 gives 0.5, and from M = 1
      // upwards it stays 0.25.
      const double G = std::max(0.25 / M, 0.25);
      bool loSet = false;
      double lo = 0;
      for (double d : definition.Dashes) {
        const double a = std::fabs(d);
        // Huge and non-finite lengths are left out of the minimum. Zero-length dots do count and
        // are then raised to 0.001.
        if (a < 100000 && (!loSet || a < lo)) {
          lo = a;
          loSet = true;
        }
      }
      if (loSet && lo < 0.001) lo = 0.001;
      // Patterns with very short dashes are stretched: a shortest length of 0.05 gives S = 2, a
      // dot gives 100.
      const double S = (loSet && lo < 0.1) ? 0.1 / lo : 1.0;
      std::string terms;
      for (double d : definition.Dashes) {
        const double a = std::fabs(d);
        // S applies to lengths below 1 only. With G = 2.5 and S = 2, a dash of 0.05 becomes 0.25,
        // while one of 3 becomes 7.5.
        const double length = a < 1 ? a * G * S : a * G;
        std::string text;
        // Dots, NaN and infinite lengths all end up as "0.1", which keeps the list valid and gives
        // a dot some length.
        if (!(length >= 0.001) || !std::isfinite(length)) {
          text = "0.1";
        } else {
          // The six decimals guarantee a point, so trimming zeros can't reach the whole digits:
          // "10.000000" becomes "10" and "2.500000" becomes "2.5".
          text = DoubleToString(length);
          while (!text.empty() && text.back() == '0') text.pop_back();
          while (!text.empty() && text.back() == '.') text.pop_back();
        }
        const std::string term = length == 1 ? E("var(--fdsMinDashLength)")
                                             : E("calc(var(--fdsMinDashLength)*") + text + ")";
        if (!terms.empty()) terms += ' ';
        terms += term;
      }
      // SVG repeats a list with an odd count, which would swap dashes and gaps on every second
      // round. A closing gap of 0 makes the count even.
      if (n % 2 == 1) terms += " 0";
      os << "\t\t.sLt_" << className << " {\n";
      os << "\t\t    stroke-dasharray: " << terms << ";\n";
      os << "\t\t}\n";
    }
  }
  os << "\t]]></style>\n";
}
