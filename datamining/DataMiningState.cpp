// The data-mining state and the process's instance of it.
#include "datamining/DataMiningState.h"

#include "common/StringUtils.h"

// Hatch layers and block names stay in either case; a mode that needs them empty has to clear them
// itself.
void DataMiningState::ClearCollections(bool layerLists) {
  if (layerLists) {
    RoomLayerList.clear();
    TextLayerList.clear();
  }
  TextHandles.clear();
  RoomHandles.clear();
  HatchHandles.clear();
  RoomOutlines.clear();
  HatchOutlines.clear();
  TextItems.clear();
  ExtraAreaOutlines.clear();
}

// Only the object references go; handles, layers and points of the outlines stay readable
// afterwards.
void DataMiningState::ReleaseKitObjects() {
  for (OdArray<RoomOutline>* outlines : {&RoomOutlines, &HatchOutlines, &ExtraAreaOutlines})
    for (RoomOutline& outline : *outlines) outline.Curve.release();
  for (RoomCluster& cluster : RoomClusters) cluster.Curve.release();
  FacilityDataDictionary.release();
  DepartmentDictionary.release();
  SpaceTypeDictionary.release();
  BlockingLineEntities.clear();
}

// The instance is made at the first call and shared by all callers, so lists left by one run are
// seen by the next.
DataMiningState& ProgramDataMiningState() {
  static DataMiningState state;
  return state;
}

// Whoever fills the list first wins: with A already listed, the text "B;C" adds nothing.
void SplitIntoEmptyList(OdStringArray& list, const OdString& text) {
  if (list.isEmpty() && !text.isEmpty()) SplitList(list, text, OdString(L";"), false);
}
