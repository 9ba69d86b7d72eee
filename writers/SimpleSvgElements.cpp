// DRAWSIMPLESVG: the body of a document: the visible layers, their colour groups, and the
// elements of each group (fills, paths, lines, points, arcs, circles and ellipses, texts and
// embedded images).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "writers/DRAWSIMPLESVG.h"
#include "common/Base64.h"
#include "common/BulgeGeometry.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "svg/SvgEscape.h"
#include "svg/SvgShared.h"
#include "translate/TransDatabase.h"
#include "translate/TransSupport.h"

namespace {

// The flag decides the boundary: a difference exactly equal to the tolerance counts as zero with
// atMost and as a real step without it. With a tolerance of 0 and atMost false nothing is within,
// not even 0 itself, and OutputFill relies on this case.
bool Within(double d, double tolerance, bool atMost) {
  return atMost ? std::fabs(d) <= tolerance : std::fabs(d) < tolerance;
}

}  // namespace

// The filters have ranks. A non-empty OnLayerFilter decides alone; failing that, a non-empty
// OffLayerFilter decides alone; in both cases neither the layer's state nor the part filters are
// looked at. Otherwise the state of the layer gives the answer and the two part filters may
// overrule it.
bool DRAWSIMPLESVG::LayerWritten(const LayerRecord& layer) {
  const std::string& name = layer.NarrowName;
  if (!OnLayerFilter.empty()) return ContainsNoCase(OnLayerFilter, name);
  if (!OffLayerFilter.empty()) return !ContainsNoCase(OffLayerFilter, name);
  // A layer that neither source below knows keeps this false, so it is left out unless
  // PartOnLayerFilter names it.
  bool written = false;
  bool off = false, frozen = false, hidden = false, plottable = false;
  // The drawing's layer table when there is one, else the layers the model was told about.
  if (ReadLayerTableStates(Drawing, layer.Name, off, frozen, hidden, plottable) ||
      GetLayerInfo(layer.Name, &off, &frozen, &hidden, &plottable)) {
    // The plottable state is kept for others to read and takes no part in the answer: a layer that
    // is on, thawed and not hidden is written even when it is not plottable.
    LastLayerPlottable = plottable;
    written = !off && !frozen && !hidden;
  }
  // The order of these two lines matters: PartOffLayerFilter comes last, so a layer matched by
  // both part filters is not written.
  if (ContainsNoCase(PartOnLayerFilter, name)) written = true;
  if (ContainsNoCase(PartOffLayerFilter, name)) written = false;
  return written;
}

int DRAWSIMPLESVG::OutputDrawingBody(ViewRecord& view, const OdString&) { return OutputLayers(view.Layers); }

// SVG paints in document order, so the order of the loops is the stacking order. The images of all
// written layers go out first and lie beneath everything; then each layer follows with its fills,
// its strokes and its texts, so that a fill cannot cover a line or text of its own layer, whatever
// colour group it is in.
int DRAWSIMPLESVG::OutputLayers(std::list<LayerRecord>& layers) {
  std::ostream& os = *OutputStream;
  for (LayerRecord& layer : layers) {

    if (!LayerWritten(layer)) continue;
    for (ColorGroupRecord& group : layer.ColorGroups) {
      if (group.Images.empty()) continue;
      // CurrentColor is shared state: OutputCircles and OutputTextGroups read it instead of taking
      // a colour, so it has to be set for the group before any element writer is called.
      CurrentColor = GetHexColorOfIndex(group.ColorIndex);
      OutputEmbeddedImages(group.Images);
    }
  }
  for (LayerRecord& layer : layers) {
    if (layer.ColorGroups.empty() || !LayerWritten(layer)) continue;
    for (ColorGroupRecord& group : layer.ColorGroups) {
      if (group.Fills.empty()) continue;
      CurrentColor = GetHexColorOfIndex(group.ColorIndex);
      // The counter is raised in the same expression that prints it, so each group of fills or
      // strokes takes a fresh number. The fill colour stands on the group, and the paths from
      // OutputFill carry none of their own.
      os << "<g id=\"pwclr_" << PostfixText << ++IdCounter << "\" stroke=\"none\" fill=\"" << CurrentColor
         << "\" opacity=\"1.\">" << std::endl;
      OutputFill(group.Fills);
      os << "</g>" << std::endl;
    }
    for (ColorGroupRecord& group : layer.ColorGroups) {
      // A group with nothing to stroke is passed over before the opening tag, which avoids an
      // empty element and leaves IdCounter untouched. A new kind of stroked element has to be
      // added to this test as well as to the calls below.
      if (group.Polylines.empty() && group.Lines.empty() && group.Points.empty() && group.Arcs.empty() &&
          group.Ellipses.empty())
        continue;
      CurrentColor = GetHexColorOfIndex(group.ColorIndex);
      os << "<g id=\"pwclr_" << PostfixText << ++IdCounter << "\" stroke=\"" << CurrentColor << "\" fill=\"none\">"
         << std::endl;
      if (!group.Polylines.empty()) OutputPath(group.Polylines);
      if (!group.Lines.empty()) OutputLinePaths(group.Lines);
      if (!group.Points.empty()) OutputPoints(group.Points);
      if (!group.Arcs.empty()) OutputArcs(group.Arcs);
      // The ellipses are passed by reference and come back marked Written, so writing the same
      // layer records a second time would leave these circles and ellipses out unless the marks
      // are cleared first.
      if (!group.Ellipses.empty()) OutputCircleGroup(group.Ellipses);
      os << "</g>" << std::endl;
    }
    for (ColorGroupRecord& group : layer.ColorGroups) {
      if (group.FontGroups.empty()) continue;
      CurrentColor = GetHexColorOfIndex(group.ColorIndex);
      // These texts are written without a block handle, and OutputText leaves out the handle
      // attribute when it is empty.
      OutputTextGroups(group.FontGroups, std::string());
    }
  }
  return 0;
}

