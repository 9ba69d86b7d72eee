// Times kv2025 writing one drawing as SVG and as SVGZ, turn about, and compares the medians: the
// SVGZ run (compressed on worker threads while the document is written) should take at most 1.1
// times the SVG run's wall time, and its file should be at most 5 % larger than one zlib stream of
// the same text at the default level.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ProgramRun.h"

namespace {

using kvbench::Measure;
using kvbench::Run;

// Sorts its own copy, so the caller's list keeps its order. An even count averages the two middle
// values: {4, 1, 3, 2} gives 2.5. The list must hold at least one value, which main ensures by
// keeping the run count at 1 or more.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The size of the text as one gzip stream at zlib's default level.
std::size_t OneStreamSize(const std::string& text) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer around the data, so
  // the wrapper's bytes count in the reference size too.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
  // deflateBound gives the largest size the compressed text can take, so the single deflate call
  // below can finish without a loop that supplies more output room.
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const bool ok = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  const std::size_t size = stream.total_out;
  deflateEnd(&stream);
  // A failure gives 0, which main takes as "no reference" and counts as a missed size goal.
  return ok ? size : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  std::string keep, named;
  for (int i = 1; i < argc; ++i) {
    // An option needs a value after it. Whatever is not taken as an option is read as the run
    // count, and text that is no number ends up as 1 run.
    if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
    else if (std::strcmp(argv[i], "--drawing") == 0 && i + 1 < argc) named = std::filesystem::absolute(argv[++i]).string();
    else runs = std::max(1, std::atoi(argv[i]));
  }
  const std::string folder = kvbench::WorkFolder(keep);
  if (folder.empty()) return 1;
  std::string drawing = folder + "/bench.dxf";
  if (!named.empty()) {
    // The drawing is copied into the work folder because kv2025 gets bare file names there, for
    // its input as well as its output.
    drawing = folder + "/" + std::filesystem::path(named).filename().string();
    std::filesystem::copy_file(named, drawing, std::filesystem::copy_options::overwrite_existing);
  } else if (!std::filesystem::exists(drawing) && !Run({KV_DXF_GEN, drawing}, folder, "gen.log").ok) {
    std::fprintf(stderr, "could not write the benchmark drawing\n");
    return 1;
  }
  const std::string input = std::filesystem::path(drawing).filename().string();
  std::printf("drawing: %s (%.1f MB)\n", drawing.c_str(), kvbench::FileMb(drawing));

  std::vector<double> svgWall, svgCpu, svgzWall, svgzCpu;
  // Runs one conversion and files its wall and processor time under the format used. A failed run
  // records nothing, so the lists hold only times of completed conversions.
  auto once = [&](bool packed) {
    const Measure m = packed ? Run({KV_PROGRAM, input, "out.svgz", "-F=SVGZ", "-QUIET"}, folder, "svgz.log")
                             : Run({KV_PROGRAM, input, "out.svg", "-F=SVG", "-QUIET"}, folder, "svg.log");
    if (!m.ok) return false;
    (packed ? svgzWall : svgWall).push_back(m.seconds);
    (packed ? svgzCpu : svgCpu).push_back(m.cpuSeconds);
    return true;
  };
  // A warm-up of each, then turn about, the order swapped every round.
  if (!once(false) || !once(true)) {
    std::fprintf(stderr, "kv2025 failed, see %s/svg.log and svgz.log\n", folder.c_str());
    return 1;
  }
  // The warm-up times are dropped here, so each median rests on exactly the requested number of
  // runs.
  svgWall.clear(), svgCpu.clear(), svgzWall.clear(), svgzCpu.clear();
  for (int i = 0; i < runs; ++i) {
    // Even rounds run SVG first, odd rounds SVGZ first, so neither format gains from a fixed place
    // in the round.
    const bool first = i % 2 == 0;
    if (!once(!first) || !once(first)) {
      std::fprintf(stderr, "kv2025 failed, see %s/svg.log and svgz.log\n", folder.c_str());
      return 1;
    }
  }
  const double svgMb = kvbench::FileMb(folder + "/out.svg"), svgzMb = kvbench::FileMb(folder + "/out.svgz");
  // The reference is made from the SVG left by the last round, so both sizes describe the same
  // drawing.
  const std::size_t reference = OneStreamSize(ReadAll(folder + "/out.svg"));
  std::printf("SVG : wall %.3f s, processor %.3f s (medians of %d), %.2f MB\n", Median(svgWall), Median(svgCpu), runs,
              svgMb);
  std::printf("SVGZ: wall %.3f s, processor %.3f s (medians of %d), %.2f MB (%.1f %% of the SVG)\n", Median(svgzWall),
              Median(svgzCpu), runs, svgzMb, svgMb > 0 ? 100 * svgzMb / svgMb : 0);
  const double ratio = Median(svgzWall) / Median(svgWall);
  // The reference is in bytes, hence the factor 1e6: 2.08 MB against 2,000,000 bytes gives 1.04,
  // which meets the goal of 1.05.
  const double sizeRatio = reference ? svgzMb * 1e6 / static_cast<double>(reference) : 0;
  std::printf("SVGZ / SVG wall %.3f, processor %.3f\n", ratio, Median(svgzCpu) / Median(svgCpu));
  std::printf("SVGZ size / one zlib stream at the default level (%.2f MB): %.3f\n", reference / 1e6, sizeRatio);
  const bool speedGoal = ratio <= 1.1, sizeGoal = sizeRatio > 0 && sizeRatio <= 1.05;
  std::printf("goal SVGZ wall at most 1.1 x SVG: %s\n", speedGoal ? "met" : "MISSED");
  std::printf("goal size within 5 %% of one stream: %s\n", sizeGoal ? "met" : "MISSED");
  // Only a folder the caller did not ask to keep is removed. The failure returns above come before
  // this, so the logs their messages name are still there to read.
  if (keep.empty()) std::filesystem::remove_all(folder);
  // Exit code 2 means the measurement worked but a goal was missed; 1 is used when it could not be
  // carried out.
  return speedGoal && sizeGoal ? 0 : 2;
}
