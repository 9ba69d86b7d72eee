// The readers of the data sections of a data-mining parameter document: "Areas", "XData", the
// code tables "XData_Codes", "Room_Data_Codes", "Room_Type_Codes" and "OE_Codes", the update
// rows "XDATA_UPDATE", "XDATA_DEFAULTS" and "DX4_UPDATE", and "Blocks". Each takes the section's
// value and appends records to its list (the row sections empty their list first).
//
// Keys are matched without regard to case; a value counts only as a string, an integer (a
// number that fits 32 bits), an array or an object, and a member of another type is skipped.
// A record enters its list only when its reader recognised one of its members. A number given
// as text must be the whole text; anything else is reported and skipped.
#pragma once

#include <rapidjson/document.h>

#include <map>
#include <string>
#include <vector>

#include "datamining/MiningRecords.h"
#include "datamining/XDataRecords.h"

// "Areas": record objects with "RoomId", "Handle", hatch layer and colour-code pairs ("LAYER",
// "COLORCODE", directly or in an "Areas" array or object) and texts ("Text"). A colour code
// goes to the list of its layer's position in the hatch layers.
void ReadAreas(const rapidjson::Value& section, const OdStringArray& hatchLayers, std::vector<AreaRecord>& areas);
bool ReadArea(const rapidjson::Value& object, const OdStringArray& hatchLayers, AreaRecord& area);

// "XData": record objects with "Code", "Name" and "Values" ("Name" and "Value" each).
void ReadXDataSection(const rapidjson::Value& section, OdArray<XDataRecord>& records);

// A code table of [index, name, code] triples.
void ReadDataCodes(const rapidjson::Value& section, OdArray<CodeEntry>& codes);
// A code table of [code, name, text] triples; escapes of name and text resolved.
void ReadTypeCodes(const rapidjson::Value& section, OdArray<TypeCodeEntry>& codes);
// "XData_Codes" into the code list, and each name's index into the map (first name wins).
void ReadXDataCodes(const rapidjson::Value& section, OdArray<CodeEntry>& codes,
                    std::map<OdString, int>& nameIndex);

// "XDATA_UPDATE" / "XDATA_DEFAULTS": one row object or an array of them, with "RoomId" (or
// "RaumNummer"), "Handle" (hexadecimal), "SysCode" and "Values". The list is emptied first.
// Names of values given as [code, value, name] triples are looked up in the name index.
void ReadXDataUpdates(OdArray<XDataUpdate>& rows, const rapidjson::Value& section,
                      const std::map<OdString, int>& nameIndex);

// "DX4_UPDATE": rows with "Polyline_Handle", "Block_Handle", "SysCode" and "Values" pairs. The
// list is emptied first.
void ReadDX4Updates(OdArray<DX4Update>& rows, const rapidjson::Value& section);

// "Blocks": block objects with their room id, handle, block name and four attribute values.
void ReadBlocksSection(const rapidjson::Value& section, std::vector<BlockData>& rows);

// The handle text of an update row: leading blanks and tabs skipped, then hexadecimal digits
// to the end; anything else gives the null handle.
OdDbHandle ParseHandleText(const std::string& text);
