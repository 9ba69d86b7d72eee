// Writes a drawing read from a DXF file back as DXF (ASCII and binary, into memory) and reports
// the speed in MB of output per second (best of the runs).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "kit/dxf/DxfWriter.h"
#include "kit/dxf/ExHostAppServices.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dxf_write_bench <file.dxf> [runs]\n");
    return 2;
  }
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db;
  try {
    db = services.readFile(OdString(argv[1]));
  } catch (const OdError& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  for (bool binary : {false, true}) {
    double best = 1e300;
    size_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
      OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
      auto t0 = std::chrono::steady_clock::now();
      OdDxfWriter::write(db, out, db->originalFileVersion(), binary);
      auto t1 = std::chrono::steady_clock::now();
      best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
      bytes = out->data().size();
    }
    std::printf("%s: %.1f MB written in %.3f s: %.0f MB/s\n", binary ? "binary" : "ASCII", bytes / 1e6, best,
                bytes / 1e6 / best);
  }
  return 0;
}
