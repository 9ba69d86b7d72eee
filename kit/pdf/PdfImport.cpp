// The PDF import: poppler interprets each page and hands its paths, texts and pictures to an
// output device of ours, which turns them into entities. Device space is the page in points with
// y up; curves are flattened into polylines, fills become solid hatches, runs of characters
// become single-line texts, pictures keep their pixels in memory.
#include "kit/pdf/PdfImport.h"

#include <GfxFont.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbImportSupport.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/gi/GiRasterImagePixels.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"
#include "kit/text/OdFontServices.h"
#include "kit/kernel/OdStreamBuf.h"

namespace {

// Opens a PDF with poppler and turns one page at a time into entities in model space.
// PdfDocument::open checks the file and keeps the parsed document; importPage runs poppler's
// interpreter over a page with a DbOutputDev. The device's callbacks flatten paths, gather
// characters in m_run and read pictures, and add() gives each entity its layer, colour and line
// weight and appends it. Whatever adds another entity flushes the pending text first, which keeps
// the page's drawing order. Afterwards the page gets a layout, and with layers per page the
// layouts freeze each other's layers.
constexpr double kPi = 3.14159265358979323846;
// A page 595 points wide is 595 * 25.4 / 72 = 209.9 mm.
constexpr double kPointInMm = 25.4 / 72.0;

// Swallows poppler's messages; callers learn of failures from the result codes instead.
void quiet(ErrorCategory, Goffset, const char*) {}

// Poppler's global parameters must exist before a document is opened. The once flag keeps threads
// that open files at the same time from setting them up twice; parameters that already exist are
// kept.
void startPoppler() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    globalParams->setErrQuiet(true);
    setErrorCallback(&quiet);
  });
}

OdString widen(const std::string& utf8) { return OdCharMapper::utf8ToWide(utf8); }

// The family of a PDF font name: "ABCDEF+Arial-BoldMT" gives "Arial", bold.
void fontFace(GfxFont* font, OdString& face, bool& bold, bool& italic) {
  std::string name = font && font->getName() ? *font->getName() : std::string();
  size_t plus = name.find('+');
  // A subset tag is exactly six characters before the plus; a plus anywhere else belongs to the
  // name.
  if (plus == 6) name = name.substr(7);
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Weight and slant are searched in the whole name, before the cut below removes the part that
  // usually holds them: in "TimesNewRomanPS-BoldMT" the "Bold" comes after the hyphen.
  bold = (font && font->isBold()) || lower.find("bold") != std::string::npos || lower.find("black") != std::string::npos;
  italic = (font && font->isItalic()) || lower.find("italic") != std::string::npos || lower.find("oblique") != std::string::npos;
  // "TimesNewRomanPS-BoldMT" is cut to "TimesNewRomanPS" and then loses "PS". The longest suffix
  // is tried first, since taking "MT" off "TimesNewRomanPSMT" would leave the "PS" behind.
  size_t cut = name.find_first_of("-,");
  if (cut != std::string::npos) name = name.substr(0, cut);
  // "TimesNewRomanPS" and "ArialMT": the family as fontconfig knows it.
  for (const char* suffix : {"PSMT", "PS", "MT"})
    if (name.size() > std::strlen(suffix) && name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0) {
      name.resize(name.size() - std::strlen(suffix));
      break;
    }
  // A family name stated in the PDF wins over the one derived from the font name; bold and italic
  // stay as found above.
  if (font && font->getFamily() && font->getFamily()->getLength() > 0) name = font->getFamily()->toStr();
  face = widen(name.empty() ? std::string("sans-serif") : name);
}

// A run of characters on one baseline, waiting to become a text entity.
struct TextRun {
  std::wstring text;
  OdGePoint3d start, next;   // where the run starts and where its next character should start
  // The height is the height of capitals in drawing units, not the font size, and the rotation
  // already includes the import's own turn.
  double height = 0, fontSize = 0, rotation = 0, widthFactor = 1;
  OdString face;
  bool bold = false, italic = false;
  OdUInt8 r = 0, g = 0, b = 0, alpha = 255;
  // True from the run's first character until flushText has dealt with it.
  bool open = false;
};

// Receives poppler's drawing calls for one page and appends entities to model space, which it
// opens for writing when constructed. Text is held back in m_run until something ends the run, so
// each path that adds other entities has to call flushText first.
class DbOutputDev : public OutputDev {
 public:
  DbOutputDev(OdDbDatabase* db, const PdfImportOptions& options) : m_db(db), m_options(options) {
    m_block = OdDbBlockTableRecord::cast(db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get());
    // Scaling and rotation as one matrix for place(). With a scaling of 2 and a quarter turn it is
    // a = 0, b = 2, c = -2, d = 0, and the point (10, 0) lands on (0, 20).
    double c = std::cos(options.rotation) * options.scaling, s = std::sin(options.rotation) * options.scaling;
    m_a = c, m_b = s, m_c = -s, m_d = c;
  }

  size_t entities() const { return m_entities; }
  bool imageFailed() const { return m_imageFailed; }

