// Stages of the vectorizer's conveyor: each takes primitives, does its work and hands them to
// the next stage. A transform stage (block transforms, the view's output transform), a clipping
// stage (viewport outlines, clip boundaries) and a line-type stage (dashes, and the shapes and
// texts of complex line types).
#pragma once

#include "kit/gi/GiConveyor.h"

class OdTextBoxMemo;

// A stage that hands every primitive on unchanged.
class OdGiConveyorNode : public OdGiConveyorGeometry {
 public:
  void setNext(OdGiConveyorGeometry* next) { m_next = next; }
  OdGiConveyorGeometry* next() const { return m_next; }
  // Tessellation accuracy of the stage (world units); stages that break curves use it.
  void setDeviation(const OdGiDeviation* d) { m_pDeviation = d; }
  double stageDeviation(const OdGePoint3d& p, double size) const;

  void plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* pXfm = nullptr, OdUInt32 fromIndex = 0,
                 OdUInt32 numSegs = 0) override {
    m_next->plineProc(pl, pXfm, fromIndex, numSegs);
  }
  void polylineProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal = nullptr,
                    const OdGeVector3d* pExtrusion = nullptr, OdGsMarker marker = -1) override {
    m_next->polylineProc(n, pts, pNormal, pExtrusion, marker);
  }
  void polygonProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal = nullptr,
                   const OdGeVector3d* pExtrusion = nullptr) override {
    m_next->polygonProc(n, pts, pNormal, pExtrusion);
  }
  void filledAreaProc(OdInt32 n, const OdGePoint3d* pts) override { m_next->filledAreaProc(n, pts); }
  void xlineProc(const OdGePoint3d& a, const OdGePoint3d& b) override { m_next->xlineProc(a, b); }
  void rayProc(const OdGePoint3d& a, const OdGePoint3d& b) override { m_next->rayProc(a, b); }
  void meshProc(OdInt32 rows, OdInt32 cols, const OdGePoint3d* v, const OdGiEdgeData* e = nullptr,
                const OdGiFaceData* f = nullptr, const OdGiVertexData* vd = nullptr) override {
    m_next->meshProc(rows, cols, v, e, f, vd);
  }
  void shellProc(OdInt32 nv, const OdGePoint3d* v, OdInt32 fls, const OdInt32* fl, const OdGiEdgeData* e = nullptr,
                 const OdGiFaceData* f = nullptr, const OdGiVertexData* vd = nullptr) override {
    m_next->shellProc(nv, v, fls, fl, e, f, vd);
  }
  void circleProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d* ext = nullptr) override {
    m_next->circleProc(c, r, n, ext);
  }
  void circleProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                  const OdGeVector3d* ext = nullptr) override {
    m_next->circleProc(p1, p2, p3, ext);
  }
  void circularArcProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& sv, double sweep,
                       OdGiArcType t = kOdGiArcSimple, const OdGeVector3d* ext = nullptr) override {
    m_next->circularArcProc(c, r, n, sv, sweep, t, ext);
  }
  void circularArcProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                       OdGiArcType t = kOdGiArcSimple, const OdGeVector3d* ext = nullptr) override {
    m_next->circularArcProc(p1, p2, p3, t, ext);
  }
  void textProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, const OdChar* msg,
                OdInt32 n, bool raw, const OdGiTextStyle* st, const OdGeVector3d* ext = nullptr) override {
    m_next->textProc(pos, dir, up, msg, n, raw, st, ext);
  }
  void textProc2(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, const OdChar* msg,
                 OdInt32 n, bool raw, const OdGiTextStyle* st, const OdGeVector3d* ext = nullptr,
                 const OdGeExtents3d* box = nullptr) override {
    m_next->textProc2(pos, dir, up, msg, n, raw, st, ext, box);
  }
  void shapeProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, int num,
                 const OdGiTextStyle* st, const OdGeVector3d* ext = nullptr) override {
    m_next->shapeProc(pos, dir, up, num, st, ext);
  }
  void nurbsProc(const OdGeNurbCurve3d& c) override { m_next->nurbsProc(c); }
  void ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* ends = nullptr, OdGiArcType t = kOdGiArcSimple,
                    const OdGeVector3d* ext = nullptr) override {
    m_next->ellipArcProc(e, ends, t, ext);
  }
  void rasterImageProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v, const OdGiRasterImage* img,
                       const OdGePoint2d* b, OdUInt32 nb, bool tr = false, double br = 50.0, double co = 50.0,
                       double fa = 0.0) override {
    m_next->rasterImageProc(o, u, v, img, b, nb, tr, br, co, fa);
  }
  void metafileProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v, const OdGiMetafile* m,
                    bool dc = true, bool clip = false) override {
    m_next->metafileProc(o, u, v, m, dc, clip);
  }
  void setExtentsProc(const OdGePoint3d* pts, bool t = true) override { m_next->setExtentsProc(pts, t); }
  void polypointProc(OdInt32 n, const OdGePoint3d* v, const OdCmEntityColor* c, const OdCmTransparency* tr,
                     const OdGeVector3d* nr, const OdGeVector3d* ex, const OdGsMarker* mk, OdInt32 ps) override {
    m_next->polypointProc(n, v, c, tr, nr, ex, mk, ps);
  }
  void rowOfDotsProc(OdInt32 n, const OdGePoint3d& s, const OdGeVector3d& d) override { m_next->rowOfDotsProc(n, s, d); }
  void edgeProc(const OdGiEdge2dArray& e, const OdGeMatrix3d* x = nullptr) override { m_next->edgeProc(e, x); }

 protected:
  OdGiConveyorGeometry* m_next = nullptr;
  const OdGiDeviation* m_pDeviation = nullptr;
};

