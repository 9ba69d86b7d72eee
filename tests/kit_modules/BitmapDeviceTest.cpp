// The bitmap device: what the vectorizer draws appears in the bitmap, pixel for pixel. Drawings
// are built in code and shown through a 400 x 300 device on the world box (0, 0)-(400, 300),
// so that the world point (x, y) is the pixel (x, 300 - y).
#include <cmath>

#include "kit/db/DbHyperlink.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbRasterImage.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/modules/KitModules.h"
#include "kit/text/OdFontServices.h"
#include "tests/kit_modules/RenderTestSupport.h"
#include "tests/kit_gs/DbTestSupport.h"
#include "tests/kit_gs/PlotStyleFile.h"

using dbtest::P;
using namespace rendertest;

namespace {

RenderOptions pixelWindow(bool antiAliasing = false) {
  RenderOptions o;
  o.width = 400;
  o.height = 300;
  o.antiAliasing = antiAliasing;
  o.window = OdGeExtents3d(P(0, 0), P(400, 300));
  return o;
}

OdDbObjectId addLine(dbtest::Drawing& d, OdGePoint3d a, OdGePoint3d b, OdUInt16 color = 7,
                     OdDb::LineWeight lw = OdDb::kLnWtByLayer) {
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(a);
  l->setEndPoint(b);
  l->setColorIndex(color);
  l->setLineWeight(lw);
  return d.append(d.model(), l);
}

OdGePoint2dArray rect(double x0, double y0, double x1, double y1) {
  return OdGePoint2dArray{OdGePoint2d(x0, y0), OdGePoint2d(x1, y0), OdGePoint2d(x1, y1), OdGePoint2d(x0, y1)};
}

// Rows of one column that are not white.
int inkRows(const Picture& p, int x) {
  int n = 0;
  for (int y = 0; y < p.height; ++y) n += !p.is(x, y, 255, 255, 255);
  return n;
}

const unsigned char kWhite[3] = {255, 255, 255};

}  // namespace

TEST(BitmapDevice, LinesInTheirColoursOnTheBackground) {
  dbtest::Drawing d;
  addLine(d, P(20, 150.5), P(380, 150.5), 1);  // red, along pixel row 149
  addLine(d, P(200.5, 20), P(200.5, 120), 5);  // blue, along pixel column 200
  Picture p = render(d.db.get(), pixelWindow());
  ASSERT_EQ(p.width, 400);
  ASSERT_EQ(p.height, 300);
  EXPECT_TRUE(p.is(100, 149, 255, 0, 0));
  EXPECT_TRUE(p.is(100, 148, 255, 255, 255));
  EXPECT_TRUE(p.is(100, 150, 255, 255, 255));
  EXPECT_TRUE(p.is(10, 149, 255, 255, 255));   // before the line starts
  EXPECT_TRUE(p.is(200, 250, 0, 0, 255));      // world y 50
  EXPECT_TRUE(p.is(200, 100, 255, 255, 255));  // world y 200: above the blue line's end
  EXPECT_TRUE(p.is(0, 0, 255, 255, 255));
  EXPECT_TRUE(p.is(399, 299, 255, 255, 255));
}

TEST(BitmapDevice, AntiAliasingIsADeviceProperty) {
  dbtest::Drawing d;
  addLine(d, P(10, 10), P(390, 290), 7);
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(200, 150));
  c->setRadius(100);
  d.append(d.model(), c);
  // Colour 7 on white is black: without anti-aliasing every pixel is black or white.
  auto greys = [](const Picture& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) n += !p.is(x, y, 0, 0, 0) && !p.is(x, y, 255, 255, 255);
    return n;
  };
  Picture hard = render(d.db.get(), pixelWindow(false));
  Picture smooth = render(d.db.get(), pixelWindow(true));
  EXPECT_EQ(greys(hard), 0);
  EXPECT_GT(greys(smooth), 200);
  EXPECT_GT(hard.inkCount(0, 0, 400, 300, kWhite), 600);
}