  // With y up in device space, place() needs no flip.
  bool upsideDown() override { return false; }
  // Asks poppler for single characters with their positions, which drawChar needs to find where a
  // run breaks.
  bool useDrawChar() override { return true; }
  // The glyph procedures of Type 3 fonts are not run, so their characters come to drawChar as text
  // and not as paths.
  bool interpretType3Chars() override { return false; }
  bool needNonText() override { return true; }
  // Shadings are handled here (drawn in one colour or left out) rather than painted in strips.
  bool useShadedFills(int) override { return true; }

  // The last run of a page has no later drawing call to end it.
  void endPage() override { flushText(); }

  // ---- paths -----------------------------------------------------------------------------------

  void stroke(GfxState* state) override {
    if (!m_options.importVectorGeometry || outsideClip(state)) return;
    flushText();
    GfxRGB rgb;
    state->getStrokeRGB(&rgb);
    // The width is turned from points into millimetres on paper, so 1 point gives 0.353 mm; the
    // import's scaling doesn't enter.
    double weight = m_options.applyLineweight ? state->getTransformedLineWidth() * kPointInMm : 0;
    for (auto& loop : flatten(state)) {
      // flatten drops repeated points, so a path that never leaves its start arrives as a single
      // point.
      if (loop.points.size() < 2) continue;
      std::vector<OdGePoint3d>& p = loop.points;
      OdDbEntityPtr e;
      if (p.size() == 2 && !loop.closed) {
        OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
        line->setStartPoint(p[0]);
        line->setEndPoint(p[1]);
        e = line;
      } else {
        OdSmartPtr<OdDbPolyline> pl = OdDbPolyline::createObject();
        // A path that returns to its start counts as closed even without a close operator, given
        // at least three distinct corners: A, B, C, A becomes a closed polyline of three vertices,
        // while A, B, A stays open. The repeated point goes, as the closed flag already draws the
        // last edge.
        bool closed = loop.closed || (p.size() > 3 && p.front().isEqualTo(p.back()));
        if (closed && p.front().isEqualTo(p.back())) p.pop_back();
        for (size_t i = 0; i < p.size(); ++i) pl->addVertexAt(static_cast<unsigned>(i), OdGePoint2d(p[i].x, p[i].y));
        pl->setClosed(closed);
        e = pl;
      }
      add(e, L"Geometry", rgb, state->getStrokeOpacity(), weight);
    }
  }

  void fill(GfxState* state) override { fillPath(state); }
  void eoFill(GfxState* state) override { fillPath(state); }

