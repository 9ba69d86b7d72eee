// The geometry sink's conveyor operations (texts and images have files of their own).
#include "device/GeometryDumper.h"

#include <cmath>

#include "device/DeviceState.h"
#include "kit/ge/GeCurve3d.h"
#include "log/Messages.h"
#include "translate/TRANS_BASE2.h"

namespace {

// Receives the geometry of drawn entities and sends it on in one of two ways. Circles, circular
// arcs and closed ellipses whose normal lies along z go straight to the writer as exact shapes;
// tilted or partial ones go to the base simplifier, which breaks them into point lists. Those
// lists end in Output, which passes them to the dumper with the traits and the pending meaning
// that the sink shares with its caller. The caller must therefore set traits and meaning before
// the geometry call they belong to. Some calls also change that shared state, for example by
// clearing a forced fill once it has been used.
constexpr double kFullCircle = 6.283185;
// Both constants are rounded to seven digits. kFullCircle is compared with tolerances of 0.01 and
// 0.1, so the lost digits do not matter there; a quarter turn of 1.570796 times this factor gives
// 90 degrees to about the same precision.
constexpr double kRadiansToDegrees = 57.29578;

// A normal along the z axis itself (the usual case) needs no tolerance test.
bool ParallelToZ(const OdGeVector3d& normal) {
  const double tol = OdGeContext::gTol.equalVector();
  // The sign of z is ignored, so (0, 0, -1) counts as parallel too, and callers that care about
  // direction must look at normal.z themselves. A zero, infinite or NaN z fails this shortcut and
  // is left to the kit's own test.
  if (normal.x == 0 && normal.y == 0 && std::isfinite(normal.z) && std::fabs(normal.z) > tol && tol < 0.5) return true;
  return normal.isParallelTo(OdGeVector3d::kZAxis);
}

// The angle of a vector in the XY plane, in [0, 2pi).
double PlaneAngle(const OdGeVector3d& v) {
  double a = std::atan2(v.y, v.x);
  // atan2 gives values from -pi to pi; the vector (0, -1) gives -1.5708, which becomes 4.7124
  // here.
  if (a < 0) a += Oda2PI;
  return a;
}

}  // namespace

OdSmartPtr<OdGiConveyorGeometryDumper> OdGiConveyorGeometryDumper::createObject(OdGiDumper* dumper,
                                                                                TRANS_BASE2* writer,
                                                                                PointListMeaning* pending,
                                                                                PrimitiveTraits* traits,
                                                                                DeviceState* state) {
  TraceScope trace("createObject");
  OdSmartPtr<OdGiConveyorGeometryDumper> sink(new OdGiConveyorGeometryDumper);
  sink->m_dumper = dumper;
  sink->m_writer = writer;
  sink->m_pending = pending;
  // A null argument leaves the pointer on the sink's own member, so m_traits and m_state are not
  // null after creation and the drawing methods use m_traits without a test.
  if (traits) sink->m_traits = traits;
  if (state) sink->m_state = state;
  // Without a writer the two face names keep their Arial defaults.
  if (writer) {
    sink->m_defaultTrueTypeFace = OdString(writer->GetDefaultFont().c_str());
    sink->m_defaultItalicTrueTypeFace = OdString(writer->GetDefaultItalicFont().c_str());
  }
  return sink;
}

OdGiConveyorGeometryDumper::~OdGiConveyorGeometryDumper() = default;

void OdGiConveyorGeometryDumper::Output(OdInt32 n, const OdGePoint3d* points, bool closed) {
  if (!m_dumper.get()) return;
  if (m_pending) {
    m_dumper->outputPoints(n, points, closed, *m_traits, *m_pending);
  } else {
    PointListMeaning none;
    m_dumper->outputPoints(n, points, closed, *m_traits, none);
  }
}

void OdGiConveyorGeometryDumper::plineProc(const OdGiPolyline& polyline, const OdGeMatrix3d* pXfm,
                                           OdUInt32 fromIndex, OdUInt32 numSegs) {
  TraceScope trace("plineProc");
  OdGiGeometrySimplifier::plineProc(polyline, pXfm, fromIndex, numSegs);
}

// The closed flag is taken from the fill state and not from the points: an open curve drawn with
// fill on gets a closing point in the output, and a closed curve drawn without fill relies on its
// last point already meeting its first.
void OdGiConveyorGeometryDumper::polylineOut(OdInt32 numPoints, const OdGePoint3d* vertexList) {
  TraceScope trace("polylineOut");
  // Tessellated curves are closed outlines when they are filled.
  Output(numPoints, vertexList, m_traits->FillOn);
}

