// The DWF import: pages from the package, drawables from the W2D reader, entities into the
// database. The logical coordinates of a stream reach the sheet through the page's transform
// (a package's descriptor gives it in paper units); a classic DWF, which has none, is fitted
// to its sheet.
#include "kit/dwf/DwfImport.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <sys/stat.h>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbImportSupport.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/dwf/DwfPackage.h"
#include "kit/gi/GiRasterImagePixels.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdStreamBuf.h"
#include "kit/dwf/W2dReader.h"

namespace {

// Full turns and half turns in the code below are built from this; angles are radians throughout.
constexpr double kPi = 3.14159265358979323846;
// 1 << 30 is 1,073,741,824 bytes. The file's size is held against it before a buffer of that size
// is allocated, because the whole file is read into memory at once.
constexpr size_t kMaxFileBytes = size_t(1) << 30;

// ---- where logical points land ----------------------------------------------------------------

// An affine map from logical units to sheet millimetres: x' = a x + c y + e, y' = b x + d y + f.
struct SheetTransform {
  // The identity by default. (a, b) is where the x unit vector goes, (c, d) the y unit vector and
  // (e, f) the origin: with a = d = 25.4 and e = 10, the point (2, 0) lands at (60.8, 0).
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  OdGePoint3d apply(double x, double y) const { return OdGePoint3d(a * x + c * y + e, b * x + d * y + f, 0); }
  OdGePoint3d apply(W2dPoint p) const { return apply(static_cast<double>(p.x), static_cast<double>(p.y)); }
  // The square root of the area factor: a = d = 3 gives 3, and uneven axes give their geometric
  // mean, so a = 2, d = 8 gives 4. Text heights, radii and line weights are multiplied by it.
  double scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
  // The direction of the transformed x axis. An angle can simply be added to it only for a
  // rotation without a mirror, which is why arcs test similar() first.
  double rotation() const { return std::atan2(b, a); }
  // A rotation and uniform scale (no mirror, no shear): circles stay circles.
  bool similar() const {
    // The tolerance is relative to the length of the x axis, so tiny scales are judged as strictly
    // as large ones. A mirror such as a = 1, d = -1 fails because a and d differ by 2.
    double s = std::hypot(a, b);
    return s > 0 && std::fabs(a - d) <= 1e-9 * s && std::fabs(b + c) <= 1e-9 * s;
  }
  // A zero determinant would flatten the drawing to a line or a point, and one NaN would spread to
  // every coordinate. The import falls back to fitting the drawing when this is false.
  bool valid() const {
    double det = a * d - b * c;
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
           std::isfinite(f) && std::fabs(det) > 1e-300;
  }
};

// Collects the extents of what a stream draws (for sheets without a transform).
class ExtentsSink : public W2dSink {
 public:
  // The limits start inverted, so the first point sets all four of them; still being inverted is
  // how empty() knows that nothing was added.
  double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
  bool empty() const { return minX > maxX; }
  // A radius widens the point to the square around it; plain points use 0.
  void add(W2dPoint p, double r = 0) {
    minX = std::min(minX, p.x - r);
    minY = std::min(minY, p.y - r);
    maxX = std::max(maxX, p.x + r);
    maxY = std::max(maxY, p.y + r);
  }
  void polyline(const W2dRendition&, const W2dContour& pts) override {
    for (W2dPoint p : pts) add(p);
  }
  void polygon(const W2dRendition&, const std::vector<W2dContour>& cs) override {
    for (const W2dContour& c : cs)
      for (W2dPoint p : c) add(p);
  }
  void triangles(const W2dRendition& r, const W2dContour& pts) override { polyline(r, pts); }
  // The larger radius bounds the shape at any tilt, and the sweep is ignored, so a short arc
  // counts as its whole ellipse. Radii 10 and 4 around the origin give -10 to 10 in both
  // directions.
  void ellipse(const W2dRendition&, W2dPoint c, OdInt32 major, OdInt32 minor, double, double, double, bool) override {
    add(c, std::max(std::abs(static_cast<double>(major)), std::abs(static_cast<double>(minor))));
  }
  // Without a box only the insertion point counts, since the width of the string is not known
  // here.
  void text(const W2dRendition&, W2dPoint p, const std::wstring&, const W2dPoint* box) override {
    add(p);
    if (box)
      for (int i = 0; i < 4; ++i) add(box[i]);
  }
  void image(const W2dRendition&, const W2dImage& im) override {
    add(im.minCorner);
    add(im.maxCorner);
  }
  void markers(const W2dRendition& r, const W2dContour& pts) override { polyline(r, pts); }
};

// ---- viewports ----------------------------------------------------------------------------------

// Clips what a stream draws to its viewport when the viewport is a rectangle: lines are cut at
// its edges, other drawables entirely outside it are left out. Other viewports do not clip.
class ViewportClip : public W2dSink {
 public:
  // The next sink is held by reference and must outlive this one.
  explicit ViewportClip(W2dSink& next) : m_next(next) {}
  // Counts drawables refused by inside(). Cut line parts and dropped markers are not included.
  size_t clipped = 0;

