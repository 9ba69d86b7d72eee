// The entity comparers: for two entities of one class carrying the same handle in two versions
// of a drawing, what differs between them. Each takes the compare drawing's entity first and the
// base drawing's second, sets one flag of the record per kind of difference found and returns
// the change code of the last difference in its own order (kNoChange when none). Nothing is
// caught: a kit error while reading an entity reaches the caller, with the flags set so far.
#pragma once

#include "engine/compare/ChangeCodes.h"
#include "kit/db/DbDatabase.h"

class OdDbPoint;
class OdDbLine;
class OdDbCircle;
class OdDbArc;
class OdDbEllipse;
class OdDbText;
class OdDbMText;
class OdDbSolid;
class OdDb2dPolyline;
class OdDb3dPolyline;
class OdDbPolyline;
class OdDbSpline;
class OdDbAttributeDefinition;
class OdDbBlockReference;
class OdDbWipeout;
class OdDbHatch;

// Positions compare by their distance (any distance above 0 is a difference); plain numbers and
// flags by equality; texts without regard to letter case; curve data, extents, scales and image
// sizes by the kit's equality with its default tolerance.
int ComparePoints(const OdDbPoint* first, const OdDbPoint* second, CompareResult& result);
int CompareLines(const OdDbLine* first, const OdDbLine* second, CompareResult& result);
int CompareCircles(const OdDbCircle* first, const OdDbCircle* second, CompareResult& result);
int CompareArcs(const OdDbArc* first, const OdDbArc* second, CompareResult& result);
int CompareEllipses(const OdDbEllipse* first, const OdDbEllipse* second, CompareResult& result);
// Texts resolve their style names each in its own drawing.
int CompareText(OdDbDatabase* firstDrawing, const OdDbText* first, OdDbDatabase* secondDrawing,
                const OdDbText* second, CompareResult& result);
int CompareMText(OdDbDatabase* firstDrawing, const OdDbMText* first, OdDbDatabase* secondDrawing,
                 const OdDbMText* second, CompareResult& result);
int CompareSolid(const OdDbSolid* first, const OdDbSolid* second, CompareResult& result);
int Compare2dPolyline(const OdDb2dPolyline* first, const OdDb2dPolyline* second, CompareResult& result);
int Compare3dPolyline(const OdDb3dPolyline* first, const OdDb3dPolyline* second, CompareResult& result);
// Lightweight polylines. Also used outside the compare (room outlines of two drawings): it
// reads nothing but the two polylines and changes nothing.
int ComparePolyline(const OdDbPolyline* first, const OdDbPolyline* second, CompareResult& result);
int CompareSpline(const OdDbSpline* first, const OdDbSpline* second, CompareResult& result);
int CompareAttDef(const OdDbAttributeDefinition* first, const OdDbAttributeDefinition* second,
                  CompareResult& result);
int CompareInsert(const OdDbBlockReference* first, const OdDbBlockReference* second, CompareResult& result);
int CompareWipeout(const OdDbWipeout* first, const OdDbWipeout* second, CompareResult& result);
int CompareHatch(const OdDbHatch* first, const OdDbHatch* second, CompareResult& result);
