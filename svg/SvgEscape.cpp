// Escaping of attribute values, element text, links, JSON, comments and file-name parts.
#include "svg/SvgEscape.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "log/Messages.h"
#include "common/NameRoutines.h"
#include "common/TextConversions.h"

// Turns texts into the forms that XML attributes, element text, CSS, JSON, comments, links and
// file names can hold. The XML functions share one path: references are resolved first where the
// input may already hold some, then the text is read character by character and written again with
// the reserved characters escaped. Resolving before escaping keeps a text from being escaped
// twice, so a caller holding decoded text must use the forms that only escape. Malformed input
// does not stop the work: a bad byte is read as a Latin-1 character, and a character XML forbids
// becomes an underscore.
void AppendUtf8(std::string& out, unsigned int c) {
  // An ASCII character is its own byte; the others go through the encoder.
  if (c < 0x80) out += static_cast<char>(c);
  else out += WideToUtf8(std::wstring(1, static_cast<wchar_t>(c)));
}

// Reads one UTF-8 character at pos and moves pos past it; pos must be inside the text. Any
// malformed sequence yields its first byte alone and advances by one, so a caller's loop always
// moves on. Example: the bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9.
unsigned int NextCodePoint(const std::string& s, std::size_t& pos) {
  const unsigned char b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = 0;
  unsigned int code = 0, minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    code = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    code = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    code = b0 & 0x07;
    minimum = 0x10000;
  } else {
    ++pos;  // a stray byte: its Latin-1 character
    return b0;
  }
  // The last continuation byte must lie inside the text; a sequence cut off at the end falls back
  // to single bytes.
  if (pos + static_cast<std::size_t>(extra) >= s.size()) {
    ++pos;
    return b0;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return b0;
    }
    code = (code << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (C0 AF would give 0x2F, below the minimum 0x80), surrogates and values
  // past the Unicode range.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++pos;
    return b0;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return code;
}

namespace {

// Reads one of the five predefined XML references or a numeric one. On success length covers both
// '&' and ';': "&#x41;" gives code 65 and length 6. On false the caller keeps the '&' as text and
// must ignore length, which may be set already. The code can be a character XML forbids, so
// callers test it with IsXmlChar.
bool ParseReference(const std::string& s, std::size_t pos, unsigned int& code, std::size_t& length) {
  // s[pos] == '&'
  const std::size_t semi = s.find(';', pos + 1);
  // Limits the name to 11 characters, so an '&' with a semicolon much further on is plain text.
  if (semi == std::string::npos || semi - pos > 12) return false;
  const std::string name = s.substr(pos + 1, semi - pos - 1);
  length = semi - pos + 1;
  if (name == "amp") code = '&';
  else if (name == "lt") code = '<';
  else if (name == "gt") code = '>';
  else if (name == "quot") code = '"';
  else if (name == "apos") code = '\'';
  else if (name.size() >= 2 && name[0] == '#') {
    unsigned long value = 0;
    std::size_t i = 1;
    int base = 10;
    if (name[1] == 'x') {
      base = 16;
      i = 2;
    }
    if (i >= name.size()) return false;
    for (; i < name.size(); ++i) {
      const char c = name[i];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return false;
      value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
      // Tested after each digit, so a long run of digits ends here before value can overflow.
      if (value > 0x10FFFF) return false;
    }
    code = static_cast<unsigned int>(value);
  } else {
    return false;
  }
  return true;
}

// Escapes one text; attribute form escapes quotes and white space as well.
std::string Escape(const std::string& text, bool attribute) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Decoding and encoding again leaves valid UTF-8 even for Latin-1 input: a lone byte E9 comes
    // out as C3 A9.
    const unsigned int c = NextCodePoint(text, pos);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\'':
        out += attribute ? "&apos;" : "'";
        break;
      // An XML parser turns a literal tab or line feed in an attribute into a blank; as a
      // reference it survives.
      case '\t':
        out += attribute ? "&#x9;" : "\t";
        break;
      case '\n':
        out += attribute ? "&#xA;" : "\n";
        break;
      // Escaped in element text too, because parsers read a literal carriage return as a line
      // feed.
      case '\r': out += "&#xD;"; break;
      default:
        if (!IsXmlChar(c)) out += '_';
        else AppendUtf8(out, c);
    }
  }
  return out;
}

