// The facility data detection and the conversion's facility check.
#include "datamining/facility/FacilityDetection.h"

#include <sstream>

#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/MiningDrawing.h"
#include "datamining/XRecordRoutines.h"
#include "datamining/facility/FacilitySupport.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "log/Messages.h"
#include "svg/SvgShared.h"

namespace {

// Adds one gathered item to a room row as the detection keeps it: texts, reals and integers.
void CopyItem(const XDataItem& item, XDataUpdate& row) {
  // Items with other codes, such as 1005 handles, are left out of the row.
  switch (item.Code) {
    case 1000: row.AddTypedItem(1000, item.StringValue); break;
    case 1040: row.AddRealItem(item.RealValue); break;
    case 1070:
    case 1071: row.AddIntValue(item.IntValue); break;
    default: break;
  }
}

}  // namespace

void CheckFacilityDataOfConversion(OdDbDatabasePtr database, const OdString& roomLayers,
                                   std::map<std::string, std::string>& roomIds) {
  DataMiningState& state = ProgramDataMiningState();
  SplitIntoEmptyList(state.RoomLayerList, roomLayers);
  CheckQuorva(database.get(), state, true);
  // emplace leaves an id that the caller's map already holds for a handle unchanged.
  for (const auto& [handle, roomId] : state.FacilityHandleMap) roomIds.emplace(handle, roomId);
}

bool HasFacilityMark(OdDbDatabase* database) {
  // Either of the two registered applications is enough.
  OdDbSymbolTablePtr applications = database->getRegAppTableId().safeOpenObject();
  return applications->has(OdString(kFacilitySpaceApplication)) || applications->has(OdString(kFacilityApplication));
}

void CheckQuorva(OdDbDatabase* database, DataMiningState& state, bool mapOnly) {
  if (!state.FacilityHandleMap.empty()) return;
  TraceScope trace("CheckQuorva");
  const bool marked = HasFacilityMark(database);
  // Cleared before the mark is tested, so a drawing without facility data does not keep the rows
  // of an earlier one.
  state.DrawingXDataRows.clear();
  if (!marked) return;
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    if (!IsExactClass<OdDbPolyline>(entity) || !IsInList(state.RoomLayerList, entity->layer())) return;
    const OdDbObjectId dictionary = entity->extensionDictionary();
    if (dictionary.isNull()) return;
    OdString link;
    if (!GetDictionaryItem(dictionary, OdString(L"ACAD_XDICTIONARY"), 1005, link, 1)) return;
    const OdDbObjectId data = ObjectOfHandleText(database, link);
    if (data.isNull()) return;

    XDataRecord items;
    // Takes the dump's text, which is not used; the items are what counts.
    std::ostringstream scratch;
    bool first = false;
    DumpObject(&scratch, data, first, items);
    if (items.Items.isEmpty()) return;
    const std::string polylineHandle = EntityHandle(entity);
    // The row carries two handles: its own is that of the data object, the second that of the room
    // polyline.
    XDataUpdate row(data.getHandle());
    row.SecondHandle = entity->getDbHandle();
    bool mapped = false;
    // With mapOnly the loop ends at the first text. Otherwise it runs on to copy the remaining
    // items, and mapped keeps later texts from replacing the room id. Items 1000 "R101", 1040
    // 12.5, 1000 "Office" give the id "R101" and a row with all three.
    for (const XDataItem& item : items.Items) {
      if (!mapOnly) CopyItem(item, row);
      if (item.Code == 1000 && !mapped) {
        mapped = true;
        state.FacilityHandleMap.emplace(polylineHandle, OdStringToUtf8(item.StringValue));
        row.RoomNumber = item.StringValue;
        if (mapOnly) break;
      }
    }
    if (!mapOnly) state.DrawingXDataRows.push_back(row);
  });
}
