// Raster images on a cairo device: image files found as the drawing's host services find them
// (and only inside the drawing's folder, the working folder or the ACAD folders), loaded once,
// and painted on their pixel grid through their clip boundaries.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/modules/GsCairoResources.h"
#include "kit/modules/GsCairoSink.h"
#include "kit/modules/RxRasterServices.h"

namespace {

// The real path of a file or folder, empty when it does not exist.
std::string realPath(const std::string& path) {
  if (path.empty()) return std::string();
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool inside(const std::string& file, const std::string& folder) {
  if (folder.empty() || file.size() <= folder.size()) return false;
  if (file.compare(0, folder.size(), folder) != 0) return false;
  return folder.back() == '/' || file[folder.size()] == '/';
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Where an image a drawing names may be read from: for a drawing read from a file, only its
// own folder, the working folder and the ACAD folders (a name in a drawing never reaches
// anywhere else); a drawing made in memory names its files itself.
bool readableForDrawing(const std::string& file, OdDbDatabase* db) {
  if (!db || db->getFilename().isEmpty()) return true;
  std::string real = realPath(file);
  if (real.empty()) return false;
  std::vector<std::string> folders{folderOf(odFileNameBytes(db->getFilename())), "."};
  if (const char* acad = std::getenv("ACAD")) {
    std::string list(acad);
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) folders.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string& f : folders)
    if (inside(real, realPath(f))) return true;
  return false;
}

std::uint32_t premultiplied(OdUInt8 r, OdUInt8 g, OdUInt8 b, OdUInt8 a, bool grey) {
  if (grey) r = g = b = static_cast<OdUInt8>(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
  auto pm = [a](OdUInt8 c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
  return std::uint32_t(a) << 24 | pm(r) << 16 | pm(g) << 8 | pm(b);
}

bool isJpegFile(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size < 4 || size > (std::streamoff(1) << 30)) return false;
  in.seekg(0);
  bytes.resize(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
  return bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

}  // namespace

// ==== image surfaces =============================================================================

OdCairoImageCache::~OdCairoImageCache() {
  for (auto& i : m_images)
    if (i.second) cairo_surface_destroy(i.second);
}

cairo_surface_t* OdCairoImageCache::fromRaster(const OdGiRasterImage* image, bool grey) {
  if (!image) return nullptr;
  OdUInt32 w = image->pixelWidth(), h = image->pixelHeight();
  if (w == 0 || h == 0 || w > 32767 || h > 32767 || OdUInt64(w) * h > OdRxRasterServices::kMaxPixels) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  OdRasterRowReader reader(image);
  std::vector<OdUInt8> rgba(size_t(w) * 4);
  for (OdUInt32 top = 0; top < h; ++top) {
    // The kit's rows run from the bottom, cairo's from the top.
    reader.row(h - 1 - top, rgba.data());
    auto* out = reinterpret_cast<std::uint32_t*>(data + size_t(top) * stride);
    for (OdUInt32 x = 0; x < w; ++x) {
      const OdUInt8* p = rgba.data() + size_t(x) * 4;
      out[x] = premultiplied(p[0], p[1], p[2], p[3], grey);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

cairo_surface_t* OdCairoImageCache::fileImage(const std::string& path, bool grey) {
  auto key = std::make_pair(path, grey);
  auto it = m_images.find(key);
  if (it != m_images.end()) return it->second;
  cairo_surface_t* s = nullptr;
  OdStaticRxObject<OdRxRasterServices> services;
  OdGiRasterImagePtr image = services.loadRasterImage(OdString(path.c_str()));
  if (!image.isNull()) s = fromRaster(image.get(), grey);
  // A JPEG file goes into a PDF as the file itself.
  std::vector<unsigned char> bytes;
  if (s && !grey && isJpegFile(path, bytes)) {
    auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size()));
    if (copy) {
      std::memcpy(copy, bytes.data(), bytes.size());
      cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, copy, bytes.size(), std::free, copy);
    }
  }
  m_images.emplace(key, s);
  return s;
}

// ==== painting ===================================================================================

void OdGsCairoDevice::Sink::rasterImageProc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                                            const OdGiRasterImage* image, const OdGePoint2d* boundary,
                                            OdUInt32 numBoundary, bool, double, double, double fade) {
  if (!image || !m_dev->m_cr) return;
  const double w = image->pixelWidth(), h = image->pixelHeight();
  if (!(w > 0) || !(h > 0)) return;
  const bool grey = m_dev->m_settings.colorPolicy != OdGsCairoSettings::kTrueColor;

  // The pixels: the file the image names, else the image's own pixels.
  cairo_surface_t* surface = nullptr;
  cairo_surface_t* owned = nullptr;
  OdString source = image->sourceFileName();
  if (!source.isEmpty()) {
    auto* ctx = m_view ? dynamic_cast<OdGiContextForDbDatabase*>(m_view->userGiContext()) : nullptr;
    OdDbDatabase* db = ctx ? ctx->getDatabase() : nullptr;
    OdString found;
    if (db && db->appServices()) found = db->appServices()->findFile(source, db, OdDbBaseHostAppServices::kEmbeddedImageFile);
    else found = source;
    std::string file = odFileNameBytes(found);
    if (!found.isEmpty() && readableForDrawing(file, db)) surface = m_dev->m_images->fileImage(file, grey);
  }
  if (!surface && !dynamic_cast<const OdGiRasterImageDesc*>(image)) surface = owned = OdCairoImageCache::fromRaster(image, grey);

  // Pixel (x to the right, y down from the top left corner) to the surface.
  OdGePoint2d o = toSurface(origin);
  OdGeVector2d u2 = toSurface(u), v2 = toSurface(v);
  cairo_matrix_t m;
  cairo_matrix_init(&m, u2.x, u2.y, -v2.x, -v2.y, o.x + v2.x * h, o.y + v2.y * h);
  double det = u2.x * v2.y - u2.y * v2.x;
  if (!std::isfinite(det) || std::fabs(det) < 1e-18 || !std::isfinite(m.x0) || !std::isfinite(m.y0)) {
    if (owned) cairo_surface_destroy(owned);
    return;
  }
  Box box;
  for (double px : {0.0, w})
    for (double py : {0.0, h}) box.add(m.xx * px + m.xy * py + m.x0, m.yx * px + m.yy * py + m.y0);
  if (!prepare(box)) {
    if (owned) cairo_surface_destroy(owned);
    return;
  }
  flush();
  cairo_t* cr = m_dev->m_cr;
  // The part shown (the clip boundary, else the whole image) on the surface, cut to the range
  // cairo's numbers reach.
  std::vector<OdGePoint2d> outline;
  auto onSurface = [&m](double x, double y) { return OdGePoint2d(m.xx * x + m.xy * y + m.x0, m.yx * x + m.yy * y + m.y0); };
  if (boundary && numBoundary >= 3) {
    for (OdUInt32 i = 0; i < numBoundary; ++i) outline.push_back(onSurface(boundary[i].x, boundary[i].y));
  } else if (boundary && numBoundary == 2) {
    for (auto [x, y] : {std::make_pair(boundary[0].x, boundary[0].y), std::make_pair(boundary[1].x, boundary[0].y),
                        std::make_pair(boundary[1].x, boundary[1].y), std::make_pair(boundary[0].x, boundary[1].y)})
      outline.push_back(onSurface(x, y));
  } else {
    for (auto [x, y] : {std::make_pair(0.0, 0.0), std::make_pair(w, 0.0), std::make_pair(w, h), std::make_pair(0.0, h)})
      outline.push_back(onSurface(x, y));
  }
  if (!inSafeRange(box)) {
    clipPolygon(outline);
    outline.swap(m_clipped);
  }
  cairo_save(cr);
  cairo_new_path(cr);
  for (size_t i = 0; i < outline.size(); ++i) {
    if (i == 0) cairo_move_to(cr, outline[i].x, outline[i].y);
    else cairo_line_to(cr, outline[i].x, outline[i].y);
  }
  if (!outline.empty()) cairo_close_path(cr);
  if (!surface) {
    // An image whose pixels can't be had shows where it lies.
    cairo_stroke(cr);
    cairo_restore(cr);
    return;
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  cairo_set_matrix(cr, &m);
  int sw = cairo_image_surface_get_width(surface), sh = cairo_image_surface_get_height(surface);
  if (sw > 0 && sh > 0 && (sw != w || sh != h)) cairo_scale(cr, w / sw, h / sh);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), m_dev->m_settings.antiAliasing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  double alpha = m_paint.alpha * std::clamp(1.0 - fade / 100.0, 0.0, 1.0);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  if (owned) cairo_surface_destroy(owned);
}
