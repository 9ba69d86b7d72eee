// The PDF export: each layout set up as the graphics system sets layouts up, drawn by a cairo
// device onto a page of cairo's PDF surface, then finished with qpdf when layers, links,
// linearization or uncompressed streams ask for it.
#include "kit/modules/PdfExport.h"

#include <cairo-pdf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbTables.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/modules/GsCairoDevice.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gs/GsDbLayout.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/modules/PdfPostProcess.h"

ODRX_DEFINE_MEMBERS(OdPdfExport, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdPdfExportModule, OdRxModule, L"")

using TD_PDF_2D_EXPORT::PDFExportParams;

void OdGsPageParams::set(double w, double h, double left, double right, double top, double bottom) {
  const double tol = 1e-10;
  if (w > tol) m_width = w;
  if (h > tol) m_height = h;
  m_left = left, m_right = right, m_top = top, m_bottom = bottom;
}

OdPdfExportPtr OdPdfExportModule::create() { return OdPdfExportPtr(new OdPdfExport); }

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// Device units per point: viewports are placed on the sheet to a twentieth of a point.
constexpr double kDcPerPoint = 20.0;
// PDF pages are at most 200 inches a side.
constexpr double kMaxPaperMm = 200 * 25.4;

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

// The PDF cairo writes, kept in memory.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

template <class T>
OdSmartPtr<T> openAs(OdDbObjectId id) {
  OdDbObjectPtr o = id.openObject();
  return OdSmartPtr<T>(dynamic_cast<T*>(o.get()));
}

// The plot style table a layout names, when its file is found.
void loadLayoutPlotStyles(OdDbDatabase* db, const OdDbLayout* layout, OdGiContextForDbDatabase* ctx) {
  OdString name = layout->getCurrentStyleSheet();
  if (name.isEmpty()) return;
  OdString path = db->appServices() ? db->appServices()->findFile(name, db) : OdString();
  if (path.isEmpty()) return;
  try {
    OdStreamBufPtr stream(OdRdFileBuf::createObject(path).get());
    ctx->loadPlotStyleTable(stream.get());
  } catch (const OdError&) {
    // A table that can't be read leaves the layout's own colours and weights.
  }
}

// The name of a drawing's units (INSUNITS) for measuring.
std::string drawingUnitName(int insunits) {
  static const char* const names[] = {"unit", "in", "ft", "mi", "mm", "cm", "m", "km", "µin", "mil", "yd",
                                      "Å", "nm", "µm", "dm", "dam", "hm", "Gm", "AU", "ly", "pc"};
  return insunits > 0 && insunits < static_cast<int>(sizeof names / sizeof names[0]) ? names[insunits] : "unit";
}

// A stream on a file the caller created for the PDF: when the export fails, an empty file
// under the name would pass for a PDF; it is removed.
void discardEmptyTarget(OdStreamBuf* out) {
  if (!out) return;
  OdString name = out->fileName();
  if (name.isEmpty() || out->length() != 0) return;
  struct stat st {};
  std::string path = odFileNameBytes(name);
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) std::remove(path.c_str());
}

// The layer groups of one page. Each group gathers primitives of one layer on a recording
// surface; a primitive joins its layer's latest group unless something of another layer was
// drawn after that group where the primitive lies (then it opens a new group, so that what
// covers what stays as drawn). The page is then the groups in order, each in its layer's optional
// content. A group takes at most kMaxOperations primitives (cairo's PDF surface takes time that
// grows with the square of a recording's length); past kMaxGroups groups, primitives join their
// layer's latest group whatever lies there.
class LayerGroups {
 public:
  static constexpr int kGrid = 128;
  static constexpr size_t kMaxGroups = 8192;
  static constexpr size_t kMaxOperations = 400;

  LayerGroups(double width, double height) : m_width(width), m_height(height), m_cells(kGrid * kGrid, -1) {}
  ~LayerGroups() {
    for (Group& g : m_groups) {
      cairo_destroy(g.cr);
      cairo_surface_destroy(g.surface);
    }
  }
  LayerGroups(const LayerGroups&) = delete;
  LayerGroups& operator=(const LayerGroups&) = delete;

  cairo_t* target(int layer, const double* box);
  // Paints every group on a page of its own, in order; returns the layer of each.
  std::vector<int> paint(cairo_t* pdf);

 private:
  struct Group {
    int layer;
    cairo_surface_t* surface;
    cairo_t* cr;
    size_t operations;
  };
  int cell(double v, double size) const {
    return std::clamp(static_cast<int>(std::floor(v / size * kGrid)), 0, kGrid - 1);
  }

