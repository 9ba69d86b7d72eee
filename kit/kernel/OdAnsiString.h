// OdAnsiString: the kit's narrow (8-bit) string.
//
// Built from an OdString by the default conversion, which keeps characters 0..255 as bytes of
// the same value; a character above 255 becomes '?'. A code page can be named instead.
#pragma once

#include <cstdarg>
#include <string>

#include "kit/kernel/OdCodePage.h"
#include "kit/kernel/OdaCommon.h"

// Wraps a std::string, m_s, behind an interface whose lengths and indexes are int. The members
// defined here tolerate bad input: a null pointer counts as empty text, and an index outside the
// string reads as a zero character or writes nothing. The length comes from m_s and not from a
// terminator, so zero bytes can sit inside the text. The appending operators change the string in
// place and return it, so calls can be chained.
class OdString;

class OdAnsiString {
 public:
  OdAnsiString() = default;
  OdAnsiString(const char* source) : m_s(source ? source : "") {}
  // Copies exactly length bytes, zero bytes included, so source must hold at least that many and
  // length must not be negative.
  OdAnsiString(const char* source, int length) : m_s(source ? std::string(source, length) : "") {}
  OdAnsiString(const std::string& source) : m_s(source) {}
  OdAnsiString(std::string&& source) noexcept : m_s(std::move(source)) {}
  OdAnsiString(char ch, int repeat) : m_s(repeat > 0 ? repeat : 0, ch) {}
  OdAnsiString(const OdString& source);
  OdAnsiString(const OdString& source, OdCodePageId codePage);

  int getLength() const { return static_cast<int>(m_s.size()); }
  int getLengthA() const { return getLength(); }
  bool isEmpty() const { return m_s.empty(); }
  void empty() { m_s.clear(); }
  const char* c_str() const { return m_s.c_str(); }
  // The pointer leads into m_s, so it holds only until the string is next changed or destroyed.
  operator const char*() const { return m_s.c_str(); }
  const std::string& str() const { return m_s; }
  std::string& str() { return m_s; }
  char getAt(int index) const {
    return index >= 0 && index < getLength() ? m_s[static_cast<size_t>(index)] : '\0';
  }
  void setAt(int index, char ch) {
    if (index >= 0 && index < getLength()) m_s[static_cast<size_t>(index)] = ch;
  }

  OdAnsiString& operator+=(const OdAnsiString& s) { m_s += s.m_s; return *this; }
  OdAnsiString& operator+=(const char* s) { if (s) m_s += s; return *this; }
  OdAnsiString& operator+=(char ch) { m_s += ch; return *this; }

  // Null compares like an empty string. The text of other ends at its first zero byte, so a string
  // with a zero byte inside never equals it.
  int compare(const char* other) const { return m_s.compare(other ? other : ""); }
  int iCompare(const char* other) const;
  int find(char ch, int start = 0) const;
  int find(const char* sub, int start = 0) const;
  int reverseFind(char ch) const;
  OdAnsiString left(int count) const;
  OdAnsiString right(int count) const;
  OdAnsiString mid(int start) const;
  OdAnsiString mid(int start, int count) const;
  int replace(char oldChar, char newChar);
  int replace(const char* oldText, const char* newText);
  OdAnsiString& trimLeft();
  OdAnsiString& trimRight();
  OdAnsiString& makeUpper();
  OdAnsiString& makeLower();
  OdAnsiString& format(const char* fmt, ...);
  OdAnsiString& formatV(const char* fmt, va_list args);

  friend OdAnsiString operator+(const OdAnsiString& a, const OdAnsiString& b) { return OdAnsiString(a.m_s + b.m_s); }
  friend OdAnsiString operator+(const OdAnsiString& a, const char* b) { OdAnsiString r(a); r += b; return r; }
  friend bool operator==(const OdAnsiString& a, const OdAnsiString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const OdAnsiString& a, const char* b) { return a.compare(b) == 0; }
  friend bool operator!=(const OdAnsiString& a, const OdAnsiString& b) { return !(a == b); }
  friend bool operator<(const OdAnsiString& a, const OdAnsiString& b) { return a.m_s < b.m_s; }

 private:
  std::string m_s;
};
