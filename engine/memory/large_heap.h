#pragma once
// The system allocator behind the Heap interface.

#include <cstdint>

#include "engine/memory/heap.h"

class LargeHeap final : public Heap {
 public:
  constexpr LargeHeap() = default;

  void* allocate(std::uint32_t size) override;
  void free(void* block) override;
  void* reallocate(void* block, std::uint32_t size) override;
};
