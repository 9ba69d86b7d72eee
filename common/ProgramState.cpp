/*
 * Defines the process-wide values, empty or zero until assigned elsewhere.
 */
#include "common/ProgramState.h"

std::string ProgramFolder;
OdString ProgramFolderWide;
std::clock_t StartClock = 0;
