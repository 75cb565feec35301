/*
 * Checks that the global heap object and the functions heapAllocate, heapReallocate and heapFree
 * work on one shared FastHeap. The tests read a block's header to learn whether a pool or the
 * system served it. That heap outlives each test, so blocks are given back and pool counts are
 * compared with a reading taken during the test. The last test covers the alignment of new and the
 * deletion of null.
 */
#include "engine/memory/global_heap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

TEST(GlobalHeap, GlobalFastHeapIsMadeOnceAndKept) {
  FastHeap& first = GlobalHeap::fastHeap();
  void* block = heapReallocate(nullptr, 8);
  EXPECT_EQ(&GlobalHeap::fastHeap(), &first);
  heapFree(block);
}

TEST(GlobalHeap, HeapReallocateOfNullAllocatesByRequestSize) {
  // One header byte is added to the request, the total is raised to at least 5, and 5 is
  // subtracted to name the pool: 40 + 1 - 5 = 36. Size 63 makes a total of 64, which goes to the
  // system and is marked 255.
  const struct {
    std::uint32_t size;
    std::uint8_t header;
  } cases[] = {{0, 0}, {40, 36}, {62, 58}, {63, 255}, {200, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    void* block = heapReallocate(nullptr, c.size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(FastHeap::headerOf(block), c.header);
    std::memset(block, 0x5a, c.size);
    heapFree(block);
  }
}

// A buffer grown the way the network layer grows its buffers.
TEST(GlobalHeap, BufferGrowsAcrossThePoolEdgeAndKeepsItsBytes) {
  unsigned char* buffer = nullptr;
  std::uint32_t length = 0;
  // The step from 62 to 63 leaves the last pool, so the bytes must be copied into a system block.
  for (std::uint32_t next : {4u, 30u, 62u, 63u, 500u, 5000u}) {
    buffer = static_cast<unsigned char*>(heapReallocate(buffer, next));
    ASSERT_NE(buffer, nullptr);
    for (std::uint32_t i = 0; i < length; ++i) ASSERT_EQ(buffer[i], static_cast<unsigned char>(i * 3)) << next;
    for (std::uint32_t i = length; i < next; ++i) buffer[i] = static_cast<unsigned char>(i * 3);
    length = next;
  }
  buffer = static_cast<unsigned char*>(heapReallocate(buffer, 8));
  EXPECT_EQ(FastHeap::headerOf(buffer), FastHeap::systemBlock);
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], static_cast<unsigned char>(i * 3));
  heapFree(buffer);
}

// The heap object, heapAllocate, heapReallocate and heapFree share one
// FastHeap, so a block may pass between them.
TEST(GlobalHeap, AllEntriesShareTheGlobalFastHeap) {
  const UniformHeap& pool6 = GlobalHeap::fastHeap().pool(6);
  void* block = globalHeap.allocate(10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(FastHeap::headerOf(block), 6);
  // Earlier tests may have used this pool, so later checks are relative to this count.
  std::uint32_t freeAfterAllocate = pool6.freeCount();
  std::memcpy(block, "0123456789", 10);

  block = heapReallocate(block, 100);
  EXPECT_EQ(FastHeap::headerOf(block), FastHeap::systemBlock);
  EXPECT_EQ(std::memcmp(block, "0123456789", 10), 0);
  // Growing to 100 moved the bytes out and gave the item back to pool 6.
  EXPECT_EQ(pool6.freeCount(), freeAfterAllocate + 1);

  // A system block stays one even when its new size would fit a pool.
  block = globalHeap.reallocate(block, 8);
  EXPECT_EQ(FastHeap::headerOf(block), FastHeap::systemBlock);
  EXPECT_EQ(std::memcmp(block, "01234567", 8), 0);
  globalHeap.free(block);

  void* small = heapAllocate(10);
  EXPECT_EQ(FastHeap::headerOf(small), 6);
  globalHeap.free(small);
  // One item was taken and returned, so the count is the same as before heapAllocate.
  EXPECT_EQ(pool6.freeCount(), freeAfterAllocate + 1);

  globalHeap.free(nullptr);
  heapFree(nullptr);
}

// Objects keep the C++ run-time's allocator and its alignment guarantee.
TEST(GlobalHeap, GlobalOperatorNewIsTheRunTimes) {
  for (std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{40}, std::size_t{1000}}) {
    std::unique_ptr<char[]> block(new char[size]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u) << size;
  }
  char* none = nullptr;
  delete none;
  delete[] none;
}

}  // namespace
