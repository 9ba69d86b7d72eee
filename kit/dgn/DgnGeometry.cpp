// Decoding V7 elements into geometry in master units (see DgnGeometry.h). Offsets are those of
// the element layouts of the format, 2D and 3D.
#include "kit/dgn/DgnGeometry.h"

#include <algorithm>
#include <cmath>

#include "kit/kernel/OdCharMapper.h"

namespace OdDgnV7 {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// The cell transform stores 1.0 as 2^31 / 10000.
constexpr double kCellTransformUnit = 214748.3648;

bool IsType(int type, ElementType t) { return type == static_cast<int>(t); }

// The rotation of an element in a 3D file, from its quaternion (w, x, y, z as 32-bit integers,
// 1.0 = 2^31): the columns of the matrix are where the element's own axes point.
OdGeMatrix3d QuaternionMatrix(const ElementBytes& b, size_t offset) {
  double w = b.i32(offset), x = b.i32(offset + 4), y = b.i32(offset + 8), z = b.i32(offset + 12);
  const double n = std::sqrt(w * w + x * x + y * y + z * z);
  OdGeMatrix3d m;
  if (!(n > 1.0)) return m;
  w /= n;
  x /= n;
  y /= n;
  z /= n;
  const OdGeVector3d xAxis(x * x - y * y - z * z + w * w, 2 * (x * y - z * w), 2 * (x * z + y * w));
  const OdGeVector3d yAxis(2 * (z * w + x * y), -x * x + y * y - z * z + w * w, 2 * (y * z - x * w));
  const OdGeVector3d zAxis(2 * (x * z - y * w), 2 * (x * w + y * z), -x * x - y * y + z * z + w * w);
  m.setCoordSystem(OdGePoint3d::kOrigin, xAxis, yAxis, zAxis);
  return m;
}

// The rotation of an element in a 2D file: an angle about z.
OdGeMatrix3d AngleMatrix(double radians) {
  OdGeMatrix3d m;
  const double c = std::cos(radians), s = std::sin(radians);
  m.setCoordSystem(OdGePoint3d::kOrigin, OdGeVector3d(c, s, 0), OdGeVector3d(-s, c, 0), OdGeVector3d(0, 0, 1));
  return m;
}

OdGeVector3d Column(const OdGeMatrix3d& m, int column) {
  OdGePoint3d origin;
  OdGeVector3d x, y, z;
  m.getCoordSystem(origin, x, y, z);
  return column == 0 ? x : column == 1 ? y : z;
}

// The orientation of an element: the angle at offset in a 2D file, the quaternion at offset
// in a 3D one.
OdGeMatrix3d Orientation(const ElementBytes& b, size_t offset, const DesignSettings& settings) {
  return settings.is3d ? QuaternionMatrix(b, offset) : AngleMatrix(AngleToRadians(b.i32(offset)));
}

// An integer point at offset (x, y and, in a 3D file, z).
OdGePoint3d IntPoint(const ElementBytes& b, size_t offset, const DesignSettings& settings) {
  return settings.point(b.i32(offset), b.i32(offset + 4), settings.is3d ? b.i32(offset + 8) : 0);
}

// A double point at offset.
OdGePoint3d DoublePoint(const ElementBytes& b, size_t offset, const DesignSettings& settings) {
  return settings.point(b.vaxDouble(offset), b.vaxDouble(offset + 8), settings.is3d ? b.vaxDouble(offset + 16) : 0);
}

// The vertex list of a line string, shape, curve, point string or pole element: a count at
// 36 and the points from 38. A count beyond the element is cut to what it holds.
bool ReadVertices(const ElementBytes& b, const DesignSettings& settings, std::vector<OdGePoint3d>& points) {
  const size_t pointSize = settings.is3d ? 12 : 8;
  size_t count = b.u16(36);
  const size_t room = b.size() > 38 ? (b.size() - 38) / pointSize : 0;
  const bool whole = b.has(36, 2) && count <= room;
  count = std::min(count, room);
  points.reserve(count);
  for (size_t i = 0; i < count; ++i) points.push_back(IntPoint(b, 38 + i * pointSize, settings));
  return whole;
}

// The text of a text element: numChars bytes at offset, in the Windows Latin code page, or,
// after the mark FF FD, 16-bit characters (those above 255 double-byte Korean characters).
OdString ReadText(const ElementBytes& b, size_t offset, size_t numChars, bool& whole) {
  whole = b.has(offset, numChars);
  if (!whole) numChars = b.size() > offset ? b.size() - offset : 0;
  const uint8_t* p = b.data() + offset;
  OdString text;
  if (numChars >= 2 && p[0] == 0xFF && p[1] == 0xFD) {
    for (size_t i = 2; i + 1 < numChars; i += 2) {
      const unsigned word = p[i] | (p[i + 1] << 8);
      if (word == 0) break;
      if (word < 256) {
        const char c = static_cast<char>(word);
        text += OdCharMapper::toWide(&c, 1, CP_ANSI_1252);
      } else {
        const char pair[2] = {static_cast<char>(word >> 8), static_cast<char>(word & 0xFF)};
        text += OdCharMapper::toWide(pair, 2, CP_ANSI_949);
      }
    }
    return text;
  }
  size_t length = 0;
  while (length < numChars && p[length] != 0) ++length;
  return OdCharMapper::toWide(reinterpret_cast<const char*>(p), length, CP_ANSI_1252);
}

}  // namespace

