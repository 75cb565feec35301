#include "engine/memory/fast_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

void fillPattern(void* block, std::size_t count, unsigned char seed) {
  auto* bytes = static_cast<unsigned char*>(block);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 13);
}

bool holdsPattern(const void* block, std::size_t count, unsigned char seed) {
  auto* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] != static_cast<unsigned char>(seed + i * 13)) return false;
  return true;
}

TEST(FastHeap, PoolsHaveTheirItemSizesAndGrowBy1024) {
  FastHeap heap;
  for (int i = 0; i < FastHeap::poolCount; ++i) {
    SCOPED_TRACE(i);
    const UniformHeap& pool = heap.pool(i);
    // The smallest pools are widened to hold the header byte and a
    // free-list link behind it.
    EXPECT_EQ(pool.itemSize(), std::max<std::uint32_t>(i + 5, 1 + sizeof(void*)));
    EXPECT_EQ(pool.growCount(), 1024u);
    EXPECT_EQ(pool.rawBlockCount(), 0u);
  }
}

// The header byte names the pool: the request plus one header byte, at
// least 5, minus 5; 63 bytes and more go to the system allocator.
TEST(FastHeap, RequestSizeChoosesThePool) {
  const struct {
    std::uint32_t size;
    std::uint8_t header;
  } cases[] = {{0, 0},   {1, 0},   {3, 0},   {4, 0},    {5, 1},     {6, 2},     {7, 3},
               {10, 6},  {30, 26}, {61, 57}, {62, 58},  {63, 255},  {64, 255},  {100, 255},
               {4096, 255}, {1u << 20, 255}};
  FastHeap heap;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    void* block = heap.allocate(c.size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(FastHeap::headerOf(block), c.header);
    fillPattern(block, c.size, 1);  // the whole request is usable
    if (c.header != FastHeap::systemBlock) {
      EXPECT_EQ(heap.pool(c.header).rawBlockCount(), 1u);
      std::uint32_t freeBefore = heap.pool(c.header).freeCount();
      heap.free(block);
      EXPECT_EQ(heap.pool(c.header).freeCount(), freeBefore + 1);
    } else {
      heap.free(block);
    }
  }
  for (int i = 0; i < FastHeap::poolCount; ++i) {
    std::uint32_t blocks = heap.pool(i).rawBlockCount();
    EXPECT_EQ(heap.pool(i).freeCount(), blocks * 1024u) << "pool " << i;
  }
}

TEST(FastHeap, FreeOfNullDoesNothing) {
  FastHeap heap;
  heap.free(nullptr);
  for (int i = 0; i < FastHeap::poolCount; ++i) EXPECT_EQ(heap.pool(i).rawBlockCount(), 0u);
}

TEST(FastHeap, The1025thAllocationOfOneSizeTakesASecondRawBlock) {
  FastHeap heap;
  std::vector<void*> blocks;
  for (int i = 0; i < 1024; ++i) blocks.push_back(heap.allocate(10));
  EXPECT_EQ(heap.pool(6).rawBlockCount(), 1u);
  EXPECT_EQ(heap.pool(6).freeCount(), 0u);
  blocks.push_back(heap.allocate(10));
  EXPECT_EQ(heap.pool(6).rawBlockCount(), 2u);
  EXPECT_EQ(heap.pool(6).freeCount(), 1023u);
  EXPECT_EQ(heap.pool(5).rawBlockCount(), 0u);
  EXPECT_EQ(heap.pool(7).rawBlockCount(), 0u);
  for (void* block : blocks) {
    EXPECT_EQ(FastHeap::headerOf(block), 6);
    heap.free(block);
  }
  EXPECT_EQ(heap.pool(6).freeCount(), 2048u);
  EXPECT_EQ(heap.pool(6).rawBlockCount(), 2u);
}

// Reallocation keeps min(old usable size, new size) bytes; a pool block
// moves by its new size, a system block stays a system block.
TEST(FastHeap, ReallocateKeepsBytesAndChoosesTheNewHome) {
  const struct {
    std::uint32_t from;
    std::uint32_t to;
    std::uint8_t header;
  } cases[] = {
      {10, 100, 255},  // pool 6 to the system, keeps 10 bytes
      {100, 8, 255},   // a system block stays one
      {100, 5000, 255},
      {63, 0, 255},
      {10, 3, 0},      // pool 6 to pool 0
      {10, 10, 6},     // same size: a new item of the same pool
      {0, 62, 58},     // pool 0 keeps its 4 usable bytes
      {62, 62, 58},
      {62, 61, 57},
      {40, 63, 255},
  };
  FastHeap heap;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    void* block = heap.allocate(c.from);
    std::uint8_t oldHeader = FastHeap::headerOf(block);
    std::uint32_t usable = oldHeader == FastHeap::systemBlock ? c.from : oldHeader + 4u;
    fillPattern(block, usable, 7);
    std::uint32_t oldPoolFree = oldHeader == FastHeap::systemBlock ? 0 : heap.pool(oldHeader).freeCount();

    void* moved = heap.reallocate(block, c.to);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(FastHeap::headerOf(moved), c.header);
    EXPECT_TRUE(holdsPattern(moved, std::min(usable, c.to), 7));
    if (oldHeader != FastHeap::systemBlock) {
      EXPECT_NE(moved, block);  // the old item went back to its pool
      std::uint32_t expectedFree = oldPoolFree + 1 - (c.header == oldHeader ? 1 : 0);
      EXPECT_EQ(heap.pool(oldHeader).freeCount(), expectedFree);
    }
    fillPattern(moved, c.to, 9);
    heap.free(moved);
  }
}

