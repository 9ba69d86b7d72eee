/*
 * Keeps a spline as control points with knots and weights, as fit points, or as both, and answers
 * geometric questions through a temporary NURBS curve built by getGeCurve. That curve is rebuilt
 * on each call and not cached, so edits need no refresh, but repeated queries repeat the work.
 * Area and extents rest on getSamplePoints and are therefore approximate. The DXF reader fills the
 * lists group by group in file order, and the helix reuses the spline's reader and writer around a
 * section of its own.
 */
#include "kit/db/DbSpline.h"

#include <cmath>

#include "kit/db/DbGeomUtil.h"
#include "kit/ge/GeCurve3d.h"

ODRX_DEFINE_MEMBERS(OdDbSpline, OdDbCurve, L"SPLINE")
ODRX_DEFINE_MEMBERS(OdDbHelix, OdDbSpline, L"HELIX")

OdResult OdDbSpline::getControlPointAt(int index, OdGePoint3d& point) const {
  if (index < 0 || index >= numControlPoints()) return eInvalidIndex;
  point = m_ctrl[static_cast<size_t>(index)];
  return eOk;
}

double OdDbSpline::weightAt(int index) const {
  // A spline without weights, or an index outside the list, gives the neutral weight 1.
  if (index < 0 || static_cast<size_t>(index) >= m_weights.size()) return 1.0;
  return m_weights[static_cast<size_t>(index)];
}

OdResult OdDbSpline::getFitPointAt(int index, OdGePoint3d& point) const {
  if (index < 0 || index >= numFitPoints()) return eInvalidIndex;
  point = m_fit[static_cast<size_t>(index)];
  return eOk;
}

void OdDbSpline::getNurbsData(int& degree, bool& rational, bool& closed, bool& periodic,
                              OdGePoint3dArray& controlPoints, OdGeDoubleArray& knots, OdGeDoubleArray& weights,
                              double& controlPtTol, double& knotTol) const {
  degree = m_degree;
  rational = isRational();
  closed = isClosed();
  periodic = isPeriodic();
  controlPoints = OdGePoint3dArray(m_ctrl);
  knots = OdGeDoubleArray(m_knots);
  // The weights come back empty for a spline that is not rational, matching what setNurbsData
  // accepts.
  weights = rational ? OdGeDoubleArray(m_weights) : OdGeDoubleArray();
  controlPtTol = m_ctrlTol;
  knotTol = m_knotTol;
}

void OdDbSpline::setNurbsData(int degree, bool rational, bool closed, bool periodic,
                              const OdGePoint3dArray& controlPoints, const OdGeDoubleArray& knots,
                              const OdGeDoubleArray& weights, double controlPtTol, double knotTol) {
  // A curve needs at least degree + 1 control points and exactly points + degree + 1 knots: a
  // cubic with 4 points takes 8 knots. The degree is tested first, so the unsigned casts after it
  // never see a negative number. The exception leaves the spline unchanged.
  if (degree < 1 || controlPoints.size() < static_cast<unsigned>(degree + 1) ||
      knots.size() != controlPoints.size() + static_cast<unsigned>(degree) + 1 ||
      (rational && weights.size() != controlPoints.size()))
    throw OdError(eInvalidInput, L"inconsistent NURBS data");
  assertWriteEnabled();
  m_degree = static_cast<OdInt16>(degree);
  // Only the closed, periodic and rational bits are replaced; for example, flags 12 with closed
  // alone requested become 9, as bit 8 is kept.
  m_flags = static_cast<OdInt16>((m_flags & ~7) | (closed ? 1 : 0) | (periodic ? 2 : 0) | (rational ? 4 : 0));
  m_ctrl = controlPoints.vector();
  m_knots = knots.vector();
  m_weights = rational ? weights.vector() : std::vector<double>();
  // Old fit points would describe a different curve from the new control points, and getGeCurve
  // could fall back to them.
  m_fit.clear();
  m_ctrlTol = controlPtTol;
  m_knotTol = knotTol;
}

OdResult OdDbSpline::getFitData(OdGePoint3dArray& fitPoints, int& degree, double& fitTolerance, bool& tangentsExist,
                                OdGeVector3d& startTangent, OdGeVector3d& endTangent) const {
  // Without fit points none of the outputs is written.
  if (m_fit.empty()) return eNotApplicable;
  fitPoints = OdGePoint3dArray(m_fit);
  degree = m_degree;
  fitTolerance = m_fitTol;
  tangentsExist = m_hasStartTangent || m_hasEndTangent;
  startTangent = m_startTangent;
  endTangent = m_endTangent;
  return eOk;
}

