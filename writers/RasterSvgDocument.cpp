// The raster SVG document (see RasterSvgDocument.h): built in memory, the PNG's bytes read once,
// then written (or gzip-compressed and written) under a temporary name and renamed.
#include "writers/RasterSvgDocument.h"

#include <FreeImage.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "common/Base64.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/TextConversions.h"
#include "common/WholeFiles.h"
#include "svg/DRAWSVG.h"

namespace {

// Written into the document as a comment and, with a slash added, as the namespace of the pwjs
// attributes.
const char* const kMakerAddress = "https://www.kestrelvane.example";

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the folder and the last extension, so "in/a.b.png" gives "a.b". A dot at the very start
// doesn't begin an extension: ".png" stays ".png".
std::string StemOf(const std::string& path) {
  const std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool Gzip(const std::string& data, std::string& packed) {
  z_stream stream {};
  // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer, which is what an
  // SVGZ file needs, in place of its own wrapper.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // deflateBound gives the largest size the result can take, so a single deflate call with
  // Z_FINISH can do all the work without a loop.
  packed.resize(deflateBound(&stream, data.size()) + 32);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&stream, Z_FINISH);
  // Cut back from the bound to the bytes really produced. total_out is read before deflateEnd
  // gives up the stream's state.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

// Text for a JSON string, and text for XML character data or a quoted attribute.
std::string JsonText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Compared as unsigned, because bytes of UTF-8 text above 0x7f can be negative as plain char
    // and would then pass for control characters.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out;
}

// Each input character is looked at once, so the ampersands of the entities put in aren't escaped
// again. Both kinds of quote are replaced because the document uses both around its attributes.
std::string XmlText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Text for a string literal of a script: quotes, backslashes, markup and control characters as
// escapes, so that it can never end the literal or the attribute around it.
std::string ScriptText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'' || c == '"' || c == '<' || c == '>' || c == '&' || u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out;
}

// The d attribute of a room's outline: the first point, then the offsets to each later point
// ("h" or "v" when the other offset is below 0.01), with two decimals; points within 0.01 of the
// previous one in both directions write nothing. The path is left open.
void WriteOutlinePath(std::ostream& svg, const std::vector<std::pair<double, double>>& points, double minX, double minY,
                      double s, double height) {
  // The stream's precision is saved here and restored at the end, since the rectangles and other
  // outlines share the stream. Two decimals result because the stream is already in fixed notation
  // when hotspots are written.
  const std::streamsize precision = svg.precision();
  svg << " d=\"M" << std::setprecision(2);
  double px = 0, py = 0;
  bool first = true;
  for (const auto& [x, y] : points) {
    // Drawing coordinates run upwards and SVG coordinates downwards, so y is subtracted from the
    // height. With minY 0, s 2 and height 100, a point at y = 50 lands at 100 - 25 = 75.
    const double sx = (x - minX) / s, sy = height - (y - minY) / s;
    if (first) {
      svg << sx << "," << sy;
      first = false;
    } else {
      const double dx = sx - px, dy = sy - py;
      if (std::fabs(dx) > 0.01 || std::fabs(dy) > 0.01) {
        if (std::fabs(dy) < 0.01)
          svg << "h" << dx;
        else if (std::fabs(dx) < 0.01)
          svg << "v" << dy;
        else
          svg << "l" << dx << "," << dy;
      }
    }
    px = sx, py = sy;
  }
  svg << "\"" << std::setprecision(static_cast<int>(precision));
}

