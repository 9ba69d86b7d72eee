// The parameter step of the data-mining modes and the layer checks.
#include "datamining/DataMiningParameters.h"

#include <rapidjson/error/en.h>

#include "common/FileRoutines.h"
#include "common/JsonRoutines.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/DataSections.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/kernel/OdStreamBuf.h"
#include "log/Messages.h"
#include "services/HostServices.h"

namespace {

using Member = rapidjson::Value::ConstMemberIterator::value_type;

// A parameter file is a small document; anything larger is refused before it is read.
constexpr long long kLargestParameterFile = 64LL * 1024 * 1024;

std::string NameOf(const Member& member) {
  return std::string(member.name.GetString(), member.name.GetStringLength());
}

// The value must be a string. Its stored length is used, so a text with an escaped null character
// is not cut short at this step.
OdString KitText(const rapidjson::Value& value) {
  return Utf8ToOdString(std::string(value.GetString(), value.GetStringLength()));
}

bool IsKey(const std::string& name, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (EqualsNoCase(name, std::string(key))) return true;
  return false;
}

void AppendUnique(OdStringArray& list, const OdString& name) {
  if (!list.contains(name)) list.push_back(name);
}

// The string elements of an array, each passed on.
template <class Use>
void ForEachString(const rapidjson::Value& array, Use use) {
  // The value must be an array. Elements that are not strings are passed over without a message,
  // so ["A", 5, "B"] yields A and B.
  for (const rapidjson::Value& element : array.GetArray())
    if (element.IsString()) use(KitText(element));
}

// The colour table found through the host services into the state; false when there is none.
bool ReadColourTable(OdDbDatabase* database, DataMiningState& state, bool tryLowerCase) {
  // The second spelling matters where file names are case-sensitive. The result tells that a file
  // was found, not that it held usable rows.
  OdString path = FindDataFile(database, OdString(L"LayerColors.csv"));
  if (path.isEmpty() && tryLowerCase) path = FindDataFile(database, OdString(L"layercolors.csv"));
  if (path.isEmpty()) return false;
  OpenLayerColorTable(odFileNameBytes(path), state.ColorTable);
  return true;
}

// The parameter file as text; false (with its message) when it cannot be used.
bool ReadParameterText(const OdString& path, std::string& text) {
  const std::string systemPath = odFileNameBytes(path);
  const long long size = GetFileSize(systemPath);
  // The limit is 67,108,864 bytes, and a file of exactly that size still passes. The test stands
  // before the read so that a huge file is not loaded into memory first.
  if (size > kLargestParameterFile) {
    PrintMessage("JSON file for Data Mining operation is too large", systemPath);
    return false;
  }
  std::string content;
  ReadWholeFile(systemPath, content);
  // Just one closing null byte is dropped: the three bytes of "{}" and a null become the two of
  // "{}". The empty test must come first because back() needs a character.
  if (!content.empty() && content.back() == '\0') content.pop_back();
  // A UTF-8 byte-order mark is not part of the document.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
  return CheckJsonText(content, text);
}

// XDataNameIndex goes through ReadXDataCodes before the update and default sections receive it, so
// "XData_Codes" must stay ahead of them. A section the document lacks leaves its target as it was.
void ReadSections(const rapidjson::Value& root, DataMiningState& state, const DataSectionChoice& sections) {
  rapidjson::Value::ConstMemberIterator member;
  // Each hit is left in the shared iterator, so a section has to be read before the next find. In
  // the conditions the choice flag stands first, which spares the search for sections not asked
  // for.
  auto find = [&](const char* name) { return FindJsonMember(root, name, member); };
  if (sections.Areas && find("Areas")) ReadAreas(member->value, state.HatchLayerList, state.AreaRecords);
  if (sections.XData) {
    if (find("XData")) ReadXDataSection(member->value, state.XDataRecords);
    if (find("XData_Codes")) ReadXDataCodes(member->value, state.XDataCodes, state.XDataNameIndex);
    if (find("Room_Data_Codes")) ReadDataCodes(member->value, state.RoomDataCodes);
    if (find("Room_Type_Codes")) ReadTypeCodes(member->value, state.RoomTypeCodes);
    if (find("OE_Codes")) ReadTypeCodes(member->value, state.OECodes);
    if (find("XDATA_UPDATE")) ReadXDataUpdates(state.XDataUpdates, member->value, state.XDataNameIndex);
    if (find("DX4_UPDATE")) ReadDX4Updates(state.DX4Updates, member->value);
    if (find("XDATA_DEFAULTS")) ReadXDataUpdates(state.XDataDefaults, member->value, state.XDataNameIndex);
  }
  if (sections.Blocks && find("Blocks")) ReadBlocksSection(member->value, state.BlockDataRows);
}

// The table is used without a null test, so callers check the database first.
void ReportMissingLayers(const OdDbSymbolTable* layers, const OdStringArray& names, const char* label) {
  for (const OdString& name : names)
    if (!layers->has(name)) PrintMessage(label, OdStringToUtf8(name));
}

}  // namespace

