/*
 * Implements a byte string on top of std::string, with int positions and counts. Searches return
 * -1 when nothing is found, and ranges reaching past the end are cut short. left(), right() and
 * mid() return copies, while replacing, trimming, case changes and formatting alter the string
 * itself. Positions count bytes, not characters of a multi-byte code page.
 */
#include "kit/kernel/OdAnsiString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdString.h"

OdAnsiString::OdAnsiString(const OdString& source) {
  const std::wstring& w = source.str();
  m_s.resize(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    OdChar c = w[i];
    // Values up to 0xFF keep their number as one byte: U+00E9 becomes 0xE9, while U+20AC becomes a
    // question mark.
    m_s[i] = (c >= 0 && c <= 0xFF) ? static_cast<char>(static_cast<unsigned char>(c)) : '?';
  }
}

OdAnsiString::OdAnsiString(const OdString& source, OdCodePageId codePage)
    : m_s(OdCharMapper::fromWide(source, codePage)) {}

int OdAnsiString::iCompare(const char* other) const { return strcasecmp(m_s.c_str(), other ? other : ""); }

int OdAnsiString::find(char ch, int start) const {
  if (start < 0) start = 0;
  size_t p = m_s.find(ch, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int OdAnsiString::find(const char* sub, int start) const {
  if (start < 0) start = 0;
  if (!sub) return -1;
  // An empty sub matches at start itself, provided start is not past the end.
  size_t p = m_s.find(sub, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int OdAnsiString::reverseFind(char ch) const {
  size_t p = m_s.rfind(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

OdAnsiString OdAnsiString::left(int count) const {
  return count <= 0 ? OdAnsiString() : OdAnsiString(m_s.substr(0, static_cast<size_t>(count)));
}

OdAnsiString OdAnsiString::right(int count) const {
  if (count <= 0) return OdAnsiString();
  // Without this test the unsigned subtraction below would wrap around for a count above the
  // length.
  if (count >= getLength()) return *this;
  return OdAnsiString(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

OdAnsiString OdAnsiString::mid(int start) const { return mid(start, getLength()); }

OdAnsiString OdAnsiString::mid(int start, int count) const {
  if (start < 0) start = 0;
  // substr() throws for a start past the end, hence the early return. On abcdef, mid(4, 10) gives
  // ef.
  if (start >= getLength() || count <= 0) return OdAnsiString();
  return OdAnsiString(m_s.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

int OdAnsiString::replace(char oldChar, char newChar) {
  int n = 0;
  for (auto& c : m_s)
    if (c == oldChar) { c = newChar; ++n; }
  return n;
}

int OdAnsiString::replace(const char* oldText, const char* newText) {
  // An empty search text would match without ever advancing the loop.
  if (!oldText || !*oldText) return 0;
  if (!newText) newText = "";
  const size_t oldLen = std::strlen(oldText);
  int n = 0;
  std::string out;
  size_t pos = 0;
  // Matches are taken left to right and inserted text is not searched again: replacing aa by a in
  // aaaa gives aa and returns 2.
  for (size_t hit; (hit = m_s.find(oldText, pos)) != std::string::npos; pos = hit + oldLen, ++n) {
    out.append(m_s, pos, hit - pos);
    out.append(newText);
  }
  if (n) {
    out.append(m_s, pos, std::string::npos);
    m_s.swap(out);
  }
  return n;
}

OdAnsiString& OdAnsiString::trimLeft() {
  size_t i = 0;
  while (i < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[i]))) ++i;
  m_s.erase(0, i);
  return *this;
}

OdAnsiString& OdAnsiString::trimRight() {
  while (!m_s.empty() && std::isspace(static_cast<unsigned char>(m_s.back()))) m_s.pop_back();
  return *this;
}

OdAnsiString& OdAnsiString::makeUpper() {
  // The unsigned cast is needed because toupper() is undefined for negative values other than EOF.
  for (auto& c : m_s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return *this;
}

OdAnsiString& OdAnsiString::makeLower() {
  for (auto& c : m_s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *this;
}

OdAnsiString& OdAnsiString::format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  formatV(fmt, args);
  va_end(args);
  return *this;
}

OdAnsiString& OdAnsiString::formatV(const char* fmt, va_list args) {
  // Emptied before the arguments are read, so neither fmt nor an argument may point into this
  // string.
  m_s.clear();
  if (!fmt) return *this;
  va_list copy;
  // The measuring call uses up its argument list, so it gets a copy and args remains for the
  // writing call.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  // An encoding error or empty output leaves the string empty.
  if (n <= 0) return *this;
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), fmt, args);
  m_s.assign(buf.data(), static_cast<size_t>(n));
  return *this;
}
