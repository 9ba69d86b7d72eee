// The facility product's data inside a drawing: the empty structure ("landscape") a drawing
// without facility data gets, a room polyline's SysCode changed, and the space record that ties
// an entity to its room data record.
#pragma once

#include <string>

#include "datamining/DataMiningState.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"

// Registers "QUORVA_RMT", adds "QUORVADATA" with its seven empty dictionaries ("Inventories",
// "LettableUnits", "References", "RenatableUnits", "Settings", "Spaces", "Version") to the
// named-objects dictionary, makes "Spaces" the state's facility data dictionary and collects the
// rooms and block references (CalculateDX4Polylines without the room data). True.
bool CreateQuorvaLandscape(OdDbDatabase* database, DataMiningState& state);

// Gives the room polyline of the handle the new SysCode (greater than 0): with "QUORVA_RMT" data
// whose old SysCode (the first 1000 item that reads as a number other than 0) differs, the data
// are rewritten and the facility record named with the old SysCode is renamed; without such data
// and without an extension dictionary, the polyline gets its space record. 0.
int UpdateQuorvaSpaces(OdDbDatabase* database, const std::string& handle, int newSysCode, DataMiningState& state);

// Gives an entity without an extension dictionary its space record: extension dictionary ->
// "DataRecords" (also that dictionary's own extension dictionary) -> XRecord "Quorva_Space"
// (1071 1, 1000 "Space", 1071 1, 1000 "NET", 1071 1, 1005 the room's data record). The data
// record is the one the drawing has under the key, or a new one of the default items stored under
// the key. False, with a message and nothing made, when there is no such record and none can be
// made (no facility dictionary or no default items); true otherwise.
bool WriteQuorvaSpaces(OdDbEntity* entity, const OdString& key, DataMiningState& state);
