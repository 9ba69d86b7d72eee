// DRAWSVG: polylines and lines as path elements, with their classes, room and link nodes, handle
// attributes, compare marks and link wrappers.
#include <algorithm>
#include <cmath>

#include "svg/DRAWSVG.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"
#include "common/RunLimits.h"

namespace {

// Escapes plain ampersands and leaves those already written as &amp; as they were: both a&b and
// a&amp;b give a&amp;b.
std::string EscapeLinkText(const std::string& link) {
  std::string text = link;
  ReplaceAll(text, "&", "&amp;");
  ReplaceAll(text, "&amp;amp;", "&amp;");
  return text;
}

bool IsImageLink(const std::string& link) {
  const std::string extension = GetLowerExtension(link);
  return extension == ".jpg" || extension == ".png" || extension == ".gif";
}

}  // namespace

// Appends the shortest fitting path command for a step of (dx, dy) that ends at (x, y). Steps
// below 100 are written relative, longer ones as absolute positions. Drawing y points up and SVG y
// down, so a relative dy is negated and an absolute y is taken from maxY. With minX 50, a level
// step of 30 gives h 30, and one of 250 ending at x 300 gives H 250.
void DRAWSVG::AppendStep(std::string& out, double dx, double dy, double x, double y, double tolerance,
                         bool atMost) {
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  // atMost decides whether a difference exactly equal to the tolerance still counts as straight.
  // OutputPath passes true and OutputLines false.
  const bool horizontal = atMost ? std::fabs(dy) <= tolerance : std::fabs(dy) < tolerance;
  const bool vertical = atMost ? std::fabs(dx) <= tolerance : std::fabs(dx) < tolerance;
  if (horizontal) {
    if (std::fabs(dx) < 100)
      AppendCoordinate(out, 'h', dx);
    else
      AppendCoordinate(out, 'H', x - minX);
  } else if (vertical) {
    if (std::fabs(dy) < 100)
      AppendCoordinate(out, 'v', -dy);
    else
      AppendCoordinate(out, 'V', maxY - y);
  } else if (std::fabs(dx) < 100 && std::fabs(dy) < 100) {
    AppendCoordinates(out, 'l', dx, ',', -dy);
  } else {
    AppendCoordinates(out, 'L', x - minX, ',', maxY - y);
  }
}

void DRAWSVG::WriteStep(double dx, double dy, double x, double y, double tolerance, bool atMost) {
  std::string text;
  AppendStep(text, dx, dy, x, y, tolerance, atMost);
  FlushText(text);
}

std::string DRAWSVG::OutputWidthClass(const PathRecord& path, bool polyWidth) {
  double W;
  // Dotted line types get a fixed width of 0.2, whatever the line width of the path is.
  if (!path.IsContinuous && IsDotLinetype(path.LinetypeName)) W = 0.2;
  else W = GetOutputLineWidth(path.LineWidth, path.SpaceIndex, polyWidth);
  return GetLineWidthClass(W);
}

void DRAWSVG::WriteDashAttribute(const PathRecord& path) {
  // At scale 1 the path writers give a line type class instead, so the attribute is needed only
  // for other scales.
  if (path.IsContinuous || path.LinetypeScale == 1.0) return;
  std::string pattern;
  if (GetDashArray(path.LinetypeName, path.LinetypeScale, pattern) && !pattern.empty())
    *OutputStream << "stroke-dasharray=\"" << pattern << "\" ";
}

