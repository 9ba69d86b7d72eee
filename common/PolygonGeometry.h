// Point-in-polygon tests and segment intersection. Polygons are closed implicitly; only x and y
// count (except the vertex distance of PointInOrNearPolygon).
#pragma once

#include <vector>

#include "kit/ge/GePoint.h"

// Bounding box first, then the crossing-number rule: points on the left and bottom edges count
// as inside, points on the right and top edges as outside.
bool PointInPolygon(const std::vector<OdGePoint2d>& polygon, double x, double y);
bool PointInPolygon(const OdArray<OdGePoint2d>& polygon, double x, double y);
bool PointInPolygon(const OdArray<OdGePoint3d>& polygon, double x, double y);
// Inside, or closer than 0.01 (in 3D) to a vertex.
bool PointInOrNearPolygon(const OdArray<OdGePoint3d>& polygon, const OdGePoint3d& point);
// True with the crossing point when the two segments cross or touch; false for parallel and
// collinear segments.
bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       double& x, double& y);
