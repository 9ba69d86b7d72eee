/*
 * Reads, edits, measures and writes hatches and MPolygons, which both hold their boundary, pattern
 * and gradient in an OdDbHatchData. dxfInFields hands a whole section to OdDbHatchData::read,
 * which walks the nested groups with HatchReader; write puts the groups out in the order that
 * reader expects, so the two have to change together. Loops are plain 2D data in the plane given
 * by normal and elevation. getLoopAt turns them into curve objects once and holds these in
 * m_curves, from which area and extents are sampled. For that reason appendLoop, removeLoopAt and
 * transformBy call clearCurves() after changing loops, and new loop-changing code must do the
 * same.
 */
#include "kit/db/DbHatch.h"

#include <cmath>

#include "kit/db/DbGeomUtil.h"

ODRX_DEFINE_MEMBERS(OdDbHatch, OdDbEntity, L"HATCH")
ODRX_DEFINE_MEMBERS(OdDbMPolygon, OdDbEntity, L"MPOLYGON")

using namespace OdDbGeomUtil;

// ---- Reading --------------------------------------------------------------------------------

namespace {

// The groups of one hatch section read in order, the way they are nested.
class HatchReader {
 public:
  HatchReader(OdDbDxfFiler& f, OdDbObject* owner, OdDbDxfSub section) : m_f(f), m_owner(owner), m_section(section) {}

  // The next group of the section, or null at its end (the group is put back).
  const OdDbDxfItem* next() {
    const OdDbDxfItem* it = m_f.next();
    if (!it) return nullptr;
    // A subclass marker (100), extended data (1001), a 102 group or a change of section ends the
    // hatch data. The group belongs to the caller's loop, so it goes back unread.
    if (it->code == 100 || it->code == 1001 || it->code == 102 || !m_f.in(m_section)) {
      m_f.back();
      return nullptr;
    }
    return it;
  }
  // The next group when it has the code, else null (and nothing read).
  const OdDbDxfItem* nextIf(int code) {
    const OdDbDxfItem* it = next();
    // At the section's end next() has already put the group back and returned null, so the test on
    // it also prevents a second back() for the same group.
    if (it && it->code != code) {
      m_f.back();
      return nullptr;
    }
    return it;
  }
  // An absent group gives the default and consumes nothing, so optional groups can be read in a
  // row: when no 42 follows a vertex the bulge is 0, and the next vertex's 10 is still waiting.
  double dbl(int code, double def = 0) {
    const OdDbDxfItem* it = nextIf(code);
    return it ? it->d : def;
  }
  OdInt64 integer(int code, OdInt64 def = 0) {
    const OdDbDxfItem* it = nextIf(code);
    return it ? it->i : def;
  }
  // The y group is the x code plus 10 (10 and 20, 11 and 21). A coordinate the file leaves out
  // becomes 0.
  OdGePoint2d point(int code) {
    OdGePoint2d p;
    p.x = dbl(code);
    p.y = dbl(code + 10);
    return p;
  }
  // A count from the file, bounded by what the object could hold.
  size_t count(OdInt64 n) const { return n < 0 ? 0 : static_cast<size_t>(std::min<OdInt64>(n, 10000000)); }

  OdDbDxfFiler& m_f;
  OdDbObject* m_owner;
  OdDbDxfSub m_section;
};

// Takes the groups in the fixed order in which writeEdge puts them out. A group out of place is
// not searched for: its field gets the default and the group stays for a later read. The caller
// sets e.type first, and an unknown type reads nothing.
void readEdge(HatchReader& r, OdDbHatchData::Edge& e) {
  switch (e.type) {
    case 1:
      e.p1 = r.point(10);
      e.p2 = r.point(11);
      break;
    case 2:
      e.p1 = r.point(10);
      e.radius = r.dbl(40);
      e.start = OdaToRadian(r.dbl(50));
      e.end = OdaToRadian(r.dbl(51));
      // Counter-clockwise unless the file says otherwise. For a clockwise edge the two angles
      // count clockwise from the x axis, a convention getLoopAt and appendLoop share.
      e.ccw = r.integer(73, 1) != 0;
      break;
    case 3: {
      e.p1 = r.point(10);
      e.majorAxis = r.point(11).asVector();
      // For an ellipse radius holds the ratio of minor to major axis, not a length. The major axis
      // is a vector from the centre, and its length is the major radius.
      e.radius = r.dbl(40, 1);
      // The file gives angles; the edge keeps the ellipse's parameters.
      auto param = [&](double angle) {
        // Divides the sine by the ratio to get from angle to parameter: with ratio 0.5, 45 degrees
        // becomes atan2(1.414, 0.707), about 63.4 degrees. A ratio of 0 or less counts as 1 to
        // avoid dividing by zero.
        double ratio = e.radius > 0 ? e.radius : 1;
        double p = std::atan2(std::sin(angle) / ratio, std::cos(angle));
        // atan2 gives at most half a turn either way, so the whole turns are put back. An end
        // angle of 360 degrees gives p = 0 and one turn, hence 2pi; without this a full ellipse
        // would shrink to start 0, end 0.
        return p + Oda2PI * std::round((angle - p) / Oda2PI);
      };
      e.start = param(OdaToRadian(r.dbl(50)));
      e.end = param(OdaToRadian(r.dbl(51)));
      e.ccw = r.integer(73, 1) != 0;
      break;
    }
    case 4: {
      e.degree = static_cast<OdInt32>(r.integer(94, 3));
      e.rational = r.integer(73) != 0;
      e.periodic = r.integer(74) != 0;
      // The counts only limit the loops below, which also stop at the first group with another
      // code. A file that announces 500 knots but holds 8 yields 8, and a negative count yields
      // none.
      size_t nk = r.count(r.integer(95));
      size_t nc = r.count(r.integer(96));
      for (size_t i = 0; i < nk; ++i) {
        const OdDbDxfItem* it = r.nextIf(40);
        if (!it) break;
        e.knots.push_back(it->d);
      }
      for (size_t i = 0; i < nc; ++i) {
        const OdDbDxfItem* it = r.nextIf(10);
        if (!it) break;
        OdGePoint2d p(it->d, r.dbl(20));
        e.controlPoints.push_back(p);
        // The weight is optional and belongs to the point just read, so it has to be looked for
        // before the next 10 group.
        if (const OdDbDxfItem* w = r.nextIf(42)) e.weights.push_back(w->d);
      }
      if (const OdDbDxfItem* nf = r.nextIf(97)) {
        size_t n = r.count(nf->i);
        for (size_t i = 0; i < n; ++i) {
          const OdDbDxfItem* it = r.nextIf(11);
          if (!it) break;
          e.fitPoints.emplace_back(it->d, r.dbl(21));
        }
        // Only a test for the tangent: the group is put back so that point() can read x and y
        // together. Without a 12 group the tangent keeps its initial value.
        if (r.nextIf(12)) {
          r.m_f.back();
          e.startTangent = r.point(12).asVector();
        }
        if (r.nextIf(13)) {
          r.m_f.back();
          e.endTangent = r.point(13).asVector();
        }
      }
      break;
    }
    default: break;
  }
}

}  // namespace