TEST(BitmapDevice, LineWeightsInPixelsWhenTheDrawingShowsThem) {
  dbtest::Drawing d;
  addLine(d, P(20, 200.5), P(380, 200.5), 7, OdDb::kLnWt025);
  addLine(d, P(20, 100.5), P(380, 100.5), 7, OdDb::kLnWt211);
  auto widths = [&](bool shown) {
    d.db->setLWDISPLAY(shown);
    Picture p = render(d.db.get(), pixelWindow());
    int thin = 0, thick = 0;
    for (int y = 0; y < 150; ++y) thin += !p.is(200, y, 255, 255, 255);
    for (int y = 150; y < 300; ++y) thick += !p.is(200, y, 255, 255, 255);
    return std::make_pair(thin, thick);
  };
  // At 96 dots per inch 0.25 mm is under a pixel (drawn one wide), 2.11 mm eight pixels.
  auto [thin, thick] = widths(true);
  EXPECT_EQ(thin, 1);
  EXPECT_NEAR(thick, 8, 1);
  auto [thin0, thick0] = widths(false);
  EXPECT_EQ(thin0, 1);
  EXPECT_EQ(thick0, 1);
}

TEST(BitmapDevice, LineTypesLeaveGaps) {
  dbtest::Drawing d;
  OdDbObjectId dashed = d.addLinetype(L"DASHED", {20, -10});
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(P(0, 150.5));
  l->setEndPoint(P(400, 150.5));
  l->setLinetype(dashed);
  d.append(d.model(), l);
  Picture p = render(d.db.get(), pixelWindow());
  int ink = 0, runs = 0;
  bool inRun = false;
  for (int x = 0; x < 400; ++x) {
    bool on = !p.is(x, 149, 255, 255, 255);
    ink += on;
    if (on && !inRun) ++runs;
    inRun = on;
  }
  // Dashes of 20 and gaps of 10 over 400 units: about 13 dashes, two thirds inked.
  EXPECT_NEAR(runs, 14, 1);
  EXPECT_NEAR(ink, 270, 12);
}

TEST(BitmapDevice, SolidHatchKeepsItsHoles) {
  dbtest::Drawing d;
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
  h->appendLoop(OdDbHatch::kExternal, rect(50, 50, 350, 250), OdGeDoubleArray());
  h->appendLoop(OdDbHatch::kDefault, rect(150, 100, 250, 200), OdGeDoubleArray());
  h->setColorIndex(3);
  d.append(d.model(), h);
  // A pattern hatch beside it: horizontal lines ten units apart.
  Picture p = render(d.db.get(), pixelWindow());
  EXPECT_TRUE(p.is(100, 150, 0, 255, 0));   // in the fill
  EXPECT_TRUE(p.is(200, 150, 255, 255, 255));  // in the hole
  EXPECT_TRUE(p.is(20, 150, 255, 255, 255));   // outside
  EXPECT_TRUE(p.is(300, 70, 0, 255, 0));
  // The hole is a square of 100 x 100 pixels without ink, the fill all around it.
  EXPECT_EQ(p.inkCount(152, 102, 248, 198, kWhite), 0);
  EXPECT_GT(p.inkCount(52, 52, 348, 98, kWhite), 296 * 46 - 10);
}

TEST(BitmapDevice, PatternHatchDrawsItsLinesInsideTheBoundary) {
  dbtest::Drawing d;
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->setPattern(OdDbHatch::kUserDefined, L"_USER");
  h->setPatternSpace(20.0);
  h->appendLoop(OdDbHatch::kExternal, rect(50.5, 50.5, 350.5, 250.5), OdGeDoubleArray());
  d.append(d.model(), h);
  Picture p = render(d.db.get(), pixelWindow());
  // Lines every 20 units between y 50 and 250: ten lines across column 200.
  int lines = 0;
  bool prev = false;
  for (int y = 0; y < 300; ++y) {
    bool on = !p.is(200, y, 255, 255, 255);
    lines += on && !prev;
    prev = on;
  }
  EXPECT_EQ(lines, 10);
  EXPECT_EQ(p.inkCount(0, 0, 45, 300, kWhite), 0);  // nothing outside the boundary
}

