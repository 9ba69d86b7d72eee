// The readers of the data sections of a data-mining parameter document.
#include "datamining/DataSections.h"

#include <algorithm>
#include <sstream>

#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/NumberText.h"
#include "log/Messages.h"

namespace {

using Member = rapidjson::Value::ConstMemberIterator::value_type;

// Nested "Location" / "Attributes" objects of a "Blocks" entry are read to this depth.
constexpr int kDeepestBlockObject = 32;

// The stored length is used rather than the terminating zero, so a key with an embedded zero
// character keeps its full text.
std::string NameOf(const Member& member) {
  return std::string(member.name.GetString(), member.name.GetStringLength());
}

// The value must already be known to be a string, because RapidJSON asserts on GetString for other
// types. The callers test IsString first.
std::string StringOf(const rapidjson::Value& value) {
  return std::string(value.GetString(), value.GetStringLength());
}

// Compares the whole key without regard to case, so "RoomID" and "roomid" match but "Room_ID" is a
// different key.
bool Is(const Member& member, const char* key) { return EqualsNoCase(NameOf(member), std::string(key)); }

// The record objects of a list section: the elements of the array, or of every array-valued
// member of the object.
template <class Read>
void ForEachRecord(const rapidjson::Value& section, const char* sectionName, Read read) {
  // An entry that is no object is reported and passed over, and the loop goes on, so one bad entry
  // does not cost the rest of the section.
  auto readArray = [&](const rapidjson::Value& array) {
    for (const rapidjson::Value& element : array.GetArray()) {
      if (element.IsObject())
        read(element);
      else
        PrintMessage((std::string("An entry of \"") + sectionName + "\" is not an object and was skipped").c_str());
    }
  };
  if (section.IsArray()) {
    readArray(section);
  } else if (section.IsObject()) {
    // The member names serve only as group labels and are not passed on. {"A": [{}, {}], "B":
    // [{}], "Note": "x"} gives three records in document order, and "Note" is skipped without a
    // message.
    for (const Member& member : section.GetObject())
      if (member.value.IsArray()) readArray(member.value);
  }
}

// The triples of a code table: the arrays of the section's array, or of the arrays held by the
// members of the section's object.
template <class Read>
void ForEachTriple(const rapidjson::Value& section, Read read) {
  // The size test here lets the callbacks index elements 0 to 2 without a check of their own. The
  // element types are still theirs to test. Rows of another length are dropped silently.
  auto readArray = [&](const rapidjson::Value& array) {
    for (const rapidjson::Value& element : array.GetArray())
      if (element.IsArray() && element.Size() == 3) read(element);
  };
  if (section.IsArray()) {
    readArray(section);
  } else if (section.IsObject()) {
    for (const Member& member : section.GetObject())
      if (member.value.IsArray()) readArray(member.value);
  }
}

// The rows of a row section: one object, or the objects of an array.
template <class Read>
void ForEachRow(const rapidjson::Value& section, Read read) {
  // Unlike in ForEachRecord, an object is itself the row here and not a holder of arrays, so its
  // members go to the row reader directly.
  if (section.IsObject()) {
    read(section);
  } else if (section.IsArray()) {
    for (const rapidjson::Value& element : section.GetArray())
      if (element.IsObject()) read(element);
  }
}

// A number given as text; reported and false when the text is no whole number.
bool NumberFromText(const std::string& key, const std::string& text, int& value) {
  // Callers take the result as "this member was recognised", so a text such as "12a" is reported
  // and does not by itself bring a record into its list.
  if (ParseWholeInt(text, value)) return true;
  PrintMessage(("Not a number: \"" + key + "\"").c_str(), text);
  return false;
}

// ---- "Areas" -------------------------------------------------------------------------------------

struct PendingHatch {
  // An empty layer means that none has been read since the last completed pair.
  std::string Layer;
  // Zero means that no code has been read yet, so zero cannot be stored as a colour code.
  int Code = 0;
};

// A colour code given as text: "delete" or "erase" is -1, else the number.
bool ColorCodeFromText(const std::string& text, int& code) {
  // The two words are tested before the number, as NumberFromText would report them as an error.
  // The resulting -1 differs from the "nothing read" zero and is therefore stored like an ordinary
  // code.
  if (EqualsNoCase(text, std::string("delete")) || EqualsNoCase(text, std::string("erase"))) {
    code = -1;
    return true;
  }
  return NumberFromText("COLORCODE", text, code);
}

// Reads one member of an area and keeps a half-read layer and code pair in the caller's pending
// value. The call that brings the second half stores the pair, so "LAYER" and "COLORCODE" may come
// in either order.
bool ReadAreaHatch(const Member& member, AreaRecord& area, PendingHatch& pending, const OdStringArray& hatchLayers) {
  bool recognised = false;
  const rapidjson::Value& value = member.value;
  if (value.IsString()) {
    const std::string text = StringOf(value);
    if (Is(member, "RoomId")) {
      area.RoomId = text;
      recognised = true;
    } else if (Is(member, "Handle")) {
      area.Handle = text;
      recognised = true;
    } else if (Is(member, "LAYER")) {
      pending.Layer = text;
      recognised = true;
    } else if (Is(member, "COLORCODE")) {
      recognised = ColorCodeFromText(text, pending.Code);
    }
  } else if (value.IsArray()) {
    // ReadArea hands arrays to this function only from inside an "Areas" entry. Elements overwrite
    // the pending code one after the other, so the last readable one is the one paired with the
    // layer.
    for (const rapidjson::Value& element : value.GetArray()) {
      if (element.IsString()) {
        if (ColorCodeFromText(StringOf(element), pending.Code)) recognised = true;
      } else if (element.IsInt()) {
        pending.Code = element.GetInt();
        recognised = true;
      }
    }
  } else if (value.IsInt()) {
    if (Is(member, "COLORCODE")) pending.Code = value.GetInt();
    recognised = true;
  }

  // The pair is still incomplete, so there is nothing to store yet. Room ids and handles normally
  // leave here too.
  if (pending.Layer.empty() || pending.Code == 0) return recognised;
  // Codes are filed by the layer's position in this list, so the list must be filled before the
  // areas are read.
  if (hatchLayers.isEmpty()) {
    PrintMessage("Hatch Layers must be defined before individual hatches");
    return false;
  }
  int position = -1;
  if (!FindInList(hatchLayers, Utf8ToOdString(pending.Layer), position)) {
    PrintMessage("Hatch Layer Not Found", pending.Layer);
    return false;
  }
  // The position is a valid index because ReadArea sized ColorCodes to the hatch layer list. With
  // layers A and B, the pair B and 5 puts 5 into ColorCodes[1]. A caller that passes a presized
  // record must keep to the same size.
  std::vector<int>& codes = area.ColorCodes[static_cast<size_t>(position)];
  bool added = false;
  // A code repeated for the same layer is kept once, in the place where it first appeared.
  if (std::find(codes.begin(), codes.end(), pending.Code) == codes.end()) {
    codes.push_back(pending.Code);
    added = true;
  }
  // The pair is used up. A further code needs its own "LAYER" member, since the layer does not
  // carry over to it.
  pending = PendingHatch();
  return added || recognised;
}

// The three content keys fill the same string, so the last one in the object wins.
bool ReadAreaText(const Member& member, std::string& content, std::string& layer) {
  if (!member.value.IsString()) return false;
  if (Is(member, "Content") || Is(member, "Contents") || Is(member, "Value")) {
    content = StringOf(member.value);
    return true;
  }
  if (Is(member, "LAYER")) {
    layer = StringOf(member.value);
    return true;
  }
  return false;
}

bool ReadTextObject(const rapidjson::Value& object, AreaRecord& area) {
  bool recognised = false;
  std::string content, layer;
  // The read stands on the left of the "or" on purpose. With the operands swapped,
  // short-circuiting would skip the remaining members once one had been recognised. The other
  // member loops here use the same order.
  for (const Member& member : object.GetObject()) recognised = ReadAreaText(member, content, layer) || recognised;
  // A text needs both its content and its layer. With one of them missing no text is added, but
  // the member that was read still counts towards keeping the area record.
  if (!content.empty() && !layer.empty()) {
    TextItem text;
    text.SetLayer(Utf8ToOdString(layer));
    text.SetText(Utf8ToOdString(content));
    area.AddText(text);
  }
  return recognised;
}

// ---- "XData" -------------------------------------------------------------------------------------

bool ReadXDataValue(const Member& member, XDataItem& item) {
  // Reads one member of a value object. The value keeps its JSON type: "12" in quotes stays a
  // string and 12 becomes an integer, unlike "Code" in ReadXDataRecord, which also accepts a
  // number as text.
  if (Is(member, "Name") && member.value.IsString()) {
    item.Name = Utf8ToOdString(StringOf(member.value));
    return true;
  }
  if (Is(member, "Value")) {
    if (member.value.IsString()) {
      item.StringValue = Utf8ToOdString(StringOf(member.value));
      // A string value sets the integer to -1, replacing an integer that an earlier "Value" member
      // of the same object may have left.
      item.IntValue = -1;
      return true;
    }
    if (member.value.IsInt()) {
      item.IntValue = member.value.GetInt();
      item.StringValue.empty();
      return true;
    }
  }
  return false;
}

bool ReadXDataRecord(const Member& member, XDataRecord& record) {
  if (Is(member, "Code")) {
    if (member.value.IsInt()) {
      record.Code = member.value.GetInt();
      return true;
    }
    if (member.value.IsString()) return NumberFromText("Code", StringOf(member.value), record.Code);
    return false;
  }
  if (Is(member, "Name") && member.value.IsString()) {
    record.Name = Utf8ToOdString(StringOf(member.value));
    return true;
  }
  return false;
}

bool ReadXDataValues(const rapidjson::Value& object, XDataRecord& record) {
  bool recognised = false;
  // One value object makes one item. The item is added even when none of its members was
  // recognised, so {} adds an item with its initial values.
  auto readValue = [&](const rapidjson::Value& valueObject) {
    XDataItem item;
    for (const Member& member : valueObject.GetObject()) recognised = ReadXDataValue(member, item) || recognised;
    record.AddItem(item);
  };
  for (const Member& member : object.GetObject()) {
    if (Is(member, "Values") && member.value.IsArray()) {
      for (const rapidjson::Value& element : member.value.GetArray())
        if (element.IsObject()) readValue(element);
    } else if (Is(member, "Values") && member.value.IsObject()) {
      readValue(member.value);
    } else if (member.value.IsArray() || member.value.IsObject()) {
      // Containers under other keys are skipped without a message. This test must follow the two
      // "Values" branches, or it would swallow them as well.
      continue;
    } else {
      recognised = ReadXDataRecord(member, record) || recognised;
    }
  }
  return recognised;
}

// ---- Update rows ---------------------------------------------------------------------------------

bool MapXDataNameToIndex(const rapidjson::Value& triple, CodeEntry& entry, const std::map<OdString, int>& nameIndex) {
  // Reads a [code, value, name or index] triple. With "AREA" mapped to 4, [1000, "12.5", "AREA"]
  // gives Code 1000, Name "12.5" and Index 4. The value text is held in the entry's Name.
  if (!triple.IsArray() || triple.Size() != 3) return false;
  // A first or second element of another type leaves its field at the initial value and does not
  // reject the triple. Only the third element decides that.
  if (triple[0].IsInt()) entry.Code = triple[0].GetInt();
  if (triple[1].IsString()) entry.Name = Utf8ToOdString(StringOf(triple[1]));
  const rapidjson::Value& third = triple[2];
  if (third.IsInt()) {
    entry.Index = third.GetInt();
  } else if (third.IsString()) {
    const OdString name = Utf8ToOdString(StringOf(third));
    auto found = nameIndex.find(name);
    if (found != nameIndex.end()) {
      entry.Index = found->second;
    } else {
      PrintMessage("Unable to map XData Name to index", StringOf(third));
      // An unknown name is reported, but the triple still counts as read, so its entry reaches the
      // row with index -1.
      entry.Index = -1;
    }
  } else {
    return false;
  }
  return true;
}

bool ReadCodeEntryMember(const Member& member, CodeEntry& entry) {
  const bool code = Is(member, "Code"), index = Is(member, "Index");
  if (code || index) {
    // Both keys share the code below through this reference, so an integer or a number given as
    // text is treated alike for "Code" and "Index".
    int& target = code ? entry.Code : entry.Index;
    if (member.value.IsInt()) {
      target = member.value.GetInt();
      return true;
    }
    if (member.value.IsString()) return NumberFromText(NameOf(member), StringOf(member.value), target);
    return false;
  }
  if (Is(member, "Name") && member.value.IsString()) {
    entry.Name = Utf8ToOdString(StringOf(member.value));
    return true;
  }
  return false;
}

bool ReadXDataUpdateRow(const rapidjson::Value& object, XDataUpdate& row, const std::map<OdString, int>& nameIndex) {
  bool recognised = false;
  // The object form of a value. Its members are "Code", "Index" and "Name", and its index must be
  // numeric, because the name map is consulted for triples only.
  auto readValueObject = [&](const rapidjson::Value& valueObject) {
    CodeEntry entry;
    for (const Member& member : valueObject.GetObject())
      recognised = ReadCodeEntryMember(member, entry) || recognised;
    row.AddCodeItem(entry);
  };
  for (const Member& member : object.GetObject()) {
    const rapidjson::Value& value = member.value;
    if (value.IsString() && (Is(member, "RoomId") || Is(member, "RaumNummer"))) {
      // The two keys fill the same field, so the later one in the row wins.
      row.RoomNumber = Utf8ToOdString(StringOf(value));
      recognised = true;
    } else if (value.IsString() && Is(member, "Handle")) {
      // Text that is no hexadecimal number gives the null handle, and the row still counts as
      // recognised.
      row.Handle = ParseHandleText(StringOf(value));
      recognised = true;
    } else if (Is(member, "SysCode") && value.IsString()) {
      if (NumberFromText("SysCode", StringOf(value), row.SysCode)) recognised = true;
    } else if (Is(member, "SysCode") && value.IsInt()) {
      row.SysCode = value.GetInt();
      recognised = true;
    } else if (Is(member, "Values") && value.IsArray()) {
      for (const rapidjson::Value& element : value.GetArray()) {
        if (element.IsArray()) {
          CodeEntry entry;
          const bool mapped = MapXDataNameToIndex(element, entry, nameIndex);
          // Member order matters here. Until something in the row has been recognised, an
          // unreadable triple adds nothing. After that it adds an entry holding whatever could be
          // read from it.
          if (mapped || recognised) row.AddCodeItem(entry);
          recognised = mapped || recognised;
        } else if (element.IsObject()) {
          readValueObject(element);
        }
      }
    } else if (Is(member, "Values") && value.IsObject()) {
      readValueObject(value);
    }
  }
  return recognised;
}

// [name, value]; true when the value is a string.
bool ReadStringPair(const rapidjson::Value& array, DX4UpdateValue& pair) {
  // The pair is emptied first, so a rejected array leaves no text from an earlier one. A name that
  // is not a string stays empty while the value is still taken.
  pair = DX4UpdateValue();
  if (array.Size() != 2) return false;
  if (array[0].IsString()) pair.Name = StringOf(array[0]);
  if (!array[1].IsString()) return false;
  pair.Value = StringOf(array[1]);
  return true;
}

bool ReadDX4UpdateRow(const rapidjson::Value& object, DX4Update& row) {
  bool recognised = false;
  for (const Member& member : object.GetObject()) {
    const rapidjson::Value& value = member.value;
    if (value.IsString() && Is(member, "Polyline_Handle")) {
      // The handles of these rows are kept as text and are not parsed here, in contrast to the
      // handle of an XData update row.
      row.PolylineHandle = StringOf(value);
      recognised = true;
    } else if (value.IsString() && Is(member, "Block_Handle")) {
      row.BlockHandle = StringOf(value);
      recognised = true;
    } else if (value.IsInt() && Is(member, "SysCode")) {
      row.SysCode = value.GetInt();
      recognised = true;
    } else if (value.IsArray() && Is(member, "Values")) {
      for (const rapidjson::Value& element : value.GetArray()) {
        if (!element.IsArray()) continue;
        DX4UpdateValue pair;
        const bool read = ReadStringPair(element, pair);
        // The first value of a name is kept: ["A", "1"] followed by ["A", "2"] leaves "1".
        if ((read || recognised) && !row.Values.count(pair.Name)) row.Values[pair.Name] = pair.Value;
        recognised = read || recognised;
      }
    }
  }
  return recognised;
}

// ---- "Blocks" ------------------------------------------------------------------------------------

bool ReadBlockData(const Member& member, BlockData& data, int depth) {
  const rapidjson::Value& value = member.value;
  if (value.IsObject() && (Is(member, "Location") || Is(member, "Attributes"))) {
    // The depth limit bounds the recursion, so a deeply nested document cannot exhaust the stack.
    // Members of a "Blocks" object start at depth 1, and a nested object met at depth 32 is not
    // opened.
    if (depth >= kDeepestBlockObject) return false;
    bool recognised = false;
    for (const Member& inner : value.GetObject()) recognised = ReadBlockData(inner, data, depth + 1) || recognised;
    return recognised;
  }
  std::string text;
  const bool isString = value.IsString(), isInt = value.IsInt();
  if (isString) text = StringOf(value);
  // Integers become text so that both forms share the setters below: occupancy 4 and "4" store the
  // same value. The branches that test isString do not accept the integer form.
  if (isInt) text = std::to_string(value.GetInt());
  if (!isString && !isInt) return false;

  if (isString && (Is(member, "Block_ID") || Is(member, "Room_ID") || Is(member, "RoomID") || Is(member, "RAUM_NUMMER"))) {
    data.SetRoomId(text);
  } else if (isString && Is(member, "handle")) {
    data.SetHandle(text);
  } else if (isString && (Is(member, "Block_Name") || Is(member, "Block_Type"))) {
    data.SetBlockName(text);
  } else if (Is(member, "occupancy") || Is(member, "BELEGUNG_AUS_MOEBLIERUNG")) {
    data.SetOccupancy(text);
  } else if (Is(member, "floor_covering") || Is(member, "BODENBELAG_AUS_PLAN")) {
    data.SetFloorCovering(text);
  } else if (isString && (Is(member, "designation") || Is(member, "RAUM_BEZEICHNUNG"))) {
    data.SetDesignation(text);
  } else if (Is(member, "organization") || Is(member, "RAUM_NUMMER_OE")) {
    data.SetOrganization(text);
  } else {
    return false;
  }
  return true;
}

// One record gives one row at most. All objects of a "Blocks" array write into the same BlockData,
// so they describe parts of one block and not several blocks.
bool ReadBlocksObject(const rapidjson::Value& object, BlockData& data) {
  bool recognised = false;
  for (const Member& member : object.GetObject()) {
    const rapidjson::Value& value = member.value;
    if (Is(member, "Blocks") && value.IsArray()) {
      for (const rapidjson::Value& element : value.GetArray())
        if (element.IsObject())
          for (const Member& inner : element.GetObject()) recognised = ReadBlockData(inner, data, 1) || recognised;
    } else if (value.IsObject() && (Is(member, "Blocks") || Is(member, "Attributes") || Is(member, "Location"))) {
      for (const Member& inner : value.GetObject()) recognised = ReadBlockData(inner, data, 1) || recognised;
    } else if (value.IsArray() || value.IsObject()) {
      // Other containers are left out here, so the direct call below sees plain values only and
      // its depth of 0 never leads to recursion.
      continue;
    } else {
      recognised = ReadBlockData(member, data, 0) || recognised;
    }
  }
  return recognised;
}

}  // namespace

