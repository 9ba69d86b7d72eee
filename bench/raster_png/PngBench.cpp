// Times kv2025 rendering the benchmark drawing (written by dxf_gen) to a PNG of 4000 pixels a side
// (model space, zoomed to the extents) and measures its peak memory, the picture's size as the
// PNG header gives it and the file's size; the SVG road on the same drawing is timed beside it.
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
#include <fstream>
#include <string>
#include <vector>

#include "bench/ProgramRun.h"

namespace {

using kvbench::Measure;
using kvbench::Run;
using kvbench::FileMb;

// The width and height in a PNG's header (the IHDR chunk right after the signature); 0 x 0 when
// the file is no PNG.
std::pair<unsigned, unsigned> PngSize(const std::string& path) {
  unsigned char head[24] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head + 1, "PNG", 3) != 0 ||
      std::memcmp(head + 12, "IHDR", 4) != 0)
    return {0, 0};
  auto big = [&](int at) { return unsigned(head[at]) << 24 | unsigned(head[at + 1]) << 16 | unsigned(head[at + 2]) << 8 | head[at + 3]; };
  return {big(16), big(20)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The best time and the highest peak of a few runs of one command, and the median time and peak
// (printed); false when a run fails.
bool Repeat(const std::vector<std::string>& args, int runs, const std::string& folder, const std::string& label,
            Measure& best) {
  std::vector<double> seconds, peaks;
  for (int i = 0; i < runs; ++i) {
    const Measure m = Run(args, folder, label + ".log");
    if (!m.ok) {
      std::fprintf(stderr, "%s failed, see %s/%s.log\n", label.c_str(), folder.c_str(), label.c_str());
      return false;
    }
    std::printf("%s run %d: %.3f s, peak %.1f MB\n", label.c_str(), i + 1, m.seconds, m.peakMb);
    if (!best.ok || m.seconds < best.seconds) best.seconds = m.seconds;
    best.peakMb = std::max(best.peakMb, m.peakMb);
    best.ok = true;
    seconds.push_back(m.seconds);
    peaks.push_back(m.peakMb);
  }
  std::printf("%s median of %d: %.3f s, peak %.1f MB\n", label.c_str(), runs, Median(seconds), Median(peaks));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  int pixels = 4000;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
    else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) pixels = std::max(1, std::atoi(argv[++i]));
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

  Measure png;
  if (!Repeat({KV_PROGRAM, "bench.dxf", "bench.png", "-F=PNG", "-MODEL", "-RSZ=" + std::to_string(pixels), "-QUIET"},
              runs, folder, "kv2025-png", png))
    return 1;
  const auto size = PngSize(folder + "/bench.png");
  std::printf("kv2025 PNG: best %.3f s, peak %.1f MB, picture %u x %u, file %.1f MB\n", png.seconds, png.peakMb,
              size.first, size.second, FileMb(folder + "/bench.png"));
  if (size.first == 0 || size.second == 0) {
    std::fprintf(stderr, "the PNG has no readable header\n");
    return 1;
  }

  Measure svg;
  if (!Repeat({KV_PROGRAM, "bench.dxf", "bench.svg", "-MODEL", "-QUIET"}, runs, folder, "kv2025-svg", svg)) return 1;
  std::printf("kv2025 SVG (same drawing): best %.3f s, peak %.1f MB, file %.1f MB\n", svg.seconds, svg.peakMb,
              FileMb(folder + "/bench.svg"));
  if (keep.empty()) std::filesystem::remove_all(folder);
  return 0;
}
