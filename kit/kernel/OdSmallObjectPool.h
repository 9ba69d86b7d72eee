// A pool for the many small objects of a drawing database: fixed-size chunks carved from large
// blocks, so that an object costs no allocator header and no rounding beyond 8 bytes, and
// freeing one is putting it on a list.
#pragma once

#include <cstddef>

namespace OdSmallObjectPool {

// Sizes up to this many bytes come from the pool; larger ones from the ordinary allocator.
constexpr std::size_t kLargest = 512;

// Memory for an object of the given size (throws std::bad_alloc when there is none).
void* allocate(std::size_t size);
// Gives back memory allocate returned for an object of the same size.
void release(void* p, std::size_t size) noexcept;

}  // namespace OdSmallObjectPool
