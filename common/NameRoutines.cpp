/*
 * Takes file names apart, converts and tests number text, and edits or builds short strings. The
 * OdString and std::string separator searches first hide character escapes with MaskEscapes, which
 * keeps the length, so a position found in the masked copy holds in the original text. GetBaseName
 * builds on that search. The number tests look at characters alone, and ToInt relies on IsDigits
 * before it converts. Apart from the C library's random state, the functions keep nothing between
 * calls.
 */
#include "common/NameRoutines.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <type_traits>

#include "common/TextConversions.h"

namespace {

template <class C>
bool IsHex(C c) {
  // The unsigned form is needed because std::isxdigit has undefined behaviour for negative values
  // other than EOF; the bound of 128 keeps large wide characters out too.
  auto v = static_cast<std::make_unsigned_t<C>>(c);
  return v < 128 && std::isxdigit(static_cast<int>(v));
}

// The text with the backslash of every "\U+" and "\uXXXX" escape hidden, positions unchanged.
template <class Str>
Str MaskEscapes(Str s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '\\') continue;
    bool wide = s[i + 1] == 'U' && i + 2 < s.size() && s[i + 2] == '+';
    bool plain = s[i + 1] == 'u' && i + 5 < s.size() && IsHex(s[i + 2]) && IsHex(s[i + 3]) &&
                 IsHex(s[i + 4]) && IsHex(s[i + 5]);
    if (wide || plain) s[i] = 'U';
  }
  return s;
}

}  // namespace

std::string OdStringToUtf8(const OdString& text) { return WideToUtf8(text.str()); }

OdString GetExtension(const OdString& name) {
  const int n = name.getLength();
  const int d = name.reverseFind(L'.');
  // Up to four characters after the dot count as an extension: "plan.json" has n - d = 9 - 4 = 5
  // and gives "json", while "plan.backup" gives an empty text.
  if (n - d > 5) return OdString();
  OdString ext = name.right(n - d - 1);
  if (!ext.isEmpty() && ext.getAt(ext.getLength() - 1) == L'"') ext = ext.left(ext.getLength() - 1);
  return ext;
}

OdString GetBaseName(const OdString& name) {
  const int n = name.getLength();
  const int d = name.reverseFind(L'.');
  // For "plans/a.dwg" n is 11 and d is 7, so the stem is "plans/a" and the result "a". A name
  // whose extension is longer than four characters gives an empty result.
  OdString stem = (n - d <= 5 && d > 0) ? name.left(d) : OdString();
  int s = FindLastSeparator(stem);
  return s <= 0 ? stem : stem.mid(s + 1);
}

