// Room outlines whose segments may be arcs: turning the bulged outline into a plain point
// outline, the point-in-outline test that chooses between the evaluated outline and the raw
// vertices, the lazily opened polyline of an outline, and the one block reference of a room.
#pragma once

#include <string>

#include "datamining/MiningRecords.h"
#include "engine/RoomRecords.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDatabase.h"

// Turns points and bulges into the evaluated outline: each line segment gives its end point,
// each arc a run of points in steps of at most 5 degrees ending at its end vertex; points within
// 0.001 of the previous one are dropped. Afterwards points and 2D outline hold the same
// vertices and the bulges are gone. An outline without bulges only gets its 2D outline (when it
// has none). False, with nothing changed, when the counts do not fit or there are no bulges.
bool EvaluateOutline(RoomOutline& outline);
// Takes 2D points and their bulges as the outline's own (false when fewer than two points or
// the counts differ); the 2D outline is closed with its first point and the points list becomes
// that first point alone.
bool Evaluate2dOutline(RoomOutline& outline, const OdGePoint2dArray& points, const OdGeDoubleArray& bulges);
// An outline with bulges: the crossing test on its evaluated outline (evaluated first when
// needed; false when none can be made). Without: inside or within 0.01 of a vertex.
bool PointIsInPolygon(RoomOutline& outline, double x, double y);
bool PointIsInPolygon(RoomOutline& outline, const OdGePoint3d& point);
// Evaluates the outline when its 2D outline is empty.
void Dump2d(RoomOutline& outline);
// The outline's polyline, opened for reading on first use through its handle and kept; false
// when the handle names no curve of the database.
bool GetCurve(RoomOutline& outline, OdDbDatabase* database, OdDbCurvePtr& curve);

// The handles of a room and of its one block reference. With no block or more than one it says
// so ("Polyline has no block references", "Polyline has more than one block reference") with
// the polyline handle given, and both texts stay as they were.
bool GetClusterBlock(const RoomCluster& cluster, const OdArray<BlockInstance>& blocks, std::string& polylineHandle,
                     std::string& blockHandle);
