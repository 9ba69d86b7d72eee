// Raster images: PNG files written from pixels, images found on disk and converted, image
// entities converted beside the output, and pictures of OLE frames.
#include <FreeImage.h>

#include <filesystem>
#include <fstream>

#include "kit/db/DbObjects.h"
#include "kit/db/DbRasterImage.h"
#include "tests/device/DrawingSupport.h"
#include "device/GeometryDumper.h"

namespace fs = std::filesystem;

namespace {

// An image held in memory with a chosen format, palette and scan-line size.
class MemoryImage : public OdGiRasterImage {
 public:
  // The scan-line size comes from the caller and is not worked out from width and depth, so a test
  // can build an image whose rows are too short. 100 pixels of 24 bits with 30-byte lines gives a
  // buffer of 60 zero bytes for two rows, where the pixels would need 600.
  MemoryImage(OdUInt32 w, OdUInt32 h, int bpp, OdUInt32 lineSize) : m_w(w), m_h(h), m_line(lineSize) {
    if (bpp == 24) m_format.setBGR();
    else if (bpp == 32) m_format.setBGRA();
    else m_format.bitsPerPixel = static_cast<OdUInt8>(bpp);
    // The cast comes before the multiplication so that the product is taken in size_t and not in
    // 32 bits.
    m_pixels.assign(static_cast<size_t>(lineSize) * h, 0);
  }
  OdUInt32 pixelWidth() const override { return m_w; }
  OdUInt32 pixelHeight() const override { return m_h; }
  OdUInt32 colorDepth() const override { return m_format.bitsPerPixel; }
  OdUInt32 numColors() const override { return static_cast<OdUInt32>(m_palette.size()); }
  // An index past the palette gives 0 and reads nothing outside the vector.
  ODCOLORREF color(OdUInt32 i) const override { return i < m_palette.size() ? m_palette[i] : 0; }
  // The raw palette bytes are kept apart from m_palette: numColors() counts one, this counts the
  // other. A test can therefore hand over 1200 palette bytes while numColors() stays 0.
  OdUInt32 paletteDataSize() const override { return static_cast<OdUInt32>(m_paletteData.size()); }
  // The caller must supply room for paletteDataSize() bytes.
  void paletteData(OdUInt8* bytes) const override { std::copy(m_paletteData.begin(), m_paletteData.end(), bytes); }
  OdUInt32 scanLineSize() const override { return m_line; }
  // Copies n whole rows starting at row first, padding included. With 12-byte lines, first 1 and n
  // 2 copy bytes 12 to 35. There is no clamping here, so first + n must not exceed the height.
  void scanLines(OdUInt8* out, OdUInt32 first, OdUInt32 n) const override {
    std::copy(m_pixels.begin() + static_cast<long>(first) * m_line, m_pixels.begin() + static_cast<long>(first + n) * m_line,
              out);
  }
  PixelFormatInfo pixelFormat() const override { return m_format; }
  OdString sourceFileName() const override { return m_source; }

  OdUInt32 m_w, m_h, m_line;
  PixelFormatInfo m_format;
  // Public like the other members, so that a test can fill in pixels, palette bytes or a source
  // name after construction.
  std::vector<OdUInt8> m_pixels;
  std::vector<ODCOLORREF> m_palette;
  std::vector<OdUInt8> m_paletteData;
  OdString m_source;
};

// Saves as PNG whatever the extension of the path says. The bitmap belongs to the caller of
// FreeImage_Allocate and has to be unloaded here.
void WritePng(const std::string& path, int w, int h) {
  FIBITMAP* b = FreeImage_Allocate(w, h, 24);
  FreeImage_Save(FIF_PNG, b, path.c_str(), 0);
  FreeImage_Unload(b);
}

class RasterTest : public DeviceTest {
 protected:
  // The base set-up has to run first, because the device is made on its Writer and the paths start
  // from its Folder. The output and input names matter to the tests: numbered PNGs take the stem
  // of plan.svg, and source images are looked up beside plan.dxf.
  void SetUp() override {
    DeviceTest::SetUp();
    Device = CreateSimpleDevice(1, &Writer);
    // The cast relies on CreateSimpleDevice making an ExGsSimpleDevice. The tests call this sink
    // directly, without a drawing to vectorise.
    Sink = static_cast<ExGsSimpleDevice*>(Device.get())->geometrySink();
    Writer.SetOutputFile(OdString((Folder + "/plan.svg").c_str()));
    Writer.SetInputFile(OdString((Folder + "/drawings/plan.dxf").c_str()));
    // FreeImage_Save does not create directories, so the folder must exist before a test puts an
    // image in it.
    fs::create_directories(Folder + "/drawings");
  }
  OdGsDevicePtr Device;
  // Borrowed from Device and valid only as long as Device is held.
  OdGiConveyorGeometryDumper* Sink = nullptr;
};

}  // namespace

