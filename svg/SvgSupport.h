// Helpers shared by the SVG writer's source files.
#pragma once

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
