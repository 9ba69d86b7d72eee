// The drawing state of the device and its resets.
#include "DeviceState.h"

TRANS_BASE2* CurrentWriter = nullptr;

ExSimpleView* CurrentView = nullptr;
OdDbDatabase* ViewDatabase = nullptr;
OdDbObjectId ContinuousLineTypeId;
OdDbObjectId BlockLineTypeId;
OdString RoomLabelText;
bool RoomLabelFound = false;
bool InsideTable = false;
int EntityExtentsDepth = -1;
int LastViewportId = -1;
std::vector<int> SeenViewports;
double ViewportScaling = 1.0;
double CalibrationFactor = 1.0;
double CurrentViewportScale = 1.0;
bool InViewport = false;
std::vector<OdGeExtents3d> ViewportExtentsList;

std::string CurrentEntityDxfName;
std::string CurrentHatchHandle;
std::vector<std::string> HatchLoopHandles;
OdString CurrentLayerName;
bool BlockColorOverride = false;
int PreviousBlockColorIndex = 0;
bool BlockReferenceVisible = false;
int AttributeSetCounter = 0;
std::set<OdString> SymbolBlocks;
int ImageCounter = 0;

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

std::string ViewerLinkHost = "https://demo.planwright.com";

void ResetDeviceStateForConversion() {
  BlockLineTypeId = OdDbObjectId();
  ContinuousLineTypeId = OdDbObjectId();
  RoomLabelText.empty();
  TextMode = false;
  FoundBlockAttributes.Clear();
  LastViewportId = -1;
}

void ResetDeviceStateForView() {
  ViewportExtentsList.clear();
  EntityExtentsDepth = 0;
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