// The curve calls of the conveyor, for the stages that work on curves themselves.
#define ODGI_NODE_CURVE_PROCS                                                                                         \
  void plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* pXfm = nullptr, OdUInt32 fromIndex = 0,                  \
                 OdUInt32 numSegs = 0) override;                                                                      \
  void polylineProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal = nullptr,                         \
                    const OdGeVector3d* pExtrusion = nullptr, OdGsMarker marker = -1) override;                       \
  void polygonProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal = nullptr,                          \
                   const OdGeVector3d* pExtrusion = nullptr) override;                                                \
  void circleProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d* ext = nullptr) override; \
  void circleProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,                                \
                  const OdGeVector3d* ext = nullptr) override;                                                        \
  void circularArcProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& sv, double sweep,   \
                       OdGiArcType t = kOdGiArcSimple, const OdGeVector3d* ext = nullptr) override;                   \
  void circularArcProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,                           \
                       OdGiArcType t = kOdGiArcSimple, const OdGeVector3d* ext = nullptr) override;                   \
  void nurbsProc(const OdGeNurbCurve3d& c) override;                                                                  \
  void ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* ends = nullptr, OdGiArcType t = kOdGiArcSimple,       \
                    const OdGeVector3d* ext = nullptr) override;

// The other calls that the transform and clip stages both handle themselves.
#define ODGI_NODE_OTHER_PROCS                                                                                          \
  void xlineProc(const OdGePoint3d& a, const OdGePoint3d& b) override;                                                 \
  void rayProc(const OdGePoint3d& a, const OdGePoint3d& b) override;                                                   \
  void meshProc(OdInt32 rows, OdInt32 cols, const OdGePoint3d* v, const OdGiEdgeData* e = nullptr,                     \
                const OdGiFaceData* f = nullptr, const OdGiVertexData* vd = nullptr) override;                         \
  void shellProc(OdInt32 nv, const OdGePoint3d* v, OdInt32 fls, const OdInt32* fl, const OdGiEdgeData* e = nullptr,    \
                 const OdGiFaceData* f = nullptr, const OdGiVertexData* vd = nullptr) override;                        \
  void textProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, const OdChar* msg,            \
                OdInt32 n, bool raw, const OdGiTextStyle* st, const OdGeVector3d* ext = nullptr) override;             \
  void shapeProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, int num,                     \
                 const OdGiTextStyle* st, const OdGeVector3d* ext = nullptr) override;                                 \
  void rasterImageProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v, const OdGiRasterImage* img, \
                       const OdGePoint2d* b, OdUInt32 nb, bool tr = false, double br = 50.0, double co = 50.0,         \
                       double fa = 0.0) override;                                                                      \
  void polypointProc(OdInt32 n, const OdGePoint3d* v, const OdCmEntityColor* c, const OdCmTransparency* tr,            \
                     const OdGeVector3d* nr, const OdGeVector3d* ex, const OdGsMarker* mk, OdInt32 ps) override;       \
  void rowOfDotsProc(OdInt32 n, const OdGePoint3d& s, const OdGeVector3d& d) override;                                 \
  void edgeProc(const OdGiEdge2dArray& e, const OdGeMatrix3d* x = nullptr) override;

