// Drawing of splines, hatches and MPolygons, raster images and wipeouts, dimensions, leaders and
// multileaders, multilines and subdivision meshes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbTables.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/gi/GiRasterImage.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gs/GsHatchFill.h"

namespace {

OdGeVector3d unitNormal(const OdGeVector3d& n) { return n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal(); }

OdGePoint3d placed(const OdGeMatrix3d& m, const OdGePoint2d& p) { return m * OdGePoint3d(p.x, p.y, 0); }

// An object of the named objects dictionary, or null.
OdDbObjectPtr namedObject(OdDbDatabase* db, const OdString& name) {
  if (!db) return OdDbObjectPtr();
  OdDbObjectPtr nod = db->getNamedObjectsDictionaryId().openObject();
  const auto* dict = dynamic_cast<const OdDbDictionary*>(nod.get());
  return dict ? dict->getAt(name).openObject() : OdDbObjectPtr();
}

// A closed filled arrowhead with its tip at tip, pointing away from from; length size, a sixth
// of it to each side.
void drawArrow(OdGiWorldDraw* wd, const OdGePoint3d& tip, const OdGePoint3d& from, double size,
               const OdGeVector3d& normal) {
  OdGeVector3d dir = from - tip;
  if (!(size > 0) || !std::isfinite(size) || dir.isZeroLength()) return;
  dir.normalize();
  OdGeVector3d side = normal.crossProduct(dir);
  if (side.isZeroLength()) side = dir.perpVector();
  side.normalize();
  OdGePoint3d base = tip + dir * size;
  OdGePoint3d pts[3] = {tip, base + side * (size / 6), base - side * (size / 6)};
  wd->subEntityTraits().setFillType(kOdGiFillAlways);
  wd->geometry().polygon(3, pts, &normal);
  wd->subEntityTraits().setFillType(kOdGiFillNever);
}

// ---- splines --------------------------------------------------------------------------------

class SplinePE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* s = static_cast<const OdDbSpline*>(o);
    OdGeNurbCurve3d curve;
    if (s->getGeCurve(curve) && curve.isValid()) {
      wd->geometry().nurbs(curve);
      return true;
    }
    // A spline the geometry cannot evaluate shows its control polygon.
    OdGePoint3dArray pts;
    for (int i = 0; i < s->numControlPoints(); ++i) {
      OdGePoint3d p;
      if (s->getControlPointAt(i, p) == eOk) pts.append(p);
    }
    if (pts.size() >= 2) wd->geometry().polyline(static_cast<OdInt32>(pts.size()), pts.getPtr());
    return true;
  }
};

// ---- hatches ----------------------------------------------------------------------------------

// Dashes beyond this make a pattern too dense to draw: it is filled instead.
constexpr size_t kMaxPatternDashes = 500000;

// The boundary loops of a hatch as point lists in its plane, within eps of the curves.
std::vector<OdGePoint2dArray> hatchLoops(const OdDbHatch* h) {
  std::vector<OdGePoint2dArray> loops;
  std::vector<OdDbHatch::EdgeArray> edges(static_cast<size_t>(h->numLoops()));
  OdGeExtents3d box;
  for (int i = 0; i < h->numLoops(); ++i) {
    h->getLoopAt(i, edges[static_cast<size_t>(i)]);
    for (const OdGeCurve2d* c : edges[static_cast<size_t>(i)]) {
      OdGePoint2dArray pts;
      c->getSamplePoints(9, pts);
      for (const OdGePoint2d& p : pts) box.addPoint(OdGePoint3d(p.x, p.y, 0));
    }
  }
  if (!box.isValidExtents()) return loops;
  double size = (box.maxPoint() - box.minPoint()).length();
  double eps = std::max(size * 1e-4, 1e-9);
  for (const auto& loopEdges : edges) {
    OdGePoint2dArray pts;
    for (const OdGeCurve2d* c : loopEdges) {
      OdGePoint2dArray seg;
      c->appendSamplePoints(eps, seg);
      for (const OdGePoint2d& p : seg)
        if (pts.isEmpty() || !pts.last().isEqualTo(p)) pts.append(p);
    }
    if (pts.size() > 1 && pts.first().isEqualTo(pts.last())) pts.removeLast();
    if (pts.size() >= 3) loops.push_back(pts);
  }
  return loops;
}

