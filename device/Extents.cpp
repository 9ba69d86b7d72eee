// Entity extents by entity kind, and the extents of each space.
#include "device/Extents.h"

#include <cmath>
#include <iostream>
#include <set>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbText.h"
#include "device/DeviceState.h"
#include "device/DeviceSupport.h"
#include "device/ExGsSimpleDevice.h"
#include "device/ExSimpleView.h"
#include "log/Messages.h"
#include "common/RunOptions.h"
#include "common/RunLimits.h"

namespace {

// Numbers as the stream writes them by default (six significant digits).
std::string Num(double v) { return FormatNumber(v); }

// Prints only while IsDebugLevel(0) holds; without points just the title and the space index
// appear.
void ReportExtents(const char* title, int index, const OdGeExtents3d& box, bool withPoints = true) {
  if (!IsDebugLevel(0)) return;
  WriteStdoutLine(std::string(title) + std::to_string(index));
  if (!withPoints) return;
  WriteStdoutLine("    Min Point: " + Num(box.minPoint().x) + "/" + Num(box.minPoint().y));
  WriteStdoutLine("    Max Point: " + Num(box.maxPoint().x) + "/" + Num(box.maxPoint().y));
}

// An empty array leaves the box invalid, so the callers test for points first.
OdGeExtents3d BoxOfPoints(const OdGePoint3dArray& points) {
  OdGeExtents3d box;
  for (const OdGePoint3d& p : points) box.addPoint(p);
  return box;
}

// Boxes 20 evenly spaced points of the curve. Dividing by 19 makes the last sample fall on the end
// parameter: from 0 to 3.8 the step is 0.2 and sample 19 lies at 3.8. The caller's box is written
// only when every point could be evaluated.
bool CurveSampleBox(const OdDbCurve* curve, double start, double end, OdGeExtents3d& box) {
  OdGeExtents3d b;
  for (int i = 0; i < 20; ++i) {
    OdGePoint3d p;
    if (curve->getPointAtParam(start + (end - start) * i / 19.0, p) != eOk) return false;
    b.addPoint(p);
  }
  box = b;
  return true;
}

// Result codes already printed. Nothing removes them, so a failure repeated by many block
// references is reported once per code.
std::set<int> ReportedExtentsErrors;

}  // namespace

bool IsValidBox(const OdGeExtents3d& box) { return box.isValidExtents(); }

