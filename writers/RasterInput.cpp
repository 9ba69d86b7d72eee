// Raster input conversion (see RasterInput.h): FreeImage reads the image, the raster SVG document
// embeds it, cairo's PDF surface draws the one-page PDF.
#include "writers/RasterInput.h"

#include <FreeImage.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "writers/RasterSvgDocument.h"
#include "common/WholeFiles.h"
#include "log/Messages.h"
#include "translate/TRANS_BASE2.h"

namespace {

// With the 10 units of border on both sides, the longest page is 14380 + 20 = 14400 units, which
// is 200 inches at 72 units to the inch, the customary limit for a PDF page side.
constexpr double kMaxPageSide = 14380;
// Equal to 268435456 pixels. A picture of 16384 x 16384 has exactly that many and still passes,
// since the test asks for more. It is a double so that the product compared with it is formed
// without integer overflow.
constexpr double kMaxPixels = double(1 << 28);

// A dot counts only after the last slash, so "a.b/scan" has no extension and gives an empty
// string. The case is folded because callers compare with lower-case names.
std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string extension = path.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of UTF-8 names can be where char is signed.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Cuts at the last dot of the file name and keeps the folder: "in/scan.v2.tif" becomes
// "in/scan.v2". A dot in a folder name is ignored, and a name without a dot comes back whole.
std::string StemWithFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary file removed when the object goes.
struct TemporaryFile {
  // Empty means that there is nothing to remove. The owner sets it once the file exists, and from
  // then on every way out of the owner's scope deletes the file.
  std::string path;
  ~TemporaryFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// The margins cut off a w x h picture, as whole pixels; false (with the lines that say why on
// standard output and the first of them in error) when they do not fit the picture or leave
// nothing of it.
bool CropMarginsFit(const RasterInputOptions& options, long w, long h, long& top, long& bottom, long& left, long& right,
                    std::string& error) {
  // The casts drop fractions towards zero, so 10.9 cuts 10 pixels. The sign test comes after them
  // and sees the whole numbers.
  top = static_cast<long>(options.cropTop), bottom = static_cast<long>(options.cropBottom);
  left = static_cast<long>(options.cropLeft), right = static_cast<long>(options.cropRight);
  if (top < 0 || bottom < 0 || left < 0 || right < 0) {
    error = "Crop parameters must not be negative";
    std::printf("%s\n", error.c_str());
    return false;
  }
  // Too much and exactly everything are told apart. On a picture 100 high, 60 and 50 exceed the
  // height, while 60 and 40 get as far as the last test, which refuses them because no row is
  // left.
  if (top + bottom > h) {
    error = "Crop parameters exceed Raster Height";
    std::printf("%s\n   Raster Height: %ld\n   Crop Top:      %ld\n   Crop Bottom:   %ld\n", error.c_str(), h, top,
                bottom);
    return false;
  }
  if (left + right > w) {
    error = "Crop parameters exceed Raster Width";
    std::printf("%s\n   Raster Width: %ld\n   Crop Left:    %ld\n   Crop Right:   %ld\n", error.c_str(), w, left,
                right);
    return false;
  }
  if (top + bottom == h || left + right == w) {
    error = "Crop parameters leave no Raster";
    std::printf("%s\n", error.c_str());
    return false;
  }
  return true;
}

// The cut-out of a picture as an image of its own, so that the cut-off pixels never reach the
// file.
cairo_surface_t* CroppedCopy(cairo_surface_t* image, long left, long top, long width, long height) {
  // The new surface takes the format of the source, so an alpha channel survives. Cairo returns a
  // surface in an error state when it can't make one, so the caller checks the status, and it must
  // destroy the result in either case.
  cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(image), static_cast<int>(width),
                                                     static_cast<int>(height));
  cairo_t* cr = cairo_create(copy);
  // SOURCE replaces the target's pixels, alpha included, where the default operator would blend
  // them with what is there.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The negative offsets move the picture's pixel (left, top) to the origin of the copy. What
  // falls outside the copy is dropped.
  cairo_set_source_surface(cr, image, -static_cast<double>(left), -static_cast<double>(top));
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

// Loads the PNG, crops it if asked, and draws it on a single page in a pending file that takes the
// final name on Commit. Each early return after the load first destroys the surface it holds.
bool WritePdf(const std::string& pngPath, long w, long h, const std::string& pdfPath, const RasterInputOptions& options,
              std::string& error) {
  long top = 0, bottom = 0, left = 0, right = 0;
  // The margins are checked against w and h before the image is loaded, so bad margins cost no
  // decoding. Without a crop all four stay 0.
  if (options.cropGiven && !CropMarginsFit(options, w, h, top, bottom, left, right, error)) return false;
  cairo_surface_t* image = cairo_image_surface_create_from_png(pngPath.c_str());
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    error = "Unable to Load Image File";
    return false;
  }
  if (options.cropGiven) {
    // From here w and h are the size of the cut-out, which the placement and the scale below
    // depend on. A 1000 x 800 picture with 100 off the left, 50 off the right and 200 off the
    // bottom goes on as 850 x 600.
    w -= left + right;
    h -= top + bottom;
    cairo_surface_t* cropped = CroppedCopy(image, left, top, w, h);
    cairo_surface_destroy(image);
    image = cropped;
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      error = "Unable to Load Image File";
      return false;
    }
  }
  const RasterPdfPlacement place = PlaceRasterOnPdfPage(w, h, options.paperSize, options.paperMode, options.orientation);
  PendingFile pending(pdfPath);
  if (!pending.IsOpen()) {
    cairo_surface_destroy(image);
    error = "Unable to write " + pdfPath;
    return false;
  }
  VerboseMessage("PDF Image", pngPath);
  cairo_surface_t* pdf = cairo_pdf_surface_create(pending.TemporaryName().c_str(), place.pageWidth, place.pageHeight);
  cairo_t* cr = cairo_create(pdf);
  // cairo counts y downwards from the top of the page.
  cairo_translate(cr, place.x, place.pageHeight - place.y - place.height);
  // The drawing below is in pixels, so this maps the w x h pixels onto the placed size. It follows
  // the translation, which is therefore in page units and isn't scaled.
  cairo_scale(cr, place.width / static_cast<double>(w), place.height / static_cast<double>(h));
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_show_page(cr);
  // The context's status has to be read before the context is destroyed.
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // Finishing the surface writes the rest of the PDF, and write errors can show up only then. So
  // the status is read after it, and the Commit comes later still.
  cairo_surface_finish(pdf);
  const bool finished = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  cairo_surface_destroy(image);
  // The tests run from left to right, so Commit is reached only when drawing and finishing both
  // succeeded.
  if (!drawn || !finished || !pending.Commit()) {
    error = "Unable to write " + pdfPath;
    return false;
  }
  VerboseMessage("Create PDF File", pdfPath);
  return true;
}

}  // namespace

