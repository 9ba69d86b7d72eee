// The texts of the change codes and the flag that goes with each code.
#include "ChangeCodes.h"

const std::array<std::string, 11> ChangeKindTexts = {
    "No Change",           "Layer Changed",     "Color Changed", "Coordinate Changed",
    "Text Changed",        "Size Changed",      "Line Weight Changed", "Line Type Changed",
    "Style Changed",       "Angle Changed",     "Parameter Changed",
};

int MarkChange(CompareResult& result, int code) {
  switch (code) {
    case kLayerChanged: result.SetLayerChanged(); break;
    case kColorChanged: result.SetColorChanged(); break;
    case kCoordinateChanged: result.SetCoordinateChanged(); break;
    case kTextChanged: result.SetTextChanged(); break;
    case kSizeChanged: result.SetSizeChanged(); break;
    case kLineWeightChanged: result.SetLineWeightChanged(); break;
    case kLineTypeChanged: result.SetLineTypeChanged(); break;
    case kStyleChanged: result.SetStyleChanged(); break;
    case kAngleChanged: result.SetAngleChanged(); break;
    case kParameterChanged: result.SetParameterChanged(); break;
    default: break;
  }
  return code;
}
