/*
 * Translates between DXF groups and the UCS, snap, grid and camera values that callers own. The
 * readers take one group per call, store a single coordinate and return whether the code was
 * theirs, so a caller tries them in turn and handles the rest itself. The writers put out whole
 * points and vectors under the first code of each. A code changed in a reader has to change in its
 * writer too, or a file no longer reads back as it was written.
 */
#include "kit/db/DbViewGroups.h"

// A coordinate whose group never comes keeps the value the caller had, so callers set defaults
// first. Code 121 with value 1 changes xAxis.y and nothing else.
bool dxfInViewUcs(const OdDbDxfItem& item, OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis,
                  double& elevation) {
  switch (item.code) {
    case 110: origin.x = item.d; return true;
    case 120: origin.y = item.d; return true;
    case 130: origin.z = item.d; return true;
    case 111: xAxis.x = item.d; return true;
    case 121: xAxis.y = item.d; return true;
    case 131: xAxis.z = item.d; return true;
    case 112: yAxis.x = item.d; return true;
    case 122: yAxis.y = item.d; return true;
    case 132: yAxis.z = item.d; return true;
    case 146: elevation = item.d; return true;
    default: return false;
  }
}

void dxfOutViewUcs(OdDbDxfOutFiler& f, const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                   const OdGeVector3d& yAxis, double elevation) {
  f.wrPoint(110, origin);
  f.wrVector(111, xAxis);
  f.wrVector(112, yAxis);
  f.wrDouble(146, elevation);
}

// Codes are matched without regard to the section, so the caller must know that the item belongs
// to a viewport.
bool dxfInViewportGrid(const OdDbDxfItem& item, OdGePoint2d& snapBase, OdGeVector2d& snapSpacing,
                       OdGeVector2d& gridSpacing, OdGeVector3d& direction, OdGePoint3d& target) {
  switch (item.code) {
    case 13: snapBase.x = item.d; return true;
    case 23: snapBase.y = item.d; return true;
    case 14: snapSpacing.x = item.d; return true;
    case 24: snapSpacing.y = item.d; return true;
    case 15: gridSpacing.x = item.d; return true;
    case 25: gridSpacing.y = item.d; return true;
    case 16: direction.x = item.d; return true;
    case 26: direction.y = item.d; return true;
    case 36: direction.z = item.d; return true;
    case 17: target.x = item.d; return true;
    case 27: target.y = item.d; return true;
    case 37: target.z = item.d; return true;
    default: return false;
  }
}

void dxfOutViewportGrid(OdDbDxfOutFiler& f, const OdGePoint2d& snapBase, const OdGeVector2d& snapSpacing,
                        const OdGeVector2d& gridSpacing, const OdGeVector3d& direction, const OdGePoint3d& target) {
  f.wrPoint2d(13, snapBase);
  f.wrVector2d(14, snapSpacing);
  f.wrVector2d(15, gridSpacing);
  f.wrVector(16, direction);
  f.wrPoint(17, target);
}
