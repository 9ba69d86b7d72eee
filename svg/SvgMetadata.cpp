// DRAWSVG: the metadata texts of the coordinate systems, the pages of a one-file document and
// the older layer-table text.
#include <cmath>

#include "svg/DRAWSVG.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"
#include "common/RunLimits.h"

namespace {

// A number of the JSON texts: non-finite values would make the text unreadable.
double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

// Writes the JSON texts worldUnits and drawingCoordinates, and geoLocation when HasGeoData is set.
// With page 1 or above the ids carry the page number and the JSON sits inside an XML comment; with
// a lower page the JSON is the plain content of the text element. The caller needs OutputStream,
// ViewScale and OutputExtents set for the view being described.
void DRAWSVG::OutputWorldUnits(double minX, double minY, double maxX, double maxY, const std::string& suffix,
                               int page) {
  DocumentStream& os = *OutputStream;
  const bool pageForm = page >= 1;
  // For page 3 the id becomes planwright_page3_worldUnits followed by the suffix. The opening
  // brace of the JSON is left to the code after the call, while the closing brace comes from
  // close().
  auto open = [&](const char* name) {
    if (pageForm) os << "<text id=\"planwright_page" << page << "_" << name << suffix << "\">\n<!--\n";
    else os << "<text id=\"planwright_" << name << suffix << "\">\n";
  };
  // Writes the last brace of the object, so the member written just before each call must end
  // without a comma.
  auto close = [&]() { os << (pageForm ? "}\n-->\n</text>\n" : "}\n</text>\n"); };

  open("worldUnits");
  // The smaller value of each pair is taken, so the origin is the lower left corner even when the
  // corners arrive swapped. A page box, when set, replaces both values.
  double gx = std::min(minX, maxX), gy = std::min(minY, maxY);
  if (PageBoxSet) {
    gx = PageBox.MinX;
    gy = PageBox.MinY;
  }
  // Fixed notation keeps exponents out of the numbers. It stays set on the stream, and from here
  // on the precision counts digits after the decimal point.
  os << std::fixed;
  os << "{ \"globalOrigin\": { \"x\": " << Finite(gx) << ", \"y\" : " << Finite(gy) << "}, \n";
  // JSON escaping comes first because the XML text is the outer layer: a reader undoes the XML
  // part, then parses the JSON.
  os << "\t\t\t\t\t\t\"units\": \"" << XmlText(JsonEscape(GetUnitsText())) << "\",\n";
  os << "\t\t\t\t\t\t\"measurementType\": \"" << GetMeasurementName() << "\",\n";
  os << "\t\t\t\t\t\t\"lengthType\": \"" << GetLinearUnitsFormatName() << "\",\n";
  os << "\t\t\t\t\t\t\"lengthPrecision\": " << GetLinearPrecision() << ",\n";
  os << "\t\t\t\t\t\t\"blockUnitsFormat\": \"" << XmlText(JsonEscape(GetBlockUnitsFormat())) << "\",\n";
  os.precision(15);
  // The two scales are reciprocals: a ViewScale of 4 gives 0.25 here and 4 below. A ViewScale of 0
  // gives infinity, which Finite turns into 0.
  os << "\t\t\t\t\t\t\"svgToWorldUnits\": " << Finite(1.0 / ViewScale) << ",\n";
  os << "\t\t\t\t\t\t\"worldToSVGUnits\": " << Finite(ViewScale) << "\n";
  close();

  open("drawingCoordinates");
  os << "{ \"DWG\": \n";
  os << "    { \"lowerLeft\": { \"x\": " << Finite(minX) << ", \"y\" : " << Finite(minY) << "}, \n";
  os << "      \"upperRight\": { \"x\": " << Finite(maxX) << ", \"y\" : " << Finite(maxY) << "} \n";
  os << "    },\n";
  os << " \"SVG\": \n";
  const double oMinX = OutputExtents.minPoint().x, oMinY = OutputExtents.minPoint().y;
  const double oMaxX = OutputExtents.maxPoint().x, oMaxY = OutputExtents.maxPoint().y;
  // SVG y grows downwards, so the lower left corner pairs the smallest x with the largest y.
  // Extents from (0, 0) to (800, 600) give lowerLeft (0, 600) and upperRight (800, 0).
  os << "    { \"lowerLeft\": { \"x\": " << Finite(oMinX) << ", \"y\" : " << Finite(oMaxY) << "}, \n";
  os << "      \"upperRight\": { \"x\": " << Finite(oMaxX) << ", \"y\" : " << Finite(oMinY) << "} \n";
  os << "    },\n";
  // The member brings its own comma, so the object stays well formed whether or not it is written.
  if (!Findings.WorldUnitsPending) os << " \"AutoCalibration\": " << Finite(Drawn.AutoCalibration) << ",\n";
  os << " \"Drawing Width\": " << GetPageWidth() << ",\n";
  os << " \"Drawing Height\": " << GetPageHeight() << ",\n";
  os << " \"ViewBox Width\": " << Finite(oMaxX - oMinX) << ",\n";
  os << " \"ViewBox Height\": " << Finite(oMaxY - oMinY) << "\n";
  close();

  if (HasGeoData) {
    open("geoLocation");
    os << "{ \"GeoBoundingBox\": \n";
    os << "    { \"lowerLeft\": { \"x\": " << Finite(GeoBoundingBox.minPoint().x) << ", \"y\" : "
       << Finite(GeoBoundingBox.minPoint().y) << "}, \n";
    os << "      \"upperRight\": { \"x\": " << Finite(GeoBoundingBox.maxPoint().x) << ", \"y\" : "
       << Finite(GeoBoundingBox.maxPoint().y) << "} \n";
    os << "    },\n";
    // GeoLimits is indexed in the order north, east, south, west.
    os << " \"North\": " << Finite(GeoLimits[0]) << ",\n";
    os << " \"East\": " << Finite(GeoLimits[1]) << ",\n";
    os << " \"South\": " << Finite(GeoLimits[2]) << ",\n";
    os << " \"West\": " << Finite(GeoLimits[3]) << ",\n";
    os.precision(19);
    os << " \"Longitude Scale\": " << Finite(LongitudeScale) << ",\n";
    os << " \"Latitude Scale\": " << Finite(LatitudeScale) << "\n";
    close();
  }
}

// Writes one hidden group per view, with its name, sizes, style sheet, units and drawing. The
// style sheet and the drawing are placed inside XML comments, so a parser sees no elements in
// them. A call with first set also writes the page list and restarts the numbering; a later call
// carries on from MultiPageCounter, which keeps the page ids distinct.
void DRAWSVG::OutputMultiPageMetadata(bool first) {
  KV_TRACE("OutputMultiPageMetadata");
  DocumentStream& os = *OutputStream;
  const std::string suffix = MetadataSuffix();
  if (first) {
    // Empty elements under the ids without a page number; the real values follow in the groups of
    // the pages.
    os << "<text id=\"planwright_worldUnits\"></text>\n";
    os << "<text id=\"planwright_drawingCoordinates\"></text>\n";
    os << "<text id=\"planwright_geoLocation\"></text>\n";
    os << "<text id=\"planwright_lmsfBuilding\"></text>\n";
    os << "<text id=\"planwright_lmsfFloor\"></text>\n";
    // Only PDF input has a current page of its own here; every other input reports page 1.
    const int currentPage = GetInputType() == FileFormat::Pdf ? GetCurrentPage() : 1;
    os << "<text id=\"planwright_multiPages" << suffix << "\">\n";
    os << "{ \"multiPages\": " << GetViewCount() << ", \n";
    os << "                   \"currentPage\":" << currentPage << ",\n";
    os << "                   \"pages\" : [\n";
    for (int i = 0; i < GetViewCount(); ++i) {
      os << "                        { \"fileName\":\"" << MetadataJsonText(GetViewFileNameAt(i))
         << "\", \"pageName\":\"" << MetadataJsonText(GetViewNameAt(i)) << "\"}";
      // JSON allows no comma after the last entry of an array.
      if (i + 1 < GetViewCount()) os << ",";
      os << "\n";
    }
    os << "                   ]\n";
    os << "}\n";
    os << "</text>\n";
    MultiPageCounter = 0;
  }

  for (ViewRecord& view : EditModel().EditViews()) {
    // The extents must belong to this view before its drawing is written, because the path code
    // subtracts them from each point.
    SetDrawingExtents(view);
    WritingView = &view;
    double w = 0, h = 0, W = 0, H = 0, minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool hasViewExtents = false;
    CalculateOutputScales(w, h, W, H, minX, minY, maxX, maxY, hasViewExtents);
    const int n = ++MultiPageCounter;
    os << "<g id=\"planwright_page" << n << "\" display=\"none\">\n";
    // The name is free text, and a double hyphen in it would break the surrounding XML comment,
    // hence CommentSafe.
    os << "<text id=\"planwright_page" << n << "_name\">" << "<!--" << CommentSafe(Ascii(view.Name)) << "-->"
       << "</text>\n";
    os << "<text id=\"planwright_page" << n << "_viewbox\">" << "<!--" << "0 0 " << w << " " << h << "-->"
       << "</text>\n";
    os << "<text id=\"planwright_page" << n << "_width\">" << "<!--" << w << "-->" << "</text>\n";
    os << "<text id=\"planwright_page" << n << "_height\">" << "<!--" << h << "-->" << "</text>\n";

    // The page's style sheet and drawing go into comments; they are written into a buffer of
    // their own (in the document's number format), made safe for a comment, and then copied.
    DocumentStream* document = OutputStream;
    std::vector<std::string> openElements;
    // The list of open elements, SafePosition and SafeDepth describe the document stream. They are
    // put aside while the buffers use the same members and are put back at the end of the page.
    openElements.swap(OpenElements);
    const std::streamoff safePosition = SafePosition;
    const std::size_t safeDepth = SafeDepth;
    // Points OutputStream at a local buffer, so that the ordinary writers can be used unchanged,
    // and copies the result into the document only when the writer succeeded.
    auto writeComment = [&](auto&& write) {
      DocumentStream buffer;
      buffer.copyfmt(*document);
      OutputStream = &buffer;
      // The buffer is a new stream: nothing is open in it and its positions count from 0.
      OpenElements.clear();
      SafePosition = 0;
      SafeDepth = 0;
      bool ok = true;
      try {
        write();
      } catch (...) {
        RethrowRunFailure();
        PrintMessage("Error in OutputMultiPageMetadata", OdStringToUtf8(view.Name));
        // A failed part is dropped whole, but the page goes on, so the comment and group marks
        // around it still pair up.
        OutputFailed = true;
        ok = false;
      }
      // The pointer has to leave the buffer before the lambda ends, as the buffer is destroyed
      // there. Number format changes made while writing are carried back to the document.
      OutputStream = document;
      document->copyfmt(buffer);
      if (ok) *document << CommentSafe(buffer.str());
    };

    os << "<g id=\"planwright_page" << n << "_defs\">\n";
    os << "<!--\n";
    // The comment marks are written around the call and not through it, otherwise CommentSafe
    // would treat them as content.
    writeComment([&] { OutputStyleSheet(view, true); });
    os << "--></g>\n";
    os << "<g id=\"planwright_page" << n << "_units\">\n";
    // This call writes straight to the document, since the page form brings its own comment marks.
    // Without view extents the group stays empty.
    if (hasViewExtents) OutputWorldUnits(minX, minY, maxX, maxY, suffix, n);
    os << "</g>\n";
    os << "<g id=\"planwright_page" << n << "_drawing\">\n";
    os << "<!--\n";
    writeComment([&] { OutputLayers(view, view.Layers, view.Name, true); });
    os << "-->\n";
    os << "</g>\n";
    os << "</g>\n";

    OpenElements.swap(openElements);
    SafePosition = safePosition;
    SafeDepth = safeDepth;
  }
  // The pointer refers to a view of the model and is valid only while that view is being written.
  WritingView = nullptr;
}

// Lists the layers gathered by StandardizeLayerNames, which appends to SvgLayerNames and
// DrawingLayerNames together, so one index serves both lists. The result is 0 in every case.
int DRAWSVG::OutputLayerTable() {
  VerboseMessage("Output Layer Table");
  DocumentStream& os = *OutputStream;
  os << "\n";
  os << "<text id=\"planwright_layerTable\">\n";
  os << "{ \"numberOfLayers\": " << SvgLayerNames.size() << ",\n";
  os << "\t\t\t\"layers\": [\n";
  for (unsigned i = 0; i < SvgLayerNames.size(); ++i) {
    const std::string escaped = OdStringToUtf8(SvgLayerNames[i]);
    if (escaped.rfind("PDF", 0) == 0) {
      // A name starting with PDF is listed only if its first underscore is at index 3 or 4:
      // PDF_Text and PDF1_Text stay, while PDF12_Text and PDFText are left out.
      const std::size_t underscore = escaped.find('_');
      if (underscore == std::string::npos || underscore > 4) continue;
    }
    const std::string layer = "layer_" + Postfix() + escaped;
    // An index beyond the drawing names gives an empty layerName. The text is escaped here
    // already, so it is written below without further escaping.
    const std::string original = i < DrawingLayerNames.size() ? MetadataJsonText(DrawingLayerNames[i]) : std::string();
    os << "\t\t\t\t\t\t{ \"layer\": \"" << XmlText(JsonEscape(layer)) << "\", \"layerClass\": \""
       << XmlText(JsonEscape(layer)) << "\", \"layerName\": \"" << original << "\", \"status\" : \"ON\"}";
    if (i + 1 == SvgLayerNames.size()) os << "\n";
    else os << ",\n";
  }
  os << "\t\t\t\t\t ]\n";
  os << "}\n";
  os << "</text>\n";
  return 0;
}
