// Speed and peak memory of the drawing compare: a drawing against a copy of itself in which one
// model-space entity in a hundred is moved by (1, 1). The drawing is read twice (the second copy
// becomes the revision); the compare marks the first. Prints the read and compare times, what
// went where, and how much the process's peak resident size grew during the compare. With a
// second file name the revision is also written there as DXF, to time the program end to end
// (kv2025 base.dxf out.svg -COMPARE=moved.dxf).
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "app/KitSession.h"
#include "engine/compare/DrawingCompare.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/dxf/DxfWriter.h"
#include "kit/ge/GeMatrix.h"
#include "kit/kernel/OdError.h"
#include "services/HostServices.h"

namespace {

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long CurrentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Moves every hundredth model-space entity; the number moved.
size_t MoveOneInAHundred(OdDbDatabase* db) {
  OdDbBlockTableRecordPtr space = db->getModelSpaceId().safeOpenObject();
  const OdGeMatrix3d shift = OdGeMatrix3d::translation(OdGeVector3d(1, 1, 0));
  size_t index = 0, moved = 0;
  for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step(), ++index) {
    if (index % 100 != 50) continue;
    OdDbEntityPtr entity = OdDbEntity::cast(it->objectId().safeOpenObject(OdDb::kForWrite).get());
    if (!entity.isNull() && entity->transformBy(shift) == eOk) ++moved;
  }
  return moved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: compare_bench <base.dxf> [moved.dxf]\n");
    return 2;
  }
  StartKit();
  try {
    const OdString name(argv[1]);
    auto t0 = std::chrono::steady_clock::now();
    OdDbDatabasePtr base = AppServices.readFile(name);
    OdDbDatabasePtr revision = AppServices.readFile(name);
    const double read = Seconds(t0);
    const size_t moved = MoveOneInAHundred(revision.get());
    if (argc > 2) {
      OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
      OdDxfWriter::write(revision, out, revision->originalFileVersion(), false);
      std::ofstream(argv[2], std::ios::binary).write(out->data().data(), static_cast<std::streamsize>(out->data().size()));
    }

    const long before = PeakKb(), residentBefore = CurrentKb();
    std::map<std::string, CompareResult> results;
    t0 = std::chrono::steady_clock::now();
    DrawingCompare compare(false, results);
    const int result = compare.CreateCompare(revision, base);
    const double compared = Seconds(t0);
    const long after = PeakKb(), residentAfter = CurrentKb();

    const CompareTally& t = compare.Tally();
    std::printf("read both copies: %.3f s; entities moved: %zu\n", read, moved);
    std::printf("compare: %.3f s (result %d)\n", compared, result);
    std::printf("unchanged %zu, deleted %zu, added %zu, changed %zu (records %zu), unsupported %zu\n",
                t.unchanged + t.unchangedLayerOff, t.deleted, t.added, t.changed, results.size(), t.unsupported);
    std::printf("peak memory of the process: %.1f MB (%.1f MB before the compare)\n", after / 1024.0, before / 1024.0);
    std::printf("resident memory: %.1f MB before the compare, %.1f MB after (+%.1f MB: the compare layers, "
                "the copies and the records)\n",
                residentBefore / 1024.0, residentAfter / 1024.0, (residentAfter - residentBefore) / 1024.0);
    base.release();
    revision.release();
  } catch (const OdError& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    StopKit();
    return 1;
  }
  StopKit();
  return 0;
}
