// The common routines: every free function that the subsystems share.
#pragma once

#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "log/Messages.h"
#include "log/RunLog.h"
