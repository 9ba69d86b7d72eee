/*
 * Turns the traits and primitives a drawable emits into calls on a chain of conveyor stages ending
 * at the destination geometry. Setters change the raw m_traits; resolveEffective settles by-layer
 * and by-block values against the layer and the calling drawable, and begin does that lazily,
 * reports changes and relinks the chain before a primitive is passed to m_head. draw nests
 * drawables, saving the caller's state in a frame and restoring it on exit. Resolving, the line
 * type stage and the chain each wait on a flag (m_traitsDirty, m_reportPending, m_chainDirty), so
 * code that changes their inputs has to raise the matching one.
 */
#include "kit/gs/GiBaseVectorizer.h"

#include <cmath>

namespace {

// The depth at which draw refuses to go deeper, so a drawable that reaches itself through its
// children ends after 64 frames instead of exhausting the stack.
constexpr size_t kMaxNesting = 64;

// The context used until a real one is set: no database, no layers, solid line types.
class EmptyGiContext : public OdGiContext {
 public:
  OdRxObject* database() const override { return nullptr; }
  OdGiDrawablePtr openDrawable(OdDbStub*) override { return OdGiDrawablePtr(); }
};

// Stands in wherever setGiContext is given null, which lets the code below use m_pContext without
// testing it. One static object is shared by all vectorizers, which works because it holds no
// state of its own.
OdGiContext* emptyContext() {
  static OdStaticRxObject<EmptyGiContext> ctx;
  return &ctx;
}

// A viewport that sees the world as it is (used by a vectorizer without a view).
class IdentityViewport : public OdGiViewport {
 public:
  // Eye and world space coincide here, so the four matrices are identities. The camera values
  // agree with that: from (0,0,1) looking at the origin, the direction back towards the camera is
  // +Z, as viewDir returns.
  OdGeMatrix3d getModelToEyeTransform() const override { return OdGeMatrix3d(); }
  OdGeMatrix3d getEyeToModelTransform() const override { return OdGeMatrix3d(); }
  OdGeMatrix3d getWorldToEyeTransform() const override { return OdGeMatrix3d(); }
  OdGeMatrix3d getEyeToWorldTransform() const override { return OdGeMatrix3d(); }
  bool isPerspective() const override { return false; }
  bool doPerspective(OdGePoint3d&) const override { return false; }
  bool doInversePerspective(OdGePoint3d&) const override { return false; }
  void getNumPixelsInUnitSquare(const OdGePoint3d&, OdGePoint2d& d, bool) const override { d.set(1, 1); }
  void getCameraLocation(OdGePoint3d& p) const override { p.set(0, 0, 1); }
  void getCameraTarget(OdGePoint3d& p) const override { p = OdGePoint3d::kOrigin; }
  void getCameraUpVector(OdGeVector3d& v) const override { v = OdGeVector3d::kYAxis; }
  OdGeVector3d viewDir() const override { return OdGeVector3d::kZAxis; }
  OdUInt32 viewportId() const override { return 0; }
  OdInt16 acadWindowId() const override { return 0; }
  void getViewportDcCorners(OdGePoint2d& ll, OdGePoint2d& ur) const override { ll.set(0, 0); ur.set(1, 1); }
  bool getFrontAndBackClipValues(bool& f, bool& b, double& fv, double& bv) const override {
    // The outputs are cleared as well as false returned, so a caller that ignores the result still
    // reads defined values.
    f = b = false;
    fv = bv = 0;
    return false;
  }
  double linetypeScaleMultiplier() const override { return 1.0; }
  double linetypeGenerationCriteria() const override { return 1.0; }
  bool layerVisible(OdDbStub*) const override { return true; }
};

// Used for a null layer id. Being a function-local static, it can be handed out by reference and
// kept as a pointer in m_resolvedLayerTraits just like a cached entry.
const OdGiLayerTraitsData& defaultLayerTraits() {
  static const OdGiLayerTraitsData d;
  return d;
}

// The traits a drawable starts from (made once: every drawable starts from them).
const OdGiSubEntityTraitsData& freshTraits() {
  // Colour, line weight and transparency are put to by layer because the record's own defaults are
  // not (its colour is the foreground one, for instance). The line type stays null, which
  // linetypeEntry reads as continuous until the drawable sets one.
  static const OdGiSubEntityTraitsData fresh = [] {
    OdGiSubEntityTraitsData t;
    t.setTrueColor(OdCmEntityColor(OdCmEntityColor::kByLayer));
    t.setLineWeight(OdDb::kLnWtByLayer);
    t.setTransparency(OdCmTransparency(OdCmTransparency::kByLayer));
    return t;
  }();
  return fresh;
}

}  // namespace