// ---- Control block and colours -------------------------------------------------------------------

void DecodeControlBlock(const ElementBytes& tcb, DesignSettings& settings) {
  settings.found = true;
  if (tcb.has(1214, 1)) settings.is3d = (tcb.u8(1214) & 0x40) != 0;
  settings.subunitsPerMaster = tcb.i32(1112);
  settings.uorPerSubunit = tcb.i32(1116);
  auto name = [&](size_t offset) {
    std::string text;
    for (size_t i = 0; i < 2; ++i) {
      const uint8_t c = tcb.u8(offset + i);
      if (c >= 32 && c < 127) text += static_cast<char>(c);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    return text;
  };
  settings.masterUnits = name(1120);
  settings.subUnits = name(1122);
  const double divisor = static_cast<double>(settings.uorPerSubunit) * static_cast<double>(settings.subunitsPerMaster);
  OdGePoint3d origin(tcb.vaxDouble(1240), tcb.vaxDouble(1248), tcb.vaxDouble(1256));
  if (divisor != 0) {
    settings.scale = 1.0 / divisor;
    origin.set(origin.x / divisor, origin.y / divisor, origin.z / divisor);
  }
  settings.origin = origin;
  for (int v = 0; v < 8; ++v) {
    const size_t at = 46 + static_cast<size_t>(v) * 118;
    settings.views[v].flags = tcb.u16(at);
    for (size_t i = 0; i < 8; ++i) settings.views[v].levels[i] = tcb.u8(at + 2 + i);
  }
}

ColorTable::ColorTable() {
  static const uint8_t kFirst[15][3] = {{255, 255, 255}, {0, 0, 255},   {0, 255, 0},     {255, 0, 0},   {255, 255, 0},
                                        {255, 0, 255},   {255, 127, 0}, {0, 255, 255},   {64, 64, 64},  {192, 192, 192},
                                        {254, 0, 96},    {160, 224, 0}, {0, 254, 160},   {128, 0, 160}, {176, 176, 176}};
  for (int i = 0; i < 15; ++i)
    for (int c = 0; c < 3; ++c) rgb[i][c] = kFirst[i][c];
  // Then fifteen groups of sixteen: the same eight hues twice, each group darker than the last.
  for (int group = 0; group < 15; ++group) {
    const uint8_t v = static_cast<uint8_t>(240 - 15 * group), h = static_cast<uint8_t>(122 - 5 * group);
    const uint8_t hues[8][3] = {{0, v, v}, {v, v, v}, {0, 0, v}, {0, v, 0}, {v, 0, 0}, {v, v, 0}, {v, 0, v}, {v, h, 0}};
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) rgb[15 + 16 * group + i][c] = hues[i % 8][c];
  }
  const uint8_t last[2][3] = {{192, 192, 192}, {28, 0, 100}};
  for (int c = 0; c < 3; ++c) {
    rgb[254][c] = last[0][c];
    rgb[255][c] = last[1][c];
  }
}

