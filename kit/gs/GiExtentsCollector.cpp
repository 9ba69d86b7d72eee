/*
 * Measures the box a drawable fills in world coordinates by sending its primitives to a sink that
 * keeps only the extremes of their points. Each nested drawable enters through draw(), which tries
 * two shortcuts before the full vectorizer: plain lines, polylines and circles go straight to the
 * sink, and a reference to a large block contributes the corners of that block's remembered box.
 * Both shortcuts return false before anything reaches the sink, so the next route can draw the
 * same drawable without a leftover from the last. Block sizes and boxes live in a memo shared with
 * the inner collectors that measure blocks.
 */
#include "kit/gs/GiExtentsCollector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbPolyline.h"
#include "kit/gi/GiGeometryUtils.h"
#include "kit/gs/GiLwPolylineView.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gi/GiTextStyle.h"
#include "kit/text/OdTextLayout.h"

OdGiExtentsCollector::OdGiExtentsCollector() {
  // The sink ends the conveyor: every primitive the base vectorizer produces lands in its add().
  setDestGeometry(m_sink);
  setRegenType(kOdGiForExtents);
  // Geometry on layers that are off or frozen counts towards the box too.
  setVectorizerFlags(kDrawLayerOff | kDrawLayerFrozen, true);
}

// The reset comes first, or the box of the previous drawable would be merged into this one.
OdGeExtents3d OdGiExtentsCollector::extentsOf(const OdGiDrawable* drawable) {
  reset();
  draw(drawable);
  return extents();
}

namespace {

// Blocks whose contents, with their nesting, hold fewer entities than this are drawn as they
// are: the box of a measured block is used only where drawing it again would cost much.
constexpr double kMeasuredBlockSize = 10000;

// Whether a transform maps every box onto a box: each axis onto an axis.
bool MapsBoxesOntoBoxes(const OdGeMatrix3d& m) {
  // Each row must have exactly one non-zero entry, compared with exact zero: a quarter turn built
  // from exact 0 and 1 passes, while one whose cosine came out as 6e-17 fails and its block is
  // drawn in full.
  for (unsigned row = 0; row < 3; ++row) {
    int nonZero = 0;
    for (unsigned col = 0; col < 3; ++col)
      if (m(row, col) != 0) ++nonZero;
    if (nonZero != 1) return false;
  }
  // Single entries per row are not enough: the rows (1,0,0), (1,0,0), (0,0,1) pass the count but
  // flatten space, and their determinant is 0. The finite test also turns away matrices holding
  // NaN or infinity.
  return std::isfinite(m.det()) && std::fabs(m.det()) > 1e-300;
}

}  // namespace

// Counts the entities drawing a block would cost, nested ones included, and remembers the sum per
// block. A block of 3 entities, one of them a 2 by 5 array of a block of 100, counts 3 + 10 * 100
// = 1003. The count is a double because nested arrays multiply quickly.
double OdGiExtentsCollector::nestedSize(OdDbStub* blockId) {
  if (auto known = m_memo->sizes.find(blockId); known != m_memo->sizes.end()) return known->second;
  m_memo->sizes[blockId] = 0;  // a block inside itself counts once
  double size = 0;
  OdDbObjectPtr object = OdDbObjectId(blockId).openObject();
  if (const auto* block = dynamic_cast<const OdDbBlockTableRecord*>(object.get())) {
    const std::vector<OdDbStub*> entities = block->entityIds();
    for (OdDbStub* id : entities) {
      size += 1;
      OdDbObjectPtr entity = OdDbObjectId(id).openObject();
      if (const auto* ref = dynamic_cast<const OdDbBlockReference*>(entity.get())) {
        double cells = 1;
        if (const auto* array = dynamic_cast<const OdDbMInsertBlock*>(ref))
          cells = std::max<double>(1, array->rows()) * std::max<double>(1, array->columns());
        // The reference itself was counted above; this adds its contents once per cell. A row or
        // column count below 1 is taken as 1.
        size += cells * nestedSize(ref->blockTableRecord().stub());
      }
    }
  }
  m_memo->sizes[blockId] = size;
  return size;
}

