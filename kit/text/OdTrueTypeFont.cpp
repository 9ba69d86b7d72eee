/*
 * Reads a font file through FreeType and answers with metrics and flattened outlines in unscaled
 * font units. load() opens the face and settles the metrics once; glyphs, kerning and the space
 * width are then worked out on demand and cached inside const methods. A glyph not yet cached goes
 * through glyphIndex() and loadGlyph(), where FreeType calls OutlineSink back for each contour
 * step. The caches and the face's one glyph slot change without a lock, so calls on the same font
 * must not overlap. A second, file-less font answers with fixed sizes.
 */
#include "kit/text/OdTrueTypeFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdStreamBuf.h"

ODRX_DEFINE_MEMBERS(OdTrueTypeFont, OdFont, L"")
ODRX_DEFINE_MEMBERS(OdBuiltInFont, OdFont, L"")

namespace {

// One FreeType library for the process; every face keeps it alive, so it outlives the last face
// whatever the order of static destruction.
std::shared_ptr<FT_LibraryRec_> freeTypeLibrary() {
  static std::mutex lock;
  // Weak, so the library is shut down with its last user; a later call finds the pointer expired
  // and starts a new one.
  static std::weak_ptr<FT_LibraryRec_> shared;
  std::lock_guard<std::mutex> guard(lock);
  std::shared_ptr<FT_LibraryRec_> lib = shared.lock();
  if (!lib) {
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0 || !raw) throw OdError(eNotInitializedYet, OdString(L"FreeType"));
    lib.reset(raw, [](FT_LibraryRec_* p) { FT_Done_FreeType(p); });
    shared = lib;
  }
  return lib;
}

// Collects the contours of an outline as polylines, flattening the curves.
struct OutlineSink {
  std::vector<OdGePoint2dArray>* contours;
  double tolerance;
  // End of the previous segment. FreeType hands over only the control points and the end of a
  // curve, so its start is taken from here.
  OdGePoint2d last;

  static OdGePoint2d pt(const FT_Vector* v) { return OdGePoint2d(static_cast<double>(v->x), static_cast<double>(v->y)); }
  void lineTo(const OdGePoint2d& p) {
    contours->back().append(p);
    last = p;
  }
  // Cutting a curve into n equal parameter steps divides its deviation by n squared, hence the
  // square root. The cap of 64 bounds the points one curve can add.
  int segments(double deviation) const {
    if (deviation <= tolerance) return 1;
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(deviation / tolerance))), 1, 64);
  }
  // Like the other callbacks it returns 0, which tells FreeType to go on; another value would end
  // the decomposition.
  static int moveTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->contours->emplace_back();
    s->lineTo(pt(to));
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    if (s->contours->empty()) s->contours->emplace_back();
    s->lineTo(pt(to));
    return 0;
  }
  static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    if (s->contours->empty()) s->contours->emplace_back();
    OdGePoint2d p0 = s->last, p1 = pt(control), p2 = pt(to);
    // A quarter of the second difference is the curve's greatest distance from its chord. For
    // (0,0), (50,100), (100,0) the difference is 200 long and dev is 50; with a tolerance of 0.5
    // that gives sqrt(100) = 10 segments.
    double dev = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y) / 4;
    int n = s->segments(dev);
    // Starts at 1 because p0 is already in the contour. At k = n, t is exactly 1, so the curve
    // ends on p2 without rounding error.
    for (int k = 1; k <= n; ++k) {
      double t = static_cast<double>(k) / n, u = 1 - t;
      s->lineTo(OdGePoint2d(u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                            u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y));
    }
    return 0;
  }
  static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    if (s->contours->empty()) s->contours->emplace_back();
    OdGePoint2d p0 = s->last, p1 = pt(c1), p2 = pt(c2), p3 = pt(to);
    // The second derivative of a cubic is at most six times the larger second difference, and an
    // eighth of that bounds the distance from the chord: 6 / 8 = 0.75.
    double dev = 0.75 * std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                 std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    int n = s->segments(dev);
    for (int k = 1; k <= n; ++k) {
      double t = static_cast<double>(k) / n, u = 1 - t;
      double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      s->lineTo(OdGePoint2d(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y));
    }
    return 0;
  }
};
}  // namespace

OdTrueTypeFont::OdTrueTypeFont() = default;

// The body runs before the members are destroyed, so m_library still holds the library while the
// face is released. The face is null when load() failed to open it.
OdTrueTypeFont::~OdTrueTypeFont() {
  if (m_face) FT_Done_Face(m_face);
}

