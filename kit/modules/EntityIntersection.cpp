// The intersection extension of the module "ExEntityIntersection": the curves an entity explodes
// into (block contents placed by their reference, recursively) are intersected pairwise.
#include "kit/modules/EntityIntersection.h"

#include <algorithm>
#include <vector>

#include "kit/db/DbCurve.h"
#include "kit/db/DbIntersectPE.h"

namespace {

// Nested blocks are followed this deep, and an entity gives at most this many curves.
constexpr int kMaxDepth = 16;
constexpr size_t kMaxCurves = 200000;

// The curves of an entity: a curve itself, anything else what it explodes into.
bool CollectCurves(const OdDbEntity* entity, int depth, std::vector<OdDbCurvePtr>& curves) {
  if (curves.size() >= kMaxCurves) return false;
  OdDbCurvePtr curve = OdDbCurve::cast(entity);
  if (!curve.isNull()) {
    curves.push_back(curve);
    return true;
  }
  if (depth >= kMaxDepth) return false;
  OdRxObjectPtrArray parts;
  if (entity->explode(parts) != eOk) return false;
  bool any = false;
  for (const OdRxObjectPtr& part : parts) {
    OdDbEntityPtr piece = OdDbEntity::cast(part.get());
    if (!piece.isNull() && CollectCurves(piece.get(), depth + 1, curves)) any = true;
  }
  return any;
}

class ExplodedIntersect : public OdDbEntityIntersectPE {
 public:
  OdResult intersect(const OdDbEntity* first, const OdDbEntity* second, OdDb::Intersect mode,
                     OdGePoint3dArray& points) override {
    if (!first || !second) return eNullEntityPointer;
    const bool firstCurve = !OdDbCurve::cast(first).isNull(), secondCurve = !OdDbCurve::cast(second).isNull();
    // Two curves meet through the curve code alone.
    if (firstCurve && secondCurve) return eNotApplicable;
    std::vector<OdDbCurvePtr> mine, theirs;
    if (!CollectCurves(first, 0, mine) || !CollectCurves(second, 0, theirs)) return eNotApplicable;
    // Only an operand that is a curve itself is extended.
    const bool extendFirst = firstCurve && (mode == OdDb::kExtendThis || mode == OdDb::kExtendBoth);
    const bool extendSecond = secondCurve && (mode == OdDb::kExtendArg || mode == OdDb::kExtendBoth);
    const OdDb::Intersect pieceMode = extendFirst && extendSecond ? OdDb::kExtendBoth
                                      : extendFirst               ? OdDb::kExtendThis
                                      : extendSecond              ? OdDb::kExtendArg
                                                                  : OdDb::kOnBothOperands;
    bool met = false;
    for (const OdDbCurvePtr& a : mine)
      for (const OdDbCurvePtr& b : theirs) {
        OdGePoint3dArray found;
        if (a->intersectWith(b.get(), pieceMode, found) != eOk) continue;
        met = true;
        for (const OdGePoint3d& q : found) {
          bool known = false;
          for (const OdGePoint3d& p : points)
            if (p.distanceTo(q) <= 1e-9 * std::max(1.0, q.asVector().length())) {
              known = true;
              break;
            }
          if (!known) points.append(q);
        }
      }
    return met ? eOk : eNotApplicable;
  }
};

}  // namespace

void OdExEntityIntersectionModule::initApp() {
  static OdStaticRxObject<ExplodedIntersect> extension;
  OdDbEntity::desc()->addX(OdDbEntityIntersectPE::desc(), &extension);
}

void OdExEntityIntersectionModule::uninitApp() { OdDbEntity::desc()->delX(OdDbEntityIntersectPE::desc()); }
