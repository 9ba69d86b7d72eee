// The DWG reader against an independent one: LibreDWG's WebAssembly build (the npm package
// @mlightcad/libredwg-web, installed under tests/tools by scripts/setup.sh) lists the same
// entity types with the same counts and the same number of layers for every sample DWG file.
//
// Where that reader is known to see less, the test says so by name instead of hiding it: it
// converts no polyface or polygon meshes, subdivision meshes, regions or PDF underlays, and in
// the R2004 sample (its error code 68) no entities of the classes section at all (wipeouts,
// tables, multileaders, images). Each file is read in a process of its own: one module that
// reads several files fails in its converter after the first ones (the samples' MANIFEST
// records it crashing in its table converter on the R14 and R2000 samples; read alone, they
// convert, with its non-critical error code 64).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/dwg/DwgReader.h"
#include "kit/dwg/DwgWriter.h"
#include "kit/dxf/DxfReader.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::string ToolsDir() { return std::string(KV_TEST_DATA_DIR) + "/../tools"; }

bool HaveOracle() {
  return kvtest::HaveProgram("node") &&
         fs::exists(ToolsDir() + "/node_modules/@mlightcad/libredwg-web/package.json");
}

std::string Run(std::vector<std::string> args) {
  int ends[2];
  if (::pipe(ends) != 0) return std::string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(ends[0], buffer, sizeof(buffer))) > 0) out.append(buffer, static_cast<size_t>(n));
  ::close(ends[0]);
  if (spawned == 0) ::waitpid(pid, nullptr, 0);
  return out;
}

struct Census {
  bool ok = false;
  std::string error;
  std::map<std::string, int> entities;
  int layers = 0;
};

// The oracle's one line of JSON: {"ok":true,"entities":{"LINE":26,...},"layers":21}.
Census OracleCensus(const std::string& file) {
  Census c;
  const std::string line = Run({"node", ToolsDir() + "/dwg_census.mjs", file});
  c.ok = line.find("\"ok\":true") != std::string::npos;
  if (!c.ok) {
    c.error = line.empty() ? "no output" : line;
    return c;
  }
  const size_t from = line.find("\"entities\":{"), to = line.find('}', from);
  const std::string entities = line.substr(from, to - from);
  const std::regex pair("\"([A-Z0-9_]+)\":([0-9]+)");
  for (std::sregex_iterator it(entities.begin(), entities.end(), pair), end; it != end; ++it)
    c.entities[(*it)[1]] = std::stoi((*it)[2]);
  std::smatch layers;
  if (std::regex_search(line, layers, std::regex("\"layers\":([0-9]+)"))) c.layers = std::stoi(layers[1]);
  return c;
}

// The oracle's name of an entity kind.
std::string OracleName(const OdDbEntity* e) {
  if (OdDb2dPolyline::cast(e).get()) return "POLYLINE2D";
  if (OdDb3dPolyline::cast(e).get()) return "POLYLINE3D";
  if (OdDbPolyFaceMesh::cast(e).get()) return "POLYLINE_PFACE";
  if (OdDbPolygonMesh::cast(e).get()) return "POLYLINE_MESH";
  if (OdDbMInsertBlock::cast(e).get()) return "MINSERT";
  return OdCharMapper::wideToUtf8(e->isA()->dxfName());
}

// The same census from the database: the entities of every layout (with the attributes of
// their block references) and the layers.
Census ReaderCensus(const std::string& file) {
  Census c;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ExHostAppServices services;
  OdDbDatabasePtr db = services.createDatabase(false);
  OdDwgReader::read(db.get(), bytes.data(), bytes.size());
  c.ok = true;
  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdDbLayoutPtr layout = it->getObject();
    OdDbBlockTableRecordPtr btr = layout->getBlockTableRecordId().safeOpenObject();
    for (OdDbObjectIteratorPtr e = btr->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr ent = e->entity();
      ++c.entities[OracleName(ent.get())];
      if (OdDbBlockReferencePtr ref = OdDbBlockReference::cast(ent.get()))
        for (OdDbObjectIteratorPtr a = ref->attributeIterator(); !a->done(); a->step())
          ++c.entities[OdDbMInsertBlock::cast(ent.get()).get() ? "MINSERT_ATTRIB" : "ATTRIB"];
    }
  }
  OdDbSymbolTablePtr layers = db->getLayerTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) ++c.layers;
  return c;
}