// ---- Shared pieces of the element writers ------------------------------------------------------

void DRAWSIMPLESVG::WriteStep(double dx, double dy, double qx, double qy, double tolerance, bool atMost) {
  // Writes one step of a path in its shortest form. dx and dy are the step in drawing units with y
  // upwards; qx and qy are its end point. Horizontal and vertical steps need one number.
  // Lower-case commands are relative and serve steps under 100 units, upper-case ones give the
  // absolute position. A step of (30, 0) becomes h with 30, a step of (0, 20) becomes v with -20,
  // and a step of (150, 20) becomes L with the end point.
  std::ostream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  if (Within(dy, tolerance, atMost)) {
    if (std::fabs(dx) < 100) os << "h" << X(dx);
    else os << "H" << X(qx - minX);
  } else if (Within(dx, tolerance, atMost)) {
    if (std::fabs(dy) < 100) os << "v" << Y(-dy);
    else os << "V" << Y(maxY - qy);
  } else if (std::fabs(dx) < 100 && std::fabs(dy) < 100) {
    os << "l" << X(dx) << "," << Y(-dy);
  } else {
    os << "L" << X(qx - minX) << "," << Y(maxY - qy);
  }
}

double DRAWSIMPLESVG::RecordWidth(const PathRecord& path) {
  // A dotted linetype gets the fixed width 0.2, whatever line width the record carries. WidthClass
  // and the other callers test for a LineWidth of 0 before they ask, so a dotted line of zero
  // width still gets the class ZW.
  if (!path.IsContinuous && IsDotLinetype(path.LinetypeName)) return 0.2;
  return GetOutputLineWidth(path.LineWidth, path.SpaceIndex, path.IsNormalWidth);
}

std::string DRAWSIMPLESVG::WidthClass(const PathRecord& path) {
  if (path.LineWidth == 0) return "ZW";
  return "nZW " + GetLineWidthClass(RecordWidth(path));
}

bool DRAWSIMPLESVG::LinetypeClassApplies(const PathRecord& path) const {
  // The comparison with exactly 1.0 is the counterpart of the one in WriteDashAttribute: at scale
  // 1 the pattern comes from a class, at any other scale the dashes have to be written out on the
  // element, because the class holds one unscaled pattern. A linetype without a class also gives
  // false.
  return !path.IsContinuous && path.LinetypeScale == 1.0 && !GetLineTypeClass(Facts().SolidLineTypes, path.LinetypeName).empty();
}

void DRAWSIMPLESVG::WriteDashAttribute(const PathRecord& path) {
  // The three scales multiply: a record scale of 0.5, a drawing scale of 2 and a LineScaleFactor
  // of 10 stretch the pattern by 10. When GetDashArray yields no pattern the attribute is left
  // out. The trailing blank separates it from the attribute the caller writes next.
  if (path.IsContinuous || path.LinetypeScale == 1.0) return;
  std::string dashes;
  if (GetDashArray(path.LinetypeName, path.LinetypeScale * GetLinetypeScale() * LineScaleFactor, dashes))
    *OutputStream << "stroke-dasharray=\"" << dashes << "\" ";
}

// ---- Geometry -------------------------------------------------------------------------------------

