/*
 * Computes points, parameters, areas, extents and transforms for the simple curves and moves their
 * fields in and out of DXF. The base curve derives end points and samples from the virtual
 * parameter calls, so a class supplying a range and getPointAtParam gets them as well. Arcs build
 * on the circle's code, and both measure angles from the axes that planeAxes derives from the
 * normal. Readers loop over the filer's items, take the codes of their own section and pass the
 * rest to dxfInEntity. Circle and arc centres stay in world coordinates in memory and are
 * converted only when read or written.
 */
#include "kit/db/DbCurve.h"

#include <cmath>

#include "kit/db/DbGeomUtil.h"

ODRX_DEFINE_MEMBERS(OdDbCurve, OdDbEntity, L"")
ODRX_DEFINE_MEMBERS(OdDbLine, OdDbCurve, L"LINE")
ODRX_DEFINE_MEMBERS(OdDbCircle, OdDbCurve, L"CIRCLE")
ODRX_DEFINE_MEMBERS(OdDbArc, OdDbCircle, L"ARC")
ODRX_DEFINE_MEMBERS(OdDbEllipse, OdDbCurve, L"ELLIPSE")
ODRX_DEFINE_MEMBERS(OdDbXline, OdDbCurve, L"XLINE")
ODRX_DEFINE_MEMBERS(OdDbRay, OdDbXline, L"RAY")

using namespace OdDbGeomUtil;

// ---- Curve ----------------------------------------------------------------------------------

OdResult OdDbCurve::getStartPoint(OdGePoint3d& point) const {
  // p is uninitialised and is used only once getStartParam succeeds; an xline has no start
  // parameter, so its eNotImplemented goes straight back to the caller.
  double p;
  OdResult res = getStartParam(p);
  return res == eOk ? getPointAtParam(p, point) : res;
}

OdResult OdDbCurve::getEndPoint(OdGePoint3d& point) const {
  double p;
  OdResult res = getEndParam(p);
  return res == eOk ? getPointAtParam(p, point) : res;
}

OdResult OdDbCurve::getSamplePoints(double maxDeviation, OdGePoint3dArray& points) const {
  // Cleared before the range test, so a curve without two ends, such as an xline or a ray, returns
  // eNotApplicable with an empty array.
  points.clear();
  double s, e;
  if (getStartParam(s) != eOk || getEndParam(e) != eOk) return eNotApplicable;
  int n = 64;
  for (int i = 0; i <= n; ++i) {
    OdGePoint3d p;
    // The product comes before the division, which keeps the arithmetic in double; i / n alone
    // would be integer division and give 0 until i reaches n.
    if (getPointAtParam(s + (e - s) * i / n, p) != eOk) return eNotApplicable;
    points.append(p);
  }
  return eOk;
}

// ---- Line -----------------------------------------------------------------------------------

OdResult OdDbLine::getPointAtParam(double param, OdGePoint3d& p) const {
  OdGeVector3d d = m_end - m_start;
  double len = d.length();
  // param is a distance from the start, so dividing by len makes it a fraction of d: on a line of
  // length 10, param 4 lies 0.4 of the way along. A zero-length line gives its start point instead
  // of dividing by zero.
  p = len > 0 ? m_start + d * (param / len) : m_start;
  return eOk;
}

OdResult OdDbLine::getParamAtPoint(const OdGePoint3d& p, double& param) const {
  OdGeVector3d d = m_end - m_start;
  double len = d.length();
  if (len == 0) { param = 0; return p.isEqualTo(m_start) ? eOk : eInvalidInput; }
  // Projects p on the line's direction; one division by len leaves a distance. From (0,0,0) to
  // (10,0,0), the point (4,0,0) gives 40 / 10 = 4.
  param = (p - m_start).dotProduct(d) / len;
  OdGePoint3d on = m_start + d * (param / len);
  // The projection accepts any p, so the foot point is compared with p itself. The tolerance grows
  // with the line, 1e-6 at length 1000, and stays at 1e-9 for lengths up to 1.
  return on.distanceTo(p) <= 1e-9 * std::max(1.0, len) ? eOk : eInvalidInput;
}

