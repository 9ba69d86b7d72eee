// Room polygons of the facility preparation: stamps, SysCodes, room records and fire stamps.
#include "datamining/facility/FacilityRooms.h"

#include <iostream>
#include <sstream>

#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/Collection.h"
#include "datamining/MiningDrawing.h"
#include "datamining/XRecordRoutines.h"
#include "datamining/facility/FacilitySupport.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

// The lines of this step that show only at debug level 0, straight to standard output.
void Debug(const std::string& line) {
  // Only the writing depends on the level: callers have already built the text, so an argument
  // must not have side effects or rely on being skipped.
  if (IsDebugLevel(0)) WriteStdoutLine(line);
}

std::string Utf8(const OdString& text) { return OdStringToUtf8(text); }

// Negative values keep their sign, which matters for the default SysCodes: -5 becomes "-5".
OdString DecimalText(long long value) {
  OdString text;
  text.format(L"%lld", value);
  return text;
}

bool IsNamed(const BlockInstance& instance, const wchar_t* name) { return instance.BlockName.iCompare(name) == 0; }

// What the stamps of one room left: the room stamp and the values read from it.
struct RoomValues {
  OdDbBlockReferencePtr Stamp;
  OdString Number, Type, LongName, Department;
  // Stays 0 when no entry of RoomTypeCodes knows the room type.
  int TypeCode = 0;
};

// One room polyline while its room outline is processed.
struct RoomPass {
  // The fields are filled by position in CalculateDX4Polylines, so their order must match the
  // initializer there.
  OdDbDatabase* Database;
  DataMiningState& State;
  OdDbObjectId PolylineId;
  std::string Handle;
  OdString SysCode;             // the room's SysCode text, empty when it has none
  OdArray<XDataUpdate> Working;  // the room record's items: the defaults or the drawing's record
  OdDbObjectId RecordId;        // the drawing's record of the room, when it has one
  // Carried from room to room by CalculateDX4Polylines, because the search for it stops after the
  // first hit.
  OdDbObjectId FireStampTemplate;
};

void ReadStampAttributes(const BlockInstance& instance, RoomValues& room, const DataMiningState& state) {
  // Cleared first, so a value from an earlier stamp of the same room does not survive when this
  // stamp lacks the attribute.
  room.Number = room.Type = room.LongName = room.Department = OdString();
  room.TypeCode = 0;
  for (const AttributeValue& attribute : instance.Attributes) {
    const OdString& tag = attribute.tag;
    const OdString& value = attribute.value;
    Debug("   Tag: " + Utf8(tag) + "    Value: " + Utf8(value));
    if (tag.iCompare(L"RAUM_NUMMER") == 0) {
      room.Number = value;
    } else if (tag.iCompare(L"RAUM_BEZEICHNUNG") == 0) {
      room.Type = value;
      Debug("Room Type from Room Stamp: " + Utf8(value));
      if (room.LongName.isEmpty()) {
        // The type itself is the fallback long name; the first entry that knows the type replaces
        // it and also supplies the code.
        room.LongName = room.Type;
        for (const TypeCodeEntry& entry : state.RoomTypeCodes) {
          if (!entry.GetText(room.Type, room.LongName)) continue;
          entry.GetCode(room.Type, room.TypeCode);
          Debug("Room Type SysCode: " + std::to_string(room.TypeCode) +
                "   Room Type Long Name from Room Stamp: " + Utf8(room.LongName));
          break;
        }
      }
    } else if (tag.iCompare(L"RAUM_NUMMER_OE") == 0) {
      room.Department = value;
    }
  }
}

// The placeholder attribute repeats the room number; true when one had to be changed.
bool FixPlaceholder(OdDbBlockReference* stamp, const OdString& number) {
  // Compares without regard to case, so a placeholder "a12" for room "A12" counts as equal and is
  // not rewritten.
  bool changed = false;
  for (OdDbObjectIteratorPtr it = stamp->attributeIterator(); !it->done(); it->step()) {
    OdDbAttributePtr attribute = OdDbAttribute::cast(it->objectId().openObject(OdDb::kForWrite).get());
    if (attribute.isNull()) continue;
    Debug(Utf8(attribute->tag()) + ": " + Utf8(attribute->textString()));
    if (attribute->tag().iCompare(L"RAUM_NUMMER_PLATZHALTER") != 0 ||
        attribute->textString().iCompare(number) == 0)
      continue;
    attribute->setTextString(number);
    Debug(Utf8(attribute->tag()) + " ==> " + Utf8(number));
    changed = true;
  }
  return changed;
}

