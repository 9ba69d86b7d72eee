// The pool of small objects: one free list per size (in steps of 8 bytes), refilled from blocks
// that start at 1 KB and double up to 64 KB per size (a small drawing does not pay 64 KB for
// each size it uses). Blocks live as long as the process (chunks a freed object leaves are used
// again by the next object of that size), so that no object can outlive its memory whichever
// database or thread frees it. Under the address sanitizer every object comes from the ordinary
// allocator, so that its checks see each one.
#include "kit/kernel/OdSmallObjectPool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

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

struct FreeChunk {
  FreeChunk* next;
};

// One size's free list and the rest of the block it carves from, behind a spin lock (taken for
// a few instructions; a database is filled and freed by one thread at a time in practice).
struct SizeClass {
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  FreeChunk* free = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  std::size_t blockBytes = kFirstBlock;  // the size of the next block

  void lock() {
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  void unlock() { busy.clear(std::memory_order_release); }
};

SizeClass& sizeClass(std::size_t index) {
  // Never destroyed: objects may be freed while the process ends.
  static SizeClass* classes = new SizeClass[kClasses];
  return classes[index];
}

}  // namespace

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  if (size > kLargest) return ::operator new(size);
  std::size_t index = (size - 1) / kStep;
  std::size_t chunk = (index + 1) * kStep;
  SizeClass& c = sizeClass(index);
  c.lock();
  if (FreeChunk* f = c.free) {
    c.free = f->next;
    c.unlock();
    return f;
  }
  if (c.next == nullptr || c.end - c.next < static_cast<std::ptrdiff_t>(chunk)) {
    std::size_t bytes = std::max(c.blockBytes, 4 * chunk);
    char* block = static_cast<char*>(std::malloc(bytes));
    if (!block) {
      c.unlock();
      throw std::bad_alloc();
    }
    if (c.blockBytes < kLargestBlock) c.blockBytes *= 2;
    c.next = block;
    c.end = block + bytes - bytes % chunk;
  }
  void* p = c.next;
  c.next += chunk;
  c.unlock();
  return p;
}

void release(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size == 0) size = 1;
  if (size > kLargest) {
    ::operator delete(p);
    return;
  }
  SizeClass& c = sizeClass((size - 1) / kStep);
  c.lock();
  FreeChunk* f = static_cast<FreeChunk*>(p);
  f->next = c.free;
  c.free = f;
  c.unlock();
}

#else

void* allocate(std::size_t size) { return ::operator new(size); }
void release(void* p, std::size_t) noexcept { ::operator delete(p); }

#endif

}  // namespace OdSmallObjectPool
