// Every sample drawing read, written (in its own release and as AC1032) and read again, by the
// kit and by ezdxf, holds the same entities per layout with the same handles, layers, colours,
// geometry and texts, and the same objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/kit_dxf/DxfFacts.h"
#include "kit/dxf/DxfReader.h"
#include "kit/dxf/DxfWriter.h"
#include "kit/dxf/ExHostAppServices.h"

namespace fs = std::filesystem;
using dxffacts::haveEzdxf;
using dxffacts::sampleFiles;

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

std::string colour(const OdDbEntity* e) {
  OdCmColor c = e->color();
  std::string s = std::to_string(c.colorIndex());
  if (c.isByColor()) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "#%02X%02X%02X", c.red(), c.green(), c.blue());
    s += buf;
  }
  return s;
}

// layout -> "handle layer colour TYPE facts" of every entity in drawing order.
std::map<std::string, std::vector<std::string>> kitEntities(OdDbDatabase* db) {
  std::map<std::string, std::vector<std::string>> out;
  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdDbLayoutPtr layout = it->getObject();
    OdDbBlockTableRecordPtr btr = layout->getBlockTableRecordId().safeOpenObject();
    auto& list = out[utf8(layout->getLayoutName())];
    for (OdDbObjectIteratorPtr e = btr->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr ent = e->entity();
      list.push_back(utf8(ent->handle().ascii()) + "\t" + utf8(ent->layer()) + "\t" + colour(ent) + "\t" +
                     utf8(ent->isA()->dxfName()) + "\t" + dxffacts::facts(ent));
    }
  }
  return out;
}

// The objects that are no entities, tables or records, by DXF name.
std::map<std::string, int> kitObjects(OdDbDatabase* db) {
  std::map<std::string, int> out;
  for (const OdDbStub& s : db->records()) {
    if (!s.object || (s.flags & OdDbStub::kErased)) continue;
    if (s.object->isKindOf(OdDbEntity::desc()) || s.object->isKindOf(OdDbSymbolTable::desc()) ||
        s.object->isKindOf(OdDbSymbolTableRecord::desc()))
      continue;
    ++out[utf8(s.object->dxfName())];
  }
  return out;
}

struct EzdxfView {
  std::string error;
  int auditErrors = 0, auditFixes = 0;
  std::map<std::string, std::vector<std::string>> entities;  // layout -> lines
  std::map<std::string, std::string> objects;               // type -> count
};

// ezdxf's view of every file, in one run.
std::map<std::string, EzdxfView> ezdxfViews(const std::vector<fs::path>& files) {
  std::map<std::string, EzdxfView> views;
  std::string cmd = "/usr/bin/python3 '" KV_EZDXF_ROUNDTRIP "'";
  for (const auto& f : files) cmd += " '" + f.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return views;
  std::string line;
  char buf[65536];
  while (std::fgets(buf, sizeof(buf), p)) {
    line += buf;
    if (line.empty() || line.back() != '\n') continue;
    line.pop_back();
    std::vector<std::string> cols;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      cols.push_back(line.substr(start, tab - start));
    cols.push_back(line.substr(start));
    line.clear();
    if (cols.size() < 3) continue;
    EzdxfView& v = views[cols[0]];
    if (cols[1] == "error") v.error = cols[2];
    else if (cols[1] == "O" && cols.size() == 4) v.objects[cols[2]] = cols[3];
    else if (cols[1] == "A" && cols.size() == 4) {
      v.auditErrors = std::stoi(cols[2]);
      v.auditFixes = std::stoi(cols[3]);
    }
    else if (cols[1] == "E" && cols.size() == 8) {
      // handle, type, layer, colour, facts
      v.entities[cols[2]].push_back(cols[3] + "\t" + cols[4] + "\t" + cols[5] + "\t" + cols[6] + "\t" + cols[7]);
    }
  }
  pclose(p);
  return views;
}

// The entity lines without their handles, and the handles alone.
std::map<std::string, std::vector<std::string>> withoutHandles(std::map<std::string, std::vector<std::string>> m) {
  for (auto& kv : m)
    for (std::string& l : kv.second) l = l.substr(l.find('\t') + 1);
  return m;
}

// (Layouts without entities left out: ezdxf's lines do not show them.)
std::map<std::string, std::vector<std::string>> handlesOnly(const std::map<std::string, std::vector<std::string>>& m) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& kv : m)
    for (const std::string& l : kv.second) out[kv.first].push_back(l.substr(0, l.find('\t')));
  return out;
}