// The room's SysCode from the stamp's; true when it changed.
bool DecideSysCode(RoomPass& pass, const RoomValues& room, const OdString& stampSysCode) {
  // The stamp's code wins over the polyline's, and the polyline's over a newly numbered default.
  // The result is left in pass.SysCode, and the return value tells ProcessStamp whether the room
  // data must be written.
  DataMiningState& state = pass.State;
  // A code of "0" counts as no code at all.
  if (stampSysCode.isEmpty() || stampSysCode == L"0") {
    if (pass.SysCode.isEmpty()) {
      // Counts downwards, so each room without a code gets its own number: with the counter at -1
      // the room becomes "-1" and the next one "-2".
      pass.SysCode = DecimalText(state.DefaultSysCodeCounter--);
      Debug("\nSysCode not found for Room Number " + Utf8(room.Number) + ", Defaulting to " + Utf8(pass.SysCode));
      return true;
    }
    Debug("\nSysCode not found for Room Number " + Utf8(room.Number) + ", Keeping SysCode from Room Polygon " +
          Utf8(pass.SysCode));
    return false;
  }
  // Compares text, not numbers: a polyline holding "007" differs from a stamp code "7" and takes
  // over "7". A polyline without a code also differs and gets the stamp's.
  if (stampSysCode.iCompare(pass.SysCode) != 0) {
    Debug("\nSysCode from Room Stamp (" + Utf8(pass.SysCode) +
          ") does not match SysCode from Room Polyline\nUsing SysCode from Room Stamp : " + Utf8(stampSysCode));
    pass.SysCode = stampSysCode;
    return true;
  }
  Debug("\nSysCode for Room " + Utf8(room.Number) + " matches SysCode from Room Polyline : " + Utf8(stampSysCode));
  return false;
}

// The room's record in the facility data: the one under its SysCode, else the record it had
// (renamed to the SysCode), else a new one.
OdDbXrecordPtr RoomRecord(RoomPass& pass) {
  // The caller must have checked that the facility data dictionary exists. The returned record is
  // open for writing and already stored under the room's SysCode.
  OdDbDictionary* records = pass.State.FacilityDataDictionary.get();
  OdDbXrecordPtr record = OdDbXrecord::cast(records->getAt(pass.SysCode, OdDb::kForWrite).get());
  if (!record.isNull()) return record;
  if (!pass.RecordId.isNull()) {
    record = OdDbXrecord::cast(pass.RecordId.openObject(OdDb::kForWrite).get());
    const OdString oldName = records->nameAt(pass.RecordId);
    // Renaming keeps the record object and whatever refers to it. An empty old name means the
    // record is not in this dictionary; then, or when the renaming fails, a new record is made
    // below.
    if (!record.isNull() && !oldName.isEmpty() && records->setName(oldName, pass.SysCode)) return record;
  }
  Debug("Creating XRecord for SysCode: " + Utf8(pass.SysCode));
  record = OdDbXrecord::createObject();
  records->setAt(pass.SysCode, record.get());
  return record;
}

void WriteRoomData(RoomPass& pass, const RoomValues& room, int departmentCode) {
  OdDbEntityPtr polyline = OdDbEntity::cast(pass.PolylineId.openObject(OdDb::kForWrite).get());
  // Written before the checks below, so the polyline carries the SysCode even when the room record
  // cannot be written.
  if (!polyline.isNull()) polyline->setXData(FacilityRoomXData(pass.SysCode).get());
  if (pass.State.FacilityDataDictionary.isNull()) {
    PrintMessage("No facility space records, room record not written for SysCode", Utf8(pass.SysCode));
    return;
  }
  // The fixed item positions used below exist only in a record of at least this many items; a
  // shorter one is reported and left alone.
  if (pass.Working.isEmpty() || pass.Working.first().GetItemCount() < kRoomRecordItems) {
    PrintMessage("Room record has fewer items than a room needs, not written for SysCode", Utf8(pass.SysCode));
    return;
  }
  OdDbXrecordPtr record = RoomRecord(pass);
  OdArray<XDataUpdate> rows;
  // Only the first row goes into the room record; its remaining items keep the default or
  // previously stored values.
  rows.push_back(pass.Working.first());
  XDataItemArray& items = rows.first().Items;
  // The record holds the SysCode as an integer, while the polyline's data and the record's name in
  // the dictionary hold it as text.
  items[kSysCodeItem].IntValue = LeadingInteger(pass.SysCode);
  items[kRoomNumberItem].StringValue = room.Number;
  items[kLongNameItem].StringValue = room.LongName;
  items[kRoomTypeItem].IntValue = room.TypeCode;
  items[kDepartmentItem].IntValue = departmentCode;
  OdResBufPtr chain;
  BuildResBufChain(chain, rows);
  // Replaces the whole content of the record, which is why the chain is built from the complete
  // row and not just from the changed items.
  record->setFromRbChain(chain.get());
}

