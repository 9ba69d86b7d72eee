// DRAWSVG: circles, ellipses, arcs and points.
#include <algorithm>
#include <cmath>
#include <set>

#include "svg/DRAWSVG.h"
#include "common/BulgeGeometry.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"

namespace {

// Writes circles, ellipses, arcs and points as SVG elements into the current document, moving x to
// the left edge of the drawing extents and turning y over, since SVG counts y downwards. Ellipses
// are handled in one pass for each distinct line width, and a record's Written mark keeps it out
// of later outline passes while filled passes take it again. Arcs and points pack several entities
// into one path to keep the document small. Some text is gathered in a string and some goes
// straight to the stream, so gathered text must be flushed before a direct insert or the output
// changes order.
double Clamp01(double value) {
  if (!(value >= 0)) return 0;
  return value > 1 ? 1 : value;
}

}  // namespace

bool DRAWSVG::OutputEllipses(EllipseList& ellipses, double opacity) {
  opacity = Clamp01(opacity);
  bool result = false;
  // Every width is handed on once, so no record stays unwritten.
  std::vector<double>& handed = EllipseWidths;
  // The list of widths is needed besides the Written marks: with an opacity above 0 a written
  // record still qualifies, so its width would otherwise be drawn again for each record that
  // shares it.
  handed.clear();
  for (const EllipseRecord& record : ellipses) {
    if (record.Written && opacity == 0) continue;
    if (std::find(handed.begin(), handed.end(), record.LineWidth) != handed.end()) continue;
    handed.push_back(record.LineWidth);
    if (OutputEllipse(ellipses, record.LineWidth, opacity)) result = true;
  }
  return result;
}

