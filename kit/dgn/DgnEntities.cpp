// The entities made from decoded design-file elements, and the layers, text styles and line
// types they refer to (see DgnBuild.h).
#include <algorithm>
#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/dgn/DgnBuild.h"
#include "kit/ge/GeCurve3d.h"

namespace OdDgnV7 {

namespace {

// Turns decoded design-file elements into database entities and makes the layers, text styles and
// line types they refer to. MakeEntities picks a builder by the kind of geometry; MakeChain and
// MakeTextNode join several components into one entity. The builders give an entity its look
// through DatabaseTables::apply and push it onto a list of pending entities, which AppendPending
// later puts into a block. DatabaseTables remembers the ids it has found or made, so elements with
// the same level, font or line code share one record.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// The line codes as line types: name, description and dashes in units of about a thousandth
// of the drawing's size (the reading sets the line type scale to match), as the codes are
// drawn on a screen whatever the zoom.
struct LineCode {
  const wchar_t* name;
  const wchar_t* description;
  // A positive number is a dash, a negative one a gap and zero a dot, so DOTD draws a dash of 12,
  // a gap of 4, a dot and another gap of 4.
  double dashes[6];
  // How many of the dashes are in use; the unused tail of the array is zero and would otherwise
  // read as dots.
  int count;
};
// Indexed by line code. Entry 0 only holds the place of the solid code, which linetype() answers
// with Continuous before it looks here.
const LineCode kLineCodes[8] = {
    {L"", L"", {0}, 0},
    {L"DOT", L"Dotted", {0, -4}, 2},
    {L"MEDD", L"Medium dashed", {12, -6}, 2},
    {L"LNGD", L"Long dashed", {24, -6}, 2},
    {L"DOTD", L"Dot dashed", {12, -4, 0, -4}, 4},
    {L"SHD", L"Short dashed", {6, -4}, 2},
    {L"DADD", L"Dash double dot", {12, -4, 0, -4, 0, -4}, 6},
    {L"LDSD", L"Long dash short dash", {24, -6, 6, -6}, 4},
};

// The limit itself counts as near, so a tolerance of 0 asks for exactly equal points.
bool Near(const OdGePoint3d& a, const OdGePoint3d& b, double tolerance) { return a.distanceTo(b) <= tolerance; }

// Whether the points lie in a plane parallel to XY (z in the plane's height).
bool FlatInXY(const std::vector<OdGePoint3d>& points, double& z) {
  // An empty list is not flat and leaves z untouched.
  if (points.empty()) return false;
  z = points[0].z;
  // Every height is compared with the first one, so small steps can't add up to a slope. The
  // tolerance grows with the height: about 1e-9 near zero, about 1e-6 at z = 1000.
  for (const OdGePoint3d& p : points)
    if (std::fabs(p.z - z) > 1e-9 * (1.0 + std::fabs(z))) return false;
  return true;
}

// True for both directions of z and for any length; a caller that cares about up or down must test
// the sign itself, as MakeText does.
bool IsZAxis(const OdGeVector3d& n) { return std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12 && n.z != 0; }

// The x axis of the plane of a normal (the arbitrary-axis algorithm), and its y axis.
void PlaneAxes(const OdGeVector3d& normal, OdGeVector3d& x, OdGeVector3d& y) {
  x = normal.perpVector();
  if (!x.isZeroLength()) x.normalize();
  y = normal.crossProduct(x);
  if (!y.isZeroLength()) y.normalize();
}

double NormalAngle(double a) {
  // fmod keeps the sign of its argument, so a negative rest needs one more turn: -90 degrees
  // becomes 270, and 450 becomes 90.
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// The angle is the parameter of the ellipse, 0 at the end of the primary axis and 90 degrees at
// the end of the secondary; it is a true angle only when the axes are equally long and
// perpendicular.
OdGePoint3d ArcPoint(const Geometry& g, double angle) {
  return g.center + g.primary * std::cos(angle) + g.secondary * std::sin(angle);
}

// Points along an arc, no more than 5 degrees apart.
void StrokeArc(const Geometry& g, std::vector<OdGePoint3d>& points) {
  // kPi / 36 is 5 degrees: a sweep of 92 degrees gives 19 steps and so 20 points. At least two
  // steps are made, so a short arc keeps a point between its ends.
  const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(g.sweep) / (kPi / 36))));
  for (int i = 0; i <= steps; ++i) points.push_back(ArcPoint(g, g.start + g.sweep * i / steps));
}

