// TRANS_BASE2: the geometry intake of the drawing device's primitives.
#include <algorithm>
#include <cmath>

#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

namespace {

// Lines and polylines on this layer are not drawn. Those with colour index 2 enlarge
// ExtentsCalculationBox, and the others are ignored.
const OdString ExtentsCalculationLayer("fdsExtentsCalculation");
constexpr double DegreesToRadians = 0.017453;
constexpr double RadiansToDegrees = 57.29578;

bool IsHatchEntity(const DrawnEntity& drawn) { return EqualsNoCase(drawn.EntityType, std::string("HATCH")); }

}  // namespace

bool TRANS_BASE2::OnExtentsCalculationLayer() const {
  // (A name shorter than the layer's cannot equal it: the test of every primitive mostly ends here.)
  return CurrentLayerName.getLength() >= ExtentsCalculationLayer.getLength() &&
         CurrentLayerName.iCompare(ExtentsCalculationLayer) == 0;
}

// The limit itself counts as above: with a tolerance of 0.001, a value of 0.001 passes. A NaN
// fails.
bool TRANS_BASE2::IsAboveTolerance(double x) const { return x >= CoordinateTolerance; }

bool TRANS_BASE2::CoordinatesDiffer(double a, double b) const { return IsAboveTolerance(std::fabs(a - b)); }

// Brings the attributes up to date through CheckAttributes. The intake methods call it before they
// ask for a colour group and file a record. The argument has no effect, and the result is 0 even
// after an error.
int TRANS_BASE2::SetPathAttributes(bool) {
  KV_TRACE("SetPathAttributes");
  try {
    CheckAttributes();
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in SetPathAttributes");
  }
  return 0;
}

// Fills the fields that all path records share, from the arguments and from the current entity,
// block and space. Callers set the geometry themselves and must call this before they move the
// record into Records. Any widthKind other than 0 is treated alike.
void TRANS_BASE2::StampPath(PathRecord& path, bool hyperlink, double width, int widthKind, const OdString& linetype,
                            double linetypeScale, bool continuous) {
  path.IsTextGeometry = Drawn.TextMode;
  path.SetLineWidth(widthKind != 0, CurrentSpaceIndex, width);
  // Gets the same width, space and kind as the record above, so the width information and the path
  // agree.
  DefineLineWidthInfo(width, CurrentSpaceIndex, widthKind != 0);
  path.LinetypeName = Stamps.Linetype(linetype);
  path.IsContinuous = continuous;
  path.LinetypeScale = linetypeScale;
  path.SpaceIndex = CurrentSpaceIndex;
  path.Handle = Stamps.Handle(CurrentEntityHandle);
  path.BlockHandle = Stamps.BlockHandle(CurrentBlockHandle);
  path.EntityClass = Stamps.EntityClass(CurrentEntityClass);
  // The link is emptied first and set only on request. Lines and polylines ask for it; arcs,
  // circles and ellipse records do not.
  path.Hyperlink.clear();
  if (hyperlink && !CurrentHyperlink.isEmpty()) path.Hyperlink = Stamps.Hyperlink(CurrentHyperlink);
}