bool DRAWSIMPLESVG::OutputFill(const PolylineList& fills) {
  std::ostream& os = *OutputStream;
  // The SVG origin is the top left corner of the extents and y runs downwards, hence x - minX and
  // maxY - y here and in the other element writers. With extents from (10, 0) to (110, 50), the
  // point (30, 40) lands at (20, 10), before X and Y are applied.
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  bool wrote = false;
  // With tolerance 0 the strict comparison in WriteStep never finds a step horizontal or vertical,
  // so the outline of a fill is made of l and L steps and no small offset is dropped from it.
  CoordinateTolerance = 0;
  try {
    for (const PolylineRecord& fill : fills) {
      const PointList& p = fill.Points;
      if (p.size() <= 1) continue;
      // Slivers are dropped by area, below 0.01 square units. The absolute value makes the test
      // independent of the direction in which the corners run.
      if (p.size() == 3 && std::fabs(TriangleArea(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y)) < 0.01) continue;
      // A four-cornered fill is split along the diagonal from corner 0 to corner 2 and dropped
      // when both halves are flat; one half with area is enough to keep it. Fills with more
      // corners are not tested.
      if (p.size() == 4 && std::fabs(TriangleArea(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y)) < 0.01 &&
          std::fabs(TriangleArea(p[0].x, p[0].y, p[2].x, p[2].y, p[3].x, p[3].y)) < 0.01)
        continue;
      os << "<path id=\"" << NextId() << "\" d=\"M" << X(p[0].x - minX) << "," << Y(maxY - p[0].y);
      for (std::size_t k = 1; k < p.size(); ++k) {
        const double dx = p[k].x - p[k - 1].x, dy = p[k].y - p[k - 1].y;
        // A point that repeats its predecessor adds no step. The closing edge needs none either,
        // since the Z after the loop draws it.
        if (std::fabs(dx) > 0 || std::fabs(dy) > 0) WriteStep(dx, dy, p[k].x, p[k].y, CoordinateTolerance, false);
      }
      os << " Z \"/>" << std::endl;
      wrote = true;
    }
  } catch (...) {
    // When RethrowRunFailure returns, the error ends in a message: the remaining fills are given
    // up, those already written stay, and the tolerance is still set below.
    RethrowRunFailure();
    PrintMessage("Error in OutputFill");
  }
  // This is a fixed value, not the one found on entry. OutputPath and OutputLinePaths, which
  // OutputLayers calls after the fills, compare with it.
  CoordinateTolerance = 0.001;
  return wrote;
}

bool DRAWSIMPLESVG::OutputPath(const PolylineList& paths) {
  std::ostream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  double lastWidth = -1.0;
  int lastSpace = -1;
  OdString lastLinetype;
  int lastContour = 0;
  bool open = false, wrote = false;
  try {
    // Consecutive polylines that look alike share one path element, each with its own M, which
    // keeps the document small. The d attribute is left open between rounds and is closed either
    // by the next polyline that needs a new element or after the loop, also when an exception was
    // caught.
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const PolylineRecord& path = paths[i];
      if (path.Points.size() <= 1 || path.LineWidth < 0) {
        // A skipped record still leaves its width behind. With widths 5, 7 and 5, where the middle
        // one has a single point, the third finds 7 as the last width and begins a new element.
        lastWidth = path.LineWidth;
        continue;
      }
      // Besides a change of width, space or linetype, some polylines may not join the open
      // element: one with a link, an area or more than 999 points, one whose OutlineMode is 1, and
      // one with OutlineMode 0 that follows a polyline with another mode.
      const bool startNew = !open || path.LineWidth != lastWidth || path.SpaceIndex != lastSpace ||
                            path.LinetypeName != lastLinetype || i == 0 || !path.LinkId.empty() || path.Area > 0 ||
                            path.OutlineMode == 1 || (path.OutlineMode == 0 && lastContour != 0) ||
                            path.Points.size() > 999;
      if (startNew) {
        if (open) os << "\" />" << std::endl;
        os << "<path id=\"" << NextId() << "\" class=\"" << WidthClass(path);
        if (LinetypeClassApplies(path)) os << " " << XmlAttr(GetLineTypeClass(Facts().SolidLineTypes, path.LinetypeName));
        os << "\" ";
        WriteDashAttribute(path);
        os << "d=\"";
        open = true;
        lastWidth = path.LineWidth;
        lastSpace = path.SpaceIndex;
        lastLinetype = path.LinetypeName;
      }
      // Recorded for each polyline drawn, not just for those that open an element, because the
      // mode test above refers to the direct predecessor.
      lastContour = path.OutlineMode;
      OdGePoint2d last = path.Points[0];
      os << "M" << X(last.x - minX) << "," << Y(maxY - last.y);
      for (std::size_t k = 1; k < path.Points.size(); ++k) {
        const OdGePoint2d& q = path.Points[k];
        const double dx = q.x - last.x, dy = q.y - last.y;
        if (std::fabs(dx) > CoordinateTolerance || std::fabs(dy) > CoordinateTolerance) {
          WriteStep(dx, dy, q.x, q.y, CoordinateTolerance, true);
          // The reference point moves only when a step is written, so tiny steps add up instead of
          // being lost. With a tolerance of 0.001 and points 0.0004 apart, the first two are
          // passed over and the third is written as one step of 0.0012.
          last = q;
        }
      }
      lastWidth = path.LineWidth;
      wrote = true;
    }
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in OutputPath");
  }
  if (open) os << "\" />" << std::endl;
  return wrote;
}

