// The dispatch of the data-mining and data-update modes: a mode set on the command line runs
// in place of a conversion (BA1 runs before one).
#pragma once

#include <string>

#include "common/ParseCommandLine.h"

// What the driver hands the modes: the settled names, the input's extension and the four layer
// lists (";"-separated).
struct ModeRunInput {
  OdString input;
  OdString output;
  OdString inputExtension;
  OdString roomLayers, textLayers, hatchLayers, blockLayers;
  bool quiet = false;  // no name echoes
};

enum class ModeOutcome {
  Conversion,  // no mode took the run (or BA1 ran and lets the conversion follow)
  ModeRan,     // a mode ran: the statistics line with runName, kit shut-down, exit value
  EarlyExit,   // a precondition failed: the run log is closed, exit value at once
};

// The result of a mode that needs a DWG or DXF input and was given another one.
constexpr int kModeNeedsDrawingInput = -1001;

// Whether an extension is "dwg" or "dxf", in any case.
bool IsDrawingExtension(const OdString& extension);

// Runs the first mode whose switch is set. exitValue and runName are filled for ModeRan and
// EarlyExit.
ModeOutcome DispatchMode(CParseCommandLine& store, const ModeRunInput& run, int& exitValue, std::string& runName);
