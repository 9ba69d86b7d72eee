// A DWG file and the DXF file of the same drawing give the same database: entity counts per
// layout and type, layers, blocks, layouts, text styles, and each entity's geometry, texts,
// layer and colour, matched by handle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "../kit_dxf/DxfFacts.h"
#include "DbSymbolTable.h"
#include "DwgReader.h"
#include "DxfReader.h"
#include "ExHostAppServices.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> recordNames(OdDbDatabase* db, OdDbObjectId tableId) {
  std::set<std::string> out;
  OdDbSymbolTablePtr table = OdDbSymbolTable::cast(tableId.openObject().get());
  if (table.isNull()) return out;
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step())
    out.insert(OdCharMapper::wideToUtf8(it->getRecord()->getName()));
  return out;
}

// handle -> layer, colour and facts of every entity of every layout.
std::map<std::string, std::string> entityFacts(OdDbDatabase* db) {
  std::map<std::string, std::string> out;
  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdDbLayoutPtr layout = it->getObject();
    OdDbBlockTableRecordPtr btr = layout->getBlockTableRecordId().safeOpenObject();
    for (OdDbObjectIteratorPtr e = btr->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr ent = e->entity();
      OdDbSymbolTableRecordPtr layer = OdDbSymbolTableRecord::cast(ent->layerId().openObject().get());
      out[OdCharMapper::wideToUtf8(ent->handle().ascii())] =
          OdCharMapper::wideToUtf8(ent->isA()->dxfName()) + " layer=" +
          (layer.isNull() ? std::string("?") : OdCharMapper::wideToUtf8(layer->getName())) +
          " color=" + std::to_string(ent->color().colorIndex()) + " " + dxffacts::facts(ent);
    }
  }
  return out;
}

void compare(const char* dwgName, const char* dxfName) {
  fs::path dwgPath = fs::path(KV_SAMPLES_DIR) / "dwg" / dwgName;
  fs::path dxfPath = fs::path(KV_SAMPLES_DIR) / "dxf" / dxfName;
  ExHostAppServices services;
  OdDbDatabasePtr dwg = services.createDatabase(false);
  std::vector<char> a = bytesOf(dwgPath);
  OdDwgReader::read(dwg.get(), reinterpret_cast<const uint8_t*>(a.data()), a.size());
  OdDbDatabasePtr dxf = services.createDatabase(false);
  std::vector<char> b = bytesOf(dxfPath);
  OdDxfReader::read(dxf.get(), b.data(), b.size());

  EXPECT_EQ(recordNames(dwg.get(), dwg->getLayerTableId()), recordNames(dxf.get(), dxf->getLayerTableId()));
  EXPECT_EQ(recordNames(dwg.get(), dwg->getBlockTableId()), recordNames(dxf.get(), dxf->getBlockTableId()));
  EXPECT_EQ(recordNames(dwg.get(), dwg->getTextStyleTableId()), recordNames(dxf.get(), dxf->getTextStyleTableId()));
  EXPECT_EQ(recordNames(dwg.get(), dwg->getLinetypeTableId()), recordNames(dxf.get(), dxf->getLinetypeTableId()));
  auto countsOf = [](OdDbDatabase* db) {
    std::map<std::string, std::map<std::string, int>> out;
    for (auto& l : dxffacts::layoutFacts(db))
      for (const std::string& f : l.second) out[l.first][f.substr(0, f.find('\t'))]++;
    return out;
  };
  EXPECT_EQ(countsOf(dwg.get()), countsOf(dxf.get()));
  std::map<std::string, std::string> x = entityFacts(dwg.get()), y = entityFacts(dxf.get());
  int differ = 0;
  for (auto& e : y) {
    auto it = x.find(e.first);
    if (it == x.end()) {
      ADD_FAILURE() << dwgName << ": no entity " << e.first << " (" << e.second << ")";
      continue;
    }
    if (it->second != e.second && ++differ < 40)
      ADD_FAILURE() << dwgName << " entity " << e.first << "\n  dwg " << it->second << "\n  dxf " << e.second;
  }
}

TEST(DwgTwins, R2000) { compare("acadsharp_sample_AC1015.dwg", "acadsharp_sample_AC1015_ascii.dxf"); }

}  // namespace
