// Compact fields of the drawing model's records: a value many records share (a line type name, an
// entity class, a hyperlink) held once and pointed to, and an entity handle kept as its number until
// it is written.
//
// A drawing of a hundred thousand lines stamps the same line type, class and block handle on every
// record; holding each once keeps a record at a pointer per field instead of a string.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

#include "kit/kernel/OdString.h"

inline bool IsEmptyValue(const std::string& value) { return value.empty(); }
inline bool IsEmptyValue(const OdString& value) { return value.isEmpty(); }

// A value shared by the records that were given it: copying shares, assigning a new value makes a
// new shared copy. The model is built and read on one thread, so the count of users is a plain
// counter.
template <class T>
class SharedValue {
 public:
  SharedValue() = default;
  SharedValue(const T& value) : Shared(IsEmptyValue(value) ? nullptr : new Block{value, 1}) {}
  SharedValue(const SharedValue& other) : Shared(other.Shared) {
    if (Shared) ++Shared->Users;
  }
  SharedValue(SharedValue&& other) noexcept : Shared(std::exchange(other.Shared, nullptr)) {}
  SharedValue& operator=(const SharedValue& other) {
    if (other.Shared) ++other.Shared->Users;
    Release();
    Shared = other.Shared;
    return *this;
  }
  SharedValue& operator=(SharedValue&& other) noexcept {
    if (this != &other) {
      Release();
      Shared = std::exchange(other.Shared, nullptr);
    }
    return *this;
  }
  SharedValue& operator=(const T& value) { return *this = SharedValue(value); }
  ~SharedValue() { Release(); }

  const T& get() const { return Shared ? Shared->Value : Empty(); }
  operator const T&() const { return get(); }
  bool empty() const { return !Shared; }
  bool isEmpty() const { return !Shared; }
  void clear() { Release(); }
  // Both hold the very same shared copy (cheaper than comparing the values).
  bool SharesWith(const SharedValue& other) const { return Shared == other.Shared; }

  friend bool operator==(const SharedValue& a, const SharedValue& b) {
    return a.Shared == b.Shared || a.get() == b.get();
  }
  friend bool operator==(const SharedValue& a, const T& b) { return a.get() == b; }
  friend bool operator!=(const SharedValue& a, const T& b) { return !(a.get() == b); }
  friend bool operator!=(const SharedValue& a, const SharedValue& b) { return !(a == b); }

 private:
  struct Block {
    T Value;
    std::size_t Users;
  };
  static const T& Empty() {
    static const T empty;
    return empty;
  }
  void Release() {
    if (Shared && --Shared->Users == 0) delete Shared;
    Shared = nullptr;
  }
  Block* Shared = nullptr;
};

using SharedString = SharedValue<std::string>;
using SharedWideString = SharedValue<OdString>;

inline std::ostream& operator<<(std::ostream& os, const SharedString& text) { return os << text.get(); }
inline std::string operator+(const std::string& a, const SharedString& b) { return a + b.get(); }
inline std::string operator+(const SharedString& a, const std::string& b) { return a.get() + b; }
inline std::string operator+(const char* a, const SharedString& b) { return a + b.get(); }
inline std::string operator+(const SharedString& a, const char* b) { return a.get() + b; }

// A handle's text: its hexadecimal digits in upper case, without leading zeros ("0" for zero), as
// "%llX" writes them.
std::string HandleText(std::uint64_t value);

// An entity handle as the drawing gives it (upper-case hexadecimal): kept as its number, and as
// text only when it is not in that form. Written back it is the same text. One word: a number
// below 2^63 shifted left with the low bit set, 0 for no handle, else the address of the text.
class RecordHandle {
 public:
  RecordHandle() = default;
  RecordHandle(const std::string& text) { Assign(text); }
  RecordHandle(const char* text) { Assign(text); }
  RecordHandle(const RecordHandle& other) : Bits(other.IsText() ? Own(*other.Text()) : other.Bits) {}
  RecordHandle(RecordHandle&& other) noexcept : Bits(std::exchange(other.Bits, 0)) {}
  RecordHandle& operator=(const RecordHandle& other) {
    if (this != &other) {
      const std::uint64_t bits = other.IsText() ? Own(*other.Text()) : other.Bits;
      clear();
      Bits = bits;
    }
    return *this;
  }
  RecordHandle& operator=(RecordHandle&& other) noexcept {
    if (this != &other) {
      clear();
      Bits = std::exchange(other.Bits, 0);
    }
    return *this;
  }
  RecordHandle& operator=(const std::string& text) {
    Assign(text);
    return *this;
  }
  RecordHandle& operator=(const char* text) {
    Assign(text);
    return *this;
  }
  ~RecordHandle() { clear(); }