int DRAWSIMPLESVG::OutputLinePaths(const LineList& lines) {
  std::ostream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  double lastWidth = -1.0;
  int lastSpace = -1;
  OdString lastLinetype;
  OdGePoint2d end(0, 0);
  bool open = false;
  // Single lines are chained: lines of the same width, linetype and space share one element, and a
  // line that starts where the last written one ended continues it without a new M. Lines from (0,
  // 0) to (10, 0) and on to (10, 5) become one M, h with 10 and v with -5.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineRecord& line = lines[i];
    const double dx = line.End.x - line.Start.x, dy = line.End.y - line.Start.y;
    // A line shorter than the tolerance in both directions is not drawn. The variable end keeps
    // the end of the last line written, so the next line is still compared with the true pen
    // position.
    if (std::fabs(dx) <= CoordinateTolerance && std::fabs(dy) <= CoordinateTolerance) {
      lastWidth = line.LineWidth;
      continue;
    }
    const bool startNew = line.LineWidth != lastWidth || line.LinetypeName != lastLinetype || i == 0 ||
                          line.SpaceIndex != lastSpace || !open;
    if (startNew) {
      lastSpace = line.SpaceIndex;
      if (open) os << "\" />" << std::endl;
      os << "<path id=\"" << NextId() << "\" class=\"";
      if (LinetypeClassApplies(line)) os << XmlAttr(GetLineTypeClass(Facts().SolidLineTypes, line.LinetypeName)) << " ";
      if (line.IsTextGeometry) os << " STxt ";
      if (line.LineWidth == 0) os << "ZW\" ";
      else os << "nZW " << GetLineWidthClass(RecordWidth(line)) << "\" ";
      WriteDashAttribute(line);
      os << "d=\"";
      open = true;
      lastWidth = line.LineWidth;
      lastLinetype = line.LinetypeName;
    }
    // A new element has no pen position yet, so it needs an M even when the line continues the
    // previous one.
    if (startNew || std::fabs(line.Start.x - end.x) > CoordinateTolerance ||
        std::fabs(line.Start.y - end.y) > CoordinateTolerance)
      os << "M" << X(line.Start.x - minX) << "," << Y(maxY - line.Start.y);
    end = line.End;
    WriteStep(dx, dy, line.End.x, line.End.y, CoordinateTolerance, false);
    lastWidth = line.LineWidth;
  }
  if (open) os << "\" />" << std::endl;
  return 0;
}

int DRAWSIMPLESVG::OutputPoints(PointList points) {
  if (points.empty()) return 0;
  std::ostream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  const double w = GetMinLineWidth();
  if (!GetPointsAsCircles()) {
    os << "<path id=\"" << NextId() << "\" d=\"";
    // A point has no length and would not show as a stroke, so it is drawn as a horizontal dash as
    // long as the smallest line width, begun half that length to the left to centre it on the
    // point. The points share one path element.
    for (const OdGePoint2d& p : points) os << "M" << X(p.x - w / 2 - minX) << "," << Y(maxY - p.y) << "h" << w;
    os << "\" />" << std::endl;
  } else {
    for (const OdGePoint2d& p : points)
      os << "<circle id=\"" << NextId() << "\" cx=\"" << X(p.x - minX) << "\" cy=\"" << Y(maxY - p.y) << "\" />"
         << std::endl;
  }
  return 0;
}

