// BoundingBox: a plain box of four doubles and a point count, shared by the drawing model and the
// parameter store. A cleared box is all zero; a box set from two corners holds the smaller
// coordinates as its minimum, the larger as its maximum and a point count of 2.
#pragma once

#include <algorithm>

struct BoundingBox {
  double MinX = 0;
  double MinY = 0;
  double MaxX = 0;
  double MaxY = 0;
  int PointCount = 0;

  void Clear() { *this = BoundingBox(); }
  void Set(double x1, double y1, double x2, double y2) {
    MinX = std::min(x1, x2);
    MinY = std::min(y1, y2);
    MaxX = std::max(x1, x2);
    MaxY = std::max(y1, y2);
    PointCount = 2;
  }
  // The corners as given, without ordering them and without touching the count.
  void SetMin(double x, double y) { MinX = x; MinY = y; }
  void SetMax(double x, double y) { MaxX = x; MaxY = y; }
  double Width() const { return MaxX - MinX; }
  double Height() const { return MaxY - MinY; }
};

inline void BoundingBoxClear(BoundingBox& box) { box.Clear(); }
inline void BoundingBoxSet(BoundingBox& box, double x1, double y1, double x2, double y2) {
  box.Set(x1, y1, x2, y2);
}