// Files one segment, after dropping those on the extents layer, those too short and those that
// repeat one of the last five. The result is 0 in each case, so a caller cannot tell a dropped
// segment from a filed one.
int TRANS_BASE2::fdsDrawLine(OdGePoint2d start, OdGePoint2d end, const OdString& linetype, double linetypeScale,
                             bool continuous, double width, int widthKind) {
  StageClock::Scope stage(Stages, RunStage::Model);
  KV_TRACE("fdsDrawLine");
  try {
    if (OnExtentsCalculationLayer()) {
      if (CurrentColorIndex == 2) {
        ExtentsCalculationBox.addPoint(start);
        ExtentsCalculationBox.addPoint(end);
      }
      return 0;
    }
    // The length is tested per axis, first in drawing units and then after scaling. With a
    // tolerance of 0.001 and an IntakeScale of 0.01, a horizontal segment of 0.05 passes the first
    // test but shrinks to 0.0005 and is dropped by the second.
    if (!CoordinatesDiffer(start.x, end.x) && !CoordinatesDiffer(start.y, end.y)) return 0;
    if (!IsAboveTolerance(std::fabs((end.x - start.x) * IntakeScale)) &&
        !IsAboveTolerance(std::fabs((end.y - start.y) * IntakeScale)))
      return 0;
    const bool hatch = IsHatchEntity(Drawn);
    // Hatch lines are not compared with the history, but they are entered in it below. The
    // comparison respects direction: a segment from B to A is not a repeat of one from A to B.
    if (!hatch) {
      for (int i = 0; i < RecentLineCount; ++i) {
        const LineRecord& r = RecentLines[i];
        if (!CoordinatesDiffer(start.x, r.Start.x) && !CoordinatesDiffer(start.y, r.Start.y) &&
            !CoordinatesDiffer(end.x, r.End.x) && !CoordinatesDiffer(end.y, r.End.y))
          return 0;
      }
    }
    // RecentLines holds the last five segments, oldest first. While there is room the count grows;
    // after that the entries move down one place and the oldest is lost: A B C D E followed by F
    // becomes B C D E F. In both cases the new segment goes to index RecentLineCount - 1.
    if (RecentLineCount < 5) {
      ++RecentLineCount;
    } else {
      for (int i = 0; i < 4; ++i) {
        RecentLines[i].Start = RecentLines[i + 1].Start;
        RecentLines[i].End = RecentLines[i + 1].End;
      }
    }
    RecentLines[RecentLineCount - 1].Start = start;
    RecentLines[RecentLineCount - 1].End = end;

    // The extents and the history are updated before the colour group is asked for, so a segment
    // dropped for want of a group has still changed both.
    AddExtentsPoint(true, start.x, start.y);
    AddExtentsPoint(true, end.x, end.y);

    SetPathAttributes(false);
    if (!Records.HasColorGroup()) return 0;  // no colour group to file into: the segment is dropped
    LineRecord line;
    line.Start = start;
    line.End = end;
    StampPath(line, true, width, widthKind, linetype, linetypeScale, continuous);
    Records.AddLine(std::move(line));
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Problem in DrawLine", Drawn.EntityHandle);
  }
  return 0;
}

// Files an arc given in degrees. The centre and the radius are scaled on entry, the angles are
// stored in degrees, and radians are used only to find the end points. A radius below the
// tolerance, before scaling, is dropped.
int TRANS_BASE2::fdsDrawArc(OdGePoint2d center, double radius, double startAngle, double endAngle,
                            const OdString& linetype, double linetypeScale, bool continuous, double width,
                            int widthKind) {
  StageClock::Scope stage(Stages, RunStage::Model);
  KV_TRACE("fdsDrawArc");
  try {
    if (!IsAboveTolerance(radius)) return 0;
    SetPathAttributes(false);
    // Negative angles are raised by one turn, then the start is lowered by a turn if it lies
    // beyond the end, so that the sweep runs upwards. From 350 to 10 becomes -10 to 10, a sweep of
    // 20 degrees; from -30 to 45 becomes 330 to 45 and then -30 to 45 again.
    if (startAngle < 0) startAngle += 360;
    if (endAngle < 0) endAngle += 360;
    if (startAngle > endAngle) startAngle -= 360;
    const OdGePoint2d c(center.x * IntakeScale, center.y * IntakeScale);
    const double r = radius * IntakeScale;
    const double a0 = startAngle * DegreesToRadians, a1 = endAngle * DegreesToRadians;
    AddExtentsPoint(true, c.x + r * std::cos(a0), c.y + r * std::sin(a0));
    AddExtentsPoint(true, c.x + r * std::cos(a1), c.y + r * std::sin(a1));
    if (!Records.HasColorGroup()) return 0;
    ArcRecord arc;
    arc.Center = c;
    arc.Radius = r;
    arc.StartAngle = startAngle;
    arc.EndAngle = endAngle;
    StampPath(arc, false, width, widthKind, linetype, linetypeScale, continuous);
    Records.AddArc(std::move(arc));
  } catch (...) {
    RethrowRunFailure();
    WriteStdoutLine("Problem in DrawArc");
  }
  return 0;
}

