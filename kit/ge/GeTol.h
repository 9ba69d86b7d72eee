// Tolerances of geometric comparisons.
#pragma once

// Carries a point and a vector tolerance as one value, with angle constants and scalar tests
// beside it. OdZero and OdEqual take a plain number, 1e-10 by default, and do not read
// OdGeContext::gTol, so changing gTol leaves them as they are.
class OdGeTol {
 public:
  explicit OdGeTol(double t = 1e-10) : m_equalPoint(t), m_equalVector(t) {}
  OdGeTol(double equalPoint, double equalVector) : m_equalPoint(equalPoint), m_equalVector(equalVector) {}
  double equalPoint() const { return m_equalPoint; }
  double equalVector() const { return m_equalVector; }
  void setEqualPoint(double t) { m_equalPoint = t; }
  void setEqualVector(double t) { m_equalVector = t; }

 private:
  double m_equalPoint, m_equalVector;
};

struct OdGeContext {
  static OdGeTol gTol;  // the kit's default point and vector tolerance: 1e-10
  static OdGeTol gZeroTol;
};

constexpr double OdaPI = 3.14159265358979323846;
constexpr double Oda2PI = 2 * OdaPI;
constexpr double OdaPI2 = OdaPI / 2;
// Both bounds are exclusive: x equal to tol does not count as zero, and with tol 0 even 0.0 fails.
inline bool OdZero(double x, double tol = 1e-10) { return x > -tol && x < tol; }
inline bool OdEqual(double a, double b, double tol = 1e-10) { return OdZero(a - b, tol); }
inline double OdaToRadian(double deg) { return deg * OdaPI / 180.0; }
inline double OdaToDegree(double rad) { return rad * 180.0 / OdaPI; }
