// The drawing state of the device: the values that the device, its views' per-drawable dispatch,
// the geometry sink and the point-list output share while one conversion is vectorized. The
// device owns one DeviceState and one DeviceSettings (ExGsSimpleDevice::state(), settings());
// its views and its sink reach them through the device.
//
// The values of the drawn entity that the drawing model reads as well (DrawnEntity) belong to the
// writer: Drawn points at the writer's, or at the state's own when the device has no writer.
// What the engine learned about the input (ConversionFacts: model-space pass, DGN and DWF input,
// line types) is read through the writer, which the engine hands it to.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "kit/ge/GeExtents.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"
#include "translate/DrawnEntity.h"
#include "svg/SvgShared.h"

class ExSimpleView;
class OdDbDatabase;

// The run's settings the device draws with, filled once by whoever creates the device.
struct DeviceSettings {
  double MinimumLineWeight = 0.3;  // option LWMIN; the state's copy is raised when a viewport is scaled
  double LineWidthScale = 1.0;     // option LW
  OdArray<OdString> BlocksOff;     // options IB, BO, IGNORE_BLOCK(S): block references not drawn
  OdArray<OdString> BlockLayers;   // layers whose block references are reported as symbols
  std::vector<double> ViewportScales;  // custom scale per viewport id of the layout
  double CalibrationFactor = 1.0;  // factor of the automatic line-width calibration
  // The host part of the viewer's room links ("<host>/rltl?s=&id=<id>").
  std::string ViewerLinkHost = "https://demo.planwright.com";
};

// The extents of each space of the view being converted: whether the space has extents, its box,
// and the current space (-1 before any view). The engine prepares and reads them; the views grow
// the current space's box.
struct SpaceExtents {
  std::vector<bool> Set;
  std::vector<OdGeExtents3d> Boxes;
  int Current = -1;

  void Clear() {
    Set.clear();
    Boxes.clear();
  }
  // Grows the current space's box by a box (boxes beyond 1e8 are ignored).
  void Add(const OdGeExtents3d& box);
  // Grows the current space's box by a point.
  void AddPoint(const OdGePoint3d& point);
  // The box of the current space, or null while it has none.
  const OdGeExtents3d* CurrentBox() const {
    return Current >= 0 && static_cast<size_t>(Current) < Boxes.size() ? &Boxes[static_cast<size_t>(Current)] : nullptr;
  }
};

// What one conversion's vectorization carries from drawable to drawable and from view to view.
struct DeviceState {
  DeviceState() = default;
  DeviceState(const DeviceState&) = delete;  // Spaces may point into the object
  DeviceState& operator=(const DeviceState&) = delete;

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
  int LastViewportId = -1;               // viewport scaled last
  std::vector<OdGeExtents3d> ViewportExtentsList;  // extents of the viewports met
  double MinimumLineWeight = 0.3;        // the settings' LWMIN, raised to 0.5 when a viewport is scaled
  bool ViewIsModelSpace = false;         // the engine's view set-up chose model space
  // The extents of the spaces: the engine's (given with the device) or the device's own.
  SpaceExtents OwnSpaces;
  SpaceExtents* Spaces = &OwnSpaces;
  // What the model reads of the entity being drawn: the writer's (set with the device) or the
  // state's own.
  DrawnEntity OwnDrawn;
  DrawnEntity* Drawn = &OwnDrawn;
  // What the writer reads of the whole vectorization: the writer's, or the state's own.
  DeviceFindings OwnFindings;
  DeviceFindings* Findings = &OwnFindings;
  // What the engine learned about the input (the writer's view of it), or the state's own. The
  // device rescales the dashes of its line types.
  ConversionFacts OwnFacts;
  ConversionFacts* Facts = &OwnFacts;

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
