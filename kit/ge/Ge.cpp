#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/ge/GeExtents.h"
#include "kit/ge/GeMatrix.h"
#include "kit/ge/GePoint.h"
#include "kit/ge/GeTol.h"

OdGeTol OdGeContext::gTol(1e-10);
OdGeTol OdGeContext::gZeroTol(0.0);

const OdGeVector2d OdGeVector2d::kIdentity(1, 1);
const OdGeVector2d OdGeVector2d::kXAxis(1, 0);
const OdGeVector2d OdGeVector2d::kYAxis(0, 1);
const OdGePoint2d OdGePoint2d::kOrigin(0, 0);
const OdGeVector3d OdGeVector3d::kIdentity(1, 1, 1);
const OdGeVector3d OdGeVector3d::kXAxis(1, 0, 0);
const OdGeVector3d OdGeVector3d::kYAxis(0, 1, 0);
const OdGeVector3d OdGeVector3d::kZAxis(0, 0, 1);
const OdGePoint3d OdGePoint3d::kOrigin(0, 0, 0);
const OdGeMatrix2d OdGeMatrix2d::kIdentity;
const OdGeMatrix3d OdGeMatrix3d::kIdentity;
const OdGeExtents2d OdGeExtents2d::kInvalid;
const OdGeExtents3d OdGeExtents3d::kInvalid;

// ---- 2D vectors and points -------------------------------------------------------------------

double OdGeVector2d::angle() const {
  double a = std::atan2(y, x);
  return a < 0 ? a + Oda2PI : a;
}

double OdGeVector2d::angleTo(const OdGeVector2d& v) const {
  double l = length() * v.length();
  if (l == 0) return 0;
  return std::acos(std::clamp(dotProduct(v) / l, -1.0, 1.0));
}

OdGeVector2d OdGeVector2d::normal(const OdGeTol& tol) const { return OdGeVector2d(*this).normalize(tol); }

OdGeVector2d& OdGeVector2d::normalize(const OdGeTol& tol) {
  double l = length();
  if (l > tol.equalVector()) { x /= l; y /= l; }
  return *this;
}

OdGeVector2d& OdGeVector2d::rotateBy(double a) {
  double c = std::cos(a), s = std::sin(a);
  return set(x * c - y * s, x * s + y * c);
}

OdGeVector2d& OdGeVector2d::transformBy(const OdGeMatrix2d& m) {
  return set(m.entry[0][0] * x + m.entry[0][1] * y, m.entry[1][0] * x + m.entry[1][1] * y);
}

bool OdGeVector2d::isParallelTo(const OdGeVector2d& v, const OdGeTol& tol) const {
  OdGeVector2d a = normal(), b = v.normal();
  if (a.isZeroLength(tol) || b.isZeroLength(tol)) return false;
  return std::fabs(a.crossProduct(b)) <= tol.equalVector();
}

OdGePoint2d& OdGePoint2d::transformBy(const OdGeMatrix2d& m) {
  return set(m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2], m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2]);
}

OdGePoint2d& OdGePoint2d::rotateBy(double angle, const OdGePoint2d& base) {
  OdGeVector2d v = (*this - base).rotateBy(angle);
  return *this = base + v;
}

// ---- 3D vectors and points -------------------------------------------------------------------

double OdGeVector3d::angleTo(const OdGeVector3d& v) const {
  double l = length() * v.length();
  if (l == 0) return 0;
  return std::acos(std::clamp(dotProduct(v) / l, -1.0, 1.0));
}

double OdGeVector3d::angleTo(const OdGeVector3d& v, const OdGeVector3d& reference) const {
  double a = angleTo(v);
  if (crossProduct(v).dotProduct(reference) < 0) a = Oda2PI - a;
  return a;
}

OdGeVector3d OdGeVector3d::normal(const OdGeTol& tol) const { return OdGeVector3d(*this).normalize(tol); }