namespace {

// The extents of an entity. Met inside a table, or inside a block reference unless forced, only
// a table's own box is taken.
bool EntityExtents(const OdDbEntity* entity, OdGeExtents3d& box, bool force, bool insideTable, bool nested,
                   const RunOptions& options, const AnonymousBlockNameMap& anonymousNames) {
  if (!entity || entity->isErased() || entity->visibility() == OdDb::kInvisible) return false;
  // Either option switches the whole layer test off. Otherwise entities on layers that are off,
  // frozen or named with a leading asterisk have no extents.
  if (!options.IncludeAllLayersOption && !options.ShowAllLayers) {
    OdSmartPtr<OdDbLayerTableRecord> layer = EntityLayer(entity);
    if (layer.get() && (layer->isOff() || layer->isFrozen() || (!layer->getName().isEmpty() && layer->getName()[0] == L'*')))
      return false;
  }
  bool result = false;
  // Tables come before the two early returns below, because they are the one kind that still
  // counts inside a table or a block reference.
  if (IsKindOfClass(entity, L"AcDbTable")) {
    OdGeExtents3d e;
    if (entity->getGeomExtents(e) == eOk && e.isValidExtents()) {
      box = e;
      result = true;
    } else if (const auto* table = dynamic_cast<const OdDbTable*>(entity)) {
      // No drawn table to measure: the insertion point and the point the table's width and
      // height away from it, each toward the table's direction.
      const OdGePoint3d p = table->position();
      // A component that isn't positive turns its side round. At position (10,20) with direction
      // (1,0,0), width 30 and height 5, dx is 30 and dy is -5, so the box runs from (10,15) to
      // (40,20).
      const OdGeVector3d d = table->direction();
      const double dx = d.x > 0 ? table->width() : -table->width();
      const double dy = d.y > 0 ? table->height() : -table->height();
      e.set(p, p);
      e.addPoint(OdGePoint3d(p.x + dx, p.y, p.z));
      e.addPoint(OdGePoint3d(p.x, p.y + dy, p.z));
      box = e;
      result = true;
    }
  }
  // This comes before force is looked at, so force can't bring in the other entities of a table.
  if (insideTable) return result;
  if (nested && !force) return result;

  // The comparisons below want the exact class, which is what makes the static casts valid; an
  // object of a derived class doesn't match its base's branch.
  const OdRxClass* cls = entity->isA();
  if (cls == OdDbBlockReference::desc() || cls == OdDbMInsertBlock::desc()) {
    if (!options.DetailedBlockExtents) return false;
    const auto* ref = static_cast<const OdDbBlockReference*>(entity);
    OdDbObjectPtr object = ref->blockTableRecord().openObject();
    const auto* block = dynamic_cast<const OdDbBlockTableRecord*>(object.get());
    if (!block || block->isAnonymous()) return false;
    const OdGePoint3d base = block->origin();
    // The larger base point coordinate decides. A base of (-250000,10) gives 250000, which is
    // logged and refused; 50000 is refused without a message, and 9999 goes on to be measured.
    const double m = std::max(std::fabs(base.x), std::fabs(base.y));
    if (m > 100000)
      WriteStdoutLine(AsciiText(getBlockName(ref->blockTableRecord(), anonymousNames)) + ": " + Num(m) + " " +
                      Num(base.x) + "/" + Num(base.y));
    if (m >= 10000) return false;
    OdGeExtents3d e;
    const OdResult res = entity->getGeomExtents(e);
    if (res != eOk || !e.isValidExtents()) {
      // insert().second is true only for a code not met before. An invalid box with an eOk result
      // is dropped without a message.
      if (res != eOk && ReportedExtentsErrors.insert(static_cast<int>(res)).second)
        PrintMessage("", AsciiText(OdError(res).description()));
      return false;
    }
    box = e;
    return true;
  }
  if (cls == OdDbPoint::desc()) {
    const OdGePoint3d p = static_cast<const OdDbPoint*>(entity)->position();
    // The box has no size, so CalculateEntityExtents turns it down, while GetEntityExtents returns
    // it.
    box.set(p, p);
    return true;
  }
  if (cls == OdDbLine::desc()) {
    const auto* line = static_cast<const OdDbLine*>(entity);
    OdGeExtents3d e;
    // comparingSet sorts the coordinates, as a line may run right to left or downwards.
    e.comparingSet(line->startPoint(), line->endPoint());
    box = e;
    return true;
  }
  if (cls == OdDbCircle::desc()) {
    const auto* circle = static_cast<const OdDbCircle*>(entity);
    const OdGePoint3d c = circle->center();
    const double r = circle->radius();
    // Centre (5,5) and radius 2 give 3 to 7 on both axes; z is fixed at 0.
    box.set(OdGePoint3d(c.x - r, c.y - r, 0), OdGePoint3d(c.x + r, c.y + r, 0));
    return true;
  }
  if (cls == OdDbArc::desc() || cls == OdDbEllipse::desc()) {
    const auto* curve = static_cast<const OdDbCurve*>(entity);
    double start = 0, end = 0;
    if (curve->getStartParam(start) == eOk && curve->getEndParam(end) == eOk && CurveSampleBox(curve, start, end, box))
      return true;
    // Reached when a parameter or a sample point could not be had; the kit's own extents are then
    // the second choice.
    OdGeExtents3d e;
    if (entity->getGeomExtents(e) == eOk && e.isValidExtents()) {
      box = e;
      return true;
    }
    return false;
  }
  if (cls == OdDbAttribute::desc()) {
    const auto* attribute = static_cast<const OdDbAttribute*>(entity);
    if (attribute->isInvisible()) return false;
    OdGePoint3dArray points;
    attribute->getBoundingPoints(points);
    if (points.isEmpty()) return false;
    OdGeExtents3d e = BoxOfPoints(points);
    // Makes the box at least 1.25 text heights tall above its lower edge: with the edge at y 10
    // and height 4 it reaches 15. A box that is already taller stays as it is.
    e.addPoint(OdGePoint3d(e.minPoint().x, e.minPoint().y + 1.25 * attribute->height(), e.minPoint().z));
    box = e;
    return true;
  }
  if (cls == OdDbText::desc()) {
    const auto* text = static_cast<const OdDbText*>(entity);
    if (text->textString().isEmpty()) return false;
    OdGePoint3dArray points;
    text->getBoundingPoints(points);
    if (points.isEmpty()) return false;
    OdGeExtents3d e = BoxOfPoints(points);
    // Height and lower corner are taken before the box grows, as both added points are measured
    // from the original box. A text from y 10 to 12 has d = 2, so the points at 13 and 9 double
    // its height.
    const double d = e.maxPoint().y - e.minPoint().y;
    const OdGePoint3d mn = e.minPoint();
    e.addPoint(OdGePoint3d(mn.x, mn.y + 1.5 * d, mn.z));
    e.addPoint(OdGePoint3d(mn.x, mn.y - 0.5 * d, mn.z));
    box = e;
    return true;
  }
  if (cls == OdDbMText::desc()) {
    const auto* mtext = static_cast<const OdDbMText*>(entity);
    if (mtext->contents().isEmpty()) return false;
    OdGePoint3dArray points;
    mtext->getBoundingPoints(points);
    if (points.isEmpty()) return false;
    box = BoxOfPoints(points);
    return true;
  }
  if (IsExactClass(entity, L"AcDbProxyEntity") || IsExactClass(entity, L"AcDbHatch")) {
    OdGeExtents3d e;
    if (entity->getGeomExtents(e) == eOk && e.isValidExtents()) {
      // Here the caller's box is extended, where the other branches replace it.
      box.addExt(e);
      return true;
    }
    // A hatch without valid extents still returns true and leaves the box as it was passed in, so
    // a caller has to check the box itself, as SpaceExtents::Add does.
    return IsExactClass(entity, L"AcDbHatch");
  }
  if (IsKindOfClass(entity, L"AcDbRasterImage") || cls->dxfName().iCompare(L"AECIDBEMBEDDEDRASTERIMAGE") == 0) {
    // The image's boundary vertices: its clip boundary when it is clipped.
    OdGeExtents3d e;
    OdGePoint3dArray vertices;
    const auto* image = dynamic_cast<const OdDbRasterImage*>(entity);
    if (image && image->getVertices(vertices) == eOk && !vertices.isEmpty()) {
      for (const OdGePoint3d& v : vertices) e.addPoint(v);
      box = e;
      return true;
    }
    // Also serves an entity matched by its DXF name alone, for which the cast above can give null.
    if (entity->getGeomExtents(e) == eOk && e.isValidExtents()) {
      box = e;
      return true;
    }
    return false;
  }
  if (cls == OdDb2dPolyline::desc()) {
    const auto* poly = static_cast<const OdDb2dPolyline*>(entity);
    if (poly->vertexIds().size() < 2) return false;
    OdGeExtents3d e;
    for (OdDbObjectIteratorPtr it = poly->vertexIterator(); !it->done(); it->step()) {
      OdDbObjectPtr v = it->entity();
      // The polyline is asked for the position because a 2D vertex stores its point in the
      // polyline's own coordinate system. Objects that aren't 2D vertices are skipped, hence the
      // validity test after the loop.
      if (const auto* vertex = dynamic_cast<const OdDb2dVertex*>(v.get())) e.addPoint(poly->vertexPosition(*vertex));
    }
    if (!e.isValidExtents()) return false;
    box = e;
    return true;
  }
  if (cls == OdDb3dPolyline::desc()) {
    const auto* poly = static_cast<const OdDb3dPolyline*>(entity);
    const std::vector<OdGePoint3d> points = poly->points();
    if (points.size() < 2) return false;
    OdGeExtents3d e;
    for (const OdGePoint3d& p : points) e.addPoint(p);
    box = e;
    return true;
  }
  if (cls == OdDbPolyline::desc()) {
    const auto* poly = static_cast<const OdDbPolyline*>(entity);
    if (poly->numVerts() < 2) return false;
    OdGeExtents3d e;
    // Only vertices are added; an arc segment contributes its two end points.
    for (unsigned i = 0; i < poly->numVerts(); ++i) {
      OdGePoint3d p;
      poly->getPointAt(i, p);
      e.addPoint(p);
    }
    box = e;
    return true;
  }
  return false;
}

}  // namespace

