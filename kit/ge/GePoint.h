// Points and vectors in two and three dimensions.
#pragma once

#include <cmath>

#include "kit/ge/GeTol.h"
#include "kit/kernel/OdArray.h"

// Provides the points, vectors and scale factors that the rest of the geometry code computes with,
// as small value types with open coordinates. Points and vectors are separate types: subtracting
// two points gives a vector, and adding a vector to a point gives a point. Comparisons, including
// == and !=, go through isEqualTo and accept differences up to a tolerance, taken from
// OdGeContext::gTol unless the caller passes another. The matrix classes are only declared here,
// since their header includes this one and references are all that transformBy needs.
class OdGeMatrix2d;
class OdGeMatrix3d;

class OdGeVector2d {
 public:
  double x = 0, y = 0;
  OdGeVector2d() = default;
  OdGeVector2d(double xx, double yy) : x(xx), y(yy) {}
  static const OdGeVector2d kIdentity, kXAxis, kYAxis;

  // hypot avoids the overflow or underflow that squaring very large or very small components could
  // cause.
  double length() const { return std::hypot(x, y); }
  double lengthSqrd() const { return x * x + y * y; }
  double dotProduct(const OdGeVector2d& v) const { return x * v.x + y * v.y; }
  // The z component of the 3D cross product: positive when v lies counterclockwise from this
  // vector, negative when clockwise, zero when they are parallel. For (1, 0) and (0, 1) it is 1 *
  // 1 - 0 * 0 = 1.
  double crossProduct(const OdGeVector2d& v) const { return x * v.y - y * v.x; }
  double angle() const;  // 0..2pi from the x axis
  double angleTo(const OdGeVector2d& v) const;  // 0..pi
  OdGeVector2d normal(const OdGeTol& tol = OdGeContext::gTol) const;
  OdGeVector2d& normalize(const OdGeTol& tol = OdGeContext::gTol);
  // A quarter turn counterclockwise that keeps the length: (3, 4) gives (-4, 3).
  OdGeVector2d perpVector() const { return {-y, x}; }
  OdGeVector2d& rotateBy(double angle);
  OdGeVector2d& transformBy(const OdGeMatrix2d& m);
  // A length exactly equal to the tolerance still counts as zero.
  bool isZeroLength(const OdGeTol& tol = OdGeContext::gTol) const { return length() <= tol.equalVector(); }
  // Measures the length of the difference, so the tolerance is a circle around v and not a limit
  // on each component.
  bool isEqualTo(const OdGeVector2d& v, const OdGeTol& tol = OdGeContext::gTol) const {
    return (*this - v).length() <= tol.equalVector();
  }
  bool isParallelTo(const OdGeVector2d& v, const OdGeTol& tol = OdGeContext::gTol) const;
  OdGeVector2d& set(double xx, double yy) { x = xx; y = yy; return *this; }

  OdGeVector2d operator-() const { return {-x, -y}; }
  OdGeVector2d operator+(const OdGeVector2d& v) const { return {x + v.x, y + v.y}; }
  OdGeVector2d operator-(const OdGeVector2d& v) const { return {x - v.x, y - v.y}; }
  OdGeVector2d operator*(double s) const { return {x * s, y * s}; }
  // The divisor is not checked; zero yields infinities or NaN, so test the length before dividing
  // by it.
  OdGeVector2d operator/(double s) const { return {x / s, y / s}; }
  OdGeVector2d& operator+=(const OdGeVector2d& v) { x += v.x; y += v.y; return *this; }
  OdGeVector2d& operator-=(const OdGeVector2d& v) { x -= v.x; y -= v.y; return *this; }
  OdGeVector2d& operator*=(double s) { x *= s; y *= s; return *this; }
  // Equality within a tolerance is not transitive: a may equal b and b equal c while a and c
  // differ. Do not rely on it for sorting or hashing.
  bool operator==(const OdGeVector2d& v) const { return isEqualTo(v); }
  bool operator!=(const OdGeVector2d& v) const { return !isEqualTo(v); }
  // Index 0 is x and every other index gives y, with no range check.
  double operator[](unsigned i) const { return i == 0 ? x : y; }
  double& operator[](unsigned i) { return i == 0 ? x : y; }
};
inline OdGeVector2d operator*(double s, const OdGeVector2d& v) { return v * s; }