// Fills the curve from the element's data and tells whether it can be evaluated. StrokeSpline uses
// the curve itself; MakeEntities only wants the answer before it makes a database spline.
bool SplineCurve(const Geometry& g, OdGeNurbCurve3d& curve) {
  OdGePoint3dArray poles;
  for (const OdGePoint3d& p : g.points) poles.append(p);
  OdGeDoubleArray knots, weights;
  for (double k : g.knots) knots.append(k);
  for (double w : g.weights) weights.append(w);
  curve.set(g.degree, OdGeKnotVector(knots), poles, weights);
  return curve.isValid();
}

// Points along a B-spline, or its poles when it gives no curve.
void StrokeSpline(const Geometry& g, std::vector<OdGePoint3d>& points) {
  OdGeNurbCurve3d curve;
  if (!SplineCurve(g, curve)) {
    points.insert(points.end(), g.points.begin(), g.points.end());
    return;
  }
  OdGeInterval interval;
  curve.getInterval(interval);
  // Eight steps per pole, held between 16 and 4096: 10 poles give 80 steps, a single pole still
  // gives 16.
  const int steps = static_cast<int>(std::clamp<size_t>(8 * g.points.size(), 16, 4096));
  // The steps are even in the curve's parameter, not in length along it, and include both ends.
  for (int i = 0; i <= steps; ++i)
    points.push_back(curve.evalPoint(interval.lowerBound() + interval.length() * i / steps));
}

// Points at one height become a light polyline that keeps its bulges. Other points become a 3D
// polyline, which has no bulges; its vertices wait in the result until AppendPending has put it in
// a block. The caller still has to apply the symbology.
PendingEntity Polyline(const std::vector<OdGePoint3d>& points, const std::vector<double>& bulges, bool closed) {
  PendingEntity made;
  double z = 0;
  if (FlatInXY(points, z)) {
    OdDbPolylinePtr pline = OdDbPolyline::createObject();
    // The bulge list may be shorter than the points, or empty; a missing bulge means a straight
    // segment.
    for (size_t i = 0; i < points.size(); ++i)
      pline->addVertexAt(static_cast<unsigned>(i), points[i].convert2d(), i < bulges.size() ? bulges[i] : 0.0);
    pline->setElevation(z);
    pline->setClosed(closed);
    made.entity = pline;
  } else {
    OdDb3dPolylinePtr pline = OdDb3dPolyline::createObject();
    if (closed) pline->makeClosed();
    made.entity = pline;
    made.vertices = points;
  }
  return made;
}

// A solid fill of a closed outline that lies in a plane parallel to XY.
bool FillOf(const std::vector<OdGePoint3d>& points, const std::vector<double>& bulges, const Symbology& s,
            DatabaseTables& tables, std::vector<PendingEntity>& out) {
  double z = 0;
  // A negative fill colour means no fill. Refusing is no error for the callers: they ignore the
  // result and draw the outline regardless.
  if (s.fillColor < 0 || points.size() < 3 || !FlatInXY(points, z)) return false;
  OdDbHatchPtr hatch = OdDbHatch::createObject();
  tables.apply(hatch, s, true);
  hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
  hatch->setHatchStyle(OdDbHatch::kNormal);
  hatch->setElevation(z);
  // The loop closes itself, so the callers drop a repeated last point before they come here.
  OdGePoint2dArray loop;
  OdGeDoubleArray loopBulges;
  bool anyBulge = false;
  for (size_t i = 0; i < points.size(); ++i) {
    loop.append(points[i].convert2d());
    const double b = i < bulges.size() ? bulges[i] : 0.0;
    loopBulges.append(b);
    anyBulge = anyBulge || b != 0.0;
  }
  // The bulges are handed over only when at least one segment is curved; a straight-sided loop
  // goes in with an empty list.
  hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, loop, anyBulge ? loopBulges : OdGeDoubleArray());
  out.push_back({hatch, {}});
  return true;
}

