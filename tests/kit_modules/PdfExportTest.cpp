// The PDF export module, checked with independent readers: poppler's tools (pages, sizes, text,
// fonts, images, rendering) and pypdf (optional content groups, annotations).
#include <cstdlib>

#include "kit/db/DbHyperlink.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbPlotSettingsValidator.h"
#include "kit/db/DbRasterImage.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/text/OdFontServices.h"
#include "kit/modules/PdfExport.h"
#include "tests/kit_modules/RenderTestSupport.h"
#include "kit/kernel/RxSystemServices.h"
#include "tests/kit_gs/DbTestSupport.h"
#include "tests/kit_gs/PlotStyleFile.h"

using dbtest::P;
using namespace rendertest;
using TD_PDF_2D_EXPORT::PDFExportParams;

namespace {

// The interpreter that runs the inline pypdf scripts. Each script gets the PDF's path as
// sys.argv[1].
const char* const kPython = "/usr/bin/python3";

// Copies of what the exporter said, since the exporter itself lives only inside exportPdf. A
// result of ~0u is set by the helper when the module could not be loaded; any other value comes
// from the exporter.
struct PdfOutcome {
  OdUInt32 result = 0;
  OdString description;
  OdStringArray notApplied;
};

// Runs one export through the loaded module and hands back its outcome without checking it, so the
// same helper serves the tests that expect a failure. Layouts and papers pair up by position: the
// first paper is for the first layout. Empty lists add nothing to the parameters, which leaves the
// choice of layout and paper to the exporter.
PdfOutcome exportPdf(OdDbDatabase* db, const std::string& path, OdUInt32 flags = PDFExportParams::kDefaultFlags,
                     std::vector<OdString> layouts = {}, std::vector<OdGsPageParams> papers = {},
                     PDFExportParams::ColorPolicy policy = PDFExportParams::kNoPolicy) {
  OdPdfExportModulePtr module = OdPdfExportModule::cast(odrxDynamicLinker()->loadModule(L"TD_PdfExport", true).get());
  PdfOutcome out;
  if (module.isNull()) {
    // A module that did not load shows up as a failed comparison with exOk in the calling test
    // instead of a null pointer being used.
    out.result = ~0u;
    return out;
  }
  OdPdfExportPtr exporter = module->create();
  PDFExportParams params;
  params.setDatabase(db);
  params.setVersion(TD_PDF_2D_EXPORT::kPDFv1_5);
  params.setExportFlags(flags);
  // The path doubles as the title, so a test can look for a string in pdfinfo's output that
  // differs from file to file.
  params.setTitle(OdString(path.c_str()));
  params.setAuthor(L"Kestrelvane tests");
  params.setCreator(L"the kit's PDF export");
  params.setColorPolicy(policy);
  for (const OdString& l : layouts) params.layouts().append(l);
  for (const OdGsPageParams& p : papers) params.pageParams().append(p);
  // The stream creates the file under its final name before the export starts. It is a local, so
  // the helper has let go of it by the time a test opens the PDF.
  OdStreamBufPtr stream(OdWrFileBuf::createObject(OdString(path.c_str())).get());
  params.setOutput(stream.get());
  out.result = exporter->exportPdf(params);
  // Ask the same exporter that ran: its text can carry details the number can't, such as the name
  // of a layout that was not found.
  out.description = exporter->exportPdfErrorCode(out.result);
  out.notApplied = exporter->notApplied();
  return out;
}

// A page of the PDF rendered by poppler.
Picture renderPage(const std::string& pdf, int page, int dpi) {
  // The picture goes next to the PDF and is deleted once it is read, because some tests count what
  // is left in the folder. With -singlefile pdftoppm adds no page number to the name, so the
  // result is exactly base + ".png".
  std::string base = pdf + ".page";
  std::string out;
  std::vector<std::string> args{"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                                std::to_string(page), "-singlefile", "-png", pdf, base};
  // A failed run gives an empty picture, which callers detect with valid().
  if (runTool(args, out) != 0) return Picture();
  Picture p = readPicture(base + ".png");
  std::remove((base + ".png").c_str());
  return p;
}

// Runs a tool that has to succeed and returns what it printed. The check is an EXPECT because
// GoogleTest's ASSERT macros can't be used in a function that returns a value; after a failure the
// caller goes on with whatever output there was.
std::string tool(const std::vector<std::string>& args) {
  std::string out;
  EXPECT_EQ(runTool(args, out), 0) << args[0] << ": " << out;
  return out;
}

// Two programs stand for the whole package: pdftotext, pdffonts and pdfimages are installed with
// them.
bool popplerPresent() { return haveTool("/usr/bin/pdfinfo") && haveTool("/usr/bin/pdftoppm"); }

// The colour is an AutoCAD colour index; the tests use 1 for red, 3 for green and 5 for blue.
OdDbObjectId addLine(dbtest::Drawing& d, OdDbObjectId space, OdGePoint3d a, OdGePoint3d b, OdUInt16 color = 7) {
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(a);
  l->setEndPoint(b);
  l->setColorIndex(color);
  return d.append(space, l);
}

// The style holds only the font's file name, so the font has to be one the font services can find
// when the text is drawn.
OdDbObjectId addTextStyle(dbtest::Drawing& d, const OdString& name, const OdString& file) {
  OdDbTextStyleTablePtr table = d.db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
  OdDbTextStyleTableRecordPtr rec = OdDbTextStyleTableRecord::createObject();
  rec->setName(name);
  rec->setFileName(file);
  return table->add(rec);
}

OdDbObjectId addText(dbtest::Drawing& d, OdDbObjectId style, OdGePoint3d at, double height, const OdString& s) {
  OdDbTextPtr t = OdDbText::createObject();
  t->setTextStyle(style);
  t->setPosition(at);
  t->setHeight(height);
  t->setTextString(s);
  return d.append(d.model(), t);
}

// Model space: a frame of 0..200 x 0..100 with a red diagonal and a circle; Layout1: a sheet of
// 0..297 x 0..210 with one viewport onto the model and a line of its own.
void buildSheet(dbtest::Drawing& d) {
  addLine(d, d.model(), P(0, 0), P(200, 0));
  addLine(d, d.model(), P(200, 0), P(200, 100));
  addLine(d, d.model(), P(200, 100), P(0, 100));
  addLine(d, d.model(), P(0, 100), P(0, 0));
  addLine(d, d.model(), P(0, 0), P(200, 100), 1);
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(100, 50));
  c->setRadius(30);
  d.append(d.model(), c);
  OdDbObjectId paper = d.db->getPaperSpaceId();
  // The first viewport covers the whole 297 x 210 sheet, and the second is the one onto the model.
  // That one is 220 x 110 and looks at (100, 50), the centre of the 200 x 100 frame, with a view
  // height of 110. The scale is therefore 1:1, and the frame keeps 10 units free at the sides and
  // 5 above and below.
  d.addViewport(P(148.5, 105), 297, 210, OdGePoint2d(148.5, 105), 210);
  d.addViewport(P(148.5, 120), 220, 110, OdGePoint2d(100, 50), 110);
  addLine(d, paper, P(10, 10), P(287, 10));
}

}  // namespace