OdSmartPtr<OdTrueTypeFont> OdTrueTypeFont::load(const OdString& path) {
  std::string bytes = odFileNameBytes(path);
  // The trial open separates two failures: a file that can't be opened raises file-not-found, one
  // that FreeType rejects raises invalid input.
  if (FILE* probe = std::fopen(bytes.c_str(), "rb")) std::fclose(probe);
  else throw OdError_FileNotFound(path);

  OdSmartPtr<OdTrueTypeFont> font(new OdTrueTypeFont());
  font->m_library = freeTypeLibrary();
  FT_Face face = nullptr;
  if (FT_New_Face(font->m_library.get(), bytes.c_str(), 0, &face) != 0 || !face)
    throw OdError(eInvalidInput, OdString(L"Not a font file: ") + path);
  // Stored before the next check, so that the font's destructor releases the face if that check
  // throws.
  font->m_face = face;
  // An em of zero would leave loadGlyph() with a flattening tolerance of zero to divide by.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
    throw OdError(eInvalidInput, OdString(L"Not an outline font: ") + path);

  font->m_filePath = path;
  font->m_fileName = odFontFileStem(path);
  if (face->family_name) font->m_familyName = OdCharMapper::utf8ToWide(face->family_name);
  if (face->style_name) font->m_styleName = OdCharMapper::utf8ToWide(face->style_name);
  font->m_bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  font->m_italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  font->m_unitsPerEm = face->units_per_EM;

  // Ascent and descent as the Windows font mapper reports them (the OS/2 "win" values), the
  // horizontal header's values for fonts without them.
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType gives a descender below the baseline as a negative number; the sign is turned so that
  // -200 becomes a depth of 200.
  double above = face->ascender, below = -static_cast<double>(face->descender);
  // Version 0xFFFF is FreeType's mark for a font without this table. Two zero "win" values also
  // leave the header's in place.
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    above = os2->usWinAscent;
    below = os2->usWinDescent;
  }
  font->m_above = above;
  font->m_below = below;
  // The table has a capital height only from version 2 on. Without a positive one the top of the
  // "H" outline is measured, and failing that 0.7 em is taken, 700 units for an em of 1000.
  double cap = (os2 && os2->version != 0xFFFF && os2->version >= 2) ? os2->sCapHeight : 0;
  if (cap <= 0) {
    FT_UInt h = FT_Get_Char_Index(face, 'H');
    if (h && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0) {
      FT_BBox box;
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      cap = static_cast<double>(box.yMax);
    }
  }
  if (cap <= 0) cap = 0.7 * font->m_unitsPerEm;
  font->m_capHeight = cap;
  return font;
}

// Asks for the character itself: a no-break space that glyphIndex() would replace by a plain space
// still counts as absent here.
bool OdTrueTypeFont::hasCharacter(OdChar ch) const {
  return FT_Get_Char_Index(m_face, static_cast<FT_ULong>(ch)) != 0;
}

double OdTrueTypeFont::getSpaceWidth() const {
  // Negative means not measured yet. The test for a space glyph keeps the missing-glyph shape's
  // advance from being taken as the space width.
  if (m_spaceWidth < 0) {
    m_spaceWidth = hasCharacter(L' ') ? glyph(L' ').advance : 0.25 * m_unitsPerEm;
  }
  return m_spaceWidth;
}

OdUInt32 OdTrueTypeFont::glyphIndex(OdChar ch) const {
  FT_UInt index = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(ch));
  if (!index && ch == 0xA0) index = FT_Get_Char_Index(m_face, ' ');
  return index;
}

// The returned reference stays valid as long as the font: entries are never removed, and a rehash
// moves only the owning pointers. That is also why the ASCII table may hold plain pointers into
// the map. The vertical argument changes nothing, since each glyph carries both advances.
const OdTextGlyph& OdTrueTypeFont::glyph(OdChar ch, bool vertical) const {
  const bool ascii = ch >= 0 && ch < 128;
  if (ascii && m_asciiGlyphs[static_cast<size_t>(ch)]) return *m_asciiGlyphs[static_cast<size_t>(ch)];
  auto it = m_glyphs.find(ch);
  if (it == m_glyphs.end()) {
    FT_UInt index = glyphIndex(ch);
    auto g = std::make_unique<OdTextGlyph>(loadGlyph(index));
    // Index 0 still loads the font's missing-glyph shape; the flag lets callers tell it from a
    // real glyph.
    g->missing = (index == 0);
    it = m_glyphs.emplace(ch, std::move(g)).first;
  }
  if (ascii) m_asciiGlyphs[static_cast<size_t>(ch)] = it->second.get();
  return *it->second;
}

