// Extents from drawing: a vectorizer whose geometry only grows a box. An entity's, a block's or
// a space's extents come from the same drawing code as their output. Construction lines and rays
// do not count (they have no end), and layer states are ignored.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "kit/gs/GiBaseVectorizer.h"

class OdTextBoxMemo;

class OdGiExtentsCollector : public OdGiBaseVectorizer {
 public:
  OdGiExtentsCollector();
  // The box of everything drawn so far, in world coordinates (invalid when nothing was drawn).
  const OdGeExtents3d& extents() const { return m_sink.box; }
  void reset() { m_sink.box = OdGeExtents3d(); }
  // Draws one drawable and returns the box of what it drew.
  OdGeExtents3d extentsOf(const OdGiDrawable* drawable);
  // A plain reference to a block whose nested contents are large, under a transform that maps
  // boxes onto boxes, adds its block's box (measured once per collector and reused for every
  // such reference) instead of drawing the block again; everything else is drawn.
  void draw(const OdGiDrawable* drawable) override;
  // With off, every entity goes through the vectorizer, lines and circles too (the check of
  // their direct hand-over; on by default).
  void setDirectEntities(bool on) { m_directEntities = on; }
  // Clip boundaries pushed are counted: while one is in force, everything is drawn.
  void pushClipBoundary(OdGiClipBoundary* boundary) override;
  void popClipBoundary() override;

  // The box a direct child of a measured drawable (an entity of a block) drew, as it drew it
  // inside its parent, and how deep the drawables it drew nested (the number of drawables
  // enclosing the deepest, the child itself counted); drawn says it was drawn at all.
  struct ChildBox {
    OdGeExtents3d box;
    int deepestNesting = 0;
    bool drawn = false;
  };
  using ChildBoxes = std::unordered_map<const OdGiDrawable*, ChildBox>;
  // While set, extentsOf also records the boxes of those direct children of the measured
  // drawable that boxes holds an entry for; the box of the whole is the same as without.
  // Where the boxes of the texts measured are kept for a later pass (null: nowhere).
  void rememberTextBoxes(OdTextBoxMemo* memo) { m_sink.textBoxes = memo; }
  void collectChildBoxes(ChildBoxes* boxes) {
    m_childBoxes = boxes;
    m_sink.trackChild = boxes != nullptr;
  }

 private:
  // What the collectors of one measurement share: the boxes of the blocks measured so far, the
  // blocks being measured, and the entity counts of blocks with their nesting.
  struct BlockMemo {
    std::map<OdDbStub*, OdGeExtents3d> boxes;
    std::set<OdDbStub*> measuring;
    std::map<OdDbStub*, double> sizes;
  };
  bool drawFromBlockBox(const OdGiDrawable* drawable);
  // A line or circle without thickness, drawn inside a block or a plain block reference where
  // no dashed line type can reach it, is handed to the box as the vectorizer would hand it (its
  // primitive through the model transform) without the vectorizer's per-entity work; false when
  // it is to be drawn.
  bool drawDirect(const OdGiDrawable* drawable, int depth);
  // Whether a line type id stands for a dashed pattern (remembered per id).
  bool dashed(OdDbStub* linetypeId);
  double nestedSize(OdDbStub* blockId);
  std::shared_ptr<BlockMemo> m_memo = std::make_shared<BlockMemo>();

  class Sink : public OdGiConveyorGeometry {
   public:
    OdGeExtents3d box;
    // While children are recorded: the part of box drawn by the current child, grown as box
    // grows and as if it were the whole.
    OdGeExtents3d child;
    bool trackChild = false;
    OdTextBoxMemo* textBoxes = nullptr;
    OdGiNormalFrameMemo circleFrame;
    void add(const OdGePoint3d& p) {
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
        box.addPoint(p);
        if (trackChild) child.addPoint(p);
      }
    }
    void addArc(const OdGePoint3d& c, const OdGeVector3d& X, const OdGeVector3d& Y, double a0, double sweep);