bool OdDbSpline::getGeCurve(OdGeNurbCurve3d& curve) const {
  // Data read from a file has not passed the checks of setNurbsData, so the counts are compared
  // again here. Control points take precedence over fit points.
  if (m_ctrl.size() >= static_cast<size_t>(m_degree) + 1 && m_knots.size() == m_ctrl.size() + m_degree + 1) {
    OdGeDoubleArray weights;
    // If the number of weights does not match the control points, the list stays empty and the
    // curve is built without weights.
    if (m_weights.size() == m_ctrl.size()) weights = OdGeDoubleArray(m_weights);
    curve.set(m_degree, OdGeKnotVector(OdGeDoubleArray(m_knots)), OdGePoint3dArray(m_ctrl), weights, isPeriodic());
    if (curve.isValid()) return true;
  }
  // This is reached when the control data is missing, inconsistent or rejected by the curve. A
  // tangent that was not given is passed as a zero vector.
  if (m_fit.size() >= 2) {
    curve.setFitData(OdGePoint3dArray(m_fit), m_hasStartTangent ? m_startTangent : OdGeVector3d(),
                     m_hasEndTangent ? m_endTangent : OdGeVector3d());
    return curve.isValid();
  }
  return false;
}

OdResult OdDbSpline::getStartParam(double& param) const {
  OdGeNurbCurve3d c;
  // On failure param keeps its old value, so check the result before using it.
  if (!getGeCurve(c)) return eDegenerateGeometry;
  OdGeInterval i;
  c.getInterval(i);
  param = i.lowerBound();
  return eOk;
}

OdResult OdDbSpline::getEndParam(double& param) const {
  OdGeNurbCurve3d c;
  if (!getGeCurve(c)) return eDegenerateGeometry;
  OdGeInterval i;
  c.getInterval(i);
  param = i.upperBound();
  return eOk;
}

OdResult OdDbSpline::getPointAtParam(double param, OdGePoint3d& point) const {
  OdGeNurbCurve3d c;
  if (!getGeCurve(c)) return eDegenerateGeometry;
  // The parameter is passed on unchecked; getStartParam and getEndParam give the range of the
  // curve.
  point = c.evalPoint(param);
  return eOk;
}

OdResult OdDbSpline::getSamplePoints(double maxDeviation, OdGePoint3dArray& points) const {
  points.clear();
  OdGeNurbCurve3d c;
  if (!getGeCurve(c)) return eDegenerateGeometry;
  OdGeInterval i;
  c.getInterval(i);
  OdGeDoubleArray params;
  double eps = maxDeviation;
  // Written as a negation so that NaN, like zero and negative values, also selects the automatic
  // tolerance.
  if (!(eps > 0)) {
    // A ten-thousandth of the curve's size (the box of the control points holds the curve, and
    // costs no sampling).
    OdGeExtents3d box;
    // The points come from c and not from m_ctrl, which may be empty when the curve was made from
    // fit points.
    for (int k = 0; k < c.numControlPoints(); ++k) box.addPoint(c.controlPointAt(k));
    // A box with a diagonal of 50 gives a tolerance of 0.005. The floor of 1e-9 keeps the
    // tolerance above zero when all the points coincide.
    eps = box.isValidExtents() ? std::max(1e-9, (box.maxPoint() - box.minPoint()).length() * 1e-4) : 1e-6;
  }
  c.getSamplePoints(i.lowerBound(), i.upperBound(), eps, points, params);
  return points.size() >= 2 ? eOk : eDegenerateGeometry;
}

OdResult OdDbSpline::getArea(double& area) const {
  // The area of the polygon of sample points in the spline's plane.
  OdGePoint3dArray pts;
  // A deviation of 0 asks for the automatic tolerance, so the accuracy follows the size of the
  // curve.
  if (getSamplePoints(0, pts) != eOk) return eDegenerateGeometry;
  area = OdDbGeomUtil::planarArea(pts);
  return eOk;
}

OdResult OdDbSpline::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  // Knots and weights stay as they are: moving the control points by an affine transform moves the
  // whole curve with them. The tangents are vectors, so a translation does not affect them.
  for (OdGePoint3d& p : m_ctrl) p.transformBy(xform);
  for (OdGePoint3d& p : m_fit) p.transformBy(xform);
  m_startTangent.transformBy(xform);
  m_endTangent.transformBy(xform);
  m_normal.transformBy(xform);
  if (!m_normal.isZeroLength()) m_normal.normalize();
  return eOk;
}

OdResult OdDbSpline::subGetGeomExtents(OdGeExtents3d& extents) const {
  OdGePoint3dArray pts;
  // Sample points fit the curve closely, whereas a box of the control points could be much larger
  // than the curve.
  if (getSamplePoints(0, pts) != eOk) return eInvalidExtents;
  for (const OdGePoint3d& p : pts) extents.addPoint(p);
  return eOk;
}

