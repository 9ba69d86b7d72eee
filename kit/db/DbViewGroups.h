// Groups that views, viewport records and viewport entities share: the UCS of the view with its
// elevation, and the snap, grid and camera groups of viewports.
#pragma once

#include "kit/db/DbDxfFiler.h"
#include "kit/db/DbDxfOutFiler.h"
#include "kit/ge/GePoint.h"

// 110/120/130 origin, 111/121/131 x axis, 112/122/132 y axis, 146 elevation; false for any other
// code.
bool dxfInViewUcs(const OdDbDxfItem& item, OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis,
                  double& elevation);
void dxfOutViewUcs(OdDbDxfOutFiler& f, const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                   const OdGeVector3d& yAxis, double elevation);

// 13/23 snap base, 14/24 snap spacing, 15/25 grid spacing, 16/26/36 view direction,
// 17/27/37 target; false for any other code.
bool dxfInViewportGrid(const OdDbDxfItem& item, OdGePoint2d& snapBase, OdGeVector2d& snapSpacing,
                       OdGeVector2d& gridSpacing, OdGeVector3d& direction, OdGePoint3d& target);
void dxfOutViewportGrid(OdDbDxfOutFiler& f, const OdGePoint2d& snapBase, const OdGeVector2d& snapSpacing,
                        const OdGeVector2d& gridSpacing, const OdGeVector3d& direction, const OdGePoint3d& target);
