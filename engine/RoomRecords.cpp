// Room outline and hotspot records and the collections of rooms and texts of a conversion.
#include "engine/RoomRecords.h"

#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"

// Keeps the room and hotspot records and the rules for when their derived data is valid. Clearing
// covers what a collection run refills, so room and block layer names carry over from one run to
// the next. For an outline, points come first, then the extents computed from them, and only then
// the containment test that relies on both.
void RoomRecords::ClearCollections() {
  TextLayerNames.clear();
  AttributeLayerNames.clear();
  TextHandles.clear();
  BlockOutlineHandles.clear();
  RoomOutlines.clear();
  TextItems.clear();
  AttributeTextItems.clear();
}

void RoomRecords::AddLayerNames(const OdStringArray& roomLayers, const OdStringArray& textLayers) {
  for (const OdString& name : roomLayers)
    if (!RoomLayerNames.contains(name)) RoomLayerNames.push_back(name);
  for (const OdString& name : textLayers)
    if (!TextLayerNames.contains(name)) TextLayerNames.push_back(name);
}

// Extents are not touched here and still describe the old points until ComputeExtents runs.
void RoomOutline::SetPoints(const OdGePoint3dArray& points) {
  Points = points;
  Erased = false;
  bHasBulges = false;
  Closed = false;
}

void RoomOutline::SetHandle(const OdString& handle) { Handle = OdStringToUtf8(handle); }

bool RoomOutline::ComputeExtents() {
  if (Points.size() < 2) return false;
  // The box is built locally and assigned at the end, so points removed since the last call cannot
  // enlarge the result.
  OdGeExtents3d box;
  for (const OdGePoint3d& p : Points) box.addPoint(p);
  Extents = box;
  return true;
}

bool RoomOutline::ContainsPoint(const OdGePoint3d& point) const {
  // The box test cheaply rejects distant points before the polygon is walked. Stale extents would
  // reject points that lie inside the outline.
  if (!Extents.contains(point)) return false;
  return PointInOrNearPolygon(Points, point);
}

std::string CopyHandleText(const RoomOutline& outline) { return outline.Handle; }

OdGeExtents3d CopyExtents(const RoomOutline& outline) { return outline.Extents; }

void HotspotRecord::SetExtents(const OdGeExtents3d& extents) {
  Extents = extents;
  ExtentsValid = true;
}

void HotspotRecord::SetPoints(const OdGePoint3dArray& points) {
  Points = points;
  Erased = false;
  bHasBulges = false;
  Closed = false;
  ExtentsValid = false;
}

void HotspotRecord::SetAttributes(const OdArray<AttributeValue>& attributes) {
  for (const AttributeValue& attribute : attributes) Attributes.push_back(attribute);
}

bool HotspotRecord::GetAttribute(int index, OdString& tag, OdString& value, bool& visible) const {
  // The check comes before the cast to an unsigned type, where -1 would turn into a huge index.
  if (index < 0 || index >= GetAttributeCount()) return false;
  const AttributeValue& attribute = Attributes[static_cast<size_t>(index)];
  tag = attribute.tag;
  value = attribute.value;
  visible = attribute.visible;
  return true;
}