  // Serves both fill operators. The subpaths become loops of one hatch and not a hatch each, so a
  // path stays a single entity.
  void fillPath(GfxState* state) {
    if (!m_options.importSolidFills || outsideClip(state)) return;
    flushText();
    std::vector<Loop> loops = flatten(state);
    OdSmartPtr<OdDbHatch> hatch = OdDbHatch::createObject();
    hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    int n = 0;
    for (Loop& loop : loops) {
      std::vector<OdGePoint3d>& p = loop.points;
      // The hatch loop closes by itself, so a rectangle that arrives as five points keeps four.
      // Whatever has fewer than three left encloses no area and is skipped.
      if (p.size() > 1 && p.front().isEqualTo(p.back())) p.pop_back();
      if (p.size() < 3) continue;
      OdGePoint2dArray v;
      for (const OdGePoint3d& q : p) v.append(OdGePoint2d(q.x, q.y));
      hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, v, OdGeDoubleArray());
      ++n;
    }
    // Nothing with an area was found, and an empty hatch must not reach the drawing.
    if (n == 0) return;
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    add(hatch, L"Solid Fills", rgb, state->getFillOpacity(), 0);
  }

  // Gradients: drawn in their middle colour over the area they paint when asked for, else left out.
  bool axialShadedFill(GfxState* state, GfxAxialShading* shading, double tMin, double tMax) override {
    // The middle of the parameter range picks the colour: for a range from 0 to 1 it is the one at
    // 0.5.
    return shade(state, shading, (tMin + tMax) / 2);
  }
  bool radialShadedFill(GfxState* state, GfxRadialShading* shading, double sMin, double sMax) override {
    return shade(state, shading, (sMin + sMax) / 2);
  }
  // True tells poppler that the shading is dealt with. With false it would paint the shading
  // itself, as many small fills.
  bool functionShadedFill(GfxState*, GfxFunctionShading*) override { return true; }
  bool gouraudTriangleShadedFill(GfxState*, GfxGouraudTriangleShading*) override { return true; }
  bool patchMeshShadedFill(GfxState*, GfxPatchMeshShading*) override { return true; }

  // ---- text --------------------------------------------------------------------------------------

  void drawChar(GfxState* state, double x, double y, double dx, double dy, double, double, CharCode, int,
                const Unicode* u, int uLen) override {
    // Render modes 3 (invisible) and 7 (clipping only) put no ink on the page.
    if (!m_options.importTrueTypeText || state->getRender() == 3 || state->getRender() == 7) return;
    // A glyph without a Unicode value can't be written into a text entity and is left out.
    if (!u || uLen <= 0) return;
    double x0, y0, x1, y1;
    state->transform(x, y, &x0, &y0);
    // The character's start plus its advance is where the next one is expected.
    state->transform(x + dx, y + dy, &x1, &y1);
    // The glyph's size and direction in device space.
    double m11, m12, m21, m22;
    state->getFontTransMat(&m11, &m12, &m21, &m22);
    double size = state->getFontSize();
    // The second row of the matrix gives the height of the em, the first its width, so text
    // squeezed to 80 percent has along / up = 0.8, which becomes the width factor.
    double up = std::hypot(m21, m22) * size, along = std::hypot(m11, m12) * size;
    // Written as a negation so that NaN is refused too; the division by up below relies on it.
    if (!(up > 1e-9)) return;
    double rotation = std::atan2(m12, m11);
    OdGePoint3d p = place(x0, y0), q = place(x1, y1);
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    OdUInt8 r = colToByte(rgb.r), g = colToByte(rgb.g), b = colToByte(rgb.b);
    OdString face;
    bool bold = false, italic = false;
    fontFace(state->getFont().get(), face, bold, italic);
    // Text entities are measured by their capitals: a 12 point font with a cap ratio of 0.7 gives
    // a height of 8.4 at a scaling of 1.
    double height = up * m_options.scaling * capRatio(face, bold, italic);
    double widthFactor = std::clamp(along / up, 0.01, 100.0);
    // A character that continues the run: same look, on the same baseline, where the last ended.
    double tolerance = std::max(height, 1e-9) * 0.3;
    // Without combineTextObjects every call starts a run of its own. The remainder compares angles
    // across the turn from pi to -pi, where two nearly equal directions differ by almost 2 pi.
    bool continues = m_run.open && m_options.combineTextObjects && m_run.face == face && m_run.bold == bold &&
                     m_run.italic == italic && std::fabs(m_run.height - height) <= 1e-6 * height &&
                     std::fabs(std::remainder(m_run.rotation - rotation - m_options.rotation, 2 * kPi)) < 1e-3 &&
                     m_run.r == r && m_run.g == g && m_run.b == b && m_run.next.distanceTo(p) <= tolerance;
    if (!continues) {
      flushText();
      m_run = TextRun();
      m_run.open = true;
      m_run.start = p;
      m_run.height = height;
      m_run.rotation = rotation + m_options.rotation;
      m_run.widthFactor = widthFactor;
      m_run.face = face;
      m_run.bold = bold;
      m_run.italic = italic;
      m_run.r = r, m_run.g = g, m_run.b = b;
      m_run.alpha = static_cast<OdUInt8>(std::clamp(state->getFillOpacity(), 0.0, 1.0) * 255 + 0.5);
    }
    // One glyph may stand for several characters, as a ligature does; they all go into the text,
    // while the position moves on once.
    for (int i = 0; i < uLen; ++i) {
      Unicode c = u[i];
      if (c == 0) continue;
      if (c < 0x10000) m_run.text.push_back(static_cast<wchar_t>(c));
      else m_run.text.push_back(static_cast<wchar_t>(c));
    }
    m_run.next = q;
  }

  // ---- pictures ---------------------------------------------------------------------------------

  void drawImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colorMap, bool,
                 const int* maskColors, bool inlineImg) override {
    // Nothing is decoded when pictures are not wanted, but the stream of an inline image still has
    // to be dealt with.
    if (!m_options.importRasterImages) return skipImage(str, width, height, colorMap, inlineImg);
    OdGiRasterImagePixelsPtr pixels = readPixels(str, width, height, colorMap, maskColors);
    if (pixels.isNull()) return;
    placeImage(state, pixels.get());
  }

  void drawMaskedImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colorMap, bool,
                       Stream* maskStr, int maskWidth, int maskHeight, bool maskInvert, bool) override {
    if (!m_options.importRasterImages) return;
    OdGiRasterImagePixelsPtr pixels = readPixels(str, width, height, colorMap, nullptr);
    if (pixels.isNull()) return;
    // The mask goes in before the picture is placed, because placeImage asks the pixels whether
    // they have transparency.
    applyMask(pixels.get(), maskStr, maskWidth, maskHeight, nullptr, maskInvert);
    placeImage(state, pixels.get());
  }

  void drawSoftMaskedImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colorMap, bool,
                           Stream* maskStr, int maskWidth, int maskHeight, GfxImageColorMap* maskColorMap, bool) override {
    if (!m_options.importRasterImages) return;
    OdGiRasterImagePixelsPtr pixels = readPixels(str, width, height, colorMap, nullptr);
    if (pixels.isNull()) return;
    // A soft mask has a colour map of its own, and its grey values become graded alpha where a
    // stencil gives only 0 or 255.
    applyMask(pixels.get(), maskStr, maskWidth, maskHeight, maskColorMap, false);
    placeImage(state, pixels.get());
  }

  // A stencil: the fill colour where the mask lets it through.
  void drawImageMask(GfxState* state, Object*, Stream* str, int width, int height, bool invert, bool, bool) override {
    if (!m_options.importRasterImages) return;
    if (!sizeAllowed(width, height)) return;
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    OdGiRasterImagePixelsPtr pixels = OdGiRasterImagePixels::create(static_cast<OdUInt32>(width), static_cast<OdUInt32>(height));
    // A stencil has one component of one bit; ImageStream unpacks it to a byte per pixel.
    ImageStream img(str, width, 1, 1);
    img.reset();
    for (int y = 0; y < height; ++y) {
      unsigned char* line = img.getLine();
      if (!line) break;
      for (int x = 0; x < width; ++x) {
        // A sample of 0 paints unless the mask is inverted: with invert false, 0 gives alpha 255
        // and 1 gives alpha 0.
        bool on = (line[x] != 0) == invert;
        pixels->setPixel(static_cast<OdUInt32>(x), static_cast<OdUInt32>(y), colToByte(rgb.r), colToByte(rgb.g),
                         colToByte(rgb.b), on ? 255 : 0);
      }
    }
    img.close();
    placeImage(state, pixels.get());
  }

  // ---- optional content ----------------------------------------------------------------------

  void beginMarkedContent(const char* name, Dict* properties) override {
    std::wstring layer;
    // Only optional content ("OC") names a layer, by the Name entry of its group.
    if (name && std::strcmp(name, "OC") == 0 && properties) {
      Object n = properties->lookup("Name");
      if (n.isString()) layer = widen(n.getString()->toStr()).c_str();
    }
    // Other marked content pushes an empty name, so that each end takes off the entry of its own
    // begin.
    m_marked.push_back(layer);
  }
  void endMarkedContent(GfxState*) override {
    // A page may hold more ends than begins.
    if (!m_marked.empty()) m_marked.pop_back();
  }

 private:
  struct Loop {
    std::vector<OdGePoint3d> points;
    bool closed = false;
  };

  // From device space, in points, to drawing units, with the matrix set up in the constructor.
  OdGePoint3d place(double x, double y) const { return OdGePoint3d(m_a * x + m_c * y, m_b * x + m_d * y, 0); }

  // Whether the state's path lies wholly outside its clip region's box (then nothing of it shows).
  static bool outsideClip(GfxState* state) {
    const GfxPath* path = state->getPath();
    if (!path) return false;
    double cx0, cy0, cx1, cy1;
    state->getClipBBox(&cx0, &cy0, &cx1, &cy1);
    // The box starts inside out, so a path without points counts as lying outside and draws
    // nothing.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
      const GfxSubpath* sub = path->getSubpath(i);
      for (int k = 0; k < sub->getNumPoints(); ++k) {
        double x, y;
        // Control points are included. A Bézier curve stays within the hull of its control points,
        // so the box may be too large but never cuts off visible ink.
        state->transform(sub->getX(k), sub->getY(k), &x, &y);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
    // A stroke reaches beyond its path, so the box is widened by the full line width on each side.
    double slack = state->getTransformedLineWidth();
    return x1 + slack < cx0 || x0 - slack > cx1 || y1 + slack < cy0 || y0 - slack > cy1;
  }

  // The state's path in drawing units, curves flattened.
  std::vector<Loop> flatten(GfxState* state) const {
    std::vector<Loop> loops;
    const GfxPath* path = state->getPath();
    if (!path) return loops;
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
      const GfxSubpath* sub = path->getSubpath(i);
      Loop loop;
      loop.closed = sub->isClosed();
      int n = sub->getNumPoints();
      auto dev = [&](int k) {
        double x, y;
        state->transform(sub->getX(k), sub->getY(k), &x, &y);
        return OdGePoint2d(x, y);
      };
      // Points marked as curve points are the two control points of a cubic Bézier that ends at
      // the point after them.
      auto push = [&](const OdGePoint2d& p) {
        OdGePoint3d q = place(p.x, p.y);
        // Consecutive equal points are merged here, after placing, which spares the callers edges
        // of no length.
        if (loop.points.empty() || !loop.points.back().isEqualTo(q)) loop.points.push_back(q);
      };
      OdGePoint2d last = n > 0 ? dev(0) : OdGePoint2d();
      if (n > 0) push(last);
      for (int k = 1; k < n;) {
        // A curve needs two control points and an end. A marked point with fewer points after it
        // is taken as a straight step.
        if (sub->getCurve(k) && k + 2 < n) {
          OdGePoint2d p0 = last, p1 = dev(k), p2 = dev(k + 1), p3 = dev(k + 2);
          double len = p0.distanceTo(p1) + p1.distanceTo(p2) + p2.distanceTo(p3);
          // The step count grows with the root of the control polygon's length in points: 100
          // gives 20 steps, 1 is raised to 4 and 2000 is held at 64. The import's scaling comes
          // later and doesn't change the count.
          int steps = std::clamp(static_cast<int>(std::sqrt(len) * 2), 4, 64);
          for (int step = 1; step <= steps; ++step) {
            double t = static_cast<double>(step) / steps, u = 1 - t;
            push(OdGePoint2d(u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                             u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y));
          }
          last = p3;
          k += 3;
        } else {
          last = dev(k);
          push(last);
          ++k;
        }
      }
      if (!loop.points.empty()) loops.push_back(std::move(loop));
    }
    return loops;
  }

  bool shade(GfxState* state, GfxUnivariateShading* shading, double t) {
    // True here too, or poppler would paint the gradient that the options leave out.
    if (!m_options.importGradientFills) return true;
    flushText();
    GfxColor color;
    shading->getColor(t, &color);
    GfxRGB rgb;
    shading->getColorSpace()->getRGB(&color, &rgb);
    double x0, y0, x1, y1;
    // The box of the clip region stands for the painted area. Its corners are placed one by one,
    // so a turned import gives a turned rectangle.
    state->getClipBBox(&x0, &y0, &x1, &y1);
    OdGePoint2dArray v;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
      OdGePoint3d p = place(x, y);
      v.append(OdGePoint2d(p.x, p.y));
    }
    OdSmartPtr<OdDbHatch> hatch = OdDbHatch::createObject();
    hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, v, OdGeDoubleArray());
    add(hatch, L"Gradient Fills", rgb, state->getFillOpacity(), 0);
    return true;
  }

  // The cap height of a typeface as a share of its em, as the text kit will draw it.
  double capRatio(const OdString& face, bool bold, bool italic) {
    // The same family has different ratios when bold or italic, so both are part of the key.
    std::wstring key = std::wstring(face.c_str()) + (bold ? L"|b" : L"") + (italic ? L"|i" : L"");
    auto it = m_capRatios.find(key);
    if (it != m_capRatios.end()) return it->second;
    // The ratio used when no font matches, its metrics are unusable or the lookup raises an error.
    // It is cached as well, so a failed lookup is not repeated for each character.
    double ratio = 0.7;
    try {
      OdFontPtr font = odFontServices()->matchTrueTypeFont(face, bold, italic);
      if (!font.isNull() && font->getCapHeight() > 0 && font->getAbove() + font->getBelow() > 0) {
        // The font's units: above + below span its ascent and descent; the em is their sum less the
        // internal leading.
        double em = font->getAbove() + font->getBelow() - font->getInternalLeading();
        // With 900 above, 300 below and 200 internal leading the em is 1000, and a cap height of
        // 716 gives 0.716. The clamp holds odd metrics within 0.3 to 1.
        if (em > 0) ratio = std::clamp(font->getCapHeight() / em, 0.3, 1.0);
      }
    } catch (const OdError&) {
    }
    return m_capRatios[key] = ratio;
  }

  void flushText() {
    if (!m_run.open) return;
    // Closed before anything else, so a run that is dropped below isn't tried again and a second
    // call does nothing.
    m_run.open = false;
    // Blanks at the ends carry no ink; leading ones move the start.
    std::wstring s = m_run.text;
    while (!s.empty() && s.back() == L' ') s.pop_back();
    // A run of blanks alone leaves no entity.
    if (s.empty() || !(m_run.height > 0)) return;
    OdSmartPtr<OdDbText> t = OdDbText::createObject();
    t->setPosition(m_run.start);
    t->setTextString(OdString(s.c_str()));
    t->setHeight(m_run.height);
    t->setRotation(m_run.rotation);
    // Differences of up to 2 percent are treated as rounding, and the text keeps its default
    // width.
    if (std::fabs(m_run.widthFactor - 1) > 0.02) t->setWidthFactor(m_run.widthFactor);
    std::wstring styleName = std::wstring(m_run.face.c_str()) + (m_run.bold ? L" Bold" : L"") + (m_run.italic ? L" Italic" : L"");
    OdString name = odDbValidSymbolName(styleName, L"Standard");
    auto it = m_styles.find(name);
    // Each text style is looked up in the database once per page and then taken from m_styles.
    OdDbObjectId style = it != m_styles.end() ? it->second
                                              : (m_styles[name] = odDbTextStyleFor(m_db, name, m_run.face, m_run.bold, m_run.italic));
    t->setTextStyle(style);
    GfxRGB rgb;
    rgb.r = byteToCol(m_run.r), rgb.g = byteToCol(m_run.g), rgb.b = byteToCol(m_run.b);
    add(t, L"Text", rgb, m_run.alpha / 255.0, 0);
  }

  static bool sizeAllowed(int width, int height) {
    // The signs are checked before the casts, where a negative size would turn huge, and the
    // product is taken in 64 bits.
    return width > 0 && height > 0 && static_cast<OdUInt64>(width) * static_cast<OdUInt64>(height) <= OdGiRasterImagePixels::kMaxPixels;
  }

  void skipImage(Stream* str, int, int, GfxImageColorMap*, bool inlineImg) {
    if (inlineImg && str) {
      // Inline images must be consumed for the content stream to go on.
      str->reset();
      str->close();
    }
  }

  OdGiRasterImagePixelsPtr readPixels(Stream* str, int width, int height, GfxImageColorMap* colorMap, const int* maskColors) {
    if (!sizeAllowed(width, height) || !colorMap || !colorMap->isOk()) {
      // The flag ends up as result 7 in the report; the rest of the page is still imported.
      m_imageFailed = true;
      return OdGiRasterImagePixelsPtr();
    }
    OdGiRasterImagePixelsPtr pixels = OdGiRasterImagePixels::create(static_cast<OdUInt32>(width), static_cast<OdUInt32>(height));
    int comps = colorMap->getNumPixelComps();
    ImageStream img(str, width, comps, colorMap->getBits());
    img.reset();
    std::vector<unsigned int> rgbLine(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
      unsigned char* line = img.getLine();
      // The data ended early. The rows read so far are kept and the picture is still placed, but
      // the import reports it.
      if (!line) {
        m_imageFailed = true;
        break;
      }
      colorMap->getRGBLine(line, rgbLine.data(), width);
      for (int x = 0; x < width; ++x) {
        unsigned int c = rgbLine[static_cast<size_t>(x)];
        OdUInt8 alpha = 255;
        if (maskColors) {
          // Colour-key masking: a pixel whose every component lies in its range is transparent.
          bool inside = true;
          for (int k = 0; k < comps && inside; ++k) {
            // The ranges apply to the raw samples of the line, before the colour map. For
            // component k they are at 2k (lowest) and 2k + 1 (highest), both included.
            int v = line[x * comps + k];
            inside = v >= maskColors[2 * k] && v <= maskColors[2 * k + 1];
          }
          if (inside) alpha = 0;
        }
        pixels->setPixel(static_cast<OdUInt32>(x), static_cast<OdUInt32>(y), static_cast<OdUInt8>((c >> 16) & 0xFF),
                         static_cast<OdUInt8>((c >> 8) & 0xFF), static_cast<OdUInt8>(c & 0xFF), alpha);
      }
    }
    img.close();
    return pixels;
  }

  // A mask of its own size laid over the picture: its values become the picture's alpha.
  void applyMask(OdGiRasterImagePixels* pixels, Stream* maskStr, int maskWidth, int maskHeight,
                 GfxImageColorMap* maskColorMap, bool invert) {
    // A mask that can't be used leaves the picture's alpha as it was.
    if (!sizeAllowed(maskWidth, maskHeight) || (maskColorMap && !maskColorMap->isOk())) return;
    // Rows missing from a mask that ends early stay at 255 and so leave the picture visible.
    std::vector<OdUInt8> alpha(static_cast<size_t>(maskWidth) * maskHeight, 255);
    int comps = maskColorMap ? maskColorMap->getNumPixelComps() : 1;
    int bits = maskColorMap ? maskColorMap->getBits() : 1;
    ImageStream img(maskStr, maskWidth, comps, bits);
    img.reset();
    for (int y = 0; y < maskHeight; ++y) {
      unsigned char* line = img.getLine();
      if (!line) break;
      for (int x = 0; x < maskWidth; ++x) {
        OdUInt8 a;
        if (maskColorMap) {
          GfxGray gray;
          maskColorMap->getGray(line + x * comps, &gray);
          a = colToByte(gray);
        } else {
          // For a stencil mask, a sample of 1 hides the picture and 0 shows it, unless inverted.
          a = ((line[x] != 0) != invert) ? 0 : 255;
        }
        alpha[static_cast<size_t>(y) * maskWidth + x] = a;
      }
    }
    img.close();
    OdUInt32 w = pixels->pixelWidth(), h = pixels->pixelHeight();
    for (OdUInt32 y = 0; y < h; ++y)
      for (OdUInt32 x = 0; x < w; ++x) {
        // Takes the nearest mask sample: for a mask 100 wide over a picture 200 wide, column 150
        // reads column 75.
        size_t mx = static_cast<size_t>(x) * maskWidth / w, my = static_cast<size_t>(y) * maskHeight / h;
        // pixel() counts rows from the other end than setPixel() and yields blue first, hence the
        // flipped row and the swapped channels.
        const OdUInt8* p = pixels->pixel(x, h - 1 - y);
        // The mask multiplies the alpha already there: 128 under a mask value of 128 gives 64.
        pixels->setPixel(x, y, p[2], p[1], p[0], static_cast<OdUInt8>(p[3] * alpha[my * maskWidth + mx] / 255));
      }
  }

  // The unit square of image space, through the current transform, onto the page.
  void placeImage(GfxState* state, OdGiRasterImagePixels* pixels) {
    flushText();
    double ox, oy, ux, uy, vx, vy;
    // Three corners fix the picture: the origin and the ends of its bottom and left edges. The
    // differences carry size, turn and skew in drawing units.
    state->transform(0, 0, &ox, &oy);
    state->transform(1, 0, &ux, &uy);
    state->transform(0, 1, &vx, &vy);
    OdGePoint3d origin = place(ox, oy);
    OdGeVector3d u = place(ux, uy) - origin, v = place(vx, vy) - origin;
    // A picture squashed to a line or a point has no plane to lie in. This is checked before the
    // definition is added, so that none is left behind for it.
    if (u.isZeroLength() || v.isZeroLength() || u.isParallelTo(v)) return;
    OdDbObjectId def = odDbAddImageDefinition(m_db, pixels, L"PDF_Image_");
    OdSmartPtr<OdDbRasterImage> image = OdDbRasterImage::createObject();
    image->setImageDefId(def);
    image->setImageSize(OdGeVector2d(pixels->pixelWidth(), pixels->pixelHeight()));
    if (image->setOrientation(origin, u, v) != eOk) return;
    image->setDisplayOpt(OdDbRasterImage::kShow, true);
    image->setDisplayOpt(OdDbRasterImage::kTransparent, pixels->hasTransparency());
    GfxRGB black{0, 0, 0};
    add(image, L"Images", black, 1.0, 0);
  }

  OdDbObjectId layerFor(const wchar_t* kind) {
    OdString name;
    // Type 1 sorts by page and kind of entity. Otherwise the innermost marked content that has a
    // name decides, and "0" serves where there is none.
    if (m_options.layersUseType == 1) {
      name = odPdfLayerName(m_options.pageNumber, kind);
    } else {
      std::wstring marked;
      // With "Walls" below an empty entry, the empty one is passed over and "Walls" is found.
      for (auto it = m_marked.rbegin(); it != m_marked.rend() && marked.empty(); ++it) marked = *it;
      name = odDbValidSymbolName(marked, L"0");
    }
    auto it = m_layers.find(name);
    if (it != m_layers.end()) return it->second;
    return m_layers[name] = odDbLayerNamed(m_db, name);
  }

  void add(OdDbEntity* e, const wchar_t* kind, const GfxRGB& rgb, double opacity, double weightMm) {
    // Fully transparent entities are neither added nor counted.
    if (opacity <= 0) return;
    // The database's defaults come first, because they would overwrite the layer, colour and line
    // weight set below.
    e->setDatabaseDefaults(m_db);
    e->setLayer(layerFor(kind));
    OdCmColor color;
    color.setRGB(colToByte(rgb.r), colToByte(rgb.g), colToByte(rgb.b));
    e->setColor(color);
    // Opacity becomes an alpha byte, rounded: 0.5 gives 128.
    if (opacity < 1) e->setTransparency(OdCmTransparency(static_cast<OdUInt8>(opacity * 255 + 0.5)));
    e->setLineWeight(odDbNearestLineWeight(weightMm));
    m_block->appendOdDbEntity(e);
    ++m_entities;
  }

  OdDbDatabase* m_db;
  // Held by reference, so the options must outlive the device, as the local copy in importPage
  // does.
  const PdfImportOptions& m_options;
  OdDbBlockTableRecordPtr m_block;
  double m_a = 1, m_b = 0, m_c = 0, m_d = 1;
  TextRun m_run;
  // One entry for each marked content still open, innermost last, empty where it names no layer.
  std::vector<std::wstring> m_marked;
  std::map<OdString, OdDbObjectId> m_layers, m_styles;
  std::map<std::wstring, double> m_capRatios;
  size_t m_entities = 0;
  bool m_imageFailed = false;
};

