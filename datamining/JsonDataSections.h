// The data-mining sections of the JSON parameter document: "Parameters", "XData_Codes",
// "Room_Data_Codes", "Room_Type_Codes", "OE_Codes" and "XDATA_DEFAULTS".
//
// The parameter store finds these sections and hands each one, under its name as written above,
// to the reader installed in DataSectionReader (common/ParseCommandLine.h); the store itself
// knows nothing of the data-mining tables. InstallJsonDataSectionReader installs
// ReadJsonDataSection; the program calls it before it parses its arguments.
#pragma once

#include <string>

#include "common/ParseCommandLine.h"

// Reads one data-mining section of the parameter document into the data-mining tables.
void ReadJsonDataSection(const std::string& section, const JsonMember& member, CParseCommandLine& store);

void InstallJsonDataSectionReader();
