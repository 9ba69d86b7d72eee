// The DX5 mode: the rooms of the layer "_EP_SUPERFICI" with the block references of the layer
// "_EP_BLOCCOV" that stand in them, their attributes and the hatches under them, reported on
// standard output. Also ProcessDataUpdate, which reads a drawing and its "Areas".
#include <string>

#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "datamining/Collection.h"
#include "datamining/DataMiningModes.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"

namespace {

const OdString kRoomLayer(L"_EP_SUPERFICI");
const OdString kBlockLayer(L"_EP_BLOCCOV");

// One pass over model space sorts the visible entities by type. The polyline test comes first and
// ends the chain, so a polyline off the room layers is dropped and is not tried as a block or
// hatch.
void Collect(OdDbDatabase* database, DataMiningState& state) {
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    if (entity->visibility() == OdDb::kInvisible) return;
    const OdString layer = entity->layer();
    if (IsExactClass<OdDbPolyline>(entity)) {
      if (state.RoomLayerList.contains(layer)) ProcessDUPolylines(static_cast<OdDbPolyline*>(entity), state);
    } else if (OdDbBlockReferencePtr reference = OdDbBlockReference::cast(entity); !reference.isNull()) {
      if (layer.iCompare(kBlockLayer) != 0) return;
      OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(reference->blockTableRecord().openObject().get());
      const OdString name = block.isNull() ? OdString() : block->getName();
      // The name is listed before ProcessDUBlockRefs gets the list, so the list it receives holds
      // this reference's block name. A block record that cannot be had counts under the empty
      // name.
      if (!state.BlockNameList.contains(name)) {
        state.BlockNameList.push_back(name);
        PrintMessage("Block Name", OdStringToUtf8(name));
      }
      ProcessDUBlockRefs(database, reference.get(), state, state.BlockNameList);
    } else if (OdDbHatchPtr hatch = OdDbHatch::cast(entity); !hatch.isNull()) {
      // The layer enters the list at first sight, so the message comes once per layer, and not at
      // all for a layer the parameters had already listed.
      if (!state.HatchLayerList.contains(layer)) {
        state.HatchLayerList.push_back(layer);
        PrintMessage("Hatch Layer", OdStringToUtf8(layer));
      }
      ProcessDUHatches(hatch.get(), layer, state);
    }
  });
}

std::string PointText(const OdGePoint3d& p) { return JsonNumber(p.x) + ", " + JsonNumber(p.y); }

// Each room with its block references, their attributes and the hatches under each of them.
void Report(const DataMiningState& state) {
  WriteStdoutLine("Rooms: " + std::to_string(state.RoomOutlines.size()) + "  Block references: " +
                  std::to_string(state.BlockInstances.size()) + "  Rooms with block references: " +
                  std::to_string(state.RoomClusters.size()));
  for (const RoomCluster& cluster : state.RoomClusters) {
    WriteStdoutLine("Room: " + cluster.Handle + "  Layer: " + OdStringToUtf8(cluster.Layer));
    // The cluster holds indexes into BlockInstances, not copies, so that array must keep its order
    // from the matching up to here.
    for (unsigned index : cluster.Blocks) {
      const BlockInstance& block = state.BlockInstances[index];
      WriteStdoutLine("   Block: " + OdStringToUtf8(block.BlockName) + "  Handle: " + block.Handle +
                      "  Position: " + PointText(block.Position));
      for (const AttributeValue& attribute : block.Attributes)
        WriteStdoutLine("      Attribute: " + OdStringToUtf8(attribute.tag) + " = " + OdStringToUtf8(attribute.value));
      // Every hatch outline is tested against the block's position, so a block over two
      // overlapping hatches prints two hatch lines.
      for (const RoomOutline& hatch : state.HatchOutlines)
        if (PointInOrNearPolygon(hatch.Points, block.Position))
          WriteStdoutLine("      Hatch: " + hatch.Handle + "  Layer: " + OdStringToUtf8(hatch.Layer));
    }
  }
  for (const BlockInstance& block : state.BlockInstances)
    if (!block.Assigned)
      WriteStdoutLine("Block outside the rooms: " + OdStringToUtf8(block.BlockName) + "  Handle: " + block.Handle +
                      "  Position: " + PointText(block.Position));
}

}  // namespace

int RunDX5(const ModeNames& names, DataMiningState& state, DataMiningOptions& options) {
  TraceScope trace("ProcessDX5");
  // ClearCollections leaves the block names alone: names from an earlier run on the same state
  // would stay, and SplitIntoEmptyList would then pass over those of the parameter file.
  state.BlockNameList.clear();
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  // Declared after the database and therefore destroyed before it, on the error return as well as
  // at the normal end.
  StateKitObjectsGuard release(state);
  try {
    // Without a value, a room layer list that is already filled is kept and kRoomLayer serves only
    // an empty one; with a value, the file form clears that list first.
    if (names.Value.isEmpty())
      ProcessDMParameters(database.get(), state, options, kRoomLayer, names.TextLayers, OdString());
    else
      ProcessDMParameters(database.get(), state, options, names.Value, DataSectionChoice());
    Collect(database.get(), state);
    if (!state.BlockInstances.isEmpty() && !state.RoomOutlines.isEmpty()) DUMatchClusters(state);
  } catch (const OdError& error) {
    // The report stands after the try block, so a drawing that fails halfway gives this message
    // and no room list.
    PrintMessage("Unable to read the rooms of the drawing", OdStringToUtf8(error.description()));
    return kUnreadableDrawing;
  }
  Report(state);
  return 0;
}

// The result 0 tells only that the drawing was read; a missing parameter file is a message from
// ProcessDMParameters and does not change it. Nothing is caught here, so an OdError goes on to the
// caller.
int ProcessDataUpdate(const OdString& input, const OdString& parameterFile, DataMiningState& state,
                      DataMiningOptions& options) {
  OdDbDatabasePtr database = ReadMiningDrawing(input);
  if (database.isNull()) return kUnreadableDrawing;
  StateKitObjectsGuard release(state);
  DataSectionChoice sections;
  sections.Areas = true;
  ProcessDMParameters(database.get(), state, options, parameterFile, sections);
  return 0;
}
