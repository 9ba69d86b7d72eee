// A clip boundary: a polygon (two points mean a rectangle) in a clip space, with optional front
// and back clip planes. Points outside the polygon are clipped away.
#pragma once

#include "kit/gi/GiCommon.h"

struct OdGiClipBoundary {
  OdGeVector3d m_vNormal = OdGeVector3d::kZAxis;  // the normal of the clip planes
  OdGePoint3d m_ptPoint;                          // a point on the plane of the boundary
  OdGePoint2dArray m_Points;                      // the polygon in clip space
  OdGeMatrix3d m_xToClipSpace;                    // from the space being drawn to clip space
  OdGeMatrix3d m_xInverseBlockRefXForm;           // from clip space back to the block's space
  bool m_bClippingFront = false;
  bool m_bClippingBack = false;
  double m_dFrontClipZ = 0.0;  // front and back planes as distances along m_vNormal
  double m_dBackClipZ = 0.0;
  bool m_bDrawBoundary = false;
};
