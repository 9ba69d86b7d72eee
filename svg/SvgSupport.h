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
inline std::string StreamNumber(const std::ostream& format, double value) {
  std::ostringstream text;
  text.copyfmt(format);
  text << value;
  return text.str();
}

// Writes a number as `os << value` writes it, without the stream's formatting machinery (which
// goes through printf) in the usual case: a finite number, no field width, no flags but fixed,
// the classic locale. The stream's own precision holds, as printf's "%.*g" or "%.*f" would use
// it; anything else is left to the stream.
inline void PutNumber(std::ostream& os, double value) {
  const std::ios_base::fmtflags flags = os.flags();
  const std::ios_base::fmtflags field = flags & std::ios_base::floatfield;
  const bool plain = (flags & (std::ios_base::showpoint | std::ios_base::showpos | std::ios_base::uppercase)) == 0;
  if (!std::isfinite(value) || !plain || os.width() != 0 || (field != std::ios_base::fmtflags() && field != std::ios_base::fixed) ||
      os.getloc() != std::locale::classic()) {
    os << value;
    return;
  }
  const int precision = os.precision() < 0 ? 6 : static_cast<int>(os.precision());
  // Fixed output of the largest doubles takes over 300 digits before the point.
  char buffer[400];
  const std::to_chars_result done =
      field == std::ios_base::fixed ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision)
                                    : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  if (done.ec != std::errc()) {
    os << value;
    return;
  }
  os.write(buffer, done.ptr - buffer);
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
