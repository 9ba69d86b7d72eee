// What a cairo device keeps while it draws: the cairo faces of TrueType font files and the
// cairo surfaces of raster image files, each made once per device.
#pragma once

#include <cairo.h>

#include <map>
#include <string>

#include "kit/gi/GiRasterImage.h"

class OdCairoFontCache {
 public:
  OdCairoFontCache() = default;
  ~OdCairoFontCache();
  OdCairoFontCache(const OdCairoFontCache&) = delete;
  OdCairoFontCache& operator=(const OdCairoFontCache&) = delete;

  // The cairo face of face 0 of a font file; null when cairo can't read it.
  cairo_font_face_t* face(const OdString& path);

 private:
  std::map<OdString, cairo_font_face_t*> m_faces;
};

class OdCairoImageCache {
 public:
  OdCairoImageCache() = default;
  ~OdCairoImageCache();
  OdCairoImageCache(const OdCairoImageCache&) = delete;
  OdCairoImageCache& operator=(const OdCairoImageCache&) = delete;

  // The surface of a raster file (grey: every pixel as its grey), loaded once; null when the
  // file can't be read as an image. JPEG files keep their own data for surfaces that embed it.
  cairo_surface_t* fileImage(const std::string& path, bool grey);
  // A new surface with the pixels of an image held in memory (the caller destroys it); null for
  // an image without pixels.
  static cairo_surface_t* fromRaster(const OdGiRasterImage* image, bool grey);

 private:
  std::map<std::pair<std::string, bool>, cairo_surface_t*> m_images;
};