OdResult OdDbLine::getFirstDeriv(double, OdGeVector3d& d) const {
  d = m_end - m_start;
  double len = d.length();
  // The parameter is a length, so the derivative has length 1; a zero-length line returns the zero
  // vector.
  if (len > 0) d = d / len;
  return eOk;
}

OdResult OdDbLine::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  m_start.transformBy(xform);
  m_end.transformBy(xform);
  OdGeVector3d n = normal();
  n.transformBy(xform);
  // A scaling matrix would otherwise stretch the normal and with it the offset normal() *
  // thickness(). The test spares a vector that a singular matrix has collapsed to zero.
  if (!n.isZeroLength()) n.normalize();
  setRareNormal(n);
  return eOk;
}

OdResult OdDbLine::getGripPoints(OdGePoint3dArray& points) const {
  points.append(m_start);
  points.append(m_start + (m_end - m_start) * 0.5);
  points.append(m_end);
  return eOk;
}

OdResult OdDbLine::subGetGeomExtents(OdGeExtents3d& extents) const {
  extents.addPoint(m_start);
  extents.addPoint(m_end);
  // Thickness extrudes the line along the normal into a strip, so the shifted ends belong in the
  // box too.
  if (thickness() != 0) {
    extents.addPoint(m_start + normal() * thickness());
    extents.addPoint(m_end + normal() * thickness());
  }
  return eOk;
}

void OdDbLine::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // A handled code continues with the next item; other codes, and items outside the Line
    // section, drop through to dxfInEntity. The points need no conversion by the normal, unlike a
    // circle's centre.
    if (f.in(OdDbDxfSub::Line)) {
      switch (item->code) {
        case 10: m_start.x = item->d; continue;
        case 20: m_start.y = item->d; continue;
        case 30: m_start.z = item->d; continue;
        case 11: m_end.x = item->d; continue;
        case 21: m_end.y = item->d; continue;
        case 31: m_end.z = item->d; continue;
        case 39: setRareThickness(item->d); continue;
        // The normal arrives one component per item but is stored as a whole vector, so each case
        // reads it, changes one component and puts it back.
        case 210: { OdGeVector3d n = normal(); n.x = item->d; setRareNormal(n); } continue;
        case 220: { OdGeVector3d n = normal(); n.y = item->d; setRareNormal(n); } continue;
        case 230: { OdGeVector3d n = normal(); n.z = item->d; setRareNormal(n); } continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
}

// ---- Circle ---------------------------------------------------------------------------------

void OdDbCircle::setRadius(double r) {
  // Written as !(r > 0) so that NaN is refused too, which r <= 0 would let through. dxfInCircle
  // sets the radius directly and bypasses this test.
  if (!(r > 0)) throw OdError(eInvalidInput, L"a radius must be positive");
  assertWriteEnabled();
  m_radius = r;
}

OdResult OdDbCircle::getPointAtParam(double param, OdGePoint3d& p) const {
  OdGeVector3d x, y;
  planeAxes(normal(), x, y);
  p = m_center + x * (m_radius * std::cos(param)) + y * (m_radius * std::sin(param));
  return eOk;
}

OdResult OdDbCircle::getParamAtPoint(const OdGePoint3d& p, double& param) const {
  OdGeVector3d x, y;
  planeAxes(normal(), x, y);
  OdGeVector3d v = p - m_center;
  // The components of v along the plane axes give the angle without knowing the radius; a point
  // straight along y has components (0, r) and yields pi/2.
  param = normalizeAngle(std::atan2(v.dotProduct(y), v.dotProduct(x)));
  // param is already set when this test fails, so callers must go by the result.
  return std::fabs(v.length() - m_radius) <= 1e-9 * std::max(1.0, m_radius) ? eOk : eInvalidInput;
}

OdResult OdDbCircle::getParamAtDist(double dist, double& param) const {
  // The radius starts at 0 and may be read unchecked from DXF, so the division needs this guard.
  if (m_radius <= 0) return eDegenerateGeometry;
  param = dist / m_radius;
  return eOk;
}

OdResult OdDbCircle::getFirstDeriv(double param, OdGeVector3d& d) const {
  OdGeVector3d x, y;
  planeAxes(normal(), x, y);
  d = x * (-m_radius * std::sin(param)) + y * (m_radius * std::cos(param));
  return eOk;
}

OdResult OdDbCircle::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  OdGeVector3d x, y;
  planeAxes(normal(), x, y);
  // A point on the circle is carried through the matrix, and its distance from the new centre
  // becomes the radius: a uniform scale by 2 turns 3 into 6. It must be taken before the centre or
  // normal changes.
  OdGePoint3d onCircle = m_center + x * m_radius;
  m_center.transformBy(xform);
  onCircle.transformBy(xform);
  m_radius = m_center.distanceTo(onCircle);
  OdGeVector3d n = normal();
  n.transformBy(xform);
  if (!n.isZeroLength()) n.normalize();
  setRareNormal(n);
  return eOk;
}

