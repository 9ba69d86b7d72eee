// The geometry a drawable draws with: curves, polylines, polygons, meshes and shells, text,
// images, plus the model transform and clip boundary stacks and nested drawables.
#pragma once

#include "kit/ge/GeCurve3d.h"
#include "kit/gi/GiClipBoundary.h"
#include "kit/gi/GiPolyline.h"
#include "kit/gi/GiRasterImage.h"
#include "kit/gi/GiTextStyle.h"

class OdGiDrawable;
class OdGeCurve2d;
using OdGiEdge2dArray = OdArray<OdGeCurve2d*>;

class OdGiGeometry {
 public:
  virtual ~OdGiGeometry() = default;

  virtual void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) = 0;
  virtual void circle(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint,
                      const OdGePoint3d& thirdPoint) = 0;
  // An arc from center + startVector * radius, turning sweepAngle counter-clockwise about normal.
  virtual void circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                           const OdGeVector3d& startVector, double sweepAngle,
                           OdGiArcType arcType = kOdGiArcSimple) = 0;
  virtual void circularArc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint,
                           const OdGePoint3d& thirdPoint, OdGiArcType arcType = kOdGiArcSimple) = 0;
  virtual void polyline(OdInt32 numVertices, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr,
                        OdGsMarker baseSubEntMarker = -1) = 0;
  virtual void polygon(OdInt32 numVertices, const OdGePoint3d* vertexList) = 0;
  virtual void polygon(OdInt32 numVertices, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal) {
    polygon(numVertices, vertexList);
  }
  virtual void pline(const OdGiPolyline& polyline, OdUInt32 fromIndex = 0, OdUInt32 numSegs = 0) = 0;
  virtual void shape(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
                     int shapeNumber, const OdGiTextStyle* pTextStyle) = 0;
  // Text with the default style: height, width factor and oblique angle given.
  virtual void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
                    double height, double width, double oblique, const OdString& msg) = 0;
  // Text in a style: its height, width factor and oblique angle come from the style. length -1
  // means up to the terminating zero; raw text keeps %% codes as they are.
  virtual void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
                    const OdChar* msg, OdInt32 length, bool raw, const OdGiTextStyle* pTextStyle) = 0;
  virtual void xline(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint) = 0;
  virtual void ray(const OdGePoint3d& basePoint, const OdGePoint3d& throughPoint) = 0;
  virtual void nurbs(const OdGeNurbCurve3d& nurbsCurve) = 0;
  virtual void ellipArc(const OdGeEllipArc3d& ellipArc, const OdGePoint3d* endPointOverrides = nullptr,
                        OdGiArcType arcType = kOdGiArcSimple) = 0;
  virtual void mesh(OdInt32 numRows, OdInt32 numColumns, const OdGePoint3d* vertexList,
                    const OdGiEdgeData* pEdgeData = nullptr, const OdGiFaceData* pFaceData = nullptr,
                    const OdGiVertexData* pVertexData = nullptr) = 0;
  // faceList: for each face its vertex count n then n vertex indexes; a negative count is a
  // hole in the face before it.
  virtual void shell(OdInt32 numVertices, const OdGePoint3d* vertexList, OdInt32 faceListSize,
                     const OdInt32* faceList, const OdGiEdgeData* pEdgeData = nullptr,
                     const OdGiFaceData* pFaceData = nullptr, const OdGiVertexData* pVertexData = nullptr) = 0;
  virtual void worldLine(const OdGePoint3d points[2]) = 0;
  // Edges of a 2D region (hatch boundaries) in the XY plane of the model transform.
  virtual void edge(const OdGiEdge2dArray& edges) = 0;
  virtual void polypoint(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdCmEntityColor* pColors = nullptr,
                         const OdGeVector3d* pNormals = nullptr, const OdGsMarker* pSubEntMarkers = nullptr) = 0;
  virtual void rowOfDots(OdInt32 numPoints, const OdGePoint3d& startPoint, const OdGeVector3d& dirToNextPoint) = 0;
  // An image whose lower left corner lies at origin, with one pixel's step along its rows (u)
  // and columns (v), clipped to the boundary given in pixels from the image's top left corner
  // with y downwards (none: not clipped; two points: the corners of a rectangle).
  virtual void rasterImageDc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                             const OdGiRasterImage* pImage, const OdGePoint2d* uvBoundary, OdUInt32 numBoundPts,
                             bool transparency = false, double brightness = 50.0, double contrast = 50.0,
                             double fade = 0.0) = 0;

  virtual void setExtents(const OdGePoint3d* newExtents) = 0;
  virtual void pushClipBoundary(OdGiClipBoundary* pBoundary) = 0;
  virtual void popClipBoundary() = 0;
  virtual void draw(const OdGiDrawable* pDrawable) = 0;

  virtual void pushModelTransform(const OdGeVector3d& normal) = 0;
  virtual void pushModelTransform(const OdGeMatrix3d& xMat) = 0;
  virtual void popModelTransform() = 0;
  virtual OdGeMatrix3d getModelToWorldTransform() const = 0;
  virtual OdGeMatrix3d getWorldToModelTransform() const = 0;
};

class OdGiWorldGeometry : public OdGiGeometry {
 public:
  // Sets the drawable's extents (two corners) and skips its geometry for extents queries.
  void setExtents(const OdGePoint3d* newExtents) override = 0;
};

class OdGiViewportGeometry : public OdGiGeometry {
 public:
  // Polylines and polygons given in eye or device coordinates.
  virtual void polylineEye(OdUInt32 numVertices, const OdGePoint3d* vertexList) = 0;
  virtual void polygonEye(OdUInt32 numVertices, const OdGePoint3d* vertexList) = 0;
  virtual void polylineDc(OdUInt32 numVertices, const OdGePoint3d* vertexList) = 0;
  virtual void polygonDc(OdUInt32 numVertices, const OdGePoint3d* vertexList) = 0;
};
