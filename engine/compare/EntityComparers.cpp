// The comparers of points, curves, polylines, splines, texts, solids, attribute definitions,
// block references, wipeouts and hatches.
#include "engine/compare/EntityComparers.h"

#include <algorithm>
#include <vector>

#include "common/DrawingQueries.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbText.h"
#include "log/Messages.h"

namespace {

// A difference between two positions: any distance at all.
bool Moved(const OdGePoint3d& a, const OdGePoint3d& b) { return a.distanceTo(b) > 0.0; }

// Two texts that are not equal without regard to letter case.
bool TextDiffers(const OdString& a, const OdString& b) { return a.iCompare(b) != 0; }

// The name of a text style in its own drawing.
OdString StyleName(OdDbDatabase* drawing, OdDbObjectId styleId) {
  // A style id has meaning only inside the database it came from, so two drawings can't be
  // compared by id. The name is looked up in the entity's own drawing and can then be matched
  // against the other one.
  return GetTextStyleName(OdDbDatabasePtr(drawing), styleId);
}

// Pairwise distances of two point lists up to the shorter one, after the count itself.
void ComparePointLists(ChangeCollector& changes, const std::vector<OdGePoint3d>& a, const std::vector<OdGePoint3d>& b) {
  // Lists of 5 and 3 points are marked here for the count, and then the first 3 pairs are
  // measured. The 2 points left over need no mark of their own, since the count has already set
  // the same flag.
  changes.Mark(a.size() != b.size(), kCoordinateChanged);
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) changes.Mark(Moved(a[i], b[i]), kCoordinateChanged);
}

// The world positions of a 2D polyline's vertices, every vertex its iterator gives.
std::vector<OdGePoint3d> VertexPositions(const OdDb2dPolyline* polyline) {
  std::vector<OdGePoint3d> points;
  for (OdDbObjectIteratorPtr it = polyline->vertexIterator(); !it->done(); it->step()) {
    // The cast gives null for anything in the sequence that is not a 2D vertex; such entities are
    // skipped and take no place in the list.
    OdSmartPtr<OdDb2dVertex> vertex = OdDb2dVertex::cast(it->entity().get());
    // A 2D vertex is stored in the polyline's own plane, so the polyline has to convert it. A
    // changed elevation or normal therefore shows up as moved vertices, although neither is read
    // directly.
    if (!vertex.isNull()) points.push_back(polyline->vertexPosition(*vertex));
  }
  return points;
}

// The 3D counterpart: these vertices already hold world positions, so each is taken as it stands,
// without a conversion by the polyline.
std::vector<OdGePoint3d> VertexPositions(const OdDb3dPolyline* polyline) {
  std::vector<OdGePoint3d> points;
  for (OdDbObjectIteratorPtr it = polyline->vertexIterator(); !it->done(); it->step()) {
    OdSmartPtr<OdDbVertex> vertex = OdDbVertex::cast(it->entity().get());
    if (!vertex.isNull()) points.push_back(vertex->position());
  }
  return points;
}

// The geometric extents, an empty box when the entity cannot tell them.
OdGeExtents3d Extents(const OdDbEntity* entity) {
  OdGeExtents3d box;
  // A failed call may leave the box partly filled, so it is reset. Two entities that both fail
  // then get identical empty boxes, and the extents add no difference.
  if (entity->getGeomExtents(box) != eOk) box = OdGeExtents3d();
  return box;
}

}  // namespace

// The position is all that counts for a point; its thickness and normal are not read.
int ComparePoints(const OdDbPoint* first, const OdDbPoint* second, CompareResult& result) {
  TraceScope trace("ComparePoints");
  ChangeCollector changes(result);
  changes.Mark(Moved(first->position(), second->position()), kCoordinateChanged);
  return changes.Code();
}

// Start is measured against start and end against end, so direction matters: a line from (0,0) to
// (10,0) redrawn from (10,0) to (0,0) is changed, with both distances being 10.
int CompareLines(const OdDbLine* first, const OdDbLine* second, CompareResult& result) {
  TraceScope trace("CompareLines");
  ChangeCollector changes(result);
  changes.Mark(Moved(first->startPoint(), second->startPoint()), kCoordinateChanged);
  changes.Mark(Moved(first->endPoint(), second->endPoint()), kCoordinateChanged);
  return changes.Code();
}

// A circle that is both moved and resized gets both flags in the record, but the returned code is
// kSizeChanged because the radius is marked last.
int CompareCircles(const OdDbCircle* first, const OdDbCircle* second, CompareResult& result) {
  TraceScope trace("CompareCircles");
  ChangeCollector changes(result);
  changes.Mark(Moved(first->center(), second->center()), kCoordinateChanged);
  changes.Mark(first->radius() != second->radius(), kSizeChanged);
  return changes.Code();
}