OdResult OdDbCircle::getGripPoints(OdGePoint3dArray& points) const {
  points.append(m_center);
  for (int i = 0; i < 4; ++i) {
    OdGePoint3d p;
    getPointAtParam(OdaPI2 * i, p);
    points.append(p);
  }
  return eOk;
}

OdResult OdDbCircle::subGetGeomExtents(OdGeExtents3d& extents) const {
  // The box of a circle in any plane: per axis, centre +- r * sqrt(1 - n_axis^2).
  OdGeVector3d n = normal().isZeroLength() ? OdGeVector3d::kZAxis : normal().normal();
  // max keeps rounding from putting a tiny negative number under the root. Radius 5 with normal
  // (0,0,1) gives half = (5, 5, 0).
  OdGeVector3d half(m_radius * std::sqrt(std::max(0.0, 1 - n.x * n.x)), m_radius * std::sqrt(std::max(0.0, 1 - n.y * n.y)),
                    m_radius * std::sqrt(std::max(0.0, 1 - n.z * n.z)));
  extents.addPoint(m_center - half);
  extents.addPoint(m_center + half);
  if (thickness() != 0) {
    extents.addPoint(m_center - half + n * thickness());
    extents.addPoint(m_center + half + n * thickness());
  }
  return eOk;
}

// Returns whether the item was consumed, so the circle's and the arc's loops know what to pass on.
// The centre is left in the plane's coordinates; the calling loop must convert it once at its end.
bool OdDbCircle::dxfInCircle(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  if (!f.in(OdDbDxfSub::Circle)) return false;
  switch (item.code) {
    case 10: m_center.x = item.d; return true;
    case 20: m_center.y = item.d; return true;
    case 30: m_center.z = item.d; return true;
    case 40: m_radius = item.d; return true;
    case 39: setRareThickness(item.d); return true;
    case 210: { OdGeVector3d n = normal(); n.x = item.d; setRareNormal(n); } return true;
    case 220: { OdGeVector3d n = normal(); n.y = item.d; setRareNormal(n); } return true;
    case 230: { OdGeVector3d n = normal(); n.z = item.d; setRareNormal(n); } return true;
    default: return false;
  }
}

// The conversion has to wait for the end of the loop, because it needs the whole normal and codes
// 210 to 230 may follow the centre.
void OdDbCircle::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInCircle(f, *item)) dxfInEntity(f, *item);
  // The file gives the centre in the plane's coordinates.
  m_center = ocsToWcs(normal(), m_center);
}

// ---- Arc ------------------------------------------------------------------------------------

