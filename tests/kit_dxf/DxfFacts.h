// Facts about entities, written the way ezdxf_facts.py writes them, for comparing the kit's
// reading with ezdxf's and one release's drawing with another's.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/kernel/OdCharMapper.h"
#include "tests/support/TestEnvironment.h"

namespace dxffacts {

// The sample DXF files; when they are absent, one path that does not exist (see
// kvtest::SampleFiles), which KV_REQUIRE_FILE turns into a failure.
inline std::vector<std::filesystem::path> sampleFiles() {
  std::vector<std::filesystem::path> files;
  for (const std::string& f : kvtest::SampleFiles("dxf", ".dxf")) files.emplace_back(f);
  return files;
}

inline bool haveEzdxf() { return kvtest::HaveEzdxf(); }

// Numbers become text with six decimals, so comparing facts compares values to that precision. A
// tiny negative such as -0.0000001 prints as "-0.000000" and is turned into plain zero, or it
// would differ from 0.
inline std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.6f", v);
  std::string s(buf);
  return s == "-0.000000" ? "0.000000" : s;
}

// There is no space inside a point. DxfCloneTest relies on this when it cuts block names off at a
// space.
inline std::string pt(const OdGePoint3d& p) { return "(" + num(p.x) + "," + num(p.y) + "," + num(p.z) + ")"; }
inline std::string pt(const OdGeVector3d& v) { return pt(OdGePoint3d(v.x, v.y, v.z)); }

// Brings an angle into one turn, in degrees. fmod keeps the sign of its first argument, hence the
// added 360 and the second fmod: -90 becomes 270, and 450 becomes 90, then 450, then 90 again.
inline std::string ang(double radians) {
  double d = std::fmod(std::fmod(OdaToDegree(radians), 360.0) + 360.0, 360.0);
  return num(d);
}

// Escapes keep each text on one line and in one tab-separated column. The backslash is doubled so
// that a real line break and a written "\n" stay different. Going byte by byte is enough, as the
// bytes of longer UTF-8 characters never equal these ASCII ones.
inline std::string text(const OdString& s) {
  std::string out = "'";
  for (char c : OdCharMapper::wideToUtf8(s)) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out + "'";
}

