// The vectorizer: the draw context that drawables draw into. It keeps the traits a drawable sets,
// resolves them (by layer, by block, layer "0" inside blocks) into the effective traits, skips
// drawables on frozen layers and the geometry of drawables on layers that are off, and runs each
// primitive through its conveyor: block transforms, line types, clipping and the output
// transform, to the destination geometry (a device's geometry sink).
#pragma once

#include <unordered_map>
#include <vector>

#include "kit/gs/GiConveyorNodes.h"
#include "kit/gi/GiTextStyle.h"

class OdMTextLayoutMemo;

// Gives OdGiWorldDraw::geometry() and OdGiViewportDraw::geometry() one home each: both are
// named geometry() but return different interfaces.
class OdGiWorldDrawGeometryHolder_ : public OdGiWorldDraw {
 public:
  OdGiWorldGeometry& geometry() const override { return *m_pWorldGeometry; }

 protected:
  OdGiWorldGeometry* m_pWorldGeometry = nullptr;
};

class OdGiViewportDrawGeometryHolder_ : public OdGiViewportDraw {
 public:
  OdGiViewportGeometry& geometry() const override { return *m_pViewportGeometry; }

 protected:
  OdGiViewportGeometry* m_pViewportGeometry = nullptr;
};

class OdGiBaseVectorizer : public OdGiWorldDrawGeometryHolder_,
                           public OdGiViewportDrawGeometryHolder_,
                           public OdGiWorldGeometry,
                           public OdGiViewportGeometry,
                           public OdGiDrawableTraits,
                           public OdGiConveyorContext,
                           public OdGiConveyorOutput,
                           public OdGiDeviation {
 public:
  // Vectorizer flags; all clear by default.
  enum Flags : OdUInt32 {
    kDrawInvisibleEntities = 1,  // draw drawables that say they are invisible
    kDrawLayerOff = 2,           // draw the geometry of drawables on layers that are off
    kDrawLayerFrozen = 4,        // draw drawables on frozen layers
    kSuppressViewportDraw = 8,   // never ask drawables for viewport-dependent geometry
  };

  OdGiBaseVectorizer();
  ~OdGiBaseVectorizer() override;
  OdGiBaseVectorizer(const OdGiBaseVectorizer&) = delete;
  OdGiBaseVectorizer& operator=(const OdGiBaseVectorizer&) = delete;

  // ---- set-up -----------------------------------------------------------------------------
  void setGiContext(OdGiContext* context);
  OdGiConveyorGeometry& destGeometry() const override { return *m_pDest; }
  void setDestGeometry(OdGiConveyorGeometry& destGeometry) override;
  OdGiConveyorOutput& output() { return *this; }
  // The context a geometry sink reads the effective traits from (this vectorizer).
  OdGiConveyorContext* drawContext() { return this; }
  OdUInt32 vectorizerFlags() const { return m_flags; }
  void setVectorizerFlags(OdUInt32 bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  void setRegenType(OdGiRegenType t) { m_regenType = t; }
  // From world coordinates to the coordinates the destination receives.
  void setWorldToOutputTransform(const OdGeMatrix3d& m);
  const OdGeMatrix3d& worldToOutputTransform() const { return m_worldToOutput; }
  // The deviation handed to a destination that tessellates (in output units) and the one the
  // conveyor's own stages use (in world units).
  const OdGiDeviation& eyeDeviation() const { return m_outputDeviation; }
  const OdGiDeviation& worldDeviation() const { return m_worldDeviationObj; }

  // A new pass: caches of layers and line types are dropped.
  virtual void beginViewVectorization();
  virtual void endViewVectorization();

  // ---- drawing ------------------------------------------------------------------------------
  // Draws a drawable and, through it, everything it contains.
  void draw(const OdGiDrawable* pDrawable) override;
  // Called when the effective traits changed, before the next primitive goes out. The base
  // configures the conveyor (line type); devices that follow colours override it and call it.
  void onTraitsModified() override;
  const OdGiSubEntityTraitsData& effectiveTraits() const override { return m_effective; }
  // Whether drawables on this layer are drawn (layer frozen, here or in this view).
  bool isLayerFrozen(OdDbStub* layerId) const;
  // The drawable being drawn and how deep in the nesting it is (0: none).
  const OdGiDrawable* currentDrawable() const override;
  int drawableDepth() const { return static_cast<int>(m_frames.size()); }
  const OdGiDrawable* drawableAt(int depth) const;

  // ---- OdGiCommonDraw -----------------------------------------------------------------------
  OdGiGeometry& rawGeometry() const override { return *const_cast<OdGiBaseVectorizer*>(this)->worldGeom(); }
  OdGiRegenType regenType() const override { return m_regenType; }
  bool regenAbort() const override { return false; }
  OdGiSubEntityTraits& subEntityTraits() const override { return *const_cast<OdGiBaseVectorizer*>(this); }
  bool isDragging() const override { return false; }
  OdGiContext* context() const override { return m_pContext; }
  OdUInt32 numberOfIsolines() const override { return m_pContext->numberOfIsolines(); }
  double deviation(const OdGiDeviationType type, const OdGePoint3d& pointOnCurve) const override;

  // ---- OdGiViewportDraw ---------------------------------------------------------------------
  OdGiViewport& viewport() const override;
  OdUInt32 sequenceNumber() const override { return m_sequence; }
  bool isValidId(const OdUInt32 viewportId) const override { return true; }
  OdDbStub* viewportObjectId() const override { return nullptr; }

  // ---- OdGiConveyorContext ------------------------------------------------------------------
  OdGiContext& giContext() const override { return *m_pContext; }
  const OdGiViewport* giViewport() const override { return &viewport(); }

  // ---- OdGiSubEntityTraits ------------------------------------------------------------------
  void setColor(OdUInt16 color) override;
  void setTrueColor(const OdCmEntityColor& color) override;
  void setLayer(OdDbStub* layerId) override;
  void setLineType(OdDbStub* lineTypeId) override;
  void setSelectionMarker(OdGsMarker marker) override { m_traits.setSelectionMarker(marker); }
  void setFillType(OdGiFillType fillType) override;
  void setLineWeight(OdDb::LineWeight lineWeight) override;
  void setLineTypeScale(double lineTypeScale = 1.0) override;
  void setThickness(double thickness) override;
  void setPlotStyleName(OdDb::PlotStyleNameType type, OdDbStub* id = nullptr) override;
  void setMaterial(OdDbStub* materialId) override;
  void setTransparency(const OdCmTransparency& transparency) override;
  void setEntityTraits(const OdGiSubEntityTraitsData& traits) override;
  OdUInt16 color() const override { return m_traits.color(); }
  OdCmEntityColor trueColor() const override { return m_traits.trueColor(); }
  OdDbStub* layer() const override { return m_traits.layer(); }
  OdDbStub* lineType() const override { return m_traits.lineType(); }
  OdGiFillType fillType() const override { return m_traits.fillType(); }
  OdDb::LineWeight lineWeight() const override { return m_traits.lineWeight(); }
  double lineTypeScale() const override { return m_traits.lineTypeScale(); }
  double thickness() const override { return m_traits.thickness(); }
  OdDb::PlotStyleNameType plotStyleNameType() const override { return m_traits.plotStyleNameType(); }
  OdDbStub* plotStyleNameId() const override { return m_traits.plotStyleNameId(); }
  OdDbStub* material() const override { return m_traits.material(); }
  OdCmTransparency transparency() const override { return m_traits.transparency(); }

  // ---- OdGiGeometry -------------------------------------------------------------------------
  void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) override;
  void circle(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) override;
  void circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                   const OdGeVector3d& startVector, double sweepAngle, OdGiArcType arcType = kOdGiArcSimple) override;
  void circularArc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                   OdGiArcType arcType = kOdGiArcSimple) override;
  void polyline(OdInt32 numVertices, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr,
                OdGsMarker baseSubEntMarker = -1) override;
  void polygon(OdInt32 numVertices, const OdGePoint3d* vertexList) override;
  void polygon(OdInt32 numVertices, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal) override;
  void pline(const OdGiPolyline& polyline, OdUInt32 fromIndex = 0, OdUInt32 numSegs = 0) override;
  void shape(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction, int shapeNumber,
             const OdGiTextStyle* pTextStyle) override;
  void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction, double height,
            double width, double oblique, const OdString& msg) override;
  void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction, const OdChar* msg,
            OdInt32 length, bool raw, const OdGiTextStyle* pTextStyle) override;
  void xline(const OdGePoint3d& p1, const OdGePoint3d& p2) override;
  void ray(const OdGePoint3d& basePoint, const OdGePoint3d& throughPoint) override;
  void nurbs(const OdGeNurbCurve3d& nurbsCurve) override;
  void ellipArc(const OdGeEllipArc3d& ellipArc, const OdGePoint3d* endPointOverrides = nullptr,
                OdGiArcType arcType = kOdGiArcSimple) override;
  void mesh(OdInt32 numRows, OdInt32 numColumns, const OdGePoint3d* vertexList, const OdGiEdgeData* pEdgeData = nullptr,
            const OdGiFaceData* pFaceData = nullptr, const OdGiVertexData* pVertexData = nullptr) override;
  void shell(OdInt32 numVertices, const OdGePoint3d* vertexList, OdInt32 faceListSize, const OdInt32* faceList,
             const OdGiEdgeData* pEdgeData = nullptr, const OdGiFaceData* pFaceData = nullptr,
             const OdGiVertexData* pVertexData = nullptr) override;
  void worldLine(const OdGePoint3d points[2]) override;
  void edge(const OdGiEdge2dArray& edges) override;
  void polypoint(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdCmEntityColor* pColors = nullptr,
                 const OdGeVector3d* pNormals = nullptr, const OdGsMarker* pSubEntMarkers = nullptr) override;
  void rowOfDots(OdInt32 numPoints, const OdGePoint3d& startPoint, const OdGeVector3d& dirToNextPoint) override;
  void rasterImageDc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                     const OdGiRasterImage* pImage, const OdGePoint2d* uvBoundary, OdUInt32 numBoundPts,
                     bool transparency = false, double brightness = 50.0, double contrast = 50.0,
                     double fade = 0.0) override;
  void setExtents(const OdGePoint3d* newExtents) override;
  void pushClipBoundary(OdGiClipBoundary* pBoundary) override;
  void popClipBoundary() override;
  // Texts across the edge of the clip boundaries in force are cut to their visible glyphs (a
  // paper-space viewport's view) rather than kept whole.
  void setClipCutsText(bool on) { m_clipper.setCutsText(on); }
  // The boxes of texts measured before (null: none), where clipping looks a text's box up before
  // laying the text out; the memo outlives the vectorizer's drawing.
  void setTextBoxMemo(const OdTextBoxMemo* memo) { m_clipper.setTextBoxMemo(memo); }
  // Where the layouts of MTEXTs are carried from a measuring pass to the drawing pass after it
  // (null: nowhere). Remembering, the layouts this vectorizer makes are kept there; else those
  // found there are drawn. The memo outlives the vectorizer's drawing.
  void setMTextLayoutMemo(OdMTextLayoutMemo* memo, bool remembering) {
    m_mtextLayouts = memo;
    m_remembersMTextLayouts = remembering;
  }
  OdMTextLayoutMemo* mtextLayoutMemo() const { return m_mtextLayouts; }
  bool remembersMTextLayouts() const { return m_remembersMTextLayouts; }
  void pushModelTransform(const OdGeVector3d& normal) override;
  void pushModelTransform(const OdGeMatrix3d& xMat) override;
  void popModelTransform() override;
  OdGeMatrix3d getModelToWorldTransform() const override { return m_modelToWorld; }
  OdGeMatrix3d getWorldToModelTransform() const override;

  // ---- OdGiViewportGeometry -----------------------------------------------------------------
  void polylineEye(OdUInt32 numVertices, const OdGePoint3d* vertexList) override;
  void polygonEye(OdUInt32 numVertices, const OdGePoint3d* vertexList) override;
  void polylineDc(OdUInt32 numVertices, const OdGePoint3d* vertexList) override;
  void polygonDc(OdUInt32 numVertices, const OdGePoint3d* vertexList) override;

 protected:
  // The viewport drawables see; a view overrides it. The default sees the world as it is.
  virtual const OdGiViewport& giViewportRef() const;
  // Half a device pixel in output units (0: no device, let the tessellation decide).
  virtual double outputDeviationValue(const OdGePoint3d& p) const { return 0.0; }
  // The same in world units.
  virtual double worldDeviationValue(const OdGePoint3d& p) const { return 0.0; }
  // The view's line type scale factor (paper-space viewports scale their line types).
  virtual double viewLinetypeScale() const { return 1.0; }
  // Hook for a view: is a layer frozen just in this view.
  virtual bool isLayerFrozenInView(OdDbStub* layerId) const { return false; }
  // The layer traits (cached for the pass).
  const OdGiLayerTraitsData& layerTraits(OdDbStub* layerId) const;

 private:
  struct Frame {
    const OdGiDrawable* drawable;
    OdGiSubEntityTraitsData traits;
    OdGiSubEntityTraitsData object;
    OdGiSubEntityTraitsData effective;
    bool effectiveValid;
    bool suppress;
    size_t xformDepth;
    size_t clipDepth;
  };
  struct LinetypeEntry {
    OdGiContext::LinetypeKind kind;
    OdGiLinetype pattern;
  };
  class DeviationProxy : public OdGiDeviation {
   public:
    DeviationProxy(const OdGiBaseVectorizer* v, bool output) : m_v(v), m_output(output) {}
    double deviation(const OdGiDeviationType, const OdGePoint3d& p) const override {
      return m_output ? m_v->outputDeviationValue(p) : m_v->worldDeviationValue(p);
    }

   private:
    const OdGiBaseVectorizer* m_v;
    bool m_output;
  };

  OdGiWorldGeometry* worldGeom() { return this; }
  // Prepares the conveyor for a primitive; false when the primitive is not drawn.
  bool begin();
  void traitsChanged() { m_traitsDirty = true; }
  // Resolves m_traits into m_object (the object's own resolved traits, which nested drawables
  // inherit) and m_effective (those with the plot style applied).
  void resolveEffective();
  const LinetypeEntry& linetypeEntry(OdDbStub* id) const;
  void rebuildChain();
  void updateLinetypeStage();
  OdGiConveyorGeometry* afterModelStage() const { return m_afterModel; }

  OdGiContextPtr m_pContext;
  OdGiConveyorGeometry* m_pDest = nullptr;
  OdGiConveyorGeometry* m_head = nullptr;
  OdGiConveyorGeometry* m_afterModel = nullptr;
  OdGiXformNode m_modelXform, m_outputXform, m_eyeXform;
  OdGiLinetyperNode m_linetyper;
  OdGiClipNode m_clipper;
  OdMTextLayoutMemo* m_mtextLayouts = nullptr;
  bool m_remembersMTextLayouts = false;
  bool m_chainDirty = true;

  OdGiSubEntityTraitsData m_traits;     // as the current drawable set them
  OdGiSubEntityTraitsData m_object;     // resolved
  OdGiSubEntityTraitsData m_effective;  // resolved, plot style applied
  OdGiSubEntityTraitsData m_reported;   // what onTraitsModified last saw
  // The inputs of the last resolving of m_traits into m_object (the traits, and the caller's
  // resolved traits when there is a caller) and its answer: the entities of a block mostly set the
  // same traits under the same caller. Forgotten with the layer and line type caches.
  struct ResolveMemo {
    bool valid = false;
    bool hasParent = false;
    OdGiSubEntityTraitsData traits, parent, object;
    const OdGiLayerTraitsData* layerTraits = nullptr;
  };
  ResolveMemo m_resolveMemo;
  // The layer the last resolving gave and its traits as looked up then (an element of the layer
  // cache, or the default; valid while the cache is).
  OdDbStub* m_resolvedLayer = nullptr;
  const OdGiLayerTraitsData* m_resolvedLayerTraits = nullptr;
  bool m_traitsDirty = true;
  bool m_reportPending = true;
  bool m_suppress = false;
  std::vector<Frame> m_frames;

  OdGeMatrix3d m_modelToWorld;
  bool m_modelIdentity = true;
  std::vector<OdGeMatrix3d> m_xformStack;
  std::vector<bool> m_clipPushed;
  OdGeMatrix3d m_worldToOutput;
  bool m_outputIdentity = true;

  OdGiRegenType m_regenType = kOdGiStandardDisplay;
  OdUInt32 m_flags = 0;
  OdUInt32 m_sequence = 0;
  DeviationProxy m_outputDeviation, m_worldDeviationObj;

  mutable std::unordered_map<OdDbStub*, OdGiLayerTraitsData> m_layerCache;
  mutable std::unordered_map<OdDbStub*, LinetypeEntry> m_linetypeCache;
  // The entries found last (an entity asks for the same layer and line types several times):
  // references into the caches above, which keep their elements in place; emptied with them.
  template <typename Entry>
  struct RecentEntries {
    OdDbStub* ids[2] = {nullptr, nullptr};
    const Entry* entries[2] = {nullptr, nullptr};
    unsigned next = 0;
    const Entry* find(OdDbStub* id) const {
      if (entries[0] && ids[0] == id) return entries[0];
      if (entries[1] && ids[1] == id) return entries[1];
      return nullptr;
    }
    void remember(OdDbStub* id, const Entry* entry) {
      ids[next] = id;
      entries[next] = entry;
      next ^= 1u;
    }
    void clear() { *this = RecentEntries(); }
  };
  mutable RecentEntries<OdGiLayerTraitsData> m_recentLayers;
  mutable RecentEntries<LinetypeEntry> m_recentLinetypes;
  OdGiTextStyle m_defaultTextStyle;
};