class OdGePoint2d {
 public:
  double x = 0, y = 0;
  OdGePoint2d() = default;
  OdGePoint2d(double xx, double yy) : x(xx), y(yy) {}
  static const OdGePoint2d kOrigin;

  double distanceTo(const OdGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }
  // Uses the point tolerance, where vectors use the vector tolerance, so the same coordinates may
  // compare differently as points and as vectors.
  bool isEqualTo(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }
  OdGePoint2d& set(double xx, double yy) { x = xx; y = yy; return *this; }
  OdGePoint2d& transformBy(const OdGeMatrix2d& m);
  OdGePoint2d& rotateBy(double angle, const OdGePoint2d& base = kOrigin);
  OdGeVector2d asVector() const { return {x, y}; }

  OdGePoint2d operator+(const OdGeVector2d& v) const { return {x + v.x, y + v.y}; }
  OdGePoint2d operator-(const OdGeVector2d& v) const { return {x - v.x, y - v.y}; }
  // The vector runs from p to this point: (5, 5) - (2, 1) is (3, 4).
  OdGeVector2d operator-(const OdGePoint2d& p) const { return {x - p.x, y - p.y}; }
  OdGePoint2d& operator+=(const OdGeVector2d& v) { x += v.x; y += v.y; return *this; }
  OdGePoint2d& operator-=(const OdGeVector2d& v) { x -= v.x; y -= v.y; return *this; }
  // Scales the coordinates about the origin; a scaling about another center needs a matrix.
  OdGePoint2d operator*(double s) const { return {x * s, y * s}; }
  bool operator==(const OdGePoint2d& p) const { return isEqualTo(p); }
  bool operator!=(const OdGePoint2d& p) const { return !isEqualTo(p); }
  double operator[](unsigned i) const { return i == 0 ? x : y; }
  double& operator[](unsigned i) { return i == 0 ? x : y; }
};

class OdGeVector3d {
 public:
  double x = 0, y = 0, z = 0;
  OdGeVector3d() = default;
  OdGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  // Not explicit, so a 2D vector can be passed wherever a 3D one is expected; it then lies in the
  // XY plane.
  OdGeVector3d(const OdGeVector2d& v) : x(v.x), y(v.y), z(0) {}
  static const OdGeVector3d kIdentity, kXAxis, kYAxis, kZAxis;

