// The DX4s preparation of a drawing for the facility product and the DX4 update mode.
#include <iostream>

#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/Collection.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/MiningDrawing.h"
#include "datamining/RoomGeometry.h"
#include "datamining/XRecordRoutines.h"
#include "datamining/facility/FacilityLandscape.h"
#include "datamining/facility/FacilityMapFile.h"
#include "datamining/facility/FacilityModes.h"
#include "datamining/facility/FacilityRooms.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbText.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

void Debug(const std::string& line) {
  if (IsDebugLevel(0)) WriteStdoutLine(line);
}

// Dictionary names are matched without regard to case.
bool IsEntry(const OdDbDictionaryIterator* it, const wchar_t* name) { return it->name().iCompare(name) == 0; }

// Gives null when the entry is some other kind of object, so callers test the result before using
// it.
OdDbDictionaryPtr DictionaryOf(const OdDbDictionaryIterator* it, OdDb::OpenMode mode) {
  return OdDbDictionary::cast(it->getObject(mode).get());
}

// The parameter step of DX4s and DX4: the parameter file's sections of the facility modes
// (without the colour table), then the room layers of the command line while the file gave none.
void ReadParameters(OdDbDatabase* database, const FacilityRunInput& run, DataMiningState& state,
                    DataMiningOptions& options) {
  VerboseMessage("Process Parameters");
  if (!run.Names.Value.isEmpty()) {
    DataSectionChoice sections;
    sections.XData = true;
    sections.SkipColourTable = true;
    ProcessDMParameters(database, state, options, run.Names.Value, sections);
  }
  SplitIntoEmptyList(state.RoomLayerList, run.Names.RoomLayers);
}

// Tries the candidate paths in order and stops at the first one that can be read. False means that
// none could, which ends the preparation with kNoFacilityMap.
bool ReadMapFile(OdDbDatabase* database, const FacilityRunInput& run, DataMiningState& state) {
  const OdString found = FindDataFile(database, run.Names.Value);
  for (const std::string& path : FacilityMapFileCandidates(run.Names.Value, found, run.JsonParameters)) {
    if (ReadFacilityMapFile(path, state.MapFileEntries)) {
      VerboseMessage("Map file", path);
      return true;
    }
  }
  return false;
}

// "References": the department and space-type records of the facility data.
void ReadReferences(OdDbDictionary* references, DataMiningState& state) {
  // Walks two levels: the "SpaceType" and "Department" entries, then the "DataRecords" dictionary
  // in each. Other entries are passed over. The dictionary goes into the state for later
  // additions, and the names of its records into the matching list.
  VerboseMessage("Process Quorva References");
  for (OdDbDictionaryIteratorPtr kind = references->newIterator(); !kind->done(); kind->next()) {
    const bool spaceType = IsEntry(kind.get(), L"SpaceType"), department = IsEntry(kind.get(), L"Department");
    if (!spaceType && !department) continue;
    OdDbDictionaryPtr kindDictionary = DictionaryOf(kind.get(), OdDb::kForWrite);
    if (kindDictionary.isNull()) continue;
    for (OdDbDictionaryIteratorPtr it = kindDictionary->newIterator(); !it->done(); it->next()) {
      if (!IsEntry(it.get(), L"DataRecords")) continue;
      OdDbDictionaryPtr records = DictionaryOf(it.get(), OdDb::kForWrite);
      if (records.isNull()) continue;
      // The dictionary takes new records also while it is empty.
      (spaceType ? state.SpaceTypeDictionary : state.DepartmentDictionary) = records;
      OdStringArray& names = spaceType ? state.SpaceTypeNames : state.DepartmentNames;
      for (OdDbDictionaryIteratorPtr record = records->newIterator(); !record->done(); record->next())
        if (!names.contains(record->name())) names.push_back(record->name());
    }
  }
}

// "Spaces": the rooms' records; a record without items gets the default items.
void ReadSpaces(OdDbDictionary* spaces, DataMiningState& state) {
  // Keeps the records dictionary in the state, notes the handle of each record under its name, and
  // fills records that hold no items.
  VerboseMessage("Process Quorva Spaces");
  for (OdDbDictionaryIteratorPtr it = spaces->newIterator(); !it->done(); it->next()) {
    if (!IsEntry(it.get(), L"DataRecords")) continue;
    OdDbDictionaryPtr records = DictionaryOf(it.get(), OdDb::kForWrite);
    if (records.isNull()) continue;
    state.FacilityDataDictionary = records;
    for (OdDbDictionaryIteratorPtr record = records->newIterator(); !record->done(); record->next()) {
      const OdDbObjectId id = record->objectId();
      // WriteQuorvaSpaces looks its key up in this map and links to the existing record instead of
      // making a second one. emplace keeps the first handle when a name comes again.
      state.SpaceHandleMap.emplace(record->name(), id.getHandle().ascii());
      XDataRecord items;
      bool first = false;
      // No stream is passed because just the gathered items matter here: they tell whether the
      // record is empty.
      DumpObject(nullptr, id, first, items);
      if (!items.Items.isEmpty()) continue;
      // Without default items there is nothing to fill the record with, so it stays as it is and
      // the walk goes on.
      if (state.XDataDefaults.isEmpty()) {
        PrintMessage("No or Empty XRecord for Room Polygon and Default XRecord not Set");
        continue;
      }
      PrintMessage("No or Empty XRecord for Room Polygon, Creating Dummy XRecord");
      // Opened for writing only now, so records that already have items are not touched.
      OdDbXrecordPtr xrecord = OdDbXrecord::cast(id.openObject(OdDb::kForWrite).get());
      if (xrecord.isNull()) continue;  // an empty dictionary, not a record
      OdResBufPtr chain;
      BuildResBufChain(chain, state.XDataDefaults);
      xrecord->setFromRbChain(chain.get());
    }
  }
}

