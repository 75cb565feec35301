#pragma once
// The process-wide FastHeap and the heap object that reaches it.
//
// The program's global operator new and delete are the C++ run-time's: a
// FastHeap block sits one byte past an aligned address, which objects may not.
// The global FastHeap serves byte buffers (the network layer grows its
// buffers with heapReallocate). A block from any of the calls below goes
// back through heapFree or globalHeap.free, never through delete or free().

#include <cstdint>

#include "engine/memory/fast_heap.h"
#include "engine/memory/heap.h"

class GlobalHeap final : public Heap {
 public:
  constexpr GlobalHeap() = default;

  void* allocate(std::uint32_t size) override;
  void free(void* block) override;
  void* reallocate(void* block, std::uint32_t size) override;

  // The global FastHeap, built on first use in memory taken straight from
  // the system allocator so that it can serve callers during static
  // initialisation. It is never destroyed: blocks freed at exit still go
  // back to their pools.
  static FastHeap& fastHeap();

 private:
  static FastHeap* fastHeap_;
};

extern GlobalHeap globalHeap;

void* heapAllocate(std::uint32_t size);
void heapFree(void* block);
// Grows or shrinks a block of the global FastHeap; null allocates.
void* heapReallocate(void* block, std::uint32_t size);
