// "TD_Dwf7Import": the module whose importers (OdDwfImport) read the 2D pages of a DWF file,
// named by the property "DwfPath", into the database given as "Database", one layout a page.
#pragma once

#include "kit/modules/OdImportModule.h"

// Properties read: "Database" (object), "DwfPath", "Password" (strings), "PaperWidth",
// "PaperHeight" (millimetres, the sheet of a classic DWF without its own), "Background"
// (0xRRGGBB), "PreserveColorIndices" (bool), "LayoutNumber" (the page, from 1; 0 all pages),
// "ImportW3d" (bool; 3D models are not converted, and a file with nothing but 3D models fails with
// the message "no 2D content"). After import() the property "ImportMessage" says what went wrong,
// and is empty when nothing did.
class OdDwfImport : public OdImporter {
 public:
  ODRX_DECLARE_MEMBERS(OdDwfImport)
  ImportResult import() override;
};

class OdDwfImportModule : public OdImportModule {
 public:
  ODRX_DECLARE_MEMBERS(OdDwfImportModule)
  OdImporterPtr create() override;
};
