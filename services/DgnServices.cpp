// The DGN import's host services (see DgnServices.h).
#include "services/DgnServices.h"

#include <cstdio>

#include "services/HostServices.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/TextConversions.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

// A line of its own on standard output at debug level 0.
void DebugLine(const std::string& line) {
  // Does nothing unless debug level 0 is on. The flush pushes the line out before the next kit
  // call begins.
  if (!IsDebugLevel(0)) return;
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Ascii(const OdString& text) { return ToAsciiString(text, OdString(L"\\u"), OdString()); }

bool Contains(const OdString& text, const wchar_t* part) { return text.find(part) >= 0; }

// Each reverseFind gives -1 when its separator is absent, so the larger result is the later
// separator of either kind, or -1 when there is neither.
int LastSlashOrBackslash(const OdString& text) { return std::max(text.reverseFind(L'/'), text.reverseFind(L'\\')); }

// The parts of a ";" list: the whole text without ";", else every part before a ";" and the part
// after the last one.
OdStringArray SplitParts(const OdString& list) {
  OdStringArray parts;
  int start = 0;
  // For "a;b" the first pass finds 1, appends mid(0, 1) = "a" and sets start to 2; the next find
  // gives -1 and the tail "b" is appended below. "a;;b" yields an empty middle part, and an empty
  // list yields one empty part.
  for (int semicolon = list.find(L';'); semicolon >= 0; semicolon = list.find(L';', start)) {
    parts.append(list.mid(start, semicolon - start));
    start = semicolon + 1;
  }
  parts.append(list.mid(start));
  return parts;
}

// Both arguments are copies because CombinePath leaves its result in its first one; the folder
// held in a list stays as it was.
OdString Joined(OdString folder, OdString relative) {
  CombinePath(folder, relative);
  return folder;
}

}  // namespace

// ---- Look-up ------------------------------------------------------------------------------------------

OdString MyDgnServices::locateFile(const OdString& fileName, OdDbBaseDatabase* database, FindFileHint hint) {
  DebugLine("DGN Services: locateFile - " + DecodeToUtf8(fileName));
  // The base class is named explicitly, so the call is not virtual. A plain findFile here would
  // come back to the override below, which calls locateFile, without end.
  return OdDgHostAppServices::findFile(fileName, database, hint);
}

OdString MyDgnServices::findFile(const OdString& fileName, OdDbBaseDatabase* database, FindFileHint hint) {
  DebugLine("DGN Services: findFile - " + DecodeToUtf8(fileName));
  if (fileName.isEmpty()) return fileName;
  OdString found = locateFile(fileName, database, hint);
  if (!found.isEmpty()) {
    DebugLine("Found file - " + DecodeToUtf8(found));
    return found;
  }
  OdString lower = fileName;
  lower.makeLower();
  // Only this test uses the lowered copy, so "Wood.MAT" stops here too, while the later steps keep
  // the name's own case.
  if (Contains(lower, L".mat")) return OdString();

  OdString search = fileName;
  search.replace(L"\\", L"/");
  VerboseMessage("-------------------------------------");
  LogValue("Find File", search);
  // A name beginning with "." keeps its relative folders, so "..\ref\a.dgn" is searched as
  // "../ref/a.dgn"; any other name loses its folder, so "C:\proj\a.dgn" becomes "a.dgn".
  if (search.isEmpty() || search.getAt(0) != L'.') {
    const int separator = FindLastSeparator(search);
    if (separator >= 0) search = search.mid(separator + 1);
  }
  const OdString relative = search;
  LogValue("Checking File", search);

  if (Contains(fileName, L".rsc")) {
    // A resource file: only the font folders, without added extensions.
    VerboseMessage("Font Path Count", m_fontCount);
    int number = 0;
    // Folders are tried in list order and the first hit wins. A miss in all of them ends the
    // search without trying the external-reference folders.
    for (const OdString& folder : m_fontPaths) {
      VerboseMessage("Check Font Path Item #", ++number);
      LogValue("   Path", folder);
      const OdString candidate = Joined(folder, relative);
      LogValue("Checking", candidate);
      found = locateFile(candidate, database, hint);
      if (!found.isEmpty()) {
        LogValue("Found Font", found);
        return found;
      }
    }
    return OdString();
  }

  found = locateFile(search, database, hint);
  if (!found.isEmpty()) {
    LogValue("File Found", found);
    return found;
  }
  LogValue("File Not Found", search);
  VerboseMessage("XREF Count", m_xrefCount);
  // Each folder gets up to three attempts before the next one is tried: the joined path, the same
  // path passed through UTF-8, and the path with ".dgn" added when the name lacks it. An earlier
  // folder therefore wins over a better-matching name in a later one.
  for (const OdString& folder : m_xrefPaths) {
    const OdString candidate = Joined(folder, relative);
    LogValue("Checking newPath", candidate);
    found = locateFile(candidate, database, hint);
    if (found.isEmpty()) {
      const std::string utf8 = OdStringToUtf8(candidate);
      VerboseMessage("Checking nPath as UTF8", utf8);
      found = locateFile(OdString(utf8.c_str()), database, hint);
    }
    if (found.isEmpty() && !Contains(relative, L".dgn")) {
      const std::string unicode = DecodeToUtf8(candidate + L".dgn");
      VerboseMessage("Checking fXref as Unicode", unicode);
      found = locateFile(OdString(unicode.c_str()), database, hint);
    }
    if (!found.isEmpty()) {
      LogValue("Found XRef", found);
      return found;
    }
  }
  LogValue("File Not Found", search);
  return OdString();
}

