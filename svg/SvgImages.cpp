// DRAWSVG: raster images, embedded as Base64 data or linked, optionally clipped; SVG images are
// placed with a use element.
#include <cmath>
#include <map>
#include <string>

#include "svg/DRAWSVG.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"

// Each record becomes a use or an image element, in list order, after optional tests, a clip path
// and, for shared files, a symbol. Records that are passed over leave no trace in the result: the
// return value is false either way.
bool DRAWSVG::OutputEmbeddedImages(std::vector<ImageRecord>& images) {
  DocumentStream& os = *OutputStream;
  // SVG's y axis points down, so x is written as x - minX and y as maxY - y.
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  // An image file placed more than once is embedded once, as a symbol that each placement uses:
  // its data is not repeated per reference.
  std::map<std::string, int> placements;
  // Counted before any record is skipped, so repeats dropped further down still raise the count
  // and lead to the symbol form.
  for (const ImageRecord& image : images) ++placements[image.FileName];
  std::map<std::string, std::string> symbols;
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (FailureHook) FailureHook("OutputEmbeddedImages");
    const ImageRecord& image = images[i];
    if (!fileExists(image.FileName)) continue;
    bool duplicate = false;
    // Earlier records are compared by file, pixel size, corner and scale: two equal ones at (10,
    // 5) give one element, one moved to (10, 6) gives a second.
    for (std::size_t j = 0; j < i && !duplicate; ++j) {
      const ImageRecord& other = images[j];
      duplicate = EqualsNoCase(other.FileName, image.FileName) && other.PixelWidth == image.PixelWidth &&
                  other.PixelHeight == image.PixelHeight && other.LowerLeft.x == image.LowerLeft.x &&
                  other.LowerLeft.y == image.LowerLeft.y && other.Scale == image.Scale;
    }
    if (duplicate) continue;

    std::string folder, name, extension;
    SplitPath(image.FileName, folder, name, extension);
    // Radians become degrees, negative angles first gaining a full turn: -1.570796 becomes
    // 4.712389, hence 270. Zero stays exactly zero, which the tests of rot rely on.
    const double rot = 57.29578 * (image.Rotation < 0 ? image.Rotation + 6.283185 : image.Rotation);
    VerboseMessage("Get Image Dimensions");
    const double x0 = image.LowerLeft.x, y0 = image.LowerLeft.y;
    const double w = std::fabs(image.UpperRight.x - x0), h = std::fabs(image.UpperRight.y - y0);
    // Top left corner in SVG terms. With minX 100, maxY 200 and an image from (110, 150) to (140,
    // 170), w is 30, h is 20, X0 is 10 and Y0 is 30.
    const double X0 = x0 - minX, Y0 = maxY - y0 - h;

    std::string link;
    if (!Options().RasterServerPath.isEmpty()) {
      link = OdStringToUtf8(Options().RasterServerPath);
      if (!link.empty() && link.back() != '/' && link.back() != '\\') link += "/";
    } else {
      link = "./";
    }
    link += name + "." + extension;
    bool accepted = true;
    // The link is judged here, but a refusal counts only where the link is really written.
    const std::string href = LinkAttr(link, accepted);

    // An SVG file is linked even when images are embedded, so it needs an accepted link in both
    // modes.
    if (EqualsNoCase(extension, std::string("svg"))) {
      if (!accepted) continue;
      os << "<use id=\"Use_" << ++UseCounter << "\" " << "href=\"" << href << "\" " << "xlink:href=\"" << href
         << "\" " << "x=\"" << X(X0) << "\" y=\"" << Y(Y0) << "\" width=\"" << X(w) << "\" height=\"" << Y(h)
         << "\" />\n";
      continue;
    }
    if (!Options().EmbedImages && !accepted) continue;

    VerboseMessage("Check Boundary Size");
    const int n = image.GetPointCount();
    bool clipped = false;
    // Point numbers start at 1. A clip needs two points or more and an image without rotation.
    if (n > 1 && rot == 0) {
      double px = 0, py = 0;
      image.GetPoint(1, px, py);
      os << "<clipPath id=\"Clip_" << ++ClipPathCounter << "\">\n";
      os << "   <path d=\"M" << X(px - minX) << "," << Y(maxY - py);
      // Two points stand for opposite corners: (10, 50) and (40, 30) give steps of 30 right, 20
      // down, 30 left and 20 up.
      if (n == 2) {
        double qx = 0, qy = 0;
        image.GetPoint(2, qx, qy);
        const double cw = std::fabs(qx - px), ch = std::fabs(qy - py);
        os << "h" << cw << "v" << ch << "h" << -cw << "v" << -ch;
      } else {
        for (int k = 2; k <= n; ++k) {
          double qx = 0, qy = 0;
          image.GetPoint(k, qx, qy);
          os << "L" << X(qx - minX) << "," << Y(maxY - qy);
        }
        os << "L" << X(px - minX) << "," << Y(maxY - py);
      }
      os << "\" />\n";
      os << "</clipPath>\n";
      clipped = true;
    }

    if (Options().EmbedImages && placements[image.FileName] > 1) {
      // The lookup inserts the entry before size() is read, so the first shared file gets number
      // 1.
      std::string& symbol = symbols[image.FileName];
      if (symbol.empty()) {
        symbol = "pw_imgsym_" + std::to_string(symbols.size());
        os << "<defs><symbol id=\"" << symbol << "\"><image width=\"100%\" height=\"100%\" xlink:href=\"";
        // The encoder is given just a file name, so its output is set beforehand; the data must
        // follow the prefix directly.
        SetBase64Output(OutputStream);
        os << "data:image/png;base64,";
        VerboseMessage("base64_encode", image.FileName);
        Base64EncodeFile(image.FileName.c_str());
        os << "\" /></symbol></defs>\n";
      }
      os << "<use xlink:href=\"#" << symbol << "\" x=\"" << X(X0) << "\" y=\"" << Y(Y0) << "\" width=\"" << X(w)
         << "\" height=\"" << Y(h) << "\"";
      // The angle is negated because a positive SVG rotation runs clockwise; the pivot (X0, Y0 +
      // h) is the lower left corner.
      if (rot != 0) os << " transform=\"rotate(" << -rot << " " << X(X0) << " " << Y(Y0 + h) << ")\"";
      // The counter still holds this image's clip number, since nothing in between raises it.
      if (clipped) os << " clip-path=\"url(#Clip_" << ClipPathCounter << ")\"";
      os << " />\n";
      continue;
    }
    os << "<image x=\"" << X(X0) << "\" y=\"" << Y(Y0) << "\" width=\"" << X(w) << "\" height=\"" << Y(h) << "\"";
    if (rot != 0) os << " transform=\"rotate(" << -rot << " " << X(X0) << " " << Y(Y0 + h) << ")\"";
    os << " xlink:href=\"";
    if (Options().EmbedImages) {
      SetBase64Output(OutputStream);
      os << "data:image/png;base64,";
      VerboseMessage("base64_encode", image.FileName);
      Base64EncodeFile(image.FileName.c_str());
      os << "\" \n";
    } else {
      os << href << "\" ";
    }
    if (clipped) os << "clip-path=\"url(#Clip_" << ClipPathCounter << ")\" />";
    else os << "/>\n";
  }
  return false;
}