TEST(PdfExport, PagesInTheOrderAskedWithTheirPaperSizes) {
  KV_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  std::string folder = tempFolder("pdf_pages");
  dbtest::Drawing d;
  buildSheet(d);
  std::string pdf = folder + "/sheet.pdf";
  // The order is the reverse of the usual one, with the model last, and the two papers are the
  // same sheet turned round, so a mix-up of pages or papers changes the sizes checked below. The
  // layout's name is given in lower case on purpose of the lookup: it has to match Layout1
  // whatever the case.
  PdfOutcome r = exportPdf(d.db.get(), pdf, PDFExportParams::kDefaultFlags, {L"layout1", L"Model"},
                           {OdGsPageParams(210, 297), OdGsPageParams(297, 210)});
  ASSERT_EQ(r.result, OdPdfExport::exOk) << r.description.c_str();
  std::string info = tool({"pdfinfo", "-f", "1", "-l", "2", pdf});
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // Paper sizes go in as millimetres and come out as points: 210 / 25.4 * 72 = 595.276 and 297 /
  // 25.4 * 72 = 841.89.
  EXPECT_NE(info.find("Page    1 size:  595.276 x 841.89 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  841.89 x 595.276 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           " + pdf), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Kestrelvane tests"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         the kit's PDF export"), std::string::npos) << info;
  EXPECT_NE(info.find("PDF version:     1.5"), std::string::npos) << info;
  // Vector geometry: no picture in the file, and the pages carry ink.
  std::string images = tool({"pdfimages", "-list", pdf});
  // pdfimages -list prints two header lines even when there is nothing to list, so two line breaks
  // mean no image.
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;
  Picture model = renderPage(pdf, 2, 36);
  std::vector<unsigned char> white{255, 255, 255};
  EXPECT_GT(model.inkCount(0, 0, model.width, model.height, white.data()), 300);
  // The settings cairo's PDF surface has no way to honour are named.
  EXPECT_TRUE(r.notApplied.isEmpty()) << (r.notApplied.isEmpty() ? "" : OdCharMapper::wideToUtf8(r.notApplied[0]));
  std::string check;
  EXPECT_EQ(runTool({"qpdf", "--check", pdf}, check), 0) << check;
  // The model page's scale for measuring: the 204 units of the drawing with its margin span
  // the 841.89 points of the page, 0.2423 units a point.
  if (kvtest::HavePythonModule("pypdf")) {
    std::string scale = tool({kPython, "-c",
                              "import sys, pypdf\n"
                              "m = pypdf.PdfReader(sys.argv[1]).pages[1]['/VP'][0]['/Measure']\n"
                              "print(round(float(m['/X'][0]['/C']), 4), m['/X'][0]['/U'])\n",
                              pdf});
    // Only the number is compared: 204 / 841.89 = 0.2423. The unit's label follows it in the
    // output and is there for the failure message.
    EXPECT_EQ(scale.substr(0, 6), "0.2423") << scale;
  }
  // Nothing but the PDF in the folder: the temporary file went.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(folder);
}

