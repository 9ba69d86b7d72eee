// The vocabulary of the drawing compare: the record of what differs between two versions of one
// entity, and the change codes the comparers return (the kind of the last difference found).
#pragma once

#include <array>
#include <string>

#include "svg/SvgShared.h"

// The record of one compared pair is the SVG writer's compare flags: the SVG writer turns the
// records of changed entities (CompareResults, keyed by handle text) into its cmp classes.
using CompareResult = CompareFlags;

// Change codes. Their numbers are not the order of the flags: 3 goes with the coordinate flag,
// 4 with the text flag, 6 and 7 with line weight and line type, 8 with style.
enum ChangeCode : int {
  kNoChange = 0,
  kLayerChanged = 1,
  kColorChanged = 2,
  kCoordinateChanged = 3,
  kTextChanged = 4,
  kSizeChanged = 5,
  kLineWeightChanged = 6,
  kLineTypeChanged = 7,
  kStyleChanged = 8,
  kAngleChanged = 9,
  kParameterChanged = 10,
};

// The text of each code, indexed by code ("No Change" ... "Parameter Changed").
inline const std::array<std::string, 11> ChangeKindTexts = {
    "No Change",           "Layer Changed",     "Color Changed", "Coordinate Changed",
    "Text Changed",        "Size Changed",      "Line Weight Changed", "Line Type Changed",
    "Style Changed",       "Angle Changed",     "Parameter Changed",
};

// Sets the flag that goes with the code (none for kNoChange or a code outside 0..10) and returns
// the code, so that a comparer can write `code = MarkChange(result, kSizeChanged)`.
int MarkChange(CompareResult& result, int code);

// Collects the differences a comparer finds: each one sets its flag, and the code of the last
// one becomes the comparer's result.
class ChangeCollector {
 public:
  explicit ChangeCollector(CompareResult& result, int code = kNoChange) : m_result(result), m_code(code) {}
  // Records a difference of that kind when `differs` holds.
  void Mark(bool differs, int code) {
    if (differs) m_code = MarkChange(m_result, code);
  }
  int Code() const { return m_code; }

 private:
  CompareResult& m_result;
  int m_code;
};