void OdGiConveyorGeometryDumper::polygonOut(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d*) {
  TraceScope trace("polygonOut");
  Output(numPoints, vertexList, true);
}

// A list without a normal, or with one along z, skips the simplifier and goes out as it is; the
// extrusion and the marker are not used on that path. Any other normal leaves the work to the
// base.
void OdGiConveyorGeometryDumper::polylineProc(OdInt32 numPoints, const OdGePoint3d* vertexList,
                                              const OdGeVector3d* pNormal, const OdGeVector3d* pExtrusion,
                                              OdGsMarker baseSubEntMarker) {
  TraceScope trace("polylineProc");
  if (!pNormal || ParallelToZ(*pNormal)) {
    // The list counts as closed when its ends meet within the kit's tolerance. A single point or a
    // null list is open, and the count is tested first so that the index numPoints - 1 is valid.
    const bool closed = numPoints > 1 && vertexList && vertexList[0].isEqualTo(vertexList[numPoints - 1]);
    Output(numPoints, vertexList, closed);
    return;
  }
  OdGiGeometrySimplifier::polylineProc(numPoints, vertexList, pNormal, pExtrusion, baseSubEntMarker);
}

// Works as polylineProc does, except that the outline is closed whether or not its last point
// repeats the first.
void OdGiConveyorGeometryDumper::polygonProc(OdInt32 numPoints, const OdGePoint3d* vertexList,
                                             const OdGeVector3d* pNormal, const OdGeVector3d* pExtrusion) {
  TraceScope trace("polygonProc");
  if (!pNormal || ParallelToZ(*pNormal)) {
    Output(numPoints, vertexList, true);
    return;
  }
  OdGiGeometrySimplifier::polygonProc(numPoints, vertexList, pNormal, pExtrusion);
}

void OdGiConveyorGeometryDumper::filledAreaProc(OdInt32 numPoints, const OdGePoint3d* vertexList) {
  TraceScope trace("filledAreaProc");
  // A segment of a wide polyline (tapered, or cut at a view edge) is a filled band, whatever the
  // fill state of the entity.
  const bool fill = m_traits->FillOn;
  // The traits are shared with the caller, so the old fill state is saved and put back after the
  // output; otherwise the next outline of the same entity would be filled as well.
  m_traits->FillOn = true;
  Output(numPoints, vertexList, true);
  m_traits->FillOn = fill;
}

void OdGiConveyorGeometryDumper::xlineProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint) {
  TraceScope trace("xlineProc");
  OdGiGeometrySimplifier::xlineProc(firstPoint, secondPoint);
}

void OdGiConveyorGeometryDumper::rayProc(const OdGePoint3d& basePoint, const OdGePoint3d& throughPoint) {
  TraceScope trace("rayProc");
  OdGiGeometrySimplifier::rayProc(basePoint, throughPoint);
}

void OdGiConveyorGeometryDumper::meshProc(OdInt32 numRows, OdInt32 numColumns, const OdGePoint3d* vertexList,
                                          const OdGiEdgeData* pEdgeData, const OdGiFaceData* pFaceData,
                                          const OdGiVertexData* pVertexData) {
  TraceScope trace("meshProc");
  OdGiGeometrySimplifier::meshProc(numRows, numColumns, vertexList, pEdgeData, pFaceData, pVertexData);
}

void OdGiConveyorGeometryDumper::shellProc(OdInt32 numVertices, const OdGePoint3d* vertexList, OdInt32 faceListSize,
                                           const OdInt32* faceList, const OdGiEdgeData* pEdgeData,
                                           const OdGiFaceData* pFaceData, const OdGiVertexData* pVertexData) {
  TraceScope trace("shellProc");
  // The fill must be on before the base runs, because the faces it breaks the shell into come back
  // through this class and are output with the traits as they are at that moment.
  m_traits->FillOn = true;
  OdGiGeometrySimplifier::shellProc(numVertices, vertexList, faceListSize, faceList, pEdgeData, pFaceData,
                                    pVertexData);
}

// A circle facing along z, up or down, is written as a true circle and its centre's z is dropped.
// A tilted one looks like an ellipse from above, so it goes to the simplifier.
void OdGiConveyorGeometryDumper::circleProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                                            const OdGeVector3d* pExtrusion) {
  TraceScope trace("circleProc");
  if (ParallelToZ(normal)) {
    PrimitiveTraits& t = *m_traits;
    if (m_writer)
      m_writer->fdsDrawCircle(t.FillForced ? 1 : 0, t.CurrentLineType, t.LineTypeContinuous, t.ExplicitWidth,
                                   center.x, center.y, radius, t.LineTypeScale, t.CurrentLineWidth);
    // A forced fill serves one circle. It is cleared even when there is no writer, so it cannot
    // pass to the next shape.
    t.FillForced = false;
    return;
  }
  OdGiGeometrySimplifier::circleProc(center, radius, normal, pExtrusion);
}

