// Operations of the drawing model's records.
#include "DrawingModel.h"

#include <algorithm>
#include <cmath>

#include "NameRoutines.h"
#include "TRANS_BASE2.h"

void TextItem::SetHandle(const OdString& handle) { Handle = OdStringToUtf8(handle); }

bool ColorRecord::SetColorIndex(int index) {
  if (index < 0 || index > 255) return false;
  ColorIndex = index;
  IsRgb = false;
  return true;
}

bool ColorRecord::SetRgb(int red, int green, int blue) {
  auto inRange = [](int v) { return v >= 0 && v <= 255; };
  if (!inRange(red) || !inRange(green) || !inRange(blue)) return false;
  Red = red;
  Green = green;
  Blue = blue;
  IsRgb = true;
  return true;
}

void PathRecord::SetType(int type) {
  Type = type;
  IsContinuous = false;
  IsTextGeometry = false;
  LinetypeName.empty();
  LinetypeScale = 1.0;
  LineWidth = 0;
  IsNormalWidth = false;
  SpaceIndex = 0;
  Handle.clear();
  BlockHandle.clear();
  EntityClass.clear();
  Hyperlink.clear();
  Written = false;
}

void PathRecord::SetLinetype(const OdString& name, bool continuous, double scale) {
  LinetypeName = name;
  IsContinuous = continuous;
  LinetypeScale = scale;
}

void PathRecord::SetLineWidth(bool normal, int spaceIndex, double width) {
  LineWidth = width;
  IsNormalWidth = normal;
  TRANS_BASE2::DefineLineWidthInfo(width, spaceIndex, normal);
}

bool PolylineRecord::UpdateBox(Extents2d& extents) {
  if (Points.size() < 2) return false;
  double minX = Points[0].x, minY = Points[0].y, maxX = minX, maxY = minY;
  for (const OdGePoint2d& p : Points) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  Box.Set(minX, minY, maxX, maxY);
  extents.set(OdGePoint2d(minX, minY), OdGePoint2d(maxX, maxY));
  return true;
}

bool PolylineRecord::AddPoint(double x, double y) {
  if (!Points.empty() && Points.back().x == x && Points.back().y == y) return false;
  Points.emplace_back(x, y);
  PointCount = static_cast<int>(Points.size());
  return true;
}

bool PolylineRecord::ComputeCenter() {
  Extents2d box;
  if (!UpdateBox(box)) return false;
  Center = box.center();
  CenterValid = true;
  return true;
}

double PolylineRecord::DistanceToCenter(double x, double y) {
  if (!CenterValid) ComputeCenter();
  return std::hypot(Center.x - x, Center.y - y);
}

bool ImageRecord::GetPoint(int n, double& x, double& y) const {
  if (n < 1 || n > GetPointCount()) return false;
  x = ClipBoundary[static_cast<std::size_t>(n - 1)].x;
  y = ClipBoundary[static_cast<std::size_t>(n - 1)].y;
  return true;
}

bool ImageRecord::SetPoint(int n, double x, double y) {
  if (n < 1 || n > GetPointCount()) return false;
  ClipBoundary[static_cast<std::size_t>(n - 1)].set(x, y);
  return true;
}

ViewportRecord::ViewportRecord(int number, double scale, double x1, double y1, double x2, double y2)
    : Min(std::min(x1, x2), std::min(y1, y2)), Max(std::max(x1, x2), std::max(y1, y2)), Number(number),
      Scale(scale) {}
