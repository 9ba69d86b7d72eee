// Object programs of the richer entities: multiline texts, leaders, tolerances, multilines,
// light-weight polylines, OLE frames, hatches, images and wipeouts, underlays, solids,
// proxies and meshes.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "kit/dwg/DwgProgramsCommon.h"

namespace dwgprog {

namespace {
// An exact test for the default normal; the programs below leave group 210 out when it holds.
bool isZAxis(const DwgPoint3& p) { return p.x == 0 && p.y == 0 && p.z == 1; }

// Text of more than 250 characters goes to DXF as 3 groups of 250 and a last 1 group.
void longText(DwgObjectReader& r, const std::string& s) {
  size_t at = 0;
  // (Cut between UTF-8 sequences only.)
  while (s.size() - at > 250) {
    // A cut inside a multi-byte character moves back to its start. If a 3-byte character begins at
    // 249, the byte at 250 is a continuation byte, so n drops to 249 and the whole character goes
    // to the next group.
    size_t n = 250;
    while (n > 0 && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80) --n;
    // Reached only when all the bytes stepped over are continuation bytes, which is not valid
    // UTF-8. Without this n would stay 0 and the loop would never end.
    if (n == 0) n = 250;
    r.text(3, std::string_view(s).substr(at, n));
    at += n;
  }
  // The rest, up to 250 bytes, is the closing group; an empty text still gets one.
  r.text(1, std::string_view(s).substr(at));
}
}  // namespace

// Serves both MTEXT and the MText inside an R2018 attribute, which differ here only in the opening
// group. The fields up to the style are read before any of them is given; the later ones are read
// and given in step.
void mtextBody(DwgObjectReader& r, bool embedded) {
  DwgBitReader& d = r.data();
  if (embedded) r.text(101, "Embedded Object");
  else r.marker("AcDbMText");
  DwgPoint3 at = d.P3BD(), normal = d.P3BD(), dir = d.P3BD();
  double width = d.BD();
  double rectHeight = r.since(DwgRelease::R2007) ? d.BD() : 0;
  double height = d.BD();
  int attachment = d.BS(), flow = d.BS();
  // The height is stored before the width, while DXF has the width first, as 42.
  double extentsHeight = d.BD(), extentsWidth = d.BD();
  std::string value = d.TV();
  uint64_t style = r.h();
  r.point(10, at);
  r.real(40, height);
  r.real(41, width);
  if (r.since(DwgRelease::R2007)) r.real(46, rectHeight);
  r.integer(71, attachment);
  r.integer(72, flow);
  longText(r, value);
  if (style) r.nameHandle(7, style);
  if (!isZAxis(normal)) r.point(210, normal);
  r.point(11, dir);
  r.real(42, extentsWidth);
  r.real(43, extentsHeight);
  if (r.since(DwgRelease::R2000)) {
    r.bs(73);
    r.bd(44);
    // Read past, because the background flags start right after it.
    d.B();
  }
  if (r.since(DwgRelease::R2004)) {
    int32_t bg = d.BL();
    if (bg) r.integer(90, bg);
    // Which bits announce the three fill fields depends on the release. A value of 16 has them
    // following in R2018 but not in an older file, where reading them would upset the rest.
    if (bg & (r.since(DwgRelease::R2018) ? 0x11 : 0x01)) {
      r.bd(45);
      r.cmc(63);
      r.bl(441);
    }
  }
  // The bit exists only from R2018 on, so the release has to be tested first; the && keeps older
  // files from losing a bit here.
  if (r.since(DwgRelease::R2018) && d.B()) {
    // The columns of newer files, given in DXF as an embedded object.
    r.text(101, "Embedded Object");
    d.BS();  // version
    r.b(70);
    r.h();   // the registered application
    d.BL();  // attachment
    // The direction is stored before the point but given after it.
    DwgPoint3 x = d.P3BD(), p = d.P3BD();
    r.point(10, p);
    r.point(11, x);
    r.bd(40);
    r.bd(41);
    r.bd(42);
    r.bd(43);
    int type = r.bs(71);
    // Type 0 means no columns, and then none of the fields below are stored.
    if (type) {
      int32_t n = r.bl(72);
      r.bd(44);
      r.bd(45);
      bool autoHeight = r.b(73);
      r.b(74);
      // Single heights are stored only for type 2 without automatic height. The count was read
      // earlier and already given as group 72, and it is checked here, just before it drives a
      // loop.
      if (!autoHeight && type == 2) {
        n = r.count(n, 2, "more column heights than the text holds");
        for (int32_t i = 0; i < n; ++i) r.bd(46);
      }
    }
  }
}

void mtext(DwgObjectReader& r, DwgLinks&) { mtextBody(r, false); }

void leader(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbLeader");
  // Read past like the other values without a name in this program. Each must stay, as the data
  // has no field marks and a missing read would shift all that follow.
  d.B();
  int annotation = d.BS(), path = d.BS();
  int32_t n = r.count(d.BL(), 6, "more leader points than the entity holds");
  std::vector<DwgPoint3> points;
  points.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) points.push_back(d.P3BD());
  d.P3BD();  // the origin
  DwgPoint3 normal = d.P3BD(), xdir = d.P3BD(), offset = d.P3BD();
  DwgPoint3 endProjection;
  // Stays at its starting value for releases before R14, and a zero vector is not given below.
  if (r.since(DwgRelease::R14)) endProjection = d.P3BD();
  if (r.before(DwgRelease::R2000)) d.BD();  // dimgap
  // The text box's size; R2010 and later do not store it.
  double boxHeight = 0, boxWidth = 0;
  if (r.before(DwgRelease::R2010)) {
    boxHeight = d.BD();
    boxWidth = d.BD();
  }
  bool hookDir = d.B(), arrow = d.B();
  d.BS();  // arrowhead type
  // Stored before R2000 only; later files leave it 0, so group 77 is not given for them.
  int byblockColor = 0;
  if (r.before(DwgRelease::R2000)) {
    d.BD();
    d.B();
    d.B();
    d.BS();
    byblockColor = d.BS();
    d.B();
    d.B();
  } else {
    d.B();
    d.B();
  }
  // The annotation's handle is stored before the style's, but the style is given first, so both
  // are taken here.
  uint64_t annotationHandle = r.h();
  uint64_t style = r.h();
  if (style) r.nameHandle(3, style);
  r.integer(71, arrow ? 1 : 0);
  r.integer(72, path);
  r.integer(73, annotation);
  r.integer(74, hookDir ? 1 : 0);
  r.integer(75, 0);
  r.real(40, boxHeight);
  r.real(41, boxWidth);
  // The count read from the data and the points listed after it agree, since r.count has already
  // checked it.
  r.integer(76, n);
  for (const DwgPoint3& p : points) r.point(10, p);
  if (byblockColor) r.integer(77, byblockColor);
  if (annotationHandle) r.handleGroup(340, annotationHandle);
  if (!isZAxis(normal)) r.point(210, normal);
  r.point(211, xdir);
  r.point(212, offset);
  if (endProjection.x != 0 || endProjection.y != 0 || endProjection.z != 0) r.point(213, endProjection);
}

