// TRANS_BASE2: room linking on the current view, its side files and the handle table.
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "kit/kernel/OdCharMapper.h"
#include "common/WholeFiles.h"
#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"
#include "common/FileRoutines.h"

namespace {

using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Names travel through the model in their "\u"-escaped form; the JSON files hold the real text.
std::string JsonText(const std::string& escaped) { return OdCharMapper::wideToUtf8(DecodeUnicodeEscapes(escaped)); }

// The length goes along with the pointer, so a NUL inside the text does not cut the value short.
void WriteString(JsonWriter& w, const std::string& utf8) {
  w.String(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()));
}

// The type of the value depends on the count: no name gives the string "Undefined", one name a
// plain string, several names an array of strings. A reader of the report has to accept all three.
void WriteNameList(JsonWriter& w, const char* key, const std::vector<std::string>& names) {
  w.Key(key);
  if (names.empty()) {
    w.String("Undefined");
  } else if (names.size() == 1) {
    WriteString(w, JsonText(names[0]));
  } else {
    w.StartArray();
    for (const std::string& name : names) WriteString(w, JsonText(name));
    w.EndArray();
  }
}

// Writes the document in one piece; the file is closed on every path.
bool WriteJsonFile(const std::string& path, const rapidjson::StringBuffer& text) {
  return WriteWholeFile(path, std::string(text.GetString(), text.GetSize()) + "\n");
}

}  // namespace

// Acts only when both room and text layers are set. Without a current view the report is still
// written, with an empty "Linked" array and "" for "Unlinked", so the side file does not depend on
// a link being found.
void TRANS_BASE2::ProcessRLTL() {
  KV_TRACE("ProcessRLTL");
  if (Rooms.RoomLayers().empty() || Rooms.TextLayers().empty()) return;

  // The base name of the side files: the output name without its extension.
  std::string base = DecodeToUtf8(OutputFileName);
  {
    // A dot starts an extension only behind the last slash: "out/plan.svg" becomes "out/plan",
    // while "out.v1/plan" stays whole.
    const std::size_t dot = base.rfind('.');
    const std::size_t slash = base.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  }
  if (!Options().SampleData.isEmpty()) WriteLeasePlanFile(base);

  RoomLinkResult result;
  if (ViewRecord* view = Records.EditCurrentView()) {
    // Attribute tags count as room numbers only when an attribute name was given.
    const OdArray<OdString> noTags;
    result = Rooms.LinkRooms(*view, TextNodeList, AttributeNameText.isEmpty() ? noTags : AttributeNameList,
                             Options().TextLayerPostfix);
  }
  WriteLinkReport(base, result.Links, result.Unlinked);
}

// Rooms go by their handles only when no text layer can supply numbers, so for given layer lists
// either this method or ProcessRLTL acts, not both.
void TRANS_BASE2::ProcessRLHB() {
  KV_TRACE("ProcessRLHB");
  ViewRecord* view = Records.EditCurrentView();
  if (Rooms.RoomLayers().empty() || !Rooms.TextLayers().empty() || !HandleBased || !view) return;
  Rooms.ProcessRLHB(*view);
}

// A null view is passed on as it is; the linker then searches the text nodes of every view.
bool TRANS_BASE2::ProcessNearestTL(PolylineRecord& room, std::string& id) {
  return Rooms.ProcessNearestTL(Records.EditCurrentView(), TextNodeList, room, id);
}

void TRANS_BASE2::CheckRLTL() {
  if (ViewRecord* view = Records.EditCurrentView()) Rooms.CheckRLTL(*view);
}

void TRANS_BASE2::ProcessTLOnly() {
  if (ViewRecord* view = Records.EditCurrentView()) Rooms.ProcessTLOnly(*view);
}

// The texts are pulled from the AttributePositionSource callback and handed to the overload below.
// With no callback set, the rooms keep the ids they have.
void TRANS_BASE2::LinkAttributeRoomIds() {
  if (!AttributePositionSource) return;
  OdArray<TextItem> attributes;
  AttributePositionSource(attributes);
  LinkAttributeRoomIds(attributes);
}

void TRANS_BASE2::LinkAttributeRoomIds(const OdArray<TextItem>& attributes) {
  if (ViewRecord* view = Records.EditCurrentView()) Rooms.LinkAttributeRoomIds(*view, attributes);
}

void TRANS_BASE2::WriteLeasePlanFile(const std::string& base) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  w.Key("data");
  w.StartObject();
  w.Key("propertyName");
  w.String("Lease Plan");
  w.Key("propertyNumber");
  // The base name is UTF-8 already, so it skips JsonText, which is for the escaped names of the
  // model. It still carries the folder part of the output name.
  WriteString(w, base);
  w.EndObject();
  w.EndObject();
  const std::string path = base + ".json";
  if (!WriteJsonFile(path, buffer)) PrintMessage("Unable to write lease plan file", path);
}

