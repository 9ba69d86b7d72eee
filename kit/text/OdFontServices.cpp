#include "kit/text/OdFontServices.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "kit/db/DbDatabase.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/text/OdKnownFonts.h"
#include "kit/text/OdShxFont.h"
#include "kit/kernel/OdStreamBuf.h"
#include "kit/text/OdTrueTypeFont.h"

ODRX_DEFINE_MEMBERS(OdDbFontServices, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdFontAlias, OdFont, L"")

struct OdDbFontServices::Installed {
  OdString path;
  OdString fileLower;  // file name without folder, lower case
};

namespace {

bool isTrueTypeExtension(const OdString& ext) {
  return ext == L"ttf" || ext == L"ttc" || ext == L"otf";
}

OdString lower(OdString s) {
  s.makeLower();
  return s;
}

OdString baseName(const OdString& path) {
  int slash = path.reverseFind(L'/');
  int back = path.reverseFind(L'\\');
  return path.mid((slash > back ? slash : back) + 1);
}

// stat follows links, so a link to a regular file passes, while a folder that happens to be named
// like a font does not.
bool isReadableFile(const OdString& path) {
  std::string bytes = odFileNameBytes(path);
  struct stat st;
  return ::stat(bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(bytes.c_str(), R_OK) == 0;
}

// The fontconfig configuration of the font services, loaded on first use and released at exit.
FcConfig* fontConfig() {
  // This configuration is separate from fontconfig's current one, so it has to be passed to each
  // call. It is null when loading fails, and callers test for that.
  static std::unique_ptr<FcConfig, void (*)(FcConfig*)> config(FcInitLoadConfigAndFonts(), [](FcConfig* c) {
    if (c) FcConfigDestroy(c);
  });
  return config.get();
}
}  // namespace

// Wraps a font so that getFileName gives the requested name, while path and family remain those of
// the file really read. An empty request keeps the font's own name.
OdFontPtr OdFontAlias::create(OdFont* font, const OdString& requestedName, double capHeight) {
  OdSmartPtr<OdFontAlias> alias(new OdFontAlias());
  alias->m_target = font;
  if (const OdTrueTypeFont* ttf = OdTrueTypeFont::cast(font).get(); ttf && capHeight > 0 && ttf->unitsPerEm() > 0) {
    // The stand-in's capitals over the original's, in the units they share.
    double scale = ttf->getCapHeight() / (capHeight * ttf->unitsPerEm());
    // A ratio outside 0.5 to 2 is dropped, leaving m_scale at its initial value.
    if (scale > 0.5 && scale < 2) alias->m_scale = scale;
  }
  alias->m_fileName = requestedName.isEmpty() ? font->getFileName() : requestedName;
  alias->m_filePath = font->getFilePath();
  alias->m_familyName = font->getFamilyName();
  return OdFontPtr(alias.get());
}

// Unscaled aliases pass on the target's glyph itself. Otherwise a scaled copy is made once per
// character and direction and held by pointer in m_glyphs, so references handed out stay valid as
// the map grows.
const OdTextGlyph& OdFontAlias::glyph(OdChar ch, bool vertical) const {
  const OdTextGlyph& own = m_target->glyph(ch, vertical);
  if (m_scale == 1) return own;
  auto key = std::make_pair(ch, vertical);
  auto it = m_glyphs.find(key);
  if (it != m_glyphs.end()) return *it->second;
  auto g = std::make_unique<OdTextGlyph>(own);
  g->advance *= m_scale;
  g->verticalAdvance *= m_scale;
  // The box is rebuilt from the scaled points; a blank has none, so its box stays invalid as the
  // glyph's users expect. Heights are left as they are.
  g->bounds = OdGeExtents2d();
  for (OdGePoint2dArray& contour : g->contours)
    for (OdGePoint2d& p : contour) {
      p.x *= m_scale;
      g->bounds.addPoint(p);
    }
  return *m_glyphs.emplace(key, std::move(g)).first->second;
}

OdDbFontServices::OdDbFontServices() = default;
OdDbFontServices::~OdDbFontServices() = default;

void odTextKitInstall(OdDbFontServices* services);  // OdDbTextSupport.cpp

OdDbFontServices* odFontServices() {
  // Never destroyed: registries that hold it may outlive any static object.
  static OdStaticRxObject<OdDbFontServices>* services = new OdStaticRxObject<OdDbFontServices>;
  // A second static, set after the pointer exists. odTextKitInstall gets the services as an
  // argument and must not call odFontServices itself: that would re-enter this initialisation,
  // which the language leaves undefined.
  static const bool installed = (odTextKitInstall(services), true);
  (void)installed;
  return services;
}

// Goes through addFontFolder, so empty and repeated folders are dropped and the given order
// becomes the search order.
void OdDbFontServices::setFontFolders(const OdStringArray& folders) {
  m_folders.clear();
  for (const OdString& f : folders) addFontFolder(f);
}

void OdDbFontServices::addFontFolder(const OdString& folder) {
  if (folder.isEmpty() || m_folders.contains(folder)) return;
  m_folders.append(folder);
}

void OdDbFontServices::clearCache() {
  m_found.clear();
  m_matches.clear();
  m_standIns.clear();
  m_fonts.clear();
  m_unreadable.clear();
  m_listings.clear();
  m_installed.reset();
  m_default = nullptr;
}

const std::vector<OdDbFontServices::Installed>& OdDbFontServices::installedFonts() const {
  if (m_installed) return *m_installed;
  // Set before the configuration is tested, so a failed fontconfig gives an empty list that is
  // remembered rather than tried again.
  m_installed = std::make_unique<std::vector<Installed>>();
  FcConfig* config = fontConfig();
  if (!config) return *m_installed;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      FcChar8* format = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      // Keeps TrueType and CFF outlines; a font that reports no format is kept as well.
      if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch && format &&
          std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
          std::strcmp(reinterpret_cast<const char*>(format), "CFF") != 0)
        continue;
      Installed f;
      f.path = OdString(reinterpret_cast<const char*>(file));  // file names keep their bytes
      f.fileLower = lower(baseName(f.path));
      m_installed->push_back(std::move(f));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return *m_installed;
}

