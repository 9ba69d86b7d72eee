// The host services the kit receives: MyServices (file look-up for fonts, external references
// and images through folder lists, a silent progress meter) with its one process-wide object
// AppServices, the path join CombinePath, and CAppAuditInfo for the recovery of damaged drawings.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"
#include "kit/kernel/RxObject.h"
#include "kit/kernel/RxSystemServices.h"

class MyServices : public ExSystemServices, public ExHostAppServices {
 public:
  MyServices() = default;

  // The progress meter prints nothing.
  void stop() override {}
  void setLimit(int) override {}
  void meterProgress() override {}

  // The full name of a readable file, or empty. Tries the name itself, the file name alone
  // (with the extension a font hint asks for), then every external-reference folder and every
  // font folder; every attempt is logged. File names are matched without regard to case.
  OdString findFile(const OdString& fileName, OdDbBaseDatabase* database = nullptr,
                    FindFileHint hint = kDefault) override;
  // One attempt: the kit's own look-up, then the kit's font services, then the same name
  // matched without regard to case.
  OdString FindFileWithFontServices(const OdString& fileName, OdDbBaseDatabase* database, FindFileHint hint);

  // Folder lists, refilled for every input the engine opens.
  void SetXrefPaths(const OdString& list);
  void SetFontPaths(const OdString& list);
  void AddXrefPath(OdString folder);
  void AddFontPath(OdString folder);
  void SetInputFolder(const OdString& folder) { m_inputFolder = folder; }
  OdString GetInputFolder() const { return m_inputFolder; }
  void SetRepoMode(bool repo);
  bool GetRepoMode() const;
  void AddDefaultXrefPaths(OdString workingFolder, OdString inputFolder, OdString programFolder);
  // Folders given as ./name or ../name, resolved against the input folder and the program folder.
  void AddRelativeXrefPath(const OdString& folder);
  void AddRelativeFontPath(const OdString& folder);
  // The font list from the environment ("ACAD", "ACADFONT") and the three folders.
  void AddDefaultFontPaths(OdString workingFolder, OdString inputFolder, OdString programFolder);

  const OdStringArray& XrefPaths() const { return m_xrefPaths; }
  const OdStringArray& FontPaths() const { return m_fontPaths; }
  int XrefPathCount() const { return m_xrefCount; }
  int FontPathCount() const { return m_fontCount; }
  // Empties both lists, the found-font record and the input folder, and leaves REPO mode.
  void ClearSearchState();

  // Fonts found under another name than the one asked for (lower-cased request -> file).
  void AddFoundFont(std::string requested, const std::string& found);
  bool HasFoundFont(std::string& name) const;
  bool HasFoundFont(const OdString& name) const;
  std::string GetFoundFont(const std::string& name) const;

 private:
  OdString m_inputFolder;
  OdStringArray m_xrefPaths;
  int m_xrefCount = 0;
  OdStringArray m_fontPaths;
  int m_fontCount = 0;
  std::map<std::string, std::string> m_foundFonts;
};

// The program's host services, handed to the kit at its start and kept for the whole process.
extern OdStaticRxObject<MyServices> AppServices;

// Joins a folder and a relative name into the folder (both are changed): doubled separators
// are made single, a "./" or one "../" of the name is resolved against the folder, and a
// leading separator of the name is dropped.
void CombinePath(OdString& folder, OdString& relative);

// Adds a folder to a font folder list and its count: "/" appended unless the folder ends with
// one (a final "\" does not count), an empty folder or one already listed adds nothing, every
// folder added is logged ("Add to fontPath").
void AddFontFolder(OdStringArray& list, int& count, OdString folder);

// The shared steps of the default search folders (MyServices::AddDefaultXrefPaths and the DGN
// services' initXrefPath and InitFontPaths). The first: each of the three folders whose last "/"
// or "\" lies beyond its first character gives the text before that separator to add; the others
// are cleared.
void AddParentFolders(OdString& inputFolder, OdString& workingFolder, OdString& programFolder,
                      const std::function<void(const OdString&)>& add);
// The second: a first list entry of the form "/..." adds nothing, "../..." is joined with the
// parent of each folder's own folder, "./..." with each folder's own folder. False when the entry
// is of none of those forms.
bool AddRelativeEntry(OdString first, const OdString& inputFolder, const OdString& workingFolder,
                      const OdString& programFolder, const std::function<void(const OdString&)>& add);

// The audit information handed to the kit's recovery of a damaged drawing; its printers print
// nothing.
class CAppAuditInfo : public OdDbAuditInfo {
 public:
  CAppAuditInfo() = default;
  ~CAppAuditInfo() override = default;
  void setHostAppServices(OdDbHostAppServices* services) { m_hostServices = services; }

  const MsgInfo& getLastInfo() override { return OdDbAuditInfo::getLastInfo(); }
  void setLastInfo(MsgInfo& info) override { OdDbAuditInfo::setLastInfo(info); }
  void printError(const OdString&, const OdString&, const OdString& = OdString(), const OdString& = OdString()) override {}
  void printInfo(const OdString&) override {}

 private:
  OdDbHostAppServices* m_hostServices = nullptr;
};
