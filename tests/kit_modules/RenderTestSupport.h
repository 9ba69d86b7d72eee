// Rendering drawings through the kit's bitmap device for tests, and looking at the pictures:
// pixels top row first, ink (pixels unlike the background), boxes, and the score that compares
// the ink of two pictures of one drawing.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayout.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/modules/GsBitmapDevice.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gs/GsDbLayout.h"
#include "kit/modules/RxRasterServices.h"
#include "tests/support/TestEnvironment.h"

extern char** environ;

namespace rendertest {

// A picture: RGB pixels, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  bool valid() const { return width > 0 && height > 0; }
  const unsigned char* at(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
  unsigned char* at(int x, int y) { return rgb.data() + (size_t(y) * width + x) * 3; }
  bool is(int x, int y, int r, int g, int b, int tolerance = 0) const {
    const unsigned char* p = at(x, y);
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
  }
  // A pixel is ink when it differs from the background by more than a tolerance in a channel.
  bool ink(int x, int y, const unsigned char* bg, int tolerance = 48) const {
    const unsigned char* p = at(x, y);
    return std::abs(p[0] - bg[0]) > tolerance || std::abs(p[1] - bg[1]) > tolerance ||
           std::abs(p[2] - bg[2]) > tolerance;
  }
  int inkCount(int x0, int y0, int x1, int y1, const unsigned char* bg, int tolerance = 48) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += ink(x, y, bg, tolerance);
    return n;
  }
  // The most common colour (the background).
  std::vector<unsigned char> background() const;
};

inline std::vector<unsigned char> Picture::background() const {
  std::map<int, int> counts;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3 * 7) ++counts[rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]];
  int best = 0, n = -1;
  for (auto& c : counts)
    if (c.second > n) best = c.first, n = c.second;
  return {static_cast<unsigned char>(best >> 16), static_cast<unsigned char>(best >> 8), static_cast<unsigned char>(best)};
}

// The kit's image (24 or 32 bits, bottom row first) as a picture.
inline Picture fromRaster(const OdGiRasterImage* image) {
  Picture p;
  if (!image) return p;
  p.width = static_cast<int>(image->pixelWidth());
  p.height = static_cast<int>(image->pixelHeight());
  p.rgb.resize(size_t(p.width) * p.height * 3);
  OdRasterRowReader reader(image);
  std::vector<OdUInt8> row(size_t(p.width) * 4);
  for (int y = 0; y < p.height; ++y) {
    reader.row(static_cast<OdUInt32>(p.height - 1 - y), row.data());
    for (int x = 0; x < p.width; ++x) {
      unsigned char* q = p.at(x, y);
      q[0] = row[size_t(x) * 4], q[1] = row[size_t(x) * 4 + 1], q[2] = row[size_t(x) * 4 + 2];
    }
  }
  return p;
}

// Reads a picture file (PNG, PPM ...) through the kit's raster services.
inline Picture readPicture(const std::string& path) {
  OdStaticRxObject<OdRxRasterServices> services;
  OdGiRasterImagePtr img = services.loadRasterImage(OdString(path.c_str()));
  return fromRaster(img.get());
}

struct RenderOptions {
  int width = 400, height = 300;
  bool antiAliasing = false;
  ODCOLORREF background = ODRGB(255, 255, 255);
  bool modelSpace = true;  // else the drawing's active layout
  bool zoomExtents = true;
  double margin = 0.02;  // share of the extents added on each side
  // When valid, the world box shown instead of the extents (a box of the device's proportions
  // fills it: with a 400 x 300 device and the box (0, 0)-(400, 300) one unit is one pixel, and
  // the world point (x, y) is the pixel (x, 300 - y)).
  OdGeExtents3d window;
  int bitsPerPixel = 24;
};

// Renders model space (or the active layout) of a drawing with the bitmap device.
inline Picture render(OdDbDatabase* db, const RenderOptions& o = RenderOptions()) {
  OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(db, false);
  bool light = ODGETRED(o.background) + ODGETGREEN(o.background) + ODGETBLUE(o.background) > 3 * 128;
  ctx->setPaletteBackground(o.background);
  OdGsDevicePtr device = OdGsBitmapModule().createBitmapDevice();
  OdGsLayoutHelperPtr helper = o.modelSpace ? OdDbGsManager::setupModelView(db->findLayoutNamed(L"Model"), device.get(), ctx.get())
                                            : OdDbGsManager::setupActiveLayoutViews(device.get(), ctx.get());
  helper->setLogicalPalette(light ? odcmAcadLightPalette() : odcmAcadDarkPalette(), 256);
  helper->setBackgroundColor(o.background);
  helper->onSize(OdGsDCRect(0, o.width, o.height, 0));
  if (o.window.isValidExtents()) {
    helper->activeView()->zoomExtents(o.window.minPoint(), o.window.maxPoint());
  } else if (o.zoomExtents) {
    OdGeExtents3d ext;
    OdDbObjectPtr space = (o.modelSpace ? db->getModelSpaceId() : db->getPaperSpaceId()).openObject();
    if (!o.modelSpace) {
      OdDbObjectPtr layout = db->currentLayoutId().openObject();
      if (auto* l = dynamic_cast<OdDbLayout*>(layout.get())) space = l->getBlockTableRecordId().openObject();
    }
    if (space.get() && odgsGeomExtents(space.get(), ext) == eOk && ext.isValidExtents()) {
      OdGeVector3d pad = (ext.maxPoint() - ext.minPoint()) * o.margin;
      helper->activeView()->zoomExtents(ext.minPoint() - pad, ext.maxPoint() + pad);
    }
  }
  helper->properties()->putAt(L"BitPerPixel", OdRxVariantValue::create(OdInt32(o.bitsPerPixel)));
  helper->properties()->putAt(L"AntiAliasing", OdRxVariantValue::create(o.antiAliasing));
  helper->update();
  OdRxObjectPtr img = helper->properties()->getAt(L"RasterImage");
  return fromRaster(dynamic_cast<OdGiRasterImage*>(img.get()));
}