OdGiBaseVectorizer::OdGiBaseVectorizer() : m_outputDeviation(this, true), m_worldDeviationObj(this, false) {
  // The vectorizer is its own world and viewport geometry, so primitives from worldDraw and
  // viewportDraw arrive at the same methods below.
  m_pWorldGeometry = this;
  m_pViewportGeometry = this;
  m_pContext = emptyContext();
  m_linetyper.setFillQuery(this);
  m_clipper.setFillQuery(this);
  m_linetyper.setDeviation(&m_worldDeviationObj);
  m_clipper.setDeviation(&m_worldDeviationObj);
  m_traits = freshTraits();
}

OdGiBaseVectorizer::~OdGiBaseVectorizer() = default;

// Layer and line type records come from the context, so they are dropped with it. The recent
// lists, the memo and m_resolvedLayerTraits hold pointers into the two caches and must be cleared
// together with them, or they would point at destroyed entries.
void OdGiBaseVectorizer::setGiContext(OdGiContext* context) {
  m_pContext = context ? context : emptyContext();
  m_layerCache.clear();
  m_linetypeCache.clear();
  m_recentLayers.clear();
  m_recentLinetypes.clear();
  m_resolveMemo.valid = false;
  m_resolvedLayerTraits = nullptr;
  m_traitsDirty = true;
}

// Only the address is kept, so the destination has to outlive the drawing. Until one is set, begin
// returns false and primitives are dropped.
void OdGiBaseVectorizer::setDestGeometry(OdGiConveyorGeometry& destGeometry) {
  m_pDest = &destGeometry;
  m_chainDirty = true;
}

void OdGiBaseVectorizer::setWorldToOutputTransform(const OdGeMatrix3d& m) {
  m_worldToOutput = m;
  // A matrix within 1e-14 of identity counts as identity, and rebuildChain then leaves the output
  // transform out of the chain altogether.
  m_outputIdentity = m.isEqualTo(OdGeMatrix3d::kIdentity, OdGeTol(1e-14));
  m_outputXform.setTransform(m);
  m_chainDirty = true;
}

// Starts a view from a clean state: layer and line type records are read again, since they may
// have changed since the last view. As in setGiContext, the caches and the pointers into them go
// together.
void OdGiBaseVectorizer::beginViewVectorization() {
  m_layerCache.clear();
  m_linetypeCache.clear();
  m_recentLayers.clear();
  m_recentLinetypes.clear();
  m_resolveMemo.valid = false;
  m_resolvedLayerTraits = nullptr;
  m_traits = freshTraits();
  m_traitsDirty = true;
  // Forces onTraitsModified at the first primitive even when its traits equal the last ones
  // reported, because the line type stage also depends on the view's line type scale and on the
  // cached patterns just cleared.
  m_reportPending = true;
  m_suppress = false;
  m_chainDirty = true;
  ++m_sequence;
}

void OdGiBaseVectorizer::endViewVectorization() {}

const OdGiViewport& OdGiBaseVectorizer::giViewportRef() const {
  static IdentityViewport vp;
  return vp;
}

OdGiViewport& OdGiBaseVectorizer::viewport() const { return const_cast<OdGiViewport&>(giViewportRef()); }

// The deviation type is ignored: one world deviation at the point serves for all of them.
double OdGiBaseVectorizer::deviation(const OdGiDeviationType, const OdGePoint3d& p) const {
  return worldDeviationValue(p);
}

const OdGiDrawable* OdGiBaseVectorizer::currentDrawable() const {
  return m_frames.empty() ? nullptr : m_frames.back().drawable;
}

// Depth counts from 1 at the outermost drawable. With three nested, 1 gives the outermost, 3 the
// same as currentDrawable, and 0 or 4 give null.
const OdGiDrawable* OdGiBaseVectorizer::drawableAt(int depth) const {
  if (depth < 1 || depth > static_cast<int>(m_frames.size())) return nullptr;
  return m_frames[static_cast<size_t>(depth - 1)].drawable;
}

// Looks in the short recent list, then in the cache, and asks the context last. The reference
// points into the cache, so it holds only until the caches are cleared by setGiContext or
// beginViewVectorization.
const OdGiLayerTraitsData& OdGiBaseVectorizer::layerTraits(OdDbStub* layerId) const {
  if (!layerId) return defaultLayerTraits();
  if (const OdGiLayerTraitsData* recent = m_recentLayers.find(layerId)) return *recent;
  auto it = m_layerCache.find(layerId);
  if (it == m_layerCache.end()) {
    OdGiLayerTraitsData d;
    // When the context fails, the record is reset in case it was partly filled. The default is
    // cached like a real answer, so an unknown layer is asked for once and not at each lookup.
    if (!m_pContext->layerTraits(layerId, d)) d = OdGiLayerTraitsData();
    it = m_layerCache.emplace(layerId, d).first;
  }
  m_recentLayers.remember(layerId, &it->second);
  return it->second;
}