// Must be called while the class attribute is still open: it adds the last classes and writes the
// closing quote itself. A path with compare classes gets a compare attribute, and otherNode runs
// only for the others.
void DRAWSVG::WriteHandleAttributes(const PathRecord& path, const std::function<void()>& otherNode) {
  DocumentStream& os = *OutputStream;
  std::string compare;
  auto hit = Facts().CompareResults.find(path.Handle);
  if (hit != Facts().CompareResults.end()) {
    compare = GetCompareClasses(hit->second);
    os << " " << compare;
  }
  os << " pwjs_handles " << XmlAttr(path.EntityClass) << "\" pwjs:handle='" << XmlAttr(path.Handle) << "' ";
  if (!compare.empty()) {
    ReplaceAll(compare, "cmp", "");
    os << "pwjs:compare='" << compare << "' ";
  } else if (otherNode) {
    otherNode();
  }
  if (!path.BlockHandle.empty()) os << "pwjs:bhandle='" << XmlAttr(path.BlockHandle) << "' ";
  DumpHandleCSV(static_cast<long>(ElementCounter), path.Handle, path.BlockHandle, path.EntityClass);
}

// Opens the link element; the caller must write the closing tag. The link goes into the attributes
// as given, so it has to be escaped beforehand.
void DRAWSVG::WriteHyperlinkWrapper(const std::string& link, bool hyperimage, double boxMinY, double boxMaxX,
                                    double boxMaxY) {
  DocumentStream& os = *OutputStream;
  if (hyperimage) {
    const double maxY = DrawingExtents.maxPoint().y;
    // The preview is 200 high and goes under the box, or above it when the box starts below 200.
    // With maxY 1000, a box from 50 to 80 gives y 720, so the image ends at 920, the upper edge of
    // the box. A box from 400 to 450 gives y 600, its lower edge.
    const double y = boxMinY < 200 ? maxY - boxMaxY - 200 : maxY - boxMinY;
    os << "<a href=\"" << link << "\" target=\"_self\" class=\"hyperimage\">\n";
    os << "<image xlink:href=\"" << link << "\" width=\"200\" height=\"200\" x=\"" << boxMaxX << "\" y=\"" << y
       << "\" />\n";
  } else {
    os << "<a href=\"" << link << "\" target=\"_blank\">\n";
  }
}

