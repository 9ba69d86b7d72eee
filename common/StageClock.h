// The wall time a conversion spends in each of its stages (reading the drawing, the pre-pass,
// vectorizing, building the drawing model, writing the output), for finding where a slow run
// goes. The engine makes one only when the environment variable KV_STAGE_TIMES names a file;
// every stage mark in the code is then a pointer test that finds none.
#pragma once

#include <array>
#include <chrono>
#include <string>

enum class RunStage { Other, Read, Preprocess, Vectorize, Model, Write };

class StageClock {
 public:
  static constexpr size_t kStageCount = 6;
  using Clock = std::chrono::steady_clock;

  // The clock runs from its making; time goes to Other until a stage is entered.
  StageClock() : m_since(Clock::now()) {}

  // The stage from now on; answers the stage it replaces.
  RunStage Enter(RunStage stage) {
    const Clock::time_point now = Clock::now();
    m_seconds[static_cast<size_t>(m_current)] += std::chrono::duration<double>(now - m_since).count();
    m_since = now;
    const RunStage previous = m_current;
    m_current = stage;
    return previous;
  }

  // Seconds spent in a stage so far (the running stage up to now).
  double Seconds(RunStage stage) const;
  // The name a stage has in the report.
  static const char* Name(RunStage stage);
  // Appends one line per stage, "<name>\t<seconds>", and a line "total\t<seconds>" to a file;
  // false when the file cannot be written.
  bool Report(const std::string& file) const;

  // Counts the time of a scope to a stage and gives the time after it back to the stage before.
  // Without a clock it does nothing.
  class Scope {
   public:
    Scope(StageClock* clock, RunStage stage) : m_clock(clock) {
      if (m_clock) m_previous = m_clock->Enter(stage);
    }
    ~Scope() {
      if (m_clock) m_clock->Enter(m_previous);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    StageClock* m_clock;
    RunStage m_previous = RunStage::Other;
  };

 private:
  std::array<double, kStageCount> m_seconds{};
  RunStage m_current = RunStage::Other;
  Clock::time_point m_since;
};
