#pragma once
// The interface every heap offers. A heap is also its own lock: pools that
// hand out items from a shared free list take it around each change.

#include <cstdint>

#include "engine/thread/critical_section.h"

class Heap : public CriticalSection {
 public:
  constexpr Heap() = default;
  virtual ~Heap() = default;

  // A block of at least size bytes, or null when none can be had.
  virtual void* allocate(std::uint32_t size) = 0;
  // Gives a block back; null does nothing.
  virtual void free(void* block) = 0;
  // A block of at least size bytes holding the old block's bytes (as many as
  // fit); null allocates. On failure null is returned and the old block stays
  // valid.
  virtual void* reallocate(void* block, std::uint32_t size) = 0;
};
