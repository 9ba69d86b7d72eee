/*
 * Builds a small drawing through the kit and writes it to disk, exercising the font module, the
 * database and the DWG writer in one go. RunSelfTest puts its own kit start and stop around
 * BuildAndSave and turns an exception into a message and a result of -1. The smart pointers to the
 * drawing are local to BuildAndSave, so they are released before the kit is stopped.
 */
#include "app/SelfTest.h"

#include "common/DrawingDatabase.h"
#include "common/NameRoutines.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/kernel/RxModule.h"
#include "kit/kernel/RxSystemServices.h"
#include "log/Messages.h"
#include "services/HostServices.h"

namespace {

void BuildAndSave() {
  odrxDynamicLinker()->loadModule(L"TD_FtFontEngine", true);
  OdDbDatabasePtr database = AppServices.createDatabase(true, OdDb::kEnglish);
  OdDbBlockTableRecordPtr modelSpace = database->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  OdDbTextStyleTablePtr styles = database->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
  OdDbTextPtr text = OdDbText::createObject();
  OdDbObjectId standard = styles->getAt(L"Standard");
  if (!standard.isNull()) {
    OdDbTextStyleTableRecordPtr style = standard.safeOpenObject(OdDb::kForWrite);
    style->setFont(L"Arial", false, false, 0, 54);
  } else {
    text->setTextStyle(addStyle(database, L"Standard", L"Arial", 10, 1, 10, 0));
  }
  text->setDatabaseDefaults(database.get());
  text->setLayer(database->getLayerZeroId());  // layer "0"
  modelSpace->appendOdDbEntity(text.get());
  text->setTextString(L"Test");
  text->setPosition(OdGePoint3d(0, 0, 0));
  text->setHeight(10);
  text->setHorizontalMode(OdDb::kTextLeft);
  text->setVerticalMode(OdDb::kTextVertMid);
  database->writeFile(L"testfile.dwg", OdDb::kDwg, OdDb::vAC32, true, 16);
}

}  // namespace

int RunSelfTest() {
  // The kit counts its starts; this one is undone here, before the run's own shut-down.
  odInitialize(&AppServices);
  AppServices.disableOutput(true);
  int result = 0;
  try {
    BuildAndSave();
  } catch (const OdError& error) {
    PrintMessage(("Teigha Error: " + OdStringToUtf8(error.description())).c_str());
    result = -1;
  } catch (...) {
    PrintMessage("Unknown Error.");
    result = -1;
  }
  // Reached after success and failure alike, because both handlers fall through; returning from
  // one of them would leave the kit's start count one too high.
  odUninitialize();
  return result;
}