// The page's layout: a sheet of the page's size in millimetres with a viewport onto the page in
// model space that hides the other pages' layers.
void addPageLayout(OdDbDatabase* db, const PdfImportOptions& o, double widthPt, double heightPt) {
  OdString name;
  name.format(L"Page_%d", o.pageNumber);
  // A page imported again keeps the layout it has, with any changes made there.
  if (!db->findLayoutNamed(name).isNull()) return;
  OdDbObjectId block;
  OdDbObjectId layoutId = db->createLayout(name, &block);
  double w = widthPt * kPointInMm, h = heightPt * kPointInMm;
  OdDbLayoutPtr layout = OdDbLayout::cast(layoutId.safeOpenObject(OdDb::kForWrite).get());
  layout->setPlotPaperUnits(OdDbPlotSettings::kMillimeters);
  layout->setPlotPaperSize(w, h);
  // The sheet's own viewport has to come before the page's: freezeOtherPages takes the second
  // viewport of a layout for the one onto the page.
  odDbAddSheetViewport(db, block, w, h);
  OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(block.safeOpenObject(OdDb::kForWrite).get());
  // The page occupies (0, 0)-(width, height) points, scaled and turned as imported.
  double cx = widthPt / 2 * o.scaling, cy = heightPt / 2 * o.scaling;
  double c = std::cos(o.rotation), s = std::sin(o.rotation);
  OdSmartPtr<OdDbViewport> view = OdDbViewport::createObject();
  view->setDatabaseDefaults(db);
  btr->appendOdDbEntity(view);
  view->setCenterPoint(OdGePoint3d(w / 2, h / 2, 0));
  view->setWidth(w);
  view->setHeight(h);
  // The page's middle, turned about the origin like its content. For a page of 200 x 100 points
  // with a quarter turn, (100, 50) becomes (-50, 100).
  view->setViewCenter(OdGePoint2d(c * cx - s * cy, s * cx + c * cy));
  // The viewport is as tall as the sheet and shows the page's full height in drawing units, so the
  // page fills it exactly at any scaling.
  view->setViewHeight(heightPt * o.scaling);
  view->setOn();
}

