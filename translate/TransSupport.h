// Helpers shared by the translator's source files.
#pragma once

#include <string>

#include "common/CommonRoutines.h"
#include "common/FileRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/ProgramState.h"
#include "common/RasterRoutines.h"
#include "services/OutputFiles.h"
#include "log/Messages.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdString.h"
#include "log/RunLog.h"
#include "common/TextConversions.h"

// The ASCII form of a text: every character outside 32..127 as "\u" and four hex digits.
inline std::string Ascii(const OdString& text) {
  static const OdString kEscape(L"\\u"), kNone;
  return ToAsciiString(text, kEscape, kNone, false);
}

// Traces the enclosing function under a fixed name.
#define KV_TRACE(name) TraceScope kv_trace_scope(name)
