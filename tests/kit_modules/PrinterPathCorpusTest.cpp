// Every DXF, DWG and DWF sample printed to PDF by the program's PDF printer path, beside the SVG road: each
// PDF has one page whose longer side is the default output size (2500 points), and the ink of
// poppler's rendering of that page matches headless Chromium's rendering of the sample's SVG.
// With KV_KEEP set the files stay in the temporary folder.
#include <algorithm>
#include <cstdio>
#include <regex>

#include "tests/kit_modules/RenderTestSupport.h"

using namespace rendertest;

namespace {

std::string stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

// The page sizes pdfinfo reports, in points.
std::vector<std::pair<double, double>> pageSizes(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(runTool({"pdfinfo", "-f", "1", "-l", "999", pdf}, out), 0) << out;
  std::vector<std::pair<double, double>> sizes;
  const std::regex size("Page +[0-9]+ size: +([0-9.]+) x ([0-9.]+) pts");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), size); it != std::sregex_iterator(); ++it)
    sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  return sizes;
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

}  // namespace

TEST(PrinterPath, EverySampleMatchesTheSvgRoad) {
  const std::string browser = "/usr/bin/chromium";
  KV_REQUIRE_TOOL(haveTool(browser), "chromium");
  KV_REQUIRE_TOOL(haveTool("/usr/bin/pdfinfo") && haveTool("/usr/bin/pdftoppm"), "poppler-utils");
  KV_REQUIRE_FILE(std::string(KV_PROGRAM));
  std::vector<std::string> samples;
  for (const char* kind : {"dxf", "dwg", "dwf"}) {
    const std::vector<std::string> files = kvtest::SampleFiles(kind, std::string(".") + kind);
    KV_REQUIRE_FILE(files.front());
    samples.insert(samples.end(), files.begin(), files.end());
  }
  // A sample's files are named after its kind and its name: the kinds share names.
  auto nameOf = [](const std::string& path) {
    const std::filesystem::path p(path);
    return p.extension().string().substr(1) + "_" + stem(p.filename().string());
  };
  const std::string folder = tempFolder("printer_path");
  std::vector<std::vector<std::string>> runs;
  for (const std::string& path : samples) {
    const std::string name = folder + "/" + nameOf(path);
    runs.push_back({KV_PROGRAM, path, name + ".pdf", "-F=PDF", "-QUIET"});
    runs.push_back({KV_PROGRAM, path, name + ".svg", "-QUIET"});
  }
  const std::vector<int> status = runToolsTogether(runs, 6);
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(status[i], 0) << runs[i][1] << " -> " << runs[i][2];

  const int cellW = 480, cellH = 360, columns = 5;
  std::string html = "<html><body style='margin:0;background:#fff'>\n";
  std::vector<std::string> shown;
  for (const std::string& path : samples) {
    const std::string name = nameOf(path);
    const std::string pdf = folder + "/" + name + ".pdf";
    if (!std::filesystem::exists(pdf) || !std::filesystem::exists(folder + "/" + name + ".svg")) {
      ADD_FAILURE() << name << ": a road wrote no file";
      continue;
    }
    const auto sizes = pageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1u) << name;
    // The square default paper takes the shape of the drawing: its longer side stays.
    EXPECT_NEAR(std::max(sizes[0].first, sizes[0].second), 2500, 0.5) << name;
    EXPECT_GT(std::min(sizes[0].first, sizes[0].second), 0) << name;
    const int i = static_cast<int>(shown.size());
    html += "<img src='" + name + ".svg' style='position:absolute;left:" + std::to_string(i % columns * cellW) +
            "px;top:" + std::to_string(i / columns * cellH) + "px;width:" + std::to_string(cellW) +
            "px;height:" + std::to_string(cellH) + "px;object-fit:contain'>\n";
    shown.push_back(name);
  }
  html += "</body></html>\n";
  std::ofstream(folder + "/all.html") << html;
  const int rows = (static_cast<int>(shown.size()) + columns - 1) / columns;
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
  double sumRecall = 0, sumPrecision = 0;
  int scored = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    const Picture svg = cellOf(all, static_cast<int>(i) % columns * cellW, static_cast<int>(i) / columns * cellH, cellW, cellH);
    const std::string base = folder + "/" + shown[i] + ".page";
    ASSERT_EQ(runTool({"pdftoppm", "-scale-to", std::to_string(cellW), "-singlefile", "-png", folder + "/" + shown[i] + ".pdf", base}, log), 0)
        << log;
    const Picture pdf = readPicture(base + ".png");
    ASSERT_TRUE(pdf.valid()) << shown[i];
    const InkScore s = compareInk(svg, pdf, 32, 10);
    if (s.cellsA == 0 && s.cellsB == 0) {
      // A drawing without entities: both roads leave the paper blank.
      std::printf("[ score    ] %s svg/pdf: both blank\n", shown[i].c_str());
      continue;
    }
    ++scored;
    sumRecall += s.recall, sumPrecision += s.precision;
    std::printf("[ score    ] %s svg/pdf: recall %.3f precision %.3f (cells %d/%d)\n", shown[i].c_str(), s.recall,
                s.precision, s.cellsA, s.cellsB);
    EXPECT_GT(s.recall, 0.75) << shown[i];
    EXPECT_GT(s.precision, 0.5) << shown[i];
  }
  ASSERT_GT(scored, 0);
  std::printf("[ score    ] mean over %d samples: recall %.3f precision %.3f\n", scored, sumRecall / scored,
              sumPrecision / scored);
  EXPECT_GT(sumRecall / scored, 0.9);
  EXPECT_GT(sumPrecision / scored, 0.9);
  if (!std::getenv("KV_KEEP")) std::filesystem::remove_all(folder);
}
