// The area and block modes of the data-mining base, each on an explicit state and option values
// (the program's entries in ModeEntries.h hand them the process's state and the run's options).
// Each reads its input drawing itself and returns the run's exit value.
#pragma once

#include <cstdint>

#include "datamining/DataMiningState.h"
#include "kit/db/DbDatabase.h"
#include "kit/kernel/OdString.h"

// The names and layer texts a mode is called with; the layer texts are ";"-separated.
struct ModeNames {
  OdString Input;
  OdString Output;
  OdString Value;  // the mode option's value: as a rule the name of the parameter file
  OdString RoomLayers;
  OdString TextLayers;
  OdString HatchLayers;
  OdString BlockLayers;
};

// Exit values of the modes besides 0.
constexpr int kUnreadableDrawing = -2000;
constexpr int kUnsavedDrawing = -2001;
constexpr int kUpdateFailed = -2003;     // applying the area entries failed: nothing was saved
constexpr int kReportNotWritten = -2004;
constexpr int kNoRoomIds = -2005;
constexpr int kNoColourTable = -1999;

// Area update (SMELTER, DU2): applies the "Areas" of the parameter file to the rooms of the
// drawing (labels, hatches, duplicate labels erased) and saves it under the output name, as DXF
// for a ".dxf" name and as DWG otherwise.
int RunSmelter(const ModeNames& names, DataMiningState& state, DataMiningOptions& options);
// Export data (EXPORT): every room-id text with the room outline holding it, into
// "<input>_export_data.json".
int RunExportData(const ModeNames& names, DataMiningState& state);
// Block types (BA1, DX1): the block references of model space by block name, into the output
// name with its extension replaced by ".json"; the conversion follows.
int RunBlockTypes(const ModeNames& names, DataMiningState& state);
// Scraper (SCRAPER, DX2): the rooms, their ids, areas, texts and hatch colour codes into the
// JSON output.
int RunScraper(const ModeNames& names, DataMiningState& state, DataMiningOptions& options);
// Miner (MINER): room texts, room outlines and the "COMMON" hatches under them checked against
// the colour table, reported on standard output at debug level 0. The value names a parameter
// file (empty: the layer texts).
int RunMiner(const ModeNames& names, DataMiningState& state, DataMiningOptions& options);
// Block list (DXList): the block references by name with their count, positions and
// attributes, as JSON when the run has a JSON parameter document and as text otherwise.
int RunBlockList(const ModeNames& names, DataMiningState& state, DataMiningOptions& options);
// DX5: the rooms of "_EP_SUPERFICI" with the block references of "_EP_BLOCCOV" inside them,
// their attributes and the hatches under them, reported on standard output.
int RunDX5(const ModeNames& names, DataMiningState& state, DataMiningOptions& options);
// Space distances (OutputDistances, ODJ): every space's walking distance to every other space
// and its neighbouring spaces into the distance file of the output name. Spaces are texts on
// the text layers that hold the prefix (all of them when it is empty), numbered by the text
// without its first prefix-length characters. 1 after a run.
int RunSpaceDistances(const ModeNames& names, const OdString& textPrefix, DataMiningState& state,
                      DataMiningOptions& options);
// Demonstration lease plan (CreateDummyEntities, CDE): tenants, figures, labels, plan-view
// hatches and hyperlinks for every room that holds a room number, the drawing saved under the
// output name (DXF for ".dxf", DWG otherwise) and the three JSON side files beside it. The basic
// form leaves every room without an "Areas" entry vacant. All draws come from one engine seeded
// with the seed. 0 after a run; -2000 unreadable drawing; -2001 no colour table or the drawing
// not saved; -2004 a side file not written.
int RunLeasePlan(const ModeNames& names, DataMiningState& state, DataMiningOptions& options, bool basic,
                 std::uint32_t seed);
// The first reference of the title block in paper space sets the property, project and sheet
// from its MALLNAME, PROJECTNO and SHEETNO attributes; 1 when there is one.
int ReadTitleBlock(OdDbDatabase* database, const OdString& blockName, OdString& property, OdString& project,
                   OdString& sheet);
// Reads a drawing and the "Areas" of its parameter file (no mode calls it).
int ProcessDataUpdate(const OdString& input, const OdString& parameterFile, DataMiningState& state,
                      DataMiningOptions& options);

// One alternative text of a room given to its area (joined to a text of the same layer); true
// for the tenant layer "FM-TEXT-TENANT".
bool setAreaInfo(TextItem& text, AreaRecord& area);
