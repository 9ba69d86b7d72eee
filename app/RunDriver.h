// The road of a run: from the command line to the exit value.
#pragma once

#include <string>

#include "kit/kernel/OdString.h"

// The whole run; the result is the process's exit value.
int RunDriver(int argc, char** argv);

// The program's path as the first argument names it; a bare command name found through the
// search path is the running program itself.
std::string ProgramPath(const char* firstArgument);
// The run log's name when none is given: the output name (or the input name when there is no
// output) with its extension replaced by "log", or ".log" appended when it has none.
OdString DefaultLogFileName(const OdString& output, const OdString& input);
// The two settled forms of a name: surrounding double quotes removed, "//" made "/".
OdString CleanFileName(OdString name);
