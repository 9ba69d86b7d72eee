// The input and output names of one run as the run driver settled them, handed to the steps of
// the driver that read, print or report them (the PDF printer path, the statistics line).
#pragma once

#include "kit/kernel/OdString.h"

struct RunFiles {
  OdString Input;            // the settled input name (escaped form); the printer path's DGN
                             // import leaves the bare file name
  OdString Output;           // the settled output name
  bool DwfPdfInput = false;  // the input is a DWF package on the PDF printer path
};
