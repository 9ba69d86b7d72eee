// The entries of the data-mining and data-update modes, as the run driver calls them. Each
// reads its input drawing itself and returns the run's exit value: 0 after a run, -2000 when the
// drawing cannot be read, -2001 when the updated drawing cannot be saved, or its own codes.
// Names and layer lists are kit strings; layer lists are ";"-separated.
#pragma once

#include <string>
#include <vector>

#include "datamining/DataMiningState.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

class CParseCommandLine;

// The option values of the run (the parameter store's), as the modes take them. Each entry
// below takes them first and hands its mode a copy (the parameter document may change some).
DataMiningOptions OptionsOfTheRun(const CParseCommandLine& store);

// The list of texts given to DX2, DXList and DX5 is emptied by them. The scraper reads texts,
// polylines and hatches, no attributes: the invisible-attributes switch changes nothing there.
int ProcessScraper(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                   OdString roomLayers, OdString textLayers, OdString hatchLayers, std::vector<std::string>& texts,
                   bool invisibleAttributes);
int ProcessMiner(const DataMiningOptions& runOptions, OdString input, OdString parameterDocument, OdString roomLayers,
                 OdString textLayers, OdString hatchLayers);
int ProcessDXList(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                  OdString roomLayers, OdString textLayers, OdString hatchLayers, OdString blockLayers,
                  std::vector<std::string>& texts);
// DX5 takes its rooms from the layer "_EP_SUPERFICI" whatever room and hatch layers are given.
int ProcessDX5(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
               OdString roomLayers, OdString textLayers, OdString hatchLayers, std::vector<std::string>& texts);
int ProcessSmelter(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                   OdString roomLayers, OdString textLayers, OdString hatchLayers);
// BA1, DX4s and DX4: the block names of the command line (blockNames) join those of the
// parameter document.
int ProcessBA1(OdString input, OdString output, OdString value, OdString roomLayers, OdString textLayers,
               OdString hatchLayers, const OdStringArray& blockNames);
int ProcessExportData(OdString input, OdString roomLayers, OdString textLayers);

int RunDX4s(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value, OdString roomLayers,
            bool listViews, const OdStringArray& blockNames);
int RunDX4Update(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                 OdString roomLayers, bool listViews, const OdStringArray& blockNames);
int ProcessDU1(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
               OdString roomLayers);
int RunDU4(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value);
int ProcessBOA(const DataMiningOptions& runOptions, OdString input, OdString value, OdString roomLayers,
               OdString textLayers, OdString hatchLayers);
int ProcessDX3(const DataMiningOptions& runOptions, OdString input, OdString compareFile, OdString value,
               OdString roomLayers, OdString textLayers, OdString hatchLayers);

// 1 after a run (the driver ends such a run with 0); -2000 when the drawing cannot be read and
// -2004 when the distance file cannot be written.
int CreateDistanceJSON(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                       OdString roomLayers, OdString textLayers, OdString textLayerPrefix);
int CreateDummyEntities(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                        OdString roomLayers, OdString textLayers);
