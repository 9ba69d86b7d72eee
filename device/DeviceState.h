// The drawing state of the device: the values that the device, its views' per-drawable dispatch,
// the geometry sink and the point-list output share while one conversion is vectorized. The
// device owns one DeviceState and one DeviceSettings (ExGsSimpleDevice::state(), settings());
// its views and its sink reach them through the device.
//
// Values the drawing model or the SVG writer read as well live below the device, with them:
// CurrentEntityType, CurrentEntityHandle, HyperlinkRoomId, TextMode, FillOverridden and
// AutoCalibration in the model's globals; ModelSpacePass, DgnInput, DwfInput, LineTypeDefinitions,
// UsedLineTypeNames, ViewportClippingOutlines, WorldUnitsPending and FoundBlockAttributes with
// the SVG writer's shared values.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "DbObjectId.h"
#include "GeExtents.h"
#include "OdArray.h"
#include "OdString.h"
#include "ModelGlobals.h"
#include "SvgShared.h"

class ExSimpleView;
class OdDbDatabase;

// The run's settings the device draws with, filled once by whoever creates the device.
struct DeviceSettings {
  double CalibrationFactor = 1.0;  // factor of the automatic line-width calibration
  // The host part of the viewer's room links ("<host>/rltl?s=&id=<id>").
  std::string ViewerLinkHost = "https://demo.planwright.com";
};

// What one conversion's vectorization carries from drawable to drawable and from view to view.
struct DeviceState {
  // ---- Views, viewports and spaces -------------------------------------------------------------
  ExSimpleView* CurrentView = nullptr;   // the view created last
  OdDbDatabase* Database = nullptr;      // the drawing of that view (its host services find files)
  OdDbObjectId ContinuousLineTypeId;     // the drawing's CONTINUOUS line type
  OdDbObjectId BlockLineTypeId;          // an entity's own line type while it draws CONTINUOUS
  OdString RoomLabelText;                // room label of the block reference being drawn
  bool RoomLabelFound = false;           // texts now drawn are the room label
  bool InsideTable = false;              // a table is being drawn
  std::vector<int> SeenViewports;        // viewport ids already scaled (kept for the whole run)
  double ViewportScaling = 1.0;          // larger side of the drawing / 2500
  double CurrentViewportScale = 1.0;     // custom scale of the current viewport
  bool InViewport = false;               // a viewport entity is being drawn

  // ---- The current entity ----------------------------------------------------------------------
  std::string CurrentEntityDxfName;          // DXF class name ("LAYOUT", "INSERT", "HATCH" ...)
  std::string CurrentHatchHandle;            // the hatch whose loops are drawn
  std::vector<std::string> HatchLoopHandles; // one entry per loop polyline still to come
  OdString CurrentLayerName;                 // layer under which the entity is output
  bool BlockColorOverride = false;           // block content takes PreviousBlockColorIndex
  int PreviousBlockColorIndex = 0;
  bool BlockReferenceVisible = false;        // the block reference whose content is drawn is visible
  int AttributeSetCounter = 0;               // numbers the attribute sets of a run
  std::set<OdString> SymbolBlocks;           // blocks reported with "Create Symbol for "
  int ImageCounter = 0;                      // numbers the PNG files of image entities

  // The state that each view starts from (createView); the model's per-view values are reset
  // with it.
  void ResetForView();
};

class TRANS_BASE2;

// ---- Values the conversion engine sets or reads (still process-wide) ------------------------------

// The current writer: every intake call of the device goes to it. Set by the conversion engine
// before the device is created.
extern TRANS_BASE2* CurrentWriter;
extern int LastViewportId;                  // viewport scaled last (-1)
extern std::vector<OdGeExtents3d> ViewportExtentsList;  // extents of the viewports met
extern double MinimumLineWeight;  // option LWMIN (0.3); raised to 0.5 when a viewport is scaled
extern double LineWidthScale;     // option LW (1.0)
extern bool ViewIsModelSpace;                 // the view set-up chose model space
extern std::vector<double> ViewportScaleList;  // custom scale per viewport id of a layout
extern OdArray<OdString> BlocksOffList;       // options IB, BO, IGNORE_BLOCK(S)
extern OdArray<OdString> BlockLayerList;      // option BL
extern std::vector<bool> SpaceDrawingExtentsSet;
extern std::vector<OdGeExtents3d> SpaceDrawingExtents;
extern int CurrentSpace;
extern std::vector<bool> SpaceOutputExtentsSet;
extern std::vector<OdGeExtents3d> SpaceOutputExtents;
void ResetOutputExtents();