double OdDbArc::sweepAngle() const {
  double s = m_endAngle - m_startAngle;
  // Equal angles are caught here, since the step below would turn them into a full circle. From
  // 350 to 10 degrees the difference -340 becomes 20; an end exactly one turn after the start
  // gives 2pi.
  if (std::fabs(s) < 1e-12) return 0;
  s = std::fmod(s, Oda2PI);
  if (s <= 0) s += Oda2PI;
  return s;
}

OdResult OdDbArc::getParamAtPoint(const OdGePoint3d& p, double& param) const {
  OdResult res = OdDbCircle::getParamAtPoint(p, param);
  if (res != eOk) return res;
  // Measuring from the start angle makes arcs across zero work. From 270 to 90 degrees the sweep
  // is 180; a point at 0 has rel 90, is inside, and gets the parameter 360, within the range that
  // getEndParam reports.
  double rel = normalizeAngle(param - m_startAngle);
  if (rel > sweepAngle() + 1e-12) return eInvalidInput;
  param = m_startAngle + rel;
  return eOk;
}

OdResult OdDbArc::getParamAtDist(double dist, double& param) const {
  if (m_radius <= 0) return eDegenerateGeometry;
  param = m_startAngle + dist / m_radius;
  return eOk;
}

OdResult OdDbArc::getArea(double& area) const {
  double a = sweepAngle();
  // Sector less triangle: a half circle of radius 1 gives pi/2. Past pi the sine is negative, so
  // the triangle is added.
  area = 0.5 * m_radius * m_radius * (a - std::sin(a));
  return eOk;
}

OdResult OdDbArc::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  OdGePoint3d s, e;
  // The ends are saved as points first, because the circle's transform replaces the centre, radius
  // and normal they are computed from.
  getStartPoint(s);
  getEndPoint(e);
  bool mirrored = xform.det() < 0;
  OdDbCircle::transformBy(xform);
  s.transformBy(xform);
  e.transformBy(xform);
  // Mirroring reverses the direction of travel about the carried normal, yet an arc must run
  // counter-clockwise, so its ends change places. Mirroring x in the XY plane takes 0 to 90
  // degrees to 90 to 180; unswapped, the arc would cover the other 270 degrees.
  if (mirrored) std::swap(s, e);
  OdGeVector3d x, y;
  // The new normal may have different plane axes, so the angles are measured afresh.
  planeAxes(normal(), x, y);
  m_startAngle = normalizeAngle(std::atan2((s - m_center).dotProduct(y), (s - m_center).dotProduct(x)));
  m_endAngle = normalizeAngle(std::atan2((e - m_center).dotProduct(y), (e - m_center).dotProduct(x)));
  return eOk;
}

OdResult OdDbArc::getGripPoints(OdGePoint3dArray& points) const {
  OdGePoint3d s, m, e;
  getStartPoint(s);
  // Half the sweep past the start, not the mean of the angles: for 350 to 10 degrees this is 360,
  // while the mean, 180, lies opposite the arc.
  getPointAtParam(m_startAngle + sweepAngle() / 2, m);
  getEndPoint(e);
  points.append(m_center);
  points.append(s);
  points.append(m);
  points.append(e);
  return eOk;
}

OdResult OdDbArc::subGetGeomExtents(OdGeExtents3d& extents) const {
  // The end points and every axis extreme the sweep passes.
  double sweep = sweepAngle();
  OdGePoint3d p;
  getPointAtParam(m_startAngle, p);
  extents.addPoint(p);
  getPointAtParam(m_startAngle + sweep, p);
  extents.addPoint(p);
  OdGeVector3d x, y;
  planeAxes(normal(), x, y);
  for (int axis = 0; axis < 3; ++axis) {
    // Extremes of x[axis]*cos t + y[axis]*sin t.
    double t0 = std::atan2(y[static_cast<unsigned>(axis)], x[static_cast<unsigned>(axis)]);
    for (double t : {t0, t0 + OdaPI}) {
      // An extreme counts only if its offset from the start is within the sweep. For 45 to 135
      // degrees in the XY plane, the y extreme at 90 has rel 45 and is added; the one at 270 has
      // rel 225 and is skipped.
      double rel = normalizeAngle(t - m_startAngle);
      if (rel <= sweep) {
        getPointAtParam(m_startAngle + rel, p);
        extents.addPoint(p);
      }
    }
  }
  if (thickness() != 0) {
    // Copied because adding the first shifted corner can move the box whose other corner is still
    // to be read.
    OdGeExtents3d top = extents;
    OdGeVector3d n = normal().normal() * thickness();
    extents.addPoint(top.minPoint() + n);
    extents.addPoint(top.maxPoint() + n);
  }
  return eOk;
}

