// Area hatches in the colours of the colour table.
#include "datamining/AreaHatches.h"

#include <string>

#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "datamining/HatchOutline.h"
#include "datamining/MiningDrawing.h"
#include "datamining/RoomGeometry.h"
#include "engine/DatabaseEdits.h"
#include "kit/db/DbHatch.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"

namespace {

// The codes in painting order: solid entries first, then pattern entries, each as given; codes
// without an entry are left out.
std::vector<std::pair<int, ColorItem>> PaintingOrder(const std::vector<int>& codes, const OdString& layer,
                                                     const DataMiningState& state) {
  const std::string layerName = OdStringToUtf8(layer);
  std::vector<std::pair<int, ColorItem>> solid, pattern;
  for (int code : codes) {
    ColorItem item;
    if (code < 0 || !GetColorItem(state.ColorTable, layerName, code, item)) continue;
    (item.Solid ? solid : pattern).emplace_back(code, item);
  }
  // Entities appended later are drawn over earlier ones by default, so solid fills go first and
  // patterns stay visible. Codes 5 (pattern), 7 (solid) and 9 (solid) come out as 7, 9, 5.
  solid.insert(solid.end(), pattern.begin(), pattern.end());
  return solid;
}

// Codes 12 and 7 give "    Value #1: 12    Value #2: 7", ready to follow the layer name on the
// same line.
std::string CodeList(const std::vector<int>& codes) {
  std::string text;
  for (size_t i = 0; i < codes.size(); ++i)
    text += "    Value #" + std::to_string(i + 1) + ": " + std::to_string(codes[i]);
  return text;
}

// Runs a painting step, reporting its failure; -100 after a failure.
template <class Paint>
int Guarded(const std::vector<int>& codes, const OdString& layer, Paint paint) {
  // Nothing is undone after a failure. The -100 keeps an error apart from the 0 and 1 that the
  // painting steps return.
  try {
    return paint();
  } catch (const OdError& error) {
    WriteStdoutLine("Error in SetAreaColor: " + OdStringToUtf8(error.description()) + "    Layer: " +
                    OdStringToUtf8(layer) + CodeList(codes));
  } catch (const std::exception&) {
    WriteStdoutLine("Unknown Error in SetAreaColor:  Layer" + OdStringToUtf8(layer) + CodeList(codes));
  }
  return -100;
}

}  // namespace

int CreateColorHatch(OdDbDatabase* database, OdDbBlockTableRecord* owner, RoomOutline outline, ColorItem item,
                     const OdString& layer, DataMiningState& state) {
  const OdDbObjectId layerId = getLayer(database, layer);
  OdDbHatchPtr hatch = OdDbHatch::createObject();
  hatch->setDatabaseDefaults(database);
  hatch->setLayer(layerId);
  OdCmColor color;
  color.setRGB(static_cast<OdUInt8>(item.Red), static_cast<OdUInt8>(item.Green), static_cast<OdUInt8>(item.Blue));
  hatch->setColor(color);
  hatch->setAssociative(true);
  if (item.Solid) {
    hatch->setPattern(OdDbHatch::kPreDefined, OdString(L"SOLID"));
  } else {
    hatch->setPattern(OdDbHatch::kUserDefined, OdString(L"U"));
    // The table holds degrees and the hatch takes radians, so 45 becomes about 0.785.
    hatch->setPatternAngle(item.Angle * OdaPI / 180.0);
    hatch->setPatternSpace(item.Spacing);
  }
  hatch->setHatchStyle(OdDbHatch::kNormal);
  // The hatch joins the block before its loop is added, since it has no handle until it is in the
  // database and the record made below needs one.
  const OdDbObjectId hatchId = owner->appendOdDbEntity(hatch.get());
  state.NewHatchIds.push_back(hatchId);

  OdGePoint2dArray vertices;
  OdGeDoubleArray bulges;
  // Each vertex gets a bulge of 0.0, so the boundary runs in straight edges between the outline's
  // points.
  for (const OdGePoint3d& p : outline.Points) {
    vertices.push_back(OdGePoint2d(p.x, p.y));
    bulges.push_back(0.0);
  }
  hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, vertices, bulges);

  OdGePoint2dArray points;
  OdGeDoubleArray pointBulges;
  // The recorded outline is read back from the finished hatch instead of being copied from the
  // argument.
  EvaluateHatch(hatch.get(), points, pointBulges);
  RoomOutline made;
  Evaluate2dOutline(made, points, pointBulges);
  for (const OdGePoint2d& p : points) made.Points.push_back(OdGePoint3d(p.x, p.y, 0.0));
  // A hatch that yields no points is left out of HatchOutlines, so RemoveExistingHatches cannot
  // find it later, though its id is already in NewHatchIds.
  if (!made.Points.isEmpty()) {
    made.Handle = EntityHandle(hatch.get());
    made.Layer = layer;
    made.ComputeExtents();
    state.HatchOutlines.push_back(made);
  }
  return 1;
}

int GetHatchOutline(RoomOutline& outline, const OdGePoint3d& point, DataMiningState& state) {
  // Rooms are tried in list order, so where two overlap at the point the earlier one wins.
  for (RoomOutline& room : state.RoomOutlines) {
    if (PointIsInPolygon(room, point)) {
      outline = room;
      return 1;
    }
  }
  return 0;
}

