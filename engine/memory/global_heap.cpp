/*
 * Forwards both globalHeap's virtual calls and the free functions to one lazily built FastHeap, so
 * a block from either route may go back through the other.
 */
#include "engine/memory/global_heap.h"

#include <new>

#include "platform/base/system_memory.h"

// Both are constant-initialised, so they are ready before any dynamic
// initialiser can call in.
constinit FastHeap* GlobalHeap::fastHeap_ = nullptr;
constinit GlobalHeap globalHeap;

FastHeap& GlobalHeap::fastHeap() {
  if (!fastHeap_) {
    void* raw = plat::sysAlloc(sizeof(FastHeap));
    if (!raw) throw std::bad_alloc();
    try {
      // The pointer is set only once the constructor returns, so a throw leaves it null and the
      // next call tries again.
      fastHeap_ = new (raw) FastHeap;
    } catch (...) {
      plat::sysFree(raw);
      throw;
    }
  }
  return *fastHeap_;
}

void* GlobalHeap::allocate(std::uint32_t size) { return fastHeap().allocate(size); }

void GlobalHeap::free(void* block) {
  // Null stops here, so freeing it never builds the heap or throws std::bad_alloc.
  if (block) fastHeap().free(block);
}

void* GlobalHeap::reallocate(void* block, std::uint32_t size) { return fastHeap().reallocate(block, size); }

void* heapAllocate(std::uint32_t size) { return GlobalHeap::fastHeap().allocate(size); }

void heapFree(void* block) {
  if (block) GlobalHeap::fastHeap().free(block);
}

void* heapReallocate(void* block, std::uint32_t size) { return GlobalHeap::fastHeap().reallocate(block, size); }
