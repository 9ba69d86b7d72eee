// DRAWSVG: the thumbnail layer and the HTML page around an SVG document. Neither is part of a
// conversion; both are offered to the program's other callers.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "svg/DRAWSVG.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"
#include "common/RunLimits.h"

namespace {

// Writes a simplified copy of the drawing as one extra layer marked OFF, and an HTML page that
// shows the SVG document with a checkbox per layer. OutputThumbnail walks the colour groups twice
// through ForEachColorGroup, which takes the top-level layers first and then the layers inside
// groups; the first walk gathers fills into one path, the second outlines and lines into another.
// WriteHtmlWrapper builds both the script's layer array and the checkbox rows from SvgLayerNames,
// which must be filled before the call. It reports a failed write through OutputFailed.
template <class Visit>
void ForEachColorGroup(ViewRecord& view, std::list<LayerRecord>& layers, Visit&& visit) {
  for (LayerRecord& layer : layers)
    for (ColorGroupRecord& g : layer.ColorGroups) visit(g);
  for (GroupRecord& group : view.Groups)
    for (LayerRecord& layer : group.Layers)
      for (ColorGroupRecord& g : layer.ColorGroups) visit(g);
}

// A layer id for a JavaScript string inside an HTML script: quotes, backslashes and "<" escaped.
std::string ScriptString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '<') {
      out += "\\u003C";
    } else if (c == '>') {
      out += "\\u003E";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int DRAWSVG::OutputThumbnail(ViewRecord& view, std::list<LayerRecord>& layers) {
  DocumentStream& os = *OutputStream;
  // T is a share of the longer page side and the shortest step the outline pass draws: a page of
  // 800 by 600 with a factor of 0.005 gives 4. The fill pass thins by CoordinateTolerance instead.
  const double T = static_cast<double>(std::max(GetPageWidth(), GetPageHeight())) * GetThumbnailLineWeightFactor();
  ThumbnailStrokeWidth = T;
  const double tolerance = CoordinateTolerance;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  const std::string P = Postfix();
  os << "<g id=\"layer_" << P << "pwjs_Thumb\" class=\"layer_" << P
     << "pwjs_Thumb\"  pwjs:layerName=\"pwjs_Thumb\" pwjs:status=\"OFF\">\n";

  // Fills: one black path at 70 % opacity.
  os << "<g fill=\"black\"  opacity=\"0.7\" stroke-width=\"0\">\n";
  bool opened = false;
  ForEachColorGroup(view, layers, [&](ColorGroupRecord& g) {
    try {
      for (const PolylineRecord& fill : g.Fills) {
        const PointList& p = fill.Points;
        if (p.size() < 2) continue;
        double x0 = p[0].x, x1 = x0, y0 = p[0].y, y1 = y0;
        for (const OdGePoint2d& q : p) {
          x0 = std::min(x0, q.x);
          x1 = std::max(x1, q.x);
          y0 = std::min(y0, q.y);
          y1 = std::max(y1, q.y);
        }
        if (!(x1 - x0 > tolerance || y1 - y0 > tolerance)) continue;
        // The path element starts with the first outline that passes the size test, so a drawing
        // without such fills gets no empty path.
        if (!opened) {
          os << "<path d=\"";
          opened = true;
        }
        os << "M" << X(p[0].x - minX) << "," << Y(maxY - p[0].y);
        OdGePoint2d previous = p[0];
        for (std::size_t i = 1; i < p.size(); ++i) {
          // Distances run from the last point written, so small steps add up: with a tolerance of
          // 0.1 and x values 0, 0.06 and 0.12, the second is skipped and the third is written as a
          // step of 0.12.
          const double dx = p[i].x - previous.x, dy = p[i].y - previous.y;
          if (!(std::fabs(dx) > tolerance || std::fabs(dy) > tolerance)) continue;
          WriteStep(dx, dy, p[i].x, p[i].y, tolerance, true);
          previous = p[i];
        }
      }
    } catch (...) {
      RethrowRunFailure();
      PrintMessage("Error in OutputFill");
    }
  });
  // Z closes the last subpath only; the earlier ones do without it because SVG fills an open
  // subpath as if it were closed.
  if (opened) os << " Z \" />\n";
  os << "</g>\n";

  // Outlines and lines: one thin black path.
  os << "<g fill=\"none\" stroke=\"black\" stroke-width=\"" << 0.1 * GetLineWidthScale() << "\">\n";
  opened = false;
  auto open = [&]() {
    if (!opened) {
      os << "<path d=\"";
      opened = true;
    }
  };
  ForEachColorGroup(view, layers, [&](ColorGroupRecord& g) {
    try {
      for (const PolylineRecord& polyline : g.Polylines) {
        const PointList& p = polyline.Points;
        if (p.size() < 2) continue;
        bool run = false;
        OdGePoint2d previous = p[0];
        for (std::size_t i = 1; i < p.size(); ++i) {
          // Here a step is measured from its direct neighbour, and a short one breaks the run, so
          // the next long step needs its own M. With T at 2 and x values 0, 5, 6 and 12, the pass
          // draws 0 to 5, leaves out 5 to 6 and starts again at 6.
          const double dx = p[i].x - previous.x, dy = p[i].y - previous.y;
          if (std::fabs(dx) > T || std::fabs(dy) > T) {
            open();
            if (!run) os << "M" << X(previous.x - minX) << "," << Y(maxY - previous.y);
            WriteStep(dx, dy, p[i].x, p[i].y, tolerance, true);
            run = true;
          } else {
            run = false;
          }
          previous = p[i];
        }
      }
    } catch (...) {
      RethrowRunFailure();
      PrintMessage("Error in OutputThumbPath");
    }
    for (const LineRecord& line : g.Lines) {
      // Line ends are multiplied by IntakeScale before the length test and the shift by the
      // extents; polyline and fill points are used as stored.
      const double sx = line.Start.x * IntakeScale, sy = line.Start.y * IntakeScale;
      const double ex = line.End.x * IntakeScale, ey = line.End.y * IntakeScale;
      if (!(std::fabs(ex - sx) > T || std::fabs(ey - sy) > T)) continue;
      open();
      os << "M" << X(sx - minX) << "," << Y(maxY - sy);
      WriteStep(ex - sx, ey - sy, ex, ey, tolerance, true);
    }
  });
  if (opened) os << "\" />\n";
  os << "</g>\n";
  os << "</g>\n";
  return 0;
}

void DRAWSVG::WriteHtmlWrapper() {
  OdString name = OutputFileName;
  const int slash = std::max(name.reverseFind(L'/'), name.reverseFind(L'\\'));
  const int dot = name.reverseFind(L'.');
  // The dot counts only behind the last separator and not as the first character of the file name.
  // "plan.svg" gives "plan.htm", while "v1.2/plan" keeps its folder and gives "v1.2/plan.htm".
  if (dot > slash + 1) name = name.left(dot);
  const std::string fileName = DecodeToUtf8(name + L".htm");
  std::ofstream out(fileName, std::ios::out | std::ios::trunc);
  if (!out) {
    CriticalError("Error writing", fileName);
    OutputFailed = true;
    return;
  }
  std::vector<std::string> ids;
  // Layerclick looks these ids up in the SVG document, so they must be built the same way as the
  // ids of the layer groups there.
  for (const OdString& layer : SvgLayerNames)
    ids.push_back("layer_" + Postfix() + ToAsciiString(layer, OdString(L"&#x"), OdString(L";")));

  const std::string base = OdStringToUtf8(OutputFileBase);
  out << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
  out << "<HTML>\n";
  out << " <head>\n";
  out << "  <title>" << XmlText(base) << "</title>\n";
  out << " </head>\n";
  out << " <body onload=\"init()\">\n";
  out << "  <script>\n";
  out << "   <!--\n";
  out << "var layers = new Array(\n";
  for (const std::string& id : ids) out << "\"" << ScriptString(id) << "\",\n";
  out << "\"All Off\",\n";
  out << "\"All On\");\n";
  out << "function init() {\n";
  out << "  var boxes = document.forms[\"layer_form\"].elements;\n";
  out << "  for (var i = 0; i < boxes.length; i++) boxes[i].checked = true;\n";
  // The boxes stand in the order of the array, whose last two entries are "All Off" and "All On".
  // With three layers the length is 5, and index 3 is "All Off".
  out << "  boxes[layers.length - 2].checked = false;\n";
  out << "}\n";
  out << "function Layerclick(button) {\n";
  out << "  var page = document.getElementById(\"SVGPage\");\n";
  out << "  var svg = page ? page.getSVGDocument() : null;\n";
  out << "  if (!svg) return;\n";
  out << "  var boxes = document.forms[\"layer_form\"].elements;\n";
  out << "  if (button == \"on\" || button == \"off\") {\n";
  out << "    var show = button == \"on\";\n";
  out << "    for (var i = 0; i < boxes.length; i++) boxes[i].checked = show;\n";
  out << "    for (var k = 0; k < layers.length; k++) {\n";
  out << "      var element = svg.getElementById(layers[k]);\n";
  out << "      if (element) element.style.visibility = show ? \"visible\" : \"hidden\";\n";
  out << "    }\n";
  out << "    boxes[layers.length - 2].checked = !show;\n";
  out << "    return;\n";
  out << "  }\n";
  out << "  var layer = svg.getElementById(button);\n";
  out << "  if (layer) layer.style.visibility = boxes[button].checked ? \"visible\" : \"hidden\";\n";
  out << "}\n";
  out << "-->\n";
  out << "  </script>\n";
  out << "  <table>\n";
  out << "   <td>\n";
  out << "    <form name=\"layer_form\">\n";
  out << "     <table name=\"layers\" style=\"font-size:10\">\n";
  for (const std::string& id : ids) {
    const std::string attribute = XmlAttrKeepReferences(id);
    out << "     <tr>\n";
    out << "       <td>\n";
    // The id is a JavaScript string inside an attribute, so it is escaped for the script first and
    // for the attribute second; the browser undoes the two in reverse order.
    out << "        <input name=\"" << attribute << "\" onclick=\"Layerclick(&quot;" << XmlEscapeAttr(ScriptString(id))
        << "&quot;)\" type=\"checkbox\">" << attribute << "</input>\n";
    out << "       </td>\n";
    out << "      </tr>\n";
  }
  out << "       <tr>\n";
  out << "       <td>\n";
  out << "        <input name=\"All Off\" onclick=\"Layerclick(&quot;off&quot;)\" type=\"checkbox\">All Off</input>\n";
  out << "       </td>\n";
  out << "      </tr>\n";
  out << "      <tr>\n";
  out << "       <td>\n";
  out << "        <input name=\"All On\" onclick=\"Layerclick(&quot;on&quot;)\" type=\"checkbox\">All On</input>\n";
  out << "       </td>\n";
  out << "      </tr>\n";
  out << "    </table>\n";
  out << "   </form>\n";
  out << "   </td>\n";
  out << "   <td>\n";
  out << "    <object height=\"600\" id=\"SVGPage\" type=\"image/svg+xml\" width=\"900\" data=\"" << XmlAttr(base)
      << ".svg\"/>\n";
  out << "    </object>\n";
  out << "   </td>\n";
  out << "  </table>\n";
  out << " </body>\n";
  out << "</HTML>\n";
  // Closing flushes the buffered text, so a full disk may show only now; the test has to come
  // after it.
  out.close();
  if (out.fail()) {
    CriticalError("Error writing", fileName);
    OutputFailed = true;
  }
}