// Looks in the folders in order, ignoring case. Each folder is read once into a map from
// lower-case to real name; where two names differ only in case, the first one read wins.
OdString OdDbFontServices::searchFolders(const OdString& fileName) const {
  OdString wanted = lower(fileName);
  for (const OdString& folder : m_folders) {
    auto it = m_listings.find(folder);
    if (it == m_listings.end()) {
      std::map<OdString, OdString> names;
      std::error_code ec;
      // With ec given, a folder that is absent or unreadable throws nothing and ends up as an
      // empty listing.
      std::filesystem::directory_iterator dir(odFileNameBytes(folder), ec), end;
      for (; !ec && dir != end; dir.increment(ec)) {
        OdString name(dir->path().filename().string());
        names.emplace(lower(name), name);
      }
      it = m_listings.emplace(folder, std::move(names)).first;
    }
    auto hit = it->second.find(wanted);
    if (hit == it->second.end()) continue;
    OdString path = folder;
    if (path.right(1) != L"/" && path.right(1) != L"\\") path += L"/";
    path += hit->second;
    // The listing also holds subfolders and unreadable files, so a hit is checked and the search
    // goes on to the next folder if it fails.
    if (isReadableFile(path)) return path;
  }
  return OdString();
}

OdString OdDbFontServices::searchInstalled(const OdString& fileName) const {
  OdString wanted = lower(fileName);
  for (const Installed& f : installedFonts())
    if (f.fileLower == wanted) return f.path;
  return OdString();
}

// Tries the name as a path first, then only its last part, so "C:\Fonts\RomanS.SHX" is sought as
// "romans.shx" in the font folders. A name without extension tries ".shx" in all folders before
// ".ttf" in any.
OdString OdDbFontServices::getFontFilePath(const OdString& fontName, OdRxObject*) const {
  OdString name(fontName);
  name.trim();
  if (name.isEmpty()) return OdString();
  if (isReadableFile(name)) return name;
  OdString base = baseName(name);
  if (base.isEmpty()) return OdString();
  OdStringArray candidates;
  if (odFontFileExtension(base).isEmpty()) {
    candidates.append(base + L".shx");
    candidates.append(base + L".ttf");
  } else {
    candidates.append(base);
  }
  for (const OdString& c : candidates)
    if (OdString path = searchFolders(c); !path.isEmpty()) return path;
  // Installed fonts are searched last and only for TrueType extensions.
  for (const OdString& c : candidates)
    if (isTrueTypeExtension(odFontFileExtension(c)))
      if (OdString path = searchInstalled(c); !path.isEmpty()) return path;
  return OdString();
}