TEST(FixAnglesTest, SnapsNearQuarterTurns) {
  // The comparison is exact, so the result must be the six-decimal constant itself and not pi/2.
  // 1.5708 lies about 0.000004 from the quarter turn and snaps; 1.58 lies about 0.009 away and
  // stays as it is.
  EXPECT_EQ(fixAngles(1.5708), 1.570796);
  EXPECT_EQ(fixAngles(1.58), 1.58);
  EXPECT_EQ(fixAngles(3.1415926), 3.1415925);
  EXPECT_EQ(fixAngles(0.000001), 0.0);
}

TEST_F(RasterTest, ImagesWithoutFilesAreWrittenAsNumberedPngs) {
  MemoryImage image(4, 3, 24, 12);
  // The boundary runs from corner to corner of the 4 x 3 image, so nothing is cut off and the
  // placed size is the full one.
  const OdGePoint2d boundary[2] = {{0, 0}, {4, 3}};
  const int first = Writer.Findings.RasterFileCount;
  EXPECT_EQ(first, 0) << "a new writer numbers its PNG files from 1";
  Sink->rasterImageProc(OdGePoint3d(10, 20, 0), OdGeVector3d(1, 0, 0), OdGeVector3d(0, 1, 0), &image, boundary, 2);
  // The same image drawn again gets a file of its own: the two records must name plan__1.png and
  // plan__2.png.
  Sink->rasterImageProc(OdGePoint3d(10, 20, 0), OdGeVector3d(1, 0, 0), OdGeVector3d(0, 1, 0), &image, boundary, 2);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.images.size(), 2u);
  EXPECT_EQ(m.images[0].record.FileName, Folder + "/plan__" + std::to_string(first + 1) + ".png");
  EXPECT_EQ(m.images[1].record.FileName, Folder + "/plan__" + std::to_string(first + 2) + ".png");
  EXPECT_TRUE(fs::exists(m.images[0].record.FileName));
  EXPECT_EQ(m.images[0].record.PixelWidth, 4u);
  EXPECT_EQ(m.images[0].record.LowerLeft, OdGePoint2d(10, 20));
  // The origin (10, 20) plus 4 pixels along U and 3 along V, at one unit per pixel.
  EXPECT_EQ(m.images[0].record.UpperRight, OdGePoint2d(14, 23));
}

TEST_F(RasterTest, QuarterTurnImageIsTurnedAndPlacedUnrotated) {
  MemoryImage image(4, 2, 24, 12);
  // U points up and V points left, which is a quarter turn counter-clockwise. The turn goes into
  // the pixels, so the record must carry no rotation.
  Sink->rasterImageProc(OdGePoint3d(10, 0, 0), OdGeVector3d(0, 1, 0), OdGeVector3d(-1, 0, 0), &image, nullptr, 0);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.images[0].record.Rotation, 0);
  EXPECT_NEAR(m.images[0].record.LowerLeft.x, 10 - 4, 1e-9);  // left edge moved by |width x u.y|
  EXPECT_NEAR(m.images[0].record.UpperRight.y, 2, 1e-9);
}