// The department and space-type records a room names, when the drawing lacks them.
void AddReferenceRecords(RoomPass& pass, const RoomValues& room, int departmentCode, const OdString& departmentText) {
  DataMiningState& state = pass.State;
  // The names are the codes in decimal, so a department that matched no entry is looked up, and
  // added if absent, as "0". The record's text joins both parts: department "A1" with the text
  // "Sales" gives "A1, Sales".
  if (!state.DepartmentNames.contains(DecimalText(departmentCode))) {
    if (state.DepartmentDictionary.isNull())
      PrintMessage("No facility department records, department not added", departmentCode);
    else
      CreateDictionaryXRecord(pass.Database, state.DepartmentDictionary.get(), departmentCode,
                              room.Department + L", " + departmentText);
  }
  if (!state.SpaceTypeNames.contains(DecimalText(room.TypeCode))) {
    if (state.SpaceTypeDictionary.isNull())
      PrintMessage("No facility space-type records, space type not added", room.TypeCode);
    else
      CreateDictionaryXRecord(pass.Database, state.SpaceTypeDictionary.get(), room.TypeCode, room.Type);
  }
}

// One stamp inside the room.
void ProcessStamp(RoomPass& pass, const BlockInstance& instance, RoomValues& room) {
  // Reads the stamp's values, corrects its placeholder, settles the SysCode and then writes the
  // room data if needed. Each early return leaves pass.SysCode as it was.
  DataMiningState& state = pass.State;
  const OdDbObjectId id = ObjectOfHandleText(pass.Database, instance.Handle);
  OdDbBlockReferencePtr stamp = OdDbBlockReference::cast(id.openObject(OdDb::kForWrite).get());
  if (stamp.isNull()) return;
  Debug("Found Room Stamp: " + instance.Handle);
  // Set before the attributes are checked, so a stamp without attributes or room number still
  // counts as found and still gives the position for a new fire stamp.
  room.Stamp = stamp;
  if (instance.Attributes.empty()) return;
  ReadStampAttributes(instance, room, state);
  Debug("Room Number from Room Stamp: " + Utf8(room.Number) + "    Room Type: " + Utf8(room.Type));
  if (room.Number.isEmpty()) {
    WriteStdoutLine("Room Stamp does not have a Room Number: " + pass.Handle);
    return;
  }
  bool changed = FixPlaceholder(stamp.get(), room.Number);

  OdString stampSysCode;
  // The first entry that matches the room number supplies the code; without a match the text stays
  // empty and DecideSysCode falls back.
  for (const CodeEntry& entry : state.RoomDataCodes) {
    int code = 0;
    if (!entry.MatchName(room.Number, code)) continue;
    stampSysCode = DecimalText(code);
    Debug("Found SysCode from Room Stamp: " + Utf8(stampSysCode));
    break;
  }
  // The call stands left of the "||" on purpose: with the operands swapped, a changed placeholder
  // would skip it and leave the SysCode undecided.
  changed = DecideSysCode(pass, room, stampSysCode) || changed;

  int departmentCode = 0;
  OdString departmentText;
  // The first entry with a code for the department is used; otherwise the code stays 0 and the
  // text empty.
  for (const TypeCodeEntry& entry : state.OECodes) {
    if (!entry.GetCode(room.Department, departmentCode)) continue;
    entry.GetText(room.Department, departmentText);
    break;
  }
  // Room data are written only after a changed placeholder or SysCode, whereas the reference
  // records below are checked for every numbered stamp.
  if (changed) WriteRoomData(pass, room, departmentCode);
  AddReferenceRecords(pass, room, departmentCode, departmentText);
}

