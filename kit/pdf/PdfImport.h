// Importing PDF pages into a drawing database through poppler's output-device interface: each
// page's paths, fills, texts and pictures become entities in model space (drawing units are
// points, times the scaling), on layers by kind of object or by the PDF's optional content, and
// each page gets a paper-space layout of its size that shows it.
#pragma once

#include <memory>
#include <string>

#include "kit/db/DbDatabase.h"

struct PdfImportOptions {
  int pageNumber = 1;
  double rotation = 0;   // radians, about the page's lower left corner
  double scaling = 1.0;  // drawing units per point
  // 0: layers of the PDF's optional content (layer "0" for the rest); 1: layers by kind of object,
  // one set per page ("PDF_Geometry", "PDF_Solid Fills", "PDF_Text", "PDF_Images" for page 1,
  // "PDF2_Geometry" ... for page 2).
  int layersUseType = 0;
  bool importVectorGeometry = true;
  bool importSolidFills = true;
  bool importTrueTypeText = true;
  bool importRasterImages = true;
  bool importGradientFills = false;
  bool applyLineweight = true;
  bool combineTextObjects = true;
};

struct PdfImportReport {
  // 0 success, 1 unspecified failure (a damaged file or not a PDF), 2 bad password, 3 file not
  // found, 4 wrong database, 5 decryption error, 6 invalid page number, 7 a picture could not be
  // imported (the rest of the page was).
  int result = 0;
  std::wstring message;
  size_t entities = 0;
};

// A PDF document opened for importing its pages.
class PdfDocument {
 public:
  // Opens the file; result and message as in PdfImportReport (0 when it opened).
  static std::unique_ptr<PdfDocument> open(const OdString& fileName, const OdString& password, int& result,
                                           std::wstring& message);
  ~PdfDocument();
  int pageCount() const;
  // The page's size in points (after its rotation), or false when there is no such page.
  bool pageSize(int page, double& width, double& height) const;
  // Imports one page into the database.
  PdfImportReport importPage(OdDbDatabase* database, const PdfImportOptions& options);

 private:
  PdfDocument() = default;
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The layer names of the kind-of-object layers of a page.
OdString odPdfLayerName(int page, const wchar_t* kind);
