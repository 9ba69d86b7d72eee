// The run limits' failures and how a catch-all handler tells them from ordinary errors.
#include "common/RunLimits.h"

#include <new>

// Words and throws the two limit failures, and sorts an exception already in flight by rethrowing
// it inside a nested try.
std::string PrimitiveLimitMessage(int64_t limit) {
  return "Drawing too complex: more than " + std::to_string(limit) + " primitives to draw (option MAXPRIMITIVES)";
}

std::string OutputLimitMessage(int64_t limit) {
  return "Output too large: more than " + std::to_string(limit) + " bytes (option MAXOUTPUTSIZE)";
}

void ThrowPrimitiveLimit(int64_t limit) { throw RunLimitExceeded(PrimitiveLimitMessage(limit)); }

void ThrowOutputLimit(int64_t limit) { throw RunLimitExceeded(OutputLimitMessage(limit)); }

void RethrowRunFailure() {
  try {
    // A bare throw with no exception being handled ends the program through std::terminate, so
    // this may run only while a catch block is active.
    throw;
  } catch (const RunLimitExceeded&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
  }
}

std::string RunFailureMessage() {
  try {
    throw;
  } catch (const RunLimitExceeded& limit) {
    return limit.what();
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (...) {
  }
  // Reached only by exceptions swallowed above.
  return std::string();
}
