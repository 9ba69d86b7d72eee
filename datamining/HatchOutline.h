// A hatch's boundary as one list of 2D points with a bulge per point (the room-outline form of
// an area hatch), and the days of a month.
#pragma once

#include "engine/RoomRecords.h"
#include "kit/db/DbHatch.h"
#include "kit/ge/GePoint.h"

// Appends the points of every loop, in loop order, to the caller's (empty) arrays: polyline
// loops with their vertices and bulges; edge loops with the ends of their line edges (the start
// of the first edge too while the list is empty), 48 samples of each circular or elliptical arc
// and the samples of each spline within 0.01, each with bulge 0. A hatch whose normal points
// down has the x of its edge-loop points mirrored. True when a point was found.
bool EvaluateHatch(const OdDbHatch* hatch, OdGePoint2dArray& points, OdGeDoubleArray& bulges);

// The hatch's boundary points (EvaluateHatch) at z = 0 as an outline with the hatch's handle,
// the layer given and the extents of the points; no points when the boundary gives none.
RoomOutline HatchRoomOutline(const OdDbHatch* hatch, const OdString& layer);

// The days of a month of the Gregorian calendar (31 for a number outside 1 to 12).
int GetDaysInMonth(int month, int year);