void tolerance(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbFcf");
  // Three older values stand before the insertion point and are read past.
  if (r.before(DwgRelease::R2000)) {
    d.BS();
    d.BD();
    d.BD();
  }
  DwgPoint3 at = d.P3BD(), x = d.P3BD(), normal = d.P3BD();
  std::string value = d.TV();
  uint64_t style = r.h();
  if (style) r.nameHandle(3, style);
  r.point(10, at);
  r.text(1, value);
  if (!isZAxis(normal)) r.point(210, normal);
  r.point(11, x);
}

void mline(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbMline");
  double scale = d.BD();
  int justification = d.RC();
  DwgPoint3 base = d.P3BD(), normal = d.P3BD();
  int flags = d.BS();
  // The number of element lines applies to each vertex: 3 vertices with 2 lines have 6 pairs of
  // parameter lists.
  int lines = d.RC();
  // Three points follow for each vertex, but 6 bits each is enough to refuse a count far beyond
  // the data.
  int32_t n = r.count(d.BS(), 6, "more multiline vertices than the entity holds");
  uint64_t style = r.h();
  r.handleGroup(340, style);
  r.real(40, scale);
  r.integer(70, justification);
  r.integer(71, flags);
  r.integer(72, n);
  r.integer(73, lines);
  r.point(10, base);
  if (!isZAxis(normal)) r.point(210, normal);
  for (int32_t i = 0; i < n; ++i) {
    r.p3bd(11);
    r.p3bd(12);
    r.p3bd(13);
    for (int k = 0; k < lines; ++k) {
      // r.bs both gives the count as group 74 and returns it, so the group goes out before the
      // count is checked.
      int segs = r.count(r.bs(74), 2, "more multiline parameters than the entity holds");
      for (int j = 0; j < segs; ++j) r.bd(41);
      int fills = r.count(r.bs(75), 2, "more multiline parameters than the entity holds");
      for (int j = 0; j < fills; ++j) r.bd(42);
    }
  }
}

