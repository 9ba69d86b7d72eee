// DRAWSVG: layer and group names made safe for SVG ids, classes and texts.
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "svg/DRAWSVG.h"
#include "svg/SvgSupport.h"

namespace {

// Base letters of the Latin-1 letters 192..255 ("_" for the division sign).
const char* const kLatinBase[64] = {
    "A", "A", "A", "A", "A", "A", "A", "C", "E", "E", "E", "E", "I", "I", "I", "I",  // 192..207
    "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "P", "s",  // 208..223
    "a", "a", "a", "a", "a", "a", "a", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // 224..239
    "o", "n", "o", "o", "o", "o", "o", "_", "o", "u", "u", "u", "u", "y", "p", "y"};  // 240..255

// The search goes on behind the inserted text, so a replacement may contain its own pattern, as
// when & becomes &amp;. An empty pattern would match at every position and is turned away.
void ReplaceEvery(std::wstring& s, const std::wstring& pattern, const std::wstring& replacement) {
  if (pattern.empty()) return;
  for (std::size_t p = s.find(pattern); p != std::wstring::npos; p = s.find(pattern, p + replacement.size()))
    s.replace(p, pattern.size(), replacement);
}

}  // namespace

// Rewrites the name in place, in steps whose order matters. "A-1 (x)" becomes
// "A_2D_1_20__28_x_29_".
void DRAWSVG::EscapeName(OdString& name) {
  std::wstring s = name.str();
  ReplaceEvery(s, L"\\U+", L"\\u");
  ReplaceEvery(s, L"&", L"&amp;");
  // Takes back the double escape that the line above gives a name already holding &amp;.
  ReplaceEvery(s, L"&amp;amp;", L"&amp;");
  ReplaceEvery(s, L"#", L"_");

  static const std::wstring special = L" ()-.$[]|?@!%^*{}'\"";
  // Each pass replaces every occurrence of one character. The codes consist of underscores and hex
  // digits, none of which are in the special set, so the loop comes to an end.
  for (;;) {
    const std::size_t p = s.find_first_of(special);
    if (p == std::wstring::npos) break;
    const wchar_t c = s[p];
    wchar_t code[8];
    std::swprintf(code, 8, L"_%02X_", static_cast<unsigned>(c));
    ReplaceEvery(s, std::wstring(1, c), code);
  }

  // These letters are replaced before the table is used, because the table would give them a
  // single letter, such as A for 198.
  ReplaceEvery(s, std::wstring(1, wchar_t(198)), L"AE");
  ReplaceEvery(s, std::wstring(1, wchar_t(223)), L"SS");
  ReplaceEvery(s, std::wstring(1, wchar_t(230)), L"ae");
  ReplaceEvery(s, std::wstring(1, wchar_t(216)), L"OE");
  ReplaceEvery(s, std::wstring(1, wchar_t(248)), L"oe");

  std::wstring out;
  out.reserve(s.size());
  std::size_t nextEscape = s.find(L"\\u");
  for (std::size_t i = 0; i < s.size();) {
    if (i == nextEscape) {
      out += L'_';
      const std::size_t end = std::min(s.size(), i + 6);
      out.append(s, i + 1, end - (i + 1));
      i = end;
      nextEscape = s.find(L"\\u", i);
      continue;
    }
    if (nextEscape != std::wstring::npos && nextEscape < i) nextEscape = s.find(L"\\u", i);
    const wchar_t c = s[i++];
    const long code = static_cast<long>(c);
    // Codes 160 to 191 become an underscore, and 192 to 255 their base letter: 233 reads entry 41,
    // an e. Characters above 255 pass unchanged.
    if (code >= 160 && code <= 191) out += L'_';
    else if (code >= 192 && code <= 255) out += OdString(kLatinBase[code - 192]).str();
    else out += c;
  }
  name = OdString(std::move(out));
}

// Gives each layer its NarrowName and OutputName, replaces the group names by their escaped form
// and lists every new layer name once. Names listed before the call stay and are not added again.
int DRAWSVG::StandardizeLayerNames() {
  // The names already listed, so that each layer is checked against them without a walk.
  std::unordered_set<std::wstring> listed;
  for (const OdString& name : SvgLayerNames) listed.insert(name.str());
  // The written forms of each name met, worked out once: a drawing of many block references has
  // a group per reference, each with the same few layer and block names.
  struct LayerForms {
    std::string Narrow;
    OdString Escaped;
  };
  std::unordered_map<std::wstring, LayerForms> layerForms;
  std::unordered_map<std::wstring, OdString> groupNames;
  auto standardize = [this, &listed, &layerForms](LayerRecord& layer, const OdString& trimmed) {
    const auto known = layerForms.find(trimmed.str());
    if (known != layerForms.end()) {
      // Listed when it was first met.
      layer.NarrowName = known->second.Narrow;
      layer.OutputName = known->second.Escaped;
      return;
    }
    layer.NarrowName = Ascii(trimmed);
    OdString escaped(trimmed);
    EscapeName(escaped);
    layer.OutputName = escaped;
    // The check uses the escaped form, so two drawing names that escape alike share one entry,
    // under the drawing name met first. Both lists grow together, which keeps their indexes
    // matched.
    if (listed.insert(escaped.str()).second) {
      SvgLayerNames.append(escaped);
      DrawingLayerNames.append(trimmed);
    }
    layerForms.emplace(trimmed.str(), LayerForms{layer.NarrowName, escaped});
  };
  for (ViewRecord& view : EditModel().EditViews()) {
    // Here only a trimmed copy is used and layer.Name keeps its spaces; the layers of groups below
    // are trimmed in place.
    for (LayerRecord& layer : view.Layers) standardize(layer, TrimString(layer.Name));
    for (GroupRecord& group : view.Groups) {
      auto known = groupNames.find(group.Name.str());
      if (known == groupNames.end()) {
        OdString name(group.Name);
        // Done before escaping, so that the group A&B becomes AandB and not A&amp;B.
        name.replace(L"&", L"and");
        EscapeName(name);
        // The key is the name as it was in the drawing, so it must be stored before group.Name is
        // overwritten.
        known = groupNames.emplace(group.Name.str(), name).first;
      }
      group.Name = known->second;
      for (LayerRecord& layer : group.Layers) {
        layer.Name.trim();
        standardize(layer, layer.Name);
      }
    }
  }
  return 0;
}