// Works like layerTraits, with a null id meaning continuous. The entry's kind also tells
// resolveEffective whether the id stands for by layer or by block.
const OdGiBaseVectorizer::LinetypeEntry& OdGiBaseVectorizer::linetypeEntry(OdDbStub* id) const {
  static const LinetypeEntry solid{OdGiContext::kLinetypeContinuous, OdGiLinetype()};
  if (!id) return solid;
  if (const LinetypeEntry* recent = m_recentLinetypes.find(id)) return *recent;
  auto it = m_linetypeCache.find(id);
  if (it == m_linetypeCache.end()) {
    LinetypeEntry e{OdGiContext::kLinetypeContinuous, OdGiLinetype()};
    e.kind = m_pContext->linetype(id, &e.pattern);
    // A pattern that turns out to be continuous is demoted, so updateLinetypeStage does not put
    // the line type stage into the chain for nothing.
    if (e.kind == OdGiContext::kLinetypePattern && e.pattern.isContinuous()) e.kind = OdGiContext::kLinetypeContinuous;
    it = m_linetypeCache.emplace(id, std::move(e)).first;
  }
  m_recentLinetypes.remember(id, &it->second);
  return it->second;
}

// A layer can be frozen as a whole or just in this view; either is enough. A null layer is not
// frozen.
bool OdGiBaseVectorizer::isLayerFrozen(OdDbStub* layerId) const {
  if (!layerId) return false;
  return layerTraits(layerId).isFrozen || isLayerFrozenInView(layerId);
}

// Makes two records from m_traits. m_object has the by-layer and by-block values settled and is
// what children inherit; m_effective is the same after applyPlotStyle and is what gets drawn.
// Keeping them apart stops a plot style applied to a parent from leaking into its children's
// by-block values.
void OdGiBaseVectorizer::resolveEffective() {
  // The caller of the current drawable is the top frame; at the outermost level there is none.
  const OdGiSubEntityTraitsData* parent = m_frames.size() >= 2 ? &m_frames.back().object : nullptr;
  // Remembers the last resolution, as neighbouring drawables often share their traits. It compares
  // with sameAs, not ==, because m_object also carries the selection marker. The plot style is
  // applied afresh even on a hit, since the memo keeps the record from before it.
  ResolveMemo& memo = m_resolveMemo;
  if (memo.valid && memo.hasParent == (parent != nullptr) && memo.traits.sameAs(m_traits) &&
      (!parent || memo.parent.sameAs(*parent))) {
    m_object = memo.object;
    m_resolvedLayer = m_object.layer();
    m_resolvedLayerTraits = memo.layerTraits;
    m_effective = m_object;
    m_pContext->applyPlotStyle(m_effective);
    return;
  }
  OdGiSubEntityTraitsData& eff = m_object;
  // Fields not treated below, such as fill type, thickness, material and marker, pass through
  // unchanged by this copy.
  eff = m_traits;
  OdDbStub* layer = m_traits.layer();
  // A part without a layer, or on layer zero, takes the caller's layer. This has to come first,
  // because the by-layer values below are read from the resulting layer: a part on layer zero
  // inside an insert on a red layer, with its colour by layer, comes out red.
  if (parent && parent->layer() && (!layer || layer == m_pContext->layerZeroId())) layer = parent->layer();
  eff.setLayer(layer);
  const OdGiLayerTraitsData& lt = layerTraits(layer);
  m_resolvedLayer = layer;
  m_resolvedLayerTraits = &lt;

  OdCmEntityColor c = m_traits.trueColor();
  if (c.isByLayer()) {
    c = lt.color;
    // A layer whose own colour is not a definite one falls back to index 7, so the result does not
    // refer to a layer or block again.
    if (c.isByLayer() || c.isByBlock() || c.isNone()) c = OdCmEntityColor::fromIndex(7);
  } else if (c.isByBlock()) {
    c = parent ? parent->trueColor() : OdCmEntityColor::fromIndex(7);
  } else if (c.isForeground() || c.isNone()) {
    c = OdCmEntityColor::fromIndex(7);
  }
  eff.setTrueColor(c);

  OdDbStub* ltype = m_traits.lineType();
  double lts = m_traits.lineTypeScale();
  switch (linetypeEntry(ltype).kind) {
    case OdGiContext::kLinetypeByLayer: ltype = lt.lineType; break;
    case OdGiContext::kLinetypeByBlock:
      ltype = parent ? parent->lineType() : nullptr;
      // By block takes the caller's line type and multiplies the scales: a part with scale 2 under
      // a caller with scale 0.5 gets 1. By layer changes the type but keeps the part's own scale.
      if (parent) lts *= parent->lineTypeScale();
      break;
    default: break;
  }
  OdGiContext::LinetypeKind k = linetypeEntry(ltype).kind;
  // The id taken from the layer or caller may itself stand for by layer or by block. There is
  // nothing further to follow, so it becomes null, which means continuous.
  if (k == OdGiContext::kLinetypeByLayer || k == OdGiContext::kLinetypeByBlock) ltype = nullptr;
  eff.setLineType(ltype);
  eff.setLineTypeScale(lts);

  OdDb::LineWeight lw = m_traits.lineWeight();
  if (lw == OdDb::kLnWtByLayer) lw = lt.lineWeight;
  else if (lw == OdDb::kLnWtByBlock) lw = parent ? parent->lineWeight() : OdDb::kLnWtByLwDefault;
  // Catches a layer whose own weight is still by layer or by block. For by block, a caller
  // resolved to 30 gives 30, while at the outermost level the result is kLnWtByLwDefault.
  if (lw == OdDb::kLnWtByLayer || lw == OdDb::kLnWtByBlock) lw = OdDb::kLnWtByLwDefault;
  eff.setLineWeight(lw);

  OdCmTransparency tr = m_traits.transparency();
  if (tr.isByLayer()) tr = lt.transparency;
  else if (tr.isByBlock()) tr = parent ? parent->transparency() : OdCmTransparency(OdUInt8(255));
  // Whatever is not a plain alpha value by now becomes alpha 255, so m_object carries a definite
  // transparency for children to inherit.
  if (!tr.isByAlpha()) tr = OdCmTransparency(OdUInt8(255));
  eff.setTransparency(tr);

  OdDb::PlotStyleNameType pst = m_traits.plotStyleNameType();
  OdDbStub* ps = m_traits.plotStyleNameId();
  if (pst == OdDb::kPlotStyleNameByLayer) ps = lt.plotStyleNameId;
  else if (pst == OdDb::kPlotStyleNameByBlock) ps = parent ? parent->plotStyleNameId() : nullptr;
  // Once the id is found, the type is rewritten to match: by id when there is one, the dictionary
  // default when the layer or caller had none.
  if (pst == OdDb::kPlotStyleNameByLayer || pst == OdDb::kPlotStyleNameByBlock)
    pst = ps ? OdDb::kPlotStyleNameById : OdDb::kPlotStyleNameIsDictDefault;
  eff.setPlotStyleName(pst, ps);
  memo.valid = true;
  memo.hasParent = parent != nullptr;
  memo.traits = m_traits;
  if (parent) memo.parent = *parent;
  memo.object = eff;
  // This points into the layer cache or at the static default, which is why clearing the cache
  // must also invalidate the memo.
  memo.layerTraits = &lt;
  m_effective = eff;
  m_pContext->applyPlotStyle(m_effective);
}

