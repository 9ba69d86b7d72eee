// The run log, the critical-error log ("critical_errors.log") and the printers whose values
// are kit strings.
#pragma once

#include <fstream>
#include <string>

#include "log/Messages.h"
#include "kit/kernel/OdAnsiString.h"
#include "kit/kernel/OdString.h"

extern std::ofstream CriticalErrorLog;
extern OdString CriticalErrorFolder;  // with its trailing separator

// Opens the run log for appending. The log counts as open only when the file opened; otherwise
// "Unable to open log file: <name>" is printed and messages stay on standard output.
void OpenLogFile(const std::string& name);
void OpenLogFile(const char* name);
void OpenLogFile(const OdString& name);
void CloseLogFile();

// One label-and-value line to the run log, or to standard output in verbose mode.
// The OdAnsiString form drops ": " after an empty label; the OdString form keeps it.
void LogValue(const char* label, const OdAnsiString& value);
void LogValue(const char* label, const OdString& value);

// The local time in asctime layout, with its trailing newline.
std::string GetAscTime();

// Chooses the folder of the critical-error log from the output file name.
void SetCriticalErrorFolder(const OdString& outputName);
// 0 when the critical-error log is open, 1 when it cannot be opened.
int OpenCriticalErrorLog();
void CloseCriticalErrorLog();
// The path of the critical-error log as a file name for the operating system.
std::string CriticalErrorLogPath();

// Appends a critical error to the log and always shows "message: detail" on standard output.
// Result 0 when the log line was written, 1 when the log could not be opened.
int WriteCriticalError(const std::string& message, const OdAnsiString& detail);
int CriticalError(const char* message, const OdString& detail);
int CriticalError(const std::string& message, const OdString& detail);
int CriticalError(const OdAnsiString& message, const OdString& detail);
int CriticalError(const char* message, const char* detail);
int CriticalError(const std::string& message, const std::string& detail);
int CriticalError(const std::string& message, const char* detail);
int CriticalError(const char* message, const std::string& detail);

// PrintMessage with a kit-string value: label, ": " after a non-empty label, the value (an
// OdString in its "\u"-escaped form). Shown once per run whatever the debug settings.
void PrintMessage(const char* label, const OdString& value);
void PrintMessage(const char* label, const OdAnsiString& value);
// The OdAnsiString value widened and escaped.
void PrintMessageWide(const char* label, const OdAnsiString& value);