OdGeVector3d& OdGeVector3d::normalize(const OdGeTol& tol) {
  double l = length();
  if (l > tol.equalVector()) { x /= l; y /= l; z /= l; }
  return *this;
}

OdGeVector3d OdGeVector3d::perpVector() const {
  OdGeVector3d n = normal();
  OdGeVector3d ax = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? kYAxis.crossProduct(n)
                                                                              : kZAxis.crossProduct(n);
  return ax.normalize();
}

OdGeVector3d& OdGeVector3d::transformBy(const OdGeMatrix3d& m) {
  const auto& e = m.entry;
  return set(e[0][0] * x + e[0][1] * y + e[0][2] * z, e[1][0] * x + e[1][1] * y + e[1][2] * z,
             e[2][0] * x + e[2][1] * y + e[2][2] * z);
}

OdGeVector3d& OdGeVector3d::rotateBy(double angle, const OdGeVector3d& axis) {
  return transformBy(OdGeMatrix3d::rotation(angle, axis));
}

bool OdGeVector3d::isParallelTo(const OdGeVector3d& v, const OdGeTol& tol) const {
  OdGeVector3d a = normal(), b = v.normal();
  if (a.isZeroLength(tol) || b.isZeroLength(tol)) return false;
  return a.crossProduct(b).length() <= tol.equalVector();
}

bool OdGeVector3d::isCodirectionalTo(const OdGeVector3d& v, const OdGeTol& tol) const {
  return isParallelTo(v, tol) && dotProduct(v) > 0;
}

OdGePoint3d& OdGePoint3d::transformBy(const OdGeMatrix3d& m) {
  const auto& e = m.entry;
  double nx = e[0][0] * x + e[0][1] * y + e[0][2] * z + e[0][3];
  double ny = e[1][0] * x + e[1][1] * y + e[1][2] * z + e[1][3];
  double nz = e[2][0] * x + e[2][1] * y + e[2][2] * z + e[2][3];
  double w = e[3][0] * x + e[3][1] * y + e[3][2] * z + e[3][3];
  if (w != 1 && w != 0) { nx /= w; ny /= w; nz /= w; }
  return set(nx, ny, nz);
}

OdGePoint3d& OdGePoint3d::rotateBy(double angle, const OdGeVector3d& axis, const OdGePoint3d& base) {
  return transformBy(OdGeMatrix3d::rotation(angle, axis, base));
}

// ---- 2D matrices -----------------------------------------------------------------------------

OdGeMatrix2d OdGeMatrix2d::translation(const OdGeVector2d& v) {
  OdGeMatrix2d m;
  m.entry[0][2] = v.x;
  m.entry[1][2] = v.y;
  return m;
}

OdGeMatrix2d OdGeMatrix2d::rotation(double angle, const OdGePoint2d& c) {
  OdGeMatrix2d m;
  double co = std::cos(angle), s = std::sin(angle);
  m.entry[0][0] = co; m.entry[0][1] = -s;
  m.entry[1][0] = s;  m.entry[1][1] = co;
  m.entry[0][2] = c.x - (co * c.x - s * c.y);
  m.entry[1][2] = c.y - (s * c.x + co * c.y);
  return m;
}

OdGeMatrix2d OdGeMatrix2d::scaling(double scale, const OdGePoint2d& c) {
  OdGeMatrix2d m;
  m.entry[0][0] = m.entry[1][1] = scale;
  m.entry[0][2] = c.x * (1 - scale);
  m.entry[1][2] = c.y * (1 - scale);
  return m;
}

OdGeMatrix2d OdGeMatrix2d::mirroring(const OdGePoint2d& p1, const OdGePoint2d& p2) {
  OdGeVector2d d = (p2 - p1).normal();
  OdGeMatrix2d m;
  m.entry[0][0] = d.x * d.x - d.y * d.y; m.entry[0][1] = 2 * d.x * d.y;
  m.entry[1][0] = 2 * d.x * d.y;         m.entry[1][1] = d.y * d.y - d.x * d.x;
  OdGePoint2d moved = p1;
  moved.transformBy(m);
  m.entry[0][2] = p1.x - moved.x;
  m.entry[1][2] = p1.y - moved.y;
  return m;
}