bool DecodeColorTable(const ElementBytes& element, ColorTable& table) {
  if (!element.has(38, 768)) return false;
  // The first entry is the background; it is kept as colour 255, the others follow from 0.
  const uint8_t* p = element.data() + 38;
  for (int c = 0; c < 3; ++c) table.rgb[255][c] = p[c];
  for (int i = 0; i < 255; ++i)
    for (int c = 0; c < 3; ++c) table.rgb[i][c] = p[3 + 3 * i + c];
  return true;
}

Symbology DecodeSymbology(const ElementBytes& b) {
  Symbology s;
  s.level = b.level();
  s.color = b.color();
  s.weight = b.weight();
  s.style = b.style();
  s.properties = b.properties();
  if (!(s.properties & kAttributes)) return s;
  // Attribute linkages: database linkages of 8 bytes, and user linkages whose first byte
  // counts their words after the first. The fill linkage (0x0041) holds the fill colour.
  size_t p = 32 + 2 * static_cast<size_t>(b.attributeIndex());
  const size_t end = b.size();
  while (p + 4 <= end) {
    const uint8_t b0 = b.u8(p), b1 = b.u8(p + 1);
    size_t length;
    if (b0 == 0 && (b1 == 0 || b1 == 0x80)) length = 8;
    else if (b1 & 0x10) length = 2 * static_cast<size_t>(b0) + 2;
    else break;
    if (length < 4 || length > end - p) break;
    if (b.u16(p + 2) == 0x0041 && length >= 9) s.fillColor = b.u8(p + 8);
    p += length;
  }
  return s;
}

// ---- Geometry ---------------------------------------------------------------------------------------

bool Geometry::isClosedArc() const { return std::fabs(sweep) >= kTwoPi - 1e-12; }

void Geometry::transformBy(const OdGeMatrix3d& m) {
  for (OdGePoint3d& p : points) p.transformBy(m);
  center.transformBy(m);
  center2.transformBy(m);
  OdGeVector3d unit(1, 0, 0);
  unit.transformBy(m);
  const double scale = unit.length();
  primary.transformBy(m);
  secondary.transformBy(m);
  radius2 *= scale;
  height *= scale;
  charWidth *= scale;
  xAxis.transformBy(m);
  normal.transformBy(m);
  if (!xAxis.isZeroLength()) xAxis.normalize();
  if (!normal.isZeroLength()) normal.normalize();
}

void Geometry::addExtents(OdGePoint3d& lo, OdGePoint3d& hi, bool& any) const {
  auto add = [&](const OdGePoint3d& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    if (!any) {
      lo = hi = p;
      any = true;
      return;
    }
    lo.set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi.set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  };
  for (const OdGePoint3d& p : points) add(p);
  if (kind == Kind::kArc || kind == Kind::kCone) {
    const double r = primary.length() + secondary.length();
    add(center + OdGeVector3d(r, r, r));
    add(center - OdGeVector3d(r, r, r));
  }
  if (kind == Kind::kCone) {
    add(center2 + OdGeVector3d(radius2, radius2, radius2));
    add(center2 - OdGeVector3d(radius2, radius2, radius2));
  }
  if (kind == Kind::kText && !points.empty()) {
    const double length = std::fabs(charWidth) * text.getLength();
    add(points[0] + xAxis * length + normal.crossProduct(xAxis) * height);
  }
}