int DRAWSIMPLESVG::OutputArcs(const ArcList& arcs) {
  if (arcs.empty()) return 0;
  std::ostream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  double lastWidth = -1.0;
  int lastSpace = -1;
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    const ArcRecord& arc = arcs[i];
    if (i == 0 || arc.LineWidth != lastWidth || arc.SpaceIndex != lastSpace) {
      lastSpace = arc.SpaceIndex;
      // The first arc opens an element in any case, so from the second on there is one to close
      // here. The final close after the loop relies on the early return for an empty list.
      if (i > 0) os << "\" />";
      os << "<path id=\"" << NextId() << "\" ";
      const bool typed = LinetypeClassApplies(arc);
      if (typed || arc.LineWidth == 0) {
        os << "class=\"";
        if (typed) os << " " << XmlAttr(GetLineTypeClass(Facts().SolidLineTypes, arc.LinetypeName));
        if (arc.LineWidth == 0) os << " ZW\" ";
        else os << " nZW " << GetLineWidthClass(RecordWidth(arc)) << "\" ";
      }
      WriteDashAttribute(arc);
      os << "d=\"";
    }
    double sx = 0, sy = 0, ex = 0, ey = 0;
    PolarPoint(arc.Center.x, arc.Center.y, arc.Radius, arc.StartAngle, sx, sy);
    PolarPoint(arc.Center.x, arc.Center.y, arc.Radius, arc.EndAngle, ex, ey);
    // The sweep runs counter-clockwise from the start angle to the end angle, also through 0°.
    double sweep = std::fmod(arc.EndAngle - arc.StartAngle, 360.0);
    // fmod keeps the sign of its first operand. An arc from 350 to 10 degrees gives -340, which
    // becomes a sweep of 20 and the small arc; one from 0 to 270 gives 270 and sets the large-arc
    // flag.
    if (sweep < 0) sweep += 360.0;
    const int large = sweep > 180 ? 1 : 0;
    // The second flag, the sweep flag, is 0 because SVG's y axis points down: there the
    // counter-clockwise direction of the drawing is the one of decreasing angles.
    os << "M" << X(sx - minX) << "," << Y(maxY - sy) << "A " << arc.Radius << " " << arc.Radius << " 0 " << large
       << " 0 " << X(ex - minX) << " " << Y(maxY - ey);
    lastWidth = arc.LineWidth;
  }
  os << "\" />" << std::endl;
  return 0;
}

bool DRAWSIMPLESVG::OutputCircleGroup(EllipseList& circles) {
  bool wrote = false;
  // Each call writes all remaining records of one width, so the output is grouped by width in
  // order of first appearance. Widths 0, 25, 0 give the first and third record, then the second.
  for (std::size_t i = 0; i < circles.size(); ++i)
    if (!circles[i].Written && OutputCircles(circles, circles[i].LineWidth)) wrote = true;
  return wrote;
}

bool DRAWSIMPLESVG::OutputCircles(EllipseList& circles, double width) {
  std::ostream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  bool wrote = false;
  for (EllipseRecord& record : circles) {
    if (record.Written || record.LineWidth != width) continue;
    // Marked before the size test, so a record too small to draw also counts as done and
    // OutputCircleGroup does not come back to it.
    record.Written = true;
    // Type 5 is the one drawn as an ellipse; with equal radii a circle gives the same picture and
    // needs no rotation. The change stays in the caller's record.
    if (record.Type == 5 && record.RadiusX == record.RadiusY) record.Type = 4;
    // Written as a negation so that a radius that is not a number is skipped too, along with those
    // of 0.25 or less.
    if (!(record.RadiusX > 0.25)) continue;
    const std::string fill = record.IsFilled ? "fill=\"" + CurrentColor + "\" " : std::string();
    const double cx = record.Center.x - minX, cy = maxY - record.Center.y;
    if (record.Type != 5) {
      os << "<circle id=\"" << NextId() << "\" ";
      if (LinetypeClassApplies(record)) {
        os << "class=\"" << XmlAttr(GetLineTypeClass(Facts().SolidLineTypes, record.LinetypeName)) << " ";
        if (record.IsTextGeometry) os << " STxt ";
        os << (record.LineWidth == 0 ? "ZW" : " nZW");
      } else {
        os << (record.LineWidth == 0 ? "class=\"ZW" : "class=\"nZW");
      }
      if (record.LineWidth != 0) os << " " << GetLineWidthClass(RecordWidth(record));
      os << "\" ";
      WriteDashAttribute(record);
      os << fill << "cx=\"" << X(cx) << "\" cy=\"" << Y(cy) << "\" r=\"" << record.RadiusX << "\" />" << std::endl;
    } else {
      os << "<ellipse id=\"" << NextId() << "\" class=\"";
      if (!record.IsContinuous) {
        const std::string typeClass = GetLineTypeClass(Facts().SolidLineTypes, record.LinetypeName);
        if (!typeClass.empty()) os << XmlAttr(typeClass) << " ";
      }
      if (record.LineWidth == 0) os << "ZW";
      else os << "nZW " << GetLineWidthClass(RecordWidth(record));
      if (record.IsTextGeometry) os << " STxt";
      os << "\" ";
      WriteDashAttribute(record);
      os << fill << "cx=\"" << X(cx) << "\" cy=\"" << Y(cy) << "\" rx=\"" << record.RadiusX << "\" ry=\""
         << record.RadiusY << "\" ";
      // Rotated about the centre it is drawn at.
      if (record.Rotation != 0)
        os << "transform=\"rotate(" << static_cast<int>(360 - record.Rotation) << " " << X(cx) << " " << Y(cy)
           << ")\"";
      os << " />" << std::endl;
    }
    wrote = true;
  }
  return wrote;
}

