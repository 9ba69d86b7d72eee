// Values that belong to the process rather than to one run: where the program lives (its side
// files go there) and the processor clock at its start; and the program's name and version.
#pragma once

#include <ctime>
#include <string>

#include "kit/kernel/OdString.h"
#include "common/FileFormat.h"

extern std::string ProgramFolder;       // the program's folder with its trailing separator, or empty
extern OdString ProgramFolderWide;      // the same folder with a trailing "/"
extern std::clock_t StartClock;         // processor clock at program start

inline const std::string ProgramVersion = std::string("V") + "25.11" + ".152" + "r";
inline const std::string ProductName = "Kestrelvane 2025";
