// Records of rooms, room texts and raster hotspots that the pre-processing, the raster writer
// and the data-mining modes share, and the collections of them that a conversion's
// pre-processing fills.
#pragma once

#include <map>
#include <string>

#include "device/BlockAttributes.h"
#include "kit/db/DbCurve.h"
#include "kit/ge/GeEntity.h"
#include "kit/ge/GeExtents.h"
#include "kit/ge/GePoint.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"
#include "translate/DrawingModel.h"

// The head of the records: the entity's handle (UTF-8 hexadecimal text) and layer.
struct EntityKey {
  std::string Handle;
  OdString Layer;
};

// A key with a text (the text of a text item, the name of a hotspot).
struct EntityLabel : EntityKey {
  OdString Text;
};

// A room polygon found in the drawing.
class RoomOutline {
 public:
  OdGePoint3dArray Points;
  OdGePoint2dArray Outline2d;   // the evaluated outline (bulged segments split into points)
  OdGeDoubleArray Bulges;
  bool Erased = false;          // the hatch over the outline has been erased already
  bool bHasBulges = false;
  bool Closed = false;
  OdGeExtents3d Extents;
  std::string Handle;
  OdString Layer;
  double Area = 1.0;
  bool Used = false;            // a text has claimed the outline
  bool HasRoomId = false;
  OdString RoomId;
  OdDbCurvePtr Curve;           // the polyline, opened on demand

  // Copies the points; the erased, bulge and closed flags become false.
  void SetPoints(const OdGePoint3dArray& points);
  OdGePoint3dArray GetPoints() const { return Points; }
  void SetHandle(const OdString& handle);
  void SetLayer(const OdString& layer) { Layer = layer; }
  OdString GetLayer() const { return Layer; }
  // The box of the points; false (nothing changes) with fewer than two points.
  bool ComputeExtents();
  // Inside the extents (default tolerance) and inside or within 0.01 of a vertex of the outline.
  bool ContainsPoint(const OdGePoint3d& point) const;
};

// Copies of a record's parts.
std::string CopyHandleText(const RoomOutline& outline);
OdGeExtents3d CopyExtents(const RoomOutline& outline);

// One clickable area of a raster SVG.
class HotspotRecord : public EntityLabel {
 public:
  OdGePoint3dArray Points;
  OdGePoint2dArray Outline2d;
  OdGeDoubleArray Bulges;
  bool Erased = false;
  bool bHasBulges = false;
  bool Closed = false;
  OdGeExtents3d Extents;
  bool ExtentsValid = true;     // the extents agree with the points
  OdArray<AttributeValue> Attributes;

  void SetExtents(const OdGeExtents3d& extents);
  // The outline's points; the extents then no longer agree with them.
  void SetPoints(const OdGePoint3dArray& points);
  // Appends copies of the attributes (what was there stays).
  void SetAttributes(const OdArray<AttributeValue>& attributes);
  int GetAttributeCount() const { return static_cast<int>(Attributes.size()); }
  // False (outputs unchanged) for an index at or beyond the count.
  bool GetAttribute(int index, OdString& tag, OdString& value, bool& visible) const;
};

// ---- What a conversion's pre-processing collects ------------------------------------------------

// The rooms and texts of one conversion (empty at start, filled by the pre-processing steps, read
// by the raster output's hotspots). The engine owns it (CKv2017::Rooms()) and hands it to the
// steps.
struct RoomRecords {
  // Room and text layers: those the parameter document's data-mining parameters name (the run
  // driver adds them), replaced by the lists split from the engine's room-layer and text-layer
  // texts when the pre-processing looks for rooms and texts. The paper-space set-up thaws them
  // in every viewport.
  OdStringArray RoomLayerNames;
  OdStringArray TextLayerNames;
  // Layer lists split from the engine's block-layer and attribute-layer texts.
  OdStringArray BlockLayerNames;
  OdStringArray AttributeLayerNames;
  // Handles of the texts already in TextItems, and of the entities already in RoomOutlines.
  OdStringArray TextHandles;
  OdStringArray BlockOutlineHandles;
  OdArray<RoomOutline> RoomOutlines;
  OdArray<TextItem> TextItems;
  OdArray<TextItem> AttributeTextItems;
  // References per block name on the block layer.
  std::map<OdString, int> BlockCountMap;

  // Empties what a room collection fills: the text and attribute layers, the handles, the
  // outlines and the texts (the room and block layers and the block counts stay).
  void ClearCollections();
  // Adds the room and text layers not yet in the lists, in their order.
  void AddLayerNames(const OdStringArray& roomLayers, const OdStringArray& textLayers);
};