TEST(PdfExport, TrueTypeTextsStayTextWithTheirFontEmbedded) {
  KV_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  KV_REQUIRE_TOOL(std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), "fonts-dejavu-core");
  std::string shxFolder = kvtest::SamplePath("fonts");
  KV_REQUIRE_FILE(shxFolder + "/ezdxf_iso3098.shx");
  // The text style below names the SHX file without a folder, so its folder has to be known before
  // the export looks for it.
  odFontServices()->addFontFolder(OdString(shxFolder.c_str()));
  std::string folder = tempFolder("pdf_text");
  dbtest::Drawing d;
  // The TrueType text stands at y 20 and the SHX text at y 0, which puts one in the upper and one
  // in the lower half of the page. The ink checks at the end rely on that to tell them apart.
  addText(d, addTextStyle(d, L"TT", L"DejaVuSans.ttf"), P(0, 20), 10, L"Kestrelvane 42");
  addText(d, addTextStyle(d, L"SHX", L"ezdxf_iso3098.shx"), P(0, 0), 10, L"STROKES");

  std::string asText = folder + "/text.pdf", asGeometry = folder + "/outlines.pdf";
  ASSERT_EQ(exportPdf(d.db.get(), asText).result, OdPdfExport::exOk);
  ASSERT_EQ(exportPdf(d.db.get(), asGeometry, PDFExportParams::kDefaultFlags | PDFExportParams::kTrueTypeTextAsGeometry)
                .result,
            OdPdfExport::exOk);
  std::string text = tool({"pdftotext", asText, "-"});
  EXPECT_NE(text.find("Kestrelvane 42"), std::string::npos) << text;
  EXPECT_EQ(text.find("STROKES"), std::string::npos);  // SHX texts are strokes
  std::string fonts = tool({"pdffonts", asText});
  // An embedded subset carries a six-letter tag and a plus sign before the font's name, so the
  // plus sign in the search is what shows that it is a subset.
  EXPECT_NE(fonts.find("+DejaVuSans"), std::string::npos) << fonts;  // a subset ...
  EXPECT_NE(fonts.find("yes yes"), std::string::npos) << fonts;      // ... embedded
  // As outlines the text leaves neither characters to extract nor a font in the file; only the
  // rendering below can show that it is still there.
  EXPECT_EQ(tool({"pdftotext", asGeometry, "-"}).find("Kestrelvane"), std::string::npos);
  EXPECT_EQ(tool({"pdffonts", asGeometry}).find("DejaVu"), std::string::npos);
  // Both show both texts.
  std::vector<unsigned char> white{255, 255, 255};
  for (const std::string& pdf : {asText, asGeometry}) {
    Picture p = renderPage(pdf, 1, 36);
    ASSERT_TRUE(p.valid());
    // Picture rows count from the top, so the first half holds the TrueType text and the second
    // half the SHX strokes.
    EXPECT_GT(p.inkCount(0, 0, p.width, p.height / 2, white.data()), 200) << pdf;
    EXPECT_GT(p.inkCount(0, p.height / 2, p.width, p.height, white.data()), 200) << pdf;
  }
  std::filesystem::remove_all(folder);
}

// The PDF page and the bitmap device draw the same picture: the ink of poppler's rendering of
// the page and of the bitmap device's rendering of the same view agree.
TEST(PdfExport, InkMatchesTheBitmapDevice) {
  KV_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  std::string folder = tempFolder("pdf_ink");
  dbtest::Drawing d;
  buildSheet(d);
  // A solid fill joins the strokes of the sheet, so the comparison covers areas as well as lines.
  // The empty array of bulges makes the loop's edges straight.
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
  h->appendLoop(OdDbHatch::kExternal, OdGePoint2dArray{OdGePoint2d(20, 60), OdGePoint2d(60, 60), OdGePoint2d(60, 90), OdGePoint2d(20, 90)},
                OdGeDoubleArray());
  d.append(d.model(), h);
  std::string pdf = folder + "/model.pdf";
  // A page of the model's proportions (200 x 100 with its margin of a hundredth on each side).
  ASSERT_EQ(exportPdf(d.db.get(), pdf, PDFExportParams::kDefaultFlags, {L"Model"}, {OdGsPageParams(204, 102)}).result,
            OdPdfExport::exOk);
  Picture page = renderPage(pdf, 1, 72);
  // The bitmap takes its size from the rendered page, about 578 x 289 pixels for 204 x 102 mm at
  // 72 dpi, and the same margin of a hundredth. Without both, the same view would land on
  // different pixels and the scores would fall even for a correct page.
  RenderOptions o;
  o.width = page.width;
  o.height = page.height;
  o.antiAliasing = true;
  o.margin = 0.01;
  Picture bitmap = render(d.db.get(), o);
  InkScore s = compareInk(page, bitmap);
  // Two scores, because one alone can be met by a wrong picture: ink that is missing lowers one of
  // them and ink that is too much lowers the other.
  EXPECT_GT(s.recall, 0.95);
  EXPECT_GT(s.precision, 0.95);
  std::filesystem::remove_all(folder);
}

