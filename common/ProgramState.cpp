#include "ProgramState.h"

std::string ProgramFolder;
OdString ProgramFolderWide;
bool QuietMode = false;
FileFormat OutputFormatCode = FileFormat::None;
const std::string ProgramVersion = std::string("V") + "25.11" + ".152" + "r";
const std::string ProductName = "Kestrelvane 2025";
std::clock_t StartClock = 0;

bool StrokeAllShxFlag = false;
int ColorQuantization = 0;
