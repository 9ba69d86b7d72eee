// The reports of the DX3 mode: the German text report with its sections, room and block lines
// and entity count per layer, and the XData file with the field definitions; and the entity count.
#include <cctype>
#include <set>
#include <sstream>

#include "common/NameRoutines.h"
#include "common/FileRoutines.h"
#include "common/TextConversions.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "datamining/facility/FacilityDX3.h"
#include "datamining/facility/FacilitySupport.h"
#include "kit/db/DbBlockReference.h"
#include "engine/compare/EntityComparers.h"
#include "kit/db/DbPolyline.h"
#include "kit/kernel/OdTimeStamp.h"
#include "log/Messages.h"
#include "svg/SvgShared.h"

namespace {

// Blocks nest at most this deep in a drawing that can be opened.
constexpr int kDeepestBlockNesting = 64;

std::string Utf8(const OdString& text) { return OdStringToUtf8(text); }

// Gives the blanks that right-align a text of the given length in a column: Fill(26, 3) returns 23
// spaces. A text as wide as the column or wider gets none, so it pushes the line to the right and
// is not cut. The comparison also keeps a negative difference from becoming a huge string size.
std::string Fill(int width, int length) { return std::string(width > length ? width - length : 0, ' '); }

// A real value's text as a JSON number when it is one, else as a JSON string.
std::string JsonRealText(const std::string& text) {
  // One cursor runs through the text, and each part of the JSON number grammar moves it on: sign,
  // integer digits, fraction, exponent. As soon as one part fails, the later ones are skipped.
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  const size_t start = i;
  // JSON allows no leading zero before further digits, so "007" fails here, while "0", "-0" and
  // "0.5" pass.
  bool number = digits() > 0 && !(text[start] == '0' && i - start > 1);
  if (number && i < text.size() && text[i] == '.') {
    ++i;
    // A point needs at least one digit after it, so "5." is written as a string.
    number = digits() > 0;
  }
  if (number && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    number = digits() > 0;
  }
  // The cursor must have reached the end: "12 mm" stops at 2 and is quoted. An empty text has no
  // digits and is quoted too, so the result is valid JSON in either case.
  return number && i == text.size() ? text : JsonString(text);
}

// Widths are measured in characters and not in UTF-8 bytes, because an umlaut takes two bytes but
// one column.
int Characters(const std::string& utf8) { return Utf8ToOdString(utf8).getLength(); }

// Layers that get a line of their own in the entity table; the counts of the others are summed
// under "Other Layers". The names are compared exactly, including case.
const char* const kReportLayerNames[] = {"0",       "ARC-Tueren", "BS-STT-A",     "BS-WA-S-T",  "BS-WA-S-NT",
                                         "RAU-PL", "RAU-BGF",    "HB-ZU-MOE-AP", "ARC-Fenster"};

const char* const kActivityHeading = "Datum/Zeit        Code         Handle-ID         Aktivit\xC3\xA4t";

// Day, month, hour and minute are written without leading zeros, so five past nine on 3 April 2024
// becomes "3.4.2024 9:5".
std::string ImportDateTime(const OdTimeStamp& time) {
  return std::to_string(time.day()) + "." + std::to_string(time.month()) + "." + std::to_string(time.year()) + " " +
         std::to_string(time.hour()) + ":" + std::to_string(time.minute());
}

// The floor line of a drawing whose name ends in the floor's code ("_EG", "_01" ... "_U2").
std::string FloorLine(const OdString& input) {
  OdString folder, name, extension;
  SplitPath(input, folder, name, extension);
  // "Haus_eg.dwg" has the name "Haus_eg", whose last two characters become "EG" and give
  // "Stockwerk : EG, Erdgeschoss". A name of one or two characters is taken whole.
  OdString code = name.getLength() > 2 ? name.right(2) : name;
  code.makeUpper();
  struct Floor {
    const wchar_t* Code;
    const char* Name;
  };
  static const Floor floors[] = {{L"EG", "Erdgeschoss"},       {L"01", "1. Obergeschoss"},
                                 {L"02", "2. Obergeschoss"},   {L"03", "3. Obergeschoss"},
                                 {L"04", "4. Obergeschoss"},   {L"05", "5. Obergeschoss"},
                                 {L"U1", "1. Untergeschoss"},  {L"U2", "2. Untergeschoss"}};
  for (const Floor& floor : floors)
    if (code == floor.Code) return "Stockwerk : " + Utf8(code) + ", " + floor.Name;
  // An unknown code gives an empty string, which makes the report leave the line out.
  return std::string();
}

// Whether the room's outline differs between the drawings, as the drawing compare judges two
// polylines (the compare drawing's first); any other object there counts as changed.
bool RoomOutlineChanged(const OdDbPolyline* compare, const OdDbPolyline* room) {
  if (!compare || !room) return true;
  CompareResult flags;
  return ComparePolyline(compare, room, flags) != kNoChange;
}

// Activity points to a string literal, so a row may be copied freely and nothing has to be
// released.
struct RoomState {
  std::string Handle;
  const char* Activity;
};

// Builds one activity row per room and sets updated to the number of changed outlines. Without a
// compare drawing the rooms are listed as "No Compare" and updated stays 0.
std::vector<RoomState> RoomStates(const DX3Run& run, int& updated) {
  std::vector<RoomState> rooms;
  updated = 0;
  for (const OdString& handle : run.RoomList) {
    if (!run.CompareAvailable) {
      rooms.push_back({Utf8(handle), "No Compare"});
      continue;
    }
    // The same handle text is looked up in both drawings. A room found in only one of them gets no
    // row and does not count as updated.
    const OdDbObjectId mine = ObjectOfHandleText(run.Input, handle);
    const OdDbObjectId theirs = ObjectOfHandleText(run.Compare, handle);
    if (mine.isNull() || theirs.isNull()) continue;
    OdDbObjectPtr room = mine.openObject(), compare = theirs.openObject();
    const bool changed =
        RoomOutlineChanged(OdDbPolyline::cast(compare.get()).get(), OdDbPolyline::cast(room.get()).get());
    if (changed) ++updated;
    rooms.push_back({Utf8(handle), changed ? "Aktualisiert" : "Unver\xC3\xA4ndert"});
  }
  return rooms;
}

// Counts the entities of a block and of the blocks nested in it, per layer. names and counts are
// parallel arrays and must grow together. The result says whether the block holds anything at all,
// and the calling level uses it to decide whether the reference itself counts.
bool CountBlock(const OdDbBlockTableRecord* block, const OdString& inherited, OdStringArray& names,
                OdArray<int>& counts, std::set<OdDbStub*>& open) {
  TraceScope trace("CountEntities");
  if (block->isAnonymous()) return false;
  // open holds the blocks on the path from the outermost block to this one, so a block that
  // contains itself ends the recursion. The depth is tested first, so that nothing is inserted,
  // and left behind, when the limit is reached.
  if (open.size() >= kDeepestBlockNesting || !open.insert(block->objectId().stub()).second) return false;
  // A new layer is appended at the end, so the layers keep the order in which they were first met.
  auto count = [&](const OdString& layer) {
    for (unsigned i = 0; i < names.size(); ++i)
      if (names[i] == layer) {
        ++counts[i];
        return;
      }
    names.push_back(layer);
    counts.push_back(1);
  };
  bool any = false;
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    // Set before the entity is examined, so a block counts as filled even when its contents add
    // nothing to the counts.
    any = true;
    OdDbEntityPtr entity = OdDbEntity::cast(it->objectId().openObject().get());
    if (entity.isNull()) continue;
    OdString layer = entity->layer();
    // Entities on layer "0" inside a block take the layer handed down to them, as such entities do
    // in AutoCAD. At the top level with nothing inherited they stay on "0".
    if (layer == L"0" && !inherited.isEmpty()) layer = inherited;
    if (IsExactClass<OdDbBlockReference>(entity.get())) {
      // The outermost layer is passed through all levels. With "RAU-PL" inherited, a nested
      // reference on "ARC-Tueren" is itself counted under "ARC-Tueren", but the "0" entities
      // inside it still go to "RAU-PL".
      const OdString handedDown = inherited.isEmpty() ? layer : inherited;
      OdDbBlockTableRecordPtr inner = OdDbBlockTableRecord::cast(
          static_cast<OdDbBlockReference*>(entity.get())->blockTableRecord().openObject().get());
      // The contents are counted before the reference. A reference to an empty or anonymous block,
      // or to one already open on the path, adds nothing.
      if (!inner.isNull() && CountBlock(inner.get(), handedDown, names, counts, open)) count(layer);
    } else {
      count(layer);
    }
  }
  // The block leaves the path again, so a second reference to it beside the first is counted in
  // full.
  open.erase(block->objectId().stub());
  return any;
}

}  // namespace

