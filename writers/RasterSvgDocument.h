// The raster SVG document: an SVG for the Planwright viewer whose drawing is one embedded PNG
// (Base64 in lines of 72 characters) with the viewer's metadata texts (initial viewport, drawing
// coordinates, page list), plain or gzip-compressed. The document is written whole or not at all.
#pragma once

#include <string>
#include <vector>

// One attribute a hotspot carries for the viewer (UTF-8).
struct RasterAttribute {
  std::string tag, value;
  bool visible = true;
};

// A text lying in a room, listed with the room's hotspot (UTF-8).
struct RasterRoomText {
  std::string layer, text;
};

// A clickable area over the picture, on a layer, named: a room's outline when one is given, else
// a box (both in drawing units), with the attributes of what it stands for (a block reference's)
// or the texts lying in the room.
struct RasterHotspot {
  std::string layer;  // UTF-8
  std::string name;   // UTF-8
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::vector<std::pair<double, double>> outline;
  std::vector<RasterAttribute> attributes;
  std::vector<RasterRoomText> roomTexts;
};

struct RasterSvgRequest {
  std::string pngPath;   // the PNG to embed
  std::string svgPath;   // the document written
  std::string pictureName;  // the name page and layer are named after; empty: the PNG's
  bool compress = false;  // gzip the document (SVGZ)
  long maxOutputSize = 20000;  // the largest side the document declares
  // The drawing box the picture shows, for the drawing coordinates text.
  bool hasExtents = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // The metadata carries the viewer's placeholder group and images.
  bool placeholders = true;
  // The drawing coordinates text's id carries "_" and three random letters or digits.
  bool postfix = false;
  // Hotspots (drawn only with valid extents), in drawing units.
  std::vector<RasterHotspot> hotspots;
};

// The declared size of a w x h picture: the longer side at most maxSide, the proportions kept.
void DeclaredRasterSize(long w, long h, long maxSide, long& width, long& height);

// The names of a hotspot layer (UTF-8 in): the id its group has after "layer_" (the layer name
// escaped as the SVG writer escapes layer names, characters outside ASCII as "_u" and four hex
// digits, anything else that an id cannot hold as "_"), and the text the viewer shows (characters
// outside ASCII as "\u" and four hex digits, "$$" as "|"; still to be escaped for XML).
std::string HotspotLayerId(const std::string& layer);
std::string HotspotLayerText(const std::string& layer);

// The layer name of the image group, made from the PNG's file name.
std::string RasterLayerName(const std::string& pngPath);

// Writes the document; false (with a message in error) when the PNG cannot be read or the
// document cannot be written.
bool WriteRasterSvgDocument(const RasterSvgRequest& request, std::string& error);
