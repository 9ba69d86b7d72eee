// Walking distances between spaces (room-number texts) of a floor plan: each space is placed on
// its nearest corridor line, and the distance between two spaces is the walk from the first
// one's room wall to the corridor, along the corridors, and from the corridor to the second
// one's room wall. Also the cut of a distance to one decimal in the plan's units and the name of
// the distance file.
#pragma once

#include <vector>

#include "datamining/CorridorGraph.h"
#include "engine/RoomRecords.h"
#include "kit/db/DbDatabase.h"
#include "kit/ge/GePoint.h"
#include "kit/kernel/OdString.h"

struct CorridorSegment {
  OdGePoint3d Start, End;
};

// Where a space meets the corridors.
struct SpacePlace {
  bool OnCorridor = false;
  int Line = -1;              // index of its corridor line
  OdGePoint3d Projection;     // the space's foot on that line
  int StartNode = -1;         // the nodes at the line's ends
  int EndNode = -1;
  double OutlineLeg = 0.0;    // from the room's wall to the foot
};

// The corridor line whose extent holds the space's perpendicular foot, the nearest one (the
// first on ties); no place when the foot lies on no line.
SpacePlace PlaceOnCorridor(const OdGePoint3d& position, const std::vector<CorridorSegment>& lines,
                           const CorridorGraph& graph);

// The distance from the room's wall to the foot: the nearest point where the line from the
// space to its foot, prolonged both ways, crosses the room's polyline. 0 without polyline or
// crossing.
double OutlineLeg(OdDbDatabase* database, RoomOutline& outline, const OdGePoint3d& position,
                  const OdGePoint3d& projection);

// The shortest walk between two placed spaces: from the first foot to an end node of its line,
// over the corridors to an end node of the other line, to the other foot (or straight along the
// line when both feet are on one line), plus the two outline legs. 0 when either space has no
// place or no corridor way joins them.
double GetSpaceDistance(CorridorGraph& graph, const SpacePlace& a, const SpacePlace& b);

// The distance cut (toward zero) to one decimal: feet for inches (code 1), metres for
// millimetres (4) and centimetres (5), drawing units otherwise.
double CutDistance(double distance, int unitsCode);

// The distance file of an output name: a final extension ".dwg", ".dxf" or ".svg" (any case)
// becomes "_distance.json"; other names stay as they are.
OdString DistanceFileName(const OdString& output);
