// The DX3 mode: the facility fields of every room and the values of the stamped blocks,
// compared with an earlier drawing, printed on standard output and handed to the reports.
#include <sstream>

#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/MiningDrawing.h"
#include "datamining/XRecordRoutines.h"
#include "datamining/facility/FacilityDX3.h"
#include "datamining/facility/FacilityModes.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbPolyline.h"
#include "log/Messages.h"

namespace {

const OdString kStampApplication(L"QUORVA_INVELE");

std::string Utf8(const OdString& text) { return OdStringToUtf8(text); }

// Blanks that fill a text of the length to the width (none when it is wider).
std::string Fill(int width, int length) { return std::string(width > length ? width - length : 0, ' '); }

// Keeps the list free of duplicates: a changed room is added by CompareRoom and offered again at
// the end of ReadRoom.
void AddRoom(DX3Run& run, const OdString& handle) {
  if (!run.RoomList.contains(handle)) run.RoomList.push_back(handle);
}

// The second 1000 item of the block's stamp data; false when it has none.
bool StampValue(const OdDbEntity* block, OdString& value) {
  OdResBufPtr data = block->xData(kStampApplication);
  if (data.isNull()) return false;
  XDataRecord items;
  std::ostringstream discarded;
  bool first = true;
  OutputXData(&discarded, data.get(), first, items);
  // Only the gathered items matter here, the JSON text is dropped. With 1000 items "A" and "B" the
  // value is "B"; a single 1000 item counts as no stamp.
  return GetXDataItem(items, 1000, value, 2);
}

void ReadStampedBlock(DX3Run& run, const OdDbEntity* block) {
  OdString value;
  if (!StampValue(block, value) || !run.CompareAvailable) return;
  OdString compareValue;
  // The compare drawing is searched for the same handle, and false keeps the lookup from creating
  // one. When nothing fitting is found, compareValue stays empty and the block is still recorded.
  const OdDbObjectId other = run.Compare->getOdDbObjectId(block->getDbHandle(), false);
  OdDbObjectPtr object = other.isValid() ? other.openObject() : OdDbObjectPtr();
  if (IsExactClass<OdDbBlockReference>(object.get())) StampValue(OdDbEntity::cast(object.get()).get(), compareValue);
  run.BlockChanges.Set(block->getDbHandle(), value, compareValue);
}

// The floor of a room-area polyline: the 1000 item after the marker "FLOOR".
void ReadFloor(DX3Run& run, const OdDbEntity* polyline, const OdString& handle) {
  if (polyline->layer().iCompare(L"RAU-BGF") != 0) return;
  OdResBufPtr data = polyline->xData();
  if (data.isNull()) return;
  XDataRecord items;
  std::ostringstream discarded;
  bool first = true;
  OutputXData(&discarded, data.get(), first, items);
  // The marker arms the loop for the next 1000 item; items of other codes in between do not disarm
  // it. For 1000 "FLOOR", 1070 2, 1000 "E02" the floor is "E02". A later polyline with a marker
  // replaces the floor of an earlier one.
  bool armed = false;
  for (const XDataItem& item : items.Items) {
    if (item.Code != 1000) continue;
    if (armed) {
      run.FloorCode = item.StringValue;
      run.FloorPolylineHandle = handle;
      return;
    }
    armed = item.StringValue.iCompare(L"FLOOR") == 0;
  }
}

// An integer field's value: the number its text starts with, else its integer.
int FieldInteger(const XDataItem& item) {
  return item.StringValue.isEmpty() ? item.IntValue : LeadingInteger(item.StringValue);
}

// A text field's value: its text, the number for a real.
OdString FieldText(const XDataItem& item) {
  return item.Code == 1040 ? Utf8ToOdString(RealValueText(item.RealValue)) : item.StringValue;
}

OdString Trimmed(OdString text) {
  text.trimLeft();
  text.trimRight();
  return text;
}

struct RoomLine {
  std::string Identification;  // "<number>,<designation>" filled to 40
};

// Writes one row of the field table: a null now means an unchanged field with a single value.
// Widths are taken from the OdString length, not the UTF-8 bytes: "Zugehörigkeit" has 13
// characters in 14 bytes and gets 7 blanks to reach 20.
void AppendChangeLine(DX3Run& run, const RoomLine& room, int position, const std::string& old,
                      const std::string* now) {
  const std::string label = RoomFieldLabel(position);
  std::ostringstream& out = run.FieldChangeText;
  out << "R\xC3\xA4ume                       " << room.Identification << label
      << Fill(20, static_cast<int>(OdString(Utf8ToOdString(label)).getLength()));
  if (now)
    out << old << Fill(27, static_cast<int>(Utf8ToOdString(old).getLength())) << *now << "\n";
  else
    out << old << "\n";
}

// Works in two passes. The first normalises the items, registers their values in the definitions
// and finds the number and designation; the second compares and prints. They cannot be merged,
// because the row for position 0 already needs the designation from position 9.
void CompareRoom(DX3Run& run, DataMiningState& state, const OdString& handle, XDataRecord& room,
                 const XDataRecord& compare, bool createDefinitions) {
  OdArray<XDataRecord>& definitions = state.XDataRecords;
  OdString number, designation;
  for (int i = 0; i < room.GetItemCount(); ++i) {
    XDataItem& item = room.Items[i];
    // Done only when the list was empty before this room, so definition i belongs to item i. The
    // codes of this room then decide how the fields of later rooms are read.
    if (createDefinitions) definitions.push_back(XDataRecord(item.Code, OdString()));
    // An integer field may arrive as text: "17 abc" becomes 17 and the text is cleared, so
    // FieldInteger uses the number. The compare record is not changed; FieldInteger reads its text
    // directly.
    if ((item.Code == 1070 || item.Code == 1071) && !item.StringValue.isEmpty()) {
      item.IntValue = LeadingInteger(item.StringValue);
      item.StringValue = OdString();
    }
    if (i < static_cast<int>(definitions.size())) {
      XDataRecord& definition = definitions[i];
      if (item.Code == 1000) definition.AddStringItem(item.Name, item.StringValue);
      if (item.Code == 1070 || item.Code == 1071) definition.AddIntItem(item.Name, item.IntValue);
    }
    // Positions 3 and 9 match the labels in RoomFieldLabel. "101" and "Office" give "101,Office",
    // 10 characters, followed by 30 blanks.
    if (i == 3) number = item.StringValue;
    if (i == 9) designation = item.StringValue;
  }
  const OdString identification = number + L"," + designation;
  RoomLine line{Utf8(identification) + Fill(40, static_cast<int>(identification.getLength()))};

  for (int i = 0; i < room.GetItemCount(); ++i) {
    const XDataItem& item = room.Items[i];
    const XDataRecord* definition = i < static_cast<int>(definitions.size()) ? &definitions[i] : nullptr;
    // A compare record shorter than the room's has no value for the field.
    XDataItem missing(OdString{});
    const XDataItem& other = i < compare.GetItemCount() ? compare.Items[i] : missing;
    std::string out;
    // Reals take this branch even without a definition and are compared as text, so 12.50001 and
    // 12.50002 both read "12.5" and count as equal.
    if ((definition && definition->Code == 1000) || item.Code == 1040) {
      const OdString value = FieldText(item);
      OdString name;
      if (definition) definition->FindNameByValue(value, name);
      name = Trimmed(name);
      out = name.isEmpty() ? "Undefined: " + Utf8(value) : Utf8(name) + ": " + Utf8(value);
      if (run.CompareAvailable) {
        const OdString otherValue = FieldText(other);
        if (value.iCompare(otherValue) == 0) {
          AppendChangeLine(run, line, i, Utf8(value), nullptr);
        } else {
          run.FieldChanged = true;
          AddRoom(run, handle);
          OdString otherName;
          if (definition) definition->FindNameByValue(otherValue, otherName);
          otherName = Trimmed(otherName);
          out += otherName.isEmpty() ? "    Changed To: Undefined: " + Utf8(otherValue)
                                     : "    Changed To: " + Utf8(otherName) + ": " + Utf8(otherValue);
          const std::string now = Utf8(value);
          // A changed designation gets no row in the table, but it has already set FieldChanged
          // and listed the room.
          if (i != 9) AppendChangeLine(run, line, i, Utf8(otherValue), &now);
        }
      }
      WriteStdoutLine(out);
    } else if (definition && (definition->Code == 1070 || definition->Code == 1071)) {
      const int value = FieldInteger(item);
      OdString name;
      definition->FindNameByInt(value, name);
      name = Trimmed(name);
      out = (name.isEmpty() ? std::string("Undefined") : Utf8(name)) + ": " + std::to_string(value);
      // The table shows the name alone, or the number when no name is known; standard output shows
      // both.
      const std::string valueText = name.isEmpty() ? std::to_string(value) : Utf8(name);
      if (run.CompareAvailable) {
        const int otherValue = FieldInteger(other);
        if (otherValue == value) {
          AppendChangeLine(run, line, i, valueText, nullptr);
        } else {
          run.FieldChanged = true;
          AddRoom(run, handle);
          OdString otherName;
          definition->FindNameByInt(otherValue, otherName);
          otherName = Trimmed(otherName);
          out += "    Changed To: " + (otherName.isEmpty() ? std::string("Undefined") : Utf8(otherName)) + ": " +
                 std::to_string(otherValue);
          const std::string otherText = otherName.isEmpty() ? std::to_string(otherValue) : Utf8(otherName);
          if (i != 9) AppendChangeLine(run, line, i, otherText, &valueText);
        }
      }
      WriteStdoutLine(out);
    }
    // The position follows each field, including one that neither branch printed.
    WriteStdoutLine(std::to_string(i));
  }
  run.FieldChangeText << "\n";
}

// Follows the room's extension dictionary to its first 1005 item, whose handle text leads to the
// data object. The same text is resolved in the compare drawing, so rooms match only where both
// drawings share handles.
void ReadRoom(DX3Run& run, DataMiningState& state, const OdDbEntity* polyline) {
  const OdString handle = polyline->getDbHandle().ascii();
  ReadFloor(run, polyline, handle);
  const OdDbObjectId dictionary = polyline->extensionDictionary();
  if (dictionary.isNull()) return;
  const bool createDefinitions = state.XDataRecords.isEmpty();
  OdString link;
  if (!GetDictionaryItem(dictionary, OdString(L"ACAD_XDICTIONARY"), 1005, link, 1)) return;
  const OdDbObjectId data = ObjectOfHandleText(run.Input, link);
  if (!data.isNull()) {
    XDataRecord compare;
    bool first = false;
    if (run.CompareAvailable) {
      const OdDbObjectId other = ObjectOfHandleText(run.Compare, link);
      if (!other.isNull()) DumpObject(nullptr, other, first, compare);
    }
    // With 30 definitions and 28 compare items the comparison is switched off. The flag belongs to
    // the run, so rooms and stamped blocks visited later are not compared either.
    if (state.XDataRecords.size() > static_cast<unsigned>(compare.GetItemCount())) run.CompareAvailable = false;
    XDataRecord room;
    first = false;
    DumpObject(nullptr, data, first, room);
    // A room without items is not passed on, so an empty definition list stays empty for the next
    // room to fill.
    if (!room.Items.isEmpty()) CompareRoom(run, state, handle, room, compare, createDefinitions);
  }
  // Reached even when the link names no object; rooms without a dictionary or link have returned
  // earlier.
  AddRoom(run, handle);
}

}  // namespace

