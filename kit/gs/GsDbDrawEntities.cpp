// Drawing of the plain entities: lines, circles, arcs, ellipses, construction lines and rays,
// points, light-weight and heavy polylines, meshes, solids, traces, 3D faces and shapes.
#include <cmath>

#include "kit/db/DbCurve.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbDatabase.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/gs/GiExtentsCollector.h"
#include "kit/gs/GiLwPolylineView.h"
#include "kit/gs/GsDbDraw.h"

namespace {

// A zero-length normal can't be normalized, so it falls back to the Z axis. The classes below
// build their planes from this result and so get a unit vector from it.
OdGeVector3d unitNormal(const OdGeVector3d& n) { return n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal(); }

// ---- lines and curves -----------------------------------------------------------------------

class LinePE : public OdGsDbEntityDrawPE {
  // The base class's setAttributes calls this override to fill in the thickness trait, and puts 0
  // in place of a value that is not finite. Classes without an override keep the base's answer.
  double thickness(const OdDbEntity* e) const override { return static_cast<const OdDbLine*>(e)->thickness(); }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* l = static_cast<const OdDbLine*>(o);
    OdGePoint3d pts[2] = {l->startPoint(), l->endPoint()};
    OdGeVector3d n = unitNormal(l->normal());
    // Two points fix no plane, so the normal goes along with the segment.
    wd->geometry().polyline(2, pts, &n);
    return true;
  }
};

// Draws the circle directly from its centre, radius and normal, with no sampling into segments
// here.
class CirclePE : public OdGsDbEntityDrawPE {
  double thickness(const OdDbEntity* e) const override { return static_cast<const OdDbCircle*>(e)->thickness(); }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* c = static_cast<const OdDbCircle*>(o);
    // Written as a negated comparison so that a NaN radius is rejected along with zero and
    // negative ones; the second test catches infinity. Returning true ends the drawing with
    // nothing shown.
    if (!(c->radius() > 0) || !std::isfinite(c->radius())) return true;
    wd->geometry().circle(c->center(), c->radius(), unitNormal(c->normal()));
    return true;
  }
};

// Turns the stored angles into a start vector and a sweep, the form circularArc takes. An arc
// without a positive sweep is reduced to a dot.
class ArcPE : public OdGsDbEntityDrawPE {
  double thickness(const OdDbEntity* e) const override { return static_cast<const OdDbArc*>(e)->thickness(); }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* a = static_cast<const OdDbArc*>(o);
    if (!(a->radius() > 0) || !std::isfinite(a->radius())) return true;
    OdGeVector3d n = unitNormal(a->normal());
    // Angles are measured from the x axis of the normal's plane.
    OdGeVector3d x = n.perpVector(), y = n.crossProduct(x);
    double s = a->startAngle();
    // A unit vector in the arc's plane: a start angle of 0 gives x, and a quarter turn gives y.
    // The radius is applied separately, below for the dot and by circularArc for the arc.
    OdGeVector3d start = x * std::cos(s) + y * std::sin(s);
    double sweep = a->sweepAngle();
    // Catches a zero, negative or NaN sweep. The arc then shows as a zero-length segment at its
    // start point, so it still leaves a mark and still counts towards extents.
    if (!(sweep > 0)) {
      OdGePoint3d p = a->center() + start * a->radius();
      OdGePoint3d pts[2] = {p, p};
      wd->geometry().polyline(2, pts);
      return true;
    }
    wd->geometry().circularArc(a->center(), a->radius(), n, start, sweep);
    return true;
  }
};

// Brings the parameter range into increasing order before the arc is built, so that a range
// crossing the zero parameter is drawn the right way round.
class EllipsePE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* e = static_cast<const OdDbEllipse*>(o);
    if (e->isNull()) return true;
    double s = e->startParam(), t = e->endParam();
    // Lifts the end past the start by whole turns. From 270 to 90 degrees the gap is half a turn,
    // ceil gives 1 and the end becomes 450. The small addend matters when the gap is exactly zero
    // or a whole number of turns: equal parameters give ceil(1e-12) = 1, hence a full ellipse and
    // not an empty one.
    if (t <= s) t += Oda2PI * std::ceil((s - t) / Oda2PI + 1e-12);
    // An end only a hair above the start skips the line above, and is treated as a full ellipse
    // too.
    if (t - s < 1e-12) t = s + Oda2PI;
    OdGeEllipArc3d arc(e->center(), e->majorAxis(), e->minorAxis(), e->majorRadius(), e->minorRadius(), s, t);
    wd->geometry().ellipArc(arc);
    return true;
  }
};

