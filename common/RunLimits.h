// The bounds of the work one run may do on a drawing (primitives drawn, bytes of output), and the
// failures that end a run at once instead of being reported and passed over: an exceeded bound
// and memory exhaustion.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// How much a run may draw and write. Block contents count once per reference that draws them.
// The defaults are generous (ten million primitives take some 6 GB while the drawing is held in
// memory); the options MAXPRIMITIVES and MAXOUTPUTSIZE change them.
struct RunLimits {
  static constexpr int64_t kDefaultMaxPrimitives = 10'000'000;
  static constexpr int64_t kDefaultMaxOutputBytes = int64_t{2} << 30;
  int64_t maxPrimitives = kDefaultMaxPrimitives;
  int64_t maxOutputBytes = kDefaultMaxOutputBytes;
};

// Thrown when a run goes past one of its limits. Its text is the message the run ends with.
class RunLimitExceeded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The messages a run ends with when it passes a limit.
std::string PrimitiveLimitMessage(int64_t limit);
std::string OutputLimitMessage(int64_t limit);
[[noreturn]] void ThrowPrimitiveLimit(int64_t limit);
[[noreturn]] void ThrowOutputLimit(int64_t limit);

// The primitives drawn so far against the limit.
class PrimitiveBudget {
 public:
  void SetLimit(int64_t limit) { m_limit = limit; }
  int64_t Limit() const { return m_limit; }
  int64_t Used() const { return m_used; }
  void Reset() { m_used = 0; }
  // Counts primitives; throws RunLimitExceeded once the count passes the limit.
  void Charge(int64_t count = 1) {
    m_used += count;
    if (m_used > m_limit) ThrowPrimitiveLimit(m_limit);
  }

 private:
  int64_t m_limit = RunLimits::kDefaultMaxPrimitives;
  int64_t m_used = 0;
};


// For use inside catch (...): rethrows the exception in flight when it must end the run (an
// exceeded run limit, memory exhausted); returns for every other exception, which the caller
// reports and passes over.
void RethrowRunFailure();

// For use inside catch (...) at the top of a run: the message that ends the run for the exception
// in flight ("Out of memory" or the exceeded limit's text), empty for any other exception.
std::string RunFailureMessage();