// ---- Elements ---------------------------------------------------------------------------------------

Decoded DecodeElement(const ElementBytes& b, const DesignSettings& settings, Geometry& g) {
  g = Geometry();
  g.symbology = DecodeSymbology(b);
  const bool d3 = settings.is3d;
  const int type = b.type();
  switch (static_cast<ElementType>(type)) {
    case ElementType::kLine: {
      if (!b.has(0, d3 ? 60 : 52)) return Decoded::kDamaged;
      g.kind = Geometry::Kind::kLine;
      g.points = {IntPoint(b, 36, settings), IntPoint(b, d3 ? 48 : 44, settings)};
      return Decoded::kOk;
    }
    case ElementType::kLineString:
    case ElementType::kShape:
    case ElementType::kCurve:
    case ElementType::kPointString:
    case ElementType::kBsplinePole: {
      const bool whole = ReadVertices(b, settings, g.points);
      if (IsType(type, ElementType::kShape)) g.kind = Geometry::Kind::kShape;
      else if (IsType(type, ElementType::kCurve)) g.kind = Geometry::Kind::kCurve;
      else if (IsType(type, ElementType::kPointString)) g.kind = Geometry::Kind::kPointString;
      else g.kind = Geometry::Kind::kLineString;
      g.disjoint = IsType(type, ElementType::kPointString) && (g.symbology.properties & kHole);
      const size_t needed = IsType(type, ElementType::kPointString) ? 1 : 2;
      if (g.points.size() < needed) {
        g.kind = Geometry::Kind::kNone;
        return Decoded::kDamaged;
      }
      return whole ? Decoded::kOk : Decoded::kDamaged;
    }
    case ElementType::kEllipse:
    case ElementType::kArc: {
      const bool arc = IsType(type, ElementType::kArc);
      const size_t axes = arc ? 44 : 36;       // primary, then secondary axis
      const size_t rotation = axes + 16;       // angle (2D) or quaternion (3D)
      const size_t origin = rotation + (d3 ? 16 : 4);
      if (!b.has(0, origin + (d3 ? 24 : 16))) return Decoded::kDamaged;
      const double primary = settings.length(b.vaxDouble(axes)), secondary = settings.length(b.vaxDouble(axes + 8));
      if (!std::isfinite(primary) || !std::isfinite(secondary) || (primary == 0 && secondary == 0))
        return Decoded::kDamaged;
      const OdGeMatrix3d orientation = Orientation(b, rotation, settings);
      g.kind = Geometry::Kind::kArc;
      g.center = DoublePoint(b, origin, settings);
      g.primary = Column(orientation, 0) * primary;
      g.secondary = Column(orientation, 1) * secondary;
      g.normal = Column(orientation, 2);
      g.start = 0;
      g.sweep = kTwoPi;
      if (arc) {
        g.start = AngleToRadians(b.i32(36));
        // The sweep is sign and magnitude; a sweep of 0 is a whole turn.
        const uint32_t raw = b.u32(40);
        const uint32_t magnitude = raw & 0x7FFFFFFFu;
        // A sweep of more than a turn draws the whole ellipse once.
        g.sweep = magnitude == 0 ? kTwoPi : std::min(kTwoPi, AngleToRadians(static_cast<double>(magnitude)));
        if (raw & 0x80000000u) g.sweep = -g.sweep;
      }
      return Decoded::kOk;
    }
    case ElementType::kText: {
      const size_t needed = d3 ? 76 : 60;
      if (!b.has(0, needed)) return Decoded::kDamaged;
      g.kind = Geometry::Kind::kText;
      g.font = b.u8(36);
      g.justification = b.u8(37);
      g.charWidth = settings.length(b.i32(38) * 6.0 / 1000.0);
      g.height = settings.length(b.i32(42) * 6.0 / 1000.0);
      const OdGeMatrix3d orientation = Orientation(b, 46, settings);
      g.xAxis = Column(orientation, 0);
      g.normal = Column(orientation, 2);
      g.points = {IntPoint(b, d3 ? 62 : 50, settings)};
      bool whole = true;
      g.text = ReadText(b, needed, b.u8(d3 ? 74 : 58), whole);
      return whole ? Decoded::kOk : Decoded::kDamaged;
    }
    case ElementType::kCone: {
      if (!d3) return Decoded::kUnsupported;
      if (!b.has(0, 118)) return Decoded::kDamaged;
      const OdGeMatrix3d orientation = QuaternionMatrix(b, 38);
      const double r1 = settings.length(b.vaxDouble(78)), r2 = settings.length(b.vaxDouble(110));
      g.kind = Geometry::Kind::kCone;
      g.center = DoublePoint(b, 54, settings);
      g.center2 = DoublePoint(b, 86, settings);
      g.primary = Column(orientation, 0) * r1;
      g.secondary = Column(orientation, 1) * r1;
      g.normal = Column(orientation, 2);
      g.radius2 = r2;
      g.sweep = kTwoPi;
      if (!std::isfinite(r1) || !std::isfinite(r2)) return Decoded::kDamaged;
      return Decoded::kOk;
    }
    default:
      return Decoded::kUnsupported;
  }
}