void MakeArc(const Geometry& g, DatabaseTables& tables, std::vector<PendingEntity>& out) {
  const double rp = g.primary.length(), rs = g.secondary.length();
  OdGeVector3d normal = g.primary.crossProduct(g.secondary);
  // Catches a zero axis, parallel axes and a product that overflows or is not a number. The
  // tolerance is tiny on purpose: the cross product of two axes of 1e-6 is only 1e-12 long, and an
  // ordinary tolerance could take that small arc for a flat one.
  if (rp == 0 || rs == 0 || normal.isZeroLength(OdGeTol(1e-300, 1e-300)) || !std::isfinite(normal.length())) {
    // A flat ellipse is the line it sweeps along.
    std::vector<OdGePoint3d> points;
    StrokeArc(g, points);
    PendingEntity made = Polyline(points, {}, false);
    tables.apply(made.entity, g.symbology);
    out.push_back(made);
    return;
  }
  // The normal points so that angles grow from the primary axis to the secondary. A mirrored pair
  // of axes therefore gets a downward normal, and the sign of the sweep keeps its meaning.
  normal.normalize();
  const bool whole = g.isClosedArc();
  // The radii count as equal within a relative 1e-9, so the test works the same for small and
  // large arcs.
  if (std::fabs(rp - rs) <= 1e-9 * std::max(rp, rs)) {
    if (whole) {
      OdDbCirclePtr circle = OdDbCircle::createObject();
      circle->setCenter(g.center);
      circle->setRadius(rp);
      circle->setNormal(normal);
      tables.apply(circle, g.symbology);
      out.push_back({circle, {}});
      return;
    }
    OdGeVector3d x, y;
    PlaneAxes(normal, x, y);
    // The element measures angles from its primary axis, the database from the x axis of the arc's
    // plane; this is the angle between them. With normal +z and the primary along +y it is 90
    // degrees, so a start of 0 and a sweep of 90 become 90 to 180.
    const double axisAngle = std::atan2(g.primary.dotProduct(y), g.primary.dotProduct(x));
    double from = axisAngle + g.start, to = axisAngle + g.start + g.sweep;
    // A database arc runs counter-clockwise about its normal, so a backward sweep is stored from
    // its other end: start 90 with sweep -60 becomes 30 to 90.
    if (g.sweep < 0) std::swap(from, to);
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter(g.center);
    arc->setRadius(rp);
    arc->setNormal(normal);
    arc->setStartAngle(NormalAngle(from));
    arc->setEndAngle(NormalAngle(to));
    tables.apply(arc, g.symbology);
    out.push_back({arc, {}});
    return;
  }
  // An ellipse: its parameter is the element's angle, measured from the longer axis.
  const bool primaryMajor = rp >= rs;
  const OdGeVector3d major = primaryMajor ? g.primary : g.secondary;
  // The ratio is minor to major and so at most 1: lengths 2 and 5 give 0.4.
  const double ratio = primaryMajor ? rs / rp : rp / rs;
  // When the secondary axis is the longer one, parameter 0 lies at its end, which is the element's
  // angle 90; subtracting a quarter turn brings the two into step.
  const double offset = primaryMajor ? 0.0 : -kPi / 2;
  OdDbEllipsePtr ellipse = OdDbEllipse::createObject();
  ellipse->set(g.center, normal, major, ratio);
  if (whole) {
    ellipse->setStartParam(0);
    ellipse->setEndParam(kTwoPi);
  } else {
    double from = g.start + offset;
    // A backward sweep starts from its far end, as for circular arcs.
    if (g.sweep < 0) from += g.sweep;
    from = NormalAngle(from);
    ellipse->setStartParam(from);
    // Only the start is brought into one turn. The end may pass 360 degrees, as in 350 to 370, so
    // that it stays above the start and the length of the sweep is kept.
    ellipse->setEndParam(from + std::fabs(g.sweep));
  }
  tables.apply(ellipse, g.symbology);
  out.push_back({ellipse, {}});
}

