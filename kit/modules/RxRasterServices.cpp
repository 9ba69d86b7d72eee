// Reading and writing raster files with FreeImage, and reading any kit image's pixels.
#include "kit/modules/RxRasterServices.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "kit/kernel/OdCharMapper.h"

// Moves pixels between raster files and the kit's images, with FreeImage bitmaps in between.
// Loading finds the format from the file's content, checks the size in a header-only pass, then
// decodes and copies the rows into an OdGiRasterImagePixels. Saving goes the other way:
// OdRasterRowReader brings the image's pixel layout to plain RGBA rows, toBitmap packs them for
// FreeImage, and the encoded bytes are written in one piece. Failures found here come back as a
// null image or false.
ODRX_DEFINE_MEMBERS(OdRxRasterServices, OdRxModule, L"")

// ==== reading any image's pixels ==================================================================

OdRasterRowReader::OdRasterRowReader(const OdGiRasterImage* image) : m_image(image) {
  m_format = image->pixelFormat();
  // An image that gives no bits per pixel in its format is read by its colour depth.
  m_bpp = m_format.bitsPerPixel ? m_format.bitsPerPixel : static_cast<int>(image->colorDepth());
  OdUInt32 w = image->pixelWidth();
  // Room for the row as the image states it or as the width demands, at least a byte per pixel and
  // 4 spare. For 10 pixels of 24 bits that is 30 + 4 = 34 bytes.
  m_line.resize(std::max<size_t>(image->scanLineSize(), (size_t(w) * std::max(m_bpp, 8) + 7) / 8 + 4));
  for (OdUInt32 i = 0; i < image->numColors() && i < 256; ++i) m_palette.push_back(image->color(i));
}