// Passes an infinite line as two points, the second one unit direction away from the base point.
class XlinePE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* x = static_cast<const OdDbXline*>(o);
    // Without a direction both points would coincide and define no line, so nothing is drawn.
    if (x->unitDir().isZeroLength()) return true;
    wd->geometry().xline(x->basePoint(), x->basePoint() + x->unitDir());
    return true;
  }
};

// Differs from the construction line only in the call: the base point is where the ray begins, so
// the order of the two points matters.
class RayPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* x = static_cast<const OdDbRay*>(o);
    if (x->unitDir().isZeroLength()) return true;
    wd->geometry().ray(x->basePoint(), x->basePoint() + x->unitDir());
    return true;
  }
};

// ---- points: the dot, or the symbol PDMODE asks for at the size PDSIZE gives ------------------

class PointPE : public OdGsDbEntityDrawPE {
  double thickness(const OdDbEntity* e) const override { return static_cast<const OdDbPoint*>(e)->thickness(); }

  // Draws the symbol in the point's own plane, centred on its position. The low three bits of mode
  // pick the figure, and bits 32 and 64 add a circle and a square around it. Mode 34 is 32 + 2, a
  // plus sign inside a circle; 98 adds the square as well. Size is the full width, so with size 4
  // the arms of the plus reach 2 each way.
  static void symbol(const OdDbPoint* p, OdGiGeometry& g, int mode, double size) {
    OdGeVector3d n = unitNormal(p->normal());
    OdGeVector3d x = n.perpVector(), y = n.crossProduct(x);
    double r = p->ecsRotation();
    // The second axis is derived from the rotated first one, which keeps the pair perpendicular at
    // any rotation.
    OdGeVector3d ax = x * std::cos(r) + y * std::sin(r), ay = n.crossProduct(ax);
    OdGePoint3d c = p->position();
    double h = size / 2;
    auto seg = [&](const OdGePoint3d& a, const OdGePoint3d& b) {
      OdGePoint3d pts[2] = {a, b};
      g.polyline(2, pts, &n);
    };
    // A figure value with no case, such as 1, draws no figure of its own, but the circle and
    // square below may still be added.
    switch (mode & 7) {
      // A segment of no length is the dot; it needs no size, which is why callers can pass 0 with
      // mode 0.
      case 0: seg(c, c); break;
      case 2: seg(c - ax * h, c + ax * h); seg(c - ay * h, c + ay * h); break;
      // The diagonals end at the corners of the square that bit 64 draws, so each half is longer
      // than h by the square root of 2.
      case 3: seg(c - (ax + ay) * h, c + (ax + ay) * h); seg(c - (ax - ay) * h, c + (ax - ay) * h); break;
      case 4: seg(c, c + ay * h); break;
      default: break;
    }
    if (mode & 32) g.circle(c, h, n);
    if (mode & 64) {
      // Five points, because a polyline does not close itself: the first corner is repeated at the
      // end.
      OdGePoint3d q[5] = {c - ax * h - ay * h, c + ax * h - ay * h, c + ax * h + ay * h, c - ax * h + ay * h,
                          c - ax * h - ay * h};
      g.polyline(5, q, &n);
    }
  }
  // A point outside a database has no PDMODE to read and is drawn as a plain dot.
  static int pdmode(const OdDbObject* o) {
    OdDbDatabase* db = o->database();
    return db ? db->getPDMODE() : 0;
  }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* p = static_cast<const OdDbPoint*>(o);
    int mode = pdmode(o);
    // The dot looks the same at every zoom, so it is finished here, whatever PDSIZE says, and
    // needs no drawing per viewport.
    if (mode == 0) {
      symbol(p, wd->geometry(), 0, 0);
      return true;
    }
    double size = o->database() ? o->database()->getPDSIZE() : 0;
    // A positive PDSIZE is an absolute size in drawing units, so one symbol serves all views.
    if (size > 0) {
      symbol(p, wd->geometry(), mode, size);
      return true;
    }
    // A size relative to the view: drawn for each viewport.
    if (wd->regenType() == kOdGiForExtents) {
      // There is no single view to take a size from while extents are gathered, so only the
      // position counts: mode 0 with size 0 adds the dot.
      symbol(p, wd->geometry(), 0, 0);
      return true;
    }
    // False says that the drawing is not complete, which leads to viewportDraw being called for
    // each viewport.
    return false;
  }
  // Reached for points whose mode is not 0 and whose PDSIZE is zero or negative, since worldDraw
  // finishes the other cases itself.
  void viewportDraw(const OdDbObject* o, OdGiViewportDraw* vd) override {
    const auto* p = static_cast<const OdDbPoint*>(o);
    double pdsize = o->database() ? o->database()->getPDSIZE() : 0;
    OdGePoint2d ll, ur, density;
    vd->viewport().getViewportDcCorners(ll, ur);
    vd->viewport().getNumPixelsInUnitSquare(p->position(), density);
    // Height of the view in drawing units at the point's position: the pixel height over the
    // pixels per unit. 1000 pixels at 10 pixels per unit give 100 units. A density that is not
    // positive would spoil the division, so a height of 1 stands in.
    double viewHeight = density.y > 0 ? (ur.y - ll.y) / density.y : 1.0;
    // A negative PDSIZE is a percentage of the view height and zero means 5 percent. In a view 100
    // units high, -10 gives a symbol 10 units wide and 0 gives one of 5.
    double size = viewHeight * (pdsize == 0 ? 0.05 : std::fabs(pdsize) / 100.0);
    symbol(p, vd->geometry(), pdmode(o), size);
  }
};