void MakeText(const Geometry& g, DatabaseTables& tables, std::vector<PendingEntity>& out) {
  // Written as a negated comparison so that a height that is not a number is refused too. Nothing
  // is pushed, which MakeEntities reports as false.
  if (!(g.height > 0) || !std::isfinite(g.height) || g.points.empty()) return;
  OdDbTextPtr text = OdDbText::createObject();
  tables.apply(text, g.symbology);
  text->setTextStyle(tables.textStyle(g.font));
  text->setTextString(g.text);
  text->setHeight(g.height);
  // The size of the character width gives the factor and its sign asks for mirroring: width -3 at
  // height 4 is a factor of 0.75, mirrored. A width of zero means the normal factor 1.
  const double widthFactor = g.charWidth != 0 ? std::fabs(g.charWidth) / g.height : 1.0;
  text->setWidthFactor(std::clamp(widthFactor, 0.01, 100.0));
  if (g.charWidth < 0) text->mirrorInX(true);
  OdGeVector3d x(1, 0, 0), y(0, 1, 0);
  // With an upward z normal the world axes set above are already those of the text's plane; any
  // other normal needs its own axes, because the rotation is measured in them.
  if (!IsZAxis(g.normal) || g.normal.z < 0) {
    text->setNormal(g.normal);
    PlaneAxes(g.normal, x, y);
  }
  text->setRotation(std::atan2(g.xAxis.dotProduct(y), g.xAxis.dotProduct(x)));
  const OdGePoint3d origin = g.points[0];
  text->setPosition(origin);
  // The origin stored is the lower left corner of the text. Centred and right-justified texts
  // keep their justification, about the point that many characters of the element's width
  // reach (each character 4 sixths of its width and 2 sixths of spacing).
  const int j = g.justification;
  const bool center = j >= 6 && j <= 8;
  const bool right = j >= 9 && j <= 14;
  if (center || right) {
    // The last character's spacing, a third of its width, doesn't count: 4 characters of width 6
    // reach 6 * (4 - 1/3) = 22. Empty text would come out negative and is held at 0.
    const double width = std::max(0.0, std::fabs(g.charWidth) * (g.text.getLength() - 1.0 / 3.0));
    text->setHorizontalMode(center ? OdDb::kTextCenter : OdDb::kTextRight);
    // The point is found by going along the text direction, which is taken to have unit length: 11
    // for centred text of width 22, the full 22 for right-justified.
    text->setAlignmentPoint(origin + g.xAxis * (center ? width / 2 : width));
  }
  out.push_back({text, {}});
}

}  // namespace

// ---- Records ------------------------------------------------------------------------------------------

DatabaseTables::DatabaseTables(OdDbDatabase* database, const DesignSettings& settings, const ColorTable& colors,
                               int viewIndex)
    : m_db(database), m_colors(colors), m_view(nullptr) {
  // Without settings, with an index outside 0 to 7, or with a view that is off or shows no level
  // at all, m_view stays null and layer() leaves the new layers on.
  if (settings.found && viewIndex >= 0 && viewIndex < 8) {
    const DesignSettings::View& view = settings.views[viewIndex];
    bool anyLevel = false;
    for (uint8_t b : view.levels) anyLevel = anyLevel || b != 0;
    // This points into the caller's settings, and m_colors refers to the caller's table, so both
    // must outlive this object.
    if (view.isOn() && anyLevel) m_view = &view;
  }
}

OdDbObjectId DatabaseTables::layer(int level) {
  // Levels outside 1 to 63 go to layer 0, which also keeps the index into m_layers in range.
  if (level <= 0 || level > 63) return m_db->getLayerZeroId();
  // A reference to the cache slot: assigning id below is what remembers the layer for the next
  // call.
  OdDbObjectId& id = m_layers[level];
  if (!id.isNull()) return id;
  OdDbLayerTablePtr layers = m_db->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  const OdString name = OdString(L"Level ") + OdString(std::to_wstring(level).c_str());
  // A layer of that name already in the database is used as it is; its colour and visibility are
  // not changed.
  id = layers->getAt(name);
  if (!id.isNull()) return id;
  OdDbLayerTableRecordPtr record = OdDbLayerTableRecord::createObject();
  record->setName(name);
  record->setColorIndex(7);
  if (m_view && !m_view->showsLevel(level)) record->setIsOff(true);
  id = layers->add(record);
  return id;
}

OdDbObjectId DatabaseTables::textStyle(int font) {
  auto found = m_styles.find(font);
  if (found != m_styles.end()) return found->second;
  const char* known = FontName(font);
  // FontName must return a string, never null; an empty one means the number has no known name,
  // and the style is then named after the number.
  const OdString name = *known ? OdString(known) : OdString(L"MstnFont") + OdString(std::to_wstring(font).c_str());
  OdDbTextStyleTablePtr styles = m_db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
  OdDbObjectId id = styles->getAt(name);
  if (id.isNull()) {
    // MicroStation's fonts live in its resource files; a shape font of the same name stands in
    // when there is one, and the kit's substitute font otherwise.
    OdDbTextStyleTableRecordPtr record = OdDbTextStyleTableRecord::createObject();
    record->setName(name);
    record->setFileName(name + L".shx");
    // Size 0 leaves the height open, so each text keeps its own.
    record->setTextSize(0);
    record->setXScale(1.0);
    id = styles->add(record);
  }
  m_styles[font] = id;
  return id;
}

