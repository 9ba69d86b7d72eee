// The host services of a DGN import: what the import asks of the program (where the files a
// design file names lie: reference files, resource files with fonts and line styles), and
// the ready-made form a program derives its own from, with a progress meter it can silence.
#pragma once

#include "kit/db/DbHostAppServices.h"

class OdDgHostAppServices : public OdDbBaseHostAppServices {
 public:
  ODRX_DECLARE_MEMBERS(OdDgHostAppServices)
  // The kit's look-up: the name itself, beside the design file that asks, in the working
  // folder; an empty text when the file is not found.
  OdString findFile(const OdString& fileName, OdDbBaseDatabase* database = nullptr,
                    FindFileHint hint = kDefault) override;
};
using OdDgHostAppServicesPtr = OdSmartPtr<OdDgHostAppServices>;

class OdExDgnHostAppServices : public OdDgHostAppServices, public OdDbHostAppProgressMeter {
 public:
  // The services are their own progress meter.
  OdDbHostAppProgressMeter* newProgressMeter() override { return this; }
  void releaseProgressMeter(OdDbHostAppProgressMeter*) override {}
  // Switches the progress meter's lines off (or on again).
  void disableProgressMeterOutput(bool disable) { disableOutput(disable); }
  bool isProgressMeterOutputDisabled() const { return isOutputDisabled(); }
};
