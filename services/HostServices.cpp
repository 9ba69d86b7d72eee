/*
 * Resolves the file names a drawing asks for (external references, images, fonts) to files on
 * disk, and keeps the folder lists that this search walks. The setters and the default and
 * relative adders fill the two lists through CombinePath and the duplicate-dropping add methods;
 * findFile reads them in the order they were filled, so earlier folders win. Lists should
 * therefore be set up before the look-ups start, the explicit ones first, because the default
 * adders also read the first entry already present. Each candidate name goes through
 * FindFileWithFontServices, which asks the kit, then the font services, then the disk without
 * regard to case. Repo mode is one flag for the whole process and makes findFile ignore the
 * folders written in a name.
 */
#include "services/HostServices.h"

#include <cwctype>

#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "kit/kernel/RxDictionary.h"
#include "kit/text/OdFontServices.h"
#include "log/Messages.h"
#include "log/RunLog.h"

OdStaticRxObject<MyServices> AppServices;

namespace {

// Shared by all instances rather than held in a member; ClearSearchState turns it off again.
bool RepoMode = false;

bool StartsWith(const OdString& text, OdChar c) { return !text.isEmpty() && text.getAt(0) == c; }

// Whether the text begins with a character escape ("\u" and four hexadecimal digits, or "\U+"),
// whose backslash is no separator.
bool StartsWithEscape(const OdString& text) {
  if (text.getLength() >= 3 && text.left(3) == L"\\U+") return true;
  if (text.getLength() < 6 || text.left(2) != L"\\u") return false;
  for (int i = 2; i < 6; ++i)
    if (!std::iswxdigit(static_cast<wint_t>(text.getAt(i)))) return false;
  return true;
}
bool EndsWithSeparator(const OdString& text) {
  if (text.isEmpty()) return false;
  OdChar last = text.getAt(text.getLength() - 1);
  return last == L'/' || last == L'\\';
}
bool Contains(const OdString& text, const wchar_t* part) { return text.find(part) >= 0; }

// The later of the last "/" and the last "\" (plain searches).
int LastSlashOrBackslash(const OdString& text) {
  // A failed search gives a negative index, so the maximum is the one that exists, or negative
  // when neither does.
  return std::max(text.reverseFind(L'/'), text.reverseFind(L'\\'));
}
// The first "/" or "\".
int FirstSlashOrBackslash(const OdString& text) {
  int slash = text.find(L'/'), backslash = text.find(L'\\');
  // The minimum is right only when both were found; otherwise the negative "not found" would win.
  if (slash < 0) return backslash;
  if (backslash < 0) return slash;
  return std::min(slash, backslash);
}

// The UTF-8 form of a name (escapes resolved), read back byte for byte as a kit string.
OdString Utf8Form(const OdString& name, std::string* utf8 = nullptr) {
  std::string bytes = DecodeToUtf8(name);
  if (utf8) *utf8 = bytes;
  return OdString(bytes.c_str());
}

// Splits at semicolons and passes each part on, empty ones included: "a;;b" calls the adder with
// "a", "" and "b". The adders used here ignore an empty folder, so stray semicolons do no harm.
void AddEachPart(const OdString& list, void (MyServices::*add)(OdString), MyServices& services) {
  if (list.find(L';') < 0) {
    (services.*add)(list);
    return;
  }
  int start = 0;
  for (int semicolon = list.find(L';'); semicolon >= 0; semicolon = list.find(L';', start)) {
    (services.*add)(list.mid(start, semicolon - start));
    start = semicolon + 1;
  }
  (services.*add)(list.mid(start));
}

}  // namespace

// Joins the two into `folder`, with one separator between them. Both arguments are changed,
// `relative` losing its leading "./", "../" or slash, so callers pass copies they can spare. Only
// one leading "../" is resolved: "/a/b" with "../c.dwg" gives "/a/c.dwg", while a second "../"
// stays in the text.
void CombinePath(OdString& folder, OdString& relative) {
  folder.replace(L"\\\\", L"\\");
  folder.replace(L"//", L"/");
  relative.replace(L"\\\\", L"\\");
  relative.replace(L"//", L"/");
  if (relative.isEmpty()) return;
  if (folder.isEmpty()) {
    folder = relative;
    return;
  }
  // The steps below count on the folder ending in a separator: the ".." case cuts exactly that one
  // character, and the others append straight after it.
  if (!EndsWithSeparator(folder)) folder += L"/";
  if (StartsWith(relative, L'.')) {
    if (relative.getLength() > 1 && relative.getAt(1) == L'.') {
      folder = folder.left(folder.getLength() - 1);
      int separator = LastSlashOrBackslash(folder);
      // With no separator left there is no parent to keep, so the result is the rest of `relative`
      // alone.
      folder = separator >= 0 ? folder.left(separator + 1) : OdString();
      relative = relative.getLength() > 3 ? relative.mid(3) : OdString();
    } else {
      relative = relative.getLength() > 2 ? relative.mid(2) : OdString();
    }
  } else if (StartsWith(relative, L'/') || (StartsWith(relative, L'\\') && !StartsWithEscape(relative))) {
    // The folder already ends in a separator, so a leading one is dropped. The backslash of a
    // character escape is part of the name and stays.
    relative = relative.mid(1);
  }
  folder += relative;
}

