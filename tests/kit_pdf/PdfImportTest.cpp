// The PDF import on PDF files that cairo writes here (pages of several sizes with lines, fills,
// texts and a picture), through the document, the importer module and its properties, on
// encrypted and damaged files, and on the sample PDF files; and the program's page choice and
// page files on a generated three-page document.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/gi/GiRasterImagePixels.h"
#include "kit/modules/KitModules.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/pdf/PdfImport.h"
#include "kit/modules/PdfImportModule.h"
#include "tests/driver/ProgramRunner.h"
#include "kit/kernel/RxModule.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
extern char** environ;


namespace {

OdDbDatabasePtr newDatabase() {
  static OdStaticRxObject<ExHostAppServices> services;
  return services.createDatabase(true, OdDb::kEnglish);
}

std::string tempPath(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("kv_pdf_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return (dir / name).string();
}

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Three pages: A4 portrait with a line, a filled square, a circle and a text; A4 landscape
// with a line; a small page with a picture. The text's font is loaded from its file (cairo's own
// font selection would keep fontconfig's caches alive past the test).
std::string writeThreePages() {
  std::string path = tempPath("three.pdf");
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontFile, 0, &face) != 0) return std::string();
  cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 595, 842);
  cairo_t* cr = cairo_create(s);
  // Cairo's y goes down from the top; the PDF's goes up from the bottom.
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 100, 842 - 100);
  cairo_line_to(cr, 300, 842 - 100);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, 100, 842 - 300, 100, 100);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0.5, 0);
  cairo_set_line_width(cr, 1);
  cairo_arc(cr, 400, 842 - 400, 50, 0, 2 * 3.14159265358979);
  cairo_stroke(cr);
  // A line clipped away wholly: nothing of it shows, so nothing of it is imported.
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, 50, 50);
  cairo_clip(cr);
  cairo_move_to(cr, 300, 300);
  cairo_line_to(cr, 400, 300);
  cairo_stroke(cr);
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_face(cr, font);
  cairo_set_font_size(cr, 20);
  cairo_move_to(cr, 100, 842 - 600);
  cairo_show_text(cr, "Hello plan");
  cairo_show_page(cr);
  cairo_pdf_surface_set_size(s, 842, 595);
  cairo_move_to(cr, 10, 595 - 10);
  cairo_line_to(cr, 832, 595 - 585);
  cairo_stroke(cr);
  cairo_show_page(cr);
  cairo_pdf_surface_set_size(s, 300, 200);
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 2);
  unsigned char* data = cairo_image_surface_get_data(img);
  int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      auto* p = reinterpret_cast<uint32_t*>(data + y * stride) + x;
      *p = y == 0 ? 0xFF0000 : 0x0000FF;  // top row red, bottom row blue
    }
  cairo_surface_mark_dirty(img);
  cairo_save(cr);
  cairo_translate(cr, 50, 50);
  cairo_scale(cr, 25, 25);  // 100 by 50 points
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_show_page(cr);
  cairo_surface_destroy(img);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  cairo_font_face_destroy(font);
  cairo_debug_reset_static_data();
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return path;
}

template <class T>
std::vector<OdSmartPtr<T>> modelEntities(OdDbDatabase* db, const OdString& layer = OdString()) {
  std::vector<OdSmartPtr<T>> out;
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
  for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr o = it->objectId().safeOpenObject();
    auto* t = dynamic_cast<T*>(o.get());
    if (t && (layer.isEmpty() || t->layer() == layer)) out.push_back(OdSmartPtr<T>(t));
  }
  return out;
}

}  // namespace

