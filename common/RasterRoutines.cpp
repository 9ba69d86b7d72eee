/*
 * Finds, loads, converts and saves raster images through FreeImage. The converting functions
 * locate the source on disk, load it with LoadRasterImage, change the bitmap in memory and pass it
 * to SaveRasterImage, which takes the format from the target's name. A bitmap returned by
 * LoadRasterImage belongs to its caller, who must unload it; SaveRasterImage leaves its argument
 * alive. The host search function is state shared by the whole process and gives ConvertToPNG and
 * AdjustBrightness a second way to find their source.
 */
#include "common/RasterRoutines.h"
#include "common/WholeFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "common/FileRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "log/Messages.h"

namespace {

// While this is null, LocateSource relies on the case-blind match alone.
HostFileSearch HostSearch = nullptr;

void OnFreeImageMessage(FREE_IMAGE_FORMAT, const char* message) {
  // A null message becomes empty text, because a std::string must not be built from a null
  // pointer.
  WriteStdoutLine(std::string("\n ") + (message ? message : "") + " ");
}

// FreeImage's plug-ins are set up once; its own error texts go to the console.
void PrepareFreeImage() {
  static std::once_flag once;
  std::call_once(once, [] { FreeImage_Initialise(FALSE); });
  FreeImage_SetOutputMessage(OnFreeImageMessage);
}

// The source as a file on disk: its case-blind match, else what the host services find.
bool LocateSource(const std::string& source, std::string& located) {
  if (FindFileNoCase(source, located)) return true;
  if (HostSearch) {
    OdString path = HostSearch(OdString(source));
    if (!path.isEmpty()) {
      located = DecodeToUtf8(path);
      return true;
    }
  }
  return false;
}

}  // namespace

void SetHostFileSearch(HostFileSearch search) { HostSearch = search; }

// Puts "./" before a relative path, so that "-a.png" reaches a program as "./-a.png" and is not
// taken for an option. Empty and absolute paths, and those already starting with "./", pass
// unchanged.
std::string CommandPathArgument(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  if (path.rfind("./", 0) == 0) return path;
  return "./" + path;
}

FIBITMAP* LoadRasterImage(const char* path, int flags) {
  PrepareFreeImage();
  if (!path) return nullptr;
  // The file's content decides the format and the extension is only the fallback, so a PNG named
  // "a.jpg" is still read as PNG.
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path, 0);
  if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(path);
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) {
    PrintMessage("Unsupported Raster Type", static_cast<int>(fif));
    return nullptr;
  }
  return FreeImage_Load(fif, path, flags);
}

// Returns false without touching the target when the format is unknown or can't store the bitmap's
// depth. Colour reduction applies to 24 and 32 bit images only.
bool SaveRasterImage(FIBITMAP* bitmap, const char* path, int flags, bool reduceColours) {
  PrepareFreeImage();
  if (!bitmap || !path) return false;
  FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path);
  if (fif == FIF_UNKNOWN) return false;
  const unsigned bpp = FreeImage_GetBPP(bitmap);
  if (!FreeImage_FIFSupportsWriting(fif) || !FreeImage_FIFSupportsExportBPP(fif, static_cast<int>(bpp))) return false;
  FIBITMAP* reduced = nullptr;
  if (reduceColours && (bpp == 24 || bpp == 32)) {
    // The first method is lossless and fails when the image has more than 256 colours; the second
    // then approximates them with a palette.
    reduced = FreeImage_ColorQuantize(bitmap, FIQ_LFPQUANT);
    if (!reduced) reduced = FreeImage_ColorQuantize(bitmap, FIQ_NNQUANT);
    if (!reduced) return false;
  }
  // Written beside the target and renamed over it, so that a failed save never leaves a
  // half-written image (or destroys the image being rewritten in place).
  FIBITMAP* image = reduced ? reduced : bitmap;
  bool saved;
  if (CanReplaceByRename(path)) {
    // The order of the && chain matters: Commit is reached only after the temporary file was
    // opened and the image saved into it.
    PendingFile pending(path);
    saved = pending.IsOpen() && FreeImage_Save(fif, image, pending.TemporaryName().c_str(), flags) != FALSE &&
            pending.Commit();
  } else {
    saved = FreeImage_Save(fif, image, path, flags) != FALSE;
  }
  // Only the reduced copy is owned here; the caller still unloads the bitmap it passed in.
  if (reduced) FreeImage_Unload(reduced);
  return saved;
}

// Loads the whole image to learn its size. width and height are set only on success.
bool GetRasterSize(const std::string& name, int64_t& width, int64_t& height) {
  PrepareFreeImage();
  std::string found;
  if (!FindFileNoCase(name, found)) {
    PrintMessage("Input Raster File Not Found", name);
    return false;
  }
  FIBITMAP* bitmap = LoadRasterImage(found.c_str(), 0);
  if (!bitmap) {
    PrintMessage("Unable to Load Image File", name);
    return false;
  }
  width = FreeImage_GetWidth(bitmap);
  height = FreeImage_GetHeight(bitmap);
  FreeImage_Unload(bitmap);
  return true;
}