// ---- Section readers -----------------------------------------------------------------------------

bool ReadArea(const rapidjson::Value& object, const OdStringArray& hatchLayers, AreaRecord& area) {
  // Makes one code list per hatch layer, empty at first. This has to happen before the first
  // member is read, because ReadAreaHatch indexes the lists without a range check.
  if (area.ColorCodes.empty()) area.ColorCodes.resize(hatchLayers.size());
  bool recognised = false;
  // Shared by the whole record, so a layer given directly in the record can pair with a code given
  // inside its "Areas" member.
  PendingHatch pending;
  for (const Member& member : object.GetObject()) {
    const rapidjson::Value& value = member.value;
    if (Is(member, "Areas") && value.IsArray()) {
      for (const rapidjson::Value& element : value.GetArray())
        if (element.IsObject())
          for (const Member& inner : element.GetObject())
            recognised = ReadAreaHatch(inner, area, pending, hatchLayers) || recognised;
    } else if (Is(member, "Areas") && value.IsObject()) {
      for (const Member& inner : value.GetObject())
        recognised = ReadAreaHatch(inner, area, pending, hatchLayers) || recognised;
    } else if (Is(member, "Text") && value.IsArray()) {
      for (const rapidjson::Value& element : value.GetArray())
        if (element.IsObject()) recognised = ReadTextObject(element, area) || recognised;
    } else if (Is(member, "Text") && value.IsObject()) {
      recognised = ReadTextObject(value, area) || recognised;
    } else if (value.IsArray() || value.IsObject()) {
      continue;
    } else {
      recognised = ReadAreaHatch(member, area, pending, hatchLayers) || recognised;
    }
  }
  return recognised;
}