TEST(PdfExport, LayersBecomeOptionalContentGroups) {
  KV_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  KV_REQUIRE_TOOL(kvtest::HavePythonModule("pypdf"), "python3-pypdf");
  std::string folder = tempFolder("pdf_layers");
  dbtest::Drawing d;
  // The ampersand in the second name checks that a layer's name reaches the PDF unchanged.
  OdDbObjectId a = d.addLayer(L"Walls", 1), b = d.addLayer(L"Doors & Windows", 3), c = d.addLayer(L"Notes", 5);
  {
    // The block lets go of the record, which is open for writing, before lines are put on the
    // layer and the drawing is exported.
    OdDbLayerTableRecordPtr off = c.safeOpenObject(OdDb::kForWrite);
    off->setIsOff(true);
  }
  // One line for each layer, at heights that keep them apart, so each layer drawn gives one marked
  // stretch in the page's content.
  auto onLayer = [&](OdDbObjectId layer, double y) {
    OdDbLinePtr l = OdDbLine::createObject();
    l->setStartPoint(P(0, y));
    l->setEndPoint(P(100, y));
    l->setLayer(layer);
    d.append(d.model(), l);
  };
  onLayer(a, 0), onLayer(b, 50), onLayer(c, 100);
  // Prints "none" and stops if the document has no optional content. Otherwise it prints the names
  // of all groups, the names in the default configuration's /OFF list, which a viewer hides on
  // opening, and how often the page's content opens a section with /OC.
  const std::string script =
      "import sys, pypdf\n"
      "r = pypdf.PdfReader(sys.argv[1])\n"
      "oc = r.trailer['/Root'].get('/OCProperties')\n"
      "if oc is None:\n  print('none'); sys.exit(0)\n"
      "oc = oc.get_object()\n"
      "print('groups=' + '|'.join(g.get_object()['/Name'] for g in oc['/OCGs']))\n"
      "print('off=' + '|'.join(g.get_object()['/Name'] for g in oc['/D'].get('/OFF', [])))\n"
      "print('marked=' + str(r.pages[0].get_contents().get_data().count(b'/OC ')))\n";
  // The flags are part of the file name, so no run overwrites another and the first two PDFs are
  // still there to be rendered. Returns the script's output and the PDF's path.
  auto groups = [&](OdUInt32 flags) {
    std::string pdf = folder + "/layers" + std::to_string(flags) + ".pdf";
    EXPECT_EQ(exportPdf(d.db.get(), pdf, flags).result, OdPdfExport::exOk);
    return std::make_pair(tool({kPython, "-c", script, pdf}), pdf);
  };
  // The layer bit is cleared first so that each call below states for itself whether layers are
  // on, whatever the default flags hold.
  const OdUInt32 base = PDFExportParams::kDefaultFlags & ~PDFExportParams::kEnableLayers;
  // Layers: the groups of the layers drawn; the layer that is off is not drawn.
  auto [on, onPdf] = groups(base | PDFExportParams::kEnableLayers);
  // The line break in the search string closes the list: with Notes as a third group the text
  // would not match.
  EXPECT_NE(on.find("groups=Walls|Doors & Windows\n"), std::string::npos) << on;
  EXPECT_NE(on.find("off=\n"), std::string::npos) << on;
  // One marked section for each of the two lines drawn.
  EXPECT_NE(on.find("marked=2"), std::string::npos) << on;
  // With the layers that are off: its group too, hidden when the document opens.
  auto [all, allPdf] = groups(base | PDFExportParams::kEnableLayers | PDFExportParams::kIncludeOffLayers);
  EXPECT_NE(all.find("groups=Walls|Doors & Windows|Notes\n"), std::string::npos) << all;
  EXPECT_NE(all.find("off=Notes\n"), std::string::npos) << all;
  // poppler shows the document as it opens: the hidden layer's line does not show.
  Picture shown = renderPage(allPdf, 1, 36), plain = renderPage(onPdf, 1, 36);
  ASSERT_TRUE(shown.valid());
  // Equal bytes ask for more than a hidden line: the line at y 100 may not change the page's size
  // or the scale and position of the other two either.
  EXPECT_EQ(shown.rgb, plain.rgb);
  // Without layers: no groups at all.
  EXPECT_EQ(groups(base).first, "none\n");
  std::filesystem::remove_all(folder);
}