OdGeMatrix2d& OdGeMatrix2d::setToProduct(const OdGeMatrix2d& a, const OdGeMatrix2d& b) {
  OdGeMatrix2d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a.entry[i][k] * b.entry[k][j];
      r.entry[i][j] = s;
    }
  return *this = r;
}

double OdGeMatrix2d::det() const { return entry[0][0] * entry[1][1] - entry[0][1] * entry[1][0]; }

OdGeMatrix2d OdGeMatrix2d::inverse() const {
  double d = det();
  if (d == 0 || !std::isfinite(d)) throw OdError(eDegenerateGeometry);
  OdGeMatrix2d r;
  r.entry[0][0] = entry[1][1] / d;  r.entry[0][1] = -entry[0][1] / d;
  r.entry[1][0] = -entry[1][0] / d; r.entry[1][1] = entry[0][0] / d;
  r.entry[0][2] = -(r.entry[0][0] * entry[0][2] + r.entry[0][1] * entry[1][2]);
  r.entry[1][2] = -(r.entry[1][0] * entry[0][2] + r.entry[1][1] * entry[1][2]);
  return r;
}

OdGeMatrix2d& OdGeMatrix2d::setCoordSystem(const OdGePoint2d& o, const OdGeVector2d& xa, const OdGeVector2d& ya) {
  setToIdentity();
  entry[0][0] = xa.x; entry[1][0] = xa.y;
  entry[0][1] = ya.x; entry[1][1] = ya.y;
  entry[0][2] = o.x;  entry[1][2] = o.y;
  return *this;
}

void OdGeMatrix2d::getCoordSystem(OdGePoint2d& o, OdGeVector2d& xa, OdGeVector2d& ya) const {
  xa.set(entry[0][0], entry[1][0]);
  ya.set(entry[0][1], entry[1][1]);
  o.set(entry[0][2], entry[1][2]);
}

double OdGeMatrix2d::scale() const {
  return std::max(OdGeVector2d(entry[0][0], entry[1][0]).length(), OdGeVector2d(entry[0][1], entry[1][1]).length());
}

bool OdGeMatrix2d::isUniScaledOrtho(const OdGeTol& tol) const {
  OdGeVector2d a(entry[0][0], entry[1][0]), b(entry[0][1], entry[1][1]);
  return std::fabs(a.length() - b.length()) <= tol.equalVector() && std::fabs(a.dotProduct(b)) <= tol.equalVector();
}

// ---- 3D matrices -----------------------------------------------------------------------------

OdGeMatrix3d OdGeMatrix3d::translation(const OdGeVector3d& v) {
  OdGeMatrix3d m;
  return m.setTranslation(v);
}

OdGeMatrix3d& OdGeMatrix3d::setTranslation(const OdGeVector3d& v) {
  entry[0][3] = v.x;
  entry[1][3] = v.y;
  entry[2][3] = v.z;
  return *this;
}

OdGeMatrix3d OdGeMatrix3d::rotation(double angle, const OdGeVector3d& axis, const OdGePoint3d& c) {
  OdGeVector3d u = axis.normal();
  double co = std::cos(angle), s = std::sin(angle), t = 1 - co;
  OdGeMatrix3d m;
  m.entry[0][0] = t * u.x * u.x + co;       m.entry[0][1] = t * u.x * u.y - s * u.z; m.entry[0][2] = t * u.x * u.z + s * u.y;
  m.entry[1][0] = t * u.x * u.y + s * u.z;  m.entry[1][1] = t * u.y * u.y + co;      m.entry[1][2] = t * u.y * u.z - s * u.x;
  m.entry[2][0] = t * u.x * u.z - s * u.y;  m.entry[2][1] = t * u.y * u.z + s * u.x; m.entry[2][2] = t * u.z * u.z + co;
  OdGePoint3d moved = c;
  moved.transformBy(m);
  return m.setTranslation(c - moved);
}