OdDbObjectId DatabaseTables::linetype(int style) {
  // Codes outside 1 to 7 count as solid; this also guards the indexes into m_linetypes and
  // kLineCodes.
  if (style <= 0 || style > 7) return m_db->getLinetypeContinuousId();
  OdDbObjectId& id = m_linetypes[style];
  if (!id.isNull()) return id;
  const LineCode& code = kLineCodes[style];
  OdDbLinetypeTablePtr linetypes = m_db->getLinetypeTableId().safeOpenObject(OdDb::kForWrite);
  id = linetypes->getAt(code.name);
  if (!id.isNull()) return id;
  OdDbLinetypeTableRecordPtr record = OdDbLinetypeTableRecord::createObject();
  record->setName(code.name);
  record->setComments(code.description);
  record->setNumDashes(code.count);
  double length = 0;
  for (int i = 0; i < code.count; ++i) {
    record->setDashLengthAt(i, code.dashes[i]);
    length += std::fabs(code.dashes[i]);
  }
  // The pattern length counts gaps as well as dashes, hence the absolute values: DADD gives 12 + 4
  // + 0 + 4 + 0 + 4 = 24.
  record->setPatternLength(length);
  id = linetypes->add(record);
  return id;
}

OdCmColor DatabaseTables::color(int index) const {
  OdCmColor c;
  // An index outside the table takes its nearest end instead of reading past it.
  const int i = std::clamp(index, 0, 255);
  c.setRGB(m_colors.rgb[i][0], m_colors.rgb[i][1], m_colors.rgb[i][2]);
  return c;
}

// The false arguments keep the change from being passed on to subentities; the vertices of a 3D
// polyline don't exist yet and take their properties in AppendPending. A fill uses the fill colour
// with a continuous, thinnest line, whatever the element's style and weight.
void DatabaseTables::apply(OdDbEntity* entity, const Symbology& s, bool fill) {
  entity->setLayer(layer(s.level), false);
  entity->setColor(color(fill ? s.fillColor : s.color), false);
  entity->setLinetype(fill ? m_db->getLinetypeContinuousId() : linetype(s.style), false);
  entity->setLineWeight(fill ? OdDb::kLnWt000 : WeightToLineWeight(s.weight), false);
}

OdDb::LineWeight WeightToLineWeight(int weight) {
  // Hundredths of a millimetre, limited to values the line weight enumeration has: weight 3
  // becomes 0.40 mm, and 16 or more becomes 2.11 mm.
  static const int kWeights[16] = {0, 13, 30, 40, 53, 70, 80, 100, 106, 120, 140, 158, 158, 200, 200, 211};
  if (weight < 0) weight = 0;
  return static_cast<OdDb::LineWeight>(weight < 16 ? kWeights[weight] : 211);
}

OdDbObjectId AppendPending(OdDbBlockTableRecord* block, PendingEntity& pending) {
  // The entity must be in the block before the loop below may append vertices to it.
  const OdDbObjectId id = block->appendOdDbEntity(pending.entity);
  if (!pending.vertices.empty()) {
    // The cast holds because Polyline fills vertices only for a 3D polyline. Whoever fills them
    // for another entity must change this as well.
    OdDb3dPolyline* pline = static_cast<OdDb3dPolyline*>(pending.entity.get());
    for (const OdGePoint3d& p : pending.vertices) {
      OdDb3dPolylineVertexPtr vertex = OdDb3dPolylineVertex::createObject();
      vertex->setPropertiesFrom(pline, false);
      vertex->setPosition(p);
      pline->appendVertex(vertex);
    }
  }
  return id;
}

// ---- Entities -----------------------------------------------------------------------------------------

