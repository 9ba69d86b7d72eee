// The export-data mode: every room-id text of model space with the room outline that holds it
// (its box and vertices), in "<input>_export_data.json" beside the input.
#include <cmath>
#include <sstream>

#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "datamining/DataMiningModes.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"

namespace {

// The vertices of a polyline, the first once more at the end when it is closed.
void AppendPolylinePoints(const OdDbPolyline* polyline, OdGePoint3dArray& points, const OdGePoint3d& origin,
                          double rotation) {
  // A vertex is turned about the polyline's own zero point first and shifted by origin afterwards.
  // With rotation 90 degrees and origin (10, 5), the vertex (2, 0) turns to (0, 2) and lands at
  // (10, 7). The z of every point is that of origin.
  const double c = std::cos(rotation), s = std::sin(rotation);
  // The array may already hold other polylines of the same block, so the start of this one is
  // remembered. Closing then repeats its own first vertex and not points[0], and a closed polyline
  // without vertices adds nothing.
  const unsigned first = points.size();
  for (unsigned i = 0; i < polyline->numVerts(); ++i) {
    OdGePoint2d v;
    polyline->getPointAt(i, v);
    points.push_back(OdGePoint3d(origin.x + v.x * c - v.y * s, origin.y + v.x * s + v.y * c, origin.z));
  }
  if (polyline->isClosed() && points.size() > first) points.push_back(points[first]);
}

// A room drawn as a block: the lightweight polylines of its definition, placed by the
// reference's insertion point and rotation.
RoomOutline BlockRoomOutline(const OdDbBlockReference* reference) {
  RoomOutline outline;
  OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(reference->blockTableRecord().openObject().get());
  // A definition that cannot be opened as a block table record gives an outline without points,
  // which Collect drops.
  if (block.isNull()) return outline;
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    OdDbPolylinePtr polyline = OdDbPolyline::cast(it->objectId().openObject().get());
    // The cast also accepts derived classes, which the exact-class test then leaves out. Several
    // polylines in one definition run together into a single point list, in the order of the
    // iterator.
    if (!polyline.isNull() && IsExactClass<OdDbPolyline>(polyline.get()))
      AppendPolylinePoints(polyline.get(), outline.Points, reference->position(), reference->rotation());
  }
  return outline;
}

// One pass over model space fills both TextItems and RoomOutlines, so a text may come before its
// room and the matching has to wait for Report. The order of RoomOutlines matters, because Report
// takes the first outline that fits.
void Collect(OdDbDatabase* database, DataMiningState& state) {
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    const OdString layer = entity->layer();
    const OdString handle = entity->getDbHandle().ascii();
    if (IsExactClass<OdDbText>(entity)) {
      if (!IsInList(state.TextLayerList, layer) || state.TextHandles.contains(handle)) return;
      state.TextHandles.push_back(handle);
      const OdDbText* text = static_cast<OdDbText*>(entity);
      state.TextItems.push_back(MakeTextItem(EntityHandle(text), text->textString(), layer, text->position()));
    } else if (IsExactClass<OdDbPolyline>(entity)) {
      if (!IsInList(state.RoomLayerList, layer) || state.RoomHandles.contains(handle)) return;
      // The handle is noted before the outline is built, so an entity that turns out to have no
      // points still counts as seen and is not tried again.
      state.RoomHandles.push_back(handle);
      RoomOutline outline;
      // A zero origin and rotation leave x and y as drawn (cosine 1, sine 0) and put the points at
      // z = 0.
      AppendPolylinePoints(static_cast<OdDbPolyline*>(entity), outline.Points, OdGePoint3d(0, 0, 0), 0.0);
      if (outline.Points.isEmpty()) return;
      outline.Handle = EntityHandle(entity);
      outline.Layer = layer;
      outline.ComputeExtents();
      state.RoomOutlines.push_back(outline);
    } else if (IsExactClass<OdDbBlockReference>(entity)) {
      // Rooms drawn as blocks are on a room layer spelt exactly as listed.
      if (!state.RoomLayerList.contains(layer) || state.RoomHandles.contains(handle)) return;
      state.RoomHandles.push_back(handle);
      RoomOutline outline = BlockRoomOutline(static_cast<OdDbBlockReference*>(entity));
      if (outline.Points.isEmpty()) return;
      outline.Handle = EntityHandle(entity);
      outline.Layer = layer;
      OdGeExtents3d extents;
      // The box of a block room is the one the kit reports for the whole reference, not one
      // computed from Points. X, Y, Width and Height in the report can therefore differ from the
      // range of the listed points.
      if (entity->getGeomExtents(extents) == eOk) outline.Extents = extents;
      state.RoomOutlines.push_back(outline);
    }
  });
}

