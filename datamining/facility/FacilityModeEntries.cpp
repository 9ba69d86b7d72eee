// The program's entries of the facility modes: each hands its mode the process's data-mining
// state and the run's option values.
#include "datamining/ModeEntries.h"
#include "datamining/facility/FacilityModes.h"

namespace {

// Packs the arguments of one mode into a single run input. Names a mode has no use for default to
// empty text, the last name slot is empty for all modes, and JsonParameters is the one option
// value carried over.
FacilityRunInput Input(const DataMiningOptions& options, const OdString& input, const OdString& output,
                       const OdString& value, const OdString& roomLayers, const OdString& textLayers = OdString(),
                       const OdString& hatchLayers = OdString(), bool listViews = false) {
  FacilityRunInput run;
  run.Names = ModeNames{input, output, value, roomLayers, textLayers, hatchLayers, OdString()};
  run.ListViews = listViews;
  run.JsonParameters = options.JsonParameters;
  return run;
}

// The block-name filter of the command line joins the names of the parameter document.
DataMiningState& StateWithBlockNames(const OdStringArray& blockNames) {
  // Held by reference, so the names added below stay in the process's state after this call.
  DataMiningState& state = ProgramDataMiningState();
  // A name the list already contains is skipped, so a repeated filter adds no second entry; an
  // empty filter leaves the list unchanged.
  for (const OdString& name : blockNames)
    if (!state.BlockNameList.contains(name)) state.BlockNameList.push_back(name);
  return state;
}

}  // namespace

int RunDX4s(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value, OdString roomLayers,
            bool listViews, const OdStringArray& blockNames) {
  // The mode takes its options by non-const reference; it gets a copy, so its changes do not reach
  // the caller's values.
  DataMiningOptions options = runOptions;
  return RunFacilityDX4s(Input(runOptions, input, output, value, roomLayers, OdString(), OdString(), listViews),
                         StateWithBlockNames(blockNames), options);
}

int RunDX4Update(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                 OdString roomLayers, bool listViews, const OdStringArray& blockNames) {
  DataMiningOptions options = runOptions;
  return RunFacilityDX4Update(Input(runOptions, input, output, value, roomLayers, OdString(), OdString(), listViews),
                              StateWithBlockNames(blockNames), options);
}

int ProcessDU1(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
               OdString roomLayers) {
  DataMiningOptions options = runOptions;
  return RunFacilityDU1(Input(runOptions, input, output, value, roomLayers), ProgramDataMiningState(), options);
}

int RunDU4(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value) {
  DataMiningOptions options = runOptions;
  // No room layers are passed, since DU4 finds its rooms by room number or by the polylines the
  // rows name.
  return RunFacilityDU4(Input(runOptions, input, output, value, OdString()), ProgramDataMiningState(), options);
}

int ProcessBOA(const DataMiningOptions& runOptions, OdString input, OdString value, OdString roomLayers,
               OdString textLayers, OdString hatchLayers) {
  DataMiningOptions options = runOptions;
  // The output name stays empty because the report is named after the input drawing.
  return RunFacilityBOA(Input(runOptions, input, OdString(), value, roomLayers, textLayers, hatchLayers),
                        ProgramDataMiningState(), options);
}

int ProcessDX3(const DataMiningOptions& runOptions, OdString input, OdString compareFile, OdString value,
               OdString roomLayers, OdString textLayers, OdString hatchLayers) {
  DataMiningOptions options = runOptions;
  // The compare drawing travels in the output slot, where the mode reads it as run.Names.Output.
  return RunFacilityDX3(Input(runOptions, input, compareFile, value, roomLayers, textLayers, hatchLayers),
                        ProgramDataMiningState(), options);
}
