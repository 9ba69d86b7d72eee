#include "EntityExtents.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbCurve.h"
#include "kit/db/DbPolyline.h"

namespace {

void AddFinite(OdGeExtents3d& box, const OdGePoint3d& p) {
  if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) box.addPoint(p);
}

bool IsStraightAndThin(const OdDbPolyline* polyline) {
  return polyline->thickness() == 0 && !polyline->hasBulges() && !polyline->hasWidth();
}

}  // namespace

EntityExtents::EntityExtents(OdDbDatabase* database) {
  context_.setDatabase(database, false);
  collector_.setGiContext(&context_);
}

OdResult EntityExtents::Of(const OdDbEntity* entity, OdGeExtents3d& box) {
  box = OdGeExtents3d();
  if (entity->isA() == OdDbLine::desc()) {
    // Its ends (and their extrusion) are a line's extents.
    const auto* line = static_cast<const OdDbLine*>(entity);
    AddFinite(box, line->startPoint());
    AddFinite(box, line->endPoint());
    if (line->thickness() != 0) {
      AddFinite(box, line->startPoint() + line->normal() * line->thickness());
      AddFinite(box, line->endPoint() + line->normal() * line->thickness());
    }
  } else if (entity->isA() == OdDbCircle::desc() && static_cast<const OdDbCircle*>(entity)->thickness() == 0) {
    // A circle reaches r * sqrt(1 - n²) from its centre along each axis of the world.
    const auto* circle = static_cast<const OdDbCircle*>(entity);
    const OdGeVector3d n = circle->normal().isZeroLength() ? OdGeVector3d::kZAxis : circle->normal().normal();
    const double r = circle->radius();
    if (!(r > 0) || !std::isfinite(r)) return eInvalidExtents;
    const OdGeVector3d half(r * std::sqrt(std::max(0.0, 1 - n.x * n.x)), r * std::sqrt(std::max(0.0, 1 - n.y * n.y)),
                            r * std::sqrt(std::max(0.0, 1 - n.z * n.z)));
    AddFinite(box, circle->center() - half);
    AddFinite(box, circle->center() + half);
  } else if (entity->isA() == OdDbPolyline::desc() && IsStraightAndThin(static_cast<const OdDbPolyline*>(entity))) {
    // Straight segments without width: the vertices bound the polyline.
    const auto* polyline = static_cast<const OdDbPolyline*>(entity);
    for (unsigned i = 0; i < polyline->numVerts(); ++i) {
      OdGePoint3d p;
      polyline->getPointAt(i, p);
      AddFinite(box, p);
    }
  } else {
    box = collector_.extentsOf(entity);
  }
  return box.isValidExtents() ? eOk : eInvalidExtents;
}

OdResult EntityExtents::OfBlock(const OdDbBlockTableRecord* block, OdGeExtents3d& extents, std::vector<Measured>* each) {
  extents = OdGeExtents3d();
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr object = it->objectId().openObject();
    if (object.isNull() || !object->isKindOf(OdDbEntity::desc())) continue;
    const auto* entity = static_cast<const OdDbEntity*>(object.get());
    Measured measured;
    measured.cls = entity->isA();
    if (Of(entity, measured.box) == eOk) extents.addExt(measured.box);
    if (each) each->push_back(measured);
  }
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}
