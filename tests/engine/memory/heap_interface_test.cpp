#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "engine/memory/fast_heap.h"
#include "engine/memory/global_heap.h"
#include "engine/memory/large_heap.h"
#include "engine/memory/uniform_heap.h"

namespace {

struct HeapCase {
  const char* name;
  std::function<Heap*()> make;  // null result: the shared global heap, not owned
};

void fill(void* block, std::size_t count, unsigned char seed) {
  auto* bytes = static_cast<unsigned char*>(block);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

bool holds(const void* block, std::size_t count, unsigned char seed) {
  auto* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  return true;
}

// Every heap through the common interface: blocks are writable, keep their
// bytes across a reallocation that fits, null frees are ignored, and heaps
// are destroyed through a base pointer without leaking.
TEST(Heap, EveryHeapServesThroughTheInterface) {
  const HeapCase cases[] = {
      {"LargeHeap", [] { return static_cast<Heap*>(new LargeHeap); }},
      {"UniformHeap", [] { return static_cast<Heap*>(new UniformHeap(32, 4, 4)); }},
      {"FastHeap", [] { return static_cast<Heap*>(new FastHeap); }},
      {"GlobalHeap", [] { return static_cast<Heap*>(nullptr); }},
  };
  for (const HeapCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Heap> owned(c.make());
    Heap& heap = owned ? *owned : globalHeap;

    heap.free(nullptr);
    void* blocks[10];
    for (int i = 0; i < 10; ++i) {
      blocks[i] = heap.allocate(24);
      ASSERT_NE(blocks[i], nullptr);
      fill(blocks[i], 24, static_cast<unsigned char>(i));
    }
    for (int i = 0; i < 10; ++i) {
      void* again = heap.reallocate(blocks[i], 32);
      ASSERT_NE(again, nullptr);
      EXPECT_TRUE(holds(again, 24, static_cast<unsigned char>(i)));
      blocks[i] = again;
    }
    for (void* block : blocks) heap.free(block);

    void* fresh = heap.reallocate(nullptr, 16);
    ASSERT_NE(fresh, nullptr);
    heap.free(fresh);

    // Zero bytes are a block too: null would say the old block is still
    // there to free, so a heap must not free it and answer null.
    void* empty = heap.allocate(0);
    ASSERT_NE(empty, nullptr);
    heap.free(empty);
    void* shrunk = heap.allocate(16);
    ASSERT_NE(shrunk, nullptr);
    void* none = heap.reallocate(shrunk, 0);
    ASSERT_NE(none, nullptr);
    heap.free(none);
  }
}

TEST(LargeHeap, ReallocateKeepsBytesAcrossGrowthAndShrink) {
  LargeHeap heap;
  void* block = heap.allocate(100);
  ASSERT_NE(block, nullptr);
  fill(block, 100, 3);
  block = heap.reallocate(block, 100000);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(holds(block, 100, 3));
  std::memset(static_cast<char*>(block) + 100, 0, 100000 - 100);
  block = heap.reallocate(block, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(holds(block, 10, 3));
  heap.free(block);
}

}  // namespace
