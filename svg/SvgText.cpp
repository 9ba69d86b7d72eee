// DRAWSVG: text elements in their font-family and font-size groups.
#include <cmath>
#include <cstdio>

#include "svg/DRAWSVG.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"

namespace {

std::string Lower(std::string text) {
  MakeLower(text);
  return text;
}

void ReplaceWide(std::wstring& s, const std::wstring& pattern, const std::wstring& replacement) {
  for (std::size_t p = s.find(pattern); p != std::wstring::npos; p = s.find(pattern, p + replacement.size()))
    s.replace(p, pattern.size(), replacement);
}

// The content of a text element: the text with its escapes resolved, every character outside
// ASCII as a character reference (or as UTF-8 when the text's second character is ':').
std::string TextContent(const OdString& text) {
  std::wstring s = text.str();
  ReplaceWide(s, L"\\\\", L"\\");
  ReplaceWide(s, L"\\(", L"(");
  for (wchar_t& c : s)
    if (c >= 0 && c <= 31) c = L'_';
  if (s.size() > 1 && s[1] == L':') return XmlEscapeText(OdStringToUtf8(OdString(s)));
  const std::wstring resolved = ResolveUnicodeEscapes(OdString(s)).str();
  std::string out;
  for (wchar_t wc : resolved) {
    const unsigned int c = static_cast<unsigned int>(wc);
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c >= 32 && c <= 127) out += static_cast<char>(c);
    else if (c < 32) out += '_';
    else if (!IsXmlChar(c)) out += '_';
    else {
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#x%04X;", c);
      out += reference;
    }
  }
  return out;
}

}  // namespace

bool DRAWSVG::IsFontPending(std::vector<FontGroupRecord>& fonts, const std::string& name) {
  for (FontGroupRecord& font : fonts) {
    if (font.Written) continue;
    if (font.Texts.empty()) {
      font.Written = true;
      continue;
    }
    if (EqualsNoCase(font.FontName, name)) return true;
  }
  return false;
}

const std::string& DRAWSVG::FontFamilyStyle(const FontGroupRecord& font) {
  // The text depends on the font, the requested font and the default font only; it is made once
  // for each of them (the debug output of its making is printed every time).
  const bool debug = IsDebugLevel(0);
  std::string key;
  if (!debug) {
    key = font.FontName;
    key += '\n';
    key += font.RequestedFontName;
    key += '\n';
    key += GetDefaultFont().str();
    const auto found = FontFamilyStyles.find(key);
    if (found != FontFamilyStyles.end()) return found->second;
  }
  std::string family = font.FontName;
  if (debug) PrintMessage("Text Font", family);
  if (family.empty()) family = GetDefaultFont().str();
  std::string requested = Lower(font.RequestedFontName);
  std::string defaultFont = Lower(GetDefaultFont().str());
  family = Lower(family);
  std::size_t ttf = defaultFont.find(".ttf");
  if (ttf != std::string::npos) defaultFont.resize(ttf);
  ttf = family.find(".ttf");
  if (ttf != std::string::npos) family.resize(ttf);
  const std::size_t separator = family.find_last_of("/\\");
  if (separator != std::string::npos && separator > 0) family = family.substr(separator + 1);
  if (family.rfind(defaultFont, 0) != 0) {
    family += ", " + defaultFont;
    if (EqualsNoCase(requested, defaultFont)) requested.clear();
  } else {
    requested.clear();
  }
  if (family.find("roman") != std::string::npos) family += ", times, serif";
  else if (family.find("simplex") != std::string::npos) family = ", arial, helvetica, sans-serif";
  else family += ", helvetica, sans-serif";
  if (debug) {
    WriteStdoutLine("-------------------------------");
    WriteStdoutLine("Font:          " + family);
    WriteStdoutLine("Original Font: " + requested);
    WriteStdoutLine("Default Font:  " + defaultFont);
  }
  if (!requested.empty()) requested += ", ";
  std::string text = requested + family;
  Trim(text);
  if (!text.empty() && text[0] == ',') text.erase(0, 1);
  ReplaceAll(text, ".shx", "");
  std::string& style = FontFamilyStyles[key];
  style = XmlAttr(CssFontFamilies(text));
  return style;
}

bool DRAWSVG::OutputFonts(const std::vector<FontGroupRecord>& fonts, const std::string& groupHandle, bool inComment) {
  if (FailureHook) FailureHook("OutputFonts");
  std::ostream& os = *OutputStream;
  bool first = true, any = false, familyOpen = false;
  std::string lastFont;
  for (const FontGroupRecord& font : fonts) {
    if (font.Texts.empty()) continue;
    if (first || font.FontName != lastFont) {
      if (!first) os << "</g>\n";
      lastFont = font.FontName;
      os << "<g id=\"" << NextId("pwfont_") << "\" style=\"font-family: " << FontFamilyStyle(font) << "\" >\n";
      familyOpen = true;
      first = false;
    }
    os << "<g id=\"" << NextId("pwfont_") << "\" font-size=\"";
    PutNumber(os, 0.9 * font.Height);
    os << "\" >\n";
    CurrentTextHeight = 0.9 * font.Height;
    OutputText(font.Texts, font.Height, groupHandle, font.Height < 0.05, inComment);
    os << "</g>\n";
    any = true;
  }
  if (familyOpen) os << "</g>\n";
  return any;
}

