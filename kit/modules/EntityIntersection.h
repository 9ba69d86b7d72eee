// The module "ExEntityIntersection": intersections of entities that are not curves. Curves
// (lines, rays, arcs, circles, polylines, ellipses, splines) intersect through their own code,
// extended as asked; with this module loaded an entity that is no curve (a block reference, a
// dimension, a multileader) meets another entity through the curves it explodes into, which
// are never extended. Loading it registers the intersection extension on OdDbEntity; its last
// unload removes it.
#pragma once

#include "kit/kernel/RxModule.h"

class OdExEntityIntersectionModule : public OdRxModule {
 public:
  void initApp() override;
  void uninitApp() override;
};
