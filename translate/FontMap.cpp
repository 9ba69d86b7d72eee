// The font map (translate/FontMap.h); the writer's list of unmapped fonts and font file look-ups.
#include <fontconfig/fontconfig.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "kit/kernel/OdCharMapper.h"
#include "translate/FontMap.h"
#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"
#include "common/FileRoutines.h"
#include "common/ProgramState.h"

namespace {

// Reads font replacements and stroke font names from a text file, answers look-ups in them, and
// finds font files through fontconfig. Mapping look-ups ignore letter case by walking the held
// names, while the path cache is keyed by the exact name asked for and is shared by both
// fontconfig searches. The list of unmapped fonts is carried from run to run in a side file, which
// has to be read before it is written because writing replaces the whole file.
const char* const FontMapFile = "kv_font_map.txt";
const char* const UnmappedFontsFile = "kv_unmapped_fonts.txt";

// Narrow text of the font files: UTF-8 when it is UTF-8, otherwise byte by byte.
OdString FileText(const std::string& bytes) {
  // Plain ASCII passes as UTF-8, so only names with bytes above 127 can take the byte-by-byte way.
  if (OdCharMapper::isValidUtf8(bytes.data(), bytes.size())) return OdCharMapper::utf8ToWide(bytes);
  return OdString(bytes);
}

// Removes spaces only; tabs and other white space stay. Text of nothing but spaces gives an empty
// string.
std::string TrimBlanks(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

// The cached font paths, the missing fonts and the fontconfig state also survive, so a new mapping
// file does not cause the font files to be searched again.
void FontMap::Clear() {
  m_entries.clear();
  m_strokeFonts.clear();
}

void FontMap::Read(const std::string& path) {
  if (!fileExists(path)) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    PrintMessage("Error Opening Font Mapping File", path);
    return;
  }
  bool strokeSection = false;
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so a CR LF line still ends in CR here. It must go before
    // the trimming, which would stop at it, and before the test for an empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = TrimBlanks(line);
    if (line.empty()) continue;
    std::string lower(line);
    MakeLower(lower);
    // Only the start of the line is compared, so text after the bracket is ignored. Lines before
    // the first heading count as mappings.
    if (lower.rfind("[stroke]", 0) == 0) {
      strokeSection = true;
      continue;
    }
    if (lower.rfind("[map]", 0) == 0) {
      strokeSection = false;
      continue;
    }
    if (strokeSection) {
      OdString name = FileText(line);
      name.trim();
      if (!name.isEmpty()) m_strokeFonts.append(name.makeLower());
      continue;
    }
    // Without factors both stay 1. "@0.8" sets both to 0.8, "@0.8,1.2" sets width 0.8 and height
    // 1.2, and "@,1.2" leaves the width at 1.
    double x = 1.0, y = 1.0;
    const std::size_t at = line.find('@');
    if (at != std::string::npos) {
      const std::string size = line.substr(at + 1);
      // Cuts the factors off so that they do not become part of the replacement name.
      line.resize(at);
      const std::size_t comma = size.find(',');
      const std::string xText = size.substr(0, comma);
      if (!xText.empty()) x = std::atof(xText.c_str());
      y = x;
      if (comma != std::string::npos) {
        const std::string yText = size.substr(comma + 1);
        if (!yText.empty()) y = std::atof(yText.c_str());
      }
    }
    const std::size_t arrow = line.find("==>");
    if (arrow == std::string::npos) continue;
    OdString font = FileText(line.substr(0, arrow));
    OdString mapped = FileText(line.substr(arrow + 3));
    font.trim();
    mapped.trim();
    // emplace keeps an entry that is already there, so the first line for a name wins, also over
    // later files read without Clear.
    m_entries.emplace(font, FontMapEntry{mapped, x, y});
  }
  // Reaching the end of the file sets only the end and fail bits; bad() singles out a real read
  // error. Entries read before it are kept.
  if (in.bad()) PrintMessage("Error while reading font mapping file", path);
}

// The pointer refers into the map and is valid until the entry is removed, as Clear does.
const FontMapEntry* FontMap::Find(const OdString& name) const {
  auto hit = m_entries.find(name);
  return hit != m_entries.end() ? &hit->second : nullptr;
}