// The outer loop accepts the top-level groups in any order, while the counted parts (loops,
// pattern lines, seeds, colours) are read to their end inside their case. This matters because
// codes repeat: 10 is the elevation point here, but a vertex inside a loop and a point inside the
// seeds.
void OdDbHatchData::read(OdDbDxfFiler& f, OdDbObject* owner, OdDbDxfSub section, bool mpolygon) {
  HatchReader r(f, owner, section);
  // An MPolygon section has two 70 groups, first its version and then the solid flag. A hatch has
  // only the flag, so for it the version counts as read from the start.
  bool versionRead = !mpolygon;
  bool gradientFlagRead = false;
  while (const OdDbDxfItem* it = r.next()) {
    switch (it->code) {
      case 10: elevation = 0; continue;  // the x and y of the elevation point are 0
      case 20: continue;
      case 30: elevation = it->d; continue;
      case 210: normal.x = it->d; continue;
      case 220: normal.y = it->d; continue;
      case 230: normal.z = it->d; continue;
      case 2: patternName = f.string(*it); continue;
      case 70:
        // The version has no field. It is kept with the filer's unread groups, and
        // OdDbMPolygon::dxfOutFields writes it back from there.
        if (!versionRead) { versionRead = true; f.keep(*it); continue; }
        solid = static_cast<OdInt16>(it->i);
        continue;
      case 71: associative = static_cast<OdInt16>(it->i); continue;
      case 63: fillColor.setColorIndex(static_cast<OdInt16>(it->i)); continue;
      case 91: {
        size_t n = r.count(it->i);
        for (size_t li = 0; li < n; ++li) {
          const OdDbDxfItem* t = r.nextIf(92);
          // A loop without its type group ends the list. The loops read so far stay, and the outer
          // switch goes on with the group that was found instead.
          if (!t) break;
          Loop loop;
          loop.type = static_cast<OdInt32>(t->i);
          // Bit 2 of the type decides the layout: vertices with bulges when set, a list of typed
          // edges when clear. Groups 72 and 73 mean something else in each, so the type has to be
          // known first.
          if (loop.type & 2) {
            loop.hasBulges = r.integer(72) != 0;
            loop.closed = r.integer(73, 1) != 0;
            size_t nv = r.count(r.integer(93));
            for (size_t vi = 0; vi < nv; ++vi) {
              const OdDbDxfItem* x = r.nextIf(10);
              if (!x) break;
              loop.vertices.emplace_back(x->d, r.dbl(20));
              // Pushes a bulge for each vertex even when the file has none, which keeps bulges and
              // vertices the same length.
              loop.bulges.push_back(r.dbl(42));
            }
          } else {
            size_t ne = r.count(r.integer(93));
            for (size_t ei = 0; ei < ne; ++ei) {
              const OdDbDxfItem* et = r.nextIf(72);
              if (!et) break;
              Edge e;
              e.type = static_cast<OdInt16>(et->i);
              readEdge(r, e);
              loop.edges.push_back(std::move(e));
            }
          }
          // The source objects follow the loop's geometry. They are stored as database stubs, so
          // the objects themselves need not be opened here.
          if (const OdDbDxfItem* ns = r.nextIf(97)) {
            size_t nsrc = r.count(ns->i);
            for (size_t si = 0; si < nsrc; ++si) {
              const OdDbDxfItem* h = r.nextIf(330);
              if (!h) break;
              loop.sources.push_back(f.id(*h).stub());
            }
          }
          loops.push_back(std::move(loop));
        }
        continue;
      }
      case 75: style = static_cast<OdInt16>(it->i); continue;
      case 76: patternType = static_cast<OdInt16>(it->i); continue;
      // Angles of the pattern (52) and of its lines (53) become radians here, whereas
      // gradientAngle (460) is stored as read and written back unconverted.
      case 52: patternAngle = OdaToRadian(it->d); continue;
      case 41: patternScale = it->d; continue;
      case 77: patternDouble = static_cast<OdInt16>(it->i); continue;
      case 78: {
        size_t n = r.count(it->i);
        // Each definition is one family of parallel lines: angle, base point, offset to the next
        // line, then a counted dash list. A count of 0 dashes leaves the list empty.
        for (size_t i = 0; i < n; ++i) {
          const OdDbDxfItem* a = r.nextIf(53);
          if (!a) break;
          PatternLine line;
          line.angle = OdaToRadian(a->d);
          line.baseX = r.dbl(43);
          line.baseY = r.dbl(44);
          line.offsetX = r.dbl(45);
          line.offsetY = r.dbl(46);
          size_t nd = r.count(r.integer(79));
          for (size_t d = 0; d < nd; ++d) {
            const OdDbDxfItem* dash = r.nextIf(49);
            if (!dash) break;
            line.dashes.push_back(dash->d);
          }
          patternLines.push_back(std::move(line));
        }
        continue;
      }
      case 47: pixelSize = it->d; continue;
      case 98: {
        size_t n = r.count(it->i);
        for (size_t i = 0; i < n; ++i) {
          const OdDbDxfItem* x = r.nextIf(10);
          if (!x) break;
          seeds.emplace_back(x->d, r.dbl(20));
        }
        continue;
      }
      case 11: offset.x = it->d; continue;  // MPolygon
      case 21: offset.y = it->d; continue;
      // Remembers that the file stated the flag, so that an explicit 0 is respected by the test
      // after the loop.
      case 450: gradientObject = static_cast<OdInt32>(it->i); gradientFlagRead = true; continue;
      case 452: gradientOneColor = static_cast<OdInt32>(it->i); continue;
      case 453: {
        // The colours: a value (463), then the colour (63 index and 421 true colour).
        size_t n = r.count(it->i);
        // A value is pushed together with a colour in each round, even if neither 63 nor 421
        // follows, so the two lists stay parallel.
        for (size_t i = 0; i < n; ++i) {
          const OdDbDxfItem* v = r.nextIf(463);
          if (!v) break;
          gradientValues.push_back(v->d);
          OdCmEntityColor c;
          if (const OdDbDxfItem* aci = r.nextIf(63)) c.setColorIndex(static_cast<OdInt16>(aci->i));
          if (const OdDbDxfItem* rgb = r.nextIf(421)) {
            // The true colour is packed as red, green, blue from the high byte down: 0xFF8000
            // gives 255, 128, 0. The casts to a byte drop the higher bits.
            OdUInt32 v32 = static_cast<OdUInt32>(rgb->i);
            c.setRGB(static_cast<OdUInt8>(v32 >> 16), static_cast<OdUInt8>(v32 >> 8), static_cast<OdUInt8>(v32));
          }
          gradientColors.push_back(c);
        }
        continue;
      }
      case 460: gradientAngle = it->d; continue;
      case 461: gradientShift = it->d; continue;
      case 462: gradientTint = it->d; continue;
      case 470: gradientName = f.string(*it); continue;
      // Groups without a field are kept instead of lost; write() asks for 451 again with
      // wrKeptGroup.
      default: f.keep(*it); continue;
    }
  }
  // A file that gives gradient colours without saying whether the hatch is a gradient: it is.
  if (!gradientFlagRead && !gradientName.isEmpty() && gradientObject == 0 && gradientColors.size() > 0) gradientObject = 1;
}

