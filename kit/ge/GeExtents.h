// Axis-aligned bounding boxes. An empty box has min (1e20, ...) and max (-1e20, ...); adding a
// point to an invalid box makes it that point.
#pragma once

#include <algorithm>

#include "kit/ge/GeMatrix.h"

class OdGeExtents2d {
 public:
  OdGeExtents2d() = default;
  OdGeExtents2d(const OdGePoint2d& minPt, const OdGePoint2d& maxPt) : m_min(minPt), m_max(maxPt) {}
  static const OdGeExtents2d kInvalid;

  const OdGePoint2d& minPoint() const { return m_min; }
  const OdGePoint2d& maxPoint() const { return m_max; }
  OdGePoint2d center() const { return {(m_min.x + m_max.x) / 2, (m_min.y + m_max.y) / 2}; }
  // Sets the corners as given, without ordering them.
  void set(const OdGePoint2d& minPt, const OdGePoint2d& maxPt) { m_min = minPt; m_max = maxPt; }
  void comparingSet(const OdGePoint2d& p1, const OdGePoint2d& p2);
  OdGeExtents2d& addPoint(const OdGePoint2d& p);
  OdGeExtents2d& addPoints(const OdGePoint2dArray& points);
  OdGeExtents2d& addExt(const OdGeExtents2d& e);
  bool isValidExtents() const { return m_max.x >= m_min.x && m_max.y >= m_min.y; }
  bool contains(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const;
  bool contains(const OdGeExtents2d& e, const OdGeTol& tol = OdGeContext::gTol) const;
  bool isDisjoint(const OdGeExtents2d& e, const OdGeTol& tol = OdGeContext::gTol) const;
  void expandBy(const OdGeVector2d& v);
  void transformBy(const OdGeMatrix2d& m);

 private:
  OdGePoint2d m_min{1e20, 1e20};
  OdGePoint2d m_max{-1e20, -1e20};
};

class OdGeExtents3d {
 public:
  OdGeExtents3d() = default;
  OdGeExtents3d(const OdGePoint3d& minPt, const OdGePoint3d& maxPt) : m_min(minPt), m_max(maxPt) {}
  static const OdGeExtents3d kInvalid;

  const OdGePoint3d& minPoint() const { return m_min; }
  const OdGePoint3d& maxPoint() const { return m_max; }
  OdGePoint3d center() const {
    return {(m_min.x + m_max.x) / 2, (m_min.y + m_max.y) / 2, (m_min.z + m_max.z) / 2};
  }
  void set(const OdGePoint3d& minPt, const OdGePoint3d& maxPt) { m_min = minPt; m_max = maxPt; }
  void comparingSet(const OdGePoint3d& p1, const OdGePoint3d& p2);
  // An invalid box starts again at the point. (Inline: boxes grow point by point in the extents
  // pass, millions of times.)
  OdGeExtents3d& addPoint(const OdGePoint3d& p) {
    if (!isValidExtents()) {
      m_min = m_max = p;
    } else {
      m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
      m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
    }
    return *this;
  }
  OdGeExtents3d& addPoints(const OdGePoint3dArray& points);
  OdGeExtents3d& addExt(const OdGeExtents3d& e);
  bool isValidExtents() const { return m_max.x >= m_min.x && m_max.y >= m_min.y && m_max.z >= m_min.z; }
  bool contains(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const;
  bool contains(const OdGeExtents3d& e, const OdGeTol& tol = OdGeContext::gTol) const;
  bool isDisjoint(const OdGeExtents3d& e, const OdGeTol& tol = OdGeContext::gTol) const;
  // Both corners equal within the tolerance (two empty boxes are equal).
  bool isEqualTo(const OdGeExtents3d& e, const OdGeTol& tol = OdGeContext::gTol) const {
    return m_min.isEqualTo(e.m_min, tol) && m_max.isEqualTo(e.m_max, tol);
  }
  void expandBy(const OdGeVector3d& v);
  // Transforms the eight corners and takes their box.
  void transformBy(const OdGeMatrix3d& m);
  OdGeExtents2d convert2d() const { return OdGeExtents2d(m_min.convert2d(), m_max.convert2d()); }

 private:
  OdGePoint3d m_min{1e20, 1e20, 1e20};
  OdGePoint3d m_max{-1e20, -1e20, -1e20};
};
