// Helpers shared by the SVG writer's source files.
#pragma once

#include <charconv>
#include <cmath>
#include <ios>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

#include "svg/SvgEscape.h"
#include "translate/TransSupport.h"

// The number in the stream's current number format, as text.
template <class Number>
std::string StreamNumber(const std::ostream& format, Number value) {
  std::ostringstream text;
  text.copyfmt(format);
  text << value;
  return text.str();
}

// The text `os << value` writes for a number, made without the stream's formatting machinery
// (which goes through printf) in the usual case: a finite number, no field width, no flags but
// fixed, the classic locale. The stream's own precision holds, as printf's "%.*g" or "%.*f"
// would use it. Written into [first, last) and its end returned; null for anything else, which
// is left to the stream.
inline char* PlainStreamNumber(const std::ostream& os, double value, char* first, char* last) {
  const std::ios_base::fmtflags flags = os.flags();
  const std::ios_base::fmtflags field = flags & std::ios_base::floatfield;
  const bool plain = (flags & (std::ios_base::showpoint | std::ios_base::showpos | std::ios_base::uppercase)) == 0;
  if (!std::isfinite(value) || !plain || os.width() != 0 || (field != std::ios_base::fmtflags() && field != std::ios_base::fixed) ||
      os.getloc() != std::locale::classic())
    return nullptr;
  const int precision = os.precision() < 0 ? 6 : static_cast<int>(os.precision());
  const std::to_chars_result done =
      field == std::ios_base::fixed ? std::to_chars(first, last, value, std::chars_format::fixed, precision)
                                    : std::to_chars(first, last, value, std::chars_format::general, precision);
  return done.ec == std::errc() ? done.ptr : nullptr;
}

// Fixed output of the largest doubles takes over 300 digits before the point.
constexpr std::size_t kStreamNumberRoom = 400;

// Writes a number as `os << value` writes it (see PlainStreamNumber).
inline void PutNumber(std::ostream& os, double value) {
  char buffer[kStreamNumberRoom];
  if (const char* end = PlainStreamNumber(os, value, buffer, buffer + sizeof buffer)) {
    os.write(buffer, end - buffer);
    return;
  }
  os << value;
}

// Appends the text `os << value` would write for a number to out.
inline void AppendNumber(std::string& out, const std::ostream& os, double value) {
  char buffer[kStreamNumberRoom];
  if (const char* end = PlainStreamNumber(os, value, buffer, buffer + sizeof buffer)) {
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    return;
  }
  out += StreamNumber(os, value);
}

// Appends the text `os << value` would write for a whole number to out: its decimal digits
// when the stream writes decimals without sign flag, field width or a locale of its own.
inline void AppendInteger(std::string& out, const std::ostream& os, int value) {
  const std::ios_base::fmtflags flags = os.flags();
  const std::ios_base::fmtflags base = flags & std::ios_base::basefield;
  if ((base == std::ios_base::dec || base == std::ios_base::fmtflags()) && (flags & std::ios_base::showpos) == 0 &&
      os.width() == 0 && os.getloc() == std::locale::classic()) {
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    return;
  }
  out += StreamNumber(os, value);
}

struct BoundingBox;
// Grows a box by a point; a box without points becomes the point.
void AddBoxPoint(BoundingBox& box, double x, double y);

// A tag or value of a pwjs attribute: ASCII with "\u" escapes, escaped for XML, "+" as a
// character reference.
inline std::string PwjsAttributeText(const OdString& text) {
  std::string out = XmlAttr(Ascii(text));
  ReplaceAll(out, "+", "&#43;");
  return out;
}