// Adds a large block reference to the box without drawing its contents again. True means the
// reference is dealt with, attributes included; false means nothing was added and the caller must
// draw it.
bool OdGiExtentsCollector::drawFromBlockBox(const OdGiDrawable* drawable) {
  // The class test first: it walks the class chain, where a failing dynamic_cast compares type
  // names; most drawables are not references.
  if (!drawable || !drawable->isKindOf(OdDbBlockReference::desc()) || drawable->isKindOf(OdDbMInsertBlock::desc()))
    return false;
  const auto* ref = odDynamicCast<const OdDbBlockReference>(drawable);
  if (!ref || ref->visibility() == OdDb::kInvisible) return false;
  OdDbStub* blockId = ref->blockTableRecord().stub();
  // A block now being measured is left to ordinary drawing, otherwise a block that contains itself
  // would start measuring itself again without end. A nested size of 9999 is still drawn in full,
  // 10000 is not.
  if (!blockId || m_memo->measuring.count(blockId) || nestedSize(blockId) < kMeasuredBlockSize) return false;
  const OdGeMatrix3d toWorld = getModelToWorldTransform() * ref->blockTransform();
  // Under a 45 degree turn the corners of the block's box would reach beyond its contents, so only
  // axis-to-axis transforms may use it.
  if (!MapsBoxesOntoBoxes(toWorld)) return false;
  auto known = m_memo->boxes.find(blockId);
  if (known == m_memo->boxes.end()) {
    // The block drawn as a reference draws it, in its own coordinates, by a collector that
    // shares this one's measurements.
    OdGiExtentsCollector inner;
    // With the memo shared, large blocks nested in this one are measured once for all, and the
    // inner collector sees which blocks are already being measured.
    inner.m_memo = m_memo;
    inner.setGiContext(&giContext());
    m_memo->measuring.insert(blockId);
    // The identity transform keeps the box in block coordinates, so later references can reuse it
    // under their own transforms.
    OdGsDbDraw::drawBlockContents(blockId, OdGeMatrix3d(), &inner);
    m_memo->measuring.erase(blockId);
    // The result is stored only now, since the inner drawing may have put boxes of nested blocks
    // into the same map. An empty block stores an invalid box, which saves measuring it again and
    // adds no corners below.
    known = m_memo->boxes.emplace(blockId, inner.extents()).first;
  }
  if (known->second.isValidExtents()) {
    const OdGePoint3d lo = known->second.minPoint(), hi = known->second.maxPoint();
    for (int corner = 0; corner < 8; ++corner) {
      // The bits of the corner number pick the sides: 5 is binary 101 and gives hi.x, lo.y, hi.z.
      OdGePoint3d p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
      m_sink.add(toWorld * p);
    }
  }
  // The reference's own attributes are drawn as they are.
  for (OdDbStub* id : ref->attributeIds()) {
    OdDbObjectPtr attribute = OdDbObjectId(id).openObject();
    // The qualified call goes past this class's draw(), so neither shortcut is tried for the
    // attribute itself.
    if (attribute.get()) OdGiBaseVectorizer::draw(attribute.get());
  }
  return true;
}

// Tells whether a line type breaks curves up. The context is asked once per id; a null id, or one
// that yields no pattern or a continuous one, counts as not dashed.
bool OdGiExtentsCollector::dashed(OdDbStub* linetypeId) {
  if (!linetypeId) return false;
  if (const auto known = m_dashed.find(linetypeId); known != m_dashed.end()) return known->second;
  OdGiLinetype pattern;
  const bool isDashed =
      giContext().linetype(linetypeId, &pattern) == OdGiContext::kLinetypePattern && !pattern.isContinuous();
  m_dashed.emplace(linetypeId, isDashed);
  return isDashed;
}

bool OdGiExtentsCollector::sourcesDashed(const LinetypeSources& sources) {
  // The factors 3, 5 and 7 give each source its own weight; with a plain exclusive or, two equal
  // ids would cancel out and many combinations would share a slot.
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(sources.own) ^
                             (reinterpret_cast<std::uintptr_t>(sources.parent) * 3) ^
                             (reinterpret_cast<std::uintptr_t>(sources.layer) * 5) ^
                             (reinterpret_cast<std::uintptr_t>(sources.parentLayer) * 7);
  // The shift leaves the top five bits, 0 to 31, which the remainder fits to the table. Each slot
  // holds one answer, and a newcomer with the same slot replaces it.
  SourcesAnswer& answer =
      m_sourcesAnswers[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 59) % kSourcesAnswers];
  // Different sources can hash to one slot, so the stored ones are compared in full before the
  // answer is believed.
  if (!answer.set || !(answer.sources == sources)) {
    answer.dashed = dashed(sources.own) || dashed(sources.parent) || dashed(layerTraits(sources.layer).lineType) ||
                    dashed(layerTraits(sources.parentLayer).lineType);
    answer.sources = sources;
    answer.set = true;
  }
  return answer.dashed;
}

