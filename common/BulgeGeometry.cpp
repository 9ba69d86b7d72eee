/*
 * Turns polyline segments with a bulge, the tangent of a quarter of the arc's included angle, into
 * arcs and then into chains of points. AddBulgePoints gets centre, radius and angles from
 * BulgeToArc and appends to the caller's array, so calling it segment by segment builds one
 * continuous outline. Separate helpers place a point by distance and angle and convert RGB colours
 * to CMYK.
 */
#include "common/BulgeGeometry.h"

#include <cmath>

#include "log/Messages.h"

namespace {

// The shortened constants the geometry has always used (not values computed from pi).
constexpr double kFullTurn = 6.28318530718;
constexpr double kQuarterTurn = 1.570796;
constexpr double kDegreesToRadians = 0.017453;
constexpr double kRadiansToDegrees = 57.29578;
constexpr double kStepAngle = 0.087265;  // about five degrees
constexpr double kShortestSegment = 1e-4;

std::string PointText(double x, double y) { return FormatNumber(x) + "," + FormatNumber(y); }

}  // namespace

// The bulge must not be 0 and the points must differ, since the arc's height s is a divisor. From
// (0,0) to (2,0) with bulge 1, h and s are both 1, so the radius is 1 and the centre (1,0): a half
// circle.
void BulgeToArc(const OdGePoint2d& start, const OdGePoint2d& end, double bulge, double& centerX, double& centerY,
                double& radius, double& startAngle, double& endAngle) {
  const double h = start.distanceTo(end) / 2.0;
  const double s = std::fabs(bulge) * h;
  radius = (s * s + h * h) / (2.0 * s);
  const double chord = std::atan2(end.y - start.y, end.x - start.x);
  // The centre lies to the left of the chord for a positive bulge and to the right for a negative
  // one. When the bulge exceeds 1 in size, the distance below turns negative and moves the centre
  // to the other side, as an arc beyond a half circle needs.
  const double direction = bulge > 0 ? chord + kQuarterTurn : chord - kQuarterTurn;
  const double distance = radius - s;
  centerX = (start.x + end.x) / 2.0 + distance * std::cos(direction);
  centerY = (start.y + end.y) / 2.0 + distance * std::sin(direction);
  startAngle = std::atan2(start.y - centerY, start.x - centerX);
  endAngle = std::atan2(end.y - centerY, end.x - centerX);
  if (startAngle < 0) startAngle += kFullTurn;
  if (endAngle < 0) endAngle += kFullTurn;
}

void AddBulgePoints(OdGePoint2dArray& points, const OdGePoint2d& start, const OdGePoint2d& end, double bulge) {
  if (start.distanceTo(end) < kShortestSegment) return;
  // The start is left out when the previous segment already ended there, so joined segments do not
  // repeat their common point.
  if (points.isEmpty() || !points.last().isEqualTo(start)) points.append(start);
  const bool debug = IsDebugLevel(0);
  if (debug) {
    PrintMessage("Bulge", bulge);
    WriteStdoutLine("Start Point : " + PointText(start.x, start.y));
    WriteStdoutLine("End Point : " + PointText(end.x, end.y));
  }
  // A bulge too small to give a circle of finite size (or not a number) is a straight segment.
  const double sagitta = std::fabs(bulge) * start.distanceTo(end) / 2.0;
  if (bulge != 0 && std::isfinite(bulge) && sagitta > 0) {
    double cx = 0, cy = 0, r = 0, a0 = 0, a1 = 0;
    BulgeToArc(start, end, bulge, cx, cy, r, a0, a1);
    // A positive bulge runs counterclockwise, a negative one clockwise. An arc that crosses angle
    // zero comes out negative and gets a full turn added: from 6.0 to 1.0 gives -5.0, then about
    // 1.28.
    double sweep = bulge > 0 ? a1 - a0 : a0 - a1;
    if (sweep <= 0) sweep += kFullTurn;
    // Angles of nearly equal value can come out in the wrong order for very flat or very full
    // arcs; the bulge itself tells the included angle.
    const double included = 4.0 * std::atan(std::fabs(bulge));
    if (!std::isfinite(sweep) || std::fabs(sweep - included) > 1.0) sweep = included;
    if (debug) {
      WriteStdoutLine("Center : " + PointText(cx, cy));
      PrintMessage("Radius", r);
      PrintMessage("Start Angle", a0 * kRadiansToDegrees);
      PrintMessage("End Angle", a1 * kRadiansToDegrees);
      PrintMessage("Difference", sweep * kRadiansToDegrees);
    }
    if (std::isfinite(r) && std::isfinite(cx) && std::isfinite(cy)) {
      // Adding 0.99 rounds nearly every fraction up, so steps stay at about five degrees or less.
      // A quarter circle gives 18.99, hence 18 steps and 17 points between its ends.
      const int n = static_cast<int>(0.99 + sweep / kStepAngle);
      const double step = n > 1 ? sweep / n : sweep;
      for (int i = 1; i < n; ++i) {
        const double angle = bulge > 0 ? a0 + i * step : a0 - i * step;
        points.append(OdGePoint2d(cx + r * std::cos(angle), cy + r * std::sin(angle)));
        if (debug) {
          WriteStdoutLine("   vertex #" + std::to_string(points.size()) + ": " +
                          PointText(points.last().x, points.last().y));
        }
      }
    }
  }
  // The given end is used, not one computed from the arc, so rounding cannot open a gap to the
  // next segment.
  points.append(end);
}

void PolarPoint(double baseX, double baseY, double distance, double angleDegrees, double& x, double& y) {
  const double a = angleDegrees * kDegreesToRadians;
  x = baseX + distance * std::cos(a);
  y = baseY + distance * std::sin(a);
}

bool RgbToCmyk(int red, int green, int blue, double& cyan, double& magenta, double& yellow, double& black) {
  cyan = 1.0 - red / 255.0;
  magenta = 1.0 - green / 255.0;
  yellow = 1.0 - blue / 255.0;
  // Black becomes the smallest of the three inks and is then taken out of each. RGB (128, 0, 0)
  // has inks 0.498, 1 and 1, which gives black 0.498, cyan 0, magenta 1 and yellow 1.
  black = 1.0;
  if (cyan < black) black = cyan;
  if (magenta < black) black = magenta;
  if (yellow < black) black = yellow;
  // Pure black would divide by zero, so it is set to black ink alone.
  if (black != 1.0) {
    cyan = (cyan - black) / (1.0 - black);
    magenta = (magenta - black) / (1.0 - black);
    yellow = (yellow - black) / (1.0 - black);
  } else {
    cyan = magenta = yellow = 0.0;
  }
  return true;
}
