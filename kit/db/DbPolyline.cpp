/*
 * Keeps the 2D vertices in one array and the bulges, widths and identifiers in optional arrays
 * beside it, each either empty or in step with the vertices. The editing methods insert, erase and
 * resize these arrays together, so an index means the same vertex in all of them. The curve
 * methods take parameter i + t as fraction t of the segment that starts at vertex i, compute in
 * the plane with bulgeArc telling arcs from lines, and lift the result to world coordinates with
 * the normal and elevation. Reading through vd() never creates the optional arrays; writing
 * through vdw() does.
 */
#include "kit/db/DbPolyline.h"

#include <cmath>

#include "kit/db/DbGeomUtil.h"

ODRX_DEFINE_MEMBERS(OdDbPolyline, OdDbCurve, L"LWPOLYLINE")

using namespace OdDbGeomUtil;

void OdDbPolyline::checkIndex(unsigned int index) const {
  // Valid indices run from 0 to the vertex count less one, so an empty polyline rejects every
  // index.
  if (index >= m_points.size()) throw OdError(eInvalidIndex, OdString().format(L"vertex %u of %u", index, numVerts()));
}

void OdDbPolyline::getPointAt(unsigned int index, OdGePoint2d& point) const {
  checkIndex(index);
  point = m_points[index];
}

void OdDbPolyline::getPointAt(unsigned int index, OdGePoint3d& point) const {
  checkIndex(index);
  point = ocsToWcs(normal(), OdGePoint3d(m_points[index].x, m_points[index].y, elevation()));
}

double OdDbPolyline::getBulgeAt(unsigned int index) const {
  checkIndex(index);
  // A polyline without a bulge array answers 0 here, a straight segment.
  return bulgeOf(index);
}

void OdDbPolyline::getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const {
  checkIndex(index);
  // While no vertex has widths of its own, the constant width serves both ends. Otherwise the
  // pairs lie one after another: vertex 3 has its start width at 6 and its end width at 7.
  if (vd().widths.empty()) {
    startWidth = endWidth = m_constWidth;
  } else {
    startWidth = vd().widths[2 * index];
    endWidth = vd().widths[2 * index + 1];
  }
}

void OdDbPolyline::setPointAt(unsigned int index, const OdGePoint2d& point) {
  checkIndex(index);
  assertWriteEnabled();
  m_points[index] = point;
}

void OdDbPolyline::setBulgeAt(unsigned int index, double bulge) {
  checkIndex(index);
  assertWriteEnabled();
  // A zero bulge is already what a missing array means, so the array is not created for it.
  if (bulge == 0 && vd().bulges.empty()) return;
  // On first use this fills the array with zeros, one per vertex; later it changes nothing because
  // the sizes already agree.
  vdw().bulges.resize(m_points.size());
  vdw().bulges[index] = bulge;
}

void OdDbPolyline::setWidthsAt(unsigned int index, double startWidth, double endWidth) {
  checkIndex(index);
  assertWriteEnabled();
  // The first width set on a single vertex gives the others their present width explicitly. With 3
  // vertices and a constant width of 2, the array starts as six 2s.
  if (vd().widths.empty()) vdw().widths.assign(2 * m_points.size(), m_constWidth);
  vdw().widths[2 * index] = startWidth;
  vdw().widths[2 * index + 1] = endWidth;
  // The constant width no longer describes the whole polyline, so dxfOutFields must not write it
  // as group 43.
  m_hasConstWidth = false;
}