void RasterPdfPage(long w, long h, double& pageWidth, double& pageHeight, double& imageWidth, double& imageHeight) {
  imageWidth = static_cast<double>(std::max(1L, w));
  imageHeight = static_cast<double>(std::max(1L, h));
  if (imageWidth > kMaxPageSide || imageHeight > kMaxPageSide) {
    if (imageWidth >= imageHeight) {
      imageHeight = static_cast<double>(static_cast<long>(0.99 + kMaxPageSide * imageHeight / imageWidth));
      imageWidth = kMaxPageSide;
    } else {
      imageWidth = static_cast<double>(static_cast<long>(0.99 + kMaxPageSide * imageWidth / imageHeight));
      imageHeight = kMaxPageSide;
    }
  }
  pageWidth = imageWidth + 20;
  pageHeight = imageHeight + 20;
}

RasterPdfPlacement PlaceRasterOnPdfPage(long w, long h, int paperSize, int paperMode, int orientation) {
  RasterPdfPlacement place;
  double paperWidth = 0, paperHeight = 0;
  // Any paper that can't be worked out, or that has a side of zero or less, leads to the page made
  // from the picture itself. This is the case that has a border of 10.
  if (!TRANS_BASE2::CalculatePaperSize(paperSize, FileFormat::Pdf, paperMode, orientation, paperWidth, paperHeight) ||
      !(paperWidth > 0) || !(paperHeight > 0)) {
    RasterPdfPage(w, h, place.pageWidth, place.pageHeight, place.width, place.height);
    place.x = place.y = 10;
    return place;
  }
  const double pw = static_cast<double>(std::max(1L, w)), ph = static_cast<double>(std::max(1L, h));
  // Orientation -1 turns the sheet for a picture that is wider than tall; a square or tall picture
  // keeps it as calculated.
  if (pw > ph && orientation == -1) std::swap(paperWidth, paperHeight);
  place.pageWidth = paperWidth;
  place.pageHeight = paperHeight;
  // The whole picture on the paper: the scale of the side that fills it first.
  const double scale = std::min(paperWidth / pw, paperHeight / ph);
  // A 2000 x 1000 picture on a 612 x 792 sheet turns it to 792 x 612. The scale is the smaller of
  // 792 / 2000 = 0.396 and 612 / 1000 = 0.612, so the picture is 792 x 396. Since x and y keep
  // their initial 0, the free strip is at the top.
  place.width = pw * scale;
  place.height = ph * scale;
  return place;
}