TEST(PdfImport, EveryPageLandsInModelSpaceOnItsOwnLayersWithALayoutOfItsSize) {
  std::string path = writeThreePages();
  KV_REQUIRE_TOOL(!path.empty(), kFontFile);
  int result = -1;
  std::wstring message;
  std::unique_ptr<PdfDocument> doc = PdfDocument::open(OdString(path.c_str()), OdString(), result, message);
  ASSERT_TRUE(doc) << result;
  ASSERT_EQ(doc->pageCount(), 3);
  double w, h;
  ASSERT_TRUE(doc->pageSize(2, w, h));
  EXPECT_DOUBLE_EQ(w, 842);
  EXPECT_FALSE(doc->pageSize(4, w, h));

  OdDbDatabasePtr db = newDatabase();
  for (int page = 1; page <= 3; ++page) {
    PdfImportOptions o;
    o.pageNumber = page;
    o.layersUseType = 1;
    PdfImportReport r = doc->importPage(db, o);
    EXPECT_EQ(r.result, 0) << page << ": " << OdCharMapper::wideToUtf8(r.message.c_str());
  }
  // Page 1.
  std::vector<OdDbLinePtr> lines = modelEntities<OdDbLine>(db, L"PDF_Geometry");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0]->startPoint().x, 100, 1e-6);
  EXPECT_NEAR(lines[0]->startPoint().y, 100, 1e-6);
  EXPECT_NEAR(lines[0]->endPoint().x, 300, 1e-6);
  EXPECT_EQ(lines[0]->color().red(), 255);
  EXPECT_EQ(lines[0]->lineWeight(), OdDb::kLnWt070);  // 2 points = 0.71 mm
  std::vector<OdDbHatchPtr> fills = modelEntities<OdDbHatch>(db, L"PDF_Solid Fills");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->color().blue(), 255);
  OdGePoint2dArray v;
  OdGeDoubleArray b;
  fills[0]->getLoopAt(0, v, b);
  ASSERT_EQ(v.size(), 4u);
  std::vector<OdDbPolylinePtr> circles = modelEntities<OdDbPolyline>(db, L"PDF_Geometry");
  ASSERT_EQ(circles.size(), 1u);  // the circle, flattened and closed
  EXPECT_TRUE(circles[0]->isClosed());
  OdGePoint2d p;
  circles[0]->getPointAt(0, p);
  EXPECT_NEAR(p.distanceTo(OdGePoint2d(400, 400)), 50, 0.5);
  std::vector<OdDbTextPtr> texts = modelEntities<OdDbText>(db, L"PDF_Text");
  ASSERT_EQ(texts.size(), 1u);  // one run, not a text per character
  EXPECT_EQ(texts[0]->textString(), OdString(L"Hello plan"));
  EXPECT_NEAR(texts[0]->position().x, 100, 0.5);
  EXPECT_NEAR(texts[0]->position().y, 600, 0.5);
  EXPECT_GT(texts[0]->height(), 20 * 0.6);  // the cap height of a 20 point font
  EXPECT_LT(texts[0]->height(), 20 * 0.8);
  // Page 2 and 3 have their own layers.
  EXPECT_EQ(modelEntities<OdDbLine>(db, L"PDF2_Geometry").size(), 1u);
  std::vector<OdDbRasterImagePtr> images = modelEntities<OdDbRasterImage>(db, L"PDF3_Images");
  ASSERT_EQ(images.size(), 1u);
  OdGePoint3d origin;
  OdGeVector3d u, vv;
  images[0]->getOrientation(origin, u, vv);
  EXPECT_NEAR(origin.x, 50, 1e-6);
  EXPECT_NEAR(origin.y, 200 - 100, 1e-6);
  EXPECT_NEAR(u.x, 100, 1e-6);
  EXPECT_NEAR(vv.y, 50, 1e-6);
  OdDbRasterImageDefPtr def = images[0]->imageDefId().safeOpenObject();
  auto* pixels = dynamic_cast<const OdGiRasterImagePixels*>(def->image().get());
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->pixelWidth(), 4u);
  EXPECT_EQ(pixels->pixel(0, 1)[2], 255);  // top row red (blue, green, red, alpha)
  EXPECT_EQ(pixels->pixel(0, 0)[0], 255);  // bottom row blue

  // One layout a page, of the page's size in millimetres, showing that page alone.
  const double mm = 25.4 / 72;
  struct Expected {
    const wchar_t* name;
    double w, h;
  } expected[] = {{L"Page_1", 595 * mm, 842 * mm}, {L"Page_2", 842 * mm, 595 * mm}, {L"Page_3", 300 * mm, 200 * mm}};
  for (const Expected& e : expected) {
    OdDbObjectId id = db->findLayoutNamed(e.name);
    ASSERT_FALSE(id.isNull()) << OdCharMapper::wideToUtf8(e.name);
    OdDbLayoutPtr layout = id.safeOpenObject();
    double lw, lh;
    layout->getPlotPaperSize(lw, lh);
    EXPECT_NEAR(lw, e.w, 1e-6);
    EXPECT_NEAR(lh, e.h, 1e-6);
    OdDbObjectIdArray vps = layout->getViewportArray();
    ASSERT_EQ(vps.size(), 2u);
    OdDbViewportPtr view = vps[1].safeOpenObject();
    EXPECT_NEAR(view->viewHeight(), e.h / mm, 1e-6);
  }
  OdDbViewportPtr first = OdDbLayoutPtr(db->findLayoutNamed(L"Page_1").safeOpenObject())->getViewportArray()[1].safeOpenObject();
  OdDbLayerTablePtr layers = db->getLayerTableId().safeOpenObject();
  EXPECT_TRUE(first->isLayerFrozenInViewport(layers->getAt(L"PDF2_Geometry")));
  EXPECT_FALSE(first->isLayerFrozenInViewport(layers->getAt(L"PDF_Geometry")));
}

