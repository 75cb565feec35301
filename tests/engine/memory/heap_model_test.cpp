// The pools against a model over random sequences of operations: sizes at
// every edge, frees in every order, reallocations across pools, reuse of
// the item given back last, and the pools' counts of items and raw blocks
// kept exact throughout.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/memory/fast_heap.h"
#include "engine/memory/uniform_heap.h"
#include "tests/support/report_capture.h"

// Named apart from the other tests built into the same unit.
namespace heap_model {
namespace {

using Random = std::mt19937;

std::uint32_t below(Random& random, std::uint32_t n) {
  return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random);
}

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

void fillBytes(unsigned char* bytes, std::size_t count, unsigned char seed) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 29);
}

bool holdsBytes(const unsigned char* bytes, std::size_t count, unsigned char seed) {
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] != static_cast<unsigned char>(seed + i * 29)) return false;
  return true;
}

// --- FastHeap

// Where a request lands: the request plus the header byte, at least 5,
// minus 5 names the pool while that total is below 64.
std::uint8_t poolFor(std::uint32_t size) {
  const std::uint64_t total = std::max<std::uint64_t>(std::uint64_t{size} + 1, 5);
  return total < 64 ? static_cast<std::uint8_t>(total - 5) : FastHeap::systemBlock;
}

// The bytes a caller may use: a pool item's size less its header, or what
// was asked of the system.
std::uint32_t usableOf(std::uint8_t header, std::uint32_t size) {
  return header == FastHeap::systemBlock ? size : header + 4u;
}

struct LiveBlock {
  unsigned char* block;
  std::uint32_t size;
  std::uint8_t header;
  unsigned char seed;
  std::uint32_t usable() const { return usableOf(header, size); }
};

class FastHeapModel {
 public:
  explicit FastHeapModel(Random& random) : random_(random) {}

  void allocate(std::uint32_t size) {
    void* block = heap_.allocate(size);
    ASSERT_NE(block, nullptr);
    const std::uint8_t header = poolFor(size);
    ASSERT_EQ(FastHeap::headerOf(block), header) << size;
    if (header != FastHeap::systemBlock) takeFromPool(header, block);
    keep(static_cast<unsigned char*>(block), size, header);
  }

  void freeOne() {
    if (live_.empty()) return;
    const std::size_t at = below(random_, static_cast<std::uint32_t>(live_.size()));
    const LiveBlock gone = live_[at];
    ASSERT_TRUE(holdsBytes(gone.block, gone.usable(), gone.seed));
    live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(at));
    heap_.free(gone.block);
    if (gone.header != FastHeap::systemBlock) giveToPool(gone.header, gone.block);
  }

  void reallocateOne(std::uint32_t size) {
    if (live_.empty()) return;
    const std::size_t at = below(random_, static_cast<std::uint32_t>(live_.size()));
    const LiveBlock old = live_[at];
    live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(at));
    void* moved = heap_.reallocate(old.block, size);
    ASSERT_NE(moved, nullptr);
    // A system block stays one whatever its new size; a pool item moves to
    // the home of its new size, the new item taken before the old one goes
    // back.
    const std::uint8_t header = old.header == FastHeap::systemBlock ? FastHeap::systemBlock : poolFor(size);
    ASSERT_EQ(FastHeap::headerOf(moved), header) << old.size << " -> " << size;
    ASSERT_TRUE(holdsBytes(static_cast<unsigned char*>(moved), std::min(old.usable(), size), old.seed));
    if (old.header != FastHeap::systemBlock) {
      if (header != FastHeap::systemBlock) takeFromPool(header, moved);
      giveToPool(old.header, old.block);
    }
    keep(static_cast<unsigned char*>(moved), size, header);
  }

  void nullOperations(std::uint32_t size) {
    heap_.free(nullptr);
    void* block = heap_.reallocate(nullptr, size);
    ASSERT_NE(block, nullptr);
    const std::uint8_t header = poolFor(size);
    ASSERT_EQ(FastHeap::headerOf(block), header);
    if (header != FastHeap::systemBlock) takeFromPool(header, block);
    keep(static_cast<unsigned char*>(block), size, header);
  }

  // Every live block holds its header and bytes, no two overlap (header
  // bytes included), and each pool used since the last check has as many
  // free items and raw blocks as the model counts.
  void check() {
    std::vector<LiveBlock> sorted(live_);
    std::sort(sorted.begin(), sorted.end(),
              [](const LiveBlock& a, const LiveBlock& b) { return address(a.block) < address(b.block); });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const LiveBlock& b = sorted[i];
      ASSERT_EQ(FastHeap::headerOf(b.block), b.header);
      ASSERT_TRUE(holdsBytes(b.block, b.usable(), b.seed));
      if (i + 1 < sorted.size()) {
        ASSERT_LE(address(b.block) + b.usable(), address(sorted[i + 1].block) - 1);
      }
    }
    for (int p = 0; p < FastHeap::poolCount; ++p) {
      if (!touched_[p]) continue;
      touched_[p] = false;
      const UniformHeap& pool = heap_.pool(p);
      const std::uint32_t blocks = (peak_[p] + FastHeap::poolGrowCount - 1) / FastHeap::poolGrowCount;
      ASSERT_EQ(pool.rawBlockCount(), blocks) << "pool " << p;
      ASSERT_EQ(pool.freeCount(), blocks * FastHeap::poolGrowCount - inUse_[p]) << "pool " << p;
    }
  }

  void freeAll() {
    while (!live_.empty()) {
      freeOne();
      if (::testing::Test::HasFatalFailure()) return;
    }
    check();
  }

 private:
  // The item given back last to a pool is the next one it hands out.
  void takeFromPool(std::uint8_t pool, void* block) {
    if (lastGiven_[pool]) {
      ASSERT_EQ(block, lastGiven_[pool]) << "pool " << int{pool};
    }
    lastGiven_[pool] = nullptr;
    touched_[pool] = true;
    peak_[pool] = std::max(peak_[pool], ++inUse_[pool]);
  }
  void giveToPool(std::uint8_t pool, void* block) {
    lastGiven_[pool] = block;
    touched_[pool] = true;
    --inUse_[pool];
    ASSERT_EQ(FastHeap::headerOf(block), FastHeap::freedBlock);
  }
  void keep(unsigned char* block, std::uint32_t size, std::uint8_t header) {
    const auto seed = static_cast<unsigned char>(random_());
    LiveBlock live{block, size, header, seed};
    fillBytes(block, live.usable(), seed);
    live_.push_back(live);
  }

  Random& random_;
  FastHeap heap_;
  std::vector<LiveBlock> live_;
  std::array<std::uint32_t, FastHeap::poolCount> inUse_{};
  std::array<std::uint32_t, FastHeap::poolCount> peak_{};
  std::array<void*, FastHeap::poolCount> lastGiven_{};
  std::array<bool, FastHeap::poolCount> touched_{};
};