// Applies an affine transform. Circles and arcs stay circles under similarity transforms
// (rotation, uniform scale, mirroring: a mirrored circle's normal turns over) and become
// ellipses under the others.
// The unit normal of a plane, the x axis of its arbitrary-axis frame and that axis made unit, for
// the normal asked for last (compared as bits): the circles of a drawing mostly share their plane.
class OdGiNormalFrameMemo {
 public:
  // The normal made unit (the z axis for a zero one).
  const OdGeVector3d& unitNormal(const OdGeVector3d& n) { return of(n).m_unit; }
  // unitNormal(n).perpVector(), and that made unit.
  const OdGeVector3d& perp(const OdGeVector3d& n) { return of(n).m_perp; }
  const OdGeVector3d& unitPerp(const OdGeVector3d& n) { return of(n).m_unitPerp; }

 private:
  OdGiNormalFrameMemo& of(const OdGeVector3d& n);
  bool m_known = false;
  OdGeVector3d m_in, m_unit, m_perp, m_unitPerp;
};

class OdGiXformNode : public OdGiConveyorNode {
 public:
  void setTransform(const OdGeMatrix3d& m);
  const OdGeMatrix3d& transform() const { return m_xfm; }

  ODGI_NODE_CURVE_PROCS
  ODGI_NODE_OTHER_PROCS
  void filledAreaProc(OdInt32 n, const OdGePoint3d* pts) override;
  void textProc2(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, const OdChar* msg,
                 OdInt32 n, bool raw, const OdGiTextStyle* st, const OdGeVector3d* ext = nullptr,
                 const OdGeExtents3d* box = nullptr) override;
  void metafileProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v, const OdGiMetafile* m,
                    bool dc = true, bool clip = false) override;
  void setExtentsProc(const OdGePoint3d* pts, bool t = true) override;

  // The normal of a plane after the transform (keeps the handedness: mirrored planes turn over).
  OdGeVector3d xformNormal(const OdGeVector3d& n) const;

 private:
  const OdGePoint3d* xformPoints(OdInt32 n, const OdGePoint3d* pts);
  // The arbitrary-axis frame of a plane normal (remembered for the normal asked for last: it does
  // not depend on the transform).
  void axesOf(const OdGeVector3d& normal, OdGeVector3d& x, OdGeVector3d& y) const;
  // Whether the plane with this normal keeps circles as circles, and the length its x axis takes
  // under the transform (the scale of a circle's radius).
  struct CircleScale {
    bool keeps;
    double xLength;
  };
  CircleScale circleScale(const OdGeVector3d& normal) const;
  bool keepsCircles(const OdGeVector3d& normal) const { return circleScale(normal).keeps; }

  OdGeMatrix3d m_xfm;
  OdGePoint3dArray m_buf;
  // The last normal transformed and its result under m_xfm: the entities of a block share their
  // plane, so most calls ask for the normal just asked for (forgotten when the transform changes).
  mutable bool m_normalKnown = false;
  mutable OdGeVector3d m_normalIn, m_normalOut;
  // The same for the plane frame of the last normal (kept across transforms) and its circle scale
  // (forgotten when the transform changes); keys are compared as bits.
  mutable bool m_axesKnown = false;
  mutable OdGeVector3d m_axesIn, m_axesX, m_axesY;
  mutable bool m_scaleKnown = false;
  mutable OdGeVector3d m_scaleIn;
  mutable CircleScale m_scale{false, 0.0};
};

// One clip region in world coordinates: a polygon (two points: a rectangle) in a clip space.
struct OdGiClipRegion {
  OdGeMatrix3d toClip, fromClip;
  OdGePoint2dArray polygon;
  bool isRect = true;
  bool isConvex = true;
  OdGePoint2d rmin, rmax;  // the rectangle, or the polygon's box
  bool clipFront = false, clipBack = false;
  double front = 0, back = 0;
  // Builds a region from a clip boundary; worldToModel maps world coordinates to the space the
  // boundary was given in. False when the boundary has no area.
  bool set(const OdGiClipBoundary& b, const OdGeMatrix3d& worldToModel);
  bool inside(const OdGePoint3d& clipPt) const;
};

