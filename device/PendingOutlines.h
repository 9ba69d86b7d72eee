// What the next point lists of the geometry sink stand for. The view says it while it dispatches
// an entity, before the kit draws it; the point-list output is handed it with every list and takes
// each meaning with the list it applies to.
#pragma once

#include <cstdint>
#include <string>

struct PendingOutlines {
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
};
