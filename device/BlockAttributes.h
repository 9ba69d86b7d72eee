// One attribute of a block reference as the device records it; the list of the attribute sets
// of a conversion is FoundBlockAttributes (with the SVG writer's shared values, which read it).
#pragma once

#include "OdString.h"
#include "SvgShared.h"

struct AttributeValue {
  OdString tag;
  OdString value;
  bool visible = false;
};
