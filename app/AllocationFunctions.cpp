// The program's throwing operator new: memory from malloc (mimalloc in this program), and
// std::bad_alloc when there is none. mimalloc's own operator new ends the process when memory
// runs out; the run instead reports "Out of memory" and exits with an error, leaving no output.
#include <cstdlib>
#include <new>

namespace {

void* Allocate(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = std::malloc(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  const std::size_t align = static_cast<std::size_t>(alignment);
  // aligned_alloc asks for a size that is a multiple of the alignment.
  std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
  if (rounded < size) throw std::bad_alloc();
  for (;;) {
    if (void* block = std::aligned_alloc(align, rounded)) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
