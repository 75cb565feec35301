/*
 * Exercises UniformHeap, a pool of equal-sized items that are linked into a free list while
 * unused. A heap is built from an item size, an initial item count and the number of items added
 * when it runs empty, where zero forbids growth. The tests follow items through allocation,
 * freeing and reuse, checking addresses, free counts and raw block counts. The fixture captures
 * warnings, so a test can tell a refusal that is reported from one that is silent.
 */
#include "engine/memory/uniform_heap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/report/error_record.h"
#include "tests/support/report_capture.h"

namespace {

// Routes warnings to `warnings` for the test's life.
class UniformHeapTest : public ::testing::Test {
 protected:
  // Must be declared before the reference below, because members are initialised in declaration
  // order and the reference is bound to this object's list.
  ReportCapture capture;
  const std::vector<std::string>& warnings = capture.texts();
};

// The message already ends in a newline and the format adds another, so the expected text ends in
// two.
std::string expectedOutOfItems() {
  char text[200];
  std::snprintf(text, sizeof text, "%s(%ld): warning: %s\n", "uniform_heap", 71L, "UniformHeap out of items\n");
  return text;
}

// Turns pointers into integers so distances can be checked exactly. The subtraction is unsigned,
// so items in the wrong order give a huge value and fail the comparison.
std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST_F(UniformHeapTest, PoolThatMayNotGrowWarnsWhenEmptyAndReusesFreedItems) {
  UniformHeap heap(16, 2, 0);
  EXPECT_EQ(heap.rawBlockCount(), 1u);
  void* first = heap.allocate(16);
  void* second = heap.allocate(16);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_TRUE(warnings.empty());

  // Both items are out and growth is zero, so the request yields null and one warning.
  EXPECT_EQ(heap.allocate(16), nullptr);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], expectedOutOfItems());
  // Spelled out in full, this also checks the text the helper builds.
  EXPECT_EQ(warnings[0], "uniform_heap(71): warning: UniformHeap out of items\n\n");
  EXPECT_EQ(heap.rawBlockCount(), 1u);

  // Each freed item is the only free one here, so the next request must return that same address.
  heap.free(second);
  EXPECT_EQ(heap.allocate(16), second);
  heap.free(first);
  EXPECT_EQ(heap.allocate(16), first);
  EXPECT_EQ(warnings.size(), 1u);
  heap.free(first);
  heap.free(second);
}

TEST_F(UniformHeapTest, EmptyPoolWithoutGrowthWarnsOnEveryRequest) {
  // An initial count of zero creates no raw block, so even the first request finds the pool empty.
  UniformHeap heap(8, 0, 0);
  EXPECT_EQ(heap.rawBlockCount(), 0u);
  EXPECT_EQ(heap.allocate(1), nullptr);
  // Reallocating null acts as an allocation and so adds a second warning.
  EXPECT_EQ(heap.reallocate(nullptr, 1), nullptr);
  EXPECT_EQ(warnings.size(), 2u);
}

