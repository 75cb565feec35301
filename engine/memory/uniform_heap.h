#pragma once
// A pool of equal-sized items. Raw blocks come from the system allocator and
// are cut into items; free items form a singly linked list through their
// last bytes, so an item longer than a link keeps its first bytes while it
// is free. Items go back to the list, never to the system, until the pool
// is destroyed.

#include <cstdint>

#include "engine/memory/heap.h"
#include "engine/memory/large_heap.h"

class UniformHeap final : public Heap {
 public:
  // The bytes of a free item's link.
  static constexpr std::uint32_t linkSize = sizeof(void*);

  // A free item holds a pointer-sized link, so items are never smaller than
  // one. With a grow count of 0 the pool keeps its initial items only.
  UniformHeap(std::uint32_t itemSize, std::uint32_t initialCount, std::uint32_t growCount);
  ~UniformHeap() override;

  // The head of the free list. Null, when size is larger than an item, when
  // the pool may not grow and is empty (with the warning "UniformHeap out of
  // items"), or when the system allocator fails.
  void* allocate(std::uint32_t size) override;
  // The item becomes the head of the free list. The head itself given back
  // again is reported and changes nothing.
  void free(void* item) override;
  // Items all have one size: a non-null item comes back unchanged when size
  // fits in it, null when it does not (the item stays valid).
  void* reallocate(void* item, std::uint32_t size) override;

  std::uint32_t itemSize() const { return itemSize_; }
  std::uint32_t growCount() const { return growCount_; }
  // Walk the lists; meant for checks, not for hot paths.
  std::uint32_t rawBlockCount() const;
  std::uint32_t freeCount() const;

 private:
  bool addRawBlock(std::uint32_t count);
  void* nextFree(const void* item) const;
  void setNextFree(void* item, void* next) const;

  LargeHeap rawBlocks_;
  void* blockChain_ = nullptr;  // newest raw block; each links to the previous one
  void* freeList_ = nullptr;
  std::uint32_t growCount_;
  std::uint32_t itemSize_;
};
