// Every sample DXF drawing through the device: model space and each layout convert into a writer
// without error, the block stacks end empty, and drawings with content leave records.
#include <filesystem>

#include "kit/db/DbDictionary.h"
#include "tests/device/DrawingSupport.h"
#include "device/ExGsSimpleDevice.h"
#include "kit/dxf/ExHostAppServices.h"
#include "device/ExSimpleView.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Reads each sample drawing once and converts its layouts one after another, each into a new
// writer, while the database is shared between them. SampleDrawings supplies the files,
// LayoutNames the layouts of a database and Records the measure of what a conversion left behind.
// The writers' output goes to a temporary folder, which must exist before the first writer begins
// and is removed at the end.
std::vector<fs::path> SampleDrawings() {
  std::vector<fs::path> files;
  for (const std::string& f : kvtest::SampleFiles("dxf", ".dxf")) files.emplace_back(f);
  return files;
}

// Takes the names from the layout dictionary, where model space appears as Model. The list is
// empty when the dictionary cannot be opened, and the drawing then adds no conversions.
std::vector<OdString> LayoutNames(OdDbDatabase* db) {
  std::vector<OdString> names;
  OdDbObjectPtr object = db->getLayoutDictionaryId().openObject();
  const auto* dictionary = dynamic_cast<const OdDbDictionary*>(object.get());
  if (!dictionary) return names;
  for (OdDbDictionaryIteratorPtr it = dictionary->newIterator(); !it->done(); it->next()) names.push_back(it->name());
  return names;
}

// Points are not counted, so a drawing made of points alone gives 0.
size_t Records(const DeviceWriter& w) {
  const FiledModel m = Filed(w);
  return m.paths() + m.texts.size() + m.images.size();
}

}  // namespace

TEST(DeviceCorpus, EverySampleConvertsModelSpaceAndEachLayout) {
  const std::vector<fs::path> files = SampleDrawings();
  KV_REQUIRE_FILE(files.front().string());
  OdStaticRxObject<ExHostAppServices> services;
  // mkdtemp writes the final name into this buffer, so it has to be a modifiable array.
  char pattern[] = "/tmp/kv_device_corpus_XXXXXX";
  const std::string folder = mkdtemp(pattern);
  ProgramFolder = folder + "/";
  int converted = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    OdDbDatabasePtr db;
    try {
      db = services.readFile(OdString(file.string().c_str()));
    } catch (const OdError& e) {
      ADD_FAILURE() << "cannot read: " << OdCharMapper::wideToUtf8(e.description());
      // An unreadable drawing fails the test but does not keep the remaining ones from being
      // tried.
      continue;
    }
    for (const OdString& layout : LayoutNames(db.get())) {
      SCOPED_TRACE(OdCharMapper::wideToUtf8(layout));
      ResetDeviceStateForTests();
      DeviceWriter writer;
      writer.SetOutputFile(OdString((folder + "/" + file.stem().string() + ".svg").c_str()));
      writer.SetInputFile(OdString(file.string().c_str()));
      writer.Begin();
      TestDrawing drawing;
      drawing.db = db;
      // The pass must be marked before the conversion; the content check below also depends on it.
      writer.EditFacts().ModelSpacePass = layout.iCompare(L"Model") == 0;
      // Declared outside the macro so that the view can be inspected after the conversion.
      OdGsDevicePtr device;
      EXPECT_NO_THROW(device = drawing.convert(writer, layout));
      const ExSimpleView* view = LastView(device);
      ASSERT_NE(view, nullptr);
      EXPECT_TRUE(view->BlockNameStack.empty());
      EXPECT_TRUE(view->BlockHandleStack.empty());
      EXPECT_TRUE(view->TransformStack.empty());
      EXPECT_FALSE(static_cast<ExGsSimpleDevice*>(device.get())->traits().ColorLocked);
      if (writer.EditFacts().ModelSpacePass) {
        OdDbObjectPtr ms = db->getModelSpaceId().openObject();
        const auto* block = dynamic_cast<const OdDbBlockTableRecord*>(ms.get());
        if (block && !block->isEmpty()) EXPECT_GT(Records(writer), 0u);
      }
      ++converted;
    }
  }
  ResetDeviceStateForTests();
  EXPECT_GT(converted, 0);
  ProgramFolder.clear();
  std::error_code ec;
  fs::remove_all(folder, ec);
}