TEST(PdfImport, PropertiesLeaveOutKindsOfObjectsAndScaleAndTurnThePage) {
  std::string path = writeThreePages();
  KV_REQUIRE_TOOL(!path.empty(), kFontFile);
  int result = -1;
  std::wstring message;
  std::unique_ptr<PdfDocument> doc = PdfDocument::open(OdString(path.c_str()), OdString(), result, message);
  ASSERT_TRUE(doc);
  OdDbDatabasePtr db = newDatabase();
  PdfImportOptions o;
  o.importSolidFills = false;
  o.importTrueTypeText = false;
  o.scaling = 2;
  o.rotation = 3.14159265358979323846 / 2;
  ASSERT_EQ(doc->importPage(db, o).result, 0);
  EXPECT_TRUE(modelEntities<OdDbHatch>(db).empty());
  EXPECT_TRUE(modelEntities<OdDbText>(db).empty());
  std::vector<OdDbLinePtr> lines = modelEntities<OdDbLine>(db, L"0");  // no optional content: layer 0
  ASSERT_EQ(lines.size(), 1u);
  // (100, 100) scaled by 2 and turned a quarter: (-200, 200).
  EXPECT_NEAR(lines[0]->startPoint().x, -200, 1e-6);
  EXPECT_NEAR(lines[0]->startPoint().y, 200, 1e-6);
  PdfImportOptions none;
  none.pageNumber = 2;
  none.importVectorGeometry = false;
  OdDbDatabasePtr db2 = newDatabase();
  EXPECT_EQ(doc->importPage(db2, none).result, 0);
  EXPECT_TRUE(modelEntities<OdDbLine>(db2).empty());
}

