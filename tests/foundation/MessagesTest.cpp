/*
 * Checks what the message printers and the flow trace write to standard output and to the log
 * file. Output is captured around small lambdas, and the log is closed before it is read back, so
 * that its text is complete. The printers work on global state (DebugFlag, VerboseFlag, FlowTrace,
 * PrintedMessages, the trace stack and the open log), so the order of steps within a test matters.
 * The fixture gives each test a log path in a scratch folder of its own.
 */
#include <gtest/gtest.h>

#include "tests/foundation/TestSupport.h"

namespace {

using kvtest::CaptureOut;
using kvtest::ReadFile;

class Printers : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    logPath() = scratch_.path() + "/run.log";
  }
  // Static, so that the lambdas passed to CaptureOut can reach the path without capturing the
  // fixture. SetUp assigns it again for each test, since the scratch folder belongs to the fixture
  // object.
  static std::string& logPath() {
    static std::string path;
    return path;
  }
  static std::string dir_log() { return logPath(); }
  kvtest::ScratchDir scratch_;
};

TEST_F(Printers, PrintMessageShowsEachTextOnceAndLogsEveryOccurrence) {
  // Opening the log prints a line of its own. It is captured here to keep it out of the text
  // compared below.
  EXPECT_EQ(CaptureOut([] { OpenLogFile(dir_log()); }).find("Making log file: "), 0u);
  std::string out = CaptureOut([] {
    PrintMessage("Same text");
    PrintMessage("Same text");
    PrintMessage("Label", "value");
    PrintMessage("Label", "value");
  });
  EXPECT_EQ(out, "Same text\nLabel: value\n");
  CloseLogFile();
  EXPECT_EQ(ReadFile(dir_log()), "Same text\nSame text\nLabel: value\nLabel: value\n");
}

TEST_F(Printers, DebugLevelZeroRepeatsAndRecordsNothing) {
  DebugFlag = true;
  SetDebugLevel(0);
  std::string out = CaptureOut([] {
    PrintMessage("again");
    PrintMessage("again");
  });
  EXPECT_EQ(out, "again\nagain\n");
  EXPECT_TRUE(PrintedMessages.empty());
  // Level 0 recorded nothing, so "again" still counts as new here: it is shown once and its repeat
  // is dropped.
  SetDebugLevel(2);
  EXPECT_FALSE(IsDebugLevel(0));
  EXPECT_TRUE(IsDebugLevel(2));
  out = CaptureOut([] {
    PrintMessage("again");
    PrintMessage("again");
  });
  EXPECT_EQ(out, "again\n");
  // The level is still 2, but without the flag no level counts as active.
  DebugFlag = false;
  EXPECT_FALSE(IsDebugLevel(2));
}

TEST_F(Printers, LabelAndValueForms) {
  std::string out = CaptureOut([] {
    // An empty label is left out for a number or a std::string, while a string literal still gets
    // the colon, as ": text". Doubles have six significant digits, so 1234567.0 becomes
    // 1.23457e+06.
    PrintMessage("", 5);
    PrintMessage("", "text");
    PrintMessage("", std::string("str"));
    PrintMessage("Count", 3);
    PrintMessage("Big", 1234567890123L);
    PrintMessage("Half", 0.5);
    PrintMessage("Tiny", 0.00001);
    PrintMessage("Large", 1234567.0);
    PrintMessage("Size", static_cast<size_t>(12));
  });
  EXPECT_EQ(out,
            "5\n: text\nstr\nCount: 3\nBig: 1234567890123\nHalf: 0.5\nTiny: 1e-05\nLarge: 1.23457e+06\n"
            "Size: 12\n");
}

TEST_F(Printers, VerboseGoesToTheLogWhenItIsOpen) {
  EXPECT_EQ(CaptureOut([] { VerboseMessage("hidden"); }), "");
  SetVerbose();
  EXPECT_TRUE(IsVerbose());
  EXPECT_EQ(CaptureOut([] {
              VerboseMessage("shown");
              // Unlike PrintMessage, the verbose form keeps the colon after an empty label.
              VerboseMessage("", 1);
              VerboseMessage("Ratio", 2.5);
            }),
            "shown\n: 1\nRatio: 2.5\n");
  CaptureOut([] { OpenLogFile(dir_log()); });
  EXPECT_EQ(CaptureOut([] { VerboseMessage("Into", std::string("log")); }), "");
  CloseLogFile();
  EXPECT_EQ(ReadFile(dir_log()), "Into: log\n");
  // With verbose off the message goes nowhere, even with the log open. The earlier line is still
  // there afterwards, so opening a log again does not empty it.
  VerboseFlag = false;
  CaptureOut([] { OpenLogFile(dir_log()); });
  VerboseMessage("lost");
  CloseLogFile();
  EXPECT_EQ(ReadFile(dir_log()), "Into: log\n");
}

TEST_F(Printers, ConsoleMessageWritesUtf8ToStdoutAndTheLog) {
  CaptureOut([] { OpenLogFile(dir_log()); });
  // Repeats are not dropped here, unlike in PrintMessage. In UTF-8 U+00E4 takes two bytes (C3 A4)
  // and U+5E73 three (E5 B9 B3).
  std::string out = CaptureOut([] {
    ConsoleMessage("Layer", L"W\u00E4nde \u5E73");
    ConsoleMessage("Layer", L"W\u00E4nde \u5E73");
    ConsoleMessage("plain");
  });
  CloseLogFile();
  const std::string line = "Layer: W\xC3\xA4nde \xE5\xB9\xB3\n";
  EXPECT_EQ(out, line + line + "plain\n");
  EXPECT_EQ(ReadFile(dir_log()), line + line + "plain\n");
}

TEST_F(Printers, FlowTraceIndentsAndNamesTheCaller) {
  EXPECT_EQ(CaptureOut([] {
              TraceEnter("Quiet");
              TraceExit();
            }),
            "");
  EXPECT_TRUE(TraceStack.empty());
  EXPECT_EQ(TraceDepth, 0);
  FlowTrace = true;
  // The exit line names the caller in brackets, which stay empty for the outermost scope. The
  // inner block makes b end before a, as the stack needs.
  std::string out = CaptureOut([] {
    TraceScope a("A");
    { TraceScope b("B"); }
  });
  EXPECT_EQ(out, "--> A\n  --> B\n  <-- B(A)\n<-- A()\n");
  // An exit without an entry does nothing.
  EXPECT_EQ(CaptureOut([] { TraceExit(); }), "");
  EXPECT_EQ(TraceDepth, 0);
}

TEST_F(Printers, DeepTraceStopsAtNinetyNineBlanks) {
  FlowTrace = true;
  std::string out = CaptureOut([] {
    // Two blanks a level make 98 at depth 49, and the 100 due at depth 50 are cut to 99, so it
    // takes more than 50 levels to meet the limit.
    for (int i = 0; i < 60; ++i) TraceEnter("F" + std::to_string(i));
    for (int i = 0; i < 60; ++i) TraceExit();
  });
  std::istringstream lines(out);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    size_t blanks = line.find_first_not_of(' ');
    size_t depth = static_cast<size_t>(n < 60 ? n : 119 - n);
    EXPECT_EQ(blanks, std::min<size_t>(99, depth * 2)) << line;
    ++n;
  }
  EXPECT_EQ(n, 120);
}

}  // namespace
