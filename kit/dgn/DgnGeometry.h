// Decoding the elements of a V7 design file into geometry in master units: the file's units
// and global origin from its control block, the colour table, the symbology of an element,
// and the points, arcs, curves, B-splines and texts of the graphic elements. Nothing here
// knows the drawing database; DgnReader turns the results into entities.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/dgn/DgnFormat.h"
#include "kit/ge/GeMatrix.h"
#include "kit/ge/GePoint.h"
#include "kit/kernel/OdString.h"

namespace OdDgnV7 {

// What the design file's control block (the first TCB) says.
struct DesignSettings {
  bool is3d = false;
  bool found = false;              // a control block was read
  int32_t subunitsPerMaster = 0;
  int32_t uorPerSubunit = 0;
  std::string masterUnits, subUnits;  // the two-letter names, trimmed
  double scale = 1.0;              // master units per unit of resolution
  OdGePoint3d origin;              // the global origin, in master units
  // The eight views: whether each is on and the levels (1 to 64) it shows.
  struct View {
    uint16_t flags = 0;
    uint8_t levels[8] = {};
    bool isOn() const { return (flags & 0x80) != 0; }
    bool showsLevel(int level) const {
      if (level < 1 || level > 64) return true;
      return (levels[(level - 1) >> 3] >> ((level - 1) & 7)) & 1;
    }
  } views[8];

  // A point of the design plane (units of resolution) in master units; z is 0 in a 2D file.
  OdGePoint3d point(double x, double y, double z) const {
    return OdGePoint3d(x * scale - origin.x, y * scale - origin.y, is3d ? z * scale - origin.z : 0.0);
  }
  double length(double uor) const { return uor * scale; }
};

// Reads the control block (a TCB element) into settings; the dimension of a file without one
// comes from its first byte.
void DecodeControlBlock(const ElementBytes& tcb, DesignSettings& settings);

// The colour table of a design file: red, green, blue for each of the 256 colour indexes.
struct ColorTable {
  uint8_t rgb[256][3];
  ColorTable();  // the table a file without one is shown with
};
// Reads a colour table element (type 5 on level 1); false when it is too short.
bool DecodeColorTable(const ElementBytes& element, ColorTable& table);

struct Symbology {
  int level = 0;
  int color = 0;
  int weight = 0;
  int style = 0;
  int fillColor = -1;  // the fill colour of a closed element filled by a fill linkage, else -1
  uint16_t properties = 0;
};
Symbology DecodeSymbology(const ElementBytes& element);

// One graphic element in master units.
struct Geometry {
  enum class Kind { kNone, kLine, kLineString, kShape, kPointString, kCurve, kArc, kSpline, kText, kCone };
  Kind kind = Kind::kNone;
  Symbology symbology;
  std::vector<OdGePoint3d> points;  // vertices; the points of a curve; the poles of a B-spline
  bool disjoint = false;            // a point string shown as separate points
  // Arcs and ellipses; the circles of a cone (the second one at center2 with radius2).
  OdGePoint3d center;
  OdGeVector3d primary, secondary;  // the two axes, each as long as its radius
  double start = 0;                 // radians from the primary axis, towards the secondary
  double sweep = 0;                 // radians; negative turns clockwise; a whole turn or more is closed
  OdGePoint3d center2;
  double radius2 = 0;
  // B-splines.
  int degree = 0;
  std::vector<double> knots;    // the whole knot vector
  std::vector<double> weights;  // empty when not rational
  bool closed = false;
  // Texts.
  OdString text;
  int font = 0;
  int justification = 0;
  double height = 0;     // character height
  double charWidth = 0;  // character width (negative for mirrored text)
  OdGeVector3d xAxis{1, 0, 0}, normal{0, 0, 1};

  bool isClosedArc() const;
  // Moves the geometry by a transform that keeps shapes (rotation, uniform scale, translation).
  void transformBy(const OdGeMatrix3d& m);
  // The points that bound the geometry (vertices, ends and axes of arcs, text origins).
  void addExtents(OdGePoint3d& lo, OdGePoint3d& hi, bool& any) const;
};

// How an element decoded.
enum class Decoded { kOk, kDamaged, kUnsupported };

// Decodes a simple graphic element (line, line string, shape, point string, curve, ellipse,
// arc, text, cone). A damaged element gives what could be read of it (kind kNone when
// nothing).
Decoded DecodeElement(const ElementBytes& element, const DesignSettings& settings, Geometry& geometry);

// Decodes a B-spline curve: its header and the knot, pole and weight elements that follow it.
Decoded DecodeBsplineCurve(const ElementBytes& header, const std::vector<ElementBytes>& components,
                           const DesignSettings& settings, Geometry& geometry);

// The smooth curve of a curve element (type 11), as a cubic B-spline through its points from
// the third to the third last: the first and last two points give the end slopes.
bool CurveToSpline(const Geometry& curve, Geometry& spline);

// A text node header.
struct TextNode {
  Symbology symbology;
  int lineCount = 0;
  int font = 0;
  int justification = 0;
  double lineSpacing = 0;
  double height = 0, charWidth = 0;
  OdGePoint3d origin;
  OdGeVector3d xAxis{1, 0, 0}, normal{0, 0, 1};
};
Decoded DecodeTextNode(const ElementBytes& element, const DesignSettings& settings, TextNode& node);

// A cell header: its name, its origin and the transform from the cell's own coordinates to
// the design file's (linear part only).
struct CellHeader {
  Symbology symbology;
  std::string name;
  OdGePoint3d origin;
  OdGeMatrix3d transform;  // columns: where the cell's x, y and z axes go
};
Decoded DecodeCellHeader(const ElementBytes& element, const DesignSettings& settings, CellHeader& cell);

// The name MicroStation gives a font number, or an empty text.
const char* FontName(int font);

}  // namespace OdDgnV7