// ---- Texts ------------------------------------------------------------------------------------------

std::string DRAWSIMPLESVG::FontList(std::string name, std::string original, std::string defaultFont) {
  // Builds a lower-case list in order of preference: the style's own font, the default font, the
  // font's name, then general substitutes. For the name C:\Fonts\Plain.ttf, the original Plain and
  // the default Body, the name shrinks to plain, equals the original and is replaced by the
  // substitutes; the result is plain, body, helvetica, sans-serif.
  MakeLower(name);
  MakeLower(original);
  MakeLower(defaultFont);
  const std::size_t ttf = name.find(".ttf");
  if (ttf != std::string::npos) name.erase(ttf);
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos && slash > 0) name.erase(0, slash + 1);
  if (EqualsNoCase(name, original)) name = " helvetica, sans-serif";
  else if (name.find("roman") != std::string::npos) name += ", times, serif";
  else if (name.find("simplex") != std::string::npos) name = " arial, helvetica, sans-serif";
  else name += ", helvetica, sans-serif";
  // The original is put in front only if the list does not begin with it already and it is not the
  // default, which the next step adds. An empty original counts as a beginning of any name and is
  // dropped here; an empty default is left out below in the same way.
  if (name.rfind(original, 0) != 0 && !EqualsNoCase(original, defaultFont) && !original.empty()) original += ", ";
  else original.clear();
  if (name.rfind(defaultFont, 0) != 0) name = defaultFont + "," + name;
  return original + name;
}

bool DRAWSIMPLESVG::OutputTextGroups(std::vector<FontGroupRecord> fonts, const std::string& blockHandle) {
  if (fonts.empty()) return false;
  std::ostream& os = *OutputStream;
  // The list is the function's own copy, so clearing and setting these marks does not reach the
  // caller's records.
  for (FontGroupRecord& font : fonts) font.Written = false;
  std::string lastFont;
  bool familyOpen = false;
  for (FontGroupRecord& font : fonts) {
    if (font.Written) continue;
    if (font.Texts.empty()) {
      font.Written = true;
      continue;
    }
    // The open flag is tested first because an empty FontName equals the initial lastFont and
    // would otherwise get no family group. Neighbouring groups with the same font share one family
    // element, and each height gets its own group inside it.
    if (!familyOpen || font.FontName != lastFont) {
      lastFont = font.FontName;
      if (familyOpen) os << "</g>" << std::endl;
      std::string name = font.FontName;
      if (IsDebugLevel(0)) PrintMessage("Text Font", name);
      const std::string defaultFont = GetDefaultFont().c_str();
      if (name.empty()) name = defaultFont;
      const std::string list = FontList(name, font.StyleFont, defaultFont);
      if (IsDebugLevel(0)) {
        WriteStdoutLine("-------------------------------");
        WriteStdoutLine("Font:          " + name);
        WriteStdoutLine("Original Font: " + font.StyleFont);
        WriteStdoutLine("Default Font:  " + defaultFont);
      }
      // Font names come from the drawing: the list is made a safe CSS value inside the attribute.
      os << "<g style=\"font-family: " << XmlEscapeAttr(CssFontFamilies(list)) << "\" stroke=\"none\" fill=\""
         << CurrentColor << "\">" << std::endl;
      familyOpen = true;
    }
    // The size is 0.9 of the text height. OutputText uses the same 0.9 as the width factor that
    // needs no stretching, so the two numbers belong together.
    os << "<g font-size=\"" << 0.9 * font.Height << "\" stroke=\"none\" fill=\"" << CurrentColor << "\">" << std::endl;
    OutputText(font.Texts, blockHandle);
    os << "</g>" << std::endl;
    font.Written = true;
  }
  if (familyOpen) os << "</g>" << std::endl;
  return true;
}