Decoded DecodeBsplineCurve(const ElementBytes& header, const std::vector<ElementBytes>& components,
                           const DesignSettings& settings, Geometry& g) {
  g = Geometry();
  g.symbology = DecodeSymbology(header);
  if (!header.has(0, 46)) return Decoded::kDamaged;
  const uint8_t flags = header.u8(40);
  const int order = (flags & 0x0F) + 2;
  const bool rational = (flags & 0x40) != 0;
  const bool closed = (flags & 0x80) != 0;
  const ElementBytes* knotElement = nullptr;
  const ElementBytes* poleElement = nullptr;
  const ElementBytes* weightElement = nullptr;
  for (const ElementBytes& c : components) {
    if (IsType(c.type(), ElementType::kBsplineKnot)) knotElement = &c;
    else if (IsType(c.type(), ElementType::kBsplinePole) && !poleElement) poleElement = &c;
    else if (IsType(c.type(), ElementType::kBsplineWeights)) weightElement = &c;
  }
  if (!poleElement) return Decoded::kDamaged;
  std::vector<OdGePoint3d> poles;
  bool whole = ReadVertices(*poleElement, settings, poles);
  const size_t n = poles.size();
  if (n < 2) return Decoded::kDamaged;
  int k = order;
  if (!closed && static_cast<size_t>(k) > n) {
    k = static_cast<int>(n);  // fewer poles than the order allows: the highest degree they carry
    whole = false;
  }
  const size_t interiorCount = closed ? n - 1 : n - static_cast<size_t>(k);

  // The interior knots, stored as fractions of the parameter range; uniform when none are
  // stored (or when the stored ones are not usable).
  std::vector<double> interior;
  if (knotElement && interiorCount > 0) {
    if (knotElement->has(36, 4 * interiorCount)) {
      double last = 0;
      for (size_t i = 0; i < interiorCount; ++i) {
        const double t = UnitFraction(knotElement->i32(36 + 4 * i));
        if (!(t >= last) || t > 1.0) {
          interior.clear();
          whole = false;
          break;
        }
        interior.push_back(t);
        last = t;
      }
    } else {
      whole = false;
    }
  }
  if (interior.size() != interiorCount) {
    interior.clear();
    for (size_t i = 1; i <= interiorCount; ++i) interior.push_back(static_cast<double>(i) / (interiorCount + 1));
  }

  std::vector<double> weights;
  if (rational) {
    if (weightElement && weightElement->has(36, 4 * n)) {
      for (size_t i = 0; i < n; ++i) {
        const double w = UnitFraction(weightElement->i32(36 + 4 * i));
        if (!(w > 0)) {
          weights.clear();
          whole = false;
          break;
        }
        weights.push_back(w);
      }
    } else {
      whole = false;
    }
  }

  g.kind = Geometry::Kind::kSpline;
  g.degree = k - 1;
  g.closed = closed;
  if (!closed) {
    g.points = poles;
    g.weights = weights;
    g.knots.assign(static_cast<size_t>(k), 0.0);
    g.knots.insert(g.knots.end(), interior.begin(), interior.end());
    g.knots.insert(g.knots.end(), static_cast<size_t>(k), 1.0);
  } else {
    // A closed curve is periodic: its first k-1 poles follow again after the last, and the
    // knots run on periodically beyond both ends of [0, 1].
    std::vector<double> t(n + 1);
    t[0] = 0;
    for (size_t i = 1; i < n; ++i) t[i] = interior[i - 1];
    t[n] = 1;
    auto knot = [&](long i) {
      const long nn = static_cast<long>(n);
      long period = i >= 0 ? i / nn : -((-i + nn - 1) / nn);
      return t[static_cast<size_t>(i - period * nn)] + static_cast<double>(period);
    };
    const size_t m = n + static_cast<size_t>(k) - 1;
    for (size_t j = 0; j < m; ++j) {
      g.points.push_back(poles[j % n]);
      if (!weights.empty()) g.weights.push_back(weights[j % n]);
    }
    for (size_t j = 0; j < m + static_cast<size_t>(k); ++j) g.knots.push_back(knot(static_cast<long>(j) - (k - 1)));
  }
  return whole ? Decoded::kOk : Decoded::kDamaged;
}