bool DRAWSVG::OutputText(const std::vector<TextRecord>& texts, double size, const std::string& groupHandle, bool tiny,
                         bool inComment) {
  std::ostream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  bool any = false;
  for (const TextRecord& t : texts) {
    if (FailureHook) FailureHook("OutputText");
    if (tiny && t.Rotation != 0) continue;
    const double wf = t.WidthFactor;
    // A mirrored text is drawn with a negative scale; its skew takes the other sign, so that the
    // slant is mirrored with the glyphs.
    const bool mirrored = t.MirrorX || t.MirrorY;
    const bool scaled = wf != 0.9 || mirrored;
    const double tx = t.Position.x - minX, ty = maxY - t.Position.y;

    bool linked = false;
    std::string link;
    if (t.HasHyperlink()) {
      bool accepted = true;
      link = LinkAttr(t.GetHyperlink(), accepted);
      linked = accepted && !link.empty();
    }
    if (linked) os << "<a xlink:href=\"" << link << "\" >";

    if (scaled) {
      os << "<g transform=\"translate(" << X(tx) << " " << Y(ty) << ") ";
      if (std::fabs(t.Rotation) > 0.01) os << "rotate(" << static_cast<int>(360 - t.Rotation) << ") ";
      if (std::fabs(t.ObliqueAngle) > 0.01)
        os << "skewX(" << static_cast<int>(mirrored ? t.ObliqueAngle : 360 - t.ObliqueAngle) << ") ";
      os << "\" ><text id=\"" << NextId() << "\" " << "transform=\"scale(";
      PutNumber(os, (t.MirrorX ? -0.9 : 0.9) * wf);
      os << " " << (t.MirrorY ? "-1" : "1") << ")\" ";
    } else {
      os << "<text id=\"" << NextId() << "\" ";
    }

    if (HandleLayer && !t.Handle.empty()) {
      os << "class=\"pwjs_handles " << XmlAttr(t.EntityClass);
      if (EqualsNoCase(t.EntityClass, std::string("AcDbAttribute"))) os << " pwjs_attribute";
      if (linked) os << " hyperlink";
      os << "\" pwjs:handle='" << XmlAttr(t.Handle) << "' ";
      if (!t.BlockHandle.empty()) os << "pwjs:bhandle='" << XmlAttr(t.BlockHandle) << "' ";
      DumpHandleCSV(static_cast<long>(ElementCounter), t.Handle, t.BlockHandle, t.EntityClass);
    } else if (linked) {
      os << "class=\"hyperlink\" ";
    }

    if (!scaled) {
      if (t.Rotation != 0) {
        os << "transform=\"" << "translate(" << X(tx) << " " << Y(ty) << ") ";
        if (std::fabs(t.Rotation) > 0.01) os << "rotate(" << static_cast<int>(360 - t.Rotation) << ") ";
        os << "\" ";
      } else {
        os << "x=\"" << X(tx) << "\" y=\"" << Y(ty) << "\" ";
      }
    }

    if (RoomNodePending) {
      const double n = static_cast<double>(t.Text.getLength());
      AddBoxPoint(RoomNodeBox, t.Position.x, t.Position.y);
      AddBoxPoint(RoomNodeBox, t.Position.x + n * CurrentTextHeight * 0.67, t.Position.y + CurrentTextHeight);
    }

    if (t.Decoration == 1) os << "text-decoration=\"underline\" ";
    else if (t.Decoration == 2) os << "text-decoration=\"line-through\" ";
    else if (t.Decoration == 3) os << "text-decoration=\"overline\" ";
    if (t.Italic) os << "font-style=\"italic\" ";
    if (t.Bold) os << "font-weight=\"bold\" ";

    if (!t.AttributeTag.isEmpty()) {
      const std::string tag = PwjsAttributeText(t.AttributeTag);
      os << " pwjs:tag='" << tag << "' ";
      auto id = AttributeIdMap.find(tag);
      if (id != AttributeIdMap.end()) os << "pwjs:AttributeId='" << XmlAttr(id->second) << "' ";
      if (!groupHandle.empty()) os << "pwjs:blockhandle='" << XmlAttr(groupHandle) << "' ";
      if (t.IsInvisible() || t.IsHidden) os << "style=\"visibility: hidden;\" ";
    } else if (t.IsHidden) {
      os << "style=\"visibility: hidden;\" ";
    }
    os << ">";

    std::string content = TextContent(t.Text);
    if (HasBlankAttributeText() && EqualsNoCase(content, GetBlankAttributeText())) content.clear();
    content = MakeCssVariable(content, inComment);
    if (GetDoTooltips()) os << content << "<title>" << content << "</title></text>";
    else os << content << "</text>";
    if (scaled) os << "</g>\n";
    else os << "\n";
    if (linked) os << "</a>";
    any = true;
  }
  return any;
}
