// The program's side of the import modules (see ImportSupport.h).
#include "services/ImportSupport.h"

#include <unistd.h>

#include <filesystem>

#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "kit/kernel/RxModule.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

// The value goes in as a raw pointer while the caller's smart pointer still holds it, so a
// temporary made by OdRxVariantValue::create lives until putAt has returned.
void Put(const OdRxDictionaryPtr& properties, const wchar_t* name, const OdRxObjectPtr& value) {
  properties->putAt(OdString(name), value.get());
}

}  // namespace

OdImporterPtr CreateImporter(const wchar_t* moduleName) {
  OdRxModulePtr module = odrxDynamicLinker()->loadModule(OdString(moduleName), true);
  // A loaded module need not be an import module; the cast then gives null and so does this
  // function, so a caller has to test the importer before using it.
  OdImportModulePtr importModule = OdImportModule::cast(module.get());
  return importModule.isNull() ? OdImporterPtr() : importModule->create();
}

OdString ImportMessage(const OdImporterPtr& importer) {
  OdRxVariantValuePtr v = OdRxVariantValue::cast(importer->properties()->getAt(L"ImportMessage").get());
  // The type is tested before the text is read, so a property that is absent or of another type
  // gives an empty text, which ShowImportMessage takes as nothing to print.
  return !v.isNull() && v->type() == OdRxVariantValue::kString ? v->getString() : OdString();
}

void ShowImportMessage(const OdImporterPtr& importer) {
  const OdString message = ImportMessage(importer);
  if (!message.isEmpty()) PrintMessage(OdStringToUtf8(message).c_str());
}

OdDbDatabasePtr ImportedDatabase(const OdImporterPtr& importer) {
  OdRxVariantValuePtr v = OdRxVariantValue::cast(importer->properties()->getAt(L"Database").get());
  // A property that is missing or holds no object ends here; an object that is not an OdDbDatabase
  // becomes null in the cast below.
  if (v.isNull() || v->type() != OdRxVariantValue::kObject) return OdDbDatabasePtr();
  return OdDbDatabase::cast(v->getRxObjectPtr().get());
}

bool IsFailedImport(OdImporter::ImportResult result) {
  return result >= OdImporter::fail && result <= OdImporter::encrypted_file;
}

const char* DgnImportFailureText(OdImporter::ImportResult result) {
  // The texts follow the order of the results, which start at 1, hence the index result - 1:
  // result 1 gives kTexts[0], "Unknown error", and result 5 gives kTexts[4], "Decryption error".
  // The range test keeps other results away from the table, so range and table must change
  // together.
  static const char* const kTexts[] = {"Unknown error", "Invalid password", "Cannot open file", "Invalid file",
                                       "Decryption error"};
  return IsFailedImport(result) ? kTexts[result - 1] : "";
}

void SetDwfImportProperties(const OdRxDictionaryPtr& p, OdDbDatabase* database, const OdString& dwfPath,
                            int layoutNumber) {
  Put(p, L"Database", OdRxVariantValue::create(static_cast<const OdRxObject*>(database)));
  Put(p, L"DwfPath", OdRxVariantValue::create(dwfPath));
  Put(p, L"Password", OdRxVariantValue::create(OdString()));
  Put(p, L"PaperWidth", OdRxVariantValue::create(297.0));
  Put(p, L"PaperHeight", OdRxVariantValue::create(210.0));
  Put(p, L"Background", OdRxVariantValue::create(OdInt32(0xFFFFFF)));
  Put(p, L"PreserveColorIndices", OdRxVariantValue::create(false));
  Put(p, L"LayoutNumber", OdRxVariantValue::create(OdInt32(layoutNumber)));
  Put(p, L"ImportW3d", OdRxVariantValue::create(true));
}

void SetDgnImportProperties(const OdRxDictionaryPtr& p, OdStaticRxObject<MyDgnServices>& services,
                            const OdStringArray& resourceFiles, const OdString& fontPath) {
  services.disableProgressMeterOutput(true);
  // The cast goes by way of OdDgHostAppServices, so the pointer stored is the OdRxObject base
  // reached through that class, whatever other bases the services have.
  Put(p, L"DgnServices", OdRxVariantValue::create(static_cast<const OdRxObject*>(
                             static_cast<OdDgHostAppServices*>(&services))));
  // The OdUInt8 wrappers here and below set the type of the stored value; a bare 2 would be an
  // int.
  Put(p, L"XRefImportMode", OdRxVariantValue::create(OdUInt8(2)));
  Put(p, L"ImportActiveModelToModelSpace", OdRxVariantValue::create(true));
  Put(p, L"ImportPaperSpaceModels", OdRxVariantValue::create(false));
  Put(p, L"ExplodeTextNodes", OdRxVariantValue::create(false));
  Put(p, L"RecomputeDimensionsAfterImport", OdRxVariantValue::create(false));
  Put(p, L"MS_SYMBRSRC", OdRxVariantValue::create(resourceFiles));
  Put(p, L"DontImportInvisibleElements", OdRxVariantValue::create(true));
  Put(p, L"ImportViewIndex", OdRxVariantValue::create(OdUInt8(0)));
  Put(p, L"3dEllipseImportMode", OdRxVariantValue::create(OdUInt8(0)));
  Put(p, L"2dEllipseImportMode", OdRxVariantValue::create(OdUInt8(0)));
  Put(p, L"3dShapeImportMode", OdRxVariantValue::create(OdUInt8(1)));
  Put(p, L"2dShapeImportMode", OdRxVariantValue::create(OdUInt8(0)));
  Put(p, L"3dClosedBSplineCurveImportMode", OdRxVariantValue::create(OdUInt8(0)));
  Put(p, L"shxFontsPath", OdRxVariantValue::create(fontPath));
  Put(p, L"BreakDimensionAssociation", OdRxVariantValue::create(false));
}

OdStringArray DgnResourceFiles(const OdString& fontPath) {
  OdStringArray files;
  if (fontPath.isEmpty()) return files;
  std::error_code error;
  // With the error code given, a folder that cannot be read sets error instead of throwing, and
  // the loop then ends at once with the files found so far.
  std::filesystem::directory_iterator it(DecodeToUtf8(fontPath), error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (!EqualsNoCase(GetLowerExtension(entry), ".rsc")) continue;
    // With "fonts/" the entry "a.rsc" becomes "fonts/a.rsc"; with "fonts" it would become
    // "fontsa.rsc", which the existence test below then has to find.
    const OdString full = fontPath + Utf8ToOdString(entry);
    if (!fileExists(DecodeToUtf8(full))) continue;
    if (IsDebugLevel(0)) PrintMessage("Font RSC File", full);
    files.append(full);
  }
  return files;
}

void WorkingFolderGuard::restore() const {
  if (m_folder.empty()) return;
  char buffer[4096];
  // Nothing is changed when the process is already in the folder, so the destructor may follow an
  // explicit call. When getcwd fails, for example because the current folder was removed, the
  // change is still tried.
  if (::getcwd(buffer, sizeof(buffer)) && m_folder == buffer) return;
  if (::chdir(m_folder.c_str()) != 0) PrintMessage("Cannot return to the working folder", m_folder);
}
