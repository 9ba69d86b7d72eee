// Small routines that the SVG writers share with the other parts of the program: compare flags,
// finding block attribute sets, number texts and style-sheet names.
//
// The values the engine and the device hand to the writers are no longer here: the engine's live
// in ConversionFacts, the device's in DeviceFindings and DrawnEntity, each owned by its object.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "translate/BlockAttributeSets.h"
#include "translate/ConversionFacts.h"
#include "translate/DrawingModel.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

// ---- Compare flags ----------------------------------------------------------------------------

void ClearCompareFlags(CompareFlags& flags);

// ---- Block attribute sets ---------------------------------------------------------------------

// Equal ignoring case (same length, equal after lower-casing every byte).
bool SameTextNoCase(const std::string& a, const std::string& b);
// The set whose handle equals the key (ignoring case), or null when none does.
const BlockAttributeSet* FindBlockAttributeSet(const BlockAttributeList& list, const std::string& key);

// ---- Small shared routines --------------------------------------------------------------------

// Fixed notation with six decimals ("%f" / "%Lf").
std::string DoubleToString(double value);
std::string LongDoubleToString(long double value);
// |((x2 - x1)(y3 - y1) - (x3 - x1)(y2 - y1)) / 2|.
double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3);

// A style-sheet identifier: blank, double quote and ( ) - . $ [ ] | ? @ ! % ^ * { } # ' become
// "_", the result as UTF-8 with "\u" escapes, upper case, "&" written "&amp;".
std::string StandardizeStyleName(const OdString& name);
// "" for a line type drawn solid (one of solidLineTypes), else "sLt_" + StandardizeStyleName(name).
std::string GetLineTypeClass(const OdStringArray& solidLineTypes, const OdString& name);

