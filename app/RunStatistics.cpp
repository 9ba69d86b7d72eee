/*
 * Accounts for a run once its work is over and reports when it goes wrong. WriteRunStatistics
 * takes processor time from StartClock and peak memory from the system, has RunStatisticsLine
 * format them, and appends the record under ProgramFolder, so both globals must be set before it
 * is called. The crash path stands apart: InstallCrashHandler prepares the stack and the unwinder
 * in advance, and the handler then formats its text in local buffers and writes straight to the
 * descriptor.
 */
#include "app/RunStatistics.h"

#include <execinfo.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/WholeFiles.h"
#include "log/Messages.h"

namespace {

// A CSV field between double quotes, with every quote inside doubled.
std::string QuotedField(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // For example a"b becomes "a""b"; a comma needs no change once the field is quoted.
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Loops because write may take only part of the text; on an error or a zero result the rest is
// dropped.
void WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace

std::string RunStatisticsLine(const std::string& input, const std::string& output, const std::string& runName,
                              double seconds, long peakKb) {
  std::string line = QuotedField(input) + "," + QuotedField(output) + "," + runName + ",";
  line += FormatNumber(seconds) + "," + std::to_string(peakKb) + " Kb";
  return line;
}

void WriteRunStatistics(const std::string& runName, const RunFiles& files, bool quiet) {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  // std::clock counts millionths of a second on POSIX systems, so 2500000 ticks give 2.5; time
  // spent waiting is not counted.
  const double elapsed = static_cast<double>(std::clock() - StartClock) / 1000000.0;
  if (!quiet) {
    WriteStdoutLine("");
    WriteStdoutLine("Elapsed Time: " + FormatNumber(elapsed) + " seconds");
  }
  const std::string path = ProgramFolder + "memorydata.csv";
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) {
    std::perror("Error opening Memory Data file");
    return;
  }
  std::string line = RunStatisticsLine(OdStringToUtf8(files.Input), OdStringToUtf8(files.Output), runName,
                                       elapsed, static_cast<long>(usage.ru_maxrss)) +
                     "\n";
  std::fputs(line.c_str(), file);
  std::fclose(file);
}

void HandleCrashSignal(int signalNumber) {
  void* frames[10];
  int count = ::backtrace(frames, 10);
  // "Error: signal N:\n" without stdio, which is not safe inside a signal handler.
  char text[64] = "Error: signal ";
  // The length of "Error: signal ", where the number goes.
  size_t length = 14;
  char digits[16];
  int n = 0;
  unsigned value = signalNumber < 0 ? 0u : static_cast<unsigned>(signalNumber);
  // Digits come out last first, so 11 or 15 is stored backwards and copied back in reverse; the do
  // loop gives 0 its one digit.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 15);
  while (n > 0) text[length++] = digits[--n];
  text[length++] = ':';
  text[length++] = '\n';
  WriteAll(STDERR_FILENO, text, length);
  ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  RemovePendingFiles();
  ::_exit(1);
}

void InstallCrashHandler() {
  // backtrace loads its unwinder on first use; do that now rather than inside the handler.
  void* warmUp[1];
  ::backtrace(warmUp, 1);
  // Static because the system keeps using this memory after the function has returned.
  static char alternateStack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof(alternateStack);
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = HandleCrashSignal;
  sigemptyset(&action.sa_mask);
  // Without this flag the handler would start on the exhausted stack and fault again before
  // reporting.
  action.sa_flags = SA_ONSTACK;
  ::sigaction(SIGSEGV, &action, nullptr);
  // A drawing is read from its file mapped into memory: a file another program shortens while it
  // is read faults the same way.
  ::sigaction(SIGBUS, &action, nullptr);
}

void ReportAssertion(const char* expression, const char* fileName, int lineNumber) {
  if (!IsDebugLevel(0)) return;
  std::cout << "\nAssertion Failed: " << (expression ? expression : "") << "\nfile: " << (fileName ? fileName : "")
            << "\nline: " << lineNumber << "\n";
  std::cout.flush();
}

uint64_t GetMilliseconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
