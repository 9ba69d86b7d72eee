// Times kv2025 converting the benchmark drawing (written by dxf_gen) to SVG and measures its peak
// memory, then does the same for ezdxf's "draw" command, and compares both with the goals: at
// least 150 times faster than ezdxf and under 250 MB peak memory.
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

}  // namespace

// Runs the converter as a child program several times on one drawing in a work folder, keeps the
// shortest time and the highest peak, then runs ezdxf once on the same drawing for comparison. The
// exit code carries the outcome: 0 when no goal was missed, 2 when one was, 1 when the drawing or
// a conversion failed.
int main(int argc, char** argv) {
  int runs = 3;
  bool ezdxf = true;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    // An argument that is neither option is the run count; text that is not a number reads as 0
    // and is raised to 1.
    if (std::strcmp(argv[i], "--no-ezdxf") == 0) ezdxf = false;
    else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
    else runs = std::max(1, std::atoi(argv[i]));
  }
  const std::string folder = kvbench::WorkFolder(keep);
  if (folder.empty()) return 1;
  const std::string drawing = folder + "/bench.dxf";
  // A drawing already in the folder is reused, so dxf_gen runs only when it is missing.
  if (!std::filesystem::exists(drawing) && !Run({KV_DXF_GEN, drawing}, folder, "gen.log").ok) {
    std::fprintf(stderr, "could not write the benchmark drawing\n");
    return 1;
  }
  std::printf("drawing: %s (%.1f MB, 100,000 lines, 20,000 circles, 20,000 polylines)\n", drawing.c_str(),
              std::filesystem::file_size(drawing) / 1e6);

  Measure best;
  for (int i = 0; i < runs; ++i) {
    Measure m = Run({KV_PROGRAM, "bench.dxf", "bench.svg", "-F=SVG", "-QUIET"}, folder, "kv2025.log");
    if (!m.ok) {
      std::fprintf(stderr, "kv2025 failed, see %s/kv2025.log\n", folder.c_str());
      return 1;
    }
    std::printf("kv2025 run %d: %.3f s, peak %.1f MB\n", i + 1, m.seconds, m.peakMb);
    // best.ok is false until the first run is stored, so that run's time is taken whatever best
    // held. Time and peak may come from different runs: 1.2 s with 200 MB, then 1.0 s with 210 MB,
    // gives 1.0 s and 210 MB.
    if (!best.ok || m.seconds < best.seconds) best.seconds = m.seconds;
    best.peakMb = std::max(best.peakMb, m.peakMb);
    best.ok = true;
  }
  std::printf("kv2025: best %.3f s, peak %.1f MB, SVG %.1f MB\n", best.seconds, best.peakMb,
              std::filesystem::file_size(folder + "/bench.svg") / 1e6);
  const bool memoryGoal = best.peakMb < 250;
  std::printf("goal peak memory under 250 MB: %s\n", memoryGoal ? "met" : "MISSED");

  // Stays true when ezdxf is switched off or fails, so the exit code then rests on the memory goal
  // alone.
  bool speedGoal = true;
  if (ezdxf) {
    Measure ez = Run({"/usr/bin/python3", "-m", "ezdxf", "draw", "bench.dxf", "-o", "ezdxf.svg"}, folder, "ezdxf.log");
    if (!ez.ok) {
      std::printf("ezdxf draw failed, see %s/ezdxf.log\n", folder.c_str());
    } else {
      // For example, 300 s against 2 s gives 150, which just meets the goal.
      const double ratio = ez.seconds / best.seconds;
      speedGoal = ratio >= 150;
      std::printf("ezdxf draw: %.1f s, peak %.1f MB\n", ez.seconds, ez.peakMb);
      std::printf("kv2025 is %.0f times faster than ezdxf (goal 150): %s\n", ratio, speedGoal ? "met" : "MISSED");
    }
  }
  if (keep.empty()) std::filesystem::remove_all(folder);
  return memoryGoal && speedGoal ? 0 : 2;
}