// ---- Hatch ----------------------------------------------------------------------------------

OdInt32 OdDbHatch::loopTypeAt(int loopIndex) const {
  // The other loop methods call this just for the check, so a bad index raises eInvalidIndex
  // before they touch the data or the caller's arrays.
  if (loopIndex < 0 || loopIndex >= numLoops()) throw OdError(eInvalidIndex);
  return m_data.loops[static_cast<size_t>(loopIndex)].type;
}

void OdDbHatch::getLoopAt(int loopIndex, OdInt32& loopType, OdGePoint2dArray& vertices, OdGeDoubleArray& bulges) const {
  loopType = loopTypeAt(loopIndex);
  getLoopAt(loopIndex, vertices, bulges);
}

// A polyline loop is copied as stored. An edge loop is converted edge by edge, and only lines and
// circular arcs contribute a vertex.
void OdDbHatch::getLoopAt(int loopIndex, OdGePoint2dArray& vertices, OdGeDoubleArray& bulges) const {
  loopTypeAt(loopIndex);  // checks the index
  const OdDbHatchData::Loop& loop = m_data.loops[static_cast<size_t>(loopIndex)];
  vertices.clear();
  bulges.clear();
  if (loop.type & kPolyline) {
    vertices = OdGePoint2dArray(loop.vertices);
    bulges = OdGeDoubleArray(loop.bulges);
    return;
  }
  // An edge loop of lines and arcs as a polyline: each edge's start point with its bulge.
  for (const OdDbHatchData::Edge& e : loop.edges) {
    if (e.type == kLine) {
      vertices.append(e.p1);
      bulges.append(0);
    } else if (e.type == kCirArc) {
      // A clockwise edge's angles are measured clockwise.
      double sweep = e.end - e.start;
      // An arc may pass the zero direction: from 350 to 10 degrees the difference is -340, and a
      // full turn added makes it 20. The bulge is then tan(5 degrees), about 0.087.
      if (sweep <= 0) sweep += Oda2PI;
      if (!e.ccw) sweep = -sweep;
      // Turns a clockwise-measured start into an ordinary angle. A clockwise edge from 0 to 90
      // degrees starts at angle 0, sweeps -90 and gets the bulge tan(-22.5 degrees), about -0.414.
      double a0 = e.ccw ? e.start : -e.start;
      vertices.append(OdGePoint2d(e.p1.x + e.radius * std::cos(a0), e.p1.y + e.radius * std::sin(a0)));
      bulges.append(std::tan(sweep / 4));
    }
  }
}