void OdDbPolyline::addVertexAt(unsigned int index, const OdGePoint2d& point, double bulge, double startWidth,
                               double endWidth) {
  // An index past the end appends instead of raising an error, unlike in the other vertex methods.
  if (index > m_points.size()) index = static_cast<unsigned int>(m_points.size());
  assertWriteEnabled();
  m_points.insert(m_points.begin() + index, point);
  if (bulge != 0 || !vd().bulges.empty()) {
    // The new point is already in m_points, so the older vertices number one less than its size.
    // Adding a bulge of 0.5 at index 1 to 3 straight vertices first makes three zeros, then 0,
    // 0.5, 0, 0.
    if (vd().bulges.empty()) vdw().bulges.assign(m_points.size() - 1, 0.0);
    vdw().bulges.insert(vdw().bulges.begin() + index, bulge);
  }
  if (!vd().ids.empty()) vdw().ids.insert(vdw().ids.begin() + index, 0);
  double sw = startWidth < 0 ? m_constWidth : startWidth;
  double ew = endWidth < 0 ? m_constWidth : endWidth;
  // The width array is needed only if it exists already or the new vertex differs from the
  // constant width.
  if (!vd().widths.empty() || sw != m_constWidth || ew != m_constWidth) {
    if (vd().widths.empty()) vdw().widths.assign(2 * (m_points.size() - 1), m_constWidth);
    // A vertex owns two entries, so its pair goes in at twice the index.
    vdw().widths.insert(vdw().widths.begin() + 2 * index, {sw, ew});
    if (sw != m_constWidth || ew != m_constWidth) m_hasConstWidth = false;
  }
}

void OdDbPolyline::removeVertexAt(unsigned int index) {
  checkIndex(index);
  assertWriteEnabled();
  m_points.erase(m_points.begin() + index);
  if (!vd().bulges.empty()) vdw().bulges.erase(vdw().bulges.begin() + index);
  if (!vd().ids.empty()) vdw().ids.erase(vdw().ids.begin() + index);
  // The range is half open: removing vertex 2 erases entries 4 and 5.
  if (!vd().widths.empty()) vdw().widths.erase(vdw().widths.begin() + 2 * index, vdw().widths.begin() + 2 * index + 2);
}

// Keeps the first n vertices with their bulges, widths and identifiers, or none without reuse. The
// flags, constant width, elevation and normal stay as they are.
void OdDbPolyline::reset(bool reuse, unsigned int n) {
  assertWriteEnabled();
  if (!reuse) n = 0;
  // The count is limited to the vertices present, so a reset never adds any.
  if (n > m_points.size()) n = static_cast<unsigned int>(m_points.size());
  m_points.resize(n);
  if (!vd().bulges.empty()) vdw().bulges.resize(n);
  if (!vd().widths.empty()) vdw().widths.resize(2 * n);
  if (!vd().ids.empty()) vdw().ids.resize(n);
}

unsigned int OdDbPolyline::segmentEnd(unsigned int index) const {
  // The last vertex wraps to vertex 0 even in an open polyline; methods that walk the segments
  // must leave that one out themselves.
  return index + 1 < m_points.size() ? index + 1 : 0;
}

OdDbPolyline::SegType OdDbPolyline::segType(unsigned int index) const {
  // Here a bad index is an answer, not an error, so a caller may probe past the end.
  if (index >= m_points.size()) return kEmpty;
  if (m_points.size() == 1) return kPoint;
  // The last vertex of an open polyline starts no segment.
  if (index + 1 == m_points.size() && !isClosed()) return kPoint;
  const OdGePoint2d& a = m_points[index];
  const OdGePoint2d& b = m_points[segmentEnd(index)];
  // Tested before the bulge and by exact equality, so equal ends give kCoincident even when a
  // bulge is set.
  if (a.x == b.x && a.y == b.y) return kCoincident;
  return bulgeOf(index) != 0 ? kArc : kLine;
}

void OdDbPolyline::getLineSegAt(unsigned int index, OdGePoint2d& start, OdGePoint2d& end) const {
  checkIndex(index);
  start = m_points[index];
  end = m_points[segmentEnd(index)];
}

