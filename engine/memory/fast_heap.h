#pragma once
// The small-block heap: requests of up to 62 bytes come from 59 pools of
// fixed item sizes, larger ones from the system allocator. Every block has a
// one-byte header in front of it naming its pool (or 255 for a system
// block), so freeing needs neither a size nor a search. A freed pool item
// keeps a header of its own, so a second free is caught, not obeyed.
//
// The header leaves blocks one byte past an aligned address: the heap serves
// byte buffers, never objects that need alignment. The program's global
// operator new and delete stay those of the C++ run-time for that reason.

#include <cstdint>

#include "engine/memory/heap.h"
#include "engine/memory/large_heap.h"
#include "engine/memory/uniform_heap.h"

class FastHeap final : public Heap {
 public:
  static constexpr int poolCount = 59;
  static constexpr std::uint8_t systemBlock = 255;
  // The header of a pool item that was given back. Freeing or reallocating
  // such a block, or one whose header names no pool, is reported and
  // changes nothing.
  static constexpr std::uint8_t freedBlock = 254;
  static constexpr std::uint32_t poolGrowCount = 1024;
  // Pool i holds items of i + smallestItem bytes, header included, widened
  // where needed to hold the header and a free-list link.
  static constexpr std::uint32_t smallestItem = 5;

  // Throws std::bad_alloc when the pool table cannot be had.
  FastHeap();
  ~FastHeap() override;

  void* allocate(std::uint32_t size) override;
  void free(void* block) override;
  void* reallocate(void* block, std::uint32_t size) override;

  const UniformHeap& pool(int index) const { return pools_[index]; }
  // The header byte in front of a block this heap handed out.
  static std::uint8_t headerOf(const void* block) { return static_cast<const std::uint8_t*>(block)[-1]; }

 private:
  void freeItem(unsigned char* item, std::uint8_t pool);
  static void refuse(std::uint8_t header, const char* operation);

  LargeHeap large_;
  UniformHeap* pools_;  // poolCount pools in memory from large_
};
