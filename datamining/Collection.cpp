// Collecting rooms, block references and area hatches.
#include "datamining/Collection.h"

#include "common/DrawingQueries.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/HatchOutline.h"
#include "datamining/MiningDrawing.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbText.h"

// Gathers room outlines, block instances and hatch outlines into the state and ties block
// references to the rooms that hold them. CollectDUData sends the polylines and block references
// of model space to their own methods and then has DUMatchClusters compare the two results, which
// is why matching comes last. Hatches are not part of that walk; ProcessDUHatches is called from
// outside it. The handle lists in the state keep a polyline or hatch from being stored twice.
// IsLineBlocked stands apart and only reads the blocking lines.
void CollectDUData(OdDbDatabase* database, DataMiningState& state) {
  if (!state.RoomLayerList.isEmpty() && !state.BlockNameList.isEmpty()) {
    ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
      // The exact class test is what makes the static casts valid; objects of derived classes are
      // passed over.
      if (IsExactClass<OdDbPolyline>(entity) && IsInList(state.RoomLayerList, entity->layer()))
        ProcessDUPolylines(static_cast<OdDbPolyline*>(entity), state);
      else if (IsExactClass<OdDbBlockReference>(entity))
        ProcessDUBlockRefs(database, static_cast<OdDbBlockReference*>(entity), state, state.BlockNameList);
    });
  }
  if (!state.BlockInstances.isEmpty() && !state.RoomOutlines.isEmpty()) DUMatchClusters(state);
}

int ProcessDUPolylines(const OdDbPolyline* polyline, DataMiningState& state) {
  OdString layer = polyline->layer();
  layer.makeUpper();
  if (!IsInList(state.RoomLayerList, layer)) return 0;
  const OdString handle = polyline->getDbHandle().ascii();
  if (state.RoomHandles.contains(handle)) return 0;
  // Recorded before the vertices are read, so a polyline that yields no outline is not tried again
  // either.
  state.RoomHandles.push_back(handle);

  RoomOutline outline;
  for (unsigned i = 0; i < polyline->numVerts(); ++i) {
    OdGePoint2d vertex;
    polyline->getPointAt(i, vertex);
    outline.Points.push_back(OdGePoint3d(vertex.x, vertex.y, 0.0));
  }
  if (outline.Points.isEmpty()) return 0;
  outline.Handle = EntityHandle(polyline);
  outline.Layer = layer;
  outline.ComputeExtents();
  double area = 0.0;
  // When the area cannot be computed, the outline is still kept, with the area it was created
  // with.
  if (polyline->getArea(area) == eOk) outline.Area = area;
  state.RoomOutlines.push_back(outline);
  return 0;
}

OdString EffectiveBlockName(OdDbDatabase* database, const OdDbBlockReference* reference) {
  OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(reference->blockTableRecord().openObject().get());
  if (block.isNull()) return OdString();
  OdString name = block->getName();
  if (block->isAnonymous()) {
    OdResBufPtr data = block->xData();
    OdString effective;
    // An anonymous block keeps its own name when GetBlockRefName finds no other.
    if (GetBlockRefName(database, data.get(), effective)) name = effective;
  }
  return name;
}

void ProcessDUBlockRefs(OdDbDatabase* database, const OdDbBlockReference* reference, DataMiningState& state,
                        OdStringArray& seenNames) {
  const OdString name = EffectiveBlockName(database, reference);
  if (!state.BlockNameList.isEmpty() && !IsInList(state.BlockNameList, name)) return;
  // A caller may pass BlockNameList itself as seenNames, as CollectDUData does, but then it must
  // already hold names: starting from an empty list, the first name added here would become the
  // filter for the references after it.
  if (!IsInList(seenNames, name)) seenNames.push_back(name);

  BlockInstance instance;
  instance.Set(EntityHandle(reference), reference->layer(), name, reference->position());
  for (OdDbObjectIteratorPtr it = reference->attributeIterator(); !it->done(); it->step()) {
    OdDbAttributePtr attribute = OdDbAttribute::cast(it->objectId().openObject().get());
    if (attribute.isNull()) continue;
    const OdString tag = attribute->tag(), text = attribute->textString();
    if (!tag.isEmpty() && !text.isEmpty()) instance.AddAttribute(tag, text, !attribute->isInvisible());
  }
  state.BlockInstances.push_back(instance);
}

void DUMatchClusters(DataMiningState& state) {
  if (!state.RoomClusters.isEmpty()) return;
  for (const RoomOutline& outline : state.RoomOutlines) {
    RoomCluster cluster;
    bool first = true;
    for (unsigned i = 0; i < state.BlockInstances.size(); ++i) {
      BlockInstance& instance = state.BlockInstances[i];
      // A reference belongs to one room at most. Where outlines overlap, the one earlier in
      // RoomOutlines takes it, so the order of that array decides.
      if (instance.Assigned || !PointInOrNearPolygon(outline.Points, instance.Position)) continue;
      if (first) {
        cluster.Handle = outline.Handle;
        cluster.Layer = outline.Layer;
        cluster.Points = outline.Points;
        first = false;
      }
      instance.Assigned = true;
      auto mapped = state.FacilityHandleMap.find(outline.Handle);
      // With handle 2A mapped to R101, both the instance and the cluster get R101 as their room
      // reference; without an entry they get 2A.
      const std::string key = mapped != state.FacilityHandleMap.end() ? mapped->second : outline.Handle;
      instance.RoomReference = Utf8ToOdString(key);
      cluster.RoomReference = key;
      // The cluster keeps the index into BlockInstances, so that array must not be reordered or
      // shortened afterwards.
      cluster.AddBlock(i);
    }
    if (!cluster.Blocks.empty()) state.RoomClusters.push_back(cluster);
  }
}

int ProcessDUHatches(const OdDbHatch* hatch, const OdString& layer, DataMiningState& state) {
  if (!IsInList(state.HatchLayerList, layer)) return 0;
  const OdString handle = hatch->getDbHandle().ascii();
  if (state.HatchHandles.contains(handle)) return 0;
  state.HatchHandles.push_back(handle);
  const RoomOutline outline = HatchRoomOutline(hatch, layer);
  if (!outline.Points.isEmpty()) state.HatchOutlines.push_back(outline);
  return 0;
}

bool IsLineBlocked(const OdDbLine* segment, double length, const DataMiningState& state) {
  const OdGePoint3d start = segment->startPoint(), end = segment->endPoint();
  for (const OdDbEntityPtr& blocking : state.BlockingLineEntities) {
    if (blocking.isNull()) continue;
    OdGePoint3dArray points;
    if (segment->intersectWith(blocking.get(), OdDb::kExtendBoth, points) != eOk) continue;
    // The intersection is taken with both lines extended, and the distances bring it back to the
    // segment, provided length is the segment's own. From (0,0) to (10,0), a crossing at (4,0) is
    // 4 and 6 from the ends and blocks; one at (12,0) is 12 from the start and does not. A
    // crossing exactly at the start blocks, one exactly at the end does not.
    for (const OdGePoint3d& p : points)
      if (length > p.distanceTo(start) && length >= p.distanceTo(end)) return true;
  }
  return false;
}