OdGeMatrix3d OdGeMatrix3d::scaling(double scale, const OdGePoint3d& c) { return scaling(OdGeScale3d(scale), c); }

OdGeMatrix3d OdGeMatrix3d::scaling(const OdGeScale3d& s, const OdGePoint3d& c) {
  OdGeMatrix3d m;
  m.entry[0][0] = s.sx;
  m.entry[1][1] = s.sy;
  m.entry[2][2] = s.sz;
  return m.setTranslation(OdGeVector3d(c.x * (1 - s.sx), c.y * (1 - s.sy), c.z * (1 - s.sz)));
}

OdGeMatrix3d OdGeMatrix3d::mirroring(const OdGePoint3d& p, const OdGeVector3d& normal) {
  OdGeVector3d n = normal.normal();
  OdGeMatrix3d m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.entry[i][j] = (i == j ? 1.0 : 0.0) - 2 * n[i] * n[j];
  OdGePoint3d moved = p;
  moved.transformBy(m);
  return m.setTranslation(p - moved);
}

OdGeMatrix3d OdGeMatrix3d::planeToWorld(const OdGeVector3d& normal) {
  OdGeVector3d n = normal.normal();
  if (n.isZeroLength()) n = OdGeVector3d::kZAxis;
  OdGeVector3d ax = n.perpVector();
  OdGeVector3d ay = n.crossProduct(ax).normal();
  OdGeMatrix3d m;
  return m.setCoordSystem(OdGePoint3d::kOrigin, ax, ay, n);
}

OdGeMatrix3d OdGeMatrix3d::worldToPlane(const OdGeVector3d& normal) { return planeToWorld(normal).transpose(); }

OdGeMatrix3d OdGeMatrix3d::alignCoordSys(const OdGePoint3d& fo, const OdGeVector3d& fx, const OdGeVector3d& fy,
                                         const OdGeVector3d& fz, const OdGePoint3d& to, const OdGeVector3d& tx,
                                         const OdGeVector3d& ty, const OdGeVector3d& tz) {
  OdGeMatrix3d from, toM;
  from.setCoordSystem(fo, fx, fy, fz);
  toM.setCoordSystem(to, tx, ty, tz);
  return toM * from.inverse();
}

OdGeMatrix3d& OdGeMatrix3d::setToProduct(const OdGeMatrix3d& a, const OdGeMatrix3d& b) {
  // Each entry is summed from zero in the order k = 0..3, written out so that the compiler keeps
  // a row of a in registers and works on whole rows of b (a or b may be this matrix itself).
  const auto& B = b.entry;
  double r[4][4];
  for (int i = 0; i < 4; ++i) {
    const double a0 = a.entry[i][0], a1 = a.entry[i][1], a2 = a.entry[i][2], a3 = a.entry[i][3];
    r[i][0] = 0.0 + a0 * B[0][0] + a1 * B[1][0] + a2 * B[2][0] + a3 * B[3][0];
    r[i][1] = 0.0 + a0 * B[0][1] + a1 * B[1][1] + a2 * B[2][1] + a3 * B[3][1];
    r[i][2] = 0.0 + a0 * B[0][2] + a1 * B[1][2] + a2 * B[2][2] + a3 * B[3][2];
    r[i][3] = 0.0 + a0 * B[0][3] + a1 * B[1][3] + a2 * B[2][3] + a3 * B[3][3];
  }
  std::memcpy(entry, r, sizeof r);
  return *this;
}