// Tries one class after another and returns at the first that fits, so a class must come before
// any class it derives from. Kinds not in the list give an empty string, and so does a listed kind
// that no branch takes.
inline std::string facts(const OdDbEntity* e) {
  // The kinds ezdxf_facts.py describes.
  static const char* const kKinds[] = {"LINE", "POINT", "CIRCLE", "ARC", "TEXT", "ATTDEF", "ATTRIB", "MTEXT",
                                       "INSERT", "LWPOLYLINE", "POLYLINE", "ELLIPSE", "SPLINE", "HATCH",
                                       "SOLID", "TRACE", "3DFACE", "DIMENSION", "VIEWPORT", "LEADER", "IMAGE",
                                       "WIPEOUT"};
  std::string kind = OdCharMapper::wideToUtf8(e->isA()->dxfName());
  bool known = false;
  for (const char* k : kKinds) known = known || kind == k;
  if (!known) return "";
  if (auto* l = OdDbLine::cast(e).get()) return pt(l->startPoint()) + pt(l->endPoint());
  if (auto* p = OdDbPoint::cast(e).get()) return pt(p->position());
  if (auto* a = OdDbArc::cast(e).get())
    return pt(a->center()) + num(a->radius()) + " " + ang(a->startAngle()) + " " + ang(a->endAngle());
  if (auto* c = OdDbCircle::cast(e).get()) return pt(c->center()) + num(c->radius());
  // Attributes and attribute definitions derive from OdDbText and are described here too.
  if (auto* t = OdDbText::cast(e).get()) return text(t->textString()) + pt(t->position()) + num(t->height());
  if (auto* m = OdDbMText::cast(e).get()) return text(m->contents()) + pt(m->location()) + num(m->textHeight());
  // A table is also a block reference, so it has to be caught before the next branch.
  if (auto* table = OdDbTable::cast(e).get()) return "";
  if (auto* r = OdDbBlockReference::cast(e).get()) {
    // A reference whose block can't be opened gets an empty name, and its facts then begin with
    // the space.
    OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(r->blockTableRecord().openObject().get());
    std::string name = btr.isNull() ? "" : OdCharMapper::wideToUtf8(btr->getName());
    return name + " " + pt(r->position()) + num(OdaToDegree(r->rotation())) + " " + std::to_string(r->attributeIds().size());
  }
  if (auto* pl = OdDbPolyline::cast(e).get()) {
    std::string s = pl->isClosed() ? "closed" : "open";
    for (unsigned i = 0; i < pl->numVerts(); ++i) {
      OdGePoint2d p;
      pl->getPointAt(i, p);
      // The bulge takes the third place, where other points have z.
      s += " (" + num(p.x) + "," + num(p.y) + "," + num(pl->getBulgeAt(i)) + ")";
    }
    return s;
  }
  // The older polylines and the meshes give just their vertex count and whether they are closed,
  // so a moved vertex doesn't show.
  if (auto* p2 = OdDb2dPolyline::cast(e).get())
    return std::to_string(p2->vertexIds().size()) + (p2->isClosed() ? " closed" : " open");
  if (auto* p3 = OdDb3dPolyline::cast(e).get())
    return std::to_string(p3->vertexIds().size()) + (p3->isClosed() ? " closed" : " open");
  // The meshes are asked for their raw flags, in which bit 1 means closed.
  if (auto* pm = OdDbPolygonMesh::cast(e).get())
    return std::to_string(pm->vertexIds().size()) + ((pm->polylineFlags() & 1) ? " closed" : " open");
  if (auto* pf = OdDbPolyFaceMesh::cast(e).get())
    return std::to_string(pf->vertexIds().size()) + ((pf->polylineFlags() & 1) ? " closed" : " open");
  if (auto* el = OdDbEllipse::cast(e).get()) return pt(el->center()) + pt(el->majorAxis()) + num(el->radiusRatio());
  // Degree and counts only; the points themselves are not compared.
  if (auto* sp = OdDbSpline::cast(e).get())
    return std::to_string(sp->degree()) + " " + std::to_string(sp->numControlPoints()) + " " + std::to_string(sp->numFitPoints());
  // A solid hatch with a four-vertex polyline loop of type 2 and a circle loop of type 1 reads
  // "SOLID 1 [2:4 1:1:A(0.000000,0.000000,0.000000)5.000000]": type, count, then the edges.
  if (auto* h = OdDbHatch::cast(e).get()) {
    std::string s = OdCharMapper::wideToUtf8(h->patternName()) + " " + (h->isSolidFill() ? "1" : "0") + " [";
    for (int i = 0; i < h->numLoops(); ++i) {
      const auto& loop = h->hatchData().loops[static_cast<size_t>(i)];
      size_t n = (loop.type & OdDbHatch::kPolyline) ? loop.vertices.size() : loop.edges.size();
      s += (i ? " " : "") + std::to_string(loop.type) + ":" + std::to_string(n);
      // A polyline loop has no edges to list, so it ends after its vertex count.
      if (loop.type & OdDbHatch::kPolyline) continue;
      s += ":";
      for (const auto& edge : loop.edges) {
        auto p2 = [](const OdGePoint2d& p) { return pt(OdGePoint3d(p.x, p.y, 0)); };
        // Edges are described in part: a line by p1 alone, an arc without its angles, and any type
        // other than 1 to 3 by its number of control points.
        switch (edge.type) {
          case 1: s += "L" + p2(edge.p1); break;
          case 2: s += "A" + p2(edge.p1) + num(edge.radius); break;
          case 3:
            s += "E" + p2(edge.p1) + pt(OdGeVector3d(edge.majorAxis.x, edge.majorAxis.y, 0)) + num(edge.radius);
            break;
          default: s += "S" + std::to_string(edge.controlPoints.size()); break;
        }
      }
    }
    return s + "]";
  }
  if (auto* f = OdDbFace::cast(e).get()) {
    std::string s;
    for (OdUInt16 i = 0; i < 4; ++i) {
      OdGePoint3d p;
      f->getVertexAt(i, p);
      s += pt(p);
    }
    return s;
  }
  if (auto* so = OdDbSolid::cast(e).get()) {
    std::string s;
    // Corners are written in stored order, so the same shape with two corners swapped counts as
    // different.
    for (OdUInt16 i = 0; i < 4; ++i) {
      OdGePoint3d p;
      so->getPointAt(i, p);
      s += pt(p);
    }
    return s;
  }
  if (auto* d = OdDbDimension::cast(e).get()) {
    OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(d->dimBlockId().openObject().get());
    // The definition point of each kind.
    OdGePoint3d def;
    if (auto* a = OdDbAlignedDimension::cast(d).get()) def = a->dimLinePoint();
    else if (auto* x = OdDb2LineAngularDimension::cast(d).get()) def = x->xLine2End();
    else if (auto* y = OdDb3PointAngularDimension::cast(d).get()) def = y->arcPoint();
    else if (auto* r = OdDbRadialDimension::cast(d).get()) def = r->center();
    else if (auto* dd = OdDbDiametricDimension::cast(d).get()) def = dd->chordPoint();
    else if (auto* o = OdDbOrdinateDimension::cast(d).get()) def = o->origin();
    // The low three bits hold the dimension's type and the higher ones are separate flags, so 33
    // and 161 both give 1. The block's name comes last, and its space is written even without a
    // block, so callers can cut it off there.
    return std::to_string(d->dimensionFlags() & 7) + " " + pt(def) + " " +
           (btr.isNull() ? std::string() : OdCharMapper::wideToUtf8(btr->getName()));
  }
  if (auto* v = OdDbViewport::cast(e).get()) return pt(v->centerPoint()) + num(v->width()) + num(v->height());
  if (auto* ld = OdDbLeader::cast(e).get()) {
    std::string s;
    for (const OdGePoint3d& p : ld->vertices()) s += (s.empty() ? "" : " ") + pt(p);
    return s;
  }
  // A wipeout derives from the raster image and is described the same way.
  if (auto* im = OdDbRasterImage::cast(e).get()) return pt(im->insertionPoint()) + pt(im->uPixel()) + pt(im->vPixel());
  return "";
}

