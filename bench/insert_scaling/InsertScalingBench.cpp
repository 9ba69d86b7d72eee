// Times kv2025 converting drawings of block references to SVG: the insert-scaling table (5,000,
// 10,000, 20,000 and 40,000 references with two attributes each), then the rich drawing and the
// plain 140,000-entity drawing (all written by dxf_gen). Each row gives the best wall time of the
// runs, the processor time of that run and the highest peak memory, and the table ends with the
// goals: 40,000 references within 1 s and the rich drawing within 2 s.
#include <algorithm>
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

struct Drawing {
  std::string name;     // file name without extension
  std::string label;    // first column of the table
  std::vector<std::string> generator;  // dxf_gen's options before the output name
  long references = 0;  // block references in the drawing (0: none)
};

// Writes the drawing when it is missing; false when dxf_gen failed.
bool Generate(const Drawing& d, const std::string& folder) {
  const std::string file = folder + "/" + d.name + ".dxf";
  if (std::filesystem::exists(file)) return true;
  std::vector<std::string> args{KV_DXF_GEN};
  args.insert(args.end(), d.generator.begin(), d.generator.end());
  args.push_back(file);
  return Run(args, folder, d.name + "-gen.log").ok;
}

// Best wall time of the runs, the processor time of that run, the highest peak.
bool Convert(const Drawing& d, const std::string& folder, int runs, Measure& best) {
  best = Measure();
  for (int i = 0; i < runs; ++i) {
    Measure m = Run({KV_PROGRAM, d.name + ".dxf", d.name + ".svg", "-F=SVG", "-QUIET"}, folder, d.name + ".log");
    if (!m.ok) {
      std::fprintf(stderr, "kv2025 failed on %s, see %s/%s.log\n", d.name.c_str(), folder.c_str(), d.name.c_str());
      return false;
    }
    if (!best.ok || m.seconds < best.seconds) {
      best.seconds = m.seconds;
      best.cpuSeconds = m.cpuSeconds;
    }
    best.peakMb = std::max(best.peakMb, m.peakMb);
    best.ok = true;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
    else runs = std::max(1, std::atoi(argv[i]));
  }
  const std::string folder = kvbench::WorkFolder(keep, "kvinserts");
  if (folder.empty()) return 1;

  std::vector<Drawing> drawings;
  for (long n : {5000L, 10000L, 20000L, 40000L})
    drawings.push_back({"inserts" + std::to_string(n), std::to_string(n) + " inserts", {"--inserts", std::to_string(n)}, n});
  drawings.push_back({"rich", "rich", {"--rich"}, 20000});
  drawings.push_back({"plain", "140k plain", {}, 0});

  std::printf("kv2025 DXF -> SVG, best wall of %d runs (processor time of that run), highest peak memory\n", runs);
  std::printf("| drawing | DXF MB | wall s | processor s | peak MB | wall us per reference |\n");
  std::printf("|---|---|---|---|---|---|\n");
  double inserts40k = -1, rich = -1;
  for (const Drawing& d : drawings) {
    if (!Generate(d, folder)) {
      std::fprintf(stderr, "could not write %s.dxf\n", d.name.c_str());
      return 1;
    }
    Measure m;
    if (!Convert(d, folder, runs, m)) return 1;
    char perReference[32] = "-";
    if (d.references > 0) std::snprintf(perReference, sizeof perReference, "%.1f", m.seconds * 1e6 / d.references);
    std::printf("| %s | %.1f | %.3f | %.3f | %.1f | %s |\n", d.label.c_str(),
                kvbench::FileMb(folder + "/" + d.name + ".dxf"), m.seconds, m.cpuSeconds, m.peakMb, perReference);
    std::fflush(stdout);
    if (d.name == "inserts40000") inserts40k = m.seconds;
    if (d.name == "rich") rich = m.seconds;
  }
  const bool insertGoal = inserts40k <= 1.0, richGoal = rich <= 2.0;
  std::printf("goal 40000 inserts with attributes within 1 s: %s\n", insertGoal ? "met" : "MISSED");
  std::printf("goal rich drawing within 2 s: %s\n", richGoal ? "met" : "MISSED");
  if (keep.empty()) std::filesystem::remove_all(folder);
  return insertGoal && richGoal ? 0 : 2;
}