// Fills the regions of the loops (in the plane placed by toWorld) as one shell: each region a
// face with its holes.
void fillLoops(OdGiWorldDraw* wd, const std::vector<OdGePoint2dArray>& loops, OdHatchFill::Style style,
               const OdGeMatrix3d& toWorld) {
  std::vector<OdGePoint3d> verts;
  std::vector<OdInt32> faces;
  for (const std::vector<int>& region : OdHatchFill::fillRegions(loops, style)) {
    bool outer = true;
    for (int li : region) {
      const OdGePoint2dArray& loop = loops[static_cast<size_t>(li)];
      OdInt32 n = static_cast<OdInt32>(loop.size());
      faces.push_back(outer ? n : -n);
      for (const OdGePoint2d& p : loop) {
        faces.push_back(static_cast<OdInt32>(verts.size()));
        verts.push_back(placed(toWorld, p));
      }
      outer = false;
    }
  }
  if (faces.empty()) return;
  wd->subEntityTraits().setFillType(kOdGiFillAlways);
  wd->geometry().shell(static_cast<OdInt32>(verts.size()), verts.data(), static_cast<OdInt32>(faces.size()),
                       faces.data());
}

// Draws a hatch's fill (in fillColor when given) or its pattern.
void drawHatch(const OdDbHatch* h, OdGiWorldDraw* wd, const OdCmEntityColor* fillColor = nullptr) {
  std::vector<OdGePoint2dArray> loops = hatchLoops(h);
  if (loops.empty()) return;
  OdGeMatrix3d toWorld = h->planeToWorld();
  auto style = static_cast<OdHatchFill::Style>(std::clamp(static_cast<int>(h->hatchStyle()), 0, 2));
  if (h->isSolidFill() || h->isGradient()) {
    if (h->isGradient()) {
      unsigned int count = 0;
      OdArray<OdCmColor> colors;
      OdGeDoubleArray values;
      h->getGradientColors(count, colors, values);
      // A gradient is filled with its first colour.
      if (!colors.isEmpty()) wd->subEntityTraits().setTrueColor(colors[0].entityColor());
    } else if (fillColor) {
      wd->subEntityTraits().setTrueColor(*fillColor);
    }
    fillLoops(wd, loops, style, toWorld);
    return;
  }
  std::vector<OdHatchPatternLine> pattern;
  for (int i = 0; i < h->numPatternDefinitions(); ++i) {
    OdHatchPatternLine line;
    double bx, by, ox, oy;
    h->getPatternDefinitionAt(i, line.angle, bx, by, ox, oy, line.dashes);
    line.basePoint.set(bx, by);
    line.offset.set(ox, oy);
    pattern.push_back(line);
  }
  if (pattern.empty()) return;
  OdGeVector3d n = unitNormal(h->normal());
  // Pattern lines are drawn whole: the entity's line type does not break them.
  wd->subEntityTraits().setLineType(nullptr);
  bool drawn = OdHatchFill::patternSegments(
      loops, style, pattern,
      [&](const OdGePoint2d& a, const OdGePoint2d& b) {
        OdGePoint3d pts[2] = {placed(toWorld, a), placed(toWorld, b)};
        wd->geometry().polyline(2, pts, &n);
      },
      kMaxPatternDashes);
  // A pattern too dense to draw covers its area: it is filled.
  if (!drawn) fillLoops(wd, loops, style, toWorld);
}

class HatchPE : public OdGsDbEntityDrawPE {
  bool filled(const OdDbEntity* e) const override {
    const auto* h = static_cast<const OdDbHatch*>(e);
    return h->isSolidFill() || h->isGradient();
  }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    drawHatch(static_cast<const OdDbHatch*>(o), wd);
    return true;
  }
};

class MPolygonPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* m = static_cast<const OdDbMPolygon*>(o);
    OdDbHatchPtr h = m->hatch();
    if (h.isNull()) return true;
    // The boundary, then the fill in the fill colour.
    std::vector<OdGePoint2dArray> loops = hatchLoops(h.get());
    OdGeMatrix3d toWorld = h->planeToWorld();
    OdGeVector3d n = unitNormal(h->normal());
    for (const OdGePoint2dArray& loop : loops) {
      OdGePoint3dArray pts;
      for (const OdGePoint2d& p : loop) pts.append(placed(toWorld, p));
      pts.append(pts.first());
      wd->geometry().polyline(static_cast<OdInt32>(pts.size()), pts.getPtr(), &n);
    }
    OdCmEntityColor fill = m->getFillColor().entityColor();
    bool ownColour = fill.isByColor() || (fill.isByACI() && fill.colorIndex() >= 1 && fill.colorIndex() <= 255);
    drawHatch(h.get(), wd, ownColour ? &fill : nullptr);
    return true;
  }
};

