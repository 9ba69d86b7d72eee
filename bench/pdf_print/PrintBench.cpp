// Times kv2025 printing the benchmark drawing (written by dxf_gen) to PDF through the PDF printer
// path and measures its peak memory and the file's size, then does the same for LibreCAD's
// headless "dxf2pdf" (Qt's offscreen platform) when LibreCAD is installed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ProgramRun.h"

namespace {

using kvbench::Measure;
using kvbench::Run;
using kvbench::FileMb;

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  bool librecad = ::access("/usr/bin/librecad", X_OK) == 0;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-librecad") == 0) librecad = false;
    else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
    else runs = std::max(1, std::atoi(argv[i]));
  }
  const std::string folder = kvbench::WorkFolder(keep);
  if (folder.empty()) return 1;
  const std::string drawing = folder + "/bench.dxf";
  if (!std::filesystem::exists(drawing) && !Run({KV_DXF_GEN, drawing}, folder, "gen.log").ok) {
    std::fprintf(stderr, "could not write the benchmark drawing\n");
    return 1;
  }
  std::printf("drawing: %s (%.1f MB, 100,000 lines, 20,000 circles, 20,000 polylines)\n", drawing.c_str(),
              FileMb(drawing));

  Measure best;
  for (int i = 0; i < runs; ++i) {
    Measure m = Run({KV_PROGRAM, "bench.dxf", "bench.pdf", "-F=PDF", "-QUIET"}, folder, "kv2025.log");
    if (!m.ok) {
      std::fprintf(stderr, "kv2025 failed, see %s/kv2025.log\n", folder.c_str());
      return 1;
    }
    std::printf("kv2025 run %d: %.3f s, peak %.1f MB\n", i + 1, m.seconds, m.peakMb);
    if (!best.ok || m.seconds < best.seconds) best.seconds = m.seconds;
    best.peakMb = std::max(best.peakMb, m.peakMb);
    best.ok = true;
  }
  std::printf("kv2025: best %.3f s, peak %.1f MB, PDF %.1f MB\n", best.seconds, best.peakMb,
              FileMb(folder + "/bench.pdf"));

  if (librecad) {
    // dxf2pdf names its PDF after the drawing, in the drawing's folder: it works on a link to the
    // drawing in a folder of its own.
    const std::string own = folder + "/librecad";
    std::filesystem::create_directories(own);
    std::error_code ec;
    std::filesystem::remove(own + "/bench.dxf", ec);
    std::filesystem::create_hard_link(drawing, own + "/bench.dxf", ec);
    if (ec) std::filesystem::copy_file(drawing, own + "/bench.dxf", ec);
    Measure lc = Run({"/usr/bin/librecad", "dxf2pdf", "-a", "bench.dxf"}, own, "librecad.log",
                     {"QT_QPA_PLATFORM=offscreen"});
    if (!lc.ok || FileMb(own + "/bench.pdf") == 0) {
      std::printf("librecad dxf2pdf failed, see %s/librecad.log\n", own.c_str());
    } else {
      std::printf("librecad dxf2pdf: %.1f s, peak %.1f MB, PDF %.1f MB\n", lc.seconds, lc.peakMb,
                  FileMb(own + "/bench.pdf"));
      std::printf("kv2025 is %.1f times as fast as librecad dxf2pdf\n", lc.seconds / best.seconds);
    }
  }
  if (keep.empty()) std::filesystem::remove_all(folder);
  return 0;
}