  // Gathers consecutive visible segments into one run, so that a line is split only where it
  // leaves the box. With a box from 0 to 10, the line (-5,5) (5,5) (15,5) comes out as the single
  // run (0,5) (5,5) (10,5).
  void polyline(const W2dRendition& r, const W2dContour& pts) override {
    Rect box;
    if (!rectOf(r, box)) return m_next.polyline(r, pts);
    W2dContour run;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      double x0 = pts[i].x, y0 = pts[i].y, x1 = pts[i + 1].x, y1 = pts[i + 1].y;
      // A segment wholly outside ends the run, or the pieces before and after it would be joined
      // by a line that was never drawn.
      if (!cut(box, x0, y0, x1, y1)) {
        flush(r, run);
        continue;
      }
      // The cut is made in doubles, but sinks take integer coordinates. The box has integer edges,
      // so rounding a point inside it does not push it out.
      W2dPoint a{static_cast<OdInt32>(std::lround(x0)), static_cast<OdInt32>(std::lround(y0))};
      W2dPoint b{static_cast<OdInt32>(std::lround(x1)), static_cast<OdInt32>(std::lround(y1))};
      // A run may only grow from its own last point; a piece starting elsewhere begins a new one.
      if (!run.empty() && (run.back().x != a.x || run.back().y != a.y)) flush(r, run);
      if (run.empty()) run.push_back(a);
      // A segment that just touches a corner gives two equal points here. PageBuilder merges
      // repeats and then draws nothing for it.
      run.push_back(b);
      // A segment that left the box ends the run.
      if (b.x != pts[i + 1].x || b.y != pts[i + 1].y) flush(r, run);
    }
    flush(r, run);
  }
  // Areas are not cut: one whose bounding box meets the viewport is passed on whole, including the
  // part that reaches beyond the edge.
  void polygon(const W2dRendition& r, const std::vector<W2dContour>& cs) override {
    if (inside(r, cs)) m_next.polygon(r, cs);
  }
  void triangles(const W2dRendition& r, const W2dContour& pts) override {
    if (inside(r, {pts})) m_next.triangles(r, pts);
  }
  void ellipse(const W2dRendition& r, W2dPoint c, OdInt32 major, OdInt32 minor, double s, double e, double t,
               bool filled) override {
    // The square round the ellipse, worked out in 64 bits and held to the coordinates' range: a
    // file's centre and radii may lie anywhere in that range, and their sum outside it.
    const OdInt64 radius = std::max(std::llabs(OdInt64{major}), std::llabs(OdInt64{minor}));
    // For example, centre 2147483000 and radius 1000 give 2147484000, which is held to 2147483647
    // instead of wrapping to a negative number.
    auto held = [](OdInt64 v) {
      return static_cast<OdInt32>(std::clamp<OdInt64>(v, std::numeric_limits<OdInt32>::min(),
                                                      std::numeric_limits<OdInt32>::max()));
    };
    // Two opposite corners are enough, as inside() looks only at the bounding box of the points it
    // gets.
    W2dContour corners{{held(c.x - radius), held(c.y - radius)}, {held(c.x + radius), held(c.y + radius)}};
    if (inside(r, {corners})) m_next.ellipse(r, c, major, minor, s, e, t, filled);
  }
  void text(const W2dRendition& r, W2dPoint p, const std::wstring& s, const W2dPoint* box) override {
    // The insertion point is tested along with the four box corners, so a text stays if either
    // reaches into the viewport.
    W2dContour where{p};
    if (box) where.insert(where.end(), box, box + 4);
    if (inside(r, {where})) m_next.text(r, p, s, box);
  }
  void image(const W2dRendition& r, const W2dImage& im) override {
    if (inside(r, {{im.minCorner, im.maxCorner}})) m_next.image(r, im);
  }
  // Markers stand alone, so they are filtered one by one, and those on the edge are kept. The box
  // is filled in only when rectOf() succeeds, hence the test of clip before any of its fields.
  void markers(const W2dRendition& r, const W2dContour& pts) override {
    W2dContour kept;
    Rect box;
    bool clip = rectOf(r, box);
    for (W2dPoint p : pts)
      if (!clip || (p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1)) kept.push_back(p);
    if (!kept.empty()) m_next.markers(r, kept);
  }