bool MakeEntities(const Geometry& g, DatabaseTables& tables, std::vector<PendingEntity>& out) {
  // The list may already hold entities of earlier elements, so success is judged by its growth,
  // not by its being non-empty.
  const size_t before = out.size();
  switch (g.kind) {
    case Geometry::Kind::kNone:
      break;
    case Geometry::Kind::kLine: {
      // A line must come with at least two points; that isn't checked here.
      if (Near(g.points[0], g.points[1], 0.0)) {
        // A line of no length is MicroStation's point.
        OdDbPointPtr point = OdDbPoint::createObject();
        point->setPosition(g.points[0]);
        tables.apply(point, g.symbology);
        out.push_back({point, {}});
      } else {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setStartPoint(g.points[0]);
        line->setEndPoint(g.points[1]);
        tables.apply(line, g.symbology);
        out.push_back({line, {}});
      }
      break;
    }
    case Geometry::Kind::kLineString:
    case Geometry::Kind::kShape:
    case Geometry::Kind::kPointString: {
      // Disjoint points become separate point entities; a connected point string falls through to
      // the code below and becomes an open polyline.
      if (g.kind == Geometry::Kind::kPointString && g.disjoint) {
        for (const OdGePoint3d& p : g.points) {
          OdDbPointPtr point = OdDbPoint::createObject();
          point->setPosition(p);
          tables.apply(point, g.symbology);
          out.push_back({point, {}});
        }
        break;
      }
      std::vector<OdGePoint3d> points = g.points;
      const bool closed = g.kind == Geometry::Kind::kShape;
      // A shape usually repeats its first point at the end. The closed flag already draws that
      // side, so the copy is dropped: a square stored as five points gets four vertices.
      if (closed && points.size() > 2 && Near(points.front(), points.back(), tables.pointTolerance()))
        points.pop_back();
      if (closed) FillOf(points, {}, g.symbology, tables, out);
      PendingEntity made = Polyline(points, {}, closed);
      tables.apply(made.entity, g.symbology);
      out.push_back(made);
      break;
    }
    case Geometry::Kind::kCurve: {
      Geometry spline;
      // A curve that converts goes through this same function again as the converted geometry;
      // otherwise its points are joined by straight segments.
      if (CurveToSpline(g, spline)) return MakeEntities(spline, tables, out);
      PendingEntity made = Polyline(g.points, {}, false);
      tables.apply(made.entity, g.symbology);
      out.push_back(made);
      break;
    }
    case Geometry::Kind::kArc:
      MakeArc(g, tables, out);
      break;
    case Geometry::Kind::kSpline: {
      OdGeNurbCurve3d check;
      // Data that gives no valid curve is drawn as a polyline through its poles, so the element
      // still shows.
      if (!SplineCurve(g, check)) {
        PendingEntity made = Polyline(g.points, {}, g.closed);
        tables.apply(made.entity, g.symbology);
        out.push_back(made);
        break;
      }
      OdGePoint3dArray poles;
      for (const OdGePoint3d& p : g.points) poles.append(p);
      OdGeDoubleArray knots, weights;
      for (double k : g.knots) knots.append(k);
      for (double w : g.weights) weights.append(w);
      OdDbSplinePtr spline = OdDbSpline::createObject();
      // The spline is rational exactly when the element has weights; it is never marked periodic,
      // even when closed.
      spline->setNurbsData(g.degree, !g.weights.empty(), g.closed, false, poles, knots, weights);
      tables.apply(spline, g.symbology);
      out.push_back({spline, {}});
      break;
    }
    case Geometry::Kind::kText:
      MakeText(g, tables, out);
      break;
    case Geometry::Kind::kCone: {
      // A cone is drawn as its two end circles, without sides. The copy carries over the symbology
      // and angles, so MakeArc can treat each end as an ordinary arc.
      Geometry circle = g;
      circle.kind = Geometry::Kind::kArc;
      MakeArc(circle, tables, out);
      // A second radius of zero is a pointed cone, which has one circle only.
      if (g.radius2 > 0) {
        const double r1 = g.primary.length();
        circle.center = g.center2;
        if (r1 > 0) {
          // The far circle keeps the directions of the near one, scaled by the radii: 10 and 4
          // give axes times 0.4. A near radius of zero has no directions to scale, so no second
          // circle is made.
          circle.primary = g.primary * (g.radius2 / r1);
          circle.secondary = g.secondary * (g.radius2 / r1);
          MakeArc(circle, tables, out);
        }
      }
      break;
    }
  }
  return out.size() > before;
}

