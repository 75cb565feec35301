#include "engine/memory/large_heap.h"

#include <algorithm>
#include <cstddef>

#include "platform/base/system_memory.h"

namespace {

// The system allocator may answer a request of 0 bytes with null, and a
// reallocation to 0 bytes may free the block and answer null: a caller
// would then free the block again. A heap's null means failure with the old
// block kept, so a zero-byte block is asked for as one byte.
std::size_t systemSize(std::uint32_t size) { return std::max<std::size_t>(size, 1); }

}  // namespace

void* LargeHeap::allocate(std::uint32_t size) { return plat::sysAlloc(systemSize(size)); }

void LargeHeap::free(void* block) { plat::sysFree(block); }

void* LargeHeap::reallocate(void* block, std::uint32_t size) {
  return plat::sysRealloc(block, systemSize(size));
}
