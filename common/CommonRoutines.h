// The common routines: every free function that the subsystems share.
#pragma once

#include "common/Base64.h"
#include "common/Circle.h"
#include "common/FileRoutines.h"
#include "common/JsonRoutines.h"
#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/ProgramState.h"
#include "common/RasterRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "log/Messages.h"
#include "log/RunLog.h"
