// Program-wide values of a run, set by the run driver and read everywhere.
#pragma once

#include <ctime>
#include <string>

#include "OdString.h"
#include "common/FileFormat.h"

extern std::string ProgramFolder;       // the program's folder with its trailing separator, or empty
extern OdString ProgramFolderWide;      // the same folder with a trailing "/"
extern bool QuietMode;                  // no banner, no file-name echoes, no timing line
extern FileFormat OutputFormatCode;     // the output format of the run
extern const std::string ProgramVersion;
extern const std::string ProductName;
extern std::clock_t StartClock;         // processor clock at program start

// Values of the engine branch read by the writers.
extern bool StrokeAllShxFlag;
extern int ColorQuantization;