    void plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* pXfm, OdUInt32 fromIndex, OdUInt32 numSegs) override;
    void polylineProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d*, const OdGeVector3d* ext,
                      OdGsMarker) override;
    void polygonProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d*, const OdGeVector3d* ext) override;
    void xlineProc(const OdGePoint3d&, const OdGePoint3d&) override {}
    void rayProc(const OdGePoint3d&, const OdGePoint3d&) override {}
    void meshProc(OdInt32 rows, OdInt32 cols, const OdGePoint3d* v, const OdGiEdgeData*, const OdGiFaceData*,
                  const OdGiVertexData*) override;
    void shellProc(OdInt32 nv, const OdGePoint3d* v, OdInt32, const OdInt32*, const OdGiEdgeData*,
                   const OdGiFaceData*, const OdGiVertexData*) override;
    void circleProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d* ext) override;
    void circleProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                    const OdGeVector3d* ext) override;
    void circularArcProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& sv, double sweep,
                         OdGiArcType t, const OdGeVector3d* ext) override;
    void circularArcProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3, OdGiArcType t,
                         const OdGeVector3d* ext) override;
    void textProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, const OdChar* msg,
                  OdInt32 n, bool raw, const OdGiTextStyle* st, const OdGeVector3d* ext) override;
    void shapeProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up, int num,
                   const OdGiTextStyle* st, const OdGeVector3d* ext) override;
    void nurbsProc(const OdGeNurbCurve3d& c) override;
    void ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* ends, OdGiArcType t,
                      const OdGeVector3d* ext) override;
    void rasterImageProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v,
                         const OdGiRasterImage* img, const OdGePoint2d* b, OdUInt32 nb, bool, double, double,
                         double) override;
    void metafileProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v, const OdGiMetafile*, bool,
                      bool) override;
    void setExtentsProc(const OdGePoint3d* pts, bool) override;
    void polypointProc(OdInt32 n, const OdGePoint3d* v, const OdCmEntityColor*, const OdCmTransparency*,
                       const OdGeVector3d*, const OdGeVector3d*, const OdGsMarker*, OdInt32) override;
    void rowOfDotsProc(OdInt32 n, const OdGePoint3d& s, const OdGeVector3d& d) override;
    void edgeProc(const OdGiEdge2dArray& edges, const OdGeMatrix3d* x) override;
  };
  Sink m_sink;
  ChildBoxes* m_childBoxes = nullptr;
  int m_deepest = 0;
  int m_clips = 0;
  bool m_directEntities = true;
  std::unordered_map<OdDbStub*, bool> m_dashed;
  // The model transform of the entities handed on directly, whether it is set and whether the
  // vectorizer would take it for the identity (and hand primitives on untransformed).
  OdGiXformNode m_direct;
  bool m_directSet = false;
  bool m_directIdentity = false;
  // The ids an entity's line type resolves from: its own line type, its parent's, its layer and
  // its parent's layer.
  struct LinetypeSources {
    OdDbStub* own;
    OdDbStub* parent;
    OdDbStub* layer;
    OdDbStub* parentLayer;
    bool operator==(const LinetypeSources& o) const {
      return own == o.own && parent == o.parent && layer == o.layer && parentLayer == o.parentLayer;
    }
  };
  // Whether one of the sources is dashed, answered once for each set of sources met lately (a
  // slot per set, by its ids): neighbouring entities mostly share a few of them. The answers are
  // made of the line type and layer answers this collector keeps for its life.
  struct SourcesAnswer {
    LinetypeSources sources{};
    bool set = false;
    bool dashed = false;
  };
  static constexpr std::size_t kSourcesAnswers = 32;
  SourcesAnswer m_sourcesAnswers[kSourcesAnswers];
  bool sourcesDashed(const LinetypeSources& sources);
};