TEST(PdfImportModule, TheEnginesPageLoopThroughTheLinker) {
  std::string path = writeThreePages();
  KV_REQUIRE_TOOL(!path.empty(), kFontFile);
  odrxRegisterKitModules();
  OdImportModulePtr module = OdImportModule::cast(odrxDynamicLinker()->loadModule(L"TD_PdfImport").get());
  ASSERT_FALSE(module.isNull());
  OdDbDatabasePtr db = newDatabase();
  OdSmartPtr<OdPdfImport> first = OdPdfImport::cast(module->create().get());
  ASSERT_FALSE(first.isNull());
  first->properties()->putAt(L"Database", OdRxVariantValue::create(static_cast<const OdRxObject*>(db.get())));
  first->properties()->putAt(L"PdfPath", OdRxVariantValue::create(OdString(path.c_str())));
  ASSERT_EQ(first->loadDocument(), OdImporter::success);
  int count = first->pageCount();
  ASSERT_EQ(count, 3);
  for (int i = 1; i <= count; ++i) {
    OdSmartPtr<OdPdfImport> imp = OdPdfImport::cast(module->create().get());
    OdRxDictionaryPtr p = imp->properties();
    p->putAt(L"Database", OdRxVariantValue::create(static_cast<const OdRxObject*>(db.get())));
    p->putAt(L"PageNumber", OdRxVariantValue::create(OdInt32(i)));
    p->putAt(L"PdfPath", OdRxVariantValue::create(OdString(path.c_str())));
    p->putAt(L"Rotation", OdRxVariantValue::create(0.0));
    p->putAt(L"Scaling", OdRxVariantValue::create(1.0));
    p->putAt(L"LayersUseType", OdRxVariantValue::create(OdInt8(1)));
    for (const wchar_t* name : {L"ImportVectorGeometry", L"ImportSolidFills", L"ImportTrueTypeText", L"ImportRasterImages"})
      p->putAt(name, OdRxVariantValue::create(true));
    for (const wchar_t* name : {L"ImportGradientFills", L"ImportAsBlock", L"ConvertSolidsToHatches", L"ImportTrueTypeTextAsGeometry"})
      p->putAt(name, OdRxVariantValue::create(false));
    for (const wchar_t* name : {L"JoinLineAndArcSegments", L"ApplyLineweight", L"UseGeometryOptimization", L"CombineTextObjects"})
      p->putAt(name, OdRxVariantValue::create(true));
    ASSERT_EQ(imp->loadDocument(), OdImporter::success);
    EXPECT_EQ(imp->import(), OdImporter::success) << i;
  }
  for (const wchar_t* layer : {L"PDF_Text", L"PDF_Solid Fills", L"PDF_Geometry", L"PDF2_Geometry", L"PDF3_Images"})
    EXPECT_FALSE(OdDbLayerTablePtr(db->getLayerTableId().safeOpenObject())->getAt(layer).isNull()) << OdCharMapper::wideToUtf8(layer);

  // A page the document does not have.
  OdSmartPtr<OdPdfImport> bad = OdPdfImport::cast(module->create().get());
  bad->properties()->putAt(L"Database", OdRxVariantValue::create(static_cast<const OdRxObject*>(db.get())));
  bad->properties()->putAt(L"PdfPath", OdRxVariantValue::create(OdString(path.c_str())));
  bad->properties()->putAt(L"PageNumber", OdRxVariantValue::create(OdInt32(9)));
  EXPECT_EQ(bad->import(), 6);
  // No database.
  OdSmartPtr<OdPdfImport> noDb = OdPdfImport::cast(module->create().get());
  noDb->properties()->putAt(L"PdfPath", OdRxVariantValue::create(OdString(path.c_str())));
  EXPECT_EQ(noDb->import(), OdImporter::bad_database);
  odrxDynamicLinker()->unloadModule(L"TD_PdfImport");
}

TEST(PdfImport, MissingDamagedAndPasswordProtectedFilesEndWithTheirCodes) {
  std::string good = writeThreePages();
  KV_REQUIRE_TOOL(!good.empty(), kFontFile);
  std::string notPdf = tempPath("not.pdf");
  std::ofstream(notPdf) << "this is not a PDF file at all";
  std::string cut = tempPath("cut.pdf");
  {
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 200);
  }
  struct Case {
    std::string file, password;
    int result;
  };
  std::vector<Case> cases = {{tempPath("absent.pdf"), "", 3}, {notPdf, "", 1}, {cut, "", 1}};
  std::string locked = tempPath("locked.pdf");
  bool haveQpdf = kvtest::RunsCleanly({"qpdf", "--encrypt", "user", "owner", "256", "--", good, locked});
  KV_REQUIRE_TOOL(haveQpdf, "qpdf (to write a password-protected PDF)");
  cases.push_back({locked, "", 2});
  cases.push_back({locked, "wrong", 2});
  cases.push_back({locked, "user", 0});
  for (const Case& c : cases) {
    int result = -1;
    std::wstring message;
    std::unique_ptr<PdfDocument> doc = PdfDocument::open(OdString(c.file.c_str()), OdString(c.password.c_str()), result, message);
    EXPECT_EQ(result, c.result) << c.file << " " << c.password;
    EXPECT_EQ(doc != nullptr, c.result == 0) << c.file;
    if (c.result) EXPECT_FALSE(message.empty());
  }
}