void lwpolyline(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbPolyline");
  // These are the stored flags, not DXF's: they tell which of the optional fields and lists
  // follow. The DXF flags are made from them further down.
  int flags = d.BS();
  double width = 0, elevation = 0, thickness = 0;
  DwgPoint3 normal{0, 0, 1};
  // The optional values come in the order 4, 8, 2, 1 of their bits, not in rising order.
  if (flags & 4) width = d.BD();
  if (flags & 8) elevation = d.BD();
  if (flags & 2) thickness = d.BD();
  if (flags & 1) normal = d.P3BD();
  // All counts are stored before the first list, so they are read and checked together; the lists
  // then follow as points, bulges, ids and widths.
  int32_t n = r.count(d.BL(), 2, "more points than the polyline holds");
  int32_t bulges = (flags & 16) ? r.count(d.BL(), 2, "more bulges than the polyline holds") : 0;
  int32_t ids = (r.since(DwgRelease::R2010) && (flags & 1024)) ? r.count(d.BL(), 2, "more ids than the polyline holds") : 0;
  int32_t widths = (flags & 32) ? r.count(d.BL(), 4, "more widths than the polyline holds") : 0;
  std::vector<DwgPoint3> points(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // The first point is stored in full and the later ones against the point before, except before
    // R2000, where all are in full.
    if (i == 0 || r.before(DwgRelease::R2000)) {
      points[0 + static_cast<size_t>(i)] = d.P2RD();
    } else {
      DwgPoint3& prev = points[static_cast<size_t>(i) - 1];
      points[static_cast<size_t>(i)].x = d.DD(prev.x);
      points[static_cast<size_t>(i)].y = d.DD(prev.y);
    }
  }
  // The lists are held until now because DXF gives the values vertex by vertex, while the file
  // keeps them list by list.
  std::vector<double> bulge(static_cast<size_t>(bulges));
  for (double& b : bulge) b = d.BD();
  std::vector<int32_t> vertexIds(static_cast<size_t>(ids));
  for (int32_t& v : vertexIds) v = d.BL();
  std::vector<std::pair<double, double>> width2(static_cast<size_t>(widths));
  for (auto& w : width2) {
    w.first = d.BD();
    w.second = d.BD();
  }
  r.integer(90, n);
  // Bit 512 becomes DXF's 1 and bit 256 becomes 128, so stored flags of 768 go out as 129.
  r.integer(70, ((flags & 512) ? 1 : 0) | ((flags & 256) ? 128 : 0));
  // One constant width is given only when there are no widths per vertex; it is 0 if none was
  // stored.
  if (widths == 0) r.real(43, width);
  if (elevation != 0) r.real(38, elevation);
  if (thickness != 0) r.real(39, thickness);
  for (int32_t i = 0; i < n; ++i) {
    size_t k = static_cast<size_t>(i);
    r.point(10, points[k], false);
    // The lists have their own counts and may be shorter than the points. A vertex past the end of
    // a list just gets no group from it.
    if (k < vertexIds.size()) r.integer(91, vertexIds[k]);
    // The pair is left out when both widths are zero, and given whole when either is not.
    if (k < width2.size() && (width2[k].first != 0 || width2[k].second != 0)) {
      r.real(40, width2[k].first);
      r.real(41, width2[k].second);
    }
    if (k < bulge.size() && bulge[k] != 0) r.real(42, bulge[k]);
  }
  if (!isZAxis(normal)) r.point(210, normal);
}

void ole2frame(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbOle2Frame");
  r.integer(70, 2);
  int type = d.BS();
  int mode = r.since(DwgRelease::R2000) ? d.BS() : 0;
  int32_t size = d.BL();
  // A negative size is refused before the cast, which would turn it into a huge one, and the rest
  // is measured in bytes against the data left.
  if (size < 0 || !d.canHold(static_cast<uint64_t>(size), 8)) throw DwgReadError("OLE data larger than the entity");
  r.integer(71, type);
  r.integer(72, mode);
  r.integer(90, size);
  r.bytes(310, static_cast<size_t>(size));
  // Stored after the OLE data, so it can be read only once r.bytes has taken exactly size bytes.
  if (r.since(DwgRelease::R2000)) r.rc(73);
  r.text(1, "OLE");
}