// The hotspot groups, one per layer in order of first appearance.
void WriteHotspots(std::ostream& svg, const RasterSvgRequest& request, long width, long height) {
  // Drawing units per declared pixel. The larger ratio is used for both directions, which keeps
  // proportions and makes the whole drawing fit: extents of 2000 x 500 on 1000 x 500 pixels give 2
  // and 1, so s is 2.
  const double s = std::max((request.maxX - request.minX) / static_cast<double>(width),
                            (request.maxY - request.minY) / static_cast<double>(height));
  // Empty extents leave no usable scale. The return comes before any output, so no half-open group
  // is left in the document.
  if (!(s > 0)) return;
  svg << "<g fill=\"none\" stroke=\"cyan\" stroke-width=\".1\" >\n";
  // A vector searched for each hotspot, not a sorted set, because the groups keep the order in
  // which the layers first appear.
  std::vector<std::string> layers;
  for (const RasterHotspot& h : request.hotspots)
    if (std::find(layers.begin(), layers.end(), h.layer) == layers.end()) layers.push_back(h.layer);
  // Counts on across the layers, so the pw_ ids and NODE_ names built from it differ between
  // hotspots even if their names are equal.
  int n = 0;
  for (const std::string& layer : layers) {
    const std::string id = HotspotLayerId(layer);
    svg << "<g id = \"layer_" << id << "\" class = \"layer_" << id << "\"  pwjs:layerName = \""
        << XmlText(HotspotLayerText(layer)) << "\" pwjs:plottable=\"YES\" pwjs:status=\"ON\" visibility=\"visible\" >\n";
    for (const RasterHotspot& h : request.hotspots) {
      if (h.layer != layer) continue;
      ++n;
      // The name made fit for use as an identifier: "Room 1.2" becomes "Room_1_2". The original
      // spelling is kept in pwjs:roomName.
      std::string id = h.name;
      for (char& c : id)
        if (c == ' ' || c == '/' || c == '.') c = '_';
      // Two layers of escaping, in this order: ScriptText for the string literal inside the call,
      // then XmlText for the attribute around the call. The XML parser undoes the outer one before
      // the script is read.
      svg << "<g onclick=\"" << XmlText("alert('" + ScriptText(id) + "')") << "\">\n";
      svg << "<title>" << XmlText(id) << "</title>\n";
      // A hotspot with an outline is drawn from its points and carries its room texts. One without
      // is drawn as a rectangle from its bounds and carries its attributes. The continue keeps the
      // two forms apart.
      if (!h.outline.empty()) {
        svg << "<path id=\"pw_" << n << "\" fill=\"white\" opacity=\"0.001\" class = \"ZW pwjs_nodes\" pwjs:node='NODE_" << n
            << "' pwjs:roomName='" << XmlText(h.name) << "' pwjs:roomId='" << XmlText(id) << "'";
        WriteOutlinePath(svg, h.outline, request.minX, request.minY, s, static_cast<double>(height));
        svg << " />\n";
        int k = 0;
        for (const RasterRoomText& t : h.roomTexts)
          svg << "<attribute id=\"pw_" << n << "_" << ++k << "\" class=\"pwjs_attribute\" tag='" << XmlText(t.layer)
              << "' pwjs:value='" << XmlText(t.text) << "' pwjs:roomId='NODE_" << n << "' />\n";
        svg << "</g>\n";
        continue;
      }
      // The top edge in SVG is the one with the largest drawing y, so y comes from maxY. With minX
      // and minY 0, s 2 and height 100, bounds of 20 to 60 by 10 to 30 give x 10, y 85, w 20 and
      // hh 10. The path starts one unit further on both axes, at 11,86.
      const double x = (h.minX - request.minX) / s, y = static_cast<double>(height) - (h.maxY - request.minY) / s;
      const double w = (h.maxX - h.minX) / s, hh = (h.maxY - h.minY) / s;
      svg << "<path id=\"pw_" << n << "\" fill=\"white\" opacity=\"0.001\" class=\"ZW pwjs_nodes\" pwjs:node='NODE_" << n
          << "' pwjs:roomName='" << XmlText(h.name) << "' pwjs:roomId='" << XmlText(id) << "' d=\"M" << 1 + x << ","
          << 1 + y << "h" << w << "v" << hh << "h-" << w << "v-" << hh << "\"/>\n";
      if (!h.attributes.empty()) {
        svg << "<attributes id=\"pw_" << n << "_0\" pwjs:roomId = '" << XmlText(id) << "' >\n";
        // Raised before use, so the attributes count from 1. The suffix _0 belongs to the group
        // that holds them.
        int i = 0;
        for (const RasterAttribute& a : h.attributes) {
          svg << "  <attribute id=\"pw_" << n << "_" << ++i << "\" pwjs:tag='" << XmlText(a.tag) << "' pwjs:value='"
              << XmlText(a.value) << "'" << (a.visible ? "" : " visibility=\"hidden\"") << " />\n";
        }
        svg << "</attributes>\n";
      }
      svg << "</g>\n";
    }
    svg << "</g>\n";
  }
  svg << "</g>\n";
}

}  // namespace

