/*
 * Keeps two text files that are appended to, the run log and the critical-error log, and adds the
 * message forms for kit strings. The run log is opened by request, and LogFileOpen then steers the
 * other printers. The critical-error log opens at the first error and stays open until it is
 * closed explicitly, so SetCriticalErrorFolder() has to come before that error. File names are
 * decoded to their real form before opening, while kit strings are escaped for display.
 */
#include "log/RunLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>

#include "common/NameRoutines.h"
#include "common/TextConversions.h"

std::ofstream LogFile;
bool LogFileOpen = false;
std::ofstream CriticalErrorLog;
OdString CriticalErrorFolder;

namespace {

std::string Escaped(const OdString& value) { return ToAsciiString(value, L"\\u", OdString()); }

// The folder of the critical-error log as the operating system names it, with "/" separators
// and a trailing "/". The escapes are resolved first, so that their backslashes are never taken
// for separators.
std::string CriticalErrorLogFolder() {
  std::string folder = DecodeToUtf8(CriticalErrorFolder);
  size_t sep = folder.find_last_of("/\\");
  // Cuts what follows the last separator, unless that separator is the first or the last
  // character: "out/run" becomes "out/". A bare "out" is left whole and gets its slash below.
  if (sep != std::string::npos && sep > 0 && sep != folder.size() - 1) folder.erase(sep + 1);
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

void OpenLogFile(const std::string& name) {
  std::string cleaned = name;
  // Single quotes are taken out wherever they stand in the name, so a quoted name opens the plain
  // file.
  ReplaceAll(cleaned, "'", "");
  WriteStdoutLine("Making log file: " + cleaned);
  // Only one run log is open at a time, and the single stream has to be closed before it can be
  // opened on another file.
  if (LogFileOpen) CloseLogFile();
  LogFile.clear();
  // Append mode keeps the lines of earlier runs. On failure the flag stays false, and verbose and
  // trace lines go to standard output.
  LogFile.open(cleaned, std::ios::out | std::ios::app);
  LogFileOpen = LogFile.is_open();
  if (!LogFileOpen) WriteStdoutLine("Unable to open log file: " + cleaned);
}

void OpenLogFile(const char* name) { OpenLogFile(std::string(name ? name : "")); }
// A kit-string name may arrive escaped (names derived from the input name): the log is opened
// under the real name.
void OpenLogFile(const OdString& name) { OpenLogFile(DecodeToUtf8(name)); }

void CloseLogFile() {
  if (!LogFileOpen) return;
  LogFile.close();
  LogFileOpen = false;
}

// An open log gets the value whether or not VerboseFlag is set; with the log closed, the flag
// decides between standard output and nothing. An empty label leaves the value alone, whereas the
// OdString form still writes the colon.
void LogValue(const char* label, const OdAnsiString& value) {
  std::string text = label ? label : "";
  if (!text.empty()) text += ": ";
  text += Escaped(OdString(value));
  if (LogFileOpen)
    WriteLogLine(text);
  else if (VerboseFlag)
    WriteStdoutLine(text);
}

void LogValue(const char* label, const OdString& value) {
  std::string text = std::string(label ? label : "") + ": " + Escaped(value);
  if (LogFileOpen)
    WriteLogLine(text);
  else if (VerboseFlag)
    WriteStdoutLine(text);
}

std::string GetAscTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  // asctime_r ends its text with a newline, and the failure value keeps to that form; once
  // WriteCriticalError() strips newlines, a failed stamp is just empty.
  if (!asctime_r(&local, buffer)) return "\n";
  return buffer;
}

void SetCriticalErrorFolder(const OdString& outputName) {
  int sep = FindLastSeparator(outputName);
  // The separator is kept: in "out/run.txt" it stands at index 3, and left(4) gives "out/".
  CriticalErrorFolder = sep > 0 ? outputName.left(sep + 1) : OdString(L"./");
}

std::string CriticalErrorLogPath() {
  return CriticalErrorLogFolder() + "critical_errors.log";
}

// Returns 0 when the log is ready and 1 when it can't be opened. A log already open is kept even
// if the folder has changed since.
int OpenCriticalErrorLog() {
  if (CriticalErrorLog.is_open()) return 0;
  // The escaped folder is for messages; the file itself is opened under its real name.
  std::string path = CriticalErrorLogPath();
  std::string shown = Escaped(OdString(path));
  CriticalErrorLog.clear();
  CriticalErrorLog.open(path, std::ios::out | std::ios::app);
  if (!CriticalErrorLog.is_open()) {
    // Opening is tried again at each critical error, but this form of PrintMessage shows the same
    // notice only once on standard output.
    PrintMessage("Unable to open Critical Errors Log", OdString(shown));
    return 1;
  }
  return 0;
}

void CloseCriticalErrorLog() {
  if (CriticalErrorLog.is_open()) CriticalErrorLog.close();
}

// All CriticalError() forms end here. Newlines are removed from stamp and message so that they
// stay on one log line, while the detail is written as given. The result is that of opening the
// log, 0 or 1.
int WriteCriticalError(const std::string& message, const OdAnsiString& detail) {
  int result = OpenCriticalErrorLog();
  if (result == 0) {
    std::string stamp = GetAscTime();
    ReplaceAll(stamp, "\n", "");
    std::string oneLine = message;
    ReplaceAll(oneLine, "\n", "");
    std::string line = stamp + "  " + oneLine;
    if (!detail.isEmpty()) line += " - " + detail.str();
    CriticalErrorLog << line << '\n';
    CriticalErrorLog.flush();
  }
  // The message reaches standard output also when the log could not be written.
  WriteStdoutLine(message + ": " + detail.str());
  return result;
}

// The forms with a kit-string detail escape it; narrow details pass unchanged. Null C texts become
// empty ones.
int CriticalError(const char* message, const OdString& detail) {
  return WriteCriticalError(message ? message : "", OdAnsiString(Escaped(detail)));
}
int CriticalError(const std::string& message, const OdString& detail) {
  return WriteCriticalError(message, OdAnsiString(Escaped(detail)));
}
int CriticalError(const OdAnsiString& message, const OdString& detail) {
  return WriteCriticalError(message.str(), OdAnsiString(Escaped(detail)));
}
int CriticalError(const char* message, const char* detail) {
  return WriteCriticalError(message ? message : "", OdAnsiString(detail ? detail : ""));
}
int CriticalError(const std::string& message, const std::string& detail) {
  return WriteCriticalError(message, OdAnsiString(detail));
}
int CriticalError(const std::string& message, const char* detail) {
  return WriteCriticalError(message, OdAnsiString(detail ? detail : ""));
}
int CriticalError(const char* message, const std::string& detail) {
  return WriteCriticalError(message ? message : "", OdAnsiString(detail));
}

void PrintMessage(const char* label, const OdString& value) {
  std::string text = label ? label : "";
  if (!text.empty()) text += ": ";
  // False means that DEBUG at level 0 makes no exception here: a repeated text stays off standard
  // output, unlike with the number and C-text forms.
  ShowOnce(text + Escaped(value), false);
}

void PrintMessage(const char* label, const OdAnsiString& value) {
  std::string text = label ? label : "";
  if (!text.empty()) text += ": ";
  ShowOnce(text + value.str(), false);
}

// Goes through OdString so that the value is escaped, which the OdAnsiString form above doesn't
// do.
void PrintMessageWide(const char* label, const OdAnsiString& value) {
  PrintMessage(label, OdString(value));
}