void hatch(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbHatch");
  // The gradient is the first thing in the data from R2004 on and the last in DXF, so it is held
  // here while the rest is read and given in step.
  struct Gradient {
    int32_t on = 0, reserved = 0, oneColor = 0;
    double angle = 0, shift = 0, tint = 0;
    std::vector<std::pair<double, DwgColor>> colors;
    std::string name;
  } g;
  if (r.since(DwgRelease::R2004)) {
    g.on = d.BL();
    g.reserved = d.BL();
    g.angle = d.BD();
    g.shift = d.BD();
    g.oneColor = d.BL();
    g.tint = d.BD();
    int32_t n = r.count(d.BL(), 4, "more gradient colours than the hatch holds");
    for (int32_t i = 0; i < n; ++i) {
      double v = d.BD();
      DwgColor c = d.CMC();
      g.colors.emplace_back(v, c);
    }
    g.name = d.TV();
  }
  double elevation = d.BD();
  DwgPoint3 normal = d.P3BD();
  std::string name = d.TV();
  bool solid = d.B(), associative = d.B();
  r.point(10, DwgPoint3{0, 0, elevation});
  r.point(210, normal);
  r.text(2, name);
  r.integer(70, solid ? 1 : 0);
  r.integer(71, associative ? 1 : 0);
  int32_t paths = r.count(d.BL(), 8, "more boundary paths than the hatch holds");
  r.integer(91, paths);
  // Becomes true if any path has flag 4. It decides much later, at group 47, whether one more
  // number is in the data.
  bool derived = false;
  for (int32_t p = 0; p < paths; ++p) {
    int32_t flags = d.BL();
    r.integer(92, flags);
    if (flags & 4) derived = true;
    // Bit 2 marks a polyline path, stored as a list of vertices; other paths are lists of edges,
    // each with its own type.
    if (!(flags & 2)) {
      int32_t segs = r.count(d.BL(), 3, "more boundary edges than the hatch holds");
      r.integer(93, segs);
      for (int32_t s = 0; s < segs; ++s) {
        int type = d.RC();
        r.integer(72, type);
        switch (type) {
          case 1:
            r.p2rd(10);
            r.p2rd(11);
            break;
          case 2:
            r.p2rd(10);
            r.bd(40);
            r.angleBD(50);
            r.angleBD(51);
            r.b(73);
            break;
          case 3:
            r.p2rd(10);
            r.p2rd(11);
            r.bd(40);
            r.angleBD(50);
            r.angleBD(51);
            r.b(73);
            break;
          case 4: {
            r.bl(94);
            bool rational = r.b(73);
            r.b(74);
            // Both counts stand before the knots, so the second must be read before the first
            // list. A control point needs at least 8 bits here.
            int32_t knots = r.count(d.BL(), 2, "more knots than the hatch holds");
            int32_t ctrls = r.count(d.BL(), 8, "more control points than the hatch holds");
            r.integer(95, knots);
            r.integer(96, ctrls);
            for (int32_t k = 0; k < knots; ++k) r.bd(40);
            for (int32_t k = 0; k < ctrls; ++k) {
              r.p2rd(10);
              // Weights are stored with the points of a rational spline only, right after each
              // point.
              if (rational) r.bd(42);
            }
            if (r.since(DwgRelease::R2010)) {
              int32_t fits = r.count(d.BL(), 8, "more fit points than the hatch holds");
              r.integer(97, fits);
              // The two vectors after the fit points are stored only when there are any; with a
              // count of 0 the next edge begins here.
              if (fits) {
                for (int32_t k = 0; k < fits; ++k) r.p2rd(11);
                r.p2rd(12);
                r.p2rd(13);
              }
            }
            break;
          }
          // The length of an unknown edge is not known, so the reader could not find the next one
          // and gives up.
          default: throw DwgReadError("a hatch edge of an unknown kind");
        }
      }
    } else {
      // The flag is given as group 72 and also decides whether each vertex has a bulge after it.
      bool bulges = r.b(72);
      r.b(73);
      int32_t n = r.count(d.BL(), 8, "more boundary vertices than the hatch holds");
      r.integer(93, n);
      for (int32_t k = 0; k < n; ++k) {
        r.p2rd(10);
        if (bulges) r.bd(42);
      }
    }
    int32_t sources = r.count(d.BL(), 0, "more boundary objects than the hatch holds");
    // The count is in the data and the objects are in the handle stream, so its check is made
    // there, at 8 bits or more a handle.
    r.handles().require(static_cast<uint64_t>(sources), 8, "more boundary objects than the hatch holds");
    r.integer(97, sources);
    for (int32_t k = 0; k < sources; ++k) r.h(330);
  }
  r.bs(75);
  r.bs(76);
  // A solid fill has no angle, scale or pattern lines in the data, so the test decides what is
  // read and not just what is given.
  if (!solid) {
    r.angleBD(52);
    r.bd(41);
    r.b(77);
    int n = r.count(r.bs(78), 8, "more pattern lines than the hatch holds");
    for (int i = 0; i < n; ++i) {
      r.angleBD(53);
      // Base and offset are read as pairs but given as single numbers under four codes.
      DwgPoint3 base = d.P2BD();
      r.real(43, base.x);
      r.real(44, base.y);
      DwgPoint3 o = d.P2BD();
      r.real(45, o.x);
      r.real(46, o.y);
      int dashes = r.count(r.bs(79), 2, "more dashes than the hatch holds");
      for (int k = 0; k < dashes; ++k) r.bd(49);
    }
  }
  // Reading this without a derived path, or leaving it out with one, would put the seed count
  // below in the wrong place.
  if (derived) r.bd(47);
  // A seed is two raw doubles of 64 bits, so 128 bits each are asked for: a count of 10 needs 1280
  // bits left.
  int32_t seeds = r.count(d.BL(), 128, "more seed points than the hatch holds");
  r.integer(98, seeds);
  for (int32_t k = 0; k < seeds; ++k) r.p2rd(10);
  // Tested as at the start, so the gradient groups go out exactly when they were read, also when
  // the hatch has no gradient.
  if (r.since(DwgRelease::R2004)) {
    r.integer(450, g.on);
    r.integer(451, g.reserved);
    r.integer(452, g.oneColor);
    r.integer(453, static_cast<int64_t>(g.colors.size()));
    for (const auto& c : g.colors) {
      r.real(463, c.first);
      r.integer(63, c.second.index);
      // The index is given for each colour, and the RGB value is added only when the file has one.
      if (c.second.hasRgb) r.integer(421, c.second.rgb);
    }
    r.real(460, g.angle);
    r.real(461, g.shift);
    r.real(462, g.tint);
    r.text(470, g.name);
  }
}

namespace {

// The fields IMAGE and WIPEOUT share.
void raster(DwgObjectReader& r) {
  DwgBitReader& d = r.data();
  r.marker("AcDbRasterImage");
  r.bl(90);
  r.p3bd(10);
  r.p3bd(11);
  r.p3bd(12);
  r.p2rd(13);
  r.h(340);
  r.bs(70);
  r.b(280);
  r.rc(281);
  r.rc(282);
  r.rc(283);
  r.h(360);
  // Stored before the boundary's type but given after the points, and only for the releases that
  // have it.
  bool clipMode = r.since(DwgRelease::R2010) ? d.B() : false;
  int type = r.bs(71);
  // Type 1 is a rectangle of two corners with no count in the data, so 2 is supplied; other types
  // store their count, checked at two raw doubles a point.
  int32_t n = type == 1 ? 2 : r.count(d.BL(), 128, "more clip points than the image holds");
  r.integer(91, n);
  for (int32_t i = 0; i < n; ++i) r.p2rd(14);
  if (r.since(DwgRelease::R2010)) r.integer(290, clipMode ? 1 : 0);
}

}  // namespace

