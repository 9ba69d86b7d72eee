// A pool for the many small objects of a drawing database: fixed-size chunks carved from large
// blocks, so that an object costs no allocator header and no rounding beyond 8 bytes, and
// freeing one is putting it on a list.
#pragma once

#include <cstddef>
#include <new>

namespace OdSmallObjectPool {

// Sizes up to this many bytes come from the pool; larger ones from the ordinary allocator.
constexpr std::size_t kLargest = 512;

// Memory for an object of the given size (throws std::bad_alloc when there is none).
void* allocate(std::size_t size);
// Gives back memory allocate returned for an object of the same size.
void release(void* p, std::size_t size) noexcept;

}  // namespace OdSmallObjectPool

// A container allocator drawing from the pool (small arrays held by many objects, such as the
// vertices of a polyline).
template <class T>
struct OdSmallObjectAllocator {
  static_assert(alignof(T) <= 8, "the pool gives 8-byte alignment");
  using value_type = T;
  OdSmallObjectAllocator() = default;
  template <class U>
  OdSmallObjectAllocator(const OdSmallObjectAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(OdSmallObjectPool::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { OdSmallObjectPool::release(p, n * sizeof(T)); }
  template <class U>
  friend bool operator==(const OdSmallObjectAllocator&, const OdSmallObjectAllocator<U>&) noexcept { return true; }
};