// Writes the polylines as path elements, letting neighbours share an element as long as width,
// space, line type and the other conditions for a new element allow it. Returns true once at least
// one polyline has produced points, even if a later one fails.
bool DRAWSVG::OutputPath(const PolylineList& polylines, bool styled, bool handles) {
  if (polylines.empty()) return false;
  DocumentStream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  std::string currentHandle;
  double lastWidth = -1.0;
  int lastSpace = -1;
  OdString lastLinetype;
  int lastContour = 0;
  bool closed = true;  // no path element is open
  // Set after a room node, so that the next polyline does not join the element carrying that
  // node's attributes.
  bool forceNew = false;
  bool wrapperOpen = false;
  bool result = false;
  bool first = true;

  // May be called at any time, since it writes nothing when no element is open.
  auto closeElement = [&]() {
    if (!closed) os << "\" />\n";
    closed = true;
  };

  std::string pointText;
  // Writes the points of one polyline into the open path element.
  auto writePoints = [&](const PointList& p, int contour) {
    lastContour = contour;
    const double tol = Options().PathTolerance;
    std::size_t j = 1;
    while (j < p.size() && std::fabs(p[j].x - p[0].x) < tol && std::fabs(p[j].y - p[0].y) < tol) ++j;
    if (j >= p.size()) return;
    std::string& data = pointText;
    data.clear();
    AppendCoordinates(data, 'M', p[0].x - minX, ',', maxY - p[0].y);
    result = true;
    OdGePoint2d previous = p[0];
    const double coordinateTolerance = CoordinateTolerance;
    std::size_t i = j;
    while (i < p.size()) {
      const double dx = p[i].x - previous.x, dy = p[i].y - previous.y;
      // Equal steps in a row are joined: (0, 0), (10, 0), (20, 0), (30, 0), (30, 5) gives one
      // level step of 30 and then the rise of 5.
      std::size_t k = i;
      while (k + 1 < p.size() && std::fabs((p[k + 1].x - p[k].x) - dx) <= tol &&
             std::fabs((p[k + 1].y - p[k].y) - dy) <= tol)
        ++k;
      // A run that reaches the last point stops one point earlier, so the last point gets a step
      // of its own: 0, 10, 20 is written as 10 and 10.
      if (k == p.size() - 1 && k > i) k = p.size() - 2;
      const OdGePoint2d& end = p[k];
      const double sx = end.x - previous.x, sy = end.y - previous.y;
      // A step too small to write leaves previous where it was, so its length is contained in the
      // next step and small offsets are not lost.
      if (std::fabs(sx) > coordinateTolerance || std::fabs(sy) > coordinateTolerance) {
        AppendStep(data, sx, sy, end.x, end.y, coordinateTolerance, true);
        previous = end;
      }
      i = k + 1;
    }
    FlushText(data);
  };

  std::streamoff mark = 0;
  bool closedAtMark = true, wrapperAtMark = false;
  static const std::string kViewportClass("AcDbViewport");
  // The thinned points of the polyline being written, and the copy of a record whose link or line
  // type the writing changes (the others are read in place).
  PointList points;
  PolylineRecord altered;
  try {
    for (const PolylineRecord& record : polylines) {
      // Writing thins and turns the points; the records stay as they are.
      const bool alter = SuppressLineTypes || !record.Hyperlink.empty();
      if (alter) altered = record;
      // The reference follows altered when the record needs changes, so the later edits of altered
      // are seen through polyline. Records without a link are not copied unless line types are
      // suppressed.
      const PolylineRecord& polyline = alter ? altered : record;
      // Taken before anything of this polyline is written, together with the state of the element
      // and the wrapper. The error handling returns to exactly this point.
      mark = static_cast<std::streamoff>(os.tellp());
      closedAtMark = closed;
      wrapperAtMark = wrapperOpen;
      if (FailureHook) FailureHook("OutputPath");
      const bool firstOfVector = first;
      first = false;

      // Points closer than the SVG tolerance to the last kept point are left out.
      {
        const PointList& given = record.Points;
        points.clear();
        for (std::size_t i = 0; i < given.size(); ++i) {
          // The box grows by every given point, including those left out below and those of
          // polylines that are not drawn.
          if (RoomNodePending) AddBoxPoint(RoomNodeBox, given[i].x, given[i].y);
          // The distance is measured from the last kept point, so slow movement is not lost: with
          // a tolerance of 0.1 and x values 0, 0.06 and 0.12, only 0.06 is dropped.
          if (i > 0 && std::fabs(given[i].x - points.back().x) < Options().PathTolerance &&
              std::fabs(given[i].y - points.back().y) < Options().PathTolerance)
            continue;
          points.push_back(given[i]);
        }
      }
      if (points.size() < 2) continue;
      if (points.size() > 2 && !Options().StrokeAllShx) GetPolylineDirection(points);
      // A negative width means that the polyline is not drawn. Remembering it makes the next
      // visible polyline start a new element, as its width differs.
      if (polyline.LineWidth < 0) {
        lastWidth = polyline.LineWidth;
        continue;
      }

      std::string link;
      bool hyperimage = false;
      if (!polyline.Hyperlink.empty()) {
        bool accepted = true;
        link = LinkAttr(EscapeLinkText(polyline.Hyperlink), accepted);
        // With a refused link the polyline is still drawn, but as an unlinked one without a
        // wrapper.
        if (!accepted) altered.Hyperlink.clear();
      }
      const bool linked = !polyline.Hyperlink.empty();
      if (linked) {
        // The link element has to enclose the path element, so an open path must end before the
        // wrapper starts.
        closeElement();
        hyperimage = IsImageLink(link);
        Extents2d extents;
        altered.Points = points;
        // The box is worked out again from the thinned points before the wrapper is placed by it.
        altered.UpdateBox(extents);
        WriteHyperlinkWrapper(link, hyperimage, polyline.Box.MinY, polyline.Box.MaxX, polyline.Box.MaxY);
        wrapperOpen = true;
      }

      // Once switched on by a room or a compared entity, handles stays on for the rest of the
      // list.
      if (polyline.IsRoom || (!Facts().CompareResults.empty() && Facts().CompareResults.count(polyline.Handle.str())))
        handles = true;
      if (SuppressLineTypes) {
        // With both values changed, neither a line type class nor a dash attribute is written
        // further down.
        altered.LinetypeName = ContinuousLinetype;
        altered.IsContinuous = true;
      }

      // Outside the model space pass a viewport frame gets a plain element with no handle or node
      // attributes. It is closed at once, so the next polyline starts its own.
      if (EqualsNoCase(polyline.EntityClass, kViewportClass) && !Facts().ModelSpacePass) {
        closeElement();
        os << "<path id=\"" << NextId() << "\" " << "class=\"sLO_" << polyline.SpaceIndex << " AcDbViewport nZW\" d=\"";
        closed = false;
        writePoints(points, polyline.OutlineMode);
        closeElement();
        if (wrapperOpen) {
          os << "</a>\n";
          wrapperOpen = false;
        }
        continue;
      }

      std::string roomId = polyline.LinkId;
      // Attributes belong to a whole element, so a polyline with a handle, room, area or link of
      // its own cannot share one. For OutlineMode, 1 starts an element, and so does 0 after a
      // contour of another mode; other values may join the open path. Modes 1, 2, 2, 0 thus give
      // two elements if nothing else differs.
      const bool newElement = (handles && !EqualsNoCase(currentHandle, polyline.Handle)) || polyline.IsRoom ||
                              polyline.LineWidth != lastWidth || polyline.SpaceIndex != lastSpace ||
                              polyline.LinetypeName != lastLinetype || firstOfVector || !roomId.empty() || forceNew ||
                              polyline.Area > 0 || polyline.OutlineMode == 1 ||
                              (polyline.OutlineMode == 0 && lastContour != 0) || points.size() > 999 || linked ||
                              closed;
      if (newElement) {
        lastSpace = polyline.SpaceIndex;
        forceNew = false;
        currentHandle = polyline.Handle;
        closeElement();
        closed = false;
        os << "<path id=\"" << NextId() << "\" ";
        if (!Facts().RoomIdMap.empty()) {
          auto mapped = Facts().RoomIdMap.find(polyline.Handle);
          // An id found for the handle takes precedence over the LinkId of the polyline.
          if (mapped != Facts().RoomIdMap.end()) roomId = mapped->second;
        }
        std::string compare;
        // Empty for continuous lines and for scales other than 1; the latter get their pattern
        // from WriteDashAttribute.
        const std::string ltClass =
            (!polyline.IsContinuous && polyline.LinetypeScale == 1.0) ? GetLineTypeClass(Facts().SolidLineTypes, polyline.LinetypeName) : "";
        if (!roomId.empty()) {
          os << "class=\"";
          if (!Facts().ModelSpacePass) os << "sLO_" << polyline.SpaceIndex << " ";
          if (polyline.IsTextGeometry) os << "STxt ";
          if (linked && !hyperimage) os << "hyperlink ";
          if ((!polyline.IsContinuous && polyline.LinetypeScale == 1.0) || polyline.LineWidth == 0) {
            if (!ltClass.empty()) os << " " << XmlAttr(ltClass);
            if (styled) {
              if (polyline.LineWidth == 0) os << " ZW";
              else os << (ltClass.empty() ? "" : " ") << "nZW " << OutputWidthClass(polyline, polyline.IsNormalWidth);
            }
          }
          std::string idText, nameText;
          FixRoomId(roomId, idText, nameText, false);
          os << " pwjs_nodes  pwjs_" << XmlAttr(nameText) << "\" ";
          os << "pwjs:node='NODE_" << Postfix() << ++NodeCounter << "' pwjs:roomName='";
          // A pending name serves one node only and is cleared, so the next node uses the name
          // from its own id.
          if (!PendingRoomName.empty()) {
            os << XmlAttr(PendingRoomName);
            PendingRoomName.clear();
          } else {
            os << XmlAttr(nameText);
          }
          os << "' pwjs:roomId='" << XmlAttr(idText) << "' ";
          if (!polyline.BlockHandle.empty()) os << "pwjs:bhandle='" << XmlAttr(polyline.BlockHandle) << "' ";
          // A transparent fill, unlike none, lets the inside of the shape receive pointer events.
          os << "fill=\"transparent\" ";
          WriteDashAttribute(polyline);
          forceNew = true;
        } else {
          os << "class=\"";
          if (!Facts().ModelSpacePass) os << "sLO_" << polyline.SpaceIndex << " ";
          if (polyline.IsTextGeometry) os << "STxt ";
          if (linked) os << "hyperlink";
          if (polyline.IsRoom) os << " sHB";
          if (styled) {
            if (polyline.LineWidth == 0) os << " ZW";
            else os << " nZW " << OutputWidthClass(polyline, polyline.IsNormalWidth);
          }
          auto hit = Facts().CompareResults.find(currentHandle);
          if (hit != Facts().CompareResults.end()) {
            CompareFlags flags;
            ClearCompareFlags(flags);
            flags = hit->second;
            compare = GetCompareClasses(flags);
            os << " " << compare;
          }
          if (!ltClass.empty()) os << " " << XmlAttr(ltClass);
          // True while the last attribute written still lacks its closing quote. That is the class
          // attribute of a plain path, or pwjs:handle when no block handle follows; the other
          // branches write the quote themselves.
          bool attributeOpen = true;
          if (handles) {
            os << " ";
            if (linked) os << "hyperlink ";
            // With HandleLayer set, the element carries only its handle and no node number or room
            // attributes.
            if (!HandleLayer) os << "pwjs_nodes ";
            os << "pwjs_handles " << XmlAttr(polyline.EntityClass) << "\"";
            if (!HandleLayer) {
              os << " pwjs:node='NODE_" << Postfix() << ++NodeCounter << "' ";
              os << " pwjs:roomName=\"" << XmlAttr(polyline.Handle) << "\" pwjs:roomId=\"" << XmlAttr(polyline.Handle)
                 << "\"";
            }
            os << " pwjs:handle=\"" << XmlAttr(polyline.Handle);
            if (!polyline.BlockHandle.empty()) {
              os << "\" ";
              os << "pwjs:bhandle='" << XmlAttr(polyline.BlockHandle) << "' ";
              attributeOpen = false;
            }
            DumpHandleCSV(static_cast<long>(ElementCounter), polyline.Handle, polyline.BlockHandle,
                          polyline.EntityClass);
          } else if (linked) {
            os << " pwjs_nodes\" ";
            os << "pwjs:node=\"NODE_" << Postfix() << ++NodeCounter << "\" pwjs:roomName=\"" << link
               << "\" pwjs:roomId=\"" << XmlAttr(polyline.Handle) << "\" " << "pwjs:href=\"" << link
               << "\" fill=\"transparent\" ";
            attributeOpen = false;
          }
          if (attributeOpen) os << "\" ";
          WriteDashAttribute(polyline);
        }
        // The area describes a single contour, which is why an area above 0 forces a new element
        // above.
        if (GetListArea() && ((polyline.Area > 0 && handles) || !roomId.empty())) {
          os.precision(10);
          os << "pwjs:area=\"" << polyline.Area << "\" ";
        }
        if (!compare.empty()) {
          std::string plain = compare;
          ReplaceAll(plain, "cmp", "");
          os << "pwjs:compare='" << plain << "' ";
        }
        lastLinetype = polyline.LinetypeName;
        os << "d=\"";
        lastWidth = polyline.LineWidth;
      }
      writePoints(points, polyline.OutlineMode);
      // A linked polyline never shares its element, so the path and its wrapper end here.
      if (linked) {
        closeElement();
        os << "</a>\n";
        wrapperOpen = false;
      }
    }
    closeElement();
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in OutputPath");
    // The polyline being written is dropped; what was open before it is closed.
    TruncateStream(mark);
    // The text is back at the mark, so the flags must be too. If this polyline had closed an
    // earlier element, that closing is cut off with the rest and has to be written again. The
    // polylines after the failed one are not written.
    closed = closedAtMark;
    closeElement();
    if (wrapperAtMark) os << "</a>\n";
  }
  return result;
}

