// The pool of small objects: free chunks per size (in steps of 8 bytes), refilled from blocks
// that start at 1 KB and double up to 64 KB per size (a small drawing does not pay 64 KB for
// each size it uses). Blocks live as long as the process (chunks a freed object leaves are used
// again by the next object of that size), so that no object can outlive its memory whichever
// database or thread frees it. Under the address sanitizer every object comes from the ordinary
// allocator, so that its checks see each one.
#include "kit/kernel/OdSmallObjectPool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "kit/kernel/OdOwnCacheLines.h"

namespace OdSmallObjectPool {

#if defined(__SANITIZE_ADDRESS__)
#define OD_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OD_POOL_BYPASS 1
#endif
#endif

#ifndef OD_POOL_BYPASS
namespace {

constexpr std::size_t kStep = 8;
constexpr std::size_t kClasses = kLargest / kStep;
constexpr std::size_t kFirstBlock = 1024;
constexpr std::size_t kLargestBlock = 64 * 1024;

// The chunks a thread's cache takes from its size class, and gives back, at a time.
constexpr std::uint32_t kRun = 32;

// A waiter on a size class's lock spins this many times before it starts yielding.
constexpr unsigned kSpinsBeforeYield = 64;

inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

struct FreeChunk {
  FreeChunk* next;
};

// One size's free chunks and the rest of the block it carves from, behind a spin lock (taken
// for a few instructions, by a thread's cache for a run of chunks at a time: see ThreadCache).
// The chunks come back mostly in whole runs, kept as runs: a cache takes one by its first chunk
// without walking the chunks under the lock (freed chunks are rarely in the processor's cache,
// and a walk that waits for memory at every chunk would keep the other threads waiting).
struct alignas(kOdCacheLine) SizeClass {
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  std::vector<FreeChunk*> runs;  // runs of kRun chunks, each linked through its chunks
  FreeChunk* free = nullptr;     // single chunks
  char* next = nullptr;
  char* end = nullptr;
  std::size_t blockBytes = kFirstBlock;  // the size of the next block

  void lock() {
    // The holder may have been put off its processor (more threads than processors): after a
    // short spin the waiter gives its processor up rather than spin out its time slice.
    for (unsigned spins = 0; busy.test_and_set(std::memory_order_acquire);) {
      while (busy.test(std::memory_order_relaxed)) {
        if (++spins < kSpinsBeforeYield) {
          spinPause();
        } else {
          std::this_thread::yield();
        }
      }
    }
  }
  void unlock() { busy.clear(std::memory_order_release); }
};

SizeClass& sizeClass(std::size_t index) {
  // Never destroyed: objects may be freed while the process ends.
  static SizeClass* classes = new SizeClass[kClasses];
  return classes[index];
}

// A chunk of the size class (its lock held): from the free list, else carved from the block.
void* take(SizeClass& c, std::size_t chunk) {
  if (FreeChunk* f = c.free) {
    c.free = f->next;
    return f;
  }
  if (c.next == nullptr || c.end - c.next < static_cast<std::ptrdiff_t>(chunk)) {
    std::size_t bytes = std::max(c.blockBytes, 4 * chunk);
    char* block = static_cast<char*>(std::malloc(bytes));
    if (!block) return nullptr;
    if (c.blockBytes < kLargestBlock) c.blockBytes *= 2;
    c.next = block;
    c.end = block + bytes - bytes % chunk;
  }
  void* p = c.next;
  c.next += chunk;
  return p;
}

// Each thread keeps a few free chunks of each size of its own, taken from the shared lists and
// given back to them kRun at a time under the size's lock: threads that make objects at once (a
// reader making them on several threads) would otherwise meet at the lock object by object. A
// thread's chunks go back to the shared lists when the thread ends; chunks freed after that
// (while the process ends) go straight to the shared lists.
struct ThreadCache {
  FreeChunk* free[kClasses] = {};
  std::uint32_t count[kClasses] = {};
  ~ThreadCache();
};
thread_local ThreadCache t_cache;
thread_local bool t_cacheGone = false;  // (trivially destroyed: still there once t_cache is gone)

// Gives `n` chunks of the cache's list `index` back to the size class: a whole run as a run.
void giveBack(ThreadCache& t, std::size_t index, std::uint32_t n) {
  if (n == 0) return;
  FreeChunk* first = t.free[index];
  FreeChunk* last = first;
  for (std::uint32_t k = 1; k < n; ++k) last = last->next;
  t.free[index] = last->next;
  t.count[index] -= n;
  SizeClass& c = sizeClass(index);
  c.lock();
  if (n == kRun) {
    last->next = nullptr;
    try {
      c.runs.push_back(first);
      c.unlock();
      return;
    } catch (const std::bad_alloc&) {
      // No room for the run's entry: its chunks join the single ones.
    }
  }
  last->next = c.free;
  c.free = first;
  c.unlock();
}

ThreadCache::~ThreadCache() {
  for (std::size_t i = 0; i < kClasses; ++i) giveBack(*this, i, count[i]);
  t_cacheGone = true;
}

// Fills the thread's empty list `index` from the size class: with a run given back whole, else
// with up to kRun single or new chunks, handed out in the order they were taken (chunks carved
// from a block then go to objects made one after the other at rising addresses, as without the
// cache, and a pass over the objects in their order walks memory forwards). The chunks are
// linked once the lock is let go.
void refill(SizeClass& c, std::size_t chunk, ThreadCache& t, std::size_t index) {
  c.lock();
  if (!c.runs.empty()) {
    t.free[index] = c.runs.back();
    c.runs.pop_back();
    c.unlock();
    t.count[index] += kRun;
    return;
  }
  void* run[kRun];
  std::uint32_t got = 0;
  while (got < kRun) {
    void* p = take(c, chunk);
    if (!p) break;
    run[got++] = p;
  }
  c.unlock();
  if (got == 0) throw std::bad_alloc();
  for (std::uint32_t k = got; k-- > 0;) {
    FreeChunk* f = static_cast<FreeChunk*>(run[k]);
    f->next = t.free[index];
    t.free[index] = f;
  }
  t.count[index] += got;
}

}  // namespace

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  if (size > kLargest) return ::operator new(size);
  std::size_t index = (size - 1) / kStep;
  std::size_t chunk = (index + 1) * kStep;
  SizeClass& c = sizeClass(index);
  if (!t_cacheGone) {
    ThreadCache& t = t_cache;
    if (!t.free[index]) refill(c, chunk, t, index);
    FreeChunk* f = t.free[index];
    t.free[index] = f->next;
    --t.count[index];
    return f;
  }
  c.lock();
  void* p = take(c, chunk);
  c.unlock();
  if (!p) throw std::bad_alloc();
  return p;
}

void release(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size == 0) size = 1;
  if (size > kLargest) {
    ::operator delete(p);
    return;
  }
  const std::size_t index = (size - 1) / kStep;
  FreeChunk* f = static_cast<FreeChunk*>(p);
  if (!t_cacheGone) {
    ThreadCache& t = t_cache;
    f->next = t.free[index];
    t.free[index] = f;
    if (++t.count[index] >= 2 * kRun) giveBack(t, index, kRun);
    return;
  }
  SizeClass& c = sizeClass(index);
  c.lock();
  f->next = c.free;
  c.free = f;
  c.unlock();
}

#else

void* allocate(std::size_t size) { return ::operator new(size); }
void release(void* p, std::size_t) noexcept { ::operator delete(p); }

#endif

}  // namespace OdSmallObjectPool
