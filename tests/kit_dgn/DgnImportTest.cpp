// The DGN import module: the importer it creates, driven through its properties as a program
// drives it, with the results and messages it answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/db/DbBlockTableRecord.h"
#include "tests/kit_dgn/DgnFixtureWriter.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/modules/OdDgnImport.h"
#include "kit/kernel/RxModule.h"

namespace fs = std::filesystem;
using dgnfixture::Writer;

namespace {

// Built on the first call and shared by every import after it; being static, it outlives the
// databases that the tests still hold when Import returns.
OdStaticRxObject<ExHostAppServices>& Services() {
  static OdStaticRxObject<ExHostAppServices> services;
  return services;
}

// What one import left behind: database stays null and message stays empty when the importer
// offers no such property or one of another type.
struct Outcome {
  OdImporter::ImportResult result;
  OdDbDatabasePtr database;
  std::string message;
};

// Drives the importer through its property dictionary alone: the inputs must be in place before
// import() runs, and the database and message are read back only afterwards.
Outcome Import(const fs::path& file) {
  OdDgnImportModule module;
  OdImporterPtr importer = module.create();
  OdRxDictionaryPtr props = importer->properties();
  props->putAt(L"Services", OdRxVariantValue::create(static_cast<const OdRxObject*>(&Services())));
  props->putAt(L"DgnPath", OdRxVariantValue::create(OdCharMapper::utf8ToWide(file.string())));
  // The cast makes this an 8-bit value; a bare 2 would reach create() as an int.
  props->putAt(L"XRefImportMode", OdRxVariantValue::create(OdUInt8(2)));
  props->putAt(L"ExplodeTextNodes", OdRxVariantValue::create(false));
  props->putAt(L"MS_SYMBRSRC", OdRxVariantValue::create(OdStringArray()));
  Outcome out;
  out.result = importer->import();
  // The cast gives null for an absent property, so a failed import passes through here and leaves
  // the outcome's database null.
  if (OdRxVariantValuePtr v = OdRxVariantValue::cast(props->getAt(L"Database").get()); !v.isNull())
    out.database = OdDbDatabase::cast(v->getRxObjectPtr().get());
  if (OdRxVariantValuePtr v = OdRxVariantValue::cast(props->getAt(L"ImportMessage").get()); !v.isNull())
    out.message = OdCharMapper::wideToUtf8(v->getString());
  return out;
}

// The process id in the directory name keeps test runs going on at the same time apart; saving a
// name again replaces the earlier file.
fs::path Save(const std::string& name, const dgnfixture::Bytes& bytes) {
  fs::path dir = fs::temp_directory_path() / ("kv_dgnimport_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Writer::save((dir / name).string(), bytes);
  return dir / name;
}

}  // namespace

TEST(DgnImport, ReadsADesignFileIntoANewDatabase) {
  Writer w(false);
  w.add(w.line(3, {0, 0, 0}, {10, 5, 0}));
  const Outcome out = Import(Save("plan.dgn", w.file()));
  EXPECT_EQ(out.result, OdImporter::success);
  ASSERT_FALSE(out.database.isNull());
  EXPECT_TRUE(out.message.empty());
  OdDbBlockTableRecordPtr ms = out.database->getModelSpaceId().safeOpenObject();
  int count = 0;
  for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) ++count;
  EXPECT_EQ(count, 1);
}

TEST(DgnImport, ResultsForFilesItCannotRead) {
  struct Case {
    const char* name;
    dgnfixture::Bytes bytes;
    // When false, nothing is written and bytes goes unused, so the import meets a path that does
    // not exist.
    bool create;
    OdImporter::ImportResult result;
    const char* message;
  } cases[] = {
      {"missing.dgn", {}, false, OdImporter::bad_file, "Cannot open"},
      {"v8.dgn", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0}, true, OdImporter::bad_database,
       "DGN V8 files are not supported"},
      {"text.dgn", {'n', 'o', 't', ' ', 'a', ' ', 'd', 'g', 'n'}, true, OdImporter::bad_database, "not a DGN design file"},
  };
  for (const Case& c : cases) {
    const fs::path path = c.create ? Save(c.name, c.bytes) : fs::temp_directory_path() / "kv_no_such_dir" / c.name;
    const Outcome out = Import(path);
    EXPECT_EQ(out.result, c.result) << c.name;
    EXPECT_TRUE(out.database.isNull()) << c.name;
    // The expected text need only occur somewhere in the message, which leaves room for details
    // such as a path.
    EXPECT_NE(out.message.find(c.message), std::string::npos) << c.name << ": " << out.message;
  }
}

TEST(DgnImport, DamageAndUnconvertedKindsAreNonFatal) {
  Writer w(false);
  w.add(w.line(1, {0, 0, 0}, {1, 0, 0}));
  // A bare frame of type 33 with a zeroed body: finish() stores (60 - 4) / 2 = 28 words to follow,
  // so the element is well formed and only its kind is unconverted.
  w.add(Writer::finish(w.start(33, 1, 60)));
  Outcome out = Import(Save("dims.dgn", w.file()));
  EXPECT_EQ(out.result, static_cast<OdImporter::ImportResult>(OdDgnImport::unconverted_elements));
  EXPECT_FALSE(out.database.isNull());
  EXPECT_NE(out.message.find("type 33"), std::string::npos);

  // The file ends with a two-byte end marker, so dropping 5 bytes removes it and the last 3 bytes
  // of the type 33 element: 57 of its 60 bytes remain, fewer than its header announces.
  dgnfixture::Bytes cut = w.file();
  cut.resize(cut.size() - 5);
  out = Import(Save("cut.dgn", cut));
  EXPECT_EQ(out.result, static_cast<OdImporter::ImportResult>(OdDgnImport::damaged_elements));
  EXPECT_FALSE(out.database.isNull());
}

TEST(DgnImport, TheModuleIsFoundByName) {
  odrxDynamicLinker()->registerModule(L"TD_DgnImport", []() -> OdRxModule* { return new OdDgnImportModule; });
  // The module is registered without an extension but asked for with one, so this also checks that
  // the linker matches the two names.
  OdRxModulePtr module = odrxDynamicLinker()->loadModule(L"TD_DgnImport.tx", true);
  OdImportModulePtr importModule = OdImportModule::cast(module.get());
  ASSERT_FALSE(importModule.isNull());
  EXPECT_FALSE(importModule->create().isNull());
  odrxDynamicLinker()->unloadModule(L"TD_DgnImport");
}