// Sends a plain line, polyline or circle to the box without the vectorizer's work on traits and
// stages. True means the entity is finished, even if it had nothing to add; false leaves it to the
// other routes.
bool OdGiExtentsCollector::drawDirect(const OdGiDrawable* drawable, int depth) {
  // Well inside the vectorizer's nesting limit, with no clip boundary in force and no plot (which
  // leaves out layers that do not plot).
  constexpr int kDeepestDirect = 60;
  // The measured drawable itself, at depth 0, takes the ordinary route; depths 1 to 59 qualify. A
  // clip boundary rules the shortcut out because this path has no clipping stage.
  if (!m_directEntities || !drawable || depth < 1 || depth >= kDeepestDirect || m_clips != 0) return false;
  // isA() gives the exact class, so a class derived from one of these, which may draw itself
  // differently, is not taken for its base.
  const OdRxClass* cls = drawable->isA();
  const bool isLine = cls == OdDbLine::desc();
  const bool isPolyline = cls == OdDbPolyline::desc();
  if (!isLine && !isPolyline && cls != OdDbCircle::desc()) return false;
  const auto* entity = static_cast<const OdDbEntity*>(static_cast<const OdDbObject*>(drawable));
  double thickness = 0;
  if (isLine) {
    thickness = static_cast<const OdDbLine*>(entity)->thickness();
  } else if (isPolyline) {
    // Only a straight polyline without width: its segments are all the primitive draws.
    const auto* polyline = static_cast<const OdDbPolyline*>(entity);
    if (polyline->hasBulges() || polyline->hasWidth()) return false;
    thickness = polyline->thickness();
  } else {
    thickness = static_cast<const OdDbCircle*>(entity)->thickness();
  }
  // Thickness turns the curve into an extruded surface, which the calls below do not produce.
  if (thickness != 0 || entity->visibility() == OdDb::kInvisible || giContext().isPlotGeneration()) return false;
  // The drawable being drawn is the entity's parent: a block (a space) or a plain reference,
  // which leave the traits they were resolved with in force for their entities.
  const OdGiDrawable* parent = currentDrawable();
  if (!parent) return false;
  const OdRxClass* parentClass = parent->isA();
  if (parentClass != OdDbBlockTableRecord::desc() && parentClass != OdDbBlockReference::desc()) return false;
  // The entity's line type resolves to its own, its layer's, its parent's layer's or its
  // parent's: when none of them is dashed, no line type pattern breaks its primitive up.
  const OdGiSubEntityTraitsData& inherited = effectiveTraits();
  const LinetypeSources sources{entity->linetypeId().stub(), inherited.lineType(), entity->layerId().stub(),
                                inherited.layer()};
  if (sourcesDashed(sources)) return false;

  // The primitive goes where the vectorizer sends it: through the model transform unless that is
  // the identity, then to the box.
  const OdGeMatrix3d toWorld = getModelToWorldTransform();
  // Neighbouring entities usually share their transform, so the stage is set up only when the
  // matrix changes, compared as bits. That also keeps the normals and frames it remembers, which
  // setTransform would forget.
  if (!m_directSet || std::memcmp(m_direct.transform().entry, toWorld.entry, sizeof(toWorld.entry)) != 0) {
    m_direct.setTransform(toWorld);
    m_direct.setNext(&m_sink);
    m_directIdentity = toWorld.isEqualTo(OdGeMatrix3d::kIdentity, OdGeTol(1e-14));
    m_directSet = true;
  }
  // Under an identity transform the stage is skipped and points reach the sink unaltered.
  OdGiConveyorGeometry* head = m_directIdentity ? static_cast<OdGiConveyorGeometry*>(&m_sink) : &m_direct;
  if (isLine) {
    const auto* line = static_cast<const OdDbLine*>(entity);
    const OdGePoint3d points[2] = {line->startPoint(), line->endPoint()};
    head->polylineProc(2, points, nullptr, nullptr, -1);
  } else if (isPolyline) {
    // The view the polyline draws itself through, handed on as its drawing hands it on.
    const auto* polyline = static_cast<const OdDbPolyline*>(entity);
    // Nothing to draw is still a finished entity, so the answer is true.
    if (polyline->numVerts() == 0) return true;
    const OdGiLwPolylineView view(polyline);
    // A start index and count of 0 mean the whole polyline, as the sink's plineProc reads them.
    head->plineProc(view, nullptr, 0, 0);
  } else {
    const auto* circle = static_cast<const OdDbCircle*>(entity);
    const double radius = circle->radius();
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones.
    if (!(radius > 0) || !std::isfinite(radius)) return true;
    const OdGeVector3d normal = circle->normal().isZeroLength() ? OdGeVector3d::kZAxis : circle->normal().normal();
    head->circleProc(circle->center(), radius, normal, nullptr);
  }
  return true;
}

