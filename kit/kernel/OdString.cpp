/*
 * Implements the kit's wide string as a layer over std::wstring with int positions, turning npos
 * into -1. Null text and positions out of range are met by substituting, clamping or doing
 * nothing, so callers need not test them first. Changes happen in place; trims and case changes
 * return the string itself for chaining, while replace and remove return a count, and insert and
 * deleteChars the new length. Comparison without case and the case changes share the
 * single-character mapping.
 */
#include "kit/kernel/OdString.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <vector>

#include "kit/kernel/OdAnsiString.h"
#include "kit/kernel/OdCharMapper.h"

const OdString OdString::kEmpty;

namespace {

// Case mapping uses the built-in C.UTF-8 locale so that it neither depends on nor disturbs the
// locale the program chose for itself.
locale_t caseLocale() {
  // Made once, on first use. It is null where the system lacks C.UTF-8, and characters from 128 up
  // then map to themselves.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

bool isSpace(OdChar c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// wcschr also matches the zero that ends the set, so an embedded zero character counts as a member
// of every non-null set.
bool inSet(OdChar c, const OdChar* set) { return set && std::wcschr(set, c) != nullptr; }

}  // namespace

OdChar odToUpper(OdChar ch) {
  if (ch < 128) return (ch >= L'a' && ch <= L'z') ? ch - 32 : ch;
  locale_t loc = caseLocale();
  return loc ? static_cast<OdChar>(towupper_l(static_cast<wint_t>(ch), loc)) : ch;
}

OdChar odToLower(OdChar ch) {
  if (ch < 128) return (ch >= L'A' && ch <= L'Z') ? ch + 32 : ch;
  locale_t loc = caseLocale();
  return loc ? static_cast<OdChar>(towlower_l(static_cast<wint_t>(ch), loc)) : ch;
}

OdString::OdString(const OdChar* source) : m_s(source ? source : L"") {}

OdString::OdString(const OdChar* source, int length) {
  // Takes exactly length characters, zeros included, so source needs no terminator but must hold
  // that many.
  if (source && length > 0) m_s.assign(source, static_cast<size_t>(length));
}

OdString::OdString(OdChar ch, int repeat) : m_s(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}

OdString::OdString(const char* source) {
  if (!source) return;
  size_t n = std::strlen(source);
  m_s.resize(n);
  // Without the cast, a byte such as 0xE9 would widen to -23 instead of 233 where char is signed.
  for (size_t i = 0; i < n; ++i) m_s[i] = static_cast<unsigned char>(source[i]);
}

OdString::OdString(const std::string& source) {
  m_s.resize(source.size());
  for (size_t i = 0; i < source.size(); ++i) m_s[i] = static_cast<unsigned char>(source[i]);
}

OdString::OdString(const char* source, OdCodePageId codePage) {
  if (source) *this = OdCharMapper::toWide(source, std::strlen(source), codePage);
}

OdString::OdString(const OdAnsiString& source) : OdString(source.str()) {}

OdString& OdString::operator=(const OdChar* source) {
  m_s = source ? source : L"";
  return *this;
}

OdString& OdString::operator=(const char* source) { return *this = OdString(source); }

OdString& OdString::operator=(OdChar ch) {
  m_s.assign(1, ch);
  return *this;
}

OdChar OdString::getAt(int index) const {
  return index >= 0 && index < getLength() ? m_s[static_cast<size_t>(index)] : 0;
}

void OdString::setAt(int index, OdChar ch) {
  if (index >= 0 && index < getLength()) m_s[static_cast<size_t>(index)] = ch;
}

OdString& OdString::operator+=(const OdChar* s) {
  if (s) m_s += s;
  return *this;
}

OdString& OdString::operator+=(const char* s) { return *this += OdString(s); }

int OdString::compare(const OdChar* other) const { return m_s.compare(other ? other : L""); }

// Compares the lower-case forms, which also sets the order: "A_" comes before "AB" because '_'
// (95) is below 'b' (98), though compare() puts it after, 'B' being 66. The closing zero makes a
// shorter string sort before a longer one that begins with it.
int OdString::iCompare(const OdChar* other) const {
  if (!other) other = L"";
  const OdChar* a = m_s.c_str();
  for (;; ++a, ++other) {
    // Equal characters need no case mapping (the common case of names compared for equality).
    if (*a == *other) {
      if (*a == 0) return 0;
      continue;
    }
    OdChar ca = odToLower(*a), cb = odToLower(*other);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

int OdString::find(OdChar ch, int start) const {
  if (start < 0) start = 0;
  size_t p = m_s.find(ch, static_cast<size_t>(start));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int OdString::find(const OdChar* sub, int start) const {
  if (start < 0) start = 0;
  if (!sub) return -1;
  size_t p = m_s.find(sub, static_cast<size_t>(start));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int OdString::reverseFind(OdChar ch) const {
  size_t p = m_s.rfind(ch);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

// start is the last position looked at: in "a/b/c", a search for '/' from 2 gives 1 and from 3
// gives 3.
int OdString::reverseFind(OdChar ch, int start) const {
  if (start < 0) return -1;
  size_t p = m_s.rfind(ch, static_cast<size_t>(start));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int OdString::findOneOf(const OdChar* charSet) const {
  if (!charSet) return -1;
  size_t p = m_s.find_first_of(charSet);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

OdString OdString::left(int count) const {
  if (count <= 0) return OdString();
  return OdString(m_s.substr(0, static_cast<size_t>(count)));
}

OdString OdString::right(int count) const {
  if (count <= 0) return OdString();
  // Also keeps the subtraction below from wrapping when count exceeds the length.
  if (count >= getLength()) return *this;
  return OdString(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

OdString OdString::mid(int start) const { return mid(start, getLength()); }

// A negative start moves to 0 without shortening count, so mid(-2, 3) of "abcde" is "abc"; a count
// past the end is cut by substr.
OdString OdString::mid(int start, int count) const {
  if (start < 0) start = 0;
  if (start >= getLength() || count <= 0) return OdString();
  return OdString(m_s.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

// A null set gives an empty string, whereas spanExcluding() gives the whole string for one.
OdString OdString::spanIncluding(const OdChar* charSet) const {
  size_t p = charSet ? m_s.find_first_not_of(charSet) : 0;
  return left(p == std::wstring::npos ? getLength() : static_cast<int>(p));
}

OdString OdString::spanExcluding(const OdChar* charSet) const {
  int p = findOneOf(charSet);
  return p < 0 ? *this : left(p);
}

int OdString::replace(OdChar oldChar, OdChar newChar) {
  int n = 0;
  for (auto& c : m_s)
    if (c == oldChar) { c = newChar; ++n; }
  return n;
}

int OdString::replace(const OdChar* oldText, const OdChar* newText) {
  // Empty old text would match at pos without ever moving it on, and the loop below would not end.
  if (!oldText || !*oldText) return 0;
  if (!newText) newText = L"";
  const size_t oldLen = std::wcslen(oldText), newLen = std::wcslen(newText);
  int n = 0;
  std::wstring out;
  size_t pos = 0;
  // Searches the source, not the text being built, so inserted text is not matched again: "a" to
  // "aa" turns "aba" into "aabaa" with two replacements. Matches do not overlap.
  for (size_t hit; (hit = m_s.find(oldText, pos)) != std::wstring::npos; pos = hit + oldLen, ++n) {
    out.append(m_s, pos, hit - pos);
    out.append(newText, newLen);
  }
  // m_s stays untouched until here, so oldText and newText may point into this string.
  if (n) {
    out.append(m_s, pos, std::wstring::npos);
    m_s.swap(out);
  }
  return n;
}

int OdString::remove(OdChar ch) {
  size_t before = m_s.size();
  m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
  return static_cast<int>(before - m_s.size());
}

int OdString::insert(int index, OdChar ch) {
  // An index past the end appends and a negative one prepends; deleteChars() ignores such an index
  // instead.
  index = std::clamp(index, 0, getLength());
  m_s.insert(static_cast<size_t>(index), 1, ch);
  return getLength();
}

int OdString::insert(int index, const OdChar* text) {
  index = std::clamp(index, 0, getLength());
  if (text) m_s.insert(static_cast<size_t>(index), text);
  return getLength();
}

int OdString::deleteChars(int index, int count) {
  if (index >= 0 && index < getLength() && count > 0) m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return getLength();
}

OdString& OdString::trimLeft() {
  size_t i = 0;
  while (i < m_s.size() && isSpace(m_s[i])) ++i;
  m_s.erase(0, i);
  return *this;
}

OdString& OdString::trimLeft(OdChar ch) {
  size_t i = 0;
  while (i < m_s.size() && m_s[i] == ch) ++i;
  m_s.erase(0, i);
  return *this;
}

OdString& OdString::trimLeft(const OdChar* charSet) {
  size_t i = 0;
  while (i < m_s.size() && inSet(m_s[i], charSet)) ++i;
  m_s.erase(0, i);
  return *this;
}

OdString& OdString::trimRight() {
  while (!m_s.empty() && isSpace(m_s.back())) m_s.pop_back();
  return *this;
}

OdString& OdString::trimRight(OdChar ch) {
  while (!m_s.empty() && m_s.back() == ch) m_s.pop_back();
  return *this;
}

OdString& OdString::trimRight(const OdChar* charSet) {
  while (!m_s.empty() && inSet(m_s.back(), charSet)) m_s.pop_back();
  return *this;
}

OdString& OdString::makeUpper() {
  for (auto& c : m_s) c = odToUpper(c);
  return *this;
}

OdString& OdString::makeLower() {
  for (auto& c : m_s) c = odToLower(c);
  return *this;
}

OdString& OdString::makeReverse() {
  std::reverse(m_s.begin(), m_s.end());
  return *this;
}

OdString& OdString::format(const OdChar* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  formatV(fmt, args);
  va_end(args);
  return *this;
}

OdString& OdString::formatV(const OdChar* fmt, va_list args) {
  // The old text is gone before formatting begins, so neither fmt nor an argument may point into
  // this string.
  m_s.clear();
  if (!fmt) return *this;
  std::vector<OdChar> buf(256);
  for (;;) {
    // vswprintf uses up the list it is given, so each attempt needs its own copy.
    va_list copy;
    va_copy(copy, args);
    int n = std::vswprintf(buf.data(), buf.size(), fmt, copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) < buf.size()) {
      m_s.assign(buf.data(), static_cast<size_t>(n));
      return *this;
    }
    // vswprintf reports neither the needed size nor the difference between "too small" and a
    // bad conversion, so grow up to a sane limit and give up after it.
    if (buf.size() >= (1u << 24)) return *this;
    // Sizes go 256, 1024, 4096 and so on up to 16777216; a failure at that size leaves the string
    // empty, as does a bad conversion, which runs through every size first.
    buf.resize(buf.size() * 4);
  }
}