// ---- polylines ----------------------------------------------------------------------------

class LwPolylinePE : public OdGsDbEntityDrawPE {
  double thickness(const OdDbEntity* e) const override { return static_cast<const OdDbPolyline*>(e)->thickness(); }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* p = static_cast<const OdDbPolyline*>(o);
    // With no vertices there is nothing to hand to pline, so the view is not built at all.
    if (p->numVerts() == 0) return true;
    OdGiLwPolylineView view(p);
    wd->geometry().pline(view);
    return true;
  }
};

// Copies the vertices that should show into a OdGiPolylineData, since they are separate objects
// carrying flags. Their x and y are used in the plane given by the normal and elevation; the z of
// a vertex is ignored.
class Polyline2dPE : public OdGsDbEntityDrawPE {
  double thickness(const OdDbEntity* e) const override { return static_cast<const OdDb2dPolyline*>(e)->thickness(); }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* p = static_cast<const OdDb2dPolyline*>(o);
    // Bit 4 marks a spline-fit polyline, for which only the vertices with bit 8 are drawn.
    bool spline = (p->polylineFlags() & 4) != 0;
    OdGiPolylineData pl;
    pl.setClosed(p->isClosed());
    pl.setNormal(unitNormal(p->normal()));
    pl.setElevation(p->elevation());
    pl.setPlinegen(p->isLinetypeGenerationOn());
    double ds = p->defaultStartWidth(), de = p->defaultEndWidth();
    for (OdDbStub* s : p->vertexIds()) {
      // Works on the objects already in memory and does not open any: a vertex without its object,
      // or an erased one, is passed over.
      if (!s->object || (s->flags & OdDbStub::kErased)) continue;
      const auto* v = dynamic_cast<const OdDb2dVertex*>(s->object);
      if (!v) continue;
      OdInt16 fl = v->vertexFlags();
      if (fl & 16) continue;              // a spline frame control point
      if (spline && !(fl & 8)) continue;  // a spline-fit polyline shows its fit points
      double sw = v->startWidth(), ew = v->endWidth();
      // Only when both widths are zero do the polyline's defaults apply. A taper from 0 to 2 keeps
      // its zero start.
      if (sw == 0 && ew == 0) { sw = ds; ew = de; }
      // A bulge that is not finite becomes 0, a straight segment, so one damaged value does not
      // spoil the whole outline.
      double b = std::isfinite(v->bulge()) ? v->bulge() : 0.0;
      pl.addVertex(OdGePoint2d(v->position().x, v->position().y), b, sw, ew);
    }
    // Tested after the loop because the filters above can leave nothing of a polyline that does
    // have vertices.
    if (pl.numVerts() == 0) return true;
    wd->geometry().pline(pl);
    return true;
  }
};

