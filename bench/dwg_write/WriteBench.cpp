// Writes a drawing as DWG and reads the file back, reporting the speed of both (MB of the DWG
// file per second, best of the runs) and the peak memory each took (growth of the process's
// peak resident size over what it held before).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kit/dwg/DwgReader.h"
#include "kit/dwg/DwgWriter.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdStreamBuf.h"

namespace {

// In kilobytes on Linux, so callers divide by 1024 for MB. This is a high-water mark that does not
// fall when memory is freed: a step that stays below an earlier peak shows a growth of 0.
long peakKb() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dwg_write_bench <file.dxf|file.dwg> [runs]\n");
    return 2;
  }
  // atoi yields 0 for text that is not a number; max turns that, or a negative count, into one
  // run.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  OdStaticRxObject<ExHostAppServices> services;
  try {
    OdDbDatabasePtr db = services.readFile(OdString(argv[1]));
    std::printf("%s (peak %.1f MB after reading it)\n", argv[1], peakKb() / 1024.0);
    // The second version starts from the peak the first one left, so its growth figures show only
    // what it needs beyond that.
    for (OdDb::DwgVersion version : {OdDb::vAC32, OdDb::vAC24}) {
      double bestWrite = 1e300, bestRead = 1e300;
      std::vector<char> bytes;
      long writePeak = 0, readPeak = 0;
      OdDwgWriteStats stats;
      for (int i = 0; i < runs; ++i) {
        const long before = peakKb();
        auto t0 = std::chrono::steady_clock::now();
        OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
        // Only the first run fills the statistics, which are printed once per version.
        OdDwgWriter::write(db.get(), out.get(), version, false, i == 0 ? &stats : nullptr);
        auto t1 = std::chrono::steady_clock::now();
        bestWrite = std::min(bestWrite, seconds(t0, t1));
        // Memory is judged on the first run, since later ones mostly fit under the peak it
        // reached. The peak is read before the bytes are copied, which keeps the copy out of the
        // write's growth.
        if (i == 0) {
          writePeak = peakKb() - before;
          bytes = out->data();
        }
      }
      // Reads from the bytes kept in memory, so no disk time is included; making the empty
      // database is part of the timing.
      for (int i = 0; i < runs; ++i) {
        const long before = peakKb();
        auto t0 = std::chrono::steady_clock::now();
        OdDbDatabasePtr back = services.createDatabase(false);
        OdDwgReader::read(back.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        auto t1 = std::chrono::steady_clock::now();
        bestRead = std::min(bestRead, seconds(t0, t1));
        if (i == 0) readPeak = peakKb() - before;
      }
      const double mb = bytes.size() / 1e6;
      std::printf("%ls: %.2f MB of DWG, %zu objects written\n", OdDbDatabase::versionText(version).c_str(), mb,
                  stats.written);
      // A 5 MB file written in 0.1 s shows as 100.0 ms and 50.0 MB/s.
      std::printf("  write: %.1f ms best of %d, %.1f MB/s, peak memory growth %.1f MB\n", bestWrite * 1e3, runs,
                  mb / bestWrite, writePeak / 1024.0);
      std::printf("  read back: %.1f ms best of %d, %.1f MB/s, peak memory growth %.1f MB\n", bestRead * 1e3, runs,
                  mb / bestRead, readPeak / 1024.0);
    }
  } catch (const OdError& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  std::printf("process peak: %.1f MB (the drawing read from its file, the DWG files and their readings)\n",
              peakKb() / 1024.0);
  return 0;
}