void OdDbArc::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::Arc)) {
      // The angles are stored in degrees in DXF, so 90 becomes pi/2. Centre, radius and normal
      // reach dxfInCircle, which looks for the Circle section.
      if (item->code == 50) { m_startAngle = OdaToRadian(item->d); continue; }
      if (item->code == 51) { m_endAngle = OdaToRadian(item->d); continue; }
    }
    if (!dxfInCircle(f, *item)) dxfInEntity(f, *item);
  }
  m_center = ocsToWcs(normal(), m_center);
}

// ---- Ellipse --------------------------------------------------------------------------------

OdGeVector3d OdDbEllipse::minorAxis() const {
  OdGeVector3d n = m_normal.isZeroLength() ? OdGeVector3d::kZAxis : m_normal.normal();
  // Normal cross major gives the direction that makes parameters run counter-clockwise: normal
  // (0,0,1), major (4,0,0) and ratio 0.5 give (0,2,0).
  return n.crossProduct(m_major) * m_ratio;
}

double OdDbEllipse::paramToAngle(double param) const {
  // The true angle of the point at an eccentric angle: with ratio 0.5, 45 degrees becomes about
  // 26.6. atan2 drops whole turns, so 2pi comes back as about 0.
  return std::atan2(m_ratio * std::sin(param), std::cos(param));
}

double OdDbEllipse::paramAtAngle(double angle) const {
  if (m_ratio <= 0) return angle;
  return std::atan2(std::sin(angle) / m_ratio, std::cos(angle));
}

void OdDbEllipse::set(const OdGePoint3d& center, const OdGeVector3d& normal, const OdGeVector3d& majorAxis,
                      double radiusRatio, double startAngle, double endAngle) {
  if (!(radiusRatio > 0 && radiusRatio <= 1)) throw OdError(eInvalidInput, L"an ellipse's radius ratio must lie in (0, 1]");
  assertWriteEnabled();
  m_center = center;
  m_normal = normal;
  m_major = majorAxis;
  // Must be set before the two paramAtAngle calls below, which divide by it.
  m_ratio = radiusRatio;
  m_startParam = paramAtAngle(startAngle);
  // atan2 would fold an end one full turn on back onto the start, so a whole ellipse is recognised
  // here and keeps its 2pi span.
  m_endParam = std::fabs(endAngle - startAngle - Oda2PI) < 1e-12 ? m_startParam + Oda2PI : paramAtAngle(endAngle);
}

bool OdDbEllipse::isClosed() const {
  double sweep = m_endParam - m_startParam;
  return std::fabs(std::fabs(sweep) - Oda2PI) < 1e-9 || std::fabs(sweep) < 1e-12;
}

OdResult OdDbEllipse::getEndParam(double& param) const {
  param = m_endParam;
  // Lifts an end that lies at or before the start by one turn, so the range runs forwards: start 5
  // and end 1 give about 7.28. Equal parameters thus mean a whole ellipse, in line with isClosed.
  if (param <= m_startParam) param += Oda2PI;
  return eOk;
}

OdResult OdDbEllipse::getPointAtParam(double param, OdGePoint3d& p) const {
  p = m_center + m_major * std::cos(param) + minorAxis() * std::sin(param);
  return eOk;
}

