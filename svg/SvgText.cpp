// DRAWSVG: text elements in their font-family and font-size groups.
#include <cmath>
#include <cstdio>
#include <cstring>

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
  // Most texts are printable ASCII without a backslash: nothing to resolve, only the three
  // reserved characters to escape.
  const std::wstring& given = text.str();
  if (!(given.size() > 1 && given[1] == L':')) {
    std::string out;
    out.reserve(given.size());
    bool plain = true;
    for (const wchar_t wc : given) {
      if (wc < 32 || wc > 127 || wc == L'\\') {
        plain = false;
        break;
      }
      if (wc == L'&') out += "&amp;";
      else if (wc == L'<') out += "&lt;";
      else if (wc == L'>') out += "&gt;";
      else out += static_cast<char>(wc);
    }
    if (plain) return out;
  }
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

void DRAWSVG::RepeatedNumber::Append(std::string& out, const std::ostream& os, double value) {
  if (!m_known || std::memcmp(&value, &m_value, sizeof value) != 0 || os.flags() != m_flags ||
      os.precision() != m_precision || os.width() != 0) {
    m_text.clear();
    AppendNumber(m_text, os, value);
    m_known = os.width() == 0;
    m_value = value;
    m_flags = os.flags();
    m_precision = os.precision();
  }
  out += m_text;
}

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

namespace {

// Whether `key` is the pieces joined with a line break between each two.
bool IsJoinedKey(std::string_view key, const std::string_view (&pieces)[3]) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i != 0) {
      if (at >= key.size() || key[at] != '\n') return false;
      ++at;
    }
    if (key.substr(at, pieces[i].size()) != pieces[i]) return false;
    at += pieces[i].size();
  }
  return at == key.size();
}

}  // namespace