class Polyline3dPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* p = static_cast<const OdDb3dPolyline*>(o);
    std::vector<OdGePoint3d> pts = p->points();
    if (pts.empty()) return true;
    // Closing needs at least three points; with two it would only retrace the same segment.
    if (p->isClosed() && pts.size() > 2) pts.push_back(pts.front());
    // A lone point is doubled so that it draws as a dot.
    if (pts.size() == 1) pts.push_back(pts.front());
    wd->geometry().polyline(static_cast<OdInt32>(pts.size()), pts.data());
    return true;
  }
};

// Collects the mesh's vertices in stored order, then lays them out as the full grid of points that
// mesh expects, row by row.
class PolygonMeshPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* m = static_cast<const OdDbPolygonMesh*>(o);
    std::vector<OdGePoint3d> v;
    for (OdDbStub* s : m->vertexIds()) {
      auto* vx = s->object && !(s->flags & OdDbStub::kErased) ? dynamic_cast<OdDbVertex*>(s->object) : nullptr;
      // Vertices with bit 16 belong to the control frame and must stay out, or they would shift
      // the positions the grid is read from.
      if (vx && !(vx->vertexFlags() & 16)) v.push_back(vx->position());
    }
    OdInt32 rows = m->mSize(), cols = m->nSize();
    // A smoothed surface stores its smoothed vertices after the control vertices.
    if (rows > 0 && cols > 0 && static_cast<size_t>(rows) * cols > v.size()) return true;
    if (rows <= 0 || cols <= 0) return true;
    // Closed directions repeat their first row or column.
    std::vector<OdGePoint3d> grid;
    OdInt32 r2 = rows + (m->isMClosed() ? 1 : 0), c2 = cols + (m->isNClosed() ? 1 : 0);
    // The remainders wrap the extra row or column back to the first. With 3 rows of 4 columns
    // closed in M, r = 3 and c = 2 read v[0 * 4 + 2], the same point as in row 0.
    for (OdInt32 r = 0; r < r2; ++r)
      for (OdInt32 c = 0; c < c2; ++c) grid.push_back(v[static_cast<size_t>((r % rows) * cols + (c % cols))]);
    wd->geometry().mesh(r2, c2, grid.data());
    return true;
  }
};

// Builds one shell in two passes: the first separates positions from face records, the second
// turns the records into the shell's face list. Faces refer to vertices by number, so the
// positions must all be gathered before a number can be checked.
class PolyFaceMeshPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* m = static_cast<const OdDbPolyFaceMesh*>(o);
    std::vector<OdGePoint3d> verts;
    std::vector<OdInt32> faces;
    std::vector<OdUInt8> edgeVis;
    std::vector<const OdDbFaceRecord*> records;
    for (OdDbStub* s : m->vertexIds()) {
      if (!s->object || (s->flags & OdDbStub::kErased)) continue;
      if (const auto* f = dynamic_cast<const OdDbFaceRecord*>(s->object)) records.push_back(f);
      else if (const auto* v = dynamic_cast<const OdDbVertex*>(s->object)) verts.push_back(v->position());
    }
    for (const OdDbFaceRecord* f : records) {
      std::vector<OdInt32> idx;
      std::vector<OdUInt8> vis;
      for (OdUInt16 k = 0; k < 4; ++k) {
        OdInt16 vi = f->getVertexAt(k);
        // Zero marks an unused corner, which is how a triangle is stored in a record of four.
        if (vi == 0) continue;
        // A number outside the vertex list drops the whole face: clearing idx makes the size test
        // below skip it, so the entries already in vis are not used either.
        if (vi < 1 || static_cast<size_t>(vi) > verts.size()) { idx.clear(); break; }
        // Records count vertices from 1 and the shell from 0.
        idx.push_back(vi - 1);
        vis.push_back(f->isEdgeVisibleAt(k) ? kOdGiVisible : kOdGiInvisible);
      }
      if (idx.size() < 2) continue;
      // Each face is its corner count followed by its indices, so corners 1, 2, 3 become 3, 0, 1,
      // 2. Visibility holds one entry per edge and no count, and must grow in the same order as
      // the faces.
      faces.push_back(static_cast<OdInt32>(idx.size()));
      faces.insert(faces.end(), idx.begin(), idx.end());
      edgeVis.insert(edgeVis.end(), vis.begin(), vis.end());
    }
    if (faces.empty() || verts.empty()) return true;
    OdGiEdgeData ed;
    ed.setVisibility(edgeVis.data());
    wd->geometry().shell(static_cast<OdInt32>(verts.size()), verts.data(), static_cast<OdInt32>(faces.size()),
                         faces.data(), &ed);
    return true;
  }
};

