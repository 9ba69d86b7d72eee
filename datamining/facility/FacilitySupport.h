// What the facility modes share besides the data-mining base: their run input, the objects of
// handle texts, saving the updated drawing with the messages of a mode, and the names of the
// side files they derive from the input drawing.
#pragma once

#include <string>

#include "datamining/DataMiningModes.h"
#include "datamining/DataMiningState.h"
#include "kit/db/DbDatabase.h"

// The facility product's names inside drawings.
inline constexpr const wchar_t* kRoomStampBlock = L"RNB-VBF";
inline constexpr const wchar_t* kFireStampBlock = L"RNB-BSP";
inline constexpr const wchar_t* kFacilitySpaceApplication = L"QUORVA_SPACE";
inline constexpr const wchar_t* kFacilityDataEntry = L"QUORVADATA";

// The names and values a facility mode is called with.
struct FacilityRunInput {
  ModeNames Names;
  bool ListViews = false;       // DX4s: list the rooms and blocks only, write nothing
  std::string JsonParameters;   // the JSON option's text (a file name or an inline document)
};

// The object a hexadecimal handle text names (brackets around it are dropped); null when the
// text is no handle or the drawing has no such object.
OdDbObjectId ObjectOfHandleText(OdDbDatabase* database, OdString text);
OdDbObjectId ObjectOfHandleText(OdDbDatabase* database, const std::string& text);

// The messages of one mode's save.
struct SaveMessages {
  const char* Creating;  // "Creating new AutoCAD file"
  const char* Failed;    // "Unable to save AutoCAD file"
};
inline constexpr SaveMessages kAutoCadSaveMessages{"Creating new AutoCAD file", "Unable to save AutoCAD file"};
inline constexpr SaveMessages kDwgSaveMessages{"Creating new DWG file", "Unable to save dwg file"};

// Writes the drawing under the output name, DXF for a ".dxf" name and DWG otherwise (any letter
// case), release AC1024, DXF precision 16; the file appears only when complete. Logs "Writing
// to" and "Done writing to"; on failure the mode's message with the name and the kit's reason.
// 0, or kUnsavedDrawing.
int SaveFacilityDrawing(OdDbDatabase* database, const OdString& output, const SaveMessages& messages);

// The name of a side file beside the input: its final extension (whatever its letter case)
// replaced by the replacement ("_xdata.json", ".txt"). False, with "Report would replace the
// input drawing" and the name, when that name is the input itself.
bool DeriveSideFileName(const OdString& input, const OdString& replacement, OdString& name);

// The integer at the start of a text, read the way the C library's atoi reads it (leading
// blanks, a sign, digits; 0 without digits), kept within 32 bits.
int LeadingInteger(const OdString& text);
