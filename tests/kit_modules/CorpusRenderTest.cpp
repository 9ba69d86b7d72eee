// The sample drawings through the bitmap device and the PDF export: every DXF sample renders
// without error, its PDF has a page of the right size for each layout, the PDF's ink matches the
// bitmap device's, and the PDF holds the drawing's TrueType texts as text. A second test puts
// the bitmap device's pictures beside the SVG road's pictures rendered by headless Chromium.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbText.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/text/OdTextLayout.h"
#include "kit/modules/PdfExport.h"
#include "tests/kit_modules/RenderTestSupport.h"

using namespace rendertest;
using TD_PDF_2D_EXPORT::PDFExportParams;

namespace {

// The DXF samples by file name (a missing folder gives one name that does not exist).
std::vector<std::string> dxfSamples() {
  std::vector<std::string> names;
  for (const std::string& path : kvtest::SampleFiles("dxf", ".dxf")) names.push_back(std::filesystem::path(path).filename().string());
  return names;
}

ExHostAppServices& hostServices() {
  static OdStaticRxObject<ExHostAppServices> services;
  return services;
}

std::string stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

// The layouts of a drawing: model space first, then the paper layouts in their tab order.
std::vector<OdString> layoutNames(OdDbDatabase* db) {
  std::vector<std::pair<int, OdString>> named;
  OdDbDictionaryPtr dict = db->getLayoutDictionaryId().openObject();
  for (OdDbDictionaryIteratorPtr it = dict->newIterator(); !it->done(); it->next()) {
    OdDbObjectPtr o = it->objectId().openObject();
    if (auto* l = dynamic_cast<OdDbLayout*>(o.get()))
      named.emplace_back(l->getBlockTableRecordId() == db->getModelSpaceId() ? -1 : l->getTabOrder(), l->getLayoutName());
  }
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<OdString> names;
  for (auto& n : named) names.push_back(n.second);
  return names;
}

// The words (of three characters or more) of the texts of model space drawn with a TrueType
// font, a list per text.
std::vector<std::vector<std::string>> trueTypeTexts(OdDbDatabase* db) {
  std::vector<std::vector<std::string>> texts;
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().openObject();
  for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr o = it->objectId().openObject();
    auto* t = dynamic_cast<OdDbText*>(o.get());
    if (!t || dynamic_cast<OdDbAttributeDefinition*>(o.get()) || t->visibility() != OdDb::kVisible) continue;
    OdGiTextStyle style;
    if (!odGiFromDbTextStyle(t->textStyle().stub(), style)) continue;
    OdFont* font = style.getFont();
    if (!font || !font->isTrueType() || style.getBigFont() || style.isVertical() || t->isMirroredInX() ||
        t->isMirroredInY())
      continue;
    std::string s = OdCharMapper::wideToUtf8(odTextPlainText(t->textString())) + " ";
    std::vector<std::string> words;
    for (size_t at = 0, end; (end = s.find(' ', at)) != std::string::npos; at = end + 1)
      if (end - at >= 3) words.push_back(s.substr(at, end - at));
    if (!words.empty()) texts.push_back(words);
  }
  return texts;
}

// The picture of a drawing's active layout as the bitmap device renders it, zoomed to the
// layout's extents.
Picture renderActive(OdDbDatabase* db, int w, int h, double margin) {
  RenderOptions o;
  o.width = w;
  o.height = h;
  o.antiAliasing = true;
  o.modelSpace = db->getTILEMODE();
  o.margin = margin;
  return render(db, o);
}

class Samples : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(Samples, RenderToBitmapAndPdf) {
  KV_REQUIRE_FILE(kvtest::SamplePath("dxf/" + GetParam()));
  KV_REQUIRE_TOOL(haveTool("/usr/bin/pdfinfo") && haveTool("/usr/bin/pdftoppm"), "poppler-utils");
  std::string path = kvtest::SamplePath("dxf/") + "" + GetParam();
  OdDbDatabasePtr db = hostServices().readFile(OdString(path.c_str()));
  ASSERT_FALSE(db.isNull());

  Picture bitmap = renderActive(db.get(), 600, 400, 0.01);
  ASSERT_TRUE(bitmap.valid());
  std::vector<unsigned char> bg = bitmap.background();
  int ink = bitmap.inkCount(0, 0, bitmap.width, bitmap.height, bg.data());
  EXPECT_GT(ink, 50) << "no ink";

