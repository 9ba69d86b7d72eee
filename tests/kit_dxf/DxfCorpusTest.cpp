// Every sample DXF reads, and what it holds agrees with an independent reader (ezdxf).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "DbBlockTableRecord.h"
#include "DbDictionary.h"
#include "DbLayout.h"
#include "DbTables.h"
#include "ExHostAppServices.h"
#include "OdCharMapper.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

std::vector<fs::path> sampleFiles() {
  std::vector<fs::path> files;
  fs::path dir = fs::path(KV_SAMPLES_DIR) / "dxf";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return files;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".dxf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

bool haveEzdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

std::string upper(const std::string& s) { return utf8(OdCharMapper::utf8ToWide(s).makeUpper()); }

// What a database holds, in the keys of ezdxf_counts.py.
std::map<std::string, std::string> describe(OdDbDatabase* db, std::set<std::string>& layerNames,
                                            std::set<std::string>& blockNames) {
  std::map<std::string, std::string> facts;
  OdDbLayerTablePtr layers = db->getLayerTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step())
    layerNames.insert(utf8(it->getRecord()->getName().makeUpper()));
  OdDbBlockTablePtr blocks = db->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step())
    blockNames.insert(utf8(it->getRecord()->getName().makeUpper()));
  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  facts["layouts"] = std::to_string(layouts->numEntries());
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdDbLayoutPtr layout = it->getObject();
    OdDbBlockTableRecordPtr btr = layout->getBlockTableRecordId().safeOpenObject();
    std::map<std::string, int> counts;
    for (OdDbObjectIteratorPtr e = btr->newIterator(); !e->done(); e->step())
      ++counts[utf8(e->objectId().objectClass()->dxfName())];
    for (const auto& c : counts) facts["layout:" + utf8(layout->getLayoutName()) + ":" + c.first] = std::to_string(c.second);
  }
  return facts;
}

}  // namespace

TEST(DxfCorpus, EverySampleReadsAndAgreesWithEzdxf) {
  std::vector<fs::path> files = sampleFiles();
  if (files.empty()) GTEST_SKIP() << "no sample drawings in " << KV_SAMPLES_DIR;
  if (!haveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";

  // ezdxf's view of every file, in one run.
  std::string cmd = "/usr/bin/python3 '" KV_EZDXF_COUNTS "'";
  for (const auto& f : files) cmd += " '" + f.string() + "'";
  std::map<std::string, std::map<std::string, std::string>> expected;
  std::map<std::string, std::map<std::string, std::set<std::string>>> names;  // file -> kind -> names
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[4096];
  while (std::fgets(line, sizeof(line), p)) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    size_t t1 = l.find('\t'), t2 = l.find('\t', t1 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    std::string file = l.substr(0, t1), key = l.substr(t1 + 1, t2 - t1 - 1), value = l.substr(t2 + 1);
    if (key.find(':') == std::string::npos && key != "layers" && key != "blocks" && key != "layouts" && key != "error")
      names[file][key].insert(upper(value));
    else
      expected[file][key] = value;
  }
  pclose(p);

  OdStaticRxObject<ExHostAppServices> services;
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    OdDbDatabasePtr db;
    try {
      db = services.readFile(OdString(f.string().c_str()));
    } catch (const OdError& e) {
      ADD_FAILURE() << "reading failed: " << utf8(e.description());
      continue;
    }
    std::set<std::string> layerNames, blockNames;
    auto facts = describe(db, layerNames, blockNames);
    auto& want = expected[f.filename().string()];
    auto& ez = names[f.filename().string()];
    ASSERT_FALSE(want.empty()) << "ezdxf gave nothing for the file";
    ASSERT_EQ(want.count("error"), 0u) << want["error"];
    // Layers: those of the file's layer table, "0", and those entities name (which the kit
    // makes when the table lacks them). ezdxf adds "Defpoints" and "0" of its own.
    std::set<std::string> wantLayers = ez["uselayer"];
    for (const std::string& n : ez["layer"])
      if (ez["rawlayer"].count(n) || n == "0") wantLayers.insert(n);
    EXPECT_EQ(layerNames, wantLayers);
    // Blocks: those the file defines, and model and paper space (files before R13 call them
    // $MODEL_SPACE and $PAPER_SPACE, files without blocks have none). ezdxf adds the arrow
    // blocks of dimension styles to R13 and R14 drawings.
    std::set<std::string> raw = ez["rawblock"];
    raw.insert("*MODEL_SPACE");
    raw.insert("*PAPER_SPACE");
    std::set<std::string> wantBlocks;
    for (const std::string& n : ez["block"])
      if (raw.count(n)) wantBlocks.insert(n);
    EXPECT_EQ(blockNames, wantBlocks);
    for (const auto& kv : want) {
      if (kv.first == "layers" || kv.first == "blocks") continue;
      EXPECT_EQ(facts[kv.first], kv.second) << kv.first;
    }
    for (const auto& kv : facts) {
      if (kv.first.rfind("layout:", 0) == 0) {
        EXPECT_TRUE(want.count(kv.first)) << "extra " << kv.first << " = " << kv.second;
      }
    }
  }
}
