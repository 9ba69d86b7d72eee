// The state a data-mining mode works on: its layer and name lists, the handles already taken,
// what it collected from the drawing, the tables of its parameter documents and the colour
// table, and the facility-data values of the facility modes. Every operation of the data-mining
// base takes the state (and the option values, DataMiningOptions) as an argument.
//
// One state lives for the whole process (ProgramDataMiningState): the JSON parameter document
// of the command line fills its lists and tables before the mode runs, and a mode runs once.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "datamining/LayerColorTable.h"
#include "datamining/MiningRecords.h"
#include "datamining/XDataRecords.h"
#include "engine/RoomRecords.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"
#include "translate/DrawingModel.h"

// The option values a mode reads; the "Parameters" object of a parameter document may change
// the first three.
struct DataMiningOptions {
  OdString AltTextLayers;     // ";"-separated alternative text (label) layers
  OdString ExtraAreaLayers;   // ";"-separated extra-area layers
  bool OutputColorCodes = false;
  int MaxStringLength = 20;   // the wrap width of label texts
  bool JsonParametersGiven = false;
  std::string JsonParameters;  // the JSON option's text (a file name or an inline document)
  // The distance mode's corridor and blocking layers and the longest distance it reports.
  OdString BlockingLines{L"Lumisift_Blocking"};
  OdString CorridorLines{L"Lumisift_Corridor"};
  double ThresholdDistance = 1e10;
  bool CreateDummyEntitiesBasic = false;  // the lease-plan mode draws no tenants, only vacancies
};

struct DataMiningState {
  // ---- Layer and name lists: a list given as text fills a list only while it is empty ----
  OdStringArray RoomLayerList;
  OdStringArray TextLayerList;
  OdStringArray HatchLayerList;  // a layer's position indexes the colour codes of an area
  OdStringArray ExtraAreaLayerList;
  OdStringArray AltTextLayerList;
  OdStringArray BlockLayerList;
  OdStringArray BlockNameList;

  // ---- Handles of the entities already collected ----
  OdStringArray RoomHandles;
  OdStringArray TextHandles;
  OdStringArray HatchHandles;
  OdStringArray ContourHandles;  // never emptied

  // ---- What was collected from the drawing ----
  OdArray<RoomOutline> RoomOutlines;
  OdArray<TextItem> TextItems;
  OdArray<RoomOutline> HatchOutlines;  // collected area hatches and the ones made by the run
  OdArray<RoomOutline> ExtraAreaOutlines;
  OdArray<PolylineContour> LeaderContours;
  OdArray<TextItem> AltTextItems;
  OdArray<BlockInstance> BlockInstances;
  OdArray<RoomCluster> RoomClusters;    // built once
  OdDbObjectIdArray NewHatchIds;        // hatches the run made, for the draw order
  OdDbObjectIdArray CorridorLineIds;
  OdArray<OdDbEntityPtr> BlockingLineEntities;
  int DrawingUnitsCode = 0;

  // ---- Tables of the parameter documents and the colour table ----
  LayerColorTable ColorTable;
  std::vector<AreaRecord> AreaRecords;
  std::vector<BlockData> BlockDataRows;
  OdArray<XDataRecord> XDataRecords;
  OdArray<CodeEntry> XDataCodes;
  std::map<OdString, int> XDataNameIndex;  // first definition of a name wins
  OdArray<CodeEntry> RoomDataCodes;
  OdArray<TypeCodeEntry> RoomTypeCodes;
  OdArray<TypeCodeEntry> OECodes;
  OdArray<XDataUpdate> XDataUpdates;
  OdArray<XDataUpdate> XDataDefaults;
  OdArray<DX4Update> DX4Updates;

  // ---- Facility data ----
  std::map<std::string, std::string> FacilityHandleMap;  // room polyline handle -> room id
  OdArray<XDataUpdate> DrawingXDataRows;
  std::map<OdString, OdString> MapFileEntries;
  std::map<OdString, OdString> SpaceHandleMap;
  OdDbDictionaryPtr FacilityDataDictionary;
  OdDbDictionaryPtr DepartmentDictionary;
  OdDbDictionaryPtr SpaceTypeDictionary;
  OdStringArray DepartmentNames;
  OdStringArray SpaceTypeNames;
  bool FireStampSearchPending = true;
  long long DefaultSysCodeCounter = 99999;

  // ---- Title block of the lease-plan outputs ----
  OdString TitleBlockName = OdString(L"tb-2025");
  OdString MallName;
  OdString ProjectNumber;
  OdString SheetNumber;

  // What the parameter step empties at a mode's start: the handles of texts, rooms and
  // hatches, the room, hatch and extra-area outlines and the texts; with layerLists also the
  // room and text layer lists.
  void ClearCollections(bool layerLists);
  // Lets go of the kit objects the state holds (the opened polylines of the outlines, the
  // facility dictionaries, the blocking entities), so that none outlives its drawing.
  void ReleaseKitObjects();
};

// Releases the state's kit objects when a mode leaves; made after the mode's drawing is read, so
// that it runs before the drawing is released.
class StateKitObjectsGuard {
 public:
  explicit StateKitObjectsGuard(DataMiningState& state) : m_state(state) {}
  ~StateKitObjectsGuard() { m_state.ReleaseKitObjects(); }
  StateKitObjectsGuard(const StateKitObjectsGuard&) = delete;
  StateKitObjectsGuard& operator=(const StateKitObjectsGuard&) = delete;

 private:
  DataMiningState& m_state;
};

// The process's state (empty at start).
DataMiningState& ProgramDataMiningState();

// Splits a ";"-separated text into the list when the list is empty and the text is not.
void SplitIntoEmptyList(OdStringArray& list, const OdString& text);