// Whether a text is written in XML as it is, in an attribute or as element text: printable
// ASCII without a character XML reserves (no reference to resolve, nothing to escape).
bool IsPlainXml(const std::string& text) {
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up are refused as well, since they may be malformed UTF-8 that Escape has to
    // repair.
    if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') return false;
  }
  return true;
}

std::string StripForScheme(const std::string& link) {
  // Browsers drop tabs and line ends anywhere and C0 controls and blanks at both ends.
  std::string s;
  for (char ch : link)
    if (ch != '\t' && ch != '\n' && ch != '\r') s += ch;
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= 0x20) --b;
  return s.substr(a, b - a);
}

}  // namespace

// Resolves references in a single pass, so "&amp;lt;" becomes "&lt;" and not "<". Whatever is no
// known reference is copied unchanged.
std::string XmlDecodeReferences(const std::string& text) {
  if (text.find('&') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == '&') {
      unsigned int code = 0;
      std::size_t length = 0;
      if (ParseReference(text, pos, code, length)) {
        if (IsXmlChar(code)) AppendUtf8(out, code);
        else out += '_';
        pos += length;
        continue;
      }
    }
    out += text[pos++];
  }
  return out;
}

// Escapes without resolving: "&amp;" becomes "&amp;amp;". It suits text whose references are
// resolved already.
std::string XmlEscapeAttr(const std::string& text) { return Escape(text, true); }

std::string XmlEscapeText(const std::string& text) { return Escape(text, false); }

// Copies valid references as they are written and escapes the pieces between them: "a &#65; & b"
// becomes "a &#65; &amp; b".
std::string XmlAttrKeepReferences(const std::string& text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    unsigned int code = 0;
    std::size_t length = 0;
    if (text[pos] == '&' && ParseReference(text, pos, code, length) && IsXmlChar(code)) {
      out.append(text, pos, length);
      pos += length;
      continue;
    }
    // The search starts one past pos, so an '&' that begins no reference heads its own piece and
    // is escaped there, and the loop always advances.
    std::size_t next = text.find('&', pos + 1);
    if (next == std::string::npos) next = text.size();
    out += Escape(text.substr(pos, next - pos), true);
    pos = next;
  }
  return out;
}

// Takes text with or without references: "A&B" and "A&amp;B" both give "A&amp;B".
std::string XmlAttr(const std::string& text) {
  if (IsPlainXml(text)) return text;
  return Escape(XmlDecodeReferences(text), true);
}

// Rebuilds a comma-separated font list: names are trimmed, empty ones dropped, and those that are
// not plain identifiers put in single quotes. "Arial, 3D Font,, Font'A" gives "Arial, '3D Font',
// 'Font\27 A'". The result is CSS only and still needs escaping for XML.
std::string CssFontFamilies(const std::string& list) {
  auto plain = [](const std::string& name) {
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name)
      if (!std::isalnum(c) && c != ' ' && c != '-' && c != '_') return false;
    return true;
  };
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    const bool last = comma == std::string::npos;
    if (last) comma = list.size();
    std::string name = list.substr(start, comma - start);
    const std::size_t first = name.find_first_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(" \t") - first + 1);
    if (!name.empty()) {
      if (!out.empty()) out += ", ";
      if (plain(name)) {
        out += name;
      } else {
        out += '\'';
        for (unsigned char c : name) {
          if (c == '\'' || c == '\\' || c < 0x20 || c == 0x7F) {
            char escaped[8];
            // The blank after the hex digits ends the CSS escape; without it the A in "\27A" would
            // be read as a third digit.
            std::snprintf(escaped, sizeof escaped, "\\%X ", c);
            out += escaped;
          } else {
            out += static_cast<char>(c);
          }
        }
        out += '\'';
      }
    }
    if (last) break;
    start = comma + 1;
  }
  return out;
}

// The element-text counterpart of XmlAttr: quotes, tabs and line feeds stay as they are.
std::string XmlText(const std::string& text) {
  if (IsPlainXml(text)) return text;
  return Escape(XmlDecodeReferences(text), false);
}