void TRANS_BASE2::WriteLinkReport(const std::string& base, const std::vector<RoomLinkEntry>& links,
                                  const std::vector<std::string>& unlinked) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  w.Key("details");
  w.StartObject();
  w.Key("Input File");
  WriteString(w, DecodeToUtf8(InputFileName));
  WriteNameList(w, "Room Layer", Rooms.RoomLayers());
  WriteNameList(w, "Text Layer", Rooms.TextLayers());
  w.EndObject();
  w.Key("Linked");
  w.StartArray();
  for (const RoomLinkEntry& link : links) {
    w.StartObject();
    w.Key("Name");
    WriteString(w, JsonText(link.Name));
    w.Key("Handle");
    WriteString(w, JsonText(link.Handle));
    w.Key("Area");
    // Areas above 100 to the nearest whole number, smaller ones with two decimals.
    const double area = std::isfinite(link.Area) ? link.Area : 0.0;
    // The limit itself keeps its decimals: 100.0 gives "100.00" and 250.4 gives "250". JSON has no
    // NaN or infinity, so such an area has become 0 above and shows as "0.00".
    const char* format = area > 100.0 ? "%.0f" : "%.2f";
    // The first snprintf only measures, the second writes. The extra character is room for the
    // terminator, which the resize drops again: 12.5 measures 5, gets a buffer of 6 and ends as
    // the 5 characters "12.50".
    std::string number(static_cast<std::size_t>(std::snprintf(nullptr, 0, format, area)) + 1, '\0');
    number.resize(static_cast<std::size_t>(std::snprintf(number.data(), number.size(), format, area)));
    // The digits go in as a bare JSON number, which keeps the chosen number of decimals.
    w.RawValue(number.c_str(), number.size(), rapidjson::kNumberType);
    w.Key("Real Name");
    WriteString(w, JsonText(link.RealName));
    w.EndObject();
  }
  w.EndArray();
  w.Key("Unlinked");
  if (unlinked.empty()) {
    w.String("");
  } else {
    w.StartArray();
    for (const std::string& id : unlinked) WriteString(w, JsonText(id));
    w.EndArray();
  }
  w.EndObject();
  // The longer ending keeps the report apart from the lease plan file, which uses the same base
  // with ".json".
  const std::string path = base + ".rl.json";
  if (!WriteJsonFile(path, buffer)) PrintMessage("Unable to write room link report", path);
}

// Appends one row and opens the file on the first one, so a run without rows leaves no file. A
// failed open or write sets HandleCsvFailed, and later calls then return without a message.
void TRANS_BASE2::DumpHandleCSV(long element, const std::string& handle, const std::string& blockHandle,
                                const std::string& entityClass) {
  const std::string classColumn = entityClass.rfind("AcDb", 0) == 0 ? entityClass.substr(4) : entityClass;
  if (HandleCsvFailed || !AllHandleLayers) return;
  if (!HandleCsvFile.is_open()) {
    // "<output base>_handles.csv", beside the output and apart from the engine's own CSV listing.
    std::string name = DecodeToUtf8(OutputFileName);
    const std::string extension = GetLowerExtension(name);
    const std::size_t slash = name.find_last_of("/\\");
    // The extension is cut only if it starts with a dot and lies behind the last slash, so a dot
    // in a folder name does not shorten the path.
    if (!extension.empty() && extension[0] == '.' &&
        (slash == std::string::npos || name.size() - extension.size() > slash))
      name.resize(name.size() - extension.size());
    name += "_handles.csv";
    HandleCsvFile.open(name, std::ios::out | std::ios::trunc);
    if (!HandleCsvFile) {
      HandleCsvFailed = true;
      return;
    }
  }
  std::string group = "\"\"";
  if (!BlockGroupName.isEmpty()) {
    // Quotes inside the quoted column are doubled, as CSV needs: group A"1 with counter 3 is
    // written as "A""1_3".
    std::string text = Ascii(BlockGroupName) + "_" + std::to_string(BlockGroupCounter);
    ReplaceString(text, "\"", "\"\"");
    group = "\"" + text + "\"";
  }
  HandleCsvFile << "pw_" << element << ',' << handle << ',' << blockHandle << ',' << classColumn << ',' << group
                << '\n';
  if (!HandleCsvFile) HandleCsvFailed = true;
}

// To be called after the last row: a later DumpHandleCSV would find the file closed and open it
// again with truncation.
void TRANS_BASE2::CloseHandleCSV() {
  if (HandleCsvFile.is_open()) HandleCsvFile.close();
}