// The share of the picture's ink cells that the other picture also inks, after both are cut to
// the box of their ink (its 1st to 99th percentile) and laid on a grid of cells: 1 when the
// two draw the same shapes in the same places, whatever their size and margins. A cell counts
// as inked when one of its pixels is ink; a neighbouring cell of the other picture may answer
// it (pictures of one drawing rarely agree to the pixel).
struct InkScore {
  double recall = 0;     // ink of a found in b
  double precision = 0;  // ink of b found in a
  int cellsA = 0, cellsB = 0;
  double f1() const { return recall + precision > 0 ? 2 * recall * precision / (recall + precision) : 0; }
};

inline std::vector<std::vector<bool>> inkGrid(const Picture& p, int cells, bool& any, int tolerance) {
  std::vector<unsigned char> bg = p.background();
  std::vector<int> xs, ys;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.ink(x, y, bg.data(), tolerance)) xs.push_back(x), ys.push_back(y);
  std::vector<std::vector<bool>> grid(cells, std::vector<bool>(cells, false));
  any = !xs.empty();
  if (!any) return grid;
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  auto pct = [](const std::vector<int>& v, double f) { return v[std::min(v.size() - 1, size_t(f * (v.size() - 1)))]; };
  double x0 = pct(xs, 0.01), x1 = pct(xs, 0.99) + 1, y0 = pct(ys, 0.01), y1 = pct(ys, 0.99) + 1;
  // Keep the picture's proportions: the larger side spans the grid.
  double side = std::max(x1 - x0, y1 - y0);
  double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      if (!p.ink(x, y, bg.data(), tolerance)) continue;
      int gx = static_cast<int>(std::floor(((x + 0.5 - cx) / side + 0.5) * cells));
      int gy = static_cast<int>(std::floor(((y + 0.5 - cy) / side + 0.5) * cells));
      if (gx >= 0 && gy >= 0 && gx < cells && gy < cells) grid[gy][gx] = true;
    }
  return grid;
}

// tolerance: how far a pixel's channel may lie from the background's and still be paper.
inline InkScore compareInk(const Picture& a, const Picture& b, int cells = 48, int tolerance = 48) {
  InkScore s;
  bool anyA = false, anyB = false;
  auto ga = inkGrid(a, cells, anyA, tolerance), gb = inkGrid(b, cells, anyB, tolerance);
  if (!anyA || !anyB) return s;
  auto near = [cells](const std::vector<std::vector<bool>>& g, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < cells && v < cells && g[v][u]) return true;
      }
    return false;
  };
  int foundA = 0, foundB = 0;
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      if (ga[y][x]) ++s.cellsA, foundA += near(gb, x, y);
      if (gb[y][x]) ++s.cellsB, foundB += near(ga, x, y);
    }
  s.recall = s.cellsA ? double(foundA) / s.cellsA : 0;
  s.precision = s.cellsB ? double(foundB) / s.cellsB : 0;
  return s;
}

// Runs a program (no shell) with standard output and error into a text; its exit status, or -1
// when it can't be run.
inline int runTool(const std::vector<std::string>& arguments, std::string& output) {
  char name[] = "/tmp/kv_tool_XXXXXX";
  int fd = ::mkstemp(name);
  if (fd < 0) return -1;
  ::close(fd);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, name, O_WRONLY | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  bool ran = spawned == 0 && waitpid(pid, &status, 0) >= 0;
  std::ifstream in(name, std::ios::binary);
  output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(name);
  if (!ran) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs programs (no shell) a few at a time, their output discarded, or written to the file of
// the same index in logs when one is named there; the exit status of each.
inline std::vector<int> runToolsTogether(const std::vector<std::vector<std::string>>& commands, size_t atOnce,
                                         const std::vector<std::string>& logs = {}) {
  std::vector<int> status(commands.size(), -1);
  std::vector<std::pair<pid_t, size_t>> running;
  auto reap = [&] {
    int st = 0;
    pid_t pid = ::wait(&st);
    for (size_t k = 0; k < running.size(); ++k)
      if (running[k].first == pid) {
        status[running[k].second] = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        running.erase(running.begin() + static_cast<long>(k));
        return;
      }
    if (pid < 0) running.clear();
  };
  for (size_t i = 0; i < commands.size(); ++i) {
    while (running.size() >= atOnce) reap();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const bool logged = i < logs.size() && !logs[i].empty();
    posix_spawn_file_actions_addopen(&actions, 1, logged ? logs[i].c_str() : "/dev/null",
                                     logged ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : commands[i]) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) running.emplace_back(pid, i);
    posix_spawn_file_actions_destroy(&actions);
  }
  while (!running.empty()) reap();
  return status;
}

inline bool haveTool(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

inline std::string tempFolder(const std::string& name) {
  std::filesystem::path p = std::filesystem::temp_directory_path() / ("kv_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(p);
  return p.string();
}

}  // namespace rendertest
