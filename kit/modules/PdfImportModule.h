// "TD_PdfImport": the module whose importers (OdPdfImport) read a page of a PDF file, named by
// the property "PdfPath", into the database given as "Database".
#pragma once

#include <memory>

#include "kit/modules/OdImportModule.h"

class PdfDocument;

// Properties read: "Database" (object), "PdfPath", "Password" (strings), "PageNumber" (from 1),
// "Rotation" (radians), "Scaling" (drawing units per point), "LayersUseType" (0 the PDF's
// optional-content layers, 1 layers by kind of object and page), "ImportVectorGeometry",
// "ImportSolidFills", "ImportTrueTypeText", "ImportRasterImages", "ImportGradientFills",
// "ApplyLineweight", "CombineTextObjects" (bools). Read and without effect: "ImportAsBlock",
// "JoinLineAndArcSegments", "ConvertSolidsToHatches" (fills are always solid hatches),
// "ImportTrueTypeTextAsGeometry" (texts are always texts), "UseGeometryOptimization". After
// import() the property "ImportMessage" says what went wrong, and is empty when nothing did.
// Results: 0 success; 1 unspecified (damaged file, not a PDF); 2 bad password; 3 file not found;
// 4 wrong database; 5 decryption error; 6 invalid page number; 7 a picture could not be imported.
class OdPdfImport : public OdImporter {
 public:
  ODRX_DECLARE_MEMBERS(OdPdfImport)
  OdPdfImport();
  ~OdPdfImport() override;
  // Opens the document of "PdfPath" (with "Password"); the page count is known afterwards.
  ImportResult loadDocument() override;
  // The pages of the loaded document (0 when none is loaded).
  int pageCount() const override;
  ImportResult import() override;

 private:
  std::unique_ptr<PdfDocument> m_document;
  OdString m_loadedPath;
};

class OdPdfImportModule : public OdImportModule {
 public:
  ODRX_DECLARE_MEMBERS(OdPdfImportModule)
  OdImporterPtr create() override;
};
