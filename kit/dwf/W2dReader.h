// Reading a W2D graphics stream (the 2D drawing of a DWF page, or the whole of a classic
// single-stream DWF): binary and ASCII opcodes become drawables handed to a sink together with
// the attributes in force (colour, layer, line weight, fill, font, viewport).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "kit/kernel/OdaCommon.h"

// A point in the stream's logical (integer) coordinates.
struct W2dPoint {
  OdInt32 x = 0, y = 0;
};
using W2dContour = std::vector<W2dPoint>;

struct W2dColor {
  OdUInt8 r = 0, g = 0, b = 0, a = 255;
  int index = -1;  // the colour-map index the colour was chosen by, or -1 for a direct colour
};

struct W2dFont {
  std::wstring name;
  OdInt32 height = 0;           // logical units
  double rotation = 0;          // radians
  double widthScale = 1.0;      // 1 is normal width
  double oblique = 0;           // radians
  bool bold = false, italic = false, underlined = false;
};

enum class W2dHAlign { kLeft, kCenter, kRight };
enum class W2dVAlign { kDescent, kBaseline, kHalf, kCap, kAscent };

// The attributes that apply to a drawable.
struct W2dRendition {
  W2dColor color;
  int layerNumber = -1;
  std::wstring layerName;       // empty: no layer was set
  OdInt32 lineWeight = 0;       // logical units; 0 is the thinnest line
  bool fill = false;
  W2dFont font;
  W2dHAlign hAlign = W2dHAlign::kLeft;
  W2dVAlign vAlign = W2dVAlign::kBaseline;
  std::wstring viewportName;
  std::vector<W2dContour> viewport;  // clip contours; empty: no clipping
};

struct W2dImage {
  enum Format { kRGB, kRGBA, kJPEG, kPNG, kMapped, kIndexed, kGroup3X, kGroup4, kGroup4X };
  Format format = kRGB;
  OdUInt16 columns = 0, rows = 0;
  W2dPoint minCorner, maxCorner;  // lower left and upper right, logical units
  std::vector<W2dColor> palette;  // mapped images (indexed ones use the stream's colour map)
  std::vector<OdUInt8> data;      // the bytes as stored; pixels are rows of the picture, top row first
};

// Receives what the stream draws. Every call gets the rendition in force; ellipse angles are in
// radians, counter-clockwise from the major axis, with end > start.
class W2dSink {
 public:
  virtual ~W2dSink() = default;
  virtual void polyline(const W2dRendition& r, const W2dContour& points) {}
  // A filled area of one or more contours (a polygon drawn with fill on, a contour set).
  virtual void polygon(const W2dRendition& r, const std::vector<W2dContour>& contours) {}
  // A triangle strip: every three consecutive points make a filled triangle.
  virtual void triangles(const W2dRendition& r, const W2dContour& strip) {}
  virtual void ellipse(const W2dRendition& r, W2dPoint centre, OdInt32 major, OdInt32 minor, double start,
                       double end, double tilt, bool filled) {}
  // bounds: the text's box (four corners, from the lower left counter-clockwise) when the stream
  // gives it, else null.
  virtual void text(const W2dRendition& r, W2dPoint position, const std::wstring& text, const W2dPoint* bounds) {}
  virtual void image(const W2dRendition& r, const W2dImage& image) {}
  virtual void markers(const W2dRendition& r, const W2dContour& points) {}
};

// What the stream says about itself besides its drawing.
struct W2dStreamInfo {
  int revision = 0;                   // 600 for "(W2D V06.00)", 55 for "(DWF V00.55)"
  bool classic = false;               // the stream began with "(DWF V": a classic single-stream DWF
  bool hasUnits = false;
  std::wstring unitsName;
  std::array<double, 16> unitsMatrix{};  // drawing units to logical units, row vectors (translation last)
  bool hasPlotInfo = false;
  bool paperInMillimetres = false;
  double paperWidth = 0, paperHeight = 0;  // in the plot info's units
  int plotRotation = 0;
  bool hasView = false;
  W2dPoint viewMin, viewMax;
  bool hasBackground = false;
  W2dColor background;
  // Counts of what was read.
  size_t opcodes = 0, drawables = 0, skippedOpcodes = 0, unsupportedImages = 0;
};

struct W2dReaderLimits {
  size_t maxDecompressedBytes = size_t(512) << 20;  // zlib-compressed parts, all together
  size_t maxImageBytes = size_t(256) << 20;         // one image's data
};

class W2dReader {
 public:
  using Limits = W2dReaderLimits;

  // Reads the whole stream, which must begin with "(W2D V" or "(DWF V". A malformed or
  // unsupported stream raises OdError (eInvalidInput, eNotImplemented) naming the offset; what was
  // handed to the sink before stays handed. The info is filled as far as the stream was read.
  static void read(const OdUInt8* data, size_t size, W2dSink& sink, W2dStreamInfo& info,
                   const Limits& limits = Limits());

  // True when the bytes begin like a W2D stream or a classic DWF.
  static bool isW2dStream(const OdUInt8* data, size_t size);
};