OdString OdDbFontServices::findFontFile(const OdString& fontName, OdRxObject* database, int hint) const {
  if (fontName.isEmpty()) return OdString();
  auto lookUp = [&]() {
    OdString found;
    if (m_findFile) found = m_findFile(fontName, database, hint);
    if (found.isEmpty()) found = getFontFilePath(fontName);
    return found;
  };
  // Every style of every text asks: each name is looked up once per drawing file. An asker that
  // is no drawing is answered afresh.
  const auto* drawing = dynamic_cast<const OdDbDatabase*>(database);
  if (database && !drawing) return lookUp();
  // The hook may answer differently by hint and by drawing, so both are part of the key; without a
  // database the file name part is empty.
  auto key = std::make_tuple(lower(fontName).str(), hint, drawing ? drawing->getFilename().str() : std::wstring());
  auto it = m_found.find(key);
  if (it != m_found.end()) return it->second;
  const OdString found = lookUp();
  // A miss is kept too, as an empty path.
  m_found.emplace(std::move(key), found);
  return found;
}

// Returns null instead of throwing when a file cannot be read, and remembers the path in
// m_unreadable so that it is not parsed again for the next style.
OdFontPtr OdDbFontServices::loadFont(const OdString& path) const {
  if (path.isEmpty()) return OdFontPtr();
  auto it = m_fonts.find(path);
  if (it != m_fonts.end()) return it->second;
  if (m_unreadable.count(path)) return OdFontPtr();
  OdFontPtr font;
  try {
    OdString ext = odFontFileExtension(path);
    bool shx = ext == L"shx";
    if (!shx && !isTrueTypeExtension(ext)) {
      // Decide by the first bytes.
      if (FILE* f = std::fopen(odFileNameBytes(path).c_str(), "rb")) {
        // Compiled shapes may have another extension. A file shorter than ten bytes, or one that
        // does not open, counts as not SHX and goes to the TrueType loader.
        char head[11] = {};
        shx = std::fread(head, 1, 10, f) == 10 && std::memcmp(head, "AutoCAD-86", 10) == 0;
        std::fclose(f);
      }
    }
    if (shx) font = OdShxFont::load(path).get();
    else font = OdTrueTypeFont::load(path).get();
  } catch (const OdError&) {
    font = nullptr;
  } catch (const std::exception&) {
    font = nullptr;
  }
  if (font.isNull()) {
    m_unreadable[path] = true;
    return font;
  }
  m_fonts[path] = font;
  return font;
}