 private:
  struct Rect {
    double x0, y0, x1, y1;
  };
  // False means "do not clip". That is the answer for no contour or several, for a contour without
  // exactly four corners, for a slanted one and for one without width or height. The diamond (5,0)
  // (10,5) (5,10) (0,5) has the box 0 to 10, but its first corner has x = 5, on neither edge, so
  // it is refused.
  static bool rectOf(const W2dRendition& r, Rect& box) {
    if (r.viewport.size() != 1) return false;
    W2dContour c = r.viewport[0];
    // A contour may repeat its first point to close itself; that repeat is not a corner.
    if (c.size() == 5 && c.front().x == c.back().x && c.front().y == c.back().y) c.pop_back();
    if (c.size() != 4) return false;
    box = Rect{1e300, 1e300, -1e300, -1e300};
    for (W2dPoint p : c) {
      box.x0 = std::min<double>(box.x0, p.x), box.y0 = std::min<double>(box.y0, p.y);
      box.x1 = std::max<double>(box.x1, p.x), box.y1 = std::max<double>(box.y1, p.y);
    }
    // Every corner on the box's edges in x and in y: an axis-parallel rectangle.
    for (W2dPoint p : c)
      if ((p.x != box.x0 && p.x != box.x1) || (p.y != box.y0 && p.y != box.y1)) return false;
    return box.x1 > box.x0 && box.y1 > box.y0;
  }
  // Compares bounding boxes, with touching edges counted as overlap, so a shape can be kept
  // although only its box meets the viewport. A refusal also raises the counter, so call it once
  // for each drawable. A list without points leaves the limits inverted and is refused.
  bool inside(const W2dRendition& r, const std::vector<W2dContour>& cs) {
    Rect box;
    if (!rectOf(r, box)) return true;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const W2dContour& c : cs)
      for (W2dPoint p : c) x0 = std::min<double>(x0, p.x), y0 = std::min<double>(y0, p.y), x1 = std::max<double>(x1, p.x), y1 = std::max<double>(y1, p.y);
    bool overlaps = x1 >= box.x0 && x0 <= box.x1 && y1 >= box.y0 && y0 <= box.y1;
    if (!overlaps) ++clipped;
    return overlaps;
  }
  // Liang-Barsky: the part of the segment inside the box; false when none is.
  static bool cut(const Rect& b, double& x0, double& y0, double& x1, double& y1) {
    // t runs from 0 at the start to 1 at the end, and each edge may narrow the range t0 to t1.
    // With a box from 0 to 10 and the segment (-5,5) to (15,5), dx is 20: the left edge gives -5 /
    // -20 = 0.25, the right edge 15 / 20 = 0.75, and the visible part runs from x = 0 to x = 10.
    double t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - b.x0, b.x1 - x0, y0 - b.y0, b.y1 - y0};
    for (int i = 0; i < 4; ++i) {
      // The segment runs parallel to this edge, so there is no crossing to divide for: it is
      // either on the outer side and gone, or the edge does not limit it.
      if (p[i] == 0) {
        if (q[i] < 0) return false;
        continue;
      }
      double t = q[i] / p[i];
      // A negative p means the segment is heading inwards across this edge, so the crossing is an
      // entry and can only raise t0; otherwise it is an exit and can only lower t1.
      if (p[i] < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      if (t0 > t1) return false;
    }
    // Both ends are worked out before either is stored, because each of them needs the original
    // start point.
    double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
    x0 = ax, y0 = ay, x1 = bx, y1 = by;
    return true;
  }
  // Leaves the run empty whether or not it was long enough to pass on, so the caller can start the
  // next one directly.
  void flush(const W2dRendition& r, W2dContour& run) {
    if (run.size() >= 2) m_next.polyline(r, run);
    run.clear();
  }

  W2dSink& m_next;
};

// ---- pictures ------------------------------------------------------------------------------

OdGiRasterImagePixelsPtr decodeWithFreeImage(const std::vector<OdUInt8>& bytes) {
  // The memory handle reads from the caller's buffer, which has to stay in place until the handle
  // is closed. The cast only satisfies the library's parameter type.
  FIMEMORY* mem = FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  if (!mem) return OdGiRasterImagePixelsPtr();
  // The format comes from the signature in the data itself, so the format named by the stream does
  // not matter here.
  FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(mem, 0);
  FIBITMAP* bitmap = format == FIF_UNKNOWN ? nullptr : FreeImage_LoadFromMemory(format, mem, 0);
  FreeImage_CloseMemory(mem);
  if (!bitmap) return OdGiRasterImagePixelsPtr();
  // The conversion yields a separate bitmap. The first one is released at once, and the new one
  // needs its own unload at the end.
  FIBITMAP* rgba = FreeImage_ConvertTo32Bits(bitmap);
  FreeImage_Unload(bitmap);
  if (!rgba) return OdGiRasterImagePixelsPtr();
  OdGiRasterImagePixelsPtr image;
  unsigned w = FreeImage_GetWidth(rgba), h = FreeImage_GetHeight(rgba);
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
  // A picture over the limit leaves the result null.
  if (w > 0 && h > 0 && OdUInt64(w) * h <= OdGiRasterImagePixels::kMaxPixels) {
    image = OdGiRasterImagePixels::create(w, h);
    for (unsigned y = 0; y < h; ++y) {
      const BYTE* row = FreeImage_GetScanLine(rgba, static_cast<int>(y));  // row 0 is the bottom
      for (unsigned x = 0; x < w; ++x) {
        const BYTE* p = row + x * 4;
        // FreeImage keeps the bottom row first while the target counts from the top, so in a
        // picture of height 3 row 0 goes to y = 2. The FI_RGBA constants give the channel order in
        // memory, which depends on the platform.
        image->setPixel(x, h - 1 - y, p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE], p[FI_RGBA_ALPHA]);
      }
    }
  }
  FreeImage_Unload(rgba);
  return image;
}

// The pixels of a stream's image, or null when its data does not fit its size or format.
OdGiRasterImagePixelsPtr decodeImage(const W2dImage& im) {
  // These two carry their own dimensions, so the columns and rows of the stream are not consulted.
  if (im.format == W2dImage::kPNG || im.format == W2dImage::kJPEG) return decodeWithFreeImage(im.data);
  size_t w = im.columns, h = im.rows;
  if (w == 0 || h == 0) return OdGiRasterImagePixelsPtr();
  // The remaining formats hold one palette index per pixel.
  size_t bytesPerPixel = im.format == W2dImage::kRGB ? 3 : im.format == W2dImage::kRGBA ? 4 : 1;
  // Rows are packed without padding: 10 by 4 pixels of RGB need 120 bytes. Surplus bytes are
  // ignored, but too few would make the loop read past the end.
  if (im.data.size() < w * h * bytesPerPixel) return OdGiRasterImagePixelsPtr();
  OdGiRasterImagePixelsPtr image = OdGiRasterImagePixels::create(static_cast<OdUInt32>(w), static_cast<OdUInt32>(h));
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const OdUInt8* p = &im.data[(y * w + x) * bytesPerPixel];
      if (bytesPerPixel == 1) {
        // An index beyond the palette takes the default colour instead of reading outside the
        // palette.
        W2dColor c = *p < im.palette.size() ? im.palette[*p] : W2dColor();
        image->setPixel(static_cast<OdUInt32>(x), static_cast<OdUInt32>(y), c.r, c.g, c.b, c.a);
      } else {
        image->setPixel(static_cast<OdUInt32>(x), static_cast<OdUInt32>(y), p[0], p[1], p[2], bytesPerPixel == 4 ? p[3] : 255);
      }
    }
  }
  return image;
}