OdResult OdDbEllipse::getParamAtPoint(const OdGePoint3d& p, double& param) const {
  double a = majorRadius(), b = minorRadius();
  if (a <= 0 || b <= 0) return eDegenerateGeometry;
  OdGeVector3d v = p - m_center;
  // Dividing by a and b maps the ellipse to a unit circle, where the angle is the parameter. With
  // a = 2 and b = 1, the point (1.414, 0.707) becomes (0.707, 0.707), hence pi/4.
  param = normalizeAngle(std::atan2(v.dotProduct(minorAxis() / b) / b, v.dotProduct(m_major / a) / a));
  return eOk;
}

OdResult OdDbEllipse::getFirstDeriv(double param, OdGeVector3d& d) const {
  d = m_major * -std::sin(param) + minorAxis() * std::cos(param);
  return eOk;
}

OdResult OdDbEllipse::getDistAtParam(double param, double& dist) const {
  // Numerical integration of the speed.
  double s = m_startParam;
  // Simpson's rule with weights 1, 4, 2, ..., 4, 1 needs an even number of steps. With ratio 1 the
  // speed is constant and the result reduces to radius times parameter difference.
  int n = 256;
  double h = (param - s) / n, sum = 0;
  for (int i = 0; i <= n; ++i) {
    OdGeVector3d d;
    getFirstDeriv(s + h * i, d);
    double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    sum += w * d.length();
  }
  dist = sum * h / 3;
  return eOk;
}

OdResult OdDbEllipse::getArea(double& area) const {
  double e;
  getEndParam(e);
  double sweep = e - m_startParam;
  double a = majorRadius(), b = minorRadius();
  if (isClosed()) { area = OdaPI * a * b; return eOk; }
  // The sector in parameter space minus the triangle to the chord.
  area = 0.5 * a * b * (sweep - std::sin(sweep));
  return eOk;
}

OdResult OdDbEllipse::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  OdGePoint3d c = m_center, majorEnd = m_center + m_major, minorEnd = m_center + minorAxis();
  c.transformBy(xform);
  majorEnd.transformBy(xform);
  minorEnd.transformBy(xform);
  OdGeVector3d maj = majorEnd - c, min = minorEnd - c;
  m_center = c;
  OdGeVector3d n = maj.crossProduct(min);
  // Taking the normal from the transformed axes flips it under a mirror, so the parameters stay
  // valid without the swap an arc needs. If the axes collapse, the old normal is kept.
  if (!n.isZeroLength()) m_normal = n.normal();
  if (min.length() > maj.length()) {
    // The axes swap roles: the parameters move by a quarter turn.
    m_major = min;
    // The longer axis must be the major one to keep the ratio at most 1. Axes of 2 and 1 with the
    // shorter scaled by 4 become 2 and 4, so the ratio is again 0.5.
    m_ratio = maj.length() / min.length();
    m_startParam -= OdaPI2;
    m_endParam -= OdaPI2;
  } else {
    m_major = maj;
    m_ratio = maj.length() > 0 ? min.length() / maj.length() : 1;
  }
  return eOk;
}

OdResult OdDbEllipse::subGetGeomExtents(OdGeExtents3d& extents) const {
  double e;
  getEndParam(e);
  OdGePoint3d p;
  getPointAtParam(m_startParam, p);
  extents.addPoint(p);
  getPointAtParam(e, p);
  extents.addPoint(p);
  OdGeVector3d minor = minorAxis();
  for (unsigned axis = 0; axis < 3; ++axis) {
    // Along one world axis the offset from the centre is major * cos t + minor * sin t, which
    // peaks at t0 and bottoms out half a turn later; only those within the range are added.
    double t0 = std::atan2(minor[axis], m_major[axis]);
    for (double t : {t0, t0 + OdaPI}) {
      double rel = normalizeAngle(t - m_startParam);
      if (rel <= e - m_startParam) {
        getPointAtParam(m_startParam + rel, p);
        extents.addPoint(p);
      }
    }
  }
  return eOk;
}

