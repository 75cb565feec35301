#pragma once
// The system allocator beneath the engine's heaps.

#include <cstddef>

namespace plat {

void* sysAlloc(std::size_t size);
void sysFree(void* block);
void* sysRealloc(void* block, std::size_t size);

}  // namespace plat
