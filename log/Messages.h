// The program's message printers and function-flow trace.
//
// Every line written here, to any destination, ends with a newline and is flushed at once.
// Standard output carries UTF-8 only, through one stream (std::cout): wide texts are encoded
// before they are written, so narrow and wide output never mix. Standard error is not used.
#pragma once

#include <fstream>
#include <string>
#include <vector>

// Printer switches, set while the parameters are parsed.
extern bool VerboseFlag;  // options VERBOSE or TRACE
extern bool DebugFlag;    // option DEBUG
extern int DebugLevel;    // option DEBUGLEVEL
extern bool FlowTrace;    // option FLOW

// Trace state: the traced functions entered and not yet left, and the nesting depth.
extern std::vector<std::string> TraceStack;
extern int TraceDepth;

// Every text that PrintMessage has shown on standard output, in order of first appearance.
extern std::vector<std::string> PrintedMessages;

// The run log (opened and closed by OpenLogFile / CloseLogFile).
extern std::ofstream LogFile;
extern bool LogFileOpen;

void TraceEnter(const std::string& name);
void TraceExit();

// Traces the enclosing scope: TraceEnter now, TraceExit on every way out. Without FLOW it does
// nothing but test the switch: the name is not copied, and a scope entered untraced is left
// untraced.
class TraceScope {
 public:
  explicit TraceScope(const char* name) : m_traced(FlowTrace) {
    if (m_traced) TraceEnter(name);
  }
  explicit TraceScope(const std::string& name) : m_traced(FlowTrace) {
    if (m_traced) TraceEnter(name);
  }
  ~TraceScope() {
    if (m_traced) TraceExit();
  }
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  bool m_traced;
};

void SetDebugLevel(int level);
bool IsDebugLevel(int level);
void SetVerbose();
bool IsVerbose();

// Verbose messages: only while VerboseFlag is set; to the run log when it is open, else to
// standard output. Label forms write label, ": ", value (also after an empty label).
void VerboseMessage(const char* text);
void VerboseMessage(const char* label, const char* value);
void VerboseMessage(const char* label, const std::string& value);
void VerboseMessage(const char* label, int value);
void VerboseMessage(const char* label, long value);
void VerboseMessage(const char* label, double value);
// Wide text: standard output only.
void VerboseMessage(const char* label, const wchar_t* value);

// Console messages: always on standard output, copied to the run log when it is open.
void ConsoleMessage(const char* text);
void ConsoleMessage(const char* label, const char* value);
void ConsoleMessage(const char* label, const std::string& value);
void ConsoleMessage(const char* label, const wchar_t* value);

// General messages: each distinct text shown once per run on standard output (every time while
// DEBUG is given at debug level 0), every occurrence copied to the run log when it is open.
// The text form and the label + C-text form write ": " also after an empty label; the forms
// with a std::string or number value write the value alone after an empty label.
void PrintMessage(const char* text);
void PrintMessage(const char* label, const char* value);
void PrintMessage(const char* label, const std::string& value);
void PrintMessage(const char* label, int value);
void PrintMessage(const char* label, long value);
void PrintMessage(const char* label, long long value);
void PrintMessage(const char* label, unsigned int value);
void PrintMessage(const char* label, unsigned long value);
void PrintMessage(const char* label, unsigned long long value);
void PrintMessage(const char* label, double value);

// Twins with the same behaviour as the printers above.
void PrintVerbose(const char* text);
void PrintVerbose(const char* label, const char* value);
void PrintVerbose(const char* label, const std::string& value);
void PrintVerbose(const char* label, int value);
void PrintVerbose(const char* label, long value);
void PrintVerbose(const char* label, double value);

// The number text of the printers: decimal for integers, the default stream format (six
// significant digits) for doubles.
std::string FormatNumber(double value);

// Shows a finished line by the once-per-text rule. With debugException set, DEBUG at level 0
// shows the text every time and does not record it.
void ShowOnce(const std::string& text, bool debugException);

// Writes one line to standard output (UTF-8) and flushes.
void WriteStdoutLine(const std::string& line);
// Writes one line to the run log when it is open and flushes.
void WriteLogLine(const std::string& line);