void expectSameLayouts(const std::map<std::string, std::vector<std::string>>& want,
                       const std::map<std::string, std::vector<std::string>>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (const auto& layout : want) {
    SCOPED_TRACE("layout " + layout.first);
    auto it = got.find(layout.first);
    ASSERT_TRUE(it != got.end());
    ASSERT_EQ(layout.second.size(), it->second.size());
    int mismatches = 0;
    for (size_t i = 0; i < layout.second.size(); ++i)
      if (layout.second[i] != it->second[i] && ++mismatches <= 5)
        ADD_FAILURE() << "entity " << i << "\n  before: " << layout.second[i] << "\n  after:  " << it->second[i];
    EXPECT_EQ(mismatches, 0);
  }
}

fs::path outputFolder() {
  fs::path dir = fs::path(KV_BINARY_DIR) / "kit_dxf_roundtrip";
  fs::create_directories(dir);
  return dir;
}

}  // namespace

TEST(DxfRoundTrip, EverySampleWrittenInItsReleaseAndAsAC1032ReadsTheSame) {
  std::vector<fs::path> files = sampleFiles();
  KV_REQUIRE_FILE(files.front().string());
  bool ezdxf = haveEzdxf();
  OdStaticRxObject<ExHostAppServices> services;
  fs::path out = outputFolder();

  struct Written {
    fs::path original, copy;
    bool sameRelease;
    std::map<std::string, std::vector<std::string>> handles;  // as the kit read the original
  };
  std::vector<Written> written;
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    OdDbDatabasePtr db = services.readFile(OdString(f.string().c_str()));
    auto before = kitEntities(db);
    auto objectsBefore = kitObjects(db);
    // The format read: binary files are written binary.
    bool binary = false;
    if (FILE* in = std::fopen(f.string().c_str(), "rb")) {
      char head[22] = {0};
      binary = std::fread(head, 1, sizeof(head), in) == sizeof(head) && OdDxfReader::isBinaryDxf(head, sizeof(head));
      std::fclose(in);
    }
    OdDb::DwgVersion original = db->originalFileVersion();
    for (bool same : {true, false}) {
      SCOPED_TRACE(same ? "same release" : "AC1032");
      fs::path copy = out / (f.stem().string() + (same ? ".same" : ".ac1032") + (binary && same ? ".bin" : "") + ".dxf");
      db->writeFile(OdString(copy.string().c_str()), (binary && same) ? OdDb::kDxb : OdDb::kDxf,
                    same ? original : OdDb::vAC32, false, 16);
      OdDbDatabasePtr again = services.readFile(OdString(copy.string().c_str()));
      EXPECT_EQ(again->originalFileVersion(), same ? OdDxfWriter::writtenVersion(original) : OdDb::vAC32);
      expectSameLayouts(before, kitEntities(again));
      // Objects the kit does not know are kept (a drawing of R12 gains the objects every later
      // release has).
      if (original > OdDb::vAC12) {
        EXPECT_EQ(objectsBefore, kitObjects(again));
      }
      written.push_back({f, copy, same, handlesOnly(before)});
    }
  }
  KV_REQUIRE_TOOL(ezdxf, "python3-ezdxf");
  std::vector<fs::path> all = files;
  for (const Written& w : written) all.push_back(w.copy);
  auto views = ezdxfViews(all);
  for (const Written& w : written) {
    SCOPED_TRACE(w.copy.filename().string());
    const EzdxfView& a = views[w.original.filename().string()];
    const EzdxfView& b = views[w.copy.filename().string()];
    ASSERT_TRUE(a.error.empty()) << a.error;
    ASSERT_TRUE(b.error.empty()) << b.error;
    ASSERT_FALSE(b.entities.empty());
    // Everything ezdxf sees is as it was; the handles are those the kit read (ezdxf makes up
    // its own for entities whose file gives none, or gives them where it does not look).
    expectSameLayouts(withoutHandles(a.entities), withoutHandles(b.entities));
    expectSameLayouts(w.handles, handlesOnly(b.entities));
    // ezdxf's audit finds no more to complain about than in the original.
    EXPECT_LE(b.auditErrors, a.auditErrors);
    EXPECT_LE(b.auditFixes, a.auditFixes);
    OdStaticRxObject<ExHostAppServices> services2;
    OdDbDatabasePtr db = services2.readFile(OdString(w.original.string().c_str()));
    if (db->originalFileVersion() > OdDb::vAC12) {
      EXPECT_EQ(a.objects, b.objects);
    }
  }
}