// Gives the line type stage the pattern and its full scale. With an entity scale of 2, a drawing
// scale of 10, a view scale of 1 and a model scale of 0.5, the result is 10.
void OdGiBaseVectorizer::updateLinetypeStage() {
  const LinetypeEntry& e = linetypeEntry(m_effective.lineType());
  const OdGiLinetype* pattern = e.kind == OdGiContext::kLinetypePattern ? &e.pattern : nullptr;
  // The scale only matters to a pattern: without one the drawing's scale is not looked up.
  double scale = 1.0;
  if (pattern) {
    scale = m_effective.lineTypeScale() * m_pContext->commonLinetypeScale() * viewLinetypeScale();
    // The line type stage comes after the model transform and so works on world-sized curves; the
    // model's scale is multiplied in so that dashes grow with the block they belong to.
    if (!m_modelIdentity) scale *= m_modelToWorld.scale();
  }
  bool wasActive = m_linetyper.linetype() != nullptr;
  m_linetyper.setLinetype(pattern, scale, m_pContext.get());
  // The stage is linked only while it holds a line type. Going from one pattern to another leaves
  // the links as they are; only switching between none and some needs a rebuild.
  if (wasActive != (m_linetyper.linetype() != nullptr)) m_chainDirty = true;
}

void OdGiBaseVectorizer::onTraitsModified() { updateLinetypeStage(); }

// Links the stages from the destination backwards, so geometry runs through model transform, line
// type, clipping, output transform and destination, with idle stages left out. Clipping follows
// the line type so that dashes are laid out along the whole curve and do not shift with the clip
// edge.
void OdGiBaseVectorizer::rebuildChain() {
  OdGiConveyorGeometry* tail = m_pDest;
  if (!m_outputIdentity) {
    m_outputXform.setNext(tail);
    tail = &m_outputXform;
  }
  if (!m_clipper.isEmpty()) {
    m_clipper.setNext(tail);
    tail = &m_clipper;
  }
  if (m_linetyper.linetype()) {
    m_linetyper.setNext(tail);
    tail = &m_linetyper;
  }
  // The entry point for geometry already in world coordinates: worldLine and the eye methods start
  // here and skip the model transform.
  m_afterModel = tail;
  if (!m_modelIdentity) {
    m_modelXform.setNext(tail);
    tail = &m_modelXform;
  }
  m_head = tail;
  m_chainDirty = false;
}

