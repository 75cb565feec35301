#include <gtest/gtest.h>

#include <map>

#include "engine/cache/mru_cache.h"
#include "engine/render/software/software_caches.h"
#include "tests/engine/render/render_test_support.h"

using namespace render_test;

namespace {

class Blob : public Object {
 public:
  Blob(std::uint32_t size, int* alive) : size_(size), alive_(alive) { ++*alive_; }
  ~Blob() override { --*alive_; }
  std::uint32_t memoryUsage() const override { return size_; }
  bool isPinned() const override { return pinned; }
  bool pinned = false;

 private:
  std::uint32_t size_;
  int* alive_;
};

class BlobCache : public MRUCache {
 public:
  BlobCache(std::uint32_t budget, std::uint32_t size) : MRUCache(budget, size) {}
  std::uint32_t blobSize = 600;
  std::map<std::uint32_t, bool> failing;
  std::vector<std::uint32_t> loads;
  std::vector<std::uint32_t> removed;
  int alive = 0;
  bool pinNext = false;

 protected:
  Object* load(std::uint32_t id) override {
    loads.push_back(id);
    if (failing[id]) return nullptr;
    auto* blob = new Blob(blobSize, &alive);
    blob->pinned = pinNext;
    return blob;
  }
  void onRemove(const Entry& entry) override {
    EXPECT_GE(entry.object->referenceCount(), 1);
    removed.push_back(entry.id);
  }
};

}  // namespace

TEST(MRUCache, BudgetEvictsTheLeastRecentlyUsedButKeepsOneOlder) {
  BlobCache cache(1000, 10);
  cache.get(1);
  cache.get(2);
  EXPECT_TRUE(cache.removed.empty());
  EXPECT_EQ(cache.used(), 1200u);
  cache.get(3);
  EXPECT_EQ(cache.removed, std::vector<std::uint32_t>{1});
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_EQ(cache.used(), 1200u);
  EXPECT_EQ(cache.alive, 2);
  EXPECT_FALSE(cache.isLoaded(1));
  // A hit moves its entry to the front, so 3 goes next.
  cache.get(2);
  cache.get(4);
  EXPECT_EQ(cache.removed, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(cache.recencyOrder(), (std::vector<std::uint32_t>{4, 2}));
}

TEST(MRUCache, BudgetZeroIsUnlimitedAndHitsDoNotLoad) {
  BlobCache cache(0, 100);
  Object* first = nullptr;
  for (std::uint32_t id = 0; id < 50; ++id) {
    Object* got = cache.get(id);
    if (id == 0) first = got;
  }
  EXPECT_EQ(cache.count(), 50u);
  EXPECT_EQ(cache.used(), 50u * 600u);
  EXPECT_EQ(cache.get(0), first);
  EXPECT_EQ(cache.loads.size(), 50u);
  EXPECT_EQ(cache.recencyOrder().front(), 0u);
  EXPECT_EQ(cache.recencyOrder()[1], 49u);
  EXPECT_EQ(first->referenceCount(), 1);
}

TEST(MRUCache, OutOfRangeAndFailedLoads) {
  BlobCache cache(0, 4);
  EXPECT_EQ(cache.get(4), nullptr);
  EXPECT_TRUE(cache.loads.empty());
  cache.failing[2] = true;
  EXPECT_EQ(cache.get(2), nullptr);
  EXPECT_EQ(cache.get(2), nullptr);
  EXPECT_EQ(cache.loads, (std::vector<std::uint32_t>{2, 2}));
  cache.failing[2] = false;
  EXPECT_NE(cache.get(2), nullptr);
  EXPECT_EQ(cache.count(), 1u);
}

TEST(MRUCache, PinnedObjectsStopEviction) {
  BlobCache cache(1000, 10);
  cache.pinNext = true;
  cache.get(1);
  cache.pinNext = false;
  cache.get(2);
  cache.get(3);
  EXPECT_TRUE(cache.removed.empty());
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_EQ(cache.used(), 1800u);
}

TEST(MRUCache, DestructionReleasesWithoutOnRemove) {
  int alive = 0;
  {
    BlobCache cache(0, 3);
    cache.get(0);
    cache.get(1);
    EXPECT_EQ(cache.alive, 2);
    alive = cache.alive;
  }
  EXPECT_EQ(alive, 2);
}

TEST(SoftwareTileCache, BoundsAndLoadsOnce) {
  TestMapSource source;
  source.tiles = {nullptr, new TileData, new TileData};
  SoftwareTileCache cache(&source, 0, 0);
  EXPECT_EQ(cache.getTile(0), nullptr);
  EXPECT_EQ(cache.getTile(3), nullptr);
  EXPECT_EQ(source.tileLoads, 0);
  TileData* tile = cache.getTile(2);
  EXPECT_EQ(tile, source.tiles[2]);
  EXPECT_EQ(cache.indexSize(), 3u);
  EXPECT_EQ(cache.getTile(2), tile);
  EXPECT_EQ(source.tileLoads, 1);
}

TEST(SoftwareSpriteCache, KeysIndexGrowthAndOneLoadPerAnimation) {
  TestMapSource source;
  source.spriteAnimations.assign(1, std::vector<SpriteData>(600));
  SoftwareSpriteCache cache(&source, 0, 0);
  EXPECT_EQ(cache.getAnimation(0, 0), nullptr);
  EXPECT_EQ(cache.getAnimation(2, 0), nullptr);
  EXPECT_EQ(cache.getAnimation(1, 600), nullptr);
  EXPECT_EQ(cache.indexSize(), 0u);

  SpriteAnimation* first = cache.getAnimation(1, 7);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.indexSize(), 500u);
  EXPECT_EQ(source.spriteAnimations[0][7].cacheKey, 1);
  EXPECT_EQ(cache.getAnimation(1, 7), first);
  EXPECT_EQ(source.animationLoads, 1);
  EXPECT_EQ(first->memoryUsage(), 464u);

  for (std::uint16_t a = 100; a < 598; ++a) cache.getAnimation(1, a);
  EXPECT_EQ(cache.keyCounter(), 499);
  EXPECT_EQ(cache.indexSize(), 500u);
  cache.getAnimation(1, 598);
  EXPECT_EQ(cache.keyCounter(), 500);
  EXPECT_EQ(cache.indexSize(), 1000u);

  // Keys outlive the cache.
  SoftwareSpriteCache next(&source, 0, 0);
  next.getAnimation(1, 7);
  EXPECT_EQ(source.spriteAnimations[0][7].cacheKey, 1);
  EXPECT_EQ(next.keyCounter(), 0);
}

TEST(SoftwareSpriteCache, FailedReadIsRetried) {
  TestMapSource source;
  source.spriteAnimations.assign(1, std::vector<SpriteData>(2));
  source.failAnimations = true;
  SoftwareSpriteCache cache(&source, 0, 0);
  EXPECT_EQ(cache.getAnimation(1, 1), nullptr);
  source.failAnimations = false;
  EXPECT_NE(cache.getAnimation(1, 1), nullptr);
  EXPECT_EQ(source.animationLoads, 2);
}