// Sizes at the edges of the pools and beyond them, and some anywhere.
std::uint32_t requestSize(Random& random) {
  static const std::uint32_t edges[] = {0,  1,  3,  4,  5,  7,  8,  9,   15,  16,
                                        31, 32, 61, 62, 63, 64, 65, 255, 4096};
  switch (below(random, 4)) {
    case 0:
    case 1:
      return edges[below(random, std::size(edges))];
    case 2:
      return below(random, 70);
    default:
      return below(random, 3000);
  }
}

// One heap serves every sequence, each ending with all its blocks freed in
// random order, so later sequences run on pools that earlier ones shuffled.
TEST(FastHeapModel, RandomSequencesKeepBlocksAndPoolCountsExact) {
  Random random;
  FastHeapModel model(random);
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE(seed);
    random.seed(seed);
    // Some sequences hold more than a raw block's items of one size.
    if (seed % 100 == 0) {
      const std::uint32_t size = below(random, 62);
      for (std::uint32_t i = 0; i < FastHeap::poolGrowCount + 2; ++i) model.allocate(size);
    }
    for (int step = 0; step < 150; ++step) {
      const std::uint32_t roll = below(random, 100);
      if (roll < 40) {
        model.allocate(requestSize(random));
      } else if (roll < 65) {
        model.freeOne();
      } else if (roll < 92) {
        model.reallocateOne(requestSize(random));
      } else {
        model.nullOperations(requestSize(random));
      }
      if (::testing::Test::HasFatalFailure()) return;
      if (step % 25 == 0) model.check();
    }
    model.freeAll();
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// --- UniformHeap

struct UniformCase {
  std::uint32_t itemSize;  // as asked
  std::uint32_t initialCount;
  std::uint32_t growCount;
};

// A pool that hands out items in the order its lists say: a new raw block
// from its last item towards its first, a freed item next. Addresses of a
// new raw block are learned from the first item it gives.
class UniformHeapModel {
 public:
  UniformHeapModel(Random& random, UniformCase c)
      : random_(random),
        heap_(c.itemSize, c.initialCount, c.growCount),
        itemSize_(std::max<std::uint32_t>(c.itemSize, UniformHeap::linkSize)),
        grow_(c.growCount),
        unrevealed_(c.initialCount),
        rawBlocks_(c.initialCount != 0 ? 1 : 0) {}

  void allocate(std::uint32_t size) {
    const std::size_t warningsBefore = capture_.count();
    void* item = heap_.allocate(size);
    if (size > itemSize_) {
      ASSERT_EQ(item, nullptr);
      return;
    }
    if (free_.empty() && unrevealed_ == 0) {
      if (grow_ == 0) {
        ASSERT_EQ(item, nullptr);
        ASSERT_EQ(capture_.count(), warningsBefore + 1);
        ASSERT_NE(capture_.last().find("UniformHeap out of items"), std::string::npos);
        return;
      }
      unrevealed_ = grow_;
      ++rawBlocks_;
    }
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(capture_.count(), warningsBefore);
    if (free_.empty()) {
      // The last item of a fresh block: the ones before it follow, each
      // one item lower.
      for (std::uint32_t k = 0; k + 1 < unrevealed_; ++k)
        free_.push_back(static_cast<unsigned char*>(item) - (unrevealed_ - 1 - k) * std::size_t{itemSize_});
      unrevealed_ = 0;
    } else {
      ASSERT_EQ(item, free_.back());
      free_.pop_back();
    }
    keep(static_cast<unsigned char*>(item));
  }

  void freeOne() {
    if (live_.empty()) return;
    const std::size_t at = below(random_, static_cast<std::uint32_t>(live_.size()));
    auto [item, seed] = live_[at];
    ASSERT_TRUE(holdsBytes(item, itemSize_, seed));
    live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(at));
    heap_.free(item);
    free_.push_back(item);
    // An item longer than a link keeps its first bytes while it is free.
    ASSERT_TRUE(holdsBytes(item, itemSize_ - UniformHeap::linkSize, seed));
  }

  // The item just given back, given back again, is refused with a warning.
  void freeHeadAgain() {
    if (free_.empty()) return;
    const std::size_t warningsBefore = capture_.count();
    heap_.free(free_.back());
    ASSERT_EQ(capture_.count(), warningsBefore + 1);
  }

  void reallocateOne(std::uint32_t size) {
    if (live_.empty()) return;
    auto [item, seed] = live_[below(random_, static_cast<std::uint32_t>(live_.size()))];
    void* again = heap_.reallocate(item, size);
    ASSERT_EQ(again, size <= itemSize_ ? item : nullptr);
    ASSERT_TRUE(holdsBytes(item, itemSize_, seed));
  }

  void check() {
    ASSERT_EQ(heap_.freeCount(), free_.size() + unrevealed_);
    ASSERT_EQ(heap_.rawBlockCount(), rawBlocks_);
    std::vector<std::pair<unsigned char*, unsigned char>> sorted(live_);
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      ASSERT_TRUE(holdsBytes(sorted[i].first, itemSize_, sorted[i].second));
      if (i + 1 < sorted.size()) {
        ASSERT_LE(address(sorted[i].first) + itemSize_, address(sorted[i + 1].first));
      }
    }
  }

  std::uint32_t itemSize() const { return itemSize_; }

 private:
  void keep(unsigned char* item) {
    const auto seed = static_cast<unsigned char>(random_());
    fillBytes(item, itemSize_, seed);
    live_.emplace_back(item, seed);
  }

  ReportCapture capture_;
  Random& random_;
  UniformHeap heap_;
  std::uint32_t itemSize_;
  std::uint32_t grow_;
  std::uint32_t unrevealed_;  // items of the newest raw block not handed out yet
  std::uint32_t rawBlocks_;
  std::vector<unsigned char*> free_;  // the free list, head last
  std::vector<std::pair<unsigned char*, unsigned char>> live_;
};

TEST(UniformHeapModel, RandomSequencesFollowTheFreeList) {
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    static const std::uint32_t grows[] = {0, 1, 2, 3, 7, 64};
    const UniformCase c{1 + below(random, 40), below(random, 6), grows[below(random, std::size(grows))]};
    SCOPED_TRACE(testing::Message() << c.itemSize << " x " << c.initialCount << " + " << c.growCount);
    UniformHeapModel model(random, c);
    for (int step = 0; step < 200; ++step) {
      const std::uint32_t roll = below(random, 100);
      const std::uint32_t size =
          below(random, 4) == 0 ? model.itemSize() + below(random, 3) : below(random, model.itemSize() + 1);
      if (roll < 45) {
        model.allocate(size);
      } else if (roll < 80) {
        model.freeOne();
      } else if (roll < 85) {
        model.freeHeadAgain();
      } else {
        model.reallocateOne(size);
      }
      if (::testing::Test::HasFatalFailure()) return;
      if (step % 20 == 0) model.check();
    }
    model.check();
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace heap_model
