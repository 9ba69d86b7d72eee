// The collection of rooms, block references and area hatches from model space into the state,
// the clusters that tie each room to the block references inside it, and the blocking test of
// a straight connection between two points.
#pragma once

#include "datamining/DataMiningState.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbPolyline.h"

// Walks model space (only when both room layers and block names are given): room polylines and
// block references; then the clusters.
void CollectDUData(OdDbDatabase* database, DataMiningState& state);
// A lightweight polyline on a room layer as a room outline (vertices at z = 0, its layer in
// upper case, the polyline's area), each handle once. Returns 0.
int ProcessDUPolylines(const OdDbPolyline* polyline, DataMiningState& state);
// A block reference whose effective name is wanted (or every one when no names are given) as a
// block instance with its attributes; the name goes to seenNames once.
void ProcessDUBlockRefs(OdDbDatabase* database, const OdDbBlockReference* reference, DataMiningState& state,
                        OdStringArray& seenNames);
// Once per process: each room outline with the block references inside it (each reference in
// the first room that holds it); rooms without one get no cluster.
void DUMatchClusters(DataMiningState& state);
// A hatch on a hatch layer as a hatch outline, each handle once. Returns 0.
int ProcessDUHatches(const OdDbHatch* hatch, const OdString& layer, DataMiningState& state);
// Whether a blocking line (taken as infinite) meets the segment at a point on it.
bool IsLineBlocked(const OdDbLine* segment, double length, const DataMiningState& state);

// The effective name of a block reference: the block's name, or for an anonymous block the
// name its dynamic block representation records.
OdString EffectiveBlockName(OdDbDatabase* database, const OdDbBlockReference* reference);