// ---- Folder lists ----------------------------------------------------------------------------

void MyServices::AddXrefPath(OdString folder) {
  if (folder.isEmpty()) return;
  // Ending the folder in a separator before the look-up makes "/a" and "/a/" the same entry, so
  // the second is dropped as a duplicate.
  if (!EndsWithSeparator(folder)) folder += L"/";
  if (m_xrefPaths.contains(folder)) return;
  LogValue("Add to XPath", folder);
  m_xrefPaths.append(folder);
  ++m_xrefCount;
}

// Shared form of the font list's adder: `count` must be the counter that belongs to `list`, since
// the two are kept in step here. Only "/" counts as the ending.
void AddFontFolder(OdStringArray& list, int& count, OdString folder) {
  if (folder.isEmpty()) return;
  if (folder.getAt(folder.getLength() - 1) != L'/') folder += L"/";
  if (list.contains(folder)) return;
  LogValue("Add to fontPath", folder);
  list.append(folder);
  ++count;
}

void MyServices::AddFontPath(OdString folder) { AddFontFolder(m_fontPaths, m_fontCount, folder); }

// Replaces the list rather than extending it; an empty `list` leaves no folders. The counter is
// reset with it, because AddXrefPath counts up from there.
void MyServices::SetXrefPaths(const OdString& list) {
  m_xrefPaths.clear();
  m_xrefCount = 0;
  AddEachPart(list, &MyServices::AddXrefPath, *this);
}

void MyServices::SetFontPaths(const OdString& list) {
  m_fontPaths.clear();
  m_fontCount = 0;
  AddEachPart(list, &MyServices::AddFontPath, *this);
}

void MyServices::SetRepoMode(bool repo) {
  RepoMode = repo;
  VerboseMessage("REPO Mode", repo ? 1 : 0);
}

bool MyServices::GetRepoMode() const { return RepoMode; }

void MyServices::ClearSearchState() {
  // OdString's empty() clears the string; it is not a test as in std::string.
  m_inputFolder.empty();
  m_xrefPaths.clear();
  m_xrefCount = 0;
  m_fontPaths.clear();
  m_fontCount = 0;
  m_foundFonts.clear();
  RepoMode = false;
}

void AddParentFolders(OdString& inputFolder, OdString& workingFolder, OdString& programFolder,
                      const std::function<void(const OdString&)>& add) {
  // Adds the part before the last separator: "/in/" adds "/in". A path with no separator, or with
  // its only one at the start, adds nothing and is cleared in the caller's variable, which the
  // callers later use to skip it. The other paths keep their full text.
  for (OdString* folder : {&inputFolder, &workingFolder, &programFolder}) {
    int separator = LastSlashOrBackslash(*folder);
    if (separator > 0)
      add(folder->left(separator));
    else
      folder->empty();
  }
}

// Handles a list entry that is absolute or starts with "./" or "../", and returns true when the
// caller has nothing more to do with it. False means a plain relative name, or one the caller must
// join itself.
bool AddRelativeEntry(OdString first, const OdString& inputFolder, const OdString& workingFolder,
                      const OdString& programFolder, const std::function<void(const OdString&)>& add) {
  const OdString* folders[] = {&inputFolder, &workingFolder, &programFolder};
  // An absolute entry needs no base folder.
  if (StartsWith(first, L'/')) return true;
  // The separator must come right after the two dots, so a name that merely begins with ".." is
  // not taken for a parent reference.
  if (first.left(2) == L".." && FirstSlashOrBackslash(first) == 2) {
    first = first.mid(3);
    for (const OdString* folder : folders) {
      int separator = LastSlashOrBackslash(*folder);
      if (separator <= 0) continue;
      OdString parent = folder->left(separator);
      int parentSeparator = LastSlashOrBackslash(parent);
      // A folder directly below the root is skipped. Otherwise the entry hangs on the parent:
      // "/a/b/" with "../x/" cuts to "/a/b", then to "/a/", and adds "/a/x/".
      if (parentSeparator <= 0) continue;
      parent = parent.left(parentSeparator + 1);
      OdString relative = first;
      CombinePath(parent, relative);
      add(parent);
    }
    return true;
  }
  if (StartsWith(first, L'.') && FirstSlashOrBackslash(first) == 1) {
    first = first.mid(2);
    for (const OdString* folder : folders) {
      int separator = LastSlashOrBackslash(*folder);
      if (separator <= 0) continue;
      // Here the folder itself is the base: "/a/b/" with "./x/" adds "/a/b/x/".
      OdString base = folder->left(separator + 1);
      OdString relative = first;
      CombinePath(base, relative);
      add(base);
    }
    return true;
  }
  return false;
}