std::string Report(const DataMiningState& state) {
  std::ostringstream out;
  out << "{\n\"Areas\" : [\n";
  bool first = true;
  for (const TextItem& text : state.TextItems) {
    const RoomOutline* room = nullptr;
    // Where outlines overlap, the one collected first wins. A room that holds two texts appears in
    // two records, once under each text.
    for (const RoomOutline& outline : state.RoomOutlines)
      if (PointInOrNearPolygon(outline.Points, text.Position)) {
        room = &outline;
        break;
      }
    // The comma is written in front of a record and only once an earlier one is out, so a text
    // without a room leaves no stray comma behind.
    if (!room) continue;
    if (!first) out << ",\n";
    first = false;
    // The low corner is the position and the difference of the corners the size: a box from (2, 3)
    // to (10, 9) gives X 2, Y 3, Width 8 and Height 6. These four go out as quoted strings, the
    // point coordinates below as bare numbers.
    const OdGePoint3d low = room->Extents.minPoint(), high = room->Extents.maxPoint();
    out << "\t\t\t{\n"
        << "\t\t\t\"Id\": " << JsonString(text.Text) << ",\n"
        << "\t\t\t\"Id_Handle\": " << JsonString(text.Handle) << ",\n"
        << "\t\t\t\"Id_Layer\": " << JsonString(text.Layer) << ",\n"
        << "\t\t\t\"Outline_Handle\": " << JsonString(room->Handle) << ",\n"
        << "\t\t\t\"Outline_Layer\": " << JsonString(room->Layer) << ",\n"
        << "\t\t\t\"X\": \"" << JsonNumber(low.x) << "\",\n"
        << "\t\t\t\"Y\": \"" << JsonNumber(low.y) << "\",\n"
        << "\t\t\t\"Width\": \"" << JsonNumber(high.x - low.x) << "\",\n"
        << "\t\t\t\"Height\": \"" << JsonNumber(high.y - low.y) << "\",\n"
        << "\t\t\t\"Points\": [\n";
    for (unsigned i = 0; i < room->Points.size(); ++i) {
      if (i) out << ",\n";
      out << "\t\t\t\t{\n\t\t\t\t\"x\": " << JsonNumber(room->Points[i].x) << ",\n\t\t\t\t\"y\": "
          << JsonNumber(room->Points[i].y) << "\n\t\t\t\t}";
    }
    out << "\n\t\t\t]\n\t\t\t}";
  }
  out << "\n\t]\n}\n";
  return out.str();
}

}  // namespace

int RunExportData(const ModeNames& names, DataMiningState& state) {
  TraceScope trace("ProcessExportData");
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  // Declared after database, so it is destroyed first, while the drawing is still held.
  StateKitObjectsGuard release(state);

  // The state belongs to the caller and may hold an earlier run. A handle left over from another
  // drawing would make Collect skip an entity of this one that has the same handle.
  state.RoomLayerList.clear();
  state.TextLayerList.clear();
  state.TextHandles.clear();
  state.RoomHandles.clear();
  state.RoomOutlines.clear();
  state.TextItems.clear();
  SplitIntoEmptyList(state.RoomLayerList, names.RoomLayers);
  SplitIntoEmptyList(state.TextLayerList, names.TextLayers);

  try {
    Collect(database.get(), state);
    const OdString reportName = ReplaceFinalExtension(names.Input, OdString(L"_export_data.json"));
    // WriteReportFile renames its result over the target, so this test has to come before it. An
    // input "plan.dwg" gives the report name "plan_export_data.json".
    if (IsSameFile(reportName, names.Input)) {
      PrintMessage("Problem processing Export Data", "the report would replace the input drawing");
      return kReportNotWritten;
    }
    if (!WriteReportFile(reportName, Report(state))) {
      PrintMessage("Problem processing Export Data");
      return kReportNotWritten;
    }
  } catch (const OdError& error) {
    // Only OdError is turned into a return code here; any other exception goes on to the caller.
    PrintMessage("Problem processing Export Data", OdStringToUtf8(error.description()));
    return kReportNotWritten;
  }
  return 0;
}
