// The stage clock: time goes to the stage entered last, a scope hands the time after it back to
// the stage before it (nested scopes too), no clock means no work, and the report's lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/StageClock.h"

namespace {

// Waits until the steady clock has moved on by at least a microsecond.
void LetTimePass() {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(50)) {
  }
}

TEST(StageClock, ScopesChargeTheirOwnTimeAndGiveTheRestBack) {
  StageClock clock;
  {
    StageClock::Scope vectorize(&clock, RunStage::Vectorize);
    LetTimePass();
    double vectorizeInside = 0, modelAfter = 0;
    {
      StageClock::Scope model(&clock, RunStage::Model);
      vectorizeInside = clock.Seconds(RunStage::Vectorize);
      EXPECT_GT(vectorizeInside, 0);
      {
        // The same stage again inside itself changes nothing.
        StageClock::Scope again(&clock, RunStage::Model);
        LetTimePass();
      }
      LetTimePass();
      EXPECT_EQ(clock.Seconds(RunStage::Vectorize), vectorizeInside) << "vectorize stands still inside model";
    }
    modelAfter = clock.Seconds(RunStage::Model);
    EXPECT_GT(modelAfter, 0);
    LetTimePass();
    EXPECT_GT(clock.Seconds(RunStage::Vectorize), vectorizeInside) << "vectorize runs again after model";
    EXPECT_EQ(clock.Seconds(RunStage::Model), modelAfter) << "model stands still after its scope";
  }
  const double other = clock.Seconds(RunStage::Other);
  LetTimePass();
  EXPECT_GT(clock.Seconds(RunStage::Other), other) << "after the outer scope the time is Other's again";
  for (RunStage idle : {RunStage::Read, RunStage::Preprocess, RunStage::Write}) EXPECT_EQ(clock.Seconds(idle), 0);
}

TEST(StageClock, ScopeWithoutClockDoesNothing) {
  StageClock::Scope scope(nullptr, RunStage::Read);
  SUCCEED();
}

TEST(StageClock, ReportAppendsEveryStageAndTheTotal) {
  const std::string file = (std::filesystem::temp_directory_path() / ("kv-stages-" + std::to_string(::getpid()))).string();
  std::remove(file.c_str());
  StageClock clock;
  {
    StageClock::Scope read(&clock, RunStage::Read);
    LetTimePass();
  }
  ASSERT_TRUE(clock.Report(file));
  ASSERT_TRUE(clock.Report(file)) << "a second report is appended";
  std::ifstream in(file);
  std::map<std::string, int> seen;
  std::map<std::string, double> first;
  std::string name;
  double seconds = 0;
  while (in >> name >> seconds) {
    if (!seen[name]++) first[name] = seconds;
    EXPECT_GE(seconds, 0) << name;
  }
  std::remove(file.c_str());
  for (const char* stage : {"read", "preprocess", "vectorize", "model", "write", "other", "total"})
    EXPECT_EQ(seen[stage], 2) << stage;
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_GT(first["read"], 0);
  const double sum = first["read"] + first["preprocess"] + first["vectorize"] + first["model"] + first["write"] + first["other"];
  EXPECT_NEAR(first["total"], sum, 1e-5);
  EXPECT_FALSE(clock.Report("/nonexistent-folder-kv/stages.txt"));
}

}  // namespace
