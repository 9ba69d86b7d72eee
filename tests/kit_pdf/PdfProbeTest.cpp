/*
 * Imports a page of each sample PDF into a new database of its own and prints the import's result,
 * message and entity count, then a tally of model space by class. Pictures held as pixels go to
 * PNG files and the database to a DXF file, both under /tmp. Nothing is asserted, so the outcome
 * is read from the output and the files.
 */
#include <gtest/gtest.h>
#include <map>
#include <iostream>
#include <FreeImage.h>
#include "PdfImport.h"
#include "DbBlockTableRecord.h"
#include "DbLayout.h"
#include "DbDictionary.h"
#include "DbObjects.h"
#include "ExHostAppServices.h"
#include "GiRasterImagePixels.h"
#include "OdCharMapper.h"

TEST(Probe, Samples) {
  static OdStaticRxObject<ExHostAppServices> services;
  for (const char* n : {"acadsharp_pdf-definition.pdf", "ezdxf_dimtad-dimjust.pdf"}) {
    OdDbDatabasePtr db = services.createDatabase(true, OdDb::kEnglish);
    int res; std::wstring msg;
    auto doc = PdfDocument::open(OdString((std::string(KV_SAMPLES_DIR "/pdf/") + n).c_str()), OdString(), res, msg);
    std::wcout << n << L" open " << res << L" " << msg << std::endl;
    // A sample that does not open is skipped without failing the test; its code and message are
    // already printed.
    if (!doc) continue;
    PdfImportOptions o;
    PdfImportReport r = doc->importPage(db, o);
    std::wcout << L" result " << r.result << L" " << r.message << L" entities " << r.entities << std::endl;
    OdDbBlockTableRecordPtr b = db->getModelSpaceId().safeOpenObject();
    std::map<std::wstring,int> counts;
    for (auto e = b->newIterator(); !e->done(); e->step()) counts[e->objectId().safeOpenObject()->isA()->name().c_str()]++;
    for (auto& c : counts) std::wcout << L" " << c.first << L"=" << c.second;
    std::wcout << std::endl;
    // pictures to files
    OdDbDictionaryPtr dict = OdDbDictionary::cast(db->getNamedDictionaryId(L"ACAD_IMAGE_DICT", false).openObject(OdDb::kForWrite).get());
    if (!dict.isNull()) for (auto it = dict->newIterator(); !it->done(); it->next()) {
      OdDbRasterImageDefPtr def = OdDbRasterImageDef::cast(it->objectId().safeOpenObject(OdDb::kForWrite).get());
      auto* px = dynamic_cast<const OdGiRasterImagePixels*>(def->image().get());
      // Definitions whose image is of another class keep their source file name.
      if (!px) continue;
      FIBITMAP* bm = FreeImage_Allocate(px->pixelWidth(), px->pixelHeight(), 32);
      // Four bytes a pixel, matching the 32-bit bitmap allocated above.
      for (unsigned y = 0; y < px->pixelHeight(); ++y) memcpy(FreeImage_GetScanLine(bm, y), px->pixel(0, y), px->pixelWidth()*4);
      std::string f = std::string("/tmp/") + n + "_" + OdCharMapper::wideToUtf8(it->name()) + ".png";
      FreeImage_Save(FIF_PNG, bm, f.c_str(), 0); FreeImage_Unload(bm);
      // Must come before writeFile, so that the DXF refers to the PNG just saved.
      def->setSourceFileName(OdString(f.c_str()));
    }
    db->writeFile(OdString((std::string("/tmp/") + n + ".dxf").c_str()), OdDb::kDxf, OdDb::vAC24);
  }
}