int CompareArcs(const OdDbArc* first, const OdDbArc* second, CompareResult& result) {
  TraceScope trace("CompareArcs");
  ChangeCollector changes(result);
  changes.Mark(Moved(first->center(), second->center()), kCoordinateChanged);
  changes.Mark(first->radius() != second->radius(), kSizeChanged);
  // Angles are compared as the plain numbers the kit returns. No reduction to one turn is done
  // here, so two values a full turn apart count as different.
  changes.Mark(first->startAngle() != second->startAngle(), kAngleChanged);
  changes.Mark(first->endAngle() != second->endAngle(), kAngleChanged);
  return changes.Code();
}

int CompareEllipses(const OdDbEllipse* first, const OdDbEllipse* second, CompareResult& result) {
  TraceScope trace("CompareEllipses");
  ChangeCollector changes(result);
  // Compares components exactly, without the kit's tolerance. An axis vector carries direction as
  // well as length, so an ellipse turned from major axis (10,0,0) to (0,10,0) is marked
  // kSizeChanged although its size is the same.
  auto differs = [](const OdGeVector3d& a, const OdGeVector3d& b) { return a.x != b.x || a.y != b.y || a.z != b.z; };
  changes.Mark(Moved(first->center(), second->center()), kCoordinateChanged);
  changes.Mark(differs(first->majorAxis(), second->majorAxis()), kSizeChanged);
  changes.Mark(differs(first->minorAxis(), second->minorAxis()), kSizeChanged);
  changes.Mark(first->startAngle() != second->startAngle(), kAngleChanged);
  changes.Mark(first->endAngle() != second->endAngle(), kAngleChanged);
  return changes.Code();
}

// The content is marked last, so a text that was moved and also reworded returns kTextChanged.
// Height, rotation and alignment are not read, and a style redefined under the same name makes no
// difference.
int CompareText(OdDbDatabase* firstDrawing, const OdDbText* first, OdDbDatabase* secondDrawing,
                const OdDbText* second, CompareResult& result) {
  TraceScope trace("CompareText");
  ChangeCollector changes(result);
  changes.Mark(Moved(first->position(), second->position()), kCoordinateChanged);
  changes.Mark(TextDiffers(StyleName(firstDrawing, first->textStyle()), StyleName(secondDrawing, second->textStyle())),
               kStyleChanged);
  changes.Mark(TextDiffers(first->textString(), second->textString()), kTextChanged);
  return changes.Code();
}

int CompareMText(OdDbDatabase* firstDrawing, const OdDbMText* first, OdDbDatabase* secondDrawing,
                 const OdDbMText* second, CompareResult& result) {
  TraceScope trace("CompareMText");
  ChangeCollector changes(result);
  changes.Mark(Moved(first->location(), second->location()), kCoordinateChanged);
  changes.Mark(TextDiffers(StyleName(firstDrawing, first->textStyle()), StyleName(secondDrawing, second->textStyle())),
               kStyleChanged);
  // The contents include the inline formatting codes, so a change of formatting alone counts as a
  // text change, even when the visible words are the same.
  changes.Mark(TextDiffers(first->contents(), second->contents()), kTextChanged);
  return changes.Code();
}

int CompareSolid(const OdDbSolid* first, const OdDbSolid* second, CompareResult& result) {
  TraceScope trace("CompareSolid");
  ChangeCollector changes(result);
  // A solid has exactly four corners; a triangular one repeats its third point as the fourth, so
  // the loop needs no special case. Corners are matched by index, so the same shape with its
  // corners in another order is changed.
  for (OdUInt16 corner = 0; corner < 4; ++corner) {
    OdGePoint3d a, b;
    first->getPointAt(corner, a);
    second->getPointAt(corner, b);
    changes.Mark(Moved(a, b), kCoordinateChanged);
  }
  return changes.Code();
}

int Compare2dPolyline(const OdDb2dPolyline* first, const OdDb2dPolyline* second, CompareResult& result) {
  TraceScope trace("Compare2dPolyline");
  ChangeCollector changes(result);
  // These are the polyline's default widths; widths set on single vertices are not read.
  changes.Mark(first->defaultStartWidth() != second->defaultStartWidth(), kLineWeightChanged);
  changes.Mark(first->defaultEndWidth() != second->defaultEndWidth(), kLineWeightChanged);
  changes.Mark(first->isClosed() != second->isClosed(), kParameterChanged);
  ComparePointLists(changes, VertexPositions(first), VertexPositions(second));
  return changes.Code();
}

