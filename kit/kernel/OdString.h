// OdString: the kit's wide string (32-bit characters, value semantics).
//
// Narrow text given without a code page goes through the kit's default conversion, which keeps
// every byte 0..255 as the character of the same value (and back). UTF-8 bytes therefore survive
// a round trip through OdString unchanged; OdCharMapper decodes real UTF-8 and code pages.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

#include "kit/kernel/OdCodePage.h"
#include "kit/kernel/OdaCommon.h"

class OdAnsiString;

class OdString {
 public:
  static const OdString kEmpty;

  OdString() = default;
  OdString(const OdString&) = default;
  OdString(OdString&&) noexcept = default;
  OdString(const OdChar* source);
  OdString(const OdChar* source, int length);
  OdString(OdChar ch, int repeat = 1);
  OdString(const char* source);                     // default (byte-preserving) conversion
  OdString(const char* source, OdCodePageId codePage);
  OdString(const std::string& source);              // default (byte-preserving) conversion
  OdString(const std::wstring& source) : m_s(source) {}
  OdString(std::wstring&& source) noexcept : m_s(std::move(source)) {}
  OdString(const OdAnsiString& source);             // default (byte-preserving) conversion

  OdString& operator=(const OdString&) = default;
  OdString& operator=(OdString&&) noexcept = default;
  OdString& operator=(const OdChar* source);
  OdString& operator=(const char* source);
  OdString& operator=(OdChar ch);

  int getLength() const { return static_cast<int>(m_s.size()); }
  bool isEmpty() const { return m_s.empty(); }
  void empty() { m_s.clear(); }
  const OdChar* c_str() const { return m_s.c_str(); }
  operator const OdChar*() const { return m_s.c_str(); }
  const std::wstring& str() const { return m_s; }
  std::wstring& str() { return m_s; }

  OdChar getAt(int index) const;  // 0 past the end
  void setAt(int index, OdChar ch);
  OdChar operator[](int index) const { return getAt(index); }

  OdString& operator+=(const OdString& s) { m_s += s.m_s; return *this; }
  OdString& operator+=(const OdChar* s);
  OdString& operator+=(OdChar ch) { m_s += ch; return *this; }
  OdString& operator+=(const char* s);

  int compare(const OdChar* other) const;
  int compare(const OdString& other) const { return m_s.compare(other.m_s); }
  int compare(const char* other) const { return compare(OdString(other)); }
  // Comparison without regard to case (full Unicode simple case folding).
  int iCompare(const OdChar* other) const;
  int iCompare(const OdString& other) const { return iCompare(other.c_str()); }
  int iCompare(const char* other) const { return iCompare(OdString(other)); }
  int collate(const OdString& other) const { return compare(other); }

  // Positions are 0-based; -1 means "not found".
  int find(OdChar ch, int start = 0) const;
  int find(const OdChar* sub, int start = 0) const;
  int find(const OdString& sub, int start = 0) const { return find(sub.c_str(), start); }
  int reverseFind(OdChar ch) const;
  int reverseFind(OdChar ch, int start) const;  // searches from start towards the beginning
  int findOneOf(const OdChar* charSet) const;

  OdString left(int count) const;
  OdString right(int count) const;
  OdString mid(int start) const;
  OdString mid(int start, int count) const;
  OdString spanIncluding(const OdChar* charSet) const;
  OdString spanExcluding(const OdChar* charSet) const;

  // Replaces every occurrence; returns how many were replaced.
  int replace(OdChar oldChar, OdChar newChar);
  int replace(const OdChar* oldText, const OdChar* newText);
  int replace(const OdString& oldText, const OdString& newText) {
    return replace(oldText.c_str(), newText.c_str());
  }
  int remove(OdChar ch);
  int insert(int index, OdChar ch);
  int insert(int index, const OdChar* text);
  int deleteChars(int index, int count = 1);

  // Trimming removes white space (iswspace), a given character or any of a set.
  OdString& trimLeft();
  OdString& trimLeft(OdChar ch);
  OdString& trimLeft(const OdChar* charSet);
  OdString& trimRight();
  OdString& trimRight(OdChar ch);
  OdString& trimRight(const OdChar* charSet);
  OdString& trim() { return trimLeft().trimRight(); }

  // Case changes cover every script with simple case mapping (Latin, Greek, Cyrillic, ...).
  OdString& makeUpper();
  OdString& makeLower();
  OdString& makeReverse();

  // printf-style formatting; "%ls" takes a wide string, "%s" a narrow one.
  OdString& format(const OdChar* fmt, ...);
  OdString& formatV(const OdChar* fmt, va_list args);

  friend OdString operator+(const OdString& a, const OdString& b) { return OdString(a.m_s + b.m_s); }
  friend OdString operator+(const OdString& a, const OdChar* b) { OdString r(a); r += b; return r; }
  friend OdString operator+(const OdChar* a, const OdString& b) { OdString r(a); r += b; return r; }
  friend OdString operator+(const OdString& a, OdChar b) { OdString r(a); r += b; return r; }
  friend OdString operator+(const OdString& a, const char* b) { OdString r(a); r += b; return r; }

  friend bool operator==(const OdString& a, const OdString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const OdString& a, const OdChar* b) { return a.compare(b) == 0; }
  friend bool operator==(const OdString& a, const char* b) { return a.compare(b) == 0; }
  friend bool operator!=(const OdString& a, const OdString& b) { return !(a == b); }
  friend bool operator!=(const OdString& a, const OdChar* b) { return !(a == b); }
  friend bool operator!=(const OdString& a, const char* b) { return !(a == b); }
  friend bool operator<(const OdString& a, const OdString& b) { return a.m_s < b.m_s; }
  friend bool operator>(const OdString& a, const OdString& b) { return a.m_s > b.m_s; }

 private:
  std::wstring m_s;
};

// Case mapping of single characters, independent of the process locale.
OdChar odToUpper(OdChar ch);
OdChar odToLower(OdChar ch);

template <>
struct std::hash<OdString> {
  size_t operator()(const OdString& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};

#define OD_T(x) L##x