bool DRAWSIMPLESVG::OutputText(const std::vector<TextRecord>& texts, const std::string& blockHandle) {
  std::ostream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  bool wrote = false;
  for (const TextRecord& text : texts) {
    const double x = text.Position.x, y = text.Position.y;
    os << "<text id=\"" << NextId() << "\" ";
    os << "x=\"" << X(x - minX) << "\" y=\"" << Y(maxY - y) << "\" ";
    // Rotation and stretching share one transform attribute. The flag tells the second part
    // whether the attribute is already open, and the line after both whether a closing quote is
    // due.
    bool transform = false;
    // SVG turns clockwise for positive angles, so the drawing's angle is taken from 360 and cut to
    // whole degrees: 30 becomes 330. The turn is about the insertion point, and angles up to 0.01
    // are ignored.
    if (std::fabs(text.Rotation) > 0.01) {
      os << "transform=\"rotate(" << static_cast<int>(360 - text.Rotation) << " " << X(x - minX) << " "
         << Y(maxY - y) << ") ";
      transform = true;
    }
    // The scale is wrapped in two translations so that the text stretches away from its insertion
    // point instead of moving. With a factor of 1.8 the scale is 2: for a text at x = 50, a glyph
    // edge at 60 goes to 10, 20 and finally 70, while 50 stays. The vertical shifts cancel out.
    // Being listed after the rotation, the stretch acts along the text's own baseline.
    if (std::fabs(text.WidthFactor - 0.9) > 0.01) {
      if (!transform) os << "transform=\"";
      os << "translate(" << X(x - minX) << " " << Y(-(maxY - y)) << ") " << "scale(" << text.WidthFactor / 0.9
         << " 1) " << "translate(" << X(-(x - minX)) << " " << Y(maxY - y) << ") ";
      transform = true;
    }
    if (transform) os << "\" ";
    if (text.Decoration == 1) os << "text-decoration=\"underline\" ";
    else if (text.Decoration == 2) os << "text-decoration=\"line-through\" ";
    else if (text.Decoration == 3) os << "text-decoration=\"overline\" ";
    if (text.Italic) os << "font-style=\"italic\" ";
    if (text.Bold) os << "font-weight=\"bold\" ";
    if (!text.AttributeTag.isEmpty()) {
      std::string tag = ToAsciiString(text.AttributeTag, OdString(L"\\u"), OdString());
      // The ampersand has to go first: the later replacements bring in ampersands of their own,
      // which would otherwise be escaped a second time. The apostrophe matters here because the
      // tag stands in single quotes.
      ReplaceAll(tag, "&", "&amp;");
      ReplaceAll(tag, "'", "&apos;");
      ReplaceAll(tag, "\"", "&quot;");
      ReplaceAll(tag, "<", "&lt;");
      ReplaceAll(tag, ">", "&gt;");
      os << " class=\"pwjs_attribute\" pwjs:tag='" << tag << "' ";
      if (!blockHandle.empty()) os << "pwjs:blockhandle='" << XmlEscapeAttr(blockHandle) << "' ";
      // A hidden attribute is still written, with its text, and merely not shown. The flag is
      // looked at just for texts that have an attribute tag.
      if (text.IsHidden) os << "style=\"visibility: hidden;\" ";
    }
    os << ">";
    std::wstring content = text.Text.str();
    // The search goes on behind the inserted text. Without that, replacing an ampersand by its
    // entity, which starts with an ampersand, would never end.
    auto replace = [&content](const std::wstring& from, const std::wstring& to) {
      for (std::size_t at = content.find(from); at != std::wstring::npos; at = content.find(from, at + to.size()))
        content.replace(at, from.size(), to);
    };
    replace(L"&", L"&amp;");
    replace(L"<", L"&lt;");
    replace(L">", L"&gt;");
    replace(L"\\\\", L"\\");
    replace(L"\\(", L"(");
    // Control characters, and characters XML does not allow, would leave the document unreadable.
    for (wchar_t& c : content)
      if (c <= 31 || !IsXmlChar(static_cast<unsigned int>(c))) c = L'_';
    // Characters outside ASCII become hexadecimal character references. This has to follow the
    // escaping above, or the ampersand of each reference would be escaped and the reference shown
    // as text.
    std::string written = ToAsciiString(OdString(content), OdString(L"&#x"), OdString(L";"));
    // A text equal to the blank marker keeps its element, position and attributes but has no
    // content.
    if (HasBlankAttributeText() && EqualsNoCase(written, GetBlankAttributeText())) written.clear();
    if (GetDoTooltips()) os << written << "<title>" << written << "</title></text>";
    else os << written << "</text>";
    os << std::endl;
    wrote = true;
  }
  return wrote;
}