bool GetEntityExtents(const OdDbEntity* entity, OdGeExtents3d& box, bool force, const RunOptions& options,
                      const AnonymousBlockNameMap& anonymousNames) {
  return EntityExtents(entity, box, force, false, false, options, anonymousNames);
}

bool CalculateEntityExtents(const ExSimpleView* view, const OdDbEntity* entity, OdGeExtents3d& box) {
  bool result = false;
  try {
    const size_t depth = view ? view->BlockNameStack.size() : 0;
    // Below one level of block references nothing is measured. At depth 1 the entity counts as
    // nested, and since force is false only a table can give a box.
    if (depth > 1) return false;
    if (!entity || entity->objectId().isNull() || !entity->objectId().isValid()) return false;
    // Without a view no block has a recorded name (bound by reference: no copy of the view's map).
    static const AnonymousBlockNameMap kNoNames;
    const AnonymousBlockNameMap& names = view ? view->State().Facts->AnonymousBlockNames : kNoNames;
    result = EntityExtents(entity, box, false, view && view->State().InsideTable, depth != 0,
                           view ? view->RunSettings() : DefaultRunOptions(), names);
    // Both axes must be without size for a box to be dropped, so horizontal and vertical lines
    // stay. The box has already been written by then, so callers must go by the result.
    if (result && box.minPoint().x == box.maxPoint().x && box.minPoint().y == box.maxPoint().y) return false;
    return result;
  } catch (...) {
    RethrowRunFailure();
    WriteStdoutLine("Error in CalculateEntityExtents");
    return false;
  }
}