void OdDbPolyline::getArcSegAt(unsigned int index, OdGePoint2d& center, double& radius, double& startAngle,
                               double& endAngle, bool& ccw) const {
  checkIndex(index);
  const OdGePoint2d& a = m_points[index];
  const OdGePoint2d& b = m_points[segmentEnd(index)];
  double bulge = bulgeOf(index);
  // Straight segments end here with an exception; callers can ask segType first.
  if (!bulgeArc(a, b, bulge, center, radius, startAngle, endAngle)) throw OdError(eNotApplicable, L"not an arc segment");
  // The sign of the bulge gives the direction of travel from the start angle to the end angle.
  ccw = bulge > 0;
}

bool OdDbPolyline::hasBulges() const {
  // The array can exist and still hold nothing but zeros, for instance after a bulge was set back
  // to 0, so the values are examined.
  for (double b : vd().bulges)
    if (b != 0) return true;
  return false;
}

bool OdDbPolyline::hasWidth() const {
  if (vd().widths.empty()) return m_constWidth != 0;
  for (double w : vd().widths)
    if (w != 0) return true;
  return false;
}

void OdDbPolyline::setClosed(bool closed) {
  assertWriteEnabled();
  // Bit 1 marks a closed polyline; the other flag bits are kept.
  m_flags = closed ? (m_flags | 1) : (m_flags & ~1);
}

void OdDbPolyline::setPlinegen(bool plinegen) {
  assertWriteEnabled();
  m_flags = plinegen ? (m_flags | 128) : (m_flags & ~128);
}

double OdDbPolyline::getConstantWidth() const {
  // Once individual widths exist they decide, and m_constWidth is not consulted.
  if (vd().widths.empty()) return m_constWidth;
  double w = vd().widths.front();
  for (double x : vd().widths)
    if (x != w) return -1;
  return w;
}

void OdDbPolyline::setConstantWidth(double width) {
  assertWriteEnabled();
  m_constWidth = width;
  m_hasConstWidth = true;
  // Remaining individual widths would override the new constant width.
  if (!vd().widths.empty()) vdw().widths.clear();
}

OdGeMatrix3d OdDbPolyline::planeToWorld() const {
  OdGeMatrix3d m = OdGeMatrix3d::planeToWorld(normal());
  // The right-hand factor applies first: the point is raised by the elevation along the plane's
  // own z axis, then turned into world coordinates.
  return m * OdGeMatrix3d::translation(OdGeVector3d(0, 0, elevation()));
}

// ---- Curve protocol -------------------------------------------------------------------------

OdResult OdDbPolyline::getEndParam(double& param) const {
  if (m_points.empty()) return eDegenerateGeometry;
  // The end parameter is also the number of segments: 4 vertices give 4 when closed and 3 when
  // open. A single open vertex gives 0.
  param = isClosed() ? static_cast<double>(m_points.size()) : static_cast<double>(m_points.size() - 1);
  return eOk;
}

OdResult OdDbPolyline::getStartPoint(OdGePoint3d& p) const {
  if (m_points.empty()) return eDegenerateGeometry;
  getPointAt(0, p);
  return eOk;
}

OdResult OdDbPolyline::getEndPoint(OdGePoint3d& p) const {
  if (m_points.empty()) return eDegenerateGeometry;
  getPointAt(isClosed() ? 0 : numVerts() - 1, p);
  return eOk;
}