bool CurveToSpline(const Geometry& curve, Geometry& spline) {
  const std::vector<OdGePoint3d>& p = curve.points;
  const size_t n = p.size();
  if (n < 6) return false;
  // Each segment's length, and its slope per unit of length.
  std::vector<double> d(n - 1);
  std::vector<OdGeVector3d> m(n - 1);
  for (size_t k = 0; k + 1 < n; ++k) {
    const OdGeVector3d step = p[k + 1] - p[k];
    d[k] = step.length();
    if (d[k] == 0.0) {
      d[k] = 0.0001;
      m[k] = OdGeVector3d();
    } else {
      m[k] = step / d[k];
    }
  }
  // The slope at each interpolated point, per coordinate: the slopes of the segments on both
  // sides, each weighted by how much the slope changes on the far side.
  std::vector<OdGeVector3d> t(n);
  for (size_t k = 2; k + 2 < n; ++k) {
    double out[3];
    for (int c = 0; c < 3; ++c) {
      const double a = std::fabs(m[k + 1][c] - m[k][c]);
      const double b = std::fabs(m[k - 1][c] - m[k - 2][c]);
      out[c] = (a == 0.0 && b == 0.0) ? (m[k][c] + m[k - 1][c]) / 2 : (m[k - 1][c] * a + m[k][c] * b) / (a + b);
    }
    t[k] = OdGeVector3d(out[0], out[1], out[2]);
  }
  // Every segment from the third point to the third last is a cubic with those end points and
  // slopes: as Bezier segments, one cubic B-spline with triple inner knots.
  spline = curve;
  spline.kind = Geometry::Kind::kSpline;
  spline.degree = 3;
  spline.closed = false;
  spline.weights.clear();
  spline.points.clear();
  spline.knots.assign(4, 0.0);
  double parameter = 0;
  for (size_t k = 2; k + 3 < n; ++k) {
    if (spline.points.empty()) spline.points.push_back(p[k]);
    spline.points.push_back(p[k] + t[k] * (d[k] / 3));
    spline.points.push_back(p[k + 1] - t[k + 1] * (d[k] / 3));
    spline.points.push_back(p[k + 1]);
    parameter += d[k];
    const int copies = k + 4 < n ? 3 : 4;
    for (int i = 0; i < copies; ++i) spline.knots.push_back(parameter);
  }
  return true;
}

