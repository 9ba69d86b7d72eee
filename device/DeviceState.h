// The drawing state of the device: process-wide values that the device, its view's per-drawable
// dispatch, the geometry sink and the point-list output share while a drawing is vectorized, and
// the few values of the conversion engine that the device reads.
//
// Values the drawing model or the SVG writer read as well live below the device, with them:
// CurrentEntityType, CurrentEntityHandle, HyperlinkRoomId, TextMode, FillOverridden and
// AutoCalibration in the model's globals; ModelSpacePass, DgnInput, DwfInput, LineTypeDefinitions,
// UsedLineTypeNames, ViewportClippingOutlines, WorldUnitsPending and FoundBlockAttributes with
// the SVG writer's shared values.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DbObjectId.h"
#include "GeExtents.h"
#include "GeMatrix.h"
#include "ModelGlobals.h"
#include "OdArray.h"
#include "OdString.h"
#include "SvgShared.h"

class TRANS_BASE2;
class ExSimpleView;
class OdDbDatabase;

// ---- The writer the device feeds ----------------------------------------------------------------

// The current writer: every intake call of the device goes to it. Set by the conversion engine
// before the device is created.
extern TRANS_BASE2* CurrentWriter;

// ---- Views, viewports and spaces -----------------------------------------------------------------

extern ExSimpleView* CurrentView;           // the view created last
extern OdDbDatabase* ViewDatabase;          // the drawing of that view (its host services find files)
extern OdDbObjectId ContinuousLineTypeId;   // the drawing's CONTINUOUS line type
extern OdDbObjectId BlockLineTypeId;        // an entity's own line type while it draws CONTINUOUS
extern OdString RoomLabelText;              // room label of the block reference being drawn
extern bool RoomLabelFound;                 // texts now drawn are the room label
extern bool InsideTable;                    // a table is being drawn
extern int EntityExtentsDepth;              // block nesting noted by CalculateEntityExtents (-1)
extern int LastViewportId;                  // viewport scaled last (-1)
extern std::vector<int> SeenViewports;      // viewport ids already scaled (never emptied)
extern double ViewportScaling;              // larger side of the drawing / 2500 (1.0)
extern double CalibrationFactor;            // 1.0
extern double CurrentViewportScale;         // custom scale of the current viewport (1.0)
extern bool InViewport;                     // a viewport entity is being drawn
extern std::vector<OdGeExtents3d> ViewportExtentsList;  // extents of the viewports met

// ---- The current entity ------------------------------------------------------------------------

extern std::string CurrentEntityDxfName;  // DXF class name ("LAYOUT", "INSERT", "HATCH" ...)
extern std::string CurrentHatchHandle;    // the hatch whose loops are drawn
extern std::vector<std::string> HatchLoopHandles;  // one entry per loop polyline still to come
extern OdString CurrentLayerName;          // layer under which the entity is output
extern bool BlockColorOverride;            // block content takes PreviousBlockColorIndex
extern int PreviousBlockColorIndex;
extern bool BlockReferenceVisible;         // the block reference whose content is drawn is visible
extern int AttributeSetCounter;            // numbers the attribute sets of a run
extern std::set<OdString> SymbolBlocks;    // blocks reported with "Create Symbol for "
extern int ImageCounter;                   // numbers the PNG files of image entities

// ---- Settings -----------------------------------------------------------------------------------

extern double MinimumLineWeight;  // option LWMIN (0.3); raised to 0.5 when a viewport is scaled
extern double LineWidthScale;     // option LW (1.0)

// ---- Set by the conversion engine -----------------------------------------------------------------

extern bool ViewIsModelSpace;                 // the view set-up chose model space
extern std::vector<double> ViewportScaleList;  // custom scale per viewport id of a layout
extern OdArray<OdString> BlocksOffList;       // options IB, BO, IGNORE_BLOCK(S)
extern OdArray<OdString> BlockLayerList;      // option BL
// The extents of each space: whether the space has extents, its box, and the current space
// (-1 before any view).
extern std::vector<bool> SpaceDrawingExtentsSet;
extern std::vector<OdGeExtents3d> SpaceDrawingExtents;
extern int CurrentSpace;
// Output extents captured per space (kept for the engine's output-extents routine).
extern std::vector<bool> SpaceOutputExtentsSet;
extern std::vector<OdGeExtents3d> SpaceOutputExtents;

// The host part of the viewer's room links ("<host>/rltl?s=&id=<id>").
extern std::string ViewerLinkHost;

// ---- Resets ---------------------------------------------------------------------------------------

// The state that each vector conversion starts from (CreateSimpleDevice).
void ResetDeviceStateForConversion();
// The state that each view starts from (createView).
void ResetDeviceStateForView();
// Empties the output extents of every space.
void ResetOutputExtents();
