// Shared helpers of the parameter store tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/ParseCommandLine.h"
#include "kit/kernel/OdCharMapper.h"
#include "common/WorkspaceVariables.h"
#include "log/Messages.h"

// The process-wide diagnostics switches, workspace variables and data-section reader back at
// their start values, and no message printed yet, so each test sees a fresh run (the store's own
// values start afresh with Reset).
inline void ResetProcessSwitches() {
  PrintedMessages.clear();
  VerboseFlag = false;
  DebugFlag = false;
  DebugLevel = 0;
  FlowTrace = false;
  WorkspaceVariables.clear();
  DataSectionReader = nullptr;
  unsetenv("CTBFILE");
}

class ParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessSwitches();
    store.Reset();
    char pattern[] = "/tmp/kv_params_XXXXXX";
    char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dir = made;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Parses the arguments as the program's own (the program name is added in front).
  int Parse(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"kv2025"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return store.Parse(static_cast<int>(argv.size()), argv.data());
  }
  // Parses and returns what was written to standard output.
  std::string ParseOutput(const std::vector<std::string>& arguments, int* result = nullptr) {
    testing::internal::CaptureStdout();
    int r = Parse(arguments);
    if (result) *result = r;
    return testing::internal::GetCapturedStdout();
  }
  std::string Write(const std::string& name, const std::string& content) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  CParseCommandLine store;
  std::string dir;
};

// Readable failure messages for the kit's strings.
inline void PrintTo(const OdString& text, std::ostream* os) { *os << '"' << OdCharMapper::wideToUtf8(text) << '"'; }
inline void PrintTo(const OdAnsiString& text, std::ostream* os) { *os << '"' << text.str() << '"'; }