TEST(BitmapDevice, TrueTypeAndShxTextsShowInk) {
  dbtest::Drawing d;
  std::string shxFolder = kvtest::SamplePath("fonts");
  KV_REQUIRE_FILE(shxFolder + "/ezdxf_iso3098.shx");
  KV_REQUIRE_TOOL(std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), "fonts-dejavu-core");
  odFontServices()->addFontFolder(OdString(shxFolder.c_str()));
  auto addStyle = [&](const OdString& name, const OdString& file) {
    OdDbTextStyleTablePtr table = d.db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
    OdDbTextStyleTableRecordPtr rec = OdDbTextStyleTableRecord::createObject();
    rec->setName(name);
    rec->setFileName(file);
    return table->add(rec);
  };
  OdDbObjectId tt = addStyle(L"TT", L"DejaVuSans.ttf");
  OdDbObjectId shx = addStyle(L"SHX", L"ezdxf_iso3098.shx");
  auto addText = [&](OdDbObjectId style, double y, const OdString& s) {
    OdDbTextPtr t = OdDbText::createObject();
    t->setTextStyle(style);
    t->setPosition(P(40, y));
    t->setHeight(30);
    t->setTextString(s);
    d.append(d.model(), t);
  };
  addText(tt, 200, L"HELLO");
  addText(shx, 60, L"HELLO");
  Picture p = render(d.db.get(), pixelWindow(true));
  // Each text's capitals stand 30 pixels high from its baseline; nothing lies between them.
  int ttInk = p.inkCount(40, 70, 300, 100, kWhite), shxInk = p.inkCount(40, 210, 300, 240, kWhite);
  EXPECT_GT(ttInk, 600);
  EXPECT_GT(shxInk, 300);
  EXPECT_EQ(p.inkCount(0, 120, 400, 190, kWhite), 0);
  // Filled TrueType glyphs carry more ink than pen strokes of the same size.
  EXPECT_GT(ttInk, shxInk);
}

TEST(BitmapDevice, ViewportsClipToTheirRectangles) {
  dbtest::Drawing d;
  // Model space: a disc and a cross much larger than the window the viewport shows.
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(0, 0));
  c->setRadius(30);
  c->setColorIndex(1);
  d.append(d.model(), c);
  addLine(d, P(-1000, 0), P(1000, 0), 5);
  addLine(d, P(0, -1000), P(0, 1000), 5);
  // The sheet 0..400 x 0..300; a viewport 100 x 100 at (200, 150) showing the model's 0 +- 50.
  d.addViewport(P(200, 150), 400, 300, OdGePoint2d(200, 150), 300);
  d.addViewport(P(200, 150), 100, 100, OdGePoint2d(0, 0), 100);
  d.db->setTILEMODE(false);
  RenderOptions o = pixelWindow();
  o.modelSpace = false;
  Picture p = render(d.db.get(), o);
  // The viewport covers pixels 150..250 x 100..200: ink inside, none outside it (the frame of
  // the viewport may lie on its edge).
  EXPECT_GT(p.inkCount(152, 102, 248, 198, kWhite), 300);
  EXPECT_EQ(p.inkCount(0, 0, 400, 98, kWhite), 0);
  EXPECT_EQ(p.inkCount(0, 202, 400, 300, kWhite), 0);
  EXPECT_EQ(p.inkCount(0, 0, 148, 300, kWhite), 0);
  EXPECT_EQ(p.inkCount(252, 0, 400, 300, kWhite), 0);
}