// Turns a layer name into text usable in an id and a class name: escape sequences are reduced to
// _u forms first, and whatever is left besides letters, digits, hyphens and underscores becomes an
// underscore. WriteHotspots puts "layer_" in front.
std::string HotspotLayerId(const std::string& layer) {
  OdString name = Utf8ToOdString(layer);
  DRAWSVG::EscapeName(name);
  name.replace(L"\\U+", L"_u");
  name.replace(L"\\u", L"_u");
  // The entity has to go before the bare ampersand; the other way round, "&amp;" would turn into
  // "_amp;".
  name.replace(L"&amp;", L"_");
  name.replace(L"&", L"_");
  std::string id = ToAsciiString(name, OdString(L"\\u"), OdString());
  ReplaceAll(id, "\\U+", "_u");
  ReplaceAll(id, "\\u", "_u");
  for (char& c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  return id;
}

// The readable counterpart of HotspotLayerId, for the layerName attribute. A doubled dollar sign
// becomes a bar, so "Plan$$Walls" reads "Plan|Walls". The result isn't XML-escaped; the caller
// does that.
std::string HotspotLayerText(const std::string& layer) {
  std::string text = ToAsciiString(Utf8ToOdString(layer), OdString(L"\\u"), OdString());
  ReplaceAll(text, "\\U+", "\\u");
  ReplaceAll(text, "$$", "|");
  return text;
}

// Gives the size unchanged if it fits or if maxSide is zero or less. Otherwise the longer side
// becomes maxSide and the other follows in proportion: 30000 x 10000 with a limit of 20000 gives
// 0.99 + 6666.67, cut to 6667.
void DeclaredRasterSize(long w, long h, long maxSide, long& width, long& height) {
  width = w;
  height = h;
  if (maxSide <= 0 || std::max(w, h) <= maxSide) return;
  if (w >= h) {
    width = maxSide;
    height = static_cast<long>(0.99 + static_cast<double>(maxSide) * static_cast<double>(h) / static_cast<double>(w));
  } else {
    height = maxSide;
    width = static_cast<long>(0.99 + static_cast<double>(maxSide) * static_cast<double>(w) / static_cast<double>(h));
  }
}

// Works on the stem of the file name: "Level-1 R&D.png" becomes "Level_1_RandD".
std::string RasterLayerName(const std::string& pngPath) {
  std::string name = StemOf(pngPath);
  for (char& c : name)
    if (c == ' ' || c == '-' || c == '%') c = '_';
  ReplaceAll(name, "&", "and");
  return name;
}

// Puts the document together from top to bottom in one string stream, and touches the output path
// only in the last step, so a failure on the way leaves no partial file. Each failure sets error
// and returns false.
bool WriteRasterSvgDocument(const RasterSvgRequest& request, std::string& error) {
  // The picture's size, from the PNG's own header.
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(request.pngPath.c_str(), 0);
  // An unknown format is turned into a null header, so it shares the error path of a file that
  // can't be loaded.
  FIBITMAP* header = format == FIF_UNKNOWN ? nullptr
                                           : FreeImage_Load(format, request.pngPath.c_str(), FIF_LOAD_NOPIXELS);
  if (!header) {
    error = "Unable to Load Image File";
    return false;
  }
  const long w = FreeImage_GetWidth(header), h = FreeImage_GetHeight(header);
  FreeImage_Unload(header);
  long width = 0, height = 0;
  DeclaredRasterSize(w, h, request.maxOutputSize, width, height);
  // Only the declared size changes. The PNG goes in with all its pixels and the viewer scales it.
  if (width != w || height != h) std::printf("Modified Raster Size: %ldx%ld\n", width, height);

  // The id suffix: "_" and three random letters or digits when ids carry a postfix.
  std::string idSuffix;
  if (request.postfix) {
    idSuffix = "_";
    for (int i = 0; i < 3; ++i) idSuffix += RandomAlnum();
  }

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
  svg << "<!--Generated by Kestrelvane " << ProgramVersion << " from Fenwick Dale Systems-->\n";
  svg << "<!--" << kMakerAddress << "-->\n";
  svg << "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.0//EN'\n";
  svg << "'http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd'>\n";
  svg << "<svg contentScriptType = \"text/ecmascript\" xmlns:xlink = \"http://www.w3.org/1999/xlink\" zoomAndPan = "
         "\"magnify\" contentStyleType = \"text/css\" preserveAspectRatio = \"xMidYMid meet\" width = \""
      << width << "\" height = \"" << height << "\" viewBox = \"0 0 " << width << " " << height
      << "\" version = \"1.1\" xmlns = \"http://www.w3.org/2000/svg\" xmlns:pwjs = \"" << kMakerAddress << "/\" >\n";
  // The hotspot paths are white and almost fully transparent. This rule outranks their fill and
  // opacity attributes, so a path shows in cyan while the pointer is over it.
  svg << "<metadata>\n<defs>\n<style id=\"pw_styles\" type = \"text/css\">\n\t<![CDATA[\n\t\tpath:hover {\n"
         "\t\t\tfill: cyan;\n\t\t\topacity: 0.1;\n\t\t}\n\t]]></style>\n</defs>\n";
  svg << "<text id=\"planwright_Initial_Viewport\">\n{\n\t\"x\": 0,\n\t\"y\" : 0,\n\t\"width\" : " << width
      << ",\n\t\"height\" : " << height << "\n}\n</text>\n";
  if (request.hasExtents) {
    // Fixed notation stays on for the rest of the stream. The hotspot coordinates rely on it, and
    // they are written only when this branch has run. Whole numbers such as width aren't affected.
    svg << std::fixed << std::setprecision(6);
    svg << "<text id=\"planwright_drawingCoordinates" << idSuffix << "\">\n{ \"DWG\": \n    { \"lowerLeft\": { \"x\": " << request.minX
        << ", \"y\" : " << request.minY << "}, \n      \"upperRight\": { \"x\": " << request.maxX << ", \"y\" : "
        << request.maxY << "} \n    },\n \"SVG\": \n    { \"lowerLeft\": { \"x\": 0, \"y\" : 0}, \n"
        << "      \"upperRight\": { \"x\": " << width << ", \"y\" : " << height << "} \n    },\n \"Drawing Height\": "
        << height << "\n}\n</text>\n";
  }
  // The page list is JSON inside XML character data: each name JSON-escaped, then XML-escaped.
  const std::string picture = request.pictureName.empty() ? request.pngPath : request.pictureName;
  const std::string pageName = StemOf(picture);
  svg << "<text id = \"planwright_multiPages\">\n{ \"multiPages\": 1,\n\t\"currentPage\" : 1,\n\t\"pages\" : [\n";
  svg << "        { \"fileName\":\"" << XmlText(JsonText(FileNameOf(request.svgPath))) << "\", \"pageName\" : \""
      << XmlText(JsonText(pageName)) << "\"}\n\t]\n}\n</text>\n";
  // The metadata element is closed in both branches. The pw_imagedata_1 image comes after it, so
  // it is part of the drawing and not of the metadata.
  if (request.placeholders) {
    svg << "<g id=\"pw_placeholder_g1\" />\n<image id=\"pw_placeholder_i1\" href=\" \" />\n</metadata>\n";
    svg << "<image id=\"pw_imagedata_1\" x=\"0\" y=\"0\" width=\"" << width << "\" height=\"" << height << "\" />\n";
  } else {
    svg << "</metadata>\n";
  }
  svg << "<g id=\"pw_main_drawing\">\n<g id=\"layer_0\" pwjs:layerName=\"" << XmlText(RasterLayerName(picture))
      << "\" pwjs:plottable=\"YES\" pwjs:status=\"ON\" visibility=\"visible\" display=\"inline\">\n";
  // The attribute's quote stays open here. The encoded PNG follows as its value, and the quote is
  // closed after the encoding has succeeded.
  svg << "<image x=\"0\" y=\"0\" width=\"" << width << "\" height=\"" << height
      << "\" xlink:href=\"data:image/png;base64,\n";
  // The encoder writes to a shared output stream. It is pointed at the local stream for this one
  // call and put back before the result is looked at, so the error return can't leave it pointing
  // at a destroyed object.
  std::ostream* previous = GetBase64Output();
  SetBase64Output(static_cast<std::ostream*>(&svg));
  const int encoded = Base64EncodeFile(request.pngPath.c_str());
  SetBase64Output(previous);
  if (encoded != kBase64Ok) {
    error = "Unable to read " + request.pngPath;
    return false;
  }
  svg << "\" /></g></g>\n";
  // Hotspots need the extents to be placed on the picture. They come after the image, so they lie
  // on top of it and receive the pointer.
  if (request.hasExtents && !request.hotspots.empty()) WriteHotspots(svg, request, width, height);
  svg << "</svg>\n";

  std::string bytes = svg.str();
  if (request.compress) {
    std::string packed;
    // The packed bytes go to a separate string and take the place of the text only after success,
    // so the write below is the same for SVG and SVGZ.
    if (!Gzip(bytes, packed)) {
      error = "Unable to compress " + request.svgPath;
      return false;
    }
    bytes.swap(packed);
  }
  if (!WriteWholeFile(request.svgPath, bytes)) {
    error = "Unable to write " + request.svgPath;
    return false;
  }
  return true;
}
