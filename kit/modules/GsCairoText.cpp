// Texts on a cairo device: TrueType texts as runs of the font file's own glyphs, placed where the
// text kit's layout places them (so a PDF keeps them as text, with the font embedded and its
// characters searchable), and every other text as the strokes and outlines of the geometry.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/modules/GsCairoResources.h"
#include "kit/modules/GsCairoSink.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/text/OdFontServices.h"
#include "kit/kernel/OdStreamBuf.h"
#include "kit/text/OdTextLayout.h"
#include "kit/text/OdTrueTypeFont.h"

namespace {

const OdTrueTypeFont* trueTypeFontOf(const OdGiTextStyle& style) {
  const OdFont* font = style.getFont();
  if (const auto* tt = dynamic_cast<const OdTrueTypeFont*>(font)) return tt;
  if (const auto* alias = dynamic_cast<const OdFontAlias*>(font))
    return dynamic_cast<const OdTrueTypeFont*>(alias->target());
  return nullptr;
}

}  // namespace

// ==== font faces =================================================================================

OdCairoFontCache::~OdCairoFontCache() {
  for (auto& f : m_faces)
    if (f.second) cairo_font_face_destroy(f.second);
}

cairo_font_face_t* OdCairoFontCache::face(const OdString& path) {
  auto it = m_faces.find(path);
  if (it != m_faces.end()) return it->second;
  cairo_font_face_t* face = nullptr;
  std::string file = odFileNameBytes(path);
  if (FcPattern* pattern = FcPatternCreate()) {
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, 0);
    // Outlines exactly as the font draws them: no hinting, no embedded bitmaps.
    FcPatternAddBool(pattern, FC_HINTING, FcFalse);
    FcPatternAddBool(pattern, FC_EMBEDDED_BITMAP, FcFalse);
    face = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    if (face && cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(face);
      face = nullptr;
    }
  }
  m_faces.emplace(path, face);
  return face;
}

// ==== texts ======================================================================================

void OdGsCairoDevice::Sink::textProc(const OdGePoint3d& position, const OdGeVector3d& direction,
                                     const OdGeVector3d& upVector, const OdChar* msg, OdInt32 numChars, bool raw,
                                     const OdGiTextStyle* pTextStyle, const OdGeVector3d* pExtrusion) {
  if (!msg || !pTextStyle) return;
  if (m_dev->m_settings.trueTypeAsText && m_dev->m_cr &&
      drawTrueTypeText(position, direction, upVector, msg, numChars, raw, *pTextStyle))
    return;
  OdGiGeometrySimplifier::textProc(position, direction, upVector, msg, numChars, raw, pTextStyle, pExtrusion);
}

bool OdGsCairoDevice::Sink::drawTrueTypeText(const OdGePoint3d& position, const OdGeVector3d& direction,
                                             const OdGeVector3d& upVector, const OdChar* msg, OdInt32 numChars,
                                             bool raw, const OdGiTextStyle& style) {
  odFontServices();  // styles load their fonts through the font services
  const OdTrueTypeFont* font = trueTypeFontOf(style);
  // Big fonts and vertical texts mix glyphs of several fonts or stack them: geometry draws them.
  if (!font || style.getBigFont() || style.isVertical() || font->getFilePath().isEmpty()) return false;
  cairo_font_face_t* face = m_dev->m_fonts->face(font->getFilePath());
  if (!face) return false;

  OdTextLine line;
  line.layout(msg, numChars, raw, style, 1.0);
  if (line.glyphs().empty() && line.decorations().empty()) return true;

  // Line units (cap height 1 along the baseline) to the surface.
  OdTextFrame frame(position, direction, upVector, style);
  OdGePoint3d o3 = frame.point(0, 0);
  OdGePoint2d o = toSurface(o3);
  OdGeVector2d ax = toSurface(frame.point(1, 0) - o3), ay = toSurface(frame.point(0, 1) - o3);
  double det = ax.x * ay.y - ax.y * ay.x;
  double size = std::max(ax.length(), ay.length());
  if (!std::isfinite(det) || !std::isfinite(o.x) || !std::isfinite(o.y)) return true;
  // A text seen edge-on, or too small to show, shows nothing of its glyphs.
  if (std::fabs(det) <= 1e-12 * size * size || size < 1e-6) return true;
  // The box: the ink of the line.
  Box box;
  const OdGeExtents2d& ink = line.inkExtents();
  if (ink.isValidExtents()) {
    for (double x : {ink.minPoint().x, ink.maxPoint().x})
      for (double y : {ink.minPoint().y, ink.maxPoint().y}) box.add(toSurface(frame.point(x, y)));
  }
  if (!box.valid) box.add(o);
  // A text reaching far beyond the surface is drawn as geometry, which is cut to it.
  if (!inSafeRange(box)) return outside(box);
  if (!prepare(box)) return true;
  flush();

  cairo_t* cr = m_dev->m_cr;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  glyphs.reserve(line.glyphs().size());
  double sx = 1, sy = 1;
  for (const OdPlacedGlyph& g : line.glyphs()) {
    if (!g.glyph) continue;
    if (glyphs.empty()) sx = g.sx, sy = g.sy;
    size_t before = utf8.size();
    utf8 += OdCharMapper::wideToUtf8(&g.ch, 1);
    glyphs.push_back(cairo_glyph_t{font->glyphIndex(g.ch), g.x, g.y});
    clusters.push_back(cairo_text_cluster_t{static_cast<int>(utf8.size() - before), 1});
  }
  if (!glyphs.empty()) {
    double upem = font->unitsPerEm() > 0 ? font->unitsPerEm() : 1000.0;
    cairo_matrix_t saved, ctm, fm;
    cairo_get_matrix(cr, &saved);
    cairo_matrix_init(&ctm, ax.x, ax.y, ay.x, ay.y, o.x, o.y);
    // Font units to line units; cairo's font space has y down, the line's y up.
    cairo_matrix_init(&fm, upem * sx, 0, 0, -upem * sy, 0, 0);
    cairo_set_matrix(cr, &ctm);
    cairo_set_font_face(cr, face);
    cairo_set_font_matrix(cr, &fm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options,
                                     m_dev->m_settings.antiAliasing ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           cairo_text_cluster_flags_t(0));
    cairo_set_matrix(cr, &saved);
  }
  // Underlines, overlines and strike-throughs are strokes.
  for (const OdTextDecorationLine& d : line.decorations()) {
    OdGePoint3d seg[2] = {frame.point(d.x0, d.y), frame.point(d.x1, d.y)};
    polylineOut(2, seg);
  }
  return true;
}