OdString FindDataFile(OdDbDatabase* database, const OdString& name) {
  if (name.isEmpty()) return OdString();
  // Names are held in their escaped form; the file system sees the decoded name.
  const OdString systemName(DecodeToUtf8(name).c_str());
  return AppServices.FindFileWithFontServices(systemName, database, OdDbBaseHostAppServices::kDefault);
}

// Two early returns, for a missing colour table and for a parameter file not found, leave the
// layers unchecked. A file that is found but cannot be read or parsed only loses its contents: the
// layer check still runs.
void ProcessDMParameters(OdDbDatabase* database, DataMiningState& state, DataMiningOptions& options,
                         const OdString& parameterFile, const DataSectionChoice& sections) {
  TraceScope trace("ProcessDMParameters");
  // The room and text layer lists must be empty here, since SplitIntoEmptyList would otherwise
  // ignore the file's texts. The hatch layer list is not cleared and can carry names over.
  state.ClearCollections(true);
  // When the table is skipped, the flag ends the condition before any search, so there is neither
  // a message nor an early return.
  if (!sections.SkipColourTable && !ReadColourTable(database, state, true)) {
    PrintMessage("LayerColors.csv missing");
    if (!sections.Areas && !sections.Blocks) return;
  }
  if (!parameterFile.isEmpty()) {
    const OdString path = FindDataFile(database, parameterFile);
    if (path.isEmpty()) {
      PrintMessage("Unable to find JSON file for Data Mining operation", DecodeToUtf8(parameterFile));
      return;
    }
    std::string text;
    if (ReadParameterText(path, text)) {
      // The text is parsed as written: its escapes are JSON's own.
      rapidjson::Document root;
      // The iterative parser keeps its nesting on the heap, so deeply nested input does not use up
      // the call stack.
      root.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
      if (root.HasParseError()) {
        PrintMessage(("Error in JSON file for Data Mining operation (" + odFileNameBytes(path) + ")").c_str(),
                     std::string(rapidjson::GetParseError_En(root.GetParseError())) + " Offset " +
                         std::to_string(root.GetErrorOffset()));
      } else if (root.IsObject()) {
        rapidjson::Value::ConstMemberIterator member;
        // The parameters come before the sections because ReadAreas is handed the hatch layer
        // list, which has to hold the file's hatch layers by then.
        if (FindJsonMember(root, "Parameters", member)) {
          OdString roomLayers, textLayers, hatchLayers;
          ReadDMParameters(member->value, state, options, roomLayers, textLayers, hatchLayers);
          SplitIntoEmptyList(state.HatchLayerList, hatchLayers);
        }
        ReadSections(root, state, sections);
      }
    }
  }
  CheckDMLayers(database, state, options);
}

void ProcessDMParameters(OdDbDatabase* database, DataMiningState& state, const DataMiningOptions& options,
                         const OdString& roomLayers, const OdString& textLayers, const OdString& hatchLayers) {
  TraceScope trace("ProcessDMParameters");
  // The room and text layer lists survive here, and a list that already has names wins over its
  // text below.
  state.ClearCollections(false);
  if (!ReadColourTable(database, state, false)) VerboseMessage("LayerColor.csv missing");
  SplitIntoEmptyList(state.RoomLayerList, roomLayers);
  SplitIntoEmptyList(state.TextLayerList, textLayers);
  SplitIntoEmptyList(state.HatchLayerList, hatchLayers);
  CheckDMLayers(database, state, options);
}