// Writes lines as path elements, many to an element while width, line type and space stay the
// same. The path data is gathered in LineDataText, so it must be flushed before anything goes
// straight to the stream. The result is 0 in every case.
int DRAWSVG::OutputLines(const LineList& records, bool styled) {
  if (records.empty()) return 0;
  // With line types suppressed every line is written as a continuous one (of the line type
  // CONTINUOUS).
  const bool suppressed = SuppressLineTypes;
  DocumentStream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  double lastWidth = -1.0;
  // The line type of the element being written, pointed to where the records keep it.
  const OdString noLinetype;
  const OdString* lastLinetype = &noLinetype;
  int lastSpace = -1;
  OdGePoint2d lastEnd(0, 0);
  bool closed = true;
  // A starting value meant to differ from real links, so that the first linked line opens a
  // wrapper.
  std::string lastLink = "---";
  bool previousHadLink = false;
  bool wrapperOpen = false;
  bool first = true;
  // The path data of the lines is gathered here and handed to the document before anything else
  // is written to it.
  std::string& data = LineDataText;
  data.clear();
  // The text is flushed once it reaches kTextPiece; the extra 256 leave room for the line that
  // passes that limit.
  data.reserve(kTextPiece + 256);
  auto closeElement = [&]() {
    // The gathered data belongs inside the d attribute, so it has to go out before the closing
    // quote.
    FlushText(data);
    if (!closed) os << "\" />\n";
    closed = true;
  };
  const double tolerance = CoordinateTolerance;
  for (const LineRecord& line : records) {
    const bool continuous = suppressed || line.IsContinuous;
    const OdString& linetype = suppressed ? ContinuousLinetype.get() : line.LinetypeName.get();
    if (data.size() >= kTextPiece) FlushText(data);
    if (FailureHook) FailureHook("OutputLines");
    if (RoomNodePending) {
      AddBoxPoint(RoomNodeBox, line.Start.x, line.Start.y);
      AddBoxPoint(RoomNodeBox, line.End.x, line.End.y);
    }
    const double dx = line.End.x - line.Start.x, dy = line.End.y - line.Start.y;
    // A line without length is dropped before any state changes, so the next line is still
    // compared with the last one written. Its points have already counted for the room box.
    if (std::fabs(dx) < tolerance && std::fabs(dy) < tolerance) continue;

    std::string link;
    if (!line.Hyperlink.empty()) {
      bool accepted = true;
      link = LinkAttr(EscapeLinkText(line.Hyperlink), accepted);
    }
    const bool hasLink = !link.empty();
    bool newElement = false;
    // previousHadLink is needed because the line after a linked one must close the wrapper even if
    // its style is the same. HandleLayer brings every line here, so that each can carry its own
    // handle.
    const bool consider = line.LineWidth != lastWidth || linetype != *lastLinetype ||
                          line.SpaceIndex != lastSpace || first || hasLink || previousHadLink || HandleLayer;
    if (consider) {
      FlushText(data);
      bool continuing = false;
      // For the links A, A, B, none: the first A opens a wrapper and a path, the second continues
      // in that path, B closes both and opens new ones, and the last line closes them and starts a
      // path without a link.
      if (previousHadLink) {
        if (!EqualsNoCase(link, lastLink)) {
          if (wrapperOpen) {
            closeElement();
            os << "</a>\n";
            wrapperOpen = false;
          }
          // Clearing the link lets a later line with the same link open a wrapper again.
          lastLink.clear();
        } else if (hasLink) {
          continuing = true;
        }
      }
      if (hasLink && !EqualsNoCase(link, lastLink)) {
        closeElement();
        lastLink = link;
        WriteHyperlinkWrapper(link, IsImageLink(link), std::min(line.Start.y, line.End.y),
                              std::max(line.Start.x, line.End.x), std::max(line.Start.y, line.End.y));
        wrapperOpen = true;
      }
      lastSpace = line.SpaceIndex;
      if (!continuing) {
        closeElement();
        newElement = true;
        std::string display = link;
        // The link is already escaped, hence &amp; in the pattern. The name shown for
        // plan.dwf?doctype=eplot&amp;section=A1 is plan.dwfA1.
        ReplaceAll(display, "?doctype=eplot&amp;section=", "");
        ReplaceAll(display, "\\=", "=");
        // Writes whole attributes, so the class attribute must be closed before it is called. Both
        // branches below see to that.
        auto linkNode = [&](const std::string& roomName) {
          os << "pwjs:node=\"NODE_" << Postfix() << ++NodeCounter << "\" pwjs:roomName=\"" << roomName
             << "\" pwjs:roomId=\"" << XmlAttr(line.Handle) << "\" " << "pwjs:href=\"" << link
             << "\" fill=\"transparent\" ";
        };
        os << "<path id=\"" << NextId() << "\" ";
        closed = false;
        os << "class=\"";
        if (hasLink) os << "hyperlink pwjs_nodes ";
        if (!Facts().ModelSpacePass) os << "sLO_" << line.SpaceIndex << " ";
        if (!continuous && line.LinetypeScale == 1.0) os << XmlAttr(GetLineTypeClass(Facts().SolidLineTypes, linetype)) << " ";
        if (line.IsTextGeometry) os << "STxt ";
        if (styled) {
          if (line.LineWidth == 0) os << "ZW";
          else os << "nZW " << (continuous ? GetLineWidthClass(GetOutputLineWidth(line.LineWidth, line.SpaceIndex, false)) : OutputWidthClass(line, false));
        }
        if (HandleLayer) {
          // WriteHandleAttributes closes the class attribute and then calls back for the link
          // node, but only for a line without compare classes.
          WriteHandleAttributes(line, [&]() {
            if (!hasLink) return;
            std::string roomName;
            if (!PendingRoomName.empty()) {
              roomName = XmlAttr(PendingRoomName);
              PendingRoomName.clear();
            } else {
              roomName = display;
            }
            linkNode(roomName);
          });
        } else {
          os << "\" ";
          if (hasLink) linkNode(display);
        }
        // The record itself is not changed when line types are suppressed, so this check is what
        // keeps the dashes out in that case.
        if (!continuous) WriteDashAttribute(line);
        lastWidth = line.LineWidth;
        lastLinetype = &linetype;
        os << "d=\"";
      }
    }
    previousHadLink = hasLink;
    first = false;
    // A line starting where the last one ended needs no move: (0, 0) to (10, 0) and (10, 0) to
    // (10, 5) become one M, h 10 and v -5. A new element needs its M in any case, which also makes
    // the starting value of lastEnd harmless.
    if (std::fabs(line.Start.x - lastEnd.x) > tolerance || std::fabs(line.Start.y - lastEnd.y) > tolerance ||
        newElement) {
      AppendCoordinates(data, 'M', line.Start.x - minX, ',', maxY - line.Start.y);
    }
    lastEnd = line.End;
    AppendStep(data, dx, dy, line.End.x, line.End.y, tolerance, false);
  }
  // Flushes the remaining data and ends the last path, which must happen before the wrapper around
  // it is closed.
  closeElement();
  if (wrapperOpen) os << "</a>\n";
  return 0;
}
