// OdDbFontServices: where fonts come from. It finds font files (the host application's file
// look-up first, then the font folders it was given and the fonts installed on the system,
// through fontconfig), reads them once, and loads the fonts of text styles. A font that is not
// found is stood in for by an installed TrueType font, so a drawing always has its texts.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "kit/gi/GiTextStyle.h"

class OdDbFontServices : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbFontServices)
  OdDbFontServices();
  ~OdDbFontServices() override;

  // The look-up hints of the host services' findFile.
  enum FindHint { kDefaultHint = 0, kFontFile = 1, kCompiledShapeFile = 2, kTrueTypeFontFile = 3 };
  // The host application's file look-up (its findFile): name, the drawing database asking (or
  // null), hint -> full path, or empty when not found.
  using FindFileHook = std::function<OdString(const OdString& name, OdRxObject* database, int hint)>;
  void setFindFileHook(FindFileHook hook) { m_findFile = std::move(hook); }
  bool hasFindFileHook() const { return static_cast<bool>(m_findFile); }

  // Folders searched for font files (SHX fonts live nowhere else).
  void setFontFolders(const OdStringArray& folders);
  void addFontFolder(const OdString& folder);
  const OdStringArray& fontFolders() const { return m_folders; }

  // The file of a font name, searched in the font folders and among the installed fonts; never
  // through the host services (whose look-up may itself end here). A name without extension is
  // tried as ".shx", then ".ttf". Empty when not found.
  virtual OdString getFontFilePath(const OdString& fontName, OdRxObject* hostServices = nullptr) const;
  // The host services' look-up, then getFontFilePath.
  OdString findFontFile(const OdString& fontName, OdRxObject* database, int hint) const;

  // A font file read once and kept; null when the file can't be read as a font.
  OdFontPtr loadFont(const OdString& path) const;
  // The installed TrueType font that best matches a typeface (fontconfig's choice; the generic
  // families "sans-serif", "serif" and "monospace" work too); null when there is none.
  OdFontPtr matchTrueTypeFont(const OdString& typeface, bool bold = false, bool italic = false) const;
  // The last resort for a font that is not found: the installed sans-serif font, or the built-in
  // font on a system without fonts. Never null.
  OdFontPtr defaultFont() const;

  // Loads the font, big font or shape file of a style and records in it the files they came
  // from. The style gets a font whatever happens.
  virtual void loadStyleRec(const OdGiTextStyle& style, OdRxObject* database = nullptr) const;
  // The font and big-font files of a style as resolved for a drawing (loading the style when it
  // is not loaded yet); empty for a font that was not found.
  void getFontFilePaths(const OdGiTextStyle& style, OdRxObject* database, OdString& fontPath,
                        OdString& bigFontPath) const;

  // Forgets the fonts read and the folder listings (fonts in use stay alive).
  void clearCache();

 private:
  struct Installed;
  const std::vector<Installed>& installedFonts() const;
  // The stand-in for a font under a requested name and capital height (see OdFontAlias), made
  // once: every style that loads it shares it, with its narrowed glyphs, and texts laid out in
  // one style are known again in another.
  OdFontPtr standIn(OdFont* font, const OdString& requestedName, double capHeight = 0) const;
  OdString searchFolders(const OdString& fileName) const;
  OdString searchInstalled(const OdString& fileName) const;

  FindFileHook m_findFile;
  // Font files found by lower-case name, hint and the file of the drawing that asked (its
  // folder is searched first; a drawing's address could be taken by a later drawing of the run).
  // The texts of this and the next keys are wide strings: tuples of OdStrings would compare the
  // strings' addresses, which OdString converts to, and never find a key again.
  mutable std::map<std::tuple<std::wstring, int, std::wstring>, OdString> m_found;
  // Typeface matches by lower-case typeface, bold and italic.
  mutable std::map<std::tuple<std::wstring, bool, bool>, OdFontPtr> m_matches;
  // Stand-ins by the font they wrap (held by the stand-in), requested name and capital height.
  mutable std::map<std::tuple<const OdFont*, std::wstring, double>, OdFontPtr> m_standIns;
  OdStringArray m_folders;
  mutable std::map<OdString, OdFontPtr> m_fonts;            // by path
  mutable std::map<OdString, bool> m_unreadable;            // paths that failed
  mutable std::map<OdString, std::map<OdString, OdString>> m_listings;  // folder -> lower name -> name
  mutable std::unique_ptr<std::vector<Installed>> m_installed;
  mutable OdFontPtr m_default;
};
using OdDbFontServicesPtr = OdSmartPtr<OdDbFontServices>;

// The font services of the process. The first call sets up the text kit: text styles load their
// fonts through these services, geometry simplifiers draw texts with odDrawText, the database
// measures texts with the text layout, the services are registered as "OdDbFontServices" in the
// system registry, and the host services' look-up finds the font files of a drawing.
OdDbFontServices* odFontServices();
// The same, for starting the graphics system.
inline void odTextKitInitialize() { odFontServices(); }

// A font that stands in for another: it draws with the font it wraps but reports the file name
// that was asked for, so that devices name the font the drawing names.
//
// A metric-compatible stand-in (Liberation Sans for Arial) has the advances and line metrics of
// the font it stands in for, in the same units, but capitals of another height: drawn with its
// own capitals at the text height, its texts would be wider than the drawing's (by 4 % for
// Liberation Sans, 15 % for Liberation Mono) and wrap elsewhere. Given the height of the
// original's capitals (capHeight, a share of the em), the alias keeps the stand-in's capitals at
// the text height and narrows everything else to the original's proportions: advances, kerning,
// ascent, descent and the glyphs' horizontal extent. Texts then have the original's widths and
// line metrics, with capitals of the height asked for.
class OdFontAlias : public OdFont {
 public:
  ODRX_DECLARE_MEMBERS(OdFontAlias)
  OdFontAlias() = default;
  static OdFontPtr create(OdFont* font, const OdString& requestedName, double capHeight = 0);
  OdFont* target() const { return m_target.get(); }
  // The factor from the target's units to the original's proportions (1 for a plain alias).
  double scale() const { return m_scale; }

  OdUInt32 getFlags() const override { return m_target->getFlags(); }
  double getAbove() const override { return m_target->getAbove() * m_scale; }
  double getBelow() const override { return m_target->getBelow() * m_scale; }
  double getHeight() const override { return m_target->getHeight() * m_scale; }
  double getInternalLeading() const override { return m_target->getInternalLeading() * m_scale; }
  double getCapHeight() const override { return m_target->getCapHeight(); }
  double getSpaceWidth() const override { return m_target->getSpaceWidth() * m_scale; }
  OdString getFilePath() const override { return m_target->getFilePath(); }
  OdString getFamilyName() const override { return m_target->getFamilyName(); }
  bool hasCharacter(OdChar ch) const override { return m_target->hasCharacter(ch); }
  const OdTextGlyph& glyph(OdChar ch, bool vertical = false) const override;
  double kerning(OdChar left, OdChar right) const override { return m_target->kerning(left, right) * m_scale; }

 private:
  OdFontPtr m_target;
  double m_scale = 1;
  mutable std::map<std::pair<OdChar, bool>, std::unique_ptr<OdTextGlyph>> m_glyphs;  // narrowed
};