// Gives curves the hatch owns: callers must not delete them, nor hold them across a change of the
// loops. The first call converts all loops, later calls only look up the cache.
void OdDbHatch::getLoopAt(int loopIndex, EdgeArray& edges) const {
  loopTypeAt(loopIndex);  // checks the index
  if (!m_curves) {
    auto curves = std::make_shared<std::vector<std::vector<std::unique_ptr<OdGeCurve2d>>>>();
    for (const OdDbHatchData::Loop& loop : m_data.loops) {
      curves->emplace_back();
      auto& out = curves->back();
      if (loop.type & kPolyline) {
        size_t n = loop.vertices.size();
        // A closed loop has one segment more than an open one: four vertices give 4 segments or 3.
        // Testing n < 2 first keeps n - 1 from wrapping around when there are no vertices.
        size_t segs = loop.closed || n < 2 ? n : n - 1;
        for (size_t i = 0; i < segs && n >= 2; ++i) {
          const OdGePoint2d& a = loop.vertices[i];
          const OdGePoint2d& b = loop.vertices[(i + 1) % n];
          OdGePoint2d c;
          double r, sa, ea;
          double bulge = i < loop.bulges.size() ? loop.bulges[i] : 0;
          if (bulgeArc(a, b, bulge, c, r, sa, ea)) {
            double sweep = 4 * std::atan(bulge);
            // The arc is measured from the direction of its first point, so it runs from 0 to the
            // size of the sweep. From (0,0) to (2,0) with bulge 1 the centre is (1,0), the radius
            // 1, the reference (-1,0) and the sweep pi.
            out.push_back(std::make_unique<OdGeCircArc2d>(c, r, 0, std::fabs(sweep), (a - c) / r, sweep < 0));
          } else if (!a.isEqualTo(b)) {
            // Coinciding neighbours add no curve, with or without a bulge, since bulgeArc also
            // refuses a zero chord. The curve list can therefore be shorter than the vertex list.
            out.push_back(std::make_unique<OdGeLineSeg2d>(a, b));
          }
        }
        continue;
      }
      for (const OdDbHatchData::Edge& e : loop.edges) {
        switch (e.type) {
          case kLine: out.push_back(std::make_unique<OdGeLineSeg2d>(e.p1, e.p2)); break;
          case kCirArc:
            out.push_back(std::make_unique<OdGeCircArc2d>(e.p1, e.radius, e.start, e.end, OdGeVector2d::kXAxis, !e.ccw));
            break;
          case kEllArc: {
            double major = e.majorAxis.length();
            // A zero-length major axis has no direction, so the x axis stands in and the division
            // by zero is avoided.
            OdGeVector2d dir = major > 0 ? e.majorAxis / major : OdGeVector2d::kXAxis;
            // The parameters run from the major towards the minor axis, so reversing the minor
            // axis reverses the direction of travel while start and end stay as stored.
            OdGeVector2d minor = e.ccw ? dir.perpVector() : -dir.perpVector();
            out.push_back(std::make_unique<OdGeEllipArc2d>(e.p1, dir, minor, major, major * e.radius, e.start, e.end));
            break;
          }
          case kSpline: {
            auto spline = std::make_unique<OdGeNurbCurve2d>();
            // A spline needs exactly control points + degree + 1 knots: 4 points of degree 3 need
            // 8. If the counts disagree, the curve is made from the fit points, provided there are
            // at least two.
            if (!e.controlPoints.empty() && e.knots.size() == e.controlPoints.size() + e.degree + 1) {
              OdGeDoubleArray weights;
              // Weights count only when the edge is rational and has one for each control point;
              // otherwise the array stays empty.
              if (e.rational && e.weights.size() == e.controlPoints.size()) weights = OdGeDoubleArray(e.weights);
              spline->set(e.degree, OdGeKnotVector(OdGeDoubleArray(e.knots)), OdGePoint2dArray(e.controlPoints), weights,
                          e.periodic);
            } else if (e.fitPoints.size() >= 2) {
              spline->setFitData(OdGePoint2dArray(e.fitPoints));
            }
            out.push_back(std::move(spline));
            break;
          }
          default: break;
        }
      }
    }
    // Stored only when all loops are converted, so an exception on the way leaves no half-filled
    // cache.
    m_curves = curves;
  }
  edges.clear();
  for (const auto& c : (*m_curves)[static_cast<size_t>(loopIndex)]) edges.append(c.get());
}

// Forces the polyline bit on, because that bit tells every reader of the loop which layout it has.
// The bulges are padded with 0 to the number of vertices and surplus ones ignored: four vertices
// with the single bulge 1 store 1, 0, 0, 0.
void OdDbHatch::appendLoop(OdInt32 loopType, const OdGePoint2dArray& vertices, const OdGeDoubleArray& bulges) {
  assertWriteEnabled();
  OdDbHatchData::Loop loop;
  loop.type = loopType | kPolyline;
  loop.vertices = vertices.vector();
  loop.bulges.assign(vertices.size(), 0.0);
  for (unsigned i = 0; i < bulges.size() && i < vertices.size(); ++i) loop.bulges[i] = bulges[i];
  for (double b : loop.bulges)
    if (b != 0) loop.hasBulges = true;
  m_data.loops.push_back(std::move(loop));
  clearCurves();
}

// Copies the numbers out of the curves and takes no ownership of them. The polyline bit is cleared
// to match the edge layout. Null pointers and curve types other than the four below are skipped.
void OdDbHatch::appendLoop(OdInt32 loopType, const EdgeArray& edges) {
  assertWriteEnabled();
  OdDbHatchData::Loop loop;
  loop.type = loopType & ~kPolyline;
  for (OdGeCurve2d* c : edges) {
    if (!c) continue;
    OdDbHatchData::Edge e;
    switch (c->type()) {
      case OdGe::kLineSeg2d: {
        auto* l = static_cast<OdGeLineSeg2d*>(c);
        e.type = kLine;
        e.p1 = l->startPoint();
        e.p2 = l->endPoint();
        break;
      }
      case OdGe::kCircArc2d: {
        auto* a = static_cast<OdGeCircArc2d*>(c);
        e.type = kCirArc;
        e.p1 = a->center();
        e.radius = a->radius();
        double ref = a->refVec().angle();
        e.ccw = !a->isClockWise();
        // An edge has no reference vector, so its angle is folded into start and end. With the
        // reference at 90 degrees, an arc from 0 to 90 becomes 90 to 180; a clockwise one becomes
        // -90 to 0, as its angles count the other way.
        e.start = a->startAng() + (e.ccw ? ref : -ref);
        e.end = a->endAng() + (e.ccw ? ref : -ref);
        break;
      }
      case OdGe::kEllipArc2d: {
        auto* a = static_cast<OdGeEllipArc2d*>(c);
        e.type = kEllArc;
        e.p1 = a->center();
        e.majorAxis = a->majorAxis() * a->majorRadius();
        // Stored as a ratio, the form the file uses; getLoopAt multiplies it by the major radius
        // again. A zero major radius gives 1.
        e.radius = a->majorRadius() > 0 ? a->minorRadius() / a->majorRadius() : 1;
        e.start = a->startAng();
        e.end = a->endAng();
        e.ccw = !a->isClockWise();
        break;
      }
      case OdGe::kNurbCurve2d: {
        auto* n = static_cast<OdGeNurbCurve2d*>(c);
        e.type = kSpline;
        e.degree = n->degree();
        e.rational = n->isRational();
        e.periodic = n->isPeriodic();
        e.knots = n->knots().getArray().vector();
        e.controlPoints = n->controlPoints().vector();
        e.weights = n->weights().vector();
        break;
      }
      // This continues the loop over the curves, so the push below is skipped and no untyped edge
      // gets into the loop.
      default: continue;
    }
    loop.edges.push_back(std::move(e));
  }
  m_data.loops.push_back(std::move(loop));
  clearCurves();
}