// Items must hold the pointer-sized free-list link, whatever size is asked.
TEST_F(UniformHeapTest, ItemSizeIsAtLeastOneLink) {
  // Sizes below a pointer are raised to it, and larger ones are kept as they are: 9 stays 9 and 63
  // stays 63, with no rounding up.
  const struct {
    std::uint32_t requested;
    std::uint32_t expected;
  } cases[] = {{0, sizeof(void*)}, {1, sizeof(void*)}, {4, sizeof(void*)}, {7, sizeof(void*)},
               {8, 8},             {9, 9},             {63, 63},           {1000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    UniformHeap heap(c.requested, 3, 0);
    EXPECT_EQ(heap.itemSize(), c.expected);
    // A request for zero bytes still uses up an item, so these three calls drain the pool exactly.
    void* a = heap.allocate(0);
    void* b = heap.allocate(0);
    void* d = heap.allocate(0);
    // A fresh block is handed out from its last item towards its first.
    EXPECT_EQ(address(a) - address(b), c.expected);
    EXPECT_EQ(address(b) - address(d), c.expected);
    heap.free(a);
    heap.free(b);
    heap.free(d);
  }
}

TEST_F(UniformHeapTest, GrowsOneRawBlockOfGrowCountItemsWhenEmpty) {
  UniformHeap heap(12, 0, 4);
  EXPECT_EQ(heap.rawBlockCount(), 0u);
  EXPECT_EQ(heap.freeCount(), 0u);
  std::set<void*> items;
  for (int i = 0; i < 4; ++i) items.insert(heap.allocate(12));
  EXPECT_EQ(heap.rawBlockCount(), 1u);
  EXPECT_EQ(heap.freeCount(), 0u);
  // The first four items emptied the first raw block, so this fifth request adds another four and
  // leaves three free.
  items.insert(heap.allocate(12));
  EXPECT_EQ(heap.rawBlockCount(), 2u);
  EXPECT_EQ(heap.freeCount(), 3u);
  // A set drops duplicates, so five entries mean five different addresses.
  EXPECT_EQ(items.size(), 5u);
  EXPECT_EQ(items.count(nullptr), 0u);
  for (void* item : items) heap.free(item);
  // Freed items go back to the list but their raw blocks are kept: 2 blocks of 4 items make 8
  // free.
  EXPECT_EQ(heap.freeCount(), 8u);
  EXPECT_EQ(heap.rawBlockCount(), 2u);
  EXPECT_TRUE(warnings.empty());
}

// A grown block is handed out from its last item towards its first, and a
// freed item is always the next one handed out.
TEST_F(UniformHeapTest, GrownBlockIsHandedOutFromItsEnd) {
  UniformHeap heap(16, 1, 3);
  void* only = heap.allocate(16);
  void* grownLast = heap.allocate(16);  // grows: three new items
  EXPECT_EQ(heap.rawBlockCount(), 2u);
  void* grownMiddle = heap.allocate(16);
  EXPECT_EQ(address(grownLast) - address(grownMiddle), 16u);
  // The freed item goes to the head of the list, ahead of the grown block's first item, which is
  // still waiting there.
  heap.free(only);
  EXPECT_EQ(heap.allocate(16), only);
  void* grownFirst = heap.allocate(16);
  EXPECT_EQ(address(grownMiddle) - address(grownFirst), 16u);
  EXPECT_EQ(heap.freeCount(), 0u);
  EXPECT_EQ(heap.rawBlockCount(), 2u);
  for (void* item : {only, grownLast, grownMiddle, grownFirst}) heap.free(item);
  EXPECT_EQ(heap.freeCount(), 4u);
}

TEST_F(UniformHeapTest, RequestsLargerThanAnItemAreRefused) {
  UniformHeap heap(16, 2, 2);
  // Too large a request is refused before it can count as an empty pool, so there is neither
  // growth nor a warning.
  EXPECT_EQ(heap.allocate(17), nullptr);
  void* item = heap.allocate(16);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(heap.reallocate(item, 3), item);
  EXPECT_EQ(heap.reallocate(item, 16), item);
  // A refused reallocation leaves the old item with the caller, who must still free it.
  EXPECT_EQ(heap.reallocate(item, 17), nullptr);
  heap.free(item);
  heap.free(nullptr);
  EXPECT_EQ(heap.freeCount(), 2u);
  EXPECT_TRUE(warnings.empty());
}

// Small items written to their last byte while neighbours go on and off the
// free list: links must stay inside their own items.
TEST_F(UniformHeapTest, SmallItemsDoNotOverlapTheirNeighboursLinks) {
  for (std::uint32_t size : {1u, 4u, 5u, 6u, 7u}) {
    SCOPED_TRACE(size);
    UniformHeap heap(size, 0, 100);
    // 1000 items at 100 per growth need exactly 10 raw blocks.
    std::vector<unsigned char*> items(1000);
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i] = static_cast<unsigned char*>(heap.allocate(size));
      ASSERT_NE(items[i], nullptr);
      std::memset(items[i], static_cast<int>(i & 0xff), size);
    }
    // Freeing the even items writes links into them, right beside the odd items still in use.
    for (std::size_t i = 0; i < items.size(); i += 2) heap.free(items[i]);
    for (std::size_t i = 1; i < items.size(); i += 2)
      for (std::uint32_t b = 0; b < size; ++b) ASSERT_EQ(items[i][b], i & 0xff);
    for (std::size_t i = 0; i < items.size(); i += 2) {
      items[i] = static_cast<unsigned char*>(heap.allocate(size));
      // The complement differs from the first pattern, so stale bytes would show: item 2 held 2
      // and now holds 253.
      std::memset(items[i], static_cast<int>(~i & 0xff), size);
    }
    for (std::size_t i = 0; i < items.size(); ++i)
      for (std::uint32_t b = 0; b < size; ++b) ASSERT_EQ(items[i][b], (i % 2 ? i : ~i) & 0xff);
    // The 500 new requests were met by the 500 freed items, so no further raw block was needed.
    EXPECT_EQ(heap.rawBlockCount(), 10u);
    for (unsigned char* item : items) heap.free(item);
    EXPECT_EQ(heap.freeCount(), 1000u);
  }
}

// The item just given back, given back again, is reported: linked to
// itself it would be handed out to every later request.
TEST_F(UniformHeapTest, TheHeadFreedAgainIsReported) {
  UniformHeap heap(16, 3, 0);
  void* item = heap.allocate(16);
  heap.free(item);
  heap.free(item);
  ASSERT_EQ(warnings.size(), 1u);
  // Only the end of the report is matched, leaving its source name and number open.
  EXPECT_NE(warnings[0].find("): warning: UniformHeap item freed twice\n"), std::string::npos);
  // The refused second free must not be counted, so the total stays at the pool's three items.
  EXPECT_EQ(heap.freeCount(), 3u);
  std::set<void*> handedOut;
  for (int i = 0; i < 3; ++i) handedOut.insert(heap.allocate(16));
  // Three distinct items show that the list is still whole after the refused free.
  EXPECT_EQ(handedOut.size(), 3u);
  EXPECT_EQ(handedOut.count(nullptr), 0u);
  for (void* each : handedOut) heap.free(each);
}

}  // namespace