// The clusters the update rows are matched with: each room outline with the room stamps inside
// it (fire stamps are no targets of an update).
void MatchRoomStampClusters(DataMiningState& state) {
  // Clusters that already exist are kept, and matching is skipped.
  if (!state.RoomClusters.isEmpty()) return;
  for (const RoomOutline& outline : state.RoomOutlines) {
    RoomCluster cluster;
    for (unsigned i = 0; i < state.BlockInstances.size(); ++i) {
      BlockInstance& instance = state.BlockInstances[i];
      // A stamp belongs to one room at most. Where outlines overlap, the one that comes first in
      // RoomOutlines takes it, since Assigned then hides it from the later ones.
      if (instance.Assigned || instance.BlockName.iCompare(kRoomStampBlock) != 0 ||
          !PointInOrNearPolygon(outline.Points, instance.Position))
        continue;
      // The outline's data is copied when its first stamp is found. An outline without a stamp
      // stays an empty cluster and is dropped below.
      if (cluster.Blocks.empty()) {
        cluster.Handle = outline.Handle;
        cluster.Layer = outline.Layer;
        cluster.Points = outline.Points;
        cluster.RoomReference = outline.Handle;
      }
      instance.Assigned = true;
      // The cluster stores the index and not the block, so BlockInstances must keep its order
      // while the clusters are in use.
      cluster.AddBlock(i);
    }
    if (!cluster.Blocks.empty()) state.RoomClusters.push_back(cluster);
  }
}

// The attribute text of an update value: escapes resolved, and the "Â²" of a value that went
// through a Latin-1 reading back to "²".
OdString UpdateText(const std::string& value) {
  // The escapes are resolved first, so that a pair spelled as escapes is also caught by the
  // replacement.
  OdString text = DecodeUnicodeEscapes(value);
  text.replace(L"\u00C2\u00B2", L"\u00B2");
  return text;
}

// Writes a row's values into the attributes of one block reference. An object of another kind is
// left alone, and a value whose tag the block lacks has no effect. Tags are compared without case;
// if two values fit the same attribute, the later one stays.
void UpdateAttributes(OdDbDatabase* database, const OdDbObjectId& id, const DX4Update& row) {
  OdDbBlockReferencePtr reference = OdDbBlockReference::cast(id.openObject(OdDb::kForWrite).get());
  if (reference.isNull()) return;
  for (OdDbObjectIteratorPtr it = reference->attributeIterator(); !it->done(); it->step()) {
    OdDbAttributePtr attribute = OdDbAttribute::cast(it->objectId().openObject(OdDb::kForWrite).get());
    if (attribute.isNull()) continue;
    for (const auto& [tag, value] : row.Values) {
      if (attribute->tag().iCompare(Utf8ToOdString(tag)) != 0) continue;
      const OdString text = UpdateText(value);
      Debug("     Updating Tag: " + tag + "    Data: " + OdStringToUtf8(text));
      attribute->setTextString(text);
    }
  }
}

// Applies one row. A polyline handle takes precedence and finds the stamp through the room
// clusters; the block handle is used only when the row has no polyline handle.
void ApplyUpdate(OdDbDatabase* database, const DX4Update& row, DataMiningState& state) {
  if (!row.PolylineHandle.empty()) {
    for (const RoomCluster& cluster : state.RoomClusters) {
      std::string polyline, block;
      if (!GetClusterBlock(cluster, state.BlockInstances, polyline, block)) continue;
      if (!EqualsNoCase(polyline, row.PolylineHandle)) continue;
      Debug("Processing Block: " + block + "    Polyline: " + polyline);
      // A SysCode of 0 or less means that the row changes attributes only.
      if (row.SysCode > 0) UpdateQuorvaSpaces(database, polyline, row.SysCode, state);
      const OdDbObjectId stamp = ObjectOfHandleText(database, block);
      if (!stamp.isNull()) UpdateAttributes(database, stamp, row);
    }
    // A row whose polyline handle matches no cluster ends here without a change, even when it
    // names a block as well.
    return;
  }
  if (row.BlockHandle.empty()) return;
  Debug("Processing Block: " + row.BlockHandle);
  const OdDbObjectId stamp = ObjectOfHandleText(database, row.BlockHandle);
  if (stamp.isNull()) return;
  // The stamp is already known here, so the clusters serve only to find the polyline that carries
  // the SysCode. A stamp outside every cluster still gets its attributes.
  if (row.SysCode > 0) {
    for (const RoomCluster& cluster : state.RoomClusters) {
      std::string polyline, block;
      if (GetClusterBlock(cluster, state.BlockInstances, polyline, block) && EqualsNoCase(block, row.BlockHandle))
        UpdateQuorvaSpaces(database, polyline, row.SysCode, state);
    }
  }
  UpdateAttributes(database, stamp, row);
}

}  // namespace