// layout name -> "TYPE\tfacts" of its entities in drawing order.
inline std::map<std::string, std::vector<std::string>> layoutFacts(OdDbDatabase* db) {
  std::map<std::string, std::vector<std::string>> out;
  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdDbLayoutPtr layout = it->getObject();
    OdDbBlockTableRecordPtr btr = layout->getBlockTableRecordId().safeOpenObject();
    // Taking the list before the loop makes an entry for a layout without entities as well.
    auto& list = out[OdCharMapper::wideToUtf8(layout->getLayoutName())];
    for (OdDbObjectIteratorPtr e = btr->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr ent = e->entity();
      list.push_back(OdCharMapper::wideToUtf8(ent->isA()->dxfName()) + "\t" + facts(ent));
    }
  }
  return out;
}

// handle -> "TYPE\tfacts" for every entity of every layout.
inline std::map<std::string, std::string> allFacts(OdDbDatabase* db) {
  // A handle is unique within its drawing, so entities of all layouts share one map. Entities
  // inside ordinary blocks are not visited.
  std::map<std::string, std::string> out;
  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdDbLayoutPtr layout = it->getObject();
    OdDbBlockTableRecordPtr btr = layout->getBlockTableRecordId().safeOpenObject();
    for (OdDbObjectIteratorPtr e = btr->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr ent = e->entity();
      out[OdCharMapper::wideToUtf8(ent->handle().ascii())] =
          OdCharMapper::wideToUtf8(ent->isA()->dxfName()) + "\t" + facts(ent);
    }
  }
  return out;
}

}  // namespace dxffacts