TEST_F(RasterTest, InconsistentImagesAreUnknownFormats) {
  // An 8-bit image whose scan lines are shorter than its rows, and one with a palette of 300
  // entries: nothing is read past either.
  MemoryImage shortLines(16, 2, 8, 8);
  OdUInt64 w = 0, h = 0;
  // 16 pixels of 8 bits need 16 bytes a row and the lines hold 8. The result is 0 on success, so a
  // refused image gives another value and must leave no file behind.
  EXPECT_NE(Create8BitRasterFile(&shortLines, OdString((Folder + "/a.png").c_str()), w, h, false, 0), 0);
  EXPECT_FALSE(fs::exists(Folder + "/a.png"));

  MemoryImage bigPalette(4, 2, 8, 4);
  // 300 entries of 4 bytes, more than the 256 that an 8-bit pixel can address. Unlike short rows,
  // this is no reason to refuse the image: the call succeeds and the file is written.
  bigPalette.m_paletteData.assign(300 * 4, 7);
  EXPECT_EQ(Create8BitRasterFile(&bigPalette, OdString((Folder + "/b.png").c_str()), w, h, true, 0), 0);
  EXPECT_TRUE(fs::exists(Folder + "/b.png"));

  MemoryImage truncated(100, 2, 24, 30);  // scan line shorter than 100 pixels of 3 bytes
  EXPECT_NE(CreateRasterFile(&truncated, OdString((Folder + "/c.png").c_str()), w, h, false, 0, 0), 0);
  EXPECT_FALSE(fs::exists(Folder + "/c.png"));
  MemoryImage fourBits(4, 2, 4, 4);
  // The 4-byte lines are long enough for four pixels of 4 bits, so it is the depth that gets this
  // image refused, not the row length.
  EXPECT_NE(CreateRasterFile(&fourBits, OdString((Folder + "/d.png").c_str()), w, h, false, 0, 0), 0);
}

TEST_F(RasterTest, TransparentTrueColourPixels) {
  // Two pixels take 6 bytes; the line is padded to 8, and the last two bytes stay zero.
  MemoryImage image(2, 1, 24, 8);  // BGR
  // The first pixel is blue 4, green 3, red 2 and the second blue 251, green 255, red 252. Their
  // red values differ from 0 and 255, so the checks below can tell a changed pixel from an
  // untouched one.
  const OdUInt8 pixels[6] = {4, 3, 2, 251, 255, 252};
  std::copy(pixels, pixels + 6, image.m_pixels.begin());
  OdUInt64 w = 0, h = 0;
  ASSERT_EQ(CreateRasterFile(&image, OdString((Folder + "/t.png").c_str()), w, h, true, 0, 0), 0);
  FIBITMAP* b = FreeImage_Load(FIF_PNG, (Folder + "/t.png").c_str(), 0);
  ASSERT_NE(b, nullptr);
  RGBQUAD q;
  // FreeImage counts rows from the bottom, which makes no difference in an image of one row.
  FreeImage_GetPixelColor(b, 0, 0, &q);
  EXPECT_EQ(q.rgbRed, 0);  // nearly black becomes black
  FreeImage_GetPixelColor(b, 1, 0, &q);
  EXPECT_EQ(q.rgbRed, 252);  // nearly white but opaque keeps its colour
  FreeImage_Unload(b);
}

TEST_F(RasterTest, PngSourceFilesAreEmbeddedUnderTheirOwnName) {
  WritePng(Folder + "/drawings/site.png", 8, 8);
  MemoryImage image(8, 8, 24, 24);
  image.m_source = OdString("site.png");
  // U and V are two units long, so 8 pixels cover 16 units. The record keeps the bare source name
  // and not a numbered file in the output folder.
  Sink->rasterImageProc(OdGePoint3d(0, 0, 0), OdGeVector3d(2, 0, 0), OdGeVector3d(0, 2, 0), &image, nullptr, 0);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.images[0].record.FileName, "site.png");
  EXPECT_EQ(m.images[0].record.UpperRight, OdGePoint2d(16, 16));
}

TEST_F(RasterTest, OtherSourceFilesAreConvertedToNumberedPngs) {
  WritePng(Folder + "/drawings/scan.bmp", 8, 8);  // a file to convert, next to the drawing
  {
    // Replaces the PNG content just written under this name with a real BMP.
    FIBITMAP* b = FreeImage_Allocate(8, 8, 24);
    FreeImage_Save(FIF_BMP, b, (Folder + "/drawings/scan.bmp").c_str(), 0);
    FreeImage_Unload(b);
  }
  std::string found;
  bool converted = false;
  // A reference to the writer's own counter: FindRasterFile numbers its file from it, and a copy
  // would leave later images to reuse the number.
  int& count = Writer.Findings.RasterFileCount;
  // Taken before the call, since the conversion moves the counter on.
  const int next = count + 1;
  ASSERT_EQ(FindRasterFile(nullptr, &Writer, OdString("scan.bmp"), found, converted, count), 1);
  EXPECT_TRUE(converted);
  EXPECT_EQ(found, Folder + "/plan__" + std::to_string(next) + ".png");
  EXPECT_TRUE(fs::exists(found));
  // A file that cannot be found gives 0, also when its relative path leads out of the drawing's
  // folder.
  EXPECT_EQ(FindRasterFile(nullptr, &Writer, OdString("missing.tif"), found, converted, count), 0);
  EXPECT_EQ(FindRasterFile(nullptr, &Writer, OdString("../far/missing.tif"), found, converted, count), 0);
}

