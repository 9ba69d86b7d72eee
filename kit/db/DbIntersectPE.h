// The seam for the intersections of entities that are not curves. Curves intersect through their
// own code (OdDbCurve::intersectWith); an entity that is no curve (a block reference, a
// dimension ...) intersects only through the OdDbEntityIntersectPE protocol extension that a
// module registers on OdDbEntity (the kit's module "ExEntityIntersection" does).
#pragma once

#include "kit/db/DbEntity.h"

class OdDbEntityIntersectPE : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbEntityIntersectPE)
  // The points where the first entity meets the second, each extended as the mode says (as
  // OdDbEntity::intersectWith); eNotApplicable when either cannot be intersected.
  virtual OdResult intersect(const OdDbEntity* first, const OdDbEntity* second, OdDb::Intersect mode,
                             OdGePoint3dArray& points) = 0;
};
using OdDbEntityIntersectPEPtr = OdSmartPtr<OdDbEntityIntersectPE>;

// The intersection extension registered for the entity's class (or a parent class), or null.
inline OdDbEntityIntersectPE* odDbEntityIntersectPE(const OdRxObject* object) {
  return static_cast<OdDbEntityIntersectPE*>(object->isA()->queryX(OdDbEntityIntersectPE::desc()));
}

// The mode seen from the other operand: extending "this" becomes extending the argument.
inline OdDb::Intersect odDbSwappedIntersect(OdDb::Intersect mode) {
  if (mode == OdDb::kExtendThis) return OdDb::kExtendArg;
  if (mode == OdDb::kExtendArg) return OdDb::kExtendThis;
  return mode;
}