// Writes one group holding the records of exactly this width. Opacity 0 means outlines in the
// stroke colour, anything above it means areas in the fill colour. The group is opened and closed
// even when no record qualifies; the result then is false.
bool DRAWSVG::OutputEllipse(EllipseList& ellipses, double width, double opacity) {
  if (ellipses.empty()) return false;
  if (FailureHook) FailureHook("OutputEllipse");
  DocumentStream& os = *OutputStream;
  opacity = Clamp01(opacity);
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  os << "<g id=\"" << NextId("pwclr_") << "\" ";
  if (opacity != 0) {
    os.precision(2);
    os << "opacity=\"" << opacity << "\" ";
  }
  if (Options().ColorsAsClasses) {
    if (opacity != 0) os << "class=\"noStroke fRGB_" << WriterColorIndex << "\" >\n";
    else os << "class=\"noFill sRGB_" << WriterColorIndex << "\" >\n";
  } else {
    if (opacity != 0) os << "fill=\"" << XmlAttr(WriterColorText) << "\" >";
    else os << "stroke=\"" << XmlAttr(WriterColorText) << "\" >";
  }
  bool wrote = false;
  // The elements are gathered here and handed to the document in pieces.
  std::string& text = EllipseText;
  text.clear();
  for (EllipseRecord& record : ellipses) {
    if (SuppressLineTypes) {
      record.LinetypeName = ContinuousLinetype;
      record.IsContinuous = true;
    }
    const bool eligible = !record.Written || opacity != 0;
    if (!eligible || record.LineWidth != width) continue;
    record.Written = true;
    // Equal radii make a circle whatever the type says, and a type 5 record is changed to type 4
    // for later readers too. A type 4 record is drawn with RadiusX alone.
    const bool circle = record.Type == 4 || record.RadiusX == record.RadiusY;
    if (record.Type == 5 && record.RadiusX == record.RadiusY) record.Type = 4;
    const double radius = record.RadiusX;
    if (!(radius > 0.25)) continue;  // too small to draw; marked written all the same

    // Appends the attributes circles and ellipses share. It must run after AppendNextId, because
    // the CSV line takes ElementCounter as the number of the element just begun.
    auto commonClass = [&]() {
      if (HandleLayer) {
        text += "class=\"pwjs_handles ";
        text += XmlAttr(record.EntityClass);
        text += ' ';
      } else {
        text += "class=\"";
      }
      if (!Facts().ModelSpacePass) {
        text += "sLO_";
        text += std::to_string(record.SpaceIndex);
        text += ' ';
      }
      // A line type at scale 1.0 can use its shared style class; at any other scale, say 2.5, the
      // element needs a dash attribute of its own, written further down.
      if (!record.IsContinuous && record.LinetypeScale == 1.0) {
        text += XmlAttr(GetLineTypeClass(Facts().SolidLineTypes, record.LinetypeName));
        text += ' ';
      }
      if (record.LineWidth == 0) {
        text += "ZW ";
      } else {
        text += "nZW ";
        text += OutputWidthClass(record, record.IsNormalWidth);
      }
      text += "\" ";
      if (HandleLayer) {
        text += "pwjs:handle='";
        text += XmlAttr(record.Handle);
        text += "' ";
        if (!record.BlockHandle.empty()) {
          text += "pwjs:bhandle='";
          text += XmlAttr(record.BlockHandle);
          text += "' ";
        }
        DumpHandleCSV(static_cast<long>(ElementCounter), record.Handle, record.BlockHandle, record.EntityClass);
      }
      if (!record.IsContinuous && record.LinetypeScale != 1.0) {
        // The dash attribute goes straight into the document, so the start of this element has to
        // be there first.
        FlushText(text);
        WriteDashAttribute(record);
      }
    };

    // With extents starting at x 10 and reaching up to y 50, a centre at (30, 20) becomes cx 20,
    // cy 30.
    const double cx = record.Center.x - minX, cy = maxY - record.Center.y;
    if (circle) {
      text += "<circle id=\"";
      AppendNextId(text);
      text += "\" ";
      commonClass();
      text += "cx=\"";
      AppendCoordinate(text, cx);
      text += "\" cy=\"";
      AppendCoordinate(text, cy);
      text += "\" r=\"";
      AppendCoordinate(text, radius);
      text += "\" />\n";
      if (text.size() >= kTextPiece) FlushText(text);
    } else {
      text += "<ellipse id=\"";
      AppendNextId(text);
      text += "\" ";
      commonClass();
      FlushText(text);
      // The radii in the stream's number format.
      os << "cx=\"" << X(cx) << "\" cy=\"" << Y(cy) << "\" rx=\"" << record.RadiusX << "\" ry=\"" << record.RadiusY
         << "\" ";
      // Rotated about its own centre.
      if (record.Rotation != 0)
        os << "transform=\"rotate(" << static_cast<int>(360 - record.Rotation) << " " << X(cx) << " " << Y(cy)
           << ")\"";
      os << " />\n";
    }
    wrote = true;
  }
  FlushText(text);
  os << "</g>\n";
  return wrote;
}