// Clips primitives to every region in force (their intersection).
class OdGiClipNode : public OdGiConveyorNode {
 public:
  void pushRegion(const OdGiClipRegion& r) { m_regions.append(r); }
  void popRegion() { if (!m_regions.isEmpty()) m_regions.removeLast(); }
  bool isEmpty() const { return m_regions.isEmpty(); }
  unsigned numRegions() const { return m_regions.size(); }
  void setFillQuery(const OdGiConveyorContext* ctx) { m_ctx = ctx; }
  // While on (a paper-space viewport's view), a text across a region's edge is drawn as the
  // visible part of its glyphs; otherwise it is kept whole unless it lies wholly outside.
  void setCutsText(bool on) { m_cutsText = on; }
  // Text boxes measured before, looked up before a text is laid out for its box (null: none).
  void setTextBoxMemo(const OdTextBoxMemo* memo) { m_textBoxes = memo; }

  ODGI_NODE_CURVE_PROCS
  ODGI_NODE_OTHER_PROCS
  void filledAreaProc(OdInt32 n, const OdGePoint3d* pts) override;

 private:
  enum Where { kInside, kOutside, kCrossing };
  Where classify(const OdGePoint3d* pts, unsigned n) const;
  Where classifyBox(const OdGeExtents3d& worldBox) const;
  static Where classifyIn(const OdGiClipRegion& r, const OdGePoint3d* pts, unsigned n);
  static Where classifyBoxIn(const OdGiClipRegion& r, const OdGeExtents3d& worldBox);
  // Where the full ellipse c + u cos t + v sin t (world) lies, from the curve itself.
  Where classifyEllipse(const OdGePoint3d& c, const OdGeVector3d& u, const OdGeVector3d& v) const;
  // Clips an open chain (closed chains repeat their first point) and hands on the pieces.
  void clipChain(const OdGePoint3d* pts, unsigned n, const OdGeVector3d* pNormal);
  // Clips the circular arc c + r (sv cos t + (nn x sv) sin t), t in [0, sweep], and hands on the
  // parts inside as arcs of the same circle.
  void clipArc(const OdGePoint3d& c, double r, const OdGeVector3d& nn, const OdGeVector3d& sv, double sweep,
               bool wholeCircle, const OdGeVector3d* ext);
  bool insideAll(const OdGePoint3d& world) const;
  // Clips a filled polygon; an area (a wide segment) is handed on as one.
  void clipFilled(const OdGePoint3d* pts, unsigned n, const OdGeVector3d* pNormal, bool area = false);
  bool fillOn() const;

  OdArray<OdGiClipRegion> m_regions;
  OdGiNormalFrameMemo m_circleFrame;
  const OdGiConveyorContext* m_ctx = nullptr;
  bool m_cutsText = false;
  const OdTextBoxMemo* m_textBoxes = nullptr;
};

// Applies a line type pattern to curves: dashes as pieces of the curve (arcs stay arcs), and the
// shapes and texts of complex line types at their dashes.
class OdGiLinetyperNode : public OdGiConveyorNode {
 public:
  // The pattern in force and its scale (entity scale x LTSCALE x model scale); null: solid.
  void setLinetype(const OdGiLinetype* pattern, double scale, OdGiContext* ctx);
  const OdGiLinetype* linetype() const { return m_pattern; }
  void setFillQuery(const OdGiConveyorContext* ctx) { m_ctx = ctx; }

  ODGI_NODE_CURVE_PROCS

 private:
  // A curve being dashed: length, point and direction at a distance along it, and the piece
  // between two distances handed on.
  struct Walker {
    virtual ~Walker() = default;
    virtual double length() const = 0;
    virtual void at(double s, OdGePoint3d& p, OdGeVector3d& dir) const = 0;
    virtual void emit(double s0, double s1) = 0;
  };
  // Runs the pattern along a walker from distance 0; false when the curve is too short for one
  // pattern (then it is drawn solid by the caller).
  bool dash(Walker& w, const OdGeVector3d& normal, bool restartAllowedShort = true);
  void dashChain(const OdGePoint3d* pts, unsigned n, const OdGeVector3d* pNormal, bool perSegment);
  void emitShapeOrText(const OdGiLinetypeDash& d, const OdGePoint3d& p, const OdGeVector3d& dir,
                       const OdGeVector3d& normal);
  bool fillOn() const;

  const OdGiLinetype* m_pattern = nullptr;
  double m_scale = 1.0;
  OdGiContext* m_giCtx = nullptr;
  const OdGiConveyorContext* m_ctx = nullptr;
};