// Counts the boundaries in force beside the base class's own handling; drawDirect refuses entities
// until the count is back to 0.
void OdGiExtentsCollector::pushClipBoundary(OdGiClipBoundary* boundary) {
  ++m_clips;
  OdGiBaseVectorizer::pushClipBoundary(boundary);
}

void OdGiExtentsCollector::popClipBoundary() {
  // A pop without a matching push must not take the count below 0, or drawDirect would stay
  // switched off.
  if (m_clips > 0) --m_clips;
  OdGiBaseVectorizer::popClipBoundary();
}

// Entry point for the measured drawable and for each drawable nested in it. The cheapest route is
// tried first, and the ordinary vectorizer takes what both shortcuts decline.
void OdGiExtentsCollector::draw(const OdGiDrawable* drawable) {
  const int depth = drawableDepth();
  if (m_childBoxes && depth == 1) {
    const auto wanted = m_childBoxes->find(drawable);
    if (wanted != m_childBoxes->end()) {
      // A direct child of the measured drawable whose box is asked for: its own box beside the
      // running one.
      m_sink.child = OdGeExtents3d();
      // Started afresh at the child's own level, 2 here, so that what nested calls raise it to
      // describes this child and not an earlier sibling.
      m_deepest = depth + 1;
      if (!drawDirect(drawable, depth) && !drawFromBlockBox(drawable)) OdGiBaseVectorizer::draw(drawable);
      wanted->second = ChildBox{m_sink.child, m_deepest, true};
      m_sink.child = OdGeExtents3d();
      return;
    }
  }
  m_deepest = std::max(m_deepest, depth + 1);
  if (drawDirect(drawable, depth)) return;
  if (drawFromBlockBox(drawable)) return;
  OdGiBaseVectorizer::draw(drawable);
}

// The box of an arc c + X cos a + Y sin a for a in [a0, a0 + sweep]: its ends and the extreme
// points of each coordinate that lie within the sweep.
void OdGiExtentsCollector::Sink::addArc(const OdGePoint3d& c, const OdGeVector3d& X, const OdGeVector3d& Y, double a0,
                                        double sweep) {
  // A clockwise arc is turned into the same arc run forwards: start 90 degrees, sweep -90 becomes
  // start 0, sweep 90. The tests below rely on a sweep that is not negative.
  if (sweep < 0) { a0 += sweep; sweep = -sweep; }
  auto at = [&](double a) { return c + X * std::cos(a) + Y * std::sin(a); };
  add(at(a0));
  add(at(a0 + sweep));
  // The margin lets a sweep that rounding left just short of a full turn count as closed.
  if (sweep >= Oda2PI - 1e-12) {
    for (int i = 0; i < 3; ++i) {
      // Over a full turn, coordinate i swings by hypot(X[i], Y[i]) about the centre. For a circle
      // of radius 5 in the xy plane that is 5, 5 and 0. The points added lie on the sides of the
      // box, not necessarily on the curve.
      double h = std::hypot(X[i], Y[i]);
      OdGePoint3d lo = c, hi = c;
      lo[i] -= h;
      hi[i] += h;
      add(lo);
      add(hi);
    }
    return;
  }
  for (int i = 0; i < 3; ++i) {
    // This coordinate is constant along the arc and has no extreme to look for.
    if (X[i] == 0 && Y[i] == 0) continue;
    // X[i] cos a + Y[i] sin a peaks at this angle and is lowest half a turn on. For a unit circle
    // swept from 0 to 135 degrees, y peaks at 90, which is within the sweep and is added; its low
    // at 270 is not.
    double t = std::atan2(Y[i], X[i]);
    for (int k = 0; k < 2; ++k) {
      double a = t + k * OdaPI;
      double d = std::fmod(a - a0, Oda2PI);
      // fmod keeps the sign of its first argument, so a negative remainder is moved into the range
      // 0 to a full turn before it is compared with the sweep.
      if (d < 0) d += Oda2PI;
      if (d <= sweep) add(at(a0 + d));
    }
  }
}