// Consecutive arcs of the same width and space share one path element, each adding its own
// "M...A..." piece to the d attribute. On a handle layer every arc gets its own path, as the
// handle attributes belong to a single entity.
int DRAWSVG::OutputArcs(const ArcList& records) {
  if (records.empty()) return 0;
  // With line types suppressed every arc is written as a continuous one: a copy carries that.
  ArcList continuous;
  if (SuppressLineTypes) {
    continuous = records;
    for (ArcRecord& arc : continuous) {
      arc.LinetypeName = ContinuousLinetype;
      arc.IsContinuous = true;
    }
  }
  const ArcList& arcs = SuppressLineTypes ? continuous : records;
  if (FailureHook) FailureHook("OutputArcs");
  DocumentStream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  double lastWidth = -1;
  int lastSpace = -1;
  bool first = true;
  for (const ArcRecord& arc : arcs) {
    if (arc.LineWidth != lastWidth || first || arc.SpaceIndex != lastSpace || HandleLayer) {
      lastSpace = arc.SpaceIndex;
      // The previous path is left open until here, since only the next arc shows whether it goes
      // on; the last one is closed after the loop.
      if (!first) os << "\" />";
      os << "<path id=\"" << NextId() << "\" " << "class=\"";
      if (!Facts().ModelSpacePass) os << "sLO_" << arc.SpaceIndex << " ";
      if (!arc.IsContinuous && arc.LinetypeScale == 1.0) os << XmlAttr(GetLineTypeClass(Facts().SolidLineTypes, arc.LinetypeName)) << " ";
      if (arc.LineWidth != 0) os << "nZW " << OutputWidthClass(arc, arc.IsNormalWidth);
      else os << "ZW";
      if (HandleLayer) {
        WriteHandleAttributes(arc, nullptr);
      } else {
        os << "\" ";
      }
      WriteDashAttribute(arc);
      os << "d=\"";
      lastWidth = arc.LineWidth;
    }
    first = false;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    PolarPoint(arc.Center.x, arc.Center.y, arc.Radius, arc.StartAngle, sx, sy);
    PolarPoint(arc.Center.x, arc.Center.y, arc.Radius, arc.EndAngle, ex, ey);
    // The large-arc flag: from 10 to 200 degrees is a sweep of 190, which gives 1; from 10 to 100
    // gives 0. The sweep flag written after it stays 0, which is counterclockwise on the screen.
    const int large = arc.EndAngle - arc.StartAngle > 180 ? 1 : 0;
    os << "M" << X(sx - minX) << "," << Y(maxY - sy) << "A " << arc.Radius << " " << arc.Radius << " 0 " << large
       << " 0 " << X(ex - minX) << " " << Y(maxY - ey);
  }
  os << "\" />\n";
  return 0;
}

// Points become circles, or short horizontal strokes of the minimum line width, each centred on
// its point and joined into paths of limited length.
int DRAWSVG::OutputPoints(PointList points) {
  if (points.empty()) return 0;
  if (FailureHook) FailureHook("OutputPoints");
  DocumentStream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  if (GetPointsAsCircles()) {
    for (const OdGePoint2d& p : points)
      os << "<circle id=\"" << NextId() << "\" " << "class=\"fdsPoints\" " << "cx=\"" << X(p.x - minX) << "\" cy=\""
         << Y(maxY - p.y) << "\" />\n";
    return 0;
  }
  const double s = GetMinLineWidth();
  os << "<path id=\"" << NextId() << "\" " << "class=\"fdsPoints\" d=\"";
  int counter = 0;
  double lx = 0, ly = 0;
  for (const OdGePoint2d& p : points) {
    const int before = counter++;
    // The first path takes 250 points. The 251st sets the counter to 0 and opens a new path, so
    // both it and the point after it pass the test below and are placed absolutely.
    if (before >= 250) {
      counter = 0;
      os << "\" />\n";
      os << "<path id=\"" << NextId() << "\" " << "class=\"fdsPoints\"  d=\"";
    }
    const double x = p.x, y = p.y;
    // A new path has no pen position to step from, so it must start with an absolute move.
    if (counter <= 1) {
      os << "M" << X(x - s / 2 - minX) << "," << Y(maxY - y) << "h" << s;
    } else {
      if (lx == x && ly == y) continue;
      // The step is measured from the end of the last stroke. With s = 1 and a point at (10, 5)
      // the pen stands at (10.5, 5); for (12, 7) dx is 1.5 and dy is -2, giving "m1,-2" and a
      // stroke from 11.5 to 12.5.
      const double dx = x - lx, dy = ly - y;
      if (dx < 100 && dy < 100) os << "m" << X(dx - s / 2) << "," << Y(dy);
      else os << "M" << X(x - s / 2 - minX) << "," << Y(maxY - y);
      os << "h" << s;
    }
    // Keeps the pen position after the "h" stroke, not the point itself; the relative moves depend
    // on it.
    lx = x + s / 2;
    ly = y;
  }
  os << "\" />\n";
  return 0;
}
