/*
 * Loads one drawing from a DWG file and one from a DXF file, named by the DWG and DXF environment
 * variables, and prints the objects whose DXF groups differ. Each database is dumped to a map from
 * handle to group strings, made by a filer that records groups in memory, and the two maps are
 * then compared handle by handle. Differences are printed, not asserted, and the test is skipped
 * when either variable is missing.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "DbBlockTableRecord.h"
#include "DwgReader.h"
#include "DxfReader.h"
#include "ExHostAppServices.h"
#include "OdCharMapper.h"
namespace {
class Cap : public OdDbDxfOutFiler {
 public:
  explicit Cap(OdDbDatabase* db) : OdDbDxfOutFiler(db, OdDb::vAC32, 16) {}
  std::vector<std::string> g;
 protected:
  void putText(int c, const char* t, size_t n) override { g.push_back(std::to_string(c) + "=" + std::string(t, n)); }
  // Six significant digits, with tiny values and negative zero printed as 0, so rounding noise
  // seldom shows as a difference.
  void putDouble(int c, double d) override { char b[64]; snprintf(b, 64, "%d=%.6g", c, std::fabs(d) < 1e-9 ? 0.0 : d); g.push_back(b); }
  void putInt(int c, OdInt64 v) override { g.push_back(std::to_string(c) + "=" + std::to_string(v)); }
  // Only the length is recorded, so binary data of equal length compares equal.
  void putBinary(int c, const unsigned char*, size_t n) override { g.push_back(std::to_string(c) + "=bin" + std::to_string(n)); }
  void putHandle(int c, OdUInt64 h) override { char b[64]; snprintf(b, 64, "%d=h%llX", c, (unsigned long long)h); g.push_back(b); }
};
std::map<std::string, std::vector<std::string>> dump(OdDbDatabase* db) {
  std::map<std::string, std::vector<std::string>> out;
  for (const OdDbStub& s : db->records()) {
    if (!s.object) continue;
    Cap c(db);
    c.beginObject(s.object, s.object->dxfName());
    s.object->dxfOutFields(c);
    c.endObject();
    out[OdCharMapper::wideToUtf8(s.handle.ascii())] = c.g;
  }
  return out;
}
}
TEST(Dbg, Groups) {
  const char* dwgf = getenv("DWG");
  const char* dxff = getenv("DXF");
  if (!dwgf || !dxff) GTEST_SKIP();
  ExHostAppServices services;
  auto load = [&](const char* f, bool dwg) {
    std::ifstream in(f, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OdDbDatabasePtr db = services.createDatabase(false);
    if (dwg) OdDwgReader::read(db.get(), (const uint8_t*)b.data(), b.size());
    else OdDxfReader::read(db.get(), b.data(), b.size());
    return db;
  };
  OdDbDatabasePtr a = load(dwgf, true), b = load(dxff, false);
  auto x = dump(a.get()), y = dump(b.get());
  int shown = 0;
  // Walks the DXF side, so an object found only in the DWG is not reported.
  for (auto& e : y) {
    auto it = x.find(e.first);
    if (it == x.end()) { printf("missing %s %s\n", e.first.c_str(), e.second.size() ? e.second[0].c_str() : ""); continue; }
    if (it->second == e.second) continue;
    std::string name = e.second.size() > 0 ? e.second[0] : "";
    const char* only = getenv("ONLY");
    if (only && name.find(only) == std::string::npos) continue;
    // Differences past 60 are still counted but not printed.
    if (++shown > 60) continue;
    printf("== %s %s\n", e.first.c_str(), name.c_str());
    std::string da, db2;
    for (auto& s : it->second) da += s + " ";
    for (auto& s : e.second) db2 += s + " ";
    printf(" dwg: %s\n dxf: %s\n", da.c_str(), db2.c_str());
  }
  printf("shown %d\n", shown);
}
