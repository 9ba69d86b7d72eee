// The raster conversion when the bitmap device lets it down: the kit's module "WinBitmap.txv" is
// replaced, for these tests only, by one that gives no device, or whose device renders no picture
// (or something that is no picture). The conversion must fail with its message and a negative
// result (the program's exit value), write no file and release the kit objects of the run.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/foundation/TestSupport.h"
#include "app/KitSession.h"
#include "common/ProgramState.h"
#include "engine/Kv2017.h"
#include "kit/modules/GsBitmapDevice.h"
#include "kit/kernel/RxDictionary.h"
#include "kit/kernel/RxModule.h"
#include "kit/modules/KitModules.h"

namespace {

namespace fs = std::filesystem;

// A 100 x 50 box, enough for the conversion to reach the device.
const char* const kBox = R"(  0
SECTION
  2
HEADER
  9
$ACADVER
  1
AC1009
  0
ENDSEC
  0
SECTION
  2
ENTITIES
  0
LINE
  8
0
 10
0
 20
0
 30
0
 11
100
 21
50
 31
0
  0
ENDSEC
  0
EOF
)";

// A bitmap device whose update renders nothing: "RasterImage" stays absent.
class NoPictureDevice : public OdGsBitmapDevice {
 public:
  void update(OdGsDCRect*) override { properties()->remove(L"RasterImage"); }
};

// A bitmap device whose update leaves a number where the picture belongs.
class NotAPictureDevice : public OdGsBitmapDevice {
 public:
  void update(OdGsDCRect*) override {
    properties()->putAt(L"RasterImage", OdRxVariantValue::create(OdInt32(24)));
  }
};

template <class Device>
class DeviceModule : public OdGsModule {
 public:
  OdGsDevicePtr createDevice() override { return OdGsDevicePtr(new Device); }
  OdGsDevicePtr createBitmapDevice() override { return createDevice(); }
};

// A graphics module without a bitmap device.
class NoDeviceModule : public OdGsModule {
 public:
  OdGsDevicePtr createDevice() override { return OdGsDevicePtr(); }
  OdGsDevicePtr createBitmapDevice() override { return OdGsDevicePtr(); }
};

class RasterDevice : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    StartKit();
    previousFolder_ = fs::current_path();
    fs::current_path(dir_.path());
    kvtest::WriteFile(dir_ / "plan.dxf", kBox);
  }
  void TearDown() override {
    // The module of the next run is the kit's own again.
    while (odrxDynamicLinker()->unloadModule(L"WinBitmap.txv")) {
    }
    odrxRegisterKitModules();
    fs::current_path(previousFolder_);
    StopKit();
    kvtest::PrinterTest::TearDown();
  }

  // Puts the module made by creator in the place of "WinBitmap.txv" (a loaded one goes first).
  static void UseModule(OdRxModuleCreator creator) {
    while (odrxDynamicLinker()->unloadModule(L"WinBitmap.txv")) {
    }
    odrxDynamicLinker()->registerModule(L"WinBitmap.txv", creator);
  }

  // Opens plan.dxf and converts it to the output; the result, standard output in out.
  int Convert(const std::string& output, FileFormat format, std::string& out, bool& released) {
    RunOptions options;
    options.OutputName = OdString((dir_ / output).c_str());
    options.OutputFormat = format;
    options.RasterSvg = format == FileFormat::Svg;
    CKv2017 engine(options);
    engine.Ready = true;
    int result = 0;
    out = kvtest::CaptureOut([&] {
      result = engine.OpenInputFile(OdString((dir_ / "plan.dxf").c_str()));
      if (result == 0) result = engine.Convert();
    });
    released = engine.Kit().IsEmpty();
    return result;
  }

  kvtest::ScratchDir dir_;
  fs::path previousFolder_;
};

TEST_F(RasterDevice, FailuresOfTheDeviceFailTheRunAndWriteNothing) {
  struct Row {
    const char* title;
    OdRxModuleCreator module;
    const char* output;
    FileFormat format;
    int result;
    const char* message;
  };
  const Row rows[] = {
      {"no picture, PNG", []() -> OdRxModule* { return new DeviceModule<NoPictureDevice>; }, "out.png", FileFormat::Png,
       kEngineViewNotWritten, "ERROR: Problem Exporting the Raster Image"},
      {"no picture, CALS", []() -> OdRxModule* { return new DeviceModule<NoPictureDevice>; }, "out.cal",
       FileFormat::Cals, kEngineViewNotWritten, "ERROR: Problem Exporting the Raster Image"},
      {"no picture, raster SVG", []() -> OdRxModule* { return new DeviceModule<NoPictureDevice>; }, "out.svg",
       FileFormat::Svg, kEngineViewNotWritten, "ERROR: Problem Exporting the Raster Image"},
      {"not a picture, TIFF", []() -> OdRxModule* { return new DeviceModule<NotAPictureDevice>; }, "out.tif",
       FileFormat::Tiff, kEngineViewNotWritten, "ERROR: Problem Exporting the Raster Image"},
      {"no device, PNG", []() -> OdRxModule* { return new NoDeviceModule; }, "out.png", FileFormat::Png, -1,
       "ERROR: Output Device is NULL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    kvtest::ResetPrinters();
    UseModule(row.module);
    std::string out;
    bool released = false;
    const int result = Convert(row.output, row.format, out, released);
    EXPECT_EQ(result, row.result) << out;
    EXPECT_LT(result, 0);
    EXPECT_NE(out.find(row.message), std::string::npos) << out;
    EXPECT_TRUE(released);
    // Nothing but the drawing is in the folder: no output, no temporary file.
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      EXPECT_EQ(entry.path().filename().string(), "plan.dxf");
  }
  // The kit's own device, put back, renders the drawing.
  while (odrxDynamicLinker()->unloadModule(L"WinBitmap.txv")) {
  }
  odrxRegisterKitModules();
  kvtest::ResetPrinters();
  std::string out;
  bool released = false;
  EXPECT_EQ(Convert("out.png", FileFormat::Png, out, released), 0) << out;
  EXPECT_TRUE(fs::exists(dir_ / "out.png"));
}

}  // namespace
