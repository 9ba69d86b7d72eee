// The facility product's map file "QuorvadataAcadEx.map.CFG": rows of ";"-separated fields
// (a field may be enclosed in double quotes), the third field a room type and the fourth the
// text a fire stamp shows for it. Read with the CSV reader the engine uses for its code-page map.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kit/kernel/OdString.h"

inline constexpr const char* kFacilityMapFileName = "QuorvadataAcadEx.map.CFG";
// A map file is a small table; a larger file is refused before it is read.
inline constexpr long long kLargestFacilityMapFile = 8LL * 1024 * 1024;

// Where the map file is looked for, in order: beside the parameter file as it was named, beside
// the parameter file as it was found, and beside the JSON parameter document (when the option
// names a file). A name without a folder stands for the working folder.
std::vector<std::string> FacilityMapFileCandidates(const OdString& parameterFile, const OdString& foundParameterFile,
                                                   const std::string& jsonParameters);

// Adds a pair per row whose third and fourth fields are both filled: the third field up to its
// first "," as the key, the fourth as the value, each with its "\u" escapes resolved; the first
// row of a key wins (keys are exact). A row that cannot be split (an open quote) is reported with
// its line number and skipped. False when the file cannot be opened or is too large; a file that
// breaks off (a line beyond the reader's limit) keeps the rows read before, with a message.
bool ReadFacilityMapFile(const std::string& path, std::map<OdString, OdString>& entries);
