// Area hatches: a room painted with the colour and pattern of a colour-table entry, the room
// outline under a point, and the removal of the area hatches that cover a point. Every hatch
// made here is recorded in the state's hatch outlines and new-hatch ids.
#pragma once

#include <vector>

#include "datamining/DataMiningState.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"

// A hatch over the outline's points in the entry's colour ("SOLID", or the user pattern "U" at
// the entry's angle and spacing), on the layer (made when the drawing lacks it), appended to
// the owner block. Always 1.
int CreateColorHatch(OdDbDatabase* database, OdDbBlockTableRecord* owner, RoomOutline outline, ColorItem item,
                     const OdString& layer, DataMiningState& state);
// A hatch over the first room outline that contains the point; 0 when none does.
int CreateAreaHatch(OdDbDatabase* database, OdDbBlockTableRecord* owner, const ColorItem& item,
                    const OdString& layer, const OdGePoint3d& point, DataMiningState& state);
// A copy of the first room outline that contains the point; 0 when none does.
int GetHatchOutline(RoomOutline& outline, const OdGePoint3d& point, DataMiningState& state);
// Erases the area hatches of the layer whose outline holds the point (or lies within 0.01 of
// it at a vertex); 1 when one was erased.
int RemoveExistingHatches(OdDbDatabase* database, const OdString& layer, const OdGePoint3d& point,
                          DataMiningState& state);

// Paints the outline with the entries of the codes on the hatch layer, solid entries first;
// negative codes and codes without an entry are skipped. 1 when a code had an entry, 0 when
// none, -100 after an error (reported; hatches made before it stay).
int SetAreaColor(OdDbDatabase* database, OdDbBlockTableRecord* owner, const std::vector<int>& codes,
                 const RoomOutline& outline, const OdString& layer, DataMiningState& state);
// The same for the room under the point, after the layer's hatches under the point are
// removed; 1 when a code had an entry, whether or not a room was found.
int SetAreaColor(OdDbDatabase* database, OdDbBlockTableRecord* owner, const std::vector<int>& codes,
                 const OdString& layer, const OdGePoint3d& point, DataMiningState& state);

// The 1-based position of the first text with the handle (its position copied), else 0.
int FindPosition(const std::string& handle, const OdArray<TextItem>& texts, OdGePoint3d& position);
// The 1-based position of the first outline with the handle (its points copied), else 0.
int FindOutline(const std::string& handle, const OdArray<RoomOutline>& outlines, OdGePoint3dArray& points);
// The vertices and bulges of the first room outline holding the point; 0 when none does.
int Get2DHatchOutline(OdGePoint2dArray& points, OdGeDoubleArray& bulges, const OdGePoint3d& point,
                      const DataMiningState& state);
