// The room step of the facility preparation: each room polyline is matched with the room stamp
// ("RNB-VBF") inside it, gets its SysCode (from the stamp's room number, else kept, else a
// default counted down from 99999) in its "QUORVA_RMT" extended data, its room record in the
// facility data, the department and space-type records, and a filled (or new) fire stamp
// ("RNB-BSP").
#pragma once

#include "datamining/DataMiningState.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/ResBuf.h"

// Runs once per drawing (it returns at once when rooms were collected already). Collects the
// block references of BlockNameList and the room outlines; with readXData every room is
// processed as above.
void CalculateDX4Polylines(OdDbDatabase* database, DataMiningState& state, bool readXData);

// The extended data of a room polyline: 1001 "QUORVA_RMT", 1000 the SysCode.
OdResBufPtr FacilityRoomXData(const OdString& sysCode);

// The positions of the room record's items that the room step sets (counting from 0), and how
// many items a record must have for them.
inline constexpr int kSysCodeItem = 1, kRoomNumberItem = 3, kLongNameItem = 9, kRoomTypeItem = 19,
                     kDepartmentItem = 25, kRoomRecordItems = 26;