int CreateAreaHatch(OdDbDatabase* database, OdDbBlockTableRecord* owner, const ColorItem& item,
                    const OdString& layer, const OdGePoint3d& point, DataMiningState& state) {
  RoomOutline outline;
  if (!GetHatchOutline(outline, point, state)) return 0;
  CreateColorHatch(database, owner, outline, item, layer, state);
  return 1;
}

int RemoveExistingHatches(OdDbDatabase* database, const OdString& layer, const OdGePoint3d& point,
                          DataMiningState& state) {
  if (IsDebugLevel(0)) {
    WriteStdoutLine("HatchOutlines size: " + std::to_string(state.HatchOutlines.size()));
    WriteStdoutLine("Position: " + FormatNumber(point.x) + ", " + FormatNumber(point.y) + ", " +
                    FormatNumber(point.z));
    WriteStdoutLine("Layer Name: " + OdStringToUtf8(layer));
  }
  int erased = 0;
  // The loop goes on after a match because painting one room with several codes leaves several
  // hatches over the same point.
  for (RoomOutline& outline : state.HatchOutlines) {
    // The Erased flag keeps a hatch that an earlier call removed from being opened and erased
    // again.
    if (outline.Erased || outline.Layer.iCompare(layer) != 0) continue;
    if (!PointInOrNearPolygon(outline.Points, point)) continue;
    // With false the lookup does not create an entry for an unknown handle. Such an outline is
    // passed over and stays unmarked.
    const OdDbObjectId id = database->getOdDbObjectId(OdDbHandle(outline.Handle.c_str()), false);
    if (!id.isValid()) continue;
    if (IsDebugLevel(0)) WriteStdoutLine("Erasing Hatch: " + outline.Handle);
    OdDbObjectPtr hatch = id.safeOpenObject(OdDb::kForWrite);
    hatch->erase();
    // The entry is marked, not taken out, so the array does not change while the loop walks
    // through it.
    outline.Erased = true;
    erased = 1;
  }
  return erased;
}

int SetAreaColor(OdDbDatabase* database, OdDbBlockTableRecord* owner, const std::vector<int>& codes,
                 const RoomOutline& outline, const OdString& layer, DataMiningState& state) {
  return Guarded(codes, layer, [&] {
    int made = 0;
    for (const auto& [code, item] : PaintingOrder(codes, layer, state)) {
      (void)code;
      CreateColorHatch(database, owner, outline, item, layer, state);
      made = 1;
    }
    return made;
  });
}

int SetAreaColor(OdDbDatabase* database, OdDbBlockTableRecord* owner, const std::vector<int>& codes,
                 const OdString& layer, const OdGePoint3d& point, DataMiningState& state) {
  return Guarded(codes, layer, [&] {
    // The colours are looked up before anything is erased, so an exception in the lookup leaves
    // the old hatches in place. The removal does not depend on the result: with the single code -1
    // the hatches under the point still go, and the call returns 0.
    const auto order = PaintingOrder(codes, layer, state);
    RemoveExistingHatches(database, layer, point, state);
    for (const auto& [code, item] : order) {
      (void)code;
      CreateAreaHatch(database, owner, item, layer, point, state);
    }
    return order.empty() ? 0 : 1;
  });
}

int FindPosition(const std::string& handle, const OdArray<TextItem>& texts, OdGePoint3d& position) {
  for (unsigned i = 0; i < texts.size(); ++i)
    if (EqualsNoCase(texts[i].Handle, handle)) {
      position = texts[i].Position;
      // Adding one keeps 0 free for "not found": a match at index 0 returns 1.
      return static_cast<int>(i) + 1;
    }
  return 0;
}

int FindOutline(const std::string& handle, const OdArray<RoomOutline>& outlines, OdGePoint3dArray& points) {
  for (unsigned i = 0; i < outlines.size(); ++i)
    if (EqualsNoCase(outlines[i].Handle, handle)) {
      points = outlines[i].Points;
      return static_cast<int>(i) + 1;
    }
  return 0;
}

int Get2DHatchOutline(OdGePoint2dArray& points, OdGeDoubleArray& bulges, const OdGePoint3d& point,
                      const DataMiningState& state) {
  for (const RoomOutline& outline : state.RoomOutlines) {
    // This test also accepts a point just outside a vertex, which GetHatchOutline leaves to
    // PointIsInPolygon, so the two can differ at a room's corner.
    if (!PointInOrNearPolygon(outline.Points, point)) continue;
    points.clear();
    bulges.clear();
    for (const OdGePoint3d& p : outline.Points) points.push_back(OdGePoint2d(p.x, p.y));
    // The bulge list may be shorter than the point list or empty. Filling up with 0.0 keeps both
    // results the same length: four points with bulges 0.5 and 1 give 0.5, 1, 0, 0.
    for (unsigned i = 0; i < outline.Points.size(); ++i)
      bulges.push_back(i < outline.Bulges.size() ? outline.Bulges[i] : 0.0);
    return 1;
  }
  return 0;
}