// ---- the database side -------------------------------------------------------------------------

class PageBuilder : public W2dSink {
 public:
  // The options are kept by reference and must outlive the builder. The block is opened for
  // writing once and stays open for all the entities added to it.
  PageBuilder(OdDbDatabase* db, OdDbObjectId block, const DwfImportOptions& options, const SheetTransform& t)
      : m_db(db), m_options(options), m_t(t) {
    m_block = OdDbBlockTableRecord::cast(block.safeOpenObject(OdDb::kForWrite).get());
  }
  size_t entities() const { return m_entities; }
  // Called before each stream is read. Entity counts and the layer and style caches carry on
  // across the streams of a page.
  void setTransform(const SheetTransform& t) { m_t = t; }

  void polyline(const W2dRendition& r, const W2dContour& pts) override {
    std::vector<OdGePoint3d> p = points(pts);
    if (p.size() < 2) return;
    if (p.size() == 2) {
      OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
      line->setStartPoint(p[0]);
      line->setEndPoint(p[1]);
      add(line.get(), r, true);
      return;
    }
    OdSmartPtr<OdDbPolyline> pl = OdDbPolyline::createObject();
    // Closing takes at least three different corners: A B C A becomes a closed triangle of three
    // vertices, while A B A, a line there and back, stays open. The repeated end is removed
    // because the closed flag stands for it.
    bool closed = p.size() > 3 && p.front().isEqualTo(p.back());
    if (closed) p.pop_back();
    for (size_t i = 0; i < p.size(); ++i) pl->addVertexAt(static_cast<unsigned>(i), OdGePoint2d(p[i].x, p[i].y));
    pl->setClosed(closed);
    add(pl.get(), r, true);
  }