OdResult OdDbPolyline::getPointAtParam(double param, OdGePoint3d& p) const {
  double end;
  if (getEndParam(end) != eOk) return eDegenerateGeometry;
  // Rounding errors just outside the range are accepted and then clamped to the ends.
  if (param < -1e-10 || param > end + 1e-10) return eInvalidInput;
  param = std::min(std::max(param, 0.0), end);
  unsigned int i = static_cast<unsigned int>(std::floor(param));
  // At the end of a closed polyline the parameter equals the vertex count. With 4 vertices, 4.0
  // becomes i = 3 and t = 1, the end of the closing segment.
  if (i >= m_points.size()) i = static_cast<unsigned int>(m_points.size() - 1);
  double t = param - i;
  if (t == 0 || m_points.size() == 1) {
    getPointAt(i, p);
    return eOk;
  }
  const OdGePoint2d& a = m_points[i];
  const OdGePoint2d& b = m_points[segmentEnd(i)];
  OdGePoint2d q;
  OdGePoint2d c;
  double r, sa, ea;
  if (bulgeArc(a, b, bulgeOf(i), c, r, sa, ea)) {
    // A bulge is the tangent of a quarter of the arc's angle, negative for clockwise. A bulge of 1
    // sweeps pi, a half circle, and -1 sweeps -pi.
    double sweep = 4 * std::atan(bulgeOf(i));
    double ang = sa + sweep * t;
    q.set(c.x + r * std::cos(ang), c.y + r * std::sin(ang));
  } else {
    q.set(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
  }
  p = ocsToWcs(normal(), OdGePoint3d(q.x, q.y, elevation()));
  return eOk;
}

OdResult OdDbPolyline::getParamAtPoint(const OdGePoint3d& point, double& param) const {
  // The local z is not used afterwards, so the point is matched by its projection along the
  // normal.
  OdGePoint3d local = wcsToOcs(normal(), point);
  OdGePoint2d q(local.x, local.y);
  double end;
  if (getEndParam(end) != eOk) return eDegenerateGeometry;
  unsigned int segs = static_cast<unsigned int>(end);
  for (unsigned int i = 0; i < segs; ++i) {
    const OdGePoint2d& a = m_points[i];
    const OdGePoint2d& b = m_points[segmentEnd(i)];
    OdGePoint2d c;
    double r, sa, ea;
    if (bulgeArc(a, b, bulgeOf(i), c, r, sa, ea)) {
      // A point on the arc must first lie on its circle, within a tolerance that grows with radii
      // above 1.
      if (std::fabs(q.distanceTo(c) - r) > 1e-9 * std::max(1.0, r)) continue;
      double sweep = 4 * std::atan(bulgeOf(i));
      double ang = std::atan2(q.y - c.y, q.x - c.x);
      // The angle is measured from the start in the direction of travel, so it is positive for
      // clockwise arcs too. With sa = pi, a sweep of -pi and the point at pi/2, it is pi/2,
      // halfway along.
      double rel = sweep > 0 ? normalizeAngle(ang - sa) : normalizeAngle(sa - ang);
      // The first matching segment wins, so a vertex shared by two segments is normally found as
      // the end of the earlier one.
      if (rel <= std::fabs(sweep) + 1e-12) { param = i + rel / std::fabs(sweep); return eOk; }
    } else {
      OdGeVector2d d = b - a;
      double len2 = d.lengthSqrd();
      // A segment of no length has no direction to project on, and the division below would fail.
      if (len2 == 0) continue;
      double t = (q - a).dotProduct(d) / len2;
      if (t < -1e-12 || t > 1 + 1e-12) continue;
      OdGePoint2d on = a + d * t;
      if (on.distanceTo(q) <= 1e-9 * std::max(1.0, std::sqrt(len2))) { param = i + t; return eOk; }
    }
  }
  return eInvalidInput;
}

OdResult OdDbPolyline::getDistAtParam(double param, double& dist) const {
  double end;
  if (getEndParam(end) != eOk) return eDegenerateGeometry;
  dist = 0;
  // Adds whole segments up to the parameter and a fraction of the last: 2.5 takes segments 0 and 1
  // and half of segment 2. A parameter past the end gives the full length, a negative one 0.
  for (unsigned int i = 0; i < end && i < param; ++i) {
    double t = std::min(1.0, param - i);
    const OdGePoint2d& a = m_points[i];
    const OdGePoint2d& b = m_points[segmentEnd(i)];
    OdGePoint2d c;
    double r, sa, ea;
    if (bulgeArc(a, b, bulgeOf(i), c, r, sa, ea)) dist += r * std::fabs(4 * std::atan(bulgeOf(i))) * t;
    else dist += a.distanceTo(b) * t;
  }
  return eOk;
}

OdResult OdDbPolyline::getFirstDeriv(double param, OdGeVector3d& d) const {
  double end;
  if (getEndParam(end) != eOk || m_points.size() < 2) return eDegenerateGeometry;
  // At the end parameter no segment begins, so the last one is used with t = 1. At an inner vertex
  // the segment that starts there gives the derivative.
  unsigned int i = static_cast<unsigned int>(std::min(std::floor(param), end - 1));
  double t = param - i;
  const OdGePoint2d& a = m_points[i];
  const OdGePoint2d& b = m_points[segmentEnd(i)];
  OdGePoint2d c;
  double r, sa, ea;
  OdGeVector2d v;
  if (bulgeArc(a, b, bulgeOf(i), c, r, sa, ea)) {
    double sweep = 4 * std::atan(bulgeOf(i));
    double ang = sa + sweep * t;
    // The derivative of the arc point by t; its length is the arc length of the segment, just as b
    // - a has the length of a line. It is not a unit vector.
    v.set(-std::sin(ang) * r * sweep, std::cos(ang) * r * sweep);
  } else {
    v = b - a;
  }
  OdGeVector3d x, y;
  planeAxes(normal(), x, y);
  d = x * v.x + y * v.y;
  return eOk;
}

OdResult OdDbPolyline::getArea(double& area) const {
  area = 0;
  size_t n = m_points.size();
  if (n < 2) return eOk;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const OdGePoint2d& a = m_points[i];
    const OdGePoint2d& b = m_points[(i + 1) % n];
    // The cross products add up to twice the signed area. The unit square gives 2, halved below to
    // 1, and the absolute value removes the direction of the vertices.
    sum += a.x * b.y - b.x * a.y;
    // The closing segment's bulge counts only for a closed polyline.
    if (i + 1 < n || isClosed()) sum += 2 * bulgeSegmentArea(a.distanceTo(b), bulgeOf(i));
  }
  area = std::fabs(sum) / 2;
  return eOk;
}

