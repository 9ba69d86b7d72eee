// The bitmap device: views rendered with cairo into an image surface, read back as the kit's
// raster image.
#include "kit/modules/GsBitmapDevice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/modules/RxRasterServices.h"

namespace {

template <class T>
T propertyOr(const OdRxDictionaryPtr& props, const OdChar* name, T fallback) {
  // A property that is missing, empty, not a variant or not convertible gives the fallback, so a
  // bad setting doesn't stop an update.
  OdRxObjectPtr o = props->getAt(name);
  const auto* v = dynamic_cast<const OdRxVariantValue*>(o.get());
  if (!v || v->isEmpty()) return fallback;
  try {
    if constexpr (std::is_same_v<T, bool>) return v->getBool();
    else return static_cast<T>(v->getInt64());
  } catch (const OdError&) {
    return fallback;
  }
}

}  // namespace

OdSmartPtr<OdGsBitmapDevice> OdGsBitmapDevice::createObject() {
  return OdSmartPtr<OdGsBitmapDevice>(new OdGsBitmapDevice);
}

void OdGsBitmapDevice::update(OdGsDCRect*) {
  OdRxDictionaryPtr props = properties();
  // The old picture goes first, so an update that throws leaves no stale image behind.
  props->remove(L"RasterImage");
  // Any value other than 32 is treated as 24.
  const int bpp = propertyOr<int>(props, L"BitPerPixel", 24) == 32 ? 32 : 24;
  OdGsCairoSettings s = settings();
  // These fields are overwritten on every update, so values set on the device beforehand don't
  // last; the other settings are kept.
  s.antiAliasing = propertyOr<bool>(props, L"AntiAliasing", true);
  s.lineWeightMode = OdGsCairoSettings::kScreen;
  s.minLineWidth = 1.0;
  s.minDotSize = 1.0;
  s.deviation = 0.25;
  setSettings(s);

  const OdGsDCRect& r = outputRect();
  const long w = std::labs(r.m_max.x - r.m_min.x), h = std::labs(r.m_max.y - r.m_min.y);
  // The area is multiplied in 64 bits and tested apart from the sides: 32767 x 32767 passes the
  // side limit but is 1,073,676,289 pixels, above the 268,435,456 allowed.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || OdUInt64(w) * OdUInt64(h) > kMaxPixels) {
    OdString d;
    d.format(L"a bitmap of %ld x %ld pixels can't be rendered (at most %ld pixels a side, %llu in all)", w, h,
             kMaxSide, static_cast<unsigned long long>(kMaxPixels));
    throw OdError(eInvalidInput, d);
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(bpp == 32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h));
  // Frees the context and then its surface on every way out, including the throws below.
  struct Release {
    cairo_surface_t* s;
    cairo_t* cr = nullptr;
    ~Release() {
      if (cr) cairo_destroy(cr);
      cairo_surface_destroy(s);
    }
  } release{surface};
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    throw OdError(eOutOfMemory, L"no memory for the bitmap being rendered");
  cairo_t* cr = release.cr = cairo_create(surface);
  ODCOLORREF bg = getBackgroundColor();
  cairo_set_source_rgb(cr, ODGETRED(bg) / 255.0, ODGETGREEN(bg) / 255.0, ODGETBLUE(bg) / 255.0);
  cairo_paint(cr);
  renderTo(cr, double(w), double(h));
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    throw OdError(eInvalidInput, OdString(L"rendering the bitmap failed: ") + OdString(cairo_status_to_string(cairo_status(cr))));
  // Cairo must finish pending drawing before the pixel memory is read directly.
  cairo_surface_flush(surface);

  OdGiRasterImagePixelsPtr image = OdGiRasterImagePixels::create(static_cast<OdUInt32>(w), static_cast<OdUInt32>(h), bpp);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (long top = 0; top < h; ++top) {
    // Cairo's rows run from the top, the image's from the bottom.
    const auto* in = reinterpret_cast<const std::uint32_t*>(data + size_t(top) * stride);
    OdUInt8* out = image->scanLine(static_cast<OdUInt32>(h - 1 - top));
    for (long x = 0; x < w; ++x) {
      std::uint32_t p = in[x];
      OdUInt8 a = bpp == 32 ? static_cast<OdUInt8>(p >> 24) : 255;
      // Cairo stores ARGB32 colours multiplied by alpha, and this undoes it with rounding: 64 at
      // alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 is passed through to avoid dividing
      // by zero, and 255 needs no change.
      auto un = [a](std::uint32_t c) {
        c &= 0xFF;
        return static_cast<OdUInt8>(a == 255 || a == 0 ? c : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
      };
      if (bpp == 32) {
        // A cairo pixel is a 32-bit word with blue in its low byte, so shifts give blue, green,
        // red, alpha on any byte order.
        out[4 * x] = un(p), out[4 * x + 1] = un(p >> 8), out[4 * x + 2] = un(p >> 16), out[4 * x + 3] = a;
      } else {
        out[3 * x] = static_cast<OdUInt8>(p), out[3 * x + 1] = static_cast<OdUInt8>(p >> 8),
        out[3 * x + 2] = static_cast<OdUInt8>(p >> 16);
      }
    }
  }
  props->putAt(L"RasterImage", image.get());
}

OdGsDevicePtr OdGsBitmapModule::createDevice() { return OdGsDevicePtr(OdGsBitmapDevice::createObject().get()); }

OdGsDevicePtr OdGsBitmapModule::createBitmapDevice() { return createDevice(); }
