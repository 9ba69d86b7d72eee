// The data-update modes DU1 (room-stamp values of the "Blocks" rows) and DU4 (the rooms'
// facility records of the "XDATA_UPDATE" rows).
#include <iostream>

#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/Collection.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/MiningDrawing.h"
#include "datamining/XRecordRoutines.h"
#include "datamining/facility/FacilityDetection.h"
#include "datamining/facility/FacilityModes.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "log/Messages.h"

namespace {

// Applies parameter rows to a drawing and saves the result under the output name. Both modes read
// the drawing, load their rows into the shared DataMiningState, run CheckQuorva and then write
// into the open database. DU1 gathers block references and polylines from model space, matches
// them into clusters and fills the attributes of each matched room stamp. DU4 pairs the rows with
// the rooms in the state by room number, modifies those records, and creates a record for each row
// left over. Nothing reaches the disk before the final save.
void Debug(const std::string& line) {
  if (IsDebugLevel(0)) WriteStdoutLine(line);
}

// The room-stamp attributes a "Blocks" value goes into (either tag, letter case ignored).
struct StampValue {
  // Pointer to the BlockData getter for this value. Its bool result tells whether the row supplies
  // the value, which lets one loop serve all the table's lines.
  bool (BlockData::*Get)(std::string&) const;
  const wchar_t* Tags[2];
};
constexpr StampValue kStampValues[] = {
    {&BlockData::GetOccupancy, {L"occupancy", L"BELEGUNG_AUS_MOEBLIERUNG"}},
    {&BlockData::GetFloorCovering, {L"floor_covering", L"BODENBELAG_AUS_PLAN"}},
    {&BlockData::GetDesignation, {L"designation", L"RAUM_BEZEICHNUNG"}},
    {&BlockData::GetOrganization, {L"organization", L"RAUM_NUMMER_OE"}},
};

// Goes through the stamp's attributes and tries each table line on each of them. An attribute
// whose tag matches no line keeps its text.
void WriteStampValues(OdDbBlockReference* stamp, const BlockData& row) {
  for (OdDbObjectIteratorPtr it = stamp->attributeIterator(); !it->done(); it->step()) {
    OdDbAttributePtr attribute = OdDbAttribute::cast(it->objectId().openObject(OdDb::kForWrite).get());
    if (attribute.isNull()) continue;
    for (const StampValue& line : kStampValues) {
      std::string value;
      // A value the row does not supply is skipped, so the attribute keeps its present text
      // instead of being blanked.
      if (!(row.*line.Get)(value)) continue;
      if (attribute->tag().iCompare(line.Tags[0]) == 0 || attribute->tag().iCompare(line.Tags[1]) == 0)
        attribute->setTextString(Utf8ToOdString(value));
    }
  }
}

// Decimal, unlike the usual hexadecimal handle text: handle 2F is printed as 47.
std::string HandleDecimal(const OdDbHandle& handle) { return std::to_string(handle.value()); }

}  // namespace

// Works in two passes: first the whole model space is collected into the state, then each row
// looks for its cluster and that cluster's stamp. A row without a cluster or stamp is passed over
// silently, and the result is 0 even then.
int BuildDURoomData(OdDbDatabase* database, DataMiningState& state) {
  CheckSpecialLayerExistance(database, state);
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    // Exact class tests: entities of classes derived from these two are not collected.
    if (IsExactClass<OdDbBlockReference>(entity)) {
      OdStringArray names;
      ProcessDUBlockRefs(database, static_cast<OdDbBlockReference*>(entity), state, names);
    } else if (IsExactClass<OdDbPolyline>(entity)) {
      ProcessDUPolylines(static_cast<OdDbPolyline*>(entity), state);
    }
  });
  // Must follow the complete pass over model space, so that a stamp and its outline can come in
  // either order in the drawing.
  DUMatchClusters(state);
  for (const BlockData& row : state.BlockDataRows) {
    const OdString roomId = Utf8ToOdString(row.GetRoomId());
    const RoomCluster* cluster = nullptr;
    for (const RoomCluster& candidate : state.RoomClusters)
      if (Utf8ToOdString(candidate.RoomReference).iCompare(roomId) == 0) {
        // The first cluster with the row's room id wins, compared without letter case; further
        // clusters with the same reference are left alone. Two rows with one id fill the same
        // stamp, and the later row's values remain.
        cluster = &candidate;
        break;
      }
    if (!cluster) continue;
    BlockInstance stampInstance;
    if (!cluster->FindBlock(state.BlockInstances, OdString(kRoomStampBlock), stampInstance)) continue;
    OdDbBlockReferencePtr stamp = OdDbBlockReference::cast(
        ObjectOfHandleText(database, stampInstance.Handle).openObject(OdDb::kForWrite).get());
    if (!stamp.isNull()) WriteStampValues(stamp.get(), row);
  }
  return 0;
}

