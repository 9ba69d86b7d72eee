// Shared area routines of the area modes.
#include "datamining/AreaPolylines.h"

#include <algorithm>

#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "datamining/RoomGeometry.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "log/Messages.h"

// Turns polylines, block attributes and hatches into the records the area modes work with, and
// writes a layer's colour codes as JSON. A room polyline is first read vertex by vertex, then
// given its area, evaluated, labelled with handle and layer, and stored. Rooms and contours each
// have their own handle list in the shared state, so a polyline can serve as both but enters each
// list once.
RoomOutline PolylineOutline(const OdDbPolyline* polyline) {
  RoomOutline outline;
  const bool bulged = polyline->hasBulges();
  for (unsigned i = 0; i < polyline->numVerts(); ++i) {
    OdGePoint2d vertex;
    polyline->getPointAt(i, vertex);
    outline.Points.push_back(OdGePoint3d(vertex.x, vertex.y, 0.0));
    if (!bulged) continue;
    const double bulge = polyline->getBulgeAt(i);
    // Once the polyline has bulges, zeros are stored too, so that Bulges runs parallel to Points.
    // Otherwise it stays empty.
    outline.Bulges.push_back(bulge);
    if (bulge != 0.0) {
      outline.bHasBulges = true;
      if (IsDebugLevel(0)) WriteStdoutLine("Bulge found: " + FormatNumber(bulge));
    }
  }
  outline.Closed = polyline->isClosed();
  return outline;
}

void ExaminePolylineOutline(const OdDbPolyline* polyline, const OdString& layer, OdArray<RoomOutline>& outlines,
                            double divisor, DataMiningState& state) {
  const OdString handle = polyline->getDbHandle().ascii();
  if (state.RoomHandles.contains(handle)) return;
  // The handle is noted before the outline is checked, so a polyline that yields no points is not
  // examined again either.
  state.RoomHandles.push_back(handle);

  RoomOutline outline = PolylineOutline(polyline);
  double area = 0.0;
  // The area comes from the polyline itself, not from the evaluated points. An area of 20,000,000
  // with a divisor of 1,000,000 gives 20; a divisor of zero leaves Area as it was.
  if (polyline->getArea(area) == eOk && divisor != 0.0) outline.Area = area / divisor;
  EvaluateOutline(outline);
  if (outline.Points.isEmpty()) return;
  outline.Handle = EntityHandle(polyline);
  outline.Layer = layer;
  // The extents must follow the evaluation, which may change the points. GetExtraArea relies on
  // them for the centre of an outline.
  outline.ComputeExtents();
  outlines.push_back(outline);
}

void ExaminePolylineContour(const OdDbPolyline* polyline, const OdString& layer,
                            OdArray<PolylineContour>& contours, DataMiningState& state) {
  const OdString handle = polyline->getDbHandle().ascii();
  if (state.ContourHandles.contains(handle)) return;
  state.ContourHandles.push_back(handle);
  PolylineContour contour;
  for (unsigned i = 0; i < polyline->numVerts(); ++i) {
    OdGePoint2d vertex;
    polyline->getPointAt(i, vertex);
    // Bulges are not read here, so an arc counts as the straight line between its ends.
    contour.Points.push_back(OdGePoint3d(vertex.x, vertex.y, 0.0));
  }
  if (contour.Points.isEmpty()) return;
  contour.Handle = EntityHandle(polyline);
  contour.Layer = layer;
  contours.push_back(contour);
}

void OutputScraperArea(std::ostream& stream, const std::string& layer, const std::vector<int>& codes, bool& first) {
  if (codes.empty()) return;
  // The comma is written before an object, so none trails the last one. The caller passes the same
  // flag for all objects of one array; a layer without codes returns earlier and leaves it alone.
  if (first)
    first = false;
  else
    stream << ",\n";
  stream << "\t\t\t{\n\t\t\t\"Layer\": " << JsonString(layer) << ",\n\t\t\t\"ColorCode\": ";
  if (codes.size() == 1) {
    stream << "\"" << codes.front() << "\"";
  } else {
    stream << "[";
    // Codes 3 and 8 give ["3","8"].
    for (size_t i = 0; i < codes.size(); ++i) stream << (i ? "," : "") << "\"" << codes[i] << "\"";
    stream << "]";
  }
  stream << "\n\t\t\t}";
}

int SetOdArray(std::vector<int>& codes, int code) {
  if (std::find(codes.begin(), codes.end(), code) != codes.end()) return 0;
  codes.push_back(code);
  return 1;
}

double GetExtraArea(const OdGePoint3dArray& points, const DataMiningState& state) {
  for (const RoomOutline& outline : state.ExtraAreaOutlines) {
    // Half the diagonal is added to the lower corner: extents from (0, 0) to (4, 2) have their
    // centre at (2, 1).
    const OdGePoint3d centre = outline.Extents.minPoint() + (outline.Extents.maxPoint() - outline.Extents.minPoint()) / 2.0;
    if (PointInOrNearPolygon(points, centre)) return outline.Area;
  }
  return 0.0;
}

void ComputeAttributePositions(OdDbDatabase* database, const OdStringArray& keys, OdArray<TextItem>& texts) {
  TraceScope trace("ComputeAttributePositions");
  if (keys.isEmpty()) return;
  texts.clear();
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    // Classes derived from a block reference, such as tables, are passed over. The exact match
    // also makes the cast below valid.
    if (!IsExactClass<OdDbBlockReference>(entity)) return;
    const OdDbBlockReference* reference = static_cast<OdDbBlockReference*>(entity);
    for (OdDbObjectIteratorPtr it = reference->attributeIterator(); !it->done(); it->step()) {
      OdDbAttributePtr attribute = OdDbAttribute::cast(it->objectId().openObject().get());
      if (attribute.isNull()) continue;
      const OdString tag = TrimString(attribute->tag());
      if (tag.isEmpty()) continue;
      const OdString text = TrimString(attribute->textString());
      if (!IsInList(keys, tag) || text.isEmpty() || text.iCompare(L"-") == 0) continue;
      texts.push_back(MakeTextItem(EntityHandle(reference), text, OdString(), reference->position()));
    }
  });
}

ColorItem HatchLookupItem(const OdDbHatch* hatch) {
  ColorItem item;
  // 57.29578 turns radians into degrees, and the int cast cuts off the fraction: 44.6 becomes
  // 45.09 and then 45, while 44.5 becomes 44.99 and then 44.
  item.Angle = static_cast<int>(hatch->patternAngle() * 57.29578 + 0.49);
  item.Solid = hatch->patternName().iCompare(L"SOLID") == 0;
  item.Spacing = hatch->patternSpace();
  OdCmEntityColor color = hatch->entityColor();
  // A by-layer colour holds no colour of its own, so the layer's is taken. If the layer cannot be
  // opened, the colour stays by-layer and the item keeps its initial red, green and blue.
  if (color.isByLayer()) {
    OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(hatch->layerId().openObject().get());
    if (!layer.isNull()) color = layer->color().entityColor();
  }
  if (color.isByColor() || color.isByACI()) {
    item.Red = color.red();
    item.Green = color.green();
    item.Blue = color.blue();
  }
  return item;
}