// Geometry far beyond the surface (beyond the range of cairo's fixed-point numbers) is cut to
// it: only what passes through the window shows, where it passes.
TEST(BitmapDevice, FarAwayGeometryIsCutNotWrapped) {
  dbtest::Drawing d;
  addLine(d, P(-1e9, 150.5), P(1e9, 150.5), 1);
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(200, -1e8 + 50));
  c->setRadius(1e8);
  d.append(d.model(), c);
  OdDbXlinePtr x = OdDbXline::createObject();
  x->setBasePoint(P(100.5, 1e12));
  x->setUnitDir(OdGeVector3d(0, 1, 0));
  d.append(d.model(), x);
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
  h->appendLoop(OdDbHatch::kExternal, rect(300, -1e9, 1e9, 1e9), OdGeDoubleArray());
  h->setColorIndex(3);
  d.append(d.model(), h);
  Picture p = render(d.db.get(), pixelWindow());
  for (int x = 0; x < 300; ++x)
    if (x != 100) EXPECT_TRUE(p.is(x, 149, 255, 0, 0)) << x;
  EXPECT_TRUE(p.is(100, 10, 0, 0, 0));      // the construction line
  EXPECT_TRUE(p.is(350, 10, 0, 255, 0));    // the fill from x 300 on
  EXPECT_TRUE(p.is(350, 290, 0, 255, 0));
  // The circle's arc crosses the window near y 50 (pixel row 250); nothing else is drawn.
  int rows = 0;
  for (int y = 0; y < 300; ++y)
    if (y < 147 || y > 151) rows += !p.is(200, y, 255, 255, 255);
  EXPECT_GE(rows, 1);
  EXPECT_LE(rows, 3);
  EXPECT_EQ(p.inkCount(0, 0, 99, 140, kWhite), 0);
}

TEST(BitmapDevice, BackgroundAndPalette) {
  dbtest::Drawing d;
  addLine(d, P(20, 150.5), P(380, 150.5), 7);
  RenderOptions o = pixelWindow();
  o.background = ODRGB(0, 0, 0);  // dark: colour 7 is white
  Picture dark = render(d.db.get(), o);
  EXPECT_TRUE(dark.is(5, 5, 0, 0, 0));
  EXPECT_TRUE(dark.is(200, 149, 255, 255, 255));
  o.background = ODRGB(0xA8, 0xA8, 0xA8);  // grey: the light palette, colour 7 black
  Picture grey = render(d.db.get(), o);
  EXPECT_TRUE(grey.is(5, 5, 0xA8, 0xA8, 0xA8));
  EXPECT_TRUE(grey.is(200, 149, 0, 0, 0));
}

TEST(BitmapDevice, WipeoutsHideWhatLiesBelow) {
  dbtest::Drawing d;
  addLine(d, P(0, 150.5), P(400, 150.5), 7);
  OdDbWipeoutPtr w = OdDbWipeout::createObject();
  w->setOrientation(P(150, 100), OdGeVector3d(100, 0, 0), OdGeVector3d(0, 100, 0));
  d.append(d.model(), w);
  Picture p = render(d.db.get(), pixelWindow());
  EXPECT_TRUE(p.is(100, 149, 0, 0, 0));
  EXPECT_TRUE(p.is(200, 149, 255, 255, 255));  // under the wipeout
  EXPECT_TRUE(p.is(300, 149, 0, 0, 0));
}

TEST(BitmapDevice, TransparencyBlendsWithTheBackground) {
  dbtest::Drawing d;
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
  h->appendLoop(OdDbHatch::kExternal, rect(100, 100, 300, 200), OdGeDoubleArray());
  h->setColorIndex(5);
  h->setTransparency(OdCmTransparency(OdUInt8(127)));
  d.append(d.model(), h);
  Picture p = render(d.db.get(), pixelWindow());
  EXPECT_TRUE(p.is(200, 150, 128, 128, 255, 2));
}