// Called before a primitive is sent on; false means it is to be dropped. The order matters:
// resolving decides whether there is something to report, and reporting may switch the line type
// stage and so dirty the chain, which is therefore rebuilt last.
bool OdGiBaseVectorizer::begin() {
  if (m_suppress || !m_pDest) return false;
  if (m_traitsDirty) {
    resolveEffective();
    m_traitsDirty = false;
    // This comparison leaves out the selection marker, so a change of marker alone does not count
    // as new traits.
    if (m_effective != m_reported) m_reportPending = true;
  }
  if (m_reportPending) {
    m_reportPending = false;
    m_reported = m_effective;
    onTraitsModified();
  }
  if (m_chainDirty) rebuildChain();
  return true;
}

void OdGiBaseVectorizer::draw(const OdGiDrawable* d) {
  if (!d || m_frames.size() >= kMaxNesting) return;
  // Children inherit the caller's effective traits: make them current first.
  if (m_traitsDirty) {
    // The frame pushed next copies m_object, and resolveEffective reads the parent from that copy,
    // so a stale record here would give the child outdated by-block values.
    resolveEffective();
    m_traitsDirty = false;
    m_reportPending = true;
  }
  // (Built in place: a frame holds three trait records.)
  m_frames.emplace_back(d, m_traits, m_object, m_effective, true, m_suppress, m_xformStack.size(), m_clipPushed.size());
  // Restores the caller on all ways out of draw, the early returns included. Transforms and clips
  // the drawable left pushed are popped first, while the frame with their depths still exists. The
  // caller's records were resolved before the frame was made, so they are not dirty, but they must
  // be reported again because the child may have left the line type stage set up for itself.
  struct Restore {
    OdGiBaseVectorizer* v;
    ~Restore() {
      Frame& f = v->m_frames.back();
      while (v->m_xformStack.size() > f.xformDepth) v->popModelTransform();
      while (v->m_clipPushed.size() > f.clipDepth) v->popClipBoundary();
      v->m_traits = f.traits;
      v->m_object = f.object;
      v->m_effective = f.effective;
      v->m_suppress = f.suppress;
      v->m_frames.pop_back();
      v->m_traitsDirty = false;
      v->m_reportPending = true;
    }
  } restore{this};

  m_traits = freshTraits();
  OdUInt32 flags = d->setAttributes(this);
  // Returning here skips worldDraw, so the nested parts of an invisible drawable are left out with
  // it.
  if ((flags & OdGiDrawable::kDrawableIsInvisible) && !(m_flags & kDrawInvisibleEntities)) return;
  // Resolved at once and not left to begin, because the layer decides below whether the drawable
  // is drawn at all.
  resolveEffective();
  m_traitsDirty = false;
  m_reportPending = true;
  OdDbStub* layer = m_effective.layer();
  if (layer) {
    // (isLayerFrozen's test, on the layer traits resolving looked up.)
    const OdGiLayerTraitsData& lt =
        m_resolvedLayerTraits && layer == m_resolvedLayer ? *m_resolvedLayerTraits : layerTraits(layer);
    // Frozen ends the drawable together with its nested parts. An off layer, by contrast, only
    // sets m_suppress: worldDraw still runs, and a nested drawable works out the flag anew from
    // its own layer, so a part on a visible layer shows inside an insert whose layer is off.
    if (!(m_flags & kDrawLayerFrozen) && (lt.isFrozen || isLayerFrozenInView(layer))) return;
    // Layers that do not plot are left out of plots.
    m_suppress = (!(m_flags & kDrawLayerOff) && lt.isOff) || (!lt.isPlottable && m_pContext->isPlotGeneration());
  } else {
    m_suppress = false;
  }
  // A false result from worldDraw asks for drawing that depends on the view, which viewportDraw
  // then supplies.
  if (!d->worldDraw(this) && !(m_flags & kSuppressViewportDraw)) d->viewportDraw(this);
}

// ---- traits -------------------------------------------------------------------------------------

