// The data-mining sections of the JSON parameter document, read into the process's data-mining
// state (and the parameter store's layer texts and option values).
#include "datamining/JsonDataSections.h"

#include "common/ParseCommandLine.h"
#include "common/StringUtils.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/DataSections.h"

// Picks the reader for one section by its name, ignoring case, and passes it the tables of the
// shared data-mining state to fill. A name that matches none of the branches is ignored without a
// message. "XData_Codes" and "XDATA_DEFAULTS" work with the same XDataNameIndex.
void ReadJsonDataSection(const std::string& section, const JsonMember& member, CParseCommandLine& store) {
  DataMiningState& state = ProgramDataMiningState();
  const rapidjson::Value& value = member.value;
  if (EqualsNoCase(section, std::string("Parameters"))) {
    // ReadDMParameters works on an options object, so the store's present values are copied in
    // before the call and the results copied back after it. An option added here needs both
    // copies. The three layer texts are passed straight from the store.
    DataMiningOptions options;
    options.AltTextLayers = store.AltTextLayers;
    options.ExtraAreaLayers = store.ExtraAreaLayers;
    options.OutputColorCodes = store.OutputColorCodes;
    ReadDMParameters(value, state, options, store.RLayers, store.TLayers, store.HLayers);
    store.AltTextLayers = options.AltTextLayers;
    store.ExtraAreaLayers = options.ExtraAreaLayers;
    store.OutputColorCodes = options.OutputColorCodes;
  } else if (EqualsNoCase(section, std::string("XData_Codes"))) {
    ReadXDataCodes(value, state.XDataCodes, state.XDataNameIndex);
  } else if (EqualsNoCase(section, std::string("Room_Data_Codes"))) {
    ReadDataCodes(value, state.RoomDataCodes);
  } else if (EqualsNoCase(section, std::string("Room_Type_Codes"))) {
    ReadTypeCodes(value, state.RoomTypeCodes);
  } else if (EqualsNoCase(section, std::string("OE_Codes"))) {
    ReadTypeCodes(value, state.OECodes);
  } else if (EqualsNoCase(section, std::string("XDATA_DEFAULTS"))) {
    ReadXDataUpdates(state.XDataDefaults, value, state.XDataNameIndex);
  }
}

void InstallJsonDataSectionReader() { DataSectionReader = &ReadJsonDataSection; }