  double length() const { return std::sqrt(x * x + y * y + z * z); }
  double lengthSqrd() const { return x * x + y * y + z * z; }
  double dotProduct(const OdGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  // Follows the right-hand rule, so swapping the operands flips the sign. For the x axis and the y
  // axis only the last term remains, 1 * 1 - 0 * 0, which gives the z axis.
  OdGeVector3d crossProduct(const OdGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  double angleTo(const OdGeVector3d& v) const;  // 0..pi
  double angleTo(const OdGeVector3d& v, const OdGeVector3d& reference) const;  // 0..2pi about reference
  OdGeVector3d normal(const OdGeTol& tol = OdGeContext::gTol) const;
  OdGeVector3d& normalize(const OdGeTol& tol = OdGeContext::gTol);
  OdGeVector3d perpVector() const;  // the x axis of the arbitrary-axis plane of this normal
  OdGeVector3d& transformBy(const OdGeMatrix3d& m);
  OdGeVector3d& rotateBy(double angle, const OdGeVector3d& axis);
  // Drops z without projecting along any other direction, so a vector parallel to the z axis
  // becomes zero.
  OdGeVector2d convert2d() const { return {x, y}; }
  bool isZeroLength(const OdGeTol& tol = OdGeContext::gTol) const { return length() <= tol.equalVector(); }
  bool isEqualTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const {
    return (*this - v).length() <= tol.equalVector();
  }
  bool isParallelTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const;
  bool isCodirectionalTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const;
  OdGeVector3d& set(double xx, double yy, double zz) { x = xx; y = yy; z = zz; return *this; }

  OdGeVector3d operator-() const { return {-x, -y, -z}; }
  OdGeVector3d operator+(const OdGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  OdGeVector3d operator-(const OdGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  OdGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  OdGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  OdGeVector3d& operator+=(const OdGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  OdGeVector3d& operator-=(const OdGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  OdGeVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const OdGeVector3d& v) const { return isEqualTo(v); }
  bool operator!=(const OdGeVector3d& v) const { return !isEqualTo(v); }
  // Index 0 is x, 1 is y and anything else gives z, with no range check.
  double operator[](unsigned i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](unsigned i) { return i == 0 ? x : i == 1 ? y : z; }
};
inline OdGeVector3d operator*(double s, const OdGeVector3d& v) { return v * s; }

class OdGePoint3d {
 public:
  double x = 0, y = 0, z = 0;
  OdGePoint3d() = default;
  OdGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  // Not explicit, so a 2D point converts by itself at height 0; pass zz to place it at another
  // height.
  OdGePoint3d(const OdGePoint2d& p, double zz = 0) : x(p.x), y(p.y), z(zz) {}
  static const OdGePoint3d kOrigin;

  // Goes through the point difference, so it is the length of the vector between the two points.
  double distanceTo(const OdGePoint3d& p) const { return (*this - p).length(); }
  bool isEqualTo(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }
  OdGePoint3d& set(double xx, double yy, double zz) { x = xx; y = yy; z = zz; return *this; }
  OdGePoint3d& transformBy(const OdGeMatrix3d& m);
  OdGePoint3d& rotateBy(double angle, const OdGeVector3d& axis, const OdGePoint3d& base = kOrigin);
  OdGePoint2d convert2d() const { return {x, y}; }
  OdGeVector3d asVector() const { return {x, y, z}; }

  OdGePoint3d operator+(const OdGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  OdGePoint3d operator-(const OdGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  OdGeVector3d operator-(const OdGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  OdGePoint3d& operator+=(const OdGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  OdGePoint3d& operator-=(const OdGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  OdGePoint3d operator*(double s) const { return {x * s, y * s, z * s}; }
  bool operator==(const OdGePoint3d& p) const { return isEqualTo(p); }
  bool operator!=(const OdGePoint3d& p) const { return !isEqualTo(p); }
  double operator[](unsigned i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](unsigned i) { return i == 0 ? x : i == 1 ? y : z; }
};

// Separate factors for the three axes. They start at 1, not 0 as coordinates do, so a default
// scale changes nothing.
class OdGeScale3d {
 public:
  double sx = 1, sy = 1, sz = 1;
  OdGeScale3d() = default;
  // Explicit, so that a plain number does not silently turn into a uniform scale.
  explicit OdGeScale3d(double s) : sx(s), sy(s), sz(s) {}
  OdGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
  // Each factor within the tolerance's vector tolerance of the other's.
  bool isEqualTo(const OdGeScale3d& s, const OdGeTol& tol = OdGeContext::gTol) const {
    const double t = tol.equalVector();
    // Each factor is tested alone, unlike the vector test on the length of the difference. Three
    // differences of 0.9 t pass here, though together their length is about 1.56 t.
    return std::fabs(sx - s.sx) <= t && std::fabs(sy - s.sy) <= t && std::fabs(sz - s.sz) <= t;
  }
  bool operator==(const OdGeScale3d& s) const { return isEqualTo(s); }
  bool operator!=(const OdGeScale3d& s) const { return !isEqualTo(s); }
};

using OdGePoint2dArray = OdArray<OdGePoint2d>;
using OdGePoint3dArray = OdArray<OdGePoint3d>;
using OdGeVector2dArray = OdArray<OdGeVector2d>;
using OdGeVector3dArray = OdArray<OdGeVector3d>;