// ---- raster images and wipeouts -------------------------------------------------------------

// Whether a frame is drawn around images: IMAGEFRAME 1 and 2 show it (2 not in plots).
bool imageFrameShown(const OdDbObject* o, OdGiWorldDraw* wd) {
  OdDbObjectPtr v = namedObject(OdGsDbDraw::databaseOf(wd, o), L"ACAD_IMAGE_VARS");
  const auto* vars = dynamic_cast<const OdDbRasterVariables*>(v.get());
  if (!vars) return true;
  switch (vars->imageFrame()) {
    case OdDbRasterVariables::kImageFrameOff: return false;
    case OdDbRasterVariables::kImageFrameOnNoPlot: return !(wd->context() && wd->context()->isPlotGeneration());
    default: return true;
  }
}

void drawOutline(OdGiWorldDraw* wd, const OdGePoint3dArray& closedOutline) {
  if (closedOutline.size() >= 2)
    wd->geometry().polyline(static_cast<OdInt32>(closedOutline.size()), closedOutline.getPtr());
}

class RasterImagePE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* im = static_cast<const OdDbRasterImage*>(o);
    OdGePoint3dArray outline;
    im->getVertices(outline);
    OdDbObjectPtr d = im->imageDefId().openObject();
    const auto* def = dynamic_cast<const OdDbRasterImageDef*>(d.get());
    if (def && im->isSetDisplayOpt(OdDbRasterImage::kShow)) {
      OdGeVector2d size = def->size();
      if (!(size.x >= 1 && size.y >= 1)) size = im->imageSize();
      if (size.x >= 1 && size.y >= 1 && size.x < 1e9 && size.y < 1e9) {
        auto w = static_cast<OdUInt32>(size.x), h = static_cast<OdUInt32>(size.y);
        // A picture held in memory is drawn as it is; otherwise the image is known by its file.
        OdGiRasterImagePtr img = def->image();
        if (img.isNull()) img = OdGiRasterImageDesc::create(w, h, def->activeFileName());
        // The clip boundary from pixel centres to pixel corners: (0, 0) is the top left corner.
        OdGePoint2dArray boundary;
        if (im->isClipped() && im->clipBoundary().size() >= 2) {
          OdGePoint2dArray c = im->clipBoundary();
          if (im->clipBoundaryType() == OdDbRasterImage::kRect && c.size() == 2)
            c = OdGePoint2dArray{c[0], OdGePoint2d(c[1].x, c[0].y), c[1], OdGePoint2d(c[0].x, c[1].y)};
          if (c.size() > 3 && c.first().isEqualTo(c.last())) c.removeLast();
          for (const OdGePoint2d& p : c) boundary.append(OdGePoint2d(p.x + 0.5, p.y + 0.5));
        }
        wd->geometry().rasterImageDc(im->insertionPoint(), im->uPixel(), im->vPixel(), img.get(), boundary.getPtr(),
                                     boundary.size(), im->isSetDisplayOpt(OdDbRasterImage::kTransparent),
                                     im->brightness(), im->contrast(), im->fade());
      }
    }
    // Without its image (definition missing or image hidden) the frame shows where it is.
    if (!def || !im->isSetDisplayOpt(OdDbRasterImage::kShow) || imageFrameShown(o, wd)) drawOutline(wd, outline);
    return true;
  }
};

class WipeoutPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* w = static_cast<const OdDbWipeout*>(o);
    OdGePoint3dArray outline;
    w->getVertices(outline);
    if (outline.size() < 4) return true;
    // The area is painted in the background colour.
    ODCOLORREF bg = wd->context() ? wd->context()->paletteBackground() : ODRGB(255, 255, 255);
    OdCmEntityColor own = static_cast<const OdDbEntity*>(o)->entityColor();
    wd->subEntityTraits().setTrueColor(OdCmEntityColor(ODGETRED(bg), ODGETGREEN(bg), ODGETBLUE(bg)));
    wd->subEntityTraits().setFillType(kOdGiFillAlways);
    wd->geometry().polygon(static_cast<OdInt32>(outline.size() - 1), outline.getPtr());
    wd->subEntityTraits().setFillType(kOdGiFillNever);
    wd->subEntityTraits().setTrueColor(own);
    OdDbObjectPtr v = namedObject(OdGsDbDraw::databaseOf(wd, o), L"ACAD_WIPEOUT_VARS");
    const auto* vars = dynamic_cast<const OdDbWipeoutVariables*>(v.get());
    if (vars && vars->showFrame()) drawOutline(wd, outline);
    return true;
  }
};