// Layer groups keep what covers what: a wipeout on its own layer hides the line drawn before it
// and not the one drawn after it on the line's layer.
TEST(PdfExport, LayerGroupsKeepTheDrawingOrderWhereThingsOverlap) {
  KV_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  std::string folder = tempFolder("pdf_order");
  dbtest::Drawing d;
  // Both lines share a layer while the wipeout between them has its own. Gathering each layer's
  // content into a single group would put both lines on the same side of the wipeout, and one of
  // the pixel checks below would fail.
  OdDbObjectId lines = d.addLayer(L"Lines", 1), masks = d.addLayer(L"Masks", 7);
  OdDbLinePtr first = OdDbLine::createObject();
  first->setStartPoint(P(0, 50));
  first->setEndPoint(P(200, 50));
  first->setLayer(lines);
  // 2 mm are between five and six pixels at 72 dpi, wide enough for a sampled pixel to lie inside
  // the line and not on its blended edge.
  first->setLineWeight(OdDb::kLnWt200);
  d.append(d.model(), first);
  OdDbWipeoutPtr w = OdDbWipeout::createObject();
  // Covers x 50 to 150 over the full height, so it hides the middle of the first line and lies
  // under the whole of the second.
  w->setOrientation(P(50, 0), OdGeVector3d(100, 0, 0), OdGeVector3d(0, 100, 0));
  w->setLayer(masks);
  d.append(d.model(), w);
  OdDbLinePtr second = OdDbLine::createObject();
  second->setStartPoint(P(100, 0));
  second->setEndPoint(P(100, 100));
  second->setLayer(lines);
  // Its own colour, blue, overrides the layer's red, so the pixels tell the two lines apart.
  second->setColorIndex(5);
  second->setLineWeight(OdDb::kLnWt200);
  d.append(d.model(), second);
  std::string pdf = folder + "/order.pdf";
  ASSERT_EQ(exportPdf(d.db.get(), pdf, PDFExportParams::kDefaultFlags, {L"Model"}, {OdGsPageParams(204, 102)}).result,
            OdPdfExport::exOk);
  Picture p = renderPage(pdf, 1, 72);
  ASSERT_TRUE(p.valid());
  // Page pixels: 1 mm is 72 / 25.4 pixels; the drawing's 200 x 100 fill the page inside 1%.
  auto px = [&](double x, double y) {
    // Pixels for one drawing unit, with the margin added: 2 units at the left and 1 at the top.
    // Rows run downwards, hence 101 - y. The point (20, 50) becomes 22 and 51 units, at about 2.83
    // pixels each, which is pixel (62, 144).
    double s = p.width / 204.0;
    return std::make_pair(static_cast<int>((x + 2) * s), static_cast<int>((101 - y) * s));
  };
  auto [rx, ry] = px(20, 50);
  EXPECT_TRUE(p.is(rx, ry, 255, 0, 0, 40));  // the red line outside the wipeout
  auto [hx, hy] = px(75, 50);
  EXPECT_TRUE(p.is(hx, hy, 255, 255, 255, 8));  // hidden by it
  // Inside the wipeout but 25 units above the place where the two lines cross, so only the second
  // line can colour it.
  auto [bx, by] = px(100, 75);
  EXPECT_TRUE(p.is(bx, by, 0, 0, 255, 40));  // the blue line drawn after it
  std::filesystem::remove_all(folder);
}

TEST(PdfExport, HyperlinksBecomeLinkAnnotations) {
  KV_REQUIRE_TOOL(kvtest::HavePythonModule("pypdf"), "python3-pypdf");
  std::string folder = tempFolder("pdf_links");
  dbtest::Drawing d;
  auto linked = [&](double x, const OdString& url) {
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setCenter(P(x, 50));
    c->setRadius(10);
    OdDbObjectId id = d.append(d.model(), c);
    OdDbEntityPtr e = id.safeOpenObject(OdDb::kForWrite);
    auto* pe = dynamic_cast<OdDbEntityHyperlinkPE*>(e->queryX(OdDbEntityHyperlinkPE::desc()));
    // In a lambda this ends only the lambda and not the test; the circle then stays without a link
    // and the checks on the output fail as well.
    ASSERT_NE(pe, nullptr);
    OdDbHyperlinkCollectionPtr links = OdDbHyperlinkCollection::createObject();
    links->addTail(url, L"description");
    pe->setHyperlinkCollection(e.get(), links.get());
  };
  // Three cases: an address whose query has to survive intact, a script address that must not
  // become a link, and an address with a space that has to be percent-encoded.
  linked(20, L"https://example.com/plan?a=1&b=2");
  linked(60, L"javascript:alert(1)");
  linked(100, L"https://example.com/room 1");
  std::string pdf = folder + "/links.pdf";
  ASSERT_EQ(exportPdf(d.db.get(), pdf).result, OdPdfExport::exOk);
  // Prints one line for each annotation: its subtype, its address and the centre of its rectangle
  // as a fraction of the page's width, which makes the check independent of the paper's size.
  const std::string script =
      "import sys, pypdf\n"
      "p = pypdf.PdfReader(sys.argv[1]).pages[0]\n"
      "w = float(p.mediabox.width)\n"
      "for a in p.get('/Annots', []):\n"
      "  a = a.get_object()\n"
      "  r = [float(v) / w for v in a['/Rect']]\n"
      "  print(a['/Subtype'], a['/A']['/URI'], round((r[0] + r[2]) / 2, 2))\n";
  std::string out = tool({kPython, "-c", script, pdf});
  // Two links, where their circles are (x 20 and 100 of 10..110, a hundredth more on each
  // side); no script address.
  EXPECT_NE(out.find("/Link https://example.com/plan?a=1&b=2 0.11"), std::string::npos) << out;
  // The circles reach from x 10 to 110, and the margin makes that 9 to 111, a width of 102. The
  // centres are then at (20 - 9) / 102 = 0.11 and (100 - 9) / 102 = 0.89.
  EXPECT_NE(out.find("/Link https://example.com/room%201 0.89"), std::string::npos) << out;
  EXPECT_EQ(out.find("javascript"), std::string::npos) << out;
  // One line for each annotation, so two line breaks rule out a third link under any address.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  std::filesystem::remove_all(folder);
}