double OdGeMatrix3d::det() const {
  // Expanded along the first row: each minor is the lower three rows without column c.
  static constexpr int kColumns[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  const auto& m = entry;
  double d = 0;
  for (int c = 0; c < 4; ++c) {
    const int p = kColumns[c][0], q = kColumns[c][1], r = kColumns[c][2];
    double m3 = m[1][p] * (m[2][q] * m[3][r] - m[2][r] * m[3][q]) -
                m[1][q] * (m[2][p] * m[3][r] - m[2][r] * m[3][p]) +
                m[1][r] * (m[2][p] * m[3][q] - m[2][q] * m[3][p]);
    d += (c % 2 ? -1 : 1) * m[0][c] * m3;
  }
  return d;
}

bool OdGeMatrix3d::inverse(OdGeMatrix3d& result, double tol) const {
  // Gauss-Jordan elimination with partial pivoting.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = entry[i][j];
      a[i][j + 4] = i == j ? 1 : 0;
    }
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (std::fabs(a[p][c]) <= tol || !std::isfinite(a[p][c])) return false;
    if (p != c)
      for (int j = 0; j < 8; ++j) std::swap(a[p][j], a[c][j]);
    double d = a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] /= d;
    for (int r = 0; r < 4; ++r)
      if (r != c && a[r][c] != 0) {
        double f = a[r][c];
        for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
      }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) result.entry[i][j] = a[i][j + 4];
  return true;
}

OdGeMatrix3d OdGeMatrix3d::inverse() const {
  OdGeMatrix3d r;
  if (!inverse(r, 1e-300)) throw OdError(eDegenerateGeometry);
  return r;
}

OdGeMatrix3d OdGeMatrix3d::transpose() const {
  OdGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.entry[i][j] = entry[j][i];
  return r;
}

OdGeMatrix3d& OdGeMatrix3d::setCoordSystem(const OdGePoint3d& o, const OdGeVector3d& xa, const OdGeVector3d& ya,
                                           const OdGeVector3d& za) {
  setToIdentity();
  for (unsigned i = 0; i < 3; ++i) {
    entry[i][0] = xa[i];
    entry[i][1] = ya[i];
    entry[i][2] = za[i];
    entry[i][3] = o[i];
  }
  return *this;
}

void OdGeMatrix3d::getCoordSystem(OdGePoint3d& o, OdGeVector3d& xa, OdGeVector3d& ya, OdGeVector3d& za) const {
  o = getCsOrigin();
  xa = getCsXAxis();
  ya = getCsYAxis();
  za = getCsZAxis();
}

double OdGeMatrix3d::scale() const {
  return std::max({getCsXAxis().length(), getCsYAxis().length(), getCsZAxis().length()});
}

bool OdGeMatrix3d::isUniScaledOrtho(const OdGeTol& tol) const {
  OdGeVector3d a = getCsXAxis(), b = getCsYAxis(), c = getCsZAxis();
  double la = a.length();
  return std::fabs(la - b.length()) <= tol.equalVector() && std::fabs(la - c.length()) <= tol.equalVector() &&
         std::fabs(a.dotProduct(b)) <= tol.equalVector() && std::fabs(a.dotProduct(c)) <= tol.equalVector() &&
         std::fabs(b.dotProduct(c)) <= tol.equalVector();
}

bool OdGeMatrix3d::isEqualTo(const OdGeMatrix3d& m, const OdGeTol& tol) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(entry[i][j] - m.entry[i][j]) > tol.equalVector()) return false;
  return true;
}

OdGeMatrix2d OdGeMatrix3d::convertToLocal2d() const {
  OdGeMatrix2d r;
  r.entry[0][0] = entry[0][0]; r.entry[0][1] = entry[0][1]; r.entry[0][2] = entry[0][3];
  r.entry[1][0] = entry[1][0]; r.entry[1][1] = entry[1][1]; r.entry[1][2] = entry[1][3];
  return r;
}

// ---- extents ---------------------------------------------------------------------------------

void OdGeExtents2d::comparingSet(const OdGePoint2d& a, const OdGePoint2d& b) {
  m_min.set(std::min(a.x, b.x), std::min(a.y, b.y));
  m_max.set(std::max(a.x, b.x), std::max(a.y, b.y));
}