void ReadAreas(const rapidjson::Value& section, const OdStringArray& hatchLayers, std::vector<AreaRecord>& areas) {
  ForEachRecord(section, "Areas", [&](const rapidjson::Value& object) {
    AreaRecord area;
    // Any recognised member is enough to keep the record, so an area with only a room id and no
    // colour codes is stored too.
    if (ReadArea(object, hatchLayers, area)) areas.push_back(std::move(area));
  });
}

void ReadXDataSection(const rapidjson::Value& section, OdArray<XDataRecord>& records) {
  ForEachRecord(section, "XData", [&](const rapidjson::Value& object) {
    XDataRecord record;
    if (ReadXDataValues(object, record)) records.push_back(record);
  });
}

void ReadDataCodes(const rapidjson::Value& section, OdArray<CodeEntry>& codes) {
  ForEachTriple(section, [&](const rapidjson::Value& triple) {
    // All three types must match, otherwise the triple is dropped without a message. The name
    // stands in the middle of the triple but goes last to the constructor.
    if (triple[0].IsInt() && triple[1].IsString() && triple[2].IsInt())
      codes.push_back(CodeEntry(triple[0].GetInt(), triple[2].GetInt(), StringOf(triple[1])));
  });
}

void ReadTypeCodes(const rapidjson::Value& section, OdArray<TypeCodeEntry>& codes) {
  ForEachTriple(section, [&](const rapidjson::Value& triple) {
    if (triple[0].IsInt() && triple[1].IsString() && triple[2].IsString())
      codes.push_back(TypeCodeEntry(triple[0].GetInt(), StringOf(triple[1]), StringOf(triple[2])));
  });
}

