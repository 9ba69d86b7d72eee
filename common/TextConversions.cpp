#include "common/TextConversions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "log/Messages.h"
#include "kit/kernel/OdAnsiString.h"
#include "kit/kernel/OdCharMapper.h"

bool DrawingCodePageIsWide = false;

namespace {

bool IsHexDigit(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

void AppendEscape(std::string& out, const std::string& prefix, unsigned code, const std::string& suffix) {
  char digits[8];
  std::snprintf(digits, sizeof(digits), "%04X", code & 0xFFFFu);
  out += prefix;
  out += digits;
  out += suffix;
}

// With the reference prefix: "\U" or "\u" (the marker) plus four hex digits already in the text
// become prefix + digits + suffix.
void RewriteEscapes(std::string& text, const std::string& marker, const std::string& prefix,
                    const std::string& suffix) {
  size_t pos = text.find(marker);
  while (pos != std::string::npos) {
    if (pos + 6 > text.size()) break;  // too short for four digits: the pass ends here
    bool hex = true;
    for (size_t i = pos + 2; i < pos + 6; ++i) hex = hex && IsHexDigit(static_cast<unsigned char>(text[i]));
    if (hex) {
      std::string replacement = prefix + text.substr(pos + 2, 4) + suffix;
      text.replace(pos, 6, replacement);
      pos = text.find(marker, pos);
    } else {
      pos = text.find(marker, pos + 6);
    }
  }
}

// Narrow bytes to wide text: decoded as UTF-8 when they are UTF-8, else byte by byte.
OdString BytesToWide(const std::string& bytes) {
  if (OdCharMapper::isValidUtf8(bytes.data(), bytes.size())) return OdCharMapper::utf8ToWide(bytes);
  return OdString(bytes);
}

// Whether the characters are the bytes of UTF-8 text with at least one byte above ASCII: the
// form that narrow UTF-8 takes when widened byte by byte.
bool IsUtf8BytesAsChars(const std::wstring& text) {
  bool high = false;
  std::string bytes;
  bytes.reserve(text.size());
  for (wchar_t c : text) {
    if (c < 0 || c > 0xFF) return false;
    if (c >= 0x80) high = true;
    bytes += static_cast<char>(static_cast<unsigned char>(c));
  }
  return high && OdCharMapper::isValidUtf8(bytes.data(), bytes.size());
}

std::string Narrow(const OdString& s) { return OdAnsiString(s).str(); }

// The replacement of a Latin letter given the second byte of its UTF-8 form (0x80..0xBF);
// null when the letter has none.
const char* AccentReplacement(unsigned follower) {
  static const char* const table[64] = {
      "A", "A", "A", "A", "A", "A", "AE", "C",   // 80-87
      "E", "E", "E", "E", "I", "I", "I", "I",    // 88-8F
      "D", "N", "O", "O", "O", "O", "O", nullptr,  // 90-97
      "O", "U", "U", "U", "U", "Y", "P", "ss",   // 98-9F
      "a", "a", "a", "a", "a", "a", "ae", "c",   // A0-A7
      "e", "e", "e", "e", "i", "i", "i", "i",    // A8-AF
      "d", "n", "o", "o", "o", "o", "o", nullptr,  // B0-B7
      "o", "u", "u", "u", "u", "y", "p", "y",    // B8-BF
  };
  if (follower < 0x80 || follower > 0xBF) return nullptr;
  return table[follower - 0x80];
}

}  // namespace

std::string ToAsciiString(const OdString& text, const OdString& prefix, const OdString& suffix, bool extended) {
  const int bound = extended ? 255 : 127;
  const std::wstring& source = text.str();
  // Most texts are plain ASCII: they are copied as they are (written in place, without a check of
  // room per character), and the escape texts are only made when a character needs one.
  std::string out(source.size(), '\0');
  size_t i = 0;
  for (; i < source.size(); ++i) {
    const int32_t code = static_cast<int32_t>(source[i]);
    if (code < 32 || code > bound) break;
    out[i] = static_cast<char>(code);
  }
  out.resize(i);
  std::string pre, suf;
  bool texts = false;
  auto escapeTexts = [&]() {
    if (texts) return;
    pre = Narrow(prefix);
    suf = Narrow(suffix);
    texts = true;
  };
  for (; i < source.size(); ++i) {
    int32_t code = static_cast<int32_t>(source[i]);
    if (code >= 32 && code <= bound) {
      out += static_cast<char>(code);
      continue;
    }
    escapeTexts();
    if (code > 0xFFFF && code <= 0x10FFFF) {
      unsigned v = static_cast<unsigned>(code) - 0x10000;
      AppendEscape(out, pre, 0xD800 + (v >> 10), suf);
      AppendEscape(out, pre, 0xDC00 + (v & 0x3FF), suf);
    } else if (code < 0 || code > 0x10FFFF) {
      AppendEscape(out, pre, 0xFFFD, suf);  // not a character: the replacement character
    } else {
      AppendEscape(out, pre, static_cast<unsigned>(code), suf);
    }
  }
  // An ASCII character above 127 cannot occur unless extended; with extended the bytes
  // 128..255 stand for themselves.
  if (out.find('\\') != std::string::npos && prefix.iCompare(L"&#x") == 0) {
    escapeTexts();
    RewriteEscapes(out, "\\U", pre, suf);
    RewriteEscapes(out, "\\u", pre, suf);
  }
  return out;
}

OdString DecodeUnicodeEscapes(OdString text) {
  text.replace(L"\\U+", L"\\u");
  std::wstring& s = text.str();
  if (s.find(L"\\u") == std::wstring::npos) {
    // Characters 0..255 are taken as bytes; text with larger characters is already decoded.
    for (wchar_t c : s)
      if (c < 0 || c > 0xFF) return text;
    return BytesToWide(Narrow(text));
  }
  size_t pos = s.find(L"\\u");
  while (pos != std::wstring::npos) {
    bool hex = pos + 6 <= s.size();
    for (size_t i = pos + 2; hex && i < pos + 6; ++i) hex = s[i] < 128 && IsHexDigit(s[i]);
    if (!hex) {
      pos = s.find(L"\\u", pos + 6 <= s.size() ? pos + 6 : s.size());
      continue;
    }
    unsigned code = 0;
    for (size_t i = pos + 2; i < pos + 6; ++i) code = code * 16 + static_cast<unsigned>(HexValue(s[i]));
    size_t length = 6;
    // A surrogate pair written as two escapes is one character.
    if (code >= 0xD800 && code <= 0xDBFF && pos + 12 <= s.size() && s[pos + 6] == L'\\' &&
        s[pos + 7] == L'u') {
      bool lowHex = true;
      unsigned low = 0;
      for (size_t i = pos + 8; i < pos + 12; ++i) {
        lowHex = lowHex && s[i] < 128 && IsHexDigit(s[i]);
        if (lowHex) low = low * 16 + static_cast<unsigned>(HexValue(s[i]));
      }
      if (lowHex && low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        length = 12;
      }
    }
    s.replace(pos, length, 1, static_cast<wchar_t>(code));
    // Go on after the decoded character, so that a decoded backslash never starts an escape.
    pos = s.find(L"\\u", pos + 1);
  }
  return text;
}

OdString DecodeUnicodeEscapes(const std::string& text) {
  if (text.find("\\u") == std::string::npos && text.find("\\U+") == std::string::npos)
    return BytesToWide(text);
  return DecodeUnicodeEscapes(OdString(text));
}

std::string DecodeToUtf8(OdString name) {
  OdString decoded = DecodeUnicodeEscapes(ToAsciiString(name, L"\\u", OdString()));
  if (IsUtf8BytesAsChars(decoded.str())) return Narrow(decoded);
  return WideToUtf8(decoded.str());
}

void DecodeInPlace(OdString& name) { name = OdString(DecodeToUtf8(name)); }

std::string ToStdString(OdString text) { return ToAsciiString(text, L"\\u", OdString()); }
std::string ToStdString2(OdString text) { return ToStdString(text); }

void WideToUtf8(std::string& out, const std::wstring& text) {
  // A text in ASCII (as most names are) is its own UTF-8.
  if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; })) {
    out.assign(text.begin(), text.end());
    return;
  }
  out.clear();
  // The kit's encoder does the work; a value that is no character becomes "?".
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    bool bad = false;
    if (i < text.size()) {
      int32_t c = static_cast<int32_t>(text[i]);
      bad = c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF);
    }
    if (i == text.size() || bad) {
      out += OdCharMapper::wideToUtf8(text.data() + start, i - start);
      if (bad) out += '?';
      start = i + 1;
    }
  }
}

