// A device that records the primitives it receives, with the traits in force for each. Tests
// assert on the list; in simplifying mode every primitive is first broken into point lists.
#pragma once

#include <vector>

#include "kit/gs/GiGeometrySimplifier.h"
#include "kit/gs/GsBaseVectorize.h"

struct OdGsRecordedPrimitive {
  enum Kind {
    kPolyline, kPolygon, kPline, kCircle, kArc, kEllipse, kNurbs, kText, kShape, kXline, kRay, kMesh, kShell,
    kImage, kMetafile, kPoints, kEdges, kTraitsChanged,
  };
  Kind kind = kPolyline;
  OdGePoint3dArray points;   // vertices; circle/arc/ellipse: centre, then start and end points
  OdGeVector3d normal;       // plane normal when the primitive has one
  OdGeVector3d u, v;         // text: direction and up; image: pixel steps; ellipse: major and minor axes
  double radius = 0, sweep = 0, minorRadius = 0, startAngle = 0;
  OdString text;             // text, or the image's source file
  int number = 0;            // shape number; pline vertex count; image pixel width
  int number2 = 0;           // image pixel height; mesh rows
  bool filled = false;       // the simplifier's polygon output, or a shell/mesh drawn filled
  OdGePoint2dArray boundary; // image clip boundary in pixels
  const OdGiTextStyle* style = nullptr;  // valid only during the call
  double textHeight = 0, widthFactor = 1, oblique = 0;
  OdGiSubEntityTraitsData traits;        // effective traits at the time
  const OdGiDrawable* drawable = nullptr;
  OdUInt32 viewportId = 0;
};

class OdGsRecordingDevice : public OdGsBaseVectorizeDevice {
 public:
  static OdSmartPtr<OdGsRecordingDevice> createObject();

  const std::vector<OdGsRecordedPrimitive>& primitives() const { return m_records; }
  void clear() { m_records.clear(); }
  // Break every primitive into polylines and polygons (the simplifier's output) before recording.
  void setSimplify(bool simplify) { m_simplify = simplify; }
  // Record the traits-changed callback as a primitive of its own kind.
  void setRecordTraitsChanges(bool on) { m_recordTraits = on; }
  // The deviation the simplifier uses when simplifying (drawing units).
  void setSimplifierDeviation(double d);
  // Primitives of one kind.
  std::vector<const OdGsRecordedPrimitive*> ofKind(OdGsRecordedPrimitive::Kind kind) const;

  OdGsViewPtr createView(const OdGsClientViewInfo* pInfo = nullptr, bool enableLayerVisibilityPerView = false) override;
  OdGiConveyorGeometry* destGeometry() override { return &m_sink; }

 private:
  class Sink : public OdGiGeometrySimplifier {
   public:
    OdGsRecordingDevice* dev = nullptr;
    OdUInt32 viewportId = 0;
    OdGsRecordedPrimitive& rec(OdGsRecordedPrimitive::Kind k);

    void polylineOut(OdInt32 n, const OdGePoint3d* pts) override;
    void polygonOut(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal = nullptr) override;
    void plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* pXfm, OdUInt32 fromIndex, OdUInt32 numSegs) override;
    void polylineProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal, const OdGeVector3d* pExtrusion,
                      OdGsMarker marker) override;
    void polygonProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                     const OdGeVector3d* pExtrusion) override;
    void xlineProc(const OdGePoint3d& a, const OdGePoint3d& b) override;
    void rayProc(const OdGePoint3d& a, const OdGePoint3d& b) override;
    void meshProc(OdInt32 rows, OdInt32 cols, const OdGePoint3d* v, const OdGiEdgeData* e, const OdGiFaceData* f,
                  const OdGiVertexData* vd) override;
    void shellProc(OdInt32 nv, const OdGePoint3d* v, OdInt32 fls, const OdInt32* fl, const OdGiEdgeData* e,
                   const OdGiFaceData* f, const OdGiVertexData* vd) override;
    void circleProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d* ext) override;
    void circularArcProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& sv, double sweep,
                         OdGiArcType t, const OdGeVector3d* ext) override;
    void textProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, const OdChar* msg,
                  OdInt32 n, bool raw, const OdGiTextStyle* st, const OdGeVector3d* ext) override;
    void shapeProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, int num,
                   const OdGiTextStyle* st, const OdGeVector3d* ext) override;
    void nurbsProc(const OdGeNurbCurve3d& c) override;
    void ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* ends, OdGiArcType t,
                      const OdGeVector3d* ext) override;
    void rasterImageProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v,
                         const OdGiRasterImage* img, const OdGePoint2d* b, OdUInt32 nb, bool tr, double br, double co,
                         double fa) override;
    void metafileProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v, const OdGiMetafile* m,
                      bool dc, bool clip) override;
    void polypointProc(OdInt32 n, const OdGePoint3d* v, const OdCmEntityColor* c, const OdCmTransparency* tr,
                       const OdGeVector3d* nr, const OdGeVector3d* ex, const OdGsMarker* mk, OdInt32 ps) override;
    void edgeProc(const OdGiEdge2dArray& edges, const OdGeMatrix3d* x) override;
  };
  class View;
  friend class View;

  std::vector<OdGsRecordedPrimitive> m_records;
  Sink m_sink;
  bool m_simplify = false, m_recordTraits = false;
  double m_deviation = 0;
};
