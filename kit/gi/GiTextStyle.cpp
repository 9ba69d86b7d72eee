/*
 * Keeps a text style's settings and its cached font objects, and finds the fonts only when they
 * are asked for. Setters that change which font is meant call unload(); the next getFont() or
 * getBigFont() then runs the installed loader, which receives the style as const and stores its
 * results through the const setters and mutable members. The loader and the text drawer are
 * process-wide function pointers, null until installed, so the loader must be set before the first
 * font is requested.
 */
#include "kit/gi/GiTextStyle.h"

#include <atomic>

ODRX_DEFINE_MEMBERS(OdFont, OdRxObject, L"")

namespace {
std::atomic<OdGiTextStyleLoader> g_loader{nullptr};
std::atomic<OdGiTextDrawer> g_drawer{nullptr};

// Gives -1 when the path has no folder, so adding 1 yields the start of the name in either case.
int lastSeparator(const OdString& path) {
  int slash = path.reverseFind(L'/');
  int back = path.reverseFind(L'\\');
  return slash > back ? slash : back;
}

bool isTrueTypeExtension(const OdString& ext) { return ext == L"ttf" || ext == L"ttc" || ext == L"otf"; }

// isTrueTypeExtension(odFontFileExtension(path)), read in place: asked for every text drawn.
bool hasTrueTypeExtension(const OdString& path) {
  const std::wstring& s = path.str();
  const size_t nameStart = static_cast<size_t>(lastSeparator(path) + 1);
  const size_t dot = s.rfind(L'.');
  // A dot before nameStart belongs to a folder name, as in "a.ttf/romans", and is no extension.
  if (dot == std::wstring::npos || dot < nameStart || s.size() - dot - 1 != 3) return false;
  const OdChar a = odToLower(s[dot + 1]), b = odToLower(s[dot + 2]), c = odToLower(s[dot + 3]);
  return (a == L't' && b == L't' && (c == L'f' || c == L'c')) || (a == L'o' && b == L't' && c == L'f');
}
}  // namespace

void odGiSetTextStyleLoader(OdGiTextStyleLoader loader) { g_loader = loader; }
OdGiTextStyleLoader odGiTextStyleLoader() { return g_loader; }
void odGiSetTextDrawer(OdGiTextDrawer drawer) { g_drawer = drawer; }
OdGiTextDrawer odGiTextDrawer() { return g_drawer; }

OdString odFontFileStem(const OdString& path) {
  OdString name = path.mid(lastSeparator(path) + 1);
  int dot = name.reverseFind(L'.');
  // A leading dot stays part of the stem, so ".shx" is not cut down to an empty name.
  if (dot > 0) name = name.left(dot);
  return name;
}

OdString odFontFileExtension(const OdString& path) {
  OdString name = path.mid(lastSeparator(path) + 1);
  int dot = name.reverseFind(L'.');
  if (dot < 0) return OdString();
  OdString ext = name.mid(dot + 1);
  ext.makeLower();
  return ext;
}

bool OdFont::getCharOutline(OdChar ch, double, OdArray<OdGePoint2dArray>& contours, bool& filled,
                            double& advance) const {
  const OdTextGlyph& g = glyph(ch);
  double cap = getCapHeight();
  // Scales so that capitals are 1 high: with a cap height of 700, a coordinate of 350 becomes 0.5.
  // A font without a positive cap height keeps its own units.
  double s = cap > 0 ? 1.0 / cap : 1.0;
  contours.clear();
  for (const OdGePoint2dArray& c : g.contours) {
    OdGePoint2dArray scaled;
    scaled.reserve(c.size());
    for (const OdGePoint2d& p : c) scaled.append(OdGePoint2d(p.x * s, p.y * s));
    contours.append(std::move(scaled));
  }
  filled = g.filled;
  advance = g.advance * s;
  return !g.missing;
}

void OdGiTextStyle::set(const OdString& fontName, const OdString& bigFontName, double textSize, double xScale,
                        double obliquingAngle, double trackingPercent, bool isBackward, bool isUpsideDown,
                        bool isVertical, bool isOverlined, bool isUnderlined) {
  setFileName(fontName);
  setBigFontFileName(bigFontName);
  setTextSize(textSize);
  setXScale(xScale);
  setObliquingAngle(obliquingAngle);
  setTrackingPercent(trackingPercent);
  setBackward(isBackward);
  setUpsideDown(isUpsideDown);
  setVertical(isVertical);
  setOverlined(isOverlined);
  setUnderlined(isUnderlined);
}

void OdGiTextStyle::setFont(const OdString& typeface, bool bold, bool italic, int charset, int pitchAndFamily) {
  // The new descriptor starts without a file name, so the old one is carried over.
  OdString file = m_ttf.fileName();
  m_ttf = OdTtfDescriptor(typeface, bold, italic, charset, pitchAndFamily);
  m_ttf.setFileName(file);
  unload();
}

void OdGiTextStyle::font(OdString& typeface, bool& bold, bool& italic, int& charset, int& pitchAndFamily) const {
  typeface = m_ttf.typeface();
  bold = m_ttf.isBold();
  italic = m_ttf.isItalic();
  charset = m_ttf.charSet();
  pitchAndFamily = m_ttf.pitchAndFamily();
}

void OdGiTextStyle::setFileName(const OdString& name) {
  m_fileName = name;
  if (isTrueTypeExtension(odFontFileExtension(name))) m_ttf.setFileName(name);
  unload();
}

void OdGiTextStyle::setBigFontFileName(const OdString& name) {
  m_bigFontFileName = name;
  unload();
}

bool OdGiTextStyle::isShxFont() const {
  // The order matters: an explicit setShxFont() overrides everything, then a shape style or a
  // typeface rules SHX out, and only then does the extension decide. A style with neither typeface
  // nor file name counts as SHX.
  if (has(kShxFontSet)) return has(kShxFont);
  if (isShape()) return false;
  if (!m_ttf.typeface().isEmpty()) return false;
  return !hasTrueTypeExtension(m_fileName);
}

// Clearing the flags matters as much as dropping the pointers, since getBigFont() looks only at
// kPreLoaded.
void OdGiTextStyle::unload() {
  m_font = nullptr;
  m_bigFont = nullptr;
  m_fontFilePath.empty();
  m_bigFontFilePath.empty();
  set(kPreLoaded, false);
  set(kShapeLoaded, false);
}

void OdGiTextStyle::setFont(OdFont* font) const {
  m_font = font;
  set(kPreLoaded, true);
}

void OdGiTextStyle::loadStyleRec(OdRxObject* database) const {
  // The pointer is read once, so the test and the call use the same loader even if another thread
  // replaces it.
  if (OdGiTextStyleLoader loader = g_loader) loader(*this, database);
}

OdFont* OdGiTextStyle::getFont() const {
  // A null font is looked for again on each call, even when the style is marked as loaded.
  if (!isPreLoaded() || m_font.isNull()) loadStyleRec(static_cast<OdRxObject*>(nullptr));
  return m_font.get();
}

OdFont* OdGiTextStyle::getBigFont() const {
  // Here a null result is accepted once the style is loaded, so a style without a big font does
  // not trigger the loader every time.
  if (!isPreLoaded()) loadStyleRec(static_cast<OdRxObject*>(nullptr));
  return m_bigFont.get();
}
