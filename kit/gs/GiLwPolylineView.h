// A light-weight polyline seen through the conveyor's polyline interface: the one view both its
// drawing and the extents collector's direct hand-over give the conveyor, so both measure alike.
#pragma once

#include <algorithm>
#include <cmath>

#include "kit/db/DbPolyline.h"
#include "kit/gi/GiPolyline.h"

class OdGiLwPolylineView : public OdGiPolyline {
 public:
  explicit OdGiLwPolylineView(const OdDbPolyline* p) : m_p(p) {}
  unsigned int numVerts() const override { return m_p->numVerts(); }
  bool isClosed() const override { return m_p->isClosed(); }
  OdGeVector3d normal() const override {
    const OdGeVector3d n = m_p->normal();
    return n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal();
  }
  double thickness() const override { return m_p->thickness(); }
  double elevation() const override { return m_p->elevation(); }
  double getConstantWidth() const override { return std::max(0.0, m_p->getConstantWidth()); }
  bool hasWidth() const override { return m_p->hasWidth(); }
  void getPointAt(unsigned int i, OdGePoint2d& p) const override { m_p->getPointAt(i, p); }
  void getBulgeAt(unsigned int i, double& b) const override {
    b = m_p->getBulgeAt(i);
    if (!std::isfinite(b)) b = 0;
  }
  void getWidthsAt(unsigned int i, double& s, double& e) const override { m_p->getWidthsAt(i, s, e); }
  bool hasPlinegen() const override { return m_p->hasPlinegen(); }

 private:
  const OdDbPolyline* m_p;
};