int ReadDMParameters(const rapidjson::Value& parameters, DataMiningState& state, DataMiningOptions& options,
                     OdString& roomLayers, OdString& textLayers, OdString& hatchLayers) {
  OdString blockNames;
  if (parameters.IsObject()) {
    for (const Member& member : parameters.GetObject()) {
      const std::string name = NameOf(member);
      const rapidjson::Value& value = member.value;
      const bool text = value.IsString(), array = value.IsArray();
      // Numbers, booleans, nulls and objects are ignored, whatever their key.
      if (!text && !array) continue;
      // A text value fills its target only while that is empty; array names are added once.
      auto setText = [&](OdString& target) {
        // The first text wins: "RL": "A" followed by "ROOMLAYER": "B" leaves A. An option that was
        // set before the call is kept in the same way.
        if (target.isEmpty()) target = KitText(value);
      };
      // An array goes straight into the list and a text waits for the split after the loop. If
      // both are given, as with ["A"] and "B;C", the list is no longer empty at the split and
      // stays at A alone.
      auto fill = [&](OdString& target, OdStringArray& list) {
        if (text)
          setText(target);
        else
          ForEachString(value, [&](const OdString& item) { AppendUnique(list, item); });
      };
      if (IsKey(name, {"ROOMLAYER", "RL"})) {
        fill(roomLayers, state.RoomLayerList);
      } else if (IsKey(name, {"TEXTLAYER", "TL"})) {
        fill(textLayers, state.TextLayerList);
      } else if (IsKey(name, {"HATCHLAYER", "HL", "HT"})) {
        fill(hatchLayers, state.HatchLayerList);
      } else if (IsKey(name, {"EXTRAAREALAYER", "EA"})) {
        fill(options.ExtraAreaLayers, state.ExtraAreaLayerList);
      } else if (IsKey(name, {"EXTRATEXT", "AT"})) {
        if (text) {
          setText(options.AltTextLayers);
        } else {
          // There is no list to fill here, so array names are joined to the option text: ["A",
          // "B"] added to "X" gives "X;A;B". Unlike a text value, an array also extends an option
          // that is already set, and repeated names stay.
          ForEachString(value, [&](const OdString& item) {
            if (!options.AltTextLayers.isEmpty()) options.AltTextLayers += L";";
            options.AltTextLayers += item;
          });
        }
      } else if (IsKey(name, {"OutputColorCodes", "OCC"})) {
        // The value's text is not examined: the key itself asks for the colour codes.
        if (text)
          options.OutputColorCodes = true;
        else
          ForEachString(value, [&](const OdString&) { options.OutputColorCodes = true; });
      } else if (IsKey(name, {"BLOCKNAME", "BN"})) {
        if (text) setText(blockNames);
      }
    }
  }
  // Splitting waits until all members are read, so the order of the keys does not decide between
  // an array and a text.
  SplitIntoEmptyList(state.BlockNameList, blockNames);
  SplitIntoEmptyList(state.RoomLayerList, roomLayers);
  SplitIntoEmptyList(state.TextLayerList, textLayers);
  SplitIntoEmptyList(state.HatchLayerList, hatchLayers);
  SplitIntoEmptyList(state.ExtraAreaLayerList, options.ExtraAreaLayers);
  return 0;
}

void CheckDMLayers(OdDbDatabase* database, DataMiningState& state, const DataMiningOptions& options) {
  // Without a database only the comparisons with the drawing are left out; those between colour
  // table and hatch layers still run.
  if (database) {
    OdDbSymbolTablePtr layers = database->getLayerTableId().safeOpenObject();
    ReportMissingLayers(layers.get(), state.RoomLayerList, "Room Layer missing");
    ReportMissingLayers(layers.get(), state.TextLayerList, "Text Layer missing");
    ReportMissingLayers(layers.get(), state.HatchLayerList, "Hatch Layer missing");
  }
  std::string previous;
  for (size_t i = 0; i < state.ColorTable.size(); ++i) {
    const std::string& layer = state.ColorTable[i].Layer;
    // Only neighbouring rows of one layer are merged. For rows A, A, B, A the second is skipped
    // but the last is checked again, so a missing A is reported twice.
    if (i > 0 && EqualsNoCase(layer, previous)) continue;
    previous = layer;
    if (!IsInList(state.HatchLayerList, Utf8ToOdString(layer)))
      PrintMessage("Layer in LayerColor file not in Hatch Layers", layer);
  }
  for (const OdString& hatchLayer : state.HatchLayerList) {
    const std::string name = OdStringToUtf8(hatchLayer);
    bool found = false;
    for (const LayerColors& row : state.ColorTable) found = found || EqualsNoCase(row.Layer, name);
    if (!found) PrintMessage("Hatch Layer not in LayerColor file", name);
  }
  // For the command-line form this is where the extra-area list gets its names; after
  // ReadDMParameters it is usually filled already and the call does nothing.
  SplitIntoEmptyList(state.ExtraAreaLayerList, options.ExtraAreaLayers);
}

// Unlike CheckDMLayers this only reports: it changes no list and does not look at the colour
// table.
void CheckSpecialLayerExistance(OdDbDatabase* database, const DataMiningState& state) {
  if (!database) return;
  OdDbSymbolTablePtr layers = database->getLayerTableId().safeOpenObject();
  ReportMissingLayers(layers.get(), state.RoomLayerList, "Room Layer is not present in file");
  ReportMissingLayers(layers.get(), state.TextLayerList, "Text Layer is not present in file");
  ReportMissingLayers(layers.get(), state.HatchLayerList, "Hatch Layer is not present in file");
  ReportMissingLayers(layers.get(), state.AltTextLayerList, "AltText Layer is not present in file");
}