  // The handle's text.
  std::string str() const;
  operator std::string() const { return str(); }
  bool empty() const { return Bits == 0; }
  void clear() {
    if (IsText()) delete Text();
    Bits = 0;
  }

  friend bool operator==(const RecordHandle& a, const RecordHandle& b) {
    if (a.IsText() && b.IsText()) return *a.Text() == *b.Text();
    return a.Bits == b.Bits;
  }
  friend bool operator!=(const RecordHandle& a, const RecordHandle& b) { return !(a == b); }
  friend bool operator==(const RecordHandle& a, const std::string& b) { return a.str() == b; }
  friend bool operator!=(const RecordHandle& a, const std::string& b) { return a.str() != b; }

 private:
  void Assign(const std::string& text);
  bool IsText() const { return Bits != 0 && (Bits & 1) == 0; }
  const std::string* Text() const { return reinterpret_cast<const std::string*>(static_cast<std::uintptr_t>(Bits)); }
  static std::uint64_t Own(const std::string& text) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(new std::string(text)));
  }
  std::uint64_t Bits = 0;
};
static_assert(sizeof(RecordHandle) == 8);

inline std::ostream& operator<<(std::ostream& os, const RecordHandle& handle) { return os << handle.str(); }
inline std::string operator+(const std::string& a, const RecordHandle& b) { return a + b.str(); }
inline std::string operator+(const RecordHandle& a, const std::string& b) { return a.str() + b; }
inline std::string operator+(const char* a, const RecordHandle& b) { return a + b.str(); }
inline std::string operator+(const RecordHandle& a, const char* b) { return a.str() + b; }

// The shared values the intake stamps on the records it makes: a new shared copy is made only when
// the value differs from the one stamped last, so the records of one entity (and of one line type)
// share theirs.
class RecordStamps {
 public:
  const SharedWideString& Linetype(const OdString& name) {
    if (!(LastLinetype.get() == name)) LastLinetype = name;
    return LastLinetype;
  }
  const RecordHandle& Handle(const std::string& text) { return Keep(text, HandleText, LastHandle); }
  const RecordHandle& BlockHandle(const std::string& text) { return Keep(text, BlockHandleText, LastBlockHandle); }
  const SharedString& EntityClass(const std::string& name) { return Keep(name, LastClass); }
  // The hyperlink in its ASCII form.
  const SharedString& Hyperlink(const OdString& link);
  // A text's font names and hyperlink, as the device hands them over.
  const SharedString& FontName(const std::string& name) { return Keep(name, LastFontName); }
  const SharedString& BigFontName(const std::string& name) { return Keep(name, LastBigFontName); }
  const SharedString& TextHyperlink(const std::string& link) { return Keep(link, LastTextHyperlink); }

 private:
  static const SharedString& Keep(const std::string& value, SharedString& last) {
    if (last.get() != value) last = value;
    return last;
  }
  static const RecordHandle& Keep(const std::string& text, std::string& lastText, RecordHandle& last) {
    if (text != lastText) {
      lastText = text;
      last = text;
    }
    return last;
  }
  SharedWideString LastLinetype;
  std::string HandleText;
  RecordHandle LastHandle;
  std::string BlockHandleText;
  RecordHandle LastBlockHandle;
  SharedString LastClass;
  SharedString LastFontName;
  SharedString LastBigFontName;
  SharedString LastTextHyperlink;
  OdString HyperlinkSource;
  SharedString LastHyperlink;
};
