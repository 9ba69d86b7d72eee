// The DGN import module "TD_DgnImport" and its importer OdDgnImport, which reads a MicroStation
// V7 design file into a drawing database (kit/dgn).
//
// Properties read: "DgnPath" (the design file), "Database" (a new database to fill; one is
// made when none is given), "Services" (the host services that make it), "ExplodeTextNodes"
// (text nodes as separate texts), "ImportViewIndex" (the view, 0 to 7, whose level display
// switches layers off). The other properties a caller sets ("DgnServices", "XRefImportMode",
// "MS_SYMBRSRC", the import modes ...) are accepted and have no effect on V7 files.
// Properties written: "Database" (the filled database, after a successful import) and
// "ImportMessage" (why the import failed, or what it left out; absent when there is nothing to
// say).
//
// Results: 0 success; 1 an unexpected failure; 3 the file cannot be opened; 4 not a V7 design
// file (a V8 file among them: "DGN V8 files are not supported"); 6 the drawing was read but
// damaged elements were left out or read in part; 7 the drawing was read but elements of kinds
// this reader does not convert (dimensions, shared cells, raster data ...) were left out.
#pragma once

#include "kit/modules/OdImportModule.h"

class OdDgnImport : public OdImporter {
 public:
  ODRX_DECLARE_MEMBERS(OdDgnImport)
  enum DgnImportResult { damaged_elements = 6, unconverted_elements = 7 };
  ImportResult import() override;
};
using OdDgnImportPtr = OdSmartPtr<OdDgnImport>;

class OdDgnImportModule : public OdImportModule {
 public:
  ODRX_DECLARE_MEMBERS(OdDgnImportModule)
  OdImporterPtr create() override;
};
