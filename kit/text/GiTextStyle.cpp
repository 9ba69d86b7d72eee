/*
 * Keeps a text style's font names in step with the fonts loaded for it. Setters that change a font
 * name or the TrueType descriptor drop the loaded fonts, and the next getFont() or getBigFont()
 * loads them again through the font services. Size and angle changes leave the loaded fonts in
 * place.
 */
#include "GiTextStyle.h"

#include "OdFontServices.h"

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
  // The rebuilt descriptor starts with no file name, so the old one is carried over.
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
  OdString ext = odFontFileExtension(name);
  if (ext == L"ttf" || ext == L"ttc" || ext == L"otf") m_ttf.setFileName(name);
  unload();
}

void OdGiTextStyle::setBigFontFileName(const OdString& name) {
  m_bigFontFileName = name;
  unload();
}

bool OdGiTextStyle::isShxFont() const {
  if (isShape()) return false;
  // A typeface outranks the file name: "Arial" with txt.shx is not an SHX style.
  if (!m_ttf.typeface().isEmpty()) return false;
  OdString ext = odFontFileExtension(m_fileName);
  return !(ext == L"ttf" || ext == L"ttc" || ext == L"otf");
}

void OdGiTextStyle::unload() {
  m_font = nullptr;
  m_bigFont = nullptr;
  m_fontFilePath.empty();
  m_bigFontFilePath.empty();
  set(kPreLoaded, false);
  set(kShapeLoaded, false);
}

void OdGiTextStyle::loadStyleRec(OdRxObject* database) const {
  odFontServices()->loadStyleRec(*this, database);
}

OdFont* OdGiTextStyle::getFont() const {
  // A null font triggers another load even when the style is marked as loaded.
  if (!isPreLoaded() || m_font.isNull()) loadStyleRec(nullptr);
  return m_font.get();
}

OdFont* OdGiTextStyle::getBigFont() const {
  // Only the flag is tested, because a loaded style may have no big font; a null test would then
  // reload on every call.
  if (!isPreLoaded()) loadStyleRec(nullptr);
  return m_bigFont.get();
}
