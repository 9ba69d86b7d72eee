// The geometry simplifier: a conveyor end that turns every primitive into point lists. Curves,
// polylines with bulges and widths, meshes, shells, NURBS curves, text and shapes are broken
// into polylines (polylineOut) and filled polygons (polygonOut) within the deviation in force.
// A device derives from it, overrides what it draws itself and calls back for the rest.
#pragma once

#include "kit/gi/GiConveyor.h"

class OdGiGeometrySimplifier : public OdGiConveyorGeometry {
 public:
  OdGiGeometrySimplifier();

  void setDrawContext(OdGiConveyorContext* pDrawCtx) { m_pDrawCtx = pDrawCtx; }
  OdGiConveyorContext* drawContext() const { return m_pDrawCtx; }

  // Five deviations, one per OdGiDeviationType, used when no deviation object is set.
  void setDeviation(const OdGeDoubleArray& deviations);
  // A deviation object asked for every tessellation (null: the five values above).
  void setDeviation(const OdGiDeviation* pDeviation) { m_pDeviation = pDeviation; }
  double deviation(const OdGiDeviationType type, const OdGePoint3d& pt) const;

  // The outputs a device overrides: a point list, and a closed filled polygon (its first point
  // not repeated).
  virtual void polylineOut(OdInt32 numPoints, const OdGePoint3d* vertexList);
  virtual void polygonOut(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr);

  void plineProc(const OdGiPolyline& polyline, const OdGeMatrix3d* pXfm = nullptr, OdUInt32 fromIndex = 0,
                 OdUInt32 numSegs = 0) override;
  void polylineProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr,
                    const OdGeVector3d* pExtrusion = nullptr, OdGsMarker baseSubEntMarker = -1) override;
  void polygonProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr,
                   const OdGeVector3d* pExtrusion = nullptr) override;
  // A wide polyline's segment: always a filled polygon.
  void filledAreaProc(OdInt32 numPoints, const OdGePoint3d* vertexList) override { polygonOut(numPoints, vertexList); }
  // Construction lines and rays are not drawn by the simplifier: they have no end.
  void xlineProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint) override {}
  void rayProc(const OdGePoint3d& basePoint, const OdGePoint3d& throughPoint) override {}
  void meshProc(OdInt32 numRows, OdInt32 numColumns, const OdGePoint3d* vertexList,
                const OdGiEdgeData* pEdgeData = nullptr, const OdGiFaceData* pFaceData = nullptr,
                const OdGiVertexData* pVertexData = nullptr) override;
  void shellProc(OdInt32 numVertices, const OdGePoint3d* vertexList, OdInt32 faceListSize, const OdInt32* faceList,
                 const OdGiEdgeData* pEdgeData = nullptr, const OdGiFaceData* pFaceData = nullptr,
                 const OdGiVertexData* pVertexData = nullptr) override;
  void circleProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                  const OdGeVector3d* pExtrusion = nullptr) override;
  void circleProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint, const OdGePoint3d& thirdPoint,
                  const OdGeVector3d* pExtrusion = nullptr) override;
  void circularArcProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                       const OdGeVector3d& startVector, double sweepAngle, OdGiArcType arcType = kOdGiArcSimple,
                       const OdGeVector3d* pExtrusion = nullptr) override;
  void circularArcProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint, const OdGePoint3d& thirdPoint,
                       OdGiArcType arcType = kOdGiArcSimple, const OdGeVector3d* pExtrusion = nullptr) override;
  // Draws the text with its style's fonts: strokes of shape fonts, filled TrueType glyphs.
  void textProc(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                const OdChar* msg, OdInt32 numChars, bool raw, const OdGiTextStyle* pTextStyle,
                const OdGeVector3d* pExtrusion = nullptr) override;
  void shapeProc(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                 int shapeNumber, const OdGiTextStyle* pTextStyle, const OdGeVector3d* pExtrusion = nullptr) override;
  void nurbsProc(const OdGeNurbCurve3d& nurbsCurve) override;
  void ellipArcProc(const OdGeEllipArc3d& ellipArc, const OdGePoint3d* endPointOverrides = nullptr,
                    OdGiArcType arcType = kOdGiArcSimple, const OdGeVector3d* pExtrusion = nullptr) override;
  // Images are not broken into points: the simplifier draws nothing for them.
  void rasterImageProc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                       const OdGiRasterImage* pImage, const OdGePoint2d* uvBoundary, OdUInt32 numBoundPts,
                       bool transparency = false, double brightness = 50.0, double contrast = 50.0,
                       double fade = 0.0) override {}
  void metafileProc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                    const OdGiMetafile* pMetafile, bool dcAligned = true, bool allowClipping = false) override {}
  void polypointProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdCmEntityColor* pColors,
                     const OdCmTransparency* pTransparency, const OdGeVector3d* pNormals,
                     const OdGeVector3d* pExtrusions, const OdGsMarker* pSubEntMarkers, OdInt32 nPointSize) override;
  void rowOfDotsProc(OdInt32 numPoints, const OdGePoint3d& startPoint, const OdGeVector3d& dirToNextPoint) override;
  void edgeProc(const OdGiEdge2dArray& edges, const OdGeMatrix3d* pXform = nullptr) override;

  // Whether closed areas are filled now (the effective fill type and the drawing's fill mode).
  bool fillModeOn() const;

 protected:
  // Polygon output of one face with holes: the holes are joined to the outer contour by
  // zero-width bridges, so any fill rule fills exactly the face.
  void faceOut(const OdArray<OdGePoint3dArray>& loops, const OdGeVector3d* pNormal);
  // Number of segments for an arc of the given radius and sweep.
  int arcSegments(double radius, double sweep, const OdGePoint3d& center) const;

 private:
  void strokeText(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                  const OdChar* msg, OdInt32 numChars, bool raw, const OdGiTextStyle& style);

  OdGiConveyorContext* m_pDrawCtx = nullptr;
  const OdGiDeviation* m_pDeviation = nullptr;
  double m_deviations[5] = {0, 0, 0, 0, 0};
};