void OdRasterRowReader::row(OdUInt32 y, OdUInt8* rgba) {
  m_image->scanLines(m_line.data(), y, 1);
  const OdUInt32 w = m_image->pixelWidth();
  const int bpp = m_bpp;
  const auto& f = m_format;
  for (OdUInt32 x = 0; x < w; ++x) {
    OdUInt8 r = 0, g = 0, b = 0, a = 255;
    if (bpp >= 1 && bpp <= 8) {
      // Values are packed from the high bit down: at 4 bits, x = 3 starts at bit 12, which is byte
      // 1 with shift 0, its low half. This holds for 1, 2, 4 and 8 bits, where no value straddles
      // two bytes. Without a palette a 4-bit 5 becomes 5 * 255 / 15 = 85.
      unsigned bit = x * bpp, value = (m_line[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
      // Palette entries hold red in bits 16..23 and blue in 0..7; without a palette the values
      // are greys.
      ODCOLORREF c = value < m_palette.size() ? m_palette[value]
                                               : 0x010101u * (value * 255 / ((1u << bpp) - 1));
      r = static_cast<OdUInt8>(c >> 16), g = static_cast<OdUInt8>(c >> 8), b = static_cast<OdUInt8>(c);
      // Transparency goes by the palette index, so another entry of the same colour stays opaque.
      if (static_cast<int>(value) == m_image->transparentColor()) a = 0;
    } else if (bpp == 16) {
      // Low byte first, red in bits 10..14; the top bit is ignored. Five bits are stretched to
      // eight, so 31 gives 255 and 16 gives 131.
      unsigned v = m_line[x * 2] | (m_line[x * 2 + 1] << 8);
      r = static_cast<OdUInt8>(((v >> 10) & 31) * 255 / 31);
      g = static_cast<OdUInt8>(((v >> 5) & 31) * 255 / 31);
      b = static_cast<OdUInt8>((v & 31) * 255 / 31);
    } else if (bpp == 24 || bpp == 32) {
      // Channel offsets are in bits, hence the division by 8. Any depth not handled by these
      // branches leaves the pixel opaque black.
      const OdUInt8* p = m_line.data() + size_t(x) * (bpp / 8);
      r = p[f.redOffset / 8], g = p[f.greenOffset / 8], b = p[f.blueOffset / 8];
      // Without alpha bits the fourth byte of a 32-bit pixel is padding, and alpha stays 255.
      if (f.numAlphaBits) a = p[f.alphaOffset / 8];
    }
    OdUInt8* q = rgba + size_t(x) * 4;
    q[0] = r, q[1] = g, q[2] = b, q[3] = a;
  }
}

// ==== FreeImage ==================================================================================

namespace {

struct BitmapDeleter {
  void operator()(FIBITMAP* b) const {
    if (b) FreeImage_Unload(b);
  }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

struct MemoryDeleter {
  void operator()(FIMEMORY* m) const {
    if (m) FreeImage_CloseMemory(m);
  }
};
using Memory = std::unique_ptr<FIMEMORY, MemoryDeleter>;

// A loaded bitmap as the kit's image: 24 bits, or 32 when it carries transparency.
OdGiRasterImagePtr fromBitmap(FIBITMAP* loaded) {
  if (!loaded) return OdGiRasterImagePtr();
  // A palette image with a transparent entry counts as well, so its transparency survives the
  // conversion to 32 bits.
  bool alpha = FreeImage_IsTransparent(loaded) || FreeImage_GetBPP(loaded) == 32;
  Bitmap converted(alpha ? FreeImage_ConvertTo32Bits(loaded) : FreeImage_ConvertTo24Bits(loaded));
  if (!converted) return OdGiRasterImagePtr();
  unsigned w = FreeImage_GetWidth(converted.get()), h = FreeImage_GetHeight(converted.get());
  if (w == 0 || h == 0) return OdGiRasterImagePtr();
  OdGiRasterImagePixelsPtr img = OdGiRasterImagePixels::create(w, h, alpha ? 32 : 24);
  // Only the pixels' own bytes are copied, as the two sides may pad their rows differently: 5
  // pixels of 24 bits are 15 bytes, in a FreeImage row of 16.
  size_t bytes = size_t(w) * (alpha ? 4 : 3);
  // FreeImage keeps the bottom row first, in blue, green, red (, alpha) order, as the kit does.
  for (unsigned y = 0; y < h; ++y) std::memcpy(img->scanLine(y), FreeImage_GetScanLine(converted.get(), y), bytes);
  return OdGiRasterImagePtr(img.get());
}

// Whether the header's pixel size is within the services' bound (FreeImage reads only the
// header when asked for no pixels; a format that can't, loads it whole).
bool sizeAllowed(FIBITMAP* header) {
  if (!header) return false;
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
  OdUInt64 pixels = OdUInt64(FreeImage_GetWidth(header)) * FreeImage_GetHeight(header);
  return pixels > 0 && pixels <= OdRxRasterServices::kMaxPixels;
}

FREE_IMAGE_FORMAT formatOf(OdUInt32 type) {
  switch (type) {
    case OdRxRasterServices::kBMP: return FIF_BMP;
    case OdRxRasterServices::kJPEG: return FIF_JPEG;
    case OdRxRasterServices::kPNG: return FIF_PNG;
    case OdRxRasterServices::kTIFF: return FIF_TIFF;
    case OdRxRasterServices::kGIF: return FIF_GIF;
    default: return FIF_UNKNOWN;
  }
}

// A FreeImage bitmap of the image's pixels, for the file type.
Bitmap toBitmap(const OdGiRasterImage* image, FREE_IMAGE_FORMAT fif) {
  if (!image) return Bitmap();
  OdUInt32 w = image->pixelWidth(), h = image->pixelHeight();
  if (w == 0 || h == 0 || OdUInt64(w) * h > OdRxRasterServices::kMaxPixels) return Bitmap();
  OdGiRasterImage::PixelFormatInfo f = image->pixelFormat();
  // JPEG and BMP files are written with 24 bits, so alpha is dropped for them and the colours stay
  // as they are.
  bool alpha = f.numAlphaBits > 0 && fif != FIF_JPEG && fif != FIF_BMP;
  Bitmap out(FreeImage_Allocate(static_cast<int>(w), static_cast<int>(h), alpha ? 32 : 24));
  if (!out) return Bitmap();
  OdRasterRowReader reader(image);
  std::vector<OdUInt8> rgba(size_t(w) * 4);
  for (OdUInt32 y = 0; y < h; ++y) {
    reader.row(y, rgba.data());
    BYTE* dst = FreeImage_GetScanLine(out.get(), static_cast<int>(y));
    for (OdUInt32 x = 0; x < w; ++x) {
      const OdUInt8* p = rgba.data() + size_t(x) * 4;
      BYTE* q = dst + size_t(x) * (alpha ? 4 : 3);
      q[FI_RGBA_RED] = p[0], q[FI_RGBA_GREEN] = p[1], q[FI_RGBA_BLUE] = p[2];
      if (alpha) q[FI_RGBA_ALPHA] = p[3];
    }
  }
  return out;
}

FREE_IMAGE_FORMAT formatOfName(const OdString& fileName) {
  return FreeImage_GetFIFFromFilename(odFileNameBytes(fileName).c_str());
}

}  // namespace

OdGiRasterImagePtr OdRxRasterServices::loadRasterImage(const OdString& fileName) {
  std::string path = odFileNameBytes(fileName);
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return OdGiRasterImagePtr();
  Bitmap header(FreeImage_Load(fif, path.c_str(), FIF_LOAD_NOPIXELS));
  if (!sizeAllowed(header.get())) return OdGiRasterImagePtr();
  // A format that ignored the header-only request has decoded everything already, so that bitmap
  // is used and the file isn't read twice.
  if (FreeImage_HasPixels(header.get())) {
    OdGiRasterImagePtr img = fromBitmap(header.get());
    if (auto* p = dynamic_cast<OdGiRasterImagePixels*>(img.get())) p->setSourceFileName(fileName);
    return img;
  }
  header.reset();
  Bitmap loaded(FreeImage_Load(fif, path.c_str(), fif == FIF_JPEG ? JPEG_ACCURATE : 0));
  OdGiRasterImagePtr img = fromBitmap(loaded.get());
  if (auto* p = dynamic_cast<OdGiRasterImagePixels*>(img.get())) p->setSourceFileName(fileName);
  return img;
}

OdGiRasterImagePtr OdRxRasterServices::loadRasterImage(OdStreamBuf* stream) {
  if (!stream) return OdGiRasterImagePtr();
  // Reads from the stream's current position to its end. A position beyond the end wraps to a huge
  // number and is refused by the bound below.
  OdUInt64 length = stream->length() - stream->tell();
  if (length == 0 || length > (OdUInt64(1) << 31)) return OdGiRasterImagePtr();
  std::vector<BYTE> bytes(static_cast<size_t>(length));
  stream->getBytes(bytes.data(), static_cast<OdUInt32>(length));
  // FreeImage reads straight from the vector here, so bytes must outlive memory; the order of
  // declaration sees to that.
  Memory memory(FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size())));
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return OdGiRasterImagePtr();
  Bitmap header(FreeImage_LoadFromMemory(fif, memory.get(), FIF_LOAD_NOPIXELS));
  if (!sizeAllowed(header.get())) return OdGiRasterImagePtr();
  if (FreeImage_HasPixels(header.get())) return fromBitmap(header.get());
  header.reset();
  // The header pass moved the read position, and the full load has to start at the first byte
  // again.
  FreeImage_SeekMemory(memory.get(), 0, SEEK_SET);
  Bitmap loaded(FreeImage_LoadFromMemory(fif, memory.get(), 0));
  return fromBitmap(loaded.get());
}

bool OdRxRasterServices::saveRasterImage(const OdGiRasterImage* image, const OdString& fileName, OdUInt32 type) {
  FREE_IMAGE_FORMAT fif = type == kUnknown ? formatOfName(fileName) : formatOf(type);
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(fif)) return false;
  Bitmap bitmap = toBitmap(image, fif);
  if (!bitmap) return false;
  try {
    // Encoding happens inside the callback, so a failure is thrown as an OdError to stop the
    // replacement of the file, and turned into false below.
    odWriteFileReplacing(fileName, [&](OdStreamBuf& out) {
      Memory memory(FreeImage_OpenMemory());
      if (!memory || !FreeImage_SaveToMemory(fif, bitmap.get(), memory.get(), 0))
        throw OdError(eFileWriteError, L"the image could not be encoded");
      BYTE* data = nullptr;
      DWORD size = 0;
      // The pointer leads into FreeImage's own buffer and is valid only while memory is open, so
      // the bytes are handed on before it closes.
      FreeImage_AcquireMemory(memory.get(), &data, &size);
      out.putBytes(data, size);
    });
  } catch (const OdError&) {
    return false;
  }
  return true;
}

bool OdRxRasterServices::saveRasterImage(const OdGiRasterImage* image, OdStreamBuf* stream, OdUInt32 type,
                                         const OdUInt32*) {
  // There is no file name to go by here, so kUnknown fails. Errors raised by the stream's putBytes
  // are passed on to the caller.
  FREE_IMAGE_FORMAT fif = formatOf(type);
  if (!stream || fif == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(fif)) return false;
  Bitmap bitmap = toBitmap(image, fif);
  if (!bitmap) return false;
  Memory memory(FreeImage_OpenMemory());
  if (!memory || !FreeImage_SaveToMemory(fif, bitmap.get(), memory.get(), 0)) return false;
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory.get(), &data, &size);
  stream->putBytes(data, size);
  return true;
}

// Supported means both ways: a type that can only be read, or only be written, gives false.
bool OdRxRasterServices::isRasterImageTypeSupported(OdUInt32 type) const {
  FREE_IMAGE_FORMAT fif = formatOf(type);
  return fif != FIF_UNKNOWN && FreeImage_FIFSupportsReading(fif) && FreeImage_FIFSupportsWriting(fif);
}