// Files a circle as an EllipseRecord of type 4, which uses RadiusX alone; ScaleEllipses relies on
// this and leaves RadiusY untouched for that type.
int TRANS_BASE2::fdsDrawCircle(OdGePoint2d center, double radius, bool filled, const OdString& linetype,
                               double linetypeScale, bool continuous, double width, int widthKind) {
  StageClock::Scope stage(Stages, RunStage::Model);
  KV_TRACE("fdsDrawCircle");
  try {
    if (!IsAboveTolerance(radius)) return 0;
    SetPathAttributes(false);
    const OdGePoint2d c(center.x * IntakeScale, center.y * IntakeScale);
    const double r = radius * IntakeScale;
    // Two opposite corners of the square around the circle are enough for the extents.
    AddExtentsPoint(true, c.x + r, c.y + r);
    AddExtentsPoint(true, c.x - r, c.y - r);
    // This second test uses the scaled radius and is strict. A circle that becomes too small
    // through scaling is not filed, but its extents are already counted.
    if (!(r > CoordinateTolerance) || !Records.HasColorGroup()) return 0;
    EllipseRecord circle;
    circle.Type = 4;
    circle.Center = c;
    circle.RadiusX = r;
    circle.IsFilled = filled;
    StampPath(circle, false, width, widthKind, linetype, linetypeScale, continuous);
    Records.AddEllipse(std::move(circle));
  } catch (...) {
    RethrowRunFailure();
    WriteStdoutLine("Problem in DrawCircle");
  }
  return 0;
}

// Files a whole ellipse, either as a record of type 5 or, when SupportsEllipses says no, as a
// closed polyline. The two unnamed arguments are ignored. Note the order of the last two
// parameters: widthKind comes before width here, the reverse of the arc and circle methods, and
// both convert silently if they are exchanged.
int TRANS_BASE2::fdsDrawEllipse(OdGePoint2d center, double majorRadius, double minorRadius, double, double,
                                double rotation, const OdString& linetype, double linetypeScale, bool continuous,
                                int widthKind, double width) {
  StageClock::Scope stage(Stages, RunStage::Model);
  KV_TRACE("fdsDrawEllipse");
  try {
    if (!IsAboveTolerance(majorRadius) || !IsAboveTolerance(minorRadius)) return 0;
    SetPathAttributes(false);
    const OdGePoint2d c(center.x * IntakeScale, center.y * IntakeScale);
    const double a = majorRadius * IntakeScale, b = minorRadius * IntakeScale;
    AddExtentsPoint(true, c.x + a, c.y + b);
    AddExtentsPoint(true, c.x - a, c.y - b);
    if (!Records.HasColorGroup()) return 0;
    if (SupportsEllipses()) {
      if (!(a > CoordinateTolerance) || !(b > CoordinateTolerance)) return 0;
      EllipseRecord ellipse;
      ellipse.Type = 5;
      ellipse.Center = c;
      ellipse.RadiusX = a;
      ellipse.RadiusY = b;
      // The rotation arrives in radians, as the cosines below also need it, and is stored in
      // degrees.
      ellipse.Rotation = rotation * RadiansToDegrees;
      StampPath(ellipse, false, width, widthKind, linetype, linetypeScale, continuous);
      Records.AddEllipse(std::move(ellipse));
      return 0;
    }
    PolylineRecord outline;
    // The step is 6.283185 / 64, so the outline has a vertex about every 5.6 degrees. Each vertex
    // is the centre plus cos(t) of the major axis and sin(t) of the minor axis, which lies a
    // quarter turn behind. With no rotation, a = 2 and b = 1, t = 0 gives (2, 0) from the centre
    // and a quarter turn gives (0, -1).
    for (double t = 0; t <= 6.283185; t += 0.098174765625)
      outline.Points.emplace_back(
          c.x + std::cos(t) * a * std::cos(rotation) + std::sin(t) * b * std::cos(rotation - 1.570796),
          c.y + std::cos(t) * a * std::sin(rotation) + std::sin(t) * b * std::sin(rotation - 1.570796));
    outline.PointCount = static_cast<int>(outline.Points.size());
    outline.IsClosed = true;
    outline.OutlineMode = 0;
    StampPath(outline, true, width, widthKind, linetype, linetypeScale, continuous);
    Records.AddPolyline(std::move(outline), false);
  } catch (...) {
    RethrowRunFailure();
    WriteStdoutLine("Problem in DrawEllipse");
  }
  return 0;
}

