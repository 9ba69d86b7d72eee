// One attribute of a block reference as the device records it; the list of the attribute sets
// of a conversion is DeviceFindings::FoundBlockAttributes (the writer's, which the SVG writer reads).
#pragma once

#include "kit/kernel/OdString.h"
#include "svg/SvgShared.h"

struct AttributeValue {
  OdString tag;
  OdString value;
  bool visible = false;
};