Decoded DecodeTextNode(const ElementBytes& b, const DesignSettings& settings, TextNode& node) {
  node = TextNode();
  node.symbology = DecodeSymbology(b);
  const bool d3 = settings.is3d;
  if (!b.has(0, d3 ? 86 : 70)) return Decoded::kDamaged;
  node.lineCount = b.u16(38);
  node.font = b.u8(44);
  node.justification = b.u8(45);
  node.lineSpacing = settings.length(b.i32(46));
  node.charWidth = settings.length(b.i32(50) * 6.0 / 1000.0);
  node.height = settings.length(b.i32(54) * 6.0 / 1000.0);
  const OdGeMatrix3d orientation = Orientation(b, 58, settings);
  node.xAxis = Column(orientation, 0);
  node.normal = Column(orientation, 2);
  node.origin = IntPoint(b, d3 ? 74 : 62, settings);
  return Decoded::kOk;
}

Decoded DecodeCellHeader(const ElementBytes& b, const DesignSettings& settings, CellHeader& cell) {
  cell = CellHeader();
  cell.symbology = DecodeSymbology(b);
  const bool d3 = settings.is3d;
  if (!b.has(0, d3 ? 124 : 92)) return Decoded::kDamaged;
  std::string name = Radix50(b.u16(38)) + Radix50(b.u16(40));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  cell.name = name;
  auto t = [&](size_t i) { return b.i32(i) / kCellTransformUnit; };
  OdGeVector3d x, y, z(0, 0, 1);
  if (d3) {
    x.set(t(76), t(88), t(100));
    y.set(t(80), t(92), t(104));
    z.set(t(84), t(96), t(108));
    cell.origin = IntPoint(b, 112, settings);
  } else {
    x.set(t(68), t(76), 0);
    y.set(t(72), t(80), 0);
    z.set(0, 0, x.length());  // a 2D cell scales z as it scales x
    cell.origin = IntPoint(b, 84, settings);
  }
  cell.transform.setCoordSystem(OdGePoint3d::kOrigin, x, y, z);
  return Decoded::kOk;
}

const char* FontName(int font) {
  // The fonts MicroStation numbers in its standard font resource.
  static const char* const kNames[109] = {
      "STANDARD", "WORKING", "FANCY", "ENGINEERING", "NEWZERO", "STENCEL", "USTN_FANCY", "COMPRESSED", "STENCEQ",
      nullptr, "hand", "ARCH", "ARCHB", nullptr, nullptr, "IGES1001", "IGES1002", "IGES1003", "CENTB", "MICROS",
      nullptr, nullptr, "ISOFRACTIONS", "ITALICS", "ISO30", nullptr, "GREEK", "ISOREC", "Isoeq", nullptr,
      "ISO_FONTLEFT", "ISO_FONTRIGHT", "INTL_ENGINEERING", "INTL_WORKING", "ISOITEQ", nullptr, "USTN FONT 26",
      nullptr, nullptr, nullptr, nullptr, "ARCHITECTURAL", "BLOCK_OUTLINE", "LOW_RES_FILLED", nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, "UPPERCASE", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, "FONT060", "din", "dinit", "helvl", "HELVLIT", "helv", "HELVIT", "cent", "CENTIT", "SCRIPT",
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "MICROQ", "dotfont", "DOTIT", nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "FONT092", nullptr,
      "FONT094", nullptr, nullptr, nullptr, nullptr, nullptr, "ANSI_SYMBOLS", "FEATURE_CONTROL_SYSMBOLS", "SYMB_FAST",
      nullptr, nullptr, "INTL_ISO", "INTL_ISO_EQUAL", "INTL_ISO_ITALIC", "INTL_ISO_ITALIC_EQUAL"};
  if (font < 0 || font > 108 || !kNames[font]) return "";
  return kNames[font];
}

}  // namespace OdDgnV7
