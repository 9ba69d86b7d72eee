// Process-wide data of the drawing model, and the few program-wide values of the drawing device
// and the conversion engine that the model reads.
//
// The device and engine values live here, below both of them, so that the model can read them
// without depending on the libraries that set them.
#pragma once

#include <array>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "DrawingModel.h"
#include "OdArray.h"
#include "OdString.h"

// ---- Lists of the drawing model (live for the whole process) ----

extern std::vector<LayerDefinition> LayerDefinitionList;  // DefineLayer
extern std::vector<LineWidthRecord> LineWidthList;        // DefineLineWidthInfo; emptied per view
extern LineWidthRecord LastLineWidth;                     // last triple handed to DefineLineWidthInfo
extern bool LastLineWidthValid;
extern OdArray<OdString> UnmappedFonts;                   // fonts replaced by the default font
extern Extents2d ExtentsCalculationBox;                   // grown on the layer fdsExtentsCalculation
extern std::list<TextNode> TextNodeList;                  // fdsDefineTextNode
extern std::map<std::string, std::string> FontPathCache;  // font name -> font file
extern std::vector<std::string> MissingFonts;
extern int FontConfigState;  // -1 not initialised, 0 not available, 1 ready
extern bool ColorSwapPending;  // SetSwapBlackWhite exchanges entries 0 and 7 once per process

// The fixed 256-colour table used for DWF input: {red, green, blue}.
struct RgbTriple {
  int Red, Green, Blue;
};
extern const std::array<RgbTriple, 256> DwfColorTable;

// ---- Values of the drawing device ----

extern std::string CurrentEntityType;    // DXF class name of the drawable being drawn ("HATCH")
extern std::string CurrentEntityHandle;  // handle text of the entity being drawn
extern std::string HyperlinkRoomId;      // id after "&id=" of the entity's room link
extern bool TextMode;                    // the geometry of a text entity is being drawn
extern bool FillOverridden;              // a contrast colour is requested for colour 7
extern double AutoCalibration;           // line-weight-to-device scale of the view

// ---- Values of the conversion engine ----

extern std::vector<double> ViewportScales;  // one scale per viewport of the current layout
extern OdArray<OdString> DotLineTypes;      // line types of dots only (at most one dash)

// True when the line type name is one of the engine's dot-only line types (exact comparison).
bool IsDotLinetype(const OdString& name);