int Compare3dPolyline(const OdDb3dPolyline* first, const OdDb3dPolyline* second, CompareResult& result) {
  TraceScope trace("Compare3dPolyline");
  ChangeCollector changes(result);
  // Closing adds a segment but no vertex: an open and a closed polyline through the same four
  // points differ in this flag alone.
  changes.Mark(first->isClosed() != second->isClosed(), kParameterChanged);
  ComparePointLists(changes, VertexPositions(first), VertexPositions(second));
  return changes.Code();
}

int ComparePolyline(const OdDbPolyline* first, const OdDbPolyline* second, CompareResult& result) {
  TraceScope trace("ComparePolyline");
  ChangeCollector changes(result);
  changes.Mark(first->isClosed() != second->isClosed(), kParameterChanged);
  changes.Mark(first->hasWidth() != second->hasWidth(), kParameterChanged);
  changes.Mark(first->hasBulges() != second->hasBulges(), kParameterChanged);
  changes.Mark(first->elevation() != second->elevation(), kParameterChanged);
  const unsigned int firstCount = first->numVerts(), secondCount = second->numVerts();
  changes.Mark(firstCount != secondCount, kCoordinateChanged);
  // Indexes must stay below both vertex counts, so the loop ends with the shorter polyline; the
  // extra vertices are covered by the count mark above.
  const unsigned int common = std::min(firstCount, secondCount);
  for (unsigned int i = 0; i < common; ++i) {
    OdGePoint3d a, b;
    first->getPointAt(i, a);
    second->getPointAt(i, b);
    changes.Mark(Moved(a, b), kCoordinateChanged);
    // Position, segment type and bulge are marked vertex by vertex, so the last differing vertex
    // decides the returned code. A changed bulge at vertex 2 and a moved vertex 3 give
    // kCoordinateChanged; the other way round gives kParameterChanged.
    const OdDbPolyline::SegType segment = first->segType(i);
    changes.Mark(segment != second->segType(i), kParameterChanged);
    // The bulge is read where the first polyline has an arc. If the second has another segment
    // type there, the line above has already marked it.
    if (segment == OdDbPolyline::kArc) changes.Mark(first->getBulgeAt(i) != second->getBulgeAt(i), kParameterChanged);
  }
  return changes.Code();
}

int CompareSpline(const OdDbSpline* first, const OdDbSpline* second, CompareResult& result) {
  TraceScope trace("CompareSpline");
  // Holds everything one getNurbsData call returns, so both splines are read once and compared
  // field by field afterwards.
  struct Nurbs {
    int degree = 0;
    bool rational = false, closed = false, periodic = false;
    OdGePoint3dArray controlPoints;
    OdGeDoubleArray knots, weights;
    double controlTolerance = 0, knotTolerance = 0;
    explicit Nurbs(const OdDbSpline* spline) {
      spline->getNurbsData(degree, rational, closed, periodic, controlPoints, knots, weights, controlTolerance,
                           knotTolerance);
    }
  };
  // Both splines are read before any mark is made, so a kit error here leaves no flag set by this
  // comparer.
  const Nurbs a(first), b(second);
  ChangeCollector changes(result);
  changes.Mark(a.degree != b.degree, kParameterChanged);
  changes.Mark(a.rational != b.rational, kParameterChanged);
  changes.Mark(a.closed != b.closed, kParameterChanged);
  changes.Mark(a.periodic != b.periodic, kParameterChanged);
  changes.Mark(a.controlTolerance != b.controlTolerance, kParameterChanged);
  changes.Mark(a.knotTolerance != b.knotTolerance, kParameterChanged);
  changes.Mark(a.controlPoints.size() != b.controlPoints.size(), kCoordinateChanged);
  changes.Mark(a.knots.size() != b.knots.size(), kCoordinateChanged);
  changes.Mark(a.weights.size() != b.weights.size(), kCoordinateChanged);
  // Control points are compared with the kit's default tolerance, whereas knots and weights below
  // must match exactly. Each loop stops at the shorter array, whose size difference is already
  // marked.
  for (size_t i = 0; i < std::min(a.controlPoints.size(), b.controlPoints.size()); ++i)
    changes.Mark(!a.controlPoints[i].isEqualTo(b.controlPoints[i]), kCoordinateChanged);
  for (size_t i = 0; i < std::min(a.knots.size(), b.knots.size()); ++i)
    changes.Mark(a.knots[i] != b.knots[i], kCoordinateChanged);
  // Weights shape the curve only when it is rational. If just one spline is rational, the mark on
  // that property has already recorded the difference.
  if (a.rational)
    for (size_t i = 0; i < std::min(a.weights.size(), b.weights.size()); ++i)
      changes.Mark(a.weights[i] != b.weights[i], kCoordinateChanged);
  return changes.Code();
}