// In every page's layout the layers of the other pages are frozen (layers of pages imported
// later included).
void freezeOtherPages(OdDbDatabase* db) {
  OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject().get());
  if (layouts.isNull()) return;
  OdDbLayerTablePtr layers = db->getLayerTableId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdString name = it->name();
    // Page layouts are known by the name that addPageLayout gives them. "Page_12" is page 12; a
    // name without a number gives 0 and is passed over.
    if (name.left(5) != L"Page_") continue;
    int page = std::atoi(OdCharMapper::wideToUtf8(name.mid(5)).c_str());
    if (page < 1) continue;
    OdDbLayoutPtr layout = OdDbLayout::cast(it->objectId().openObject().get());
    if (layout.isNull()) continue;
    OdDbObjectIdArray vps = layout->getViewportArray();
    // The first viewport is the sheet itself; a layout with no second one has nothing to freeze
    // layers in.
    if (vps.size() < 2) continue;
    OdDbViewportPtr view = OdDbViewport::cast(vps[1].openObject(OdDb::kForWrite).get());
    if (view.isNull()) continue;
    // An empty kind gives just the prefix of the page's layers. Its underscore keeps page 2
    // ("PDF2_") apart from page 20 ("PDF20_").
    OdString own = odPdfLayerName(page, L"");
    OdDbObjectIdArray others;
    for (OdDbSymbolTableIteratorPtr l = layers->newIterator(); !l->done(); l->step()) {
      OdString n = l->getRecord()->getName();
      bool pageLayer = n.left(3).iCompare(L"PDF") == 0 && n.find(L'_') >= 3;
      // Layers already frozen in this viewport are left out, so a repeated import doesn't freeze
      // them again.
      if (pageLayer && n.left(own.getLength()).iCompare(own) != 0 && !view->isLayerFrozenInViewport(l->getRecordId()))
        others.append(l->getRecordId());
    }
    if (!others.isEmpty()) view->freezeLayersInViewport(others);
  }
}

}  // namespace