OdGeExtents2d& OdGeExtents2d::addPoint(const OdGePoint2d& p) {
  if (!isValidExtents()) {
    m_min = m_max = p;
  } else {
    m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y));
    m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y));
  }
  return *this;
}

OdGeExtents2d& OdGeExtents2d::addPoints(const OdGePoint2dArray& points) {
  for (const auto& p : points) addPoint(p);
  return *this;
}

OdGeExtents2d& OdGeExtents2d::addExt(const OdGeExtents2d& e) {
  if (e.isValidExtents()) {
    addPoint(e.m_min);
    addPoint(e.m_max);
  }
  return *this;
}

bool OdGeExtents2d::contains(const OdGePoint2d& p, const OdGeTol& tol) const {
  double t = tol.equalPoint();
  return p.x >= m_min.x - t && p.x <= m_max.x + t && p.y >= m_min.y - t && p.y <= m_max.y + t;
}

bool OdGeExtents2d::contains(const OdGeExtents2d& e, const OdGeTol& tol) const {
  return contains(e.m_min, tol) && contains(e.m_max, tol);
}

bool OdGeExtents2d::isDisjoint(const OdGeExtents2d& e, const OdGeTol& tol) const {
  double t = tol.equalPoint();
  return e.m_min.x > m_max.x + t || e.m_max.x < m_min.x - t || e.m_min.y > m_max.y + t || e.m_max.y < m_min.y - t;
}

void OdGeExtents2d::expandBy(const OdGeVector2d& v) {
  OdGePoint2d a = m_min + v, b = m_max + v;
  addPoint(a);
  addPoint(b);
}

void OdGeExtents2d::transformBy(const OdGeMatrix2d& m) {
  if (!isValidExtents()) return;
  OdGePoint2d c[4] = {m_min, {m_max.x, m_min.y}, m_max, {m_min.x, m_max.y}};
  *this = OdGeExtents2d();
  for (auto& p : c) addPoint(p.transformBy(m));
}

void OdGeExtents3d::comparingSet(const OdGePoint3d& a, const OdGePoint3d& b) {
  m_min.set(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
  m_max.set(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

OdGeExtents3d& OdGeExtents3d::addPoints(const OdGePoint3dArray& points) {
  for (const auto& p : points) addPoint(p);
  return *this;
}

OdGeExtents3d& OdGeExtents3d::addExt(const OdGeExtents3d& e) {
  if (e.isValidExtents()) {
    addPoint(e.m_min);
    addPoint(e.m_max);
  }
  return *this;
}

bool OdGeExtents3d::contains(const OdGePoint3d& p, const OdGeTol& tol) const {
  double t = tol.equalPoint();
  return p.x >= m_min.x - t && p.x <= m_max.x + t && p.y >= m_min.y - t && p.y <= m_max.y + t &&
         p.z >= m_min.z - t && p.z <= m_max.z + t;
}

bool OdGeExtents3d::contains(const OdGeExtents3d& e, const OdGeTol& tol) const {
  return contains(e.m_min, tol) && contains(e.m_max, tol);
}

bool OdGeExtents3d::isDisjoint(const OdGeExtents3d& e, const OdGeTol& tol) const {
  double t = tol.equalPoint();
  return e.m_min.x > m_max.x + t || e.m_max.x < m_min.x - t || e.m_min.y > m_max.y + t ||
         e.m_max.y < m_min.y - t || e.m_min.z > m_max.z + t || e.m_max.z < m_min.z - t;
}

void OdGeExtents3d::expandBy(const OdGeVector3d& v) {
  OdGePoint3d a = m_min + v, b = m_max + v;
  addPoint(a);
  addPoint(b);
}

void OdGeExtents3d::transformBy(const OdGeMatrix3d& m) {
  if (!isValidExtents()) return;
  OdGePoint3d lo = m_min, hi = m_max;
  *this = OdGeExtents3d();
  for (int i = 0; i < 8; ++i) {
    OdGePoint3d p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    addPoint(p.transformBy(m));
  }
}