void image(DwgObjectReader& r, DwgLinks&) { raster(r); }

void wipeout(DwgObjectReader& r, DwgLinks&) {
  // A wipeout has the fields of an image and none beyond them; just the marker is added.
  raster(r);
  r.marker("AcDbWipeout");
}

void underlay(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbUnderlayReference");
  r.h(340);
  // The normal is stored before the insertion point, and both before the scales.
  DwgPoint3 normal = d.P3BD(), at = d.P3BD();
  double rotation = d.BD();
  double sx = d.BD(), sy = d.BD(), sz = d.BD();
  int flags = d.RC(), contrast = d.RC(), fade = d.RC();
  r.point(10, at);
  r.real(41, sx);
  r.real(42, sy);
  r.real(43, sz);
  r.real(50, rotation * kRadToDeg);
  if (!isZAxis(normal)) r.point(210, normal);
  r.integer(280, flags);
  r.integer(281, contrast);
  r.integer(282, fade);
  int32_t n = r.count(d.BL(), 128, "more clip points than the underlay holds");
  for (int32_t i = 0; i < n; ++i) r.p2rd(11);
  // The second point list and its count exist only when bit 16 of the flags is set.
  if (flags & 16) {
    int inverted = r.count(r.bs(170), 128, "more clip points than the underlay holds");
    for (int i = 0; i < inverted; ++i) r.p2rd(12);
  }
}

void modeler(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbModelerGeometry");
  bool empty = d.B();
  // An empty solid ends after this bit, with the marker as its only group.
  if (empty) return;
  d.B();
  int version = r.bs(70);
  if (version == 2) {
    // The binary form, unencoded, up to its end mark: kept as binary groups.
    DwgBitReader probe = d;
    // Takes what is left in whole bytes; up to 7 bits at the end do not make a byte and stay out.
    std::vector<uint8_t> buf(static_cast<size_t>(d.bitsLeft() / 8));
    // Read through a copy, so d remains at the start of the solid's data and r.bytes below can
    // take it from there.
    probe.RB(buf.data(), buf.size());
    // If neither end mark is found, the whole rest is kept.
    size_t n = buf.size();
    for (std::string_view mark : {std::string_view("\x0e\x03" "End" "\x0e\x02" "of" "\x0e\x04" "ACIS" "\x0d\x04" "data"),
                                  std::string_view("\x0e\x03" "End" "\x0e\x02" "of" "\x0e\x03" "ASM" "\x0d\x04" "data")}) {
      // The first match counts, and the second mark is tried only if the first is nowhere in the
      // data.
      auto it = std::search(buf.begin(), buf.end(), mark.begin(), mark.end());
      if (it != buf.end()) {
        // The mark belongs to the data, so its length is added: a mark of 20 bytes found at 1000
        // gives 1020 bytes.
        n = static_cast<size_t>(it - buf.begin()) + mark.size();
        break;
      }
    }
    r.bytes(310, n);
    return;
  }
  // For other versions the group 70 already given is all that goes out.
  if (version != 1) return;
  // The SAT text in blocks, each byte above 32 encoded as 159 minus itself; DXF gives it as
  // lines (1, with 3 for parts of long ones).
  std::string sat;
  while (true) {
    int32_t size = d.BL();
    // The blocks have no count of their own; a size of 0 or less ends them.
    if (size <= 0) break;
    if (!d.canHold(static_cast<uint64_t>(size), 8)) throw DwgReadError("solid data larger than the entity");
    size_t start = sat.size();
    sat.resize(start + static_cast<size_t>(size));
    d.RB(reinterpret_cast<uint8_t*>(&sat[start]), static_cast<size_t>(size));
    for (size_t i = start; i < sat.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(sat[i]);
      // 'A' is 65 and is stored as 94, and 159 - 94 gives 65 again. Bytes up to 32 are left alone,
      // so spaces and line ends come through. Only the block just read is decoded, as earlier ones
      // are done.
      if (c > 32) sat[i] = static_cast<char>(159 - c);
    }
  }
  // The lines are cut after all blocks are joined, because a line may run from one block into the
  // next.
  size_t at = 0;
  while (at < sat.size()) {
    size_t end = sat.find('\n', at);
    if (end == std::string::npos) end = sat.size();
    std::string_view line(sat.data() + at, end - at);
    // Drops the carriage return of a line ended by two characters.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line of 600 bytes becomes two groups 3 of 255 and a group 1 of 90, while one of exactly
    // 255 stays whole in group 1.
    while (line.size() > 255) {
      r.text(3, line.substr(0, 255));
      line.remove_prefix(255);
    }
    r.text(1, line);
    // Steps over the line end. After a last line without one, this lies past the end and the loop
    // stops.
    at = end + 1;
  }
}

