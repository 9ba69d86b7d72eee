// Finding the room data the facility product keeps with the room polylines of a drawing: the
// room id of each room polyline by its handle, and (collecting form) one row per room with the
// items of its data record. Also the check the conversion's pre-processing runs, which hands the
// room ids to the SVG writer.
#pragma once

#include <map>
#include <string>

#include "datamining/DataMiningState.h"
#include "kit/db/DbDatabase.h"

// Whether the drawing registers the facility applications ("QUORVA_SPACE" or "QUORVA_RMT").
bool HasFacilityMark(OdDbDatabase* database);

// Fills the state's FacilityHandleMap (room polyline handle -> room id; the first room of a
// handle wins) and, unless mapOnly, DrawingXDataRows. A room polyline is a lightweight polyline
// of model space on a room layer whose extension dictionary holds, as its first 1005 item, the
// handle of the room's data object; the room id is that object's first 1000 item. Does nothing
// once the map holds an entry.
void CheckQuorva(OdDbDatabase* database, DataMiningState& state, bool mapOnly);

// The conversion's facility check (the run driver hands it to the engine): the process's state,
// its room layers (those of the JSON parameter document, else the conversion's room-layer text),
// and the room ids added to the conversion's room-id map (roomIds), which the SVG writer reads.
void CheckFacilityDataOfConversion(OdDbDatabasePtr database, const OdString& roomLayers,
                                   std::map<std::string, std::string>& roomIds);
