// BackgroundRelease: what is handed over is freed on another thread, all of it by the time Wait
// (or the destructor) returns, and each value exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/BackgroundRelease.h"

namespace {

// Counts its destruction and remembers the thread it was destroyed on.
struct Tracked {
  std::atomic<int>* freed;
  std::vector<std::thread::id>* threads;  // one slot per value, written by its own release
  std::size_t slot;
  std::vector<int> payload;

  Tracked(std::atomic<int>* f, std::vector<std::thread::id>* t, std::size_t s)
      : freed(f), threads(t), slot(s), payload(1000, 7) {}
  Tracked(Tracked&& other) noexcept
      : freed(std::exchange(other.freed, nullptr)), threads(other.threads), slot(other.slot),
        payload(std::move(other.payload)) {}
  ~Tracked() {
    if (!freed) return;  // moved from
    (*threads)[slot] = std::this_thread::get_id();
    freed->fetch_add(1);
  }
};

}  // namespace

TEST(BackgroundReleaseTest, EveryValueIsFreedOnceOnAnotherThreadBeforeWaitReturns) {
  // More values than threads at once: the oldest is waited for, none is lost or freed twice.
  for (const std::size_t count : {std::size_t{1}, BackgroundRelease::kMaxThreads, 3 * BackgroundRelease::kMaxThreads + 1}) {
    std::atomic<int> freed{0};
    std::vector<std::thread::id> threads(count);
    BackgroundRelease release;
    for (std::size_t i = 0; i < count; ++i) release.Hand(Tracked(&freed, &threads, i));
    release.Wait();
    EXPECT_EQ(freed.load(), static_cast<int>(count)) << count;
    for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id());
    release.Wait();  // nothing left: returns at once
    EXPECT_EQ(freed.load(), static_cast<int>(count));
  }
}

TEST(BackgroundReleaseTest, DestructionWaitsForWhatWasHanded) {
  std::atomic<int> freed{0};
  std::vector<std::thread::id> threads(2);
  {
    BackgroundRelease release;
    release.Hand(Tracked(&freed, &threads, 0));
    release.Hand(Tracked(&freed, &threads, 1));
  }
  EXPECT_EQ(freed.load(), 2);
}