void OdDbEllipse::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::Ellipse)) {
      switch (item->code) {
        case 10: m_center.x = item->d; continue;
        case 20: m_center.y = item->d; continue;
        case 30: m_center.z = item->d; continue;
        case 11: m_major.x = item->d; continue;
        case 21: m_major.y = item->d; continue;
        case 31: m_major.z = item->d; continue;
        case 210: m_normal.x = item->d; continue;
        case 220: m_normal.y = item->d; continue;
        case 230: m_normal.z = item->d; continue;
        case 40: m_ratio = item->d; continue;
        // Parameters are taken as radians, without the degree conversion of an arc's angles. Code
        // 40 is the ratio here, not a radius.
        case 41: m_startParam = item->d; continue;
        case 42: m_endParam = item->d; continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
}

// ---- Xline and ray --------------------------------------------------------------------------

OdResult OdDbXline::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  // Moving two points makes a translation cancel out of the direction. The second point has to be
  // formed before the base changes.
  OdGePoint3d second = m_base + m_dir;
  m_base.transformBy(xform);
  second.transformBy(xform);
  m_dir = second - m_base;
  if (!m_dir.isZeroLength()) m_dir.normalize();
  return eOk;
}

// Xlines and rays use the same codes under different section markers, so the caller names the
// section to accept.
bool OdDbXline::dxfInXline(OdDbDxfFiler& f, const OdDbDxfItem& item, OdDbDxfSub section) {
  if (!f.in(section)) return false;
  switch (item.code) {
    case 10: m_base.x = item.d; return true;
    case 20: m_base.y = item.d; return true;
    case 30: m_base.z = item.d; return true;
    case 11: m_dir.x = item.d; return true;
    case 21: m_dir.y = item.d; return true;
    case 31: m_dir.z = item.d; return true;
    default: return false;
  }
}

void OdDbXline::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInXline(f, *item, OdDbDxfSub::Xline)) dxfInEntity(f, *item);
}

void OdDbRay::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInXline(f, *item, OdDbDxfSub::Ray)) dxfInEntity(f, *item);
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbLine::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Line);
  if (thickness() != 0) f.wrDouble(39, thickness());
  f.wrPoint(10, m_start);
  f.wrPoint(11, m_end);
  f.wrNormal(normal());
}

namespace {
void writeCircle(OdDbDxfOutFiler& f, const OdGePoint3d& center, double radius, double thickness, const OdGeVector3d& normal) {
  if (thickness != 0) f.wrDouble(39, thickness);
  // The inverse of the conversion the readers make after their loops; writing the world centre
  // would shift circles in tilted planes.
  f.wrPoint(10, wcsToOcs(normal, center));
  f.wrDouble(40, radius);
  f.wrNormal(normal);
}
}  // namespace

void OdDbCircle::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Circle);
  writeCircle(f, m_center, m_radius, thickness(), normal());
}

void OdDbArc::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  // An arc is written as two sections, matching its reader: circle data under Circle, the angles
  // under Arc.
  f.wrSubclass(OdDbDxfSub::Circle);
  writeCircle(f, m_center, m_radius, thickness(), normal());
  f.wrSubclass(OdDbDxfSub::Arc);
  f.wrAngle(50, m_startAngle);
  f.wrAngle(51, m_endAngle);
}

void OdDbEllipse::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Ellipse);
  f.wrPoint(10, m_center);
  f.wrVector(11, m_major);
  f.wrVector(210, m_normal);
  f.wrDouble(40, m_ratio);
  // Written as plain numbers, not with wrAngle, because the reader takes them as radians.
  f.wrDouble(41, m_startParam);
  f.wrDouble(42, m_endParam);
}

void OdDbXline::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Xline);
  f.wrPoint(10, m_base);
  f.wrVector(11, m_dir);
}

void OdDbRay::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Ray);
  f.wrPoint(10, m_base);
  f.wrVector(11, m_dir);
}