// Prepares the drawing in a fixed order: map file, stamp block names, facility dictionaries, then
// the room polylines. The result is 0 or kNoFacilityMap.
int ProcessDX4s(OdDbDatabase* database, const FacilityRunInput& run, DataMiningState& state) {
  TraceScope trace("ProcessDX4s");
  VerboseMessage("ProcessDX4S Start");
  // Comes first, so a missing map file ends the run before the drawing has been changed.
  if (!ReadMapFile(database, run, state)) {
    PrintMessage("Unable to open QuorvadataAcadEx.map.CFG");
    return kNoFacilityMap;
  }
  for (const wchar_t* block : {kRoomStampBlock, kFireStampBlock})
    if (!state.BlockNameList.contains(OdString(block))) state.BlockNameList.push_back(OdString(block));

  OdDbDictionaryPtr named = database->getNamedObjectsDictionaryId().safeOpenObject();
  VerboseMessage("Check for Quorva Data");
  OdDbDictionaryPtr quorva = OdDbDictionary::cast(named->getAt(OdString(kFacilityDataEntry), OdDb::kForRead).get());
  // Asks for the entry itself and not for the cast pointer. An entry that is no dictionary also
  // leaves quorva null, but it exists, so no landscape is put in its place.
  if (named->getAt(OdString(kFacilityDataEntry)).isNull()) {
    CreateQuorvaLandscape(database, state);
    // The pointer from before the creation is null, so the new dictionary has to be fetched.
    quorva = OdDbDictionary::cast(named->getAt(OdString(kFacilityDataEntry), OdDb::kForRead).get());
  }
  if (!quorva.isNull()) {
    VerboseMessage("File Has Quorva Data");
    for (OdDbDictionaryIteratorPtr it = quorva->newIterator(); !it->done(); it->next()) {
      const bool references = IsEntry(it.get(), L"References"), spaces = IsEntry(it.get(), L"Spaces");
      if (!references && !spaces) continue;
      OdDbDictionaryPtr dictionary = DictionaryOf(it.get(), OdDb::kForRead);
      if (dictionary.isNull()) continue;
      if (references)
        ReadReferences(dictionary.get(), state);
      else
        ReadSpaces(dictionary.get(), state);
    }
  }
  // Only reported: the room polylines are still calculated, and WriteQuorvaSpaces tests for the
  // missing dictionary itself.
  if (state.FacilityDataDictionary.isNull()) PrintMessage("Facility data have no Spaces/DataRecords dictionary");
  if (!state.RoomLayerList.isEmpty()) CalculateDX4Polylines(database, state, true);
  return 0;
}

int RunFacilityDX4s(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options) {
  OdDbDatabasePtr database = ReadMiningDrawing(run.Names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  // Declared after the database, so it is destroyed first: the state lets go of its kit objects
  // while the database they belong to is still open.
  StateKitObjectsGuard release(state);
  ReadParameters(database.get(), run, state, options);
  // A listing run only prints what the drawing holds. It returns before the preparation and saves
  // nothing.
  if (run.ListViews) {
    PrintMessage("Input file", DecodeToUtf8(run.Names.Input));
    CollectDUData(database.get(), state);
    return 0;
  }
  // Without its map file the drawing is not prepared, so nothing is written.
  const int result = ProcessDX4s(database.get(), run, state);
  if (result != 0) return result;
  WriteStdoutLine("");
  return SaveFacilityDrawing(database.get(), run.Names.Output, kAutoCadSaveMessages);
}

// Runs the same preparation as DX4s and then applies the update rows before saving. Without rows
// the prepared drawing is still saved.
int RunFacilityDX4Update(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options) {
  OdDbDatabasePtr database = ReadMiningDrawing(run.Names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  StateKitObjectsGuard release(state);
  // The update rows come from the parameter file, the clusters from the rooms the preparation
  // collected.
  ReadParameters(database.get(), run, state, options);
  const int result = ProcessDX4s(database.get(), run, state);
  if (result != 0) return result;
  if (state.DX4Updates.isEmpty()) PrintMessage("No DX4_UPDATE rows read, only the DX4s preparation is saved");
  // Has to stand between the preparation and the rows, because ApplyUpdate finds rooms only
  // through the clusters.
  MatchRoomStampClusters(state);

  Debug("\n------------------------------ Updates -------------------------------------\n");
  // Rows are applied in the order read, so when two rows set the same attribute the later one
  // wins.
  for (const DX4Update& row : state.DX4Updates) ApplyUpdate(database.get(), row, state);
  return SaveFacilityDrawing(database.get(), run.Names.Output, kAutoCadSaveMessages);
}