  double m_width, m_height;
  std::vector<int> m_cells;  // the latest group drawn in each cell
  std::vector<Group> m_groups;
  std::map<int, size_t> m_latest;  // layer -> its latest group
};

cairo_t* LayerGroups::target(int layer, const double* box) {
  const int x0 = cell(box[0], m_width), x1 = cell(box[2], m_width);
  const int y0 = cell(box[1], m_height), y1 = cell(box[3], m_height);
  auto it = m_latest.find(layer);
  bool fresh = it == m_latest.end();
  size_t g = fresh ? 0 : it->second;
  const bool room = m_groups.size() < kMaxGroups;
  if (!fresh && room && m_groups[g].operations >= kMaxOperations) fresh = true;
  if (!fresh && g + 1 != m_groups.size() && room) {
    for (int y = y0; y <= y1 && !fresh; ++y)
      for (int x = x0; x <= x1; ++x)
        if (m_cells[size_t(y) * kGrid + x] > static_cast<int>(g)) {
          fresh = true;
          break;
        }
  }
  if (fresh) {
    cairo_rectangle_t extents{0, 0, m_width, m_height};
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    m_groups.push_back(Group{layer, surface, cairo_create(surface), 0});
    g = m_groups.size() - 1;
    m_latest[layer] = g;
  }
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int& c = m_cells[size_t(y) * kGrid + x];
      c = std::max(c, static_cast<int>(g));
    }
  ++m_groups[g].operations;
  return m_groups[g].cr;
}

std::vector<int> LayerGroups::paint(cairo_t* pdf) {
  std::vector<int> layers;
  for (Group& g : m_groups) {
    cairo_surface_flush(g.surface);
    cairo_identity_matrix(pdf);
    cairo_reset_clip(pdf);
    cairo_set_source_surface(pdf, g.surface, 0, 0);
    cairo_paint(pdf);
    cairo_show_page(pdf);
    layers.push_back(g.layer);
  }
  return layers;
}

// One export's pages on one cairo PDF document.
class PdfRenderer {
 public:
  PdfRenderer(const PDFExportParams& params) : m_params(params) {
    m_surface = cairo_pdf_surface_create_for_stream(&appendBytes, &m_bytes, 595, 842);
    cairo_pdf_surface_restrict_to_version(m_surface,
                                          params.version() >= 15 ? CAIRO_PDF_VERSION_1_5 : CAIRO_PDF_VERSION_1_4);
    auto meta = [&](cairo_pdf_metadata_t key, const OdString& value) {
      if (!value.isEmpty()) cairo_pdf_surface_set_metadata(m_surface, key, utf8(value).c_str());
    };
    meta(CAIRO_PDF_METADATA_TITLE, params.title());
    meta(CAIRO_PDF_METADATA_AUTHOR, params.author());
    meta(CAIRO_PDF_METADATA_SUBJECT, params.subject());
    meta(CAIRO_PDF_METADATA_KEYWORDS, params.keywords());
    meta(CAIRO_PDF_METADATA_CREATOR, params.creator());
    m_cr = cairo_create(m_surface);
  }
  ~PdfRenderer() {
    if (m_cr) cairo_destroy(m_cr);
    if (m_surface) cairo_surface_destroy(m_surface);
  }
  PdfRenderer(const PdfRenderer&) = delete;
  PdfRenderer& operator=(const PdfRenderer&) = delete;

  void page(OdDbObjectId layoutId, const OdGsPageParams& paper);
  // The finished document; raises OdError when cairo failed.
  std::string finish();

 private:
  int layerIndex(OdDbStub* layer);

  const PDFExportParams& m_params;
  std::string m_bytes;
  cairo_surface_t* m_surface = nullptr;
  cairo_t* m_cr = nullptr;
  int m_cairoPages = 0;
  std::vector<OdPdfPagePlan> m_plans;
  std::vector<OdPdfLayer> m_layers;
  std::map<OdDbStub*, int> m_layerIndex;
  bool m_anyLinks = false;
};

int PdfRenderer::layerIndex(OdDbStub* layer) {
  if (!layer) return -1;
  auto it = m_layerIndex.find(layer);
  if (it != m_layerIndex.end()) return it->second;
  OdSmartPtr<OdDbLayerTableRecord> rec = openAs<OdDbLayerTableRecord>(OdDbObjectId(layer));
  int index = -1;
  if (rec.get()) {
    index = static_cast<int>(m_layers.size());
    m_layers.push_back(OdPdfLayer{utf8(rec->getName()), !rec->isOff()});
  }
  m_layerIndex.emplace(layer, index);
  return index;
}