// Files an outline, open or closed, after leaving out vertices that lie almost on top of the last
// one kept. All vertices, kept or not, count for the extents. DrawPointList, fdsDrawBezier and the
// polygon form of other shapes that callers collect in ScratchPoints end here.
int TRANS_BASE2::fdsDrawPolyline(const PointList& points, bool filled, int contourType, const OdString& linetype,
                                 bool continuous, double linetypeScale, double width, double fillOpacity,
                                 int widthKind, bool mask) {
  StageClock::Scope stage(Stages, RunStage::Model);
  KV_TRACE("fdsDrawPolyline");
  try {
    if (OnExtentsCalculationLayer()) {
      if (CurrentColorIndex == 2)
        for (const OdGePoint2d& p : points) ExtentsCalculationBox.addPoint(p);
      return 0;
    }
    SetPathAttributes(filled);
    if (points.size() < 2) return 0;

    PolylineRecord path;
    const OdGePoint2d& first = points.front();
    const OdGePoint2d& last = points.back();
    // Closed means that the last point equals the first exactly, without tolerance, and that there
    // are at least 4 points: a triangle with its first corner repeated is the smallest closed
    // outline.
    path.IsClosed = first.x == last.x && first.y == last.y && points.size() >= 4;
    // Every vertex counts for the extents, the first one included.
    AddExtentsPoint(true, first.x, first.y);
    path.Points.reserve(points.size());
    path.Points.emplace_back(first.x * IntakeScale, first.y * IntakeScale);
    // On a layer that carries LinkMark no vertex is left out, however close it lies to the one
    // before.
    const bool keepAll = Records.CurrentLayer() && Records.CurrentLayer()->LinkMark;
    OdGePoint2d lastKept = first;
    OdGePoint2d lastSkipped;
    bool lastWasSkipped = false;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const OdGePoint2d& p = points[i];
      AddExtentsPoint(true, p.x, p.y);
      // The distance is measured from the last vertex kept, not from the previous one, so small
      // steps add up. For x = 0, 0.00006, 0.00012 the second is skipped and the third, 0.00012
      // away from 0, is kept. The limit applies to unscaled coordinates.
      if (keepAll || std::fabs(p.x - lastKept.x) >= 0.0001 || std::fabs(p.y - lastKept.y) >= 0.0001) {
        path.Points.emplace_back(p.x * IntakeScale, p.y * IntakeScale);
        lastKept = p;
        lastWasSkipped = false;
      } else {
        lastSkipped = p;
        lastWasSkipped = true;
      }
    }
    // The outline has to reach its true end. If the last vertex was skipped it is added after all:
    // x = 0, 1, 1.00005 keeps all three, and a closed outline still ends on its first point.
    if (lastWasSkipped) path.Points.emplace_back(lastSkipped.x * IntakeScale, lastSkipped.y * IntakeScale);

    if (!Records.HasColorGroup()) return 0;  // no colour group to file into: the outline is dropped
    // PointCount is taken here, after the skipping and the added end point, so it matches Points
    // and not the number of points passed in.
    path.PointCount = static_cast<int>(path.Points.size());
    StampPath(path, true, width, widthKind, linetype, linetypeScale, continuous);
    path.LinkId = Drawn.HyperlinkRoomId;
    path.OutlineMode = contourType;
    path.FillOpacity = fillOpacity;
    path.IsMask = mask;
    path.WhiteSubstituted = PaperSubstituted;
    double area = 0;
    // (The handle's text is made only when an area waits for its entity.)
    if (EntityArea > 0 && GetEntityArea(path.Handle, area)) path.Area = area;

    // The box is taken from the scaled points of the path, so the outline is in the same
    // coordinates as the records. This has to happen before the path is moved into Records below.
    if (EqualsNoCase(path.EntityClass, std::string("AcDbViewport"))) {
      Extents2d box;
      path.UpdateBox(box);
      BoundingBox outline;
      outline.Set(box.minPoint().x, box.minPoint().y, box.maxPoint().x, box.maxPoint().y);
      ViewportOutlines.push_back(outline);
    }
    Records.AddPolyline(std::move(path), filled);
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Problem in DrawPolyline");
  }
  return 0;
}

