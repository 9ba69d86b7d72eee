// The facility modes on an explicit data-mining state and option values (the program's entries
// in datamining/ModeEntries.h hand them the process's state and the run's options). Each reads its
// input drawing itself and returns the run's exit value: 0 after a run, kUnreadableDrawing when a
// drawing cannot be read, kUnsavedDrawing when the updated drawing cannot be saved,
// kNoFacilityMap when the map file is missing, kReportNotWritten when a report cannot be written.
#pragma once

#include "datamining/DataMiningState.h"
#include "datamining/facility/FacilitySupport.h"
#include "kit/db/DbDatabase.h"

inline constexpr int kNoFacilityMap = -2000;

// DX4s (normalize): prepares the drawing for the facility product from the map file and the
// parameter file (landscape, room SysCodes, room records, stamps) and saves it under the output
// name. With ListViews the rooms and blocks are only collected and nothing is written.
int RunFacilityDX4s(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options);
// The core of DX4s on an open drawing: the map file, the drawing's facility data (made when
// missing) and the rooms. 0, or kNoFacilityMap.
int ProcessDX4s(OdDbDatabase* database, const FacilityRunInput& run, DataMiningState& state);
// DX4: the DX4s preparation, then the "DX4_UPDATE" rows of the parameter file applied to the room
// stamps and room SysCodes; the drawing saved under the output name.
int RunFacilityDX4Update(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options);

// DU1: the "Blocks" rows of the parameter file written into the room stamps of their rooms.
int RunFacilityDU1(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options);
// The room-stamp step of DU1: collects stamps and rooms, builds the clusters and writes the
// "Blocks" rows' values into the stamps' attributes. 0.
int BuildDURoomData(OdDbDatabase* database, DataMiningState& state);
// DU4: the "XDATA_UPDATE" rows applied to the rooms' facility records (matched by room number),
// or given as new facility data to the room polylines they name.
int RunFacilityDU4(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options);

// BOA: every model-space entity with extended data, its items and those of a named-objects entry
// named after its handle, into "<input>_xdata.json".
int RunFacilityBOA(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options);
// DX3: the rooms' facility fields compared with those of the compare drawing (run.Names.Output),
// reported in "<input>.txt" and, with field definitions, "<input>_xdata.json".
int RunFacilityDX3(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options);
