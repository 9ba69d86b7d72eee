// The geometry conveyor: the primitive calls that run from a drawable, through the vectorizer's
// transforms, line types and clipping, to the device's geometry sink.
#pragma once

#include "kit/gi/GiDraw.h"

// Vector metafile data (carried through; no device of the kit draws metafiles).
class OdGiMetafile : public OdRxObject {
 public:
  OdBinaryData data;
};

class OdGiConveyorGeometry {
 public:
  virtual ~OdGiConveyorGeometry() = default;

  virtual void plineProc(const OdGiPolyline& polyline, const OdGeMatrix3d* pXfm = nullptr, OdUInt32 fromIndex = 0,
                         OdUInt32 numSegs = 0) = 0;
  virtual void polylineProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr,
                            const OdGeVector3d* pExtrusion = nullptr, OdGsMarker baseSubEntMarker = -1) = 0;
  virtual void polygonProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr,
                           const OdGeVector3d* pExtrusion = nullptr) = 0;
  // A filled area that is part of a curve's own shape (a segment of a wide polyline, whole or cut
  // at a clip edge): it is filled whatever the fill mode says. Stages that do not know it take
  // it as a polygon.
  virtual void filledAreaProc(OdInt32 numPoints, const OdGePoint3d* vertexList) { polygonProc(numPoints, vertexList); }
  virtual void xlineProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint) = 0;
  virtual void rayProc(const OdGePoint3d& basePoint, const OdGePoint3d& throughPoint) = 0;
  virtual void meshProc(OdInt32 numRows, OdInt32 numColumns, const OdGePoint3d* vertexList,
                        const OdGiEdgeData* pEdgeData = nullptr, const OdGiFaceData* pFaceData = nullptr,
                        const OdGiVertexData* pVertexData = nullptr) = 0;
  virtual void shellProc(OdInt32 numVertices, const OdGePoint3d* vertexList, OdInt32 faceListSize,
                         const OdInt32* faceList, const OdGiEdgeData* pEdgeData = nullptr,
                         const OdGiFaceData* pFaceData = nullptr, const OdGiVertexData* pVertexData = nullptr) = 0;
  virtual void circleProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                          const OdGeVector3d* pExtrusion = nullptr) = 0;
  virtual void circleProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint,
                          const OdGePoint3d& thirdPoint, const OdGeVector3d* pExtrusion = nullptr) = 0;
  virtual void circularArcProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                               const OdGeVector3d& startVector, double sweepAngle,
                               OdGiArcType arcType = kOdGiArcSimple, const OdGeVector3d* pExtrusion = nullptr) = 0;
  virtual void circularArcProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint,
                               const OdGePoint3d& thirdPoint, OdGiArcType arcType = kOdGiArcSimple,
                               const OdGeVector3d* pExtrusion = nullptr) = 0;
  // One line of text: direction and upVector carry the width and the height in their lengths
  // (|upVector| is the nominal height, |direction| the height times the width factor).
  virtual void textProc(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                        const OdChar* msg, OdInt32 numChars, bool raw, const OdGiTextStyle* pTextStyle,
                        const OdGeVector3d* pExtrusion = nullptr) = 0;
  // The same with the text's box known beforehand; by default the plain form.
  virtual void textProc2(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                         const OdChar* msg, OdInt32 numChars, bool raw, const OdGiTextStyle* pTextStyle,
                         const OdGeVector3d* pExtrusion = nullptr, const OdGeExtents3d* extentsBox = nullptr) {
    textProc(position, direction, upVector, msg, numChars, raw, pTextStyle, pExtrusion);
  }
  virtual void shapeProc(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                         int shapeNumber, const OdGiTextStyle* pTextStyle, const OdGeVector3d* pExtrusion = nullptr) = 0;
  virtual void nurbsProc(const OdGeNurbCurve3d& nurbsCurve) = 0;
  virtual void ellipArcProc(const OdGeEllipArc3d& ellipArc, const OdGePoint3d* endPointOverrides = nullptr,
                            OdGiArcType arcType = kOdGiArcSimple, const OdGeVector3d* pExtrusion = nullptr) = 0;
  // u and v: one pixel's step along the image's rows and columns; uvBoundary in pixels.
  virtual void rasterImageProc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                               const OdGiRasterImage* pImage, const OdGePoint2d* uvBoundary, OdUInt32 numBoundPts,
                               bool transparency = false, double brightness = 50.0, double contrast = 50.0,
                               double fade = 0.0) = 0;
  virtual void metafileProc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                            const OdGiMetafile* pMetafile, bool dcAligned = true, bool allowClipping = false) = 0;
  virtual void setExtentsProc(const OdGePoint3d* points, bool bTransform = true) {}
  virtual void polypointProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdCmEntityColor* pColors,
                             const OdCmTransparency* pTransparency, const OdGeVector3d* pNormals,
                             const OdGeVector3d* pExtrusions, const OdGsMarker* pSubEntMarkers,
                             OdInt32 nPointSize) = 0;
  virtual void rowOfDotsProc(OdInt32 numPoints, const OdGePoint3d& startPoint, const OdGeVector3d& dirToNextPoint) = 0;
  virtual void edgeProc(const OdGiEdge2dArray& edges, const OdGeMatrix3d* pXform = nullptr) = 0;
};

// What a conveyor node may ask of the vectorizer that drives it.
class OdGiConveyorContext {
 public:
  virtual ~OdGiConveyorContext() = default;
  virtual OdGiContext& giContext() const = 0;
  virtual OdGiSubEntityTraits& subEntityTraits() const = 0;
  // The traits in force for the primitive now passing: by layer and by block resolved.
  virtual const OdGiSubEntityTraitsData& effectiveTraits() const = 0;
  virtual void onTraitsModified() = 0;
  virtual const OdGiDrawable* currentDrawable() const = 0;
  virtual const OdGiViewport* giViewport() const = 0;
};

// The output end of a vectorizer: where its primitives go.
class OdGiConveyorOutput {
 public:
  virtual ~OdGiConveyorOutput() = default;
  virtual void setDestGeometry(OdGiConveyorGeometry& destGeometry) = 0;
  virtual OdGiConveyorGeometry& destGeometry() const = 0;
};
