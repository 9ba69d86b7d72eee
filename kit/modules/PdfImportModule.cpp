// The PDF import module and its importer.
#include "kit/modules/PdfImportModule.h"

#include "kit/modules/ImportProperties.h"
#include "kit/pdf/PdfImport.h"

// Drives a PdfDocument from an importer's property set and hands the outcome back as a result code
// plus the ImportMessage property. Opening and importing are separate steps: loadDocument keeps
// the open document together with its path, and import reuses that pair while PdfPath is unchanged
// or else opens the document itself first.
ODRX_DEFINE_MEMBERS(OdPdfImport, OdImporter, L"")
ODRX_DEFINE_MEMBERS(OdPdfImportModule, OdImportModule, L"")

OdPdfImport::OdPdfImport() = default;
// Defined here because deleting through the unique_ptr needs PdfDocument complete, and the header
// only declares it.
OdPdfImport::~OdPdfImport() = default;

OdImporter::ImportResult OdPdfImport::loadDocument() {
  OdString path = odimport::stringOf(m_properties, L"PdfPath");
  int result = 0;
  std::wstring message;
  m_document = PdfDocument::open(path, odimport::stringOf(m_properties, L"Password"), result, message);
  // A failed open leaves no document and an empty path, so pageCount gives 0 and the next import
  // tries to open again.
  m_loadedPath = m_document ? path : OdString();
  m_properties->putAt(L"ImportMessage", OdRxVariantValue::create(OdString(message.c_str())));
  return static_cast<ImportResult>(result);
}

int OdPdfImport::pageCount() const { return m_document ? m_document->pageCount() : 0; }

OdImporter::ImportResult OdPdfImport::import() {
  using namespace odimport;
  // Only the path is compared; a new Password alone does not reopen a loaded document.
  if (!m_document || m_loadedPath != stringOf(m_properties, L"PdfPath")) {
    ImportResult r = loadDocument();
    if (r != success) return r;
  }
  // The second argument of each read is the value used when the property gives none.
  PdfImportOptions o;
  o.pageNumber = static_cast<int>(intOf(m_properties, L"PageNumber", 1));
  o.rotation = doubleOf(m_properties, L"Rotation", 0.0);
  o.scaling = doubleOf(m_properties, L"Scaling", 1.0);
  o.layersUseType = static_cast<int>(intOf(m_properties, L"LayersUseType", 0));
  o.importVectorGeometry = boolOf(m_properties, L"ImportVectorGeometry", true);
  o.importSolidFills = boolOf(m_properties, L"ImportSolidFills", true);
  o.importTrueTypeText = boolOf(m_properties, L"ImportTrueTypeText", true);
  o.importRasterImages = boolOf(m_properties, L"ImportRasterImages", true);
  o.importGradientFills = boolOf(m_properties, L"ImportGradientFills", false);
  o.applyLineweight = boolOf(m_properties, L"ApplyLineweight", true);
  o.combineTextObjects = boolOf(m_properties, L"CombineTextObjects", true);
  PdfImportReport report = m_document->importPage(databaseOf(m_properties), o);
  m_properties->putAt(L"ImportMessage", OdRxVariantValue::create(OdString(report.message.c_str())));
  return static_cast<ImportResult>(report.result);
}

OdImporterPtr OdPdfImportModule::create() { return OdImporterPtr(new OdPdfImport); }