const std::string& DRAWSVG::FontFamilyStyle(const FontGroupRecord& font) {
  // The text depends on the font, the requested font and the default font only; it is made once
  // for each of them (the debug output of its making is printed every time).
  const bool debug = IsDebugLevel(0);
  // The same key as last time answers the last text (compared piece by piece, not made); other
  // keys are made in a buffer kept for them.
  std::string& key = FontFamilyKey;
  key.clear();
  if (!debug) {
    const std::string_view pieces[] = {font.FontName, font.RequestedFontName, DefaultFont.str()};
    if (LastFontFamilyStyle && IsJoinedKey(LastFontFamilyKey, pieces)) return *LastFontFamilyStyle;
    key += pieces[0];
    key += '\n';
    key += pieces[1];
    key += '\n';
    key += pieces[2];
    const auto found = FontFamilyStyles.find(key);
    if (found != FontFamilyStyles.end()) {
      LastFontFamilyKey = key;
      LastFontFamilyStyle = &found->second;
      return found->second;
    }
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
  LastFontFamilyKey = key;
  LastFontFamilyStyle = &style;
  return style;
}

bool DRAWSVG::OutputFonts(const std::vector<FontGroupRecord>& fonts, const std::string& groupHandle, bool inComment) {
  if (FailureHook) FailureHook("OutputFonts");
  DocumentStream& os = *OutputStream;
  bool first = true, any = false, familyOpen = false;
  std::string lastFont;
  // The group tags are gathered here and handed to the document before each text list and
  // failure hook, and however the writing ends.
  std::string& text = FontGroupText;
  text.clear();
  FlushAtEnd flush{*this, text};
  RepeatedNumber& sizes = FontSizes;
  for (const FontGroupRecord& font : fonts) {
    if (font.Texts.empty()) continue;
    if (first || font.FontName != lastFont) {
      if (!first) text += "</g>\n";
      lastFont = font.FontName;
      if (FailureHook) FlushText(text);
      text += "<g id=\"";
      AppendNextId(text, "pwfont_");
      text += "\" style=\"font-family: ";
      text += FontFamilyStyle(font);
      text += "\" >\n";
      familyOpen = true;
      first = false;
    }
    if (FailureHook) FlushText(text);
    text += "<g id=\"";
    AppendNextId(text, "pwfont_");
    text += "\" font-size=\"";
    sizes.Append(text, os, 0.9 * font.Height);
    text += "\" >\n";
    CurrentTextHeight = 0.9 * font.Height;
    FlushText(text);
    OutputText(font.Texts, font.Height, groupHandle, font.Height < 0.05, inComment);
    text += "</g>\n";
    any = true;
  }
  if (familyOpen) text += "</g>\n";
  return any;
}

bool DRAWSVG::OutputText(const std::vector<TextRecord>& texts, double size, const std::string& groupHandle, bool tiny,
                         bool inComment) {
  DocumentStream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  bool any = false;
  // The elements are gathered here and handed to the document in pieces; whatever is gathered
  // is handed on however the writing ends, and before each failure hook, so that the document
  // holds what the stream inserts would have written.
  std::string& text = TextElementText;
  text.clear();
  FlushAtEnd flush{*this, text};
  RepeatedNumber& scales = TextScales;
  const std::string blockHandle = XmlAttr(groupHandle);  // the group's handle as an attribute
  for (const TextRecord& t : texts) {
    if (FailureHook) {
      FlushText(text);
      FailureHook("OutputText");
    }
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
    if (linked) {
      text += "<a xlink:href=\"";
      text += link;
      text += "\" >";
    }

    // The translation and turn of a text, as "translate(x y) rotate(r) ".
    auto placement = [&]() {
      text += "translate(";
      AppendCoordinate(text, tx);
      text += ' ';
      AppendCoordinate(text, ty);
      text += ") ";
      if (std::fabs(t.Rotation) > 0.01) {
        text += "rotate(";
        AppendInteger(text, os, static_cast<int>(360 - t.Rotation));
        text += ") ";
      }
    };
    if (FailureHook) FlushText(text);
    if (scaled) {
      text += "<g transform=\"";
      placement();
      if (std::fabs(t.ObliqueAngle) > 0.01) {
        text += "skewX(";
        AppendInteger(text, os, static_cast<int>(mirrored ? t.ObliqueAngle : 360 - t.ObliqueAngle));
        text += ") ";
      }
      text += "\" ><text id=\"";
      AppendNextId(text);
      text += "\" transform=\"scale(";
      scales.Append(text, os, (t.MirrorX ? -0.9 : 0.9) * wf);
      text += t.MirrorY ? " -1)\" " : " 1)\" ";
    } else {
      text += "<text id=\"";
      AppendNextId(text);
      text += "\" ";
    }

    if (HandleLayer && !t.Handle.empty()) {
      text += "class=\"pwjs_handles ";
      text += XmlAttr(t.EntityClass);
      if (EqualsNoCase(t.EntityClass, std::string("AcDbAttribute"))) text += " pwjs_attribute";
      if (linked) text += " hyperlink";
      text += "\" pwjs:handle='";
      text += XmlAttr(t.Handle);
      text += "' ";
      if (!t.BlockHandle.empty()) {
        text += "pwjs:bhandle='";
        text += XmlAttr(t.BlockHandle);
        text += "' ";
      }
      DumpHandleCSV(static_cast<long>(ElementCounter), t.Handle, t.BlockHandle, t.EntityClass);
    } else if (linked) {
      text += "class=\"hyperlink\" ";
    }

    if (!scaled) {
      if (t.Rotation != 0) {
        text += "transform=\"";
        placement();
        text += "\" ";
      } else {
        text += "x=\"";
        AppendCoordinate(text, tx);
        text += "\" y=\"";
        AppendCoordinate(text, ty);
        text += "\" ";
      }
    }

    if (RoomNodePending) {
      const double n = static_cast<double>(t.Text.getLength());
      AddBoxPoint(RoomNodeBox, t.Position.x, t.Position.y);
      AddBoxPoint(RoomNodeBox, t.Position.x + n * CurrentTextHeight * 0.67, t.Position.y + CurrentTextHeight);
    }

    if (t.Decoration == 1) text += "text-decoration=\"underline\" ";
    else if (t.Decoration == 2) text += "text-decoration=\"line-through\" ";
    else if (t.Decoration == 3) text += "text-decoration=\"overline\" ";
    if (t.Italic) text += "font-style=\"italic\" ";
    if (t.Bold) text += "font-weight=\"bold\" ";

    if (!t.AttributeTag.isEmpty()) {
      const std::string tag = PwjsAttributeText(t.AttributeTag);
      text += " pwjs:tag='";
      text += tag;
      text += "' ";
      auto id = AttributeIdMap.find(tag);
      if (id != AttributeIdMap.end()) {
        text += "pwjs:AttributeId='";
        text += XmlAttr(id->second);
        text += "' ";
      }
      if (!groupHandle.empty()) {
        text += "pwjs:blockhandle='";
        text += blockHandle;
        text += "' ";
      }
      if (t.IsInvisible() || t.IsHidden) text += "style=\"visibility: hidden;\" ";
    } else if (t.IsHidden) {
      text += "style=\"visibility: hidden;\" ";
    }
    text += '>';

    std::string content = TextContent(t.Text);
    if (HasBlankAttributeText() && EqualsNoCase(content, GetBlankAttributeText())) content.clear();
    if (inComment) content = MakeCssVariable(content, true);  // (a text outside comments stays as it is)
    text += content;
    if (GetDoTooltips()) {
      text += "<title>";
      text += content;
      text += "</title>";
    }
    text += "</text>";
    text += scaled ? "</g>\n" : "\n";
    if (linked) text += "</a>";
    if (text.size() >= kTextPiece) FlushText(text);
    any = true;
  }
  return any;
}