void proxyEntity(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbProxyEntity");
  r.integer(90, d.BL());
  // Up to R2013 the version is one number; R2018 stores its two halves apart, and they are joined
  // again for the group.
  if (r.before(DwgRelease::R2018)) {
    r.integer(95, d.BL());
  } else {
    int32_t dwgVersion = d.BL(), maint = d.BL();
    // The maintenance number goes above the low 16 bits: 3 and 33 give 3 * 65536 + 33 = 196641. It
    // is widened to 64 bits first, so the shift cannot overflow.
    r.integer(95, (static_cast<int64_t>(maint) << 16) | dwgVersion);
  }
  if (r.since(DwgRelease::R2000)) r.b(70);
  // The rest of the data is the proxy's own, kept as its bits, and the handles it refers to.
  r.keepRest();
}

// The OLE frames of R13 and R14 (OLE2FRAME is the later kind).
void oleframe(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbOleFrame");
  r.bs(70);
  if (r.since(DwgRelease::R2000)) d.BS();  // the mode
  int32_t size = d.BL();
  // The same check as in ole2frame, made before the size is given or used.
  if (size < 0 || !d.canHold(static_cast<uint64_t>(size), 8)) throw DwgReadError("OLE data larger than the entity");
  r.integer(90, size);
  r.bytes(310, static_cast<size_t>(size));
  r.text(1, "OLE");
}

void mesh(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbSubDMesh");
  r.bs(71);
  r.b(72);
  // Two vertex lists follow one another and both are given as group 10, so only their counts, 91
  // and 92, tell a reader where the second begins.
  int32_t subdivided = r.count(d.BL(), 6, "more mesh vertices than the entity holds");
  r.integer(91, subdivided);
  for (int32_t i = 0; i < subdivided; ++i) r.p3bd(10);
  int32_t vertices = r.count(d.BL(), 6, "more mesh vertices than the entity holds");
  r.integer(92, vertices);
  for (int32_t i = 0; i < vertices; ++i) r.p3bd(10);
  // This counts the integers in the face list, as one number is read for each.
  int32_t faces = r.count(d.BL(), 2, "more mesh faces than the entity holds");
  r.integer(93, faces);
  for (int32_t i = 0; i < faces; ++i) r.bl(90);
  // An edge is two numbers of at least 2 bits, hence 4 bits each; a count of 12 gives 24 groups.
  int32_t edges = r.count(d.BL(), 4, "more mesh edges than the entity holds");
  r.integer(94, edges);
  for (int32_t i = 0; i < edges; ++i) {
    r.bl(90);
    r.bl(90);
  }
  // The creases have a count of their own, which is not compared with that of the edges.
  int32_t creases = r.count(d.BL(), 2, "more mesh creases than the entity holds");
  r.integer(95, creases);
  for (int32_t i = 0; i < creases; ++i) r.bd(140);
  d.B();
  d.B();
}

void helix(DwgObjectReader& r, DwgLinks& l) {
  // A helix begins with the full data of a spline. It relies on spline leaving the reader exactly
  // after its last field, in either of its two forms.
  spline(r, l);
  DwgBitReader& d = r.data();
  r.marker("AcDbHelix");
  r.bl(90);
  r.bl(91);
  r.p3bd(10);
  r.p3bd(11);
  r.p3bd(12);
  r.bd(40);
  r.bd(41);
  r.bd(42);
  r.b(290);
  r.rc(280);
  (void)d;
}

}  // namespace dwgprog

// ---- Multileaders ---------------------------------------------------------------------------