void OdDbHatch::removeLoopAt(int loopIndex) {
  // Checked first, so that a bad index throws before anything changes; erase itself does no check.
  loopTypeAt(loopIndex);
  assertWriteEnabled();
  m_data.loops.erase(m_data.loops.begin() + loopIndex);
  clearCurves();
}

void OdDbHatch::getAssocObjIdsAt(int loopIndex, OdDbObjectIdArray& ids) const {
  loopTypeAt(loopIndex);
  ids.clear();
  for (OdDbStub* s : m_data.loops[static_cast<size_t>(loopIndex)].sources) ids.append(OdDbObjectId(s));
}

void OdDbHatch::setPattern(HatchPatternType type, const OdString& name) {
  assertWriteEnabled();
  m_data.patternType = static_cast<OdInt16>(type);
  m_data.patternName = name;
  // A pattern and a gradient exclude each other: this switches the gradient off, as setGradient
  // makes the hatch solid. The later call wins.
  m_data.gradientObject = 0;
  if (type == kPreDefined && name.iCompare(L"SOLID") == 0) {
    m_data.solid = 1;
    m_data.patternLines.clear();
    return;
  }
  m_data.solid = 0;
  // User-defined lines follow from angle, spacing and the double flag alone, so they can be
  // computed at once.
  if (type == kUserDefined) rebuildUserPattern();
}

void OdDbHatch::rebuildUserPattern() {
  // Parallel lines at the angle, patternSpace apart; a second set at right angles when double.
  m_data.patternLines.clear();
  // For user-defined patterns patternScale is the distance between lines.
  double a = m_data.patternAngle, s = m_data.patternScale;
  for (int k = 0; k < (m_data.patternDouble ? 2 : 1); ++k) {
    OdDbHatchData::PatternLine line;
    line.angle = a + k * OdaPI2;
    // The offset is perpendicular to the line and s long. With angle 0 and s = 2 the first set is
    // offset by (0,2), and the second, at 90 degrees, by (-2,0).
    line.offsetX = -s * std::sin(line.angle);
    line.offsetY = s * std::cos(line.angle);
    m_data.patternLines.push_back(line);
  }
}

void OdDbHatch::setPatternAngle(double angle) {
  assertWriteEnabled();
  // Stored lines already include the old angle, so they turn by the difference only; it has to be
  // taken before patternAngle is overwritten.
  double delta = angle - m_data.patternAngle;
  m_data.patternAngle = angle;
  if (m_data.patternType == kUserDefined) {
    rebuildUserPattern();
    return;
  }
  // Turn the pattern's lines about the origin.
  double c = std::cos(delta), s = std::sin(delta);
  for (auto& l : m_data.patternLines) {
    l.angle += delta;
    // The results go through temporaries because each new coordinate needs both old ones. A
    // quarter turn takes the offset (0,2) to (-2,0). Dashes are lengths along the line and do not
    // change.
    double bx = l.baseX * c - l.baseY * s, by = l.baseX * s + l.baseY * c;
    double ox = l.offsetX * c - l.offsetY * s, oy = l.offsetX * s + l.offsetY * c;
    l.baseX = bx; l.baseY = by; l.offsetX = ox; l.offsetY = oy;
  }
}

void OdDbHatch::setPatternScale(double scale) {
  // Written as a negation so that NaN is refused as well as zero and negative values.
  if (!(scale > 0)) throw OdError(eInvalidInput, L"a pattern scale must be positive");
  assertWriteEnabled();
  // Stored lines already include the old scale, so only the quotient is applied: going from 2 to 3
  // gives 1.5, and a dash of 4 becomes 6. An old scale of 0 or less, which a file can give, leaves
  // the lines as they are.
  double factor = m_data.patternScale > 0 ? scale / m_data.patternScale : 1;
  m_data.patternScale = scale;
  if (m_data.patternType == kUserDefined) {
    rebuildUserPattern();
    return;
  }
  for (auto& l : m_data.patternLines) {
    l.baseX *= factor; l.baseY *= factor; l.offsetX *= factor; l.offsetY *= factor;
    for (double& d : l.dashes) d *= factor;
  }
}

// Spacing and scale share one field, so this also refuses values that are not positive.
void OdDbHatch::setPatternSpace(double space) { setPatternScale(space); }

void OdDbHatch::setPatternDouble(bool isDouble) {
  assertWriteEnabled();
  m_data.patternDouble = isDouble ? 1 : 0;
  // Other pattern types only record the flag; their lines stay.
  if (m_data.patternType == kUserDefined) rebuildUserPattern();
}