void PdfRenderer::page(OdDbObjectId layoutId, const OdGsPageParams& paper) {
  OdDbDatabase* db = m_params.database();
  OdSmartPtr<OdDbLayout> layout = openAs<OdDbLayout>(layoutId);
  if (!layout.get()) throw OdError(eInvalidInput, L"not a layout");
  const double wPt = paper.getPaperWidth() * kPointsPerMm, hPt = paper.getPaperHeight() * kPointsPerMm;
  cairo_pdf_surface_set_size(m_surface, wPt, hPt);
  m_plans.emplace_back();

  OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(db, false);
  ctx->setPlotGeneration(true);
  ctx->setPaletteBackground(ODRGB(255, 255, 255));
  loadLayoutPlotStyles(db, layout.get(), ctx.get());

  OdGsCairoDevicePtr device(new OdGsCairoDevice);
  device->setLogicalPalette(odcmAcadLightPalette(), 256);
  device->setBackgroundColor(ODRGB(255, 255, 255));
  OdGsCairoSettings s;
  switch (m_params.colorPolicy()) {
    case PDFExportParams::kMono: s.colorPolicy = OdGsCairoSettings::kMonochrome; break;
    case PDFExportParams::kGrayscale: s.colorPolicy = OdGsCairoSettings::kGrayscale; break;
    default: s.colorPolicy = OdGsCairoSettings::kTrueColor; break;
  }
  s.lineWeightMode = OdGsCairoSettings::kPlot;
  s.unitsPerMm = kPointsPerMm;
  s.minLineWidth = 0;  // the thinnest line the viewer or printer draws
  s.minDotSize = 0.5;
  s.deviation = 36.0 / std::max<int>(72, m_params.getGeomDPI());
  s.trueTypeAsText = !m_params.has(PDFExportParams::kTrueTypeTextAsGeometry);
  device->setSettings(s);

  OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(layoutId, device.get(), ctx.get());
  const bool layers = m_params.has(PDFExportParams::kEnableLayers);
  if (layers && m_params.has(PDFExportParams::kIncludeOffLayers)) {
    for (int i = 0; i < device->numViews(); ++i)
      if (auto* v = dynamic_cast<OdGsCairoView*>(device->viewAt(i)))
        v->setVectorizerFlags(OdGiBaseVectorizer::kDrawLayerOff, true);
  }
  OdGsDCRect rect(0, std::lround(wPt * kDcPerPoint), std::lround(hPt * kDcPerPoint), 0);
  helper->onSize(rect);
  if (OdGsView* view = helper->activeView()) {
    // The printable part of the sheet, inside the margins.
    double w = paper.getPaperWidth(), h = paper.getPaperHeight();
    OdGePoint2d ll(std::clamp(paper.getLeftMargin() / w, 0.0, 0.99), std::clamp(paper.getBottomMargin() / h, 0.0, 0.99));
    OdGePoint2d ur(std::clamp(1 - paper.getRightMargin() / w, ll.x + 0.01, 1.0),
                   std::clamp(1 - paper.getTopMargin() / h, ll.y + 0.01, 1.0));
    view->setViewport(ll, ur);
    if (m_params.has(PDFExportParams::kZoomToExtents)) {
      OdDbObjectPtr block = layout->getBlockTableRecordId().openObject();
      OdGeExtents3d ext;
      if (block.get() && odgsGeomExtents(block.get(), ext) == eOk && ext.isValidExtents()) {
        // A hundredth of the size around it: lines on the edge keep their width, ascenders
        // above the texts' boxes their tops.
        OdGeVector3d pad = (ext.maxPoint() - ext.minPoint()) * 0.01;
        view->zoomExtents(ext.minPoint() - pad, ext.maxPoint() + pad);
      }
    }
    helper->onSize(rect);  // the viewports placed on the zoomed sheet
    // The page's scale: the view's drawing units (paper units on a sheet) per point.
    OdGeMatrix3d toDevice = view->worldToDeviceMatrix();
    double dcPerUnit = std::hypot(toDevice.entry[0][0], toDevice.entry[1][0]);
    if (dcPerUnit > 0 && std::isfinite(dcPerUnit)) {
      m_plans.back().unitsPerPoint = kDcPerPoint / dcPerUnit;
      m_plans.back().units = layout->getBlockTableRecordId() == db->getModelSpaceId()
                                 ? drawingUnitName(db->getINSUNITS())
                                 : (layout->plotPaperUnits() == OdDbPlotSettings::kInches ? "in" : "mm");
    }
  }
  std::unique_ptr<LayerGroups> groups;
  if (layers) {
    groups = std::make_unique<LayerGroups>(wPt, hPt);
    device->setTargetHook([this, &groups](OdDbStub* layer, const double* box) {
      return groups->target(layerIndex(layer), box);
    });
  }
  device->setCollectLinks(m_params.has(PDFExportParams::kExportHyperlinks));
  device->renderTo(m_cr, wPt, hPt);

  OdPdfPagePlan& plan = m_plans.back();
  if (groups) {
    for (int layer : groups->paint(m_cr)) plan.runs.push_back(OdPdfPagePlan::Run{m_cairoPages++, layer});
  }
  if (plan.runs.empty()) {
    // The page drawn directly (without layers), or a page with nothing on it.
    plan.runs.push_back(OdPdfPagePlan::Run{m_cairoPages++, -1});
    cairo_show_page(m_cr);
  }
  for (const OdGsCairoLink& l : device->links()) {
    OdPdfLink link;
    if (!odPdfLinkUri(utf8(l.url), link.uri)) continue;
    link.x0 = l.x0, link.x1 = l.x1;
    link.y0 = hPt - l.y1, link.y1 = hPt - l.y0;
    plan.links.push_back(link);
    m_anyLinks = true;
  }
}