int ConvertRasterFile(const std::string& source, std::string& target) {
  PrepareFreeImage();
  std::string found;
  if (!FindFileNoCase(source, found)) {
    PrintMessage("Input Raster File Not Found", source);
    return 1;
  }
  // An empty target receives the source name as given, so the caller learns where the image goes
  // and the file is rewritten in place.
  if (target.empty()) target = source;
  FIBITMAP* bitmap = LoadRasterImage(found.c_str(), 0);
  if (!bitmap) return 0;
  FreeImage_FlipVertical(bitmap);
  if (!SaveRasterImage(bitmap, target.c_str(), 0, false)) PrintMessage("Error loading or converter raster file", found);
  FreeImage_Unload(bitmap);
  return 0;
}

// Takes the sizes without their signs, so mirrored images count the same: -200 by 100 is 20000
// pixels before clamping. A zero, infinite or NaN product gives the upper limit.
double ImagePixelBound(double width, double height) {
  const double pixels = std::fabs(width) * std::fabs(height);
  if (!std::isfinite(pixels) || pixels <= 0) return kMaxImagePixels;
  return std::clamp(pixels, kMinImagePixels, kMaxImagePixels);
}

// Scales both sides by the same factor, rounding down, so 4000 by 1000 with a bound of 1000000
// becomes 2000 by 500. Images within the bound, or with a zero side, are left alone.
void FitPixelCount(uint64_t& width, uint64_t& height, double maxPixels) {
  const double pixels = double(width) * double(height);
  if (pixels <= maxPixels || pixels <= 0) return;
  const double scale = std::sqrt(maxPixels / pixels);
  width = std::max<uint64_t>(1, static_cast<uint64_t>(std::floor(double(width) * scale)));
  height = std::max<uint64_t>(1, static_cast<uint64_t>(std::floor(double(height) * scale)));
  // A side held at one pixel leaves the whole bound to the other.
  width = std::max<uint64_t>(1, std::min(width, static_cast<uint64_t>(std::floor(maxPixels / double(height)))));
  // For 10000 by 1 and a bound of 100, the scaling gives 1000 by 1, the height being held at one;
  // the width is then cut to 100.
  height = std::max<uint64_t>(1, std::min(height, static_cast<uint64_t>(std::floor(maxPixels / double(width)))));
}

// The target can be written twice: first by "convert", then by FreeImage from the same located
// source, which replaces the first result. Returns 1 when the source isn't found or is too large;
// 0 does not prove that a target was written.
int ConvertToPNG(const std::string& source, const std::string& target, int brightness, double maxPixels) {
  VerboseMessage("ConvertToPNG", source);
  PrepareFreeImage();
  std::string located;
  if (!LocateSource(source, located)) {
    PrintMessage("Input Raster File Not Found", source);
    return 1;
  }
  RemovePartialFile(target);  // a failed conversion leaves no stale target
  // The caller may lower the limit but not raise it.
  maxPixels = std::min(maxPixels, kMaxImagePixels);
  // An image larger than any view shows is not converted: its size is read from its header.
  if (FIBITMAP* header = FreeImage_Load(FreeImage_GetFileType(located.c_str(), 0), located.c_str(), FIF_LOAD_NOPIXELS)) {
    const double pixels = double(FreeImage_GetWidth(header)) * double(FreeImage_GetHeight(header));
    FreeImage_Unload(header);
    if (pixels > kMaxImagePixels) {
      PrintMessage("Image too large to convert", located);
      return 1;
    }
  }
  // First page or frame only, shrunk to the pixel bound ("N@>": at most N pixels, never
  // enlarged); arguments go to the program directly, with no shell between.
  RunProgram({"convert", CommandPathArgument(located) + "[0]", "-resize",
              std::to_string(static_cast<uint64_t>(maxPixels)) + "@>", CommandPathArgument(target)});
  FIBITMAP* bitmap = LoadRasterImage(located.c_str(), 0);
  if (!bitmap) return 0;  // what "convert" wrote, if anything, is the result
  uint64_t width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
  FitPixelCount(width, height, maxPixels);
  // Rescales only when FitPixelCount changed a side; if rescaling fails, the full-size bitmap is
  // kept.
  if (width != FreeImage_GetWidth(bitmap) || height != FreeImage_GetHeight(bitmap)) {
    VerboseMessage("Image scaled down to", std::to_string(width) + "x" + std::to_string(height));
    if (FIBITMAP* smaller = FreeImage_Rescale(bitmap, static_cast<int>(width), static_cast<int>(height), FILTER_BOX)) {
      // The old bitmap is freed before the pointer moves on, so the unload at the end frees the
      // remaining one exactly once.
      FreeImage_Unload(bitmap);
      bitmap = smaller;
    }
  }
  if (brightness != 50) {
    PrintMessage("Adjusting brightness", brightness);
    // 50 is neutral and the result is a percentage from -100 to 100: 75 becomes +50, 0 becomes
    // -100.
    if (!FreeImage_AdjustBrightness(bitmap, (brightness - 50) * 2.0)) PrintMessage("Error adjusting brightness");
  }
  if (!SaveRasterImage(bitmap, target.c_str(), 0, false)) PrintMessage("Error loading or converter raster file", located);
  FreeImage_Unload(bitmap);
  return 0;
}