void OdDbHatch::getPatternDefinitionAt(int index, double& angle, double& baseX, double& baseY, double& offsetX,
                                       double& offsetY, OdGeDoubleArray& dashes) const {
  if (index < 0 || index >= numPatternDefinitions()) throw OdError(eInvalidIndex);
  const auto& l = m_data.patternLines[static_cast<size_t>(index)];
  angle = l.angle;
  baseX = l.baseX;
  baseY = l.baseY;
  offsetX = l.offsetX;
  offsetY = l.offsetY;
  dashes = OdGeDoubleArray(l.dashes);
}

OdGePoint2d OdDbHatch::getSeedPointAt(int index) const {
  if (index < 0 || index >= numSeedPoints()) throw OdError(eInvalidIndex);
  return m_data.seeds[static_cast<size_t>(index)];
}

void OdDbHatch::getGradientColors(unsigned int& count, OdArray<OdCmColor>& colors, OdGeDoubleArray& values) const {
  colors.clear();
  values.clear();
  for (const OdCmEntityColor& c : m_data.gradientColors) colors.append(OdCmColor(c));
  values = OdGeDoubleArray(m_data.gradientValues);
  count = colors.size();
}

// A gradient is held as a solid fill named SOLID with the gradient flag set. Colours are given
// separately with setGradientColors.
void OdDbHatch::setGradient(GradientPatternType type, const OdString& name) {
  assertWriteEnabled();
  m_data.gradientObject = 1;
  m_data.gradientType = static_cast<OdInt32>(type);
  m_data.gradientName = name;
  m_data.solid = 1;
  m_data.patternName = L"SOLID";
}

// Replaces all colours; colors, and values if given, must hold count entries. Without values the
// colours are spread evenly: three get 0, 0.5 and 1. A single colour gets 0, which avoids dividing
// by count - 1 = 0.
void OdDbHatch::setGradientColors(unsigned int count, const OdCmColor* colors, const double* values) {
  assertWriteEnabled();
  m_data.gradientColors.clear();
  m_data.gradientValues.clear();
  for (unsigned int i = 0; i < count; ++i) {
    m_data.gradientColors.push_back(colors[i].entityColor());
    m_data.gradientValues.push_back(values ? values[i] : (count > 1 ? static_cast<double>(i) / (count - 1) : 0));
  }
}

OdGeMatrix3d OdDbHatch::planeToWorld() const {
  // The right-hand matrix acts first: a plane point is lifted by the elevation, then turned into
  // world axes. With normal (0,0,1) and elevation 5, (1,2) ends at (1,2,5).
  return OdGeMatrix3d::planeToWorld(m_data.normal) * OdGeMatrix3d::translation(OdGeVector3d(0, 0, m_data.elevation));
}

namespace {
// The signed area of a closed sequence of curves (sampled), in the plane.
double loopArea(const OdDbHatch::EdgeArray& edges) {
  // The samples of all curves are strung into one polygon, so the curves must follow each other
  // head to tail. A joint sampled twice does no harm, because two equal points add 0 to the sum.
  OdGePoint2dArray pts;
  for (OdGeCurve2d* c : edges) {
    OdGePoint2dArray part;
    c->getSamplePoints(64, part);
    pts.append(part);
  }
  double sum = 0;
  for (unsigned i = 0; i < pts.size(); ++i) {
    const OdGePoint2d& a = pts[i];
    const OdGePoint2d& b = pts[(i + 1) % pts.size()];
    // Shoelace sum: the unit square taken counter-clockwise adds up to 2, hence area 1. Curved
    // edges are measured by the chords between samples, so their area is an approximation.
    sum += a.x * b.y - b.x * a.y;
  }
  return sum / 2;
}
}  // namespace

OdResult OdDbHatch::getArea(double& area) const {
  // The outermost loop counts positive, the loops inside it alternate (islands).
  area = 0;
  for (int i = 0; i < numLoops(); ++i) {
    EdgeArray edges;
    getLoopAt(i, edges);
    double a = std::fabs(loopArea(edges));
    // The sign comes from the loop's type bits, with the first loop taken as outer whatever its
    // bits say. An external loop of 100 and an unmarked one of 20 give 80.
    bool outer = (m_data.loops[static_cast<size_t>(i)].type & (kExternal | kOutermost)) != 0 || i == 0;
    area += outer ? a : -a;
  }
  area = std::fabs(area);
  return eOk;
}

OdResult OdDbHatch::transformBy(const OdGeMatrix3d& xform) {
  // Loops in the plane: map their points through the transform expressed in the plane.
  OdGeMatrix3d toWorld = planeToWorld();
  // Takes a point of the hatch plane and the tip of the normal standing on it. The difference of
  // their images is the new normal direction, and the image of the point gives the new elevation.
  OdGePoint3d o = OdGePoint3d().transformBy(toWorld), tip = o + m_data.normal;
  OdGePoint3d no = o, ntip = tip;
  no.transformBy(xform);
  ntip.transformBy(xform);
  OdGeVector3d n = ntip - no;
  // Leaves before assertWriteEnabled, so a transform that flattens the normal changes nothing.
  if (n.isZeroLength()) return eDegenerateGeometry;
  assertWriteEnabled();
  OdGeVector3d newNormal = n.normal();
  OdGeMatrix3d fromWorld = OdGeMatrix3d::worldToPlane(newNormal);
  double newElevation = OdGePoint3d(no).transformBy(fromWorld).z;
  // From right to left: old plane to world, the transform, world to the new plane, then down by
  // the new elevation, so that the loops lie at z = 0 again and the 2D part can be taken.
  OdGeMatrix3d planeXform = OdGeMatrix3d::translation(OdGeVector3d(0, 0, -newElevation)) * fromWorld * xform * toWorld;
  OdGeMatrix2d m2 = planeXform.convertToLocal2d();
  bool mirrored = m2.det() < 0;
  for (auto& loop : m_data.loops) {
    for (size_t i = 0; i < loop.vertices.size(); ++i) {
      loop.vertices[i].transformBy(m2);
      // A mirror image turns an arc to the other side of its chord, so the bulge changes sign: 0.5
      // becomes -0.5.
      if (mirrored && i < loop.bulges.size()) loop.bulges[i] = -loop.bulges[i];
    }
    for (auto& e : loop.edges) {
      OdGePoint2d p1 = e.p1, p2 = e.p2;
      e.p1 = p1.transformBy(m2);
      e.p2 = p2.transformBy(m2);
      OdGeVector2d major = e.majorAxis;
      major.transformBy(m2);
      if (e.type == kCirArc) e.radius *= std::sqrt(std::fabs(m2.det()));
      if (e.type == kEllArc) e.majorAxis = major;
      for (auto& p : e.controlPoints) p.transformBy(m2);
      for (auto& p : e.fitPoints) p.transformBy(m2);
      if (mirrored && (e.type == kCirArc || e.type == kEllArc)) e.ccw = !e.ccw;
    }
  }
  for (auto& s : m_data.seeds) s.transformBy(m2);
  m_data.normal = newNormal;
  m_data.elevation = newElevation;
  clearCurves();
  return eOk;
}