TEST(BitmapDevice, RasterImagesOnTheirPixelGridAndClipped) {
  // A 2 x 2 picture: red, green on the top row; blue, white below.
  std::string folder = tempFolder("bitmap_image");
  std::string file = folder + "/quad.png";
  {
    OdGiRasterImagePixelsPtr img = OdGiRasterImagePixels::create(2, 2, 24);
    auto set = [&](int x, int row, int r, int g, int b) {
      OdUInt8* q = img->scanLine(static_cast<OdUInt32>(row)) + x * 3;
      q[0] = static_cast<OdUInt8>(b), q[1] = static_cast<OdUInt8>(g), q[2] = static_cast<OdUInt8>(r);
    };
    set(0, 1, 255, 0, 0), set(1, 1, 0, 255, 0), set(0, 0, 0, 0, 255), set(1, 0, 255, 255, 255);
    OdStaticRxObject<OdRxRasterServices> services;
    ASSERT_TRUE(services.saveRasterImage(img.get(), OdString(file.c_str())));
  }
  dbtest::Drawing d;
  OdDbRasterImageDefPtr def = OdDbRasterImageDef::createObject();
  def->setSourceFileName(OdString(file.c_str()));
  def->setSize(OdGeVector2d(2, 2));
  OdDbObjectId defId = d.db->addOdDbObject(def);
  auto place = [&](double x, bool clipped) {
    OdDbRasterImagePtr im = OdDbRasterImage::createObject();
    im->setImageDefId(defId);
    im->setImageSize(OdGeVector2d(2, 2));
    im->setOrientation(P(x, 100), OdGeVector3d(100, 0, 0), OdGeVector3d(0, 100, 0));
    if (clipped) {
      // The top left pixel only (pixel coordinates from the top left, at pixel centres).
      im->setClipBoundary(OdDbRasterImage::kRect, OdGePoint2dArray{OdGePoint2d(-0.5, -0.5), OdGePoint2d(0.5, 0.5)});
      im->setClipped(true);
    }
    d.append(d.model(), im);
  };
  place(50, false);
  place(250, true);
  Picture p = render(d.db.get(), pixelWindow());
  // The whole image: 100 x 100 units from (50, 100), its four pixels as quarters.
  EXPECT_TRUE(p.is(75, 125, 255, 0, 0, 8));   // top left (world 75, 175)
  EXPECT_TRUE(p.is(125, 125, 0, 255, 0, 8));  // top right
  EXPECT_TRUE(p.is(75, 175, 0, 0, 255, 8));   // bottom left
  // The clipped one shows only its red quarter.
  EXPECT_TRUE(p.is(275, 125, 255, 0, 0, 8));
  EXPECT_EQ(p.inkCount(305, 105, 345, 195, kWhite), 0);
  EXPECT_EQ(p.inkCount(255, 155, 295, 195, kWhite), 0);
  std::filesystem::remove_all(folder);
}

// A drawing read from a file shows the images beside it, and none that its names place
// elsewhere on the machine (a name in a drawing never reaches outside its folder, the working
// folder and the ACAD folders).
TEST(BitmapDevice, ImagesOfADrawingFileComeFromItsOwnFolder) {
  std::string folder = tempFolder("image_reach"), elsewhere = tempFolder("image_elsewhere");
  std::filesystem::create_directories(folder + "/plan");
  OdGiRasterImagePixelsPtr red = OdGiRasterImagePixels::create(1, 1, 24);
  red->setPixel(0, 0, 255, 0, 0);
  OdStaticRxObject<OdRxRasterServices> services;
  ASSERT_TRUE(services.saveRasterImage(red.get(), OdString((folder + "/plan/near.png").c_str())));
  ASSERT_TRUE(services.saveRasterImage(red.get(), OdString((elsewhere + "/far.png").c_str())));
  OdStaticRxObject<ExHostAppServices> host;  // registers the DXF reader and writer
  {
    dbtest::Drawing d;
    auto place = [&](const std::string& file, double x) {
      OdDbRasterImageDefPtr def = OdDbRasterImageDef::createObject();
      def->setSourceFileName(OdString(file.c_str()));
      def->setSize(OdGeVector2d(1, 1));
      OdDbObjectId defId = d.db->addOdDbObject(def);
      OdDbRasterImagePtr im = OdDbRasterImage::createObject();
      im->setImageDefId(defId);
      im->setImageSize(OdGeVector2d(1, 1));
      im->setOrientation(P(x, 100), OdGeVector3d(100, 0, 0), OdGeVector3d(0, 100, 0));
      d.append(d.model(), im);
    };
    place("near.png", 50);
    place(elsewhere + "/far.png", 250);
    d.db->writeFile(OdString((folder + "/plan/plan.dxf").c_str()), OdDb::kDxf, OdDb::kDHL_CURRENT);
  }
  OdDbDatabasePtr db = host.readFile(OdString((folder + "/plan/plan.dxf").c_str()));
  Picture p = render(db.get(), pixelWindow());
  EXPECT_TRUE(p.is(100, 150, 255, 0, 0));          // beside the drawing: shown
  EXPECT_TRUE(p.is(300, 150, 255, 255, 255));      // elsewhere: only where it lies is drawn
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(elsewhere);
}