// ---- Image entities ------------------------------------------------------------------------------

namespace {

// The definition goes into the database first because the entity refers to it by id. The file need
// not exist, which the tests of missing images use. The id returned is the entity's; the
// definition is reached from it through imageDefId().
OdDbObjectId ImageEntity(TestDrawing& d, const std::string& file, double width, double height) {
  OdDbRasterImageDefPtr def = OdDbRasterImageDef::createObject();
  def->setSourceFileName(OdString(file.c_str()));
  def->setSize(OdGeVector2d(width, height));
  OdDbObjectId defId = d.db->addOdDbObject(def);
  OdDbRasterImagePtr image = OdDbRasterImage::createObject();
  image->setImageDefId(defId);
  image->setOrientation(P(0, 0), OdGeVector3d(1, 0, 0), OdGeVector3d(0, 1, 0));  // one unit per pixel
  return d.append(d.model(), image);
}

class ImageEntities : public RasterTest {
 protected:
  // A fresh drawing for each test. D.convert returns the device it drew with, and the results land
  // in the same Writer that Filed() reads.
  TestDrawing D;
};

}  // namespace

TEST_F(ImageEntities, ImageFilesAreConvertedBesideTheOutput) {
  const std::string source = Folder + "/drawings/site.bmp";
  {
    FIBITMAP* b = FreeImage_Allocate(16, 16, 24);
    FreeImage_Save(FIF_BMP, b, source.c_str(), 0);
    FreeImage_Unload(b);
  }
  const OdDbObjectId id = ImageEntity(D, source, 16, 16);
  const int next = 1;  // the conversion's first image file
  OdGsDevicePtr device = D.convert(Writer);
  // The name joins the output's stem, the source's stem and the number: plan, site and 1.
  const std::string png = Folder + "/plan_site__" + std::to_string(next) + ".png";
  EXPECT_TRUE(fs::exists(png));
  OdDbRasterImagePtr image = id.safeOpenObject();
  OdDbRasterImageDefPtr def = image->imageDefId().safeOpenObject();
  // The conversion changes the definition itself, so whoever reads its source name afterwards gets
  // the PNG and not the BMP.
  EXPECT_EQ(Narrow(def->sourceFileName()), png);
  // The kit draws the image from its PNG, which reaches the model as an embedded image.
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.images[0].record.FileName, png);
  EXPECT_EQ(m.images[0].record.PixelWidth, 16u);
  EXPECT_NEAR(m.images[0].record.UpperRight.x - m.images[0].record.LowerLeft.x, 16, 1e-9);
  // Met again (another view of the same drawing): not converted once more.
  OdGsDevicePtr again = D.convert(Writer);
  EXPECT_EQ(Narrow(def->sourceFileName()), png);
  EXPECT_EQ(StateOf(device).ImageCounter, next);
  // The counter belongs to the device, not to the writer: the second device starts at 0 and stays
  // there because it converts nothing, while the first keeps its 1.
  EXPECT_EQ(StateOf(again).ImageCounter, 0);
}

TEST_F(ImageEntities, AccentedImageFilesKeepTheirNames) {
  // The two escaped bytes are the UTF-8 form of an e with an acute accent.
  const std::string source = Folder + "/drawings/caf\xC3\xA9.bmp";
  {
    FIBITMAP* b = FreeImage_Allocate(16, 16, 24);
    FreeImage_Save(FIF_BMP, b, source.c_str(), 0);
    FreeImage_Unload(b);
  }
  ImageEntity(D, source, 16, 16);
  const int next = 1;
  OdGsDevicePtr device = D.convert(Writer);
  EXPECT_TRUE(fs::exists(source));                        // never renamed
  EXPECT_FALSE(fs::exists(Folder + "/drawings/cafe.bmp"));  // not even for a moment left behind
  // The accent is dropped in the name of the new PNG only; the source keeps its spelling on disk.
  EXPECT_TRUE(fs::exists(Folder + "/plan_cafe__" + std::to_string(next) + ".png"));
}