// ---- solids, traces, 3D faces -------------------------------------------------------------

class SolidPE : public OdGsDbEntityDrawPE {
  double thickness(const OdDbEntity* e) const override { return static_cast<const OdDbSolid*>(e)->thickness(); }
  // Makes setAttributes ask for a filled polygon; worldDraw only supplies the outline.
  bool filled(const OdDbEntity*) const override { return true; }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* s = static_cast<const OdDbSolid*>(o);
    OdGePoint3d p[4];
    for (OdUInt16 i = 0; i < 4; ++i)
      if (s->getPointAt(i, p[i]) != eOk) return true;
    // Corners run 1, 2, 4, 3; a triangle repeats its third corner.
    OdGePoint3d q[4] = {p[0], p[1], p[3], p[2]};
    OdInt32 n = p[2].isEqualTo(p[3]) ? 3 : 4;
    if (n == 3) q[2] = p[2];
    OdGeVector3d nrm = unitNormal(s->normal());
    wd->geometry().polygon(n, q, &nrm);
    return true;
  }
};

// Draws as a one-face shell, not as a polygon, because a shell can hide single edges.
class FacePE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* f = static_cast<const OdDbFace*>(o);
    OdGePoint3d p[4];
    for (OdUInt16 i = 0; i < 4; ++i)
      if (f->getVertexAt(i, p[i]) != eOk) return true;
    OdInt32 n = p[3].isEqualTo(p[2]) ? 3 : 4;
    // Room for four corners; a triangle passes only n + 1 = 4 entries, so the list read is 3, 0,
    // 1, 2 and the trailing 3 is left out.
    OdInt32 faces[5] = {n, 0, 1, 2, 3};
    OdUInt8 vis[4];
    for (OdUInt16 i = 0; i < 4; ++i) vis[i] = f->isEdgeVisibleAt(i) ? kOdGiVisible : kOdGiInvisible;
    // In a triangle the edge between the last two corners has no length, and the third side drawn
    // is the one back to the first corner. It shows when either of the two stored flags is set.
    if (n == 3) vis[2] = (f->isEdgeVisibleAt(2) || f->isEdgeVisibleAt(3)) ? kOdGiVisible : kOdGiInvisible;
    OdGiEdgeData ed;
    ed.setVisibility(vis);
    wd->geometry().shell(4, p, n + 1, faces, &ed);
    return true;
  }
};

// ---- shapes -----------------------------------------------------------------------------------

class ShapePE : public OdGsDbEntityDrawPE {
  double thickness(const OdDbEntity* e) const override { return static_cast<const OdDbShape*>(e)->thickness(); }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* s = static_cast<const OdDbShape*>(o);
    OdGiTextStyle style;
    // The shape's outline comes from its text style, so without a context or a style nothing can
    // be drawn.
    if (!wd->context() || !wd->context()->textStyle(s->styleId().stub(), style)) return true;
    // The style is a local copy, and the entity's own size, width and slant replace the ones
    // looked up.
    style.setTextSize(s->size());
    style.setXScale(s->widthFactor());
    style.setObliquingAngle(s->oblique());
    OdGeVector3d n = unitNormal(s->normal());
    OdGeVector3d x = n.perpVector(), y = n.crossProduct(x);
    // Rotation is turned into a direction within the plane of the normal, as for the start of an
    // arc.
    OdGeVector3d dir = x * std::cos(s->rotation()) + y * std::sin(s->rotation());
    wd->geometry().shape(s->position(), n, dir, s->shapeNumber(), &style);
    return true;
  }
};

}  // namespace

// ---- the base ---------------------------------------------------------------------------------