  void polygon(const W2dRendition& r, const std::vector<W2dContour>& contours) override {
    std::vector<std::vector<OdGePoint3d>> loops;
    for (const W2dContour& c : contours) {
      std::vector<OdGePoint3d> p = points(c);
      // Each loop keeps its corners once, without the closing repeat, and a contour with fewer
      // than three has no area and is left out.
      if (p.size() > 1 && p.front().isEqualTo(p.back())) p.pop_back();
      if (p.size() >= 3) loops.push_back(std::move(p));
    }
    if (loops.empty()) {
      for (const W2dContour& c : contours) polyline(r, c);  // a degenerate area is drawn as its outline
      return;
    }
    OdSmartPtr<OdDbHatch> hatch = OdDbHatch::createObject();
    hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    for (const auto& loop : loops) {
      OdGePoint2dArray v;
      for (const OdGePoint3d& p : loop) v.append(OdGePoint2d(p.x, p.y));
      // The bulge array is empty because the edges of these loops are all straight.
      hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, v, OdGeDoubleArray());
    }
    add(hatch.get(), r, false);
  }

  void triangles(const W2dRendition& r, const W2dContour& strip) override {
    // Repeated points stay in, because the triangles depend on the order in the strip. A B B C D
    // stands for ABB, BBC and BCD; without the repeat it would also draw ABC, which is not in it.
    std::vector<OdGePoint3d> p = points(strip, false);
    for (size_t i = 0; i + 2 < p.size(); ++i) {
      OdSmartPtr<OdDbSolid> solid = OdDbSolid::createObject();
      solid->setPointAt(0, p[i]);
      solid->setPointAt(1, p[i + 1]);
      solid->setPointAt(2, p[i + 2]);
      // A solid has four corners; giving the third one twice makes it a triangle.
      solid->setPointAt(3, p[i + 2]);
      add(solid.get(), r, false);
    }
  }

  void ellipse(const W2dRendition& r, W2dPoint c, OdInt32 major, OdInt32 minor, double start, double end, double tilt,
               bool filled) override {
    // Taken as doubles, since the smallest 32-bit integer has no positive counterpart in its own
    // type.
    double a = std::abs(static_cast<double>(major)), b = std::abs(static_cast<double>(minor));
    if (a <= 0 && b <= 0) return;
    // The small allowance lets a full turn that was rounded just below 2 pi still count as full.
    bool full = end - start >= 2 * kPi - 1e-9;
    if (!m_t.similar() || (filled && std::fabs(a - b) > 1e-9 * std::max(a, b))) {
      // Shapes that the sheet transform distorts, and filled ellipses, as points along them.
      W2dContour outline;
      // About 64 steps to a full turn, held between 8 and 256: a half turn gets 64 / 2 + 1 = 33
      // steps and so 34 points.
      int n = std::clamp(static_cast<int>(64 * (end - start) / (2 * kPi)) + 1, 8, 256);
      // Starting at the centre makes the area a wedge; without it the ends would be joined by a
      // chord.
      if (filled && !full) outline.push_back(c);
      for (int i = 0; i <= n; ++i) {
        double t = start + (end - start) * i / n;
        double x = a * std::cos(t), y = b * std::sin(t);
        // The points are turned by the tilt but stay in logical units, because polygon() and
        // polyline() apply the sheet transform themselves.
        outline.push_back(W2dPoint{static_cast<OdInt32>(std::lround(c.x + x * std::cos(tilt) - y * std::sin(tilt))),
                                   static_cast<OdInt32>(std::lround(c.y + x * std::sin(tilt) + y * std::cos(tilt)))});
      }
      if (filled) polygon(r, {outline});
      else polyline(r, outline);
      return;
    }
    OdGePoint3d centre = m_t.apply(c);
    double s = m_t.scale(), rot = m_t.rotation();
    if (filled) {
      // A filled circle or wedge: a loop of arcs given by bulges.
      double radius = a * s;
      OdGePoint2dArray v;
      OdGeDoubleArray bulges;
      auto at = [&](double t) { return OdGePoint2d(centre.x + radius * std::cos(t + rot + tilt), centre.y + radius * std::sin(t + rot + tilt)); };
      // A bulge is the tangent of a quarter of the arc's angle and belongs to the edge that starts
      // at its vertex. Two opposite points with bulge 1, the tangent of 45 degrees, are two half
      // circles and close the full circle.
      if (full) {
        v.append(at(0));
        v.append(at(kPi));
        bulges.append(1.0);
        bulges.append(1.0);
      } else {
        // Centre to start and end to centre are straight, with bulge 0; only the middle edge is an
        // arc. A quarter turn gives tan(22.5 degrees), about 0.414.
        v.append(OdGePoint2d(centre.x, centre.y));
        v.append(at(start));
        v.append(at(end));
        bulges.append(0.0);
        bulges.append(std::tan((end - start) / 4));
        bulges.append(0.0);
      }
      OdSmartPtr<OdDbHatch> hatch = OdDbHatch::createObject();
      hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
      hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, v, bulges);
      add(hatch.get(), r, false);
      return;
    }
    // Only outlines get this far. Equal radii make a true circle or arc, whose angles take up both
    // the tilt and the sheet's rotation.
    if (std::fabs(a - b) <= 1e-9 * std::max(a, b)) {
      if (full) {
        OdSmartPtr<OdDbCircle> circle = OdDbCircle::createObject();
        circle->setCenter(centre);
        circle->setRadius(a * s);
        add(circle.get(), r, true);
      } else {
        OdSmartPtr<OdDbArc> arc = OdDbArc::createObject();
        arc->setCenter(centre);
        arc->setRadius(a * s);
        arc->setStartAngle(start + rot + tilt);
        arc->setEndAngle(end + rot + tilt);
        add(arc.get(), r, true);
      }
      return;
    }
    // The major axis is the longer one; angles are the ellipse's parameters.
    double axisAngle = tilt + rot;
    // Swapping the radii keeps the ratio b / a at or below 1. The axis turns forward by 90 degrees
    // and the parameters go back by 90, so the points stay put: with radii 4 and 10, parameter 0
    // lies at (4, 0) before the swap, and so does parameter -90 degrees after it.
    if (b > a) {
      std::swap(a, b);
      axisAngle += kPi / 2;
      start -= kPi / 2;
      end -= kPi / 2;
    }
    OdSmartPtr<OdDbEllipse> e = OdDbEllipse::createObject();
    // The vector carries both the length and the direction of the major axis; the minor one
    // follows from the ratio.
    e->set(centre, OdGeVector3d::kZAxis, OdGeVector3d(a * s * std::cos(axisAngle), a * s * std::sin(axisAngle), 0), b / a);
    if (!full) {
      e->setStartParam(start);
      e->setEndParam(end);
    }
    add(e.get(), r, true);
  }

  void text(const W2dRendition& r, W2dPoint position, const std::wstring& s, const W2dPoint* box) override {
    double height = r.font.height * m_t.scale();
    // A font without a usable height takes the length of the box side between corners 0 and 3,
    // measured on the sheet. Writing the test as a negation catches NaN as well.
    if (!(height > 0) && box) height = m_t.apply(box[0]).distanceTo(m_t.apply(box[3]));
    if (!(height > 0) || !std::isfinite(height)) return;
    OdSmartPtr<OdDbText> t = OdDbText::createObject();
    OdGePoint3d p = m_t.apply(position);
    t->setPosition(p);
    t->setTextString(OdString(s.c_str()));
    t->setHeight(height);
    t->setRotation(r.font.rotation + m_t.rotation());
    // A factor outside this range, or NaN, leaves the text at its default width.
    if (r.font.widthScale > 0.01 && r.font.widthScale < 100) t->setWidthFactor(r.font.widthScale);
    // Brings the angle to within half a turn of zero, so 350 degrees becomes -10. Slants of 85
    // degrees or more are left out, as the letters would be stretched almost flat.
    double oblique = std::remainder(r.font.oblique, 2 * kPi);
    if (std::fabs(oblique) < 85 * kPi / 180) t->setOblique(oblique);
    t->setTextStyle(styleFor(r.font));
    OdDb::TextHorzMode h = r.hAlign == W2dHAlign::kCenter ? OdDb::kTextCenter
                           : r.hAlign == W2dHAlign::kRight ? OdDb::kTextRight
                                                          : OdDb::kTextLeft;
    OdDb::TextVertMode v = r.vAlign == W2dVAlign::kDescent ? OdDb::kTextBottom
                           : r.vAlign == W2dVAlign::kHalf  ? OdDb::kTextVertMid
                           : r.vAlign == W2dVAlign::kCap || r.vAlign == W2dVAlign::kAscent ? OdDb::kTextTop
                                                                                            : OdDb::kTextBase;
    // Left-aligned baseline text is placed by its position alone. Other alignments hang from the
    // alignment point, so the same point is given there too.
    if (h != OdDb::kTextLeft || v != OdDb::kTextBase) {
      t->setHorizontalMode(h);
      t->setVerticalMode(v);
      t->setAlignmentPoint(p);
    }
    add(t.get(), r, true);
  }

  void image(const W2dRendition& r, const W2dImage& im) override {
    OdGiRasterImagePixelsPtr pixels = decodeImage(im);
    if (pixels.isNull()) {
      // A picture that cannot be decoded is counted and skipped; the rest of the page goes on.
      ++m_badImages;
      return;
    }
    OdGePoint3d origin = m_t.apply(im.minCorner.x, im.minCorner.y);
    // u and v are the picture's lower and left edges as vectors on the sheet, so a rotation or
    // uneven scale in the transform carries over to the picture.
    OdGeVector3d u = m_t.apply(im.maxCorner.x, im.minCorner.y) - origin;
    OdGeVector3d v = m_t.apply(im.minCorner.x, im.maxCorner.y) - origin;
    if (u.isZeroLength() || v.isZeroLength()) return;
    // Added only after the size test, so a picture without extent brings no definition into the
    // database.
    OdDbObjectId defId = addImageDefinition(pixels.get());
    OdSmartPtr<OdDbRasterImage> image = OdDbRasterImage::createObject();
    image->setImageDefId(defId);
    image->setImageSize(OdGeVector2d(pixels->pixelWidth(), pixels->pixelHeight()));
    if (image->setOrientation(origin, u, v) != eOk) return;
    image->setDisplayOpt(OdDbRasterImage::kShow, true);
    image->setDisplayOpt(OdDbRasterImage::kTransparent, pixels->hasTransparency());
    add(image.get(), r, false);
  }

  void markers(const W2dRendition& r, const W2dContour& pts) override {
    for (W2dPoint q : pts) {
      OdSmartPtr<OdDbPoint> point = OdDbPoint::createObject();
      point->setPosition(m_t.apply(q));
      add(point.get(), r, true);
    }
  }

  size_t badImages() const { return m_badImages; }

 private:
  // Repeats are judged on the sheet, after the transform, so different logical points that land
  // within tolerance of each other also merge into one.
  std::vector<OdGePoint3d> points(const W2dContour& pts, bool dropRepeats = true) const {
    std::vector<OdGePoint3d> out;
    out.reserve(pts.size());
    for (W2dPoint q : pts) {
      OdGePoint3d p = m_t.apply(q);
      if (dropRepeats && !out.empty() && out.back().isEqualTo(p)) continue;
      out.push_back(p);
    }
    return out;
  }

  // The last step for each entity: it sets the properties, appends to the block and counts. The
  // database defaults come first so that the values set after them replace them. The stroked flag
  // is true for lines, points and texts, and false for fills and pictures.
  void add(OdDbEntity* e, const W2dRendition& r, bool stroked) {
    const W2dColor& c = r.color;
    // Tested before the layer is looked up, so an invisible drawable does not call for a layer.
    if (c.a == 0) return;  // a clear colour draws nothing
    e->setDatabaseDefaults(m_db);
    e->setLayer(layerFor(r));
    // Only 1 to 255 are usable colour numbers; anything else falls through to RGB.
    if (m_options.preserveColorIndices && c.index >= 1 && c.index <= 255) {
      e->setColorIndex(static_cast<OdUInt16>(c.index));
    } else {
      OdUInt8 red = c.r, green = c.g, blue = c.b;
      OdUInt32 bg = m_options.background & 0xFFFFFF;
      // Only an exact match is changed, and fills keep their colour, since an area in the paper's
      // colour may be there to cover what lies beneath.
      if (stroked && (OdUInt32(red) << 16 | OdUInt32(green) << 8 | blue) == bg) {
        // A line or text in the paper's own colour would vanish: it takes the opposite.
        int luminance = (((bg >> 16) & 0xFF) * 299 + ((bg >> 8) & 0xFF) * 587 + (bg & 0xFF) * 114) / 1000;
        // White paper has luminance 255, so white lines turn black; on 0x202020 it is 32, and
        // lines of that colour turn white.
        red = green = blue = luminance >= 128 ? 0 : 255;
      }
      OdCmColor color;
      color.setRGB(red, green, blue);
      e->setColor(color);
    }
    if (c.a < 255) e->setTransparency(OdCmTransparency(c.a));
    e->setLineWeight(lineWeight(r.lineWeight));
    m_block->appendOdDbEntity(e);
    ++m_entities;
  }

  OdDb::LineWeight lineWeight(OdInt32 logical) const {
    // The scale turns the width into sheet millimetres before a standard weight is picked: 50
    // units at 0.005 come to 0.25.
    return odDbNearestLineWeight(static_cast<double>(logical) * m_t.scale());
  }

  OdDbObjectId layerFor(const W2dRendition& r) {
    // The cache is keyed by the corrected name, so stream names that become the same valid name
    // share one layer. An empty or unusable name falls back to layer 0.
    OdString name = odDbValidSymbolName(r.layerName, L"0");
    auto it = m_layers.find(name);
    if (it != m_layers.end()) return it->second;
    return m_layers[name] = odDbLayerNamed(m_db, name);
  }

  OdDbObjectId styleFor(const W2dFont& font) {
    if (font.name.empty()) return m_db->getTextStyleStandardId();
    // Bold and italic are part of the key, because each variant of a font needs its own text
    // style.
    std::wstring key = font.name + (font.bold ? L" Bold" : L"") + (font.italic ? L" Italic" : L"");
    OdString name = odDbValidSymbolName(key, L"Standard");
    auto it = m_styles.find(name);
    if (it != m_styles.end()) return it->second;
    return m_styles[name] = odDbTextStyleFor(m_db, name, OdString(font.name.c_str()), font.bold, font.italic);
  }

  OdDbObjectId addImageDefinition(const OdGiRasterImage* pixels) { return odDbAddImageDefinition(m_db, pixels, L"DWF_Image_"); }

  OdDbDatabase* m_db;
  const DwfImportOptions& m_options;
  SheetTransform m_t;
  OdDbBlockTableRecordPtr m_block;
  std::map<OdString, OdDbObjectId> m_layers, m_styles;
  size_t m_entities = 0, m_badImages = 0;
};