// What the oracle does not convert, for every file and for some.
// (It converts no MINSERT, and so none of a MINSERT's attributes.)
const std::set<std::string> kNeverConverted = {"POLYLINE_PFACE", "POLYLINE_MESH", "MESH",    "REGION",        "PDFUNDERLAY",
                                               "DWFUNDERLAY",    "DGNUNDERLAY",   "HELIX",   "MINSERT",       "MINSERT_ATTRIB"};
const std::map<std::string, std::set<std::string>> kNotConvertedIn = {
    {"acadsharp_sample_AC1018.dwg", {"WIPEOUT", "ACAD_TABLE", "MULTILEADER", "IMAGE"}},
};

class DwgOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(DwgOracle, ListsTheSameEntities) {
  KV_REQUIRE_FILE(GetParam());
  KV_REQUIRE_TOOL(HaveOracle(), "node with tests/tools/node_modules (scripts/setup.sh runs npm ci there)");
  const std::string name = fs::path(GetParam()).filename().string();
  const Census oracle = OracleCensus(GetParam());
  ASSERT_TRUE(oracle.ok) << name << ": the oracle failed: " << oracle.error;
  const Census ours = ReaderCensus(GetParam());
  std::set<std::string> blind = kNeverConverted;
  if (auto it = kNotConvertedIn.find(name); it != kNotConvertedIn.end()) blind.insert(it->second.begin(), it->second.end());

  for (const auto& [type, n] : oracle.entities) {
    auto it = ours.entities.find(type);
    EXPECT_EQ(it == ours.entities.end() ? 0 : it->second, n) << name << ": " << type;
  }
  for (const auto& [type, n] : ours.entities) {
    if (oracle.entities.count(type)) continue;
    EXPECT_TRUE(blind.count(type)) << name << ": " << n << " " << type << " the oracle does not list";
  }
  // What the oracle is said to miss, it misses: a newer oracle that sees more shows here.
  for (const std::string& type : blind) EXPECT_EQ(oracle.entities.count(type), 0u) << name << ": " << type;
  EXPECT_EQ(ours.layers, oracle.layers) << name;
}

INSTANTIATE_TEST_SUITE_P(Samples, DwgOracle, ::testing::ValuesIn(kvtest::SampleFiles("dwg", ".dwg")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The files the writer makes: the oracle reads each one and lists what our reader lists.
class DwgOracleWritten : public ::testing::TestWithParam<std::string> {};

TEST_P(DwgOracleWritten, ReadsOurFilesAsWeDo) {
  KV_REQUIRE_FILE(GetParam());
  KV_REQUIRE_TOOL(HaveOracle(), "node with tests/tools/node_modules (scripts/setup.sh runs npm ci there)");
  const fs::path source(GetParam());
  ExHostAppServices services;
  OdDbDatabasePtr db = services.createDatabase(false);
  {
    std::ifstream in(GetParam(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (source.extension() == ".dwg")
      OdDwgReader::read(db.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    else
      OdDxfReader::read(db.get(), bytes.data(), bytes.size());
  }
  const fs::path dir = fs::path(KV_BINARY_DIR) / "kit_dwg_oracle_written";
  fs::create_directories(dir);
  for (OdDb::DwgVersion version : {OdDb::vAC24, OdDb::vAC27, OdDb::vAC32}) {
    const fs::path file = dir / (source.stem().string() + "_" + std::to_string(int(version)) + ".dwg");
    db->writeFile(OdString(file.string().c_str()), OdDb::kDwg, version);
    const Census oracle = OracleCensus(file.string());
    ASSERT_TRUE(oracle.ok) << file << ": the oracle failed: " << oracle.error;
    const Census ours = ReaderCensus(file.string());
    for (const auto& [type, n] : oracle.entities) {
      auto it = ours.entities.find(type);
      EXPECT_EQ(it == ours.entities.end() ? 0 : it->second, n) << file << ": " << type;
    }
    for (const auto& [type, n] : ours.entities)
      if (!oracle.entities.count(type)) EXPECT_TRUE(kNeverConverted.count(type)) << file << ": " << n << " " << type;
    EXPECT_EQ(ours.layers, oracle.layers) << file;
  }
}

std::vector<std::string> WrittenSources() {
  std::vector<std::string> out = kvtest::SampleFiles("dwg", ".dwg");
  for (const std::string& f : kvtest::SampleFiles("dxf", ".dxf")) out.push_back(f);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Samples, DwgOracleWritten, ::testing::ValuesIn(WrittenSources()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).filename().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
