// The import modules' common shape: a module ("TD_DgnImport", "TD_Dwf7Import", "TD_PdfImport")
// creates importers; an importer is configured by name through its property dictionary, imports
// into the database given as its "Database" property, and answers with a result code.
#pragma once

#include "kit/kernel/RxDictionary.h"
#include "kit/kernel/RxModule.h"

class OdImporter : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdImporter)
  // Result codes of import(): 0 success; 1 unknown failure; 2 bad password; 3 file cannot be
  // opened; 4 not a file of the importer's format; 5 decryption failed. A module may add
  // codes above 5 for problems after which the database is still usable.
  enum ImportResult { success = 0, fail = 1, bad_password = 2, bad_file = 3, bad_database = 4, encrypted_file = 5 };

  OdImporter() : m_properties(new OdRxDictionary) {}
  // The properties, set by name before import() and read by name after it. Names an importer
  // does not know are ignored.
  OdRxDictionaryPtr properties() { return m_properties; }
  virtual ImportResult import() = 0;
  // Importers of documents of several pages (PDF) open the document their properties name here
  // and then tell how many pages it has; the others have nothing to open and one page.
  virtual ImportResult loadDocument() { return success; }
  virtual int pageCount() const { return 1; }

 protected:
  OdRxDictionaryPtr m_properties;
};
using OdImporterPtr = OdSmartPtr<OdImporter>;

class OdImportModule : public OdRxModule {
 public:
  ODRX_DECLARE_MEMBERS(OdImportModule)
  virtual OdImporterPtr create() = 0;
};
using OdImportModulePtr = OdSmartPtr<OdImportModule>;