std::string PdfRenderer::finish() {
  cairo_destroy(m_cr);
  m_cr = nullptr;
  cairo_surface_finish(m_surface);
  cairo_status_t status = cairo_surface_status(m_surface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw OdError(eInvalidInput, OdString(L"cairo: ") + OdString(cairo_status_to_string(status)));
  const bool layers = m_params.has(PDFExportParams::kEnableLayers);
  const bool linearize = m_params.has(PDFExportParams::kLinearized);
  const bool compress = m_params.has(PDFExportParams::kFlateCompression);
  const bool measure = m_params.has(PDFExportParams::kMeasuring);
  if (!layers && !m_anyLinks && !linearize && compress && !measure) return std::move(m_bytes);
  OdPdfPostOptions options;
  options.layers = layers;
  options.linearize = linearize;
  options.compress = compress;
  options.measure = measure;
  return odPdfPostProcess(m_bytes, m_layers, m_plans, options);
}

}  // namespace

OdUInt32 OdPdfExport::exportPdf(PDFExportParams& params) {
  m_detail.empty();
  m_notApplied.clear();
  OdStreamBuf* out = params.output();
  auto fail = [&](Result r, const OdString& detail) -> OdUInt32 {
    m_detail = detail;
    discardEmptyTarget(out);
    return r;
  };
  OdDbDatabase* db = params.database();
  if (!db) return fail(exNoDatabase, OdString());
  if (!out) return fail(exNoOutput, OdString());
  if (params.version() < TD_PDF_2D_EXPORT::kPDFv1_0 || params.version() > TD_PDF_2D_EXPORT::kPDFv1_7) {
    OdString d;
    d.format(L"version %d", static_cast<int>(params.version()));
    return fail(exUnsupportedVersion, d);
  }
  const int geom = params.getGeomDPI();
  if (geom < 72 || geom > 40000 || params.getColorImagesDPI() < 72 || params.getColorImagesDPI() > geom ||
      params.getBWImagesDPI() < 72 || params.getBWImagesDPI() > geom) {
    OdString d;
    d.format(L"geometry %d, colour images %d, black and white images %d dots per inch", geom,
             static_cast<int>(params.getColorImagesDPI()), static_cast<int>(params.getBWImagesDPI()));
    return fail(exInvalidResolution, d);
  }

  // The layouts, each found before anything is drawn.
  std::vector<OdDbObjectId> layouts;
  if (params.layouts().isEmpty()) {
    OdDbObjectId current = db->currentLayoutId();
    if (current.isNull()) return fail(exLayoutNotFound, L"the drawing has no current layout");
    layouts.push_back(current);
  }
  for (const OdString& name : params.layouts()) {
    OdDbObjectId id = db->findLayoutNamed(name);
    if (id.isNull()) return fail(exLayoutNotFound, name);
    layouts.push_back(id);
  }
  std::vector<OdGsPageParams> papers;
  for (size_t i = 0; i < layouts.size(); ++i) {
    OdGsPageParams p = params.pageParams().isEmpty() ? OdGsPageParams()
                                                     : params.pageParams()[std::min<unsigned>(
                                                           static_cast<unsigned>(i), params.pageParams().size() - 1)];
    double w = p.getPaperWidth(), h = p.getPaperHeight();
    bool good = w > 0 && h > 0 && w <= kMaxPaperMm && h <= kMaxPaperMm && std::isfinite(w) && std::isfinite(h);
    for (double m : {p.getLeftMargin(), p.getRightMargin(), p.getTopMargin(), p.getBottomMargin()})
      good = good && m >= 0 && std::isfinite(m);
    good = good && p.getLeftMargin() + p.getRightMargin() < w && p.getTopMargin() + p.getBottomMargin() < h;
    if (!good) {
      OdString d;
      d.format(L"page %u: %g x %g mm", static_cast<unsigned>(i + 1), w, h);
      return fail(exInvalidPageParams, d);
    }
    papers.push_back(p);
  }

  // What cairo's PDF surface does its own way.
  auto note = [&](bool set, const OdChar* what) {
    if (set) m_notApplied.append(OdString(what));
  };
  note(!params.has(PDFExportParams::kEmbedTrueTypeFonts), L"fonts not embedded (TrueType fonts are always embedded)");
  note(!params.has(PDFExportParams::kEmbedOptimizedTrueTypeFonts), L"whole fonts (fonts are embedded as subsets)");
  note(params.has(PDFExportParams::kSimpleGeometryOptimization), L"simple geometry optimization");
  note(params.has(PDFExportParams::kHiddenLineRemoval), L"hidden line removal");
  note(params.has(PDFExportParams::kAsciiHexEncoding), L"ASCII hex encoding");
  note(params.has(PDFExportParams::kIncludeOffLayers) && !params.has(PDFExportParams::kEnableLayers),
       L"layers that are off (without layers)");
  note(params.secondFlags() != 0, L"second flags word");
  note(params.options() != 0, L"option word");
  note(params.exportMode() != 0, L"export mode");
  note(params.exportSwitch(), L"export switch");
  note(params.version() < TD_PDF_2D_EXPORT::kPDFv1_4, L"PDF version (written as PDF 1.4)");
  note(params.version() > TD_PDF_2D_EXPORT::kPDFv1_5, L"PDF version (written as PDF 1.5)");

  std::string pdf;
  try {
    PdfRenderer renderer(params);
    for (size_t i = 0; i < layouts.size(); ++i) renderer.page(layouts[i], papers[i]);
    pdf = renderer.finish();
  } catch (const OdError& e) {
    return fail(exRenderFailed, e.description());
  }

  try {
    OdString name = out->fileName();
    if (!name.isEmpty()) {
      odWriteFileReplacing(name, [&](OdStreamBuf& file) {
        for (size_t at = 0; at < pdf.size();) {
          OdUInt32 n = static_cast<OdUInt32>(std::min<size_t>(pdf.size() - at, 1u << 30));
          file.putBytes(pdf.data() + at, n);
          at += n;
        }
      });
    } else {
      for (size_t at = 0; at < pdf.size();) {
        OdUInt32 n = static_cast<OdUInt32>(std::min<size_t>(pdf.size() - at, 1u << 30));
        out->putBytes(pdf.data() + at, n);
        at += n;
      }
    }
  } catch (const OdError& e) {
    return fail(exWriteFailed, e.description());
  }
  return exOk;
}

OdString OdPdfExport::exportPdfErrorCode(OdUInt32 result) const {
  OdString text;
  switch (result) {
    case exOk: return OdString(L"Success");
    case exNoDatabase: text = L"No drawing to export"; break;
    case exNoOutput: text = L"No output stream for the PDF file"; break;
    case exUnsupportedVersion: text = L"Unsupported PDF version"; break;
    case exInvalidResolution: text = L"Invalid resolution"; break;
    case exInvalidPageParams: text = L"Invalid paper size or margins"; break;
    case exLayoutNotFound: text = L"Layout not found"; break;
    case exRenderFailed: text = L"The drawing could not be drawn into the PDF"; break;
    case exWriteFailed: text = L"The PDF file could not be written"; break;
    default: return OdString(L"Unknown PDF export error");
  }
  if (!m_detail.isEmpty()) text += L": " + m_detail;
  return text;
}
