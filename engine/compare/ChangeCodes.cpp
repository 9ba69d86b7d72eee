// The flag that goes with each change code.
#include "engine/compare/ChangeCodes.h"

// Maps a change code to its flag setter and passes the code through. Repeated calls on one record
// add flags without clearing earlier ones. A new code needs its own case, since the default branch
// drops it silently.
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