// Starts the recursion with an empty path. Counts are added to what the arrays already hold, so a
// caller that wants fresh numbers passes empty arrays. A null block returns false and changes
// nothing.
bool CountEntities(const OdDbBlockTableRecord* block, const OdString& inheritedLayer, OdStringArray& names,
                   OdArray<int>& counts) {
  std::set<OdDbStub*> open;
  return block && CountBlock(block, inheritedLayer, names, counts, open);
}

// Builds the whole report in memory and writes it in one call at the end. It returns false when no
// report name can be derived or the write fails.
bool WriteDX3Report(DX3Run& run) {
  OdString name;
  if (!DeriveSideFileName(run.InputName, OdString(L".txt"), name)) return false;
  OdString folder, base, extension;
  SplitPath(run.InputName, folder, base, extension);
  // The import line and the activity rows take their time from the drawing's TDUPDATE and not from
  // the clock, so a repeated run on the same drawing prints the same times.
  const OdTimeStamp updated = run.Input->getTDUPDATE();
  OdString longDate;
  updated.strftime(OdString(L"%A, %#d. %B %Y"), longDate);
  const std::string when = ImportDateTime(updated);
  const std::string dashes59(59, '-'), dashes60(60, '-');

  std::ostringstream out;
  out << "[ALLGEMEIN]\n";
  out << "Zeichnungsdatei: " << Utf8(base) << "." << Utf8(extension) << "\n";
  // The literal is split because a hex escape takes every hex digit that follows: without the
  // break the "c" of "chliches" would become part of \xA4. The "b" of "bersprungenen" further down
  // needs the same split.
  out << "Tats\xC3\xA4" "chliches Datum des Imports : " << Utf8(longDate) << " MESZ\n";
  const std::string floor = FloorLine(run.InputName);
  if (!floor.empty()) out << floor << "\n";
  out << "\n[STOCKWERK]\n";
  out << "Anzahl der erstellten Stockwerke : 0.\n";
  out << "Anzahl der aktualisierten Stockwerke : " << (run.FieldChanged ? "1" : "0") << ".\n";
  out << "Anzahl der unver\xC3\xA4nderten Stockwerke : 0.\n";
  out << "Anzahl der abgelehnten Stockwerke : 0.\n\n";
  out << kActivityHeading << "\n" << dashes59 << "\n";
  const std::string floorHandle = Utf8(run.FloorPolylineHandle);
  // With a floor code of two characters, the 4 blanks, the code and the 20 columns add up to 26,
  // so the handle ends in the same column as in the room and block rows.
  out << when << "    " << Utf8(run.FloorCode) << Fill(20, Characters(floorHandle)) << floorHandle << "         "
      << (run.FieldChanged ? "Aktualisiert" : "Unver\xC3\xA4ndert") << "\n";
  out << "\n\n\n";

  int updatedRooms = 0;
  // The rows are gathered before anything of the section is printed, because the count of updated
  // rooms stands above them.
  const std::vector<RoomState> rooms = RoomStates(run, updatedRooms);
  out << "[RAUM]\n\n";
  out << "Anzahl der erstellten R\xC3\xA4ume : 0.\n";
  out << "Anzahl der aktualisierten R\xC3\xA4ume : " << updatedRooms << ".\n";
  out << "Anzahl der unver\xC3\xA4nderten R\xC3\xA4ume : " << run.RoomList.size() << ".\n";
  out << "Anzahl der abgelehnten R\xC3\xA4ume : 0.\n";
  out << "Anzahl der wieder in Gebrauch genommenen R\xC3\xA4ume : 0.\n";
  out << "Anzahl der \xC3\xBC" "bersprungenen R\xC3\xA4ume : 0.\n";
  out << "\n" << kActivityHeading << "\n" << dashes60 << "\n";
  for (const RoomState& room : rooms)
    out << when << Fill(26, Characters(room.Handle)) << room.Handle << "         " << room.Activity << "\n";

  out << "\nBusiness Object             Identifizierung                         Feld                Alter Wert"
         "                 Neuer Wert\n"
      << std::string(142, '-') << "\n";
  out << run.FieldChangeText.str() << "\n";

  out << "\n" << kActivityHeading << "\n" << dashes60 << "\n";
  for (int i = 0; i < run.BlockChanges.GetCount(); ++i) {
    XDataChange change;
    run.BlockChanges.Get(i, change);
    const std::string handle = Utf8(change.Handle.ascii());
    out << when << Fill(26, Characters(handle)) << handle << "         "
        << (run.BlockChanges.IsUnchanged(i) ? "Unver\xC3\xA4ndert" : "Aktualisiert") << "\n";
  }

  out << "\nLayer/Ebenen                            =       Entit\xC3\xA4ten\n" << dashes60 << "\n";
  // total takes in every layer, other just those without a line of their own, so the listed lines
  // and "Other Layers" add up to "Zwischensumme".
  long long other = 0, total = 0;
  for (unsigned i = 0; i < run.LayerNames.size(); ++i) {
    const std::string layer = Utf8(run.LayerNames[i]);
    const std::string number = std::to_string(run.LayerCounts[i]);
    total += run.LayerCounts[i];
    bool listed = false;
    for (const char* reportLayer : kReportLayerNames) listed = listed || layer == reportLayer;
    if (!listed) {
      other += run.LayerCounts[i];
      continue;
    }
    out << layer << Fill(40, Characters(layer)) << "=" << Fill(15, static_cast<int>(number.size())) << number << "\n";
  }
  const std::string otherText = std::to_string(other), totalText = std::to_string(total);
  out << "Other Layers                            =" << Fill(15, static_cast<int>(otherText.size())) << otherText
      << "\n";
  out << dashes60 << "\n";
  out << "Zwischensumme                           =" << Fill(15, static_cast<int>(totalText.size())) << totalText
      << "\n";
  return WriteReportFile(name, out.str());
}

