// The extents of entities for the model-space set-up: one extents collector of the drawing draws
// each entity (the box OdDbEntity::getGeomExtents gives), and lines, circles and straight
// polylines without width, the bulk of most drawings, are measured without drawing them.
#pragma once

#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/gs/GiExtentsCollector.h"

class EntityExtents {
 public:
  explicit EntityExtents(OdDbDatabase* database);
  // The entity's box; eInvalidExtents when it has none.
  OdResult Of(const OdDbEntity* entity, OdGeExtents3d& box);
  // The box of one entity of a block and the entity's class.
  struct Measured {
    const OdRxClass* cls = nullptr;
    OdGeExtents3d box;
  };
  // The union of the extents of every entity of a block; eInvalidExtents when none has any.
  // With each, also every entity's box in the block's order.
  OdResult OfBlock(const OdDbBlockTableRecord* block, OdGeExtents3d& extents, std::vector<Measured>* each = nullptr);

 private:
  OdStaticRxObject<OdGiContextForDbDatabase> context_;
  OdGiExtentsCollector collector_;
};