void OdGiBaseVectorizer::setColor(OdUInt16 color) { m_traits.setColor(color); traitsChanged(); }
// The setters store the values as given, by layer and by block included; resolveEffective
// interprets them later, when begin or draw needs them.
void OdGiBaseVectorizer::setTrueColor(const OdCmEntityColor& color) { m_traits.setTrueColor(color); traitsChanged(); }
void OdGiBaseVectorizer::setLayer(OdDbStub* layerId) { m_traits.setLayer(layerId); traitsChanged(); }
void OdGiBaseVectorizer::setLineType(OdDbStub* lineTypeId) { m_traits.setLineType(lineTypeId); traitsChanged(); }
void OdGiBaseVectorizer::setFillType(OdGiFillType fillType) { m_traits.setFillType(fillType); traitsChanged(); }
void OdGiBaseVectorizer::setLineWeight(OdDb::LineWeight lw) { m_traits.setLineWeight(lw); traitsChanged(); }
void OdGiBaseVectorizer::setLineTypeScale(double s) { m_traits.setLineTypeScale(s); traitsChanged(); }
void OdGiBaseVectorizer::setThickness(double t) { m_traits.setThickness(t); traitsChanged(); }
void OdGiBaseVectorizer::setPlotStyleName(OdDb::PlotStyleNameType type, OdDbStub* id) {
  m_traits.setPlotStyleName(type, id);
  traitsChanged();
}
void OdGiBaseVectorizer::setMaterial(OdDbStub* materialId) { m_traits.setMaterial(materialId); traitsChanged(); }
void OdGiBaseVectorizer::setTransparency(const OdCmTransparency& t) { m_traits.setTransparency(t); traitsChanged(); }
void OdGiBaseVectorizer::setEntityTraits(const OdGiSubEntityTraitsData& t) {
  // Every field the setters set is taken; the selection marker (no setter's) stays.
  const OdGsMarker marker = m_traits.selectionMarker();
  m_traits = t;
  m_traits.setSelectionMarker(marker);
  traitsChanged();
}

// ---- geometry -----------------------------------------------------------------------------------

void OdGiBaseVectorizer::circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) {
  if (!begin()) return;
  // The extrusion is the unit normal times the thickness: a normal of (0,0,2) with thickness 3
  // gives (0,0,3). With no thickness a null pointer is passed instead of a zero vector.
  OdGeVector3d ext = normal.normal() * m_effective.thickness();
  m_head->circleProc(center, radius, normal, m_effective.thickness() != 0 ? &ext : nullptr);
}

void OdGiBaseVectorizer::circle(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) {
  if (!begin()) return;
  m_head->circleProc(p1, p2, p3);
}

void OdGiBaseVectorizer::circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                                     const OdGeVector3d& startVector, double sweepAngle, OdGiArcType arcType) {
  if (!begin()) return;
  OdGeVector3d n = normal;
  // A negative sweep is turned into a positive one about the reversed normal, which traces the
  // same curve: -90 degrees about +Z is 90 degrees about -Z.
  if (sweepAngle < 0) {
    n = -n;
    sweepAngle = -sweepAngle;
  }
  OdGeVector3d ext = n.normal() * m_effective.thickness();
  m_head->circularArcProc(center, radius, n, startVector, sweepAngle, arcType,
                          m_effective.thickness() != 0 ? &ext : nullptr);
}

void OdGiBaseVectorizer::circularArc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                     OdGiArcType arcType) {
  if (!begin()) return;
  m_head->circularArcProc(p1, p2, p3, arcType);
}

void OdGiBaseVectorizer::polyline(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                                  OdGsMarker marker) {
  // The arguments are tested before begin, so an empty call does not resolve or report traits.
  if (n <= 0 || !pts || !begin()) return;
  OdGeVector3d ext;
  if (m_effective.thickness() != 0) ext = (pNormal ? pNormal->normal() : OdGeVector3d::kZAxis) * m_effective.thickness();
  m_head->polylineProc(n, pts, pNormal, m_effective.thickness() != 0 ? &ext : nullptr, marker);
}

void OdGiBaseVectorizer::polygon(OdInt32 n, const OdGePoint3d* pts) { polygon(n, pts, nullptr); }

void OdGiBaseVectorizer::polygon(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal) {
  if (n <= 0 || !pts || !begin()) return;
  m_head->polygonProc(n, pts, pNormal);
}

void OdGiBaseVectorizer::pline(const OdGiPolyline& pl, OdUInt32 fromIndex, OdUInt32 numSegs) {
  if (pl.numVerts() == 0 || !begin()) return;
  m_head->plineProc(pl, nullptr, fromIndex, numSegs);
}

void OdGiBaseVectorizer::shape(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
                               int shapeNumber, const OdGiTextStyle* pStyle) {
  if (!begin()) return;
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  // Projects the direction into the plane of the normal: with normal (0,0,1), direction (3,0,4)
  // becomes (3,0,0) and then (1,0,0). If the direction is parallel to the normal nothing remains,
  // and some perpendicular is taken instead.
  OdGeVector3d x = direction - n * direction.dotProduct(n);
  if (x.isZeroLength()) x = n.perpVector();
  x.normalize();
  double size = pStyle && pStyle->textSize() > 0 ? pStyle->textSize() : 1.0;
  double wf = pStyle && pStyle->xScale() > 0 ? pStyle->xScale() : 1.0;
  // The two vectors carry the size: with text size 2.5 and x scale 0.8, the baseline vector has
  // length 2 and the up vector 2.5.
  m_head->shapeProc(position, x * (size * wf), n.crossProduct(x) * size, shapeNumber, pStyle);
}