// The scratch list is shared: callers fill it with fdsAddPoint, and fdsDrawBezier and
// MarkEmptyView overwrite it. Clear it before collecting a new outline. The list methods return 1,
// unlike the drawing methods, which return 0.
int TRANS_BASE2::fdsClearPoints() {
  KV_TRACE("fdsClearPoints");
  ScratchPoints.clear();
  ScratchCursor = 0;
  return 1;
}

int TRANS_BASE2::fdsAddPoint(double x, double y) {
  KV_TRACE("fdsAddPoint");
  ScratchPoints.emplace_back(x, y);
  return 1;
}

// Puts the cursor back to the start, so a walk over the list begins here and goes on with
// fdsGetNextPoint. On an empty list p is left as it was.
bool TRANS_BASE2::fdsGetFirstPoint(OdGePoint2d& p) {
  if (ScratchPoints.empty()) return false;
  KV_TRACE("fdsGetFirstPoint");
  ScratchCursor = 0;
  p = ScratchPoints[0];
  return true;
}

// Moves the cursor first and then reads. With 3 points, the first call after fdsGetFirstPoint
// gives index 1, the second index 2, and the third returns false with the cursor at 3, where it
// stays. On false, p is not written.
bool TRANS_BASE2::fdsGetNextPoint(OdGePoint2d& p) {
  if (ScratchPoints.empty() || ScratchCursor >= ScratchPoints.size()) return false;
  KV_TRACE("fdsGetNextPoint");
  ++ScratchCursor;
  if (ScratchCursor >= ScratchPoints.size()) return false;
  p = ScratchPoints[ScratchCursor];
  return true;
}

// Also true for an empty list, as 0 + 1 >= 0.
bool TRANS_BASE2::fdsIsLastPoint() const { return ScratchCursor + 1 >= ScratchPoints.size(); }

// Draws the scratch points with fixed attributes: continuous, no line type name, width 0 and
// opacity 0.5. The list is not cleared afterwards.
int TRANS_BASE2::DrawPointList(bool filled) {
  return fdsDrawPolyline(ScratchPoints, filled, 0, OdString(), true, 1.0, 0.0, 0.5, 0, false);
}