// Writes a fragment and not a whole document: the caller must have opened the object, and must
// write another member afterwards because the fragment ends with a comma.
void OutputJSONParameters(const OdString& input, std::ostream& out, const DataMiningState& state,
                          const OdStringArray& attributeKeys) {
  TraceScope trace("OutputJSONParameters");
  OdString folder, base, extension;
  SplitPath(input, folder, base, extension);
  out << "\"Parameters\" : {\n\t\t\"DrawingName\": " << JsonString(base);
  auto list = [&](const OdStringArray& names, const char* key) {
    // An empty list leaves its key out altogether. Otherwise the names become one string, so
    // layers A and B give "A;B".
    if (names.isEmpty()) return;
    std::string joined;
    for (unsigned i = 0; i < names.size(); ++i) joined += (i ? ";" : "") + Utf8(names[i]);
    out << ",\n\t\t\"" << key << "\" : " << JsonString(joined);
  };
  list(state.RoomLayerList, "rl");
  list(state.TextLayerList, "tl");
  list(attributeKeys, "ak");
  out << "\n\t\t},\n";
}

bool WriteDX3XDataFile(const DX3Run& run, const DataMiningState& state) {
  OdString name;
  if (!DeriveSideFileName(run.InputName, OdString(L"_xdata.json"), name)) return false;
  std::ostringstream out;
  out << "{\n";
  // A DX3 run converts nothing: it has no conversion, hence no attribute keys.
  OutputJSONParameters(run.InputName, out, state, OdStringArray());
  out << "\t\"XData\" : \n\t[\n";
  // Counts the definitions that are written, not those read: with the second of three empty, the
  // others get ordinals 1 and 2. It also decides whether a comma is due.
  int ordinal = 0;
  for (const XDataRecord& definition : state.XDataRecords) {
    if (definition.Items.isEmpty()) continue;
    if (ordinal > 0) out << ",\n";
    ++ordinal;
    out << "\t\t{\n\t\t\"Code\": " << definition.Code << ",\n\t\t\"Name\": " << JsonString(definition.Name)
        << ",\n\t\t\"Ordinal\": " << ordinal << ",\n";
    // One item is written as a plain object, several as an array, so a reader of the file has to
    // accept both forms of "Values".
    const bool several = definition.Items.size() > 1;
    out << "\t\t\"Values\": " << (several ? "[" : "") << "\n";
    bool firstItem = true;
    for (const XDataItem& item : definition.Items) {
      if (!firstItem) out << ",\n";
      firstItem = false;
      std::string value = Utf8(item.StringValue);
      // Takes off one quote at each end. The second test looks at the text again because a value
      // of a single quote is already empty by then.
      if (!value.empty() && value.front() == '"') value.erase(0, 1);
      if (!value.empty() && value.back() == '"') value.pop_back();
      out << "\t\t\t\t{\n\t\t\t\t\"Name\": " << JsonString(item.Name) << ",\n";
      // The definition's code, not the item, decides the JSON type. Integers come from IntValue;
      // reals keep their text, so no digits are lost to a conversion, and an empty real becomes
      // 0.0. Any other code still gets an empty string, which keeps the object valid.
      switch (definition.Code) {
        case 1070:
        case 1071: out << "\t\t\t\t\"Value\": " << item.IntValue; break;
        case 1040: out << "\t\t\t\t\"Value\": " << (value.empty() ? std::string("0.0") : JsonRealText(value)); break;
        case 1000: out << "\t\t\t\t\"Value\": " << JsonString(value); break;
        default: out << "\t\t\t\t\"Value\": \"\""; break;
      }
      out << "\n\t\t\t\t}";
    }
    if (several) out << "\n\t\t\t]";
    out << "\n\t\t}";
  }
  out << "\n\t]\n}\n";
  return WriteReportFile(name, out.str());
}
