// The facility landscape, SysCode changes and space records.
#include "datamining/facility/FacilityLandscape.h"

#include <sstream>

#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "datamining/XRecordRoutines.h"
#include "datamining/facility/FacilityRooms.h"
#include "datamining/facility/FacilitySupport.h"
#include "kit/db/DbSymbolTable.h"
#include "log/Messages.h"

namespace {

// SysCodes serve as dictionary keys in this form: 42 becomes "42".
OdString DecimalText(long long value) {
  OdString text;
  text.format(L"%lld", value);
  return text;
}

}  // namespace

// Builds the facility dictionaries in a drawing that has none. The application is registered
// first, because XData can only be attached under a registered name.
bool CreateQuorvaLandscape(OdDbDatabase* database, DataMiningState& state) {
  database->newRegApp(OdString(kFacilityApplication));
  PrintMessage("CreateQuorvaLandscape");
  OdDbDictionaryPtr named = database->getNamedObjectsDictionaryId().safeOpenObject(OdDb::kForWrite);
  OdDbDictionaryPtr quorva = OdDbDictionary::createObject();
  named->setAt(OdString(kFacilityDataEntry), quorva.get());
  for (const wchar_t* name :
       {L"Inventories", L"LettableUnits", L"References", L"RenatableUnits", L"Settings", L"Spaces", L"Version"}) {
    OdDbDictionaryPtr dictionary = OdDbDictionary::createObject();
    // In a new landscape "Spaces" itself takes the records, whereas ReadSpaces uses the
    // "DataRecords" dictionary inside it.
    if (OdString(name) == L"Spaces") state.FacilityDataDictionary = dictionary;
    quorva->setAt(OdString(name), dictionary.get());
  }
  // Comes last, because WriteQuorvaSpaces can create a record only once FacilityDataDictionary is
  // set.
  CalculateDX4Polylines(database, state, false);
  return true;
}

// Gives a room polyline a new SysCode and renames its space record to match. It returns 0 on every
// path, so the result does not tell whether anything changed.
int UpdateQuorvaSpaces(OdDbDatabase* database, const std::string& handle, int newSysCode, DataMiningState& state) {
  const OdDbObjectId id = ObjectOfHandleText(database, handle);
  if (id.isNull()) return 0;
  OdDbEntityPtr entity = OdDbEntity::cast(id.openObject(OdDb::kForWrite).get());
  if (entity.isNull()) return 0;
  OdResBufPtr data = entity->xData(OdString(kFacilityApplication));
  if (data.isNull()) {
    // A polyline without facility XData has no old code to replace. It gets a space record if it
    // has no extension dictionary yet, and is otherwise left alone.
    if (entity->extensionDictionary().isNull()) WriteQuorvaSpaces(entity.get(), DecimalText(newSysCode), state);
    return 0;
  }
  XDataRecord items;
  std::ostringstream discarded;
  bool first = true;
  OutputXData(&discarded, data.get(), first, items);
  int oldSysCode = 0;
  // The old code is the first text item that yields a number other than 0; texts that yield 0 are
  // passed over.
  for (const XDataItem& item : items.Items) {
    if (item.Code != 1000) continue;
    oldSysCode = LeadingInteger(item.StringValue);
    if (oldSysCode != 0) break;
  }
  if (oldSysCode == newSysCode || newSysCode <= 0) return 0;
  // The XData and the record's name must change together, since the code is the record's key:
  // going from 17 to 42, the record "17" is renamed "42".
  entity->setXData(FacilityRoomXData(DecimalText(newSysCode)).get());
  if (!state.FacilityDataDictionary.isNull())
    state.FacilityDataDictionary->setName(DecimalText(oldSysCode), DecimalText(newSysCode));
  return 0;
}

// Links a room to its space record through a new extension dictionary. An entity that already has
// one is left as it is and counts as done.
bool WriteQuorvaSpaces(OdDbEntity* entity, const OdString& key, DataMiningState& state) {
  if (!entity->extensionDictionary().isNull()) return true;
  auto known = state.SpaceHandleMap.find(key);
  const bool haveRecord = known != state.SpaceHandleMap.end();
  // Tested before anything is created, so a failure leaves the entity without a half-built
  // extension dictionary.
  if (!haveRecord && (state.FacilityDataDictionary.isNull() || state.XDataDefaults.isEmpty())) {
    PrintMessage("No facility space records or default XRecord, space record not written", OdStringToUtf8(key));
    return false;
  }

  entity->createExtensionDictionary();
  OdDbDictionaryPtr outer = entity->extensionDictionary().safeOpenObject(OdDb::kForWrite);
  // The extension dictionary gets an extension dictionary of its own. This inner one is also
  // entered in the outer one as "DataRecords" and holds the "Quorva_Space" record.
  outer->createExtensionDictionary();
  OdDbDictionaryPtr records = outer->extensionDictionary().safeOpenObject(OdDb::kForWrite);
  OdDbXrecordPtr space = OdDbXrecord::createObject();
  outer->setAt(OdString(L"DataRecords"), records.get());
  records->setAt(OdString(L"Quorva_Space"), space.get());

  // The chain reads 1071, 1000 "Space", 1071, 1000 "NET", 1071, 1005. The closing 1005 item is the
  // link to the room's data record, and its handle is filled in below.
  OdResBufPtr head = OdResBuf::newRb(1071, 1);
  OdResBufPtr node = AppendResBuf(head.get(), 1000);
  node->setString(OdString(L"Space"));
  node = AppendResBuf(node.get(), 1071);
  node->setInt32(1);
  node = AppendResBuf(node.get(), 1000);
  node->setString(OdString(L"NET"));
  node = AppendResBuf(node.get(), 1071);
  node->setInt32(1);
  node = AppendResBuf(node.get(), 1005);
  if (haveRecord) {
    node->setHandle(OdDbHandle(known->second));
  } else {
    OdDbXrecordPtr record = OdDbXrecord::createObject();
    // The record has to enter the dictionary before its handle is read, because an object gets its
    // handle when it joins the database.
    state.FacilityDataDictionary->setAt(key, record.get());
    OdResBufPtr defaults;
    BuildResBufChain(defaults, state.XDataDefaults);
    record->setFromRbChain(defaults.get());
    node->setHandle(record->getDbHandle());
  }
  // Stored last, once the link at the end of the chain has its handle.
  space->setFromRbChain(head.get());
  return true;
}