OdResult OdDbPolyline::explode(OdRxObjectPtrArray& entitySet) const {
  double end;
  if (getEndParam(end) != eOk) return eDegenerateGeometry;
  // Each segment becomes one entity, appended in order to what the array already holds.
  unsigned int segs = static_cast<unsigned int>(end);
  for (unsigned int i = 0; i < segs; ++i) {
    const OdGePoint2d& a = m_points[i];
    const OdGePoint2d& b = m_points[segmentEnd(i)];
    OdGePoint2d c;
    double r, sa, ea;
    if (bulgeArc(a, b, bulgeOf(i), c, r, sa, ea)) {
      OdDbArcPtr arc = OdDbArc::createObject();
      arc->setPropertiesFrom(this, false);
      arc->setNormal(normal());
      arc->setCenter(ocsToWcs(normal(), OdGePoint3d(c.x, c.y, elevation())));
      arc->setRadius(r);
      // An arc runs counter-clockwise: a clockwise segment swaps its ends.
      if (bulgeOf(i) > 0) { arc->setStartAngle(normalizeAngle(sa)); arc->setEndAngle(normalizeAngle(ea)); }
      else { arc->setStartAngle(normalizeAngle(ea)); arc->setEndAngle(normalizeAngle(sa)); }
      arc->setThickness(thickness());
      entitySet.append(OdRxObjectPtr(arc.get()));
    } else {
      OdDbLinePtr line = OdDbLine::createObject();
      line->setPropertiesFrom(this, false);
      line->setNormal(normal());
      line->setStartPoint(ocsToWcs(normal(), OdGePoint3d(a.x, a.y, elevation())));
      line->setEndPoint(ocsToWcs(normal(), OdGePoint3d(b.x, b.y, elevation())));
      line->setThickness(thickness());
      entitySet.append(OdRxObjectPtr(line.get()));
    }
  }
  return eOk;
}