TEST(BitmapDevice, PlotStyleTableRecoloursByColourNumber) {
  dbtest::Drawing d;
  addLine(d, P(20, 150.5), P(380, 150.5), 1);
  // Colour 1 plots green (0xC3 type with the colour index 3).
  long long green = static_cast<long long>(static_cast<OdInt32>(0xC300FF00u));
  std::string text = "aci_table_available=TRUE\nplot_style{\n 0{\n  name=\"Color_1\n  color=" + std::to_string(green) +
                     "\n }\n}\n";
  OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(d.db.get(), false);
  ctx->setPaletteBackground(ODRGB(255, 255, 255));
  ASSERT_TRUE(ctx->loadPlotStyleTable(plotStyleFile(text).get()));
  OdGsDevicePtr device = OdGsBitmapModule().createBitmapDevice();
  OdGsLayoutHelperPtr helper = OdDbGsManager::setupModelView(d.db->findLayoutNamed(L"Model"), device.get(), ctx.get());
  helper->setLogicalPalette(odcmAcadLightPalette(), 256);
  helper->setBackgroundColor(ODRGB(255, 255, 255));
  helper->onSize(OdGsDCRect(0, 400, 300, 0));
  helper->activeView()->zoomExtents(P(0, 0), P(400, 300));
  helper->properties()->putAt(L"AntiAliasing", OdRxVariantValue::create(false));
  helper->update();
  Picture p = fromRaster(dynamic_cast<OdGiRasterImage*>(helper->properties()->getAt(L"RasterImage").get()));
  ASSERT_TRUE(p.valid());
  EXPECT_TRUE(p.is(200, 149, 0, 255, 0));
}

// The calls a program makes: the module by its name, a bitmap device, the active layout, a
// palette and background, the screen rectangle from (0, height) to (width, 0), 24 bits, update,
// and the picture from "RasterImage" with its bottom row first.
TEST(BitmapDevice, TheModuleAndItsProperties) {
  OdRxModulePtr module = odrxDynamicLinker()->loadModule(L"WinBitmap.txv", true);
  OdGsModulePtr gs = OdGsModule::cast(module.get());
  ASSERT_FALSE(gs.isNull());
  for (const OdChar* name : {L"TD_RasterExport", L"RasterProcessor", L"RxRasterServices", L"TD_PdfExport"})
    EXPECT_FALSE(odrxDynamicLinker()->loadModule(name, true).isNull()) << OdString(name).c_str();
  EXPECT_FALSE(OdRxRasterServices::cast(odrxDynamicLinker()->loadModule(L"RxRasterServices.tx", true).get()).isNull());

  dbtest::Drawing d;
  addLine(d, P(0, 290.5), P(100, 290.5), 1);  // near the top of the window
  OdGsDevicePtr device = gs->createBitmapDevice();
  ASSERT_FALSE(device.isNull());
  EXPECT_TRUE(device->properties()->getAt(L"RasterImage").isNull());
  OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(d.db.get(), true);
  OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(device.get(), ctx.get());
  helper->setLogicalPalette(odcmAcadLightPalette(), 256);
  helper->setBackgroundColor(ODRGB(0xA8, 0xA8, 0xA8));
  ctx->setPaletteBackground(ODRGB(255, 255, 255));
  helper->onSize(OdGsDCRect(OdGsDCPoint(0, 300), OdGsDCPoint(400, 0)));
  helper->activeView()->zoomExtents(P(0, 0), P(400, 300));
  helper->properties()->putAt(L"BitPerPixel", OdRxVariantValue::create(OdInt32(24)));
  helper->update();
  OdGiRasterImagePtr image = OdGiRasterImage::cast(helper->properties()->getAt(L"RasterImage").get());
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image->pixelWidth(), 400u);
  EXPECT_EQ(image->pixelHeight(), 300u);
  EXPECT_EQ(image->pixelFormat().bitsPerPixel, 24);
  EXPECT_TRUE(image->pixelFormat().isBGR());
  EXPECT_LE(image->scanLineSize(), 4 * 400u);
  // The red line near the top of the drawing lies in the last scan lines (blue, green, red).
  std::vector<OdUInt8> line(4 * 400);
  image->scanLines(line.data(), 300 - 1 - 9, 1);
  EXPECT_EQ(line[3 * 50], 0);
  EXPECT_EQ(line[3 * 50 + 2], 255);
  image->scanLines(line.data(), 0, 1);
  EXPECT_EQ(line[0], 0xA8);

  // 32 bits: blue, green, red and an opaque alpha.
  helper->properties()->putAt(L"BitPerPixel", OdRxVariantValue::create(OdInt32(32)));
  helper->update();
  image = OdGiRasterImage::cast(helper->properties()->getAt(L"RasterImage").get());
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image->pixelFormat().isBGRA());
  image->scanLines(line.data(), 0, 1);
  EXPECT_EQ(line[3], 255);

  // A size beyond the device's limits is refused before anything is drawn.
  helper->onSize(OdGsDCRect(OdGsDCPoint(0, 40000), OdGsDCPoint(40000, 0)));
  EXPECT_THROW(helper->update(), OdError);
  EXPECT_TRUE(helper->properties()->getAt(L"RasterImage").isNull());
  helper->onSize(OdGsDCRect(OdGsDCPoint(0, 0), OdGsDCPoint(0, 0)));
  EXPECT_THROW(helper->update(), OdError);
}

