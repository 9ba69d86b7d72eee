// Loads a DWG (or DXF) file and reports the speed (MB/s and entities/s, best of the runs) and
// the peak memory the load took (growth of the process's peak resident size over what it held
// before, and its ratio to the file size), and the memory the loaded database holds (heap in use
// while it lives, per entity). Entities are those of every block, layouts included.
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/dwg/DwgWriter.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdStreamBuf.h"

namespace {

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:").
long statusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
  return 0;
}

// The peak resident size of this program. (Not getrusage's ru_maxrss: that keeps the peak of the
// process that started the program, inherited through fork and exec, so a larger parent made
// the load's peak look larger.)
long peakKb() { return statusKb("VmHWM:"); }

// Bytes of heap in use (what a loaded database holds, without the allocator's free lists):
// small blocks and the large ones the allocator maps apart.
size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

long currentKb() { return statusKb("VmRSS:"); }

// The processor time the process has used (less disturbed by other work on the machine than
// the time on the clock).
double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

size_t entityCount(OdDbDatabase* db) {
  size_t n = 0;
  OdDbSymbolTablePtr blocks = db->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
    OdDbBlockTableRecordPtr btr = it->getRecordId().safeOpenObject();
    n += btr->entityIds().size();
  }
  return n;
}

// Writes a drawing (read from DXF or DWG) as an AC1024 DWG file: how the benchmark gets a large
// DWG drawing from the generated DXF one.
int writeAsDwg(ExHostAppServices& services, const char* in, const char* out) {
  try {
    OdDbDatabasePtr db = services.readFile(OdString(in));
    OdSmartPtr<OdMemoryStream> stream = OdMemoryStream::createObject({});
    OdDwgWriter::write(db.get(), stream.get(), OdDb::vAC24);
    const std::vector<char>& bytes = stream->data();
    std::ofstream f(out, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
      std::fprintf(stderr, "error: cannot write %s\n", out);
      return 1;
    }
  } catch (const OdError& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::string(argv[1]) == "--write-dwg" && argc != 4)) {
    std::fprintf(stderr, "usage: dwg_load_bench <file.dwg|file.dxf> [runs]\n"
                         "       dwg_load_bench --write-dwg <in.dxf|in.dwg> <out.dwg>\n");
    return 2;
  }
  if (std::string(argv[1]) == "--write-dwg") {
    OdStaticRxObject<ExHostAppServices> services;
    return writeAsDwg(services, argv[2], argv[3]);
  }
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  OdStaticRxObject<ExHostAppServices> services;
  OdString name(argv[1]);
  long before = currentKb();
  double best = 1e300, bestCpu = 1e300;
  size_t bytes = 0, entities = 0;
  long peakGrowth = 0;
  size_t heapBefore = heapInUse(), held = 0;
  for (int i = 0; i < runs; ++i) {
    try {
      auto t0 = std::chrono::steady_clock::now();
      double c0 = cpuSeconds();
      // Reading the file is part of the load.
      OdDbDatabasePtr db = services.readFile(name);
      double c1 = cpuSeconds();
      auto t1 = std::chrono::steady_clock::now();
      best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
      bestCpu = std::min(bestCpu, c1 - c0);
      if (i == 0) {
        peakGrowth = peakKb() - before;
        held = heapInUse() - heapBefore;
        entities = entityCount(db.get());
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
  std::printf("%s: %.2f MB, %zu entities\n", argv[1], mb, entities);
  std::printf("load: %.2f ms best of %d, %.1f MB/s, %.0f entities/s\n", best * 1e3, runs, mb / best, entities / best);
  std::printf("processor time: %.2f ms best of %d, %.1f MB/s, %.0f entities/s\n", bestCpu * 1e3, runs, mb / bestCpu,
              entities / bestCpu);
  std::printf("peak memory of the load: %.1f MB (%.2f x the file size)\n", peakGrowth / 1024.0,
              peakGrowth * 1024.0 / bytes);
  std::printf("held by the database: %.1f MB (%.0f bytes per entity)\n", held / 1e6,
              entities ? double(held) / entities : 0.0);
  return 0;
}