namespace dwgprog {

namespace {

// A colour as DXF gives those of multileaders: the method in the high byte (by layer, by block,
// RGB, index) and the value below, as a signed 32-bit number.
int64_t rawColor(const DwgColor& c) {
  // RGB is tested first and so wins over an index. Index 256 gives 0xC0000000, which is
  // -1073741824 as a signed number; index 5 gives 0xC3000005, which is -1023410171.
  uint32_t v = c.hasRgb          ? 0xC2000000u | (c.rgb & 0xFFFFFF)
               : c.index == 256 ? 0xC0000000u
               : c.index == 0   ? 0xC1000000u
                                : 0xC3000000u | static_cast<uint8_t>(c.index);
  return static_cast<int32_t>(v);
}

struct MLeaderLine {
  std::vector<DwgPoint3> points;
  int32_t index = 0;
  int type = 1;
  DwgColor color;
  uint64_t linetype = 0, arrow = 0;
  // This and the other fields from type on are read and given from R2010 on only; older files
  // leave them at these values and they go nowhere.
  int32_t weight = -1, flags = 0;
  double arrowSize = 0;
};

// Holds one leader with its lines from the start of the data until the context's fields have been
// given.
struct MLeaderNode {
  bool hasLast = false, hasDogleg = false;
  DwgPoint3 last, dogleg;
  int32_t branch = 0;
  double doglegLength = 0;
  std::vector<MLeaderLine> lines;
  int attachDir = 0;
};

}  // namespace

void multileader(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbMLeader");
  // Stored from R2010 on; the default is not given for older files, as group 270 has the same
  // release test.
  int version = r.since(DwgRelease::R2010) ? d.BS() : 1;
  // The leaders come first in the file and after the context's fields in DXF.
  int32_t nodes = r.count(d.BL(), 2, "more leaders than the multileader holds");
  std::vector<MLeaderNode> leaders(static_cast<size_t>(nodes));
  for (MLeaderNode& n : leaders) {
    n.hasLast = d.B();
    n.hasDogleg = d.B();
    // The two bits come first, and each point is in the data only if its bit is set.
    if (n.hasLast) n.last = d.P3BD();
    if (n.hasDogleg) n.dogleg = d.P3BD();
    // A break is two points, six numbers of at least 2 bits, hence 12 bits. The breaks are read
    // past and do not reach DXF.
    int32_t breaks = r.count(d.BL(), 12, "more leader breaks than the multileader holds");
    for (int32_t i = 0; i < breaks; ++i) {
      d.P3BD();
      d.P3BD();
    }
    n.branch = d.BL();
    n.doglegLength = d.BD();
    int32_t lines = r.count(d.BL(), 2, "more leader lines than the multileader holds");
    n.lines.resize(static_cast<size_t>(lines));
    for (MLeaderLine& l : n.lines) {
      int32_t points = r.count(d.BL(), 6, "more leader points than the multileader holds");
      for (int32_t i = 0; i < points; ++i) l.points.push_back(d.P3BD());
      int32_t lineBreaks = r.count(d.BL(), 12, "more leader breaks than the multileader holds");
      for (int32_t i = 0; i < lineBreaks; ++i) {
        d.P3BD();
        d.P3BD();
      }
      l.index = d.BL();
      if (r.since(DwgRelease::R2010)) {
        l.type = d.BS();
        l.color = d.CMC();
        // Handles come from one stream in the order they are asked for, so those of all leader
        // lines must be taken here, before the context takes its first.
        l.linetype = r.h();
        l.weight = d.BL();
        l.arrowSize = d.BD();
        l.arrow = r.h();
        l.flags = d.BL();
      }
    }
    if (r.since(DwgRelease::R2010)) n.attachDir = d.BS();
  }
  if (r.since(DwgRelease::R2010)) r.integer(270, version);
  // The context.
  r.text(300, "CONTEXT_DATA{");
  r.bd(40);
  r.p3bd(10);
  r.bd(41);
  r.bd(140);
  r.bd(145);
  r.bs(174);
  r.bs(175);
  r.bs(176);
  r.bs(177);
  // Text and block exclude each other: the bit for a block is stored only when there is no text.
  bool hasText = r.b(290);
  if (hasText) {
    r.tv(304);
    r.p3bd(11);
    r.h(340);
    r.p3bd(12);
    r.p3bd(13);
    r.bd(42);
    r.bd(43);
    r.bd(44);
    r.bd(45);
    r.bs(170);
    // The colour is read from the data at this point in the sequence, though it is given as a
    // plain number.
    r.integer(90, rawColor(d.CMC()));
    r.bs(171);
    r.bs(172);
    r.integer(91, rawColor(d.CMC()));
    r.bd(141);
    r.bl(92);
    r.b(291);
    r.b(292);
    r.bs(173);
    r.b(293);
    r.bd(142);
    r.bd(143);
    r.b(294);
    int32_t sizes = r.count(d.BL(), 2, "more column sizes than the multileader holds");
    for (int32_t i = 0; i < sizes; ++i) r.bd(144);
    r.b(295);
    d.B();
    // With text there is no block bit to read, so the group is given as a constant 0; in the other
    // branch it comes from the data.
    r.integer(296, 0);
  } else {
    bool hasBlock = r.b(296);
    if (hasBlock) {
      r.h(341);
      r.p3bd(14);
      r.p3bd(15);
      r.p3bd(16);
      r.bd(46);
      r.integer(93, rawColor(d.CMC()));
      // Sixteen numbers in the order they are stored, all under the one code.
      for (int i = 0; i < 16; ++i) r.bd(47);
    }
  }
  r.p3bd(110);
  r.p3bd(111);
  r.p3bd(112);
  r.b(297);
  // From here to the closing brace only kept values are given; the data reader does not move until
  // the two fields after the leaders.
  for (const MLeaderNode& n : leaders) {
    r.text(302, "LEADER{");
    r.integer(290, n.hasLast ? 1 : 0);
    r.integer(291, n.hasDogleg ? 1 : 0);
    if (n.hasLast) r.point(10, n.last);
    if (n.hasDogleg) r.point(11, n.dogleg);
    r.integer(90, n.branch);
    r.real(40, n.doglegLength);
    for (const MLeaderLine& l : n.lines) {
      r.text(304, "LEADER_LINE{");
      for (const DwgPoint3& p : l.points) r.point(10, p);
      r.integer(91, l.index);
      if (r.since(DwgRelease::R2010)) {
        r.integer(170, l.type);
        r.integer(92, rawColor(l.color));
        // A zero handle means none is set, and the group is left out.
        if (l.linetype) r.handleGroup(340, l.linetype);
        r.integer(171, l.weight);
        r.real(40, l.arrowSize);
        if (l.arrow) r.handleGroup(341, l.arrow);
        r.integer(93, l.flags);
      }
      r.text(305, "}");
    }
    if (r.since(DwgRelease::R2010)) r.integer(271, n.attachDir);
    r.text(303, "}");
  }
  if (r.since(DwgRelease::R2010)) {
    r.bs(273);
    r.bs(272);
  }
  // Closes the context opened by group 300. Codes such as 340, 90 and 170 are used again after it
  // with other values, so the brace is what separates them.
  r.text(301, "}");
  // The multileader's own properties.
  r.h(340);
  r.bl(90);
  r.bs(170);
  r.integer(91, rawColor(d.CMC()));
  r.h(341);
  r.bl(171);
  r.b(290);
  r.b(291);
  r.bd(41);
  r.h(342);
  r.bd(42);
  r.bs(172);
  r.h(343);
  r.bs(173);
  r.bs(95);
  r.bs(174);
  r.bs(175);
  r.integer(92, rawColor(d.CMC()));
  r.b(292);
  r.h(344);
  r.integer(93, rawColor(d.CMC()));
  r.p3bd(10);
  r.bd(43);
  r.bs(176);
  r.b(293);
  // Older files list the arrowheads here; from R2010 on each leader line carries its own, read at
  // the start.
  if (r.before(DwgRelease::R2010)) {
    int32_t arrows = r.count(d.BL(), 1, "more arrowheads than the multileader holds");
    for (int32_t i = 0; i < arrows; ++i) {
      r.b(94);
      r.h(345);
    }
  }
  // A label mixes one handle with a text and two numbers from the data, so both streams advance
  // together in this loop.
  int32_t labels = r.textCount(d.BL(), 4, "more block labels than the multileader holds");
  for (int32_t i = 0; i < labels; ++i) {
    r.h(330);
    r.tv(302);
    r.bs(177);
    r.bd(44);
  }
  r.b(294);
  r.bs(178);
  r.bs(179);
  r.bd(45);
  if (r.since(DwgRelease::R2010)) {
    r.bs(271);
    r.bs(273);
    r.bs(272);
  }
  // The last field, added in R2013; reading it from an older file would go past its data.
  if (r.since(DwgRelease::R2013)) r.b(295);
}

void table(DwgObjectReader& r, DwgLinks& l) {
  DwgBitReader& d = r.data();
  r.marker("AcDbBlockReference");
  DwgPoint3 at = d.P3BD();
  double sx = 1, sy = 1, sz = 1;
  if (r.before(DwgRelease::R2000)) {
    sx = d.BD();
    sy = d.BD();
    sz = d.BD();
  } else {
    // The same four ways of storing the scales as in an insert. The default branch is the value 3,
    // where nothing follows and all scales stay 1.
    switch (d.BB()) {
      case 0:
        sx = d.RD();
        sy = d.DD(sx);
        sz = d.DD(sx);
        break;
      case 1:
        sy = d.DD(1.0);
        sz = d.DD(1.0);
        break;
      case 2: sx = sy = sz = d.RD(); break;
      default: break;
    }
  }
  double rotation = d.BD();
  DwgPoint3 normal = d.P3BD();
  bool attribs = d.B();
  // Before R2004, or without attributes, no count is stored and 0 stands in for it.
  int32_t owned = attribs && r.since(DwgRelease::R2004) ? r.count(d.BL(), 0, "more attributes than the table holds") : 0;
  r.hName(2);
  r.point(10, at);
  if (sx != 1) r.real(41, sx);
  if (sy != 1) r.real(42, sy);
  if (sz != 1) r.real(43, sz);
  if (rotation != 0) r.real(50, rotation * kRadToDeg);
  if (!isZAxis(normal)) r.point(210, normal);
  if (r.before(DwgRelease::R2004)) {
    if (attribs) {
      l.chain = true;
      l.first = r.h();
      l.last = r.h();
    }
  } else {
    // With a count of 0 this and the loop take nothing, so no test of attribs is needed around
    // them.
    r.handles().require(static_cast<uint64_t>(owned), 8, "more attributes than the table holds");
    for (int32_t i = 0; i < owned; ++i) l.entries.push_back(r.h());
  }
  // The end handle is stored only with attributes, in both layouts, and comes after the first and
  // last or the list.
  if (attribs) l.end = r.h();
  r.marker("AcDbTable");
  // R2010 and later keep the table's content as a table content object does; the block that
  // draws the table is what is read of it here.
  if (r.since(DwgRelease::R2010)) return;
  r.h(342);
  r.bs(90);
  r.p3bd(11);
  // The columns are counted first in the data but given second, as are their widths below.
  int32_t cols = r.count(d.BL(), 2, "more columns than the table holds");
  int32_t rows = r.count(d.BL(), 2, "more rows than the table holds");
  r.integer(91, rows);
  r.integer(92, cols);
  std::vector<double> widths(static_cast<size_t>(cols)), heights(static_cast<size_t>(rows));
  // The widths must be read before the heights; both lists are held so that the heights can go out
  // first.
  for (double& w : widths) w = d.BD();
  for (double& h : heights) h = d.BD();
  for (double h : heights) r.real(141, h);
  for (double w : widths) r.real(142, w);
  // The cells (their overrides are read past, not decoded).
}

}  // namespace dwgprog