bool MakeChain(const std::vector<Geometry>& parts, bool closed, const Symbology& header, DatabaseTables& tables,
               std::vector<PendingEntity>& out) {
  // A flat chain (every point at one height, every arc about z) keeps its circular arcs as
  // arcs; any other chain is a 3D polyline through points along its curves.
  bool flat = true;
  double z = 0;
  bool haveZ = false;
  auto checkZ = [&](const OdGePoint3d& p) {
    if (!haveZ) {
      z = p.z;
      haveZ = true;
    } else if (std::fabs(p.z - z) > 1e-9 * (1.0 + std::fabs(z))) {
      flat = false;
    }
  };
  // This pass must see all the components before any is converted, because one point off the plane
  // turns the whole chain into a 3D polyline, where arcs can't be kept as bulges.
  for (const Geometry& g : parts) {
    for (const OdGePoint3d& p : g.points) checkZ(p);
    if (g.kind == Geometry::Kind::kArc) {
      checkZ(g.center);
      if (std::fabs(g.primary.z) > 1e-12 || std::fabs(g.secondary.z) > 1e-12) flat = false;
    }
  }

  struct Vertex {
    OdGePoint3d point;
    double bulge = 0;  // of the segment to the next vertex
  };
  std::vector<Vertex> chain;
  const double tolerance = tables.pointTolerance();
  for (const Geometry& g : parts) {
    std::vector<Vertex> piece;
    std::vector<OdGePoint3d> points;
    switch (g.kind) {
      case Geometry::Kind::kLine:
      case Geometry::Kind::kLineString:
      case Geometry::Kind::kShape:
      case Geometry::Kind::kPointString:
        points = g.points;
        break;
      case Geometry::Kind::kArc: {
        const double rp = g.primary.length(), rs = g.secondary.length();
        const double turn = g.primary.crossProduct(g.secondary).z;
        if (flat && rp > 0 && std::fabs(rp - rs) <= 1e-9 * std::max(rp, rs) && turn != 0) {
          // A circular arc: one bulge per half turn at most.
          const int halves = g.isClosedArc() ? 2 : 1;
          const double step = g.sweep / halves;
          // A bulge is the tangent of a quarter of the arc's angle: 1 for a half turn, about 0.414
          // for a quarter turn. A full turn would need an infinite one, hence the split into
          // halves. The sign flips when the axes run clockwise seen from above.
          const double bulge = std::tan(step / 4) * (turn > 0 ? 1 : -1);
          for (int i = 0; i < halves; ++i) piece.push_back({ArcPoint(g, g.start + step * i), bulge});
          piece.push_back({ArcPoint(g, g.start + g.sweep), 0});
        } else {
          StrokeArc(g, points);
        }
        break;
      }
      case Geometry::Kind::kCurve: {
        Geometry spline;
        if (CurveToSpline(g, spline)) StrokeSpline(spline, points);
        else points = g.points;
        break;
      }
      case Geometry::Kind::kSpline:
        StrokeSpline(g, points);
        break;
      default:
        break;
    }
    for (const OdGePoint3d& p : points) piece.push_back({p, 0});
    // A component that gives no points, such as a text, is passed over without breaking the chain.
    if (piece.empty()) continue;
    if (!chain.empty()) {
      const OdGePoint3d last = chain.back().point;
      // A piece is turned round only when its end, and not its start, meets the chain. The first
      // piece sets the direction and is never turned.
      if (!Near(piece.front().point, last, tolerance) && Near(piece.back().point, last, tolerance)) {
        // A component drawn the other way round.
        std::vector<Vertex> reversed;
        // A bulge belongs to the segment after its vertex, so turning round moves it to the other
        // end of the segment and flips its sign: A with 0.5 then B becomes B with -0.5 then A.
        for (size_t i = piece.size(); i-- > 0;)
          reversed.push_back({piece[i].point, i > 0 ? -piece[i - 1].bulge : 0});
        piece.swap(reversed);
      }
      // The shared point is kept once, and the chain's last vertex takes over the bulge of the
      // segment that now starts there. Where the ends don't meet, that vertex keeps bulge 0 and a
      // straight segment bridges the gap.
      if (Near(piece.front().point, last, tolerance)) {
        chain.back().bulge = piece.front().bulge;
        piece.erase(piece.begin());
      }
    }
    chain.insert(chain.end(), piece.begin(), piece.end());
  }
  if (chain.size() < 2) return false;
  // The vertex before the dropped one keeps its bulge, which now leads to the first vertex, so a
  // curved last side stays curved.
  if (closed && chain.size() > 2 && Near(chain.front().point, chain.back().point, tolerance)) chain.pop_back();
  std::vector<OdGePoint3d> points;
  std::vector<double> bulges;
  for (const Vertex& v : chain) {
    // In a flat chain all heights are set to exactly z, so that Polyline is sure to choose the
    // light polyline; the 3D one would lose the bulges.
    points.push_back(flat ? OdGePoint3d(v.point.x, v.point.y, z) : v.point);
    bulges.push_back(v.bulge);
  }
  if (closed) FillOf(points, bulges, header, tables, out);
  PendingEntity made = Polyline(points, bulges, closed);
  tables.apply(made.entity, header);
  out.push_back(made);
  return true;
}