// Recognises the image, refuses oversized ones, makes sure there is a PNG, and hands that to
// WritePdf or to WriteRasterSvgDocument. The crop and paper options reach the PDF path alone.
bool ConvertRasterInput(const std::string& inputPath, const std::string& outputPath, FileFormat format,
                        std::string& error, const RasterInputOptions& options) {
  if (format != FileFormat::Svg && format != FileFormat::Svgz && format != FileFormat::Pdf) {
    error = "Output Format Not Supported for Direct Raster Conversion";
    return false;
  }
  // The file's content is asked first and its name only if the content isn't recognised, so a JPEG
  // that is called .png is still read as a JPEG.
  FREE_IMAGE_FORMAT type = FreeImage_GetFileType(inputPath.c_str(), 0);
  if (type == FIF_UNKNOWN) type = FreeImage_GetFIFFromFilename(inputPath.c_str());
  if (type == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(type)) {
    error = "Error loading or converting raster file";
    return false;
  }
  // The size first, from the header only: a picture larger than the run renders is refused
  // before its pixels are read.
  long w = 0, h = 0;
  {
    // A failed header load isn't an error yet. The sizes stay 0, the limit test lets them pass,
    // and the later loading steps report the failure.
    FIBITMAP* header = FreeImage_Load(type, inputPath.c_str(), FIF_LOAD_NOPIXELS);
    if (header) {
      w = FreeImage_GetWidth(header);
      h = FreeImage_GetHeight(header);
      FreeImage_Unload(header);
    }
  }
  if (w > 0 && h > 0 && static_cast<double>(w) * static_cast<double>(h) > kMaxPixels) {
    error = "Raster Input Too Large";
    return false;
  }

  // The PNG to use: the input itself when it is one, else a converted copy under a unique name
  // beside the output (never a file of the user's).
  std::string png = inputPath;
  TemporaryFile converted;
  // A PNG under another extension is converted too. A real .png is used directly and nothing is
  // written for it.
  if (type != FIF_PNG || LowerExtension(inputPath) != "png") {
    FIBITMAP* bitmap = FreeImage_Load(type, inputPath.c_str(), 0);
    if (!bitmap) {
      error = "Error loading or converting raster file";
      return false;
    }
    w = FreeImage_GetWidth(bitmap);
    h = FreeImage_GetHeight(bitmap);
    // mkstemp replaces the six X in place, so name holds the real path afterwards. It also creates
    // the file, which reserves the name. The descriptor is closed at once because FreeImage opens
    // the file by its path.
    std::string name = outputPath + ".kvpng-XXXXXX";
    const int fd = ::mkstemp(name.data());
    bool saved = false;
    if (fd >= 0) {
      ::close(fd);
      // Set before the save, so that a file left by a failed save is removed as well.
      converted.path = name;
      // Pictures of 24 or 32 bits are saved as they are, which keeps the alpha of the latter.
      // Other depths go through a 24-bit copy, and if that copy can't be made the original is
      // saved.
      FIBITMAP* rgb = FreeImage_GetBPP(bitmap) == 24 || FreeImage_GetBPP(bitmap) == 32 ? nullptr
                                                                                       : FreeImage_ConvertTo24Bits(bitmap);
      saved = FreeImage_Save(FIF_PNG, rgb ? rgb : bitmap, name.c_str(), 0) != 0;
      if (rgb) FreeImage_Unload(rgb);
    }
    FreeImage_Unload(bitmap);
    if (!saved) {
      error = "Error loading or converting raster file";
      return false;
    }
    png = converted.path;
  }

  // The temporary PNG is deleted when this function returns, which is after the writer has
  // finished reading it. This holds for the SVG path below too.
  if (format == FileFormat::Pdf) return WritePdf(png, w, h, outputPath, options, error);
  RasterSvgRequest request;
  request.pngPath = png;
  // Taken from the input's name, because png may be the temporary file. For "in/scan.tif" the
  // document speaks of "scan.png".
  request.pictureName = FileNameOf(StemWithFolderOf(inputPath)) + ".png";
  request.compress = format == FileFormat::Svgz;
  request.maxOutputSize = options.maxOutputSize;
  request.placeholders = options.placeholders;
  request.postfix = options.postfix;
  std::string svg = outputPath;
  // Compressed output must carry the matching extension, so "plan.svg" becomes "plan.svgz". The
  // case of an existing extension doesn't matter.
  if (request.compress && LowerExtension(svg) != "svgz") svg += "z";
  request.svgPath = svg;
  return WriteRasterSvgDocument(request, error);
}