TEST(PdfExport, ColourPoliciesAndLineWeights) {
  KV_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  std::string folder = tempFolder("pdf_colours");
  dbtest::Drawing d;
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(P(0, 50));
  l->setEndPoint(P(200, 50));
  l->setColorIndex(1);
  l->setLineWeight(OdDb::kLnWt211);
  d.append(d.model(), l);
  addLine(d, d.model(), P(0, 0), P(200, 0), 3);  // lineweight by layer: the default 0.25 mm
  // The two green lines also fix the extents at 200 x 100, which puts the thick red line at the
  // middle of the page.
  addLine(d, d.model(), P(0, 100), P(200, 100), 3);
  auto centre = [&](PDFExportParams::ColorPolicy policy) {
    std::string pdf = folder + "/policy" + std::to_string(policy) + ".pdf";
    EXPECT_EQ(exportPdf(d.db.get(), pdf, PDFExportParams::kDefaultFlags, {L"Model"}, {OdGsPageParams(204, 102)}, policy)
                  .result,
              OdPdfExport::exOk);
    return renderPage(pdf, 1, 72);
  };
  Picture colour = centre(PDFExportParams::kNoPolicy);
  ASSERT_TRUE(colour.valid());
  // The line's y of 50 plus the margin of 1 is 51 of the page's 102 units, the same from above and
  // from below.
  int x = colour.width / 2, y = static_cast<int>(colour.height * (51.0 / 102.0));
  EXPECT_TRUE(colour.is(x, y, 255, 0, 0, 30));
  EXPECT_TRUE(centre(PDFExportParams::kMono).is(x, y, 0, 0, 0, 30));
  // Pure red has a luminance of 0.299 * 255 = 76 by the usual weights.
  EXPECT_TRUE(centre(PDFExportParams::kGrayscale).is(x, y, 76, 76, 76, 30));
  // 2.11 mm at 72 dots per inch are six pixels; 0.25 mm under one.
  int thick = 0, thin = 0;
  // Walks down the page's middle column. The middle half of the rows holds only the red line and
  // the last quarter only the green line at y 0; the green line at the top falls in neither count.
  // The tolerance of 100 leaves out pixels that are only lightly tinted at a line's edge.
  for (int r = 0; r < colour.height; ++r) {
    thick += !colour.is(x, r, 255, 255, 255, 100) && r > colour.height * 0.25 && r < colour.height * 0.75;
    thin += !colour.is(x, r, 255, 255, 255, 100) && r >= colour.height * 0.75;
  }
  EXPECT_NEAR(thick, 6, 1);
  // A line thinner than a pixel can still touch two rows when it falls across their border.
  EXPECT_LE(thin, 2);
  std::filesystem::remove_all(folder);
}

TEST(PdfExport, RasterImagesAreEmbedded) {
  KV_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  std::string jpeg = kvtest::SamplePath("dxf/image.JPG");
  KV_REQUIRE_FILE(jpeg);
  std::string folder = tempFolder("pdf_images");
  dbtest::Drawing d;
  OdDbRasterImageDefPtr def = OdDbRasterImageDef::createObject();
  def->setSourceFileName(OdString(jpeg.c_str()));
  OdStaticRxObject<OdRxRasterServices> services;
  // Loaded here only for its size in pixels, which the definition and the image entity both need.
  OdGiRasterImagePtr img = services.loadRasterImage(OdString(jpeg.c_str()));
  ASSERT_FALSE(img.isNull());
  def->setSize(OdGeVector2d(img->pixelWidth(), img->pixelHeight()));
  // The definition has to be in the database first, because the image entity refers to it by its
  // id.
  OdDbObjectId defId = d.db->addOdDbObject(def);
  OdDbRasterImagePtr im = OdDbRasterImage::createObject();
  im->setImageDefId(defId);
  im->setImageSize(OdGeVector2d(img->pixelWidth(), img->pixelHeight()));
  // The picture is 100 units wide, with its height following the pixels' proportions: 400 x 300
  // pixels would give 100 x 75.
  im->setOrientation(P(0, 0), OdGeVector3d(100, 0, 0), OdGeVector3d(0, 100.0 * img->pixelHeight() / img->pixelWidth(), 0));
  d.append(d.model(), im);
  std::string pdf = folder + "/image.pdf";
  ASSERT_EQ(exportPdf(d.db.get(), pdf).result, OdPdfExport::exOk);
  // One image, the JPEG file itself.
  std::string list = tool({"pdfimages", "-list", pdf});
  // Two header lines and one image.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3) << list;
  // The encoding column says jpeg only if the image is stored as JPEG data and not unpacked and
  // compressed in another way.
  EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
  std::filesystem::remove_all(folder);
}