OdResult OdDbPolyline::transformBy(const OdGeMatrix3d& xform) {
  // In the plane: transform every vertex in world coordinates and bring it back.
  OdGeVector3d n = normal();
  // The normal is carried along as the difference of two transformed points, which cancels any
  // translation.
  OdGePoint3d o = ocsToWcs(n, OdGePoint3d(0, 0, elevation()));
  OdGePoint3d tip = o + n;
  o.transformBy(xform);
  tip.transformBy(xform);
  OdGeVector3d newNormal = tip - o;
  // Checked before anything is written, so a transformation that flattens the normal leaves the
  // polyline unchanged.
  if (newNormal.isZeroLength()) return eDegenerateGeometry;
  newNormal.normalize();
  assertWriteEnabled();
  std::vector<OdGePoint3d> world(m_points.size());
  // The world points must be collected before the normal and elevation change, because getPointAt
  // uses both.
  for (unsigned int i = 0; i < m_points.size(); ++i) getPointAt(i, world[i]);
  // The new normal is the image of the old one, so a mirroring shows up in the plane and reverses
  // the turn of the arcs. Their bulges change sign below.
  bool mirrored = xform.det() < 0;
  double scale = xform.scale();
  setRareNormal(newNormal);
  for (size_t i = 0; i < world.size(); ++i) {
    OdGePoint3d local = wcsToOcs(normal(), world[i].transformBy(xform));
    m_points[i].set(local.x, local.y);
    // The vertices share one elevation, so the last vertex's value stays.
    setRareElevation(local.z);
    if (mirrored && i < vd().bulges.size()) vdw().bulges[i] = -vdw().bulges[i];
  }
  m_constWidth *= scale;
  if (!vd().widths.empty())
    for (double& w : vdw().widths) w *= scale;
  setRareThickness(thickness() * scale);
  return eOk;
}

OdResult OdDbPolyline::getGripPoints(OdGePoint3dArray& points) const {
  for (unsigned int i = 0; i < numVerts(); ++i) {
    OdGePoint3d p;
    getPointAt(i, p);
    points.append(p);
  }
  return eOk;
}

OdResult OdDbPolyline::subGetGeomExtents(OdGeExtents3d& extents) const {
  if (m_points.empty()) return eInvalidExtents;
  OdGeExtents2d box;
  size_t n = m_points.size();
  for (size_t i = 0; i < n; ++i) {
    box.addPoint(m_points[i]);
    // The last vertex is in the box already; only a closed polyline has a segment after it.
    if (i + 1 == n && !isClosed()) break;
    OdGePoint2d c;
    double r, sa, ea;
    if (bulgeArc(m_points[i], m_points[(i + 1) % n], bulgeOf(i), c, r, sa, ea)) {
      double sweep = 4 * std::atan(bulgeOf(i));
      // An arc can reach beyond its ends at the four axis directions. From (0,0) to (2,0) with
      // bulge 1 it passes 270 degrees about (1,0), which adds (1,-1).
      for (int k = 0; k < 4; ++k) {
        double q = OdaPI2 * k;
        double rel = sweep > 0 ? normalizeAngle(q - sa) : normalizeAngle(sa - q);
        if (rel <= std::fabs(sweep)) box.addPoint(OdGePoint2d(c.x + r * std::cos(q), c.y + r * std::sin(q)));
      }
    }
  }
  // Differing widths report -1, which counts as 0 here; the loop below then finds the widest. The
  // box grows by half that width on every side.
  double w = std::max(0.0, getConstantWidth()) / 2;
  for (double x : vd().widths) w = std::max(w, x / 2);
  OdGePoint2d lo = box.minPoint(), hi = box.maxPoint();
  lo.x -= w; lo.y -= w; hi.x += w; hi.y += w;
  OdGePoint2d corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
  // The box is lifted corner by corner because the plane may be tilted in world space. With a
  // thickness, the corners of the far face count too.
  for (const OdGePoint2d& c : corners) {
    extents.addPoint(ocsToWcs(normal(), OdGePoint3d(c.x, c.y, elevation())));
    if (thickness() != 0) extents.addPoint(ocsToWcs(normal(), OdGePoint3d(c.x, c.y, elevation() + thickness())));
  }
  return eOk;
}