int CompareAttDef(const OdDbAttributeDefinition* first, const OdDbAttributeDefinition* second,
                  CompareResult& result) {
  TraceScope trace("CompareAttDef");
  ChangeCollector changes(result);
  // Tag and default text are the whole comparison; a definition that was merely moved or restyled
  // counts as equal here.
  changes.Mark(TextDiffers(first->tag(), second->tag()), kTextChanged);
  changes.Mark(TextDiffers(first->textString(), second->textString()), kTextChanged);
  return changes.Code();
}

int CompareInsert(const OdDbBlockReference* first, const OdDbBlockReference* second, CompareResult& result) {
  TraceScope trace("CompareInsert");
  ChangeCollector changes(result);
  // The rotation is not read directly, but turning a reference usually alters its extents. They
  // also depend on the block's content in each drawing, so an edit inside the block can mark a
  // reference that was itself left alone.
  changes.Mark(!Extents(first).isEqualTo(Extents(second)), kCoordinateChanged);
  changes.Mark(!first->scaleFactors().isEqualTo(second->scaleFactors()), kSizeChanged);
  changes.Mark(Moved(first->position(), second->position()), kCoordinateChanged);
  // The attributes in step, as long as the second reference has one; extra attributes of the
  // first reference are not looked at.
  OdDbObjectIteratorPtr firstIt = first->attributeIterator(), secondIt = second->attributeIterator();
  for (; !secondIt->done(); secondIt->step()) {
    // With one attribute in the first reference and three in the second, the first pair is
    // compared and the other two each end up here.
    if (firstIt->done()) {
      changes.Mark(true, kParameterChanged);
      continue;
    }
    OdSmartPtr<OdDbAttribute> a = OdDbAttribute::cast(firstIt->entity().get());
    OdSmartPtr<OdDbAttribute> b = OdDbAttribute::cast(secondIt->entity().get());
    // Stepping before the null check keeps both iterators at the same index even when a pair is
    // skipped. The smart pointers still hold the two attributes after the step.
    firstIt->step();
    if (a.isNull() || b.isNull()) continue;
    changes.Mark(Moved(a->position(), b->position()), kCoordinateChanged);
    changes.Mark(TextDiffers(a->tag(), b->tag()), kCoordinateChanged);
    changes.Mark(TextDiffers(a->textString(), b->textString()), kCoordinateChanged);
  }
  return changes.Code();
}

int CompareWipeout(const OdDbWipeout* first, const OdDbWipeout* second, CompareResult& result) {
  TraceScope trace("CompareWipeout");
  ChangeCollector changes(result);
  changes.Mark(!Extents(first).isEqualTo(Extents(second)), kCoordinateChanged);
  OdGePoint3dArray a, b;
  first->getGripPoints(a);
  second->getGripPoints(b);
  changes.Mark(a.size() != b.size(), kCoordinateChanged);
  // Points are paired only when the counts agree; otherwise the count mark has already set the
  // same flag.
  if (a.size() == b.size())
    for (size_t i = 0; i < a.size(); ++i) changes.Mark(Moved(a[i], b[i]), kCoordinateChanged);
  changes.Mark(!first->imageSize().isEqualTo(second->imageSize()), kSizeChanged);
  changes.Mark(first->brightness() != second->brightness(), kParameterChanged);
  changes.Mark(first->fade() != second->fade(), kParameterChanged);
  return changes.Code();
}

int CompareHatch(const OdDbHatch* first, const OdDbHatch* second, CompareResult& result) {
  TraceScope trace("CompareHatch");
  ChangeCollector changes(result);
  // The boundary takes part through its extents alone. The loops are not read, so a reshaped
  // outline that keeps the same box adds no difference.
  changes.Mark(!Extents(first).isEqualTo(Extents(second)), kCoordinateChanged);
  changes.Mark(TextDiffers(first->patternName(), second->patternName()), kStyleChanged);
  changes.Mark(first->patternAngle() != second->patternAngle(), kAngleChanged);
  // The scale comes last, so a hatch with a new pattern, angle and scale gets all three flags and
  // returns kSizeChanged.
  changes.Mark(first->patternScale() != second->patternScale(), kSizeChanged);
  return changes.Code();
}