TEST_F(ImageEntities, TinyAndMissingImagesAreNotDrawn) {
  const OdDbObjectId tiny = ImageEntity(D, Folder + "/drawings/none.png", 6, 7);
  ImageEntity(D, Folder + "/drawings/missing.png", 8, 8);
  OdGsDevicePtr device = D.convert(Writer);
  // The counter shows that neither image was converted, and the definition below therefore still
  // names its original path.
  EXPECT_EQ(StateOf(device).ImageCounter, 0);
  OdDbRasterImagePtr image = tiny.safeOpenObject();
  OdDbRasterImageDefPtr def = image->imageDefId().safeOpenObject();
  EXPECT_EQ(Narrow(def->sourceFileName()), Folder + "/drawings/none.png");
}

// ---- OLE frames ----------------------------------------------------------------------------------

namespace {

class PictureHandler : public OdOleItemHandler {
 public:
  OdGiRasterImagePtr getBitmap() const override {
    // The 1920 bytes a line are 640 pixels of 3 bytes, without padding, so the image passes as
    // consistent.
    OdSmartPtr<MemoryImage> image(new MemoryImage(640, 480, 24, 1920));
    return OdGiRasterImagePtr(image.get());
  }
};
// A plain function, as the factory is set by its address. It ignores the frame, so different
// frames get the same picture.
OdOleItemHandlerPtr Pictures(const OdDbOleFrame*) { return OdOleItemHandlerPtr(new PictureHandler); }

class MetafileHandler : public OdOleItemHandler {
 public:
  // Returning true says that there is a metafile. The two bytes need not form a valid one, as the
  // test looks at the size of the file written.
  bool getMetafile(OdBinaryData& data) const override {
    data.append(1);
    data.append(2);
    return true;
  }
};
OdOleItemHandlerPtr Metafiles(const OdDbOleFrame*) { return OdOleItemHandlerPtr(new MetafileHandler); }

OdDbObjectId OleFrame(TestDrawing& d, const OdGePoint3d& upperLeft, const OdGePoint3d& lowerRight) {
  OdDbOle2FramePtr frame = OdDbOle2Frame::createObject();
  frame->setPosition(upperLeft, lowerRight);
  return d.append(d.model(), frame);
}

class OleFrames : public ImageEntities {
 protected:
  // The factory is set through a free function and outlives the fixture. Without this reset, later
  // tests with OLE frames would still get the handler of the last one.
  void TearDown() override {
    odDbSetOleItemHandlerFactory(nullptr);
    ImageEntities::TearDown();
  }
};

}  // namespace

TEST_F(OleFrames, PictureBecomesAnEmbeddedImageOnTheFrame) {
  odDbSetOleItemHandlerFactory(&Pictures);
  const OdDbObjectId id = OleFrame(D, P(10, 40), P(50, 10));
  OdDbOle2FramePtr frame = id.safeOpenObject();
  OdGsDevicePtr device = D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.images.size(), 1u);
  // The picture is named by the frame's handle and not by a running number, so the name can be
  // told from the frame alone.
  const std::string file = Folder + "/plan." + Narrow(frame->getDbHandle().ascii()) + ".png";
  EXPECT_EQ(m.images[0].record.FileName, file);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(m.images[0].record.PixelWidth, 640u);
  EXPECT_EQ(m.images[0].record.PixelHeight, 480u);
  // The frame was given by its upper left (10, 40) and lower right (50, 10); the image record
  // wants the other two corners, (10, 10) and (50, 40).
  EXPECT_EQ(m.images[0].record.LowerLeft, OdGePoint2d(10, 10));
  EXPECT_EQ(m.images[0].record.UpperRight, OdGePoint2d(50, 40));
}

TEST_F(OleFrames, MetafileIsWrittenAndNothingDrawn) {
  odDbSetOleItemHandlerFactory(&Metafiles);
  const OdDbObjectId id = OleFrame(D, P(10, 40), P(50, 10));
  OdDbOle2FramePtr frame = id.safeOpenObject();
  OdGsDevicePtr device = D.convert(Writer);
  EXPECT_TRUE(Filed(Writer).images.empty());
  // The handler's two bytes reach the file with nothing added, such as a header.
  EXPECT_EQ(fs::file_size(Folder + "/plan." + Narrow(frame->getDbHandle().ascii()) + ".wmf"), 2u);
}