bool FontMap::Lookup(const OdString& font, const OdString& alternative, OdString& mapped, double& x,
                     double& y) const {
  // The keys are ordered with letter case, so a search without it has to go through them one by
  // one. The outputs are written only on a hit; otherwise the caller's values stand.
  auto walk = [&](const OdString& name) {
    for (const auto& [key, entry] : m_entries) {
      if (IsDebugLevel(0)) WriteStdoutLine("Checking " + Ascii(name) + " against " + Ascii(key));
      if (key.iCompare(name) == 0) {
        mapped = entry.MappedFont;
        x = entry.XFactor;
        y = entry.YFactor;
        return true;
      }
    }
    return false;
  };
  // The alternative is tried only after the font has failed against every entry, so an entry for
  // the font itself wins wherever it stands.
  if (walk(font)) return true;
  return !alternative.isEmpty() && walk(alternative);
}

bool FontMap::IsStrokeFont(const OdString& font) const {
  OdString name = TrimString(font);
  const int sep = FindLastSeparator(name);
  // With "fonts/txt.shx" only "txt.shx" is compared; a path that ends in its separator leaves
  // nothing and is no stroke font.
  if (sep >= 0) name = name.mid(sep + 1);
  if (name.isEmpty()) return false;
  for (const OdString& stroke : m_strokeFonts)
    if (stroke.iCompare(name) == 0) return true;
  return false;
}

void TRANS_BASE2::ReadFontMap() { Fonts.Read(ProgramFolder + FontMapFile); }

bool TRANS_BASE2::GetMappedFont(const OdString& font, const OdString& alternative, OdString& mapped, double& x,
                                double& y) {
  return Fonts.Lookup(font, alternative, mapped, x, y);
}

bool TRANS_BASE2::DoStrokeFont(const OdString& font) const { return Fonts.IsStrokeFont(font); }

void TRANS_BASE2::ReadUnmappedFonts() {
  const std::string path = ProgramFolder + UnmappedFontsFile;
  if (!fileExists(path)) return;
  SFILE file;
  if (file.Open(path, 0, 0) != 0) return;
  char buffer[256];
  while (file.ReadLine(buffer, 255) > 0) {
    OdString name = FileText(buffer);
    name.trim();
    // Names already noted are dropped here, so reading the list after fonts were met adds no
    // duplicates.
    Fonts.NoteUnmappedFont(name);
  }
  file.Close();
}

void TRANS_BASE2::WriteUnmappedFonts() {
  const std::string path = ProgramFolder + UnmappedFontsFile;
  if (!Fonts.UnmappedFonts().isEmpty() && IsDebugLevel(0)) {
    WriteStdoutLine("");
    WriteStdoutLine("Unmapped Fonts\n==============");
    for (const OdString& name : Fonts.UnmappedFonts()) WriteStdoutLine("   " + OdCharMapper::wideToUtf8(name));
  }
  // Written beside the final name and renamed over it, so a reader never sees half a list.
  std::string temp = path + ".XXXXXX";
  // mkstemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    VerboseMessage("Unable to write the list of unmapped fonts", path);
    return;
  }
  // Only the unique name is needed; the stream below opens the file again by that name.
  close(fd);
  temp = pattern.data();
  bool ok;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (Fonts.UnmappedFonts().isEmpty())
      out << "No unmapped fonts in CAD file\n";
    else
      for (const OdString& name : Fonts.UnmappedFonts()) out << OdCharMapper::wideToUtf8(name) << '\n';
    // Closing flushes the last buffered bytes, so the state is tested only afterwards; a full disk
    // may show up only here.
    out.close();
    ok = !out.fail();
  }
  // The rename is tried only after a complete write. On either failure the temporary file is
  // removed and the former list stays in place.
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    VerboseMessage("Unable to write the list of unmapped fonts", path);
  }
}