void OdGiConveyorGeometryDumper::circleProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                            const OdGeVector3d* pExtrusion) {
  TraceScope trace("circleProc");
  OdGeCircArc3d arc;
  try {
    arc.set(p1, p2, p3);
  } catch (const OdError&) {
    // Three points on a line give no circle: the kit's simplifier draws what they give.
    OdGiGeometrySimplifier::circleProc(p1, p2, p3, pExtrusion);
    return;
  }
  // The normal follows the order of the three points and may point down. The centre form accepts
  // both directions, so clockwise points still give a true circle.
  circleProc(arc.center(), arc.radius(), arc.normal(), pExtrusion);
}

// Writes an arc facing along z as start and end angles running counter-clockwise, whichever way
// its normal points; arcType has an effect only on the tilted path, through the base.
void OdGiConveyorGeometryDumper::circularArcProc(const OdGePoint3d& center, double radius,
                                                 const OdGeVector3d& normal, const OdGeVector3d& startVector,
                                                 double sweepAngle, OdGiArcType arcType,
                                                 const OdGeVector3d* pExtrusion) {
  TraceScope trace("circularArcProc");
  if (!ParallelToZ(normal)) {
    OdGiGeometrySimplifier::circularArcProc(center, radius, normal, startVector, sweepAngle, arcType, pExtrusion);
    return;
  }
  const double a = PlaneAngle(startVector);
  double start, end;
  // With the normal up, the sweep is added to the start angle. With the normal down, the arc runs
  // clockwise seen from above, so its start becomes the end: a start vector at 90 degrees with a
  // sweep of 90 gives 0 to 90. Angles are not brought back into one turn: a start of 270 with a
  // sweep of 180 gives 270 to 450, and a downward arc from 0 with a sweep of 90 gives -90 to 0.
  if (normal.z > 0) {
    start = a;
    end = a + sweepAngle;
  } else {
    end = a;
    start = a - sweepAngle;
  }
  if (!m_writer) return;
  const PrimitiveTraits& t = *m_traits;
  // A sweep within 0.01 radian (about 0.6 degrees) of a full turn is written as an unfilled
  // circle, because an arc whose ends meet would not tell a full turn from an empty one.
  if (std::fabs(sweepAngle - kFullCircle) < 0.01) {
    m_writer->fdsDrawCircle(0, t.CurrentLineType, t.LineTypeContinuous, t.ExplicitWidth, center.x, center.y,
                                 radius, t.LineTypeScale, t.CurrentLineWidth);
    return;
  }
  m_writer->fdsDrawArc(t.CurrentLineType, t.LineTypeContinuous, t.ExplicitWidth, center.x, center.y, radius,
                            start * kRadiansToDegrees, end * kRadiansToDegrees, t.LineTypeScale, t.CurrentLineWidth);
}

void OdGiConveyorGeometryDumper::circularArcProc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                                 OdGiArcType arcType, const OdGeVector3d* pExtrusion) {
  TraceScope trace("circularArcProc");
  // The exact form is used only when all three points lie at z 0; points elsewhere, or points that
  // give no circle, go to the base.
  if (p1.z == 0 && p2.z == 0 && p3.z == 0) {
    OdGeCircArc3d arc;
    bool ok = true;
    try {
      arc.set(p1, p2, p3);
    } catch (const OdError&) {
      ok = false;
    }
    if (ok) {
      const OdGeVector3d startVector = p1 - arc.center();
      const OdGeVector3d endVector = p3 - arc.center();
      // The angle is measured about the arc's own normal, which follows the order of the points,
      // so the sweep passes through p2. The points (1,0), (0,1), (-1,0) give an upward normal and
      // a sweep of pi; a clockwise order turns the normal down, and the centre form swaps the
      // ends.
      double sweep = startVector.angleTo(endVector, arc.normal());
      if (sweep >= Oda2PI) sweep -= Oda2PI;
      circularArcProc(arc.center(), arc.radius(), arc.normal(), startVector, sweep, arcType, pExtrusion);
      return;
    }
  }
  OdGiGeometrySimplifier::circularArcProc(p1, p2, p3, arcType, pExtrusion);
}