void OdGiExtentsCollector::Sink::plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* pXfm, OdUInt32 fromIndex,
                                           OdUInt32 numSegs) {
  OdGeMatrix3d m = pl.planeToWorld();
  // The plane's own transform acts first, then the caller's.
  if (pXfm) m = *pXfm * m;
  unsigned n = pl.numVerts();
  if (n == 0) return;
  unsigned total = pl.numSegments();
  // A count of 0 means up to the last segment, and a count running past the end is cut: index 2
  // with 3 segments out of 4 covers segments 2 and 3.
  unsigned last = numSegs ? std::min(total, fromIndex + numSegs) : total;
  // A single vertex has no segment for the loop to visit, so it is added as a point.
  if (n == 1) {
    OdGePoint2d p;
    pl.getPointAt(0, p);
    add(m * OdGePoint3d(p));
    return;
  }
  double halfWidth = 0;
  // A segment starts where the one before ended: that point is in the box already, and adding a
  // point the box holds leaves it as it is, so each vertex is fetched and added once.
  OdGePoint2d b;
  for (unsigned i = fromIndex; i < last; ++i) {
    OdGePoint2d a, c;
    if (i == fromIndex) {
      pl.getPointAt(i % n, a);
      add(m * OdGePoint3d(a));
    } else {
      a = b;
    }
    // The remainder brings the closing segment of a closed polyline back to vertex 0.
    pl.getPointAt((i + 1) % n, b);
    double bulge = 0, r, a0, sweep, w0 = 0, w1 = 0;
    pl.getBulgeAt(i % n, bulge);
    pl.getWidthsAt(i % n, w0, w1);
    halfWidth = std::max(halfWidth, std::max(w0, w1) / 2);
    add(m * OdGePoint3d(b));
    if (OdGiGeometryUtils::bulgeArc(a, b, bulge, c, r, a0, sweep)) {
      // The radius vectors are transformed as directions, without the translation, and the centre
      // as a point. If the transform stretches the circle into an ellipse, addArc still finds its
      // extremes from these two vectors.
      OdGeVector3d X = OdGeVector3d(r, 0, 0).transformBy(m), Y = OdGeVector3d(0, r, 0).transformBy(m);
      addArc(m * OdGePoint3d(c), X, Y, a0, sweep);
    }
  }
  // The widest segment sets one margin for the whole box, in x and y only: a width of 4 under a
  // scale of 2 gives 2 * 2 = 4 on each side.
  if (halfWidth > 0) {
    double w = halfWidth * m.scale();
    for (OdGeExtents3d* grown : {&box, &child}) {
      // An empty box has nothing to grow, and the child's box takes part only while a child is
      // being tracked.
      if (!grown->isValidExtents() || (grown == &child && !trackChild)) continue;
      grown->expandBy(OdGeVector3d(w, w, 0));
      grown->expandBy(OdGeVector3d(-w, -w, 0));
    }
  }
}

void OdGiExtentsCollector::Sink::polylineProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d*,
                                              const OdGeVector3d* ext, OdGsMarker) {
  for (OdInt32 i = 0; i < n; ++i) {
    add(pts[i]);
    // An extrusion sweeps each point along a straight line, so its two ends are enough.
    if (ext) add(pts[i] + *ext);
  }
}

void OdGiExtentsCollector::Sink::polygonProc(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* nr,
                                             const OdGeVector3d* ext) {
  polylineProc(n, pts, nr, ext, -1);
}

void OdGiExtentsCollector::Sink::meshProc(OdInt32 rows, OdInt32 cols, const OdGePoint3d* v, const OdGiEdgeData*,
                                          const OdGiFaceData*, const OdGiVertexData*) {
  // The faces between the vertices cannot reach outside the box of their corners, so edge and face
  // data are ignored.
  for (OdInt32 i = 0; i < rows * cols; ++i) add(v[i]);
}

void OdGiExtentsCollector::Sink::shellProc(OdInt32 nv, const OdGePoint3d* v, OdInt32, const OdInt32*,
                                           const OdGiEdgeData*, const OdGiFaceData*, const OdGiVertexData*) {
  for (OdInt32 i = 0; i < nv; ++i) add(v[i]);
}

