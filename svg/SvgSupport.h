// Helpers shared by the SVG writer's source files.
#pragma once

#include <ostream>
#include <sstream>
#include <string>

#include "TransSupport.h"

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
