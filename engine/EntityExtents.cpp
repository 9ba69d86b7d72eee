#include "engine/EntityExtents.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbBlockReference.h"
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

bool EntityExtents::Direct(const OdDbEntity* entity, OdGeExtents3d& box, OdResult& result) {
  box = OdGeExtents3d();
  result = eOk;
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
    if (!(r > 0) || !std::isfinite(r)) {
      result = eInvalidExtents;
      return true;
    }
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
    return false;
  }
  if (!box.isValidExtents()) result = eInvalidExtents;
  return true;
}

void EntityExtents::RememberTextBoxes(OdTextBoxMemo* memo) {
  textBoxes_ = memo;
  collector_.rememberTextBoxes(memo);
}

void EntityExtents::RememberMTextLayouts(OdMTextLayoutMemo* memo) {
  mtextLayouts_ = memo;
  collector_.setMTextLayoutMemo(memo, true);
}

OdResult EntityExtents::Of(const OdDbEntity* entity, OdGeExtents3d& box) {
  OdResult result = eOk;
  if (Direct(entity, box, result)) return result;
  box = collector_.extentsOf(entity);
  return box.isValidExtents() ? eOk : eInvalidExtents;
}

bool EntityExtents::WithinReach(const OdGeExtents3d& box) {
  return !(box.minPoint().x < -kReach || box.minPoint().y < -kReach || box.maxPoint().x > kReach ||
           box.maxPoint().y > kReach);
}

OdResult EntityExtents::OfBlock(const OdDbBlockTableRecord* block, OdGeExtents3d& extents, std::vector<Measured>* each,
                                Drawn* drawn, OdGeExtents3d* inReach) {
  extents = OdGeExtents3d();
  if (inReach) *inReach = OdGeExtents3d();
  // A valid box of an entity counts in the unions (in any order: a union of boxes is the same).
  auto count = [&](const OdRxClass* cls, const OdGeExtents3d& box) {
    if (!box.isValidExtents()) return;
    extents.addExt(box);
    if (inReach && cls != OdDbBlockReference::desc() && WithinReach(box)) inReach->addExt(box);
  };
  // The entities that are drawn to be measured, with their place in each.
  std::vector<std::pair<const OdDbEntity*, size_t>> drawnOnes;
  std::vector<OdDbObjectPtr> held;
  size_t place = 0;
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr object = it->objectId().openObject();
    if (object.isNull() || !object->isKindOf(OdDbEntity::desc())) continue;
    const auto* entity = static_cast<const OdDbEntity*>(object.get());
    Measured one;
    one.cls = entity->isA();
    OdResult result = eOk;
    if (Direct(entity, one.box, result)) {
      if (result == eOk) count(one.cls, one.box);
    } else if (drawn) {
      drawnOnes.emplace_back(entity, place);
      held.push_back(object);
    } else if (Of(entity, one.box) == eOk) {
      count(one.cls, one.box);
    }
    if (each) each->push_back(one);
    ++place;
  }
  if (drawn) {
    // The block drawn whole by a collector of its own, as getGeomExtents draws it; the entities
    // that need drawing to be measured take the boxes they drew there.
    OdGiExtentsCollector::ChildBoxes children;
    children.reserve(drawnOnes.size());
    for (const auto& [entity, at] : drawnOnes) children.emplace(entity, OdGiExtentsCollector::ChildBox());
    OdGiExtentsCollector whole;
    whole.setGiContext(&context_);
    whole.rememberTextBoxes(textBoxes_);
    whole.setMTextLayoutMemo(mtextLayouts_, true);
    whole.collectChildBoxes(children.empty() ? nullptr : &children);
    drawn->box = whole.extentsOf(block);
    drawn->known = true;
    for (const auto& [entity, at] : drawnOnes) {
      OdGeExtents3d box;
      // Drawn with the block, an entity has the box it has on its own, unless its drawing nested
      // so deep that one level less (drawn on its own) could have drawn more.
      const OdGiExtentsCollector::ChildBox& child = children[entity];
      if (child.drawn && child.deepestNesting < kNestingMargin) {
        box = child.box;
        count(entity->isA(), box);
      } else if (Of(entity, box) == eOk) {
        count(entity->isA(), box);
      }
      if (each) (*each)[at].box = box;
    }
  }
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}