int RunFacilityDU1(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options) {
  TraceScope trace("ProcessDU1");
  OdDbDatabasePtr database = ReadMiningDrawing(run.Names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  // Declared after the database pointer, so it is destroyed before that pointer on every return
  // from here on.
  StateKitObjectsGuard release(state);
  // Without a Value no rows are loaded here, but the drawing is still processed and saved under
  // the output name.
  if (!run.Names.Value.isEmpty()) {
    DataSectionChoice sections;
    sections.Blocks = true;
    ProcessDMParameters(database.get(), state, options, run.Names.Value, sections);
  }
  SplitIntoEmptyList(state.RoomLayerList, run.Names.RoomLayers);
  CheckQuorva(database.get(), state, true);
  BuildDURoomData(database.get(), state);
  VerboseMessage("Save file");
  return SaveFacilityDrawing(database.get(), run.Names.Output, kDwgSaveMessages);
}

// Updates first and creates second. The processed flag links the two passes: whatever the first
// one could not match is created by the second.
int RunFacilityDU4(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options) {
  OdDbDatabasePtr database = ReadMiningDrawing(run.Names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  StateKitObjectsGuard release(state);
  if (!run.Names.Value.isEmpty()) {
    DataSectionChoice sections;
    sections.XData = true;
    sections.SkipColourTable = true;
    ProcessDMParameters(database.get(), state, options, run.Names.Value, sections);
  }
  CheckQuorva(database.get(), state, false);

  // Rooms found in the drawing are matched by the room number their record holds as its fourth
  // item; every room with that number is updated.
  for (XDataUpdate& update : state.XDataUpdates) {
    for (const XDataUpdate& room : state.DrawingXDataRows) {
      // Guards the access to Items[3] below, which needs at least four items.
      if (room.GetItemCount() < 4) {
        PrintMessage("Facility room record has fewer than four items, not matched",
                     OdStringToUtf8(room.Handle.ascii()));
        continue;
      }
      const std::string number = room.Items[3].GetText();
      if (!EqualsNoCase(Utf8ToOdString(number), update.RoomNumber)) continue;
      Debug("\nUpdating Space: " + number + "    Handle: " + HandleDecimal(room.Handle));
      ModifyXRecordByHandle(database.get(), room.Handle, update);
      // Set inside the inner loop without leaving it, because several rooms may carry the same
      // number and each of them takes the update.
      update.SetProcessed(true);
    }
  }
  // Runs only after all rows have been compared with all rooms; creating earlier could add a
  // record for a room that a later comparison would still match.
  for (XDataUpdate& update : state.XDataUpdates) {
    if (update.IsProcessed()) continue;
    Debug("\nCreating Space: " + OdStringToUtf8(update.RoomNumber) + "    Handle: " + HandleDecimal(update.Handle));
    CreateXRecordForRoom(database.get(), update, state);
    update.SetProcessed(true);
  }
  return SaveFacilityDrawing(database.get(), run.Names.Output, kDwgSaveMessages);
}