TEST(RasterServices, FilesAreWholeOrAbsentAndBounded) {
  std::string folder = tempFolder("raster_services");
  OdStaticRxObject<OdRxRasterServices> services;
  OdGiRasterImagePixelsPtr img = OdGiRasterImagePixels::create(3, 2, 24);
  img->scanLine(1)[2] = 200;  // the top left pixel's red
  std::string png = folder + "/a.png";
  ASSERT_TRUE(services.saveRasterImage(img.get(), OdString(png.c_str())));
  OdGiRasterImagePtr back = services.loadRasterImage(OdString(png.c_str()));
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back->pixelWidth(), 3u);
  EXPECT_EQ(back->pixelHeight(), 2u);
  Picture p = fromRaster(back.get());
  EXPECT_TRUE(p.is(0, 0, 200, 0, 0));
  EXPECT_TRUE(services.isRasterImageTypeSupported(OdRxRasterServices::kPNG));
  // Into a stream, and back.
  OdSmartPtr<OdMemoryStream> stream = OdMemoryStream::createObject({});
  ASSERT_TRUE(services.saveRasterImage(img.get(), stream.get(), OdRxRasterServices::kPNG));
  stream->rewind();
  EXPECT_FALSE(services.loadRasterImage(stream.get()).isNull());
  // A folder that does not exist: false, and nothing left behind.
  EXPECT_FALSE(services.saveRasterImage(img.get(), OdString((folder + "/missing/b.png").c_str())));
  // Not an image, and a header that claims more pixels than the services load.
  { std::ofstream(folder + "/c.png") << "not a picture"; }
  EXPECT_TRUE(services.loadRasterImage(OdString((folder + "/c.png").c_str())).isNull());
  {
    // A PNG signature and a header of 100000 x 100000 pixels, nothing more.
    const unsigned char head[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 2, 0, 0, 0, 0, 0, 0, 0};
    std::ofstream(folder + "/huge.png", std::ios::binary).write(reinterpret_cast<const char*>(head), sizeof head);
  }
  EXPECT_TRUE(services.loadRasterImage(OdString((folder + "/huge.png").c_str())).isNull());
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 3u);  // a.png, c.png, huge.png: no temporary file is left
  std::filesystem::remove_all(folder);
}