OdString FireStampText(const DataMiningState& state, const OdString& roomType) {
  // The lookup is exact, including case; a type the map file does not list is shown unchanged.
  auto mapped = state.MapFileEntries.find(roomType);
  if (mapped != state.MapFileEntries.end()) return mapped->second;
  Debug("RoomType not found in QuorvaUseMap: " + Utf8(roomType));
  return roomType;
}

// The first dynamic fire stamp of model space, searched for once per run.
OdDbObjectId FindFireStampTemplate(RoomPass& pass) {
  // The flag drops only on a hit. Until then each call walks model space again; afterwards the id
  // held in the pass is the answer.
  if (!pass.State.FireStampSearchPending) return pass.FireStampTemplate;
  ForEachModelSpaceEntity(pass.Database, OdDb::kForRead, [&](OdDbEntity* entity) {
    // The walk has no early exit here, so the flag also makes the callback ignore all entities
    // after the first hit.
    if (!pass.State.FireStampSearchPending || !IsExactClass<OdDbBlockReference>(entity)) return;
    auto* reference = static_cast<OdDbBlockReference*>(entity);
    // A dynamic reference can point to an anonymous block, so the effective name is compared
    // instead of the name of the referenced block.
    if (EffectiveBlockName(pass.Database, reference).iCompare(kFireStampBlock) != 0) return;
    if (!OdDbDynBlockReference(reference).isDynamicBlock()) return;
    pass.FireStampTemplate = reference->objectId();
    pass.State.FireStampSearchPending = false;
  });
  return pass.FireStampTemplate;
}

// A new fire stamp copied from the template, with attributes of its own.
void CreateFireStamp(RoomPass& pass, const RoomValues& room, const OdGePoint3d& position) {
  OdDbBlockTablePtr blocks = pass.Database->getBlockTableId().safeOpenObject();
  // Without the block's definition in the drawing no fire stamp is made, and no message is given.
  if (!blocks->has(OdString(kFireStampBlock))) return;
  Debug("\nCreating Fire Stamp for Room Outline: " + pass.Handle);
  const OdDbObjectId templateId = FindFireStampTemplate(pass);
  if (templateId.isNull()) {
    PrintMessage("\nNo Dynamic Fire Stamp found, skipping processing Fire Stamps");
    return;
  }
  OdDbBlockReferencePtr source = templateId.safeOpenObject();
  OdDbBlockReferencePtr stamp = OdDbBlockReference::createObject();
  stamp->setDatabaseDefaults(pass.Database);
  stamp->setPropertiesFrom(source.get(), false);
  // Takes the very block record the template refers to, so the new stamp shows the same variant of
  // the dynamic block.
  stamp->setBlockTableRecord(source->blockTableRecord());
  stamp->setScaleFactors(source->scaleFactors());
  stamp->setRotation(source->rotation());
  stamp->setNormal(source->normal());
  stamp->setPosition(position);
  // The stamp joins model space before its attributes are appended, so they are added to a
  // reference that already belongs to the drawing.
  OpenModelSpaceBlock(pass.Database, OdDb::kForWrite)->appendOdDbEntity(stamp.get());
  // The offset between the two insertion points, applied to each attribute so that the copy keeps
  // the template's layout.
  const OdGeVector3d shift = position - source->position();
  for (OdDbObjectIteratorPtr it = source->attributeIterator(); !it->done(); it->step()) {
    OdDbAttributePtr original = OdDbAttribute::cast(it->objectId().openObject().get());
    if (original.isNull()) continue;
    OdDbAttributePtr attribute = OdDbAttribute::createObject();
    attribute->copyFrom(original.get());
    // An attribute placed by its alignment point moves with it.
    const bool aligned = original->alignmentPoint() != original->position();
    // Works from the original's offsets, so calling it twice for one attribute does not add up.
    // With the original at (0,0), its alignment point at (10,5) and a target of (100,0), the
    // alignment point lands at (110,5).
    auto place = [&](const OdGePoint3d& point) {
      if (aligned) attribute->setAlignmentPoint(point + (original->alignmentPoint() - original->position()));
      attribute->setPosition(point);
    };
    place(original->position() + shift);
    if (attribute->tag().iCompare(L"RAUM_NUMMER") == 0) {
      Debug("New Fire Stamp Room Number: " + Utf8(room.Number));
      attribute->setTextString(room.Number);
      // Overrides the shifted place: for a stamp at (200,300) the number goes to (200,355) and the
      // room type to (200,300).
      place(position + OdGeVector3d(0.0, 55.0, 0.0));
    } else if (attribute->tag().iCompare(L"RAUM_BEZEICHNUNG") == 0) {
      attribute->setTextString(FireStampText(pass.State, room.Type));
      Debug("New Fire Stamp Room Type: " + Utf8(attribute->textString()));
      place(position);
    }
    stamp->appendAttribute(attribute.get());
  }
}

