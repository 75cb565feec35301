/*
 * Forwards to malloc, free and realloc, so blocks must stay within this family.
 */
#include "platform/base/system_memory.h"

#include <cstdlib>

namespace plat {

void* sysAlloc(std::size_t size) { return std::malloc(size); }
void sysFree(void* block) { std::free(block); }
void* sysRealloc(void* block, std::size_t size) { return std::realloc(block, size); }

}  // namespace plat
