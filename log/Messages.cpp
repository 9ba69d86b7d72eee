/*
 * Builds message lines and sends them to standard output, the run log or both. The printers turn
 * label and value into one finished line and leave the choice of destination to a shared writer:
 * Verbose() uses one of the two, Console() both, and ShowOnce() keeps repeats off standard output
 * but not out of the log. The flow trace keeps a stack of names and a depth, which TraceEnter()
 * and TraceExit() move together. The switches, the stack and the list of shown texts are plain
 * globals without a lock.
 */
#include "log/Messages.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <unordered_set>

#include "kit/kernel/OdCharMapper.h"

bool VerboseFlag = false;
bool DebugFlag = false;
int DebugLevel = 0;
bool FlowTrace = false;
std::vector<std::string> TraceStack;
int TraceDepth = 0;
std::vector<std::string> PrintedMessages;

namespace {

// Two blanks per level, never more than 99.
std::string Indentation(int depth) {
  static const std::string blanks(99, ' ');
  // Must come before the cast below, which would turn a negative depth into a huge size. Depth 3
  // gives six blanks; depth 50 asks for 100 and gets 99.
  if (depth <= 0) return std::string();
  size_t n = std::min<size_t>(blanks.size(), static_cast<size_t>(depth) * 2);
  return blanks.substr(0, n);
}

// Trace and verbose lines go to the run log when it is open, else to standard output.
void WriteLogOrStdout(const std::string& line) {
  if (LogFileOpen)
    WriteLogLine(line);
  else
    WriteStdoutLine(line);
}

// A null label counts as an empty one, and the line then starts with the colon.
std::string Labelled(const char* label, const std::string& value) {
  return std::string(label ? label : "") + ": " + value;
}

// Label and value, the value alone after an empty label.
std::string LabelledOrBare(const char* label, const std::string& value) {
  if (!label || !*label) return value;
  return std::string(label) + ": " + value;
}

std::string WideText(const wchar_t* value) {
  if (!value) return std::string();
  return OdCharMapper::wideToUtf8(value, std::char_traits<wchar_t>::length(value));
}

void Verbose(const std::string& line) {
  if (VerboseFlag) WriteLogOrStdout(line);
}

// The log needs no test here, since WriteLogLine() does nothing while it is closed.
void Console(const std::string& line) {
  WriteStdoutLine(line);
  WriteLogLine(line);
}

}  // namespace

void WriteStdoutLine(const std::string& line) {
  std::cout << line << '\n';
  std::cout.flush();
}

void WriteLogLine(const std::string& line) {
  if (!LogFileOpen) return;
  LogFile << line << '\n';
  LogFile.flush();
}