void OdGiBaseVectorizer::text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
                              double height, double width, double oblique, const OdString& msg) {
  // A copy of the default style with the three values replaced. It lives on the stack, so a stage
  // receiving its pointer must not keep it after the call.
  OdGiTextStyle style = m_defaultTextStyle;
  style.setTextSize(height);
  style.setXScale(width);
  style.setObliquingAngle(oblique);
  text(position, normal, direction, msg.c_str(), msg.getLength(), false, &style);
}

void OdGiBaseVectorizer::text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
                              const OdChar* msg, OdInt32 length, bool raw, const OdGiTextStyle* pStyle) {
  if (!msg || !begin()) return;
  const OdGiTextStyle* st = pStyle ? pStyle : &m_defaultTextStyle;
  double h = st->textSize();
  // Written as a negated test so that a NaN height is refused too, along with zero and negative
  // ones; the second test refuses infinity.
  if (!(h > 0) || !std::isfinite(h)) return;
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  OdGeVector3d x = direction - n * direction.dotProduct(n);
  if (x.isZeroLength()) x = n.perpVector();
  x.normalize();
  double wf = st->xScale() > 0 ? st->xScale() : 1.0;
  OdGeVector3d ext = n * m_effective.thickness();
  m_head->textProc(position, x * (h * wf), n.crossProduct(x) * h, msg, length, raw, st,
                   m_effective.thickness() != 0 ? &ext : nullptr);
}

void OdGiBaseVectorizer::xline(const OdGePoint3d& p1, const OdGePoint3d& p2) {
  if (!begin()) return;
  m_head->xlineProc(p1, p2);
}

void OdGiBaseVectorizer::ray(const OdGePoint3d& basePoint, const OdGePoint3d& throughPoint) {
  if (!begin()) return;
  m_head->rayProc(basePoint, throughPoint);
}

void OdGiBaseVectorizer::nurbs(const OdGeNurbCurve3d& c) {
  if (!begin()) return;
  m_head->nurbsProc(c);
}

void OdGiBaseVectorizer::ellipArc(const OdGeEllipArc3d& e, const OdGePoint3d* ends, OdGiArcType arcType) {
  if (!begin()) return;
  m_head->ellipArcProc(e, ends, arcType);
}

void OdGiBaseVectorizer::mesh(OdInt32 rows, OdInt32 cols, const OdGePoint3d* v, const OdGiEdgeData* e,
                              const OdGiFaceData* f, const OdGiVertexData* vd) {
  if (rows <= 0 || cols <= 0 || !v || !begin()) return;
  m_head->meshProc(rows, cols, v, e, f, vd);
}

void OdGiBaseVectorizer::shell(OdInt32 nv, const OdGePoint3d* v, OdInt32 fls, const OdInt32* fl,
                               const OdGiEdgeData* e, const OdGiFaceData* f, const OdGiVertexData* vd) {
  if (nv <= 0 || !v || fls <= 0 || !fl || !begin()) return;
  m_head->shellProc(nv, v, fls, fl, e, f, vd);
}

void OdGiBaseVectorizer::worldLine(const OdGePoint3d points[2]) {
  if (!begin()) return;
  // The points are in world coordinates already, so they enter behind the model transform but
  // still get line type, clipping and output transform.
  m_afterModel->polylineProc(2, points);
}

void OdGiBaseVectorizer::edge(const OdGiEdge2dArray& edges) {
  if (edges.isEmpty() || !begin()) return;
  m_head->edgeProc(edges, nullptr);
}

void OdGiBaseVectorizer::polypoint(OdInt32 n, const OdGePoint3d* v, const OdCmEntityColor* c, const OdGeVector3d* nr,
                                   const OdGsMarker* mk) {
  if (n <= 0 || !v || !begin()) return;
  m_head->polypointProc(n, v, c, nullptr, nr, nullptr, mk, 0);
}

void OdGiBaseVectorizer::rowOfDots(OdInt32 n, const OdGePoint3d& s, const OdGeVector3d& d) {
  if (n <= 0 || !begin()) return;
  m_head->rowOfDotsProc(n, s, d);
}

void OdGiBaseVectorizer::rasterImageDc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                                       const OdGiRasterImage* pImage, const OdGePoint2d* uvBoundary,
                                       OdUInt32 numBoundPts, bool transparency, double brightness, double contrast,
                                       double fade) {
  if (!begin()) return;
  m_head->rasterImageProc(origin, u, v, pImage, uvBoundary, numBoundPts, transparency, brightness, contrast, fade);
}