TEST(FastHeap, ReallocateOfNullAllocates) {
  FastHeap heap;
  for (std::uint32_t size : {0u, 20u, 62u, 63u, 300u}) {
    void* block = heap.reallocate(nullptr, size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(FastHeap::headerOf(block), size < 63 ? std::max(size + 1, 5u) - 5 : 255u);
    heap.free(block);
  }
}

// The smallest pools hold items shorter than a pointer in the request; many
// of them, with every usable byte written, go through frees, reallocations
// and new allocations, and every live block keeps its header and bytes.
TEST(FastHeap, SmallestPoolsKeepNeighboursIntact) {
  FastHeap heap;
  constexpr std::size_t count = 3000;  // more than two raw blocks per pool
  for (std::uint32_t size : {0u, 3u, 4u, 5u, 6u, 7u}) {
    SCOPED_TRACE(size);
    std::uint8_t pool = static_cast<std::uint8_t>(std::max(size + 1, 5u) - 5);
    std::uint32_t usable = pool + 4u;
    std::vector<unsigned char*> blocks(count);
    auto seedOf = [](std::size_t i, int round) { return static_cast<unsigned char>(i * 31 + round); };
    auto checkAll = [&](int round) {
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(FastHeap::headerOf(blocks[i]), pool) << i;
        ASSERT_TRUE(holdsPattern(blocks[i], usable, seedOf(i, round))) << i;
      }
    };
    for (std::size_t i = 0; i < count; ++i) {
      blocks[i] = static_cast<unsigned char*>(heap.allocate(size));
      fillPattern(blocks[i], usable, seedOf(i, 0));
    }
    checkAll(0);
    for (std::size_t i = 0; i < count; i += 3) heap.free(blocks[i]);
    for (std::size_t i = 1; i < count; i += 3) {
      ASSERT_TRUE(holdsPattern(blocks[i], usable, seedOf(i, 0)));
      blocks[i] = static_cast<unsigned char*>(heap.reallocate(blocks[i], size));
      ASSERT_TRUE(holdsPattern(blocks[i], std::min(usable, size), seedOf(i, 0)));
      fillPattern(blocks[i], usable, seedOf(i, 1));
    }
    for (std::size_t i = 0; i < count; i += 3) {
      blocks[i] = static_cast<unsigned char*>(heap.allocate(size));
      fillPattern(blocks[i], usable, seedOf(i, 1));
    }
    for (std::size_t i = 2; i < count; i += 3) fillPattern(blocks[i], usable, seedOf(i, 1));
    checkAll(1);
    std::vector<unsigned char*> sorted(blocks);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (unsigned char* block : blocks) heap.free(block);
    EXPECT_EQ(heap.pool(pool).freeCount(), heap.pool(pool).rawBlockCount() * 1024u);
  }
}

// A block given back twice, or one whose header names no pool, is reported
// and left alone: the pool would otherwise hand the same item out twice.
TEST(FastHeap, SecondFreeAndForeignBlocksAreReportedAndChangeNothing) {
  ReportCapture capture;
  const std::vector<std::string>& warnings = capture.texts();
  FastHeap heap;
  for (std::uint32_t size : {0u, 3u, 7u, 8u, 10u, 62u}) {
    SCOPED_TRACE(size);
    const std::uint8_t pool = FastHeap::headerOf(heap.allocate(size));  // kept, so the pool is in use
    void* block = heap.allocate(size);
    heap.free(block);
    const std::uint32_t freeBefore = heap.pool(pool).freeCount();
    heap.free(block);
    EXPECT_EQ(heap.reallocate(block, size + 1), nullptr);
    EXPECT_EQ(heap.pool(pool).freeCount(), freeBefore);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(capture.reports()[0].source, "fast_heap");
    EXPECT_NE(warnings[0].find("warning: FastHeap free of a block freed already\n"), std::string::npos);
    EXPECT_NE(warnings[1].find("warning: FastHeap reallocate of a block freed already\n"), std::string::npos);
    void* first = heap.allocate(size);
    void* second = heap.allocate(size);
    EXPECT_NE(first, second);
    capture.clear();
  }
  unsigned char foreign[16] = {};
  foreign[0] = 100;
  heap.free(foreign + 1);
  EXPECT_EQ(heap.reallocate(foreign + 1, 4), nullptr);
  EXPECT_EQ(capture.countContaining("of a block not made by this heap\n"), 2u);
}

}  // namespace
