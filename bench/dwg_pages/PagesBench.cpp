// Measures the paged DWG organisations: reading a file into its sections (MB of file per
// second), writing the sections back as AC1032 (MB of sections per second), and the R2004 LZ77
// compression and decompression of pages (MB of uncompressed data per second, with the ratio).
// Each figure is the best of the runs. Besides the files given, a large drawing is made by
// repeating the objects of the largest one sixteen times, so that the figures are not those of
// a cache-warm megabyte.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/dwg/DwgCompression.h"
#include "kit/dwg/DwgSections.h"
#include "kit/kernel/OdError.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

template <class F>
double bestSeconds(int runs, F f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

DwgSections readPaged(const Bytes& f) {
  if (f.size() >= 6 && std::memcmp(f.data(), "AC1021", 6) == 0) return readDwgSectionsR2007(f.data(), f.size(), nullptr);
  return readDwgSectionsR2004(f.data(), f.size(), nullptr);
}

size_t totalSize(const DwgSections& s) {
  size_t n = s.header.size() + s.classes.size() + s.handles.size() + s.objects.size();
  for (const DwgSection& o : s.others) n += o.data.size();
  return n;
}

struct Figures {
  double readMBs = 0, writeMBs = 0, compressMBs = 0, decompressMBs = 0, ratio = 0;
};

// Compression alone, page by page as the writer does it, over the objects section.
void measurePages(const DwgObjectBytes& data, int runs, Figures& fig) {
  constexpr size_t kPage = 0x7400;
  std::vector<Bytes> pages;
  size_t compressed = 0;
  const double c = bestSeconds(runs, [&] {
    pages.clear();
    compressed = 0;
    for (size_t p = 0; p < data.size(); p += kPage) {
      pages.emplace_back();
      dwgCompressR2004(data.data() + p, std::min(kPage, data.size() - p), pages.back());
      compressed += pages.back().size();
    }
  });
  Bytes out(kPage);
  const double d = bestSeconds(runs, [&] {
    for (const Bytes& page : pages) {
      size_t produced;
      DwgCodingError error;
      if (!dwgDecompressR2004(page.data(), page.size(), out.data(), out.size(), produced, error)) std::abort();
    }
  });
  fig.compressMBs = data.size() / c / 1e6;
  fig.decompressMBs = data.size() / d / 1e6;
  fig.ratio = double(compressed) / double(data.size());
}

void report(const std::string& name, size_t fileSize, const Figures& f) {
  std::printf("%-34s %8.2f MB  read %7.1f MB/s  write %6.1f MB/s  LZ77 %6.1f MB/s -> %.3f, back %7.1f MB/s\n",
              name.c_str(), fileSize / 1e6, f.readMBs, f.writeMBs, f.compressMBs, f.ratio, f.decompressMBs);
}

Figures measureFile(const Bytes& file, int runs) {
  Figures fig;
  DwgSections sections;
  fig.readMBs = file.size() / bestSeconds(runs, [&] { sections = readPaged(file); }) / 1e6;
  Bytes written;
  fig.writeMBs = totalSize(sections) / bestSeconds(runs, [&] { written = writeDwgSections(sections, DwgRelease::R2018); }) / 1e6;
  measurePages(sections.objects, runs, fig);
  return fig;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else
      files.push_back(argv[i]);
  }
  if (files.empty()) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::string(KV_SAMPLES_DIR) + "/dwg", ec)) {
      std::ifstream in(e.path(), std::ios::binary);
      char head[7] = {};
      in.read(head, 6);
      for (const char* r : {"AC1018", "AC1021", "AC1024", "AC1027", "AC1032"})
        if (std::strcmp(head, r) == 0) files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
  }
  try {
    Bytes largest;
    for (const std::string& path : files) {
      std::ifstream in(path, std::ios::binary);
      Bytes file((std::istreambuf_iterator<char>(in)), {});
      const Figures f = measureFile(file, runs);
      report(std::filesystem::path(path).filename().string(), file.size(), f);
      if (file.size() > largest.size() && std::memcmp(file.data(), "AC1021", 6) != 0) largest = file;
    }
    if (!largest.empty()) {
      DwgSections big = readPaged(largest);
      const DwgObjectBytes objects = big.objects;
      for (int k = 1; k < 16; ++k) big.objects.insert(big.objects.end(), objects.begin(), objects.end());
      const Bytes file = writeDwgSections(big, DwgRelease::R2018);
      const Figures f = measureFile(file, std::max(1, runs / 2));
      report("largest, objects x16 (AC1032)", file.size(), f);
    }
  } catch (const OdError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