// Compares the name with the shortened full name of each installed font, so it gives no substitute
// of its own, though it returns whatever FindFont has cached for that name.
bool FontMap::GetFontPath(const std::string& font, std::string& path) {
  KV_TRACE("lxGetFontPath");
  try {
    if (font.empty()) {
      PrintMessage("Fontname empty");
      return false;
    }
    auto cached = m_fontPaths.find(font);
    if (cached != m_fontPaths.end()) {
      if (IsDebugLevel(0)) WriteStdoutLine("  << Found Font");
      path = cached->second;
      return true;
    }
    if (IsDebugLevel(0)) WriteStdoutLine("  << Find Missing Fonts");
    // A name that failed once is not listed again, which saves going through all installed fonts
    // for each use.
    if (std::find(m_missingFonts.begin(), m_missingFonts.end(), font) != m_missingFonts.end()) {
      path.clear();
      return false;
    }
    if (IsDebugLevel(0)) WriteStdoutLine("lxGetFontPath : " + font);
    path.clear();
    if (!FcInit()) {
      PrintMessage("ERROR: FontConfig not present on system. Please install and initialize");
      return false;
    }
    FcConfig* config = FcConfigGetCurrent();
    // An interval of zero turns off fontconfig's automatic check for changed font files.
    FcConfigSetRescanInterval(config, 0);
    // An empty pattern restricts nothing, so the list holds every font known to the configuration.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FULLNAME, FC_FAMILY, FC_STYLE, FC_LANG, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcChar8* file = nullptr;
      FcChar8* fullName = nullptr;
      VerboseMessage("FcPatternGetString  file");
      FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file);
      VerboseMessage("FcPatternGetString  fullName");
      if (FcPatternGetString(fonts->fonts[i], FC_FULLNAME, 0, &fullName) != FcResultMatch || !fullName) continue;
      if (file) VerboseMessage("  =>  fcfilename", reinterpret_cast<const char*>(file));
      std::string name(reinterpret_cast<const char*>(fullName));
      // Each style word cuts the name from where it begins: "Arial Bold Italic" becomes "Arial
      // Bold" and then "Arial". The first listed face of that name is taken, whatever its style.
      for (const char* word : {" Italic", " Bold", " Regular", " Condensed"}) {
        const std::size_t cut = name.find(word);
        if (cut != std::string::npos) name.resize(cut);
      }
      name = TrimBlanks(name);
      VerboseMessage("Font Match");
      if (file && EqualsNoCase(name, font)) {
        // The string belongs to the font set, so it is copied before the set is destroyed.
        path = reinterpret_cast<const char*>(file);
        WriteStdoutLine("Found Filename: " + path);
        FcFontSetDestroy(fonts);
        m_fontPaths[font] = path;
        return true;
      }
    }
    if (fonts) FcFontSetDestroy(fonts);
    WriteStdoutLine("Missing Font: " + font);
    // Reached only after a full listing; a failed start of fontconfig does not mark the font as
    // missing.
    m_missingFonts.push_back(font);
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Problem in lsGetFontPath", font);
  }
  return false;
}

// Lets fontconfig choose the closest font, so the file may belong to another font than the one
// named. Failures are not remembered by name.
bool FontMap::FindFont(const std::string& font, std::string& path) {
  KV_TRACE("lxGetFontPath");
  PrintMessage("lxFindFont", font);
  // Once fontconfig has failed to start, this ends every later call, even before the cache is
  // asked.
  if (m_fontConfigState == 0) return false;
  auto cached = m_fontPaths.find(font);
  if (cached != m_fontPaths.end()) {
    path = cached->second;
    return true;
  }
  if (m_fontConfigState == -1) {
    if (!FcInit()) {
      PrintMessage("ERROR: FontConfig not present on system. Please install and initialize");
      m_fontConfigState = 0;
      return false;
    }
    m_fontConfigState = 1;
  }
  // This configuration is loaded anew for each uncached name and belongs to this call, so each way
  // out below destroys it.
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(font.c_str()));
  if (!pattern) {
    if (config) FcConfigDestroy(config);
    return false;
  }
  // FcFontMatch expects both substitutions to have been applied to the pattern first.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  bool found = false;
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    path = reinterpret_cast<const char*>(file);
    WriteStdoutLine("Filename: " + path);
    // Stored under the name asked for, not the name of the font matched.
    m_fontPaths[font] = path;
    found = true;
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  if (config) FcConfigDestroy(config);
  return found;
}