// Accepts relative links and the schemes http, https and mailto. The link must have its references
// resolved: in "a&#58;b" the '#' would be found before any colon and the link taken as relative.
bool IsAcceptedLink(const std::string& decodedLink) {
  const std::string s = StripForScheme(decodedLink);
  const std::size_t end = s.find_first_of(":/?#");
  // A colon belongs to a scheme only when it comes before any '/', '?' or '#', so "docs/a:b" is
  // relative. "C:\x" has the scheme "c" and is refused.
  if (end == std::string::npos || s[end] != ':' || end == 0) return true;  // relative
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return true;
  for (std::size_t i = 1; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return true;  // no scheme: relative
  }
  std::string scheme = s.substr(0, end);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// An empty result alone does not mean a refusal, since an empty link gives the same; the caller
// has to look at accepted.
std::string LinkAttr(const std::string& link, bool& accepted) {
  accepted = true;
  if (link.empty()) return std::string();
  const std::string decoded = XmlDecodeReferences(link);
  if (!IsAcceptedLink(decoded)) {
    accepted = false;
    VerboseMessage("Hyperlink dropped", decoded);
    return std::string();
  }
  // The text is decoded already, so XmlAttr would resolve it a second time and turn a literal
  // "&lt;" in the link into "<".
  return XmlEscapeAttr(decoded);
}

std::string JsonEscape(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    // As a plain char, a UTF-8 byte could be negative where char is signed and be taken for a
    // control character below.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", c);
      out += buffer;
    } else {
      out += ch;
    }
  }
  return out;
}

// An XML comment may not contain "--" or end in "-". A hyphen that follows another or stands last
// is replaced, so "a--b" becomes "a-&#x002D;b".
std::string CommentSafe(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' && ((!out.empty() && out.back() == '-') || i + 1 == text.size())) out += "&#x002D;";
    else out += c;
  }
  return out;
}

OdString ResolveUnicodeEscapes(const OdString& text) {
  const std::wstring& s = text.str();
  if (s.find(L'\\') == std::wstring::npos) return text;
  auto hex = [](wchar_t c, unsigned& v) {
    if (c >= L'0' && c <= L'9') v = static_cast<unsigned>(c - L'0');
    else if (c >= L'a' && c <= L'f') v = static_cast<unsigned>(c - L'a' + 10);
    else if (c >= L'A' && c <= L'F') v = static_cast<unsigned>(c - L'A' + 10);
    else return false;
    return true;
  };
  std::wstring out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == L'\\' && i + 1 < s.size()) {
      // Zero stands for "no escape here"; a real start is at least i + 2.
      std::size_t start = 0;
      if (s[i + 1] == L'u') start = i + 2;
      else if (s[i + 1] == L'U' && i + 2 < s.size() && s[i + 2] == L'+') start = i + 3;
      if (start != 0 && start + 4 <= s.size()) {
        unsigned code = 0, v = 0;
        bool ok = true;
        for (std::size_t k = 0; k < 4 && ok; ++k) {
          ok = hex(s[start + k], v);
          code = code * 16 + v;
        }
        if (ok) {
          // A surrogate pair written as two escapes becomes one character.
          if (code >= 0xD800 && code <= 0xDBFF && start + 4 + 6 <= s.size() && s[start + 4] == L'\\' &&
              s[start + 5] == L'u') {
            unsigned low = 0;
            bool lowOk = true;
            for (std::size_t k = 0; k < 4 && lowOk; ++k) {
              lowOk = hex(s[start + 6 + k], v);
              low = low * 16 + v;
            }
            if (lowOk && low >= 0xDC00 && low <= 0xDFFF) {
              out += static_cast<wchar_t>(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
              i = start + 10;
              continue;
            }
          }
          out += static_cast<wchar_t>(code);
          i = start + 4;
          continue;
        }
      }
    }
    out += s[i++];
  }
  return OdString(std::move(out));
}

std::string MetadataJsonText(const OdString& name) {
  const std::wstring resolved = ResolveUnicodeEscapes(name).str();
  std::wstring json;
  for (wchar_t c : resolved) {
    if (c == L'"') json += L"\\\"";
    else if (c == L'\\') json += L"\\\\";
    else json += c;  // control characters become "\u" escapes below
  }
  return XmlText(ToAsciiString(OdString(std::move(json)), OdString(L"\\u"), OdString()));
}

// Makes a name usable as one part of a path: separators and null characters become underscores,
// and so does each leading dot. "../a.b" first becomes ".._a.b" and then "___a.b". An empty name
// becomes "_".
OdString SafeFileNamePart(const OdString& name) {
  std::wstring s = name.str();
  for (wchar_t& c : s)
    if (c == L'/' || c == L'\\' || c == 0) c = L'_';
  for (wchar_t& c : s) {
    // Stops at the first other character, so the dots inside a name stay.
    if (c != L'.') break;
    c = L'_';
  }
  if (s.empty()) s = L"_";
  return OdString(std::move(s));
}
