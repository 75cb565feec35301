#include "engine/memory/large_heap.h"

#include "platform/base/system_memory.h"

void* LargeHeap::allocate(std::uint32_t size) { return plat::sysAlloc(size); }

void LargeHeap::free(void* block) { plat::sysFree(block); }

void* LargeHeap::reallocate(void* block, std::uint32_t size) { return plat::sysRealloc(block, size); }