// Grows the box of the space numbered Current; a negative number means no space is being
// collected. Set tells which entries of Boxes hold a real box, so the two are kept in step.
void SpaceExtents::Add(const OdGeExtents3d& box) {
  const int index = Current;
  if (index < 0) return;
  // One coordinate beyond 1e8 in x or y rejects the whole box, so that a stray entity can't blow
  // up the space's extents.
  if (box.minPoint().x < -1e8 || box.minPoint().y < -1e8 || box.maxPoint().x > 1e8 || box.maxPoint().y > 1e8) return;
  const bool valid = box.isValidExtents();
  // Space 0 has to open the list: boxes of other spaces are ignored until it has one.
  if (Set.empty()) {
    if (index == 0 && valid) {
      Set.push_back(true);
      Boxes.push_back(box);
      ReportExtents("Reset Extents, CurrentSpace: ", index, box);
    }
    return;
  }
  const size_t i = static_cast<size_t>(index);
  if (i < Set.size()) {
    if (!valid) return;
    if (Boxes.size() <= i) Boxes.resize(i + 1);
    // The first box replaces the unset entry instead of being merged with it.
    if (!Set[i]) {
      Set[i] = true;
      Boxes[i] = box;
      ReportExtents("Reset Extents, CurrentSpace: ", index, box);
      return;
    }
    // A box that changes nothing leaves early, which also keeps the debug output to real growth.
    if (Boxes[i].contains(box)) return;
    Boxes[i].addExt(box);
    if (IsDebugLevel(0)) WriteStdoutLine(std::string(67, '-'));
    ReportExtents("Set Extents, CurrentSpace: ", index, Boxes[i]);
    return;
  }
  if (!valid) return;
  Set.push_back(true);
  Boxes.push_back(box);
  ReportExtents("Reset Extents, CurrentSpace: ", index, box);
}

// Follows the same steps as Add for a single point, but without the 1e8 limit. The point's box
// needs no validity test, as its two corners coincide.
void SpaceExtents::AddPoint(const OdGePoint3d& p) {
  const int index = Current;
  if (index < 0) return;
  const OdGeExtents3d box(p, p);
  const size_t i = static_cast<size_t>(index);
  if (Set.empty()) {
    if (index == 0) {
      Set.push_back(true);
      Boxes.push_back(box);
      ReportExtents("Reset Extents, CurrentSpace: ", index, box, false);
    }
    return;
  }
  if (i < Set.size()) {
    if (Boxes.size() <= i) Boxes.resize(i + 1);
    if (!Set[i]) {
      Set[i] = true;
      Boxes[i] = box;
      ReportExtents("Reset Extents, CurrentSpace: ", index, box, false);
      return;
    }
    Boxes[i].addPoint(p);
    ReportExtents("Set Extents, CurrentSpace: ", index, box, false);
    return;
  }
  Set.push_back(true);
  Boxes.push_back(box);
  ReportExtents("Reset Extents, CurrentSpace: ", index, box, false);
}

// Only prints the box; the view isn't used, so null is fine.
void DrawExtentsFrame(ExSimpleView*, const OdGeExtents3d& box) {
  // An empty box (nothing added its extents to the space) has no corners to show.
  if (!box.isValidExtents()) {
    WriteStdoutLine("DWG Extents:   none collected for this view");
    return;
  }
  WriteStdoutLine("DWG Extents:   minX - " + Num(box.minPoint().x) + "   minY - " + Num(box.minPoint().y));
  WriteStdoutLine("               maxX - " + Num(box.maxPoint().x) + "   maxY - " + Num(box.maxPoint().y));
}

void CalculateSvgExtents(OdGsDevice* device, const OdGeExtents3d& box) {
  // Any other kind of device, or null, gives a null view, and the box is printed all the same.
  auto* simple = dynamic_cast<ExGsSimpleDevice*>(device);
  DrawExtentsFrame(simple ? simple->state().CurrentView : nullptr, box);
}

bool GetSvgExtents(OdGsDevice*, OdGeExtents3d&) { return false; }
