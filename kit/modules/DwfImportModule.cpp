// The DWF import module and its importer.
#include "kit/modules/DwfImportModule.h"

#include "kit/dwf/DwfImport.h"
#include "kit/modules/ImportProperties.h"

ODRX_DEFINE_MEMBERS(OdDwfImport, OdImporter, L"")
ODRX_DEFINE_MEMBERS(OdDwfImportModule, OdImportModule, L"")

OdImporter::ImportResult OdDwfImport::import() {
  using namespace odimport;
  OdDbDatabase* db = databaseOf(m_properties);
  DwfImportReport report;
  // A missing database is reported through the result and the message, not thrown.
  if (!db) {
    report.result = fail;
    report.message = L"no database to import into";
  } else {
    DwfImportOptions options;
    options.password = stringOf(m_properties, L"Password");
    options.paperWidth = doubleOf(m_properties, L"PaperWidth", options.paperWidth);
    options.paperHeight = doubleOf(m_properties, L"PaperHeight", options.paperHeight);
    // The negated range test also catches NaN, which fails both comparisons: 0, -5, 1e6 and NaN
    // all become 297.
    if (!(options.paperWidth > 0 && options.paperWidth < 1e6)) options.paperWidth = 297.0;
    if (!(options.paperHeight > 0 && options.paperHeight < 1e6)) options.paperHeight = 210.0;
    // Keeps the low 24 bits, so 0xFF102030 becomes 0x102030.
    options.background = static_cast<OdUInt32>(intOf(m_properties, L"Background", 0xFFFFFF)) & 0xFFFFFF;
    options.preserveColorIndices = boolOf(m_properties, L"PreserveColorIndices", false);
    options.layoutNumber = static_cast<int>(intOf(m_properties, L"LayoutNumber", 0));
    report = odDwfImport(db, stringOf(m_properties, L"DwfPath"), options);
  }
  // Written on both paths, so a message from an earlier import is replaced.
  m_properties->putAt(L"ImportMessage", OdRxVariantValue::create(OdString(report.message.c_str())));
  // The cast relies on the report's result codes having the same numbers as ImportResult.
  return static_cast<ImportResult>(report.result);
}

OdImporterPtr OdDwfImportModule::create() { return OdImporterPtr(new OdDwfImport); }
