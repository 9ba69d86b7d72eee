// The host-application services a program derives its own from: the kit's file look-up,
// reading and making databases, and a progress meter that prints only while output is on.
#pragma once

#include "kit/db/DbHostAppServices.h"

class ExHostAppServices : public OdDbHostAppServices2, public OdDbHostAppProgressMeter {
 public:
  ExHostAppServices();
  // The services are their own progress meter.
  OdDbHostAppProgressMeter* newProgressMeter() override { return this; }
  void releaseProgressMeter(OdDbHostAppProgressMeter*) override {}
};