void ProcessFireStamps(RoomPass& pass, RoomOutline& outline, const RoomValues& room) {
  DataMiningState& state = pass.State;
  VerboseMessage("Check Fire Stamps");
  bool found = false;
  for (const BlockInstance& instance : state.BlockInstances) {
    // Every fire stamp in or near the outline is updated, not just the first.
    if (!IsNamed(instance, kFireStampBlock) || !PointInOrNearPolygon(outline.Points, instance.Position)) continue;
    Debug("Found Fire Stamp for Room Outline: " + instance.Handle);
    OdDbBlockReferencePtr stamp =
        OdDbBlockReference::cast(ObjectOfHandleText(pass.Database, instance.Handle).openObject(OdDb::kForWrite).get());
    // Skipped before found is set, so a handle that no longer opens as a block reference does not
    // prevent a new stamp.
    if (stamp.isNull()) continue;
    found = true;
    for (OdDbObjectIteratorPtr it = stamp->attributeIterator(); !it->done(); it->step()) {
      OdDbAttributePtr attribute = OdDbAttribute::cast(it->objectId().openObject(OdDb::kForWrite).get());
      if (attribute.isNull()) continue;
      if (attribute->tag().iCompare(L"RAUM_BEZEICHNUNG") == 0)
        attribute->setTextString(FireStampText(state, room.Type));
      else if (attribute->tag().iCompare(L"RAUM_NUMMER") == 0)
        attribute->setTextString(room.Number);
      Debug("FIRE STAMP: " + Utf8(attribute->tag()) + ": " + Utf8(attribute->textString()));
    }
  }
  if (found) return;
  if (IsDebugLevel(0))
    PrintMessage("\nFire Stamp not found for Room Outline", pass.Handle);
  else
    VerboseMessage("\nFire Stamp not found for Room Outline", pass.Handle);
  // ProcessRoom calls this function only with a room stamp present, so the pointer is not null
  // here.
  CreateFireStamp(pass, room, room.Stamp->position());
}

void ProcessRoom(RoomPass& pass, RoomOutline& outline) {
  Debug("\nProcessing Room Outline: " + outline.Handle);
  RoomValues room;
  // Every stamp inside the room is processed; the last one's values stay.
  for (unsigned i = 0; i < pass.State.BlockInstances.size(); ++i) {
    // Stamps build on each other through pass.SysCode: if the first turns "5" into "7" and the
    // second has no code, the room keeps "7".
    const BlockInstance instance = pass.State.BlockInstances[i];
    if (IsNamed(instance, kRoomStampBlock) && PointInOrNearPolygon(outline.Points, instance.Position))
      ProcessStamp(pass, instance, room);
  }
  // Without a room stamp there is neither a number nor a position, so the fire stamps of this
  // outline are left untouched.
  if (room.Stamp.isNull()) {
    WriteStdoutLine("Error: No Room Stamp Found for Room Outline: " + pass.Handle);
    return;
  }
  ProcessFireStamps(pass, outline, room);
}

