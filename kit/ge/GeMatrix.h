// Affine transforms: 3x3 matrices in the plane, 4x4 in space.
#pragma once

#include "kit/ge/GePoint.h"

// Holds affine transforms as square arrays addressed by row and then column, starting out as the
// identity. The product methods all go through setToProduct, and the order of its two factors is
// what tells preMultBy from postMultBy. In space the first three columns carry the axes of a
// coordinate system and the fourth its origin, so a matrix can be read either as a transform or as
// a placed frame. The operators at the end apply a matrix to a copy of a point or vector through
// that type's own transformBy.
class OdGeMatrix2d {
 public:
  double entry[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  OdGeMatrix2d() = default;
  static const OdGeMatrix2d kIdentity;

  static OdGeMatrix2d translation(const OdGeVector2d& v);
  static OdGeMatrix2d rotation(double angle, const OdGePoint2d& center = OdGePoint2d::kOrigin);
  static OdGeMatrix2d scaling(double scale, const OdGePoint2d& center = OdGePoint2d::kOrigin);
  static OdGeMatrix2d mirroring(const OdGePoint2d& p1, const OdGePoint2d& p2);

  OdGeMatrix2d& setToIdentity() { *this = OdGeMatrix2d(); return *this; }
  // preMultBy and postMultBy pass this same matrix as a factor, so a or b may be the target
  // itself: the product has to be complete before entry is overwritten.
  OdGeMatrix2d& setToProduct(const OdGeMatrix2d& a, const OdGeMatrix2d& b);
  OdGeMatrix2d& preMultBy(const OdGeMatrix2d& m) { return setToProduct(m, *this); }
  OdGeMatrix2d& postMultBy(const OdGeMatrix2d& m) { return setToProduct(*this, m); }
  // Builds the product in a fresh matrix, which leaves both operands unchanged.
  OdGeMatrix2d operator*(const OdGeMatrix2d& m) const { OdGeMatrix2d r; return r.setToProduct(*this, m); }
  double det() const;
  OdGeMatrix2d inverse() const;  // raises OdError(eDegenerateGeometry) for a singular matrix
  OdGeMatrix2d& setCoordSystem(const OdGePoint2d& origin, const OdGeVector2d& xAxis, const OdGeVector2d& yAxis);
  void getCoordSystem(OdGePoint2d& origin, OdGeVector2d& xAxis, OdGeVector2d& yAxis) const;
  double scale() const;  // the largest scale factor of the transform
  bool isUniScaledOrtho(const OdGeTol& tol = OdGeContext::gTol) const;
  // Row first, then column, both from 0 to 2; the indices are not checked.
  double operator()(unsigned r, unsigned c) const { return entry[r][c]; }
  double& operator()(unsigned r, unsigned c) { return entry[r][c]; }
};

class OdGeMatrix3d {
 public:
  // entry[0..2][3] is the translation and the bottom row of an affine transform stays 0, 0, 0, 1;
  // isPerspective tests that row.
  double entry[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  OdGeMatrix3d() = default;
  static const OdGeMatrix3d kIdentity;

  static OdGeMatrix3d translation(const OdGeVector3d& v);
  static OdGeMatrix3d rotation(double angle, const OdGeVector3d& axis,
                               const OdGePoint3d& center = OdGePoint3d::kOrigin);
  static OdGeMatrix3d scaling(double scale, const OdGePoint3d& center = OdGePoint3d::kOrigin);
  static OdGeMatrix3d scaling(const OdGeScale3d& scale, const OdGePoint3d& center = OdGePoint3d::kOrigin);
  static OdGeMatrix3d mirroring(const OdGePoint3d& planePoint, const OdGeVector3d& planeNormal);
  // From the object coordinate system of an entity with this normal (the arbitrary-axis
  // algorithm of the drawing formats) to world coordinates, and back.
  static OdGeMatrix3d planeToWorld(const OdGeVector3d& normal);
  static OdGeMatrix3d worldToPlane(const OdGeVector3d& normal);
  static OdGeMatrix3d alignCoordSys(const OdGePoint3d& fromOrigin, const OdGeVector3d& fromX,
                                    const OdGeVector3d& fromY, const OdGeVector3d& fromZ,
                                    const OdGePoint3d& toOrigin, const OdGeVector3d& toX,
                                    const OdGeVector3d& toY, const OdGeVector3d& toZ);

  OdGeMatrix3d& setToIdentity() { *this = OdGeMatrix3d(); return *this; }
  OdGeMatrix3d& setToProduct(const OdGeMatrix3d& a, const OdGeMatrix3d& b);
  // Puts m on the left, so m acts after the transform already held. If this matrix doubles x and m
  // adds 5 to it, x = 1 becomes 2 and then 7.
  OdGeMatrix3d& preMultBy(const OdGeMatrix3d& m) { return setToProduct(m, *this); }
  // Puts m on the right, so m acts before the transform already held. With the same doubling and
  // shift, x = 1 becomes 6 and then 12.
  OdGeMatrix3d& postMultBy(const OdGeMatrix3d& m) { return setToProduct(*this, m); }
  OdGeMatrix3d operator*(const OdGeMatrix3d& m) const { OdGeMatrix3d r; return r.setToProduct(*this, m); }
  OdGeMatrix3d& operator*=(const OdGeMatrix3d& m) { return postMultBy(m); }
  double det() const;
  OdGeMatrix3d inverse() const;  // raises OdError(eDegenerateGeometry) for a singular matrix
  bool inverse(OdGeMatrix3d& result, double tol) const;
  // The inverse is computed before it is assigned, so when a singular matrix raises the error this
  // one keeps its old entries.
  OdGeMatrix3d& invert() { return *this = inverse(); }
  OdGeMatrix3d transpose() const;
  OdGeMatrix3d& setCoordSystem(const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                               const OdGeVector3d& yAxis, const OdGeVector3d& zAxis);
  void getCoordSystem(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis, OdGeVector3d& zAxis) const;
  // The frame is read by columns: this takes the fourth, and the three axis getters take the
  // first, second and third. The axes come back as stored, with any scale still in their length.
  OdGePoint3d getCsOrigin() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
  OdGeVector3d getCsXAxis() const { return {entry[0][0], entry[1][0], entry[2][0]}; }
  OdGeVector3d getCsYAxis() const { return {entry[0][1], entry[1][1], entry[2][1]}; }
  OdGeVector3d getCsZAxis() const { return {entry[0][2], entry[1][2], entry[2][2]}; }
  OdGeMatrix3d& setTranslation(const OdGeVector3d& v);
  // Reads the same cells as getCsOrigin, but as a vector.
  OdGeVector3d translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
  double scale() const;  // the largest scale factor of the transform
  bool isUniScaledOrtho(const OdGeTol& tol = OdGeContext::gTol) const;
  // Compares exactly, without a tolerance: a bottom-row entry of 1e-12 left by rounding already
  // counts as perspective.
  bool isPerspective() const { return entry[3][0] != 0 || entry[3][1] != 0 || entry[3][2] != 0 || entry[3][3] != 1; }
  bool isEqualTo(const OdGeMatrix3d& m, const OdGeTol& tol = OdGeContext::gTol) const;
  // The 2D part of a transform that keeps the XY plane (drops Z).
  OdGeMatrix2d convertToLocal2d() const;
  double operator()(unsigned r, unsigned c) const { return entry[r][c]; }
  double& operator()(unsigned r, unsigned c) { return entry[r][c]; }
};

// The point is copied first because transformBy changes its object in place.
inline OdGePoint3d operator*(const OdGeMatrix3d& m, const OdGePoint3d& p) { return OdGePoint3d(p).transformBy(m); }
inline OdGeVector3d operator*(const OdGeMatrix3d& m, const OdGeVector3d& v) { return OdGeVector3d(v).transformBy(m); }
inline OdGePoint2d operator*(const OdGeMatrix2d& m, const OdGePoint2d& p) { return OdGePoint2d(p).transformBy(m); }