// The transform of a stream: the descriptor's (paper units to millimetres), or the stream's
// drawing fitted to the sheet.
SheetTransform fitted(const ExtentsSink& ext, double sheetWidth, double sheetHeight) {
  SheetTransform t;
  // With nothing drawn there is nothing to fit, so the identity is returned.
  if (ext.empty()) return t;
  double w = ext.maxX - ext.minX, h = ext.maxY - ext.minY;
  // The smaller ratio keeps the whole drawing on the sheet. Extents of 2000 by 1000 on 297 by 210
  // give 0.1485 and 0.21, so s is 0.1485. A direction without extent does not limit the scale.
  double s = std::min(w > 0 ? sheetWidth / w : 1e300, h > 0 ? sheetHeight / h : 1e300);
  // A single point has no extent either way; it keeps scale 1 and is only centred.
  if (!(s < 1e300)) s = 1;
  t.a = t.d = s;
  // Puts the middle of the extents on the middle of the sheet. In the example, with extents
  // starting at 0, e is 0 and f is 105 - 0.1485 * 500 = 30.75, which leaves equal margins above
  // and below.
  t.e = sheetWidth / 2 - s * (ext.minX + w / 2);
  t.f = sheetHeight / 2 - s * (ext.minY + h / 2);
  return t;
}