void ReadXDataCodes(const rapidjson::Value& section, OdArray<CodeEntry>& codes, std::map<OdString, int>& nameIndex) {
  ReadDataCodes(section, codes);
  // Runs over the whole list, including entries it held before this call. Names already in the map
  // keep their index, so a second section can add names but cannot redefine them.
  for (const CodeEntry& entry : codes)
    if (!nameIndex.count(entry.Name)) nameIndex[entry.Name] = entry.Index;
}

void ReadXDataUpdates(OdArray<XDataUpdate>& rows, const rapidjson::Value& section,
                      const std::map<OdString, int>& nameIndex) {
  // The list is emptied before the section's type is looked at, so a section that is neither
  // object nor array leaves it empty. A later section replaces the earlier rows.
  rows.clear();
  ForEachRow(section, [&](const rapidjson::Value& object) {
    XDataUpdate row;
    row.Clear();
    if (ReadXDataUpdateRow(object, row, nameIndex)) rows.push_back(row);
  });
}

void ReadDX4Updates(OdArray<DX4Update>& rows, const rapidjson::Value& section) {
  rows.clear();
  ForEachRow(section, [&](const rapidjson::Value& object) {
    DX4Update row;
    row.Clear();
    if (ReadDX4UpdateRow(object, row)) rows.push_back(row);
  });
}

void ReadBlocksSection(const rapidjson::Value& section, std::vector<BlockData>& rows) {
  ForEachRecord(section, "Blocks", [&](const rapidjson::Value& object) {
    BlockData data;
    if (ReadBlocksObject(object, data)) rows.push_back(data);
  });
}

OdDbHandle ParseHandleText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Empty or blank text is the null handle.
  if (i == text.size()) return OdDbHandle();
  unsigned long long value = 0;
  int digits = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    // Anything other than a hexadecimal digit rejects the whole text, including a trailing blank
    // or a "0x" prefix.
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return OdDbHandle();
    // A handle has at most 16 hexadecimal digits.
    if (++digits > 16) return OdDbHandle();
    // Sixteen digits of four bits fill 64 bits exactly, so the limit above keeps this from
    // overflowing. "1F" gives 1 * 16 + 15 = 31. Leading zeros count towards the limit.
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return OdDbHandle(value);
}
