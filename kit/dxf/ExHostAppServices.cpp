#include "kit/dxf/ExHostAppServices.h"

#include "kit/dwg/DwgReader.h"
#include "kit/dxf/DxfReader.h"

ExHostAppServices::ExHostAppServices() {
  // The services read the drawing formats the kit has.
  odDxfInitialize();
  odDwgInitialize();
}
