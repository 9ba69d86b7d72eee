// Small area routines the area modes share: a polyline taken as a room outline or as a contour
// (a possible leader line), one hatch-layer object of the scraper report, adding a colour code
// to a list, the extra area of a room, and the attribute values that label rooms.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "datamining/DataMiningState.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbPolyline.h"

// The polyline's vertices at z = 0 with their bulges (when it has any; a non-zero one sets the
// has-bulges flag) and its closed flag, not yet evaluated.
RoomOutline PolylineOutline(const OdDbPolyline* polyline);
// The polyline as a room outline (each handle once, in the room handles): vertices at z = 0
// with their bulges, evaluated; its area divided by the divisor.
void ExaminePolylineOutline(const OdDbPolyline* polyline, const OdString& layer, OdArray<RoomOutline>& outlines,
                            double divisor, DataMiningState& state);
// The polyline as a contour of its vertices (each handle once per run).
void ExaminePolylineContour(const OdDbPolyline* polyline, const OdString& layer,
                            OdArray<PolylineContour>& contours, DataMiningState& state);
// One hatch-layer object of the scraper report: "Layer" and "ColorCode" (one code as a string,
// several as an array of strings). Nothing for no codes; a "," separates it from the previous
// object unless first is set (it is then cleared).
void OutputScraperArea(std::ostream& stream, const std::string& layer, const std::vector<int>& codes, bool& first);
// Appends the code unless the list holds it; 1 when appended.
int SetOdArray(std::vector<int>& codes, int code);
// The area of the first extra-area outline whose extents centre lies in or near the polygon;
// 0 when none.
double GetExtraArea(const OdGePoint3dArray& points, const DataMiningState& state);

// The trimmed values of the attributes whose trimmed tag is one of the keys (neither empty nor
// "-"), at their block reference's insertion point, with its handle; model space in order. With
// no keys the list stays as it is.
void ComputeAttributePositions(OdDbDatabase* database, const OdStringArray& keys, OdArray<TextItem>& texts);

// What a hatch found in a drawing is looked up with in the colour table: its pattern angle in
// whole degrees (rounded up from 0.51), solid flag, spacing and colour. A colour given by index
// (or by the hatch's layer) counts as the standard colour of that index; a colour by block as
// black.
ColorItem HatchLookupItem(const OdDbHatch* hatch);