void OdGiExtentsCollector::Sink::circleProc(const OdGePoint3d& c, double r, const OdGeVector3d& n,
                                            const OdGeVector3d* ext) {
  const OdGeVector3d& nn = circleFrame.unitNormal(n);
  // Asking for the same normal again leaves the memo's entry in place, so the reference nn stays
  // good.
  OdGeVector3d x = circleFrame.perp(n), y = nn.crossProduct(x);
  addArc(c, x * r, y * r, 0, Oda2PI);
  if (ext) addArc(c + *ext, x * r, y * r, 0, Oda2PI);
}

void OdGiExtentsCollector::Sink::circleProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                            const OdGeVector3d* ext) {
  try {
    OdGeCircArc3d a(p1, p2, p3);
    circleProc(a.center(), a.radius(), a.normal(), ext);
  } catch (const OdError&) {
    // Three points that determine no circle still count as points.
    add(p1);
    add(p2);
    add(p3);
  }
}

void OdGiExtentsCollector::Sink::circularArcProc(const OdGePoint3d& c, double r, const OdGeVector3d& n,
                                                 const OdGeVector3d& sv, double sweep, OdGiArcType t,
                                                 const OdGeVector3d* ext) {
  OdGeVector3d nn = n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal();
  // The part of the start vector along the normal is removed: with normal z, (3, 0, 4) becomes (3,
  // 0, 0). If nothing remains, a perpendicular of the normal stands in.
  OdGeVector3d x = sv - nn * sv.dotProduct(nn);
  if (x.isZeroLength()) x = nn.perpVector();
  x.normalize();
  OdGeVector3d y = nn.crossProduct(x);
  addArc(c, x * r, y * r, 0, sweep);
  // A sector's outline runs through the centre, which can lie outside the box of the arc alone.
  if (t == kOdGiArcSector) add(c);
  if (ext) addArc(c + *ext, x * r, y * r, 0, sweep);
}

void OdGiExtentsCollector::Sink::circularArcProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                                 OdGiArcType t, const OdGeVector3d* ext) {
  try {
    OdGeCircArc3d a(p1, p2, p3);
    circularArcProc(a.center(), a.radius(), a.normal(), p1 - a.center(), a.endAng() - a.startAng(), t, ext);
  } catch (const OdError&) {
    add(p1);
    add(p2);
    add(p3);
  }
}

void OdGiExtentsCollector::Sink::textProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up,
                                          const OdChar* msg, OdInt32 n, bool raw, const OdGiTextStyle* st,
                                          const OdGeVector3d*) {
  // Without a string or a usable up vector the text has no height to measure; the negated test
  // also catches NaN.
  if (!msg || !(up.length() > 0)) return;
  std::optional<OdGiTextStyle> fallback;
  // The default style is built only when none was given, and the optional keeps it alive for the
  // rest of the call.
  const OdGiTextStyle& style = st ? *st : fallback.emplace();
  // The text's box (baseline to cap height along its advance) and its ink.
  OdGePoint3d corners[4];
  const OdGeExtents3d ink = odTextBoundsAndInk(pos, dir, up, msg, n, raw, style, corners, textBoxes);
  for (const auto& c : corners) add(c);
  if (ink.isValidExtents()) {
    add(ink.minPoint());
    add(ink.maxPoint());
  }
}

void OdGiExtentsCollector::Sink::shapeProc(const OdGePoint3d& pos, const OdGeVector3d& dir, const OdGeVector3d& up,
                                           int num, const OdGiTextStyle* st, const OdGeVector3d* ext) {
  // A shape is measured as a raw text of one character whose code is the shape number.
  OdChar ch = static_cast<OdChar>(num);
  textProc(pos, dir, up, &ch, 1, true, st, ext);
}

void OdGiExtentsCollector::Sink::nurbsProc(const OdGeNurbCurve3d& c) {
  if (!c.isValid()) {
    // An invalid curve is not sampled; its control points stand for it.
    for (const auto& p : c.controlPoints()) add(p);
    return;
  }
  OdGeExtents3d cb;
  cb.addPoints(c.controlPoints());
  double size = (cb.maxPoint() - cb.minPoint()).length();
  OdGeInterval iv;
  c.getInterval(iv);
  OdGePoint3dArray pts;
  OdGeDoubleArray params;
  // The tolerance follows the size of the control polygon: a diagonal of 200 gives 0.002. The
  // floor keeps it above zero when the control points coincide.
  c.getSamplePoints(iv.lowerBound(), iv.upperBound(), std::max(size * 1e-5, 1e-12), pts, params);
  for (const auto& p : pts) add(p);
}