// A fresh stream each time, so format flags set on other streams have no effect. 1234567.0 comes
// out as 1.23457e+06.
std::string FormatNumber(double value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

void TraceEnter(const std::string& name) {
  if (!FlowTrace) return;
  TraceStack.push_back(name);
  // Taken before the depth grows, so the outermost function stands at the margin.
  std::string indent = Indentation(TraceDepth);
  ++TraceDepth;
  WriteLogOrStdout(indent + "--> " + name);
}

void TraceExit() {
  if (!FlowTrace) return;
  // An exit that no entry matched prints nothing and leaves the depth alone.
  if (TraceStack.empty()) return;
  std::string name = TraceStack.back();
  TraceStack.pop_back();
  // After the pop the top of the stack is the function returned to. If main entered load, the
  // exits read "<-- load(main)" and then "<-- main()".
  std::string caller = TraceStack.empty() ? std::string() : TraceStack.back();
  // Lowered before printing, so that an exit line has the same indentation as its entry line.
  if (TraceDepth > 0) --TraceDepth;
  WriteLogOrStdout(Indentation(TraceDepth) + "<-- " + name + "(" + caller + ")");
}

void SetDebugLevel(int level) { DebugLevel = level; }
// An exact match, not a threshold: at level 2 a question about level 1 is answered with false.
// Without DebugFlag the answer is false for every level.
bool IsDebugLevel(int level) { return DebugFlag && level == DebugLevel; }
void SetVerbose() { VerboseFlag = true; }
bool IsVerbose() { return VerboseFlag; }

namespace {

// Whether the text has been shown. PrintedMessages keeps the order; a set beside it answers the
// question without a walk through the list (rebuilt whenever the list was changed elsewhere).
bool AlreadyShown(const std::string& text) {
  static std::unordered_set<std::string> shown;
  static size_t indexed = 0;
  // A change made elsewhere is recognised by the length of the list. After the list is cleared, 0
  // differs from the remembered count, the set is emptied too, and old texts are shown again.
  if (indexed != PrintedMessages.size() || shown.size() > PrintedMessages.size()) {
    shown.clear();
    shown.insert(PrintedMessages.begin(), PrintedMessages.end());
    indexed = PrintedMessages.size();
  }
  if (shown.count(text)) return true;
  PrintedMessages.push_back(text);
  shown.insert(text);
  // Kept in step with the entry just added; otherwise the next call would rebuild the whole set.
  indexed = PrintedMessages.size();
  return false;
}

}  // namespace

void ShowOnce(const std::string& text, bool debugException) {
  // The order of the tests matters: AlreadyShown() records a text while answering, so the debug
  // case has to be decided first to leave the list untouched.
  if ((debugException && IsDebugLevel(0)) || !AlreadyShown(text)) WriteStdoutLine(text);
  WriteLogLine(text);
}

void VerboseMessage(const char* text) { Verbose(text ? text : ""); }
void VerboseMessage(const char* label, const char* value) { Verbose(Labelled(label, value ? value : "")); }
void VerboseMessage(const char* label, const std::string& value) { Verbose(Labelled(label, value)); }
void VerboseMessage(const char* label, int value) { Verbose(Labelled(label, std::to_string(value))); }
void VerboseMessage(const char* label, long value) { Verbose(Labelled(label, std::to_string(value))); }
void VerboseMessage(const char* label, double value) { Verbose(Labelled(label, FormatNumber(value))); }
// Tests the switch itself, so the text is converted only when it will be written; the other forms
// build their line first and let Verbose() drop it.
void VerboseMessage(const char* label, const wchar_t* value) {
  if (VerboseFlag) WriteStdoutLine(Labelled(label, WideText(value)));
}

void ConsoleMessage(const char* text) { Console(text ? text : ""); }
void ConsoleMessage(const char* label, const char* value) { Console(Labelled(label, value ? value : "")); }
void ConsoleMessage(const char* label, const std::string& value) { Console(Labelled(label, value)); }
void ConsoleMessage(const char* label, const wchar_t* value) { Console(Labelled(label, WideText(value))); }

void PrintMessage(const char* text) { ShowOnce(text ? text : "", true); }
void PrintMessage(const char* label, const char* value) { ShowOnce(Labelled(label, value ? value : ""), true); }
void PrintMessage(const char* label, const std::string& value) { ShowOnce(LabelledOrBare(label, value), true); }
// The finished line is what gets compared, so the same label with 1 and then 2 is shown twice, and
// a second 1 only reaches the log.
void PrintMessage(const char* label, int value) { ShowOnce(LabelledOrBare(label, std::to_string(value)), true); }
void PrintMessage(const char* label, long value) { ShowOnce(LabelledOrBare(label, std::to_string(value)), true); }
void PrintMessage(const char* label, long long value) { ShowOnce(LabelledOrBare(label, std::to_string(value)), true); }
void PrintMessage(const char* label, unsigned int value) { ShowOnce(LabelledOrBare(label, std::to_string(value)), true); }
void PrintMessage(const char* label, unsigned long value) { ShowOnce(LabelledOrBare(label, std::to_string(value)), true); }
void PrintMessage(const char* label, unsigned long long value) { ShowOnce(LabelledOrBare(label, std::to_string(value)), true); }
void PrintMessage(const char* label, double value) { ShowOnce(LabelledOrBare(label, FormatNumber(value)), true); }

void PrintVerbose(const char* text) { VerboseMessage(text); }
void PrintVerbose(const char* label, const char* value) { VerboseMessage(label, value); }
void PrintVerbose(const char* label, const std::string& value) { VerboseMessage(label, value); }
void PrintVerbose(const char* label, int value) { VerboseMessage(label, value); }
void PrintVerbose(const char* label, long value) { VerboseMessage(label, value); }
void PrintVerbose(const char* label, double value) { VerboseMessage(label, value); }
