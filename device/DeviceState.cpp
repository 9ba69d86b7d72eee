// The drawing state of the device and its resets.
#include "device/DeviceState.h"

void DeviceState::ResetForView() {
  ViewportExtentsList.clear();
  BlockLineTypeId = OdDbObjectId();
  RoomLabelText.empty();
  Drawn->TextMode = false;
  InsideTable = false;
  Findings->FoundBlockAttributes.Clear();
  LastViewportId = -1;
}
