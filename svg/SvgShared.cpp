// Small routines shared between the SVG writers and the rest of the program.
#include "svg/SvgShared.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"

// Gathers small stateless helpers: compare flags, attribute-set lookup, number texts, a triangle's
// area and style-sheet names. GetLineTypeClass builds on StandardizeStyleName, so equal line type
// names give equal class names.
void ClearCompareFlags(CompareFlags& flags) { flags = CompareFlags(); }

bool SameTextNoCase(const std::string& a, const std::string& b) { return EqualsNoCase(a, b); }

const BlockAttributeSet* FindBlockAttributeSet(const BlockAttributeList& list, const std::string& key) {
  return list.Find(key);
}

std::string DoubleToString(double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

std::string LongDoubleToString(long double value) {
  // The longest 80-bit long double has 4933 digits before the point, which still fits with sign,
  // point and six decimals.
  char buffer[5000];
  std::snprintf(buffer, sizeof buffer, "%Lf", value);
  return buffer;
}

double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3) {
  return std::fabs(((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)) / 2.0);
}

std::string StandardizeStyleName(const OdString& name) {
  std::wstring s = name.str();
  static const std::wstring special = L" \"()-.$[]|?@!%^*{}#'";
  for (wchar_t& c : s)
    if (special.find(c) != std::wstring::npos) c = L'_';
  std::string text = ToAsciiString(OdString(s), OdString(L"\\u"), OdString());
  // Upper-casing comes before the "&" replacement, or the entity would turn into "&AMP;". For
  // example, "a&b c" becomes "A&amp;B_C".
  MakeUpper(text);
  ReplaceAll(text, "&", "&amp;");
  return text;
}

std::string GetLineTypeClass(const OdStringArray& solidLineTypes, const OdString& name) {
  // The comparison uses the original name, before any character is replaced.
  for (const OdString& solid : solidLineTypes)
    if (solid == name) return std::string();
  return "sLt_" + StandardizeStyleName(name);
}
