// Room outlines and room texts collected by the pre-processing: the layer lists of the room,
// text, block and attribute layer settings, rooms drawn as block references, and the texts and
// polylines of model space on those layers.
#include "engine/DatabaseEdits.h"
#include "engine/PreprocessSteps.h"
#include "engine/RoomRecords.h"
#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"

// Splits the layer settings into lists, then scans model space for texts and outlines on those
// layers and stores them in the engine's RoomRecords. Both collectors empty the shared collections
// first, so the later call replaces the items of the earlier one. The room layer list survives
// that clearing: CollectRoomsAndTexts does not fill it but uses what it holds, which may be the
// block layers that CollectRoomsFromBlocks put there. Handles already stored keep an entity from
// being collected twice.
void FillLayerList(OdStringArray& list, const OdString& text) {
  list.clear();
  SplitList(list, text, OdString(L";"), true);
}

namespace {

// A text item of a text entity: its handle, position, text, extents (the empty box when they
// cannot be computed) and layer.
TextItem MakeTextItem(const OdDbEntity* entity, const OdGePoint3d& position, const OdString& text) {
  TextItem item;
  item.SetHandle(HandleOf(entity));
  item.SetPosition(position);
  item.SetText(text);
  OdGeExtents3d extents;
  // Resetting the box drops anything a failed call may have written into it.
  if (entity->getGeomExtents(extents) != eOk) extents = OdGeExtents3d();
  item.SetExtents(extents);
  item.SetLayer(entity->layer());
  return item;
}

// With the midpoint switch a text stands at the centre of its extents (the origin when they
// cannot be computed).
OdGePoint3d TextPosition(const OdDbEntity* entity, const OdGePoint3d& insertion, bool midpoint) {
  if (!midpoint) return insertion;
  OdGeExtents3d extents;
  if (entity->getGeomExtents(extents) != eOk) return OdGePoint3d(0, 0, 0);
  // Half the diagonal is added to the lower corner: extents from (2,4) to (6,10) give (2,4) +
  // (2,3) = (4,7).
  return extents.minPoint() + (extents.maxPoint() - extents.minPoint()) / 2.0;
}

// A closed outline of the room on layer "fdsRoomOutlineLayer" in model space.
void DrawRoomOutline(OdDbBlockTableRecord* modelSpace, const RoomOutline& outline) {
  OdDbPolylinePtr polyline = OdDbPolyline::createObject();
  // The polyline joins model space before its layer is set, because a layer name can only be
  // looked up once the entity belongs to a database.
  modelSpace->appendOdDbEntity(polyline.get());
  try {
    polyline->setLayer(OdString(L"fdsRoomOutlineLayer"));
  } catch (const OdError& error) {
    // A layer that cannot be set is only reported; the outline is still drawn, on the layer it
    // already has.
    PrintMessage(OdStringToUtf8(error.description()).c_str());
  }
  unsigned int i = 0;
  // The outline is flat: z is dropped, and the bulge of 0.0 makes each segment straight.
  for (const OdGePoint3d& p : outline.Points) polyline->addVertexAt(i++, OdGePoint2d(p.x, p.y), 0.0, -1.0, -1.0);
  polyline->setClosed(true);
}

}  // namespace

