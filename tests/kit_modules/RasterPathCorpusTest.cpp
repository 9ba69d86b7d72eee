// Every DXF and DWG sample written to PNG by the raster road, once at a pixel size and once at a
// DPI, beside the SVG road: each PNG has the size the sizing rules give for the drawing's extents
// (as the run reports them), and the ink of each PNG matches headless Chromium's rendering of the
// sample's SVG. Both roads show model space; the PNGs are rendered on black, where the crop keeps
// the whole picture. The scores (minimum and median per sample set) are printed for the record.
// With KV_KEEP set the files stay in the temporary folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "tests/kit_modules/RenderTestSupport.h"

using namespace rendertest;

namespace {

std::string stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The drawing's extents as the verbose run reports them ("DX: 134.983"); false when it reports
// none (a drawing without entities).
bool reportedExtents(const std::string& log, double& dx, double& dy) {
  std::smatch mx, my;
  const std::regex x("(^|\n)DX: ([-0-9.e+]+)"), y("(^|\n)DY: ([-0-9.e+]+)");
  if (!std::regex_search(log, mx, x) || !std::regex_search(log, my, y)) return false;
  dx = std::stod(mx[2]), dy = std::stod(my[2]);
  return true;
}

// A picture of cellW x cellH holding the part of `all` at (x0, y0), white outside it.
Picture cellOf(const Picture& all, int x0, int y0, int cellW, int cellH) {
  Picture cell;
  cell.width = cellW, cell.height = cellH;
  cell.rgb.resize(size_t(cellW) * cellH * 3);
  for (int y = 0; y < cellH; ++y)
    for (int x = 0; x < cellW; ++x) {
      const bool inside = x0 + x < all.width && y0 + y < all.height;
      const unsigned char* p = inside ? all.at(x0 + x, y0 + y) : nullptr;
      unsigned char* q = cell.at(x, y);
      q[0] = p ? p[0] : 255, q[1] = p ? p[1] : 255, q[2] = p ? p[2] : 255;
    }
  return cell;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Sample {
  std::string kind, path, name;
  double dx = 0, dy = 0;
  bool extents = false;
  int dpi = 1;
};

}  // namespace

TEST(RasterPath, EverySampleHasTheRuledSizeAndMatchesTheSvgRoad) {
  const std::string browser = "/usr/bin/chromium";
  KV_REQUIRE_TOOL(haveTool(browser), "chromium");
  KV_REQUIRE_FILE(std::string(KV_PROGRAM));
  const long side = 640;  // the pixel size asked for
  std::vector<Sample> samples;
  for (const char* kind : {"dxf", "dwg"}) {
    const std::vector<std::string> files = kvtest::SampleFiles(kind, std::string(".") + kind);
    KV_REQUIRE_FILE(files.front());
    for (const std::string& path : files)
      samples.push_back({kind, path, std::string(kind) + "_" + stem(std::filesystem::path(path).filename().string())});
  }
  const std::string folder = tempFolder("raster_path");

  // The SVG road and the PNG at a pixel size; the verbose log of the latter reports the extents.
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> logs;
  for (const Sample& s : samples) {
    const std::string name = folder + "/" + s.name;
    runs.push_back({KV_PROGRAM, s.path, name + ".svg", "-MODEL", "-QUIET"});
    logs.push_back("");
    runs.push_back({KV_PROGRAM, s.path, name + ".size.png", "-F=PNG", "-MODEL", "-BACKGROUND=BLACK",
                    "-RSZ=" + std::to_string(side), "-VERBOSE"});
    logs.push_back(name + ".size.log");
  }
  std::vector<int> status = runToolsTogether(runs, 6, logs);
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(status[i], 0) << runs[i][1] << " -> " << runs[i][2];

  // The PNG at a DPI that gives the drawing's longer side about the same number of pixels.
  runs.clear();
  for (Sample& s : samples) {
    s.extents = reportedExtents(slurp(folder + "/" + s.name + ".size.log"), s.dx, s.dy);
    const double longer = std::max(s.dx, s.dy);
    s.dpi = longer > 0 ? std::max(1, static_cast<int>(side / longer)) : 1;
    runs.push_back({KV_PROGRAM, s.path, folder + "/" + s.name + ".dpi.png", "-F=PNG", "-MODEL", "-BACKGROUND=BLACK",
                    "-DPI=" + std::to_string(s.dpi), "-QUIET"});
  }
  status = runToolsTogether(runs, 6);
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(status[i], 0) << runs[i][1] << " -> " << runs[i][2];

  // The sizes. The reported extents are rounded to six digits: a pixel either way is allowed.
  for (const Sample& s : samples) {
    const Picture bySize = readPicture(folder + "/" + s.name + ".size.png");
    const Picture byDpi = readPicture(folder + "/" + s.name + ".dpi.png");
    ASSERT_TRUE(bySize.valid()) << s.name;
    ASSERT_TRUE(byDpi.valid()) << s.name;
    if (!s.extents) {
      // Without extents the picture is the square the size setting gives, with its 2 % border.
      EXPECT_EQ(bySize.width, bySize.height) << s.name;
      EXPECT_NEAR(bySize.width, 1.02 * side, 1.0) << s.name;
      continue;
    }
    ASSERT_GT(s.dx, 0) << s.name;
    ASSERT_GT(s.dy, 0) << s.name;
    // By pixel size: the longer side is the size asked for, the shorter one keeps the proportion
    // (rounded up).
    const bool wide = s.dx >= s.dy;
    EXPECT_EQ(wide ? bySize.width : bySize.height, side) << s.name;
    const double shorter = wide ? side * s.dy / s.dx : side * s.dx / s.dy;
    EXPECT_NEAR(wide ? bySize.height : bySize.width, std::ceil(shorter - 0.01), 1.0) << s.name;
    // By DPI: one pixel per 1/DPI drawing unit, rounded.
    EXPECT_NEAR(byDpi.width, std::max(1.0, std::floor(0.5 + s.dpi * s.dx)), 1.0) << s.name << " at " << s.dpi << " DPI";
    EXPECT_NEAR(byDpi.height, std::max(1.0, std::floor(0.5 + s.dpi * s.dy)), 1.0) << s.name << " at " << s.dpi << " DPI";
  }

  // The SVGs in one Chromium page, each in a cell of its own.
  const int cellW = 480, cellH = 360, columns = 6;
  std::string html = "<html><body style='margin:0;background:#fff'>\n";
  for (size_t i = 0; i < samples.size(); ++i)
    html += "<img src='" + samples[i].name + ".svg' style='position:absolute;left:" + std::to_string(i % columns * cellW) +
            "px;top:" + std::to_string(i / columns * cellH) + "px;width:" + std::to_string(cellW) +
            "px;height:" + std::to_string(cellH) + "px;object-fit:contain'>\n";
  html += "</body></html>\n";
  std::ofstream(folder + "/all.html") << html;
  const int rows = (static_cast<int>(samples.size()) + columns - 1) / columns;
  std::string log;
  ASSERT_EQ(runTool({"timeout", "180", browser, "--headless", "--no-sandbox", "--disable-gpu",
                     "--user-data-dir=" + folder + "/profile", "--hide-scrollbars", "--screenshot=" + folder + "/all.png",
                     "--window-size=" + std::to_string(columns * cellW) + "," + std::to_string(rows * cellH),
                     "file://" + folder + "/all.html"},
                    log),
            0)
      << log;
  const Picture all = readPicture(folder + "/all.png");
  ASSERT_TRUE(all.valid());

  // The scores: F1 of the ink cells, per sample set and PNG.
  std::map<std::string, std::vector<double>> scores;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    const Picture svg = cellOf(all, static_cast<int>(i) % columns * cellW, static_cast<int>(i) / columns * cellH, cellW, cellH);
    for (const char* which : {"size", "dpi"}) {
      const Picture png = readPicture(folder + "/" + s.name + "." + which + ".png");
      const InkScore score = compareInk(svg, png, 32, 10);
      if (score.cellsA == 0 && score.cellsB == 0) {
        // A drawing without entities: both roads leave the paper blank.
        std::printf("[ score    ] %s %s: both blank\n", s.name.c_str(), which);
        continue;
      }
      std::printf("[ score    ] %s %s: F1 %.3f recall %.3f precision %.3f (cells %d/%d)\n", s.name.c_str(), which,
                  score.f1(), score.recall, score.precision, score.cellsA, score.cellsB);
      scores[s.kind + " " + which].push_back(score.f1());
      // The lowest scores (about 0.78) come from light grey dimension lines: thin and faint in
      // Chromium's anti-aliased picture on white, plain ink on the PNG's black.
      EXPECT_GT(score.f1(), 0.75) << s.name << " " << which;
    }
  }
  for (const auto& [set, f1] : scores) {
    std::printf("[ score    ] %s: %zu samples, F1 min %.3f median %.3f\n", set.c_str(), f1.size(),
                *std::min_element(f1.begin(), f1.end()), median(f1));
    // Most samples agree cell for cell (F1 1.0); the median stays high when the roads agree.
    EXPECT_GT(median(f1), 0.95) << set;
  }
  EXPECT_EQ(scores.size(), 4u);
  if (!std::getenv("KV_KEEP")) std::filesystem::remove_all(folder);
}