// ---- dimensions, leaders and multileaders -------------------------------------------------

class DimensionPE : public OdGsDbCompoundDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* d = static_cast<const OdDbDimension*>(o);
    // The dimension's graphics are its block, placed by the dimension.
    OdGsDbDraw::drawBlockContents(d->dimBlockId().stub(), d->dimBlockTransform(), wd);
    return true;
  }
};

// A variable of a dimension style (by group code), or the default.
double dimStyleValue(OdDbObjectId style, int code, double def) {
  OdDbObjectPtr s = style.openObject();
  const auto* rec = dynamic_cast<const OdDbDimStyleTableRecord*>(s.get());
  const OdDbDxfGroup* g = rec ? rec->dimVar(code) : nullptr;
  return g && std::isfinite(g->d) ? g->d : def;
}

class LeaderPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* l = static_cast<const OdDbLeader*>(o);
    const std::vector<OdGePoint3d>& v = l->vertices();
    if (v.empty()) return true;
    OdGeVector3d n = unitNormal(l->normal());
    if (l->isSplined() && v.size() >= 3) {
      OdGeNurbCurve3d curve;
      curve.setFitData(OdGePoint3dArray(v));
      if (curve.isValid()) wd->geometry().nurbs(curve);
    } else if (v.size() >= 2) {
      wd->geometry().polyline(static_cast<OdInt32>(v.size()), v.data(), &n);
    }
    if (l->hasArrowHead() && v.size() >= 2) {
      double scale = dimStyleValue(l->dimensionStyle(), 40, 1.0);
      double size = dimStyleValue(l->dimensionStyle(), 41, 0.18) * (scale > 0 ? scale : 1.0);
      // No arrowhead on a first segment too short to carry it.
      if (v[0].distanceTo(v[1]) >= size * 2) drawArrow(wd, v[0], v[1], size, n);
    }
    return true;
  }
};

class MLeaderPE : public OdGsDbCompoundDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* m = static_cast<const OdDbMLeader*>(o);
    // Its lines, text and block as separate entities, then the arrowheads.
    OdRxObjectPtrArray parts;
    if (m->explode(parts) == eOk)
      for (const OdRxObjectPtr& p : parts)
        if (const auto* e = dynamic_cast<const OdDbEntity*>(p.get())) wd->geometry().draw(e);
    if (m->leaderLineType() == 0) return true;
    OdGeVector3d n = unitNormal(m->normal());
    for (const OdDbMLeader::Leader& leader : m->leaders())
      for (const OdDbMLeader::LeaderLine& line : leader.lines) {
        if (line.points.empty()) continue;
        OdGePoint3d next = line.points.size() > 1 ? line.points[1] : leader.lastPoint;
        drawArrow(wd, line.points[0], next, m->arrowheadSize(), n);
      }
    return true;
  }
};

// ---- multilines ---------------------------------------------------------------------------------