OdTextGlyph OdTrueTypeFont::loadGlyph(unsigned index) const {
  OdTextGlyph g;
  g.filled = true;
  g.verticalAdvance = m_above + m_below;
  // Without scaling the values come in font units and the face needs no size set. A glyph that
  // fails to load becomes an empty one half an em wide, and glyph() caches it like the rest.
  if (FT_Load_Glyph(m_face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) {
    g.advance = 0.5 * m_unitsPerEm;
    return g;
  }
  FT_GlyphSlot slot = m_face->glyph;
  g.advance = static_cast<double>(slot->advance.x);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
    // The tolerance is 1/2000 em: 0.5 units for an em of 1000, 1.024 for 2048.
    OutlineSink sink{&g.contours, m_unitsPerEm / 2000.0, OdGePoint2d()};
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineSink::moveTo;
    funcs.line_to = &OutlineSink::lineTo;
    funcs.conic_to = &OutlineSink::conicTo;
    funcs.cubic_to = &OutlineSink::cubicTo;
    FT_Outline_Decompose(&slot->outline, &funcs, &sink);
    // Close every contour and drop the degenerate ones.
    std::vector<OdGePoint2dArray> closed;
    for (OdGePoint2dArray& c : g.contours) {
      // Dropped before the bounds are extended, so the bounds cover only the contours that are
      // kept.
      if (c.size() < 3) continue;
      // A contour that already ends on its start is left as it is; A, B, C becomes A, B, C, A.
      if (!c.first().isEqualTo(c.last(), OdGeTol(1e-9))) c.append(c.first());
      for (const OdGePoint2d& p : c) g.bounds.addPoint(p);
      closed.push_back(std::move(c));
    }
    g.contours.swap(closed);
  }
  return g;
}

double OdTrueTypeFont::kerning(OdChar left, OdChar right) const {
  if (!FT_HAS_KERNING(m_face)) return 0;
  if (left >= 0 && left < 128 && right >= 0 && right < 128) {
    if (!m_asciiKerning) {
      // Allocated at the first ASCII pair, so other fonts don't pay for its 16384 values. NaN
      // marks the unknown because 0 is a valid kerning. "A" (65) before "V" (86) is kept at 65 *
      // 128 + 86 = 8406.
      m_asciiKerning = std::make_unique<double[]>(128 * 128);
      std::fill(m_asciiKerning.get(), m_asciiKerning.get() + 128 * 128, std::numeric_limits<double>::quiet_NaN());
    }
    double& known = m_asciiKerning[static_cast<size_t>(left) * 128 + static_cast<size_t>(right)];
    if (std::isnan(known)) known = kerningOf(left, right);
    return known;
  }
  // Pairs are remembered up to a bound; a text of many distinct characters asks FreeType for
  // the rest.
  constexpr size_t kMostRemembered = 1 << 16;
  // The step through 32 unsigned bits keeps a negative right value from spreading its sign over
  // the left half.
  const OdUInt64 key = (static_cast<OdUInt64>(static_cast<OdUInt32>(left)) << 32) | static_cast<OdUInt32>(right);
  if (auto known = m_kerning.find(key); known != m_kerning.end()) return known->second;
  const double value = kerningOf(left, right);
  if (m_kerning.size() < kMostRemembered) m_kerning.emplace(key, value);
  return value;
}

double OdTrueTypeFont::kerningOf(OdChar left, OdChar right) const {
  FT_UInt a = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(left));
  FT_UInt b = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(right));
  // A pair with an unmapped character isn't kerned, so index 0 never reaches the kerning query.
  if (!a || !b) return 0;
  FT_Vector delta{0, 0};
  if (FT_Get_Kerning(m_face, a, b, FT_KERNING_UNSCALED, &delta) != 0) return 0;
  return static_cast<double>(delta.x);
}

// Both glyphs are filled here because glyph() hands out references to them. getSpaceWidth() runs
// this class's own version even during construction, giving 0.28.
OdBuiltInFont::OdBuiltInFont() {
  m_fileName = L"builtin";
  m_familyName = L"builtin";
  m_blank.advance = getSpaceWidth();
  m_blank.verticalAdvance = getHeight();
  m_char.advance = 0.55;
  m_char.verticalAdvance = getHeight();
}

const OdTextGlyph& OdBuiltInFont::glyph(OdChar ch, bool) const {
  return (ch == L' ' || ch == 0xA0) ? m_blank : m_char;
}
