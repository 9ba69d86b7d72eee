// The miner mode: a diagnostic pass that pairs every room-id text with every room polyline
// holding it and reports, for the hatches on "COMMON" layers under the text, their colour and
// position in the colour table. The report is printed at debug level 0.
#include <string>

#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "datamining/AreaPolylines.h"
#include "datamining/DataMiningModes.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/HatchOutline.h"
#include "datamining/MiningDrawing.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/OdStreamBuf.h"
#include "log/Messages.h"

namespace {

// Gathers the handles of texts, room polylines and hatches in one walk, then reopens the objects
// by handle while it pairs them. OpenByHandle yields null for an unknown handle or an object of
// another class, and its callers skip those. RunMiner must load the parameters and the colour
// table first, because Collect filters by the layer lists and ReportHatches looks colours up in
// the table. ReportHatches runs once for each matching text and room and adds to one shared list
// of layer names, which is printed at the end. The drawing is not saved.
template <class T>
OdSmartPtr<T> OpenByHandle(OdDbDatabase* database, const OdString& handle) {
  const OdDbObjectId id = database->getOdDbObjectId(OdDbHandle(handle), false);
  if (!id.isValid()) return OdSmartPtr<T>();
  return T::cast(id.openObject().get());
}

// Sorts entities by exact class into three handle lists. Hatches are taken from any layer here;
// ReportHatches applies the layer test later.
void Collect(OdDbDatabase* database, DataMiningState& state) {
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    const OdString layer = entity->layer();
    const OdString handle = entity->getDbHandle().ascii();
    auto addOnce = [&](OdStringArray& handles) {
      // Keeps each list free of repeats, also when the state already holds handles; a repeated
      // handle would repeat its report lines.
      if (!IsInList(handles, handle)) handles.push_back(handle);
    };
    if (IsExactClass<OdDbText>(entity)) {
      if (state.TextLayerList.contains(layer)) addOnce(state.TextHandles);
    } else if (IsExactClass<OdDbPolyline>(entity)) {
      if (IsInList(state.RoomLayerList, layer)) addOnce(state.RoomHandles);
    } else if (IsExactClass<OdDbHatch>(entity)) {
      addOnce(state.HatchHandles);
    }
  });
}

// The "COMMON" hatches under the text's position, reported on one line each.
void ReportHatches(OdDbDatabase* database, const DataMiningState& state, const OdGePoint3d& position,
                   OdStringArray& hatchLayers, bool debug) {
  for (const OdString& hatchHandle : state.HatchHandles) {
    OdDbHatchPtr hatch = OpenByHandle<OdDbHatch>(database, hatchHandle);
    if (hatch.isNull()) continue;
    const OdString layer = hatch->layer();
    // The search is case-sensitive and finds the word anywhere in the name: "A-COMMON-1" passes,
    // "A-Common-1" does not.
    if (layer.find(L"COMMON") < 0) continue;
    OdGeExtents3d extents;
    // The bounding box is a cheap first test that spares most hatches the costlier outline
    // evaluation. Hatches without extents are passed over.
    if (hatch->getGeomExtents(extents) != eOk || !extents.contains(position)) continue;
    OdGePoint2dArray points;
    OdGeDoubleArray bulges;
    if (!EvaluateHatch(hatch.get(), points, bulges) || !PointInPolygon(points, position.x, position.y)) continue;
    // The layer is noted whether or not output is on, and once only, in the order of first
    // discovery.
    if (!IsInList(hatchLayers, layer)) hatchLayers.push_back(layer);
    const ColorItem item = HatchLookupItem(hatch.get());
    const std::string layerName = OdStringToUtf8(layer);
    std::string line = "   Hatch Layer: " + layerName + "   Hatch Handle: " + OdStringToUtf8(hatchHandle);
    // The red, green and blue values are printed just for hatches with a true colour of their own,
    // not for indexed or by-layer colours.
    if (hatch->entityColor().isByColor())
      line += "   Red: " + std::to_string(item.Red) + "   Green: " + std::to_string(item.Green) +
              "   Blue: " + std::to_string(item.Blue);
    // Positions count from 1 in the report; zero or a negative result prints as "Not Found".
    const int tablePosition = FindColorPosition(state.ColorTable, layerName, item);
    line += "  Position in Color Table: " + (tablePosition > 0 ? std::to_string(tablePosition) : std::string("Not Found"));
    if (debug) WriteStdoutLine(line);
  }
}

}  // namespace

// Returns 0 after a full pass, kNoColourTable when the colour file is not found, and
// kUnreadableDrawing when the drawing cannot be read or the kit throws during the pass.
int RunMiner(const ModeNames& names, DataMiningState& state, DataMiningOptions& options) {
  TraceScope trace("ProcessMiner");
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  StateKitObjectsGuard release(state);

  try {
    // Without a parameter file the layer names come from the command's own lists; with one, just
    // its areas section is requested.
    if (names.Value.isEmpty()) {
      ProcessDMParameters(database.get(), state, options, names.RoomLayers, names.TextLayers, names.HatchLayers);
    } else {
      DataSectionChoice sections;
      sections.Areas = true;
      ProcessDMParameters(database.get(), state, options, names.Value, sections);
    }
    CheckSpecialLayerExistance(database.get(), state);
    const OdString colourTable = FindDataFile(database.get(), OdString(L"LayerColors.csv"));
    if (colourTable.isEmpty()) {
      PrintMessage("LayerColor.csv missing");
      return kNoColourTable;
    }
    OpenLayerColorTable(odFileNameBytes(colourTable), state.ColorTable);
    Collect(database.get(), state);

    // Read once for the whole pass. When it is false the matching still runs, but nothing of the
    // report is printed.
    const bool debug = IsDebugLevel(0);
    OdStringArray hatchLayers;
    for (const OdString& textHandle : state.TextHandles) {
      OdDbTextPtr text = OpenByHandle<OdDbText>(database.get(), textHandle);
      if (text.isNull()) continue;
      const OdGePoint3d position = text->position();
      // The loop does not stop at the first match, so a text inside two overlapping polylines is
      // reported twice, with its hatches listed under both.
      for (const OdString& roomHandle : state.RoomHandles) {
        OdDbPolylinePtr polyline = OpenByHandle<OdDbPolyline>(database.get(), roomHandle);
        if (polyline.isNull()) continue;
        OdGePoint3dArray points;
        // The outline is made of the vertices at height zero, so an arc segment counts as the
        // straight line between its ends.
        for (unsigned i = 0; i < polyline->numVerts(); ++i) {
          OdGePoint2d vertex;
          polyline->getPointAt(i, vertex);
          points.push_back(OdGePoint3d(vertex.x, vertex.y, 0.0));
        }
        if (!PointInOrNearPolygon(points, position)) continue;
        if (debug)
          WriteStdoutLine("Text Item: " + OdStringToUtf8(text->textString()) + "   Text Handle: " +
                          OdStringToUtf8(textHandle) + "   Polygon Handle: " + OdStringToUtf8(roomHandle));
        ReportHatches(database.get(), state, position, hatchLayers, debug);
      }
    }
    if (debug) {
      WriteStdoutLine("");
      WriteStdoutLine("Hatch Layers");
      WriteStdoutLine("------------");
      for (const OdString& layer : hatchLayers) WriteStdoutLine(OdStringToUtf8(layer));
    }
  } catch (const OdError& error) {
    PrintMessage("Unable to read the rooms of the drawing", OdStringToUtf8(error.description()));
    return kUnreadableDrawing;
  }
  return 0;
}