  // Every layout a page: paper of the layout's proportions (its extents, 200 mm the longer side).
  std::string folder = tempFolder("corpus_" + stem(GetParam()));
  std::string pdf = folder + "/out.pdf";
  std::vector<OdString> layouts = layoutNames(db.get());
  OdPdfExport exporter;
  PDFExportParams params;
  params.setDatabase(db.get());
  OdSmartPtr<OdMemoryStream> memory = OdMemoryStream::createObject({});
  params.setOutput(memory.get());
  for (const OdString& name : layouts) {
    params.layouts().append(name);
    OdDbLayoutPtr layout = db->findLayoutNamed(name).openObject();
    OdDbObjectPtr block = layout->getBlockTableRecordId().openObject();
    OdGeExtents3d ext;
    double w = 297, h = 210;
    if (odgsGeomExtents(block.get(), ext) == eOk && ext.isValidExtents()) {
      double dx = ext.maxPoint().x - ext.minPoint().x, dy = ext.maxPoint().y - ext.minPoint().y;
      if (dx > 0 && dy > 0) {
        w = dx >= dy ? 200 : std::max(5.0, 200 * dx / dy);
        h = dx >= dy ? std::max(5.0, 200 * dy / dx) : 200;
      }
    }
    params.pageParams().append(OdGsPageParams(w, h));
  }
  ASSERT_EQ(exporter.exportPdf(params), OdPdfExport::exOk) << exporter.exportPdfErrorCode(1).c_str();
  {
    std::ofstream out(pdf, std::ios::binary);
    out.write(memory->data().data(), static_cast<std::streamsize>(memory->data().size()));
  }
  std::string info;
  ASSERT_EQ(runTool({"pdfinfo", "-f", "1", "-l", "99", pdf}, info), 0) << info;
  EXPECT_NE(info.find("Pages:           " + std::to_string(layouts.size()) + "\n"), std::string::npos) << info;
  for (size_t i = 0; i < layouts.size(); ++i) {
    char line[96];
    const OdGsPageParams& pp = params.pageParams()[static_cast<unsigned>(i)];
    std::snprintf(line, sizeof line, "Page %4zu size:  %g x %g pts", i + 1, pp.getPaperWidth() * 72 / 25.4,
                  pp.getPaperHeight() * 72 / 25.4);
    // pdfinfo prints six significant digits; the first ten characters of the size suffice.
    EXPECT_NE(info.find(std::string(line).substr(0, 24)), std::string::npos) << line << "\n" << info;
  }

  // The page of the active layout against the bitmap device at the page's pixel size.
  OdString active;
  {
    OdDbLayoutPtr layout = db->currentLayoutId().openObject();
    active = layout->getLayoutName();
  }
  size_t page = std::find(layouts.begin(), layouts.end(), active) - layouts.begin();
  ASSERT_LT(page, layouts.size());
  std::string out;
  ASSERT_EQ(runTool({"pdftoppm", "-r", "72", "-f", std::to_string(page + 1), "-l", std::to_string(page + 1),
                     "-singlefile", "-png", pdf, folder + "/page"},
                    out),
            0)
      << out;
  Picture printed = readPicture(folder + "/page.png");
  ASSERT_TRUE(printed.valid());
  Picture same = renderActive(db.get(), printed.width, printed.height, 0.01);
  InkScore s = compareInk(printed, same);
  std::printf("[ score    ] %s pdf/bitmap: recall %.3f precision %.3f (cells %d/%d)\n", GetParam().c_str(), s.recall,
              s.precision, s.cellsA, s.cellsB);
  EXPECT_GT(s.recall, 0.9);
  EXPECT_GT(s.precision, 0.9);

