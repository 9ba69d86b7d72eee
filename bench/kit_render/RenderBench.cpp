// Renders a drawing with the kit's bitmap device (model space, zoomed to its extents) or prints
// it with the PDF export module, and reports the time of each step, the peak memory of the
// process and the size of the file written.
//   kit_render_bench <file.dxf> <out.png> [width height [anti-aliasing 0|1]]
//   kit_render_bench <file.dxf> <out.pdf> [flags]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/modules/GsBitmapDevice.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gs/GsDbLayout.h"
#include "kit/modules/PdfExport.h"
#include "kit/modules/RxRasterServices.h"

namespace {

// Loads a DXF file and, going by the output name's ending, either renders its model space to a
// bitmap and saves that, or exports a PDF into memory and then writes it to disk. Both paths print
// their own times and return 0 or 1, which main uses as its exit code. Memory and file size are
// printed only after success.
double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Linux gives ru_maxrss in kilobytes, hence main's division by 1024 for MB. The value never falls
// during the process, so it covers the load as well as the output step.
long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The render time spans everything from creating the context to the end of update, including the
// search for the extents; saving the image is timed separately.
int bitmap(OdDbDatabase* db, const std::string& out, int w, int h, bool antiAliasing) {
  auto t0 = std::chrono::steady_clock::now();
  OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(db, false);
  ctx->setPaletteBackground(ODRGB(255, 255, 255));
  OdGsDevicePtr device = OdGsBitmapModule().createBitmapDevice();
  OdGsLayoutHelperPtr helper = OdDbGsManager::setupModelView(db->findLayoutNamed(L"Model"), device.get(), ctx.get());
  helper->setLogicalPalette(odcmAcadLightPalette(), 256);
  helper->setBackgroundColor(ODRGB(255, 255, 255));
  helper->onSize(OdGsDCRect(0, w, h, 0));
  OdDbObjectPtr ms = db->getModelSpaceId().openObject();
  OdGeExtents3d ext;
  // If the extents fail or are empty, the zoom is skipped and the drawing is rendered in the view
  // as set up.
  if (odgsGeomExtents(ms.get(), ext) == eOk && ext.isValidExtents())
    helper->activeView()->zoomExtents(ext.minPoint(), ext.maxPoint());
  // Pixel depth and anti-aliasing are set before update so that they apply to the image it draws.
  helper->properties()->putAt(L"BitPerPixel", OdRxVariantValue::create(OdInt32(24)));
  helper->properties()->putAt(L"AntiAliasing", OdRxVariantValue::create(antiAliasing));
  helper->update();
  double render = seconds(t0);
  // The image can be fetched only after update has drawn it. The fetch falls between the two
  // timers and counts in neither.
  OdRxObjectPtr image = helper->properties()->getAt(L"RasterImage");
  auto t1 = std::chrono::steady_clock::now();
  // The image pointer stays in scope through the save, keeping the raster alive while it is
  // written.
  OdStaticRxObject<OdRxRasterServices> services;
  if (!services.saveRasterImage(dynamic_cast<OdGiRasterImage*>(image.get()), OdString(out.c_str()))) {
    std::fprintf(stderr, "could not save %s\n", out.c_str());
    return 1;
  }
  std::printf("render %dx%d (anti-aliasing %s): %.3f s, save PNG: %.3f s\n", w, h, antiAliasing ? "on" : "off",
              render, seconds(t1));
  return 0;
}

int pdf(OdDbDatabase* db, const std::string& out, OdUInt32 flags) {
  auto t0 = std::chrono::steady_clock::now();
  OdPdfExportModule module;
  OdPdfExportPtr exporter = module.create();
  TD_PDF_2D_EXPORT::PDFExportParams params;
  params.setDatabase(db);
  params.setExportFlags(flags);
  params.setTitle(OdString(out.c_str()));
  params.pageParams().append(OdGsPageParams(841, 594));
  // Exporting into memory keeps disk speed out of the measured time, which is taken before the
  // output file is opened.
  OdSmartPtr<OdMemoryStream> memory = OdMemoryStream::createObject({});
  params.setOutput(memory.get());
  OdUInt32 r = exporter->exportPdf(params);
  if (r != OdPdfExport::exOk) {
    std::fprintf(stderr, "export failed: %ls\n", exporter->exportPdfErrorCode(r).c_str());
    return 1;
  }
  double took = seconds(t0);
  std::FILE* f = std::fopen(out.c_str(), "wb");
  // The open is tested first, so fwrite is not called with a null file. A short write also returns
  // 1, and main then prints no file size.
  if (!f || std::fwrite(memory->data().data(), 1, memory->data().size(), f) != memory->data().size()) return 1;
  std::fclose(f);
  std::printf("export PDF (flags 0x%X): %.3f s\n", flags, took);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kit_render_bench <file.dxf> <out.png|out.pdf> [width height | flags]\n");
    return 2;
  }
  static OdStaticRxObject<ExHostAppServices> services;
  auto t0 = std::chrono::steady_clock::now();
  OdDbDatabasePtr db;
  try {
    db = services.readFile(OdString(argv[1]));
  } catch (const OdError& e) {
    std::fprintf(stderr, "%ls\n", e.description().c_str());
    return 1;
  }
  std::printf("load: %.3f s\n", seconds(t0));
  std::string out = argv[2];
  int rc;
  try {
    // Only a name ending in lower-case ".pdf" with something before it selects the PDF path; other
    // names go to the bitmap path. The flags are read with base 0, so 0x10 and 16 mean the same.
    // Width and height count only as a pair: with just one given, both stay 4000.
    if (out.size() > 4 && out.substr(out.size() - 4) == ".pdf")
      rc = pdf(db.get(), out, argc > 3 ? static_cast<OdUInt32>(std::strtoul(argv[3], nullptr, 0)) : 0x4D51);
    else
      rc = bitmap(db.get(), out, argc > 4 ? std::atoi(argv[3]) : 4000, argc > 4 ? std::atoi(argv[4]) : 4000,
                  argc > 5 ? std::atoi(argv[5]) != 0 : true);
  } catch (const OdError& e) {
    std::fprintf(stderr, "%ls\n", e.description().c_str());
    return 1;
  }
  // The size is asked for only after success, because file_size throws when the file does not
  // exist.
  if (rc == 0)
    std::printf("peak memory: %.1f MB, file: %.2f MB\n", peakKb() / 1024.0,
                std::filesystem::file_size(out) / (1024.0 * 1024.0));
  return rc;
}
