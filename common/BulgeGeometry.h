// Polyline bulge geometry: arc segments of polylines as circles and as runs of points, polar
// points and a colour conversion.
#pragma once

#include "kit/ge/GePoint.h"

using OdGePoint2dArray = OdArray<OdGePoint2d>;

// The circle of a bulged segment from start to end (bulge not 0): centre, radius, and the start
// and end angles in [0, 2pi).
void BulgeToArc(const OdGePoint2d& start, const OdGePoint2d& end, double bulge, double& centerX, double& centerY,
                double& radius, double& startAngle, double& endAngle);

// Appends the points of one polyline segment to the list: the start point (unless it is already
// the list's last point), points about five degrees apart along an arc segment, and the end
// point. A segment shorter than 1e-4 appends nothing.
void AddBulgePoints(OdGePoint2dArray& points, const OdGePoint2d& start, const OdGePoint2d& end, double bulge);

// The point at a distance and an angle in degrees from a base point.
void PolarPoint(double baseX, double baseY, double distance, double angleDegrees, double& x, double& y);

// Red, green and blue (0..255) as cyan, magenta, yellow and black fractions; always true.
bool RgbToCmyk(int red, int green, int blue, double& cyan, double& magenta, double& yellow, double& black);