// A layout for the page: the first page takes over the drawing's unused "Layout1".
OdDbObjectId layoutForPage(OdDbDatabase* db, const std::wstring& title, bool first, OdDbObjectId& block) {
  OdString base = odDbValidSymbolName(title, L"DWF");
  // "Model" is the name of the model-space layout in any spelling of its case, so a page with that
  // title gets another one.
  if (base.iCompare(L"Model") == 0) base = L"Model (DWF)";
  OdString name = base;
  // Repeated titles are numbered from 2: "Plan", then "Plan (2)", then "Plan (3)".
  for (int n = 2; !db->findLayoutNamed(name).isNull(); ++n) name.format(L"%ls (%d)", base.c_str(), n);
  if (first) {
    OdDbObjectId existing = db->findLayoutNamed(L"Layout1");
    if (!existing.isNull()) {
      OdDbLayoutPtr layout = OdDbLayout::cast(existing.safeOpenObject(OdDb::kForWrite).get());
      OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(layout->getBlockTableRecordId().safeOpenObject().get());
      OdDbObjectIteratorPtr it = btr->newIterator();
      // Only a layout whose block holds no entities is taken over; one with content stays as it is
      // and the page gets a new layout.
      if (it->done()) {
        layout->setLayoutName(name);
        block = layout->getBlockTableRecordId();
        return existing;
      }
    }
  }
  return db->createLayout(name, &block);
}

}  // namespace

