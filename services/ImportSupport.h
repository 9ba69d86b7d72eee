// The program's side of the kit's import modules, shared by the engine's opening of an input
// and the PDF printer path: the importer of a module, what it says and the database it filled,
// the settings of the DWF and DGN importers, the font resource files a DGN import is given, and
// the working folder put back after a DGN import.
#pragma once

#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/modules/OdImportModule.h"
#include "services/DgnServices.h"

// An importer of the kit module of that name, or null when the module offers none.
OdImporterPtr CreateImporter(const wchar_t* moduleName);
// What an importer has to say about its import (its "ImportMessage"), or an empty text.
OdString ImportMessage(const OdImporterPtr& importer);
// Prints that message, when there is one.
void ShowImportMessage(const OdImporterPtr& importer);
// The database the importer filled (its "Database" property), or null.
OdDbDatabasePtr ImportedDatabase(const OdImporterPtr& importer);
// Whether a result says that nothing usable was imported (results 1 to 5).
bool IsFailedImport(OdImporter::ImportResult result);
// The text of a failed DGN import's result ("Unknown error", "Invalid password", "Cannot open
// file", "Invalid file", "Decryption error").
const char* DgnImportFailureText(OdImporter::ImportResult result);

// The DWF importer's properties: the database to fill, the package, a sheet of 297 x 210 for
// pages without a size, a white background, the page (0 all pages), 3D models asked for.
void SetDwfImportProperties(const OdRxDictionaryPtr& properties, OdDbDatabase* database, const OdString& dwfPath,
                            int layoutNumber);
// The DGN importer's properties after "Services" and "DgnPath", in the order the import takes
// them; the services' progress meter is silenced first.
void SetDgnImportProperties(const OdRxDictionaryPtr& properties, OdStaticRxObject<MyDgnServices>& services,
                            const OdStringArray& resourceFiles, const OdString& fontPath);
// The font resource files (".rsc", any case) in the folder of fontPath, named by fontPath followed
// directly by the entry's name (so a font path needs its closing separator); "Font RSC File" at
// debug level 0. Empty when the folder cannot be read.
OdStringArray DgnResourceFiles(const OdString& fontPath);

// Puts the current directory back where it was when the guard was made, however the scope
// ends.
class WorkingFolderGuard {
 public:
  explicit WorkingFolderGuard(std::string folder) : m_folder(std::move(folder)) {}
  WorkingFolderGuard(const WorkingFolderGuard&) = delete;
  WorkingFolderGuard& operator=(const WorkingFolderGuard&) = delete;
  ~WorkingFolderGuard() { restore(); }
  void restore() const;

 private:
  std::string m_folder;
};
