// Helpers of the foundation tests: a scratch folder, captured standard output and a reset of
// the program-wide printer state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "log/Messages.h"
#include "log/RunLog.h"

namespace kvtest {

// A fresh folder below the system's temporary folder, removed again with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvfound-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made) path_ = made;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Puts the printer switches, the shown-text list, the trace and the logs back to their start.
inline void ResetPrinters() {
  VerboseFlag = false;
  DebugFlag = false;
  DebugLevel = 0;
  FlowTrace = false;
  TraceStack.clear();
  TraceDepth = 0;
  PrintedMessages.clear();
  CloseLogFile();
  CloseCriticalErrorLog();
  CriticalErrorFolder.empty();
}

// Standard output written while the function runs.
template <class F>
std::string CaptureOut(F&& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

class PrinterTest : public testing::Test {
 protected:
  void SetUp() override { ResetPrinters(); }
  void TearDown() override { ResetPrinters(); }
};

}  // namespace kvtest
