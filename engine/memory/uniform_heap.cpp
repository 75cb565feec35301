#include "engine/memory/uniform_heap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/report/error_record.h"

namespace {

// Items are not aligned for a pointer (their size is any byte count), so
// links are read and written bytewise.
void* linkOf(const void* at) {
  void* link;
  std::memcpy(&link, at, sizeof link);
  return link;
}

void setLink(void* at, void* link) { std::memcpy(at, &link, sizeof link); }

constexpr std::size_t linkSize = UniformHeap::linkSize;

}  // namespace

UniformHeap::UniformHeap(std::uint32_t itemSize, std::uint32_t initialCount, std::uint32_t growCount)
    : growCount_(growCount),
      itemSize_(std::max<std::uint32_t>(itemSize, static_cast<std::uint32_t>(linkSize))) {
  if (initialCount != 0) addRawBlock(initialCount);
}

UniformHeap::~UniformHeap() {
  void* block = blockChain_;
  while (block) {
    void* previous = linkOf(block);
    rawBlocks_.free(block);
    block = previous;
  }
}

// Threads the new items so that the last one becomes the head, each item
// links to the one before it and the first links to the old head: the pool
// hands out a fresh block from its end towards its start.
bool UniformHeap::addRawBlock(std::uint32_t count) {
  std::size_t bytes = static_cast<std::size_t>(count) * itemSize_ + linkSize;
  if (bytes > std::numeric_limits<std::uint32_t>::max()) return false;
  auto* block = static_cast<unsigned char*>(rawBlocks_.allocate(static_cast<std::uint32_t>(bytes)));
  if (!block) return false;
  setLink(block, blockChain_);
  blockChain_ = block;

  unsigned char* item = block + linkSize;
  void* previous = freeList_;
  for (std::uint32_t i = 0; i < count; ++i, item += itemSize_) {
    setNextFree(item, previous);
    previous = item;
  }
  freeList_ = previous;
  return true;
}

void* UniformHeap::allocate(std::uint32_t size) {
  CriticalSectionLock guard(*this);
  if (size > itemSize_) return nullptr;
  if (!freeList_) {
    if (growCount_ == 0) {
      reportWarning("uniform_heap", 71, "%s", "UniformHeap out of items\n");
      return nullptr;
    }
    if (!addRawBlock(growCount_)) return nullptr;
  }
  void* item = freeList_;
  freeList_ = nextFree(item);
  return item;
}

void UniformHeap::free(void* item) {
  if (!item) return;
  CriticalSectionLock guard(*this);
  // The head freed again would link to itself: every later request would
  // get that one item. Checking the head costs nothing; an item deeper in
  // the list would need a walk of it.
  if (item == freeList_) {
    reportWarning("uniform_heap", __LINE__, "UniformHeap item freed twice");
    return;
  }
  setNextFree(item, freeList_);
  freeList_ = item;
}

void* UniformHeap::reallocate(void* item, std::uint32_t size) {
  if (!item) return allocate(size);
  return size <= itemSize_ ? item : nullptr;
}

std::uint32_t UniformHeap::rawBlockCount() const {
  std::uint32_t count = 0;
  for (void* block = blockChain_; block; block = linkOf(block)) ++count;
  return count;
}

std::uint32_t UniformHeap::freeCount() const {
  std::uint32_t count = 0;
  for (void* item = freeList_; item; item = nextFree(item)) ++count;
  return count;
}

// The link sits in the item's last bytes: an item longer than a link keeps
// its first bytes while it is free.
void* UniformHeap::nextFree(const void* item) const {
  return linkOf(static_cast<const unsigned char*>(item) + itemSize_ - linkSize);
}

void UniformHeap::setNextFree(void* item, void* next) const {
  setLink(static_cast<unsigned char*>(item) + itemSize_ - linkSize, next);
}
