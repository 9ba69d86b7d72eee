// Loads a DXF file and reports the speed (MB/s, best of the runs) and the peak memory the load
// took (growth of the process's peak resident size over what it held before, and its ratio to
// the file size).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/dxf/DxfReader.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"

namespace {

long peakKb() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

long currentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dxf_load_bench <file.dxf> [runs]\n");
    return 2;
  }
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  OdStaticRxObject<ExHostAppServices> services;
  OdString name(argv[1]);
  long before = currentKb();
  double best = 1e300;
  size_t bytes = 0, entities = 0;
  long peakGrowth = 0;
  for (int i = 0; i < runs; ++i) {
    try {
      auto t0 = std::chrono::steady_clock::now();
      // Reading the file is part of the load.
      OdDbDatabasePtr db = services.readFile(name);
      auto t1 = std::chrono::steady_clock::now();
      best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
      if (i == 0) {
        peakGrowth = peakKb() - before;
        OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
        entities = ms->entityIds().size();
      }
    } catch (const OdError& e) {
      std::fprintf(stderr, "error: %s\n", e.what());
      return 1;
    }
  }
  {
    std::ifstream f(argv[1], std::ios::binary | std::ios::ate);
    bytes = static_cast<size_t>(f.tellg());
  }
  double mb = bytes / 1e6;
  std::printf("%s: %.2f MB, %zu model-space entities\n", argv[1], mb, entities);
  std::printf("load: %.1f ms best of %d, %.0f MB/s\n", best * 1e3, runs, mb / best);
  std::printf("peak memory of the load: %.1f MB (%.2f x the file size)\n", peakGrowth / 1024.0,
              peakGrowth * 1024.0 / bytes);
  return 0;
}