std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  WideToUtf8(out, text);
  return out;
}

std::string Utf8ToLatin1(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      unsigned char next = static_cast<unsigned char>(text[++i]);
      out += static_cast<char>(c == 0xC2 ? next : static_cast<unsigned char>(next + 0x40));
    }
  }
  return out;
}

std::string NormalizeHighBytes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 || i + 1 >= text.size()) {
      out += static_cast<char>(c);
      continue;
    }
    unsigned char next = static_cast<unsigned char>(text[++i]);
    if (c <= 0xBF) {
      out += static_cast<char>(0xC2);
      out += static_cast<char>(next);
      WriteStdoutLine("c2: " + std::string(1, static_cast<char>(next)) + " ==> " + std::to_string(next));
    } else {
      out += static_cast<char>(0xC3);
      out += static_cast<char>(next);
      WriteStdoutLine("c3: " + std::string(1, static_cast<char>(next)) + " ==> " + std::to_string(next - 64));
    }
  }
  return out;
}

OdString Utf8ToOdString(const std::string& text) {
  return OdCharMapper::utf8ToWide(text.c_str(), std::strlen(text.c_str()));
}

bool RemoveAccents(OdString& text) {
  std::wstring& s = text.str();
  std::wstring out;
  bool changed = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 0xC3 && i + 1 < s.size()) {
      const char* r = AccentReplacement(static_cast<unsigned>(s[i + 1]));
      if (r) {
        for (const char* p = r; *p; ++p) out += static_cast<wchar_t>(*p);
        ++i;
        changed = true;
        continue;
      }
    }
    out += s[i];
  }
  if (changed) s = out;
  return changed;
}

