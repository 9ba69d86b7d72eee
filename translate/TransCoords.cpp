// TRANS_BASE2: the coordinate text of the writers and the layer-name standardization.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

namespace {

// The value in fixed notation with the given number of decimals, without trailing zeros, without
// a trailing point and without a minus sign on zero.
std::string FixedTextExact(double value, int decimals) {
  // Room for the largest double in fixed notation (309 digits, a sign, a point) and 17 decimals.
  char buffer[352];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0" || text.empty()) text.assign(1, '0');
  return text;
}

std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  if (decimals < 0) decimals = 0;
  if (decimals > 17) decimals = 17;
  // Every coordinate of every output passes here. Scaled to an integer, a value rounds the same
  // as its exact decimal expansion unless it lies next to a half: those, and values too large for
  // the scaled integer to be exact, take the exact conversion.
  static const double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  if (decimals > 6) return FixedTextExact(value, decimals);
  const double scaled = value * kScale[decimals];
  // Below 1e11 the scaled value is within 1.2e-5 of the exact product, well inside the margin.
  if (!(std::fabs(scaled) < 1e11)) return FixedTextExact(value, decimals);
  const double fraction = std::fabs(scaled - std::trunc(scaled));
  if (std::fabs(fraction - 0.5) < 1e-4) return FixedTextExact(value, decimals);
  long long units = std::llround(scaled);
  if (units == 0) return "0";
  std::string text;
  if (units < 0) {
    text += '-';
    units = -units;
  }
  const long long one = static_cast<long long>(kScale[decimals]);
  text += std::to_string(units / one);
  long long rest = units % one;
  if (rest != 0) {
    int digits = decimals;
    while (rest % 10 == 0) {
      rest /= 10;
      --digits;
    }
    std::string part = std::to_string(rest);
    text += '.';
    text.append(static_cast<size_t>(digits) - part.size(), '0');
    text += part;
  }
  return text;
}

// Writes FixedText(value, decimals) at p when it takes the common way (at most 6 decimals, a
// scaled value below 1e11 not next to a half), from the scaled integer's digits, and answers the
// end of what it wrote (at most kMostFastDigits characters); answers null, having written
// nothing, for every other value.
constexpr std::size_t kMostFastDigits = 21;  // a sign, 12 integer digits, a point and 6 decimals at most

char* WriteFixedText(char* p, double value, int decimals) {
  static const double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  if (!std::isfinite(value) || decimals < 0 || decimals > 6) return nullptr;
  const double scaled = value * kScale[decimals];
  if (!(std::fabs(scaled) < 1e11)) return nullptr;
  const double fraction = std::fabs(scaled - std::trunc(scaled));
  if (std::fabs(fraction - 0.5) < 1e-4) return nullptr;
  // Rounded half away from zero, as llround does (no value here lies next to a half, so adding the
  // half cannot carry into the next integer by a rounding of its own).
  long long units = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  if (units == 0) {
    *p++ = '0';
    return p;
  }
  if (units < 0) {
    *p++ = '-';
    units = -units;
  }
  static const long long kOne[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  const long long one = kOne[decimals];
  p = std::to_chars(p, p + 13, units / one).ptr;
  // (Below a million: the decimals are taken apart in 32 bits.)
  std::uint32_t rest = static_cast<std::uint32_t>(units % one);
  if (rest != 0) {
    int digits = decimals;
    while (rest % 10 == 0) {
      rest /= 10;
      --digits;
    }
    *p++ = '.';
    // The decimals with their leading zeros, written from the last digit back.
    char* end = p + digits;
    for (char* q = end; q != p;) {
      *--q = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    p = end;
  }
  return p;
}

// Appends FixedText(value, decimals) to out without making a string of its own in the common case.
void AppendFixedText(std::string& out, double value, int decimals) {
  char text[kMostFastDigits + 3];
  if (const char* end = WriteFixedText(text, value, decimals)) {
    out.append(text, static_cast<std::size_t>(end - text));
    return;
  }
  out += FixedText(value, decimals);
}

}  // namespace

void TRANS_BASE2::AppendCoordinate(std::string& out, double value) const {
  AppendFixedText(out, value, CoordinateDecimals);
}

void TRANS_BASE2::AppendCoordinates(std::string& out, char lead, double first, char separator, double second) const {
  // Both written into one buffer and appended at once; a value of the rare kind takes the string's way.
  char text[2 * kMostFastDigits + 4];
  char* p = text;
  *p++ = lead;
  if (char* end = WriteFixedText(p, first, CoordinateDecimals)) {
    p = end;
    *p++ = separator;
    if ((end = WriteFixedText(p, second, CoordinateDecimals)) != nullptr) {
      out.append(text, static_cast<std::size_t>(end - text));
      return;
    }
  }
  out += lead;
  AppendCoordinate(out, first);
  out += separator;
  AppendCoordinate(out, second);
}

void TRANS_BASE2::AppendCoordinate(std::string& out, char lead, double value) const {
  char text[kMostFastDigits + 4];
  text[0] = lead;
  if (const char* end = WriteFixedText(text + 1, value, CoordinateDecimals)) {
    out.append(text, static_cast<std::size_t>(end - text));
    return;
  }
  out += lead;
  AppendCoordinate(out, value);
}

const char* TRANS_BASE2::FormatCoordinate(double value, std::string& buffer, const char* errorText) {
  try {
    buffer = FixedText(value, CoordinateDecimals);
  } catch (...) {
    RethrowRunFailure();
    PrintMessage(errorText);
  }
  return buffer.c_str();
}

const char* TRANS_BASE2::p2x(double value) { return FormatCoordinate(value, XText, "Error in p2x"); }

const char* TRANS_BASE2::p2y(double value) { return FormatCoordinate(value, YText, "Error in p2y"); }

int TRANS_BASE2::StandardizeLayerNames() {
  VerboseMessage("Standardize Layer Names");
  for (ViewRecord& view : Records.EditViews()) {
    StandardizeLayerName(view.Layers);
    for (GroupRecord& group : view.Groups) StandardizeLayerName(group.Layers);
  }
  return 0;
}

int TRANS_BASE2::StandardizeLayerName(std::list<LayerRecord>& layers) {
  for (LayerRecord& layer : layers) {
    const OdString t = TrimString(layer.Name);
    layer.NarrowName = Ascii(t);
    std::wstring n;
    {
      OdString step(t);
      step.replace(L"\\U+", L"\\u");
      step.replace(L'#', L'_');
      for (wchar_t c : step.str()) {
        if (std::wstring(L" ()-.$[]|?@!%^*{}").find(c) != std::wstring::npos) {
          wchar_t ref[16];
          std::swprintf(ref, 16, L"&#x%x;", static_cast<unsigned>(c));
          n += ref;
        } else {
          n += c;
        }
      }
    }
    OdString out(n);
    out.replace(L"&", L"_and_");
    out.replace(L"\u00C6", L"AE");
    out.replace(L"\u00DF", L"SS");
    out.replace(L"\u00E6", L"ae");
    out.replace(L"\u00D8", L"OE");
    out.replace(L"\u00F8", L"oe");
    out.replace(L"__", L"_");
    layer.OutputName = out;
    if (!StandardizedLayerNames.contains(out)) {
      StandardizedLayerNames.append(out);
      SourceLayerNames.append(t);
      PrintMessage("Original Layer Name", t);
      PrintMessage("Modified Layer Name", out);
    }
  }
  return 0;
}
