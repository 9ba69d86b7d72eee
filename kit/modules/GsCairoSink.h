// The cairo device's geometry sink: the end of the conveyor that turns primitives into cairo
// paths, fills, glyph runs and painted images on the device's context. Strokes that share their
// paint are gathered into one path and stroked together.
#pragma once

#include "kit/modules/GsCairoDevice.h"

class OdFont;

class OdGsCairoDevice::Sink : public OdGiGeometrySimplifier {
 public:
  explicit Sink(OdGsCairoDevice* device);

  // A new view: its transform from output coordinates to the surface and its view object.
  void beginView(OdGsCairoView* view, const OdGeMatrix3d& outputToSurface);
  void endView();
  // Strokes gathered so far are drawn (before anything else touches the context).
  void flush();
  void traitsChanged() { m_paintDirty = true; }
  // The extents of what is drawn from now on (surface coordinates) are gathered for a link.
  void beginLinkBox();
  bool endLinkBox(double& x0, double& y0, double& x1, double& y1);
  // The paint must be set again on the context (it changed).
  void contextChanged() { m_paintSet = false; }

  // ---- the simplifier's outputs ---------------------------------------------------------------
  void polylineOut(OdInt32 numPoints, const OdGePoint3d* vertexList) override;
  void polygonOut(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr) override;

  // ---- primitives drawn natively --------------------------------------------------------------
  void shellProc(OdInt32 numVertices, const OdGePoint3d* vertexList, OdInt32 faceListSize, const OdInt32* faceList,
                 const OdGiEdgeData* pEdgeData = nullptr, const OdGiFaceData* pFaceData = nullptr,
                 const OdGiVertexData* pVertexData = nullptr) override;
  void circleProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                  const OdGeVector3d* pExtrusion = nullptr) override;
  void circularArcProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                       const OdGeVector3d& startVector, double sweepAngle, OdGiArcType arcType = kOdGiArcSimple,
                       const OdGeVector3d* pExtrusion = nullptr) override;
  void ellipArcProc(const OdGeEllipArc3d& ellipArc, const OdGePoint3d* endPointOverrides = nullptr,
                    OdGiArcType arcType = kOdGiArcSimple, const OdGeVector3d* pExtrusion = nullptr) override;
  void textProc(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                const OdChar* msg, OdInt32 numChars, bool raw, const OdGiTextStyle* pTextStyle,
                const OdGeVector3d* pExtrusion = nullptr) override;
  void rasterImageProc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                       const OdGiRasterImage* pImage, const OdGePoint2d* uvBoundary, OdUInt32 numBoundPts,
                       bool transparency = false, double brightness = 50.0, double contrast = 50.0,
                       double fade = 0.0) override;
  // Construction lines and rays are cut at the surface's edges.
  void xlineProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint) override;
  void rayProc(const OdGePoint3d& basePoint, const OdGePoint3d& throughPoint) override;

 private:
  // A resolved paint: what the context's source and line width are set to.
  struct Paint {
    ODCOLORREF rgb = 0;
    double alpha = 1.0;
    double width = 0.0;
    bool operator==(const Paint& o) const { return rgb == o.rgb && alpha == o.alpha && width == o.width; }
  };
  // A box on the surface: x0, y0, x1, y1.
  struct Box {
    double v[4] = {0, 0, 0, 0};
    bool valid = false;
    void add(double x, double y);
    void add(const OdGePoint2d& p) { add(p.x, p.y); }
    void grow(double d);
  };
  // Prepares the context for a primitive that covers the box: its target, its paint, the link
  // box. False when nothing is to be drawn.
  bool prepare(Box box);
  Paint resolvePaint() const;
  double lineWidthFor(OdDb::LineWeight lw) const;
  void setSource(const Paint& p);
  OdGePoint2d toSurface(const OdGePoint3d& p) const;
  OdGeVector2d toSurface(const OdGeVector3d& v) const;
  // An ellipse arc c + u cos t + v sin t for t from start to start + sweep, in output coordinates,
  // as a cairo curve. False when it is edge-on (the caller draws it as points).
  // Draws it, stroked or filled. False when it is edge-on (the caller draws it as points).
  bool drawConic(const OdGePoint3d& c, const OdGeVector3d& u, const OdGeVector3d& v, double start, double sweep,
                 OdGiArcType arcType, bool fill);
  void fillCurrentPath(bool evenOdd);
  // A TrueType text drawn as text; false when it has to be drawn as geometry.
  bool drawTrueTypeText(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                        const OdChar* msg, OdInt32 numChars, bool raw, const OdGiTextStyle& style);
  void infiniteLine(const OdGePoint3d& a, const OdGePoint3d& b, bool bothWays);

  OdGsCairoDevice* m_dev;
  OdGsCairoView* m_view = nullptr;
  OdGeMatrix3d m_toSurface;
  double m_outputScale = 1.0;  // surface units per output unit
  class Deviation : public OdGiDeviation {
   public:
    const Sink* sink = nullptr;
    double deviation(const OdGiDeviationType, const OdGePoint3d&) const override;
  } m_deviation;

  Paint m_paint;
  bool m_paintSet = false, m_paintDirty = true;
  size_t m_pendingSegments = 0;
  std::vector<OdGePoint2d> m_points, m_clipped;
  // Cairo keeps coordinates as fixed-point numbers of limited range: what reaches it is cut to
  // a rectangle well around the surface, and what lies wholly outside the surface is left out.
  Box m_safe, m_visible;
  bool outside(const Box& b) const;
  bool inSafeRange(const Box& b) const;
  // Cuts a polyline (in m_points) to the safe rectangle: its pieces, each of two points or more.
  void clipPolyline(std::vector<std::vector<OdGePoint2d>>& pieces) const;
  // Cuts a closed polygon to the safe rectangle (Sutherland-Hodgman) into m_clipped.
  void clipPolygon(const std::vector<OdGePoint2d>& polygon);
  bool m_lineWeightsShown = true;
  OdDb::LineWeight m_defaultLineWeight = OdDb::kLnWt025;
  bool m_boxActive = false;
  Box m_linkBox;
};
