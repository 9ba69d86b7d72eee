// Writes small V7 design files for the tests: the control block with units, global origin and
// view levels, a colour table, and the graphic elements the reader converts (lines, line
// strings, shapes with fill, arcs, ellipses, curves, B-splines, texts, text nodes, complex
// chains and shapes, cells), 2D and 3D. The bytes follow the element layouts of the format, so
// that GDAL's DGN driver reads the same files as an independent check.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace dgnfixture {

using Bytes = std::vector<uint8_t>;

struct Pt {
  double x = 0, y = 0, z = 0;
};

struct Symb {
  int color = 0;
  int weight = 0;
  int style = 0;
};

class Writer {
 public:
  // A design file whose master unit holds subPerMaster sub units of uorPerSub units of
  // resolution each; points are given in master units relative to the global origin.
  Writer(bool is3d, int32_t subPerMaster = 10, int32_t uorPerSub = 1000, Pt origin = {}, const char* master = "m ",
         const char* sub = "mm")
      : m_3d(is3d), m_sub(subPerMaster), m_uor(uorPerSub), m_origin(origin), m_master(master), m_subName(sub) {}

  bool is3d() const { return m_3d; }
  double uorPerMaster() const { return static_cast<double>(m_sub) * m_uor; }

  // ---- Number forms ----
  static void i16(Bytes& b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  static void i32(Bytes& b, size_t at, int64_t value) {
    const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(value));
    b[at] = static_cast<uint8_t>((v >> 16) & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 24) & 0xFF);
    b[at + 2] = static_cast<uint8_t>(v & 0xFF);
    b[at + 3] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  static void vax(Bytes& b, size_t at, double v) {
    for (int i = 0; i < 8; ++i) b[at + i] = 0;
    if (v == 0) return;
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e);  // v = m * 2^e, m in [0.5, 1)
    uint64_t mantissa = static_cast<uint64_t>(std::llround(std::ldexp(m, 56)));
    int exponent = e + 128;
    if (mantissa >> 56) {
      mantissa >>= 1;
      ++exponent;
    }
    const uint64_t fraction = mantissa & ((uint64_t{1} << 55) - 1);
    const unsigned w0 = (v < 0 ? 0x8000u : 0u) | (static_cast<unsigned>(exponent) << 7) |
                        static_cast<unsigned>((fraction >> 48) & 0x7F);
    const unsigned words[4] = {w0, static_cast<unsigned>((fraction >> 32) & 0xFFFF),
                               static_cast<unsigned>((fraction >> 16) & 0xFFFF), static_cast<unsigned>(fraction & 0xFFFF)};
    for (int i = 0; i < 4; ++i) i16(b, at + 2 * i, static_cast<int>(words[i]));
  }
  static uint16_t rad50(const std::string& three) {
    unsigned value = 0;
    for (size_t i = 0; i < 3; ++i) {
      const char c = i < three.size() ? three[i] : ' ';
      unsigned d = 0;
      if (c >= 'A' && c <= 'Z') d = static_cast<unsigned>(c - 'A' + 1);
      else if (c >= 'a' && c <= 'z') d = static_cast<unsigned>(c - 'a' + 1);
      else if (c == '$') d = 27;
      else if (c == '.') d = 28;
      else if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0' + 30);
      value = value * 40 + d;
    }
    return static_cast<uint16_t>(value);
  }

  // A coordinate of the file (units of resolution) from master units.
  int64_t uor(double master, double origin) const { return std::llround((master + origin) * uorPerMaster()); }
  void point(Bytes& b, size_t at, const Pt& p) const {
    i32(b, at, uor(p.x, m_origin.x));
    i32(b, at + 4, uor(p.y, m_origin.y));
    if (m_3d) i32(b, at + 8, uor(p.z, m_origin.z));
  }
  void dpoint(Bytes& b, size_t at, const Pt& p) const {
    vax(b, at, static_cast<double>(uor(p.x, m_origin.x)));
    vax(b, at + 8, static_cast<double>(uor(p.y, m_origin.y)));
    if (m_3d) vax(b, at + 16, static_cast<double>(uor(p.z, m_origin.z)));
  }
  size_t pointSize() const { return m_3d ? 12 : 8; }

  // ---- Element frame ----
  // The element header and display header of an element of the given size.
  Bytes start(int type, int level, size_t size, const Symb& s = {}) const {
    Bytes b(size + (size & 1), 0);
    b[0] = static_cast<uint8_t>(level & 0x3F);
    b[1] = static_cast<uint8_t>(type & 0x7F);
    // A range covering the design plane: the reader does not rely on it.
    for (int i = 0; i < 3; ++i) i32(b, 4 + 4 * i, 0);
    for (int i = 0; i < 3; ++i) i32(b, 16 + 4 * i, -1);
    b[34] = static_cast<uint8_t>((s.style & 7) | ((s.weight & 31) << 3));
    b[35] = static_cast<uint8_t>(s.color & 0xFF);
    return b;
  }
  // Sets the words to follow and the attribute index, after appending a linkage when given.
  static Bytes finish(Bytes b, const Bytes& linkage = {}) {
    const size_t dataEnd = b.size();
    i16(b, 30, static_cast<int>((dataEnd - 32) / 2));
    if (!linkage.empty()) {
      b.insert(b.end(), linkage.begin(), linkage.end());
      if (b.size() & 1) b.push_back(0);
      b[33] |= 0x08;  // attributes present
    }
    i16(b, 2, static_cast<int>((b.size() - 4) / 2));
    return b;
  }
  static Bytes asComponent(Bytes b) {
    b[0] |= 0x80;
    return b;
  }
  static Bytes deleted(Bytes b) {
    b[1] |= 0x80;
    return b;
  }
  // The user linkage that fills a closed element with a colour.
  static Bytes fillLinkage(int color) {
    Bytes l(16, 0);
    l[0] = 0x07;
    l[1] = 0x10;
    l[2] = 0x41;
    l[3] = 0x00;
    l[4] = 0x02;
    l[5] = 0x08;
    l[6] = 0x01;
    l[8] = static_cast<uint8_t>(color);
    return l;
  }

  // ---- Control elements ----
  Bytes controlBlock(const uint8_t* viewLevels = nullptr) const {
    Bytes b(1536, 0);
    b[0] = m_3d ? 0xC8 : 0x08;
    b[1] = 0x09;
    i16(b, 2, (1536 - 4) / 2);
    for (int v = 0; v < 8; ++v) {
      const size_t at = 46 + static_cast<size_t>(v) * 118;
      i16(b, at, 0x80);  // on
      for (int i = 0; i < 8; ++i) b[at + 2 + i] = viewLevels ? viewLevels[i] : 0xFF;
    }
    i32(b, 1112, m_sub);
    i32(b, 1116, m_uor);
    b[1120] = static_cast<uint8_t>(m_master[0]);
    b[1121] = static_cast<uint8_t>(m_master[1]);
    b[1122] = static_cast<uint8_t>(m_subName[0]);
    b[1123] = static_cast<uint8_t>(m_subName[1]);
    if (m_3d) b[1214] |= 0x40;
    vax(b, 1240, m_origin.x * uorPerMaster());
    vax(b, 1248, m_origin.y * uorPerMaster());
    vax(b, 1256, m_origin.z * uorPerMaster());
    return b;
  }
  // A colour table: background first, then colours 0 to 254.
  Bytes colorTable(const uint8_t rgb[256][3]) const {
    Bytes b = start(5, 1, 38 + 768);
    for (int c = 0; c < 3; ++c) b[38 + c] = rgb[255][c];
    for (int i = 0; i < 255; ++i)
      for (int c = 0; c < 3; ++c) b[41 + 3 * i + c] = rgb[i][c];
    return finish(b);
  }

  // ---- Simple elements ----
  Bytes line(int level, Pt a, Pt b2, Symb s = {}) const {
    Bytes b = start(3, level, 36 + 2 * pointSize(), s);
    point(b, 36, a);
    point(b, 36 + pointSize(), b2);
    return finish(b);
  }
  // Line string (4), shape (6), curve (11), point string (22) or B-spline poles (21).
  Bytes vertices(int type, int level, const std::vector<Pt>& pts, Symb s = {}, const Bytes& linkage = {},
                 uint16_t properties = 0) const {
    Bytes b = start(type, level, 38 + pts.size() * pointSize(), s);
    i16(b, 32, properties);
    i16(b, 36, static_cast<int>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) point(b, 38 + i * pointSize(), pts[i]);
    return finish(b, linkage);
  }
  // Ellipse (15) or arc (16): centre, axes, angles in degrees; rotation in degrees (2D) or a
  // rotation of that many degrees about z as a quaternion (3D).
  Bytes arc(int level, Pt center, double primary, double secondary, double rotation, double startDeg, double sweepDeg,
            Symb s = {}, bool ellipse = false) const {
    const size_t axes = ellipse ? 36 : 44;
    const size_t rot = axes + 16;
    const size_t org = rot + (m_3d ? 16 : 4);
    Bytes b = start(ellipse ? 15 : 16, level, org + (m_3d ? 24 : 16), s);
    if (!ellipse) {
      i32(b, 36, std::llround(startDeg * 360000.0));
      const int64_t mag = std::llround(std::fabs(sweepDeg) * 360000.0);
      i32(b, 40, sweepDeg < 0 ? (mag | 0x80000000LL) : mag);
    }
    vax(b, axes, primary * uorPerMaster());
    vax(b, axes + 8, secondary * uorPerMaster());
    rotationAt(b, rot, rotation);
    dpoint(b, org, center);
    return finish(b);
  }
  Bytes text(int level, Pt origin, const std::string& str, double height, double width, double rotation, int font = 3,
             int justification = 2, Symb s = {}) const {
    const size_t at = m_3d ? 76 : 60;
    Bytes b = start(17, level, at + str.size(), s);
    b[36] = static_cast<uint8_t>(font);
    b[37] = static_cast<uint8_t>(justification);
    i32(b, 38, std::llround(width * uorPerMaster() * 1000.0 / 6.0));
    i32(b, 42, std::llround(height * uorPerMaster() * 1000.0 / 6.0));
    rotationAt(b, 46, rotation);
    point(b, m_3d ? 62 : 50, origin);
    b[m_3d ? 74 : 58] = static_cast<uint8_t>(str.size());
    for (size_t i = 0; i < str.size(); ++i) b[at + i] = static_cast<uint8_t>(str[i]);
    return finish(b);
  }
  // B-spline curve: header (27), knots (26) when given, poles (21), weights (28) when given.
  std::vector<Bytes> bspline(int level, int order, const std::vector<Pt>& poles, const std::vector<double>& knots,
                             const std::vector<double>& weights, bool closed, Symb s = {}) const {
    Bytes h = start(27, level, 46, s);
    h[40] = static_cast<uint8_t>(((order - 2) & 0x0F) | 0x10 | (weights.empty() ? 0 : 0x40) | (closed ? 0x80 : 0));
    i16(h, 42, static_cast<int>(poles.size()));
    i16(h, 44, static_cast<int>(knots.size()));
    std::vector<Bytes> parts;
    parts.push_back(Bytes());
    if (!knots.empty()) {
      Bytes k = start(26, level, 36 + 4 * knots.size(), s);
      for (size_t i = 0; i < knots.size(); ++i) i32(k, 36 + 4 * i, std::llround(knots[i] * 2147483647.0));
      parts.push_back(asComponent(finish(k)));
    }
    parts.push_back(asComponent(vertices(21, level, poles, s)));
    if (!weights.empty()) {
      Bytes w = start(28, level, 36 + 4 * weights.size(), s);
      for (size_t i = 0; i < weights.size(); ++i) i32(w, 36 + 4 * i, std::llround(weights[i] * 2147483647.0));
      parts.push_back(asComponent(finish(w)));
    }
    size_t words = 0;
    for (size_t i = 1; i < parts.size(); ++i) words += parts[i].size() / 2;
    i32(h, 36, static_cast<int64_t>(words + 3));
    parts[0] = finish(h);
    return parts;
  }

  // ---- Complex elements ----
  // Complex chain (12) or shape (14) of the given components.
  std::vector<Bytes> complexChain(bool shape, int level, const std::vector<Bytes>& components, Symb s = {},
                                  const Bytes& linkage = {}) const {
    Bytes h = start(shape ? 14 : 12, level, 48, s);
    h = finish(h, linkage);
    return group(h, components);
  }
  std::vector<Bytes> cell(int level, const std::string& name, Pt origin, double rotation, double scale,
                          const std::vector<Bytes>& components, Symb s = {}) const {
    Bytes h = start(2, level, m_3d ? 124 : 92, s);
    const std::string padded = name + "      ";
    i16(h, 38, rad50(padded.substr(0, 3)));
    i16(h, 40, rad50(padded.substr(3, 3)));
    const double c = std::cos(rotation * M_PI / 180) * scale, sn = std::sin(rotation * M_PI / 180) * scale;
    const double unit = 214748.3648;
    if (m_3d) {
      const double t[9] = {c, -sn, 0, sn, c, 0, 0, 0, scale};
      for (int i = 0; i < 9; ++i) i32(h, 76 + 4 * i, std::llround(t[i] * unit));
      point(h, 112, origin);
    } else {
      const double t[4] = {c, -sn, sn, c};
      for (int i = 0; i < 4; ++i) i32(h, 68 + 4 * i, std::llround(t[i] * unit));
      point(h, 84, origin);
    }
    h = finish(h);
    return group(h, components);
  }
  std::vector<Bytes> textNode(int level, Pt origin, int justification, double lineSpacing, double height,
                              double rotation, const std::vector<Bytes>& lines, Symb s = {}) const {
    Bytes h = start(7, level, m_3d ? 86 : 70, s);
    i16(h, 38, static_cast<int>(lines.size()));
    h[42] = 40;
    h[44] = 3;
    h[45] = static_cast<uint8_t>(justification);
    i32(h, 46, std::llround(lineSpacing * uorPerMaster()));
    i32(h, 50, std::llround(height * uorPerMaster() * 1000.0 / 6.0));
    i32(h, 54, std::llround(height * uorPerMaster() * 1000.0 / 6.0));
    rotationAt(h, 58, rotation);
    point(h, m_3d ? 74 : 62, origin);
    h = finish(h);
    return group(h, lines);
  }

  // ---- The file ----
  void add(const Bytes& element) { m_elements.push_back(element); }
  void add(const std::vector<Bytes>& elements) {
    for (const Bytes& e : elements) m_elements.push_back(e);
  }
  Bytes file(const uint8_t* viewLevels = nullptr, const uint8_t (*colors)[3] = nullptr) const {
    Bytes out = controlBlock(viewLevels);
    if (colors) {
      Bytes table = colorTable(colors);
      out.insert(out.end(), table.begin(), table.end());
    }
    for (const Bytes& e : m_elements) out.insert(out.end(), e.begin(), e.end());
    out.push_back(0xFF);
    out.push_back(0xFF);
    return out;
  }
  static void save(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  // A rotation in degrees about z: the angle itself in a 2D file, a quaternion in a 3D one.
  void rotationAt(Bytes& b, size_t at, double degrees) const {
    if (!m_3d) {
      i32(b, at, std::llround(degrees * 360000.0));
      return;
    }
    const double half = degrees * M_PI / 360.0;
    i32(b, at, std::llround(std::cos(half) * 2147483647.0));
    i32(b, at + 4, 0);
    i32(b, at + 8, 0);
    i32(b, at + 12, std::llround(-std::sin(half) * 2147483647.0));
  }
  // A header followed by its components: the components marked as such, the header's word at
  // 36 counting the words from byte 38 to the end of the last component.
  static std::vector<Bytes> group(Bytes header, const std::vector<Bytes>& components) {
    size_t words = (header.size() - 38) / 2;
    std::vector<Bytes> out;
    out.push_back(Bytes());
    for (const Bytes& c : components) {
      out.push_back(asComponent(c));
      words += c.size() / 2;
    }
    i16(header, 36, static_cast<int>(words));
    if (header[1] == 12 || header[1] == 14) i16(header, 38, static_cast<int>(components.size()));
    out[0] = header;
    return out;
  }

  bool m_3d;
  int32_t m_sub, m_uor;
  Pt m_origin;
  std::string m_master, m_subName;
  std::vector<Bytes> m_elements;
};

}  // namespace dgnfixture
