// Services of the run driver: the run-statistics line of "memorydata.csv", the crash report,
// the kit's assertion report and the clock in milliseconds (the current user's name:
// common/FileRoutines.h).
#pragma once

#include <cstdint>
#include <string>

#include "app/RunFiles.h"
#include "common/FileRoutines.h"

// Appends "input","output",run,seconds,peak Kb (the run's names) to ProgramFolder +
// "memorydata.csv" and, unless quiet, shows the elapsed processor time.
void WriteRunStatistics(const std::string& runName, const RunFiles& files, bool quiet);
// The fields of the statistics line for the given names (double quotes inside them doubled).
std::string RunStatisticsLine(const std::string& input, const std::string& output, const std::string& runName,
                              double seconds, long peakKb);

// Reports a crash on standard error ("Error: signal N:" and up to 10 stack frames) and ends the
// process with status 1. Uses only async-signal-safe calls.
[[noreturn]] void HandleCrashSignal(int signalNumber);
// Installs HandleCrashSignal for SIGSEGV, on its own stack so that a stack overflow is reported too.
void InstallCrashHandler();

// The kit's assertion hook: reports at debug level 0 and always returns.
void ReportAssertion(const char* expression, const char* fileName, int lineNumber);

uint64_t GetMilliseconds();