TEST(DxfRoundTrip, A2018DrawingWrittenAsR12KeepsWhatR12Holds) {
  // R12 has no light-weight polylines (written as POLYLINEs), no objects and fewer entity kinds
  // (the others are left out); what it can hold comes back, in ASCII and in binary.
  fs::path src = fs::path(KV_SAMPLES_DIR) / "dxf" / "acadsharp_sample_AC1032_ascii.dxf";
  KV_REQUIRE_FILE(src.string());
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = services.readFile(OdString(src.string().c_str()));
  auto before = kitEntities(db);
  const std::set<std::string> r12 = {"LINE", "POINT", "CIRCLE", "ARC", "SOLID", "TRACE", "TEXT", "SHAPE", "INSERT",
                                     "POLYLINE", "3DFACE", "VIEWPORT", "DIMENSION"};
  size_t modelCount = 0;
  for (const std::string& l : before["Model"]) {
    std::string type = l.substr(0, l.rfind('\t'));
    type = type.substr(type.rfind('\t') + 1);
    if (r12.count(type) || type == "LWPOLYLINE") ++modelCount;
  }
  fs::path out = outputFolder();
  std::vector<fs::path> copies;
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "ASCII");
    fs::path copy = out / (std::string("sample_as_r12") + (binary ? ".bin" : "") + ".dxf");
    db->writeFile(OdString(copy.string().c_str()), binary ? OdDb::kDxb : OdDb::kDxf, OdDb::vAC12, false, 16);
    copies.push_back(copy);
    OdDbDatabasePtr again = services.readFile(OdString(copy.string().c_str()));
    EXPECT_EQ(again->originalFileVersion(), OdDb::vAC12);
    auto after = kitEntities(again);
    // R12 has one paper space: the drawing's current one, which comes back as "Layout1".
    OdDbBlockTableRecordPtr paper = db->getPaperSpaceId().safeOpenObject();
    OdDbLayoutPtr paperLayout = paper->getLayoutId().safeOpenObject();
    before["Layout1"] = kitEntities(db)[utf8(paperLayout->getLayoutName())];
    for (const char* layout : {"Model", "Layout1"}) {
      SCOPED_TRACE(layout);
      std::vector<std::string> want;
      for (const std::string& l : before[layout]) {
        std::vector<std::string> cols;
        size_t start = 0;
        for (size_t tab; (tab = l.find('\t', start)) != std::string::npos; start = tab + 1) cols.push_back(l.substr(start, tab - start));
        cols.push_back(l.substr(start));
        // (R12 writes names in capitals; a light-weight polyline comes back as a POLYLINE.)
        if (cols[3] == "LWPOLYLINE") want.push_back(cols[0] + "\tPOLYLINE");
        else if (r12.count(cols[3])) want.push_back(cols[0] + "\t" + cols[3] + "\t" + cols[4]);
      }
      std::vector<std::string> got;
      for (const std::string& l : after[layout]) {
        std::vector<std::string> cols;
        size_t start = 0;
        for (size_t tab; (tab = l.find('\t', start)) != std::string::npos; start = tab + 1) cols.push_back(l.substr(start, tab - start));
        cols.push_back(l.substr(start));
        bool fromLw = std::find(want.begin(), want.end(), cols[0] + "\tPOLYLINE") != want.end();
        got.push_back(fromLw ? cols[0] + "\tPOLYLINE" : cols[0] + "\t" + cols[3] + "\t" + cols[4]);
      }
      EXPECT_EQ(want, got);
      EXPECT_GT(got.size(), std::string(layout) == "Model" ? 100u : 1u);
    }
  }
  KV_REQUIRE_TOOL(haveEzdxf(), "python3-ezdxf");
  auto views = ezdxfViews(copies);
  for (const fs::path& c : copies) {
    const EzdxfView& v = views[c.filename().string()];
    EXPECT_TRUE(v.error.empty()) << c.filename() << ": " << v.error;
    EXPECT_EQ(v.entities.count("Model") ? v.entities.at("Model").size() : 0, modelCount) << c.filename();
  }
}