void OdGiExtentsCollector::Sink::ellipArcProc(const OdGeEllipArc3d& e, const OdGePoint3d* ends, OdGiArcType t,
                                              const OdGeVector3d* ext) {
  // The axes scaled by their radii serve as the two vectors of addArc, so the angles are ellipse
  // parameters, not measured directions.
  addArc(e.center(), e.majorAxis() * e.majorRadius(), e.minorAxis() * e.minorRadius(), e.startAng(),
         e.endAng() - e.startAng());
  if (ends) {
    add(ends[0]);
    add(ends[1]);
  }
  if (t == kOdGiArcSector) add(e.center());
  if (ext)
    addArc(e.center() + *ext, e.majorAxis() * e.majorRadius(), e.minorAxis() * e.minorRadius(), e.startAng(),
           e.endAng() - e.startAng());
}

void OdGiExtentsCollector::Sink::rasterImageProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v,
                                                 const OdGiRasterImage* img, const OdGePoint2d* b, OdUInt32 nb, bool,
                                                 double, double, double) {
  double w = img ? img->pixelWidth() : 1, h = img ? img->pixelHeight() : 1;
  // A boundary needs at least two points; with fewer, the whole image counts.
  if (b && nb >= 2) {
    // The clip boundary in pixels from the top left corner, y down; two points are the corners
    // of a rectangle.
    auto at = [&](const OdGePoint2d& p) { add(o + u * p.x + v * (h - p.y)); };
    // On an image 100 pixels high, a boundary point at pixel y 10 lies 90 steps of v above the
    // origin.
    if (nb == 2) {
      OdGePoint2d q[4] = {b[0], OdGePoint2d(b[1].x, b[0].y), b[1], OdGePoint2d(b[0].x, b[1].y)};
      for (const auto& p : q) at(p);
    } else {
      for (OdUInt32 i = 0; i < nb; ++i) at(b[i]);
    }
    return;
  }
  // Here u and v are steps of one pixel and may point anywhere, so all four corners are added.
  add(o);
  add(o + u * w);
  add(o + v * h);
  add(o + u * w + v * h);
}

void OdGiExtentsCollector::Sink::metafileProc(const OdGePoint3d& o, const OdGeVector3d& u, const OdGeVector3d& v,
                                              const OdGiMetafile*, bool, bool) {
  // Unlike a raster image's, these u and v are the full sides of the frame.
  add(o);
  add(o + u);
  add(o + v);
  add(o + u + v);
}

void OdGiExtentsCollector::Sink::setExtentsProc(const OdGePoint3d* pts, bool) {
  if (!pts) return;
  // The array must hold two points, opposite corners of the box being announced.
  add(pts[0]);
  add(pts[1]);
}

void OdGiExtentsCollector::Sink::polypointProc(OdInt32 n, const OdGePoint3d* v, const OdCmEntityColor*,
                                               const OdCmTransparency*, const OdGeVector3d*, const OdGeVector3d*,
                                               const OdGsMarker*, OdInt32) {
  for (OdInt32 i = 0; i < n; ++i) add(v[i]);
}

void OdGiExtentsCollector::Sink::rowOfDotsProc(OdInt32 n, const OdGePoint3d& s, const OdGeVector3d& d) {
  if (n <= 0) return;
  add(s);
  // The dots lie on a straight line, so the first and last bound them: 5 dots end at s + 4d.
  add(s + d * double(n - 1));
}

void OdGiExtentsCollector::Sink::edgeProc(const OdGiEdge2dArray& edges, const OdGeMatrix3d* x) {
  for (OdGeCurve2d* e : edges) {
    if (!e) continue;
    OdGePoint2dArray pts;
    // The tolerance grows with the start point's distance from the origin: at (3000, 4000) it is
    // 0.005, and within one unit it stays 1e-6.
    e->appendSamplePoints(1e-6 * std::max(1.0, e->startPoint().asVector().length()), pts);
    // The edges are flat, so their points get z = 0 before the optional matrix places them in
    // space.
    for (const auto& p : pts) add(x ? *x * OdGePoint3d(p) : OdGePoint3d(p));
  }
}