void TransformTextNode(TextNode& node, const OdGeMatrix3d& m) {
  OdGeVector3d unit(1, 0, 0);
  unit.transformBy(m);
  // The length of the moved unit vector is the scale; one number is enough only because the
  // transform scales all directions alike.
  const double scale = unit.length();
  node.origin.transformBy(m);
  node.xAxis.transformBy(m);
  node.normal.transformBy(m);
  // The directions go back to unit length, since the scale is carried by the sizes below: at scale
  // 2 a height of 3 becomes 6 while the axis stays 1 long.
  if (!node.xAxis.isZeroLength()) node.xAxis.normalize();
  if (!node.normal.isZeroLength()) node.normal.normalize();
  node.height *= scale;
  node.charWidth *= scale;
  node.lineSpacing *= scale;
}

bool MakeTextNode(const TextNode& node, const std::vector<Geometry>& lines, bool explode, DatabaseTables& tables,
                  std::vector<PendingEntity>& out) {
  const size_t before = out.size();
  if (explode) {
    for (const Geometry& line : lines) MakeEntities(line, tables, out);
    return out.size() > before;
  }
  std::vector<const Geometry*> texts;
  for (const Geometry& line : lines)
    if (line.kind == Geometry::Kind::kText) texts.push_back(&line);
  if (texts.empty()) return false;
  const Geometry& first = *texts.front();
  const double height = first.height > 0 ? first.height : node.height;
  // Without a usable height no multi-line text can be sized, so the lines are tried one by one, as
  // when exploded.
  if (!(height > 0) || !std::isfinite(height)) {
    for (const Geometry& line : lines) MakeEntities(line, tables, out);
    return out.size() > before;
  }
  // The lines of the node as one text; characters that would start a format code are escaped.
  OdString contents;
  for (size_t i = 0; i < texts.size(); ++i) {
    // This is the paragraph break of multi-line text, placed between lines and not after the last.
    if (i > 0) contents += L"\\P";
    const OdString& line = texts[i]->text;
    for (int c = 0; c < line.getLength(); ++c) {
      const OdChar ch = line[c];
      // For example, a{b is written as a\{b, so the brace shows as text and opens no group.
      if (ch == L'\\' || ch == L'{' || ch == L'}') contents += L'\\';
      contents += ch;
    }
  }
  OdDbMTextPtr mtext = OdDbMText::createObject();
  Symbology symbology = first.symbology;
  // Colour, style and weight come from the first line of text, the level from the node itself.
  symbology.level = node.symbology.level;
  tables.apply(mtext, symbology);
  mtext->setTextStyle(tables.textStyle(first.font));
  mtext->setContents(contents);
  mtext->setTextHeight(height);
  // Width 0 turns word wrapping off, so lines break only where the node's lines end.
  mtext->setWidth(0);
  // The justification of the node about its origin (margins as the sides).
  static const OdDbMText::AttachmentPoint kAttachments[15] = {
      OdDbMText::kTopLeft,    OdDbMText::kMiddleLeft,   OdDbMText::kBottomLeft,  OdDbMText::kTopLeft,
      OdDbMText::kMiddleLeft, OdDbMText::kBottomLeft,   OdDbMText::kTopCenter,   OdDbMText::kMiddleCenter,
      OdDbMText::kBottomCenter, OdDbMText::kTopRight,   OdDbMText::kMiddleRight, OdDbMText::kBottomRight,
      OdDbMText::kTopRight,   OdDbMText::kMiddleRight,  OdDbMText::kBottomRight};
  // The codes group as in MakeText: 6 to 8 centred, 9 to 14 right, the others left. A code outside
  // the table falls back to the top left corner.
  mtext->setAttachment(node.justification >= 0 && node.justification < 15 ? kAttachments[node.justification]
                                                                           : OdDbMText::kTopLeft);
  mtext->setNormal(node.normal);
  mtext->setDirection(node.xAxis);
  mtext->setLocation(node.origin);
  // Lines lie a text height plus the node's spacing apart; a multi-line text's lines lie 5/3
  // of the height apart at the factor 1.
  const double factor = (height + node.lineSpacing) / (height * 5.0 / 3.0);
  // Height 3 with spacing 2 gives 5 / 5 = 1; spacing 0 gives 0.6. The result is held between 0.25
  // and 4, the range multi-line text accepts.
  if (std::isfinite(factor)) mtext->setLineSpacingFactor(std::clamp(factor, 0.25, 4.0));
  out.push_back({mtext, {}});
  return true;
}

}  // namespace OdDgnV7