OdUInt32 OdGsDbEntityDrawPE::setAttributes(const OdDbObject* o, OdGiDrawableTraits* t) {
  // The class chain answers as a dynamic_cast would (every entity class is registered under its
  // C++ base) without comparing type names.
  if (!o || !o->isKindOf(OdDbEntity::desc())) return OdGiDrawable::kDrawableNone;
  // The class check above is what makes this unchecked cast valid.
  const auto* e = static_cast<const OdDbEntity*>(o);
  // Gathered first and handed over in one call (one virtual call instead of ten per entity).
  // (Copied from a blank record: every field is set below, and a copy is cheaper than the
  // default colour's construction.)
  static const OdGiSubEntityTraitsData kBlank;
  OdGiSubEntityTraitsData d = kBlank;
  d.setTrueColor(e->entityColor());
  d.setLayer(e->layerId().stub());
  d.setLineType(e->linetypeId().stub());
  d.setLineTypeScale(e->linetypeScale());
  d.setLineWeight(e->lineWeight());
  d.setTransparency(e->transparency());
  OdDbObjectId ps;
  // This call also fills ps, so it has to come before the plot style is set on the next line.
  OdDb::PlotStyleNameType psType = e->getPlotStyleNameId(ps);
  d.setPlotStyleName(psType, ps.stub());
  d.setMaterial(e->materialId().stub());
  double th = thickness(e);
  // thickness and filled are the two hooks through which a derived class changes these traits.
  d.setThickness(std::isfinite(th) ? th : 0.0);
  d.setFillType(filled(e) ? kOdGiFillAlways : kOdGiFillNever);
  t->setEntityTraits(d);
  OdUInt32 flags = OdGiDrawable::kDrawableIsAnEntity;
  if (e->visibility() == OdDb::kInvisible) flags |= OdGiDrawable::kDrawableIsInvisible;
  return flags;
}

OdResult OdGsDbEntityDrawPE::getGeomExtents(const OdDbObject* o, OdGeExtents3d& extents) {
  return odgsGeomExtents(o, extents);
}

// Measures an object by running it through a collector with a context for its database. The
// caller's extents are written only on success; a null object or an empty box returns an error and
// leaves them as they were.
OdResult odgsGeomExtents(const OdDbObject* object, OdGeExtents3d& extents) {
  if (!object) return eNullObjectPointer;
  OdStaticRxObject<OdGiContextForDbDatabase> ctx;
  ctx.setDatabase(object->database(), false);
  OdGiExtentsCollector collector;
  collector.setGiContext(&ctx);
  OdGeExtents3d box = collector.extentsOf(object);
  if (!box.isValidExtents()) return eInvalidExtents;
  extents = box;
  return eOk;
}

namespace OdGsDbDraw {

// The object's own database wins; one without a database falls back on that of the draw context.
// The result can be null, so callers have to test it.
OdDbDatabase* databaseOf(const OdGiCommonDraw* wd, const OdDbObject* object) {
  if (object && object->database()) return object->database();
  return wd && wd->context() ? dynamic_cast<OdDbDatabase*>(wd->context()->database()) : nullptr;
}

// The extensions are function statics because attach keeps plain pointers to them: they must
// outlive the call. A later call attaches the same instances again.
void registerCurves() {
  static OdStaticRxObject<LinePE> line;
  static OdStaticRxObject<CirclePE> circle;
  static OdStaticRxObject<ArcPE> arc;
  static OdStaticRxObject<EllipsePE> ellipse;
  static OdStaticRxObject<XlinePE> xline;
  static OdStaticRxObject<RayPE> ray;
  static OdStaticRxObject<PointPE> point;
  static OdStaticRxObject<LwPolylinePE> lw;
  static OdStaticRxObject<Polyline2dPE> p2;
  static OdStaticRxObject<Polyline3dPE> p3;
  static OdStaticRxObject<PolygonMeshPE> mesh;
  static OdStaticRxObject<PolyFaceMeshPE> pface;
  static OdStaticRxObject<SolidPE> solid;
  static OdStaticRxObject<FacePE> face;
  static OdStaticRxObject<ShapePE> shape;
  attach(OdDbLine::desc(), &line);
  attach(OdDbCircle::desc(), &circle);
  attach(OdDbArc::desc(), &arc);
  attach(OdDbEllipse::desc(), &ellipse);
  attach(OdDbXline::desc(), &xline);
  attach(OdDbRay::desc(), &ray);
  attach(OdDbPoint::desc(), &point);
  attach(OdDbPolyline::desc(), &lw);
  attach(OdDb2dPolyline::desc(), &p2);
  attach(OdDb3dPolyline::desc(), &p3);
  attach(OdDbPolygonMesh::desc(), &mesh);
  attach(OdDbPolyFaceMesh::desc(), &pface);
  attach(OdDbSolid::desc(), &solid);
  attach(OdDbFace::desc(), &face);
  attach(OdDbShape::desc(), &shape);
}

}  // namespace OdGsDbDraw
