/*
 * Switches layers in a drawing's layer table on or off and keeps a list of on flags in step with
 * it. ApplyLayerVisibility picks the lists to use, and SetLayersOff and SetLayersOn split a list
 * text into names and pass them to SwitchLayers, which does the matching for both directions.
 * ParseLayerState stands apart: it reads patterns from a file and changes only the flags given to
 * it, without touching a drawing.
 */
#include "app/LayerVisibility.h"

#include <cctype>
#include <fstream>

#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "kit/db/DbTables.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

std::string Escaped(const OdString& text) { return ToAsciiString(text, L"\\u", OdString()); }

// Whether a layer name is the name asked for. The list is in its escaped form, so a layer name
// matches in its own form or in its escaped form.
bool SameLayer(const OdString& layerName, const OdString& wanted) {
  return layerName.iCompare(wanted) == 0 || OdString(Escaped(layerName).c_str()).iCompare(wanted) == 0;
}

// The names of a list text: escaped, split at ";" (empty names kept).
std::vector<std::string> ListNames(const OdString& names) {
  std::vector<std::string> pieces;
  SplitAnyOf(pieces, Escaped(names), ";", false);
  return pieces;
}

template <class F>
void ForEachLayer(OdDbLayerTable* table, F&& f) {
  // Each record is opened for writing because the callbacks change it. The walk has no early end:
  // a return inside a callback skips just that layer.
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    OdDbLayerTableRecordPtr layer = it->getRecord(OdDb::kForWrite);
    f(layer.get());
  }
}

// Switches the named layers to the state wanted; exclusive switches every layer the other way
// first.
void SwitchLayers(const OdDbDatabasePtr& database, const std::vector<std::string>& names, LayerList& list,
                  bool exclusive, bool on) {
  OdDbLayerTablePtr table = database->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  if (exclusive) {
    // The opposite state goes to all layers first, and the named ones are then switched back. With
    // layers A, B and C and the name A to be switched on, all three go off and A alone comes on
    // again. In the other order the named layers would lose their state.
    ForEachLayer(table.get(), [&](OdDbLayerTableRecord* layer) { layer->setIsOff(on); });
    for (LayerEntry& entry : list) entry.on = !on;
  }
  for (const std::string& piece : names) {
    OdString name(piece.c_str());
    name.trim();
    bool found = false;
    ForEachLayer(table.get(), [&](OdDbLayerTableRecord* layer) {
      if (!SameLayer(layer->getName(), name)) return;
      layer->setIsOff(!on);
      // Switching on also thaws the layer, since a frozen layer stays invisible even when it is
      // on. Switching off leaves the frozen state as it was.
      if (on) layer->setIsFrozen(false);
      found = true;
    });
    // An unknown name is logged and the remaining names are still handled. After an exclusive
    // switch in which no name matches, all layers are left in the opposite state.
    if (!found) LogValue("Unable to find Layer", name);
    for (LayerEntry& entry : list)
      if (SameLayer(entry.name, name)) entry.on = on;
  }
}

}  // namespace

void ApplyLayerVisibility(CParseCommandLine parameters, const OdDbDatabasePtr& database, const LayerList& list) {
  if (!parameters.IsOffLayersEmpty()) {
    LayerList copy = list;
    SetLayersOff(database, parameters.GetOffLayers(), copy, true);
    return;
  }
  if (!parameters.IsOnLayersEmpty()) {
    LayerList copy = list;
    SetLayersOn(database, parameters.GetOnLayers(), copy, true);
    return;
  }
  if (!parameters.IsPartOffLayersEmpty()) {
    LayerList copy = list;
    SetLayersOff(database, parameters.GetPartOffLayers(), copy, false);
  }
  // The on list runs after the off list, so a layer named in both ends up on. Its copy starts from
  // the caller's list again and does not show the off changes; the drawing does.
  if (!parameters.IsPartOnLayersEmpty()) {
    LayerList copy = list;
    SetLayersOn(database, parameters.GetPartOnLayers(), copy, false);
  }
}

int SetLayersOff(const OdDbDatabasePtr& database, const OdString& names, LayerList& list, bool exclusive) {
  std::vector<std::string> pieces = ListNames(names);
  VerboseMessage("Set Layers Off");
  SwitchLayers(database, pieces, list, exclusive, false);
  return 0;
}

int SetLayersOn(const OdDbDatabasePtr& database, const OdString& names, LayerList& list, bool exclusive) {
  VerboseMessage("Set Layers On");
  SwitchLayers(database, ListNames(names), list, exclusive, true);
  return 0;
}

int SetAllLayersOff(const OdDbDatabasePtr& database, LayerList& list) {
  VerboseMessage("Set All Layers Off");
  OdDbLayerTablePtr table = database->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  ForEachLayer(table.get(), [](OdDbLayerTableRecord* layer) { layer->setIsOff(true); });
  for (LayerEntry& entry : list) entry.on = false;
  return 0;
}

int SetAllLayersOn(const OdDbDatabasePtr& database, LayerList& list) {
  VerboseMessage("Set All Layers On");
  OdDbLayerTablePtr table = database->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  ForEachLayer(table.get(), [](OdDbLayerTableRecord* layer) { layer->setIsOff(false); });
  for (LayerEntry& entry : list) entry.on = true;
  return 0;
}

// The entries of names and on belong together by index. The result is 0 even when the file cannot
// be opened or has no section line, and the flags are then unchanged.
int ParseLayerState(int, const std::string& fileName, const std::vector<std::string>& names,
                    std::vector<bool>& on) {
  std::ifstream in(fileName);
  if (!in) return 0;
  // One line lower-cased and without blanks at either end; false when reading ended (a last
  // line without a line end is not taken).
  auto readLine = [&](std::string& line) {
    std::getline(in, line);
    if (!in.good()) return false;
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t first = line.find_first_not_of(' ');
    line = first == std::string::npos ? std::string() : line.substr(first, line.find_last_not_of(' ') - first + 1);
    return true;
  };
  auto has = [](const std::string& line, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
      if (line.find(part) != std::string::npos) return true;
    return false;
  };
  enum class State { None, On, Off, PartOn, PartOff } state = State::None;
  std::string line;
  // Lines before the first section line are skipped. The state is tested before reading, so the
  // line after the section line is not used up here and becomes the first pattern.
  while (state == State::None && readLine(line)) {
    if (has(line, {"[on]"}))
      state = State::On;
    else if (has(line, {"[off]"}))
      state = State::Off;
    else if (has(line, {"[part on]", "[parton]", "[partial on]", "[force on]"}))
      state = State::PartOn;
    else if (has(line, {"[part off]", "[partoff]", "[partial off]", "[force off]"}))
      state = State::PartOff;
  }
  if (state == State::None) return 0;
  // A full section starts from the opposite state: "[On]" clears all flags and the patterns set
  // some again, while "[Off]" sets them all first. The two partial sections keep the flags they
  // were given.
  if (state == State::On || state == State::Off)
    for (size_t i = 0; i < on.size(); ++i) on[i] = state == State::Off;
  const bool turnOn = state == State::On || state == State::PartOn;
  while (readLine(line)) {
    // All patterns of a file set the same value, so their order and repeated matches make no
    // difference. The double bound keeps the loop inside the shorter of the two vectors.
    for (size_t i = 0; i < names.size() && i < on.size(); ++i)
      if (WildcardMatch(line.c_str(), names[i].c_str())) on[i] = turnOn;
  }
  return 0;
}
