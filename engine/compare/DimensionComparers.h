// The dimension comparers: the settings every dimension has (its dimension variables, each the
// entity's override or its style's value), then the points and values of rotated, aligned and
// two-line angular dimensions. Conventions as for the entity comparers (EntityComparers.h).
//
// Blocks, the dimension style and line types are compared by the names of the records they
// refer to: the two dimensions lie in two drawings, whose object ids never match.
#pragma once

#include "engine/compare/ChangeCodes.h"

class OdDbDimension;
class OdDbRotatedDimension;
class OdDbAlignedDimension;
class OdDb2LineAngularDimension;

// The settings of every dimension. With skipBlocks 1 the group of arrow blocks, the dimension's
// own block and style, its block placement and the colours is left out.
int CompareDimenson(const OdDbDimension* first, const OdDbDimension* second, CompareResult& result, int skipBlocks);
// Rotated dimensions leave the block group out; aligned and angular ones compare it.
int CompareRotatedDimenson(const OdDbRotatedDimension* first, const OdDbRotatedDimension* second,
                           CompareResult& result);
int CompareAlignedDimenson(const OdDbAlignedDimension* first, const OdDbAlignedDimension* second,
                           CompareResult& result);
int Compare2LineAngularDimenson(const OdDb2LineAngularDimension* first, const OdDb2LineAngularDimension* second,
                                CompareResult& result);
