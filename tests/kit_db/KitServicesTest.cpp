// The kernel services the database relies on: modules by name, property dictionaries,
// system services and the kit's start and end.
#include <gtest/gtest.h>

#include <cstdio>

#include "kit/kernel/OdTimeStamp.h"
#include "kit/kernel/RxModule.h"
#include "kit/kernel/RxSystemServices.h"

namespace {
// The counters are never reset and the test compares them with exact values, so no other test in
// this process may load the counting module before it.
int g_inits = 0, g_uninits = 0;
class CountingModule : public OdRxModule {
 public:
  void initApp() override { ++g_inits; }
  void uninitApp() override { ++g_uninits; }
};
}  // namespace

TEST(RxModules, StaticMapFindsModulesByName) {
  // The map has to be initialised before the first load, since the linker finds these names
  // through it.
  ODRX_BEGIN_STATIC_MODULE_MAP()
  ODRX_DEFINE_STATIC_MODULE(L"TD_PdfExport")
  ODRX_DEFINE_STATIC_APPMODULE(L"CountingTestModule", CountingModule)
  ODRX_END_STATIC_MODULE_MAP()
  ODRX_INIT_STATIC_MODULE_MAP();
  OdRxDynamicLinker* linker = odrxDynamicLinker();
  EXPECT_FALSE(linker->loadModule(L"TD_PdfExport").isNull());
  EXPECT_FALSE(linker->loadModule(L"TD_PdfExport.tx").isNull());  // an extension names the same module
  // An unknown name: null when silent, an error otherwise.
  EXPECT_TRUE(linker->loadModule(L"NoSuchModule").isNull());
  // The second argument turns silence off; left out, a failed load just gives null.
  EXPECT_THROW(linker->loadModule(L"NoSuchModule", false), OdError);
  // Loads are counted; the last unload runs the module's end.
  OdRxModulePtr m1 = linker->loadModule(L"CountingTestModule");
  // Names match without regard to case, so this is a second load of the same module: the load
  // count is 2 but the start has run once.
  OdRxModulePtr m2 = linker->loadModule(L"countingtestmodule");
  EXPECT_EQ(m1, m2);
  EXPECT_EQ(g_inits, 1);
  // The count goes from 2 to 1 here and the end does not run; the next unload takes it to 0 and
  // runs it; a third finds nothing loaded and returns false. The two pointers above are still held
  // throughout, so it is the load count that decides, not the references.
  EXPECT_TRUE(linker->unloadModule(L"CountingTestModule"));
  EXPECT_EQ(g_uninits, 0);
  EXPECT_TRUE(linker->unloadModule(L"CountingTestModule"));
  EXPECT_EQ(g_uninits, 1);
  EXPECT_FALSE(linker->unloadModule(L"CountingTestModule"));
}

TEST(RxDictionary, PropertiesByName) {
  OdRxDictionaryPtr props(new OdRxDictionary);
  props->putAt(L"PaperWidth", OdRxVariantValue::create(297.0));
  props->putAt(L"LayoutNumber", OdRxVariantValue::create(OdInt32(3)));
  props->putAt(L"ImportW3d", OdRxVariantValue::create(true));
  props->putAt(L"MS_SYMBRSRC", OdRxVariantValue::create(OdStringArray{L"a.rsc", L"b.rsc"}));
  EXPECT_DOUBLE_EQ(OdRxVariantValue::cast(props->getAt(L"PaperWidth"))->getDouble(), 297.0);
  EXPECT_EQ(OdRxVariantValue::cast(props->getAt(L"LayoutNumber"))->getInt32(), 3);
  EXPECT_TRUE(OdRxVariantValue::cast(props->getAt(L"ImportW3d"))->getBool());
  EXPECT_EQ(OdRxVariantValue::cast(props->getAt(L"MS_SYMBRSRC"))->getStringArray().size(), 2u);
  // A value is read only as the type it was stored with: asking a double for a string throws
  // instead of converting.
  EXPECT_THROW(OdRxVariantValue::cast(props->getAt(L"PaperWidth"))->getString(), OdError);
  EXPECT_TRUE(props->getAt(L"paperwidth").isNull());  // keys are exact
  // Putting under an existing key returns the value it replaces. The entry is reused, so the count
  // stays at 4 and the key keeps index 0.
  OdRxObjectPtr old = props->putAt(L"PaperWidth", OdRxVariantValue::create(210.0));
  EXPECT_FALSE(old.isNull());
  EXPECT_EQ(props->numEntries(), 4u);
  EXPECT_EQ(props->keyAt(0), OdString(L"PaperWidth"));
}

TEST(RxSystemServices, FilesAndCountedStart) {
  OdStaticRxObject<ExSystemServices> services;
  // Other code in the process may already have started the kit, so the final count is compared
  // with this one and not with zero.
  int before = odInitializeCount();
  odInitialize(&services);
  // A nested start, which needs its own matching end: after the first end below the services must
  // still be installed, and after the second the count is back where it began.
  odInitialize(&services);
  EXPECT_EQ(odrxSystemServices(), &services);
  std::string path = testing::TempDir() + "kv_services_test.txt";
  {
    // The inner scope releases the stream, so the three bytes are written out before the size is
    // read.
    OdStreamBufPtr out = services.createFile(OdString(path.c_str()), Oda::kFileWrite, Oda::kShareDenyNo, Oda::kCreateAlways);
    out->putBytes("abc", 3);
  }
  EXPECT_TRUE(services.accessFile(OdString(path.c_str()), Oda::kFileRead));
  EXPECT_EQ(services.getFileSize(OdString(path.c_str())), 3);
  OdStreamBufPtr in = services.createFile(OdString(path.c_str()));
  EXPECT_EQ(in->length(), 3u);
  // With default arguments the call opens an existing file and creates none, so a missing path
  // throws, while the access check only answers false.
  EXPECT_THROW(services.createFile(OdString((path + ".missing").c_str())), OdError);
  EXPECT_FALSE(services.accessFile(OdString((path + ".missing").c_str())));
  std::remove(path.c_str());
  odUninitialize();
  EXPECT_EQ(odrxSystemServices(), &services);
  odUninitialize();
  EXPECT_EQ(odInitializeCount(), before);
}

TEST(OdTimeStamp, JulianDatesAndEnglishNames) {
  OdTimeStamp t;
  // The day number here turns at midnight, so the fraction is the time of day: 0.5 of 24 hours
  // gives hour 12.
  t.setJulianFraction(2451545.5);  // 1 January 2000, noon
  EXPECT_EQ(t.year(), 2000);
  EXPECT_EQ(t.month(), 1);
  EXPECT_EQ(t.day(), 1);
  EXPECT_EQ(t.hour(), 12);
  OdString s;
  // The # flag drops the leading zero of the day, giving "1." and not "01.", while hours and
  // minutes stay two digits wide.
  t.strftime(L"%A, %#d. %B %Y %H:%M", s);
  EXPECT_EQ(s, OdString(L"Saturday, 1. January 2000 12:00"));
}