// Page 1 carries no number: "Text" gives "PDF_Text" there and "PDF3_Text" on page 3.
// freezeOtherPages recognizes page layers by this pattern, so the two must change together.
OdString odPdfLayerName(int page, const wchar_t* kind) {
  OdString name;
  if (page <= 1) name.format(L"PDF_%ls", kind);
  else name.format(L"PDF%d_%ls", page, kind);
  return name;
}

struct PdfDocument::Impl {
  std::unique_ptr<PDFDoc> doc;
};

// Defined here, where Impl is complete, as destroying the document it owns requires.
PdfDocument::~PdfDocument() = default;

// Gives null with a message whenever result isn't 0: 1 for a damaged file or one without pages, 2
// when a password is needed, 3 when the file is missing or can't be opened.
std::unique_ptr<PdfDocument> PdfDocument::open(const OdString& fileName, const OdString& password, int& result,
                                               std::wstring& message) {
  startPoppler();
  result = 0;
  message.clear();
  std::string path = odFileNameBytes(fileName);
  struct stat st;
  // Only regular files go on to poppler; a directory is reported like a missing file.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    result = 3;
    message = L"the PDF file does not exist";
    return nullptr;
  }
  std::optional<GooString> pw;
  if (!password.isEmpty()) pw = GooString(OdCharMapper::wideToUtf8(password));
  // The one password is offered as both the owner's and the user's, so either of them opens the
  // file. A wrong one ends in the encrypted case below.
  auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path), pw, pw);
  if (!doc->isOk()) {
    int code = doc->getErrorCode();
    if (code == errEncrypted) {
      result = 2;
      message = L"the PDF file needs a password";
    } else if (code == errOpenFile || code == errFileIO) {
      result = 3;
      message = L"the PDF file cannot be opened";
    } else {
      result = 1;
      message = L"the PDF file is damaged or not a PDF file";
    }
    return nullptr;
  }
  if (doc->getNumPages() <= 0) {
    result = 1;
    message = L"the PDF file has no pages";
    return nullptr;
  }
  std::unique_ptr<PdfDocument> d(new PdfDocument);
  d->m_impl = std::make_unique<Impl>();
  d->m_impl->doc = std::move(doc);
  return d;
}