// The box covers sampled points of each edge. The points have z = 0 because planeToWorld already
// adds the elevation. They are added to whatever extents holds, and the result is invalid only if
// it holds no point at all.
OdResult OdDbHatch::subGetGeomExtents(OdGeExtents3d& extents) const {
  OdGeMatrix3d toWorld = planeToWorld();
  for (int i = 0; i < numLoops(); ++i) {
    EdgeArray edges;
    getLoopAt(i, edges);
    for (OdGeCurve2d* c : edges) {
      OdGePoint2dArray pts;
      c->getSamplePoints(32, pts);
      for (const OdGePoint2d& p : pts) extents.addPoint(OdGePoint3d(p.x, p.y, 0).transformBy(toWorld));
    }
  }
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}

void OdDbHatch::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    // (The reader takes no 100, 102 or 1001 group: those are the entity's, and leaving them
    // here keeps the loop going forward.)
    if (f.sub() == OdDbDxfSub::Hatch && item->code != 100 && item->code != 102 && item->code != 1001) {
      // The reader fetches its groups itself, so the one that announced the section goes back
      // first. read() then takes the rest of the section in one call.
      f.back();
      m_data.read(f, this, OdDbDxfSub::Hatch, false);
      continue;
    }
    dxfInEntity(f, *item);
  }
}

// ---- MPolygon -------------------------------------------------------------------------------

OdDbHatchPtr OdDbMPolygon::hatch() const {
  // The result is a new hatch with its own copy of the data, which nothing here adds to a
  // database.
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->setPropertiesFrom(this, false);
  h->setNormal(m_data.normal);
  h->setElevation(m_data.elevation);
  h->setPattern(static_cast<OdDbHatch::HatchPatternType>(m_data.patternType), m_data.patternName);
  for (const auto& loop : m_data.loops) {
    if (loop.type & OdDbHatch::kPolyline) {
      h->appendLoop(loop.type, OdGePoint2dArray(loop.vertices), OdGeDoubleArray(loop.bulges));
    } else {
      h->appendLoop(loop.type, OdGePoint2dArray(), OdGeDoubleArray());
    }
  }
  return h;
}

OdResult OdDbMPolygon::subGetGeomExtents(OdGeExtents3d& extents) const {
  // Unlike OdDbHatch::planeToWorld this matrix leaves out the elevation, so each point carries it
  // as its z.
  OdGeMatrix3d toWorld = OdGeMatrix3d::planeToWorld(m_data.normal);
  for (const auto& loop : m_data.loops)
    for (const OdGePoint2d& p : loop.vertices) extents.addPoint(OdGePoint3d(p.x, p.y, m_data.elevation).transformBy(toWorld));
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}

void OdDbMPolygon::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (f.sub() == OdDbDxfSub::MPolygon && item->code != 100 && item->code != 102 && item->code != 1001) {
      f.back();
      // The last argument tells read() that the first 70 group is the version.
      m_data.read(f, this, OdDbDxfSub::MPolygon, true);
      continue;
    }
    dxfInEntity(f, *item);
  }
}

// ---- Writing --------------------------------------------------------------------------------

namespace {

// The order of groups is that of readEdge, which looks for each code just where it is written
// here.
void writeEdge(OdDbDxfOutFiler& f, const OdDbHatchData::Edge& e) {
  f.wrInt(72, e.type);
  switch (e.type) {
    case 1:
      f.wrPoint2d(10, e.p1);
      f.wrPoint2d(11, e.p2);
      break;
    case 2:
      f.wrPoint2d(10, e.p1);
      f.wrDouble(40, e.radius);
      f.wrAngle(50, e.start);
      f.wrAngle(51, e.end);
      f.wrInt(73, e.ccw ? 1 : 0);
      break;
    case 3: {
      f.wrPoint2d(10, e.p1);
      f.wrVector2d(11, e.majorAxis);
      f.wrDouble(40, e.radius);
      // The file gives the angles of the parameters.
      auto angle = [&](double param) {
        double ratio = e.radius > 0 ? e.radius : 1;
        // Undoes the conversion in readEdge: with ratio 0.5 the parameter of 63.4 degrees gives 45
        // degrees back. The next line restores whole turns, so 2pi stays 2pi.
        double a = std::atan2(ratio * std::sin(param), std::cos(param));
        return a + Oda2PI * std::round((param - a) / Oda2PI);
      };
      f.wrAngle(50, angle(e.start));
      f.wrAngle(51, angle(e.end));
      f.wrInt(73, e.ccw ? 1 : 0);
      break;
    }
    case 4: {
      f.wrInt(94, e.degree);
      f.wrInt(73, e.rational ? 1 : 0);
      f.wrInt(74, e.periodic ? 1 : 0);
      f.wrInt(95, static_cast<OdInt64>(e.knots.size()));
      f.wrInt(96, static_cast<OdInt64>(e.controlPoints.size()));
      for (double k : e.knots) f.wrDouble(40, k);
      for (size_t i = 0; i < e.controlPoints.size(); ++i) {
        f.wrPoint2d(10, e.controlPoints[i]);
        // Each weight directly follows its point, where readEdge looks for it.
        if (i < e.weights.size()) f.wrDouble(42, e.weights[i]);
      }
      // Fit points and tangents go only to files of version vAC24 or later. The tangents depend on
      // there being fit points.
      if (f.dwgVersion() >= OdDb::vAC24) {
        f.wrInt(97, static_cast<OdInt64>(e.fitPoints.size()));
        for (const OdGePoint2d& p : e.fitPoints) f.wrPoint2d(11, p);
        if (!e.fitPoints.empty()) {
          f.wrVector2d(12, e.startTangent);
          f.wrVector2d(13, e.endTangent);
        }
      }
      break;
    }
    default: break;
  }
}

}  // namespace

