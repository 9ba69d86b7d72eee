// The drawing state of the device and its resets.
#include "DeviceState.h"

TRANS_BASE2* CurrentWriter = nullptr;
int LastViewportId = -1;
std::vector<OdGeExtents3d> ViewportExtentsList;
double MinimumLineWeight = 0.3;
double LineWidthScale = 1.0;
bool ViewIsModelSpace = false;
std::vector<double> ViewportScaleList;
OdArray<OdString> BlocksOffList;
OdArray<OdString> BlockLayerList;
std::vector<bool> SpaceDrawingExtentsSet;
std::vector<OdGeExtents3d> SpaceDrawingExtents;
int CurrentSpace = -1;
std::vector<bool> SpaceOutputExtentsSet;
std::vector<OdGeExtents3d> SpaceOutputExtents;

void DeviceState::ResetForView() {
  ViewportExtentsList.clear();
  BlockLineTypeId = OdDbObjectId();
  RoomLabelText.empty();
  TextMode = false;
  InsideTable = false;
  FoundBlockAttributes.Clear();
  LastViewportId = -1;
}

void ResetOutputExtents() {
  SpaceOutputExtentsSet.clear();
  SpaceOutputExtents.clear();
}
