#include "engine/memory/fast_heap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/report/error_record.h"
#include "platform/base/system_memory.h"

namespace {

constexpr std::size_t headerSize = 1;
constexpr std::size_t poolLimit = FastHeap::smallestItem + FastHeap::poolCount;  // 64

unsigned char* headerAt(void* block) { return static_cast<unsigned char*>(block) - headerSize; }

// A pool item holds its header byte and, while it is free, the pool's link
// behind it, so that a freed item still says it was freed.
std::uint32_t poolItemSize(int index) {
  return std::max<std::uint32_t>(static_cast<std::uint32_t>(index) + FastHeap::smallestItem,
                                 headerSize + UniformHeap::linkSize);
}

}  // namespace

FastHeap::FastHeap() {
  pools_ = static_cast<UniformHeap*>(large_.allocate(poolCount * sizeof(UniformHeap)));
  if (!pools_) throw std::bad_alloc();
  for (int i = 0; i < poolCount; ++i) new (&pools_[i]) UniformHeap(poolItemSize(i), 0, poolGrowCount);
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
    freeItem(item, header);
  } else {
    refuse(header, "free");
  }
}

// Any header byte but a pool's or the system's means the block was freed
// already or was not made here: giving it to a pool a second time would
// hand it out twice, and touching it would corrupt whatever owns it, so it
// is left alone.
void FastHeap::refuse(std::uint8_t header, const char* operation) {
  reportWarning("fast_heap", __LINE__, "FastHeap %s of a block %s", operation,
                header == freedBlock ? "freed already" : "not made by this heap");
}

void FastHeap::freeItem(unsigned char* item, std::uint8_t pool) {
  pools_[pool].free(item);
  item[0] = freedBlock;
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
  if (header >= poolCount) {
    refuse(header, "reallocate");
    return nullptr;
  }
  void* fresh = allocate(size);
  if (!fresh) return nullptr;
  std::size_t usable = std::size_t{header} + smallestItem - headerSize;
  std::memcpy(fresh, block, std::min<std::size_t>(usable, size));
  freeItem(item, header);
  return fresh;
}
