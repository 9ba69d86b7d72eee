#include "EngineState.h"


OdStringArray BlockNameList;
// AttributeKeyList lives with the SVG writer, which reads it (svg/SvgShared.h).
OdString AttributeNameText;
OdStringArray AttributeNameList;
