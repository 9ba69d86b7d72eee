// The program's entries of the area and block modes: each hands its mode the process's
// data-mining state and the run's option values.
#include "datamining/ModeEntries.h"

#include "common/ParseCommandLine.h"
#include "datamining/DataMiningModes.h"

// Copies the parsed option values into a plain options record and forwards each mode entry to the
// run function that does the work. An entry packs its strings into a ModeNames, fetches the
// program-wide mining state and, where the mode takes options, passes a local copy, so changes the
// mode makes to them do not reach the caller. The state, by contrast, is passed by reference and
// shared between the entries. Each entry returns the run function's result unchanged.
DataMiningOptions OptionsOfTheRun(const CParseCommandLine& store) {
  DataMiningOptions options;
  options.AltTextLayers = store.AltTextLayers;
  options.ExtraAreaLayers = store.ExtraAreaLayers;
  options.OutputColorCodes = store.OutputColorCodes;
  options.MaxStringLength = store.MaxStringLength;
  options.JsonParametersGiven = store.JsonParametersGiven;
  options.JsonParameters = store.JsonParameters;
  options.BlockingLines = store.BlockingLines;
  options.CorridorLines = store.CorridorLines;
  options.ThresholdDistance = store.ThresholdDistance;
  options.CreateDummyEntitiesBasic = store.CreateDummyEntitiesBasic;
  return options;
}

namespace {

// Fills the record by position, so the argument order must follow the member order of ModeNames.
// The arguments share one type, so two swapped names would still compile and send, say, text
// layers to the room-layer slot.
ModeNames Names(const OdString& input, const OdString& output, const OdString& value, const OdString& roomLayers,
                const OdString& textLayers, const OdString& hatchLayers, const OdString& blockLayers = OdString()) {
  return ModeNames{input, output, value, roomLayers, textLayers, hatchLayers, blockLayers};
}

}  // namespace

int ProcessScraper(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                   OdString roomLayers, OdString textLayers, OdString hatchLayers, std::vector<std::string>& texts,
                   bool /*invisibleAttributes*/) {
  // Emptied before the run, so the caller gets an empty list even when the drawing cannot be read.
  texts.clear();
  DataMiningOptions options = runOptions;
  return RunScraper(Names(input, output, value, roomLayers, textLayers, hatchLayers), ProgramDataMiningState(),
                    options);
}

int ProcessMiner(const DataMiningOptions& runOptions, OdString input, OdString parameterDocument, OdString roomLayers,
                 OdString textLayers, OdString hatchLayers) {
  DataMiningOptions options = runOptions;
  // The miner has no output name. The empty string holds that slot so that the parameter document
  // lands in the value slot.
  return RunMiner(Names(input, OdString(), parameterDocument, roomLayers, textLayers, hatchLayers),
                  ProgramDataMiningState(), options);
}

int ProcessDXList(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                  OdString roomLayers, OdString textLayers, OdString hatchLayers, OdString blockLayers,
                  std::vector<std::string>& texts) {
  texts.clear();
  DataMiningOptions options = runOptions;
  // The one entry here that fills the block-layer slot; the others leave it at its empty default.
  return RunBlockList(Names(input, output, value, roomLayers, textLayers, hatchLayers, blockLayers),
                      ProgramDataMiningState(), options);
}

int ProcessDX5(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
               OdString roomLayers, OdString textLayers, OdString hatchLayers, std::vector<std::string>& texts) {
  texts.clear();
  DataMiningOptions options = runOptions;
  return RunDX5(Names(input, output, value, roomLayers, textLayers, hatchLayers), ProgramDataMiningState(), options);
}

int ProcessSmelter(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                   OdString roomLayers, OdString textLayers, OdString hatchLayers) {
  DataMiningOptions options = runOptions;
  return RunSmelter(Names(input, output, value, roomLayers, textLayers, hatchLayers), ProgramDataMiningState(),
                    options);
}

int ProcessBA1(OdString input, OdString output, OdString value, OdString roomLayers, OdString textLayers,
               OdString hatchLayers, const OdStringArray& blockNames) {
  // Taken by reference so that the names added below are in the state before RunBlockTypes starts.
  // A name already listed is skipped: a list holding A, given A, B, B, ends as A, B.
  DataMiningState& state = ProgramDataMiningState();
  // The block-name filter of the command line joins the names of the parameter document.
  for (const OdString& name : blockNames)
    if (!state.BlockNameList.contains(name)) state.BlockNameList.push_back(name);
  return RunBlockTypes(Names(input, output, value, roomLayers, textLayers, hatchLayers), state);
}

int ProcessExportData(OdString input, OdString roomLayers, OdString textLayers) {
  // Output, value and hatch layers do not exist for this mode, and empty strings keep the room and
  // text layers in their positions.
  return RunExportData(Names(input, OdString(), OdString(), roomLayers, textLayers, OdString()),
                       ProgramDataMiningState());
}