// Does not use begin, as extents need no traits resolved or reported; it repeats begin's tests for
// suppression and a destination and brings the chain up to date itself.
void OdGiBaseVectorizer::setExtents(const OdGePoint3d* newExtents) {
  if (!newExtents || m_suppress || !m_pDest) return;
  if (m_chainDirty) rebuildChain();
  m_head->setExtentsProc(newExtents, true);
}

// A null boundary, or one that gives no region, still records false in m_clipPushed. Pushes and
// pops thus stay paired, and popClipBoundary removes a region from the clipper only where one was
// added.
void OdGiBaseVectorizer::pushClipBoundary(OdGiClipBoundary* pBoundary) {
  OdGiClipRegion r;
  if (pBoundary && r.set(*pBoundary, getWorldToModelTransform())) {
    m_clipper.pushRegion(r);
    m_clipPushed.push_back(true);
    m_chainDirty = true;
  } else {
    m_clipPushed.push_back(false);
  }
}

void OdGiBaseVectorizer::popClipBoundary() {
  if (m_clipPushed.empty()) return;
  if (m_clipPushed.back()) {
    m_clipper.popRegion();
    m_chainDirty = true;
  }
  m_clipPushed.pop_back();
}

void OdGiBaseVectorizer::pushModelTransform(const OdGeVector3d& normal) {
  pushModelTransform(OdGeMatrix3d::planeToWorld(normal));
}

void OdGiBaseVectorizer::pushModelTransform(const OdGeMatrix3d& xMat) {
  m_xformStack.push_back(m_modelToWorld);
  // The new matrix goes on the right, so it acts first: inside a move by 10 along x, a pushed
  // scale of 2 takes x = 1 to 2 and then to 12.
  m_modelToWorld = m_modelToWorld * xMat;
  bool identity = m_modelToWorld.isEqualTo(OdGeMatrix3d::kIdentity, OdGeTol(1e-14));
  m_modelXform.setTransform(m_modelToWorld);
  // The transform stage is updated in place, so the chain needs relinking only when the matrix
  // becomes or stops being identity.
  if (identity != m_modelIdentity) m_chainDirty = true;
  m_modelIdentity = identity;
  // The dash scale includes the model scale, so an active pattern has to be set again after the
  // matrix changes.
  if (m_linetyper.linetype()) updateLinetypeStage();
}

void OdGiBaseVectorizer::popModelTransform() {
  if (m_xformStack.empty()) return;
  m_modelToWorld = m_xformStack.back();
  m_xformStack.pop_back();
  // An empty stack means the outermost space is back, which counts as identity without comparing.
  bool identity = m_xformStack.empty() || m_modelToWorld.isEqualTo(OdGeMatrix3d::kIdentity, OdGeTol(1e-14));
  m_modelXform.setTransform(m_modelToWorld);
  if (identity != m_modelIdentity) m_chainDirty = true;
  m_modelIdentity = identity;
  if (m_linetyper.linetype()) updateLinetypeStage();
}

OdGeMatrix3d OdGiBaseVectorizer::getWorldToModelTransform() const {
  OdGeMatrix3d inv;
  // A matrix that cannot be inverted gives identity here, the same result as no model transform.
  if (m_modelIdentity || !m_modelToWorld.inverse(inv, 1e-300)) return OdGeMatrix3d();
  return inv;
}

// ---- eye and device geometry ----------------------------------------------------------------------

void OdGiBaseVectorizer::polylineEye(OdUInt32 n, const OdGePoint3d* pts) {
  if (n == 0 || !pts || !begin()) return;
  // The eye transform is set up for each call and is not part of rebuildChain, as the view may
  // have moved in between. It feeds m_afterModel because eye points lead straight to world
  // coordinates, with no model transform to apply.
  m_eyeXform.setTransform(giViewportRef().getEyeToWorldTransform());
  m_eyeXform.setNext(m_afterModel);
  m_eyeXform.polylineProc(static_cast<OdInt32>(n), pts);
}

void OdGiBaseVectorizer::polygonEye(OdUInt32 n, const OdGePoint3d* pts) {
  if (n == 0 || !pts || !begin()) return;
  m_eyeXform.setTransform(giViewportRef().getEyeToWorldTransform());
  // Linked again after begin, which may just have rebuilt the chain and given m_afterModel another
  // stage.
  m_eyeXform.setNext(m_afterModel);
  m_eyeXform.polygonProc(static_cast<OdInt32>(n), pts);
}

void OdGiBaseVectorizer::polylineDc(OdUInt32 n, const OdGePoint3d* pts) {
  // Device coordinates map to eye coordinates through the viewport's corners and field.
  polylineEye(n, pts);
}

void OdGiBaseVectorizer::polygonDc(OdUInt32 n, const OdGePoint3d* pts) { polygonEye(n, pts); }