TEST_F(OleFrames, FrameWithoutSizeIsNotDrawn) {
  odDbSetOleItemHandlerFactory(&Pictures);
  // No position is set. The picture factory is in place all the same, so the missing image comes
  // from the frame and not from a lack of content.
  OdDbOle2FramePtr frame = OdDbOle2Frame::createObject();
  const OdDbObjectId id = D.append(D.model(), frame);
  OdGsDevicePtr device = D.convert(Writer);
  EXPECT_TRUE(Filed(Writer).images.empty());
  EXPECT_FALSE(fs::exists(Folder + "/plan." + Narrow(id.openObject()->getDbHandle().ascii()) + ".png"));
}

TEST_F(RasterTest, FileNamesThatLookLikeOptionsOrFormatsAreConvertedAsFiles) {
  const fs::path here = fs::current_path();
  // The names must be passed bare to begin with a dash or a format prefix, so the files are
  // written to and found from the current directory. That directory belongs to the whole process
  // and is put back at the end; the checks in the loop are EXPECTs, which do not leave the test
  // before that.
  fs::current_path(Folder);
  int& count = Writer.Findings.RasterFileCount;
  for (const char* name : {"-scan.bmp", "png:scan.bmp"}) {
    FIBITMAP* b = FreeImage_Allocate(8, 8, 24);
    FreeImage_Save(FIF_BMP, b, name, 0);
    FreeImage_Unload(b);
    std::string found;
    bool converted = false;
    EXPECT_EQ(FindRasterFile(nullptr, &Writer, OdString(name), found, converted, count), 1) << name;
    EXPECT_TRUE(converted) << name;
    EXPECT_TRUE(fs::exists(found)) << name;
  }
  fs::current_path(here);
}