int PdfDocument::pageCount() const { return m_impl->doc->getNumPages(); }

bool PdfDocument::pageSize(int page, double& width, double& height) const {
  // Pages count from 1. When the number is out of range, width and height are left untouched.
  if (page < 1 || page > pageCount()) return false;
  Page* p = m_impl->doc->getPage(page);
  if (!p) return false;
  width = p->getCropWidth();
  height = p->getCropHeight();
  // The crop box is stored unturned, so a page shown at 90 or 270 degrees swaps its sides: 595 x
  // 842 becomes 842 x 595.
  if (p->getRotate() % 180 != 0) std::swap(width, height);
  return width > 0 && height > 0;
}

PdfImportReport PdfDocument::importPage(OdDbDatabase* db, const PdfImportOptions& options) {
  PdfImportReport report;
  if (!db) {
    report.result = 4;
    report.message = L"no database to import into";
    return report;
  }
  double w = 0, h = 0;
  if (!pageSize(options.pageNumber, w, h)) {
    report.result = 6;
    report.message = L"the PDF file has no such page";
    return report;
  }
  PdfImportOptions o = options;
  // The comparison is negated so that NaN falls back to 1 along with zero and negative values;
  // infinity needs the second test.
  if (!(o.scaling > 0) || !std::isfinite(o.scaling)) o.scaling = 1.0;
  if (!std::isfinite(o.rotation)) o.rotation = 0;
  DbOutputDev device(db, o);
  // At 72 dpi one device unit is one point, which flatten, the line weights and the layout's size
  // all rely on. The page is cut to its crop box, the same box pageSize measures.
  m_impl->doc->displayPage(&device, o.pageNumber, 72, 72, 0, false, true, false);
  report.entities = device.entities();
  addPageLayout(db, o, w, h);
  // Runs after the layout is added, so that the new page's viewport hides the earlier pages and
  // theirs hide the new one.
  if (o.layersUseType == 1) freezeOtherPages(db);
  if (device.imageFailed()) {
    // The entities stay in the drawing; this result tells only that a picture is missing or
    // incomplete.
    report.result = 7;
    report.message = L"a picture of the page could not be imported";
  }
  return report;
}
