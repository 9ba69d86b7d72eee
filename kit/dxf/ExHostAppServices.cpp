#include "ExHostAppServices.h"

#include "DwgReader.h"
#include "DxfReader.h"

ExHostAppServices::ExHostAppServices() {
  // The services read the drawing formats the kit has.
  odDxfInitialize();
  odDwgInitialize();
}