// Asks fontconfig for the nearest font, which may well be of another family; the caller has to
// compare family names. A null result is remembered, except when there is no configuration.
OdFontPtr OdDbFontServices::matchTrueTypeFont(const OdString& typeface, bool bold, bool italic) const {
  auto key = std::make_tuple(lower(typeface).str(), bold, italic);
  auto hit = m_matches.find(key);
  if (hit != m_matches.end()) return hit->second;
  FcConfig* config = fontConfig();
  if (!config) return OdFontPtr();
  OdString face = typeface.isEmpty() ? OdString(L"sans-serif") : typeface;
  // A typeface may carry a script in brackets ("Arial (Hebrew)") or the vertical marker "@".
  int bracket = face.find(L" (");
  // "@Arial (Hebrew)" becomes "@Arial" here and "Arial" below. A lone "@" is left as it is.
  if (bracket > 0) face = face.left(bracket);
  if (face.getLength() > 1 && face[0] == L'@') face = face.mid(1);
  std::string family = OdCharMapper::wideToUtf8(face);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before FcFontMatch: the first applies the configured aliases, the
  // second fills in the properties still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  OdFontPtr font;
  if (match) {
    FcChar8* file = nullptr;
    // The file name belongs to the match, so the font is loaded before the match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      font = loadFont(OdString(reinterpret_cast<const char*>(file)));
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  m_matches.emplace(key, font);
  return font;
}

// Never returns null: the built-in font, which needs no file, ends the chain.
OdFontPtr OdDbFontServices::defaultFont() const {
  if (m_default.isNull()) {
    m_default = matchTrueTypeFont(L"sans-serif");
    if (m_default.isNull()) m_default = loadFont(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (m_default.isNull()) m_default = OdFontPtr(new OdBuiltInFont());
  }
  return m_default;
}

// The same font, name and cap height give the same alias, so its scaled glyphs are shared between
// styles.
OdFontPtr OdDbFontServices::standIn(OdFont* font, const OdString& requestedName, double capHeight) const {
  auto key = std::make_tuple(static_cast<const OdFont*>(font), requestedName.str(), capHeight);
  auto it = m_standIns.find(key);
  if (it == m_standIns.end()) it = m_standIns.emplace(key, OdFontAlias::create(font, requestedName, capHeight)).first;
  return it->second;
}

// Fills the style's fonts and paths in three ways: shape file, SHX font or TrueType. Whatever
// fails, the main font ends up set; the big font may stay null.
void OdDbFontServices::loadStyleRec(const OdGiTextStyle& style, OdRxObject* database) const {
  OdFontPtr mainFont, bigFont;
  OdString fontPath, bigFontPath;
  bool shapeLoaded = false;

  // A shape file that is not found gets the default font further down, and shapeLoaded stays false
  // to tell the difference.
  if (style.isShape()) {
    OdString path = findFontFile(style.fileName(), database, kCompiledShapeFile);
    OdFontPtr font = loadFont(path);
    if (!font.isNull()) {
      mainFont = font;
      fontPath = path;
      shapeLoaded = true;
    }
  } else if (style.isShxFont()) {
    // A style without a font file draws with the classic default font.
    OdString name = style.fileName().isEmpty() ? OdString(L"txt") : style.fileName();
    OdString path = findFontFile(name, database, kCompiledShapeFile);
    OdFontPtr font = loadFont(path);
    if (!font.isNull()) {
      mainFont = font;
      fontPath = path;
    }
  } else {
    const OdTtfDescriptor& ttf = style.ttfDescriptor();
    OdString file = ttf.fileName().isEmpty() ? style.fileName() : ttf.fileName();
    OdFontPtr font;
    if (!file.isEmpty()) {
      OdString path = findFontFile(file, database, kTrueTypeFontFile);
      font = loadFont(path);
      if (!font.isNull()) fontPath = path;
    }
    if (font.isNull()) {
      // Not installed under its file name: the family the style names, or the one its file holds
      // ("arialbd.ttf": Arial in bold), through fontconfig, which offers a metric-compatible font
      // where there is one.
      OdString face = ttf.typeface();
      bool bold = ttf.isBold(), italic = ttf.isItalic();
      if (face.isEmpty()) {
        if (const OdKnownFontFile* known = odKnownFontFile(file)) {
          face = known->family;
          bold = bold || known->bold;
          italic = italic || known->italic;
        } else {
          face = odFontFileStem(file);
        }
      }
      OdFontPtr match = matchTrueTypeFont(face, bold, italic);
      if (!match.isNull()) {
        // A named file that was not found leaves fontPath empty although a match is drawn; only a
        // style without any file reports the path of its match.
        if (file.isEmpty()) fontPath = match->getFilePath();
        double cap = odStandInCapHeight(face, bold, italic, match->getFamilyName());
        // The very family asked for is used directly. Another one is wrapped, so a replacement for
        // "arialbd.ttf" still answers to "arialbd" and has its widths corrected by cap.
        if (match->getFamilyName().iCompare(face) == 0) font = match;
        else font = standIn(match, file.isEmpty() ? face : odFontFileStem(file), cap);
      }
    }
    mainFont = font;
  }
  // Reached when the file failed and no match helped. The default font takes the name of the
  // missing one: "romans.shx" gives "romans", and an SHX style without a name gives "txt".
  if (mainFont.isNull()) {
    OdString wanted = style.fileName().isEmpty() ? style.ttfDescriptor().typeface() : odFontFileStem(style.fileName());
    if (wanted.isEmpty() && style.isShxFont()) wanted = L"txt";
    mainFont = standIn(defaultFont(), wanted);
  }

  // A big font has no replacement: if it is missing or is not SHX, the font stays null and its
  // path empty.
  if (!style.bigFontFileName().isEmpty()) {
    OdString path = findFontFile(style.bigFontFileName(), database, kCompiledShapeFile);
    OdFontPtr big = loadFont(path);
    if (!big.isNull() && big->isShx()) {
      bigFont = big;
      bigFontPath = path;
    }
  }
  style.setFont(mainFont.get());
  // Set even when null, so that loading a style again does not keep an earlier big font.
  style.setBigFont(bigFont.get());
  style.setFontFilePaths(fontPath, bigFontPath);
  style.setShapeLoaded(shapeLoaded);
  style.setPreLoaded(true);
}

// The database matters only for a style not loaded yet; a loaded one returns the paths it already
// has.
void OdDbFontServices::getFontFilePaths(const OdGiTextStyle& style, OdRxObject* database, OdString& fontPath,
                                        OdString& bigFontPath) const {
  if (!style.isPreLoaded()) loadStyleRec(style, database);
  fontPath = style.fontFilePath();
  bigFontPath = style.bigFontFilePath();
}