void OdDbPolyline::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.in(OdDbDxfSub::LwPolyline)) {
      switch (item->code) {
        case 90:
          // The count only reserves memory, and only within limits; the vertices themselves come
          // from the 10 groups.
          if (item->i > 0 && item->i < (1 << 24)) m_points.reserve(static_cast<size_t>(item->i));
          continue;
        case 70: m_flags = static_cast<OdInt16>(item->i); continue;
        case 43: m_constWidth = item->d; m_hasConstWidth = true; continue;
        case 38: setRareElevation(item->d); continue;
        case 39: setRareThickness(item->d); continue;
        case 10:
          // Group 10 starts a vertex. The optional arrays already in use grow with it, so that
          // back() in the later groups means this vertex.
          m_points.emplace_back(item->d, 0.0);
          if (!vd().bulges.empty()) vdw().bulges.push_back(0);
          if (!vd().widths.empty()) vdw().widths.insert(vdw().widths.end(), {m_constWidth, m_constWidth});
          if (!vd().ids.empty()) vdw().ids.push_back(0);
          continue;
        case 20: if (!m_points.empty()) m_points.back().y = item->d; continue;
        case 42:
          if (m_points.empty()) continue;
          // The first bulge other than 0 creates the array, with zeros for the vertices read so
          // far.
          if (item->d != 0 && vd().bulges.empty()) vdw().bulges.assign(m_points.size(), 0.0);
          if (!vd().bulges.empty()) vdw().bulges.back() = item->d;
          continue;
        case 40: case 41:
          if (m_points.empty()) break;
          if (vd().widths.empty()) vdw().widths.assign(2 * m_points.size(), m_constWidth);
          vdw().widths[2 * (m_points.size() - 1) + (item->code == 41 ? 1 : 0)] = item->d;
          continue;
        case 91:
          if (m_points.empty()) break;
          if (vd().ids.empty()) vdw().ids.assign(m_points.size(), 0);
          vdw().ids.back() = static_cast<OdInt32>(item->i);
          continue;
        // The components come in separate groups, so one is replaced and the other two are kept.
        case 210: { OdGeVector3d n = normal(); n.x = item->d; setRareNormal(n); } continue;
        case 220: { OdGeVector3d n = normal(); n.y = item->d; setRareNormal(n); } continue;
        case 230: { OdGeVector3d n = normal(); n.z = item->d; setRareNormal(n); } continue;
        default: break;
      }
    }
    dxfInEntity(f, *item);
  }
}


// ---- Writing --------------------------------------------------------------------------------

void OdDbPolyline::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::LwPolyline);
  f.wrInt(90, static_cast<OdInt64>(m_points.size()));
  f.wrInt(70, m_flags);
  // Written ahead of the vertices, since the reader fills in missing widths from it. An explicitly
  // set constant width is written even when it is 0.
  if (m_hasConstWidth || (vd().widths.empty() && m_constWidth != 0)) f.wrDouble(43, m_constWidth);
  if (elevation() != 0) f.wrDouble(38, elevation());
  if (thickness() != 0) f.wrDouble(39, thickness());
  for (size_t i = 0; i < m_points.size(); ++i) {
    // The point comes first within a vertex, because dxfInFields assigns the groups that follow to
    // the latest point.
    f.wrPoint2d(10, m_points[i]);
    if (i < vd().ids.size()) f.wrInt(91, vd().ids[i]);
    if (2 * i + 1 < vd().widths.size()) {
      f.wrDouble(40, vd().widths[2 * i]);
      f.wrDouble(41, vd().widths[2 * i + 1]);
    }
    if (bulgeOf(i) != 0) f.wrDouble(42, bulgeOf(i));
  }
  f.wrNormal(normal());
}