// ---- Stamped-block list ---------------------------------------------------------------------------

bool XDataChangeList::Find(const OdDbHandle& handle) const {
  for (const XDataChange& change : m_entries)
    if (change.Handle == handle) return true;
  return false;
}

bool XDataChangeList::Get(int index, XDataChange& change) const {
  if (index < 0 || index >= GetCount()) return false;
  change = m_entries[index];
  return true;
}

void XDataChangeList::Set(const OdDbHandle& handle, const OdString& value, const OdString& compareValue) {
  for (XDataChange& change : m_entries)
    if (change.Handle == handle) {
      // The entry keeps its place, so indexes handed to Get and IsUnchanged stay valid.
      change.Value = value;
      change.CompareValue = compareValue;
      return;
    }
  m_entries.push_back(XDataChange{handle, value, compareValue});
}

bool XDataChangeList::IsUnchanged(int index) const {
  if (index < 0 || index >= GetCount()) return false;
  return m_entries[index].Value.iCompare(m_entries[index].CompareValue) == 0;
}

std::string RoomFieldLabel(int position) {
  switch (position) {
    case 1: return "Raum Syscode";
    case 3: return "RAUM_NUMMER";
    case 9: return "Bezeichnung";
    case 13: return "Bodenbelag";
    case 15: return "Zugeh\xC3\xB6rigkeit";
    case 17: return "Tarif";
    case 19: return "Raumwidmung";
    case 23: return "CostCenter";
    case 25: return "OE Verrechnung";
    // Positions count from 0 but the text counts from 1: position 4 gives "Undefined (5)".
    default: return "Undefined (" + std::to_string(position + 1) + ")";
  }
}