// ---- Folder lists -------------------------------------------------------------------------------------

void MyDgnServices::setInputPath(const OdString& path) {
  DebugLine("DGN Services: setInputPath");
  // setXrefItem and AddRelativeFontPath read this when they are called, so it must be set before
  // them; entries already added do not change.
  m_inputPath = path;
}

void MyDgnServices::addXrefItem(OdString folder) {
  DebugLine("DGN Services: addXrefItem - " + Ascii(folder));
  // The separator is added before the duplicate check, so "refs" and "refs/" count as one entry.
  // Texts of one character or none stay as they are, which keeps "/" from becoming "//".
  if (folder.getLength() > 1) {
    const OdChar last = folder.getAt(folder.getLength() - 1);
    if (last != L'/' && last != L'\\') folder += L"/";
  }
  if (m_xrefPaths.contains(folder)) return;
  m_xrefPaths.append(folder);
  // The count must follow the list's length, so it grows only after a real append.
  ++m_xrefCount;
}

void MyDgnServices::setXrefItem(const OdString& folder) {
  DebugLine("DGN Services: setXrefItem");
  // Both bases contribute an entry, the input path first, so its folder is searched before the
  // program's. An empty base is skipped.
  for (const OdString& base : {m_inputPath, ProgramFolderWide}) {
    if (base.isEmpty()) continue;
    addXrefItem(Joined(base, folder));
  }
}

void MyDgnServices::setMyXrefPath(const OdString& list) {
  DebugLine("DGN Services: setMyXrefPath");
  m_xrefPaths.clear();
  m_xrefCount = 0;
  for (const OdString& part : SplitParts(list)) addXrefItem(part);
}

void MyDgnServices::AddFontPath(OdString folder) { AddFontFolder(m_fontPaths, m_fontCount, folder); }

void MyDgnServices::SetFontPaths(const OdString& list) {
  m_fontPaths.clear();
  m_fontCount = 0;
  for (const OdString& part : SplitParts(list)) AddFontPath(part);
}

void MyDgnServices::AddRelativeFontPath(const OdString& folder) {
  for (const OdString& base : {m_inputPath, ProgramFolderWide}) {
    if (base.isEmpty()) continue;
    AddFontPath(Joined(base, folder));
  }
}

void MyDgnServices::initXrefPath(OdString workingFolder, OdString input, OdString programFolder) {
  DebugLine("DGN Services: initXrefPath -    " + Ascii(input) + " / " + Ascii(programFolder));
  auto add = [this](const OdString& folder) { addXrefItem(folder); };
  // The parent folders go in before the first entry is read: with a list that was empty, the first
  // of them becomes the entry resolved below.
  AddParentFolders(input, workingFolder, programFolder, add);
  if (m_xrefPaths.isEmpty()) return;
  // A copy is needed, since the calls below append to the array this entry lives in.
  const OdString first = m_xrefPaths.first();
  if (AddRelativeEntry(first, input, workingFolder, programFolder, add)) return;
  if (!input.isEmpty()) {
    LogValue("infilePath: ", input);
    // For "/data/in/site.dgn" the last separator is at 8, so the folder is "/data/in"; addXrefItem
    // gives it back its trailing "/".
    const OdString folder = input.left(LastSlashOrBackslash(input));
    addXrefItem(folder);
    addXrefItem(Joined(folder, first));
  }
  if (!workingFolder.isEmpty()) addXrefItem(Joined(workingFolder, first));
  if (!programFolder.isEmpty()) {
    // The part after the last separator is dropped: "/opt/app/bin" gives "/opt/app", while
    // "/opt/app/" loses only its separator. A text without a separator is used whole.
    const int separator = LastSlashOrBackslash(programFolder);
    const OdString folder = separator >= 0 ? programFolder.left(separator) : programFolder;
    addXrefItem(folder);
    LogValue("newPath: ", folder);
    LogValue("OrigPath: ", first);
    addXrefItem(Joined(folder, first));
  }
}

void MyDgnServices::InitFontPaths(OdString workingFolder, OdString input, OdString programFolder,
                                  const OdString& fontPaths) {
  // This replaces the font list but only reads the external-reference list, so that one must be
  // filled beforehand for its first entry to be resolved here.
  SetFontPaths(fontPaths);
  auto add = [this](const OdString& folder) { AddFontPath(folder); };
  AddParentFolders(input, workingFolder, programFolder, add);
  // The entry resolved is the first of the external-reference list.
  if (m_xrefPaths.isEmpty()) return;
  const OdString first = m_xrefPaths.first();
  if (AddRelativeEntry(first, input, workingFolder, programFolder, add)) return;
  if (!input.isEmpty()) AddFontPath(Joined(input, first));
  if (!workingFolder.isEmpty()) AddFontPath(Joined(workingFolder, first));
  if (!programFolder.isEmpty()) {
    const int separator = LastSlashOrBackslash(programFolder);
    // Only the joined folder is added, whereas initXrefPath also adds the program's parent folder
    // itself.
    AddFontPath(Joined(separator >= 0 ? programFolder.left(separator) : programFolder, first));
  }
}
