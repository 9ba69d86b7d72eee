// The program's entries of the facility modes: each hands its mode the process's data-mining
// state and the run's option values.
#include "common/ParameterGlobals.h"
#include "datamining/ModeEntries.h"
#include "datamining/facility/FacilityModes.h"

namespace {

FacilityRunInput Input(const OdString& input, const OdString& output, const OdString& value,
                       const OdString& roomLayers, const OdString& textLayers = OdString(),
                       const OdString& hatchLayers = OdString(), bool listViews = false) {
  FacilityRunInput run;
  run.Names = ModeNames{input, output, value, roomLayers, textLayers, hatchLayers, OdString()};
  run.ListViews = listViews;
  run.JsonParameters = JsonParameters;
  return run;
}

// The block-name filter of the command line joins the names of the parameter document.
DataMiningState& StateWithBlockNames(const OdStringArray& blockNames) {
  DataMiningState& state = ProgramDataMiningState();
  for (const OdString& name : blockNames)
    if (!state.BlockNameList.contains(name)) state.BlockNameList.push_back(name);
  return state;
}

}  // namespace

int RunDX4s(OdString input, OdString output, OdString value, OdString roomLayers, bool listViews,
            const OdStringArray& blockNames) {
  DataMiningOptions options = OptionsOfTheRun();
  return RunFacilityDX4s(Input(input, output, value, roomLayers, OdString(), OdString(), listViews),
                         StateWithBlockNames(blockNames), options);
}

int RunDX4Update(OdString input, OdString output, OdString value, OdString roomLayers, bool listViews,
                 const OdStringArray& blockNames) {
  DataMiningOptions options = OptionsOfTheRun();
  return RunFacilityDX4Update(Input(input, output, value, roomLayers, OdString(), OdString(), listViews),
                              StateWithBlockNames(blockNames), options);
}

int ProcessDU1(OdString input, OdString output, OdString value, OdString roomLayers) {
  DataMiningOptions options = OptionsOfTheRun();
  return RunFacilityDU1(Input(input, output, value, roomLayers), ProgramDataMiningState(), options);
}

int RunDU4(OdString input, OdString output, OdString value) {
  DataMiningOptions options = OptionsOfTheRun();
  return RunFacilityDU4(Input(input, output, value, OdString()), ProgramDataMiningState(), options);
}

int ProcessBOA(OdString input, OdString value, OdString roomLayers, OdString textLayers, OdString hatchLayers) {
  DataMiningOptions options = OptionsOfTheRun();
  return RunFacilityBOA(Input(input, OdString(), value, roomLayers, textLayers, hatchLayers),
                        ProgramDataMiningState(), options);
}

int ProcessDX3(OdString input, OdString compareFile, OdString value, OdString roomLayers, OdString textLayers,
               OdString hatchLayers) {
  DataMiningOptions options = OptionsOfTheRun();
  return RunFacilityDX3(Input(input, compareFile, value, roomLayers, textLayers, hatchLayers),
                        ProgramDataMiningState(), options);
}