// Adds the three folders themselves, then the list's first entry resolved against them. The
// parameters are copies because AddParentFolders may clear them.
void MyServices::AddDefaultXrefPaths(OdString workingFolder, OdString inputFolder, OdString programFolder) {
  auto add = [this](const OdString& folder) { AddXrefPath(folder); };
  AddParentFolders(inputFolder, workingFolder, programFolder, add);
  if (m_xrefPaths.isEmpty()) return;
  // A copy, because the adds below append to the list it comes from. If the list was empty before
  // this call, it is a folder that was just added.
  const OdString first = m_xrefPaths.first();
  if (AddRelativeEntry(first, inputFolder, workingFolder, programFolder, add)) return;
  for (OdString* folder : {&inputFolder, &workingFolder}) {
    if (folder->isEmpty()) continue;
    OdString base = *folder;
    // Fresh copies on each pass, since CombinePath changes both; "/in/" with "sub/" adds
    // "/in/sub/".
    OdString relative = first;
    CombinePath(base, relative);
    AddXrefPath(base);
  }
  if (!programFolder.isEmpty()) {
    // The parameter only decides whether this step runs; the base comes from ProgramFolderWide,
    // cut at its last separator when that is not at the start.
    int separator = LastSlashOrBackslash(ProgramFolderWide);
    OdString base = separator > 0 ? ProgramFolderWide.left(separator) : ProgramFolderWide;
    OdString relative = first;
    CombinePath(base, relative);
    AddXrefPath(base);
  }
}

// Adds up to two entries, the folder below the input folder first and then below the program's, so
// the input folder's is searched first.
void MyServices::AddRelativeXrefPath(const OdString& folder) {
  for (const OdString& base : {m_inputFolder, ProgramFolderWide}) {
    if (base.isEmpty()) continue;
    OdString joined = base, relative = folder;
    CombinePath(joined, relative);
    AddXrefPath(joined);
  }
}

void MyServices::AddRelativeFontPath(const OdString& folder) {
  for (const OdString& base : {m_inputFolder, ProgramFolderWide}) {
    if (base.isEmpty()) continue;
    OdString joined = base, relative = folder;
    CombinePath(joined, relative);
    AddFontPath(joined);
  }
}

void MyServices::AddDefaultFontPaths(OdString workingFolder, OdString inputFolder, OdString programFolder) {
  // The environment's folders go in before the default ones and so are searched earlier. Either
  // variable may hold several, separated by semicolons.
  for (const char* variable : {"ACAD", "ACADFONT"}) {
    std::string value;
    if (!GetEnvVar(variable, value)) continue;
    OdString list = Utf8ToOdString(value);
    LogValue((std::string(variable) + " path").c_str(), list);
    AddEachPart(list, &MyServices::AddFontPath, *this);
  }
  OdString* folders[] = {&inputFolder, &workingFolder, &programFolder};
  for (OdString* folder : folders) {
    int separator = LastSlashOrBackslash(*folder);
    if (separator > 0)
      AddFontPath(folder->left(separator));
    else
      folder->empty();
  }
  if (m_fontPaths.isEmpty()) return;
  OdString first = m_fontPaths.first();
  // Only a first entry beginning with "." is resolved against the folders.
  if (StartsWith(first, L'/') || !StartsWith(first, L'.')) return;
  for (OdString* folder : folders) {
    if (folder->isEmpty()) continue;
    OdString base = *folder, relative = first;
    CombinePath(base, relative);
    AddFontPath(base);
  }
}

// ---- Found fonts -----------------------------------------------------------------------------

void MyServices::AddFoundFont(std::string requested, const std::string& found) {
  // Keys are kept in lower case, while the found path keeps its own. emplace does not overwrite,
  // so the first file found for a name stays.
  MakeLower(requested);
  m_foundFonts.emplace(requested, found);
}

