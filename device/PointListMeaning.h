// What the point lists of the geometry sink stand for. The view says it while it dispatches an
// entity, before the kit draws it; the point-list output is handed it with every list. The
// pending meanings are taken with the list they apply to; the facts of the drawable hold until
// the view dispatches the next one.
#pragma once

#include <cstdint>
#include <string>

struct PointListMeaning {
  // The next five-point list is the frame of a viewport block: it is not drawn.
  bool SkipFrame = false;
  // The next five-point list frames this image (pixel size, rotation in radians).
  std::string ImageFile;
  std::uint64_t ImageWidth = 0;
  std::uint64_t ImageHeight = 0;
  double ImageRotation = 0;
  // The next list may be a tessellated circle and is drawn as one; the radius of the entity, 0 when
  // it was not announced (the pieces of a proxy).
  bool Circle = false;
  double CircleRadius = 0;

  // The drawable being drawn: a point on the insertion-point marker layer, the boundary loops of
  // a hatch (with the contour type of the loop: 1 outer, 2 inner), a multi-line text with a
  // background mask.
  bool MarkerPoint = false;
  bool HatchBoundary = false;
  int ContourType = 0;
  bool BackgroundMask = false;
};