class MlinePE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* ml = static_cast<const OdDbMline*>(o);
    const auto& verts = ml->vertices();
    if (verts.size() < 2) return true;
    OdDbObjectPtr s = ml->style().openObject();
    const auto* style = dynamic_cast<const OdDbMlineStyle*>(s.get());
    // The style's elements; without the style, as many as the vertices carry.
    size_t elements = style ? style->elements().size() : 0;
    if (!style)
      for (const auto& v : verts) elements = std::max(elements, v.params.size());
    if (elements == 0) return true;
    OdGeVector3d n = unitNormal(ml->normal());
    bool closed = ml->closedMline();
    // Element i passes each vertex at its distance along the vertex's miter.
    auto pointOf = [&](size_t vi, size_t ei, OdGePoint3d& p) {
      const auto& v = verts[vi];
      if (ei >= v.params.size() || v.params[ei].empty()) return false;
      p = v.point + v.miter * v.params[ei][0];
      return true;
    };
    std::vector<OdGePoint3dArray> lines(elements);
    for (size_t ei = 0; ei < elements; ++ei)
      for (size_t vi = 0; vi < verts.size(); ++vi) {
        OdGePoint3d p;
        if (pointOf(vi, ei, p)) lines[ei].append(p);
      }
    OdCmEntityColor own = ml->entityColor();
    OdDbStub* ownLinetype = ml->linetypeId().stub();
    // The fill between the outermost elements first.
    if (style && style->filled() && elements >= 2 && lines.front().size() == verts.size() &&
        lines.back().size() == verts.size()) {
      OdGePoint3dArray area = lines.front();
      for (unsigned i = lines.back().size(); i-- > 0;) area.append(lines.back()[i]);
      wd->subEntityTraits().setTrueColor(style->fillColor().entityColor());
      wd->subEntityTraits().setFillType(kOdGiFillAlways);
      wd->geometry().polygon(static_cast<OdInt32>(area.size()), area.getPtr(), &n);
      wd->subEntityTraits().setFillType(kOdGiFillNever);
    }
    for (size_t ei = 0; ei < elements; ++ei) {
      OdGePoint3dArray& pts = lines[ei];
      if (pts.size() < 2) continue;
      if (closed) pts.append(pts.first());
      if (style && ei < style->elements().size()) {
        const OdDbMlineStyle::Element& el = style->elements()[ei];
        OdCmEntityColor c = el.color;
        wd->subEntityTraits().setTrueColor(c.isByBlock() || c.isNone() ? own : c);
        wd->subEntityTraits().setLineType(el.linetype ? el.linetype : ownLinetype);
      }
      wd->geometry().polyline(static_cast<OdInt32>(pts.size()), pts.getPtr(), &n);
    }
    wd->subEntityTraits().setTrueColor(own);
    wd->subEntityTraits().setLineType(ownLinetype);
    // Square caps join the outermost elements at the ends (style flags 16 start, 256 end).
    if (!closed && style && elements >= 2) {
      auto cap = [&](size_t vi) {
        OdGePoint3d a, b;
        if (!pointOf(vi, 0, a) || !pointOf(vi, elements - 1, b)) return;
        OdGePoint3d pts[2] = {a, b};
        wd->geometry().polyline(2, pts, &n);
      };
      if ((style->flags() & 16) && !ml->supressStartCaps()) cap(0);
      if ((style->flags() & 256) && !ml->supressEndCaps()) cap(verts.size() - 1);
    }
    return true;
  }
};

// ---- subdivision meshes -------------------------------------------------------------------------

class SubDMeshPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* m = static_cast<const OdDbSubDMesh*>(o);
    OdGePoint3dArray verts;
    OdArray<OdInt32> faces;
    m->getVertices(verts);
    m->getFaceArray(faces);
    // Faces must name existing vertices: a damaged list is drawn up to its first bad face.
    unsigned end = 0;
    while (end < faces.size()) {
      // The count in 64 bits: the negative of the smallest 32-bit count does not fit in 32.
      const int64_t count = std::llabs(static_cast<int64_t>(faces[end]));
      if (count < 1 || end + 1 + count > static_cast<int64_t>(faces.size())) break;
      bool ok = true;
      for (int64_t k = 1; k <= count; ++k) {
        OdInt32 vi = faces[end + static_cast<unsigned>(k)];
        if (vi < 0 || static_cast<unsigned>(vi) >= verts.size()) ok = false;
      }
      if (!ok) break;
      end += 1 + static_cast<unsigned>(count);
    }
    if (end == 0 || verts.isEmpty()) return true;
    wd->geometry().shell(static_cast<OdInt32>(verts.size()), verts.getPtr(), static_cast<OdInt32>(end),
                         faces.getPtr());
    return true;
  }
};

}  // namespace

namespace OdGsDbDraw {

void registerOthers() {
  static OdStaticRxObject<SplinePE> spline;
  static OdStaticRxObject<HatchPE> hatch;
  static OdStaticRxObject<MPolygonPE> mpolygon;
  static OdStaticRxObject<RasterImagePE> image;
  static OdStaticRxObject<WipeoutPE> wipeout;
  static OdStaticRxObject<DimensionPE> dimension;
  static OdStaticRxObject<LeaderPE> leader;
  static OdStaticRxObject<MLeaderPE> mleader;
  static OdStaticRxObject<MlinePE> mline;
  static OdStaticRxObject<SubDMeshPE> subd;
  attach(OdDbSpline::desc(), &spline);
  attach(OdDbHatch::desc(), &hatch);
  attach(OdDbMPolygon::desc(), &mpolygon);
  attach(OdDbRasterImage::desc(), &image);
  attach(OdDbWipeout::desc(), &wipeout);
  attach(OdDbDimension::desc(), &dimension);
  attach(OdDbLeader::desc(), &leader);
  attach(OdDbMLeader::desc(), &mleader);
  attach(OdDbMline::desc(), &mline);
  attach(OdDbSubDMesh::desc(), &subd);
}

}  // namespace OdGsDbDraw
