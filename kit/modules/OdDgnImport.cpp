// The DGN import module (see OdDgnImport.h).
#include "kit/modules/OdDgnImport.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "kit/db/DbHostAppServices.h"
#include "kit/dgn/DgnReader.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/OdStreamBuf.h"

// Turns a design file on disk into the contents of a drawing database. import() takes its inputs
// from the property dictionary, loads and checks the whole file, finds or makes the database, and
// only then lets OdDgnReader fill it. The outcome goes back both as the result code and through
// the dictionary, so properties must be set before the call and read after it.
ODRX_DEFINE_MEMBERS(OdDgnImport, OdImporter, L"")
ODRX_DEFINE_MEMBERS(OdDgnImportModule, OdImportModule, L"")

namespace {

// Design files larger than this are refused rather than read into memory.
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{1} << 30;

OdRxVariantValuePtr Property(const OdRxDictionaryPtr& properties, const wchar_t* name) {
  return OdRxVariantValue::cast(properties->getAt(OdString(name)).get());
}

// The default holds for an absent or empty property and for one whose conversion raises OdError.
bool BoolProperty(const OdRxDictionaryPtr& properties, const wchar_t* name, bool value) {
  OdRxVariantValuePtr v = Property(properties, name);
  if (v.isNull() || v->isEmpty()) return value;
  try {
    return v->getBool();
  } catch (const OdError&) {
    return value;
  }
}

int IntProperty(const OdRxDictionaryPtr& properties, const wchar_t* name, int value) {
  OdRxVariantValuePtr v = Property(properties, name);
  if (v.isNull() || v->isEmpty()) return value;
  try {
    return v->getInt32();
  } catch (const OdError&) {
    return value;
  }
}

}  // namespace

OdImporterPtr OdDgnImportModule::create() { return OdImporterPtr(OdDgnImport::createObject().get()); }

OdImporter::ImportResult OdDgnImport::import() {
  OdRxDictionaryPtr props = properties();
  // Drops the message of an earlier run, which would otherwise outlive an import that has nothing
  // to say.
  props->remove(L"ImportMessage");
  auto refuse = [&](ImportResult result, const OdString& message) {
    props->putAt(L"ImportMessage", OdRxVariantValue::create(message));
    return result;
  };
  try {
    OdString path;
    // A path of another type is ignored, leaves the path empty and ends as bad_file below.
    if (OdRxVariantValuePtr v = Property(props, L"DgnPath"); !v.isNull() && v->type() == OdRxVariantValue::kString)
      path = v->getString();
    if (path.isEmpty()) return refuse(bad_file, L"no design file given");

    // The whole file, read at once (the name as the system spells it).
    const std::filesystem::path file(odFileNameBytes(path));
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // The size error is tested first, so the value file_size returns on failure is never compared
    // with the limit or used to allocate.
    if (error || !std::filesystem::is_regular_file(file, error)) return refuse(bad_file, L"Cannot open " + path);
    // Exactly 1073741824 bytes still pass; one more is refused before the buffer is allocated.
    if (size > kMaxFileSize) return refuse(bad_file, path + L" is larger than a design file can be read");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(file, std::ios::binary);
    // A file that shrank since it was measured fails here as a short read. An empty file passes
    // and is left to recognize().
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
      return refuse(bad_file, L"Cannot read " + path);

    // Both kind checks come before any database is touched, so a wrong file changes nothing in the
    // one given.
    if (OdDgnReader::recognize(bytes.data(), bytes.size()) == OdDgnReader::FileKind::kV8)
      return refuse(bad_database, L"DGN V8 files are not supported");
    if (OdDgnReader::recognize(bytes.data(), bytes.size()) != OdDgnReader::FileKind::kV7)
      return refuse(bad_database, path + L" is not a DGN design file");

    // The database to fill: the one given, or a new one from the host services.
    OdDbDatabasePtr database;
    if (OdRxVariantValuePtr v = Property(props, L"Database"); !v.isNull() && v->type() == OdRxVariantValue::kObject)
      database = OdDbDatabase::cast(v->getRxObjectPtr().get());
    // Also reached when the property holds an object that is not a database.
    if (database.isNull()) {
      OdDbHostAppServicesPtr services;
      if (OdRxVariantValuePtr v = Property(props, L"Services"); !v.isNull() && v->type() == OdRxVariantValue::kObject)
        services = OdDbHostAppServices::cast(v->getRxObjectPtr().get());
      if (!services.isNull()) {
        database = services->createDatabase(true, OdDb::kEnglish);
      } else {
        database = OdDbDatabasePtr(new OdDbDatabase);
        database->initialize(OdDb::kEnglish);
      }
    }
    database->setFilename(path);

    OdDgnReadOptions options;
    options.explodeTextNodes = BoolProperty(props, L"ExplodeTextNodes", false);
    options.viewIndex = IntProperty(props, L"ImportViewIndex", 0);
    const OdDgnReadReport report = OdDgnReader::read(database, bytes.data(), bytes.size(), options);

    // Reached only when the reader returns, so a database made here is not handed out if reading
    // throws.
    props->putAt(L"Database", OdRxVariantValue::create(static_cast<const OdRxObject*>(database.get())));
    const std::string summary = report.summary();
    if (!summary.empty()) props->putAt(L"ImportMessage", OdRxVariantValue::create(OdCharMapper::utf8ToWide(summary)));
    // Damage outranks unconverted elements: with 2 damaged and 5 unsupported the result is 6, not
    // 7. The casts work because the base enum's values 0 to 5 take three bits, which makes 7 the
    // highest code it can carry.
    if (report.damaged > 0 || report.truncated) return static_cast<ImportResult>(damaged_elements);
    if (report.unsupportedCount() > 0) return static_cast<ImportResult>(unconverted_elements);
    return success;
  } catch (const OdError& e) {
    return refuse(OdImporter::fail, e.description());
  } catch (const std::bad_alloc&) {
    // Must stand before the std::exception handler, which would catch bad_alloc too.
    return refuse(OdImporter::fail, L"out of memory");
  } catch (const std::exception& e) {
    return refuse(OdImporter::fail, OdCharMapper::utf8ToWide(e.what()));
  }
}