// Rooms drawn as block references on the block layers; every such room that holds a
// text gets a closed outline, and the block layers then count as room layers.
void CollectRoomsFromBlocks(CKv2017& engine, OdDbDatabase* database) {
  // Works in two passes: the first gathers texts and one rectangle for each block reference, the
  // second matches texts to rectangles and draws. Drawing waits until the scan is over, so the
  // iterator does not run over a model space that is growing.
  PrintMessage("Text Layer", OdStringToUtf8(engine.GetTextLayers()));
  PrintMessage("Block Layer", OdStringToUtf8(engine.GetBlockLayers()));
  RoomRecords& rooms = engine.Rooms();
  rooms.ClearCollections();
  FillLayerList(rooms.TextLayerNames, engine.GetTextLayers());
  FillLayerList(rooms.BlockLayerNames, engine.GetBlockLayers());

  OdDbBlockTableRecordPtr modelSpace = OpenModelSpace(database, OdDb::kForWrite);
  for (OdDbObjectIteratorPtr it = modelSpace->newIterator(); !it->done(); it->step()) {
    OdDbEntityPtr entity = it->objectId().safeOpenObject(OdDb::kForWrite);
    if (IsExactly<OdDbText>(entity.get()) && rooms.TextLayerNames.contains(entity->layer())) {
      const OdString handle = HandleOf(entity.get());
      // The handle list is the duplicate guard; a text already listed is skipped before its item
      // is built.
      if (rooms.TextHandles.contains(handle)) continue;
      rooms.TextHandles.append(handle);
      auto* text = static_cast<OdDbText*>(entity.get());
      rooms.TextItems.append(
          MakeTextItem(text, TextPosition(text, text->position(), engine.Options().MidpointFlag), text->textString()));
    } else if (IsExactly<OdDbMText>(entity.get()) && rooms.TextLayerNames.contains(entity->layer())) {
      const OdString handle = HandleOf(entity.get());
      if (rooms.TextHandles.contains(handle)) continue;
      rooms.TextHandles.append(handle);
      auto* mtext = static_cast<OdDbMText*>(entity.get());
      rooms.TextItems.append(MakeTextItem(mtext, TextPosition(mtext, mtext->location(), engine.Options().MidpointFlag),
                                          mtext->contents()));
    } else if (IsExactly<OdDbBlockReference>(entity.get())) {
      try {
        auto* reference = static_cast<OdDbBlockReference*>(entity.get());
        // A reference without a block definition has nothing to open, so it is passed over before
        // safeOpenObject could throw.
        if (reference->blockTableRecord().isNull()) continue;
        OdDbBlockTableRecordPtr block = reference->blockTableRecord().safeOpenObject(OdDb::kForWrite);
        VerboseMessage("Check Block Extents");
        if (!IsInList(rooms.BlockLayerNames, reference->layer())) continue;
        OdGeExtents3d extents;
        // Without extents there is no rectangle to build. The handle is not recorded either,
        // because that happens only after this test.
        if (reference->getGeomExtents(extents) != eOk) continue;
        const OdString handle = HandleOf(reference);
        if (rooms.BlockOutlineHandles.contains(handle)) continue;
        rooms.BlockOutlineHandles.append(handle);
        const OdGePoint3d& lo = extents.minPoint();
        const OdGePoint3d& hi = extents.maxPoint();
        RoomOutline outline;
        // The box becomes four corners in order around the room, starting at the lower left: a box
        // from (0,0) to (10,5) gives (0,0), (10,0), (10,5), (0,5). The order matters, since the
        // polygon test and the drawn polyline join neighbouring points.
        outline.Points = {OdGePoint3d(lo.x, lo.y, lo.z), OdGePoint3d(hi.x, lo.y, lo.z), OdGePoint3d(hi.x, hi.y, hi.z),
                          OdGePoint3d(lo.x, hi.y, hi.z)};
        outline.SetHandle(handle);
        outline.SetLayer(reference->layer());
        // Needs the points in place, and must run before the append, which stores a copy of the
        // outline.
        outline.ComputeExtents();
        rooms.RoomOutlines.append(outline);
      } catch (const OdError& error) {
        // Catching inside the loop confines a failure to one reference; the scan goes on with the
        // next entity.
        PrintMessage("Error in Check Block Extents", OdStringToUtf8(error.description()));
      }
    }
  }

  // With no rectangle or no text nothing can match, so the drawing gets no outline layer and the
  // room layers stay as they were.
  if (rooms.RoomOutlines.isEmpty() || rooms.TextItems.isEmpty()) return;
  // The layer has to exist before the first outline is assigned to it.
  addLayer(database, OdString(L"fdsRoomOutlineLayer"));
  bool drawn = false;
  for (const TextItem& text : rooms.TextItems) {
    for (RoomOutline& outline : rooms.RoomOutlines) {
      // The first text that falls in an outline claims it, so a room holding three texts is drawn
      // once. There is no break after a match: one text inside two overlapping rectangles claims
      // both.
      if (outline.Used || !PointInOrNearPolygon(outline.Points, text.Position)) continue;
      outline.Used = true;
      DrawRoomOutline(modelSpace.get(), outline);
      drawn = true;
    }
  }
  if (!drawn) return;
  // The setting is changed first and then split again, which keeps the engine's text and the list
  // in RoomRecords in agreement.
  engine.SetRoomLayers(engine.GetBlockLayers());
  FillLayerList(rooms.RoomLayerNames, engine.GetRoomLayers());
}

// Texts on the text and attribute layers and polylines on the room layers of model
// space.
void CollectRoomsAndTexts(CKv2017& engine, OdDbDatabase* database) {
  // Collects in a single pass over model space. Inside the lambda a return skips just the current
  // entity, as continue would in a loop.
  RoomRecords& rooms = engine.Rooms();
  rooms.ClearCollections();
  FillLayerList(rooms.TextLayerNames, engine.GetTextLayers());
  FillLayerList(rooms.AttributeLayerNames, engine.GetAttributeLayers());

  OdDbBlockTableRecordPtr modelSpace = OpenModelSpace(database, OdDb::kForWrite);
  ForEveryEntity(modelSpace.get(), OdDb::kForWrite, [&](OdDbEntity* entity) {
    if (IsExactly<OdDbText>(entity)) {
      auto* text = static_cast<OdDbText*>(entity);
      const OdString layer = text->layer();
      if (rooms.TextLayerNames.contains(layer)) {
        const OdString handle = HandleOf(text);
        if (!rooms.TextHandles.contains(handle)) {
          rooms.TextHandles.append(handle);
          rooms.TextItems.append(MakeTextItem(text, text->position(), text->textString()));
        }
      }
      // Tested independently of the text layers: a text on a layer named in both lists is stored
      // in both collections. The handle check above does not apply to attribute texts.
      if (rooms.AttributeLayerNames.contains(layer)) {
        rooms.AttributeTextItems.append(MakeTextItem(text, text->position(), text->textString()));
        PrintMessage(OdStringToUtf8(layer).c_str(), OdStringToUtf8(text->textString()));
      }
    } else if (IsExactly<OdDbPolyline>(entity) && rooms.RoomLayerNames.contains(entity->layer())) {
      auto* polyline = static_cast<OdDbPolyline*>(entity);
      const OdString handle = HandleOf(polyline);
      if (rooms.BlockOutlineHandles.contains(handle)) return;
      rooms.BlockOutlineHandles.append(handle);
      RoomOutline outline;
      // Only vertex positions are taken, placed at z 0. An arc segment is therefore recorded as
      // the straight line between its ends.
      for (unsigned int i = 0; i < polyline->numVerts(); ++i) {
        OdGePoint2d p;
        polyline->getPointAt(i, p);
        outline.Points.append(OdGePoint3d(p.x, p.y, 0.0));
      }
      // A polyline without vertices yields no room, though its handle is already recorded.
      if (outline.Points.isEmpty()) return;
      outline.SetHandle(handle);
      outline.SetLayer(polyline->layer());
      // The result is not checked: a polyline with one vertex is still stored, with its extents
      // left at their default.
      outline.ComputeExtents();
      rooms.RoomOutlines.append(outline);
    }
  });
}