// Lowers the caller's string in place, which leaves it ready for GetFoundFont, whose look-up takes
// the key as it is.
bool MyServices::HasFoundFont(std::string& name) const {
  MakeLower(name);
  return m_foundFonts.count(name) > 0;
}

bool MyServices::HasFoundFont(const OdString& name) const {
  std::string narrow = ToAsciiString(name, L"\\u", OdString());
  return HasFoundFont(narrow);
}

// The name must already be in lower case; an unknown one gives an empty string.
std::string MyServices::GetFoundFont(const std::string& name) const {
  auto it = m_foundFonts.find(name);
  return it == m_foundFonts.end() ? std::string() : it->second;
}

// ---- Look-up ---------------------------------------------------------------------------------

OdString MyServices::FindFileWithFontServices(const OdString& fileName, OdDbBaseDatabase* database,
                                             FindFileHint hint) {
  // The kit's own search comes first, and the later steps run only when it finds nothing.
  OdString found = ExHostAppServices::findFile(fileName, database, hint);
  if (!found.isEmpty()) return found;
  // The font services registered with the kit, or else the process's own.
  OdRxObjectPtr registered = odrxSysRegistry()->getAt(L"OdDbFontServices");
  // The cast gives null both when nothing is registered and when the entry is of another type.
  // `registered` stays in scope to hold its reference while `fonts` is in use.
  OdDbFontServices* fonts = dynamic_cast<OdDbFontServices*>(registered.get());
  if (!fonts) fonts = odFontServices();
  {
    OdString path = fonts->getFontFilePath(fileName, static_cast<OdDbHostAppServices*>(this));
    // The path the font services name counts only if the file can be opened for reading.
    if (!path.isEmpty() && accessFile(path, Oda::kFileRead)) return path;
  }
  // Drawings name their files without regard to case: the same name in any case.
  const std::string bytes = odFileNameBytes(fileName);
  std::string folder, name, extension;
  SplitPath(bytes, folder, name, extension);
  // A folder that does not exist ends the search here; a name without a folder is still tried.
  if (!name.empty() && (folder.empty() || IsDirectory(folder))) {
    std::string match;
    if (FindFileNoCase(bytes, match) && IsFile(match)) return OdString(match.c_str());
  }
  return OdString();
}