TEST(PdfExport, FileFlagsLinearizedAndUncompressed) {
  KV_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  std::string folder = tempFolder("pdf_flags");
  dbtest::Drawing d;
  buildSheet(d);
  std::string linear = folder + "/linear.pdf", plain = folder + "/plain.pdf";
  ASSERT_EQ(exportPdf(d.db.get(), linear, PDFExportParams::kDefaultFlags | PDFExportParams::kLinearized).result,
            OdPdfExport::exOk);
  EXPECT_NE(tool({"pdfinfo", linear}).find("Optimized:       yes"), std::string::npos);
  ASSERT_EQ(exportPdf(d.db.get(), plain, PDFExportParams::kDefaultFlags & ~PDFExportParams::kFlateCompression).result,
            OdPdfExport::exOk);
  std::ifstream in(plain, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searches the whole file, so the page's content and any other stream have to do without Flate
  // compression.
  EXPECT_EQ(bytes.find("/FlateDecode"), std::string::npos);
  EXPECT_NE(bytes.find(" re"), std::string::npos);  // the page's drawing operators, readable
  std::string check;
  EXPECT_EQ(runTool({"qpdf", "--check", plain}, check), 0) << check;
  std::filesystem::remove_all(folder);
}

// A failed export leaves no file under the name: not the empty file the caller's stream made,
// not a temporary file.
TEST(PdfExport, FailuresAreReportedAndLeaveNoFile) {
  std::string folder = tempFolder("pdf_failures");
  dbtest::Drawing d;
  buildSheet(d);
  std::string pdf = folder + "/plan.pdf";
  // An iterator on an empty folder equals the end iterator at once. It opens the folder anew at
  // each call and so notices leftovers under any name, temporary ones included.
  auto nothingLeft = [&] {
    return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
  };
  PdfOutcome r = exportPdf(d.db.get(), pdf, PDFExportParams::kDefaultFlags, {L"Nope"});
  EXPECT_EQ(r.result, OdPdfExport::exLayoutNotFound);
  // OdString's find gives -1 when there is no match. The message has to name the layout that was
  // asked for.
  EXPECT_NE(r.description.find(L"Nope"), -1) << r.description.c_str();
  EXPECT_TRUE(nothingLeft());
  EXPECT_EQ(exportPdf(d.db.get(), pdf, PDFExportParams::kDefaultFlags, {}, {OdGsPageParams(6000, 297)}).result,
            OdPdfExport::exInvalidPageParams);
  EXPECT_TRUE(nothingLeft());
  EXPECT_EQ(exportPdf(nullptr, pdf).result, OdPdfExport::exNoDatabase);
  EXPECT_TRUE(nothingLeft());
  {
    // Uses the exporter directly, because the helper has no parameter for the resolution and ties
    // the output to a file. The empty memory stream shows that the resolution is refused before
    // anything is written.
    PDFExportParams params;
    params.setDatabase(d.db.get());
    params.setGeomDPI(50);
    OdSmartPtr<OdMemoryStream> memory = OdMemoryStream::createObject({});
    params.setOutput(memory.get());
    OdPdfExport exporter;
    EXPECT_EQ(exporter.exportPdf(params), OdPdfExport::exInvalidResolution);
    EXPECT_TRUE(memory->data().empty());
    // Back to an accepted resolution, so that the missing output is the only thing left to
    // complain about.
    params.setGeomDPI(600);
    params.setOutput(nullptr);
    EXPECT_EQ(exporter.exportPdf(params), OdPdfExport::exNoOutput);
  }
  // The folder goes away while the stream is open: the finished file can't be put in place.
  {
    std::string gone = folder + "/gone";
    std::filesystem::create_directories(gone);
    // The stream is opened before its folder is removed, so the export gets a stream that works
    // and fails only when it needs the folder.
    OdStreamBufPtr stream(OdWrFileBuf::createObject(OdString((gone + "/plan.pdf").c_str())).get());
    std::filesystem::remove_all(gone);
    PDFExportParams params;
    params.setDatabase(d.db.get());
    params.setOutput(stream.get());
    OdPdfExport exporter;
    EXPECT_EQ(exporter.exportPdf(params), OdPdfExport::exWriteFailed);
    // The exporter must not bring the folder back to save the file.
    EXPECT_FALSE(std::filesystem::exists(gone));
  }
  EXPECT_TRUE(nothingLeft());
  std::filesystem::remove_all(folder);
}

// The way a program drives it: the module by name, the file created through the system
// services (an existing file replaced), no layouts named (the current layout), and a
// layout's plot style table named through the plot settings validator.
TEST(PdfExport, AProgramsCallsAndThePlotStyleOfTheLayout) {
  KV_REQUIRE_TOOL(popplerPresent(), "poppler-utils");
  std::string folder = tempFolder("pdf_program");
  // Colour 1 plots green.
  long long green = static_cast<long long>(static_cast<OdInt32>(0xC300FF00u));
  // Entries count from 0, so entry 0 is for colour index 1. The colour is written as a signed
  // number: 0xC300FF00 becomes -1023344896, and its low three bytes 00 FF 00 are red, green and
  // blue.
  std::string text = "aci_table_available=TRUE\nplot_style{\n 0{\n  name=\"Color_1\n  color=" + std::to_string(green) +
                     "\n }\n}\n";
  {
    auto table = plotStyleFile(text);
    // The temporary stream closes at the end of the statement, so the table is complete on disk
    // before the validator looks for it.
    std::ofstream(folder + "/green.ctb", std::ios::binary).write(table->data().data(), table->data().size());
  }
  ::setenv("DDPLOTSTYLEPATHS", folder.c_str(), 1);
  dbtest::Drawing d;
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(P(0, 50));
  l->setEndPoint(P(200, 50));
  l->setColorIndex(1);
  l->setLineWeight(OdDb::kLnWt100);
  d.append(d.model(), l);
  // Colour 5 has no entry in the table. The diagonal also gives the drawing its 200 x 100 extents,
  // which fit the 204 x 102 page with the margin.
  addLine(d, d.model(), P(0, 0), P(200, 100), 5);

  odrxDynamicLinker()->loadModule(L"PlotSettingsValidator", true);
  OdDbPlotSettingsValidator* validator = d.services.plotSettingsValidator();
  ASSERT_NE(validator, nullptr);
  OdDbLayoutPtr model = d.db->findLayoutNamed(L"Model").safeOpenObject(OdDb::kForWrite);
  // The lists have to be refreshed before they are read, so that the table just written to the
  // folder is among them.
  validator->refreshLists(model.get());
  OdStringArray sheets;
  validator->plotStyleSheetList(sheets, model.get());
  EXPECT_TRUE(sheets.contains(OdString(L"green.ctb")));
  // Neither green.stb nor missing.ctb exists, yet the errors differ: the kind of table is checked
  // before the file is looked for.
  EXPECT_EQ(validator->setCurrentStyleSheet(model.get(), L"green.stb"), eInvalidInput);
  EXPECT_EQ(validator->setCurrentStyleSheet(model.get(), L"missing.ctb"), eFileNotFound);
  EXPECT_EQ(validator->setCurrentStyleSheet(model.get(), L"green.ctb"), eOk);
  EXPECT_EQ(model->getCurrentStyleSheet(), OdString(L"green.ctb"));
  // Lets go of the layout, which is open for writing, before the exporter reads it.
  model = nullptr;
  // Makes Model the current layout. The export below names no layout, so this decides that the
  // page shows the model with the table just set.
  d.db->setTILEMODE(true);
  // The exporter finds the table through the drawing's host services: in the ACAD folders.
  ::setenv("ACAD", folder.c_str(), 1);

  std::string pdf = folder + "/plan.pdf";
  { std::ofstream(pdf) << "an older file"; }
  OdPdfExportModulePtr module = OdPdfExportModule::cast(odrxDynamicLinker()->loadModule(L"TD_PdfExport.tx", true).get());
  ASSERT_FALSE(module.isNull());
  OdPdfExportPtr exporter = module->create();
  PDFExportParams params;
  params.setDatabase(d.db.get());
  params.setExportFlags(0x4D51);
  // The exporter can't honour this word, and the export still has to succeed; the word is reported
  // in notApplied, as checked below.
  params.setSecondFlags(3);
  params.setOptions(0x1);
  params.setGeomDPI(600);
  params.setColorImagesDPI(400);
  params.setBWImagesDPI(400);
  params.setTitle(OdString(pdf.c_str()));
  OdGsPageParams page;
  page.set(204, 102);
  params.pageParams().append(page);
  RxSystemServicesImpl system;
  OdStreamBufPtr file = system.createFile(OdString(pdf.c_str()), static_cast<Oda::FileAccessMode>(0x40000000),
                                          static_cast<Oda::FileShareMode>(0x40), static_cast<Oda::FileCreationDisposition>(2));
  params.setOutput(file.get());
  ASSERT_EQ(exporter->exportPdf(params), OdPdfExport::exOk) << exporter->exportPdfErrorCode(1).c_str();
  // Gives up the test's own hold on the stream before other programs open the file.
  file = nullptr;
  ::unsetenv("ACAD");
  ::unsetenv("DDPLOTSTYLEPATHS");
  EXPECT_TRUE(exporter->notApplied().contains(OdString(L"second flags word")));
  std::string info = tool({"pdfinfo", pdf});
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  Picture p = renderPage(pdf, 1, 72);
  ASSERT_TRUE(p.valid());
  // A quarter of the width is x 49 in the drawing. There the thick line runs at y 50 and the
  // diagonal at about y 24, so the pixel belongs to the thick line alone: green by the table,
  // where colour 1 would be red without it.
  EXPECT_TRUE(p.is(p.width / 4, p.height / 2, 0, 255, 0, 40));
  std::filesystem::remove_all(folder);
}