  // The TrueType texts of model space are in the PDF as text.
  std::vector<std::vector<std::string>> texts = trueTypeTexts(db.get());
  if (!texts.empty()) {
    size_t model = std::find(layouts.begin(), layouts.end(), OdString(L"Model")) - layouts.begin();
    std::string text;
    ASSERT_EQ(runTool({"pdftotext", "-f", std::to_string(model + 1), "-l", std::to_string(model + 1), pdf, "-"}, text),
              0);
    size_t found = 0;
    for (const auto& words : texts)
      found += std::all_of(words.begin(), words.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; });
    std::printf("[ texts    ] %s: %zu of %zu TrueType texts found\n", GetParam().c_str(), found, texts.size());
    EXPECT_GE(found * 10, texts.size() * 9) << text;
  }
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Dxf, Samples, ::testing::ValuesIn(dxfSamples()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n = stem(i.param);
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// The bitmap device's picture of each sample beside the SVG road's: the program converts the
// sample to SVG, headless Chromium renders every SVG on one page (each in a cell of its own,
// scaled to fit), and the ink of each cell is compared with the bitmap device's picture of the
// drawing's active layout. With KV_KEEP set the pictures stay in the temporary folder.
TEST(SvgRoad, InkMatchesChromiumsRenderingOfTheSvg) {
  const std::string browser = "/usr/bin/chromium";
  KV_REQUIRE_TOOL(haveTool(browser), "chromium");
  KV_REQUIRE_FILE(std::string(KV_PROGRAM));
  std::vector<std::string> samples = dxfSamples();
  KV_REQUIRE_FILE(kvtest::SamplePath("dxf/" + samples.front()));
  std::string folder = tempFolder("svg_road");
  const int cellW = 480, cellH = 360, columns = 5;
  std::string html = "<html><body style='margin:0;background:#fff'>\n";
  std::vector<std::string> shown;
  std::vector<std::vector<std::string>> conversions;
  for (const std::string& sample : samples)
    conversions.push_back({KV_PROGRAM, kvtest::SamplePath("dxf/") + "" + sample,
                           folder + "/" + stem(sample) + ".svg", "-QUIET"});
  runToolsTogether(conversions, 6);
  for (const std::string& sample : samples) {
    if (!std::filesystem::exists(folder + "/" + stem(sample) + ".svg")) {
      ADD_FAILURE() << sample << ": the SVG road wrote no file";
      continue;
    }
    int i = static_cast<int>(shown.size());
    html += "<img src='" + stem(sample) + ".svg' style='position:absolute;left:" + std::to_string(i % columns * cellW) +
            "px;top:" + std::to_string(i / columns * cellH) + "px;width:" + std::to_string(cellW) +
            "px;height:" + std::to_string(cellH) + "px;object-fit:contain'>\n";
    shown.push_back(sample);
  }
  html += "</body></html>\n";
  std::ofstream(folder + "/all.html") << html;
  int rows = (static_cast<int>(shown.size()) + columns - 1) / columns;
  std::string log;
  ASSERT_EQ(runTool({"timeout", "180", browser, "--headless", "--no-sandbox", "--disable-gpu",
                     "--user-data-dir=" + folder + "/profile", "--hide-scrollbars",
                     "--screenshot=" + folder + "/all.png",
                     "--window-size=" + std::to_string(columns * cellW) + "," + std::to_string(rows * cellH),
                     "file://" + folder + "/all.html"},
                    log),
            0)
      << log;
  Picture all = readPicture(folder + "/all.png");
  ASSERT_TRUE(all.valid());
  double sumRecall = 0, sumPrecision = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    Picture cell;
    cell.width = cellW, cell.height = cellH;
    cell.rgb.resize(size_t(cellW) * cellH * 3);
    int x0 = static_cast<int>(i) % columns * cellW, y0 = static_cast<int>(i) / columns * cellH;
    for (int y = 0; y < cellH; ++y)
      for (int x = 0; x < cellW; ++x) {
        bool inside = x0 + x < all.width && y0 + y < all.height;
        const unsigned char* p = inside ? all.at(x0 + x, y0 + y) : nullptr;
        unsigned char* q = cell.at(x, y);
        q[0] = p ? p[0] : 255, q[1] = p ? p[1] : 255, q[2] = p ? p[2] : 255;
      }
    OdDbDatabasePtr db = hostServices().readFile(OdString((kvtest::SamplePath("dxf/") + "" + shown[i]).c_str()));
    Picture bitmap = renderActive(db.get(), cellW, cellH, 0.0);
    // The SVG road draws thin lines a tenth of a pixel wide at this size: faint greys count.
    InkScore s = compareInk(cell, bitmap, 32, 10);
    sumRecall += s.recall, sumPrecision += s.precision;
    std::printf("[ score    ] %s svg/bitmap: recall %.3f precision %.3f (cells %d/%d)\n", shown[i].c_str(), s.recall,
                s.precision, s.cellsA, s.cellsB);
    // Each picture shows its drawing (the SVG road leaves out the frames of paper-space
    // viewports, which the device draws: that sample scores lowest).
    EXPECT_GT(s.recall, 0.75) << shown[i];
    EXPECT_GT(s.precision, 0.5) << shown[i];
  }
  ASSERT_FALSE(shown.empty());
  std::printf("[ score    ] mean over %zu samples: recall %.3f precision %.3f\n", shown.size(),
              sumRecall / shown.size(), sumPrecision / shown.size());
  EXPECT_GT(sumRecall / shown.size(), 0.95);
  EXPECT_GT(sumPrecision / shown.size(), 0.9);
  if (!std::getenv("KV_KEEP")) std::filesystem::remove_all(folder);
}