// An image file is converted, and an image in memory written and colour-quantised, at no more
// pixels than the view units it covers (never below about a million): a tiny U vector scales
// the file down, a huge one keeps the image's own size, which alone places the image.
TEST_F(RasterTest, ImageConversionsAreSizedToWhatTheViewShows) {
  constexpr OdUInt32 kWide = 1200, kHigh = 1000;  // 1.2 million pixels, above the floor
  {
    FIBITMAP* b = FreeImage_Allocate(kWide, kHigh, 24);
    FreeImage_Save(FIF_BMP, b, (Folder + "/drawings/scan.bmp").c_str(), 0);
    FreeImage_Unload(b);
  }
  // unitsPerPixel is the length of U and V, fromFile chooses between a source file and pixels in
  // memory, and shrunk is the outcome expected.
  struct Case {
    const char* name;
    double unitsPerPixel;
    bool fromFile;
    bool shrunk;
  };
  // At 0.0066 the image covers 7.92 x 6.6 units, far below the floor, so the floor decides its
  // size. At 255 it covers 306000 x 255000 units, more than its pixels, and is not enlarged.
  const Case cases[] = {
      {"tiny U, in memory", 0.0066, false, true},
      {"huge U, in memory", 255, false, false},
      {"tiny U, file", 0.0066, true, true},
      {"huge U, file", 255, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryImage image(kWide, kHigh, 24, kWide * 3);
    if (c.fromFile) image.m_source = OdString("scan.bmp");
    Sink->rasterImageProc(OdGePoint3d(0, 0, 0), OdGeVector3d(c.unitsPerPixel, 0, 0),
                          OdGeVector3d(0, c.unitsPerPixel, 0), &image, nullptr, 0);
    const FiledModel m = Filed(Writer);
    // The images of earlier cases stay in the writer, so the count is the case's index plus one.
    // The index is a pointer difference, which needs the loop variable to be a reference into the
    // array.
    ASSERT_EQ(m.images.size(), static_cast<size_t>(&c - cases + 1));
    const ImageRecord& placed = m.images.back().record;
    // The record keeps the original 1200 pixels even where the file is smaller. Taking the
    // shrunken width here would shrink the image on the drawing too.
    EXPECT_EQ(placed.PixelWidth, kWide);
    EXPECT_NEAR(placed.UpperRight.x, kWide * c.unitsPerPixel, 1e-6);
    int64_t w = 0, h = 0;
    ASSERT_TRUE(GetRasterSize(placed.FileName, w, h));
    if (c.shrunk) {
      EXPECT_LE(double(w) * double(h), kMinImagePixels);
      // Whole pixel counts fall a little short of the floor. For a floor of 1024 x 1024 the sides
      // come to about 1121 x 934, which is within one percent and keeps the ratio of 1.2.
      EXPECT_GT(double(w) * double(h), 0.99 * kMinImagePixels);
      EXPECT_NEAR(double(w) / double(h), 1.2, 0.01);
    } else {
      EXPECT_EQ(w, kWide);
      EXPECT_EQ(h, kHigh);
    }
  }
}

// An image entity's file is converted at no more pixels than the view units its placement
// covers. Seen whole in a view of 1000 units, a 1200 x 1000 image needs no more than the floor of
// about a million pixels, whatever its U vector (0.0066 or 255 drawing units per pixel).
TEST_F(ImageEntities, ImageFilesAreConvertedAtWhatTheViewShows) {
  const std::string source = Folder + "/drawings/scan.bmp";
  {
    FIBITMAP* b = FreeImage_Allocate(1200, 1000, 24);
    FreeImage_Save(FIF_BMP, b, source.c_str(), 0);
    FreeImage_Unload(b);
  }
  for (const double unitsPerPixel : {0.0066, 255.0}) {
    SCOPED_TRACE(unitsPerPixel);
    // A new drawing for each vector, because converting points the definition at its PNG and the
    // next pass would no longer start from the BMP.
    TestDrawing d;
    const OdDbObjectId id = ImageEntity(d, source, 1200, 1000);
    {
      // The block closes the entity, opened for writing, before the drawing is converted.
      OdDbRasterImagePtr image = id.safeOpenObject(OdDb::kForWrite);
      // These vectors span the whole image and not one pixel: 7.92 units wide in the first pass,
      // 306000 in the second.
      image->setOrientation(P(0, 0), OdGeVector3d(1200 * unitsPerPixel, 0, 0),
                            OdGeVector3d(0, 1000 * unitsPerPixel, 0));
    }
    OdGsDevicePtr device = d.convert(Writer);
    OdDbRasterImageDefPtr def = OdDbRasterImagePtr(id.safeOpenObject())->imageDefId().safeOpenObject();
    int64_t w = 0, h = 0;
    ASSERT_TRUE(GetRasterSize(Narrow(def->sourceFileName()), w, h));
    EXPECT_LE(double(w) * double(h), kMinImagePixels);
    EXPECT_GT(double(w) * double(h), 0.99 * kMinImagePixels);
    EXPECT_NEAR(double(w) / double(h), 1.2, 0.01);
  }
}

// A definition drawn small and then large in a view of 10000 units: the first placement's PNG is
// scaled down to the floor, the second is converted again and keeps the file's 2000 x 2000.
TEST_F(ImageEntities, ADefinitionDrawnLargerLaterIsConvertedAgain) {
  const std::string source = Folder + "/drawings/scan.bmp";
  {
    FIBITMAP* b = FreeImage_Allocate(2000, 2000, 24);
    FreeImage_Save(FIF_BMP, b, source.c_str(), 0);
    FreeImage_Unload(b);
  }
  const OdDbObjectId small = ImageEntity(D, source, 2000, 2000);
  {
    OdDbRasterImagePtr image = small.safeOpenObject(OdDb::kForWrite);
    image->setOrientation(P(0, 0), OdGeVector3d(20, 0, 0), OdGeVector3d(0, 20, 0));
    OdDbRasterImagePtr large = OdDbRasterImage::createObject();
    // Both entities share one definition, and the large one is appended second, so it is met when
    // the definition has already been converted for the small one.
    large->setImageDefId(image->imageDefId());
    large->setOrientation(P(100, 0), OdGeVector3d(2000, 0, 0), OdGeVector3d(0, 2000, 0));
    D.append(D.model(), large);
  }
  OdGsDevicePtr device = D.convert(Writer, OdString(L"Model"), 10000);
  // One definition, two conversions: 20 x 20 units need no more than the floor, while 2000 x 2000
  // units call for all 4 million pixels.
  EXPECT_EQ(StateOf(device).ImageCounter, 2);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.images.size(), 2u);
  int64_t w = 0, h = 0;
  // Read after both conversions, so the second must have gone to a file of its own; written over
  // the first, it would show 2000 here.
  ASSERT_TRUE(GetRasterSize(m.images[0].record.FileName, w, h));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 1024);
  ASSERT_TRUE(GetRasterSize(m.images[1].record.FileName, w, h));
  EXPECT_EQ(w, 2000);
  EXPECT_EQ(h, 2000);
}
