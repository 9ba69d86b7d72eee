// The parameter step every data-mining mode starts with: the layer lists, block names, colour
// table and (on request) the data sections of a parameter file named by the mode's value, or
// the layer lists of the command line; and the checks of those layers against the drawing.
#pragma once

#include <rapidjson/document.h>

#include "datamining/DataMiningState.h"
#include "kit/db/DbDatabase.h"

// Which data sections of the parameter file a mode reads.
struct DataSectionChoice {
  bool Areas = false;
  bool Blocks = false;
  bool XData = false;            // "XData" and the code, update and default sections
  bool SkipColourTable = false;
};

// File form: empties the collections and the room and text layer lists, reads the colour table
// (unless skipped; without one and without areas or blocks to read it stops there) and the
// parameter file: its "Parameters" and the chosen sections; then checks the layers. An empty
// file name reads no file.
void ProcessDMParameters(OdDbDatabase* database, DataMiningState& state, DataMiningOptions& options,
                         const OdString& parameterFile, const DataSectionChoice& sections);
// Command-line form: empties the collections (not the layer lists), reads the colour table when
// there is one, splits the three layer texts into their lists where these are empty, and checks
// the layers.
void ProcessDMParameters(OdDbDatabase* database, DataMiningState& state, const DataMiningOptions& options,
                         const OdString& roomLayers, const OdString& textLayers, const OdString& hatchLayers);

// Reads a "Parameters" object: array values fill the layer lists (each name once), text values
// set the caller's room, text and hatch layer texts, the extra-area and alternative-text
// options and the block names where these are empty; then the empty lists are split from the
// texts. Always 0.
int ReadDMParameters(const rapidjson::Value& parameters, DataMiningState& state, DataMiningOptions& options,
                     OdString& roomLayers, OdString& textLayers, OdString& hatchLayers);

// Reports the room, text and hatch layers the drawing lacks, the colour-table layers that are no
// hatch layers and the hatch layers without a colour-table row; then fills the extra-area list
// from the option when it is empty.
void CheckDMLayers(OdDbDatabase* database, DataMiningState& state, const DataMiningOptions& options);
// Reports the room, text, hatch and alternative-text layers the drawing lacks.
void CheckSpecialLayerExistance(OdDbDatabase* database, const DataMiningState& state);

// The full name of a file the data-mining modes read (colour table, parameter file), found in
// the working folder, the drawing's folder or the font folders; empty when there is none.
OdString FindDataFile(OdDbDatabase* database, const OdString& name);