void ShowFireStampAttributes(OdDbDatabase* database, const DataMiningState& state) {
  VerboseMessage("Process Block Inserts");
  for (const BlockInstance& instance : state.BlockInstances) {
    if (!IsNamed(instance, kFireStampBlock)) continue;
    OdDbBlockReferencePtr reference =
        OdDbBlockReference::cast(ObjectOfHandleText(database, instance.Handle).openObject().get());
    if (reference.isNull()) continue;
    // Opened for reading only: this step prints the attributes and changes nothing in the drawing.
    for (OdDbObjectIteratorPtr it = reference->attributeIterator(); !it->done(); it->step()) {
      OdDbAttributePtr attribute = OdDbAttribute::cast(it->objectId().openObject().get());
      if (!attribute.isNull()) Debug("   " + Utf8(attribute->tag()) + ": " + Utf8(attribute->textString()));
    }
  }
}

}  // namespace

OdResBufPtr FacilityRoomXData(const OdString& sysCode) {
  // Extended data must begin with the 1001 item naming the application; the SysCode follows as a
  // 1000 string.
  OdResBufPtr head = OdResBuf::newRb(1001, OdString(kFacilityApplication));
  head->setNext(OdResBuf::newRb(1000, sysCode).get());
  return head;
}

void CalculateDX4Polylines(OdDbDatabase* database, DataMiningState& state, bool readXData) {
  VerboseMessage("Calculate DX4 Polylines");
  Debug("CalculateDX4Polylines");
  // Outlines already collected end the call, even one that now asks for the room data; the list
  // must be empty for the rooms to be processed.
  if (!state.RoomOutlines.isEmpty()) return;
  VerboseMessage("Check all the rooms");
  // Without room layers the block references are not collected either.
  if (state.RoomLayerList.isEmpty()) return;

  // Block references are gathered in a walk of their own, because a room needs all stamps known,
  // including those that come after its polyline in model space.
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    if (!IsExactClass<OdDbBlockReference>(entity) || state.BlockNameList.isEmpty()) return;
    VerboseMessage("Process DU Block Refs");
    ProcessDUBlockRefs(database, static_cast<OdDbBlockReference*>(entity), state, state.BlockNameList);
  });
  if (IsDebugLevel(0)) ShowFireStampAttributes(database, state);

  VerboseMessage("Check all Room Polygons");
  // Lives outside the callback, so a template found for one room serves the later ones.
  OdDbObjectId fireStampTemplate;
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    // Fire stamps created during this walk are block references, so this test passes over them
    // should the walk reach them.
    if (!IsExactClass<OdDbPolyline>(entity) || !IsInList(state.RoomLayerList, entity->layer())) return;
    RoomPass pass{database, state, entity->objectId(), EntityHandle(entity), OdString(), {}, {}, fireStampTemplate};
    if (!state.BlockNameList.isEmpty()) ProcessDUPolylines(static_cast<OdDbPolyline*>(entity), state);
    // Without the room data the polyline is only collected and the drawing stays unchanged.
    if (!readXData) return;
    pass.Working = state.XDataDefaults;
    // Without defaults one blank row is added, so the list is not empty when the room's record is
    // read.
    if (pass.Working.isEmpty()) pass.Working.push_back(XDataUpdate());
    if (OdResBufPtr data = entity->xData(OdString(kFacilityApplication)); !data.isNull()) {
      XDataRecord items;
      // OutputXData needs a stream for its text; only the items it collects are used here.
      std::ostringstream discarded;
      bool first = true;
      OutputXData(&discarded, data.get(), first, items);
      for (const XDataItem& item : items.Items) {
        if (item.Code != 1000) continue;
        // Each 1000 item overwrites the one before, so the last string becomes the SysCode.
        pass.SysCode = item.StringValue;
        ReadXRecordItems(database, pass.SysCode, pass.RecordId, pass.Working, state);
      }
    }
    Debug("\n" + std::string(70, '-') + "\n   SysCode: " + Utf8(pass.SysCode));
    if (!state.RoomOutlines.isEmpty()) {
      VerboseMessage("No SysCode, so get the Room Stamp and set the SysCode");
      for (unsigned i = 0; i < state.RoomOutlines.size(); ++i) {
        RoomOutline outline = state.RoomOutlines[i];
        // The list also holds the outlines of earlier polylines; the handle picks this polyline's
        // own, ignoring case because handles are hexadecimal text.
        if (EqualsNoCase(outline.Handle, pass.Handle)) ProcessRoom(pass, outline);
      }
    }
    // Hands a found template on to the next room. Without this line that room would see the search
    // as finished but hold a null id, and would get no fire stamp.
    fireStampTemplate = pass.FireStampTemplate;
  });
}