// ---- Images -----------------------------------------------------------------------------------------

bool DRAWSIMPLESVG::OutputEmbeddedImages(std::vector<ImageRecord>& images) {
  if (images.empty()) return false;
  std::ostream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  VerboseMessage("OutputEmbeddedImages", static_cast<int>(images.size()));
  for (const ImageRecord& image : images) {
    double a = image.Rotation;
    // The rotation is in radians. An angle below 0.01 counts as none, which also keeps the clip
    // path possible, and a negative one is moved up by a full turn.
    if (std::fabs(a) < 0.01) a = 0;
    if (a < 0) a += 6.283185;
    const double d = a * 57.29578;
    // Rounds up to whole degrees, but lets an excess of less than 0.01 go, so conversion noise
    // does not add a degree: 30.5 becomes 31, while 30.005 stays 30.
    const int r = d > 0 ? static_cast<int>(d + 0.99) : d < 0 ? static_cast<int>(d - 0.99) : 0;
    VerboseMessage("Check Boundary Size");
    const int n = image.GetPointCount();
    bool clipped = false;
    // A boundary is applied from two points on and just to an unrotated image. GetPoint counts
    // from 1.
    if (n > 1 && r == 0) {
      os << "<clipPath id=\"Clip_" << ++ClipPathCounter << "\">" << std::endl;
      double x1 = 0, y1 = 0;
      image.GetPoint(1, x1, y1);
      if (n == 2) {
        // A rectangle given by two corners, whichever corners they are.
        double x2 = 0, y2 = 0;
        image.GetPoint(2, x2, y2);
        // The smaller x and the larger y make the top left corner. Corners (10, 40) and (30, 20)
        // with minX 0 and maxY 100 give left 10, top 60 and a 20 by 20 box.
        const double left = std::min(x1, x2) - minX, top = maxY - std::max(y1, y2);
        const double w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
        os << "   <path d=\"M" << X(left) << "," << Y(top) << "h" << w << "v" << h << "h" << -w << "v" << -h;
      } else {
        os << "   <path d=\"M" << X(x1 - minX) << "," << Y(maxY - y1);
        for (int k = 2; k <= n; ++k) {
          double xk = 0, yk = 0;
          image.GetPoint(k, xk, yk);
          os << "L" << X(xk - minX) << "," << Y(maxY - yk);
        }
        os << "L" << X(x1 - minX) << "," << Y(maxY - y1);
      }
      os << "\" />" << std::endl << "</clipPath>" << std::endl;
      clipped = true;
    }
    VerboseMessage("Get Image Dimensions");
    const double x0 = image.LowerLeft.x, y0 = image.LowerLeft.y;
    const double h = std::fabs(image.UpperRight.y - y0);
    // SVG places an image by its top left corner, while the record holds the lower left one. With
    // maxY 100, a lower edge at 20 and a height of 30, the top is 50 and the bottom 80.
    const double left = x0 - minX, top = (maxY - y0) - h;
    os << "<image x=\"" << X(left) << "\" y=\"" << Y(top) << "\" width=\"" << X(std::fabs(image.UpperRight.x - x0))
       << "\" height=\"" << Y(h) << "\"";
    // The turn is about the lower left corner, which is top + h here, and the sign is reversed
    // because y runs downwards.
    if (r != 0) os << " transform=\"rotate(" << -r << " " << X(left) << " " << Y(top + h) << ")\"";
    os << " xlink:href=\"";
    VerboseMessage("Process Embed Image");
    // The encoder is pointed at the document's stream before it runs, so its output lands directly
    // behind the data prefix, inside the open attribute.
    SetBase64Output(OutputStream);
    os << "data:image/png;base64,";
    VerboseMessage("base64_encode", image.FileName);
    Base64EncodeFile(image.FileName.c_str());
    os << "\" " << std::endl;
    // A temporary picture can be deleted at this point because its content is now in the document;
    // any earlier and there would be nothing to encode.
    if (image.IsTemporaryFile) std::remove(image.FileName.c_str());
    // The counter still holds the number given to this image's clip path, since it is raised once
    // per clipped image, before the image element.
    if (clipped) os << "clip-path=\"url(#Clip_" << ClipPathCounter << ")\" />";
    else os << "/>" << std::endl;
  }
  return false;
}
