// BackgroundRelease: frees large objects on threads of their own, so that the thread that lets them
// go carries on meanwhile (freeing a drawing model of many records is mostly waiting for memory).
#pragma once

#include <concepts>
#include <cstddef>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

class BackgroundRelease {
 public:
  // The most values being freed at once; handing over one more waits for the oldest.
  static constexpr std::size_t kMaxThreads = 4;

  BackgroundRelease() = default;
  BackgroundRelease(const BackgroundRelease&) = delete;
  BackgroundRelease& operator=(const BackgroundRelease&) = delete;
  // Returns once everything handed over is freed.
  ~BackgroundRelease() { Wait(); }

  // Takes the value over and frees it on a thread of its own. The value must share nothing that
  // another thread goes on using (such as a plain count of users of a value held outside it).
  // When no thread can be started it is freed here.
  template <class T>
    requires(!std::is_lvalue_reference_v<T> && std::move_constructible<T>)
  void Hand(T&& value) {
    auto held = std::make_unique<T>(std::move(value));
    if (m_threads.size() >= kMaxThreads) {
      m_threads.front().join();
      m_threads.pop_front();
    }
    try {
      m_threads.emplace_back([held = std::move(held)]() mutable { held.reset(); });
    } catch (const std::system_error&) {
      // The thread's callable, and the value with it, went when the thread could not start.
    }
  }

  // Returns once everything handed over is freed.
  void Wait() {
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
  }

 private:
  std::deque<std::thread> m_threads;
};