int RunFacilityDX3(const FacilityRunInput& input, DataMiningState& state, DataMiningOptions& options) {
  TraceScope trace("ProcessDX3");
  const ModeNames& names = input.Names;
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  OdDbDatabasePtr compare;
  // In this mode Output names the drawing to compare with, which is read and not written. Empty
  // means no comparison; a name that cannot be read ends the run.
  if (!names.Output.isEmpty()) {
    compare = ReadMiningDrawing(names.Output);
    if (compare.isNull()) {
      PrintMessage("Unable to read Compare file", DecodeToUtf8(names.Output));
      return kUnreadableDrawing;
    }
  }
  StateKitObjectsGuard release(state);
  // Holds plain pointers to both drawings, so the smart pointers above must outlive it.
  DX3Run run;
  run.Input = database.get();
  run.Compare = compare.get();
  run.InputName = names.Input;
  run.CompareAvailable = !compare.isNull();

  if (names.Value.isEmpty()) {
    ProcessDMParameters(database.get(), state, options, names.RoomLayers, names.TextLayers, names.HatchLayers);
  } else {
    DataSectionChoice sections;
    sections.XData = true;
    sections.SkipColourTable = true;
    ProcessDMParameters(database.get(), state, options, names.Value, sections);
  }
  CheckSpecialLayerExistance(database.get(), state);

  OdDbBlockTableRecordPtr modelSpace = OpenModelSpaceBlock(database.get(), OdDb::kForRead);
  CountEntities(modelSpace.get(), OdString(), run.LayerNames, run.LayerCounts);
  ForEachModelSpaceEntity(database.get(), OdDb::kForRead, [&](OdDbEntity* entity) {
    if (IsExactClass<OdDbBlockReference>(entity))
      ReadStampedBlock(run, entity);
    else if (IsExactClass<OdDbPolyline>(entity))
      ReadRoom(run, state, entity);
  });

  // FieldChanged covers room fields only; differing stamped blocks do not suppress this message.
  if (!run.FieldChanged) PrintMessage("No Changes Found", DecodeToUtf8(names.Input));
  bool written = WriteDX3Report(run);
  if (!state.XDataRecords.isEmpty())
    written = WriteDX3XDataFile(run, state) && written;
  else
    PrintMessage("No XData found", DecodeToUtf8(names.Input));
  return written ? 0 : kReportNotWritten;
}