bool RemoveAccents(std::string& text) {
  std::string out;
  bool changed = false;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    const char* r = c >= 0xC0 && c != 0xD7 && c != 0xF7 ? AccentReplacement(c - 0x40u) : nullptr;
    if (r) {
      out += r;
      changed = true;
    } else {
      out += ch;
    }
  }
  if (changed) text = out;
  return changed;
}

bool stripScript(OdString& text) {
  TraceScope trace("stripScript");
  if (text.isEmpty()) return false;
  int lt = text.find(L'<');
  if (lt < 0) return false;
  text = text.left(lt);
  return true;
}

std::string EscapeUtf8Bytes(OdString text, OdString prefix) {
  std::string utf8 = WideToUtf8(text.str());
  std::string pre = Narrow(prefix);
  std::string out;
  for (char ch : utf8) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      char digits[4];
      std::snprintf(digits, sizeof(digits), "%02x", c);
      out += pre;
      out += digits;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string ToUtf16Hex(const std::string& text) {
  std::string out;
  for (char ch : text) {
    char digits[4];
    std::snprintf(digits, sizeof(digits), "%02X", static_cast<unsigned char>(ch));
    out += "00";
    out += digits;
  }
  return out;
}

std::string WideToAnsi(const std::wstring& text) { return OdAnsiString(OdString(text)).str(); }

std::string UrlEncode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool HasWideChars(const OdString& text) {
  for (wchar_t c : text.str())
    if (static_cast<int32_t>(c) >= 256) return true;
  return DrawingCodePageIsWide;
}
