// Every sample DXF reads, and what it holds agrees with an independent reader (ezdxf).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbTables.h"
#include "tests/kit_dxf/DxfFacts.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"

namespace fs = std::filesystem;
using dxffacts::haveEzdxf;
using dxffacts::sampleFiles;

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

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
  KV_REQUIRE_FILE(files.front().string());
  KV_REQUIRE_TOOL(haveEzdxf(), "python3-ezdxf");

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

namespace {
// Runs a python script on the files; each output line split at tabs.
std::vector<std::vector<std::string>> runPython(const std::string& script, const std::vector<fs::path>& files) {
  std::string cmd = "/usr/bin/python3 '" + script + "'";
  for (const auto& f : files) cmd += " '" + f.string() + "'";
  std::vector<std::vector<std::string>> rows;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return rows;
  std::string line;
  char buf[65536];
  while (std::fgets(buf, sizeof(buf), p)) {
    line += buf;
    if (line.empty() || line.back() != '\n') continue;
    line.pop_back();
    std::vector<std::string> cols;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) cols.push_back(line.substr(start, tab - start));
    cols.push_back(line.substr(start));
    rows.push_back(cols);
    line.clear();
  }
  pclose(p);
  return rows;
}
}  // namespace

TEST(DxfCorpus, EntityFactsAgreeWithEzdxf) {
  // Every entity of every layout, in drawing order, with its geometry and texts.
  std::vector<fs::path> files = sampleFiles();
  KV_REQUIRE_FILE(files.front().string());
  KV_REQUIRE_TOOL(haveEzdxf(), "python3-ezdxf");
  std::map<std::string, std::map<std::string, std::vector<std::string>>> want;  // file -> layout -> facts
  for (const auto& row : runPython(KV_EZDXF_FACTS, files))
    if (row.size() == 4) want[row[0]][row[1]].push_back(row[2] + "\t" + row[3]);
  OdStaticRxObject<ExHostAppServices> services;
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    OdDbDatabasePtr db = services.readFile(OdString(f.string().c_str()));
    auto got = dxffacts::layoutFacts(db);
    auto& expected = want[f.filename().string()];
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(expected.count("error"), 0u) << expected["error"][0];
    for (const auto& layout : expected) {
      SCOPED_TRACE(layout.first);
      const auto& mine = got[layout.first];
      ASSERT_EQ(mine.size(), layout.second.size());
      int mismatches = 0;
      for (size_t i = 0; i < mine.size(); ++i)
        if (mine[i] != layout.second[i] && ++mismatches <= 5)
          ADD_FAILURE() << "entity " << i << "\n  ezdxf: " << layout.second[i] << "\n  kit:   " << mine[i];
      EXPECT_EQ(mismatches, 0);
    }
  }
}

TEST(DxfCorpus, EveryReleaseOfTheSampleHoldsTheSameEntities) {
  // The same drawing saved by the CAD program as R12 (ASCII and binary) and 2000 to 2018: an
  // entity of a handle has the same facts in every release that has it with the same kind.
  fs::path dir = fs::path(KV_SAMPLES_DIR) / "dxf";
  const char* const names[] = {"acadsharp_sample_AC1009_ascii.dxf", "acadsharp_sample_AC1009_binary.dxf",
                               "acadsharp_sample_AC1015_ascii.dxf", "acadsharp_sample_AC1018_ascii.dxf",
                               "acadsharp_sample_AC1018_binary.dxf", "acadsharp_sample_AC1024_ascii.dxf",
                               "acadsharp_sample_AC1027_ascii.dxf", "acadsharp_sample_AC1032_ascii.dxf",
                               "acadsharp_sample_AC1032_binary.dxf"};
  for (const char* n : names) KV_REQUIRE_FILE((dir / n).string());
  OdStaticRxObject<ExHostAppServices> services;
  std::vector<std::map<std::string, std::string>> all;
  for (const char* n : names) all.push_back(dxffacts::allFacts(services.readFile(OdString((dir / n).string().c_str()))));
  const auto& reference = all[2];  // AC1015
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(names[i]);
    int compared = 0;
    for (const auto& kv : all[i]) {
      auto it = reference.find(kv.first);
      if (it == reference.end()) continue;
      std::string typeA = kv.second.substr(0, kv.second.find('\t')), typeB = it->second.substr(0, it->second.find('\t'));
      if (typeA != typeB) continue;
      ++compared;
      // (Releases before R13 write names in capitals.)
      EXPECT_EQ(upper(kv.second), upper(it->second)) << "handle " << kv.first;
    }
    // R12 keeps fewer kinds of entity; the later releases keep them all.
    EXPECT_GT(compared, i < 2 ? 60 : 150);
  }
  // ASCII and binary forms of a release are the same drawing (compared in drawing order: the
  // R12 binary file leaves some handles out, which are then the kit's own).
  for (auto pair : {std::make_pair(0, 1), std::make_pair(3, 4), std::make_pair(7, 8)}) {
    auto a = dxffacts::layoutFacts(services.readFile(OdString((dir / names[pair.first]).string().c_str())));
    auto b = dxffacts::layoutFacts(services.readFile(OdString((dir / names[pair.second]).string().c_str())));
    EXPECT_EQ(a, b) << names[pair.first] << " / " << names[pair.second];
  }
}
