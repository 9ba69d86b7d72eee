// DRAWSVG: filled areas, and the point thinning that the fill and path writers share.
#include <cmath>

#include "svg/DRAWSVG.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"
#include "common/RunLimits.h"

// Writes outlines as filled SVG paths, after thinning out points that lie on a straight run.
// OutputFill works on a copy of each record and lets GetPolylineDirection collapse such points
// into duplicates, which its own distance test then skips. Consecutive outlines share one path
// element until a handle layer or an accepted link calls for separate ones. GetPolylineDirection
// also sets CoordinateTolerance, which OutputThumbnail reads later.
int DRAWSVG::GetPolylineDirection(PointList& points) {
  CoordinateTolerance = std::min(Options().PathTolerance, 0.1);
  const double tolerance = CoordinateTolerance;
  const int n = static_cast<int>(points.size());
  int result = n;
  bool haveDirection = false;
  double direction = 0;
  for (int k = 2; k <= n - 1; ++k) {
    const double dx = points[static_cast<std::size_t>(k)].x - points[static_cast<std::size_t>(k - 1)].x;
    const double dy = points[static_cast<std::size_t>(k)].y - points[static_cast<std::size_t>(k - 1)].y;
    // A step too short to have a reliable direction is passed over, and the direction of the last
    // longer step stays in force.
    if (!(std::fabs(dx) > tolerance || std::fabs(dy) > tolerance)) continue;
    const double d = std::atan2(dy, dx);
    if (!haveDirection) {
      direction = d;
      haveDirection = true;
      continue;
    }
    const double difference = std::fabs(d - direction);
    // Angles from atan2 jump at half a turn: 3.14 and -3.14 differ by 6.28 although they point
    // nearly the same way. The second test catches this, as 6.28 is within 0.004 of a full turn.
    if (difference < 0.004 || std::fabs(difference - 6.283185) <= 0.004) {
      // The middle point of a straight run becomes a copy of the one before it, so the vector
      // keeps its size and only the returned count drops. For (0,0), (0,5), (5,5), (10,5), the
      // third point becomes (0,5) and the result is 3.
      points[static_cast<std::size_t>(k - 1)] = points[static_cast<std::size_t>(k - 2)];
      --result;
    }
    direction = d;
  }
  return result;
}

bool DRAWSVG::OutputFill(const PolylineList& fills) {
  DocumentStream& os = *OutputStream;
  bool result = false;
  bool open = false;
  bool startNew = true;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  for (const PolylineRecord& record : fills) {
    // Writing turns the outline's points; the records stay as they are.
    PolylineRecord q = record;
    // Each outline is written whole or not at all: a failure cuts the document back to where
    // the outline began and closes the path element that was open then.
    const std::streamoff mark = static_cast<std::streamoff>(os.tellp());
    const bool openAtMark = open;
    try {
      if (FailureHook) FailureHook("OutputFill");
      if (q.Points.size() < 2) continue;
      GetPolylineDirection(q.Points);
      const PointList& p = q.Points;
      if (p.size() == 3 && TriangleArea(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y) < 0.01) continue;
      // Four points are split into the triangles 0-1-2 and 0-2-3, and both must be thin. If the
      // last point repeats the first, the second triangle is empty and the first one decides.
      if (p.size() == 4 && TriangleArea(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y) < 0.01 &&
          TriangleArea(p[0].x, p[0].y, p[2].x, p[2].y, p[3].x, p[3].y) < 0.01)
        continue;

      bool linked = false;
      std::string link;
      if (!q.Hyperlink.empty()) {
        std::string text = q.Hyperlink;
        ReplaceAll(text, "&", "&amp;");
        // Undoes the double escaping that the line above gives to text already escaped: "a&b" and
        // "a&amp;b" both end as "a&amp;b".
        ReplaceAll(text, "&amp;amp;", "&amp;");
        bool accepted = true;
        link = LinkAttr(text, accepted);
        linked = accepted;
      }
      // A link needs its own path because the anchor must wrap just this outline, and a handle
      // layer needs one because the handle is an attribute of the path.
      if (startNew || HandleLayer || linked) {
        if (open) {
          os << " Z \"/>\n";
          open = false;
        }
        if (linked) {
          os << "<a href = \"" << link << "\" ";
          if (Options().ColorsAsClasses) os << "class=\"ZW noStroke fRGB_" << WriterColorIndex << "\" > ";
          else os << " stroke=\"none\" fill=\"" << XmlAttr(WriterColorText) << "\" >\n";
        }
        os << "<path id=\"" << NextId() << "\" ";
        if (HandleLayer) {
          if (Facts().ModelSpacePass) os << "class=\"ZW ";
          else os << "class=\"ZW sLO_" << q.SpaceIndex << " ";
          os << "pwjs_handles " << XmlAttr(q.EntityClass);
          std::string compare;
          auto hit = Facts().CompareResults.find(q.Handle);
          if (hit != Facts().CompareResults.end()) {
            compare = GetCompareClasses(hit->second);
            os << " " << compare;
          }
          os << "\" pwjs:handle='" << XmlAttr(q.Handle) << "' ";
          if (!compare.empty()) {
            std::string plain = compare;
            ReplaceAll(plain, "cmp", "");
            os << "pwjs:compare='" << plain << "' ";
          }
          if (!q.BlockHandle.empty()) os << "pwjs:bhandle='" << XmlAttr(q.BlockHandle) << "' ";
          DumpHandleCSV(static_cast<long>(ElementCounter), q.Handle, q.BlockHandle, q.EntityClass);
        } else if (!Facts().ModelSpacePass) {
          os << "class=\"ZW sLO_" << q.SpaceIndex << "\" ";
        }
        if (EqualsNoCase(q.EntityClass, std::string("AcDbWipeout"))) {
          os << "opacity=\"1.\" ";
        } else {
          // The opacity the model stored for the outline (1 for solid hatches, else the option's).
          double opacity = q.FillOpacity;
          // Written as a negation so that NaN falls back to 0.5 along with negative values.
          if (!(opacity >= 0)) opacity = 0.5;
          if (opacity > 1) opacity = 1;
          os.precision(2);
          os << "opacity=\"" << opacity << "\" ";
        }
        os << "d=\"";
        startNew = false;
        open = true;
      }
      os << "M" << X(p[0].x - minX) << "," << Y(maxY - p[0].y);
      result = true;
      OdGePoint2d reference = p[0];
      for (std::size_t i = 1; i < p.size(); ++i) {
        const double x = p[i].x, y = p[i].y;
        const double dx = x - reference.x, dy = y - reference.y;
        // Measured from the last point written, which also drops the duplicates left by
        // GetPolylineDirection.
        if (!(std::fabs(dx) > 0.01 || std::fabs(dy) > 0.01)) continue;
        WriteStep(dx, dy, x, y, 0.01, false);
        reference = p[i];
      }
      if (linked) {
        os << " Z \"/>\n</a>\n";
        open = false;
        startNew = true;
      }
    } catch (...) {
      RethrowRunFailure();
      PrintMessage("Error in OutputFill");
      TruncateStream(mark);
      // The flag from the mark is used, not the current one: an outline that had already closed
      // the shared path loses that end tag in the cut, so it is written again here.
      if (openAtMark) os << " Z \"/>\n";
      return result;
    }
  }
  if (open) os << " Z \"/>\n";
  return result;
}