void OdGiConveyorGeometryDumper::ellipArcProc(const OdGeEllipArc3d& ellipArc, const OdGePoint3d* endPointOverrides,
                                              OdGiArcType arcType, const OdGeVector3d* pExtrusion) {
  TraceScope trace("ellipArcProc");
  const OdGeVector3d normal = ellipArc.majorAxis().crossProduct(ellipArc.minorAxis());
  // Full means starting within 0.1 radian of 0 and ending within 0.1 of 2pi. A full turn that
  // starts elsewhere, say from 1 to 7.28, fails the test and is drawn through the simplifier, as
  // partial ellipses are.
  const bool closed = std::fabs(ellipArc.startAng()) < 0.1 && std::fabs(ellipArc.endAng() - kFullCircle) < 0.1;
  if (ParallelToZ(normal) && closed) {
    const OdGeVector3d major = ellipArc.majorAxis();
    // The rotation is the direction of the major axis, in radians, unlike the degrees passed for
    // arcs: an axis of (0, 3) gives 1.5708.
    const double rotation = std::atan2(major.y, major.x);
    PrimitiveTraits& t = *m_traits;
    if (m_writer)
      m_writer->fdsDrawEllipse(t.CurrentLineType, t.LineTypeContinuous, t.ExplicitWidth, 0, 0, ellipArc.center().x,
                                    ellipArc.center().y, ellipArc.majorRadius(), ellipArc.minorRadius(),
                                    ellipArc.startAng(), ellipArc.endAng(), rotation, t.LineTypeScale,
                                    t.CurrentLineWidth);
    t.FillForced = false;
    return;
  }
  OdGiGeometrySimplifier::ellipArcProc(ellipArc, endPointOverrides, arcType, pExtrusion);
}

void OdGiConveyorGeometryDumper::nurbsProc(const OdGeNurbCurve3d& nurbsCurve) {
  TraceScope trace("nurbsProc");
  OdGiGeometrySimplifier::nurbsProc(nurbsCurve);
}

void OdGiConveyorGeometryDumper::shapeProc(const OdGePoint3d& position, const OdGeVector3d& direction,
                                           const OdGeVector3d& upVector, int shapeNumber,
                                           const OdGiTextStyle* pTextStyle, const OdGeVector3d* pExtrusion) {
  TraceScope trace("shapeProc");
  // The dumper is optional: it gets labels around the shape, while the drawing itself is done by
  // the base call in either case.
  OdGiDumper* d = m_dumper.get();
  if (d) {
    d->outputText(OdString(L"Start shapeProc"));
    d->outputValue(OdString(L"position"), OdString());
    d->outputValue(OdString(L"direction"), OdString());
    d->outputValue(OdString(L"upVector"), OdString());
    d->outputValue(OdString(L"shapeNumber"), OdString());
    d->outputValue(OdString(L"Extrusion vector"), OdString());
    d->outputTextStyle(pTextStyle);
  }
  OdGiGeometrySimplifier::shapeProc(position, direction, upVector, shapeNumber, pTextStyle, pExtrusion);
  if (d) {
    d->outputText(OdString(L"Reduced shape data"));
    d->outputText(OdString(L"End shapeProc"));
  }
}

// The base is not called, so a metafile adds nothing to the output.
void OdGiConveyorGeometryDumper::metafileProc(const OdGePoint3d&, const OdGeVector3d&, const OdGeVector3d&,
                                              const OdGiMetafile*, bool, bool) {
  TraceScope trace("metafileProc");
}

void OdGiConveyorGeometryDumper::polypointProc(OdInt32 numPoints, const OdGePoint3d* vertexList,
                                               const OdCmEntityColor* pColors, const OdCmTransparency* pTransparency,
                                               const OdGeVector3d* pNormals, const OdGeVector3d* pExtrusions,
                                               const OdGsMarker* pSubEntMarkers, OdInt32 nPointSize) {
  TraceScope trace("polypointProc");
  OdGiGeometrySimplifier::polypointProc(numPoints, vertexList, pColors, pTransparency, pNormals, pExtrusions,
                                        pSubEntMarkers, nPointSize);
}

void OdGiConveyorGeometryDumper::rowOfDotsProc(OdInt32, const OdGePoint3d&, const OdGeVector3d&) {
  TraceScope trace("rowOfDotsProc");
}

void OdGiConveyorGeometryDumper::edgeProc(const OdGiEdge2dArray& edges, const OdGeMatrix3d* pXform) {
  TraceScope trace("edgeProc");
  OdGiGeometrySimplifier::edgeProc(edges, pXform);
}
