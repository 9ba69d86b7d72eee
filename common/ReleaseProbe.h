// The release probe: reads the release marker of a DWG file (its first six bytes) or of a DXF
// file (the value of $ACADVER, in text or binary DXF) before the drawing is handed to the kit.
#pragma once

#include <string>

#include "kit/kernel/OdString.h"

// Results besides the release codes (8, 9, 10, 11, 13, 14, 2000, 2004, 2007, 2010, 2013, 2018).
enum ReleaseProbeFailure {
  kProbeNotDwgOrDxfName = -2,
  kProbeCannotOpen = -10,
  kProbeUnsupported = -999,
};

// The name in its escaped form; the file is opened under its decoded UTF-8 name.
int CheckDwgVersion(const OdString& fileName);
// The release code of the file, or a negative failure; marker receives the release marker.
int DetectDwgVersion(const std::string& fileName, std::string& marker);