// Applies the same brightness scale as ConvertToPNG but keeps the image size, and a source that
// can't be loaded returns 1. The image is saved even at the neutral 50.
int AdjustBrightness(const std::string& source, const std::string& target, int brightness) {
  PrepareFreeImage();
  std::string located;
  if (!LocateSource(source, located)) {
    PrintMessage("Input Raster File Not Found", source);
    return 1;
  }
  FIBITMAP* bitmap = LoadRasterImage(located.c_str(), 0);
  if (!bitmap) return 1;
  PrintMessage("Adjusting brightness", brightness);
  if (!FreeImage_AdjustBrightness(bitmap, (brightness - 50) * 2.0)) PrintMessage("Error adjusting brightness");
  if (!SaveRasterImage(bitmap, target.c_str(), 0, false)) PrintMessage("Error loading or converter raster file", located);
  FreeImage_Unload(bitmap);
  return 0;
}

// Tries the name as given, unless ignorePaths is set, then the bare file name, then the drawing's
// folder, and last a "../" or "./" folder taken relative to the drawing. The first hit wins.
bool LocateRasterFile(const std::string& name, std::string& found, bool ignorePaths, const OdString& drawingName) {
  if (!ignorePaths && fileExists(name, false)) {
    found = name;
    return true;
  }
  std::string folder, base, extension;
  SplitPath(name, folder, base, extension);
  const std::string file = base + "." + extension;
  if (FindFileNoCase(file, found)) return true;

  // The drawing's folder, from its real (decoded) name.
  std::string drawingFolder, drawingBase, drawingExtension;
  SplitPath(DecodeToUtf8(drawingName), drawingFolder, drawingBase, drawingExtension);
  // A PNG of the same base name is preferred here: for "logo.tif", "logo.png" beside the drawing
  // is tried before "logo.tif".
  if (FindFileNoCase(drawingFolder + base + ".png", found)) return true;
  if (!EqualsNoCase(extension, std::string("png")) && FindFileNoCase(drawingFolder + file, found)) return true;

  // With forward slashes only, the prefix tests below also recognise "..\" and ".\".
  ReplaceChar(folder, '\\', '/');
  std::string imageFolder;
  bool relative = false;
  if (folder.rfind("../", 0) == 0) {
    // The trailing separator is dropped first, so that the search finds the one before the last
    // folder: "/jobs/a/" with "../img/" gives "/jobs/" and then "/jobs/img/". Further "../" parts
    // stay in the path.
    std::string parent = drawingFolder.empty() ? std::string() : drawingFolder.substr(0, drawingFolder.size() - 1);
    size_t sep = parent.find_last_of("/\\");
    parent = sep == std::string::npos ? std::string() : parent.substr(0, sep + 1);
    imageFolder = parent + folder.substr(3);
    relative = true;
  } else if (folder.size() >= 2 && folder[0] == '.' && folder[1] == '/') {
    imageFolder = drawingFolder + folder.substr(2);
    relative = true;
  }
  if (relative) {
    std::string resolved = imageFolder;
    // Works on a copy, so a failed lookup leaves imageFolder as it was built.
    if (!resolved.empty() && ResolveDirectoryCase(resolved)) imageFolder = resolved;
    if (!imageFolder.empty() && imageFolder.back() != '/') imageFolder += '/';
    if (FindFileNoCase(imageFolder + file, found)) return true;
  }
  // Leaves no path behind from the failed searches.
  found.clear();
  return false;
}

// Judges by content, not by extension.
bool IsImageFile(const std::string& path) {
  if (!IsFile(path)) return false;
  PrepareFreeImage();
  if (FreeImage_GetFileType(path.c_str(), 0) != FIF_UNKNOWN) return true;
  // A CALS raster starts with its text header.
  char head[16] = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  // Built with the count actually read, so a file shorter than the buffer needs no terminator.
  const std::string start(head, got);
  return start.rfind("srcdocid:", 0) == 0 || start.rfind("rtype:", 0) == 0;
}
