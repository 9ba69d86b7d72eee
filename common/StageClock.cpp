// The stage report of StageClock.
#include "common/StageClock.h"

#include <cstdio>

double StageClock::Seconds(RunStage stage) const {
  double seconds = m_seconds[static_cast<size_t>(stage)];
  // The running stage's share since the last Enter is not yet in m_seconds, so it is added here; a
  // report therefore needs no closing Enter.
  if (stage == m_current) seconds += std::chrono::duration<double>(Clock::now() - m_since).count();
  return seconds;
}

const char* StageClock::Name(RunStage stage) {
  switch (stage) {
    case RunStage::Read: return "read";
    case RunStage::Preprocess: return "preprocess";
    case RunStage::Vectorize: return "vectorize";
    case RunStage::Model: return "model";
    case RunStage::Write: return "write";
    case RunStage::Other: break;
  }
  return "other";
}

bool StageClock::Report(const std::string& file) const {
  // Append mode keeps the reports of earlier runs in the same file.
  std::FILE* out = std::fopen(file.c_str(), "a");
  if (!out) return false;
  double total = 0;
  for (RunStage stage : {RunStage::Read, RunStage::Preprocess, RunStage::Vectorize, RunStage::Model, RunStage::Write,
                         RunStage::Other}) {
    const double seconds = Seconds(stage);
    // The total sums the very values printed, so it agrees with the lines above it up to rounding.
    total += seconds;
    std::fprintf(out, "%s\t%.6f\n", Name(stage), seconds);
  }
  std::fprintf(out, "total\t%.6f\n", total);
  // Closing flushes buffered lines, so a flush that fails there makes the result false.
  return std::fclose(out) == 0;
}