TEST(PdfSamples, EverySampleImports) {
  struct Sample {
    const char* file;
    const char* kind;
    int minimum;
  };
  const Sample samples[] = {{"acadsharp_pdf-definition.pdf", "AcDbRasterImage", 1}, {"ezdxf_dimtad-dimjust.pdf", "AcDbText", 30}};
  for (const Sample& s : samples) {
    std::string path = kvtest::SamplePath(std::string("pdf/") + s.file);
    KV_REQUIRE_FILE(path);
    int result = -1;
    std::wstring message;
    std::unique_ptr<PdfDocument> doc = PdfDocument::open(OdString(path.c_str()), OdString(), result, message);
    ASSERT_TRUE(doc) << s.file;
    OdDbDatabasePtr db = newDatabase();
    PdfImportReport r = doc->importPage(db, PdfImportOptions());
    EXPECT_EQ(r.result, 0) << s.file;
    std::map<std::string, int> counts;
    OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step())
      counts[OdCharMapper::wideToUtf8(it->objectId().safeOpenObject()->isA()->name())]++;
    EXPECT_GE(counts[s.kind], s.minimum) << s.file;
  }
}

// The program on a three-page document: which pages it imports (the page option, the view mode
// that takes every page, a page the document lacks), the line it prints for each, and the SVG
// file of each page: "plan.svg" for the first, "plan_Page_<n>.svg" for the others of a run over
// every page, each holding its own page's layers (the third page's picture, 4 by 2 pixels, is
// below the size at which pictures are drawn, so that page's file holds no layer group).
TEST(PdfRuns, PageChoiceAndTheFilesOfThePages) {
  const std::string pdf = writeThreePages();
  KV_REQUIRE_TOOL(!pdf.empty(), kFontFile);
  struct Row {
    const char* name;
    std::vector<std::string> options;
    std::vector<int> imported;
    // Each SVG file written, with a layer that only its page has ("" for the one layer of a
    // single page imported without page layers, which holds that page's geometry).
    std::map<std::string, std::string> files;
    const char* shows;  // text in plan.svg of the page it holds
  } rows[] = {
      {"last saved view: the first page", {}, {1}, {{"plan.svg", ""}}, "Hello plan"},
      {"every page", {"-ALL"}, {1, 2, 3},
       {{"plan.svg", "PDF_Text"}, {"plan_Page_2.svg", "PDF2_Geometry"}, {"plan_Page_3.svg", ""}},
       "Hello plan"},
      {"the second page", {"-PG=2"}, {2}, {{"plan.svg", ""}}, nullptr},
      {"a page the document lacks", {"-PG=9"}, {1}, {{"plan.svg", ""}}, "Hello plan"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kvtest::ProgramSandbox sandbox;
    std::vector<std::string> args = {pdf, "plan.svg"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const kvtest::ProgramRun run = sandbox.Run(args);
    ASSERT_EQ(run.status, 0) << run.out;
    std::string expected;
    for (int page : row.imported) expected += "PDF Importing Page #" + std::to_string(page) + " of 3\n";
    std::string printed;
    for (size_t at = run.out.find("PDF Importing Page #"); at != std::string::npos;
         at = run.out.find("PDF Importing Page #", at + 1))
      printed += run.out.substr(at, run.out.find('\n', at) + 1 - at);
    EXPECT_EQ(printed, expected) << run.out;
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(sandbox.work()))
      if (entry.path().extension() == ".svg") written.insert(entry.path().filename().string());
    std::set<std::string> wanted;
    for (const auto& [file, layer] : row.files) wanted.insert(file);
    EXPECT_EQ(written, wanted);
    for (const auto& [file, layer] : row.files) {
      const std::string svg = kvtest::Slurp(sandbox.InWork(file));
      if (!layer.empty()) EXPECT_NE(svg.find("pwjs:layerName=\"" + layer + "\""), std::string::npos) << file;
      for (const char* other : {"PDF_Text", "PDF2_Geometry", "PDF3_Images"})
        if (layer != other) EXPECT_EQ(svg.find(std::string("pwjs:layerName=\"") + other + "\""), std::string::npos) << file << " " << other;
    }
    const std::string first = kvtest::Slurp(sandbox.InWork("plan.svg"));
    if (row.shows) {
      EXPECT_NE(first.find(row.shows), std::string::npos);
    } else {
      // The second page: its one line, and nothing of the first page.
      EXPECT_EQ(first.find("Hello plan"), std::string::npos);
      EXPECT_NE(first.find("<path"), std::string::npos);
    }
  }
}
