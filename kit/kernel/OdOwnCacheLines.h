// A value one thread works on while other threads work on its neighbours: it starts a cache line
// and fills its last one, so that it shares no line with them. A shared line goes back and forth
// between the processors at every write to it, and each trip costs the other side a miss.
#pragma once

#include <cstddef>
#include <utility>

inline constexpr std::size_t kOdCacheLine = 64;

template <class T>
struct alignas(kOdCacheLine) OdOwnCacheLines {
  template <class... Args>
  explicit OdOwnCacheLines(Args&&... args) : value(std::forward<Args>(args)...) {}
  T value;
};