// Replaces the cubic curve by 10 straight pieces through 11 points. It uses the scratch list, so
// points collected there before the call are lost and those of the curve remain.
int TRANS_BASE2::fdsDrawBezier(OdGePoint2d p0, OdGePoint2d p1, OdGePoint2d p2, OdGePoint2d p3,
                               const OdString& linetype, bool continuous, double linetypeScale) {
  StageClock::Scope stage(Stages, RunStage::Model);
  KV_TRACE("fdsDrawBezier");
  fdsClearPoints();
  fdsAddPoint(p0);
  double t = 0;
  // Only the nine inner points are computed; p0 and p3 are added as given, so the rounding that
  // gathers in t cannot move the ends. At t = 0.5 the four weights are 0.125, 0.375, 0.375 and
  // 0.125, which add up to 1.
  for (int i = 0; i < 9; ++i) {
    t += 0.1;
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    fdsAddPoint(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y);
  }
  fdsAddPoint(p3);
  fdsDrawPolyline(ScratchPoints, false, 0, linetype, continuous, linetypeScale, 0.0, 0.5, 0, false);
  return 0;
}

bool TRANS_BASE2::fdsCheckExistingPoints(const OdString&, int, int, double, double) {
  KV_TRACE("fdsCheckExistingPoints");
  return false;
}

// Returns 0 for a new segment, which is then entered in the history, and 1 for one that has no
// length or is already there. Unlike the check in fdsDrawLine, the direction does not matter: B to
// A repeats A to B.
int TRANS_BASE2::AddLineUnlessRepeated(std::vector<LineRecord>& history, OdGePoint2d start, OdGePoint2d end) {
  if (!CoordinatesDiffer(start.x, end.x) && !CoordinatesDiffer(start.y, end.y)) return 1;
  auto same = [this](const OdGePoint2d& a, const OdGePoint2d& b) {
    return !CoordinatesDiffer(a.x, b.x) && !CoordinatesDiffer(a.y, b.y);
  };
  for (const LineRecord& h : history)
    if ((same(start, h.Start) && same(end, h.End)) || (same(start, h.End) && same(end, h.Start))) return 1;
  LineRecord line;
  line.Start = start;
  line.End = end;
  // The newest segment stands first, so the one cut off beyond 10 entries is the oldest.
  history.insert(history.begin(), line);
  if (history.size() > 10) history.pop_back();
  return 0;
}

// The two global end points are set even when the segment turns out to be a repeat.
int TRANS_BASE2::AddLineRecordGlobal(std::vector<LineRecord>& history, OdGePoint2d start, OdGePoint2d end) {
  GlobalLineStart = start;
  GlobalLineEnd = end;
  return AddLineUnlessRepeated(history, start, end);
}

// Looks up an attribute by tag, without regard to case, after translating the name through
// NodeMapping. Returns 1 when it is found; otherwise 0, with value untouched.
int TRANS_BASE2::ExtractAttribute(const OdString& name, const std::vector<std::pair<OdString, OdString>>& attributes,
                                  OdString& value) {
  KV_TRACE("ExtractAttribute");
  try {
    OdString key(name);
    // Only the first matching entry is applied, so a name is translated once: with A to B and B to
    // C in the mapping, A looks for B and not for C.
    for (const auto& [from, to] : NodeMapping)
      if (from.iCompare(key) == 0) {
        key = to;
        break;
      }
    for (const auto& [tag, text] : attributes)
      if (tag.iCompare(key) == 0) {
        value = text;
        return 1;
      }
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in ExtractAttribute");
  }
  return 0;
}

// Returns 1 and leaves the box as it was when there is nothing to measure, otherwise 0.
int TRANS_BASE2::SetExtents(int count, const PointList& points, BoundingBox& box) {
  KV_TRACE("SetExtents");
  if (count <= 0 || points.empty()) return 1;
  // A count larger than the list is cut down to it: 10 with 4 points reads 4. The cast is valid
  // because counts of 0 and below have already left.
  const std::size_t n = std::min(points.size(), static_cast<std::size_t>(count));
  // Starting from the first point rather than from 0 keeps the origin out of the box.
  double minX = points[0].x, minY = points[0].y, maxX = minX, maxY = minY;
  for (std::size_t i = 1; i < n; ++i) {
    minX = std::min(minX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxX = std::max(maxX, points[i].x);
    maxY = std::max(maxY, points[i].y);
  }
  box.Set(minX, minY, maxX, maxY);
  return 0;
}