void OdDbHatchData::write(OdDbDxfOutFiler& f, bool mpolygon) const {
  f.wrPoint(10, OdGePoint3d(0, 0, elevation));
  f.wrVector(210, normal);
  f.wrString(2, patternName);
  f.wrInt(70, solid);
  if (mpolygon && !fillColor.isByLayer()) f.wrInt(63, fillColor.colorIndex());
  f.wrInt(71, associative);
  f.wrInt(91, static_cast<OdInt64>(loops.size()));
  for (const Loop& loop : loops) {
    f.wrInt(92, loop.type);
    if (loop.type & 2) {
      bool bulges = loop.hasBulges;
      // The flag is worked out again from the bulges themselves, so a non-zero bulge is written
      // even if hasBulges was not set. Group 42 then appears for all vertices or for none.
      for (double b : loop.bulges) bulges = bulges || b != 0;
      f.wrInt(72, bulges ? 1 : 0);
      f.wrInt(73, loop.closed ? 1 : 0);
      f.wrInt(93, static_cast<OdInt64>(loop.vertices.size()));
      for (size_t i = 0; i < loop.vertices.size(); ++i) {
        f.wrPoint2d(10, loop.vertices[i]);
        if (bulges) f.wrDouble(42, i < loop.bulges.size() ? loop.bulges[i] : 0.0);
      }
    } else {
      f.wrInt(93, static_cast<OdInt64>(loop.edges.size()));
      for (const Edge& e : loop.edges) writeEdge(f, e);
    }
    if (!mpolygon) {
      // The count comes before the handles, so sources are counted in a first pass. Only objects
      // that go into this file count, which keeps the number equal to the 330 groups that follow.
      OdInt64 n = 0;
      for (OdDbStub* s : loop.sources)
        if (f.isWritten(s)) ++n;
      f.wrInt(97, n);
      for (OdDbStub* s : loop.sources)
        if (f.isWritten(s)) f.wrHandle(330, s->handle.value());
    }
  }
  f.wrInt(75, style);
  f.wrInt(76, patternType);
  // A solid fill with angle 0, scale 1 and no doubling leaves these three groups out.
  if (!solid || patternAngle != 0 || patternScale != 1 || patternDouble) {
    f.wrAngle(52, patternAngle);
    f.wrDouble(41, patternScale);
    f.wrInt(77, patternDouble);
  }
  if (!patternLines.empty()) {
    f.wrInt(78, static_cast<OdInt64>(patternLines.size()));
    for (const PatternLine& line : patternLines) {
      f.wrAngle(53, line.angle);
      f.wrDouble(43, line.baseX);
      f.wrDouble(44, line.baseY);
      f.wrDouble(45, line.offsetX);
      f.wrDouble(46, line.offsetY);
      f.wrInt(79, static_cast<OdInt64>(line.dashes.size()));
      for (double d : line.dashes) f.wrDouble(49, d);
    }
  }
  if (pixelSize != 0) f.wrDouble(47, pixelSize);
  // An MPolygon ends with its offset; seeds and gradient are written for hatches only.
  if (mpolygon) {
    f.wrVector2d(11, offset);
    return;
  }
  f.wrInt(98, static_cast<OdInt64>(seeds.size()));
  for (const OdGePoint2d& p : seeds) f.wrPoint2d(10, p);
  // Any gradient data is enough, even with the flag at 0, but only for files of version vAC18 or
  // later.
  if ((gradientObject || !gradientName.isEmpty() || !gradientColors.empty()) && f.dwgVersion() >= OdDb::vAC18) {
    f.wrInt(450, gradientObject);
    f.wrKeptGroup(451, OdDbDxfSub::Hatch);
    f.wrInt(452, gradientOneColor);
    f.wrInt(453, static_cast<OdInt64>(gradientColors.size()));
    for (size_t i = 0; i < gradientColors.size(); ++i) {
      f.wrDouble(463, i < gradientValues.size() ? gradientValues[i] : 0.0);
      const OdCmEntityColor& c = gradientColors[i];
      f.wrInt(63, c.colorIndex());
      // The index is always written, the true colour only for a colour that has one. The mask
      // keeps the 24 bits that read() unpacks.
      if (c.isByColor()) f.wrInt(421, static_cast<OdInt64>(c.color() & 0xFFFFFF));
    }
    f.wrDouble(460, gradientAngle);
    f.wrDouble(461, gradientShift);
    f.wrDouble(462, gradientTint);
    f.wrString(470, gradientName);
  }
}

void OdDbHatch::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Hatch);
  m_data.write(f, false);
}

void OdDbMPolygon::dxfOutFields(OdDbDxfOutFiler& f) const {
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::MPolygon);
  // Must come before write(), whose own 70 is the solid flag: read() takes the first 70 as the
  // version. An object with no kept version writes 1.
  if (!f.wrKeptGroup(70, OdDbDxfSub::MPolygon)) f.wrInt(70, 1);  // the version
  m_data.write(f, true);
}