// Everything that can be refused up front is checked before the database is touched. Each page
// then gets a layout, and its streams are read through the clip into one builder. The result code
// stays 0 unless a step below sets it.
DwfImportReport odDwfImportBytes(OdDbDatabase* db, const OdUInt8* data, size_t size, const DwfImportOptions& options) {
  DwfImportReport report;
  if (!db) {
    report.result = 1;
    report.message = L"no database to import into";
    return report;
  }
  if (!DwfPackage::isDwf(data, size)) {
    report.result = 4;
    report.message = L"not a DWF file";
    return report;
  }
  std::unique_ptr<DwfPackage> package;
  try {
    std::string password = OdCharMapper::wideToUtf8(options.password);
    package = std::make_unique<DwfPackage>(data, size, password);
  } catch (const OdError& e) {
    report.result = 4;
    report.message = e.description().c_str();
    return report;
  }
  // The page list depends on the manifest, so a password problem there ends the import before any
  // page is looked at.
  if (package->manifestFailure() != DwfPackage::Failure::kNone) {
    report.result = package->manifestFailure() == DwfPackage::Failure::kPasswordNeeded ? 5 : 2;
    report.message = report.result == 5 ? L"the DWF package is encrypted and needs a password" : L"wrong password";
    return report;
  }
  const std::vector<DwfPage>& pages = package->pages();
  if (pages.empty()) {
    report.result = 1;
    report.message = package->modelSections() > 0 ? L"no 2D content" : L"the DWF package has no pages";
    return report;
  }
  // A half-open range over all pages; asking for page 3 of 5 narrows it to index 2 up to 3.
  size_t firstPage = 0, lastPage = pages.size();
  if (options.layoutNumber >= 1 && static_cast<size_t>(options.layoutNumber) <= pages.size()) {
    firstPage = static_cast<size_t>(options.layoutNumber) - 1;
    lastPage = firstPage + 1;
  }
  db->setINSUNITS(OdDb::kUnitsMillimeters);
  bool damaged = false;
  OdDbObjectId firstLayout;
  for (size_t i = firstPage; i < lastPage; ++i) {
    const DwfPage& page = pages[i];
    OdDbObjectId block;
    // "First" means the first page imported, not page 1, so importing page 3 alone can also take
    // over the empty layout.
    OdDbObjectId layoutId = layoutForPage(db, page.title, report.pagesImported == 0, block);
    if (firstLayout.isNull()) firstLayout = layoutId;
    // Paper sizes and the descriptor's transforms are in inches unless the page says millimetres.
    double toMm = page.paperInMillimetres ? 1.0 : 25.4;
    double sheetW = page.hasPaper ? page.paperWidth * toMm : options.paperWidth;
    double sheetH = page.hasPaper ? page.paperHeight * toMm : options.paperHeight;
    // One builder serves the whole page and starts with the identity; each stream sets its own
    // transform before it draws.
    PageBuilder builder(db, block, options, SheetTransform());
    for (size_t g = 0; g < page.graphics.size(); ++g) {
      DwfPackage::Failure failure = DwfPackage::Failure::kNone;
      std::vector<OdUInt8> bytes;
      try {
        bytes = package->graphics(page, g, failure);
      } catch (const OdError& e) {
        // A stream that cannot be extracted marks the import as damaged, and the loop goes on with
        // the next one.
        damaged = true;
        report.message = e.description().c_str();
        continue;
      }
      if (failure != DwfPackage::Failure::kNone) {
        // A password failure ends the whole import. Pages finished earlier stay in the database
        // and in the counts.
        report.result = failure == DwfPackage::Failure::kPasswordNeeded ? 5 : 2;
        report.message = report.result == 5 ? L"the DWF package is encrypted and needs a password" : L"wrong password";
        return report;
      }
      if (bytes.empty()) continue;
      W2dStreamInfo info;
      SheetTransform t;
      bool haveTransform = false;
      if (g < page.hasTransform.size() && page.hasTransform[g]) {
        const std::array<double, 16>& m = page.transforms[g];
        // A 4 by 4 matrix with its translation in elements 12 and 13. Only the x and y parts are
        // used, each taken to millimetres: 0.001 inch per unit becomes 0.0254.
        t.a = m[0] * toMm, t.b = m[1] * toMm, t.c = m[4] * toMm, t.d = m[5] * toMm, t.e = m[12] * toMm, t.f = m[13] * toMm;
        haveTransform = t.valid();
      }
      if (!haveTransform) {
        ExtentsSink extents;
        W2dStreamInfo probe;
        try {
          // A first pass over the stream only to measure it; the pass that draws comes later, once
          // the scale is known. This one is not clipped.
          W2dReader::read(bytes.data(), bytes.size(), extents, probe);
        } catch (const OdError&) {
          // The drawing part before the damage still has its extents.
        }
        // The stream's own paper size counts only if the page gives none. It replaces the default
        // for the fit below and for the layout's sheet after the loop.
        if (!page.hasPaper && probe.hasPlotInfo) {
          double f = probe.paperInMillimetres ? 1.0 : 25.4;
          sheetW = probe.paperWidth * f;
          sheetH = probe.paperHeight * f;
        }
        t = fitted(extents, sheetW, sheetH);
      }
      builder.setTransform(t);
      ViewportClip clip(builder);
      try {
        // Entities added before an error stay in the block, so the intact beginning of a damaged
        // stream is kept.
        W2dReader::read(bytes.data(), bytes.size(), clip, info);
      } catch (const OdError& e) {
        damaged = true;
        report.message = e.description().c_str();
      }
      if (info.unsupportedImages) report.message = L"pictures in Group 3 or Group 4 fax compression are not imported";
    }
    report.entities += builder.entities();
    // The sheet of the layout, and the layout's overall viewport showing it.
    OdDbLayoutPtr layout = OdDbLayout::cast(layoutId.safeOpenObject(OdDb::kForWrite).get());
    // Done after the streams, because one of them may have supplied the sheet size.
    layout->setPlotPaperUnits(OdDbPlotSettings::kMillimeters);
    layout->setPlotPaperSize(sheetW, sheetH);
    odDbAddSheetViewport(db, block, sheetW, sheetH);
    ++report.pagesImported;
  }
  if (firstLayout.isValid()) {
    // The drawing opens on its first page.
    db->setTILEMODE(false);
    db->setCurrentLayout(firstLayout);
  }
  if (damaged) {
    // Damage with at least one entity imported is a partial result, 6; with none it is a plain
    // failure.
    report.result = report.entities > 0 ? 6 : 1;
  }
  return report;
}

DwfImportReport odDwfImport(OdDbDatabase* db, const OdString& fileName, const DwfImportOptions& options) {
  DwfImportReport report;
  std::string path = odFileNameBytes(fileName);
  struct stat st;
  // Only regular files pass. On some systems a directory can be opened for reading, and it would
  // fail later with a less fitting message.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    report.result = 3;
    report.message = L"the file cannot be opened";
    return report;
  }
  if (static_cast<OdUInt64>(st.st_size) > kMaxFileBytes) {
    report.result = 3;
    report.message = L"the file is larger than a DWF file may be";
    return report;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    report.result = 3;
    report.message = L"the file cannot be opened";
    return report;
  }
  std::vector<OdUInt8> bytes(static_cast<size_t>(st.st_size));
  // An empty file skips the read, since an empty vector may have no buffer to offer; its zero
  // bytes then go on to the format check.
  size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // Fewer bytes than the size reported earlier, from a read error or a file that shrank meanwhile,
  // count as a failure, so a truncated buffer is not parsed.
  if (got != bytes.size()) {
    report.result = 3;
    report.message = L"the file cannot be read";
    return report;
  }
  return odDwfImportBytes(db, bytes.data(), bytes.size(), options);
}
