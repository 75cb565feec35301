#include "engine/memory/fast_heap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/base/system_memory.h"

namespace {

constexpr std::size_t headerSize = 1;
constexpr std::size_t poolLimit = FastHeap::smallestItem + FastHeap::poolCount;  // 64

unsigned char* headerAt(void* block) { return static_cast<unsigned char*>(block) - headerSize; }

}  // namespace

FastHeap::FastHeap() {
  pools_ = static_cast<UniformHeap*>(large_.allocate(poolCount * sizeof(UniformHeap)));
  if (!pools_) throw std::bad_alloc();
  for (int i = 0; i < poolCount; ++i) new (&pools_[i]) UniformHeap(i + smallestItem, 0, poolGrowCount);
}

FastHeap::~FastHeap() {
  for (int i = 0; i < poolCount; ++i) pools_[i].~UniformHeap();
  large_.free(pools_);
}

void* FastHeap::allocate(std::uint32_t size) {
  std::size_t total = std::max<std::size_t>(std::size_t{size} + headerSize, smallestItem);
  unsigned char* item;
  std::uint8_t header;
  if (total < poolLimit) {
    header = static_cast<std::uint8_t>(total - smallestItem);
    item = static_cast<unsigned char*>(pools_[header].allocate(static_cast<std::uint32_t>(total)));
  } else {
    header = systemBlock;
    item = static_cast<unsigned char*>(plat::sysAlloc(total));
  }
  if (!item) return nullptr;
  item[0] = header;
  return item + headerSize;
}

void FastHeap::free(void* block) {
  if (!block) return;
  unsigned char* item = headerAt(block);
  std::uint8_t header = item[0];
  if (header == systemBlock) {
    plat::sysFree(item);
  } else if (header < poolCount) {
    pools_[header].free(item);
  }
  // Any other header byte means the block was not made here: touching it
  // would corrupt whatever owns it, so it is left alone.
}

void* FastHeap::reallocate(void* block, std::uint32_t size) {
  if (!block) return allocate(size);
  unsigned char* item = headerAt(block);
  std::uint8_t header = item[0];
  if (header == systemBlock) {
    // A system block stays one whatever its new size: the header keeps 255.
    auto* moved = static_cast<unsigned char*>(plat::sysRealloc(item, std::size_t{size} + headerSize));
    return moved ? moved + headerSize : nullptr;
  }
  if (header >= poolCount) return nullptr;
  void* fresh = allocate(size);
  if (!fresh) return nullptr;
  std::size_t usable = std::size_t{header} + smallestItem - headerSize;
  std::memcpy(fresh, block, std::min<std::size_t>(usable, size));
  pools_[header].free(item);
  return fresh;
}
