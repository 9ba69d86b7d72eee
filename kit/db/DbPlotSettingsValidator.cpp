/*
 * Checks and lists the plot style files that plot settings may name. Both jobs look in the folders
 * of one environment variable; setting a name tests its extension and then the file before storing
 * it, while the list of names is read once and kept until refreshLists is called again. The host
 * services find the validator through its module.
 */
#include "kit/db/DbPlotSettingsValidator.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbHostAppServices.h"

ODRX_DEFINE_MEMBERS(OdDbPlotSettingsValidator, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdDbPlotSettingsValidatorModule, OdRxModule, L"")

namespace {

// The folders of DDPLOTSTYLEPATHS.
OdStringArray plotStyleFolders(OdDbHostAppServices* services) {
  OdStringArray folders;
  OdString list = services ? services->getEnvVar(L"DDPLOTSTYLEPATHS") : OdString();
  // "/a;/b/" gives "/a/" and "/b/": empty pieces are skipped, and each folder ends in a slash so
  // that a file name can be appended directly.
  for (int start = 0; start <= list.getLength();) {
    int end = start;
    while (end < list.getLength() && list[end] != L':' && list[end] != L';') ++end;
    OdString folder = list.mid(start, end - start);
    folder.trim();
    if (!folder.isEmpty()) folders.append(folder.right(1) == L"/" ? folder : folder + L"/");
    start = end + 1;
  }
  return folders;
}

OdString extensionOf(const OdString& name) {
  int dot = name.reverseFind(L'.');
  int slash = std::max(name.reverseFind(L'/'), name.reverseFind(L'\\'));
  // A dot in a folder's name does not count: "v1.2/mono" has no extension. With neither dot nor
  // slash both positions are -1, which also gives none.
  return dot > slash ? name.mid(dot + 1).makeLower() : OdString();
}

}  // namespace

OdResult OdDbPlotSettingsValidator::setCurrentStyleSheet(OdDbPlotSettings* settings, const OdString& name) {
  if (!settings) return eNullObjectPointer;
  // An empty name clears the style sheet and needs no file.
  if (name.isEmpty()) {
    settings->setCurrentStyleSheet(name);
    return eOk;
  }
  OdDbDatabase* db = settings->database();
  OdString ext = extensionOf(name);
  // Settings outside a database are treated as colour-dependent, so they accept only "ctb".
  bool colourDependent = db ? db->getPSTYLEMODE() : true;
  if (ext != (colourDependent ? L"ctb" : L"stb")) return eInvalidInput;
  OdDbHostAppServices* services = db ? db->appServices() : nullptr;
  // The host's own search comes first; the folders are tried only if it finds nothing.
  bool found = services && !services->findFile(name, db).isEmpty();
  for (const OdString& folder : plotStyleFolders(services)) {
    if (found) break;
    found = ::access(odFileNameBytes(folder + name).c_str(), R_OK) == 0;
  }
  if (!found) return eFileNotFound;
  settings->setCurrentStyleSheet(name);
  return eOk;
}

void OdDbPlotSettingsValidator::refreshLists(OdDbPlotSettings* settings) {
  m_styleSheets.clear();
  // Set even if no folder can be read, so an empty list is not searched for again on each request.
  m_listed = true;
  OdDbHostAppServices* services = settings && settings->database() ? settings->database()->appServices() : nullptr;
  for (const OdString& folder : plotStyleFolders(services)) {
    DIR* dir = ::opendir(odFileNameBytes(folder).c_str());
    if (!dir) continue;
    while (dirent* e = ::readdir(dir)) {
      OdString file(e->d_name);
      OdString ext = extensionOf(file);
      // A file name present in several folders is listed once, without its folder.
      if ((ext == L"ctb" || ext == L"stb") && !m_styleSheets.contains(file)) m_styleSheets.append(file);
    }
    ::closedir(dir);
  }
  std::sort(m_styleSheets.begin(), m_styleSheets.end(),
            [](const OdString& a, const OdString& b) { return a.iCompare(b) < 0; });
}

void OdDbPlotSettingsValidator::plotStyleSheetList(OdStringArray& names, OdDbPlotSettings* settings) {
  // The settings matter only for the first listing; later calls return the kept names whatever
  // settings they pass.
  if (!m_listed) refreshLists(settings);
  names = m_styleSheets;
}

OdDbPlotSettingsValidator* OdDbHostAppServices::plotSettingsValidator() {
  OdRxModulePtr module = odrxDynamicLinker()->getModule(L"PlotSettingsValidator");
  auto* m = dynamic_cast<OdDbPlotSettingsValidatorModule*>(module.get());
  // Null when the module is absent or of another class, so callers must test the result.
  return m ? m->validator() : nullptr;
}