// Tries the name as given, then a reduced name in its UTF-8 form, then the reduced name in each
// folder of the lists that suit it. Returns the first file found, or an empty string.
OdString MyServices::findFile(const OdString& fileName, OdDbBaseDatabase* database, FindFileHint hint) {
  if (fileName.isEmpty()) return fileName;
  // A bare extension is a font request without a name, which no folder could answer.
  if (fileName.iCompare(L".ttf") == 0 || fileName.iCompare(L".shx") == 0) return OdString();
  OdString search = fileName;
  search.replace(L".shx.shx", L".shx");
  int separator = FindLastSeparator(search);
  if (separator >= 0) {
    OdString filePart = search.mid(separator + 1);
    if (RepoMode) {
      // In repo mode the folder in the name is dropped, and the first look-up below is skipped.
      search = filePart;
    } else {
      OdString folderPart = search.left(separator + 1);
      // Only the folder part is changed, so a backslash in the file name, such as that of a
      // character escape, survives.
      folderPart.replace(L'\\', L'/');
      search = folderPart + filePart;
    }
  }
  if (!RepoMode) {
    OdString found = FindFileWithFontServices(search, database, hint);
    if (!found.isEmpty()) return found;
  }
  VerboseMessage("-------------------------------------");
  // Outside repo mode a name starting with "." keeps its folders, to be joined to the search
  // folders later. Other names are cut to the file name.
  if (!(StartsWith(search, L'.') && !RepoMode)) {
    separator = FindLastSeparator(search);
    if (separator >= 0) search = search.mid(separator + 1);
  }
  const int length = search.getLength();
  // A dot fourth from the end counts as an extension being there: "txt.shx" stays, while "txt"
  // becomes "txt.shx" under the compiled shape hint. Hints other than these two add nothing.
  if (length < 4 || search.getAt(length - 4) != L'.') {
    if (hint == kTrueTypeFontFile) search += L".ttf";
    if (hint == kCompiledShapeFile) search += L".shx";
  }
  LogValue("Checking File", search);
  std::string utf8;
  OdString utf8Form = Utf8Form(search, &utf8);
  VerboseMessage("Checking File", utf8);
  OdString found = FindFileWithFontServices(utf8Form, database, hint);
  if (!found.isEmpty()) {
    LogValue("File Found", found);
    return found;
  }
  LogValue("File Not Found", search);

  separator = FindLastSeparator(search);
  const bool dotted = StartsWith(search, L'.');
  // A dotted name gives two forms to try: "./sub/a.dwg" is joined whole, and `fileOnly` holds
  // "a.dwg" for a second attempt directly in the folder.
  const OdString relativeName = dotted ? search : (separator >= 0 ? search.mid(separator + 1) : search);
  const OdString fileOnly = dotted && separator >= 0 ? search.mid(separator + 1) : OdString();

  // Chooses the lists to search. A font hint settles it; otherwise the extension does, with
  // drawings and images taking precedence over fonts. A name with no known extension is looked for
  // in both, the reference folders first.
  bool xref = false, font = false;
  if (hint == kFontFile || hint == kCompiledShapeFile || hint == kTrueTypeFontFile) {
    font = true;
  } else {
    OdString lower = search;
    lower.makeLower();
    for (const wchar_t* ext : {L".dwg", L".dxf", L".dgn", L".jpg", L".jpeg", L".png", L".tif", L".gif", L".bmp"})
      if (Contains(lower, ext)) xref = true;
    if (!xref && (Contains(lower, L".shx") || Contains(lower, L".ttf"))) font = true;
    if (!xref && !font) {
      VerboseMessage("*** No extension found");
      xref = font = true;
    }
  }

  if (xref) {
    auto attempt = [&](const OdString& candidate) { return FindFileWithFontServices(candidate, database, hint); };
    // All forms of the name are tried in one folder before the next, so the order of folders
    // outweighs the form that matches.
    for (const OdString& folder : m_xrefPaths) {
      OdString candidate = folder, relative = relativeName;
      CombinePath(candidate, relative);
      LogValue("Checking newPath", candidate);
      found = attempt(candidate);
      if (found.isEmpty()) {
        VerboseMessage("Checking nPath as UTF8", DecodeToUtf8(candidate));
        found = attempt(Utf8Form(candidate));
      }
      if (found.isEmpty() && !fileOnly.isEmpty()) {
        candidate = folder;
        OdString bare = fileOnly;
        CombinePath(candidate, bare);
        LogValue("Checking newPath", candidate);
        found = attempt(candidate);
        if (found.isEmpty()) {
          VerboseMessage("Checking nPath as UTF8", DecodeToUtf8(candidate));
          found = attempt(Utf8Form(candidate));
        }
      }
      if (found.isEmpty() && !Contains(relativeName, L".dwg") && !Contains(relativeName, L".dxf") &&
          !Contains(relativeName, L".dgn")) {
        // `candidate` is the last path tried, so for a dotted name it is the folder joined with
        // the bare file name. A reference "plan" is then tried as "plan.dwg", "plan.dxf" and
        // "plan.dgn".
        const OdString base = Utf8Form(candidate);
        for (const wchar_t* ext : {L".dwg", L".dxf", L".dgn"}) {
          found = attempt(base + ext);
          if (!found.isEmpty()) break;
        }
      }
      if (!found.isEmpty()) {
        LogValue("Found XRef", found);
        return found;
      }
    }
  }

  if (font) {
    VerboseMessage("Font Path Count", m_fontCount);
    int number = 0;
    for (const OdString& folder : m_fontPaths) {
      VerboseMessage("Check Font Path Item #", ++number);
      LogValue("   Path", folder);
      OdString candidate = folder, relative = relativeName;
      CombinePath(candidate, relative);
      LogValue("Checking", candidate);
      found = FindFileWithFontServices(candidate, database, hint);
      if (!found.isEmpty()) {
        LogValue("Found Font", found);
        return found;
      }
      // A name with its extension has had its one exact try in this folder; adding another would
      // only double it.
      if (Contains(relativeName, L".shx") || Contains(relativeName, L".ttf")) continue;
      found = FindFileWithFontServices(candidate + L".shx", database, hint);
      if (!found.isEmpty()) {
        // The name asked for lacks the extension, so the match is recorded for HasFoundFont and
        // GetFoundFont to report which file stands for it.
        AddFoundFont(DecodeToUtf8(relativeName), DecodeToUtf8(found));
        LogValue("Found Font", found);
        return found;
      }
      found = FindFileWithFontServices(candidate + L".ttf", database, hint);
      if (!found.isEmpty()) {
        LogValue("Found TTF Font", found);
        return found;
      }
    }
  }
  LogValue("File Not Found", search);
  return OdString();
}