int FindLastSeparator(const OdString& text) {
  std::wstring masked = MaskEscapes(text.str());
  size_t pos = masked.find_last_of(L"/\\");
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int FindLastSeparator(const std::string& text) {
  std::string masked = MaskEscapes(text);
  size_t pos = masked.find_last_of("/\\");
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

const char* FindLastSeparator(const char* text) {
  if (!text) return nullptr;
  const char* slash = std::strrchr(text, '/');
  const char* back = std::strrchr(text, '\\');
  return slash > back ? slash : back;
}

bool DetectSeparator(const OdString& text, char& separator) {
  int slash = text.reverseFind(L'/');
  int back = text.reverseFind(L'\\');
  if (slash < 0 && back < 0) {
    separator = '/';
    return false;
  }
  separator = slash > back ? '/' : '\\';
  return true;
}

// Takes the first separator, while the OdString form takes the last; without one the caller's
// value stays as it was instead of becoming "/".
bool DetectSeparator(const char* text, char& separator) {
  const char* p = text ? std::strpbrk(text, "\\/") : nullptr;
  if (!p) return false;
  separator = *p;
  return true;
}

// Checks the characters and not their order, so "1-2" and "-" pass; a caller has to parse the text
// to know that it is a number.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of(".-0123456789") == std::string::npos;
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

int ToInt(const std::string& text) {
  if (!IsDigits(text)) return 0;
  // std::strtoll stops at its own maximum on overflow, so a digit text too long for it still ends
  // at INT_MAX.
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string FormatInt(int value, int width, char fill) {
  std::ostringstream s;
  if (width > 0) s << std::setw(width) << std::setfill(fill);
  s << value;
  return s.str();
}

std::string ToHex4(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "%04x", static_cast<unsigned>(value));
  return buffer;
}

void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement) {
  if (pattern.empty()) return;
  size_t pos = text.find(pattern);
  while (pos != std::string::npos) {
    text.replace(pos, pattern.size(), replacement);
    // The search goes on behind the inserted text, so a replacement that contains the pattern,
    // such as "a" by "aa", does not loop forever.
    pos = text.find(pattern, pos + replacement.size());
  }
}

int SplitListReverse(OdString text, OdStringArray& pieces, bool upperCase) {
  auto add = [&](OdString piece) {
    if (upperCase) piece.makeUpper();
    pieces.append(piece);
  };
  int pos;
  while ((pos = text.reverseFind(L';')) >= 0) {
    add(text.mid(pos + 1));
    text = text.left(pos);
  }
  // "a;b;c" gives c, b, a. An empty piece after a ";" is kept, an empty one before the first ";"
  // is not.
  if (!text.isEmpty()) add(text);
  return 0;
}

bool ListContains(const std::list<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}
bool ListContains(const std::list<double>& list, double value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}
bool ListContains(const std::list<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::string RemoveWhitespace(std::string& text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
             text.end());
  return text;
}

int RemoveWhitespace(char* text) {
  if (!text) return 0;
  char* out = text;
  for (const char* in = text; *in; ++in)
    if (*in != ' ') *out++ = *in;
  *out = '\0';
  return static_cast<int>(out - text);
}

char RandomAlnum() { return RandomCharacterSet[std::rand() % 36]; }
char RandomLetter() { return RandomCharacterSet[std::rand() % 26]; }
std::string RandomString(int length, bool withDigits) {
  std::string out;
  for (int i = 0; i < length; ++i) out += withDigits ? RandomAlnum() : RandomLetter();
  return out;
}

OdString EscapeFileNamePart(const OdString& name) {
  std::string out;
  const std::wstring& text = name.str();
  auto hex4 = [](unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof(buffer), "%04X", value & 0xFFFFu);
    return std::string(buffer);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned ch = static_cast<unsigned>(text[i]);
    // "_u" starts an escape, so a "_" before "u" is escaped itself: different names never give
    // the same file name.
    const bool escapeStart = ch == '_' && i + 1 < text.size() && text[i + 1] == L'u';
    const bool unsafe = ch < 32 || ch >= 127 || ch == '/' || ch == '\\' || ch == ':' || ch == '<' || ch == '>' || (i == 0 && ch == '.') || escapeStart;
    if (!unsafe) {
      out += static_cast<char>(ch);
    } else if (ch > 0xFFFF) {
      // Characters beyond the basic plane are written as their two UTF-16 halves.
      const unsigned v = ch - 0x10000;
      // U+1F600 gives v = 0xF600, so the halves are 0xD83D and 0xDE00 and the text is
      // "_uD83D_uDE00".
      out += "_u" + hex4(0xD800 + (v >> 10)) + "_u" + hex4(0xDC00 + (v & 0x3FF));
    } else {
      out += "_u" + hex4(ch);
    }
  }
  // A name too long for a file name is cut and told apart from others by a hash of the whole.
  constexpr size_t kLongestPart = 120, kKeptPart = 100;
  if (out.size() > kLongestPart) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a of the escaped name
    for (unsigned char c : out) hash = (hash ^ c) * 1099511628211ull;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    // 100 + 2 + 16 characters make 118, which stays within the limit of 120.
    out = out.substr(0, kKeptPart) + "_h" + digits;
  }
  return OdString(out.c_str());
}