bool OdDbSpline::dxfInSpline(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  // Returning false means the group was not used, and the caller must hand it on to dxfInEntity.
  if (!f.in(OdDbDxfSub::Spline)) return false;
  switch (item.code) {
    case 210: m_normal.x = item.d; return true;
    case 220: m_normal.y = item.d; return true;
    case 230: m_normal.z = item.d; return true;
    case 70: m_flags = static_cast<OdInt16>(item.i); return true;
    case 71: m_degree = static_cast<OdInt16>(item.i); return true;
    case 72: case 73: case 74: return true;  // the counts: the lists say them
    case 42: m_knotTol = item.d; return true;
    case 43: m_ctrlTol = item.d; return true;
    case 44: m_fitTol = item.d; return true;
    // Only the x group marks the tangent as given; y and z just fill it in.
    case 12: m_startTangent.x = item.d; m_hasStartTangent = true; return true;
    case 22: m_startTangent.y = item.d; return true;
    case 32: m_startTangent.z = item.d; return true;
    case 13: m_endTangent.x = item.d; m_hasEndTangent = true; return true;
    case 23: m_endTangent.y = item.d; return true;
    case 33: m_endTangent.z = item.d; return true;
    case 40: m_knots.push_back(item.d); return true;
    case 41: m_weights.push_back(item.d); return true;
    // Each x group opens a new point, and the y and z groups fill in the last one, so x has to
    // come first. Groups 10=1, 20=2, 10=4 give (1,2,0) and begin (4,0,0). A y or z before any x is
    // dropped. The lists only grow here, so reading expects them to start out empty.
    case 10: m_ctrl.emplace_back(item.d, 0.0, 0.0); return true;
    case 20: if (!m_ctrl.empty()) m_ctrl.back().y = item.d; return true;
    case 30: if (!m_ctrl.empty()) m_ctrl.back().z = item.d; return true;
    case 11: m_fit.emplace_back(item.d, 0.0, 0.0); return true;
    case 21: if (!m_fit.empty()) m_fit.back().y = item.d; return true;
    case 31: if (!m_fit.empty()) m_fit.back().z = item.d; return true;
    default: return false;
  }
}

void OdDbSpline::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next())
    if (!dxfInSpline(f, *item)) dxfInEntity(f, *item);
}

void OdDbHelix::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // The helix section reuses spline codes with other meanings, such as 40 for the radius instead
    // of a knot, so it must be tested before dxfInSpline sees the group.
    if (f.sub() == OdDbDxfSub::Helix) {
      switch (item->code) {
        case 10: m_axisPoint.x = item->d; continue;
        case 20: m_axisPoint.y = item->d; continue;
        case 30: m_axisPoint.z = item->d; continue;
        case 11: m_start.x = item->d; continue;
        case 21: m_start.y = item->d; continue;
        case 31: m_start.z = item->d; continue;
        case 12: m_axisVector.x = item->d; continue;
        case 22: m_axisVector.y = item->d; continue;
        case 32: m_axisVector.z = item->d; continue;
        case 40: m_radius = item->d; continue;
        case 41: m_turns = item->d; continue;
        case 42: m_turnHeight = item->d; continue;
        case 290: m_ccw = item->i != 0; continue;
        // Groups not interpreted here are handed to the filer instead of falling through to the
        // spline's cases.
        default: f.keep(*item); continue;  // versions and the constraint type
      }
    }
    if (!dxfInSpline(f, *item)) dxfInEntity(f, *item);
  }
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbSpline::dxfOutSpline(OdDbDxfOutFiler& f) const {
  f.wrSubclass(OdDbDxfSub::Spline);
  // The normal has meaning only for a planar spline, which bit 8 marks.
  if (m_flags & 8) f.wrVector(210, m_normal);
  f.wrInt(70, m_flags);
  f.wrInt(71, m_degree);
  // The counts are taken from the lists themselves, so they agree with the groups written below.
  f.wrInt(72, static_cast<OdInt64>(m_knots.size()));
  f.wrInt(73, static_cast<OdInt64>(m_ctrl.size()));
  f.wrInt(74, static_cast<OdInt64>(m_fit.size()));
  f.wrDouble(42, m_knotTol);
  f.wrDouble(43, m_ctrlTol);
  // The fit tolerance says nothing without fit points, so it is written only along with them.
  if (!m_fit.empty()) f.wrDouble(44, m_fitTol);
  if (m_hasStartTangent) f.wrVector(12, m_startTangent);
  if (m_hasEndTangent) f.wrVector(13, m_endTangent);
  for (double k : m_knots) f.wrDouble(40, k);
  for (double w : m_weights) f.wrDouble(41, w);
  for (const OdGePoint3d& p : m_ctrl) f.wrPoint(10, p);
  for (const OdGePoint3d& p : m_fit) f.wrPoint(11, p);
}

void OdDbSpline::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  dxfOutSpline(f);
}

void OdDbHelix::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  // The spline's groups must come before the helix marker, because after it the reader gives codes
  // such as 10 and 40 their helix meaning.
  dxfOutSpline(f);
  f.wrSubclass(OdDbDxfSub::Helix);
  f.wrPoint(10, m_axisPoint);
  f.wrPoint(11, m_start);
  f.wrVector(12, m_axisVector);
  f.wrDouble(40, m_radius);
  f.wrDouble(41, m_turns);
  f.wrDouble(42, m_turnHeight);
  f.wrBool(290, m_ccw);
}
